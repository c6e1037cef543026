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
    expect(TVX_RemoveImage(image) == 0, "the image is removed");
    printf("c_host: %s\n", failures ? "FAILED" : "ok");
    return failures ? 1 : 0;
}
