// The three-level colour map: indices, the index-255 rule, limits, pools and
// the grey order.
#include <gtest/gtest.h>

#include <memory>

#include "colour/colour_index_map.h"

namespace {

using tvx::ColorIndexMap;

// A map of its own for each test, as a concurrent conversion would get one.
struct MapFixture : ::testing::Test {
    void SetUp() override {
        map = new ColorIndexMap;
        ASSERT_NE(nullptr, map);
        map->Initialize();
        map->Reset(256);
    }
    void TearDown() override { delete map; }
    ColorIndexMap* map = nullptr;
};

std::uint32_t Word(std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
    return red | green << 8 | blue << 16;
}

TEST_F(MapFixture, KnownColoursKeepTheirIndexAndOnlyThreeBytesCount) {
    EXPECT_EQ(0u, map->Add(Word(1, 2, 3)));
    EXPECT_EQ(1u, map->Add(Word(3, 2, 1)));
    EXPECT_EQ(2u, map->Add(Word(1, 2, 4)));  // shares the first two levels
    EXPECT_EQ(0u, map->Add(Word(1, 2, 3) | 0xAB000000u));
    EXPECT_EQ(3u, map->Count());
    EXPECT_EQ(1u, map->IndexOf(Word(3, 2, 1)));
    EXPECT_EQ(2u, map->IndexOf(Word(1, 2, 4)));
    map->Reset(256);
    EXPECT_EQ(0u, map->Count());
    EXPECT_EQ(0u, map->Add(Word(1, 2, 4)));  // forgotten: new again
}

TEST_F(MapFixture, IndexTwoHundredFiftyFiveIsFoundAgainAndAFullMapAnswersTheLimit) {
    for (std::uint32_t i = 0; i < 256; ++i) ASSERT_EQ(i, map->Add(Word(i, 255 - i, i / 2)));
    // Index 255 is stored as the empty mark; the list tells it apart.
    EXPECT_EQ(255u, map->Add(Word(255, 0, 127)));
    EXPECT_EQ(255u, map->IndexOf(Word(255, 0, 127)));
    EXPECT_EQ(256u, map->Add(Word(7, 7, 7)));  // a 257th colour
    EXPECT_EQ(256u, map->Count());
    for (std::uint32_t i = 0; i < 256; ++i) EXPECT_EQ(i, map->IndexOf(Word(i, 255 - i, i / 2)));
}

TEST_F(MapFixture, ALowerLimitStopsNewColoursOnly) {
    map->Reset(3);
    EXPECT_EQ(3u, map->Limit());
    for (std::uint32_t i = 0; i < 3; ++i) EXPECT_EQ(i, map->Add(Word(i, 0, 0)));
    EXPECT_EQ(3u, map->Add(Word(9, 0, 0)));
    EXPECT_EQ(1u, map->Add(Word(1, 0, 0)));
    map->Reset(100000);
    EXPECT_EQ(256u, map->Limit());
}

TEST_F(MapFixture, ExhaustedTablePoolsAnswerTheLimit) {
    // 256 colours with 256 different first bytes and (first, second) pairs
    // use every level-2 and level-3 table.
    for (std::uint32_t i = 0; i < 256; ++i) ASSERT_EQ(i, map->Add(Word(i, i, i)));
    EXPECT_EQ(256u, map->Add(Word(0, 1, 0)));
    EXPECT_EQ(17u, map->Add(Word(17, 17, 17)));
    // After a reset the pools serve again.
    map->Reset(256);
    for (std::uint32_t i = 0; i < 256; ++i) ASSERT_EQ(i, map->Add(Word(i, 255 - i, 3)));
}

TEST_F(MapFixture, SortByGrayIsASelectionSortThatSwaps) {
    // Greys 2, 1, 2, 1 (red weighs 306, blue 117). A stable sort would give
    // B D A C; the selection sort swaps A away and gives B D C A.
    const std::uint32_t a = Word(10, 0, 0), b = Word(4, 0, 0), c = Word(0, 0, 20), d = Word(0, 0, 10);
    for (std::uint32_t colour : {a, b, c, d}) map->Add(colour);
    map->SortByGray();
    EXPECT_EQ(b, map->ColourAt(0));
    EXPECT_EQ(d, map->ColourAt(1));
    EXPECT_EQ(c, map->ColourAt(2));
    EXPECT_EQ(a, map->ColourAt(3));
    EXPECT_EQ(0u, map->IndexOf(b));
    EXPECT_EQ(1u, map->IndexOf(d));
    EXPECT_EQ(2u, map->IndexOf(c));
    EXPECT_EQ(3u, map->IndexOf(a));
    EXPECT_EQ(3u, map->Add(a));  // the map stays consistent for further use
}

TEST_F(MapFixture, SortedIndexTwoHundredFiftyFiveIsFound) {
    // Entered lightest first: the sort moves it to 255 and its slot holds the
    // empty mark.
    map->Add(Word(255, 255, 255));
    for (std::uint32_t i = 1; i < 256; ++i) map->Add(Word(i - 1, i - 1, 0));
    map->SortByGray();
    EXPECT_EQ(255u, map->IndexOf(Word(255, 255, 255)));
    EXPECT_EQ(255u, map->Add(Word(255, 255, 255)));
    EXPECT_EQ(0u, map->IndexOf(Word(0, 0, 0)));
}

}  // namespace
