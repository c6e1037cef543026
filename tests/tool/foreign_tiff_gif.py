#!/usr/bin/env python3
"""TIFF and GIF files of other programs read by tvx, and tvx's files read by them.

    foreign_tiff_gif.py pillow|imagemagick|libtiff TVX [EMULATOR] WORK_FOLDER

pillow: Pillow writes TIFF files of every mode (1-bit, grey, 16-bit grey,
palette, RGB, RGBA, CMYK) in every compression it has (none, PackBits, LZW,
Deflate, CCITT G3 and G4, JPEG) and a file of several pages, and GIF
animations (local colour tables, transparency, every disposal, interlaced
frames); `tvx convert FILE --page N OUT.bmp` turns every page into a BMP
file, compared with Pillow's own decoding (alpha and transparency over
white, CMYK as (255 - C) x (255 - K) / 255; JPEG within a PSNR). tvx writes
TIFF files in every page format and compression and GIF files (one frame
and several) from BMP files, which Pillow reads back exactly (JPEG within
a PSNR).

imagemagick: ImageMagick (Debian's, /usr/bin) writes tiled, planar,
16-bit, big-endian, BigTIFF, min-is-white, turned (orientation tag), fax,
JPEG, Deflate and run-length TIFF files, read by tvx and compared with
ImageMagick's own decoding; it reads tvx's TIFF files back.

libtiff: a file of several pages made with tiffcp has pages deleted and
moved by `tvx pages`; tiffinfo shows the directories in the new order, and
tiffcmp finds every page identical to the page of the original it came
from. tvx's own TIFF files pass tiffinfo without a warning, with the
compression asked for, and tiffcmp finds their pixels equal to their
sources'.

Exits 77 (a skip for ctest) with a message when the program is not installed.
"""
import math
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile

SKIP = 77
JPEG_PSNR = 30.0


def run(command, check=True):
    # Output through a file, not a pipe: helper processes that Wine starts
    # with the first program would hold a pipe open for seconds.
    with tempfile.TemporaryFile() as output:
        code = subprocess.run(command, stdout=output, stderr=subprocess.STDOUT).returncode
        output.seek(0)
        text = output.read().decode(errors="replace")
    if check and code != 0:
        raise AssertionError(f"{' '.join(command)}: exit {code}\n{text}")
    return code, text


def run_tvx(tvx, emulator, *args):
    return run(([emulator] if emulator else []) + [tvx] + list(args))[1]


def read_bmp(path):
    """((width, height), RGB bytes top row first) of an uncompressed BMP of 1, 4, 8 or 24 bits."""
    with open(path, "rb") as f:
        data = f.read()
    offset, header = struct.unpack_from("<II", data, 10)
    width, height, _, bits = struct.unpack_from("<iiHH", data, 18)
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
    return (width, abs(height)), bytes(out)


def psnr(a, b):
    total = sum((x - y) * (x - y) for x, y in zip(a, b))
    return 99.0 if total == 0 else 10 * math.log10(255 * 255 / (total / len(a)))


def compare(pixels, expected, threshold):
    if len(pixels) != len(expected):
        raise AssertionError(f"{len(pixels)} samples, not {len(expected)}")
    if threshold is None:
        if pixels != expected:
            raise AssertionError(f"{sum(1 for a, b in zip(pixels, expected) if a != b)} of {len(expected)} samples differ")
        return "exact"
    quality = psnr(pixels, expected)
    if quality < threshold:
        raise AssertionError(f"PSNR {quality:.1f} dB below {threshold} dB")
    return f"PSNR {quality:.1f} dB"


def tvx_pages(tvx, emulator, path, folder, count):
    """Every page of a file as tvx reads it: ((width, height), RGB bytes) each."""
    pages = []
    for page in range(1, count + 1):
        out = os.path.join(folder, f"{os.path.basename(path)}.{page}.bmp")
        run_tvx(tvx, emulator, "convert", path, out, "--page", str(page))
        pages.append(read_bmp(out))
    return pages


