#!/usr/bin/env python3
"""PNG and JPEG files of other programs read by tvx, and tvx's files read by them.

    foreign_png_jpeg.py pillow|imagemagick TVX [EMULATOR] WORK_FOLDER

Their files: Pillow or ImageMagick writes PNG files in the colour types and
depths it can (with tRNS, alpha, 16-bit samples, Adam7) and JPEG files
(baseline, 4:4:4, progressive, grey, CMYK, with a resolution) from pictures
made here. `tvx convert FILE OUT.bmp` turns each into a BMP file, read here
by a decoder of its own, and compared with what the file holds: PNG pixels
exactly as the plug-in's rules give them (16-bit samples rounded to 8 bits,
alpha composited over white), and the page format from the BMP's depth;
JPEG pixels against the program's own decoding of the same file, within a
PSNR.

tvx's files: the program writes BMP files, `tvx convert` writes PNG and JPEG
files from them, and the program reads those back: PNG pixels exactly, the
file's colour type, depth and interlacing as tvx chooses them; JPEG within a
PSNR of the source, baseline or progressive as asked.

Exits 77 (a skip for ctest) with a message when the program is not installed.
"""
import math
import os
import random
import struct
import subprocess
import sys
import tempfile

SKIP = 77
JPEG_DECODE_PSNR = 45.0  # their decoder and tvx's on the same file
JPEG_ENCODE_PSNR = 30.0  # a photograph-like picture at quality 92, against its source


def run_tvx(tvx, emulator, *args):
    command = ([emulator] if emulator else []) + [tvx] + list(args)
    # Output through a file, not a pipe: helper processes that Wine starts
    # with the first program would hold a pipe open for seconds.
    with tempfile.TemporaryFile() as output:
        code = subprocess.run(command, stdout=output, stderr=subprocess.STDOUT).returncode
        output.seek(0)
        text = output.read().decode(errors="replace")
    if code != 0:
        raise AssertionError(f"tvx {' '.join(args)}: exit {code}\n{text}")
    return text


