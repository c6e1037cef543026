// The scanning module's picture handler from inside: hostile headers refused
// without reading past the bytes they describe (each picture lies in a block
// of exactly its own size), the page a picture gives, its resolution, and
// the checks of the image and position.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <vector>

#include "../support/bmp_builder.h"
#include "frame/image_library.h"
#include "model/image.h"
#include "model/text_field_list.h"
#include "scan/scanning.h"

namespace {

using namespace tvx;
using Bytes = std::vector<std::uint8_t>;

// The packed DIB of a BMP file: the file without its 14-byte file header.
Bytes PackedDib(const tvxtest::BmpRecipe& recipe) {
    // With the file header gone, offsets count from the start of the picture header: its size lies
    // at 0, the width at 4 and the height at 8. The tests below patch fields at these offsets.
    const Bytes file = tvxtest::BuildBmp(recipe);
    return Bytes(file.begin() + 14, file.end());
}

// A 2 x 2 24-bit picture.
tvxtest::BmpRecipe SmallPicture() {
    tvxtest::BmpRecipe recipe;
    recipe.width = 2;
    recipe.height = 2;
    recipe.bitCount = 24;
    // Two pixels of 3 bytes make 6, padded to 8 for a row; two rows make the 16 bytes.
    recipe.pixels = Bytes(16, 0x5A);
    return recipe;
}

// An image of the library for the test's length.
class ScanImage {
public:
    ScanImage() : handle_(Library().CreateEmptyImage()) {}
    ~ScanImage() { Library().RemoveImage(handle_); }
    ImageHandle Handle() const { return handle_; }
    Image& Record() const { return *HandleToImage(handle_); }
    // Hands the bytes to the handler in a block of exactly their size.
    ResultCode Deliver(const Bytes& dib, std::int32_t position = -1) const {
        // A vector may have spare capacity behind its data, which would hide a read past the end
        // from a memory checker; an array of the exact size does not. The block is freed on
        // return, so a page that was added must hold its own copy of the pixels.
        std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[dib.size()]);
        std::memcpy(block.get(), dib.data(), dib.size());
        return ScanHandler(&Library(), handle_, position, block.get());
    }

private:
    ImageHandle handle_;
};

TEST(ScanHandler, RefusesHostileHeadersWithoutAddingAPage) {
    struct Case {
        const char* name;
        // InvalidArgument stands for fields that are out of range or contradict each other,
        // OutOfMemory for bit depths and compressions that give no page, and also for a null
        // block.
        ResultCode expected;
        Bytes dib;
    };
    // Changes the recipe before the picture is built, so that the palette and pixels a case names
    // are really present and the header field alone is at fault.
    auto picture = [](auto change) {
        tvxtest::BmpRecipe recipe = SmallPicture();
        change(recipe);
        return PackedDib(recipe);
    };
    // A header that claims what its block does not hold.
    auto claiming = [](std::uint32_t at, std::uint32_t value, std::size_t keep = 40) {
        // Overwrites one 32-bit header field of a sound picture and then cuts the block, by
        // default to the 40 bytes of the header. Any read of a palette or pixels on the strength
        // of the claim would leave the block.
        Bytes dib = PackedDib(SmallPicture());
        tvxtest::PutU32(dib, at, value);
        dib.resize(keep);
        return dib;
    };
    const Case cases[] = {
        {"width 0", InvalidArgument, picture([](auto& r) { r.width = 0; })},
        {"negative width", InvalidArgument, picture([](auto& r) { r.width = -2; })},
        {"height -2^31", InvalidArgument, claiming(8, 0x80000000u)},
        {"257 colours in use", InvalidArgument,
         picture([](auto& r) {
             // An 8-bit index reaches 256 entries at most, so 257 is one too many. The pixels are
             // 2 bytes a row padded to 4, for two rows.
             r.bitCount = 8;
             r.coloursUsed = 257;
             r.palette = tvxtest::TestPalette(257);
             r.pixels = Bytes(8, 0);
         })},
        {"a 24-bit picture with 300 colours", InvalidArgument, claiming(32, 300)},
        {"1 bit with 3 colours", InvalidArgument,
         picture([](auto& r) {
             // One bit can name two colours, so a count of 3 contradicts the depth.
             r.bitCount = 1;
             r.coloursUsed = 3;
             r.palette = tvxtest::TestPalette(3);
             r.pixels = Bytes(8, 0);
         })},
        {"a 12-byte header", InvalidArgument, Bytes{12, 0, 0, 0, 2, 0, 2, 0, 1, 0, 24, 0}},
        {"a header of 4 GiB", InvalidArgument, claiming(0, 0xFFFFFFF0u)},
        {"a row beyond 32 bits", InvalidArgument, claiming(4, 0x7FFFFFFFu)},
        {"rows beyond 32 bits", InvalidArgument,
         [&] {
             // Each dimension passes by itself, but a row takes 40000 x 3 = 120000 bytes and 40000
             // rows take 4800000000, more than 32 bits can hold.
             Bytes dib = claiming(4, 40000u);
             tvxtest::PutU32(dib, 8, 40000u);
             return dib;
         }()},
        {"a run-length stream of unknown size", InvalidArgument,
         picture([](auto& r) {
             // The stream itself is well formed: a run of two pixels, an end of line, another run
             // of two and the end of the picture.
             r.bitCount = 8;
             r.compression = 1;
             r.coloursUsed = 2;
             r.palette = tvxtest::TestPalette(2);
             r.pixels = {2, 1, 0, 0, 2, 0, 0, 1};
         })},
        {"2 bits", OutOfMemory, picture([](auto& r) { r.bitCount = 2; })},
        {"24 bits with bit fields", OutOfMemory, picture([](auto& r) { r.compression = 3; })},
        {"JPEG inside", OutOfMemory, picture([](auto& r) { r.compression = 4; })},
    };
    // All cases share one image, so a page left behind by any refusal shows up in the count after
    // it.
    ScanImage image;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, image.Deliver(c.dib));
        EXPECT_EQ(0, image.Record().PageCount());
    }
    EXPECT_EQ(OutOfMemory, ScanHandler(&Library(), image.Handle(), -1, nullptr));
    // The same block is taken once the header is sound.
    EXPECT_EQ(kOk, image.Deliver(PackedDib(SmallPicture())));
    EXPECT_EQ(1, image.Record().PageCount());
}

