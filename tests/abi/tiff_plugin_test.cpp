// The TIFF plug-in (fmt_tiff beside the library): files of every kind of
// page built here from the format's definition read through the library,
// pages of every format written in every compression and read back, the
// save check, resolution, orientations, pages read on demand, pages
// inserted, deleted and moved in files (the pages kept keep their data
// byte for byte), progress with a stop at every call, and hostile files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "bmp_host.h"
#include "format_pages.h"
#include "plugin_module.h"
#include "temp_folder.h"
#include "tiff_files.h"
#include "tvx_loader.h"

using namespace tvxtest;

namespace {

// The plug-in's own function table, for tests that call it without the library between. The tests
// that use TVX(...) reach the same plug-in through the library instead.
const FmtTable& Tiff() { return PluginModule("fmt_tiff"); }

using Tags = std::vector<std::pair<std::uint32_t, std::uint32_t>>;
constexpr std::uint32_t kWhite = 0xFFFFFF;

// A linear congruential generator that steps the caller's state, so the same seed gives the same
// pages on every run. The unsigned arithmetic wraps at 32 bits by design. The low bits of such a
// generator repeat quickly (bit 0 just alternates), so they are dropped and 24 bits are returned.
std::uint32_t Lcg(std::uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

// A handle and an error code come back in the same value, so callers test it with TVX_FAILED
// before use and remove the image themselves.
TVX_IMAGE ReadMemory(const std::vector<std::uint8_t>& file) {
    return TVX(TVX_ReadImageFromMemory)(file.data(), static_cast<int32_t>(file.size()), nullptr, 0);
}

// Nothing is masked: a channel above 255 would spill into its neighbour, so callers pass values
// already scaled to 8 bits.
std::uint32_t Rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) { return r << 16 | g << 8 | b; }

// ---- What a stored page shows, from the definition -------------------------

std::uint32_t Scale(std::uint32_t v, int bps) {
    // Scales a sample to 0..255, rounded to nearest by adding half the divisor. At 4 bits the
    // value 7 gives (7 * 255 + 7) / 15 = 119. At 16 bits the product stays below 2^24, so 32 bits
    // are enough.
    if (bps == 16) return (v * 255u + 32767u) / 65535u;
    const std::uint32_t top = (1u << bps) - 1;
    return (v * 255u + top / 2) / top;
}

// A colour channel over white through alpha at the samples' depth.
std::uint32_t OverWhite(std::uint32_t c, std::uint32_t a, int bps, bool associated) {
    // Any depth other than 16 is blended as 8 bits, so pages with alpha must have one of these two
    // depths.
    const std::uint32_t top = bps == 16 ? 65535u : 255u;
    std::uint32_t v;
    // Associated alpha means the colour is already multiplied by alpha, so only the white showing
    // through, top - a, is added, and min caps samples above their alpha. Otherwise the colour is
    // weighted here: 100 at alpha 128 gives (12800 + 255 * 127 + 127) / 255 = 177. At 16 bits the
    // largest sum is 65535 * 65535 + 32767 = 4294868992, which still fits 32 bits.
    if (associated) v = std::min(top, c + top - a);
    else v = (c * a + top * (top - a) + top / 2) / top;
    // Blending comes first, at the samples' own depth, and the reduction to 8 bits after it. The
    // other order would round differently and break the exact comparisons.
    return Scale(v, bps);
}

// The colour expected at a stored position, worked out from the samples without the library. The
// orientation is not applied here; ShownColours does that before it calls this.
std::uint32_t StoredColour(const TiffPage& p, std::uint32_t x, std::uint32_t y) {
    const int bps = p.bitsPerSample;
    // The number of colour samples is also the index of the first extra sample: for RGBA it is 4 -
    // 1 = 3, and that is where alpha is read.
    const std::uint32_t colourSamples = p.samplesPerPixel - static_cast<std::uint32_t>(p.extraSamples.size());
    // The value 1 is associated and 2 unassociated alpha. An extra sample of kind 0 is unspecified
    // and must be ignored, so such a page shows its colours without blending.
    const bool alpha = !p.extraSamples.empty() && (p.extraSamples[0] == 1 || p.extraSamples[0] == 2);
    const bool associated = alpha && p.extraSamples[0] == 1;
    const std::uint32_t a = alpha ? p.Sample(x, y, colourSamples) : 0;
    auto channel = [&](std::uint32_t v) { return alpha ? OverWhite(v, a, bps, associated) : Scale(v, bps); };
    const std::uint32_t top = bps == 16 ? 65535u : (1u << bps) - 1;
    // The cases are the values of PhotometricInterpretation: 0 min-is-white, 1 min-is-black, 3
    // palette, 5 CMYK, 6 YCbCr, and the default stands for 2, RGB.
    switch (p.photometric) {
    case 0: {
        // Zero is white, so the value is inverted: before blending when there is alpha, after
        // scaling when there is none. The product with 0x010101 copies the grey into all three
        // channels, 0x80 becoming 0x808080.
        const std::uint32_t g = alpha ? OverWhite(top - p.Sample(x, y, 0), a, bps, false) : 255 - Scale(p.Sample(x, y, 0), bps);
        return g * 0x010101u;
    }
    case 1: return channel(p.Sample(x, y, 0)) * 0x010101u;
    case 3: {
        // A TIFF colour map holds all the reds, then all the greens, then all the blues. At 4 bits
        // n is 16, so the colour of index 5 is in entries 5, 21 and 37.
        const std::uint32_t i = p.Sample(x, y, 0), n = 1u << bps;
        // Entries should use the full 16 bits, but some files store 8-bit values. The map counts
        // as 8-bit only if every entry is below 256; a single larger one makes all of them 16-bit.
        bool eightBit = true;
        for (std::uint16_t v : p.colourMap) eightBit = eightBit && v < 256;
        // 16-bit entries give their high byte: exact for v x 257 and v x 256.
        auto c = [&](std::uint32_t k) { return eightBit ? p.colourMap[k * n + i] : p.colourMap[k * n + i] >> 8u; };
        return Rgb(c(0), c(1), c(2));
    }
    case 5: {
        auto ink = [&](std::uint32_t s) { return Scale(p.Sample(x, y, s), bps); };
        // Each ink and the black let light through independently, so what is left is the product
        // of the two remainders, rounded. With no cyan and no black it is (255 * 255 + 127) / 255
        // = 255.
        auto light = [&](std::uint32_t c) { return ((255 - c) * (255 - ink(3)) + 127) / 255; };
        return Rgb(light(ink(0)), light(ink(1)), light(ink(2)));
    }
    case 6: {
        // Full-range YCbCr with the default coefficients and reference
        // levels (0..255, 128 centred).
        const double yy = p.Sample(x, y, 0), cb = p.Sample(x, y, 1) - 128.0, cr = p.Sample(x, y, 2) - 128.0;
        // Conversion to an integer truncates, so 0.5 is added to round to nearest. The limits
        // catch colours outside RGB, which random YCbCr samples often give.
        auto clamp = [](double v) { return static_cast<std::uint32_t>(std::min(255.0, std::max(0.0, v + 0.5))); };
        // Red and blue come straight from the colour differences. Green is then solved from yy =
        // 0.299 r + 0.587 g + 0.114 b, using the values of r and b before they are clamped.
        const double r = yy + 1.402 * cr, b = yy + 1.772 * cb, g = (yy - 0.299 * r - 0.114 * b) / 0.587;
        return Rgb(clamp(r), clamp(g), clamp(b));
    }
    default:
        (void)colourSamples;
        // Each channel is blended over white only when the page has alpha; otherwise it is just
        // scaled.
        return Rgb(channel(p.Sample(x, y, 0)), channel(p.Sample(x, y, 1)), channel(p.Sample(x, y, 2)));
    }
}

// The page as shown, rows top first: the orientation tag says where the
// stored rows and columns go.
std::vector<std::uint32_t> ShownColours(const TiffPage& p, std::uint32_t& width, std::uint32_t& height) {
    // width and height are results: the size as shown, which is the stored size with its sides
    // swapped for orientations 5 to 8.
    const std::uint32_t w = p.width, h = p.height;
    const bool turned = p.orientation >= 5;
    width = turned ? h : w;
    height = turned ? w : h;
    std::vector<std::uint32_t> colours;
    for (std::uint32_t Y = 0; Y < height; ++Y)
        for (std::uint32_t X = 0; X < width; ++X) {
            // X and Y are the place shown, x and y the stored place it is taken from, so the cases
            // map backwards and every shown pixel is filled exactly once.
            std::uint32_t x = X, y = Y;
            // Take orientation 6 with 7 x 4 stored pixels. The page shows as 4 x 7, and its top
            // left corner (0, 0) comes from x = 0, y = 4 - 1 - 0 = 3, the bottom left of the
            // stored rows: a quarter turn clockwise.
            switch (p.orientation) {
            case 2: x = w - 1 - X; break;
            case 3: x = w - 1 - X, y = h - 1 - Y; break;
            case 4: y = h - 1 - Y; break;
            case 5: x = Y, y = X; break;
            case 6: x = Y, y = h - 1 - X; break;
            case 7: x = w - 1 - Y, y = h - 1 - X; break;
            case 8: x = w - 1 - Y, y = X; break;
            default: break;
            }
            colours.push_back(StoredColour(p, x, y));
        }
    return colours;
}

// A page of seeded samples.
TiffPage MakeStored(std::uint32_t w, std::uint32_t h, std::uint16_t photometric, std::uint16_t bps,
                    std::uint16_t spp, std::uint32_t seed) {
    // The seed is taken by value, so the same arguments give the same page every time and the
    // expected colours can be computed apart from the file.
    TiffPage p;
    p.width = w;
    p.height = h;
    p.photometric = photometric;
    p.bitsPerSample = bps;
    p.samplesPerPixel = spp;
    const std::uint32_t top = bps == 16 ? 65535u : (1u << bps) - 1;
    // Samples are kept one per element, pixel by pixel, whatever their depth. The remainder by top
    // + 1 keeps them in range: 0..3 at 2 bits, 0..65535 at 16.
    for (std::size_t i = 0; i < static_cast<std::size_t>(w) * h * spp; ++i) p.samples.push_back(Lcg(seed) % (top + 1));
    if (photometric == 3) {
        const std::uint32_t n = 1u << bps;
        // The map needs three full runs of 2^bps entries even if some indices never occur. The
        // entries use all 16 bits, so the reader has to reduce them.
        for (std::uint32_t k = 0; k < 3 * n; ++k) p.colourMap.push_back(static_cast<std::uint16_t>(Lcg(seed) & 0xFFFF));
    }
    return p;
}

// A file holding just this page, little-endian classic TIFF unless asked otherwise.
std::vector<std::uint8_t> Build(const TiffPage& page, bool bigEndian = false, bool bigTiff = false) {
    return TiffWriter(bigEndian, bigTiff).Build({page});
}

}  // namespace

