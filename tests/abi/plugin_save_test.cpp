// PNG and JPEG written through the library's save path: pages of every
// pixel format converted for the plug-ins' save checks, the compression and
// interlacing setters reaching the files, refused settings, and a cancel
// during encoding leaving the old file.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bmp_host.h"
#include "format_pages.h"
#include "host_callbacks.h"
#include "temp_folder.h"
#include "tvx_loader.h"

using namespace tvxtest;

namespace {

// The tag has four characters, so the three-letter name is padded with a space.
constexpr int32_t kPng = static_cast<int32_t>(TVX_TAG('P', 'N', 'G', ' '));
constexpr int32_t kJpeg = static_cast<int32_t>(TVX_TAG('J', 'P', 'E', 'G'));
// Six blocks of 8 pixels across and five down.
constexpr int32_t kWidth = 48, kHeight = 40;

// A page of the format, in blocks of 8 x 8 pixels (JPEG keeps them well):
// a colour gradient, its grey levels, 16 colours, or a checker board.
TVX_IMAGE MakeImage(int32_t format) {
    TVX_IMAGE image = TVX(TVX_CreateEmptyImage)();
    // A grey page cannot be asked for directly here: it starts at 24 bits and is converted once
    // its pixels are set.
    const int32_t bpp = format == TVX_MONO1 ? 1 : format == TVX_RGB24 || format == TVX_GRAY8 ? 24 : 8;
    TVX(TVX_InsertNewPage)(image, -1, bpp, kWidth, kHeight, 0x00FFFFFF);
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            const uint32_t bx = static_cast<uint32_t>(x / 8), by = static_cast<uint32_t>(y / 8);
            uint32_t colour;  // Windows order, 0x00BBGGRR
            // Block indices reach 5 and 4, so no channel overflows: red ends at 190, green at 200
            // and blue goes down to 60. For the palette page, the index from 0 to 15 scales one
            // base colour. At 15 its bytes are 0xF0, 0xE1 and 0xC3, and all 16 indices occur.
            if (format == TVX_MONO1) colour = (bx + by) % 2 ? 0 : 0x00FFFFFF;
            else if (format == TVX_PALETTE8) colour = ((bx * 5 + by * 3) % 16) * 0x00100F0Du;
            else colour = (40 + bx * 30) | (60 + by * 35) << 8 | (200 - bx * 20 - by * 10) << 16;
            TVX(TVX_SetPixel)(image, 0, x, y, colour);
        }
    if (format == TVX_GRAY8) TVX(TVX_ToGrayscale)(image, 0);
    return image;
}

// Writes page 0 in mode 0 with the page's own depth (grey pages as grey).
TVX_RESULT Write(TVX_IMAGE image, int32_t formatId, const std::string& path, int32_t ownFormat) {
    // Grey and palette pages both save at 8 bits, so the grey flag below is what tells them apart.
    const int32_t bpp = ownFormat == TVX_MONO1 ? 1 : ownFormat == TVX_RGB24 ? 24 : 8;
    // Each step runs only if the one before succeeded, so the first failure code is what the
    // caller sees.
    TVX_RESULT result = TVX(TVX_SetSaveFormat)(image, 0, formatId);
    if (!TVX_FAILED(result)) result = TVX(TVX_SetSaveParam)(image, 0, bpp, ownFormat == TVX_GRAY8 ? 1 : 0, 0);
    if (!TVX_FAILED(result)) result = TVX(TVX_AppendPageToFile)(image, 0, path.c_str(), 0);
    return result;
}

// The result of the read is not passed on. The tests take an empty vector to mean that no file was
// left behind.
std::vector<std::uint8_t> FileBytes(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    ReadWholeFile(path, bytes);
    return bytes;
}

// Indexed by the format value itself, so the four constants must stay 0 to 3 in this order.
const char* FormatName(int32_t format) {
    static const char* const names[] = {"Mono1", "Gray8", "Palette8", "Rgb24"};
    return names[format];
}

}  // namespace

