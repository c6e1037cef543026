// The kernels of the colour queries and edits against plain models written
// from their definitions: counting, splitting, inverting and replacing, on
// pages whose padding (the bytes that fill each row, the bits of a Mono1 row
// beyond the width, the slack after the last row) is random.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "colour/edit/colour_edit_kernels.h"
#include "colour/query/colour_count_kernels.h"
#include "page_builders.h"

namespace {

using tvx::Page;
using tvx::ResultCode;
using tvxtest::Lcg;
using tvxtest::ProgressLog;

// The pixel value at (x, y): the bit, the byte, or blue | green << 8 | red << 16.
std::uint32_t PixelAt(const Page& page, std::int32_t x, std::int32_t y) {
    const std::uint8_t* row = page.Row(y);
    switch (page.format) {
    // Mono1 packs eight pixels to a byte with the leftmost pixel in the highest bit. For x = 10
    // this reads byte 1 and shifts it right by 5.
    case tvx::kMono1: return (row[x / 8] >> (7 - x % 8)) & 1u;
    case tvx::kRgb24: return row[3 * x] | row[3 * x + 1] << 8 | static_cast<std::uint32_t>(row[3 * x + 2]) << 16;
    default: return row[x];
    }
}

// The inverse of PixelAt. Each format takes just the low bits it can hold, so 0xFFFFFF becomes 1
// on a Mono1 page, 255 on an 8-bit page and white on an Rgb24 page. The tests rely on this to use
// one value for several formats.
void SetPixelAt(Page& page, std::int32_t x, std::int32_t y, std::uint32_t value) {
    std::uint8_t* row = page.Row(y);
    switch (page.format) {
    case tvx::kMono1: {
        const auto bit = static_cast<std::uint8_t>(0x80 >> (x % 8));
        // The other seven bits of the byte are kept. They may belong to neighbouring pixels or to
        // the random padding past the width, which has to survive for the padding tests to mean
        // anything.
        row[x / 8] = static_cast<std::uint8_t>(value & 1 ? row[x / 8] | bit : row[x / 8] & ~bit);
        break;
    }
    case tvx::kRgb24:
        row[3 * x] = static_cast<std::uint8_t>(value);
        row[3 * x + 1] = static_cast<std::uint8_t>(value >> 8);
        row[3 * x + 2] = static_cast<std::uint8_t>(value >> 16);
        break;
    default: row[x] = static_cast<std::uint8_t>(value);
    }
}

// A page with random bytes everywhere, then every pixel set to one of
// `values` (random colours, or for Mono1 and 8-bit pages 0, 1, ...) picked
// at random; `values` 0 keeps the random pixels.
std::unique_ptr<Page> MakePage(std::int32_t format, std::int32_t width, std::int32_t height, std::uint32_t values,
                               std::uint32_t seed) {
    std::unique_ptr<Page> page(new Page());
    tvxtest::Shape(*page, format, width, height);
    Lcg rng(seed);
    // The random fill has to come before the pixels are set: SetPixelAt then overwrites just the
    // pixels, and the padding keeps its random content.
    tvxtest::FillRandom(*page, rng);
    for (auto& entry : page->colours)
        entry = tvx::ColourEntry{static_cast<std::uint8_t>(rng.Next()), static_cast<std::uint8_t>(rng.Next()),
                                 static_cast<std::uint8_t>(rng.Next()), static_cast<std::uint8_t>(rng.Next())};
    // Replaces the random entries written just above, so a kGray8 page ends up with a ramp while
    // the other formats keep random tables.
    if (format == tvx::kGray8) tvx::FillGreyRamp(page->colours);
    page->header.clrUsed = format == tvx::kMono1 ? 2 : format == tvx::kRgb24 ? 0 : 256;
    if (values) {
        std::vector<std::uint32_t> palette(values);
        // Indexed pages draw from 0 to values - 1, so `values` 1 gives a page of zeros and Mono1
        // can use at most 2. Rgb24 colours are random and may repeat, so `values` is an upper
        // bound on the number of distinct colours, not a promise.
        for (std::uint32_t i = 0; i < values; ++i) palette[i] = format == tvx::kRgb24 ? rng.Next() & 0xFFFFFFu : i;
        for (std::int32_t y = 0; y < height; ++y)
            for (std::int32_t x = 0; x < width; ++x) SetPixelAt(*page, x, y, palette[rng.Below(values)]);
    }
    return page;
}

// The reference answer: a set drops the duplicates, and the loops stop at the width, so padding
// can't enter the count. A page without rows gives 0.
std::uint32_t ModelCount(const Page& page) {
    std::set<std::uint32_t> seen;
    for (std::int32_t y = 0; y < page.Height(); ++y)
        for (std::int32_t x = 0; x < page.Width(); ++x) seen.insert(PixelAt(page, x, y));
    return static_cast<std::uint32_t>(seen.size());
}

// The kernel is picked by the page's format. Its ResultCode carries either the number of colours
// or a code such as Cancelled or OutOfMemory, which is why the tests compare the result with plain
// numbers as well as with codes.
ResultCode Count(const Page& page, ProgressLog* log = nullptr) {
    if (log) return tvx::ColourCountKernels[tvx::ColourCountIndex(page.format)](page, &ProgressLog::Call, log);
    return tvx::ColourCountKernels[tvx::ColourCountIndex(page.format)](page, &tvxtest::NoProgress, nullptr);
}

TEST(CountColours, MatchesADistinctSetOfThePixels) {
    struct Case {
        std::int32_t format;
        std::uint32_t values;  // distinct values to draw from (0: random pixels)
    };
    // The widths used below matter most for Mono1: 31 leaves one unused bit in the fourth byte, 32
    // fills it exactly, and 33 takes a single bit of a fifth byte.
    const Case cases[] = {
        {tvx::kRgb24, 1},   {tvx::kRgb24, 2},    {tvx::kRgb24, 77},  {tvx::kRgb24, 0},  {tvx::kGray8, 1},
        {tvx::kGray8, 13},  {tvx::kGray8, 256},  {tvx::kPalette8, 3}, {tvx::kPalette8, 0}, {tvx::kMono1, 2},
    };
    std::uint32_t seed = 1;
    for (const Case& c : cases)
        for (std::int32_t width : {1, 3, 5, 31, 32, 33, 47, 64, 97}) {
            // A new seed for each page varies the data but keeps a failure repeatable. The
            // expected count is taken from the finished page, because a small page may not receive
            // every value: width 1 has 9 pixels and can't show 77 colours.
            auto page = MakePage(c.format, width, 9, c.values, seed++);
            EXPECT_EQ(static_cast<ResultCode>(ModelCount(*page)), Count(*page))
                << "format " << c.format << " values " << c.values << " width " << width;
        }
}

TEST(CountColours, OnlyPixelsCountNeverTheirPadding) {
    // Every pixel one value; padding random (FillRandom) or all ones.
    for (std::int32_t format : {tvx::kMono1, tvx::kGray8, tvx::kPalette8, tvx::kRgb24})
        for (std::int32_t width : {1, 2, 7, 9, 13, 31, 33, 63, 65}) {
            for (std::uint32_t value : {0u, 1u}) {
                // MakePage is called for its random padding; the loop below then gives every pixel
                // the value under test. A kernel that read beyond the width would meet other
                // values and count more than 1.
                auto page = MakePage(format, width, 4, 1, 100 + static_cast<std::uint32_t>(width));
                for (std::int32_t y = 0; y < 4; ++y)
                    for (std::int32_t x = 0; x < width; ++x) SetPixelAt(*page, x, y, value ? 0xFFFFFFu : 0u);
                EXPECT_EQ(1, Count(*page)) << "format " << format << " width " << width << " value " << value;
                // One pixel in the last column changes the count.
                SetPixelAt(*page, width - 1, 3, value ? 0 : 1);
                // The changed pixel is the last one of the last row, right beside the padding, so
                // a scan that stops one pixel early would still answer 1. The three other rows
                // keep the old value, so 2 is right even for width 1.
                EXPECT_EQ(2, Count(*page)) << "format " << format << " width " << width;
            }
        }
}

TEST(CountColours, IndicesCountNotTableColours) {
    auto page = MakePage(tvx::kPalette8, 10, 3, 0, 5);
    // With every table entry the same colour, counting by table colour would give 1. The pixels
    // use indices 3 and 7, so the expected answer is 2.
    for (auto& entry : page->colours) entry = tvx::ColourEntry{10, 20, 30, 0};
    for (std::int32_t y = 0; y < 3; ++y)
        for (std::int32_t x = 0; x < 10; ++x) SetPixelAt(*page, x, y, (x + y) % 2 ? 3 : 7);
    EXPECT_EQ(2, Count(*page));
    // One colour stored in 256 pixels counts once.
    auto rgb = MakePage(tvx::kRgb24, 16, 16, 1, 6);
    EXPECT_EQ(1, Count(*rgb));
    // A page of height 0 has no pixels, and its count is 0 rather than an error.
    auto empty = MakePage(tvx::kRgb24, 5, 0, 0, 7);
    EXPECT_EQ(0, Count(*empty));
}

TEST(CountColours, ScansStopOnceTheAnswerIsKnown) {
    // Mono1: the second row differs, so the scan ends inside it; 8-bit: the
    // first row holds all 256 values. Both report the end at once.
    auto mono = MakePage(tvx::kMono1, 40, 6, 1, 8);
    // Pixel 39 is the last one of row 1, so the difference shows only after the whole width of
    // that row has been looked at.
    SetPixelAt(*mono, 39, 1, 1);
    ProgressLog monoLog;
    EXPECT_EQ(2, Count(*mono, &monoLog));
    // Each pair is a stage and a number: 1 opens with the page height, 2 follows a finished row
    // with the rows done so far, 3 closes with the height. Row 1 ends the scan before it is
    // reported, so there is no {2, 2}.
    EXPECT_EQ((std::vector<std::pair<std::int32_t, std::uint32_t>>{{1, 6}, {2, 1}, {3, 6}}), monoLog.calls);

    auto grey = MakePage(tvx::kGray8, 256, 5, 1, 9);
    // Row 0 runs from 255 down to 0 and the other rows hold just 0. Here the deciding row is
    // completed and therefore reported, unlike in the Mono1 case.
    for (std::int32_t x = 0; x < 256; ++x) SetPixelAt(*grey, x, 0, static_cast<std::uint32_t>(255 - x));
    ProgressLog greyLog;
    EXPECT_EQ(256, Count(*grey, &greyLog));
    EXPECT_EQ((std::vector<std::pair<std::int32_t, std::uint32_t>>{{1, 5}, {2, 1}, {3, 5}}), greyLog.calls);
}

TEST(CountColours, CancelledOrWithoutMemory) {
    for (std::int32_t format : {tvx::kMono1, tvx::kGray8, tvx::kRgb24}) {
        auto page = MakePage(format, 20, 4, 1, 10);
        for (std::size_t refuseAt : {1u, 3u}) {
            ProgressLog log;
            // Call 1 is the start and call 3 follows the second row. The page holds a single
            // value, so the scan can't finish early before the third call is reached.
            log.refuseAt = refuseAt;
            EXPECT_EQ(tvx::Cancelled, Count(*page, &log)) << format << " " << refuseAt;
            EXPECT_EQ(refuseAt, log.calls.size());
        }
    }
    auto page = MakePage(tvx::kRgb24, 20, 4, 3, 11);
    // Set after the page is built, so the refused allocation is the kernel's own. The empty log
    // below shows that the kernel gets its memory before it reports the start.
    tvx::MemFailAfter(0);
    ProgressLog log;
    EXPECT_EQ(tvx::OutOfMemory, Count(*page, &log));
    // Lifts the limit again; left in place, it would carry over into whatever allocates next.
    tvx::MemFailAfter(-1);
    EXPECT_TRUE(log.calls.empty());
}

// Split of an Rgb24 page, for every set of targets.
TEST(SplitKernels, Rgb24TargetsHoldOneChannelEachWithARampTable) {
    // `present` is a bit mask of the wanted targets: bit 0 red, bit 1 green, bit 2 blue. The value
    // 5 asks for red and blue and leaves the green pointer null; 0 is left out, so at least one
    // target is given.
    for (std::int32_t width : {1, 15, 16, 17, 33, 50})
        for (int present = 1; present < 8; ++present) {
            SCOPED_TRACE(testing::Message() << "width " << width << " targets " << present);
            auto source = MakePage(tvx::kRgb24, width, 3, 0, 20 + static_cast<std::uint32_t>(width));
            ASSERT_EQ(tvx::kOk, source->SetName("scan"));
            const auto before = tvxtest::Snapshot(*source);
            std::unique_ptr<Page> made[3];
            Page* targets[3] = {};
            for (int k = 0; k < 3; ++k)
                if (present & (1 << k)) {
                    made[k].reset(new Page());
                    targets[k] = made[k].get();
                }
            ProgressLog log;
            ASSERT_EQ(tvx::kOk, tvx::SplitKernels[tvx::SplitIndex(tvx::kRgb24)](*source, targets, &ProgressLog::Call, &log));
            EXPECT_EQ(before, tvxtest::Snapshot(*source));
            // One start call, three target steps, three rows and one end call. The target steps
            // are counted for null targets too, so the number is 8 for each mask, and the total
            // announced is 3 + 3 = 6.
            ASSERT_EQ(3u + 3u + 2u, log.calls.size());
            EXPECT_EQ(std::make_pair(1, 6u), log.calls.front());
            EXPECT_EQ(std::make_pair(3, 6u), log.calls.back());
            for (int k = 0; k < 3; ++k) {
                if (!targets[k]) continue;
                const Page& t = *targets[k];
                ASSERT_EQ(tvx::kPalette8, t.format);
                EXPECT_EQ(8, t.header.bitCount);
                EXPECT_EQ(256u, t.header.clrUsed);
                EXPECT_STREQ("scan", t.name);
                ASSERT_EQ(width, t.Width());
                ASSERT_EQ(3, t.Height());
                for (int i = 0; i < 256; ++i) {
                    const tvx::ColourEntry& e = t.colours[i];
                    // Entry i holds i in the target's own channel and 0 in the others, so a pixel
                    // byte of 200 in the green target shows as (0, 200, 0).
                    EXPECT_EQ(k == 0 ? i : 0, e.red);
                    EXPECT_EQ(k == 1 ? i : 0, e.green);
                    EXPECT_EQ(k == 2 ? i : 0, e.blue);
                    EXPECT_EQ(0, e.reserved);
                }
                for (std::int32_t y = 0; y < 3; ++y) {
                    // Rgb24 stores blue, green, red, while k counts red, green, blue, hence the 2
                    // - k. For x = 4 and k = 1 the green byte is at 12 + 2 - 1 = 13.
                    for (std::int32_t x = 0; x < width; ++x)
                        EXPECT_EQ(source->Row(y)[3 * x + 2 - k], t.Row(y)[x]) << "target " << k << " at " << x << "," << y;
                    // The source's fill bytes are random, so zeros here show that they were not
                    // carried over into the target.
                    for (std::int32_t x = width; x < t.stride; ++x) EXPECT_EQ(0, t.Row(y)[x]) << "fill byte " << x;
                }
            }
        }
}

TEST(SplitKernels, IndexedTargetsAreCopiesWhoseTablesKeepOneChannel) {
    for (std::int32_t format : {tvx::kMono1, tvx::kGray8, tvx::kPalette8}) {
        SCOPED_TRACE(format);
        auto source = MakePage(format, 21, 4, 0, 30);
        // Fewer entries in use than the table holds, so the loop below can check both sides of the
        // limit: entries 0 to 4 lose two channels, entries from 5 on are copied unchanged.
        if (format == tvx::kPalette8) source->header.clrUsed = 5;
        const auto before = tvxtest::Snapshot(*source);
        Page red, blue;
        Page* targets[3] = {&red, nullptr, &blue};
        ASSERT_EQ(tvx::kOk,
                  tvx::SplitKernels[tvx::SplitIndex(format)](*source, targets, &tvxtest::NoProgress, nullptr));
        EXPECT_EQ(before, tvxtest::Snapshot(*source));
        for (Page* t : {&red, &blue}) {
            const bool isRed = t == &red;
            // A kGray8 source gives kPalette8 targets, since a table with two channels cleared no
            // longer holds greys.
            EXPECT_EQ(format == tvx::kGray8 ? tvx::kPalette8 : format, t->format);
            EXPECT_EQ(source->header.clrUsed, t->header.clrUsed);
            ASSERT_EQ(source->imageSize, t->imageSize);
            // The indices stay as they are and only the table changes. The comparison covers
            // imageSize bytes, so the random fill bytes must be copied as well, unlike in the
            // Rgb24 split.
            EXPECT_EQ(0, std::memcmp(source->bits, t->bits, static_cast<std::size_t>(t->imageSize)));
            for (std::uint32_t i = 0; i < 256; ++i) {
                const tvx::ColourEntry &s = source->colours[i], &e = t->colours[i];
                if (i >= source->header.clrUsed) {
                    EXPECT_EQ(0, std::memcmp(&s, &e, 4)) << "entry " << i << " beyond those in use";
                    continue;
                }
                EXPECT_EQ(isRed ? s.red : 0, e.red) << i;
                EXPECT_EQ(0, e.green) << i;
                EXPECT_EQ(isRed ? 0 : s.blue, e.blue) << i;
                EXPECT_EQ(s.reserved, e.reserved) << i;
            }
        }
    }
}

TEST(SplitKernels, ARefusalOrAFailedAllocationIsReported) {
    auto source = MakePage(tvx::kRgb24, 9, 4, 0, 40);
    // Refusals at the start, after setting up a target, and after a row.
    for (std::size_t refuseAt : {1u, 2u, 4u, 6u}) {
        // Only green is wanted, yet calls 2 to 4 are still the three target steps, so call 2
        // belongs to the null red target. Call 6 follows the second row.
        Page green;
        Page* targets[3] = {nullptr, &green, nullptr};
        ProgressLog log;
        log.refuseAt = refuseAt;
        EXPECT_EQ(tvx::Cancelled,
                  tvx::SplitKernels[tvx::SplitIndex(tvx::kRgb24)](*source, targets, &ProgressLog::Call, &log));
        EXPECT_EQ(refuseAt, log.calls.size()) << "no end call after a refusal";
    }
    for (std::int32_t format : {tvx::kPalette8, tvx::kRgb24}) {
        auto page = MakePage(format, 9, 4, 0, 41);
        bool succeeded = false;
        for (int allowed = 0; allowed < 12 && !succeeded; ++allowed) {
            // New targets for each round, so nothing left by a failed split reaches the next one.
            // Each round allows one more allocation, which makes each allocation in turn the one
            // that fails, until the split succeeds.
            Page red, green, blue;
            Page* targets[3] = {&red, &green, &blue};
            tvx::MemFailAfter(allowed);
            const ResultCode result =
                tvx::SplitKernels[tvx::SplitIndex(format)](*page, targets, &tvxtest::NoProgress, nullptr);
            tvx::MemFailAfter(-1);
            if (result == tvx::kOk)
                succeeded = true;
            else
                EXPECT_EQ(tvx::OutOfMemory, result) << allowed;
        }
        // Guards the loop itself: if 11 allowed allocations were not enough, the success path
        // would never have been checked.
        EXPECT_TRUE(succeeded);
    }
}

TEST(InvertKernels, EveryStoredByteOrEveryEntryInUseIsInverted) {
    for (std::int32_t format : {tvx::kGray8, tvx::kRgb24})
        for (std::int32_t width : {1, 5, 16, 21, 22, 64, 100}) {
            auto page = MakePage(format, width, 3, 0, 50 + static_cast<std::uint32_t>(width));
            // Four bytes more than the image are kept, to show further down that the inversion
            // stops exactly at imageSize.
            const std::vector<std::uint8_t> before(page->bits, page->bits + page->imageSize + 4);
            tvx::InvertPixelBytes(*page, &tvxtest::NoProgress, nullptr);
            // The loop runs over imageSize rather than the pixels, so the fill bytes of each row
            // are expected to be inverted too. The cast is needed because ~ works on int: ~0x0F
            // has to be cut back to 0xF0.
            for (std::int32_t i = 0; i < page->imageSize; ++i)
                ASSERT_EQ(static_cast<std::uint8_t>(~before[static_cast<std::size_t>(i)]), page->bits[i])
                    << "format " << format << " width " << width << " byte " << i;
            for (std::int32_t i = page->imageSize; i < page->imageSize + 4; ++i)
                EXPECT_EQ(before[static_cast<std::size_t>(i)], page->bits[i]) << "slack after the last row";
        }
    // The limits of clrUsed: 0 leaves the table alone and does not stand for a full one, while
    // 1000 exceeds the 256 entries and must invert just those.
    for (std::uint32_t used : {0u, 1u, 2u, 17u, 256u, 1000u}) {
        auto page = MakePage(tvx::kPalette8, 6, 2, 0, 60);
        page->header.clrUsed = used;
        const auto before = tvxtest::Snapshot(*page);
        const Page& original = *page;
        tvx::ColourEntry table[256];
        std::memcpy(table, original.colours, sizeof table);
        tvx::InvertColourTable(*page);
        EXPECT_EQ(0, std::memcmp(before.data(), page->bits, static_cast<std::size_t>(page->imageSize)));
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t was, now;
            // Entries are compared as whole 32-bit words, so the reserved byte has to be inverted
            // along with the three channels.
            std::memcpy(&was, &table[i], 4);
            std::memcpy(&now, &page->colours[i], 4);
            EXPECT_EQ(i < used ? ~was : was, now) << "used " << used << " entry " << i;
        }
    }
}

