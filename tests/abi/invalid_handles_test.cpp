// Every export that takes an image refuses handles the library does not hold
// and page indexes outside the image, without touching any image.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "handle_calls.h"
#include "tvx_loader.h"

namespace tvxtest {

// Each call gets the handle under test and a valid image with one page.
std::vector<HandleCall> HandleCalls() {
    // A row puts h where the handle under test goes and ordinary values in the other arguments, so
    // that the handle is what gets refused. v is used just by the copy and move rows, which take
    // two images: one side is valid and the other is not, so the checks on both sides are covered.
    // A row has to return TVX_INVALID_ARGUMENT to pass; an export that answers differently needs a
    // lambda that translates, as the TVX_GetPixel row does.
    std::vector<HandleCall> calls = {
        {"TVX_SetCallback", [](TVX_IMAGE h, TVX_IMAGE) { return TVX(TVX_SetCallback)(h, nullptr, 0); }},
        {"TVX_RemoveImage", [](TVX_IMAGE h, TVX_IMAGE) { return TVX(TVX_RemoveImage)(h); }},
        {"TVX_CloneImage", [](TVX_IMAGE h, TVX_IMAGE) { return TVX(TVX_CloneImage)(h); }},
        {"TVX_GetPagesCount", [](TVX_IMAGE h, TVX_IMAGE) { return TVX(TVX_GetPagesCount)(h); }},
        {"TVX_GetPageWidth", [](TVX_IMAGE h, TVX_IMAGE) { return TVX(TVX_GetPageWidth)(h, 0); }},
        {"TVX_GetPageHeight", [](TVX_IMAGE h, TVX_IMAGE) { return TVX(TVX_GetPageHeight)(h, 0); }},
        {"TVX_CopyPage (source)", [](TVX_IMAGE h, TVX_IMAGE v) { return TVX(TVX_CopyPage)(h, 0, v, 0); }},
        {"TVX_CopyPage (target)", [](TVX_IMAGE h, TVX_IMAGE v) { return TVX(TVX_CopyPage)(v, 0, h, 0); }},
        {"TVX_MovePage (source)", [](TVX_IMAGE h, TVX_IMAGE v) { return TVX(TVX_MovePage)(h, 0, v, 0); }},
        {"TVX_MovePage (target)", [](TVX_IMAGE h, TVX_IMAGE v) { return TVX(TVX_MovePage)(v, 0, h, 0); }},
        {"TVX_RemovePage", [](TVX_IMAGE h, TVX_IMAGE) { return TVX(TVX_RemovePage)(h, 0); }},
        {"TVX_InsertNewPage", [](TVX_IMAGE h, TVX_IMAGE) { return TVX(TVX_InsertNewPage)(h, 0, 24, 2, 2, 0); }},
        {"TVX_GetDPI", [](TVX_IMAGE h, TVX_IMAGE) {
             // Real output variables are passed, so a refusal cannot be put down to a null
             // pointer.
             int32_t x = 0, y = 0;
             return TVX(TVX_GetDPI)(h, 0, &x, &y);
         }},
        {"TVX_SetDPI", [](TVX_IMAGE h, TVX_IMAGE) { return TVX(TVX_SetDPI)(h, 0, 300, 300); }},
        {"TVX_SetPageName", [](TVX_IMAGE h, TVX_IMAGE) { return TVX(TVX_SetPageName)(h, 0, "x"); }},
        {"TVX_GetPageName", [](TVX_IMAGE h, TVX_IMAGE) {
             char buffer[8];
             return TVX(TVX_GetPageName)(h, 0, buffer, sizeof buffer);
         }},
        {"TVX_SetTextField", [](TVX_IMAGE h, TVX_IMAGE) { return TVX(TVX_SetTextField)(h, 0, 1, "x"); }},
        {"TVX_GetTextField", [](TVX_IMAGE h, TVX_IMAGE) {
             char buffer[8];
             return TVX(TVX_GetTextField)(h, 0, 1, buffer, sizeof buffer);
         }},
        {"TVX_GetPaletteItem", [](TVX_IMAGE h, TVX_IMAGE) { return TVX(TVX_GetPaletteItem)(h, 0, 0); }},
        {"TVX_SetPaletteItem", [](TVX_IMAGE h, TVX_IMAGE) { return TVX(TVX_SetPaletteItem)(h, 0, 0, 0xFF); }},
        {"TVX_GetPalette", [](TVX_IMAGE h, TVX_IMAGE) {
             uint32_t colours[4];
             // States the room in the buffer, so it has to match the array: both are 4.
             int32_t count = 4;
             return TVX(TVX_GetPalette)(h, 0, colours, &count);
         }},
        {"TVX_SetPalette", [](TVX_IMAGE h, TVX_IMAGE) {
             const uint32_t colours[2] = {0, 0xFFFFFF};
             return TVX(TVX_SetPalette)(h, 0, colours, 2);
         }},
        {"TVX_SetPixel", [](TVX_IMAGE h, TVX_IMAGE) { return TVX(TVX_SetPixel)(h, 0, 0, 0, 0xFF); }},
        {"TVX_Rotate", [](TVX_IMAGE h, TVX_IMAGE) { return TVX(TVX_Rotate)(h, 0, 0); }},
        {"TVX_Flip", [](TVX_IMAGE h, TVX_IMAGE) { return TVX(TVX_Flip)(h, 0, 0); }},
        {"TVX_Crop", [](TVX_IMAGE h, TVX_IMAGE) { return TVX(TVX_Crop)(h, 0, 0, 0, 1, 1); }},
        {"TVX_ReadPage", [](TVX_IMAGE h, TVX_IMAGE) { return TVX(TVX_ReadPage)(h, 0); }},
        {"TVX_CloseImageFile", [](TVX_IMAGE h, TVX_IMAGE) { return TVX(TVX_CloseImageFile)(h); }},
        {"TVX_GetCompression", [](TVX_IMAGE h, TVX_IMAGE) {
             int32_t value = 0;
             return TVX(TVX_GetCompression)(h, 0, &value);
         }},
        {"TVX_GetSrcFormat", [](TVX_IMAGE h, TVX_IMAGE) {
             int32_t value = 0;
             return TVX(TVX_GetSrcFormat)(h, 0, &value);
         }},
        {"TVX_GetInterlaced", [](TVX_IMAGE h, TVX_IMAGE) {
             int32_t value = 0;
             return TVX(TVX_GetInterlaced)(h, 0, &value);
         }},
        // TVX_GetPixel answers -1 for every failure, since any other value is a colour.
        {"TVX_GetPixel", [](TVX_IMAGE h, TVX_IMAGE) {
             // The expected -1 becomes the code the test compares with; a colour becomes
             // TVX_FAILED_GENERIC and so fails the comparison.
             return TVX(TVX_GetPixel)(h, 0, 0, 0) == -1 ? TVX_INVALID_ARGUMENT : TVX_FAILED_GENERIC;
         }},
    };
    // Rows supplied through RegisteredHandleCalls go after the built-in ones and get the same
    // treatment, so they must keep the same contract: refuse h and leave v as it was.
    for (const HandleCall& c : tvxtest::RegisteredHandleCalls()) calls.push_back(c);
    return calls;
}

// Each call gets a valid image with one page, and a page index to try.
std::vector<HandleCall> PageCalls() {
    // The rows reuse HandleCall, so the second parameter is a page index although its type is
    // TVX_IMAGE. Rows marked (position) pass page + 1: in an image with one page, position 1 is
    // the place right after that page, so index 1 becomes 2, which lies past it. The copy and move
    // rows name v as both source and target.
    std::vector<HandleCall> calls = {
        {"TVX_GetPageWidth", [](TVX_IMAGE v, TVX_IMAGE page) { return TVX(TVX_GetPageWidth)(v, page); }},
        {"TVX_GetPageHeight", [](TVX_IMAGE v, TVX_IMAGE page) { return TVX(TVX_GetPageHeight)(v, page); }},
        {"TVX_CopyPage", [](TVX_IMAGE v, TVX_IMAGE page) { return TVX(TVX_CopyPage)(v, page, v, 0); }},
        {"TVX_MovePage", [](TVX_IMAGE v, TVX_IMAGE page) { return TVX(TVX_MovePage)(v, page, v, 0); }},
        {"TVX_RemovePage", [](TVX_IMAGE v, TVX_IMAGE page) { return TVX(TVX_RemovePage)(v, page); }},
        {"TVX_CopyPage (position)", [](TVX_IMAGE v, TVX_IMAGE page) { return TVX(TVX_CopyPage)(v, 0, v, page + 1); }},
        {"TVX_MovePage (position)", [](TVX_IMAGE v, TVX_IMAGE page) { return TVX(TVX_MovePage)(v, 0, v, page + 1); }},
        {"TVX_InsertNewPage (position)",
         [](TVX_IMAGE v, TVX_IMAGE page) { return TVX(TVX_InsertNewPage)(v, page + 1, 8, 2, 2, 0); }},
        {"TVX_GetDPI", [](TVX_IMAGE v, TVX_IMAGE page) {
             int32_t x = 0, y = 0;
             return TVX(TVX_GetDPI)(v, page, &x, &y);
         }},
        {"TVX_SetDPI", [](TVX_IMAGE v, TVX_IMAGE page) { return TVX(TVX_SetDPI)(v, page, 300, 300); }},
        {"TVX_SetPageName", [](TVX_IMAGE v, TVX_IMAGE page) { return TVX(TVX_SetPageName)(v, page, "x"); }},
        {"TVX_SetTextField", [](TVX_IMAGE v, TVX_IMAGE page) { return TVX(TVX_SetTextField)(v, page, 0, "x"); }},
        {"TVX_GetPaletteItem", [](TVX_IMAGE v, TVX_IMAGE page) { return TVX(TVX_GetPaletteItem)(v, page, 0); }},
        {"TVX_SetPaletteItem", [](TVX_IMAGE v, TVX_IMAGE page) { return TVX(TVX_SetPaletteItem)(v, page, 0, 1); }},
        {"TVX_SetPixel", [](TVX_IMAGE v, TVX_IMAGE page) { return TVX(TVX_SetPixel)(v, page, 0, 0, 1); }},
        {"TVX_Rotate", [](TVX_IMAGE v, TVX_IMAGE page) { return TVX(TVX_Rotate)(v, page, 1); }},
        {"TVX_Flip", [](TVX_IMAGE v, TVX_IMAGE page) { return TVX(TVX_Flip)(v, page, 1); }},
        {"TVX_Crop", [](TVX_IMAGE v, TVX_IMAGE page) { return TVX(TVX_Crop)(v, page, 0, 0, 1, 1); }},
        {"TVX_ReadPage", [](TVX_IMAGE v, TVX_IMAGE page) { return TVX(TVX_ReadPage)(v, page); }},
        {"TVX_GetCompression", [](TVX_IMAGE v, TVX_IMAGE page) {
             int32_t value = 0;
             return TVX(TVX_GetCompression)(v, page, &value);
         }},
    };
    // These rows get a page index as their second argument, unlike those added to HandleCalls,
    // which get an image there.
    for (const HandleCall& c : tvxtest::RegisteredPageCalls()) calls.push_back(c);
    return calls;
}

}  // namespace tvxtest