TEST(PluginSaving, EveryPageFormatIsConvertedForTheSaveCheckAndReadsBack) {
    TempFolder folder;
    for (int32_t format = TVX_MONO1; format <= TVX_RGB24; ++format) {
        TVX_IMAGE image = MakeImage(format);
        // Confirms that the fixture really has the intended format; otherwise the round trip below
        // would test another conversion than the trace names.
        ASSERT_EQ(format, PageFormat(image, 0));
        const std::vector<uint32_t> colours = PageColours(image, 0);
        for (int32_t id : {kPng, kJpeg}) {
            SCOPED_TRACE(std::string(FormatName(format)) + (id == kPng ? " as PNG" : " as JPEG"));
            const std::string path = folder.PathOf(std::string(FormatName(format)) + (id == kPng ? ".png" : ".jpg"));
            ASSERT_EQ(0, Write(image, id, path, format));
            TVX_IMAGE back = TVX(TVX_ReadImageFromFile)(path.c_str(), nullptr, 0);
            ASSERT_FALSE(TVX_FAILED(back));
            ASSERT_EQ(1, TVX(TVX_GetPagesCount)(back));
            if (id == kPng) {
                // Lossless, and in the page's own format.
                EXPECT_EQ(format, PageFormat(back, 0));
                EXPECT_EQ(colours, PageColours(back, 0));
            } else {
                // Grey pages (the checker board too) give grey files.
                const bool grey = format == TVX_GRAY8 || format == TVX_MONO1;
                // JPEG comes back as grey or 24-bit only, so palette pages are expected as 24-bit
                // and the checker board as grey.
                EXPECT_EQ(grey ? TVX_GRAY8 : TVX_RGB24, PageFormat(back, 0));
                // JPEG is lossy, so the colours are compared by signal-to-noise ratio and not for
                // equality.
                EXPECT_GE(Psnr(colours, PageColours(back, 0)), 30.0);
            }
            TVX(TVX_RemoveImage)(back);
            // The source page is not changed by writing.
            EXPECT_EQ(format, PageFormat(image, 0));
            EXPECT_EQ(colours, PageColours(image, 0));
        }
        TVX(TVX_RemoveImage)(image);
    }
}

TEST(PluginSaving, CompressionAndInterlacingSettersReachTheFile) {
    TempFolder folder;
    TVX_IMAGE image = MakeImage(TVX_RGB24);
    // PNG: level 0 stores, level 9 deflates; interlacing gives Adam7.
    ASSERT_EQ(0, TVX(TVX_SetCompression)(image, 0, 0, 0));
    ASSERT_EQ(0, Write(image, kPng, folder.PathOf("stored.png"), TVX_RGB24));
    ASSERT_EQ(0, TVX(TVX_SetCompression)(image, 0, 0, 9));
    ASSERT_EQ(0, TVX(TVX_SetInterlaced)(image, 0, 1));
    ASSERT_EQ(0, Write(image, kPng, folder.PathOf("packed.png"), TVX_RGB24));
    const std::vector<std::uint8_t> stored = FileBytes(folder.PathOf("stored.png"));
    const std::vector<std::uint8_t> packed = FileBytes(folder.PathOf("packed.png"));
    ASSERT_GT(stored.size(), 29u);
    ASSERT_GT(packed.size(), 29u);
    // The raw pixels alone are 48 * 40 * 3 = 5760 bytes, so a stored file must be larger than
    // that.
    EXPECT_GT(stored.size(), static_cast<size_t>(kWidth * kHeight * 3));
    EXPECT_LT(packed.size(), stored.size() / 4);
    // Offset 28 follows the 8-byte signature, 8 bytes of chunk length and type, 8 bytes of width
    // and height, and one byte each for depth, colour type, compression and filter.
    EXPECT_EQ(0, stored[28]);  // IHDR interlace method
    EXPECT_EQ(1, packed[28]);
    // JPEG: quality 30 is smaller than quality 95; interlacing is progressive.
    ASSERT_EQ(0, TVX(TVX_SetInterlaced)(image, 0, 0));
    ASSERT_EQ(0, TVX(TVX_SetCompression)(image, 0, 0, 95));
    ASSERT_EQ(0, Write(image, kJpeg, folder.PathOf("fine.jpg"), TVX_RGB24));
    ASSERT_EQ(0, TVX(TVX_SetCompression)(image, 0, 0, 30));
    ASSERT_EQ(0, Write(image, kJpeg, folder.PathOf("coarse.jpg"), TVX_RGB24));
    ASSERT_EQ(0, TVX(TVX_SetInterlaced)(image, 0, 1));
    ASSERT_EQ(0, Write(image, kJpeg, folder.PathOf("progressive.jpg"), TVX_RGB24));
    EXPECT_LT(FileBytes(folder.PathOf("coarse.jpg")).size(), FileBytes(folder.PathOf("fine.jpg")).size());
    for (const char* name : {"coarse.jpg", "progressive.jpg"}) {
        TVX_IMAGE back = TVX(TVX_ReadImageFromFile)(folder.PathOf(name).c_str(), nullptr, 0);
        // Starting at -1 means that a call which stores nothing matches neither expected value.
        int32_t interlaced = -1;
        EXPECT_EQ(0, TVX(TVX_GetInterlaced)(back, 0, &interlaced));
        EXPECT_EQ(std::strcmp(name, "progressive.jpg") == 0 ? 1 : 0, interlaced);
        TVX(TVX_RemoveImage)(back);
    }

    // Levels the formats do not have are refused by the save check, and
    // nothing is left behind.
    const struct {
        // Each level lies just outside a range: 10 is above the 0 to 9 of PNG, while 0 and 101
        // enclose the 1 to 100 of JPEG. Level 0 is fine for PNG, as the stored file above shows.
        int32_t id, level;
        const char* name;
    } refused[] = {{kPng, 10, "refused.png"}, {kJpeg, 0, "refused.jpg"}, {kJpeg, 101, "refused2.jpg"}};
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        // The setter accepts the value whatever the format. The refusal comes only when the page
        // is saved.
        ASSERT_EQ(0, TVX(TVX_SetCompression)(image, 0, 0, r.level));
        EXPECT_EQ(TVX_SAVE_REFUSED, Write(image, r.id, folder.PathOf(r.name), TVX_RGB24));
        EXPECT_TRUE(FileBytes(folder.PathOf(r.name)).empty());
    }
    TVX(TVX_RemoveImage)(image);
}

