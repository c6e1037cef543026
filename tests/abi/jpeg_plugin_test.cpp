// The JPEG plug-in (fmt_jpeg beside the library): pages written and read
// back within a stated PSNR, the file's form (baseline or progressive, grey
// or colour, JFIF density), the resolution from JFIF and EXIF, the save
// check, the progress protocol with a stop at every call, and hostile files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "format_pages.h"
#include "plugin_module.h"
#include "tvx_loader.h"

using namespace tvxtest;

namespace {

// The plug-in's own function table. Calls through it bypass the library, so these tests see the
// plug-in's own result codes, while ReadMemory shows what the library makes of the same bytes.
const FmtTable& Jpeg() { return PluginModule("fmt_jpeg"); }

using Settings = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// A photograph-like page: smooth gradients with a little seeded noise.
EncoderPage Photo(std::int32_t format, std::uint32_t width, std::uint32_t height) {
    EncoderPage page(format, width, height);
    // The seed is fixed, so the same format and size give the same page on every call.
    std::uint32_t seed = 99;
    for (std::uint32_t y = 0; y < height; ++y) {
        std::uint8_t* row = page.Row(y);
        for (std::uint32_t x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            // The top three bits give 0 to 7, so the noise runs from -4 to 3.
            const int noise = static_cast<int>(seed >> 29) - 4;
            auto level = [&](int v) { return static_cast<std::uint8_t>(v + noise < 0 ? 0 : v + noise > 255 ? 255 : v + noise); };
            if (format == TVX_GRAY8) {
                row[x] = level(static_cast<int>(40 + (x * 150) / width + (y * 50) / height));
            } else {
                row[3 * x] = level(static_cast<int>(30 + (x * 180) / width));
                row[3 * x + 1] = level(static_cast<int>(60 + (y * 150) / height));
                // This is unsigned arithmetic, but the two terms take off at most 99 and 59, so
                // the value stays at 42 or above and can't wrap.
                row[3 * x + 2] = level(static_cast<int>(200 - (x * 100) / width - (y * 60) / height));
            }
        }
    }
    return page;
}

// One colour for each pixel, row by row and left to right within a row. Lists compared with this
// one have to use the same order.
std::vector<std::uint32_t> Colours(const EncoderPage& page) {
    std::vector<std::uint32_t> colours;
    for (std::uint32_t y = 0; y < page.height; ++y)
        for (std::uint32_t x = 0; x < page.width; ++x) colours.push_back(page.Rgb(x, y));
    return colours;
}

// The marker segments before the image data: (marker, payload).
std::vector<std::pair<int, std::vector<std::uint8_t>>> Segments(const std::vector<std::uint8_t>& file) {
    std::vector<std::pair<int, std::vector<std::uint8_t>>> segments;
    // Starts behind the two bytes of SOI. The four bytes asked for are the marker and its length,
    // so both can be read without a further check.
    for (std::size_t at = 2; at + 4 <= file.size() && file[at] == 0xFF;) {
        const int marker = file[at + 1];
        const std::size_t length = static_cast<std::size_t>(file[at + 2]) << 8 | file[at + 3];
        // The length counts its own two bytes. Below 2 the payload range would end before it
        // begins, and a length past the end of the file would read outside it; the segments found
        // so far are still returned.
        if (length < 2 || at + 2 + length > file.size()) break;
        // The payload leaves out marker and length: a segment of length 16 gives 14 bytes. Offsets
        // into a payload elsewhere in these tests count from there.
        segments.emplace_back(marker, std::vector<std::uint8_t>(file.begin() + at + 4, file.begin() + at + 2 + length));
        if (marker == 0xDA) break;  // start of scan: image data follows
        at += 2 + length;
    }
    return segments;
}

// Gives the first segment with the marker, or null if there is none. The pointer leads into the
// list passed in, so that list must outlive its use.
const std::vector<std::uint8_t>* Segment(const std::vector<std::pair<int, std::vector<std::uint8_t>>>& segments,
                                         int marker) {
    for (const auto& segment : segments)
        if (segment.first == marker) return &segment.second;
    return nullptr;
}

// Reads through the library rather than the plug-in's table. On success the caller owns the image
// and has to remove it.
TVX_IMAGE ReadMemory(const std::vector<std::uint8_t>& file) {
    return TVX(TVX_ReadImageFromMemory)(file.data(), static_cast<int32_t>(file.size()), nullptr, 0);
}

// The file with a segment (marker, payload) put right after the JFIF header.
std::vector<std::uint8_t> WithSegment(std::vector<std::uint8_t> file, int marker, const std::vector<std::uint8_t>& payload) {
    // Relies on APP0 following SOI directly, with its length in bytes 4 and 5. That length
    // includes itself but not the marker: with 16 the new segment goes in at byte 20.
    const std::size_t at = 2 + 2 + (static_cast<std::size_t>(file[4]) << 8 | file[5]);  // after SOI and APP0
    // The length field is the payload plus its own two bytes, high byte first, so a payload can
    // have at most 65533 bytes.
    std::vector<std::uint8_t> segment = {0xFF, static_cast<std::uint8_t>(marker),
                                         static_cast<std::uint8_t>((payload.size() + 2) >> 8),
                                         static_cast<std::uint8_t>(payload.size() + 2)};
    segment.insert(segment.end(), payload.begin(), payload.end());
    file.insert(file.begin() + static_cast<std::ptrdiff_t>(at), segment.begin(), segment.end());
    return file;
}

// An EXIF segment whose first directory holds the resolution entries given.
struct ExifResolution {
    bool bigEndian;
    // Each resolution is a fraction, so 7200 over 100 means 72; a zero denominator can be given to
    // make an invalid one.
    std::uint32_t xNum, xDen, yNum, yDen;
    int unit;  // -1: no ResolutionUnit entry
    std::uint32_t offsetShift = 0;  // added to the rational offsets (past the end: a broken segment)
};

std::vector<std::uint8_t> Exif(const ExifResolution& r) {
    // Offsets inside the EXIF data count from the byte order mark that follows, not from these six
    // bytes.
    std::vector<std::uint8_t> out = {'E', 'x', 'i', 'f', 0, 0};
    auto put16 = [&](std::uint32_t v) {
        if (r.bigEndian) out.insert(out.end(), {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)});
        else out.insert(out.end(), {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)});
    };
    auto put32 = [&](std::uint32_t v) {
        // Built from two 16-bit halves, which put16 orders in turn: 0x00000008 becomes 00 00 00 08
        // in big-endian and 08 00 00 00 in little-endian.
        if (r.bigEndian) { put16(v >> 16); put16(v & 0xFFFF); }
        else { put16(v & 0xFFFF); put16(v >> 16); }
    };
    out.push_back(r.bigEndian ? 'M' : 'I');
    out.push_back(r.bigEndian ? 'M' : 'I');
    put16(42);
    put32(8);  // IFD0 right after the header
    const std::uint32_t entries = r.unit >= 0 ? 3 : 2;
    // Header, entry count, 12 bytes per entry and the link to the next directory. With three
    // entries the X fraction is at 50 and the Y fraction at 58; with two they are at 38 and 46.
    const std::uint32_t values = 8 + 2 + 12 * entries + 4;  // rationals after the directory
    put16(entries);
    // An entry is tag, type, count and value. A rational (type 5) takes eight bytes and doesn't
    // fit the four-byte value field, so the field holds its offset.
    put16(0x011A); put16(5); put32(1); put32(values + r.offsetShift);
    put16(0x011B); put16(5); put32(1); put32(values + 8 + r.offsetShift);
    // A 16-bit value (type 3) sits in the value field itself, in its first two bytes whatever the
    // byte order; the zero fills the other two.
    if (r.unit >= 0) { put16(0x0128); put16(3); put32(1); put16(static_cast<std::uint32_t>(r.unit)); put16(0); }
    put32(0);  // no next directory
    // X must come before Y, eight bytes each, because the offsets written above count on it.
    put32(r.xNum); put32(r.xDen); put32(r.yNum); put32(r.yDen);
    return out;
}

}  // namespace