namespace {

using tvxtest::HandleCall;
using tvxtest::HandleCalls;
using tvxtest::PageCalls;

// Runs the rows with four dead handles beside the same valid image and looks at that image after
// each call, so a change is reported under the name of the call that made it.
TEST(InvalidHandles, AreRefusedAndNothingChanges) {
    TVX_IMAGE valid = TVX(TVX_CreateEmptyImage)();
    ASSERT_EQ(0, TVX(TVX_InsertNewPage)(valid, 0, 24, 7, 5, 0));
    // Created and removed at once: a number the library did give out but no longer holds, unlike
    // the made-up ones below.
    TVX_IMAGE removed = TVX(TVX_CreateEmptyImage)();
    ASSERT_EQ(0, TVX(TVX_RemoveImage)(removed));

    // The valid image's handle must not be among these; the test counts on the library not
    // numbering it 1.
    const TVX_IMAGE handles[] = {0, 1, -1, removed};
    for (const HandleCall& c : HandleCalls()) {
        for (TVX_IMAGE handle : handles) {
            EXPECT_EQ(TVX_INVALID_ARGUMENT, c.call(handle, valid)) << c.name << " with handle " << handle;
            // A page copied or moved in would raise the count to 2, and one moved out or removed
            // would lower it to 0. The width catches a quarter turn or a crop of the 7 x 5 page.
            EXPECT_EQ(1, TVX(TVX_GetPagesCount)(valid)) << c.name;
            EXPECT_EQ(7, TVX(TVX_GetPageWidth)(valid, 0)) << c.name;
        }
    }
    TVX(TVX_RemoveImage)(valid);
}

TEST(InvalidHandles, PageIndexesPastTheEndAreRefused) {
    TVX_IMAGE valid = TVX(TVX_CreateEmptyImage)();
    ASSERT_EQ(0, TVX(TVX_InsertNewPage)(valid, 0, 24, 7, 5, 0));
    for (const HandleCall& c : PageCalls()) {
        // With a single page, 1 is the lowest index past the end. 0x7FFFFFFE is one below the
        // largest signed 32-bit value, so the rows that pass page + 1 do not overflow.
        for (TVX_IMAGE page : {1, 2, 0x7FFFFFFE}) {
            EXPECT_EQ(TVX_INVALID_ARGUMENT, c.call(valid, page)) << c.name << " page " << page;
            EXPECT_EQ(1, TVX(TVX_GetPagesCount)(valid)) << c.name;
            EXPECT_EQ(7, TVX(TVX_GetPageWidth)(valid, 0)) << c.name;
        }
    }
    // Negative indexes are tried just on these two getters, since other exports give -1 a meaning:
    // TVX_Rotate, TVX_Flip and TVX_Crop take it as every page.
    for (TVX_IMAGE page : {-1, -100}) {
        EXPECT_EQ(TVX_INVALID_ARGUMENT, TVX(TVX_GetPageWidth)(valid, page)) << "single-page methods take no range";
        EXPECT_EQ(TVX_INVALID_ARGUMENT, TVX(TVX_GetPageHeight)(valid, page));
    }
    TVX(TVX_RemoveImage)(valid);
}

}  // namespace
