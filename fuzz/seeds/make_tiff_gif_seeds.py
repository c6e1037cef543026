#!/usr/bin/env python3
"""Writes the seed files of the TIFF and GIF reader fuzz targets.

    make_tiff_gif_seeds.py [FUZZ_SEEDS_FOLDER]

TIFF seeds (fuzz/seeds/tiff) come from Pillow: 1-bit, grey, 16-bit grey,
palette, RGB, RGBA and CMYK pages in every compression it writes (none,
PackBits, LZW, Deflate, CCITT G3 and G4, JPEG), a resolution, and a file of
three pages; with libtiff's tiffcp on the path (Debian package
libtiff-tools) also tiles, separate planes, big-endian byte order, BigTIFF
and a predictor. GIF seeds (fuzz/seeds/gif) come from Pillow: one frame,
interlaced, and animations with local colour tables, transparency and every
disposal. Small pictures, seeded, so the same files come out every time.
"""
import os
import random
import shutil
import subprocess
import sys
import tempfile


def main():
    try:
        from PIL import Image
    except ImportError:
        print("Pillow is needed (Debian package python3-pil)")
        return 1
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    tiff = os.path.join(folder, "tiff")
    gif = os.path.join(folder, "gif")
    os.makedirs(tiff, exist_ok=True)
    os.makedirs(gif, exist_ok=True)
    rng = random.Random(20250101)
    size = (13, 9)

    def picture(mode):
        if mode == "1":
            return Image.frombytes("L", size, bytes(rng.choice((0, 255)) for _ in range(13 * 9))).convert("1")
        if mode == "P":
            image = Image.frombytes("L", size, bytes(rng.randrange(20) for _ in range(13 * 9))).convert("P")
            image.putpalette([rng.randrange(256) for _ in range(60)])
            return image
        if mode == "I;16":
            return Image.frombytes("I;16", size, bytes(rng.randrange(256) for _ in range(2 * 13 * 9)))
        channels = {"L": 1, "RGB": 3, "RGBA": 4, "CMYK": 4}[mode]
        return Image.frombytes(mode, size, bytes(rng.randrange(256) for _ in range(channels * 13 * 9)))

    cases = [
        ("1", "raw"), ("1", "packbits"), ("1", "group3"), ("1", "group4"), ("1", "tiff_lzw"),
        ("L", "raw"), ("L", "tiff_deflate"), ("L", "jpeg"), ("I;16", "raw"), ("P", "tiff_lzw"),
        ("RGB", "raw"), ("RGB", "tiff_lzw"), ("RGB", "jpeg"), ("RGBA", "tiff_deflate"), ("CMYK", "packbits"),
    ]
    for mode, compression in cases:
        name = f"{mode.replace(';', '').lower()}_{compression.replace('tiff_', '')}.tif"
        picture(mode).save(os.path.join(tiff, name), compression=compression, dpi=(200, 100))
    pages = [picture(m) for m in ("1", "L", "RGB")]
    pages[0].save(os.path.join(tiff, "three_pages.tif"), save_all=True, append_images=pages[1:],
                  compression="tiff_lzw")

    tiffcp = shutil.which("tiffcp")
    if tiffcp:
        source = os.path.join(tiff, "rgb_raw.tif")
        variants = [
            ("rgb_tiles.tif", ["-t", "-w", "16", "-l", "16"]),
            ("rgb_separate.tif", ["-p", "separate"]),
            ("rgb_big_endian.tif", ["-B"]),
            ("rgb_bigtiff.tif", ["-8", "-c", "lzw:2"]),
            ("rgb_strips.tif", ["-r", "2", "-c", "zip:2"]),
        ]
        for name, options in variants:
            subprocess.run([tiffcp] + options + [source, os.path.join(tiff, name)], check=True)
        subprocess.run([tiffcp, "-t", "-w", "16", "-l", "16", "-c", "g4", os.path.join(tiff, "1_raw.tif"),
                        os.path.join(tiff, "1_g4_tiles.tif")], check=True)

    picture("P").save(os.path.join(gif, "one.gif"))
    # Pillow interlaces frames of 16 pixels or more each way only.
    tall = Image.frombytes("L", (17, 18), bytes(rng.randrange(20) for _ in range(17 * 18))).convert("P")
    tall.putpalette([rng.randrange(256) for _ in range(60)])
    tall.save(os.path.join(gif, "interlaced.gif"), interlace=True)
    frames = []
    for i in range(4):
        frame = picture("P")
        frame.info["transparency"] = i
        frames.append(frame)
    frames[0].save(os.path.join(gif, "animation.gif"), save_all=True, append_images=frames[1:],
                   disposal=[0, 1, 2, 3], transparency=1, optimize=False)
    small = [picture("RGB").convert("P", palette=Image.Palette.ADAPTIVE, colors=8) for _ in range(3)]
    small[0].save(os.path.join(gif, "local_tables.gif"), save_all=True, append_images=small[1:], disposal=2,
                  optimize=False)
    return 0


if __name__ == "__main__":
    sys.exit(main())
