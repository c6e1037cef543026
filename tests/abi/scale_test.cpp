// TVX_Scale through the exported functions: refused arguments, the worked
// examples on grey pages, and random pages of every format against the plain
// model of scaling, summed into one checksum that both builds must give,
// also while the calling thread has another floating-point mode set.
#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "bmp_builder.h"
#include "handle_calls.h"
#include "host_callbacks.h"
#include "scale_model.h"
#include "tvx_loader.h"

namespace {

// Puts TVX_Scale into the shared handle checks in two forms: the first passes the checked value as
// the image with page 0, the second passes an image and the checked value as its page. Size 2 x 2
// and method 0 are arguments that the tests below accept, so a refusal must come from the handle
// or the page.
static const tvxtest::HandleCallRegistration kScaleCalls(
    {{"TVX_Scale", [](TVX_IMAGE h, TVX_IMAGE) { return TVX(TVX_Scale)(h, 0, 2, 2, 0); }}},
    {{"TVX_Scale", [](TVX_IMAGE v, TVX_IMAGE page) { return TVX(TVX_Scale)(v, page, 2, 2, 0); }}});

// Owns one library image and removes it at the end of the scope, which also covers a test that a
// failing ASSERT leaves early.
class Image {
public:
    // A bad handle is recorded with EXPECT because ASSERT cannot be used in a constructor; the
    // object then exists with the error value, which the destructor tests for before removing.
    explicit Image(TVX_IMAGE handle) : handle_(handle) { EXPECT_FALSE(TVX_FAILED(handle_)); }
    ~Image() {
        if (!TVX_FAILED(handle_)) TVX(TVX_RemoveImage)(handle_);
    }
    // Two copies would remove the same handle twice.
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    TVX_IMAGE handle() const { return handle_; }
    int32_t Width() const { return TVX(TVX_GetPageWidth)(handle_, 0); }
    int32_t Height() const { return TVX(TVX_GetPageHeight)(handle_, 0); }
    // Row by row from y = 0, the order in which Expected lists its values, so that the two vectors
    // can be compared whole.
    std::vector<uint32_t> Pixels() const {
        std::vector<uint32_t> out;
        for (int32_t y = 0; y < Height(); ++y)
            for (int32_t x = 0; x < Width(); ++x)
                out.push_back(static_cast<uint32_t>(TVX(TVX_GetPixel)(handle_, 0, x, y)));
        return out;
    }
    // A null table asks for the count alone. It starts at 0, so a call that leaves it untouched
    // gives 0 as well as a failed expectation.
    int32_t PaletteSize() const {
        int32_t count = 0;
        EXPECT_EQ(0, TVX(TVX_GetPalette)(handle_, 0, nullptr, &count));
        return count;
    }

private:
    TVX_IMAGE handle_;
};

TVX_IMAGE Read(const std::vector<uint8_t>& file) {
    return TVX(TVX_ReadImageFromMemory)(file.data(), static_cast<int32_t>(file.size()), nullptr, 0);
}

// A page as the test knows it: its pixel values (bits, indices, grey levels
// or blue, green, red) and, for indexed pages, the colour table.
struct Source {
    int32_t format = TVX_RGB24;
    // Three channels for TVX_RGB24 and one for the other formats; FileOf writes the channels out
    // in this order.
    scalemodel::Picture values;
    std::vector<uint8_t> table;  // blue, green, red, 0 per entry
};

// A BMP file of the page; Gray8 pages are read as palette pages with a grey
// ramp and made grey with TVX_ToGrayscale.
std::vector<uint8_t> FileOf(const Source& s) {
    tvxtest::BmpRecipe recipe;
    recipe.width = s.values.width;
    recipe.height = s.values.height;
    // Palette and grey pages both become 8-bit files; only the table and the later conversion in
    // Load tell them apart.
    recipe.bitCount = s.format == TVX_MONO1 ? 1 : s.format == TVX_RGB24 ? 24 : 8;
    recipe.palette = s.table;
    // Grey sources carry no table of their own, so the ramp appended here is the whole palette:
    // entry i is the colour i, i, i.
    if (s.format == TVX_GRAY8)
        for (int i = 0; i < 256; ++i)
            recipe.palette.insert(recipe.palette.end(), {uint8_t(i), uint8_t(i), uint8_t(i), 0});
    std::vector<std::vector<uint8_t>> rows;
    for (int y = 0; y < s.values.height; ++y) {
        std::vector<uint8_t> row;
        for (int x = 0; x < s.values.width; ++x) {
            if (s.format == TVX_MONO1) {
                if (x % 8 == 0) row.push_back(0);
                // The leftmost pixel takes the highest bit of a byte. Pixel x = 10 goes into the
                // second byte, begun at x = 8, shifted left by 7 - 2 = 5.
                row.back() = static_cast<uint8_t>(row.back() | s.values.at(x, y, 0) << (7 - x % 8));
            } else {
                for (int c = 0; c < s.values.channels; ++c) row.push_back(s.values.at(x, y, c));
            }
        }
        rows.push_back(row);
    }
    recipe.pixels = tvxtest::StoreRows(rows);
    return tvxtest::BuildBmp(recipe);
}

TVX_IMAGE Load(const Source& s) {
    const TVX_IMAGE image = Read(FileOf(s));
    // A file that failed to load is passed on unchanged; the Image made from the handle reports
    // it.
    if (s.format == TVX_GRAY8 && !TVX_FAILED(image)) {
        EXPECT_EQ(0, TVX(TVX_ToGrayscale)(image, 0));
    }
    return image;
}

uint32_t WindowsColour(uint8_t blue, uint8_t green, uint8_t red) {
    // Red sits in the lowest byte, as in a Windows COLORREF: blue 1, green 2, red 3 give 0x010203.
    return red | static_cast<uint32_t>(green) << 8 | static_cast<uint32_t>(blue) << 16;
}

// Replaces each index by its blue, green and red from the 4-byte table entries; index 5 reads
// bytes 20 to 22, and byte 23 is skipped.
scalemodel::Picture Colours(const Source& s) {
    scalemodel::Picture p = scalemodel::Blank(s.values.width, s.values.height, 3);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            for (int c = 0; c < 3; ++c) p.at(x, y, c) = s.table[4 * s.values.at(x, y, 0) + c];
    return p;
}

// What the host reads back from the scaled page, pixel by pixel.
std::vector<uint32_t> Expected(const Source& s, int32_t width, int32_t height, int32_t method) {
    const bool indexed = s.format == TVX_MONO1 || s.format == TVX_PALETTE8;
    std::vector<uint32_t> out;
    // Nearest scaling copies pixel values, so indices can be scaled first and looked up
    // afterwards.
    if (method == 0) {
        const scalemodel::Picture p = scalemodel::Nearest(s.values, width, height);
        for (int i = 0; i < width * height; ++i) {
            const uint8_t* v = &p.values[static_cast<size_t>(i) * p.channels];
            if (indexed)
                out.push_back(WindowsColour(s.table[4 * v[0]], s.table[4 * v[0] + 1], s.table[4 * v[0] + 2]));
            else
                out.push_back(p.channels == 3 ? WindowsColour(v[0], v[1], v[2]) : v[0] * 0x010101u);
        }
    } else {
        // Linear scaling mixes neighbours, and a mix of two indices would name an unrelated
        // colour. Indexed pages are therefore turned into colours before the model scales them.
        const scalemodel::Picture p = scalemodel::Linear(indexed ? Colours(s) : s.values, width, height);
        for (int i = 0; i < width * height; ++i) {
            const uint8_t* v = &p.values[static_cast<size_t>(i) * p.channels];
            out.push_back(p.channels == 3 ? WindowsColour(v[0], v[1], v[2]) : v[0] * 0x010101u);
        }
    }
    return out;
}

// A grey page of one row (or one column) holding the levels.
TVX_IMAGE GreyLine(const std::vector<uint8_t>& levels, bool column) {
    Source s;
    s.format = TVX_GRAY8;
    const int n = static_cast<int>(levels.size());
    // The blank picture supplies width, height and channel count, then its values are replaced.
    // With a single row or column the levels are in the same order either way.
    s.values = scalemodel::Blank(column ? 1 : n, column ? n : 1, 1);
    s.values.values = levels;
    return Load(s);
}

TEST(Scaling, RefusedArgumentsChangeNothingAndReportNoProgress) {
    Image image(GreyLine({0, 100}, false));
    tvxtest::SyncRecorder sync;
    tvxtest::ProgressRecorder progress;
    ASSERT_EQ(
        0, TVX(TVX_SetCallback)(image.handle(), &tvxtest::ProgressRecorder::Callback, tvxtest::UserValue(&progress)));
    ASSERT_EQ(0, TVX(TVX_SetSync)(&tvxtest::SyncRecorder::Callback, tvxtest::UserValue(&sync)));
    struct Call {
        int32_t page, width, height, method;
    };
    // Each entry has one reason to be refused. Page -1 is accepted by the grey test below, so in
    // {-1, 0, 0, 1} it is the width 0 that counts; pages 1 and 7 do not exist in this one-page
    // image.
    const Call calls[] = {
        {0, 4, 1, 2}, {0, 4, 1, -1}, {0, 4, 1, INT32_MIN},  // methods tested as unsigned values
        {0, 0, 1, 0}, {0, 4, 0, 0},  {0, -1, 1, 1},        {0, 4, -7, 1}, {-1, 0, 0, 1}, {1, 4, 1, 0}, {7, 4, 1, 1},
    };
    for (const Call& c : calls) {
        sync.phases.clear();
        EXPECT_EQ(TVX_INVALID_ARGUMENT, TVX(TVX_Scale)(image.handle(), c.page, c.width, c.height, c.method))
            << c.page << " " << c.width << "x" << c.height << " method " << c.method;
        // Even a refused call goes through the sync callback with phase 1 and then phase 2; the
        // list is cleared before each call so that it holds this call's phases alone.
        EXPECT_EQ((std::vector<int32_t>{1, 2}), sync.phases);
    }
    // The sync callback is set for the library and not for an image. The recorder is destroyed
    // before the image, so the callback must be gone before the image is removed.
    ASSERT_EQ(0, TVX(TVX_SetSync)(nullptr, 0));
    EXPECT_TRUE(progress.calls.empty());
    EXPECT_EQ(2, image.Width());
    EXPECT_EQ(1, image.Height());
}

int32_t TVX_CALL Refuse(int32_t, int32_t) { return 0; }

TEST(Scaling, ARefusedSyncIsBusy) {
    Image image(GreyLine({0, 100}, false));
    ASSERT_EQ(0, TVX(TVX_SetSync)(&Refuse, 0));
    EXPECT_EQ(TVX_BUSY, TVX(TVX_Scale)(image.handle(), 0, 4, 4, 1));
    // Taken away before the width is read and the image removed, so that these calls do not meet
    // the refusing callback. The width of 2 then shows that nothing was scaled.
    ASSERT_EQ(0, TVX(TVX_SetSync)(nullptr, 0));
    EXPECT_EQ(2, image.Width());
}

TEST(Scaling, GreyPagesDoubledAndHalvedStayGrey) {
    struct Case {
        std::vector<uint8_t> levels;
        int32_t size, method;
        std::vector<uint8_t> expected;
    };
    // Doubling samples at 0, 0.5, 1 and 1.5: method 0 gives 0, 0, 100, 100 and method 1 gives 0,
    // 50, 100 and, past the last pixel, 100 again. Halving agrees with a pixel weighing twice its
    // neighbours: (2 x 0 + 100) / 3 is 33 and (100 + 2 x 200 + 100) / 4 is 150.
    const Case cases[] = {
        {{0, 100}, 4, 0, {0, 0, 100, 100}},
        {{0, 100}, 4, 1, {0, 50, 100, 100}},
        {{0, 100, 200, 100}, 2, 1, {33, 150}},
    };
    // The same levels as a row and as a column put both directions of scaling to the same numbers.
    for (const Case& c : cases)
        for (bool column : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << (column ? "column" : "row") << " to " << c.size << " method " << c.method);
            Image image(GreyLine(c.levels, column));
            ASSERT_EQ(0, TVX(TVX_Scale)(image.handle(), -1, column ? 1 : c.size, column ? c.size : 1, c.method));
            std::vector<uint32_t> expected;
            for (uint8_t level : c.expected) expected.push_back(level * 0x010101u);
            EXPECT_EQ(expected, image.Pixels());
            // The page must still have its 256-entry grey ramp, checked at entries 0 and 128, and
            // not have become a colour page.
            EXPECT_EQ(256, image.PaletteSize());
            EXPECT_EQ(0, TVX(TVX_GetPaletteItem)(image.handle(), 0, 0));
            EXPECT_EQ(0x808080, TVX(TVX_GetPaletteItem)(image.handle(), 0, 128));
        }
}

