#!/usr/bin/env python3
"""Writes the small sample BMP files of samples/: 1-bit, 8-bit palette,
8-bit run-length and 24-bit pictures of 64 x 48 pixels."""
import os
import struct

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


if __name__ == "__main__":
    os.makedirs(HERE, exist_ok=True)
    for name, data in [("mono1.bmp", mono()), ("palette8.bmp", palette8()), ("rle8.bmp", rle8()),
                       ("rgb24.bmp", rgb24())]:
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(data)