TEST(PluginSaving, ACancelAtAnyProgressCallWhileEncodingLeavesTheOldFile) {
    TempFolder folder;
    TVX_IMAGE image = MakeImage(TVX_RGB24);
    for (int32_t id : {kPng, kJpeg}) {
        SCOPED_TRACE(id == kPng ? "PNG" : "JPEG");
        const std::string path = folder.PathOf(id == kPng ? "old.png" : "old.jpg");
        const std::vector<std::uint8_t> old = {'o', 'l', 'd'};
        folder.Write(id == kPng ? "old.png" : "old.jpg", old);
        // The format and depth are set once here because the loop below calls the append function
        // directly and not through Write.
        ASSERT_EQ(0, TVX(TVX_SetSaveFormat)(image, 0, id));
        ASSERT_EQ(0, TVX(TVX_SetSaveParam)(image, 0, 24, 0, 0));
        ProgressRecorder all;
        ASSERT_EQ(0, TVX(TVX_SetCallback)(image, &ProgressRecorder::Callback, UserValue(&all)));
        // An undisturbed save shows how many progress calls there are to cancel.
        ASSERT_EQ(0, TVX(TVX_AppendPageToFile)(image, 0, path.c_str(), 1));
        const std::vector<std::uint8_t> written = FileBytes(path);
        // More than 100 bytes cannot be the three old ones, so a completed save does replace the
        // file.
        ASSERT_GT(written.size(), 100u);
        ASSERT_GE(all.calls.size(), 4u);
        for (size_t stop = 0; stop + 1 < all.calls.size(); ++stop) {  // the last call (phase 3) is not asked
            SCOPED_TRACE(stop);
            // The file is put back before each round: the undisturbed save replaced it, and a
            // failed round must not spoil the next.
            folder.Write(id == kPng ? "old.png" : "old.jpg", old);
            ProgressRecorder cancelling;
            cancelling.cancelAt = stop;
            TVX(TVX_SetCallback)(image, &ProgressRecorder::Callback, UserValue(&cancelling));
            EXPECT_EQ(TVX_CANCELLED, TVX(TVX_AppendPageToFile)(image, 0, path.c_str(), 1));
            EXPECT_EQ(old, FileBytes(path));
            EXPECT_EQ(4, cancelling.calls.back().first);
        }
        // The recorders are local to the loops, so the image must not keep a pointer to one when
        // it is used for the next format.
        TVX(TVX_SetCallback)(image, nullptr, 0);
    }
    TVX(TVX_RemoveImage)(image);
}
