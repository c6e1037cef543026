// The fill kernels of every format against a plain model of what a fill
// does: pixels, padding, colour tables and colour counts compared byte for
// byte on random pages, then the run masks of Mono1, the format changes and
// the progress and cancellation of each path.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "compose/fill/fill_kernels.h"
#include "compose/fill/mono1_run.h"
#include "frame/allocator.h"
#include "page_builders.h"

namespace {

using tvx::ColourEntry;
using tvx::FillArguments;
using tvx::Page;
using tvx::PageRect;
using tvx::TableColour;
using tvxtest::Lcg;

// ---- The model -----------------------------------------------------------
// A page as plain values: the whole buffer (with the 4 bytes of slack), the
// colour table and the count in use. Every operation goes pixel by pixel.
struct Model {
    std::int32_t format = 0, width = 0, height = 0, stride = 0;
    std::vector<std::uint8_t> bytes;
    ColourEntry colours[256] = {};
    std::uint32_t used = 0;

    std::uint8_t* Row(std::int32_t y) { return bytes.data() + static_cast<std::size_t>(y) * stride; }
    std::uint32_t Get(std::int32_t x, std::int32_t y) {
        const std::uint8_t* row = Row(y);
        if (format == tvx::kMono1) return (row[x / 8] >> (7 - x % 8)) & 1u;
        if (format == tvx::kRgb24) return row[3 * x] | row[3 * x + 1] << 8 | static_cast<std::uint32_t>(row[3 * x + 2]) << 16;
        return row[x];
    }
    void Set(std::int32_t x, std::int32_t y, std::uint32_t v) {
        std::uint8_t* row = Row(y);
        if (format == tvx::kMono1) {
            const int bit = 7 - x % 8;
            row[x / 8] = static_cast<std::uint8_t>((row[x / 8] & ~(1 << bit)) | (v & 1) << bit);
        } else if (format == tvx::kRgb24) {
            row[3 * x] = static_cast<std::uint8_t>(v);
            row[3 * x + 1] = static_cast<std::uint8_t>(v >> 8);
            row[3 * x + 2] = static_cast<std::uint8_t>(v >> 16);
        } else {
            row[x] = static_cast<std::uint8_t>(v);
        }
    }
};

std::int32_t StrideOf(std::int32_t format, std::int32_t width) {
    const std::int32_t bytes = format == tvx::kMono1 ? (width + 7) / 8 : format == tvx::kRgb24 ? 3 * width : width;
    return (bytes + 3) / 4 * 4;
}

Model ModelOf(const Page& page) {
    Model m;
    m.format = page.format;
    m.width = page.Width();
    m.height = page.Height();
    m.stride = page.stride;
    m.bytes.assign(page.bits, page.bits + page.imageSize + 4);
    std::memcpy(m.colours, page.colours, sizeof m.colours);
    m.used = page.header.clrUsed;
    return m;
}

// The same picture in a new, zeroed buffer of another format.
Model Reformatted(const Model& from, std::int32_t format) {
    Model m = from;
    m.format = format;
    m.stride = StrideOf(format, m.width);
    m.bytes.assign(static_cast<std::size_t>(m.stride) * m.height + 4, 0);
    return m;
}

std::uint32_t ColourOf(const ColourEntry& e) { return e.blue | e.green << 8 | static_cast<std::uint32_t>(e.red) << 16; }
std::uint32_t Grey(const ColourEntry& e) { return (306u * e.red + 601u * e.green + 117u * e.blue) >> 10; }

// Grey or palette pixels as the colours of their entries (any of the 256);
// the page has no colours in use afterwards.
Model ToRgb24(Model from) {
    Model m = Reformatted(from, tvx::kRgb24);
    for (std::int32_t y = 0; y < m.height; ++y)
        for (std::int32_t x = 0; x < m.width; ++x) {
            const std::uint32_t v = from.Get(x, y);
            m.Set(x, y, from.format == tvx::kGray8 ? v * 0x010101u : ColourOf(from.colours[v]));
        }
    m.used = 0;
    return m;
}

Model Mono1ToPalette8(Model from) {
    Model m = Reformatted(from, tvx::kPalette8);
    for (std::int32_t y = 0; y < m.height; ++y)
        for (std::int32_t x = 0; x < m.width; ++x) m.Set(x, y, from.Get(x, y));
    return m;
}

// The highest of the first `count` entries holding the colour, or -1.
int Find(const Model& m, std::uint32_t count, std::uint32_t rgb) {
    for (int i = static_cast<int>(count) - 1; i >= 0; --i)
        if (ColourOf(m.colours[i]) == rgb) return i;
    return -1;
}

// Drops entries no pixel uses, merges occurring entries of one colour into
// the first, sorts the rest by grey level (the library's selection sort).
void CompactPalette(Model& m) {
    const std::uint32_t n = m.used < 256 ? m.used : 256;
    if (n < 2) return;
    bool occurs[256] = {};
    for (std::int32_t y = 0; y < m.height; ++y)
        for (std::int32_t x = 0; x < m.width; ++x)
            if (m.Get(x, y) < n) occurs[m.Get(x, y)] = true;
    std::uint32_t distinct = 0;
    for (std::uint32_t v = 0; v < n; ++v) distinct += occurs[v];
    std::uint32_t twin[256];
    bool merged = false;
    for (std::uint32_t i = 0; i < n; ++i) {
        twin[i] = i;
        for (std::uint32_t j = 0; j < i; ++j)
            if (occurs[j] && ColourOf(m.colours[j]) == ColourOf(m.colours[i])) {
                twin[i] = j;
                merged = true;
                break;
            }
    }
    if (distinct == n && !merged) return;
    std::vector<ColourEntry> kept;
    std::vector<std::uint32_t> number(256, 0);
    for (std::uint32_t i = 0; i < n; ++i) {
        if (!occurs[i]) continue;
        if (twin[i] == i) {
            number[i] = static_cast<std::uint32_t>(kept.size());
            kept.push_back(m.colours[i]);
        } else {
            number[i] = number[twin[i]];
        }
    }
    std::vector<std::uint32_t> order(kept.size());  // place -> kept index
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
    for (std::size_t i = 0; i + 1 < order.size(); ++i) {
        std::size_t least = i;
        for (std::size_t j = i + 1; j < order.size(); ++j)
            if (Grey(kept[order[j]]) < Grey(kept[order[least]])) least = j;
        std::swap(order[i], order[least]);
    }
    std::vector<std::uint32_t> place(kept.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        m.colours[i] = kept[order[i]];
        place[order[i]] = static_cast<std::uint32_t>(i);
    }
    m.used = static_cast<std::uint32_t>(kept.size());
    for (std::int32_t y = 0; y < m.height; ++y)
        for (std::int32_t x = 0; x < m.width; ++x) {
            const std::uint32_t v = m.Get(x, y);
            if (v < n && occurs[v]) m.Set(x, y, place[number[v]]);
        }
}

void CompactMono1(Model& m) {
    if (m.used < 2) return;
    bool zero = false, one = false;
    for (std::int32_t y = 0; y < m.height; ++y)
        for (std::int32_t x = 0; x < m.width; ++x) (m.Get(x, y) ? one : zero) = true;
    if (zero && !one) m.used = 1;
    if (one && !zero) {
        m.colours[0] = m.colours[1];
        m.used = 1;
        std::fill(m.bytes.begin(), m.bytes.end() - 4, 0);
    }
}

void PaintRect(Model& m, const PageRect& r, std::uint32_t value) {
    for (std::int32_t y = r.y; y < r.y + r.height; ++y)
        for (std::int32_t x = r.x; x < r.x + r.width; ++x) m.Set(x, y, value);
}

// A new entry holds the colour with a reserved byte of 0.
std::uint32_t IndexFor(Model& m, std::uint32_t capacity, std::uint32_t rgb) {
    const std::uint32_t used = m.used < capacity ? m.used : capacity;
    const int found = Find(m, used, rgb);
    if (found >= 0) return static_cast<std::uint32_t>(found);
    m.colours[used] = ColourEntry{static_cast<std::uint8_t>(rgb), static_cast<std::uint8_t>(rgb >> 8),
                                  static_cast<std::uint8_t>(rgb >> 16), 0};
    m.used = used + 1;
    return used;
}

void FillModel(Model& m, const PageRect& r, std::uint32_t rgb) {
    const bool whole = r.x == 0 && r.y == 0 && r.width == m.width && r.height == m.height;
    switch (m.format) {
    case tvx::kRgb24: PaintRect(m, r, rgb); return;
    case tvx::kGray8:
        if ((rgb & 0xFF) == (rgb >> 8 & 0xFF) && (rgb & 0xFF) == (rgb >> 16)) {
            PaintRect(m, r, rgb & 0xFF);
        } else {
            m = ToRgb24(m);
            PaintRect(m, r, rgb);
        }
        return;
    case tvx::kPalette8:
    case tvx::kMono1: {
        if (whole) {
            m.colours[0].blue = static_cast<std::uint8_t>(rgb);
            m.colours[0].green = static_cast<std::uint8_t>(rgb >> 8);
            m.colours[0].red = static_cast<std::uint8_t>(rgb >> 16);
            m.used = 1;
            std::fill(m.bytes.begin(), m.bytes.end() - 4, 0);
            return;
        }
        const std::uint32_t capacity = m.format == tvx::kMono1 ? 2 : 256;
        const std::uint32_t used = m.used < capacity ? m.used : capacity;
        if (Find(m, used, rgb) < 0 && used == capacity) {
            m = m.format == tvx::kMono1 ? Mono1ToPalette8(m) : ToRgb24(m);
            FillModel(m, r, rgb);
            return;
        }
        PaintRect(m, r, IndexFor(m, capacity, rgb));
        if (m.format == tvx::kMono1)
            CompactMono1(m);
        else
            CompactPalette(m);
        return;
    }
    }
}

// Bytes, table and count as the model has them; Rgb24 pages carry no table.
void ExpectMatches(const Model& want, const Page& page, const std::string& what) {
    ASSERT_EQ(want.format, page.format) << what;
    ASSERT_EQ(want.width, page.Width()) << what;
    ASSERT_EQ(want.height, page.Height()) << what;
    ASSERT_EQ(want.stride, page.stride) << what;
    ASSERT_EQ(tvx::BitCountOf(want.format), page.header.bitCount) << what;
    EXPECT_EQ(want.used, page.header.clrUsed) << what;
    for (std::size_t i = 0; i < want.bytes.size(); ++i)
        if (want.bytes[i] != page.bits[i]) {
            ADD_FAILURE() << what << ": byte " << i << " (row " << i / want.stride << ") is " << int(page.bits[i])
                          << ", expected " << int(want.bytes[i]);
            break;
        }
    if (want.format == tvx::kRgb24) return;
    for (int i = 0; i < 256; ++i) {
        const ColourEntry& a = want.colours[i];
        const ColourEntry& b = page.colours[i];
        if (a.blue != b.blue || a.green != b.green || a.red != b.red || a.reserved != b.reserved) {
            ADD_FAILURE() << what << ": colour entry " << i;
            break;
        }
    }
}

// ---- Random pages --------------------------------------------------------

// A few colours, so that tables hold repeated entries and fills pick
// colours already present.
const std::uint32_t kColours[] = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0x808080, 0x123456, 0x7F7F80};