// Each case is encoded by the plug-in alone, checked in its marker segments, read back through the
// library and at last decoded by the plug-in alone.
TEST(JpegPlugin, PagesRoundTripWithinTheirQualitysPsnrInTheFormTheFieldsAsk) {
    struct Case {
        const char* name;
        std::int32_t format;
        Settings settings;
        bool progressive, grey;
        double psnr;  // at least, dB
    };
    const std::uint32_t gray = TVX_TAG_GRAY, clev = TVX_TAG_CLEV, inrl = TVX_TAG_INRL;
    const Case cases[] = {
        {"colour", TVX_RGB24, {}, false, false, 34},
        {"colour, quality 95", TVX_RGB24, {{clev, 95}}, false, false, 40},
        {"colour, quality 20", TVX_RGB24, {{clev, 20}}, false, false, 28},
        {"colour, progressive", TVX_RGB24, {{inrl, 1}}, true, false, 34},
        {"grey", TVX_GRAY8, {{gray, 1}}, false, true, 36},
        {"grey, progressive, quality 100", TVX_GRAY8, {{gray, 1}, {inrl, 1}, {clev, 100}}, true, true, 45},
    };
    // 64 x 48 divides into whole blocks of 8 and of 16 pixels. 37 x 23 does neither, so the partly
    // filled blocks at the right and bottom edges are covered too.
    for (std::uint32_t width : {64u, 37u}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (width == 37 ? ", 37 x 23" : ", 64 x 48"));
            const EncoderPage page = Photo(c.format, width, width == 37 ? 23 : 48);
            // Starts at -1 so that the 0 expected below must have been written by the call.
            std::int32_t result = -1;
            const std::vector<std::uint8_t> file = EncodeDirectly(Jpeg(), page, c.settings, &result);
            ASSERT_EQ(0, result);
            const auto segments = Segments(file);
            // 0xC0 opens a baseline frame and 0xC2 a progressive one, so finding the segment
            // already proves the form.
            const std::vector<std::uint8_t>* frame = Segment(segments, c.progressive ? 0xC2 : 0xC0);
            ASSERT_NE(nullptr, frame);
            // The frame payload holds the sample precision in byte 0, the height in 1 and 2, the
            // width in 3 and 4, and the number of components in 5.
            EXPECT_EQ(c.grey ? 1 : 3, (*frame)[5]);  // components
            EXPECT_EQ(page.height, static_cast<std::uint32_t>((*frame)[1] << 8 | (*frame)[2]));
            EXPECT_EQ(page.width, static_cast<std::uint32_t>((*frame)[3] << 8 | (*frame)[4]));

            TVX_IMAGE image = ReadMemory(file);
            ASSERT_FALSE(TVX_FAILED(image));
            ASSERT_EQ(1, TVX(TVX_GetPagesCount)(image));
            EXPECT_EQ(c.format, PageFormat(image, 0));
            EXPECT_GE(Psnr(Colours(page), PageColours(image, 0)), c.psnr);
            int32_t value = -1;
            EXPECT_EQ(0, TVX(TVX_GetInterlaced)(image, 0, &value));
            EXPECT_EQ(c.progressive ? 1 : 0, value);
            EXPECT_EQ(0, TVX(TVX_GetSrcFormat)(image, 0, &value));
            EXPECT_EQ(static_cast<int32_t>(TVX_TAG('J', 'P', 'E', 'G')), value);
            TVX(TVX_RemoveImage)(image);
            EXPECT_EQ(c.grey ? 8 : 24, DecodeDirectly(Jpeg(), file).Field(TVX_TAG_BPP));
        }
    }
}

