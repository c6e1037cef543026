/* A plain C host: only the public header and the import library. */
#include <stdio.h>

#include "tvx.h"

static int failures = 0;

static void expect(int condition, const char* what) {
    if (!condition) {
        ++failures;
        printf("FAILED: %s\n", what);
    }
}

static int TVX_CALL count_progress(int32_t phase, uint32_t value, int32_t user) {
    int* calls = (int*)(intptr_t)user;
    (void)value;
    if (phase >= 1 && phase <= 4) ++calls[phase - 1];
    return 1;
}

int main(void) {
    int calls[4] = {0, 0, 0, 0};
    TVX_IMAGE image = TVX_CreateEmptyImage();
    expect(!TVX_FAILED(image), "an empty image is created");
    expect(TVX_GetPagesCount(image) == 0, "a new image has no pages");
    expect(TVX_SetCallback(image, count_progress, (int32_t)(intptr_t)calls) == 0, "progress callback set");
    expect(TVX_InsertNewPage(image, -1, 24, 13, 7, 0x00336699u) == 0, "an Rgb24 page is inserted");
    expect(TVX_InsertNewPage(image, 0, 1, 20, 10, 0) == 0, "a Mono1 page is inserted in front");
    expect(calls[0] == 2 && calls[2] == 2 && calls[3] == 0, "each insertion starts and ends its progress");
    expect(TVX_GetPagesCount(image) == 2, "two pages");
    expect(TVX_GetPageWidth(image, 0) == 20 && TVX_GetPageHeight(image, 1) == 7, "page sizes");
    expect(TVX_GetPageWidth(image, 2) == TVX_INVALID_ARGUMENT, "page index past the end");
    {
        TVX_IMAGE clone = TVX_CloneImage(image);
        expect(!TVX_FAILED(clone) && TVX_GetPagesCount(clone) == 2, "the clone has both pages");
        expect(TVX_RemoveImage(clone) == 0, "the clone is removed");
        expect(TVX_GetPagesCount(clone) == TVX_INVALID_ARGUMENT, "a removed handle is refused");
    }
    {
        /* Page attributes: every export once, through the import library. */
        char name[8];
        int32_t dpiX = 0, dpiY = 0, count = 2;
        uint32_t palette[2];
        expect(TVX_SetDPI(image, -1, 300, 200) == 0 && TVX_GetDPI(image, 1, &dpiX, &dpiY) == 0 &&
                   dpiX == 300 && dpiY == 200, "resolution");
        expect(TVX_SetPageName(image, 0, "mono") == 0 && TVX_GetPageName(image, 0, name, 8) == 5, "page name");
        expect(TVX_SetTextField(image, 0, 10, "t") == 0 && TVX_GetTextField(image, 0, 10, name, 8) == 2,
               "text field");
        expect(TVX_SetPaletteItem(image, 0, 1, 0x00FFFFFFu) == 0 && TVX_GetPaletteItem(image, 0, 1) == 0x00FFFFFF,
               "palette item");
        expect(TVX_GetPalette(image, 0, palette, &count) == 0 && count == 2 && palette[1] == 0x00FFFFFFu,
               "palette");
        expect(TVX_SetPalette(image, 0, palette, 2) == 0, "set palette");
        expect(TVX_SetPixel(image, 1, 12, 6, 0x00010203u) == 0 && TVX_GetPixel(image, 1, 12, 6) == 0x00010203,
               "pixel");
    }
    {
        /* Raw rows through the import library: a bottom-up 2 x 2 DIB in, the
         * rows out top row first. */
        const uint8_t rows[16] = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
        uint8_t header[40], out[16];
        expect(TVX_InsertPageFromMemory(image, -1, 2, 2, TVX_RAW_24BIT, 0, NULL, rows + 8, -8) == 0,
               "a page from memory");
        expect(TVX_GetPageData(image, 2, header, NULL, out, 4) == 0 && header[14] == 24 && out[0] == 7 &&
                   out[8] == 1, "the page's data");
    }
#ifdef _WIN32
    {
        /* A page lent as a device context: the handle passes as it is, and
         * the page, in use, is still drawn (here into that device context). */
        const TVX_RESULT lent = TVX_CreatePageDC(image, 2, NULL);
        void* dc = (void*)(intptr_t)lent;
        expect(dc != NULL && TVX_CreatePageDC(image, 2, NULL) == lent, "a page device context, the same one twice");
        expect(TVX_SetPixel(image, 2, 0, 0, 0) == TVX_PAGE_IN_USE, "the page is in use meanwhile");
        expect(TVX_Draw(image, 2, dc, 0, 0, 2, 2, 0, 0) == 0, "a page in use is drawn");
        expect(TVX_ReleasePageDC(image, 2, dc) == 0 && TVX_SetPixel(image, 2, 0, 0, 0) == 0, "released");
    }
#endif
    /* Scanning through the import library: no scanning module lies beside
     * the library here. */
    expect(TVX_TWAINScanImage(0, 1, NULL, 0) == TVX_SCANNER_UNAVAILABLE &&
               TVX_WIAScanImage(1, 0, NULL, 0) == TVX_SCANNER_UNAVAILABLE,
           "no scanning module");
    expect(TVX_ScanImage(0, 1, NULL, 0) == TVX_SCAN_FAILED, "TVX_ScanImage gives up");
    {
        /* A PNG page read on demand and left open: the plug-in's instance
         * is still held when the process ends without unloading the
         * library, which must then end quietly. */
        const char* file = "c_host_left_open.png";
        remove(file);
        if (TVX_SetSaveFormat(image, 1, (int32_t)TVX_TAG('P', 'N', 'G', ' ')) == 0 &&
            TVX_AppendPageToFile(image, 1, file, 0) == 0) {
            TVX_IMAGE open = TVX_AddImageFromFile(file, NULL, 0);
            expect(!TVX_FAILED(open) && TVX_GetPageWidth(open, 0) == 13, "a PNG page on demand");
        }
    }
    expect(TVX_RemoveImage(image) == 0, "the image is removed");
    printf("c_host: %s\n", failures ? "FAILED" : "ok");
    return failures ? 1 : 0;
}