std::uint32_t RandomColour(Lcg& rng) {
    return rng.Below(3) ? kColours[rng.Below(8)] : rng.Next() & 0xFFFFFF;
}

std::unique_ptr<Page> RandomPage(Lcg& rng) {
    const auto format = static_cast<std::int32_t>(rng.Below(4));
    std::unique_ptr<Page> page(new Page());
    tvxtest::Shape(*page, format, 1 + static_cast<std::int32_t>(rng.Below(70)), 1 + static_cast<std::int32_t>(rng.Below(9)));
    tvxtest::FillRandom(*page, rng);
    for (ColourEntry& e : page->colours) {
        const std::uint32_t c = RandomColour(rng);
        e = ColourEntry{static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8),
                        static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(rng.Next())};
    }
    if (format == tvx::kGray8) {
        tvx::FillGreyRamp(page->colours);
        page->header.clrUsed = 256;
    }
    if (format == tvx::kMono1) page->header.clrUsed = rng.Below(4);  // 3: beyond what 1 bit can name
    if (format == tvx::kPalette8) {
        const std::uint32_t counts[] = {0, 1, 2, 3, 5, 16, 255, 256, 300};
        const std::uint32_t used = counts[rng.Below(9)];
        page->header.clrUsed = used;
        // Pixels from a few values, mostly entries in use, sometimes beyond.
        std::uint8_t values[4];
        const std::uint32_t range = used ? (used < 256 ? used : 256) : 1;
        for (std::uint8_t& v : values) v = static_cast<std::uint8_t>(rng.Below(8) ? rng.Below(range) : rng.Next());
        for (std::int32_t y = 0; y < page->Height(); ++y)
            for (std::int32_t x = 0; x < page->Width(); ++x) page->Row(y)[x] = values[rng.Below(rng.Below(2) ? 4 : 2)];
    }
    if (format == tvx::kMono1 && rng.Below(3) == 0) {
        // Rows of one index, so that a fill can hide the other.
        for (std::int32_t y = 0; y < page->Height(); ++y) std::memset(page->Row(y), y % 2 ? 0xFF : 0, page->stride);
    }
    return page;
}

