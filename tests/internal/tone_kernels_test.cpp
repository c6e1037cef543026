// The tone tables and kernels on their own: the table builders against
// values worked out from their definitions, every row lookup against a
// plain per-byte model, the range scan, the debug dump's lines, progress
// and cancellation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "../support/tone_model.h"
#include "filters/tone/tone_kernels.h"
#include "frame/cpu_features.h"
#include "page_builders.h"

namespace {

using tvx::ChannelTables;
using tvx::ColourRows;
using tvxtest::Lcg;

// A table of "not written" marks, so that builders that must leave entries
// alone show it.
constexpr int kUnwritten = 0x1AA;

// Runs a builder on a table that starts uninitialised, so it suits only builders that write all
// 256 entries. The bytes come back widened to int, which lets them be compared with plain numbers
// and printed as such when a check fails.
std::vector<int> Built(void (*build)(std::uint8_t*, std::int32_t), std::int32_t argument) {
    std::uint8_t table[256];
    build(table, argument);
    return std::vector<int>(table, table + 256);
}

// ---- Table builders -----------------------------------------------------------

TEST(LinearRamp, WritesOnlyItsRangeAndCapsAt255) {
    // Each case names a ramp and a few entries to probe in its table. kUnwritten is wider than a
    // byte, so it can't be mistaken for a real expected value.
    struct Case {
        std::int32_t x0, x1, y0, y1;
        std::vector<std::pair<int, int>> entries;  // (x, expected), kUnwritten outside x0..x1
    } cases[] = {
        // The full range onto itself is the identity.
        {0, 255, 0, 255, {{0, 0}, {1, 1}, {127, 127}, {128, 128}, {254, 254}, {255, 255}}},
        // 0..128 stretched: step 2.0, the last entry would be 256 and is 255.
        {0, 128, 0, 255, {{0, 0}, {64, 128}, {127, 254}, {128, 255}, {129, kUnwritten}}},
        // step = 256 * 65536 / 170 = 98689 (rounded down).
        {30, 200, 0, 255, {{29, kUnwritten}, {30, 0}, {31, 1}, {115, 127}, {199, 254}, {200, 255}, {201, kUnwritten}}},
        // Downwards: step = -254 * 65536 / 255 rounded toward zero = -65278.
        {0, 255, 255, 0, {{0, 255}, {1, 254}, {255, 1}}},
        // A flat ramp: the +1 spread is cancelled by y1 = y0 - 1.
        {0, 255, 128, 127, {{0, 128}, {100, 128}, {255, 128}}},
        // No extent, or a reversed one: nothing written.
        {10, 10, 0, 255, {{9, kUnwritten}, {10, kUnwritten}, {11, kUnwritten}}},
        {200, 100, 0, 255, {{100, kUnwritten}, {150, kUnwritten}, {200, kUnwritten}}},
    };
    // The expected values come from 16.16 fixed point with the fraction dropped. For 30..200 the
    // step is 98689, so entry 115 is 85 * 98689 = 8388565, which is just under 128 * 65536 and
    // gives 127.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x0) + ".." + std::to_string(c.x1) + " -> " + std::to_string(c.y0) + ".." +
                     std::to_string(c.y1));
        std::uint8_t table[256];
        // The byte mark is 0xAA, the low half of kUnwritten. An entry the ramp skips must still
        // hold it afterwards.
        for (auto& entry : table) entry = kUnwritten & 0xFF;
        tvx::LinearRamp(table, c.x0, c.x1, c.y0, c.y1);
        for (const auto& [x, expected] : c.entries) {
            // Whether an entry counts as written is worked out from the range and not from the
            // expected value. For 10..10, entry 10 lies inside the range, but with no extent it
            // must keep its mark.
            const bool written = x >= c.x0 && x <= c.x1 && c.x1 > c.x0;
            EXPECT_EQ(written ? expected : (kUnwritten & 0xFF), table[x]) << "entry " << x;
        }
    }
}