TEST(ReplaceKernels, Rgb24PixelsOfTheOldColourTakeTheNewOne) {
    for (std::int32_t width : {1, 4, 13}) {
        auto page = MakePage(tvx::kRgb24, width, 5, 3, 70 + static_cast<std::uint32_t>(width));
        // Taking the old colour from the page itself guarantees at least one hit. With up to three
        // colours on the page, the wider ones normally also hold pixels that must stay.
        const std::uint32_t old = PixelAt(*page, 0, 0);
        auto model = tvxtest::Snapshot(*page);
        // The hits are recorded before the call because the replacement works in place and the old
        // colours are gone afterwards.
        std::vector<bool> hit;
        for (std::int32_t y = 0; y < 5; ++y)
            for (std::int32_t x = 0; x < width; ++x) hit.push_back(PixelAt(*page, x, y) == old);
        ProgressLog log;
        // The top bytes of both colours play no part.
        ASSERT_EQ(tvx::kOk, tvx::ReplaceColourRgb24(*page, tvx::TableColour(old | 0xAB000000u),
                                                    tvx::TableColour(0xCD123456u), &ProgressLog::Call, &log));
        for (std::int32_t y = 0; y < 5; ++y)
            for (std::int32_t x = 0; x < width; ++x) {
                const std::size_t at = static_cast<std::size_t>(y * page->stride + 3 * x);
                if (hit[static_cast<std::size_t>(y * width + x)]) {
                    // The new colour 0x123456 is stored blue first, as 56 34 12. The 0xCD above it
                    // must not show up in the page.
                    model[at] = 0x56;
                    model[at + 1] = 0x34;
                    model[at + 2] = 0x12;
                }
            }
        // The whole snapshot is compared, so a changed fill byte or a touched neighbour fails as
        // well as a missed pixel.
        EXPECT_EQ(model, tvxtest::Snapshot(*page)) << width;
        EXPECT_EQ(7u, log.calls.size());
    }
    // A refusal after the second row keeps the rows done and still ends.
    auto page = MakePage(tvx::kRgb24, 3, 4, 1, 80);
    ProgressLog log;
    log.refuseAt = 3;
    EXPECT_EQ(tvx::Cancelled, tvx::ReplaceColourRgb24(*page, tvx::TableColour(PixelAt(*page, 0, 0)),
                                                     tvx::TableColour(0x010203u), &ProgressLog::Call, &log));
    // Calls 1 to 3 are the start, row 0 and row 1, so row 1 is already replaced when the refusal
    // comes and row 2 is not.
    EXPECT_EQ(0x010203u, PixelAt(*page, 2, 1));
    EXPECT_NE(0x010203u, PixelAt(*page, 0, 2));
    // The end call (stage 3) comes even after a refusal, unlike in the count and split kernels,
    // where the refused call is the last.
    EXPECT_EQ(3, log.calls.back().first);
}

}  // namespace