// A deterministic generator (the same sequence on both builds).
struct Lcg {
    uint32_t state;
    explicit Lcg(uint32_t seed) : state(seed) {}
    uint32_t Next() {
        // Unsigned arithmetic wraps modulo 2^32, which the generator relies on.
        state = state * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after short periods, so the lowest eight are
        // dropped and 24 bits remain.
        return state >> 8;
    }
    // Both ends are included: Between(1, 24) is 1 plus a remainder of 0 to 23. The caller must
    // keep low at or below high.
    int32_t Between(int32_t low, int32_t high) { return low + static_cast<int32_t>(Next() % uint32_t(high - low + 1)); }
};

Source RandomSource(Lcg& rng) {
    Source s;
    s.format = rng.Between(0, 3);
    const int channels = s.format == TVX_RGB24 ? 3 : 1;
    s.values = scalemodel::Blank(rng.Between(1, 24), rng.Between(1, 24), channels);
    // Values stay within the table made below: 0 or 1 for two entries, any byte for 256.
    for (uint8_t& v : s.values.values) v = static_cast<uint8_t>(s.format == TVX_MONO1 ? rng.Next() & 1 : rng.Next());
    if (s.format == TVX_MONO1 || s.format == TVX_PALETTE8) {
        for (int i = 0; i < (s.format == TVX_MONO1 ? 2 : 256); ++i)
            s.table.insert(s.table.end(), {uint8_t(rng.Next()), uint8_t(rng.Next()), uint8_t(rng.Next()), 0});
    }
    return s;
}