// Checks fixed points first, so that a mistake shared by the builder and the model would still
// show, then compares whole tables with the model.
TEST(ContrastTable, TheNamedAmountsAndEveryAmountAgainstTheModel) {
    // 127: 0..127 become 0, 128..255 become 255 (entry 128 is 255).
    const std::vector<int> t127 = Built(&tvx::ContrastTable, 127);
    for (int x = 0; x < 256; ++x) ASSERT_EQ(x < 128 ? 0 : 255, t127[x]) << x;
    // -128: every value 128. -255: 0 -> 255, 255 -> 1.
    EXPECT_EQ(std::vector<int>(256, 128), Built(&tvx::ContrastTable, -128));
    // At -255 the table is the falling ramp from 255 that LinearRamp is tested on above, and since
    // its step is rounded toward zero it ends at 1 and not at 0.
    const std::vector<int> t255 = Built(&tvx::ContrastTable, -255);
    EXPECT_EQ(255, t255[0]);
    EXPECT_EQ(1, t255[255]);
    // 0 is the identity; from 128 on a threshold at 256 - c.
    const std::vector<int> t0 = Built(&tvx::ContrastTable, 0), t200 = Built(&tvx::ContrastTable, 200);
    for (int x = 0; x < 256; ++x) {
        ASSERT_EQ(x, t0[x]);
        ASSERT_EQ(x < 56 ? 0 : 255, t200[x]) << x;
    }
    // 64: worked out by hand from the ramp (step 132103).
    const std::vector<int> t64 = Built(&tvx::ContrastTable, 64);
    EXPECT_EQ(0, t64[63]);
    EXPECT_EQ(0, t64[64]);
    EXPECT_EQ(2, t64[65]);
    EXPECT_EQ(129, t64[128]);
    EXPECT_EQ(253, t64[190]);
    EXPECT_EQ(255, t64[191]);
    // Beyond the range the nearer end holds.
    EXPECT_EQ(Built(&tvx::ContrastTable, 255), Built(&tvx::ContrastTable, 1000));
    EXPECT_EQ(Built(&tvx::ContrastTable, -255), Built(&tvx::ContrastTable, -1000));
    // The smallest 32-bit integer has no positive counterpart, so the amount has to be limited to
    // -255 before anything negates it.
    EXPECT_EQ(Built(&tvx::ContrastTable, -255), Built(&tvx::ContrastTable, std::numeric_limits<std::int32_t>::min()));

    // The sweep runs 45 amounts past either end, so the limits at -255 and 255 are compared with
    // the model as well as the range between them.
    for (std::int32_t c = -300; c <= 300; ++c) {
        const tonetest::Table model = tonetest::ContrastModel(c);
        ASSERT_EQ(std::vector<int>(model.begin(), model.end()), Built(&tvx::ContrastTable, c)) << "amount " << c;
    }
}