def ink_to_light(c, m, y, k):
    return bytes(((255 - v) * (255 - k) + 127) // 255 for v in (c, m, y))


def over_white(rgba):
    out = bytearray()
    for i in range(0, len(rgba), 4):
        r, g, b, a = rgba[i:i + 4]
        out += bytes((c * a + 255 * (255 - a) + 127) // 255 for c in (r, g, b))
    return bytes(out)


class Pictures:
    """Seeded pictures: smooth colours with noise, bits, palette indexes."""

    def __init__(self, width=45, height=31, seed=20250214):
        rng = random.Random(seed)
        self.size = (width, height)
        self.rgb = []
        for y in range(height):
            for x in range(width):
                n = rng.randrange(-5, 6)
                self.rgb.append(tuple(max(0, min(255, v + n)) for v in
                                      (30 + x * 190 // width, 50 + y * 160 // height, 220 - x * 100 // width)))
        self.alpha = [rng.choice((0, 255, rng.randrange(256))) for _ in range(width * height)]
        self.bits = [rng.randrange(2) for _ in range(width * height)]
        self.palette = [tuple(rng.randrange(256) for _ in range(3)) for _ in range(40)]
        self.indexes = [rng.randrange(40) for _ in range(width * height)]
        self.deep = [rng.randrange(65536) for _ in range(width * height)]


def flat(pixels):
    return b"".join(bytes(p) for p in pixels)


# ---- Pillow ------------------------------------------------------------------


def pillow(tvx, emulator, folder):
    from PIL import Image

    pics = Pictures()
    size = pics.size
    results = []

    def case(name, check):
        try:
            results.append((name, check(), None))
        except (AssertionError, subprocess.CalledProcessError) as error:
            results.append((name, None, error))

    rgb = Image.new("RGB", size)
    rgb.putdata(pics.rgb)
    grey = rgb.convert("L")
    bilevel = Image.new("1", size)
    bilevel.putdata([255 * b for b in pics.bits])
    palette = Image.new("P", size)
    palette.putdata(pics.indexes)
    palette.putpalette([v for c in pics.palette for v in c])
    rgba = Image.new("RGBA", size)
    rgba.putdata([p + (a,) for p, a in zip(pics.rgb, pics.alpha)])
    cmyk = rgb.convert("CMYK")
    deep = Image.frombytes("I;16", size, b"".join(struct.pack("<H", v) for v in pics.deep))

    def expected(image):
        if image.mode == "RGBA":
            return over_white(image.tobytes()), None
        if image.mode == "CMYK":
            raw = image.tobytes()
            return b"".join(ink_to_light(*raw[i:i + 4]) for i in range(0, len(raw), 4)), None
        if image.mode == "I;16":
            levels = bytes((v * 255 + 32767) // 65535 for v in struct.unpack(f"<{len(image.tobytes()) // 2}H", image.tobytes()))
            return b"".join(bytes((v, v, v)) for v in levels), None
        return image.convert("RGB").tobytes(), None

    # Their TIFF files.
    theirs = [("1-bit", bilevel, ["raw", "packbits", "group3", "group4", "tiff_lzw", "tiff_deflate"]),
              ("grey", grey, ["raw", "tiff_lzw", "tiff_deflate", "jpeg"]),
              ("16-bit grey", deep, ["raw"]), ("palette", palette, ["raw", "tiff_lzw"]),
              ("RGB", rgb, ["raw", "packbits", "tiff_lzw", "tiff_deflate", "jpeg"]),
              ("RGBA", rgba, ["tiff_lzw"]), ("CMYK", cmyk, ["raw"])]
    for name, image, compressions in theirs:
        for compression in compressions:
            path = os.path.join(folder, f"pil_{name.replace(' ', '')}_{compression}.tif")
            image.save(path, compression=compression, dpi=(150, 300))

            def check(path=path, image=image, compression=compression):
                [(got_size, pixels)] = tvx_pages(tvx, emulator, path, folder, 1)
                with Image.open(path) as back:
                    want, _ = expected(back if compression == "jpeg" else image)
                if got_size != size:
                    raise AssertionError(f"size {got_size}")
                info = run_tvx(tvx, emulator, "info", path)
                if "150 x 300 dpi" not in info:
                    raise AssertionError(f"resolution not read: {info.strip()}")
                return compare(pixels, want, JPEG_PSNR if compression == "jpeg" else None)

            case(f"Pillow's {name} TIFF, {compression}", check)
    multi = os.path.join(folder, "pil_pages.tif")
    bilevel.save(multi, save_all=True, append_images=[grey, palette, rgb], compression="tiff_lzw")

    def check_multi():
        pages = tvx_pages(tvx, emulator, multi, folder, 4)
        for (got_size, pixels), image in zip(pages, (bilevel, grey, palette, rgb)):
            compare(pixels, image.convert("RGB").tobytes(), None)
        return "4 pages exact"

    case("Pillow's TIFF of 4 pages", check_multi)

    # Their GIF files.
    def gif_frames(path):
        frames = []
        with Image.open(path) as image:
            for i in range(image.n_frames):
                image.seek(i)
                frames.append(over_white(image.convert("RGBA").tobytes()))
        return frames

    frames = []
    for i in range(4):
        frame = palette.copy()
        frame.putdata([(v + 7 * i) % 40 for v in pics.indexes])
        frames.append(frame)
    animation = os.path.join(folder, "pil_animation.gif")
    frames[0].save(animation, save_all=True, append_images=frames[1:], disposal=[1, 1, 2, 3], transparency=5,
                   optimize=False)
    local = [rgb.quantize(16, method=Image.Quantize.MEDIANCUT).copy() for _ in range(1)]
    local.append(Image.new("RGB", size, (10, 200, 30)).quantize(4))
    local.append(grey.convert("P"))
    tables = os.path.join(folder, "pil_tables.gif")
    local[0].save(tables, save_all=True, append_images=local[1:], disposal=2, optimize=False, interlace=True)
    for name, path in (("animation with transparency and every disposal", animation),
                       ("frames with their own colour tables, interlaced", tables)):
        def check(path=path):
            want = gif_frames(path)
            pages = tvx_pages(tvx, emulator, path, folder, len(want))
            for (got_size, pixels), expected_frame in zip(pages, want):
                compare(pixels, expected_frame, None)
            return f"{len(want)} frames exact"

        case(f"Pillow's GIF, {name}", check)

    # tvx's files from BMP sources.
    sources = {}
    for key, image in (("colour", rgb), ("grey", grey), ("palette", palette), ("bilevel", bilevel)):
        sources[key] = os.path.join(folder, f"src_{key}.bmp")
        image.save(sources[key], "BMP")
    ours = [("bilevel", "g4.tif", [], None), ("bilevel", "g3.tif", ["--compress", "3"], None),
            ("bilevel", "1lzw.tif", ["--compress", "5"], None), ("bilevel", "1zip.tif", ["--compress", "8:9"], None),
            ("bilevel", "1packbits.tif", ["--compress", "32773"], None), ("bilevel", "1raw.tif", ["--compress", "1"], None),
            ("grey", "grey.tif", [], None), ("grey", "greyzip.tif", ["--compress", "32946:1"], None),
            ("grey", "greyjpeg.tif", ["--compress", "7:90"], JPEG_PSNR),
            ("palette", "palette.tif", [], None), ("palette", "palettepackbits.tif", ["--compress", "32773"], None),
            ("colour", "colour.tif", [], None), ("colour", "colourzip.tif", ["--compress", "8"], None),
            ("colour", "colourraw.tif", ["--compress", "1"], None),
            ("colour", "colourjpeg.tif", ["--compress", "7:92"], JPEG_PSNR),
            ("palette", "palette.gif", [], None), ("bilevel", "bilevel.gif", ["--interlace", "1"], None),
            ("grey", "grey.gif", [], None)]
    for source, name, options, threshold in ours:
        out = os.path.join(folder, "tvx_" + name)

        def check(source=source, out=out, options=options, threshold=threshold):
            run_tvx(tvx, emulator, "convert", sources[source], out, *options)
            _, pixels = read_bmp(sources[source])
            with Image.open(out) as back:
                if back.size != size:
                    raise AssertionError(f"size {back.size}")
                return compare(back.convert("RGB").tobytes(), pixels, threshold)

        case(f"tvx {name} from the {source} BMP {' '.join(options)}".rstrip(), check)

    # A GIF of several frames written by tvx from Pillow's TIFF of 4 pages.
    def check_our_frames():
        out = os.path.join(folder, "tvx_pages.gif")
        run_tvx(tvx, emulator, "convert", multi, out)
        with Image.open(out) as back:
            if back.n_frames != 4:
                raise AssertionError(f"{back.n_frames} frames")
        frames = gif_frames(out)
        compare(frames[0], bilevel.convert("RGB").tobytes(), None)
        compare(frames[1], grey.convert("RGB").tobytes(), None)
        compare(frames[2], palette.convert("RGB").tobytes(), None)
        return "4 frames, the first three exact"

    case("tvx's GIF of 4 frames", check_our_frames)
    return results


# ---- ImageMagick ----------------------------------------------------------------


def magick_program():
    for path in ("/usr/bin/magick", "/usr/bin/convert"):
        if os.path.exists(path):
            return path
    return None


def magick(*args):
    done = subprocess.run([magick_program()] + [str(a) for a in args], stdout=subprocess.PIPE, check=True)
    return done.stdout


def imagemagick(tvx, emulator, folder):
    pics = Pictures()
    size = pics.size
    results = []
    pam = os.path.join(folder, "src.pam")
    with open(pam, "wb") as f:
        f.write(f"P7\nWIDTH {size[0]}\nHEIGHT {size[1]}\nDEPTH 3\nMAXVAL 255\nTUPLTYPE RGB\nENDHDR\n".encode())
        f.write(flat(pics.rgb))
    bw = os.path.join(folder, "srcbw.pgm")
    with open(bw, "wb") as f:
        f.write(f"P5\n{size[0]} {size[1]}\n255\n".encode() + bytes(255 * b for b in pics.bits))

    cases = [
        ("tiles", pam, ["-define", "tiff:tile-geometry=16x16"], None),
        ("separate planes", pam, ["-interlace", "plane"], None),
        ("16 bits, big-endian", pam, ["-depth", "16", "-endian", "MSB"], None),
        ("BigTIFF", pam, [], None, "TIFF64:"),
        ("Deflate", pam, ["-compress", "Zip"], None),
        ("run-length (PackBits)", pam, ["-compress", "RLE"], None),
        ("JPEG", pam, ["-compress", "JPEG", "-quality", "90"], JPEG_PSNR),
        ("CMYK", pam, ["-colorspace", "CMYK"], None),
        ("turned (orientation RightTop)", pam, ["-orient", "RightTop"], None),
        ("turned (orientation BottomLeft)", pam, ["-orient", "BottomLeft"], None),
        ("1-bit G4", bw, ["-monochrome", "-compress", "Group4"], None),
        ("1-bit G3, min-is-white", bw, ["-monochrome", "-compress", "Fax", "-define", "quantum:polarity=min-is-white"],
         None),
        ("1-bit min-is-black", bw, ["-monochrome", "-define", "quantum:polarity=min-is-black", "-compress", "None"], None),
        ("grey 4 bits", pam, ["-colorspace", "Gray", "-depth", "4"], None),
    ]
    for entry in cases:
        name, source, options, threshold = entry[:4]
        prefix = entry[4] if len(entry) > 4 else "TIFF:"
        path = os.path.join(folder, "im_" + name.split(" ")[0].replace(",", "") + f"_{len(results)}.tif")
        try:
            magick(source, *options, prefix + path)
            [(got_size, pixels)] = tvx_pages(tvx, emulator, path, folder, 1)
            if "CMYK" in options:
                raw = magick(path, "-depth", "8", "cmyk:-")
                want = b"".join(ink_to_light(*raw[i:i + 4]) for i in range(0, len(raw), 4))
            else:
                want = magick(path, "-auto-orient", "-depth", "8", "rgb:-")
            results.append((f"ImageMagick's TIFF, {name}", compare(pixels, want, threshold), None))
        except (AssertionError, subprocess.CalledProcessError, ValueError) as error:
            results.append((f"ImageMagick's TIFF, {name}", None, error))

    # tvx's files read by ImageMagick.
    bmp24 = os.path.join(folder, "src24.bmp")
    magick(pam, "BMP3:" + bmp24)
    bmp1 = os.path.join(folder, "src1.bmp")
    magick(bw, "-monochrome", "-type", "Bilevel", "BMP3:" + bmp1)
    for source, name, options, threshold in ((bmp24, "colour.tif", [], None), (bmp24, "jpeg.tif", ["--compress", "7:92"], JPEG_PSNR),
                                             (bmp24, "zip.tif", ["--compress", "8:6"], None), (bmp1, "g4.tif", [], None),
                                             (bmp1, "g3.tif", ["--compress", "3"], None),
                                             (bmp24, "palette.tif", ["--bpp", "8"], None)):
        out = os.path.join(folder, "tvx_" + name)
        try:
            run_tvx(tvx, emulator, "convert", source, out, *options)
            if name == "palette.tif":
                # The host reduced the colours: compare with tvx's own reading.
                [(_, want)] = tvx_pages(tvx, emulator, out, folder, 1)
            else:
                _, want = read_bmp(source)
            results.append((f"tvx {name} read by ImageMagick", compare(magick(out, "-depth", "8", "rgb:-"), want, threshold),
                            None))
        except (AssertionError, subprocess.CalledProcessError) as error:
            results.append((f"tvx {name} read by ImageMagick", None, error))
    return results


# ---- libtiff's tools -------------------------------------------------------------


def tiffinfo(path):
    code, text = run(["tiffinfo", path], check=False)
    if code != 0 or "Warning" in text or "Error" in text or "error" in text:
        raise AssertionError(f"tiffinfo {path}: exit {code}\n{text}")
    return text


def directories(text):
    """(width, height, compression) of each directory tiffinfo lists."""
    pages = []
    for line in text.splitlines():
        line = line.strip()
        if line.startswith("Image Width:"):
            parts = line.split()
            pages.append([int(parts[2]), int(parts[5]), None])
        elif line.startswith("Compression Scheme:") and pages:
            pages[-1][2] = line.split(":", 1)[1].strip()
    return [tuple(p) for p in pages]


def libtiff(tvx, emulator, folder):
    from PIL import Image  # the pages are made with Pillow, put together with tiffcp

    pics = Pictures(37, 23)
    results = []
    rgb = Image.new("RGB", pics.size)
    rgb.putdata(pics.rgb)
    singles = []
    for i, (image, compression) in enumerate(((rgb.convert("1"), "group4"), (rgb.convert("L"), "tiff_lzw"),
                                              (rgb, "tiff_deflate"), (rgb.quantize(30), "packbits"),
                                              (rgb.resize((20, 40)), "raw"))):
        path = os.path.join(folder, f"single{i}.tif")
        image.save(path, compression=compression)
        singles.append(path)
    original = os.path.join(folder, "original.tif")
    run(["tiffcp"] + singles + [original])
    pages = directories(tiffinfo(original))

    def page_of(path, index):
        out = os.path.join(folder, f"{os.path.basename(path)}.page{index}.tif")
        run(["tiffcp", f"{path},{index}", out])
        return out

    def check_edit(args, order):
        work = os.path.join(folder, "edited.tif")
        shutil.copyfile(original, work)
        for step in args:
            run_tvx(tvx, emulator, "pages", work, *step)
        listed = directories(tiffinfo(work))
        want = [pages[i] for i in order]
        if listed != want:
            raise AssertionError(f"tiffinfo lists {listed}, not {want}")
        for now, was in enumerate(order):
            code, text = run(["tiffcmp", page_of(original, was), page_of(work, now)], check=False)
            if code != 0:
                raise AssertionError(f"page {now + 1} differs from page {was + 1} of the original: {text}")
        return f"{len(order)} pages as stored, in the order {[i + 1 for i in order]}"

    for name, args, order in (("page 3 deleted", [["delete", "3"]], [0, 1, 3, 4]),
                              ("page 1 moved to 5", [["move", "1", "5"]], [1, 2, 3, 4, 0]),
                              ("page 5 moved to 2, then page 1 deleted", [["move", "5", "2"], ["delete", "1"]], [4, 1, 2, 3])):
        try:
            results.append((f"tvx pages: {name}", check_edit(args, order), None))
        except (AssertionError, subprocess.CalledProcessError) as error:
            results.append((f"tvx pages: {name}", None, error))

    # tvx's own files, written from the original's pages.
    for name, options, scheme in (("g4", ["--page", "1"], "CCITT Group 4"),
                                  ("g3", ["--page", "1", "--compress", "3"], "CCITT Group 3"),
                                  ("grey", ["--page", "2"], "LZW"), ("grey zip", ["--page", "2", "--compress", "8"], "AdobeDeflate"),
                                  # The page's compression comes with it.
                                  ("colour", ["--page", "3"], "AdobeDeflate"),
                                  ("colour packbits", ["--page", "3", "--compress", "32773"], "PackBits"),
                                  ("palette", ["--page", "4", "--compress", "1"], "None")):
        out = os.path.join(folder, "tvx_" + name.replace(" ", "_") + ".tif")
        try:
            run_tvx(tvx, emulator, "convert", original, out, *options)
            listed = directories(tiffinfo(out))
            if len(listed) != 1 or listed[0][2] != scheme:
                raise AssertionError(f"tiffinfo lists {listed}, not one page in {scheme}")
            code, text = run(["tiffcmp", "-t", page_of(original, int(options[1]) - 1), out], check=False)
            if code != 0:
                raise AssertionError(f"tiffcmp: {text}")
            results.append((f"tvx {name} TIFF", f"{scheme}, pixels equal to the source's", None))
        except (AssertionError, subprocess.CalledProcessError) as error:
            results.append((f"tvx {name} TIFF", None, error))
    return results


def main():
    if len(sys.argv) not in (4, 5):
        print(__doc__)
        return 2
    which, tvx = sys.argv[1], sys.argv[2]
    emulator = sys.argv[3] if len(sys.argv) == 5 else ""
    folder = sys.argv[-1]
    try:
        import PIL  # noqa: F401
    except ImportError:
        print("skipped: Pillow is not installed (Debian package python3-pil)")
        return SKIP
    if which == "imagemagick" and not magick_program():
        print("skipped: ImageMagick is not installed (Debian package imagemagick)")
        return SKIP
    if which == "libtiff" and not (shutil.which("tiffinfo") and shutil.which("tiffcmp") and shutil.which("tiffcp")):
        print("skipped: tiffinfo, tiffcmp and tiffcp are not installed (Debian package libtiff-tools)")
        return SKIP
    os.makedirs(folder, exist_ok=True)
    run_suite = {"pillow": pillow, "imagemagick": imagemagick, "libtiff": libtiff}[which]
    failures = 0
    for name, outcome, error in run_suite(tvx, emulator, folder):
        if error is None:
            print(f"{name}: {outcome}")
        else:
            failures += 1
            print(f"{name}: FAILED: {error}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