TEST(JpegPlugin, ColourPagesOfGreyPixelsAreWrittenAsGreyFiles) {
    const EncoderPage grey = Photo(TVX_GRAY8, 40, 30);
    EncoderPage colour(TVX_RGB24, 40, 30);
    // Copies each grey level into all three channels. The source index uses the stride, as a row
    // may be longer than its pixels.
    for (std::uint32_t y = 0; y < 30; ++y)
        for (std::uint32_t x = 0; x < 40; ++x) std::memset(colour.Row(y) + 3 * x, grey.bits[y * grey.stride + x], 3);
    const std::vector<std::uint8_t> fromGrey = EncodeDirectly(Jpeg(), grey, {{TVX_TAG_GRAY, 1}});
    const std::vector<std::uint8_t> fromColour = EncodeDirectly(Jpeg(), colour, {});
    // Two failed encodings would both be empty and compare equal, so at least one must hold data.
    ASSERT_FALSE(fromColour.empty());
    EXPECT_EQ(fromGrey, fromColour);
    // One colour pixel makes it a colour file.
    colour.Row(29)[3 * 39] ^= 1;
    // The changed pixel is the last of the page and differs by one level in one channel, so a
    // check that ended early or allowed a tolerance would still write a grey file.
    const std::vector<std::uint8_t> coloured = EncodeDirectly(Jpeg(), colour, {});
    // The temporary segment list lives until the end of this statement, which is long enough for
    // the pointer taken from it.
    EXPECT_EQ(3, (*Segment(Segments(coloured), 0xC0))[5]);
}