// Compares each curve with the power formula in double precision, then pins a few exact bytes that
// a tolerance alone would let drift by one level when the curve falls near a half.
TEST(GammaTable, PowerCurvesRoundedHalfUp) {
    for (double gamma : {0.2, 0.45, 1.0, 1.8, 2.2, 7.5}) {
        SCOPED_TRACE(gamma);
        std::uint8_t table[256];
        tvx::GammaTable(table, gamma);
        EXPECT_EQ(0, table[0]);
        // Entry 0 is checked apart from the loop, as it has to be 0 whatever the gamma.
        for (int i = 1; i < 256; ++i) {
            const double exact = 255.0 * std::pow(i / 255.0, 1.0 / gamma);
            // Within half a level of the exact curve (the definition's
            // i * (1/255) may differ from i / 255 in the last bit).
            ASSERT_LE(std::fabs(table[i] - exact), 0.5 + 1e-9) << i;
            if (gamma == 1.0) {
                ASSERT_EQ(i, table[i]);
            }
        }
    }
    std::uint8_t table[256];
    // With gamma 2.0 entry 64 is 255 * sqrt(64 / 255) = 127.75, which rounds to 128, and entry 1
    // is 15.97, which rounds to 16.
    tvx::GammaTable(table, 2.0);  // the square root
    EXPECT_EQ(128, table[64]);
    EXPECT_EQ(16, table[1]);
    tvx::GammaTable(table, 2.2);
    EXPECT_EQ(21, table[1]);
    EXPECT_EQ(136, table[64]);
    EXPECT_EQ(186, table[128]);
    // Extreme gammas stay inside 0..255: every value above 0 becomes 255,
    // or everything below 255 becomes 0.
    tvx::GammaTable(table, std::numeric_limits<double>::infinity());
    // An infinite gamma makes the exponent 0, and pow(0, 0) is 1, so the formula alone would give
    // 255 here. Black has to stay 0 all the same.
    EXPECT_EQ(0, table[0]);
    for (int i = 1; i < 256; ++i) ASSERT_EQ(255, table[i]) << i;
    // The reciprocal of the smallest denormal overflows to infinity. A fraction below 1 raised to
    // that is 0, while 1 stays 1, which leaves 255 in the last entry only.
    tvx::GammaTable(table, std::numeric_limits<double>::denorm_min());
    for (int i = 0; i < 255; ++i) ASSERT_EQ(0, table[i]) << i;
    EXPECT_EQ(255, table[255]);
}

TEST(OffsetTable, AddsAndClampsBothTheOffsetAndTheResult) {
    for (std::int32_t offset : {-100000, -300, -255, -77, -1, 0, 1, 40, 254, 255, 256, 100000}) {
        // Limiting the offset first changes no entry, since at 255 each sum already reaches 255
        // and at -255 each is already 0 or less. It keeps the sum small for offsets such as
        // 100000.
        const int b = offset < -255 ? -255 : offset > 255 ? 255 : offset;
        const std::vector<int> table = Built(&tvx::OffsetTable, offset);
        for (int x = 0; x < 256; ++x)
            ASSERT_EQ(x + b < 0 ? 0 : x + b > 255 ? 255 : x + b, table[x]) << offset << " " << x;
    }
}

// ---- Row lookups and ApplyChannelTables ----------------------------------------

ChannelTables RandomTables(std::uint32_t seed) {
    // The seed fixes the tables, so a failing case can be run again with the same bytes.
    Lcg rng(seed);
    ChannelTables t;
    // Each channel gets its own random entries, so a lookup that mixes up red, green and blue
    // gives different bytes and fails the comparison.
    for (int i = 0; i < 256; ++i) {
        t.red[i] = static_cast<std::uint8_t>(rng.Next());
        t.green[i] = static_cast<std::uint8_t>(rng.Next());
        t.blue[i] = static_cast<std::uint8_t>(rng.Next());
    }
    return t;
}

// The bytes of `count` triples as the tables make them: blue, green, red.
std::vector<std::uint8_t> LookedUp(std::vector<std::uint8_t> bytes, std::size_t from, std::size_t count,
                                   const ChannelTables& t) {
    // Works on its own copy and returns the whole buffer, with the bytes outside the triples as
    // they were, so one comparison checks both the lookup and what must be left alone. The channel
    // is counted from `from`, which therefore need not be a multiple of 3.
    for (std::size_t i = 0; i < 3 * count; ++i) {
        std::uint8_t& b = bytes[from + i];
        b = i % 3 == 0 ? t.blue[b] : i % 3 == 1 ? t.green[b] : t.red[b];
    }
    return bytes;
}

// One signature for the row routines, so that the same checks can run over each. The name only
// labels failures.
struct RowLookup {
    const char* name;
    void (*run)(std::uint8_t*, std::int32_t, const ChannelTables&);
};

// Adapts the word lookup to the common signature. The static tables stay off the stack and are
// rebuilt on each call, so a result never depends on an earlier call's tables, but two threads
// must not run this at once.
void ByWords(std::uint8_t* p, std::int32_t n, const ChannelTables& t) {
    static tvx::WordTables words;
    tvx::BuildWordTables(t, words);
    tvx::LookupTriplesWords(p, n, words, t);
}

