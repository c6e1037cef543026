// Writing TIFF pages with libtiff: the save check, the page encoder shared
// by new files and inserted pages, and fmt_EncodePage. A new file is
// written through the host's stream; a page added to an existing file is
// encoded into memory first and moved in by the editing code.
#include <cstring>

#include "tiff_internal.h"
#include "tiff_plugin.h"

namespace tvx_tiff {

namespace {

constexpr std::uint32_t kDefaultZipLevel = 6;
constexpr std::uint32_t kDefaultQuality = 85;
constexpr std::uint32_t kBand = 32;

// Colour table entries are 4 bytes long; the fourth is not looked at.
bool IsLevel(const std::uint8_t* table, std::uint32_t i, std::uint32_t level) {
    const std::uint8_t* e = table + 4 * i;
    return e[0] == level && e[1] == level && e[2] == level;
}

// Expects 8-bit pixels. Rows are reached through the stride, so padding bytes never count as
// indexes, and the scan stops after the first row holding 255 because nothing can be higher.
std::uint32_t HighestIndex(const SourcePage& page) {
    std::uint8_t highest = 0;
    for (std::uint32_t y = 0; y < page.height && highest != 255; ++y) {
        const std::uint8_t* p = page.bits + static_cast<std::size_t>(y) * page.stride;
        for (std::uint32_t x = 0; x < page.width; ++x) highest = p[x] > highest ? p[x] : highest;
    }
    return highest;
}

// How the page's pixels go into rows of the file.
enum class RowForm {
    Copy,      // the page row as it is
    Invert,    // a 1-bit row with every bit inverted
    Pack,      // 8-bit indexes packed into 2 or 4 bits
    Swap,      // blue-green-red to red-green-blue
};

// TIFF colour maps hold 16-bit values. Multiplying by 257 repeats the byte in both halves, so 0
// stays 0, 128 becomes 32896 and 255 becomes 65535, the full range.
std::uint16_t Colour16(std::uint8_t v) { return static_cast<std::uint16_t>(v * 257u); }

bool SetResolution(TIFF* tif, const WriteSettings& settings) {
    // A zero means that no resolution is known; the tags are left out and the page is still
    // written.
    if (!settings.dpiX || !settings.dpiY) return true;
    return TIFFSetField(tif, TIFFTAG_XRESOLUTION, static_cast<float>(settings.dpiX)) &&
           TIFFSetField(tif, TIFFTAG_YRESOLUTION, static_cast<float>(settings.dpiY)) &&
           TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
}

// The tags of the page's directory; the form of its rows and the bits per
// index of a palette page.
bool SetTags(TIFF* tif, const WriteSettings& settings, const SourcePage& page, RowForm& form, std::uint16_t& bits) {
    const std::uint16_t compression = settings.compression;
    // The compression is set early because libtiff accepts the predictor, Deflate and JPEG
    // settings further down only once the codec that defines them is chosen.
    bool ok = TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, page.width) && TIFFSetField(tif, TIFFTAG_IMAGELENGTH, page.height) &&
              TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
              TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) &&
              TIFFSetField(tif, TIFFTAG_COMPRESSION, compression) && SetResolution(tif, settings);
    std::uint16_t photometric = PHOTOMETRIC_MINISBLACK, samples = 1;
    bits = 8;
    form = RowForm::Copy;
    std::uint16_t map[3][256] = {};
    std::uint32_t mapSize = 0;
    switch (page.format) {
    case TVX_MONO1: {
        bits = 1;
        const std::uint8_t* t = page.colours;
        // A page without a colour table is taken to have white at index 0, as min-is-white has it,
        // so its rows are copied unchanged.
        const bool whiteBlack = !t || (IsLevel(t, 0, 255) && IsLevel(t, 1, 0));
        const bool blackWhite = t && IsLevel(t, 0, 0) && IsLevel(t, 1, 255);
        if (whiteBlack) {
            photometric = PHOTOMETRIC_MINISWHITE;
        } else if (blackWhite) {
            // Fax coding is read as min-is-white everywhere.
            const bool fax = compression == COMPRESSION_CCITTFAX3 || compression == COMPRESSION_CCITTFAX4;
            photometric = fax ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK;
            // The bits are flipped along with the meaning, so the picture stays the same: with
            // black at 0, a row byte F0 is four white and four black pixels, and 0F says the same
            // under min-is-white.
            if (fax) form = RowForm::Invert;
        } else {
            // Two other colours cannot be told by a photometric value alone, so they go into a
            // colour map of two entries.
            photometric = PHOTOMETRIC_PALETTE;
            mapSize = 2;
        }
        break;
    }
    case TVX_GRAY8: break;
    case TVX_PALETTE8: {
        // The fewest bits 'BPP ' allows that still hold every index.
        const std::uint32_t highest = HighestIndex(page);
        const std::uint32_t wanted = settings.bitsPerPixel ? settings.bitsPerPixel : 8;
        // The wish from the fields gives way when an index would not fit. With 4 bits wanted and a
        // highest index of 9 the page gets 4 bits; with 2 wanted it also gets 4, and with a
        // highest index of 20 it gets 8. Without a wish it stays at 8.
        bits = wanted <= 2 && highest < 4 ? 2 : wanted <= 4 && highest < 16 ? 4 : 8;
        if (bits < 8) form = RowForm::Pack;
        photometric = PHOTOMETRIC_PALETTE;
        // TIFF expects a full map of 2^bits entries per channel, however few colours the page
        // uses.
        mapSize = 1u << bits;
        break;
    }
    default:
        samples = 3;
        form = RowForm::Swap;
        photometric = compression == COMPRESSION_JPEG ? PHOTOMETRIC_YCBCR : PHOTOMETRIC_RGB;
        break;
    }
    // Table entries are blue first while the file's map is red first, hence the reversed indexes.
    // Without a table the map keeps its zeros.
    for (std::uint32_t i = 0; i < mapSize && page.colours; ++i) {
        const std::uint8_t* e = page.colours + 4 * i;
        map[0][i] = Colour16(e[2]);
        map[1][i] = Colour16(e[1]);
        map[2][i] = Colour16(e[0]);
    }
    ok = ok && TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits) && TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples) &&
         TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
    if (ok && mapSize) ok = TIFFSetField(tif, TIFFTAG_COLORMAP, map[0], map[1], map[2]);

    // Codec settings, then the strips: one strip for fax coding (as fax
    // files have it), strips of about 8 KiB otherwise, whole JPEG MCUs.
    const bool continuous = page.format == TVX_GRAY8 || page.format == TVX_RGB24;
    // The predictor stores differences between neighbouring samples, which are small in continuous
    // tones. Neighbouring palette indexes have no such relation, so those pages go without it.
    if (ok && continuous && (compression == COMPRESSION_LZW || compression == COMPRESSION_ADOBE_DEFLATE ||
                             compression == COMPRESSION_DEFLATE))
        ok = TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    if (ok && (compression == COMPRESSION_ADOBE_DEFLATE || compression == COMPRESSION_DEFLATE))
        ok = TIFFSetField(tif, TIFFTAG_ZIPQUALITY, static_cast<int>(settings.level));
    if (ok && compression == COMPRESSION_JPEG) {
        ok = TIFFSetField(tif, TIFFTAG_JPEGQUALITY, static_cast<int>(settings.level));
        // The file holds YCbCr, but this mode makes libtiff convert from RGB itself, so FileRow
        // can hand over the same red-green-blue rows as for the other codecs.
        if (ok && photometric == PHOTOMETRIC_YCBCR) ok = TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    }
    std::uint32_t rows = page.height;
    if (compression != COMPRESSION_CCITTFAX3 && compression != COMPRESSION_CCITTFAX4) {
        // libtiff works out this default from the row size, so width, bits per sample and samples
        // per pixel must be set by now.
        rows = TIFFDefaultStripSize(tif, 0);
        // An MCU of subsampled YCbCr is up to 16 rows high, so the strip is rounded up to a
        // multiple of 16: 21 rows become (21 + 15) / 16 * 16 = 32.
        if (compression == COMPRESSION_JPEG) rows = (rows + 15) / 16 * 16;
        if (rows == 0 || rows > page.height) rows = page.height;
    }
    return ok && TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rows);
}

