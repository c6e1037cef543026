// TVX_Place, TVX_Tile and TVX_Fill as the library object runs them: random
// pages of every format compared with a model of the pictures they show,
// pages placed or tiled onto themselves, the clamps, the page walk of Fill,
// and pages that are refused.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "compose/place/place_kernels.h"
#include "frame/image_library.h"
#include "model/image.h"
#include "page_builders.h"

namespace {

using tvx::Library;
using tvx::Page;
using tvx::ResultCode;
using tvx::TableColour;
using tvxtest::Lcg;

// An image in the library; removed at the end.
class TestImage {
public:
    // The object holds only the handle; image and pages are looked up through it at every use.
    TestImage() : handle_(Library().CreateEmptyImage()) {}
    ~TestImage() { Library().RemoveImage(handle_); }
    // A copy would hold the same handle and remove the image a second time.
    TestImage(const TestImage&) = delete;
    TestImage& operator=(const TestImage&) = delete;
    tvx::ImageHandle handle() const { return handle_; }
    tvx::Image& image() const { return *tvx::HandleToImage(handle_); }
    Page& page(std::int32_t i) const { return *image().PageAt(i); }
    // The page is appended and its ownership passes to the image. The returned reference is to the
    // same object, so tests keep using it after adding further pages. EXPECT is used because
    // ASSERT cannot stand in a function that returns a value.
    Page& Add(std::unique_ptr<Page> page) {
        Page* raw = page.release();
        EXPECT_EQ(tvx::kOk, image().InsertPage(image().PageCount(), raw));
        return *raw;
    }

private:
    tvx::ImageHandle handle_;
};

// A page of the format with every byte random and a random colour table.
std::unique_ptr<Page> RandomPage(std::int32_t format, std::int32_t width, std::int32_t height, Lcg& rng) {
    // The page stays with the unique_ptr until TestImage::Add takes it, and a page passed straight
    // to a kernel is freed at the end of its test.
    std::unique_ptr<Page> page(new Page());
    tvxtest::Shape(*page, format, width, height);
    tvxtest::FillRandom(*page, rng);
    // Values inside braces are evaluated from left to right, so one seed gives the same table with
    // each compiler. The reserved byte is 0 in each entry.
    for (tvx::ColourEntry& e : page->colours)
        e = tvx::ColourEntry{static_cast<std::uint8_t>(rng.Next()), static_cast<std::uint8_t>(rng.Next()),
                             static_cast<std::uint8_t>(rng.Next()), 0};
    // The random table is replaced for grey pages, so that entry n is the grey n and the table
    // agrees with the pixel values.
    if (format == tvx::kGray8) tvx::FillGreyRamp(page->colours);
    page->header.clrUsed = format == tvx::kMono1 ? 2 : format == tvx::kRgb24 ? 0 : 256;
    return page;
}

// ---- The picture model ---------------------------------------------------

// What a page shows: one 0xRRGGBB colour per pixel, rows from the top.
struct Picture {
    std::int32_t width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    // Row by row: in a picture 5 wide, the pixel 3,2 is at 2 * 5 + 3 = 13. The cast comes before
    // the multiplication, so the product is not formed in 32-bit signed numbers.
    std::uint32_t& at(std::int32_t x, std::int32_t y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
    // The sizes are compared as well as the pixels, because 2 x 6 and 3 x 4 pictures hold equally
    // many.
    bool operator==(const Picture& o) const { return width == o.width && height == o.height && pixels == o.pixels; }
};

// Blue is the lowest byte: blue 0x30, green 0x20 and red 0x10 give 0x102030. The reserved byte is
// left out, so it plays no part when pictures are compared.
std::uint32_t EntryColour(const tvx::ColourEntry& e) { return e.blue | e.green << 8 | static_cast<std::uint32_t>(e.red) << 16; }

// Two pages of different formats give equal pictures when they show the same colours. That lets a
// test compare a page before and after its conversion to 24 bits. Fill bytes at the row ends are
// not read.
Picture PictureOf(const Page& page) {
    Picture p;
    p.width = page.Width();
    p.height = page.Height();
    p.pixels.resize(static_cast<std::size_t>(p.width) * p.height);
    for (std::int32_t y = 0; y < p.height; ++y) {
        const std::uint8_t* row = page.Row(y);
        for (std::int32_t x = 0; x < p.width; ++x) {
            std::uint32_t c = 0;
            switch (page.format) {
            // The leftmost pixel is the highest bit of its byte. Pixel 10 is in byte 1, shifted
            // down by 7 - 2 = 5.
            case tvx::kMono1: c = EntryColour(page.colours[(row[x / 8] >> (7 - x % 8)) & 1]); break;
            // The value is repeated in all three channels, 0x40 giving 0x404040, and the colour
            // table is not consulted.
            case tvx::kGray8: c = row[x] * 0x010101u; break;
            case tvx::kPalette8: c = EntryColour(page.colours[row[x]]); break;
            // The 24-bit format, with the bytes of a pixel in the order blue, green, red.
            default: c = row[3 * x] | row[3 * x + 1] << 8 | static_cast<std::uint32_t>(row[3 * x + 2]) << 16;
            }
            p.at(x, y) = c;
        }
    }
    return p;
}

// Sizes need the unsigned comparison and positions the signed one. A size of -1 becomes
// 4294967295, which loses against what the page has left and so means "up to the edge"; compared
// as signed it would win and copy nothing.
std::uint32_t UMin(std::uint32_t a, std::uint32_t b) { return a < b ? a : b; }
std::int32_t SMin(std::int32_t a, std::int32_t b) { return a < b ? a : b; }

// Place as defined: positions clamped to the last column and row of their
// page, sizes (unsigned) to what both pages hold from there.
void PlaceModel(Picture& to, const Picture& from, std::int32_t x, std::int32_t y, std::int32_t width,
                std::int32_t height, std::int32_t sx, std::int32_t sy) {
    // Positions are limited from above only, so callers must pass 0 or more. On a page 20 wide,
    // 0x7FFFFFFF becomes 19, and a placement past the edge still writes the last column.
    x = SMin(x, to.width - 1);
    y = SMin(y, to.height - 1);
    sx = SMin(sx, from.width - 1);
    sy = SMin(sy, from.height - 1);
    // The smallest of three widths. With x 15 on a page 20 wide, 5 columns are left there; a
    // source 12 wide read from column 4 has 8; so a requested -1 ends as 5. A requested 0 stays 0
    // and nothing is copied.
    const std::uint32_t w = UMin(UMin(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(to.width - x)),
                                 static_cast<std::uint32_t>(from.width - sx));
    const std::uint32_t h = UMin(UMin(static_cast<std::uint32_t>(height), static_cast<std::uint32_t>(to.height - y)),
                                 static_cast<std::uint32_t>(from.height - sy));
    Picture source = from;  // read as it was before the call
    for (std::uint32_t i = 0; i < h; ++i)
        for (std::uint32_t j = 0; j < w; ++j)
            to.at(x + static_cast<std::int32_t>(j), y + static_cast<std::int32_t>(i)) =
                source.at(sx + static_cast<std::int32_t>(j), sy + static_cast<std::int32_t>(i));
}

// The pattern starts at the clamped x,y with the source's top left pixel and repeats to the right
// and bottom edges. Pixels to the left of x or above y keep their colours.
void TileModel(Picture& to, const Picture& from, std::int32_t x, std::int32_t y) {
    x = SMin(x, to.width - 1);
    y = SMin(y, to.height - 1);
    // The source may show the destination itself, so it is copied before the first pixel is
    // written.
    Picture source = from;
    for (std::int32_t py = y; py < to.height; ++py)
        for (std::int32_t px = x; px < to.width; ++px)
            to.at(px, py) = source.at((px - x) % source.width, (py - y) % source.height);
}

// Sizes and positions around the pages' own: inside, at and beyond the
// edges, 0, and the values that wrap.
std::int32_t RandomPosition(Lcg& rng, std::int32_t size) {
    const std::int32_t choices[] = {0, size - 1, size, size + 3, 0x7FFFFFFF};
    // Half of the draws lie inside the page, the other half come from the list. No value is
    // negative, since the calls refuse those and the model does not handle them.
    return rng.Below(2) ? static_cast<std::int32_t>(rng.Below(static_cast<std::uint32_t>(size))) : choices[rng.Below(5)];
}
std::int32_t RandomSize(Lcg& rng) {
    // Read as unsigned, the negative entries and 0x80000000 are larger than any test page and end
    // as the rest of the page. The ordinary half runs from 0 to 24, slightly past the largest
    // width of 20.
    const std::int32_t choices[] = {-1, 0, 1, 0x7FFFFFFF, static_cast<std::int32_t>(0x80000000u), -100};
    return rng.Below(2) ? static_cast<std::int32_t>(rng.Below(25)) : choices[rng.Below(6)];
}

// The library calls take the handles and indexes, while the checks use the pointers. The pointers
// refer to pages owned by the two images and are valid as long as this object is.
struct Pages {
    TestImage destinationImage, otherImage;
    Page* destination = nullptr;
    Page* source = nullptr;
    tvx::ImageHandle sourceHandle = 0;
    std::int32_t destinationIndex = 0, sourceIndex = 0;
};

// Two pages in one image and one in another; the source is one of them,
// the destination itself included.
void MakePages(Pages& s, Lcg& rng) {
    // Widths run from 1 to 20 and heights from 1 to 12. With pages this small, clamping, narrow
    // rows and sources that repeat several times come up often.
    for (int i = 0; i < 2; ++i)
        s.destinationImage.Add(RandomPage(static_cast<std::int32_t>(rng.Below(4)), 1 + static_cast<std::int32_t>(rng.Below(20)),
                                          1 + static_cast<std::int32_t>(rng.Below(12)), rng));
    s.otherImage.Add(RandomPage(static_cast<std::int32_t>(rng.Below(4)), 1 + static_cast<std::int32_t>(rng.Below(20)),
                                1 + static_cast<std::int32_t>(rng.Below(12)), rng));
    s.destinationIndex = static_cast<std::int32_t>(rng.Below(2));
    s.destination = &s.destinationImage.page(s.destinationIndex);
    // 0 and 1 choose a page of the destination's image, 2 the page of the other image. One of the
    // first two is the destination, so about every third round works on a single page.
    const std::uint32_t pick = rng.Below(3);
    s.sourceHandle = pick == 2 ? s.otherImage.handle() : s.destinationImage.handle();
    s.sourceIndex = pick == 2 ? 0 : static_cast<std::int32_t>(pick);
    s.source = pick == 2 ? &s.otherImage.page(0) : &s.destinationImage.page(s.sourceIndex);
    // The name lets the tests check that converting the page keeps what else belongs to it.
    s.destination->SetName("destination");
}

// Short text for failure messages, the format number followed by the size, as in 2:8x4.
std::string Shape(const Page& page) {
    return std::to_string(page.format) + ":" + std::to_string(page.Width()) + "x" + std::to_string(page.Height());
}

TEST(PlaceCalls, RandomPagesOfEveryFormatMatchThePictureModel) {
    Lcg rng(82);
    for (int round = 0; round < 600; ++round) {
        Pages s;
        MakePages(s, rng);
        // When both are one page, the call changes its source as well, so the check for an
        // untouched source has to be left out below.
        const bool self = s.source == s.destination;
        const std::vector<std::uint8_t> sourceBefore = tvxtest::Snapshot(*s.source);
        Picture want = PictureOf(*s.destination);
        // Each draw is its own statement, so their order, and with it the whole sequence for the
        // seed, is fixed.
        const std::int32_t x = RandomPosition(rng, s.destination->Width());
        const std::int32_t y = RandomPosition(rng, s.destination->Height());
        const std::int32_t sx = RandomPosition(rng, s.source->Width());
        const std::int32_t sy = RandomPosition(rng, s.source->Height());
        const std::int32_t width = RandomSize(rng), height = RandomSize(rng);
        const std::string what = "round " + std::to_string(round) + ": " + Shape(*s.destination) + " from " +
                                 Shape(*s.source) + (self ? " (itself)" : "") + " at " + std::to_string(x) + "," +
                                 std::to_string(y) + " size " + std::to_string(width) + "x" + std::to_string(height) +
                                 " from " + std::to_string(sx) + "," + std::to_string(sy);
        // The model has to run before the library call: with a single page, the source picture
        // would already be changed afterwards.
        PlaceModel(want, PictureOf(*s.source), x, y, width, height, sx, sy);
        ASSERT_EQ(tvx::kOk, Library().Place(s.destinationImage.handle(), s.destinationIndex, x, y,
                                            static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                                            s.sourceHandle, s.sourceIndex, sx, sy))
            << what;
        // The destination ends as 24-bit whatever it was before, even when the size was 0 and no
        // pixel was placed.
        EXPECT_EQ(tvx::kRgb24, s.destination->format) << what;
        EXPECT_TRUE(want == PictureOf(*s.destination)) << what;
        EXPECT_STREQ("destination", s.destination->name) << what;
        if (!self) {
            // The snapshot holds header, table and fill bytes too, so a source that was converted
            // in place would be noticed even if it still showed the same picture.
            EXPECT_EQ(sourceBefore, tvxtest::Snapshot(*s.source)) << what;
        }
        // EXPECT failures do not end the test. Leaving here keeps one bad round from being
        // followed by hundreds of others.
        if (HasFailure()) return;
    }
}

TEST(TileCalls, RandomPagesOfEveryFormatMatchThePictureModel) {
    Lcg rng(83);
    for (int round = 0; round < 600; ++round) {
        Pages s;
        MakePages(s, rng);
        const bool self = s.source == s.destination;
        const std::vector<std::uint8_t> sourceBefore = tvxtest::Snapshot(*s.source);
        Picture want = PictureOf(*s.destination);
        const std::int32_t x = RandomPosition(rng, s.destination->Width());
        const std::int32_t y = RandomPosition(rng, s.destination->Height());
        const std::string what = "round " + std::to_string(round) + ": " + Shape(*s.destination) + " from " +
                                 Shape(*s.source) + (self ? " (itself)" : "") + " at " + std::to_string(x) + "," +
                                 std::to_string(y);
        // As with placing, the expected picture is formed before the call, since a page tiled onto
        // itself loses its old pixels.
        TileModel(want, PictureOf(*s.source), x, y);
        ASSERT_EQ(tvx::kOk,
                  Library().Tile(s.destinationImage.handle(), s.destinationIndex, x, y, s.sourceHandle, s.sourceIndex))
            << what;
        EXPECT_EQ(tvx::kRgb24, s.destination->format) << what;
        EXPECT_TRUE(want == PictureOf(*s.destination)) << what;
        if (!self) {
            // Tiling reads the source in whatever format it has and must leave every byte of it
            // alone, the format included.
            EXPECT_EQ(sourceBefore, tvxtest::Snapshot(*s.source)) << what;
        }
        if (HasFailure()) return;
    }
}

// The kernels copy into the pixels only: the bytes that fill each row up to
// its stride stay as they were.
TEST(PlaceKernels, RowFillBytesAreNotTouched) {
    Lcg rng(7);
    auto destination = RandomPage(tvx::kRgb24, 5, 6, rng);  // 15 bytes a row, stride 16
    auto source = RandomPage(tvx::kRgb24, 3, 2, rng);
    std::vector<std::uint8_t> fill;
    // Byte 15 is the one fill byte of each row. It is random from RandomPage, so a copy of whole
    // strides would very likely change it in some row.
    for (std::int32_t y = 0; y < 6; ++y) fill.push_back(destination->Row(y)[15]);
    ASSERT_EQ(tvx::kOk, tvx::TileRgb24(*destination, *source, 0, 0, &tvxtest::NoProgress, nullptr));
    // The page is moved down by one row within itself: rows 0 to 4 go to rows 1 to 5. The areas
    // overlap and span the full width, where copying whole strides would be tempting.
    ASSERT_EQ(tvx::kOk, tvx::PlaceRgb24(*destination, *destination, tvx::PlaceArguments{{0, 1, 5, 5}, 0, 0},
                                        &tvxtest::NoProgress, nullptr));
    for (std::int32_t y = 0; y < 6; ++y) EXPECT_EQ(fill[static_cast<std::size_t>(y)], destination->Row(y)[15]) << y;
}

// Copies of more than 8 MiB are streamed past the caches: rows of every
// alignment, and the tile's further rows read from its first ones.
TEST(PlaceKernels, LargeCopiesAreStreamedExactly) {
    Lcg rng(8);
    // The row needs 4503 bytes and the source's stride is 4500, so the rows of the two pages shift
    // against each other from one to the next.
    auto destination = RandomPage(tvx::kRgb24, 1501, 1900, rng);  // stride 4504
    auto source = RandomPage(tvx::kRgb24, 1500, 1899, rng);
    auto tile = RandomPage(tvx::kRgb24, 97, 61, rng);
    Picture want = PictureOf(*destination);
    // The model is asked for 1900 rows and clamps them to the source's 1899, while the kernel
    // below is given the clamped size. 1500 x 1899 x 3 is 8,545,500 bytes, just above the
    // 8,388,608 of 8 MiB.
    PlaceModel(want, PictureOf(*source), 1, 0, 1500, 1900, 0, 0);
    ASSERT_EQ(tvx::kOk, tvx::PlaceRgb24(*destination, *source, tvx::PlaceArguments{{1, 0, 1500, 1899}, 0, 0},
                                        &tvxtest::NoProgress, nullptr));
    EXPECT_TRUE(want == PictureOf(*destination)) << "place";
    // want still holds the result of the placement, so the three columns and two rows outside the
    // tiled area are checked against it. The tiled area, 1498 x 1898 pixels, is 8,529,612 bytes
    // and again above the limit.
    TileModel(want, PictureOf(*tile), 3, 2);
    ASSERT_EQ(tvx::kOk, tvx::TileRgb24(*destination, *tile, 3, 2, &tvxtest::NoProgress, nullptr));
    EXPECT_TRUE(want == PictureOf(*destination)) << "tile";
}

// ---- Refused pages -------------------------------------------------------

TEST(PlaceCalls, PagesInUseOrWithoutPixelsAreRefusedBeforeAnythingChanges) {
    struct Case {
        const char* name;
        bool destinationInUse, sourceInUse, sourceEmpty;
        ResultCode code;
    };
    // The last case has both troubles and expects PageInUse: the destination's open context is
    // reported ahead of the source's lack of pixels.
    const Case cases[] = {
        {"destination in use", true, false, false, tvx::PageInUse},
        {"source in use", false, true, false, tvx::PageInUse},
        {"source without pixels", false, false, true, tvx::Failed},
        {"destination in use, source without pixels", true, false, true, tvx::PageInUse},
    };
    Lcg rng(5);
    // Its address serves as a non-null device context; the value is not used.
    int dummy = 0;
    for (const Case& c : cases) {
        for (int tile = 0; tile < 2; ++tile) {
            SCOPED_TRACE(std::string(c.name) + (tile ? ", tile" : ", place"));
            TestImage image;
            Page& destination = image.Add(RandomPage(tvx::kPalette8, 6, 4, rng));
            Page& source = c.sourceEmpty ? image.Add(std::unique_ptr<Page>(new Page()))
                                         : image.Add(RandomPage(tvx::kGray8, 3, 3, rng));
            destination.dc = c.destinationInUse ? &dummy : nullptr;
            source.dc = c.sourceInUse ? &dummy : nullptr;
            const std::vector<std::uint8_t> before = tvxtest::Snapshot(destination);
            // Position 1,1 and size 2 x 2 fit both pages that have pixels, so only the state of
            // the pages can cause the refusal.
            const ResultCode result = tile ? Library().Tile(image.handle(), 0, 1, 1, image.handle(), 1)
                                           : Library().Place(image.handle(), 0, 1, 1, 2, 2, image.handle(), 1, 0, 0);
            // Both contexts are taken back before the checks, so the image is removed without them
            // at the end of the round.
            destination.dc = source.dc = nullptr;
            EXPECT_EQ(c.code, result);
            // Place and Tile turn a palette destination into 24 bits when they succeed. Still
            // finding the palette format shows that both pages are checked before that conversion.
            EXPECT_EQ(tvx::kPalette8, destination.format) << "not converted";
            EXPECT_EQ(before, tvxtest::Snapshot(destination));
        }
    }
}

TEST(PlaceCalls, NegativePositionsAreRefused) {
    Lcg rng(6);
    TestImage image;
    Page& page = image.Add(RandomPage(tvx::kPalette8, 6, 4, rng));
    struct Args {
        std::int32_t x, y, sx, sy;
    };
    // One argument is negative at a time. Positions beyond the far edge are clamped, but those
    // below 0 are refused.
    for (const Args& a : {Args{-1, 0, 0, 0}, Args{0, -1, 0, 0}, Args{0, 0, -1, 0}, Args{0, 0, 0, -1}})
        EXPECT_EQ(tvx::InvalidArgument, Library().Place(image.handle(), 0, a.x, a.y, 2, 2, image.handle(), 0, a.sx, a.sy));
    EXPECT_EQ(tvx::InvalidArgument, Library().Tile(image.handle(), 0, -1, 0, image.handle(), 0));
    EXPECT_EQ(tvx::InvalidArgument, Library().Tile(image.handle(), 0, 0, -1, image.handle(), 0));
    EXPECT_EQ(tvx::kPalette8, page.format);
}

TEST(PlaceCalls, ConversionsWithoutMemoryFailAndAConvertedDestinationStays) {
    Lcg rng(9);
    TestImage image;
    Page& destination = image.Add(RandomPage(tvx::kPalette8, 6, 4, rng));
    Page& source = image.Add(RandomPage(tvx::kGray8, 3, 3, rng));
    const std::vector<std::uint8_t> sourceBefore = tvxtest::Snapshot(source);
    const Picture shown = PictureOf(destination);
    // Count the blocks a successful call allocates, then fail each in turn.
    int blocks = 0;
    for (;; ++blocks) {
        // Ends the loop if the call should fail however many allocations it is granted.
        ASSERT_LT(blocks, 50);
        // Each round needs new pages, because a failed call may already have converted the
        // destination and the next one would then allocate fewer blocks. The sizes and formats
        // match the outer image, so the count holds for it too.
        TestImage copy;
        Page& d = copy.Add(RandomPage(tvx::kPalette8, 6, 4, rng));
        copy.Add(RandomPage(tvx::kGray8, 3, 3, rng));
        // The first blocks allocations succeed and the next one fails. The loop therefore ends
        // with blocks equal to the number a complete call makes.
        tvx::MemFailAfter(blocks);
        const ResultCode result = Library().Place(copy.handle(), 0, 0, 0, 3, 3, copy.handle(), 1, 0, 0);
        // The failing is switched off at once, as the pages of the next round need memory and
        // tvxtest::Shape aborts without it.
        tvx::MemFailAfter(-1);
        if (result == tvx::kOk) break;
        EXPECT_EQ(tvx::OutOfMemory, result) << "block " << blocks;
        // Which of the two it is depends on whether the failure came before or after the
        // destination was converted.
        EXPECT_TRUE(d.format == tvx::kPalette8 || d.format == tvx::kRgb24) << "block " << blocks;
    }
    EXPECT_GE(blocks, 3) << "scratch page, destination pixels, source pixels";
    // The source conversion failing leaves the destination converted.
    tvx::MemFailAfter(blocks - 1);
    EXPECT_EQ(tvx::OutOfMemory, Library().Place(image.handle(), 0, 0, 0, 3, 3, image.handle(), 1, 0, 0));
    tvx::MemFailAfter(-1);
    EXPECT_EQ(tvx::kRgb24, destination.format);
    EXPECT_TRUE(shown == PictureOf(destination)) << "converted, nothing placed";
    EXPECT_EQ(sourceBefore, tvxtest::Snapshot(source));
}

// ---- Fill ------------------------------------------------------------------

TEST(FillCalls, EveryPageFromTheLastToTheFirstEachClampedByItsOwnSize) {
    Lcg rng(11);
    TestImage image;
    Page& first = image.Add(RandomPage(tvx::kRgb24, 8, 4, rng));
    image.Add(std::unique_ptr<Page>(new Page()));  // holds no pixels: the walk stops here
    Page& third = image.Add(RandomPage(tvx::kRgb24, 3, 3, rng));
    Page& fourth = image.Add(RandomPage(tvx::kGray8, 10, 2, rng));
    const Picture firstBefore = PictureOf(first);
    Picture thirdWant = PictureOf(third), fourthWant = PictureOf(fourth);
    // The fill asks for x 4, y 1 and 100 x 100. On this 3 x 3 page x is clamped to 2, leaving one
    // column, and rows 1 and 2 remain.
    for (std::int32_t y = 1; y < 3; ++y) thirdWant.at(2, y) = 0x404040;  // x 4 -> 2, width 1
    // On the 10 x 2 page the same request leaves columns 4 to 9 of row 1. The colour has equal
    // channels, so the grey page can show it exactly.
    for (std::int32_t x = 4; x < 10; ++x) fourthWant.at(x, 1) = 0x404040;
    // The answer is Failed although two pages have been filled; pages done before the walk stops
    // are not put back.
    EXPECT_EQ(tvx::Failed, Library().Fill(image.handle(), -1, 4, 1, 100, 100, TableColour(0x404040)));
    EXPECT_TRUE(thirdWant == PictureOf(third));
    EXPECT_TRUE(fourthWant == PictureOf(fourth));
    EXPECT_TRUE(firstBefore == PictureOf(first)) << "after the page that stopped the walk";
}

TEST(FillCalls, FillsThatCoverThePageAfterClampingResetTheTable) {
    Lcg rng(12);
    for (std::int32_t format : {tvx::kMono1, tvx::kPalette8}) {
        TestImage image;
        Page& page = image.Add(RandomPage(format, 9, 5, rng));
        // RandomPage sets this byte to 0, so a value of its own is needed to see whether the fill
        // writes it.
        page.colours[0].reserved = 0x5A;
        // The height is clamped to 5, so the fill covers the whole page, though the request does
        // not match its size. The table is then cut to one entry, and all pixels become index 0.
        // The 0xFF in the top byte of the colour does not reach the entry.
        ASSERT_EQ(tvx::kOk, Library().Fill(image.handle(), 0, 0, 0, 9, 0x7FFFFFFF, TableColour(0xFF102030u)));
        EXPECT_EQ(format, page.format);
        EXPECT_EQ(1u, page.header.clrUsed);
        EXPECT_EQ(0x102030u, EntryColour(page.colours[0]));
        EXPECT_EQ(0x5A, page.colours[0].reserved) << "the entry's reserved byte stays";
        // imageSize takes in the fill bytes, so these are zero as well and not only the pixels.
        for (std::int32_t i = 0; i < page.imageSize; ++i) ASSERT_EQ(0, page.bits[i]) << i;
    }
}

TEST(FillCalls, RefusedArgumentsAndPagesThatAreNotFilled) {
    Lcg rng(13);
    TestImage empty;
    // With no page to walk, the call fails even though its arguments are valid.
    EXPECT_EQ(tvx::Failed, Library().Fill(empty.handle(), -1, 0, 0, 1, 1, TableColour(0)));

    TestImage image;
    Page& page = image.Add(RandomPage(tvx::kRgb24, 4, 4, rng));
    const std::vector<std::uint8_t> before = tvxtest::Snapshot(page);
    struct Rect {
        std::int32_t x, y, width, height;
    };
    // Width and height must be above 0 here, unlike in Place, which accepts 0 and takes negative
    // sizes as very large ones. Each rectangle is tried on the single page and on the walk over
    // all pages.
    for (const Rect& r : {Rect{-1, 0, 1, 1}, Rect{0, -1, 1, 1}, Rect{0, 0, 0, 1}, Rect{0, 0, 1, 0}, Rect{0, 0, -1, 5}})
        for (std::int32_t index : {0, -1})
            EXPECT_EQ(tvx::InvalidArgument, Library().Fill(image.handle(), index, r.x, r.y, r.width, r.height, TableColour(0)));
    EXPECT_EQ(before, tvxtest::Snapshot(page));

    // A page with an open device context is skipped; with no other page the
    // call fails.
    int dummy = 0;
    page.dc = &dummy;
    const ResultCode result = Library().Fill(image.handle(), -1, 0, 0, 2, 2, TableColour(0));
    // The context is taken back before the result is checked, so the image does not go away with a
    // local address in its page.
    page.dc = nullptr;
    EXPECT_EQ(tvx::Failed, result);
    EXPECT_EQ(before, tvxtest::Snapshot(page));
}

}  // namespace