// The AVX-512 routine is listed only where the processor has the instructions, because calling it
// elsewhere would stop the test program with an illegal instruction.
std::vector<RowLookup> RowLookups() {
    std::vector<RowLookup> lookups = {{"bytes", &tvx::LookupTriplesBytes}, {"words", &ByWords}};
    if (tvx::CpuHasAvx512ByteShuffles()) lookups.push_back({"avx512", &tvx::LookupTriplesAvx512});
    return lookups;
}

TEST(RowLookup, EveryRoutineGivesTheTablesBytesAndTouchesNothingElse) {
    // Printed so that a passing run on such a machine isn't taken for one that covered all three
    // lookups.
    if (!tvx::CpuHasAvx512ByteShuffles()) std::printf("(no AVX-512 byte permutes here: that lookup is not run)\n");
    const ChannelTables tables = RandomTables(5);
    for (const RowLookup& lookup : RowLookups()) {
        // Lengths around each routine's step (4 and 64 pixels).
        for (std::int32_t triples : {0, 1, 2, 3, 4, 5, 7, 8, 15, 16, 17, 63, 64, 65, 127, 128, 129, 191, 200, 1000}) {
            SCOPED_TRACE(std::string(lookup.name) + ", " + std::to_string(triples) + " pixels");
            Lcg rng(static_cast<std::uint32_t>(triples) + 11);
            // A guard of 70 bytes either side of the row.
            std::vector<std::uint8_t> bytes(3 * static_cast<std::size_t>(triples) + 140);
            for (auto& b : bytes) b = static_cast<std::uint8_t>(rng.Next());
            // Worked out before the call, because the lookup overwrites the row in place. The row
            // starts at byte 70, just after the leading guard.
            const std::vector<std::uint8_t> expected = LookedUp(bytes, 70, static_cast<std::size_t>(triples), tables);
            lookup.run(bytes.data() + 70, triples, tables);
            // Compares the guards too, so a write before the row or past its last triple fails
            // here. With 0 triples the whole buffer must be unchanged.
            ASSERT_EQ(expected, bytes);
        }
        // Every value of every channel, at every position of a step.
        std::vector<std::uint8_t> all(3 * 256 * 3);
        for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<std::uint8_t>(i / 3 + i);
        const std::vector<std::uint8_t> expected = LookedUp(all, 0, all.size() / 3, tables);
        lookup.run(all.data(), static_cast<std::int32_t>(all.size() / 3), tables);
        ASSERT_EQ(expected, all) << lookup.name;
    }
}

// Records progress; refuses call number refuseAt (1-based).
using tvxtest::ProgressLog;

// Applies through ApplyChannelTables with each lookup it may choose.
class ApplyWithEachLookup : public testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        // The skip returns before the switch, so the wide lookup is never turned on for a
        // processor that lacks it.
        if (GetParam() && !tvx::CpuHasAvx512ByteShuffles()) GTEST_SKIP() << "no AVX-512 byte permutes here";
        tvx::UseAvx512Lookup(GetParam());
    }
    // The choice outlasts a single test, so it is set back to what the processor supports.
    // GoogleTest runs this after a skipped SetUp as well.
    void TearDown() override { tvx::UseAvx512Lookup(tvx::CpuHasAvx512ByteShuffles()); }
};