// Makes one row of the file in `out`, which must hold `bytes` bytes. The page row is only read, so
// the caller's pixels stay as they were.
void FileRow(RowForm form, std::uint16_t bits, const std::uint8_t* in, std::uint8_t* out, std::uint32_t width,
             std::size_t bytes) {
    switch (form) {
    case RowForm::Copy: std::memcpy(out, in, bytes); break;
    case RowForm::Invert:
        for (std::size_t i = 0; i < bytes; ++i) out[i] = static_cast<std::uint8_t>(~in[i]);
        break;
    case RowForm::Pack: {
        const unsigned perByte = 8 / bits;
        // Pixels are OR-ed in below, so whatever the scratch row still holds from the row before
        // has to go first.
        std::memset(out, 0, bytes);
        // The first pixel takes the highest bits. At 4 bits the indexes 3 and 9 become 3 << 4 and
        // 9 << 0, together 0x39. Indexes must be below 2^bits or they would spill into a
        // neighbour; SetTags picks the bits from the highest index for this reason.
        for (std::uint32_t x = 0; x < width; ++x)
            out[x / perByte] |= static_cast<std::uint8_t>(in[x] << (8 - bits * (x % perByte + 1)));
        break;
    }
    case RowForm::Swap:
        for (std::uint32_t x = 0; x < width; ++x, in += 3, out += 3) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
        }
        break;
    }
}

}  // namespace

