#!/usr/bin/env python3
"""Writes the sample files of samples/: BMP files of 64 x 48 pixels (1-bit,
8-bit palette, 8-bit run-length, 24-bit) and a 160 x 120 colour PNG picture
(photo.png: a sky, a sun, hills and a lake) for the PNG and JPEG plug-ins.
Everything is computed here, so the same files come out every time."""
import math
import os
import struct
import zlib

W, H = 64, 48
HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "samples")


def bmp(bits, palette, data, compression=0):
    header = struct.pack("<IiiHHIIiiII", 40, W, H, 1, bits, compression, len(data), 2835, 2835,
                         len(palette) // 4, 0)
    offset = 14 + len(header) + len(palette)
    return b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset) + header + palette + data


def padded(row):
    return row + b"\0" * (-len(row) % 4)


def index_at(x, y):
    # Eight horizontal bands of colour with a diagonal stripe.
    return 8 if (x + y) % 16 < 3 else (y * 8) // H


PALETTE = b"".join(bytes((b, g, r, 0)) for r, g, b in [
    (230, 25, 75), (60, 180, 75), (255, 225, 25), (0, 130, 200), (245, 130, 48),
    (145, 30, 180), (70, 240, 240), (240, 50, 230), (255, 255, 255)])


def rows_bottom_up(make_row):
    return b"".join(padded(make_row(y)) for y in reversed(range(H)))


def mono():
    def row(y):
        bits = [1 if ((x // 8) + (y // 8)) % 2 else 0 for x in range(W)]
        return bytes(sum(bits[i + k] << (7 - k) for k in range(8)) for i in range(0, W, 8))
    return bmp(1, bytes((0, 0, 0, 0, 255, 255, 255, 0)), rows_bottom_up(row))


def palette8():
    return bmp(8, PALETTE, rows_bottom_up(lambda y: bytes(index_at(x, y) for x in range(W))))


def rle8():
    out = bytearray()
    for y in reversed(range(H)):
        row = [index_at(x, y) for x in range(W)]
        x = 0
        while x < W:
            run = 1
            while x + run < W and run < 255 and row[x + run] == row[x]:
                run += 1
            out += bytes((run, row[x]))
            x += run
        out += b"\0\0"  # end of line
    out += b"\0\1"  # end of picture
    return bmp(8, PALETTE, bytes(out), compression=1)


def rgb24():
    def row(y):
        return b"".join(bytes(((x * 4) & 255, (y * 5) & 255, ((x + y) * 2) & 255)) for x in range(W))
    return bmp(24, b"", rows_bottom_up(row))


def photo():
    """A 160 x 120 picture as a PNG file: smooth shades with hard edges."""
    width, height = 160, 120

    def pixel(x, y):
        hills = 70 + 12 * math.sin(x / 17.0) + 6 * math.sin(x / 5.0 + 1)
        if (x - 118) ** 2 + (y - 30) ** 2 < 14 ** 2:
            return 255, 214, 90  # the sun
        if y < hills:
            t = y / hills  # sky: deep blue at the top to pale near the hills
            return int(40 + 150 * t), int(90 + 120 * t), int(190 + 50 * t)
        if y < 96:
            shade = int(30 * math.sin(x / 9.0 + y / 4.0))
            return 50 + shade // 2, 120 + shade, 50
        ripple = int(20 * math.sin(x / 3.0 + y))
        return 30, 80 + ripple, 140 + ripple  # the lake

    raw = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"pHYs", struct.pack(">IIB", 3780, 3780, 1)) + chunk(b"IDAT", zlib.compress(raw, 9)) +
            chunk(b"IEND", b""))


if __name__ == "__main__":
    os.makedirs(HERE, exist_ok=True)
    for name, data in [("mono1.bmp", mono()), ("palette8.bmp", palette8()), ("rle8.bmp", rle8()),
                       ("rgb24.bmp", rgb24()), ("photo.png", photo())]:
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(data)