INSTANTIATE_TEST_SUITE_P(Lookup, ApplyWithEachLookup, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Avx512" : "Portable"; });

TEST_P(ApplyWithEachLookup, PixelRowsChangeAndTheirPaddingDoesNot) {
    const ChannelTables tables = RandomTables(9);
    // Widths for the byte, word and wide lookups; odd widths leave padding.
    for (std::int32_t width : {1, 5, 13, 70, 150, 301}) {
        SCOPED_TRACE(width);
        tvx::Page page;
        tvxtest::Shape(page, tvx::kRgb24, width, 40);
        Lcg rng(static_cast<std::uint32_t>(width));
        tvxtest::FillRandom(page, rng);
        // Takes in 4 bytes past the image, so a lookup that overruns the last row is noticed. The
        // page's buffer has to extend that far.
        std::vector<std::uint8_t> expected(page.bits, page.bits + page.imageSize + 4);
        // Steps by the stride but translates only 3 * width bytes, which leaves each row's random
        // padding as it was in the expected bytes.
        for (std::int32_t y = 0; y < 40; ++y)
            expected =
                LookedUp(expected, static_cast<std::size_t>(y) * page.stride, static_cast<std::size_t>(width), tables);
        ProgressLog log;
        ASSERT_EQ(tvx::kOk, tvx::ApplyTonesRgb24(page, tables, &ProgressLog::Call, &log));
        EXPECT_EQ(expected, std::vector<std::uint8_t>(page.bits, page.bits + page.imageSize + 4));
        // The log must hold one opening call with the total, one call after each row with the
        // count so far, and one closing call: 42 calls for 40 rows.
        std::vector<std::pair<std::int32_t, std::uint32_t>> calls = {{1, 40}};
        for (std::uint32_t r = 1; r <= 40; ++r) calls.emplace_back(2, r);
        calls.emplace_back(3, 40);
        EXPECT_EQ(calls, log.calls);
    }
}

TEST_P(ApplyWithEachLookup, ARefusalKeepsTheRowsDoneAndLeavesTheRest) {
    const ChannelTables tables = RandomTables(10);
    for (std::size_t refuseAt : {1u, 2u, 5u, 12u}) {
        SCOPED_TRACE(refuseAt);
        tvx::Page page;
        tvxtest::Shape(page, tvx::kRgb24, 100, 12);
        Lcg rng(3);
        tvxtest::FillRandom(page, rng);
        // Taken before the call, as the rows are changed in place and a cancelled run doesn't put
        // them back.
        const std::vector<std::uint8_t> before(page.bits, page.bits + page.imageSize);
        ProgressLog log;
        log.refuseAt = refuseAt;
        EXPECT_EQ(tvx::Cancelled, tvx::ApplyTonesRgb24(page, tables, &ProgressLog::Call, &log));
        EXPECT_EQ(refuseAt, log.calls.size());  // no call after the refusal
        // Call 1 starts; call k + 1 follows row k.
        const std::size_t rowsDone = refuseAt - 1;
        std::vector<std::uint8_t> expected = before;
        for (std::size_t y = 0; y < rowsDone; ++y) expected = LookedUp(expected, y * page.stride, 100, tables);
        EXPECT_EQ(expected, std::vector<std::uint8_t>(page.bits, page.bits + page.imageSize));
    }
}

TEST(ApplyTonesIndexed, OnlyTheEntriesInUseChangeAndNeverTheirReservedByte) {
    const ChannelTables tables = RandomTables(12);
    // `used` goes into the header and `changed` is how many entries must be translated. A count of
    // 0 is taken literally here and changes nothing, unlike the usual bitmap convention where 0
    // stands for the full table.
    struct Case {
        std::int32_t format;
        std::uint32_t used;
        std::uint32_t changed;
    } cases[] = {{tvx::kMono1, 2, 2},    {tvx::kMono1, 1, 1},        {tvx::kPalette8, 7, 7}, {tvx::kPalette8, 256, 256},
                 {tvx::kPalette8, 0, 0}, {tvx::kPalette8, 1000, 256}};  // a hostile count names no more than 256
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.format) + ", " + std::to_string(c.used) + " in use");
        tvx::Page page;
        tvxtest::Shape(page, c.format, 9, 3);
        Lcg rng(c.used);
        tvxtest::FillRandom(page, rng);
        // All 256 entries are filled, including those beyond the count in use, so a change to an
        // entry that should be left alone is visible.
        for (auto& e : page.colours)
            e = tvx::ColourEntry{static_cast<std::uint8_t>(rng.Next()), static_cast<std::uint8_t>(rng.Next()),
                                 static_cast<std::uint8_t>(rng.Next()), static_cast<std::uint8_t>(rng.Next())};
        page.header.clrUsed = c.used;
        tvx::Page before;
        ASSERT_EQ(tvx::kOk, tvx::DuplicatePage(page, before, &tvxtest::NoProgress, nullptr));
        ProgressLog log;
        ASSERT_EQ(tvx::kOk, tvx::ApplyTonesIndexed(page, tables, &ProgressLog::Call, &log));
        for (std::uint32_t i = 0; i < 256; ++i) {
            const tvx::ColourEntry& was = before.colours[i];
            const tvx::ColourEntry& now = page.colours[i];
            const bool changes = i < c.changed;
            ASSERT_EQ(changes ? tables.blue[was.blue] : was.blue, now.blue) << i;
            ASSERT_EQ(changes ? tables.green[was.green] : was.green, now.green) << i;
            ASSERT_EQ(changes ? tables.red[was.red] : was.red, now.red) << i;
            ASSERT_EQ(was.reserved, now.reserved) << i;
        }
        // The pixels hold indexes into the table and not colours, so they must be the same bytes
        // as before.
        EXPECT_EQ(0, std::memcmp(before.bits, page.bits, static_cast<std::size_t>(page.imageSize)));
        // The header keeps its count even when it is too large: with 1000 only 256 entries are
        // translated, but the field still says 1000.
        EXPECT_EQ(c.used, page.header.clrUsed);
        // One step per entry.
        ASSERT_FALSE(log.calls.empty());
        // The totals reported are the limited ones. A count of 1000 gives 256 in the opening and
        // closing calls and 258 calls in all, and a count of 0 gives just those two.
        EXPECT_EQ(std::make_pair(1, c.changed), log.calls.front());
        EXPECT_EQ(std::make_pair(3, c.changed), log.calls.back());
        EXPECT_EQ(c.changed + 2, log.calls.size());
    }
}