// FNV-1a over 32-bit values.
struct Checksum {
    uint32_t value = 2166136261u;
    // Takes the low byte first by shifting, so the sum does not depend on the byte order of the
    // machine.
    void Add(uint32_t v) {
        for (int i = 0; i < 4; ++i) value = (value ^ ((v >> (8 * i)) & 0xFF)) * 16777619u;
    }
};

// Round toward zero, denormals flushed and read as zero.
constexpr unsigned kOddFloatMode = 0x1F80u | 0x6000u | 0x8000u | 0x0040u;
// The x87 unit: round down, single precision, exceptions masked.
constexpr uint16_t kOddX87Mode = 0x047F;

uint16_t X87Mode() {
    uint16_t mode = 0;
    __asm__ volatile("fnstcw %0" : "=m"(mode));
    return mode;
}
void SetX87Mode(uint16_t mode) { __asm__ volatile("fldcw %0" : : "m"(mode)); }

unsigned g_modeSeenByProgress = 0;
int32_t TVX_CALL RecordMode(int32_t, uint32_t, int32_t) {
    // Runs inside TVX_Scale on the odd image; the test compares the value once the thread's own
    // modes are back.
    g_modeSeenByProgress = _mm_getcsr();
    return 1;
}

// The checksum folds in, case by case, the target size, the palette size
// the host reads (0 for Rgb24 pages) and every pixel read back.
constexpr uint32_t kChecksum = 0x3EDF5051u;

