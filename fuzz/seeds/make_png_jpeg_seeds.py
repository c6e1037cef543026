#!/usr/bin/env python3
"""Writes the seed files of the PNG and JPEG reader fuzz targets.

    make_png_jpeg_seeds.py [FUZZ_SEEDS_FOLDER]

PNG seeds (fuzz/seeds/png) are written here byte by byte with zlib: every
colour type and bit depth, Adam7, tRNS, pHYs, a palette with alpha. JPEG
seeds (fuzz/seeds/jpeg) come from Pillow: baseline, progressive, 4:4:4,
grey, CMYK, a JFIF resolution and an EXIF segment; with libjpeg-turbo's
cjpeg on the path (Debian package libjpeg-turbo-progs, or the cjpeg.exe that
scripts/deps.sh builds, run under Wine) also the same picture Huffman coded
and arithmetic coded (baseline and progressive), which decode to the same
pixels (the JPEG tests compare them). Small pictures, seeded, so the same
files come out every time.
"""
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

ADAM7 = ((0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2))
CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def pack_row(samples, depth):
    """Samples of one row as the file stores them (big-endian, packed below 8 bits)."""
    if depth == 16:
        return b"".join(struct.pack(">H", s) for s in samples)
    if depth == 8:
        return bytes(samples)
    out = bytearray((len(samples) * depth + 7) // 8)
    for i, s in enumerate(samples):
        out[i * depth // 8] |= s << (8 - depth - (i * depth) % 8)
    return bytes(out)


def png(width, height, colour_type, depth, samples, interlace=0, extra=b"", palette=None):
    """A PNG file; samples[y][x] is a tuple of the pixel's channel values."""
    raw = bytearray()
    passes = ADAM7 if interlace else ((0, 0, 1, 1),)
    for x0, y0, dx, dy in passes:
        for y in range(y0, height, dy):
            row = [v for x in range(x0, width, dx) for v in samples[y][x]]
            if row:
                raw += b"\x00" + pack_row(row, depth)
    ihdr = struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, interlace)
    body = chunk(b"IHDR", ihdr)
    if palette:
        body += chunk(b"PLTE", bytes(v for c in palette for v in c))
    body += extra + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
    return b"\x89PNG\r\n\x1a\n" + body


def png_seeds(folder):
    rng = random.Random(24)
    os.makedirs(folder, exist_ok=True)
    files = {}
    for colour_type, depths in ((0, (1, 2, 4, 8, 16)), (2, (8, 16)), (3, (1, 2, 4, 8)), (4, (8, 16)), (6, (8, 16))):
        for depth in depths:
            top = (1 << depth) - 1
            width, height = rng.choice(((5, 3), (8, 8), (13, 7)))
            palette = [tuple(rng.randrange(256) for _ in range(3)) for _ in range(min(top + 1, 20))]
            limit = len(palette) - 1 if colour_type == 3 else top
            samples = [[tuple(rng.randint(0, limit) for _ in range(CHANNELS[colour_type])) for _ in range(width)]
                       for _ in range(height)]
            for interlace in (0, 1):
                name = f"c{colour_type}d{depth:02}{'i' if interlace else 'n'}.png"
                files[name] = png(width, height, colour_type, depth, samples, interlace,
                                  palette=palette if colour_type == 3 else None)
    grey = [[(rng.randrange(256),) for _ in range(6)] for _ in range(4)]
    files["grey_trns_phys.png"] = png(6, 4, 0, 8, grey, extra=chunk(b"tRNS", struct.pack(">H", grey[0][0][0])) +
                                      chunk(b"pHYs", struct.pack(">IIB", 11811, 2835, 1)))
    rgb = [[tuple(rng.randrange(256) for _ in range(3)) for _ in range(5)] for _ in range(5)]
    files["rgb_trns.png"] = png(5, 5, 2, 8, rgb, extra=chunk(b"tRNS", struct.pack(">HHH", *rgb[2][2])))
    palette = [tuple(rng.randrange(256) for _ in range(3)) for _ in range(7)]
    indexes = [[(rng.randrange(7),) for _ in range(9)] for _ in range(3)]
    files["palette_alpha.png"] = png(9, 3, 3, 4, indexes, palette=palette,
                                     extra=chunk(b"tRNS", bytes(rng.randrange(256) for _ in range(5))))
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    return len(files)


def jpeg_seeds(folder):
    try:
        from PIL import Image
    except ImportError:
        print("Pillow is not installed (Debian package python3-pil): no JPEG seeds written")
        return 0
    os.makedirs(folder, exist_ok=True)
    picture = Image.new("RGB", (19, 13))
    picture.putdata([(x * 13, y * 19, (x * y * 7) % 256) for y in range(13) for x in range(19)])
    exif = Image.Exif()
    exif[296] = 2
    count = 0
    for name, image, options in (("baseline.jpg", picture, {"quality": 75}),
                                 ("progressive.jpg", picture, {"quality": 60, "progressive": True}),
                                 ("full_chroma.jpg", picture, {"quality": 90, "subsampling": 0}),
                                 ("grey.jpg", picture.convert("L"), {"quality": 80}),
                                 ("grey_progressive.jpg", picture.convert("L"), {"quality": 50, "progressive": True}),
                                 ("cmyk.jpg", picture.convert("CMYK"), {"quality": 70}),
                                 ("dpi.jpg", picture, {"quality": 40, "dpi": (300, 150)}),
                                 ("exif.jpg", picture, {"quality": 40, "exif": exif.tobytes()})):
        image.save(os.path.join(folder, name), "JPEG", **options)
        count += 1
    cjpeg = os.environ.get("CJPEG") or shutil.which("cjpeg")
    if cjpeg:
        with tempfile.TemporaryDirectory() as work:
            source = os.path.join(work, "picture.ppm")
            picture.save(source)
            for name, options in (("cjpeg_huffman.jpg", []), ("cjpeg_arithmetic.jpg", ["-arithmetic"]),
                                  ("cjpeg_arithmetic_progressive.jpg", ["-arithmetic", "-progressive"])):
                subprocess.run(cjpeg.split() + options + ["-outfile", os.path.join(folder, name), source], check=True)
                count += 1
    return count


def main():
    here = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    print(f"{png_seeds(os.path.join(here, 'png'))} PNG seeds, {jpeg_seeds(os.path.join(here, 'jpeg'))} JPEG seeds")
    return 0


if __name__ == "__main__":
    sys.exit(main())