bool SettingsOf(const TVX_FieldList* fields, WriteSettings& settings) {
    // These values stand when a field is absent: an empty list gives a 24-bit colour page with
    // LZW.
    std::uint32_t bpp = 24, gray = 0, compression = 0, level = 0, dpiX = 0, dpiY = 0;
    const bool bppGiven = tvxkit::FindIntegerField(fields, TVX_TAG_BPP, bpp);
    tvxkit::FindIntegerField(fields, TVX_TAG_GRAY, gray);
    tvxkit::FindIntegerField(fields, TVX_TAG_COMP, compression);
    const bool levelGiven = tvxkit::FindIntegerField(fields, TVX_TAG_CLEV, level);
    if (bpp == 0) return false;
    // Zero records that no depth was asked for, which SetTags and the save check treat as 8 bits
    // for a palette page.
    settings.bitsPerPixel = bppGiven ? bpp : 0;
    // The order decides: a depth of 1 wins over the gray field, and gray wins over any other
    // depth. So 8 with gray set is TVX_GRAY8, 8 without it TVX_PALETTE8, and 24 without it
    // TVX_RGB24.
    settings.format = bpp == 1 ? TVX_MONO1 : gray ? TVX_GRAY8 : bpp <= 8 ? TVX_PALETTE8 : TVX_RGB24;

    // 'COMP' may come with the page from the file it was read from: a code
    // this page format cannot take gives way to the format's default, an
    // unknown code is refused.
    const bool mono = settings.format == TVX_MONO1;
    const bool continuous = settings.format == TVX_GRAY8 || settings.format == TVX_RGB24;
    switch (compression) {
    case COMPRESSION_NONE:
    case COMPRESSION_LZW:
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
    case COMPRESSION_PACKBITS: break;
    case COMPRESSION_CCITTFAX3:
    case COMPRESSION_CCITTFAX4:
        // Zero leads to the default chosen below, so a fax code on a 24-bit page ends up as LZW.
        if (!mono) compression = 0;
        break;
    case COMPRESSION_JPEG:
        // JPEG needs continuous tones: a palette page falls back to LZW and a 1-bit page to
        // CCITTFAX4.
        if (!continuous) compression = 0;
        break;
    case 0: break;
    default: return false;
    }
    if (compression == 0) compression = mono ? COMPRESSION_CCITTFAX4 : COMPRESSION_LZW;
    settings.compression = static_cast<std::uint16_t>(compression);
    // The level is judged against the codec finally chosen, since the two scales differ: 0 to 9
    // for Deflate, 1 to 100 for JPEG. A level of 50 sent with JPEG for a palette page is ignored,
    // because that page has become LZW.
    if (compression == COMPRESSION_ADOBE_DEFLATE || compression == COMPRESSION_DEFLATE) {
        if (levelGiven && level > 9) return false;
        settings.level = levelGiven ? level : kDefaultZipLevel;
    } else if (compression == COMPRESSION_JPEG) {
        if (levelGiven && (level < 1 || level > 100)) return false;
        settings.level = levelGiven ? level : kDefaultQuality;
    }
    // Both values are needed, otherwise both are dropped and the save goes on without a
    // resolution. The limit is 2^24, up to which a float holds every whole number exactly, and
    // SetResolution passes floats.
    const bool resolution = tvxkit::FindIntegerField(fields, TVX_TAG_DPIX, dpiX) &&
                            tvxkit::FindIntegerField(fields, TVX_TAG_DPIY, dpiY) && dpiX && dpiY &&
                            dpiX < 0x1000000u && dpiY < 0x1000000u;
    settings.dpiX = resolution ? dpiX : 0;
    settings.dpiY = resolution ? dpiY : 0;
    return true;
}