PageRect RandomRect(const Page& page, Lcg& rng) {
    const std::int32_t w = page.Width(), h = page.Height();
    if (rng.Below(6) == 0) return PageRect{0, 0, w, h};
    const auto x = static_cast<std::int32_t>(rng.Below(static_cast<std::uint32_t>(w)));
    const auto y = static_cast<std::int32_t>(rng.Below(static_cast<std::uint32_t>(h)));
    return PageRect{x, y, 1 + static_cast<std::int32_t>(rng.Below(static_cast<std::uint32_t>(w - x))),
                    1 + static_cast<std::int32_t>(rng.Below(static_cast<std::uint32_t>(h - y)))};
}

std::uint32_t FillColour(const Page& page, Lcg& rng) {
    switch (rng.Below(4)) {
    case 0: {
        // An entry of the table, in use or just beyond.
        const ColourEntry& e = page.colours[rng.Below(page.header.clrUsed < 256 ? page.header.clrUsed + 1 : 256)];
        return ColourOf(e);
    }
    case 1: return rng.Below(256) * 0x010101u;
    default: return RandomColour(rng);
    }
}

std::string Describe(const Page& page, const PageRect& r, std::uint32_t colour, int round) {
    return "round " + std::to_string(round) + ": format " + std::to_string(page.format) + " " +
           std::to_string(page.Width()) + "x" + std::to_string(page.Height()) + " used " +
           std::to_string(page.header.clrUsed) + " rect " + std::to_string(r.x) + "," + std::to_string(r.y) + " " +
           std::to_string(r.width) + "x" + std::to_string(r.height) + " colour " + std::to_string(colour);
}