TEST(ScanHandler, FourBitPictureWithoutColourCountGivesSixteenColoursInUse) {
    tvxtest::BmpRecipe recipe;
    recipe.width = 3;
    recipe.height = 1;
    recipe.bitCount = 4;
    recipe.palette = tvxtest::TestPalette(16);
    // Each pixel is half a byte, the high half first: 0, 15, 7 and an unused half, then padding to
    // 4 bytes.
    recipe.pixels = {0x0F, 0x70, 0, 0};
    ScanImage image;
    ASSERT_EQ(kOk, image.Deliver(PackedDib(recipe)));
    const Page& page = *image.Record().PageAt(0);
    EXPECT_EQ(kPalette8, page.format);
    // The recipe sets no colour count, which for 4 bits means the full 2^4 = 16. The 64 bytes
    // compared next are those 16 entries of 4 bytes.
    EXPECT_EQ(16u, page.header.clrUsed);
    EXPECT_EQ(0, std::memcmp(page.colours, recipe.palette.data(), 64));
    // The page holds one whole byte for each pixel, so the halves must have been spread out.
    EXPECT_EQ((Bytes{0, 15, 7}), Bytes(page.Row(0), page.Row(0) + 3));
}

TEST(ScanHandler, ResolutionComesFromThePixelsPerMetre) {
    struct Case {
        std::int32_t perMetreX, perMetreY;
        std::int64_t dpiX, dpiY;  // -1: no field
    };
    // Dots per inch are pixels per metre x 0.0254, rounded to the nearest: 11811 gives 299.9994
    // and so 300, where cutting off would give 299. If the horizontal value is zero or negative,
    // neither field is set, even though the vertical one is usable.
    const Case cases[] = {{11811, 11811, 300, 300}, {23622, 11811, 600, 300}, {2835, 2835, 72, 72},
                          {0, 11811, -1, -1},       {-5, 3937, -1, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.perMetreX);
        Bytes dib = PackedDib(SmallPicture());
        // The header keeps pixels per metre at offset 24 for the horizontal direction and at 28
        // for the vertical.
        tvxtest::PutU32(dib, 24, static_cast<std::uint32_t>(c.perMetreX));
        tvxtest::PutU32(dib, 28, static_cast<std::uint32_t>(c.perMetreY));
        ScanImage image;
        ASSERT_EQ(kOk, image.Deliver(dib));
        const Page& page = *image.Record().PageAt(0);
        const TextField* x = page.fields.Find(kTagDpiX);
        const TextField* y = page.fields.Find(kTagDpiY);
        EXPECT_EQ(c.dpiX, x ? static_cast<std::int64_t>(x->value) : -1);
        EXPECT_EQ(c.dpiY, y ? static_cast<std::int64_t>(y->value) : -1);
    }
}

// Refuses the call of phase 1 by returning 0 and accepts the others.
std::int32_t TVX_STDCALL RefuseSync(std::int32_t phase, std::int32_t) { return phase == 1 ? 0 : 1; }

TEST(ScanHandler, ChecksTheImageAndPositionInsideTheSyncBracket) {
    ScanImage image;
    const Bytes dib = PackedDib(SmallPicture());
    // A position may be at most the number of pages: 1 is refused while the image is empty, 0 is
    // then taken, and after that 1 is valid as the place behind the first page.
    EXPECT_EQ(InvalidArgument, image.Deliver(dib, 1)) << "past the end of an empty image";
    EXPECT_EQ(kOk, image.Deliver(dib, 0));
    EXPECT_EQ(kOk, image.Deliver(dib, 1));
    EXPECT_EQ(InvalidArgument, ScanHandler(&Library(), image.Handle() + 4, -1, dib.data()));
    Library().SetSync(&RefuseSync, 0);
    EXPECT_EQ(Busy, image.Deliver(dib));
    // The library object is shared with the other tests, so the refusing function must be taken
    // out again or their calls would meet it too.
    Library().SetSync(nullptr, 0);
    // Two of the deliveries were accepted; the refused ones, including the one answered with Busy,
    // must not have added a page.
    EXPECT_EQ(2, image.Record().PageCount());
}

}  // namespace
