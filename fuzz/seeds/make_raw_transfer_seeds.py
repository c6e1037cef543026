#!/usr/bin/env python3
"""Writes the seed inputs of raw_transfer_fuzz into seeds/raw_transfer_fuzz/.

Each input is the target's 20-byte head (format selector, width, height,
colour count, alignment, stride extra, direction, three masks), then the
colour table, then the pixel data or run-length stream."""
import os
import struct

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "raw_transfer_fuzz")


def head(selector, width, height, colours, alignment=4, extra=0, bottom_up=0, masks=(0, 0, 0)):
    return struct.pack("<BHBBBBB3I", selector, width - 1, height - 1, colours, alignment, extra, bottom_up, *masks)


def table(n):
    return b"".join(bytes([i * 7 & 255, 255 - i & 255, i * 13 & 255, 0]) for i in range(n))


def uncompressed(code):
    # Selector with bit 7 set: code = 1 + (selector >> 1) % 6.
    return 0x80 | ((code - 1) << 1)


RLE8 = bytes([3, 1, 0, 4, 5, 6, 7, 8, 0, 0, 0, 2, 2, 1, 2, 9, 0, 0, 200, 3, 0, 0, 0, 1])
RLE4 = bytes([5, 0x12, 0, 3, 0xAB, 0xC0, 0, 0, 0, 2, 1, 1, 3, 0x45, 0, 0, 0, 1])

SEEDS = {
    "rle8.bin": head(1, 9, 4, 12) + table(12) + RLE8,
    "rle8_clipped.bin": head(1, 3, 2, 16, alignment=0) + table(16) + bytes([9, 1, 0, 6, 1, 2, 3, 4, 5, 6, 0, 2, 9, 9]),
    "rle8_more_lines.bin": head(1, 2, 2, 4, alignment=1) + table(4) + bytes([1, 1, 0, 0, 1, 2, 0, 0, 0, 0, 4, 3]),
    "rle8_cut_absolute.bin": head(1, 40, 3, 2) + table(2) + bytes([0, 255, 1, 1, 1]),
    "rle4.bin": head(0, 7, 3, 16, alignment=3) + table(16) + RLE4,
    "rle4_delta.bin": head(0, 5, 5, 6, alignment=0) + table(6) + bytes([0, 2, 3, 2, 2, 0x51, 0, 0, 0, 2, 200, 0]),
    "mono1.bin": head(uncompressed(1), 21, 3, 2, alignment=0, bottom_up=1) + table(2) + bytes(range(40)),
    "indexed4.bin": head(uncompressed(2), 5, 3, 11, alignment=1, extra=4) + table(11) + bytes(range(0, 200, 7)),
    "indexed8_16.bin": head(uncompressed(3), 7, 2, 16, alignment=2) + table(16) + bytes(range(3, 250, 11)),
    "rgb16.bin": head(uncompressed(4), 4, 2, 0, bottom_up=1) + bytes(range(100, 120)),
    "rgb16_565.bin": head(uncompressed(4), 3, 3, 1, masks=(0xF800, 0x07E0, 0x001F)) + bytes(range(60)),
    "rgb24.bin": head(uncompressed(5), 5, 2, 0, alignment=8, extra=3, bottom_up=1) + bytes(range(0, 255, 5)),
    "rgb32.bin": head(uncompressed(6), 3, 2, 0, alignment=5) + bytes(range(24)),
    "rgb32_masks.bin": head(uncompressed(6), 2, 2, 1, masks=(0x3FF00000, 0x000FFC00, 0x3FF)) + bytes(range(16)),
}

if __name__ == "__main__":
    os.makedirs(HERE, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(data)