tvx::ResultCode RunFill(Page& page, const PageRect& r, TableColour colour) {
    return tvx::FillKernels[tvx::FillIndex(page.format)](page, FillArguments{r, colour}, &tvxtest::NoProgress,
                                                         nullptr);
}

TEST(FillKernels, EveryPathMatchesThePlainModelOnRandomPages) {
    Lcg rng(18);
    int formatChanges = 0, compactions = 0;
    for (int round = 0; round < 3000; ++round) {
        auto page = RandomPage(rng);
        const PageRect r = RandomRect(*page, rng);
        const std::uint32_t rgb = FillColour(*page, rng);
        // The top byte is not part of the colour.
        const TableColour colour(rgb | (rng.Next() & 0xFF) << 24);
        const std::string what = Describe(*page, r, rgb, round);
        Model want = ModelOf(*page);
        const std::uint32_t usedBefore = want.used;
        const std::int32_t formatBefore = want.format;
        FillModel(want, r, rgb);
        ASSERT_EQ(tvx::kOk, RunFill(*page, r, colour)) << what;
        ExpectMatches(want, *page, what);
        if (HasFailure()) return;
        formatChanges += want.format != formatBefore;
        compactions += want.format == formatBefore && want.used < usedBefore && usedBefore > 1;
    }
    // The random pages reach the paths that change the format or drop colours.
    EXPECT_GT(formatChanges, 100);
    EXPECT_GT(compactions, 100);
}

