#!/usr/bin/env python3
"""Writes the small seed files of the BMP fuzz targets into seeds/bmp/."""
import os
import struct

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "bmp")


def bmp(header_size, width, height, bpp, compression=0, palette=b"", masks=(), pixels=b"", used=0):
    if header_size == 12:
        info = struct.pack("<IHHHH", 12, width, height, 1, bpp)
    else:
        info = bytearray(struct.pack("<IiiHHIIiiII", header_size, width, height, 1, bpp, compression, 0,
                                     2835, 2835, used, 0)[:header_size].ljust(header_size, b"\0"))
        if header_size >= 52:
            for i, m in enumerate(masks):
                if 44 + 4 * i <= header_size:
                    info[40 + 4 * i:44 + 4 * i] = struct.pack("<I", m)
        info = bytes(info)
    after = b"".join(struct.pack("<I", m) for m in masks) if header_size < 52 else b""
    offset = 14 + len(info) + len(after) + len(palette)
    body = info + after + palette + pixels
    return b"BM" + struct.pack("<IHHI", 14 + len(body), 0, 0, offset) + body


def grey(n, entry=4):
    return b"".join(bytes([i * 255 // max(n - 1, 1)] * 3) + b"\0" * (entry - 3) for i in range(n))


SEEDS = {
    "pal1.bmp": bmp(40, 3, 2, 1, palette=grey(2), pixels=b"\xa0\0\0\0\x40\0\0\0"),
    "pal4rle.bmp": bmp(40, 5, 2, 4, 2, grey(16), pixels=b"\x05\x12\x00\x00\x00\x03\x45\x60\x00\x02\x01\x00\x00\x01"),
    "pal8rle.bmp": bmp(40, 4, 3, 8, 1, grey(4), pixels=b"\x04\x01\x00\x00\x00\x03\x01\x02\x03\x00\x00\x02\x01\x00\x01\x03\x00\x01",
                       used=4),
    "rgb16-565.bmp": bmp(40, 3, 2, 16, 3, masks=(0xF800, 0x07E0, 0x001F), pixels=b"\x1f\x00\xe0\x07\x00\xf8\0\0" * 2),
    "rgb24topdown.bmp": bmp(40, 2, -2, 24, pixels=b"\x01\x02\x03\x04\x05\x06\0\0\x07\x08\x09\x0a\x0b\x0c\0\0"),
    "rgb32v5.bmp": bmp(124, 2, 1, 32, 3, masks=(0xFF, 0xFF00, 0xFF0000, 0), pixels=b"\x10\x20\x30\x00\x40\x50\x60\x00"),
    "pal8os2.bmp": bmp(12, 2, 2, 8, palette=grey(256, 3), pixels=b"\x00\xff\0\0\x80\x40\0\0"),
    "pal8os2v2-16.bmp": bmp(16, 2, 2, 8, palette=grey(256), pixels=b"\x01\x02\0\0\x03\x04\0\0"),
}

if __name__ == "__main__":
    os.makedirs(HERE, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(data)