// Every case is built twice from the same samples, once as a file for the library and once as the
// colours it should show, and the two are compared pixel by pixel.
TEST(TiffPlugin, EveryKindOfStoredPageReadsAsTheDefinitionSays) {
    // format is the page format the library should pick, and tolerance the largest difference
    // accepted. It is 0 except for YCbCr, whose conversion is rounded inside libtiff.
    struct Case {
        const char* name;
        TiffPage page;
        bool bigEndian, bigTiff;
        std::int32_t format;
        int tolerance;
    };
    // Works on its own copy of the page and returns it, so a case can adjust a few fields inside
    // the table.
    auto with = [](TiffPage p, auto change) {
        change(p);
        return p;
    };
    // The size 37 x 23 is chosen by no round number: a 1-bit row fills 5 bytes with 3 spare bits,
    // strips of 5 rows leave a last strip of 3, and 16 x 16 tiles need 3 across and 2 down with
    // padding on the right and at the bottom.
    std::vector<Case> cases = {
        {"1-bit min-is-white", MakeStored(37, 23, 0, 1, 1, 1), false, false, TVX_MONO1, 0},
        {"1-bit min-is-black, MM", MakeStored(37, 23, 1, 1, 1, 2), true, false, TVX_MONO1, 0},
        {"2-bit grey", MakeStored(37, 23, 1, 2, 1, 3), false, false, TVX_GRAY8, 0},
        {"4-bit grey in strips of 5 rows", with(MakeStored(37, 23, 1, 4, 1, 4), [](TiffPage& p) { p.rowsPerStrip = 5; }),
         false, false, TVX_GRAY8, 0},
        {"8-bit min-is-white", MakeStored(37, 23, 0, 8, 1, 5), false, false, TVX_GRAY8, 0},
        {"16-bit grey, MM", MakeStored(37, 23, 1, 16, 1, 6), true, false, TVX_GRAY8, 0},
        {"16-bit grey with alpha", with(MakeStored(37, 23, 1, 16, 2, 7), [](TiffPage& p) { p.extraSamples = {2}; }),
         false, false, TVX_GRAY8, 0},
        {"1-bit palette", MakeStored(37, 23, 3, 1, 1, 8), false, false, TVX_MONO1, 0},
        {"2-bit palette", MakeStored(37, 23, 3, 2, 1, 9), false, false, TVX_PALETTE8, 0},
        {"4-bit palette, MM", MakeStored(37, 23, 3, 4, 1, 10), true, false, TVX_PALETTE8, 0},
        {"8-bit palette of 8-bit colour map values",
         with(MakeStored(37, 23, 3, 8, 1, 11), [](TiffPage& p) { for (auto& v : p.colourMap) v &= 0xFF; }), false,
         false, TVX_PALETTE8, 0},
        {"RGB, strips of 4 rows", with(MakeStored(37, 23, 2, 8, 3, 12), [](TiffPage& p) { p.rowsPerStrip = 4; }), false,
         false, TVX_RGB24, 0},
        {"RGB 16 bits, MM", MakeStored(37, 23, 2, 16, 3, 13), true, false, TVX_RGB24, 0},
        {"RGBA, unassociated alpha", with(MakeStored(37, 23, 2, 8, 4, 14), [](TiffPage& p) { p.extraSamples = {2}; }),
         false, false, TVX_RGB24, 0},
        {"RGBA 16 bits, associated alpha",
         with(MakeStored(37, 23, 2, 16, 4, 15),
              [](TiffPage& p) {
                  p.extraSamples = {1};
                  // Premultiplied: no channel above alpha.
                  for (std::size_t i = 0; i < p.samples.size(); i += 4)
                      for (int c = 0; c < 3; ++c) p.samples[i + c] = p.samples[i + c] % (p.samples[i + 3] + 1);
              }),
         false, false, TVX_RGB24, 0},
        {"RGB with an unspecified extra sample", with(MakeStored(37, 23, 2, 8, 4, 16), [](TiffPage& p) { p.extraSamples = {0}; }),
         false, false, TVX_RGB24, 0},
        {"RGB in separate planes", with(MakeStored(37, 23, 2, 8, 3, 17), [](TiffPage& p) { p.planar = 2, p.rowsPerStrip = 6; }),
         false, false, TVX_RGB24, 0},
        {"RGB 16 bits in separate planes, MM", with(MakeStored(37, 23, 2, 16, 3, 18), [](TiffPage& p) { p.planar = 2; }),
         true, false, TVX_RGB24, 0},
        {"RGB in 16 x 16 tiles", with(MakeStored(37, 23, 2, 8, 3, 19), [](TiffPage& p) { p.tileWidth = p.tileLength = 16; }),
         false, false, TVX_RGB24, 0},
        {"RGBA in tiles of separate planes",
         with(MakeStored(37, 23, 2, 8, 4, 20),
              [](TiffPage& p) {
                  // Alpha has a plane of its own here. Tiles of 32 x 16 cover the page with 2
                  // across and 2 down, so the four planes hold 16 tiles that the reader has to
                  // bring back together per pixel.
                  p.extraSamples = {2};
                  p.planar = 2;
                  p.tileWidth = 32;
                  p.tileLength = 16;
              }),
         false, false, TVX_RGB24, 0},
        {"1-bit in tiles", with(MakeStored(37, 23, 0, 1, 1, 21), [](TiffPage& p) { p.tileWidth = p.tileLength = 16; }),
         true, false, TVX_MONO1, 0},
        {"4-bit grey in tiles", with(MakeStored(37, 23, 1, 4, 1, 22), [](TiffPage& p) { p.tileWidth = p.tileLength = 16; }),
         false, false, TVX_GRAY8, 0},
        {"CMYK", MakeStored(37, 23, 5, 8, 4, 23), false, false, TVX_RGB24, 0},
        {"CMYK 16 bits in separate planes", with(MakeStored(37, 23, 5, 16, 4, 24), [](TiffPage& p) { p.planar = 2; }),
         false, false, TVX_RGB24, 0},
        {"BigTIFF RGB", MakeStored(37, 23, 2, 8, 3, 25), false, true, TVX_RGB24, 0},
        {"BigTIFF 1-bit, MM", with(MakeStored(37, 23, 1, 1, 1, 26), [](TiffPage& p) { p.rowsPerStrip = 7; }), true, true,
         TVX_MONO1, 0},
        // Through libtiff's RGBA reader, with its own rounding.
        {"YCbCr without subsampling",
         with(MakeStored(37, 23, 6, 8, 3, 27),
              [](TiffPage& p) {
                  // Tag 530 is YCbCrSubSampling, with two SHORT values of 1 in little-endian
                  // bytes. It has to be written out because a file without it means 2 x 2
                  // subsampling, and the full-size chroma samples would then be misread.
                  TiffPage::Extra sub{530, 3, 2, {1, 0, 1, 0}};
                  p.extra.push_back(sub);
              }),
         false, false, TVX_RGB24, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> file = Build(c.page, c.bigEndian, c.bigTiff);
        TVX_IMAGE image = ReadMemory(file);
        ASSERT_FALSE(TVX_FAILED(image));
        ASSERT_EQ(1, TVX(TVX_GetPagesCount)(image));
        std::uint32_t width = 0, height = 0;
        const std::vector<std::uint32_t> expected = ShownColours(c.page, width, height);
        EXPECT_EQ(static_cast<int32_t>(width), TVX(TVX_GetPageWidth)(image, 0));
        EXPECT_EQ(c.format, PageFormat(image, 0));
        EXPECT_LE(LargestDifference(expected, PageColours(image, 0)), c.tolerance);
        // Starts at -1, which is no expected answer, so a call that returns 0 without storing a
        // value is noticed.
        int32_t value = -1;
        EXPECT_EQ(0, TVX(TVX_GetCompression)(image, 0, &value));
        // The writer stores its samples uncompressed, and 1 is the TIFF code for that.
        EXPECT_EQ(1, value);
        EXPECT_EQ(0, TVX(TVX_GetSrcFormat)(image, 0, &value));
        EXPECT_EQ(static_cast<int32_t>(TVX_TAG('T', 'I', 'F', 'F')), value);
        TVX(TVX_RemoveImage)(image);
        // Decoded again through the plug-in's table, because the depth of the source is lost in
        // the page: 16-bit RGBA arrives as 24-bit colour, but its field must say 4 * 16 = 64.
        const DirectDecode direct = DecodeDirectly(Tiff(), file);
        ASSERT_EQ(0, direct.result);
        EXPECT_EQ(c.page.bitsPerSample * c.page.samplesPerPixel, direct.Field(TVX_TAG_BPP));
    }
}

// Covers all eight orientations for packed bits and for whole bytes, since turning a 1-bit page
// means moving single bits between bytes.
TEST(TiffPlugin, OrientationsTurnAndFlipThePage) {
    for (std::uint16_t bps : {std::uint16_t{1}, std::uint16_t{8}}) {
        for (std::uint16_t orientation = 1; orientation <= 8; ++orientation) {
            SCOPED_TRACE(std::to_string(bps) + " bits, orientation " + std::to_string(orientation));
            // The orientation doubles as the seed, so each round has other pixels. Neither page is
            // square, so swapped sides show up in the width and height checks, and 19 pixels do
            // not fill whole bytes.
            TiffPage page = bps == 1 ? MakeStored(19, 5, 0, 1, 1, orientation) : MakeStored(7, 4, 2, 8, 3, orientation);
            page.orientation = orientation;
            std::uint32_t width = 0, height = 0;
            const std::vector<std::uint32_t> expected = ShownColours(page, width, height);
            TVX_IMAGE image = ReadMemory(Build(page));
            ASSERT_FALSE(TVX_FAILED(image));
            EXPECT_EQ(static_cast<int32_t>(width), TVX(TVX_GetPageWidth)(image, 0));
            EXPECT_EQ(static_cast<int32_t>(height), TVX(TVX_GetPageHeight)(image, 0));
            EXPECT_EQ(expected, PageColours(image, 0));
            TVX(TVX_RemoveImage)(image);
        }
    }
}

TEST(TiffPlugin, ResolutionComesFromTheTagsInInchesOrCentimetres) {
    struct Case {
        std::uint32_t x, y;
        std::uint16_t unit, orientation;
        int32_t dpiX, dpiY;  // -1: no resolution recorded
    };
    // For centimetres the value is multiplied by 2.54 and rounded: 40 gives 101.6, so 102.
    // Truncation would give 101 here and 299 for the 118 beside it, so both numbers guard the
    // rounding.
    const Case cases[] = {
        {300, 150, 2, 1, 300, 150},
        {118, 40, 3, 1, 300, 102},  // 118 dots per cm is 299.72 per inch
        {72, 72, 1, 1, -1, -1},     // no absolute unit
        {200, 100, 2, 6, 100, 200},  // a turned page has its axes swapped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        TiffPage page = MakeStored(5, 3, 1, 8, 1, 1);
        page.xResolution = c.x;
        page.yResolution = c.y;
        page.resolutionUnit = c.unit;
        page.orientation = c.orientation;
        TVX_IMAGE image = ReadMemory(Build(page));
        ASSERT_FALSE(TVX_FAILED(image));
        int32_t dpiX = 0, dpiY = 0;
        if (c.dpiX < 0) {
            // With unit 1 the two numbers give only the pixel's shape, so the library must report
            // that no resolution is recorded rather than pass on 72.
            EXPECT_EQ(TVX_FIELD_NOT_FOUND, TVX(TVX_GetDPI)(image, 0, &dpiX, &dpiY));
        } else {
            EXPECT_EQ(0, TVX(TVX_GetDPI)(image, 0, &dpiX, &dpiY));
            EXPECT_EQ(c.dpiX, dpiX);
            EXPECT_EQ(c.dpiY, dpiY);
        }
        TVX(TVX_RemoveImage)(image);
    }
}

namespace {

// One page to write and what must be found in the file afterwards. The settings go to the encoder
// as they are; compression, photometric and bitsPerSample are compared with the tags written.
struct RoundTrip {
    const char* name;
    std::int32_t format;
    Tags settings;
    std::uint32_t colours;  // Mono1 and Palette8: colours used
    bool greyTable;         // Mono1: the table is black and white (in this order when blackFirst)
    bool blackFirst;
    // What the file should hold.
    std::uint16_t compression, photometric, bitsPerSample;
    // JPEG does not give the pixels back exactly, so these cases are judged by their
    // signal-to-noise ratio instead of by equality.
    bool lossy;
};

// A 45 x 29 page (odd sizes: partial bytes, padding, partial strips) with
// smooth parts (for the predictor and JPEG) and seeded noise.
EncoderPage MakePage(const RoundTrip& c) {
    // The seed is fixed, so two calls with the same case give the same page. The test of 200 pages
    // relies on this and then alters each page itself.
    EncoderPage page(c.format, 45, 29);
    std::uint32_t seed = 777;
    if (c.format == TVX_MONO1) {
        // A two-colour table that is neither black nor white cannot be expressed by min-is-white
        // or min-is-black, so it forces the encoder to write a palette.
        page.SetEntry(0, c.greyTable ? (c.blackFirst ? 0 : kWhite) : 0x2040C0);
        page.SetEntry(1, c.greyTable ? (c.blackFirst ? kWhite : 0) : 0xF0E010);
        page.colourCount = 2;
    } else if (c.format == TVX_PALETTE8) {
        for (std::uint32_t i = 0; i < c.colours; ++i) page.SetEntry(i, Lcg(seed) & 0xFFFFFF);
        page.colourCount = c.colours;
    }
    for (std::uint32_t y = 0; y < page.height; ++y) {
        std::uint8_t* row = page.Row(y);
        for (std::uint32_t x = 0; x < page.width; ++x) {
            // One number is drawn for every pixel whatever the format, and each branch uses only
            // the bits it needs.
            const std::uint32_t noise = Lcg(seed);
            if (c.format == TVX_MONO1) {
                // The leftmost pixel is the highest bit: pixel 10 is mask 0x20 in byte 1. Bits are
                // only ever set here, so the row has to start out zeroed.
                if ((x / 3 + y / 2 + (noise & 1)) % 3 == 0) row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
            } else if (c.format == TVX_RGB24) {
                // The ramps stay inside a byte over the whole page: at most 44 * 5 + 3 = 223 for
                // red and 28 * 8 + 3 = 227 for green, while blue falls no lower than 200 - 88 - 28
                // = 84. No value wraps, so there are no hard edges to spoil the JPEG case.
                row[3 * x] = static_cast<std::uint8_t>(x * 5 + (noise & 3));
                row[3 * x + 1] = static_cast<std::uint8_t>(y * 8 + (noise >> 4 & 3));
                row[3 * x + 2] = static_cast<std::uint8_t>(200 - x * 2 - y);
            } else if (c.format == TVX_GRAY8) {
                row[x] = static_cast<std::uint8_t>(x * 4 + y * 3 + (noise & 7));
            } else {
                // The remainder keeps every index below the number of colours, which the 2-bit and
                // 4-bit cases need for their indices to fit.
                row[x] = static_cast<std::uint8_t>(noise % c.colours);
            }
        }
    }
    return page;
}

// Lists the pixels row by row from the top, the order in which PageColours results are compared
// with it.
std::vector<std::uint32_t> Colours(const EncoderPage& page) {
    std::vector<std::uint32_t> colours;
    for (std::uint32_t y = 0; y < page.height; ++y)
        for (std::uint32_t x = 0; x < page.width; ++x) colours.push_back(page.Rgb(x, y));
    return colours;
}

}  // namespace

// Each page is encoded by the plug-in directly, its tags are inspected with the test's own parser,
// and then the file is read through the library. An error made the same way in writing and reading
// would still show up in the tags.
TEST(TiffPlugin, PagesOfEveryFormatRoundTripInEveryCompression) {
    const std::uint32_t bpp = TVX_TAG_BPP, gray = TVX_TAG_GRAY, comp = TVX_TAG_COMP, clev = TVX_TAG_CLEV;
    // The last numbers of a case are compression, photometric and bits per sample. Without a
    // usable compression code, 1-bit pages get 4 (G4) and the others 5 (LZW). Colour JPEG is
    // stored as YCbCr, hence photometric 6 instead of 2.
    const RoundTrip cases[] = {
        {"1-bit, G4 by default", TVX_MONO1, Tags{{bpp, 1}}, 2, true, false, 4, 0, 1, false},
        {"1-bit black first, G4: inverted to min-is-white", TVX_MONO1, Tags{{bpp, 1}, {comp, 4}}, 2, true, true, 4, 0, 1, false},
        {"1-bit, G3", TVX_MONO1, Tags{{bpp, 1}, {comp, 3}}, 2, true, false, 3, 0, 1, false},
        {"1-bit black first, G3", TVX_MONO1, Tags{{bpp, 1}, {comp, 3}}, 2, true, true, 3, 0, 1, false},
        {"1-bit, none", TVX_MONO1, Tags{{bpp, 1}, {comp, 1}}, 2, true, false, 1, 0, 1, false},
        {"1-bit black first, LZW: min-is-black", TVX_MONO1, Tags{{bpp, 1}, {comp, 5}}, 2, true, true, 5, 1, 1, false},
        {"1-bit, Deflate", TVX_MONO1, Tags{{bpp, 1}, {comp, 8}}, 2, true, false, 8, 0, 1, false},
        {"1-bit, Deflate (32946)", TVX_MONO1, Tags{{bpp, 1}, {comp, 32946}}, 2, true, false, 32946, 0, 1, false},
        {"1-bit, PackBits", TVX_MONO1, Tags{{bpp, 1}, {comp, 32773}}, 2, true, false, 32773, 0, 1, false},
        {"two colours, G4: a 1-bit palette", TVX_MONO1, Tags{{bpp, 1}}, 2, false, false, 4, 3, 1, false},
        {"grey, LZW by default", TVX_GRAY8, Tags{{bpp, 8}, {gray, 1}}, 0, false, false, 5, 1, 8, false},
        {"grey, none", TVX_GRAY8, Tags{{bpp, 8}, {gray, 1}, {comp, 1}}, 0, false, false, 1, 1, 8, false},
        {"grey, Deflate level 9", TVX_GRAY8, Tags{{bpp, 8}, {gray, 1}, {comp, 8}, {clev, 9}}, 0, false, false, 8, 1, 8, false},
        {"grey, PackBits", TVX_GRAY8, Tags{{bpp, 8}, {gray, 1}, {comp, 32773}}, 0, false, false, 32773, 1, 8, false},
        {"grey, JPEG", TVX_GRAY8, Tags{{bpp, 8}, {gray, 1}, {comp, 7}, {clev, 95}}, 0, false, false, 7, 1, 8, true},
        {"palette, LZW by default", TVX_PALETTE8, Tags{{bpp, 8}}, 200, false, false, 5, 3, 8, false},
        {"palette, 16 colours in 4 bits", TVX_PALETTE8, Tags{{bpp, 4}, {comp, 32773}}, 16, false, false, 32773, 3, 4, false},
        {"palette, 3 colours in 2 bits, Deflate", TVX_PALETTE8, Tags{{bpp, 2}, {comp, 8}}, 3, false, false, 8, 3, 2, false},
        {"palette, none", TVX_PALETTE8, Tags{{bpp, 8}, {comp, 1}}, 256, false, false, 1, 3, 8, false},
        {"colour, LZW by default", TVX_RGB24, Tags{{bpp, 24}}, 0, false, false, 5, 2, 8, false},
        {"colour without bpp", TVX_RGB24, Tags{}, 0, false, false, 5, 2, 8, false},
        {"colour, none", TVX_RGB24, Tags{{bpp, 24}, {comp, 1}}, 0, false, false, 1, 2, 8, false},
        {"colour, Deflate level 1", TVX_RGB24, Tags{{bpp, 24}, {comp, 32946}, {clev, 1}}, 0, false, false, 32946, 2, 8, false},
        {"colour, Deflate level 0", TVX_RGB24, Tags{{bpp, 24}, {comp, 8}, {clev, 0}}, 0, false, false, 8, 2, 8, false},
        {"colour, PackBits", TVX_RGB24, Tags{{bpp, 24}, {comp, 32773}}, 0, false, false, 32773, 2, 8, false},
        {"colour, JPEG quality 90", TVX_RGB24, Tags{{bpp, 24}, {comp, 7}, {clev, 90}}, 0, false, false, 7, 6, 8, true},
        // A code the page format cannot take gives way to the default.
        {"colour with a G4 code", TVX_RGB24, Tags{{bpp, 24}, {comp, 4}}, 0, false, false, 5, 2, 8, false},
        {"1-bit with a JPEG code", TVX_MONO1, Tags{{bpp, 1}, {comp, 7}}, 2, true, false, 4, 0, 1, false},
    };
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.name);
        const EncoderPage page = MakePage(c);
        std::int32_t result = -1;
        const std::vector<std::uint8_t> file = EncodeDirectly(Tiff(), page, c.settings, &result);
        ASSERT_EQ(0, result);
        const TiffView view(file);
        ASSERT_EQ(1u, view.pages.size());
        // Tags 259, 262 and 258 are Compression, PhotometricInterpretation and BitsPerSample.
        EXPECT_EQ(c.compression, view.pages[0].Tag(259));
        EXPECT_EQ(c.photometric, view.pages[0].Tag(262));
        EXPECT_EQ(c.bitsPerSample, view.pages[0].Tag(258));
        // Fax pages are one strip, as fax files have them.
        if (c.compression == 3 || c.compression == 4) {
            EXPECT_EQ(1u, view.Strips(0).size());
        }

        TVX_IMAGE image = ReadMemory(file);
        ASSERT_FALSE(TVX_FAILED(image));
        ASSERT_EQ(1, TVX(TVX_GetPagesCount)(image));
        const std::int32_t readFormat =
            c.format == TVX_PALETTE8 ? TVX_PALETTE8 : c.format == TVX_GRAY8 ? TVX_GRAY8 : c.format;
        EXPECT_EQ(readFormat, PageFormat(image, 0));
        if (c.lossy) {
            // Above 35 dB the error is small for JPEG at these qualities, while swapped channels
            // or shifted rows would fall far below.
            EXPECT_GT(Psnr(Colours(page), PageColours(image, 0)), 35.0);
        } else {
            // Colours are compared, not indices or bits. A page with black first that was inverted
            // for G4 has other bits in the file but must still show the same picture.
            EXPECT_EQ(Colours(page), PageColours(image, 0));
        }
        int32_t value = 0;
        EXPECT_EQ(0, TVX(TVX_GetCompression)(image, 0, &value));
        EXPECT_EQ(c.compression, value);
        TVX(TVX_RemoveImage)(image);
    }
}