// Fills of more than 8 MiB are streamed past the caches in 48-byte blocks
// from each row's first 16-byte boundary: rows of every alignment and
// colour phase, the bytes around the rectangle untouched.
TEST(FillKernels, LargeRgb24FillsAreStreamedExactly) {
    Lcg rng(24);
    Page page;
    tvxtest::Shape(page, tvx::kRgb24, 1501, 1900);  // stride 4504: rows start at every 8-byte phase
    tvxtest::FillRandom(page, rng);
    for (const PageRect& r : {PageRect{1, 1, 1499, 1898}, PageRect{6, 0, 1494, 1900}}) {
        Model want = ModelOf(page);
        PaintRect(want, r, 0x123456u);
        ASSERT_EQ(tvx::kOk, RunFill(page, r, TableColour(0x123456u)));
        ExpectMatches(want, page, "x " + std::to_string(r.x));
    }
}

// Runs of every start within a word and every width up to two words and a
// bit, with both indices, on rows whose other pixels keep both colours.
TEST(FillKernels, Mono1RunsAtEveryBitPositionAndWidth) {
    Lcg rng(32);
    for (std::int32_t x = 0; x < 64; ++x) {
        for (std::int32_t width = 1; width <= 65; ++width) {
            for (int index = 0; index < 2; ++index) {
                Page page;
                tvxtest::Shape(page, tvx::kMono1, 140, 3);
                tvxtest::FillRandom(page, rng);
                std::memset(page.Row(0), 0x0F, page.stride);  // both indices outside the run
                page.colours[0] = ColourEntry{0, 0, 0, 0};
                page.colours[1] = ColourEntry{255, 255, 255, 0};
                page.header.clrUsed = 2;
                const PageRect r{x, 1, width, 1};
                Model want = ModelOf(page);
                PaintRect(want, r, static_cast<std::uint32_t>(index));
                ASSERT_EQ(tvx::kOk, RunFill(page, r, TableColour(index ? 0xFFFFFFu : 0u)));
                ExpectMatches(want, page, "x " + std::to_string(x) + " width " + std::to_string(width));
                if (HasFailure()) return;
            }
        }
    }
}

