#!/usr/bin/env python3
"""Writes the seed inputs of rop_fuzz into seeds/rop_fuzz/.

Each input is the target's two operand places (0 none, 1 the destination
page, 2 a second page of its image, 3 a page of another image), the pages
(format, width, height, colour count, every byte of the buffer, 256 colour
entries), then the corners x, y, sourceX, sourceY, patternX, patternY, the
width and height (a byte b is b % 48 - 4; 0xFD is -1), the code (two bytes)
and the colour (three bytes)."""
import os
import random

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "rop_fuzz")
rng = random.Random(19)


def page(fmt, width, height):
    row = {0: (width + 7) // 8, 1: width, 2: width, 3: width * 3}[fmt]
    stride = (row + 3) // 4 * 4
    size = stride * height + 4
    return bytes([fmt, width - 1, height, rng.randrange(256)]) + bytes(rng.randrange(256) for _ in range(size + 768))


def n(value):
    return 0xFD if value == -1 else value + 4


def seed(source_at, pattern_at, pages, corners, code, colour=(0x11, 0x22, 0x33)):
    head = bytes([source_at, pattern_at])
    args = bytes(n(v) for v in corners)
    return head + b"".join(pages) + args + bytes([code & 255, code >> 8]) + bytes(colour)


SEEDS = {
    # The page onto itself one pixel to the left, then one row up.
    "self_left.bin": seed(1, 0, [page(3, 40, 8)], (4, 2, 3, 2, 0, 0, -1, -1), 0xCC),
    "self_up.bin": seed(1, 0, [page(3, 40, 8)], (2, 3, 2, 2, 0, 0, 30, -1), 0x66),
    # Source below, pattern above on the page itself: opposite row orders.
    "self_both.bin": seed(1, 1, [page(1, 60, 10)], (3, 3, 3, 4, 2, 1, 40, 5), 0xB8),
    # A palette page with a 1-bit source beside it and a grey pattern image.
    "mixed.bin": seed(2, 3, [page(2, 20, 6), page(0, 17, 5), page(1, 9, 9)], (1, 0, 2, 1, 0, 3, -1, -1), 0x1E2),
    # No operands: the colour for both.
    "colour.bin": seed(0, 0, [page(3, 9, 4)], (0, 0, 0, 0, 0, 0, 30, 30), 0xF0),
}

if __name__ == "__main__":
    os.makedirs(HERE, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(data)