TEST(TiffPlugin, ResolutionIsWrittenInInches) {
    EncoderPage page(TVX_GRAY8, 3, 2);
    const std::vector<std::uint8_t> file = EncodeDirectly(
        Tiff(), page, {{TVX_TAG_BPP, 8}, {TVX_TAG_GRAY, 1}, {TVX_TAG_DPIX, 300}, {TVX_TAG_DPIY, 75}});
    ASSERT_FALSE(file.empty());
    // Tag 296 is ResolutionUnit and 2 is the inch, so the dpi values can be stored without
    // conversion.
    EXPECT_EQ(2u, TiffView(file).pages.at(0).Tag(296));
    const DirectDecode read = DecodeDirectly(Tiff(), file);
    ASSERT_EQ(0, read.result);
    // The two directions differ, 300 and 75, so writing or reading them in the wrong order would
    // be caught.
    EXPECT_EQ(300, read.Field(TVX_TAG_DPIX));
    EXPECT_EQ(75, read.Field(TVX_TAG_DPIY));
}

// VerifySaveFMT is asked before any page is encoded: from the settings alone it tells which page
// format to hand over, or refuses them.
TEST(TiffPlugin, SaveCheckChoosesThePageFormatAndRefusesWhatTiffCannotHold) {
    // colours is the size of the colour table that goes with the format: 2 to the power of the
    // depth up to 8 bits, and 0 for 24-bit colour, which has none.
    struct Case {
        Tags fields;
        std::int32_t result, format;
        std::uint32_t colours;
    };
    const std::uint32_t bpp = TVX_TAG_BPP, gray = TVX_TAG_GRAY, comp = TVX_TAG_COMP, clev = TVX_TAG_CLEV;
    // The level is judged by the compression it belongs to: Deflate refuses 10, JPEG refuses 0 and
    // 101 but takes 100, and with LZW the same 100 is ignored. With no fields at all the answer is
    // 24-bit colour.
    const Case cases[] = {
        {{{bpp, 1}}, 0, TVX_MONO1, 2},
        {{{bpp, 1}, {gray, 1}}, 0, TVX_MONO1, 2},
        {{{bpp, 2}}, 0, TVX_PALETTE8, 4},
        {{{bpp, 4}}, 0, TVX_PALETTE8, 16},
        {{{bpp, 8}}, 0, TVX_PALETTE8, 256},
        {{{bpp, 8}, {gray, 1}}, 0, TVX_GRAY8, 256},
        {{{bpp, 24}}, 0, TVX_RGB24, 0},
        {{}, 0, TVX_RGB24, 0},
        {{{bpp, 24}, {comp, 7}, {clev, 100}}, 0, TVX_RGB24, 0},
        {{{bpp, 24}, {comp, 5}, {clev, 100}}, 0, TVX_RGB24, 0},  // LZW has no level
        {{{bpp, 0}}, TVX_FMT_BAD_DATA, 0, 0},
        {{{bpp, 24}, {comp, 8}, {clev, 10}}, TVX_FMT_BAD_DATA, 0, 0},
        {{{bpp, 24}, {comp, 7}, {clev, 0}}, TVX_FMT_BAD_DATA, 0, 0},
        {{{bpp, 24}, {comp, 7}, {clev, 101}}, TVX_FMT_BAD_DATA, 0, 0},
        {{{bpp, 1}, {comp, 2}}, TVX_FMT_BAD_DATA, 0, 0},  // CCITT RLE is read, not written
        {{{bpp, 1}, {comp, 34712}}, TVX_FMT_BAD_DATA, 0, 0},
    };
    ByteStream stream;
    TVX_StreamFunctions functions = stream.Functions();
    TVX_FormatInterface instance = Tiff().CreateInterface(0, 0, &functions);
    ASSERT_NE(nullptr, instance);
    for (const Case& c : cases) {
        std::vector<TVX_TextField> records;
        for (const auto& f : c.fields) records.push_back(TVX_TextField{f.first, TVX_FIELD_INTEGER, f.second, 0});
        // The list only points at the records, so the vector must live until the call has
        // returned. Both counts are its size, which is 0 for the case without fields.
        TVX_FieldList fields{0, records.data(), static_cast<int32_t>(records.size()), static_cast<int32_t>(records.size()), 4};
        // The outputs start with values no case expects, so a result that was never written fails
        // the check. flags must be cleared even when the settings are refused.
        std::int32_t format = -1;
        std::uint32_t colours = 12345, flags = 0xFFFFFFFFu;
        EXPECT_EQ(c.result, Tiff().VerifySaveFMT(instance, &fields, &format, &colours, &flags));
        EXPECT_EQ(0u, flags);
        if (c.result == 0) {
            EXPECT_EQ(c.format, format);
            EXPECT_EQ(c.colours, colours);
        }
    }
    Tiff().DestroyInterface(instance);
    // With every pointer null, the answer shows that the instance is checked before the other
    // arguments are used.
    EXPECT_EQ(TVX_FMT_BAD_INTERFACE, Tiff().VerifySaveFMT(nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(TVX_FMT_BAD_INTERFACE, Tiff().DeletePage(nullptr, 0));
    EXPECT_EQ(TVX_FMT_BAD_INTERFACE, Tiff().MovePage(nullptr, 0, 1));
}

TEST(TiffPlugin, ProgressIsReportedInBandsAndAStopEndsTheWorkAtOnce) {
    EncoderPage tall(TVX_RGB24, 40, 100);
    // A row is 40 pixels of 3 bytes, hence 120, and every row gets its own value.
    for (std::uint32_t y = 0; y < 100; ++y) std::memset(tall.Row(y), static_cast<int>(y), 120);
    ProgressLog writing;
    const std::vector<std::uint8_t> file = EncodeDirectly(Tiff(), tall, {}, nullptr, &writing);
    ASSERT_FALSE(file.empty());
    const DirectDecode read = DecodeDirectly(Tiff(), file);
    ASSERT_EQ(0, read.result);
    // Writing and reading must report in the same shape: a start with the total of 100 rows,
    // rising steps, and an end.
    for (const ProgressLog* log : std::vector<const ProgressLog*>{&writing, &read.progress}) {
        ASSERT_GE(log->calls.size(), 3u);
        EXPECT_EQ(1, log->calls.front().first);
        EXPECT_EQ(100u, log->calls.front().second);
        std::uint32_t last = 0;
        // The first and last calls are left out of the loop. Each step must be greater than the
        // one before, so no report is repeated, and the check after the loop demands that the
        // steps reach the full 100 rows.
        for (std::size_t i = 1; i + 1 < log->calls.size(); ++i) {
            EXPECT_EQ(2, log->calls[i].first);
            EXPECT_GT(log->calls[i].second, last);
            last = log->calls[i].second;
        }
        EXPECT_EQ(100u, last);
        EXPECT_EQ(3, log->calls.back().first);
    }
    // The complete run tells how many calls there are, and the work is then stopped at each of
    // them in turn. A stop at call 3 must leave exactly 4 calls in the log: the host is not called
    // again, not even with a closing report.
    for (int stop = 0; stop < static_cast<int>(read.progress.calls.size()); ++stop) {
        SCOPED_TRACE(stop);
        const DirectDecode stopped = DecodeDirectly(Tiff(), file, stop);
        EXPECT_EQ(TVX_FMT_FAILED_GENERIC, stopped.result);
        EXPECT_EQ(static_cast<std::size_t>(stop) + 1, stopped.progress.calls.size());
    }
    // The same for encoding, where the stop goes through the log that is handed in. It also covers
    // the last call, so a refusal at the very end still makes the whole encode fail.
    for (int stop = 0; stop < static_cast<int>(writing.calls.size()); ++stop) {
        SCOPED_TRACE(stop);
        ProgressLog stopWriting;
        stopWriting.stopAt = stop;
        std::int32_t result = 0;
        EncodeDirectly(Tiff(), tall, {}, &result, &stopWriting);
        EXPECT_EQ(TVX_FMT_FAILED_GENERIC, result);
        EXPECT_EQ(static_cast<std::size_t>(stop) + 1, stopWriting.calls.size());
    }
}

namespace {

// Five different pages, for the multi-page tests.
std::vector<TiffPage> FivePages() {
    // No two pages share size, kind and pixels, so a page that ends up in the wrong place cannot
    // pass for another.
    std::vector<TiffPage> pages = {MakeStored(21, 9, 0, 1, 1, 101), MakeStored(13, 17, 1, 8, 1, 102),
                                   MakeStored(8, 8, 3, 4, 1, 103), MakeStored(30, 4, 2, 8, 3, 104),
                                   MakeStored(5, 11, 5, 8, 4, 105)};
    // Stored upside down, so an edit that lost the orientation tag would change how the page
    // shows. The last page has 11 rows in strips of 3, which makes 4 strips whose offsets all have
    // to be kept right.
    pages[3].orientation = 3;
    pages[4].rowsPerStrip = 3;
    return pages;
}

// Every page of the file, as the library reads it, against the pages given.
void ExpectPages(const std::vector<std::uint8_t>& file, const std::vector<TiffPage>& pages) {
    TVX_IMAGE image = ReadMemory(file);
    ASSERT_FALSE(TVX_FAILED(image));
    // Fatal on purpose: with another number of pages the loop below would compare the wrong ones
    // or ask for pages that are not there.
    ASSERT_EQ(static_cast<int32_t>(pages.size()), TVX(TVX_GetPagesCount)(image));
    for (std::size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE("page " + std::to_string(i));
        std::uint32_t width = 0, height = 0;
        EXPECT_EQ(ShownColours(pages[i], width, height), PageColours(image, static_cast<int32_t>(i)));
    }
    TVX(TVX_RemoveImage)(image);
}

std::vector<std::uint8_t> FileBytes(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    ReadWholeFile(path, bytes);
    return bytes;
}

}  // namespace

TEST(TiffPlugin, PagesAreReadOnDemandInAnyOrder) {
    const std::vector<TiffPage> pages = FivePages();
    TempFolder folder;
    // Big-endian, while the editing test below uses little-endian, so both byte orders go through
    // the path for files on disk.
    const std::string path = folder.Write("five.tif", TiffWriter(true, false).Build(pages));
    TVX_IMAGE image = TVX(TVX_AddImageFromFile)(path.c_str(), nullptr, 0);
    ASSERT_FALSE(TVX_FAILED(image));
    ASSERT_EQ(5, TVX(TVX_GetPagesCount)(image));
    // The sizes come from the page descriptions; a turned page has its own.
    EXPECT_EQ(21, TVX(TVX_GetPageWidth)(image, 0));
    EXPECT_EQ(17, TVX(TVX_GetPageHeight)(image, 1));
    // Jumps back and forth through the chain of directories, so a reader that can only move
    // forward from its last page would fail.
    for (int32_t page : {3, 1, 4, 0, 2}) {
        SCOPED_TRACE(page);
        EXPECT_EQ(1, TVX(TVX_ReadPage)(image, page));
        std::uint32_t width = 0, height = 0;
        EXPECT_EQ(ShownColours(pages[static_cast<std::size_t>(page)], width, height), PageColours(image, page));
    }
    // Checked after all the reads: the library must open the file for each request and close it
    // again, so that others can replace or delete it meanwhile.
    EXPECT_FALSE(FileHeldOpen(path));
    TVX(TVX_RemoveImage)(image);
}

TEST(TiffPlugin, PagesAreInsertedDeletedAndMovedInAFileKeepingTheirDataAsStored) {
    std::vector<TiffPage> pages = FivePages();
    TempFolder folder;
    const std::string path = folder.Write("edit.tif", TiffWriter(false, false).Build(pages));
    std::vector<std::uint8_t> before = FileBytes(path);
    const TiffView original(before);
    std::vector<std::vector<std::vector<std::uint8_t>>> strips;
    // The stored bytes of every strip, taken before any edit. From here on pages and strips are
    // changed in step with the file, so position i in both always describes page i of the file.
    for (std::size_t i = 0; i < pages.size(); ++i) strips.push_back(original.Strips(i));

    // Deleting page 2 answers the pages left; the data of the others stays
    // byte for byte and the file loses exactly the deleted page's bytes.
    EXPECT_EQ(4, TVX(TVX_DeletePageFromFile)(path.c_str(), 2, nullptr, 0));
    std::vector<std::uint8_t> after = FileBytes(path);
    pages.erase(pages.begin() + 2);
    strips.erase(strips.begin() + 2);
    ExpectPages(after, pages);
    {
        const TiffView edited(after);
        ASSERT_EQ(4u, edited.pages.size());
        for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(strips[i], edited.Strips(i)) << "page " << i;
        // These two lines allow a window of 8 bytes. If 200 bytes of a file of 1000 belong to the
        // page, the result may have 792 to 800: all of the page must go, and a few padding bytes
        // may go with it.
        EXPECT_LE(after.size(), before.size() - original.pages[2].bytes);
        EXPECT_GE(after.size() + 8, before.size() - original.pages[2].bytes);
    }

    // Moving page 0 to the end: same bytes, another order.
    EXPECT_EQ(4, TVX(TVX_MovePageInFile)(path.c_str(), 0, 3, nullptr, 0));
    before = after;
    after = FileBytes(path);
    // Rotating by one puts the first element last and moves the others up, which is what moving
    // page 0 to position 3 does to four pages.
    std::rotate(pages.begin(), pages.begin() + 1, pages.end());
    std::rotate(strips.begin(), strips.begin() + 1, strips.end());
    ExpectPages(after, pages);
    // A move must neither leave the old copy behind nor drop anything, so the size stays the same.
    EXPECT_EQ(before.size(), after.size());
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(strips[i], TiffView(after).Strips(i)) << "page " << i;

    // A page of an image inserted at 1 and appended at the end.
    const TiffPage extra = MakeStored(9, 6, 2, 8, 3, 106);
    TVX_IMAGE image = ReadMemory(Build(extra));
    ASSERT_FALSE(TVX_FAILED(image));
    EXPECT_EQ(0, TVX(TVX_InsertPageToFile)(image, 0, path.c_str(), 1));
    EXPECT_EQ(0, TVX(TVX_AppendPageToFile)(image, 0, path.c_str(), 2));
    TVX(TVX_RemoveImage)(image);
    // The insertion is mirrored before the append, in the order of the two calls on the file, so
    // the copies are expected at 1 and 5.
    pages.insert(pages.begin() + 1, extra);
    pages.push_back(extra);
    after = FileBytes(path);
    ExpectPages(after, pages);
    const TiffView inserted(after);
    ASSERT_EQ(6u, inserted.pages.size());
    EXPECT_EQ(1u, inserted.pages[1].Tag(259));  // the page's own compression, none, came with it
    // strips still holds only the four pages from before. File page 0 is entry 0, and pages 2, 3
    // and 4 are entries 1, 2 and 3, because the page inserted at 1 pushed them back by one.
    for (std::size_t i : {0u, 2u, 3u, 4u}) EXPECT_EQ(strips[i > 1 ? i - 1 : i], inserted.Strips(i)) << "page " << i;

    // Edits that cannot be made leave the file as it was.
    struct Refusal {
        const char* name;
        TVX_RESULT expected, result;
    };
    // The four calls run while the array is filled, before any is checked, so the comparison with
    // the file afterwards covers all of them. The file has 6 pages, so 0 to 5 are valid and 6 is
    // the first number past the end.
    const Refusal refusals[] = {
        {"delete page 6 of 6", TVX_FILE_ERROR, TVX(TVX_DeletePageFromFile)(path.c_str(), 6, nullptr, 0)},
        {"delete page -1", TVX_FILE_ERROR, TVX(TVX_DeletePageFromFile)(path.c_str(), -1, nullptr, 0)},
        {"move from 6", TVX_FILE_ERROR, TVX(TVX_MovePageInFile)(path.c_str(), 6, 0, nullptr, 0)},
        {"move to 6", TVX_FILE_ERROR, TVX(TVX_MovePageInFile)(path.c_str(), 0, 6, nullptr, 0)},
    };
    for (const Refusal& r : refusals) EXPECT_EQ(r.expected, r.result) << r.name;
    EXPECT_EQ(after, FileBytes(path));
    // Moving a page onto itself is no error: it answers the number of pages and leaves every byte
    // as it was.
    EXPECT_EQ(6, TVX(TVX_MovePageInFile)(path.c_str(), 2, 2, nullptr, 0));
    EXPECT_EQ(after, FileBytes(path));

    // The last page of a file stays.
    const std::string single = folder.Write("single.tif", Build(extra));
    // A TIFF file needs at least one directory, so deleting the only page is refused and the file
    // stays unchanged.
    EXPECT_EQ(TVX_FILE_ERROR, TVX(TVX_DeletePageFromFile)(single.c_str(), 0, nullptr, 0));
    EXPECT_EQ(Build(extra), FileBytes(single));
}

TEST(TiffPlugin, BigTiffFilesAreEditedInTheirOwnOffsetSize) {
    std::vector<TiffPage> pages = FivePages();
    for (bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "MM" : "II");
        TempFolder folder;
        const std::string path = folder.Write("big.tif", TiffWriter(bigEndian, true).Build(pages));
        std::vector<TiffPage> expected = pages;
        EXPECT_EQ(4, TVX(TVX_DeletePageFromFile)(path.c_str(), 0, nullptr, 0));
        expected.erase(expected.begin());
        // The page comes from a little-endian classic file with 4-byte offsets, and its target has
        // 8-byte offsets and, in the second round, the other byte order. The insertion has to
        // convert both.
        TVX_IMAGE image = ReadMemory(Build(pages[0]));
        EXPECT_EQ(0, TVX(TVX_InsertPageToFile)(image, 0, path.c_str(), 2));
        TVX(TVX_RemoveImage)(image);
        expected.insert(expected.begin() + 2, pages[0]);
        const std::vector<std::uint8_t> file = FileBytes(path);
        ASSERT_GE(file.size(), 4u);
        // The version number after the byte order mark is 43 for BigTIFF and 42 for classic TIFF.
        // Its low byte is at index 2 in II files and at 3 in MM files. Finding 43 shows that the
        // edits kept the offset size.
        EXPECT_EQ(43, bigEndian ? file[3] : file[2]);
        ExpectPages(file, expected);
    }
}

TEST(TiffPlugin, AFileOf200PagesIsEditedWithoutDecodingAnyPage) {
    // G4 pages written by the plug-in, one after another at the end.
    ByteStream stream;
    TVX_StreamFunctions functions = stream.Functions();
    std::vector<EncoderPage> pages;
    for (std::uint32_t i = 0; i < 200; ++i) {
        RoundTrip mono{"", TVX_MONO1, {}, 2, true, false, 4, 0, 1, false};
        EncoderPage page = MakePage(mono);
        // The value i | 1 is never 0, so the exclusive or always changes the row. The next line
        // stores i itself, and 0 to 199 fit in a byte, so no two pages are alike there.
        page.Row(i % page.height)[0] ^= static_cast<std::uint8_t>(i | 1);  // every page its own
        page.Row(0)[1] = static_cast<std::uint8_t>(i);
        pages.push_back(page);
        // Only the depth is given, so the pages get the default compression for 1 bit, G4.
        std::vector<TVX_TextField> records = {{TVX_TAG_BPP, TVX_FIELD_INTEGER, 1, 0}};
        TVX_FieldList fields{0, records.data(), 1, 1, 4};
        TVX_FormatInterface instance = Tiff().CreateInterface(0, 0, &functions);
        // Every page is written through a new instance, so the stream is put back to its start
        // first. The last argument of the call is 0 for the page that begins the file and 2 for
        // those added behind it.
        stream.position = 0;
        ASSERT_EQ(0, Tiff().EncodePage(instance, &fields, static_cast<int32_t>(page.width), static_cast<int32_t>(page.height),
                                       page.bits.data(), page.table.data(), 2, i == 0 ? 0 : 2));
        Tiff().DestroyInterface(instance);
    }
    const std::vector<std::uint8_t> full = stream.bytes;
    const TiffView view(full);
    ASSERT_EQ(200u, view.pages.size());
    std::vector<std::vector<std::vector<std::uint8_t>>> strips;
    for (std::size_t i = 0; i < 200; ++i) strips.push_back(view.Strips(i));

    // Each edit gets an instance of its own and destroys it before the result is looked at, so the
    // second edit must find the pages from the stream alone.
    auto edit = [&](auto apply) {
        TVX_FormatInterface instance = Tiff().CreateInterface(0, 1, &functions);
        const std::int32_t result = apply(instance);
        Tiff().DestroyInterface(instance);
        return result;
    };
    EXPECT_EQ(199, edit([](TVX_FormatInterface i) { return Tiff().DeletePage(i, 100); }));
    // The deletion left 199 pages, so 198 is the last position and page 0 goes to the end.
    EXPECT_EQ(199, edit([](TVX_FormatInterface i) { return Tiff().MovePage(i, 0, 198); }));
    // The expected lists follow the edits in the same order: first erase, then rotate. The other
    // way round, index 100 would be a different page.
    strips.erase(strips.begin() + 100);
    pages.erase(pages.begin() + 100);
    std::rotate(strips.begin(), strips.begin() + 1, strips.end());
    std::rotate(pages.begin(), pages.begin() + 1, pages.end());
    const TiffView edited(stream.bytes);
    ASSERT_EQ(199u, edited.pages.size());
    // Equal strips for all 199 pages show that the compressed data was carried over as stored, not
    // decoded and encoded again.
    for (std::size_t i = 0; i < 199; ++i) ASSERT_EQ(strips[i], edited.Strips(i)) << "page " << i;
    EXPECT_LE(stream.bytes.size(), full.size() - view.pages[100].bytes);
    TVX_IMAGE image = ReadMemory(stream.bytes);
    ASSERT_FALSE(TVX_FAILED(image));
    // A sample of the pages is decoded as well. After both edits, 99 and 100 are the former pages
    // 101 and 102, the first two behind the deleted one, while 0 and 198 are the former pages 1
    // and 0.
    for (int32_t page : {0, 99, 100, 198}) EXPECT_EQ(Colours(pages[static_cast<std::size_t>(page)]), PageColours(image, page));
    TVX(TVX_RemoveImage)(image);
}

// Whatever is wrong with a file, the library must answer with an error or with an image whose
// pages can be counted and which can be removed again.
TEST(TiffPlugin, HostileFilesEndInCleanFailures) {
    const std::vector<TiffPage> pages = FivePages();
    const std::vector<std::uint8_t> good = TiffWriter(false, false).Build({pages[0], pages[3]});
    // Every cut: refused, or read with the pages that are whole.
    for (std::size_t size = 1; size <= good.size(); ++size) {
        TVX_IMAGE image = TVX(TVX_ReadImageFromMemory)(good.data(), static_cast<int32_t>(size), nullptr, 0);
        if (TVX_FAILED(image)) {
            // A file cut short must give the general file error wherever the cut falls, so that
            // callers need to handle only one code.
            EXPECT_EQ(TVX_FILE_ERROR, image) << size;
        } else {
            EXPECT_LE(TVX(TVX_GetPagesCount)(image), 2) << size;
            TVX(TVX_RemoveImage)(image);
        }
    }

    struct Case {
        const char* name;
        std::vector<std::uint8_t> file;
        int32_t pages;  // -1: refused
    };
    // Each case changes its own copy of the good file, so the damage of one does not reach the
    // next.
    auto patched = [&](auto change) {
        std::vector<std::uint8_t> file = good;
        change(file);
        return file;
    };
    const TiffView view(good);
    const std::uint64_t second = view.pages[1].offset;
    // A classic directory is a 2-byte count, 12 bytes per entry and then the offset of the next
    // directory. With 10 entries that offset would be 2 + 120 = 122 bytes from the start.
    const std::uint64_t secondNext = second + 2 + 12 * view.pages[1].tags.size();
    // 1-bit pages of 100000 x 100000 pixels (1.2 GB) in 200 bytes.
    TiffPage huge = MakeStored(1, 1, 0, 1, 1, 1);
    std::vector<std::uint8_t> bomb = Build(huge);
    const std::uint64_t bombIfd = TiffView(bomb).pages.at(0).offset;
    // Steps through the entries by their size of 12. The tags are stored low byte first, so 256
    // and 257 are the bytes 0 or 1 followed by 1, and the value starts 8 bytes into the entry.
    for (std::uint64_t at = bombIfd + 2; at + 12 <= bomb.size(); at += 12)
        if (bomb[at + 1] == 1 && (bomb[at] == 0 || bomb[at] == 1)) {  // ImageWidth, ImageLength
            bomb[at + 8] = 0xA0, bomb[at + 9] = 0x86, bomb[at + 10] = 0x01;  // 100000
        }
    // A page count above 0 means the damage is limited to one page or to the chain, and the pages
    // that can still be followed have to be read.
    const Case cases[] = {
        {"a loop in the page chain", patched([&](std::vector<std::uint8_t>& f) {
             // Makes the second directory name the first as its successor. The two high bytes stay
             // 0, as they were at the end of the chain, so only the low 16 bits are written. The
             // reader must notice the return and stop at 2 pages.
             f[secondNext] = static_cast<std::uint8_t>(view.pages[0].offset);
             f[secondNext + 1] = static_cast<std::uint8_t>(view.pages[0].offset >> 8);
         }),
         2},
        {"a first directory beyond the end", patched([](std::vector<std::uint8_t>& f) { f[4] = f[5] = f[6] = 0x7F; }), -1},
        {"no directory", patched([](std::vector<std::uint8_t>& f) { f[4] = f[5] = f[6] = f[7] = 0; }), -1},
        {"a directory of 65535 entries", patched([&](std::vector<std::uint8_t>& f) { f[second] = f[second + 1] = 0xFF; }),
         1},
        {"strips beyond the end", patched([&](std::vector<std::uint8_t>& f) {
             // Tag 273, StripOffsets, is 0x0111, so its low byte comes first. Setting the top byte
             // of its value puts the offset at 0x40000000 or more, far past the end. Only the
             // second page is hit, so the first must still be read.
             for (std::uint64_t e = second + 2; e + 12 <= secondNext; e += 12)
                 if (f[e] == 0x11 && f[e + 1] == 1) f[e + 11] = 0x40;  // StripOffsets
         }),
         1},
        // Its one page refused unread: a read left with no page fails.
        {"1.2 GB of pixels in a small file", bomb, -1},
        {"not TIFF at all", std::vector<std::uint8_t>{'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TVX_IMAGE image = ReadMemory(c.file);
        if (c.pages < 0) {
            EXPECT_EQ(TVX_FILE_ERROR, image);
            // A refused file gave no handle, so there is nothing to count or remove.
            continue;
        }
        ASSERT_FALSE(TVX_FAILED(image));
        EXPECT_EQ(c.pages, TVX(TVX_GetPagesCount)(image));
        TVX(TVX_RemoveImage)(image);
    }
}

TEST(TiffPlugin, DirectoriesAPagePointsToMoveWithIt) {
    // Page 1 points to an EXIF directory (placed after everything, its date
    // held apart): deleting page 0 slides both down, the pointer follows.
    const TiffPage plain = MakeStored(30, 20, 1, 8, 1, 1);
    TiffPage withExif = MakeStored(6, 4, 2, 8, 3, 2);
    // Tag 34665 is the pointer to the EXIF directory, one LONG. Its value is not known until the
    // rest of the file has been laid out, so it starts as 0 and is filled in below.
    withExif.extra.push_back(TiffPage::Extra{34665, 4, 1, {0, 0, 0, 0}});
    std::vector<std::uint8_t> file = TiffWriter(false, false).Build({plain, withExif});
    // TIFF directories begin at an even offset, so an odd file gets one byte of padding before the
    // new one.
    if (file.size() & 1) file.push_back(0);
    const std::uint32_t exif = static_cast<std::uint32_t>(file.size());
    const std::string date = "2024:12:24 10:00:00";
    // The text follows the directory: 2 bytes of count, two entries of 12 and 4 bytes for the next
    // offset put it at exif + 30.
    const std::uint32_t text = exif + 2 + 2 * 12 + 4;
    // Little-endian like the file around it; put32 writes the low half first.
    auto put16 = [&](std::uint32_t v) { file.push_back(static_cast<std::uint8_t>(v)), file.push_back(static_cast<std::uint8_t>(v >> 8)); };
    auto put32 = [&](std::uint32_t v) { put16(v & 0xFFFF), put16(v >> 16); };
    put16(2);
    // The 19 characters of the date and their closing zero make 20 bytes. That is more than the 4
    // an entry can hold, so the entry stores an offset, and this offset has to be adjusted too
    // when the directory moves.
    put16(36867), put16(2), put32(20), put32(text);  // DateTimeOriginal, ASCII, at `text`
    put16(40962), put16(4), put32(1), put32(6);      // PixelXDimension, LONG, inline
    put32(0);
    file.insert(file.end(), date.begin(), date.end());
    file.push_back(0);
    const TiffView view(file);
    // The loop has no end of its own: it stops at the pointer entry, which was added to this page
    // above. Tag 34665 is 0x8769, so the bytes are 0x69 and 0x87.
    for (std::uint64_t e = view.pages[1].offset + 2;; e += 12)
        if (file[e] == 0x69 && file[e + 1] == 0x87) {
            for (int i = 0; i < 4; ++i) file[e + 8 + i] = static_cast<std::uint8_t>(exif >> (8 * i));
            break;
        }
    TempFolder folder;
    const std::string path = folder.Write("exif.tif", file);
    ASSERT_EQ(1, TVX(TVX_DeletePageFromFile)(path.c_str(), 0, nullptr, 0));
    const std::vector<std::uint8_t> edited = FileBytes(path);
    const TiffView after(edited);
    ASSERT_EQ(1u, after.pages.size());
    const std::uint64_t moved = after.pages[0].Tag(34665);
    // The deleted page had 30 * 20 = 600 bytes of samples in front, so the directory must now
    // start earlier than before.
    EXPECT_LT(moved, exif);
    TiffView::Directory directory;
    ASSERT_TRUE(after.Read(moved, directory));
    // Reading the text through the moved directory tests the second level: had only the pointer in
    // the page been adjusted, the date would be looked for at its old place. The stored text
    // includes its closing zero, so the expected one does too.
    EXPECT_EQ(date + std::string(1, '\0'), directory.texts[36867]);
    // This value sits inside its entry. Treating it as an offset and shifting it would change the
    // 6.
    EXPECT_EQ(6u, directory.Tag(40962));
    ExpectPages(edited, {withExif});
}

// An edit moves data and rewrites the offsets to it, so it needs to know every offset and length
// in the file. When one cannot be known, the edit has to be refused before a byte is written.
TEST(TiffPlugin, FilesWhoseStructureCannotBeFollowedAreNotEdited) {
    // A page with an entry of a type no TIFF reader knows, a page whose
    // strips have no byte counts, a page with old JPEG tables.
    TiffPage unknown = MakeStored(6, 4, 1, 8, 1, 1);
    // The size of type 99 is unknown, so nobody can tell whether the four bytes are the values
    // themselves or an offset to them.
    unknown.extra.push_back(TiffPage::Extra{40000, 99, 3, {1, 2, 3, 4}});
    TiffPage tables = MakeStored(6, 4, 1, 8, 1, 2);
    // Tag 519 belongs to the old JPEG scheme and gives offsets of tables without their lengths, so
    // how many bytes to move is not stated.
    tables.extra.push_back(TiffPage::Extra{519, 4, 1, {0, 0, 0, 0}});
    const TiffPage plain = MakeStored(6, 4, 1, 8, 1, 3);
    std::vector<std::uint8_t> noCounts = TiffWriter(false, false).Build({plain, plain});
    // The second page's StripByteCounts becomes an unrelated tag.
    const TiffView view(noCounts);
    // StripByteCounts is tag 279, stored as 0x17 and 0x01. Changing the low byte to 0x30 makes it
    // 0x0130 = 304, so the strips still have offsets but no lengths. The loop ends at that entry,
    // which the writer gave the page.
    for (std::uint64_t e = view.pages[1].offset + 2;; e += 12)
        if (noCounts[e] == 0x17 && noCounts[e + 1] == 1) {
            noCounts[e] = 0x30;  // tag 304
            break;
        }
    TempFolder folder;
    // The page to delete is the ordinary one in front. The refusal comes from the page that would
    // stay, because that is the one whose data would have to move.
    for (const auto& file : {TiffWriter(false, false).Build({plain, unknown}), TiffWriter(false, false).Build({plain, tables}),
                             noCounts}) {
        const std::string path = folder.Write("refused.tif", file);
        EXPECT_EQ(TVX_FILE_ERROR, TVX(TVX_DeletePageFromFile)(path.c_str(), 0, nullptr, 0));
        EXPECT_EQ(file, FileBytes(path));
    }
}