TEST(FillKernels, RunMasksCoverExactlyTheRun) {
    struct Case {
        std::int32_t x, width;
        std::uint32_t firstWord, lastWord, between;
        std::uint8_t firstBytes[4];  // the first mask's bytes in memory order
    };
    const Case cases[] = {
        {0, 1, 0, 0, 0, {0x80, 0, 0, 0}},          {7, 2, 0, 0, 0, {0x01, 0x80, 0, 0}},
        {0, 32, 0, 0, 0, {0xFF, 0xFF, 0xFF, 0xFF}}, {31, 2, 0, 4, 0, {0, 0, 0, 0x01}},
        {3, 100, 0, 12, 8, {0x1F, 0xFF, 0xFF, 0xFF}}, {40, 24, 4, 4, 0, {0, 0xFF, 0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        const tvx::Mono1Run run = tvx::Mono1RunOf(c.x, c.width);
        EXPECT_EQ(c.firstWord, run.firstWord) << c.x << "+" << c.width;
        EXPECT_EQ(c.lastWord, run.lastWord) << c.x << "+" << c.width;
        EXPECT_EQ(c.between, run.between) << c.x << "+" << c.width;
        std::uint8_t bytes[4];
        std::memcpy(bytes, &run.firstMask, 4);
        EXPECT_EQ(0, std::memcmp(bytes, c.firstBytes, 4)) << c.x << "+" << c.width;
    }
}

// ---- Format changes ------------------------------------------------------

std::unique_ptr<Page> IndexedPage(std::int32_t format, std::int32_t width, std::int32_t height,
                                  std::vector<std::uint32_t> colours) {
    std::unique_ptr<Page> page(new Page());
    tvxtest::Shape(*page, format, width, height);
    for (std::size_t i = 0; i < colours.size(); ++i)
        page->colours[i] = ColourEntry{static_cast<std::uint8_t>(colours[i]), static_cast<std::uint8_t>(colours[i] >> 8),
                                       static_cast<std::uint8_t>(colours[i] >> 16), 0};
    page->header.clrUsed = static_cast<std::uint32_t>(colours.size());
    return page;
}

TEST(FillKernels, AColourThePageCannotHoldChangesItsFormatOnce) {
    // A black-and-white page filled with red becomes a palette page, not
    // 24-bit, with red appended after the two colours it keeps.
    auto mono = IndexedPage(tvx::kMono1, 10, 4, {0x000000, 0xFFFFFF});
    mono->Row(0)[0] = 0x80;  // pixel (0, 0) white
    ASSERT_EQ(tvx::kOk, RunFill(*mono, PageRect{5, 1, 5, 3}, TableColour(0xFF0000)));
    EXPECT_EQ(tvx::kPalette8, mono->format);
    EXPECT_EQ(3u, mono->header.clrUsed);
    EXPECT_EQ(0xFF0000u, ColourOf(mono->colours[2]));
    EXPECT_EQ(1, mono->Row(0)[0]);
    EXPECT_EQ(0, mono->Row(0)[1]);
    EXPECT_EQ(2, mono->Row(3)[9]);

    // A full palette without the colour becomes 24-bit.
    std::vector<std::uint32_t> full(256);
    for (std::uint32_t i = 0; i < 256; ++i) full[i] = i * 0x010101u;
    auto palette = IndexedPage(tvx::kPalette8, 4, 2, full);
    palette->Row(0)[0] = 200;
    ASSERT_EQ(tvx::kOk, RunFill(*palette, PageRect{1, 0, 3, 2}, TableColour(0xFF0000)));
    EXPECT_EQ(tvx::kRgb24, palette->format);
    const std::uint8_t row[6] = {200, 200, 200, 0, 0, 0xFF};  // grey 200, then red
    EXPECT_EQ(0, std::memcmp(palette->Row(0), row, 6));

    // The top byte never hides a colour already in the table: a full
    // palette finds it and stays a palette page (of the two colours left).
    auto found = IndexedPage(tvx::kPalette8, 4, 2, full);
    ASSERT_EQ(tvx::kOk, RunFill(*found, PageRect{0, 0, 2, 1}, TableColour(0xFF070707u)));
    EXPECT_EQ(tvx::kPalette8, found->format);
    EXPECT_EQ(2u, found->header.clrUsed);
    EXPECT_EQ(0x070707u, ColourOf(found->colours[1]));
    EXPECT_EQ(1, found->Row(0)[0]);
}

TEST(FillKernels, PaletteTablesAreCompactedOnlyWhenAColourIsGone) {
    // Entries dark grey (0), red (1), white (2): the pixels use all three.
    auto page = IndexedPage(tvx::kPalette8, 3, 2, {0x404040, 0xFF0000, 0xFFFFFF});
    const std::uint8_t pixels[2][3] = {{0, 1, 2}, {2, 2, 2}};
    for (int y = 0; y < 2; ++y) std::memcpy(page->Row(y), pixels[y], 3);
    // Painting the grey pixel with white keeps red and white; the rebuilt
    // table is ordered by grey level: red (76) before white.
    ASSERT_EQ(tvx::kOk, RunFill(*page, PageRect{0, 0, 1, 1}, TableColour(0xFFFFFF)));
    EXPECT_EQ(2u, page->header.clrUsed);
    EXPECT_EQ(0xFF0000u, ColourOf(page->colours[0]));
    EXPECT_EQ(0xFFFFFFu, ColourOf(page->colours[1]));
    const std::uint8_t after[2][3] = {{1, 0, 1}, {1, 1, 1}};
    for (int y = 0; y < 2; ++y) EXPECT_EQ(0, std::memcmp(page->Row(y), after[y], 3)) << "row " << y;

    // A new colour that leaves every old one in use is appended and the
    // table is left in its order.
    ASSERT_EQ(tvx::kOk, RunFill(*page, PageRect{2, 1, 1, 1}, TableColour(0x000000)));
    EXPECT_EQ(3u, page->header.clrUsed);
    EXPECT_EQ(0xFF0000u, ColourOf(page->colours[0]));
    EXPECT_EQ(0x000000u, ColourOf(page->colours[2]));
    EXPECT_EQ(2, page->Row(1)[2]);
}

TEST(FillKernels, AMono1RunThatHidesAColourLeavesOne) {
    // White pixels only in columns 0 to 3; painting them black leaves black,
    // and a page of one colour has every bit 0.
    auto page = IndexedPage(tvx::kMono1, 12, 2, {0xFFFFFF, 0x000000});
    for (int y = 0; y < 2; ++y) page->Row(y)[0] = 0x0F, page->Row(y)[1] = 0xF0;
    ASSERT_EQ(tvx::kOk, RunFill(*page, PageRect{0, 0, 4, 2}, TableColour(0x000000)));
    EXPECT_EQ(1u, page->header.clrUsed);
    EXPECT_EQ(0u, ColourOf(page->colours[0]));
    for (std::int32_t i = 0; i < page->imageSize; ++i) ASSERT_EQ(0, page->bits[i]) << i;
}

// ---- Progress and cancellation -------------------------------------------

// The page's pixels, table, count and format.
std::vector<std::uint8_t> State(const Page& page) {
    std::vector<std::uint8_t> s = tvxtest::Snapshot(page);
    s.push_back(static_cast<std::uint8_t>(page.format));
    return s;
}

// The colour a pixel shows.
std::uint32_t Shown(const Page& page, std::int32_t x, std::int32_t y) {
    const std::uint8_t* row = page.Row(y);
    switch (page.format) {
    case tvx::kMono1: return ColourOf(page.colours[(row[x / 8] >> (7 - x % 8)) & 1]);
    case tvx::kRgb24: return row[3 * x] | row[3 * x + 1] << 8 | static_cast<std::uint32_t>(row[3 * x + 2]) << 16;
    default: return ColourOf(page.colours[row[x]]);
    }
}

TEST(FillKernels, ARefusalLeavesEveryPixelItsOldColourOrTheFillColour) {
    struct Case {
        const char* name;
        std::function<std::unique_ptr<Page>()> make;
        std::uint32_t colour;
        std::int32_t richer;  // the format the page may be left in, or -1
    };
    auto mono = [] {
        auto page = IndexedPage(tvx::kMono1, 40, 6, {0x000000, 0xFFFFFF});
        for (std::int32_t y = 0; y < 6; ++y) page->Row(y)[0] = 0xAA;
        return page;
    };
    auto palette = [] {
        auto page = IndexedPage(tvx::kPalette8, 9, 6, {0x000000, 0xFFFFFF, 0x00FF00});
        for (std::int32_t y = 0; y < 6; ++y) page->Row(y)[y] = 1;
        return page;
    };
    auto grey = [] {
        auto page = IndexedPage(tvx::kGray8, 9, 6, {});
        tvx::FillGreyRamp(page->colours);
        page->header.clrUsed = 256;
        for (std::int32_t y = 0; y < 6; ++y) page->Row(y)[y] = 99;
        return page;
    };
    const Case cases[] = {
        {"mono, own colour", mono, 0xFFFFFF, -1},
        {"mono, new colour", mono, 0x0000FF, tvx::kPalette8},
        {"palette, new colour", palette, 0x0000FF, -1},
        {"palette, hiding a colour", palette, 0x000000, -1},
        {"grey, colour", grey, 0x0000FF, tvx::kRgb24},
    };
    const PageRect r{1, 1, 7, 4};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int cancelled = 0;
        // Every host call of the fill refused in turn, through a meter as the
        // calls hand it over, until the fill runs without a refusal.
        for (std::size_t refuse = 1;; ++refuse) {
            ASSERT_LT(refuse, 200u);
            auto page = c.make();
            const auto before = c.make();
            tvxtest::ProgressLog log;
            log.refuseAt = refuse;
            tvx::ProgressMeter meter(&tvxtest::ProgressLog::Call, &log);
            meter.Start(nullptr, 1);
            const tvx::ResultCode result = tvx::FillKernels[tvx::FillIndex(page->format)](
                *page, FillArguments{r, TableColour(c.colour)}, &tvx::StageCallback, &meter);
            meter.Finish(!tvx::IsFailure(result));
            if (refuse > log.calls.size()) {
                EXPECT_EQ(tvx::kOk, result) << "no refusal";
                EXPECT_GT(cancelled, 0);
                break;
            }
            if (result != tvx::kOk) {
                ++cancelled;
                EXPECT_EQ(tvx::Cancelled, result) << "refusing call " << refuse;
            }
            if (page->format != before->format) {
                EXPECT_EQ(c.richer, page->format) << "refusing call " << refuse;
            }
            for (std::int32_t y = 0; y < page->Height(); ++y)
                for (std::int32_t x = 0; x < page->Width(); ++x) {
                    const bool inside = x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
                    const std::uint32_t shown = Shown(*page, x, y);
                    if (shown != Shown(*before, x, y) && !(inside && shown == c.colour))
                        ADD_FAILURE() << "refusing call " << refuse << ": pixel " << x << "," << y;
                }
            if (result == tvx::kOk) {
                Model want = ModelOf(*before);
                FillModel(want, r, c.colour);
                ExpectMatches(want, *page, "refusing a call whose answer is not looked at");
            }
        }
    }
}

TEST(FillKernels, TheStartRefusedChangesNothing) {
    auto page = IndexedPage(tvx::kPalette8, 9, 6, {0x000000, 0xFFFFFF});
    const std::vector<std::uint8_t> before = State(*page);
    tvxtest::ProgressLog log;
    log.refuseAt = 1;
    ASSERT_EQ(tvx::Cancelled, tvx::FillPalette8(*page, FillArguments{PageRect{1, 1, 2, 2}, TableColour(0x0000FF)},
                                                &tvxtest::ProgressLog::Call, &log));
    EXPECT_EQ(before, State(*page)) << "no entry appended";
    auto rgb = IndexedPage(tvx::kRgb24, 5, 3, {});
    const std::vector<std::uint8_t> rgbBefore = State(*rgb);
    log = tvxtest::ProgressLog{};
    log.refuseAt = 1;
    ASSERT_EQ(tvx::Cancelled,
              tvx::FillRgb24(*rgb, FillArguments{PageRect{0, 0, 5, 3}, TableColour(1)}, &tvxtest::ProgressLog::Call, &log));
    EXPECT_EQ(rgbBefore, State(*rgb));
}

TEST(FillKernels, Rgb24FillWithoutMemoryForItsRowChangesNothing) {
    auto page = IndexedPage(tvx::kRgb24, 5, 3, {});
    const std::vector<std::uint8_t> before = State(*page);
    tvx::MemFailAfter(0);
    const tvx::ResultCode result =
        tvx::FillRgb24(*page, FillArguments{PageRect{0, 0, 5, 3}, TableColour(0x123456)}, &tvxtest::NoProgress, nullptr);
    tvx::MemFailAfter(-1);
    EXPECT_EQ(tvx::OutOfMemory, result);
    EXPECT_EQ(before, State(*page));
}

}  // namespace
