#!/usr/bin/env python3
"""BMP files written by other programs, read and written again by tvx.

    foreign_bmp.py pillow|imagemagick TVX [EMULATOR] WORK_FOLDER

Makes 1-, 8- and 24-bit BMP files with Pillow or ImageMagick, runs
`tvx convert FILE OUT.bmp --bpp DEPTH` on each, and compares: the pixels as
the other program decodes both files, the colour table, and the stored pixel
rows byte for byte (for the uncompressed files, which are bottom-up as tvx
writes them; ImageMagick's palette files are also made run-length encoded). Exits 77 (a skip for ctest) with a message when the program is
not installed.
"""
import os
import random
import shutil
import struct
import subprocess
import sys

SKIP = 77


def bmp_parts(path):
    """(bits per pixel, colour table as (b, g, r) triples, stored pixel rows or
    None for run-length data)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:2] != b"BM":
        raise AssertionError(f"{path}: not a BMP file")
    offset = struct.unpack_from("<I", data, 10)[0]
    header = struct.unpack_from("<I", data, 14)[0]
    width, height, _, bits, compression = struct.unpack_from("<iiHHI", data, 18)
    if compression not in (0, 1, 2, 3) or height < 0:
        raise AssertionError(f"{path}: unexpected compression or top-down ({compression}, {height})")
    used = struct.unpack_from("<I", data, 46)[0]
    colours = used if used else (1 << bits if bits <= 8 else 0)
    table_at = 14 + header + (12 if compression == 3 and header == 40 else 0)
    table = [tuple(data[table_at + 4 * i:table_at + 4 * i + 3]) for i in range(colours)]
    row = (bits * width + 31) // 32 * 4
    return bits, table, None if compression in (1, 2) else data[offset:offset + row * height]


def run_tvx(tvx, emulator, *args):
    command = ([emulator] if emulator else []) + [tvx] + list(args)
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if done.returncode != 0:
        raise AssertionError(f"{' '.join(args)}: exit {done.returncode}\n{done.stdout}{done.stderr}")


def pillow_files(folder):
    from PIL import Image

    rng = random.Random(20240611)
    made = []

    def noise(mode, size, values):
        image = Image.new(mode, size)
        image.putdata([values() for _ in range(size[0] * size[1])])
        return image

    bilevel = noise("1", (37, 13), lambda: rng.choice((0, 255)))
    grey = noise("L", (29, 11), lambda: rng.randrange(256))
    palette = noise("P", (23, 7), lambda: rng.randrange(50))
    palette.putpalette([rng.randrange(256) for _ in range(3 * 50)])
    colour = noise("RGB", (31, 9), lambda: (rng.randrange(256), rng.randrange(256), rng.randrange(256)))
    for name, image, depth in (("pil1.bmp", bilevel, 1), ("pilgrey.bmp", grey, 8), ("pil8.bmp", palette, 8),
                               ("pil24.bmp", colour, 24)):
        path = os.path.join(folder, name)
        image.save(path, "BMP")
        made.append((path, depth))
    return made


def pillow_pixels(path):
    from PIL import Image

    with Image.open(path) as image:
        return image.size, image.convert("RGB").tobytes()


def magick_program():
    for name in ("magick", "convert"):
        if shutil.which(name):
            return name
    return None


def magick_files(folder):
    program = magick_program()
    made = []
    source = os.path.join(folder, "plasma.ppm")
    subprocess.run([program, "-seed", "7", "-size", "41x17", "plasma:fractal", source], check=True)
    for name, options, depth in (("im24.bmp", ["-type", "TrueColor"], 24),
                                 ("im8.bmp", ["-colors", "60", "-type", "Palette", "-compress", "None"], 8),
                                 ("im8rle.bmp", ["-colors", "60", "-type", "Palette"], 8),
                                 ("im1.bmp", ["-monochrome", "-type", "Bilevel"], 1)):
        path = os.path.join(folder, name)
        subprocess.run([program, source] + options + ["BMP3:" + path], check=True)
        made.append((path, depth))
    # ImageMagick's own default: a BMP with the 124-byte version 5 header.
    path = os.path.join(folder, "im24v5.bmp")
    subprocess.run([program, source, "-type", "TrueColor", path], check=True)
    made.append((path, 24))
    return made


def magick_pixels(path):
    program = magick_program()
    size = subprocess.run([program, path, "-format", "%w %h", "info:"], stdout=subprocess.PIPE, check=True,
                          text=True).stdout.split()
    pixels = subprocess.run([program, path, "-depth", "8", "rgb:-"], stdout=subprocess.PIPE, check=True).stdout
    return (int(size[0]), int(size[1])), pixels


def main():
    if len(sys.argv) not in (4, 5):
        print(__doc__)
        return 2
    which, tvx = sys.argv[1], sys.argv[2]
    emulator = sys.argv[3] if len(sys.argv) == 5 else ""
    folder = sys.argv[-1]
    if which == "pillow":
        try:
            import PIL  # noqa: F401
        except ImportError:
            print("skipped: Pillow is not installed (Debian package python3-pil)")
            return SKIP
        make, pixels = pillow_files, pillow_pixels
    else:
        if not magick_program():
            print("skipped: ImageMagick is not installed (Debian package imagemagick)")
            return SKIP
        make, pixels = magick_files, magick_pixels
    os.makedirs(folder, exist_ok=True)
    failures = 0
    for path, depth in make(folder):
        out = path[:-4] + ".tvx.bmp"
        try:
            run_tvx(tvx, emulator, "convert", path, out, "--bpp", str(depth))
            if pixels(path) != pixels(out):
                raise AssertionError("the pixels differ")
            bits, table, rows = bmp_parts(path)
            out_bits, out_table, out_rows = bmp_parts(out)
            if (bits, table) != (out_bits, out_table):
                raise AssertionError(f"bits or colour table differ: {bits} {table[:4]} / {out_bits} {out_table[:4]}")
            if rows is not None and rows != out_rows:
                raise AssertionError("the stored rows differ")
            print(f"{os.path.basename(path)}: {depth} bits, {len(table)} colours, written again identically")
        except (AssertionError, subprocess.CalledProcessError) as error:
            failures += 1
            print(f"{os.path.basename(path)}: FAILED: {error}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