def read_bmp(path):
    """(bits per pixel, (width, height), RGB bytes top row first, colour table) of an uncompressed BMP
    of 1, 4, 8 or 24 bits."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:2] == b"BM", f"{path}: not a BMP file"
    offset, header = struct.unpack_from("<II", data, 10)
    width, height, _, bits, compression = struct.unpack_from("<iiHHI", data, 18)
    assert compression == 0, f"{path}: compressed BMP"
    used = struct.unpack_from("<I", data, 46)[0] or (1 << bits if bits <= 8 else 0)
    table = [tuple(data[14 + header + 4 * i + k] for k in (2, 1, 0)) for i in range(used)]
    stride = (bits * width + 31) // 32 * 4
    rows = range(abs(height) - 1, -1, -1) if height > 0 else range(abs(height))
    out = bytearray()
    for y in rows:
        row = data[offset + y * stride: offset + (y + 1) * stride]
        for x in range(width):
            if bits == 24:
                out += bytes((row[3 * x + 2], row[3 * x + 1], row[3 * x]))
            else:
                index = ((row[x // 8] >> (7 - x % 8)) & 1 if bits == 1 else
                         (row[x // 2] >> (4 - 4 * (x % 2))) & 15 if bits == 4 else row[x])
                out += bytes(table[index])
    return bits, (width, abs(height)), bytes(out), table


def png_header(path):
    """(colour type, bit depth, interlace) from the IHDR chunk."""
    with open(path, "rb") as f:
        data = f.read(33)
    assert data[:8] == b"\x89PNG\r\n\x1a\n" and data[12:16] == b"IHDR", f"{path}: not a PNG file"
    return data[25], data[24], data[28]


def jpeg_frame(path):
    """(progressive, components) from the frame header."""
    with open(path, "rb") as f:
        data = f.read()
    at = 2
    while at + 4 <= len(data) and data[at] == 0xFF:
        marker, length = data[at + 1], struct.unpack_from(">H", data, at + 2)[0]
        if marker in (0xC0, 0xC1, 0xC2):
            return marker == 0xC2, data[at + 9]
        at += 2 + length
    raise AssertionError(f"{path}: no frame header")


def psnr(a, b):
    assert len(a) == len(b), "the pictures differ in size"
    total = sum((x - y) * (x - y) for x, y in zip(a, b))
    return 99.0 if total == 0 else 10 * math.log10(255 * 255 / (total / len(a)))


def over_white8(c, a):
    return (c * a + 255 * (255 - a) + 127) // 255


def reduce16(v):
    return (v * 255 + 32767) // 65535


def over_white16(c, a):
    return reduce16((c * a + 65535 * (65535 - a) + 32767) // 65535)


def ink_to_light(c, m, y, k):
    return bytes(((255 - v) * (255 - k) + 127) // 255 for v in (c, m, y))


class Pictures:
    """The pictures the files are made from, seeded."""

    def __init__(self, width=45, height=31):
        self.size = (width, height)
        rng = random.Random(20241224)
        self.rgb = []
        for y in range(height):
            for x in range(width):
                n = rng.randrange(-6, 7)
                self.rgb.append(tuple(max(0, min(255, v + n)) for v in
                                      (40 + x * 180 // width, 60 + y * 150 // height, 210 - x * 90 // width - y * 50 // height)))
        self.alpha = [rng.choice((0, 255, rng.randrange(256))) for _ in range(width * height)]
        self.rgb16 = [tuple(v * 257 + rng.randrange(257) for v in p) for p in self.rgb]
        self.alpha16 = [a * 257 + rng.randrange(-128, 128) if 0 < a < 255 else a * 257 for a in self.alpha]
        self.grey = [(r * 306 + g * 601 + b * 117) >> 10 for r, g, b in self.rgb]
        self.bits = [rng.randrange(2) for _ in range(width * height)]
        self.palette = [tuple(rng.randrange(256) for _ in range(3)) for _ in range(50)]
        self.indexes = [rng.randrange(50) for _ in range(width * height)]


def flat(pixels):
    return b"".join(bytes(p) for p in pixels)


def grey_rgb(levels):
    return b"".join(bytes((v, v, v)) for v in levels)


# ---- their files -------------------------------------------------------------


def pillow_made(folder, pics):
    """(name, path, expected RGB, expected BMP depth, PSNR or None for exact, expected dpi or None)."""
    from PIL import Image
    from PIL.TiffImagePlugin import IFDRational

    made = []
    size = pics.size

    def save(image, name, **options):
        path = os.path.join(folder, name)
        image.save(path, **options)
        return path

    def rgb_image(pixels):
        image = Image.new("RGB", size)
        image.putdata(pixels)
        return image

    bilevel = Image.new("1", size)
    bilevel.putdata([255 * b for b in pics.bits])
    made.append(("1-bit", save(bilevel, "pil1.png"), grey_rgb(255 * b for b in pics.bits), 1, None, None))
    grey = Image.new("L", size)
    grey.putdata(pics.grey)
    made.append(("grey", save(grey, "pilgrey.png"), grey_rgb(pics.grey), 8, None, None))
    palette = Image.new("P", size)
    palette.putdata(pics.indexes)
    palette.putpalette([v for c in pics.palette for v in c])
    made.append(("palette", save(palette, "pil8.png"), flat(pics.palette[i] for i in pics.indexes), 8, None, None))
    keyed = [(255, 255, 255) if i == 3 else pics.palette[i] for i in pics.indexes]
    made.append(("palette, one clear entry", save(palette, "pil8key.png", transparency=3), flat(keyed), 8, None, None))
    alphas = bytes((i * 5) % 256 for i in range(50))
    blended = [tuple(over_white8(v, alphas[i]) for v in pics.palette[i]) for i in pics.indexes]
    made.append(("palette with alpha", save(palette, "pil8alpha.png", transparency=alphas), flat(blended), 8, None,
                 None))
    small = Image.new("P", size)
    small.putdata([i % 12 for i in pics.indexes])
    small.putpalette([v for c in pics.palette[:12] for v in c])
    made.append(("4-bit palette", save(small, "pil4.png", bits=4), flat(pics.palette[i % 12] for i in pics.indexes), 8,
                 None, None))
    made.append(("colour, resolution", save(rgb_image(pics.rgb), "pil24.png", dpi=(150, 75)), flat(pics.rgb), 24, None,
                 (150, 75)))
    key = pics.rgb[7]
    made.append(("colour, tRNS key", save(rgb_image(pics.rgb), "pil24key.png", transparency=key),
                 flat((255, 255, 255) if p == key else p for p in pics.rgb), 24, None, None))
    rgba = Image.new("RGBA", size)
    rgba.putdata([p + (a,) for p, a in zip(pics.rgb, pics.alpha)])
    made.append(("colour with alpha", save(rgba, "pil32.png"),
                 flat(tuple(over_white8(v, a) for v in p) for p, a in zip(pics.rgb, pics.alpha)), 24, None, None))
    la = Image.new("LA", size)
    la.putdata(list(zip(pics.grey, pics.alpha)))
    made.append(("grey with alpha", save(la, "pilla.png"), grey_rgb(over_white8(g, a) for g, a in zip(pics.grey, pics.alpha)),
                 8, None, None))
    deep = Image.frombytes("I;16", size, b"".join(struct.pack("<H", p[1]) for p in pics.rgb16))
    made.append(("16-bit grey", save(deep, "pil16.png"), grey_rgb(reduce16(p[1]) for p in pics.rgb16), 8, None, None))

    photo = rgb_image(pics.rgb)
    for name, file, options in (("JPEG", "pil.jpg", {"quality": 90}),
                                ("JPEG 4:4:4", "pil444.jpg", {"quality": 95, "subsampling": 0}),
                                ("progressive JPEG", "pilprog.jpg", {"quality": 85, "progressive": True}),
                                ("JPEG with JFIF resolution", "pildpi.jpg", {"quality": 80, "dpi": (200, 100)})):
        path = save(photo, file, **options)
        with Image.open(path) as back:
            made.append((name, path, back.convert("RGB").tobytes(), 24, JPEG_DECODE_PSNR, options.get("dpi")))
    exif = Image.Exif()
    exif[282], exif[283], exif[296] = IFDRational(300, 1), IFDRational(300, 1), 2
    path = save(photo, "pilexif.jpg", quality=80, exif=exif.tobytes())
    with Image.open(path) as back:
        made.append(("JPEG with EXIF resolution", path, back.convert("RGB").tobytes(), 24, JPEG_DECODE_PSNR, (300, 300)))
    path = save(grey, "pilgrey.jpg", quality=90)
    with Image.open(path) as back:
        made.append(("grey JPEG", path, back.convert("RGB").tobytes(), 8, JPEG_DECODE_PSNR, None))
    path = save(photo.convert("CMYK"), "pilcmyk.jpg", quality=90)
    with Image.open(path) as back:
        assert back.mode == "CMYK"
        cmyk = back.tobytes()
    made.append(("CMYK JPEG", path, b"".join(ink_to_light(*cmyk[i:i + 4]) for i in range(0, len(cmyk), 4)), 24,
                 JPEG_DECODE_PSNR, None))
    return made


def magick_program():
    # Debian's ImageMagick; a "convert" elsewhere on the path may be another program.
    for path in ("/usr/bin/magick", "/usr/bin/convert"):
        if os.path.exists(path):
            return path
    return None


def magick(*args, output=False):
    done = subprocess.run([magick_program()] + [str(a) for a in args], stdout=subprocess.PIPE, check=True)
    return done.stdout if output else None


def write_pam(path, size, depth, channels, tupltype, samples):
    maxval = 65535 if depth == 16 else 255
    with open(path, "wb") as f:
        f.write(f"P7\nWIDTH {size[0]}\nHEIGHT {size[1]}\nDEPTH {channels}\nMAXVAL {maxval}\n"
                f"TUPLTYPE {tupltype}\nENDHDR\n".encode())
        f.write(b"".join(struct.pack(">H" if depth == 16 else "B", v) for v in samples))


def magick_made(folder, pics):
    made = []
    size = pics.size

    def pam(name, depth, channels, tupltype, samples):
        path = os.path.join(folder, name)
        write_pam(path, size, depth, channels, tupltype, samples)
        return path

    rgb8 = pam("src8.pam", 8, 3, "RGB", [v for p in pics.rgb for v in p])
    rgb16 = pam("src16.pam", 16, 3, "RGB", [v for p in pics.rgb16 for v in p])
    rgba16 = pam("src16a.pam", 16, 4, "RGB_ALPHA", [v for p, a in zip(pics.rgb16, pics.alpha16) for v in p + (a,)])
    ga16 = pam("srcga16.pam", 16, 2, "GRAYSCALE_ALPHA", [v for p, a in zip(pics.rgb16, pics.alpha16) for v in (p[1], a)])
    grey4 = [17 * (g >> 4) for g in pics.grey]
    g4 = pam("srcg4.pam", 8, 1, "GRAYSCALE", grey4)
    four = [pics.palette[i % 4] for i in pics.indexes]
    p2 = pam("srcp2.pam", 8, 3, "RGB", [v for p in four for v in p])
    bw = pam("srcbw.pam", 8, 1, "GRAYSCALE", [255 * b for b in pics.bits])

    cases = [
        ("im48.png", rgb16, ["-define", "png:color-type=2", "-depth", "16"], 2, 16, 0,
         flat(tuple(reduce16(v) for v in p) for p in pics.rgb16), 24),
        ("im64.png", rgba16, ["-define", "png:color-type=6", "-depth", "16"], 6, 16, 0,
         flat(tuple(over_white16(v, a) for v in p) for p, a in zip(pics.rgb16, pics.alpha16)), 24),
        ("imga16.png", ga16, ["-define", "png:color-type=4", "-depth", "16"], 4, 16, 0,
         grey_rgb(over_white16(p[1], a) for p, a in zip(pics.rgb16, pics.alpha16)), 8),
        ("im24i.png", rgb8, ["-define", "png:color-type=2", "-interlace", "PNG"], 2, 8, 1, flat(pics.rgb), 24),
        ("img4.png", g4, ["-define", "png:color-type=0", "-define", "png:bit-depth=4"], 0, 4, 0, grey_rgb(grey4), 8),
        ("imp2.png", p2, ["-colors", "4", "-define", "png:bit-depth=2", "PNG8"], 3, 2, 0, flat(four), 8),
        ("img1i.png", bw, ["-define", "png:color-type=0", "-define", "png:bit-depth=1", "-interlace", "PNG"], 0, 1, 1,
         grey_rgb(255 * b for b in pics.bits), 1),
    ]
    for name, source, options, colour_type, depth, interlace, expected, bmp_depth in cases:
        path = os.path.join(folder, name)
        # A last option naming a PNG flavour is the output's prefix.
        prefix, options = (options[-1], options[:-1]) if options[-1] == "PNG8" else ("PNG", options)
        magick(source, *options, prefix + ":" + path)
        made.append((f"{name} (type {colour_type}, {depth} bits{', Adam7' if interlace else ''})", path, expected,
                     bmp_depth, None, None, (colour_type, depth, interlace)))

    for name, options, cmyk in (("im.jpg", ["-quality", "90"], False),
                                ("improg.jpg", ["-quality", "85", "-interlace", "JPEG"], False),
                                ("im444.jpg", ["-quality", "95", "-sampling-factor", "1x1"], False),
                                ("imgrey.jpg", ["-colorspace", "Gray", "-quality", "90"], False),
                                ("imcmyk.jpg", ["-colorspace", "CMYK", "-quality", "90"], True)):
        path = os.path.join(folder, name)
        magick(rgb8, *options, path)
        if cmyk:
            raw = magick(path, "-depth", "8", "cmyk:-", output=True)
            expected = b"".join(ink_to_light(*raw[i:i + 4]) for i in range(0, len(raw), 4))
        else:
            expected = magick(path, "-depth", "8", "rgb:-", output=True)
        made.append((name, path, expected, 8 if "Gray" in options else 24, JPEG_DECODE_PSNR, None, None))
    return made


def check_theirs(tvx, emulator, case):
    name, path, expected, bmp_depth, threshold, dpi = case[:6]
    out = path + ".tvx.bmp"
    run_tvx(tvx, emulator, "convert", path, out)
    bits, size, pixels, table = read_bmp(out)
    if bits != bmp_depth:
        raise AssertionError(f"written as a {bits}-bit BMP, not {bmp_depth}")
    if bits == 8 and bmp_depth == 8 and expected[0::3] == expected[1::3] == expected[2::3]:
        if table != [(i, i, i) for i in range(256)]:
            raise AssertionError("a grey file did not give a grey page")
    if len(case) > 6 and case[6] and png_header(path) != case[6]:
        raise AssertionError(f"the program wrote type, depth, interlace {png_header(path)}, not {case[6]}")
    if dpi:
        info = run_tvx(tvx, emulator, "info", path)
        if f"{dpi[0]} x {dpi[1]} dpi" not in info:
            raise AssertionError(f"resolution {dpi} not read: {info.strip()}")
    if threshold is None:
        if pixels != expected:
            diffs = sum(1 for a, b in zip(pixels, expected) if a != b)
            raise AssertionError(f"{diffs} of {len(expected)} samples differ")
        return "exact"
    quality = psnr(pixels, expected)
    if quality < threshold:
        raise AssertionError(f"PSNR {quality:.1f} dB below {threshold} dB")
    return f"PSNR {quality:.1f} dB, largest difference {max(abs(a - b) for a, b in zip(pixels, expected))}"


# ---- tvx's files -------------------------------------------------------------


def pillow_sources(folder, pics):
    from PIL import Image

    def bmp(image, name):
        path = os.path.join(folder, name)
        image.save(path, "BMP")
        return path

    colour = Image.new("RGB", pics.size)
    colour.putdata(pics.rgb)
    grey = colour.convert("L")
    palette = Image.new("P", pics.size)
    palette.putdata(pics.indexes)
    palette.putpalette([v for c in pics.palette for v in c])
    small = Image.new("P", pics.size)
    small.putdata([i % 12 for i in pics.indexes])
    small.putpalette([v for c in pics.palette[:12] for v in c])
    bilevel = Image.new("1", pics.size)
    bilevel.putdata([255 * b for b in pics.bits])
    return {"colour": bmp(colour, "src24.bmp"), "grey": bmp(grey, "srcgrey.bmp"), "palette": bmp(palette, "src8.bmp"),
            "small palette": bmp(small, "src4.bmp"), "bilevel": bmp(bilevel, "src1.bmp")}


def magick_sources(folder, pics):
    sources = {}
    pam = os.path.join(folder, "src.pam")
    write_pam(pam, pics.size, 8, 3, "RGB", [v for p in pics.rgb for v in p])
    for key, name, options in (("colour", "src24.bmp", ["-type", "TrueColor"]),
                               ("grey", "srcgrey.bmp", ["-colorspace", "Gray", "-type", "Grayscale"]),
                               ("palette", "src8.bmp", ["-colors", "50", "-type", "Palette", "-compress", "None"]),
                               ("small palette", "src4.bmp", ["-colors", "12", "-type", "Palette", "-compress", "None"]),
                               ("bilevel", "src1.bmp", ["-monochrome", "-type", "Bilevel"])):
        path = os.path.join(folder, name)
        magick(pam, *options, "BMP3:" + path)
        sources[key] = path
    return sources


def pillow_read(path):
    from PIL import Image

    with Image.open(path) as image:
        return image.size, image.convert("RGB").tobytes()


def magick_read(path):
    size = magick(path, "-format", "%w %h", "info:", output=True).split()
    return (int(size[0]), int(size[1])), magick(path, "-depth", "8", "rgb:-", output=True)


def check_ours(tvx, emulator, read, sources, case):
    source, out, options, expect_png, expect_jpeg = case
    run_tvx(tvx, emulator, "convert", sources[source], out, *options)
    _, size, pixels, _ = read_bmp(sources[source])
    their_size, theirs = read(out)
    if their_size != size:
        raise AssertionError(f"size {their_size}, not {size}")
    if expect_png:
        if png_header(out) != expect_png:
            raise AssertionError(f"type, depth, interlace {png_header(out)}, not {expect_png}")
        if theirs != pixels:
            raise AssertionError(f"{sum(1 for a, b in zip(theirs, pixels) if a != b)} samples differ")
        return f"type {expect_png[0]}, {expect_png[1]} bits{', Adam7' if expect_png[2] else ''}, exact"
    if jpeg_frame(out) != expect_jpeg:
        raise AssertionError(f"progressive, components {jpeg_frame(out)}, not {expect_jpeg}")
    quality = psnr(theirs, pixels)
    if quality < JPEG_ENCODE_PSNR:
        raise AssertionError(f"PSNR {quality:.1f} dB below {JPEG_ENCODE_PSNR} dB")
    return f"{'progressive' if expect_jpeg[0] else 'baseline'}, {expect_jpeg[1]} components, PSNR {quality:.1f} dB"


def our_cases(folder):
    def out(name):
        return os.path.join(folder, name)

    return [
        ("colour", out("tvx24.png"), [], (2, 8, 0), None),
        ("colour", out("tvx24i.png"), ["--interlace", "1", "--level", "9"], (2, 8, 1), None),
        ("grey", out("tvxgrey.png"), [], (0, 8, 0), None),
        ("palette", out("tvx8.png"), [], (3, 8, 0), None),
        ("small palette", out("tvx4.png"), ["--interlace", "1"], (3, 4, 1), None),
        ("bilevel", out("tvx1.png"), [], (0, 1, 0), None),
        ("colour", out("tvx.jpg"), ["--level", "92"], None, (False, 3)),
        ("colour", out("tvxprog.jpg"), ["--level", "92", "--interlace", "1"], None, (True, 3)),
        ("grey", out("tvxgrey.jpg"), ["--level", "92"], None, (False, 1)),
    ]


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
        made, sources, read = pillow_made, pillow_sources, pillow_read
    else:
        if not magick_program():
            print("skipped: ImageMagick is not installed (Debian package imagemagick)")
            return SKIP
        made, sources, read = magick_made, magick_sources, magick_read
    os.makedirs(folder, exist_ok=True)
    pics = Pictures()
    failures = 0
    for case in made(folder, pics):
        try:
            print(f"{which} {case[0]}: read by tvx, {check_theirs(tvx, emulator, case)}")
        except (AssertionError, subprocess.CalledProcessError) as error:
            failures += 1
            print(f"{which} {case[0]}: FAILED: {error}")
    bmps = sources(folder, pics)
    for case in our_cases(folder):
        name = f"tvx {os.path.basename(case[1])} from the {case[0]} BMP {' '.join(case[2])}".rstrip()
        try:
            print(f"{name}: read by {which}, {check_ours(tvx, emulator, read, bmps, case)}")
        except (AssertionError, subprocess.CalledProcessError) as error:
            failures += 1
            print(f"{name}: FAILED: {error}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