// ---- The range scan -------------------------------------------------------------

TEST(ScanChannelRanges, EachChannelsLowestAndHighestOverTheRowsOnly) {
    for (std::int32_t width : {1, 3, 15, 16, 17, 33, 47, 48, 100, 333}) {
        SCOPED_TRACE(width);
        tvx::Page page;
        tvxtest::Shape(page, tvx::kRgb24, width, 9);
        Lcg rng(static_cast<std::uint32_t>(width) * 7);
        // Padding of extreme values that the scan must not see.
        std::memset(page.bits, 0, static_cast<std::size_t>(page.imageSize) + 4);
        for (std::int32_t y = 0; y < 9; ++y)
            for (std::int32_t i = 3 * width; i < page.stride; ++i)
                page.Row(y)[i] = static_cast<std::uint8_t>(i % 2 ? 255 : 0);
        // Each channel within its own band: blue 40..99, green 100..199, red 7..7 + 248.
        int low[3] = {255, 255, 255}, high[3] = {0, 0, 0};
        const int base[3] = {40, 100, 7}, spread[3] = {60, 100, 249};
        for (std::int32_t y = 0; y < 9; ++y)
            for (std::int32_t x = 0; x < width; ++x)
                for (int c = 0; c < 3; ++c) {
                    // The spread is exclusive: a spread of 60 on a base of 40 gives 40 to 99. Blue
                    // and green don't overlap, so swapping their ranges can't go unnoticed.
                    const int v = base[c] + static_cast<int>(rng.Below(static_cast<std::uint32_t>(spread[c])));
                    page.Row(y)[3 * x + c] = static_cast<std::uint8_t>(v);
                    low[c] = std::min(low[c], v);
                    high[c] = std::max(high[c], v);
                }
        tvx::ColourRanges ranges;
        ProgressLog log;
        ASSERT_EQ(tvx::kOk, tvx::ScanRangesRgb24(page, ranges, &ProgressLog::Call, &log));
        EXPECT_EQ(low[0], ranges.blue.min);
        EXPECT_EQ(high[0], ranges.blue.max);
        EXPECT_EQ(low[1], ranges.green.min);
        EXPECT_EQ(high[1], ranges.green.max);
        EXPECT_EQ(low[2], ranges.red.min);
        EXPECT_EQ(high[2], ranges.red.max);
        // One opening call, one for each of the 9 rows and one closing call.
        EXPECT_EQ(11u, log.calls.size());
        EXPECT_EQ(std::make_pair(3, 9u), log.calls.back());
    }
}