TEST(JpegPlugin, ResolutionComesFromTheJfifDensityOrElseFromExif) {
    const EncoderPage page = Photo(TVX_GRAY8, 16, 16);
    const Settings grey = {{TVX_TAG_GRAY, 1}};
    const std::vector<std::uint8_t> plain = EncodeDirectly(Jpeg(), page, grey);
    Settings withDpi = grey;
    withDpi.push_back({TVX_TAG_DPIX, 300});
    withDpi.push_back({TVX_TAG_DPIY, 200});
    const std::vector<std::uint8_t> dense = EncodeDirectly(Jpeg(), page, withDpi);
    ASSERT_FALSE(plain.empty());
    ASSERT_FALSE(dense.empty());
    // JFIF: version, units 1 (dots per inch), X and Y density.
    const auto denseSegments = Segments(dense);
    const std::vector<std::uint8_t>* jfif = Segment(denseSegments, 0xE0);
    ASSERT_NE(nullptr, jfif);
    EXPECT_EQ(0, std::memcmp(jfif->data(), "JFIF\0", 5));
    // Bytes 0 to 4 are the name with its zero and 5 and 6 the version, which puts the units at 7
    // and the two densities, high byte first, at 8 and 10.
    EXPECT_EQ(1, (*jfif)[7]);
    EXPECT_EQ(300, (*jfif)[8] << 8 | (*jfif)[9]);
    EXPECT_EQ(200, (*jfif)[10] << 8 | (*jfif)[11]);
    EXPECT_EQ(0, (*Segment(Segments(plain), 0xE0))[7]);  // no resolution: aspect ratio only

    std::vector<std::uint8_t> perCm = dense;
    const std::size_t units = 4 + 2 + 7;  // SOI, APP0 marker and length, then the payload's byte 7
    perCm[units] = 2;
    perCm[units + 2] = 118;  // 118 dots per cm: 299.72 dpi
    // The high byte has to be cleared: 300 is 0x012C, and the 1 left from it would turn 118 into
    // 374.
    perCm[units + 1] = 0;
    perCm[units + 4] = 40;  // 40 dots per cm: 101.6 dpi
    perCm[units + 3] = 0;

    struct Case {
        const char* name;
        std::vector<std::uint8_t> file;
        int32_t dpiX, dpiY;  // -1: no resolution
    };
    // The files built on the plain one have no JFIF resolution, so EXIF decides. Unit 2 is inches
    // and 3 centimetres: 118 per cm is 299.72 dpi, read as 300, and 59 is 149.86, read as 150. The
    // shift of 1000 moves the X offset from 50 to 1050, while the data counted from the byte order
    // mark is only 66 bytes long.
    const Case cases[] = {
        {"JFIF in inches", dense, 300, 200},
        {"JFIF in centimetres", perCm, 300, 102},
        {"none", plain, -1, -1},
        {"EXIF, little-endian", WithSegment(plain, 0xE1, Exif({false, 300, 1, 300, 1, 2})), 300, 300},
        {"EXIF, big-endian, fractions", WithSegment(plain, 0xE1, Exif({true, 7200, 100, 14400, 100, 2})), 72, 144},
        {"EXIF in centimetres", WithSegment(plain, 0xE1, Exif({true, 118, 1, 59, 1, 3})), 300, 150},
        {"EXIF without a unit: inches", WithSegment(plain, 0xE1, Exif({false, 96, 1, 96, 1, -1})), 96, 96},
        {"EXIF with an unknown unit", WithSegment(plain, 0xE1, Exif({false, 96, 1, 96, 1, 1})), -1, -1},
        {"EXIF with a zero denominator", WithSegment(plain, 0xE1, Exif({false, 96, 0, 96, 1, 2})), -1, -1},
        {"EXIF pointing past its end", WithSegment(plain, 0xE1, Exif({false, 96, 1, 96, 1, 2, 1000})), -1, -1},
        {"JFIF before EXIF", WithSegment(dense, 0xE1, Exif({false, 72, 1, 72, 1, 2})), 300, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TVX_IMAGE image = ReadMemory(c.file);
        ASSERT_FALSE(TVX_FAILED(image));
        ASSERT_EQ(1, TVX(TVX_GetPagesCount)(image));
        int32_t dpiX = -1, dpiY = -1;
        if (c.dpiX < 0) {
            EXPECT_EQ(TVX_FIELD_NOT_FOUND, TVX(TVX_GetDPI)(image, 0, &dpiX, &dpiY));
        } else {
            EXPECT_EQ(0, TVX(TVX_GetDPI)(image, 0, &dpiX, &dpiY));
            EXPECT_EQ(c.dpiX, dpiX);
            EXPECT_EQ(c.dpiY, dpiY);
        }
        TVX(TVX_RemoveImage)(image);
    }
}

TEST(JpegPlugin, SaveCheckAsksForRgb24OrGreyAndRefusesQualitiesOutOfRange) {
    struct Case {
        Settings fields;
        std::int32_t result, format;
        std::uint32_t colours;
    };
    const std::uint32_t bpp = TVX_TAG_BPP, gray = TVX_TAG_GRAY, clev = TVX_TAG_CLEV;
    // Grey output depends on the GRAY field alone: it wins over 24 bits per pixel, and 8 or 1 bits
    // without it still ask for RGB24. Qualities 1 and 100 are the ends of the accepted range, 0
    // and 101 the first values outside it.
    const Case cases[] = {
        {{}, 0, TVX_RGB24, 0},
        {{{bpp, 8}}, 0, TVX_RGB24, 0},
        {{{bpp, 1}}, 0, TVX_RGB24, 0},
        {{{gray, 1}}, 0, TVX_GRAY8, 256},
        {{{bpp, 24}, {gray, 1}}, 0, TVX_GRAY8, 256},
        {{{clev, 1}}, 0, TVX_RGB24, 0},
        {{{clev, 100}}, 0, TVX_RGB24, 0},
        {{{clev, 0}}, TVX_FMT_BAD_DATA, 0, 0},
        {{{clev, 101}}, TVX_FMT_BAD_DATA, 0, 0},
    };
    ByteStream stream;
    TVX_StreamFunctions functions = stream.Functions();
    TVX_FormatInterface instance = Jpeg().CreateInterface(0, 0, &functions);
    ASSERT_NE(nullptr, instance);
    for (const Case& c : cases) {
        std::vector<TVX_TextField> records;
        for (const auto& f : c.fields) records.push_back(TVX_TextField{f.first, TVX_FIELD_INTEGER, f.second, 0});
        // The list points into the records vector, which therefore has to stay alive and unchanged
        // during the call.
        TVX_FieldList fields{0, records.data(), static_cast<int32_t>(records.size()), static_cast<int32_t>(records.size()), 4};
        std::int32_t format = -1;
        // The start values differ from every expected result, so an output left unwritten shows.
        // The flags must be cleared even on a refusal; format and colours are compared only on
        // success.
        std::uint32_t colours = 12345, flags = 0xFFFFFFFFu;
        EXPECT_EQ(c.result, Jpeg().VerifySaveFMT(instance, &fields, &format, &colours, &flags));
        EXPECT_EQ(0u, flags);
        if (c.result == 0) {
            EXPECT_EQ(c.format, format);
            EXPECT_EQ(c.colours, colours);
        }
    }
    Jpeg().DestroyInterface(instance);
}

TEST(JpegPlugin, ProgressIsReportedInBandsAndAStopEndsTheWorkAtOnce) {
    // A page this high takes several bands, which gives enough reports to check their order.
    const EncoderPage page = Photo(TVX_RGB24, 24, 400);
    for (std::uint32_t progressive : {0u, 1u}) {
        SCOPED_TRACE(progressive ? "progressive" : "baseline");
        ProgressLog writing;
        std::int32_t result = -1;
        const std::vector<std::uint8_t> file = EncodeDirectly(Jpeg(), page, {{TVX_TAG_INRL, progressive}}, &result, &writing);
        ASSERT_EQ(0, result);
        const DirectDecode read = DecodeDirectly(Jpeg(), file);
        ASSERT_EQ(0, read.result);
        for (const ProgressLog* log : std::vector<const ProgressLog*>{&writing, &read.progress}) {
            // A start, an end and at least three reports between them.
            ASSERT_GE(log->calls.size(), 5u);
            // Kind 1 opens the work and carries the total, kind 2 reports the amount done and kind
            // 3 closes it.
            EXPECT_EQ(1, log->calls.front().first);
            const std::uint32_t total = log->calls.front().second;
            std::uint32_t last = 0;
            for (std::size_t i = 1; i + 1 < log->calls.size(); ++i) {
                EXPECT_EQ(2, log->calls[i].first);
                // Strictly greater, and last starts at 0, so neither a zero report nor a repeated
                // one passes.
                EXPECT_GT(log->calls[i].second, last);
                last = log->calls[i].second;
            }
            EXPECT_EQ(total, last);
            EXPECT_EQ(3, log->calls.back().first);
        }
        // Every call of the full run is refused once, the opening and the closing one included.
        // The refused call is logged as well, so a stop at index 0 leaves one entry, and any
        // further entry would mean that work went on.
        for (int stop = 0; stop < static_cast<int>(read.progress.calls.size()); ++stop) {
            SCOPED_TRACE(stop);
            const DirectDecode stopped = DecodeDirectly(Jpeg(), file, stop);
            EXPECT_EQ(TVX_FMT_FAILED_GENERIC, stopped.result);
            EXPECT_EQ(static_cast<std::size_t>(stop) + 1, stopped.progress.calls.size());
        }
        for (int stop = 0; stop < static_cast<int>(writing.calls.size()); ++stop) {
            SCOPED_TRACE(stop);
            ProgressLog stopWriting;
            stopWriting.stopAt = stop;
            EncodeDirectly(Jpeg(), page, {{TVX_TAG_INRL, progressive}}, &result, &stopWriting);
            EXPECT_EQ(TVX_FMT_FAILED_GENERIC, result);
            EXPECT_EQ(static_cast<std::size_t>(stop) + 1, stopWriting.calls.size());
        }
    }
}

TEST(JpegPlugin, CutAndDamagedFilesNeverGoOutOfBoundsAndLargePagesFromSmallFilesAreRefusedUnread) {
    const EncoderPage page = Photo(TVX_RGB24, 40, 24);
    const std::vector<std::uint8_t> file = EncodeDirectly(Jpeg(), page, {{TVX_TAG_INRL, 1}});
    // Keeps the loops below meaningful: in steps of 3 bytes, more than 300 bytes give over 100
    // different cuts.
    ASSERT_GT(file.size(), 300u);
    // A cut file shows what it holds (libjpeg's reading of a file that ends
    // early) or is refused; the page always has the size of the header.
    for (std::size_t size = 1; size <= file.size(); size += 3) {
        SCOPED_TRACE(size);
        TVX_IMAGE image = TVX(TVX_ReadImageFromMemory)(file.data(), static_cast<int32_t>(size), nullptr, 0);
        if (TVX_FAILED(image)) {
            EXPECT_EQ(TVX_FILE_ERROR, image);
            continue;
        }
        // An image without a page is accepted here; the size is checked only where there is one.
        if (TVX(TVX_GetPagesCount)(image) == 1) {
            EXPECT_EQ(40, TVX(TVX_GetPageWidth)(image, 0));
            EXPECT_EQ(24, TVX(TVX_GetPageHeight)(image, 0));
        }
        TVX(TVX_RemoveImage)(image);
    }
    // Damaged bytes all through the file, one at a time.
    for (std::size_t at = 2; at < file.size(); at += 5) {
        // A fresh copy each time, so that damage doesn't add up from one round to the next.
        std::vector<std::uint8_t> damaged = file;
        damaged[at] ^= 0x5A;
        TVX_IMAGE image = ReadMemory(damaged);
        // Damaged data may decode or be refused, and both are accepted. The test asks only that
        // the call comes back, and it frees the image if there is one.
        if (!TVX_FAILED(image)) TVX(TVX_RemoveImage)(image);
    }

    // The frame header announcing 20000 x 20000 pixels (1.2 GB of page) in a
    // file of a few hundred bytes, less than a bit per 8 x 8 block: refused
    // at its description.
    const std::vector<std::uint8_t> small = EncodeDirectly(Jpeg(), Photo(TVX_RGB24, 16, 16), {});
    std::vector<std::uint8_t> bomb = small;
    for (std::size_t at = 2; at + 9 < bomb.size(); ++at)
        if (bomb[at] == 0xFF && bomb[at + 1] == 0xC0) {
            // Behind the marker come two bytes of length and one of precision, so the height is at
            // +5 and the width at +7. 20000 is 0x4E20, stored as 0x4E and 0x20.
            bomb[at + 5] = bomb[at + 7] = 20000 >> 8;
            bomb[at + 6] = bomb[at + 8] = 20000 & 0xFF;
            break;
        }
    // The plug-in itself reports bad data, which the library passes on to its caller as a file
    // error.
    EXPECT_EQ(TVX_FMT_BAD_DATA, DecodeDirectly(Jpeg(), bomb).result);
    EXPECT_EQ(TVX_FILE_ERROR, ReadMemory(bomb));
    // The same file with its true size still decodes, so the refusal above comes from the
    // announced dimensions alone.
    EXPECT_EQ(0, DecodeDirectly(Jpeg(), small).result);
}

TEST(JpegPlugin, ArithmeticCodedFilesDecodeToTheSamePixelsAsTheHuffmanCodedOne) {
    // The same picture and quality from libjpeg-turbo's cjpeg: entropy coding
    // is lossless, so all three files hold the same coefficients.
    const std::string folder = std::string(TVX_SOURCE_DIR) + "/fuzz/seeds/jpeg/";
    // Filled from the first file, the Huffman-coded one, which is then compared with itself; the
    // two arithmetic-coded files are the real comparison.
    std::vector<std::uint32_t> reference;
    for (const char* name : {"cjpeg_huffman.jpg", "cjpeg_arithmetic.jpg", "cjpeg_arithmetic_progressive.jpg"}) {
        SCOPED_TRACE(name);
        TVX_IMAGE image = TVX(TVX_ReadImageFromFile)((folder + name).c_str(), nullptr, 0);
        ASSERT_FALSE(TVX_FAILED(image));
        ASSERT_EQ(1, TVX(TVX_GetPagesCount)(image));
        const std::vector<std::uint32_t> colours = PageColours(image, 0);
        TVX(TVX_RemoveImage)(image);
        // Besides the 19 x 13 size this makes sure the list isn't empty, on which the test for the
        // first file in the next line depends.
        ASSERT_EQ(19u * 13u, colours.size());
        if (reference.empty()) reference = colours;
        EXPECT_EQ(reference, colours);
    }
}