// Checks the host's arguments and wraps them without copying. The pixels and the colour table must
// stay alive as long as the SourcePage is used; the table may be null, the pixels may not.
bool SourceOf(std::int32_t format, std::int32_t width, std::int32_t height, const void* bits, const void* colourTable,
              std::uint32_t colourCount, SourcePage& page) {
    if (width <= 0 || height <= 0 || !bits || format < TVX_MONO1 || format > TVX_RGB24) return false;
    const std::uint64_t stride = tvxkit::RowStride(static_cast<std::uint32_t>(format), static_cast<std::uint32_t>(width));
    // The height is at least 1 here, so passing this limit also proves that the stride alone fits
    // the 32-bit field below.
    if (stride * static_cast<std::uint64_t>(height) >= 0x7FFFFFF0u) return false;
    page.format = format;
    page.width = static_cast<std::uint32_t>(width);
    page.height = static_cast<std::uint32_t>(height);
    page.stride = static_cast<std::uint32_t>(stride);
    page.bits = static_cast<const std::uint8_t*>(bits);
    page.colours = static_cast<const std::uint8_t*>(colourTable);
    page.colourCount = colourCount;
    return true;
}

// Expects a handle opened for writing and leaves closing it to the caller. Returns 0 or an error
// code; after an error the output may hold part of a page.
std::int32_t WritePage(TiffHandle& tiff, const WriteSettings& settings, const SourcePage& page,
                       const tvxkit::Stream& progressStream) {
    TIFF* tif = tiff.get();
    RowForm form = RowForm::Copy;
    std::uint16_t bits = 8;
    if (!SetTags(tif, settings, page, form, bits)) return TVX_FMT_BAD_DATA;
    // Bits are rounded up to whole bytes: 5 pixels of 4 bits take (20 + 7) / 8 = 3 bytes, and 10
    // RGB pixels take 30. The 64-bit sum keeps a wide page from overflowing.
    const std::uint64_t rowBytes64 = (static_cast<std::uint64_t>(page.width) * bits * (page.format == TVX_RGB24 ? 3 : 1) + 7) / 8;
    const std::uint64_t scanline = static_cast<std::uint64_t>(TIFFScanlineSize64(tif));
    // The scratch row is sized from libtiff's scanline while FileRow writes rowBytes, so a shorter
    // scanline would mean writing past its end.
    if (scanline < rowBytes64) return TVX_FMT_FAILED_GENERIC;
    // libtiff may change a row it is given (predictor, bit order), so every
    // row goes through a scratch row.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(scanline) + 4);
    const std::size_t rowBytes = static_cast<std::size_t>(rowBytes64);
    tvxkit::BandProgress progress(progressStream, kBand);
    // A false answer from the progress calls means the host asked to stop; the save then ends as a
    // failure.
    if (!progress.Start(page.height)) return TVX_FMT_FAILED_GENERIC;
    for (std::uint32_t y = 0; y < page.height; ++y) {
        FileRow(form, bits, page.bits + static_cast<std::size_t>(y) * page.stride, row.data(), page.width, rowBytes);
        if (TIFFWriteScanline(tif, row.data(), y, 0) != 1 || tiff.Failed()) return TVX_FMT_FAILED_GENERIC;
        if (!progress.Advance()) return TVX_FMT_FAILED_GENERIC;
    }
    // The directory goes out after the last row, since it records where the strips landed. Without
    // it the pixels would belong to no page.
    if (!TIFFWriteDirectory(tif) || tiff.Failed()) return TVX_FMT_FAILED_GENERIC;
    return progress.Finish() ? 0 : TVX_FMT_FAILED_GENERIC;
}