TEST(Scaling, RandomPagesMatchTheModelAndTheChecksumOfBothBuilds) {
    Lcg rng(20240616u);
    Checksum sum;
    for (int n = 0; n < 300; ++n) {
        const Source s = RandomSource(rng);
        // Separate declarators are initialised in order, so the generator is drawn for width, then
        // height, then method.
        const int32_t width = rng.Between(1, 24), height = rng.Between(1, 24), method = rng.Between(0, 1);
        SCOPED_TRACE(testing::Message() << "case " << n << ": format " << s.format << " " << s.values.width << "x"
                                        << s.values.height << " to " << width << "x" << height << " method " << method);
        const std::vector<uint32_t> expected = Expected(s, width, height, method);

        Image plain(Load(s));
        ASSERT_EQ(0, TVX(TVX_Scale)(plain.handle(), 0, width, height, method));
        ASSERT_EQ(width, plain.Width());
        ASSERT_EQ(height, plain.Height());
        const std::vector<uint32_t> pixels = plain.Pixels();
        EXPECT_EQ(expected, pixels);

        // The same again from a thread whose rounding modes, flushing and
        // denormal handling differ from the default: the same bytes, and the
        // thread's modes, also inside the progress callback, as they were.
        Image odd(Load(s));
        ASSERT_EQ(0, TVX(TVX_SetCallback)(odd.handle(), &RecordMode, 0));
        // Both control registers are saved, as SSE and x87 arithmetic have separate modes.
        const unsigned saved = _mm_getcsr();
        const uint16_t savedX87 = X87Mode();
        SetX87Mode(kOddX87Mode);
        _mm_setcsr(kOddFloatMode);
        // Between setting and restoring the modes there is only this call and the two reads. A
        // check placed here could return from the test and leave the odd modes to later tests.
        const TVX_RESULT result = TVX(TVX_Scale)(odd.handle(), 0, width, height, method);
        const unsigned after = _mm_getcsr();
        const uint16_t afterX87 = X87Mode();
        _mm_setcsr(saved);
        SetX87Mode(savedX87);
        ASSERT_EQ(0, result);
        EXPECT_EQ(kOddFloatMode, after);
        EXPECT_EQ(kOddX87Mode, afterX87);
        EXPECT_EQ(kOddFloatMode, g_modeSeenByProgress);
        EXPECT_EQ(pixels, odd.Pixels());

        sum.Add(static_cast<uint32_t>(width));
        sum.Add(static_cast<uint32_t>(height));
        sum.Add(static_cast<uint32_t>(plain.PaletteSize()));
        for (uint32_t p : pixels) sum.Add(p);
    }
    // The sum depends on the order of the cases and of the Add calls; on a mismatch the new value
    // is printed in hex, the form of kChecksum.
    EXPECT_EQ(kChecksum, sum.value) << std::hex << sum.value;
}

}  // namespace