TEST(ScanChannelRanges, ColourTablesEmptyRowsAndRefusals) {
    tvx::Page page;
    tvxtest::Shape(page, tvx::kPalette8, 4, 4);
    // The fields run blue, green, red, reserved. Green has its lowest value in the second entry
    // and blue in the first, so each channel must be tracked by itself.
    page.colours[0] = tvx::ColourEntry{10, 20, 30, 0};
    page.colours[1] = tvx::ColourEntry{200, 5, 31, 255};  // the reserved byte is not a channel
    // If this entry were counted, all three minimums would drop to 0.
    page.colours[2] = tvx::ColourEntry{0, 0, 0, 0};       // beyond the entries in use
    page.header.clrUsed = 2;
    tvx::ColourRanges ranges;
    ASSERT_EQ(tvx::kOk, tvx::ScanRangesIndexed(page, ranges, &tvxtest::NoProgress, nullptr));
    EXPECT_EQ(10, ranges.blue.min);
    EXPECT_EQ(200, ranges.blue.max);
    EXPECT_EQ(5, ranges.green.min);
    EXPECT_EQ(20, ranges.green.max);
    EXPECT_EQ(30, ranges.red.min);
    EXPECT_EQ(31, ranges.red.max);

    // Nothing to scan: every range empty.
    page.header.clrUsed = 0;
    ASSERT_EQ(tvx::kOk, tvx::ScanRangesIndexed(page, ranges, &tvxtest::NoProgress, nullptr));
    for (const tvx::ChannelRange* r : {&ranges.red, &ranges.green, &ranges.blue}) {
        EXPECT_EQ(255, r->min);
        EXPECT_EQ(0, r->max);
    }

    page.header.clrUsed = 2;
    // With two entries in use, a refusal at any of the first three calls must end the scan with no
    // further call.
    for (std::size_t refuseAt : {1u, 2u, 3u}) {
        ProgressLog log;
        log.refuseAt = refuseAt;
        EXPECT_EQ(tvx::Cancelled, tvx::ScanRangesIndexed(page, ranges, &ProgressLog::Call, &log)) << refuseAt;
        EXPECT_EQ(refuseAt, log.calls.size());
    }
}

// ---- The debug dump --------------------------------------------------------------

TEST(ToneDump, LinesAreTheCLibrarysFormatOfIndexAndEntries) {
    const ChannelTables tables = RandomTables(21);
    EXPECT_STREQ("src  R  G  B\n", tvx::kToneDumpHeading);
    for (std::int32_t i = 0; i < 256; ++i) {
        char expected[32];
        // The dump lists red, green, blue, the reverse of the byte order in a pixel. The digits
        // are lower case and padded to two, so index 10 starts its line with "0a: ".
        std::snprintf(expected, sizeof expected, "%.2x: %.2x %.2x %.2x\n", static_cast<unsigned>(i),
                      static_cast<unsigned>(tables.red[i]), static_cast<unsigned>(tables.green[i]),
                      static_cast<unsigned>(tables.blue[i]));
        // Exactly one line: 2 digits, a colon, three groups of a space and 2 digits, and the
        // newline make 13 characters, and the terminator is the 14th.
        char line[14];
        // Filled with a visible character, so the terminating zero has to come from the formatter
        // and not from what the stack happened to hold.
        std::memset(line, '#', sizeof line);
        tvx::FormatToneDumpLine(i, tables, line);
        ASSERT_STREQ(expected, line) << i;
    }
}

}  // namespace
