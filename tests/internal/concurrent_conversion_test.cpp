// Conversions that need the colour map, run at the same time on two threads,
// must not disturb each other.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "colour/colour_index_map.h"
#include "colour/convert/convert_page.h"
#include "page_builders.h"

namespace {

using namespace tvx;

// An Rgb24 page whose pixels take `colours` different random colours.
void MakeColourPage(Page& page, std::int32_t width, std::int32_t height, std::uint32_t colours, std::uint32_t seed) {
    tvxtest::Lcg rng(seed);
    tvxtest::Shape(page, kRgb24, width, height);
    // Random draws may repeat, so `colours` is an upper limit; the callers stay at 200 or below,
    // which keeps every page within the 256 entries of a Palette8 table.
    std::vector<std::uint32_t> set(colours);
    for (auto& c : set) c = rng.Next() & 0xFFFFFFu;
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x) {
            const std::uint32_t c = set[rng.Below(colours)];
            std::uint8_t* p = page.Row(y) + 3 * x;
            p[0] = static_cast<std::uint8_t>(c);
            p[1] = static_cast<std::uint8_t>(c >> 8);
            p[2] = static_cast<std::uint8_t>(c >> 16);
        }
}

// The comparison stops at the first difference, so the pixel bytes are compared only once both
// pages are known to have the same imageSize. Names and text fields are left out.
bool SameResult(const Page& a, const Page& b) {
    return a.format == b.format && a.imageSize == b.imageSize && a.header.clrUsed == b.header.clrUsed &&
           std::memcmp(a.colours, b.colours, sizeof a.colours) == 0 &&
           std::memcmp(a.bits, b.bits, static_cast<std::size_t>(a.imageSize)) == 0;
}

TEST(ConcurrentConversion, TwoThreadsConvertDifferentPagesToPalette8) {
    Page pages[2], expected[2];
    MakeColourPage(pages[0], 301, 97, 200, 11);
    MakeColourPage(pages[1], 256, 131, 150, 12);
    // The reference results are made on one thread before the workers start, so any later
    // difference comes from running side by side.
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(kOk, ConvertPage(pages[i], expected[i], kPalette8, &tvxtest::NoProgress, nullptr));

    std::atomic<int> ready{0};
    // Each thread writes only its own element, and the main thread reads both after the joins, so
    // plain ints are enough here.
    int wrong[2] = {0, 0};
    auto work = [&](int i) {
        ready.fetch_add(1);
        // Each thread spins until the other has arrived too. Without this the first could finish
        // many of its 40 rounds before the second had started.
        while (ready.load() < 2) {
        }
        for (int round = 0; round < 40; ++round) {
            Page result;
            if (ConvertPage(pages[i], result, kPalette8, &tvxtest::NoProgress, nullptr) != kOk ||
                !SameResult(result, expected[i]))
                ++wrong[i];
        }
    };
    std::thread first(work, 0), second(work, 1);
    first.join();
    second.join();
    EXPECT_EQ(0, wrong[0]);
    EXPECT_EQ(0, wrong[1]);
}

TEST(ConcurrentConversion, AConversionWhileTheLibraryMapIsHeldUsesItsOwn) {
    Page source, reference;
    MakeColourPage(source, 40, 30, 90, 5);
    ASSERT_EQ(kOk, ConvertPage(source, reference, kPalette8, &tvxtest::NoProgress, nullptr));
    {
        ColorIndexMapLease held;  // as a conversion on another thread would hold it
        ASSERT_TRUE(held.HoldsLibraryMap());
        // These two entries are the marker checked at the end: after the conversion the count must
        // still be 2 and 0x040506 must still have index 1.
        held.Map()->Reset(256);
        held.Map()->Add(0x010203u);
        held.Map()->Add(0x040506u);
        {
            ColorIndexMapLease other;
            EXPECT_FALSE(other.HoldsLibraryMap());
            ASSERT_NE(nullptr, other.Map());
            EXPECT_NE(held.Map(), other.Map());
        }
        Page result;
        ASSERT_EQ(kOk, ConvertPage(source, result, kPalette8, &tvxtest::NoProgress, nullptr));
        EXPECT_TRUE(SameResult(result, reference));
        // The held map saw nothing of that conversion.
        EXPECT_EQ(2u, held.Map()->Count());
        EXPECT_EQ(1u, held.Map()->IndexOf(0x040506u));
    }
    // The first lease ended with its block, so the library map can be taken again.
    ColorIndexMapLease again;
    EXPECT_TRUE(again.HoldsLibraryMap());
}

TEST(ConcurrentConversion, NoMemoryForAMapOfItsOwn) {
    Page source, result;
    MakeColourPage(source, 8, 8, 5, 6);
    // Holding the library map forces the conversion to allocate one, and that is the allocation
    // meant to fail.
    ColorIndexMapLease held;
    MemFailAfter(0);
    const ResultCode code = ConvertPage(source, result, kPalette8, &tvxtest::NoProgress, nullptr);
    // The allocation limit is lifted before the checks, so a failing check cannot leave it in
    // force for later tests.
    MemFailAfter(-1);
    EXPECT_EQ(OutOfMemory, code);
    EXPECT_EQ(kNoPixels, result.format);
}

}  // namespace