std::int32_t TVX_CALL VerifySaveFMT(TVX_FormatInterface handle, TVX_FieldList* fields, std::int32_t* pixelFormat,
                                    std::uint32_t* colourCount, std::uint32_t* flags) {
    if (flags) *flags = 0;  // top row first, blue-green-red pixels: the page as it is
    Instance* instance = InstanceFrom(handle);
    if (!instance) return TVX_FMT_BAD_INTERFACE;
    WriteSettings settings;
    if (!SettingsOf(fields, settings)) return TVX_FMT_BAD_DATA;
    // EncodePage reads the pixels in this format, so the one reported to the host and the one kept
    // here must be the same.
    instance->savedFormat = settings.format;
    const std::uint32_t bpp = settings.bitsPerPixel;
    // The palette limits match the depths SetTags can write: a wish of 3 bits reports 16 colours,
    // and a page that keeps to them has indexes below 16 and is packed into 4 bits. TVX_RGB24 has
    // no table and reports 0.
    const std::uint32_t colours = settings.format == TVX_MONO1      ? 2
                                  : settings.format == TVX_RGB24    ? 0
                                  : settings.format == TVX_GRAY8    ? 256
                                  : bpp && bpp <= 2                 ? 4
                                  : bpp && bpp <= 4                 ? 16
                                                                    : 256;
    if (pixelFormat) *pixelFormat = settings.format;
    if (colourCount) *colourCount = colours;
    return 0;
}

std::int32_t TVX_CALL EncodePage(TVX_FormatInterface handle, TVX_FieldList* fields, std::int32_t width,
                                 std::int32_t height, const void* bits, const void* colourTable,
                                 std::uint32_t colourCount, std::int32_t mode) {
    Instance* instance = InstanceFrom(handle);
    if (!instance) return TVX_FMT_BAD_INTERFACE;
    return Guarded([&] {
        WriteSettings settings;
        if (!SettingsOf(fields, settings)) return TVX_FMT_BAD_DATA;
        // The page comes in the format the save check asked for; without a
        // save check on this instance the fields decide.
        if (instance->savedFormat != -1) settings.format = instance->savedFormat;
        SourcePage page;
        if (!SourceOf(settings.format, width, height, bits, colourTable, colourCount, page)) return TVX_FMT_BAD_DATA;
        const tvxkit::Stream& stream = instance->stream;
        // Mode 2 on a file of this format adds the page at its end.
        if (mode == 2 && tvxkit::StreamLength(stream) > 0) {
            const std::int32_t structure = ReadStructure(*instance);
            if (TVX_FMT_FAILED(structure)) return structure;
            // The page count serves as the position after the last page: a file with pages 0 to 2
            // gets the new one at 3.
            return InsertPage(*instance, static_cast<std::int32_t>(instance->pages.size()), settings, page);
        }
        // Declared before the handle so that it is destroyed after it; the handle writes through
        // this object.
        HostFile file(stream);
        TiffHandle tiff;
        if (!tiff.Open(file, "wlm")) return TVX_FMT_FAILED_GENERIC;
        const std::int32_t result = WritePage(tiff, settings, page, stream);
        // Closing comes before the end is measured, so anything libtiff still writes while closing
        // is counted. It also happens when WritePage failed, and the stream is then left uncut.
        tiff.Close();
        if (result != 0) return result;
        // A longer old file is cut after the new one.
        const auto end = static_cast<std::int32_t>(file.WrittenEnd());
        return stream.SetSize(end) == end ? 0 : TVX_FMT_FAILED_GENERIC;
    });
}

// Produces a complete one-page TIFF, header included, so the offsets in it count from the start of
// `bytes` and not from the file the page will join.
std::int32_t EncodeIntoMemory(const WriteSettings& settings, const SourcePage& page, const FileHeader& like,
                              const tvxkit::Stream& progressStream, std::vector<std::uint8_t>& bytes) {
    MemoryFile file;
    TiffHandle tiff;
    // The byte order and offset size of the file the page goes into.
    const char* mode = like.bigTiff ? (like.order.big ? "wbm8" : "wlm8") : (like.order.big ? "wbm" : "wlm");
    if (!tiff.Open(file, mode)) return TVX_FMT_FAILED_GENERIC;
    const std::int32_t result = WritePage(tiff, settings, page, progressStream);
    tiff.Close();
    if (result != 0) return result;
    // Swapped in only after closing and only on success, so the caller's vector is untouched by a
    // failed encode and the data is not copied.
    bytes.swap(file.bytes);
    return 0;
}

}  // namespace tvx_tiff
