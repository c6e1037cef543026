// The raster-operation kernels against the truth table read bit by bit: the
// single-pixel functions of every code, the row loops of every code with
// each operand a row or the colour, and the combining kernel with operands
// on the destination page itself in every direction, its progress and
// cancellation, and its refusals.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "../support/geometry_fixtures.h"
#include "compose/rop/rop_kernels.h"
#include "compose/streamed_copy.h"
#include "frame/allocator.h"
#include "page_builders.h"

namespace {

using geomtest::PixelAt;
using geomtest::RandomPage;
using tvx::Page;

// Bit i of the result is bit (4 P + 2 S + D) of the code, with P, S and D
// bit i of the pattern, source and destination.
std::uint32_t TruthTable(std::uint32_t code, std::uint32_t d, std::uint32_t p, std::uint32_t s) {
    std::uint32_t result = 0;
    for (int i = 0; i < 32; ++i) {
        const std::uint32_t index = ((p >> i) & 1) * 4 + ((s >> i) & 1) * 2 + ((d >> i) & 1);
        result |= ((code >> index) & 1u) << i;
    }
    return result;
}

std::uint8_t TruthTableByte(std::uint32_t code, std::uint8_t d, std::uint8_t p, std::uint8_t s) {
    return static_cast<std::uint8_t>(TruthTable(code, d, p, s));
}

TEST(RopFunctions, EveryCodeFollowsItsTruthTable) {
    tvxtest::Lcg rng(19);
    for (std::uint32_t code = 0; code < 256; ++code) {
        SCOPED_TRACE(code);
        // The three operands that walk through all eight bit combinations
        // in every byte give the code itself in every byte.
        EXPECT_EQ(code * 0x01010101u, tvx::RopFunctions[code](0xAAAAAAAAu, 0xF0F0F0F0u, 0xCCCCCCCCu));
        for (int k = 0; k < 64; ++k) {
            const std::uint32_t d = rng.Next() ^ rng.Next() << 16, p = rng.Next() ^ rng.Next() << 16,
                                s = rng.Next() ^ rng.Next() << 16;
            ASSERT_EQ(TruthTable(code, d, p, s), tvx::RopFunctions[code](d, p, s)) << d << " " << p << " " << s;
        }
    }
}

TEST(RopFunctions, NamedCodes) {
    const std::uint32_t d = 0x12345678u, p = 0x0F0FF0F0u, s = 0x33CC55AAu;
    const struct {
        std::uint32_t code, expected;
    } cases[] = {
        {0x00, 0u},      {0xFF, ~0u},         {0xCC, s},           {0xAA, d},          {0xF0, p},
        {0x66, s ^ d},   {0x88, s & d},       {0xEE, s | d},       {0x5A, p ^ d},      {0x33, ~s},
        {0x55, ~d},      {0xB8, (s & d) | (~s & p)},               {0xE2, (s & p) | (~s & d)},
    };
    for (const auto& c : cases) EXPECT_EQ(c.expected, tvx::RopFunctions[c.code](d, p, s)) << c.code;
}

// A row loop call on rows set in the middle of larger buffers, at every
// alignment: the bytes around the rows must stay, and so must the operands.
// Rows are combined with plain and with streaming stores.
TEST(RopRows, EveryCodeAndOperandShapeOverRowsOfEveryLength) {
    const std::size_t lengths[] = {0, 1, 3, 15, 16, 17, 45, 47, 48, 49, 63, 64, 96, 100, 141, 150, 303};
    const tvx::TableColour colour(0x5C, 0xA3, 0x17);
    const std::uint8_t colourBytes[3] = {0x5C, 0xA3, 0x17};
    tvxtest::Lcg rng(7);
    constexpr std::size_t kGuard = 32;
    for (std::uint32_t code = 0; code < 256; ++code) {
        for (bool stream : {false, true}) {
            const tvx::RopRows rows(code | 0x300u, colour, stream);  // only the low byte counts
            for (int shape = 0; shape < 4; ++shape) {
                const bool sourceRow = shape & 1, patternRow = shape & 2;
                for (std::size_t bytes : lengths) {
                    const std::size_t at = kGuard + rng.Below(16);
                    SCOPED_TRACE(testing::Message() << "code " << code << " stream " << stream << " shape " << shape
                                                    << " bytes " << bytes << " at " << at);
                    std::vector<std::uint8_t> d(bytes + 2 * kGuard), s(bytes + 2 * kGuard), p(bytes + 2 * kGuard);
                    for (auto* v : {&d, &s, &p})
                        for (auto& b : *v) b = static_cast<std::uint8_t>(rng.Next());
                    const std::vector<std::uint8_t> d0 = d, s0 = s, p0 = p;
                    rows.Combine(d.data() + at, sourceRow ? s.data() + at : nullptr,
                                 patternRow ? p.data() + at : nullptr, bytes);
                    if (rows.Streams()) tvx::EndStreaming();
                    std::vector<std::uint8_t> expected = d0;
                    for (std::size_t i = 0; i < bytes; ++i) {
                        const std::uint8_t c = colourBytes[i % 3];
                        expected[at + i] = TruthTableByte(code, d0[at + i], patternRow ? p0[at + i] : c,
                                                          sourceRow ? s0[at + i] : c);
                    }
                    ASSERT_EQ(expected, d);
                    ASSERT_EQ(s0, s);
                    ASSERT_EQ(p0, p);
                }
            }
        }
    }
}

TEST(RopRows, OnlyCodesThatDoNotReadTheDestinationStream) {
    for (std::uint32_t code = 0; code < 256; ++code) {
        // Code bits 2k and 2k + 1 differ only in D.
        bool readsDestination = false;
        for (int k = 0; k < 4; ++k) readsDestination |= ((code >> (2 * k)) & 1) != ((code >> (2 * k + 1)) & 1);
        EXPECT_EQ(!readsDestination, tvx::RopRows(code, tvx::TableColour(0), true).Streams()) << code;
        EXPECT_FALSE(tvx::RopRows(code, tvx::TableColour(0), false).Streams()) << code;
    }
}

TEST(RopRows, AnOperandAtOrAfterTheDestinationInTheSameRowIsReadAsItWas) {
    tvxtest::Lcg rng(3);
    const tvx::TableColour colour(1, 2, 3);
    for (std::uint32_t code : {0xCCu, 0x66u, 0xB8u, 0x1Bu}) {
        const tvx::RopRows rows(code, colour);
        for (std::size_t offset : {0u, 1u, 3u, 16u, 47u, 48u, 51u}) {
            for (std::size_t bytes : {5u, 48u, 100u, 147u}) {
                SCOPED_TRACE(testing::Message() << code << " " << offset << " " << bytes);
                std::vector<std::uint8_t> buffer(bytes + offset + 8);
                for (auto& b : buffer) b = static_cast<std::uint8_t>(rng.Next());
                const std::vector<std::uint8_t> before = buffer;
                std::uint8_t* d = buffer.data();
                rows.Combine(d, d + offset, d + offset, bytes);
                std::vector<std::uint8_t> expected = before;
                for (std::size_t i = 0; i < bytes; ++i)
                    expected[i] = TruthTableByte(code, before[i], before[i + offset], before[i + offset]);
                ASSERT_EQ(expected, buffer);
            }
        }
    }
}

// ---- The combining kernel -----------------------------------------------

// The colour of a 24-bit pixel: blue | green << 8 | red << 16.
std::uint32_t Rgb(const Page& page, std::int32_t x, std::int32_t y) { return PixelAt(page, x, y); }

struct Operand {
    const Page* page;  // null: the colour
    std::int32_t x, y;
};

// The destination page after the combination, computed from copies of the
// pages as they were.
std::vector<std::uint32_t> Expected(const Page& before, const tvx::PageRect& r, const Page* source,
                                    std::int32_t sx, std::int32_t sy, const Page* pattern, std::int32_t px,
                                    std::int32_t py, std::uint32_t colour, std::uint32_t code,
                                    std::uint32_t rowsDone, bool bottomUp) {
    std::vector<std::uint32_t> out;
    for (std::int32_t y = 0; y < before.Height(); ++y) {
        const std::int32_t row = y - r.y;
        const bool done = row >= 0 && row < r.height &&
                          (bottomUp ? row >= r.height - static_cast<std::int32_t>(rowsDone)
                                    : row < static_cast<std::int32_t>(rowsDone));
        for (std::int32_t x = 0; x < before.Width(); ++x) {
            const std::int32_t column = x - r.x;
            const std::uint32_t d = Rgb(before, x, y);
            if (!done || column < 0 || column >= r.width) {
                out.push_back(d);
                continue;
            }
            const std::uint32_t s = source ? Rgb(*source, sx + column, sy + row) : colour;
            const std::uint32_t p = pattern ? Rgb(*pattern, px + column, py + row) : colour;
            out.push_back(TruthTable(code, d, p, s) & 0xFFFFFFu);
        }
    }
    return out;
}

std::vector<std::uint32_t> Pixels(const Page& page) {
    std::vector<std::uint32_t> out;
    for (std::int32_t y = 0; y < page.Height(); ++y)
        for (std::int32_t x = 0; x < page.Width(); ++x) out.push_back(Rgb(page, x, y));
    return out;
}

// A copy of a page's pixels and shape, for the model.
std::unique_ptr<Page> Copy(const Page& page) {
    std::unique_ptr<Page> copy(new Page());
    EXPECT_EQ(tvx::kOk, tvx::DuplicatePage(page, *copy, &geomtest::GoOn, nullptr));
    return copy;
}

TEST(CombineRgb24, OperandsOnTheDestinationPageInEveryDirectionAreReadAsTheyWere) {
    // The rectangle at (4, 3), 9 x 5, on a 21 x 13 page; each operand at an
    // offset from it, or on a page of its own (none), or missing (colour).
    struct Offset {
        std::int32_t dx, dy;
    };
    const Offset offsets[] = {{0, 0},  {-1, 0}, {1, 0},  {0, -1}, {0, 1},  {-1, -1}, {1, 1},  {-3, 2},
                              {3, -2}, {-4, 0}, {4, 0},  {0, -3}, {2, 3},  {-4, -3}, {8, 0},  {0, 5}};
    const tvx::PageRect r{4, 3, 9, 5};
    const std::uint32_t colour = 0x00A1B2C3u;
    std::uint32_t seed = 1;
    for (std::uint32_t code : {0xCCu, 0xF0u, 0x66u, 0xB8u, 0x96u, 0x1Du}) {
        for (const Offset& so : offsets) {
            for (const Offset& po : {Offset{0, 0}, Offset{-1, 1}, Offset{2, -1}, Offset{0, -2}, Offset{-2, 0}}) {
                for (int kinds = 0; kinds < 3; ++kinds) {
                    SCOPED_TRACE(testing::Message() << "code " << code << " source " << so.dx << "," << so.dy
                                                    << " pattern " << po.dx << "," << po.dy << " kinds " << kinds);
                    auto page = RandomPage(tvx::kRgb24, 21, 13, seed++);
                    auto other = RandomPage(tvx::kRgb24, 21, 13, seed++);
                    // kinds 0: both on the page; 1: the pattern on another
                    // page; 2: no pattern.
                    const Page* pattern = kinds == 0 ? page.get() : kinds == 1 ? other.get() : nullptr;
                    const auto before = Copy(*page);
                    const auto otherBefore = Copy(*other);
                    const Page* patternBefore = kinds == 0 ? before.get() : kinds == 1 ? otherBefore.get() : nullptr;
                    const tvx::RopOperand source{page.get(), r.x + so.dx, r.y + so.dy};
                    const tvx::RopOperand pat{pattern, r.x + po.dx, r.y + po.dy};
                    ASSERT_EQ(tvx::kOk, tvx::CombineRgb24(page.get(), r, source, pat, tvx::TableColour(colour), code,
                                                          &geomtest::GoOn, nullptr));
                    ASSERT_EQ(Expected(*before, r, before.get(), source.x, source.y, patternBefore, pat.x, pat.y,
                                       colour, code, 5, false),
                              Pixels(*page));
                    ASSERT_EQ(Pixels(*otherBefore), Pixels(*other));
                }
            }
        }
    }
}

TEST(CombineRgb24, RowsAreReportedAndACancelledCombinationKeepsTheRowsDone) {
    // The source one row above the rectangle makes the rows go bottom up,
    // one row below top down.
    const tvx::PageRect r{1, 2, 6, 5};
    for (std::int32_t dy : {1, -1}) {
        for (std::size_t refuseAt : {2u, 4u, 6u, 0u}) {
            SCOPED_TRACE(testing::Message() << "dy " << dy << " refuse at " << refuseAt);
            auto page = RandomPage(tvx::kRgb24, 9, 9, 40 + dy);
            const auto before = Copy(*page);
            tvxtest::ProgressLog log;
            log.refuseAt = refuseAt;
            const tvx::RopOperand source{page.get(), r.x, r.y + dy};
            const tvx::ResultCode result = tvx::CombineRgb24(page.get(), r, source, tvx::RopOperand{},
                                                             tvx::TableColour(0), 0x66, &tvxtest::ProgressLog::Call,
                                                             &log);
            // Call 1 starts the stage; call k + 1 reports row k.
            const std::uint32_t rows = refuseAt == 0 ? 5 : static_cast<std::uint32_t>(refuseAt - 1);
            EXPECT_EQ(refuseAt == 0 ? tvx::kOk : tvx::Cancelled, result);
            std::vector<std::pair<std::int32_t, std::uint32_t>> calls{{1, 5}};
            for (std::uint32_t k = 1; k <= rows; ++k) calls.emplace_back(2, k);
            calls.emplace_back(3, rows);
            EXPECT_EQ(calls, log.calls);
            EXPECT_EQ(Expected(*before, r, before.get(), source.x, source.y, nullptr, 0, 0, 0, 0x66, rows, dy < 0),
                      Pixels(*page));
        }
    }
}

TEST(CombineRgb24, LargeRectanglesAreStreamedWithTheSameResult) {
    // More than 8 MiB of rectangle, one pixel in from the page's edges; the
    // source on a page of its own (streamed) and on the page itself (not).
    auto page = RandomPage(tvx::kRgb24, 2100, 1400, 11);
    auto source = RandomPage(tvx::kRgb24, 2100, 1400, 12);
    const tvx::PageRect r{1, 1, 2098, 1398};
    ASSERT_GE(static_cast<std::uint64_t>(r.width) * 3 * r.height, tvx::kStreamingBytes);
    const struct {
        std::uint32_t code;
        bool onThePage;
    } cases[] = {{0x33, false}, {0xF0, false}, {0x33, true}, {0x96, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << " " << c.onThePage);
        const auto before = Copy(*page);
        const Page* from = c.onThePage ? page.get() : source.get();
        const Page* fromBefore = c.onThePage ? before.get() : source.get();
        const std::uint32_t colour = 0x00C0FFEEu;
        ASSERT_EQ(tvx::kOk, tvx::CombineRgb24(page.get(), r, {from, 0, 0}, {}, tvx::TableColour(colour), c.code,
                                              &geomtest::GoOn, nullptr));
        std::size_t wrong = 0;
        for (std::int32_t y = 0; y < page->Height(); ++y)
            for (std::int32_t x = 0; x < page->Width(); ++x) {
                const bool inside = x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
                const std::uint32_t d = Rgb(*before, x, y);
                const std::uint32_t s = inside ? Rgb(*fromBefore, x - r.x, y - r.y) : 0;
                const std::uint32_t expected = !inside ? d : (TruthTable(c.code, d, colour, s) & 0xFFFFFFu);
                wrong += Rgb(*page, x, y) != expected;
            }
        EXPECT_EQ(0u, wrong);
    }
}

TEST(CombineRgb24, RefusesPagesThatAreNotRgb24AndReportsMemoryShortage) {
    auto page = RandomPage(tvx::kRgb24, 8, 6, 1);
    auto gray = RandomPage(tvx::kGray8, 8, 6, 2);
    const tvx::PageRect r{0, 0, 4, 4};
    const tvx::TableColour black(0);
    EXPECT_EQ(tvx::InvalidArgument,
              tvx::CombineRgb24(nullptr, r, {}, {}, black, 0xCC, &geomtest::GoOn, nullptr));
    EXPECT_EQ(tvx::Failed, tvx::CombineRgb24(gray.get(), r, {}, {}, black, 0xCC, &geomtest::GoOn, nullptr));
    EXPECT_EQ(tvx::Failed,
              tvx::CombineRgb24(page.get(), r, {gray.get(), 0, 0}, {}, black, 0xCC, &geomtest::GoOn, nullptr));
    EXPECT_EQ(tvx::Failed,
              tvx::CombineRgb24(page.get(), r, {}, {gray.get(), 0, 0}, black, 0xCC, &geomtest::GoOn, nullptr));

    // A source on the same rows to the left needs a row of room; a pattern
    // whose rows must go the other way than the source's, its rectangle.
    struct Case {
        const char* name;
        tvx::RopOperand source, pattern;
    };
    const tvx::PageRect inner{2, 2, 4, 3};
    const Case cases[] = {
        {"source to the left", {page.get(), 1, 2}, {}},
        {"pattern to the left", {}, {page.get(), 0, 2}},
        {"source below, pattern above", {page.get(), 2, 3}, {page.get(), 2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint32_t> before = Pixels(*page);
        tvxtest::ProgressLog log;
        tvx::MemFailAfter(0);
        const tvx::ResultCode result =
            tvx::CombineRgb24(page.get(), inner, c.source, c.pattern, black, 0x5A, &tvxtest::ProgressLog::Call, &log);
        tvx::MemFailAfter(-1);
        EXPECT_EQ(tvx::OutOfMemory, result);
        EXPECT_EQ(before, Pixels(*page));
        EXPECT_TRUE(log.calls.empty());
    }
}

}  // namespace
