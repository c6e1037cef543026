/* A host program of a release: it writes a page in every format that can
 * save, reads each file back and checks what it gets. Built against the
 * unpacked release (find_package, plain compiler flags, pkg-config) and
 * run there, it shows that the header, the import library, the library and
 * every plug-in beside it work together.
 *
 * usage: host FOLDER   (the files are written into FOLDER) */
#include <stdio.h>
#include <string.h>

#include "tvx.h"
#include "tvx_plugin.h"

static int Failed(const char* what, const char* format, TVX_RESULT result) {
    fprintf(stderr, "host: %s failed for %s: 0x%08X\n", what, format, (unsigned)result);
    return 1;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: host FOLDER\n");
        return 2;
    }
    const TVX_RESULT formats = TVX_GetSupportedFormatsCount();
    const TVX_IMAGE image = TVX_CreateEmptyImage();
    if (TVX_FAILED(formats) || formats < 1 || TVX_FAILED(image)) {
        fprintf(stderr, "host: the library answers 0x%08X, 0x%08X\n", (unsigned)formats, (unsigned)image);
        return 1;
    }
    /* A 24-bit page of one colour (Windows colour value 0x00BBGGRR). */
    TVX_RESULT result = TVX_InsertNewPage(image, -1, 24, 40, 30, 0x00336699);
    if (TVX_FAILED(result)) return Failed("TVX_InsertNewPage", "the page", result);
    /* Written at 24 bits, not grey, not dithered. */
    if (TVX_FAILED(result = TVX_SetSaveParam(image, 0, 24, 0, 0)))
        return Failed("TVX_SetSaveParam", "the page", result);
    int written = 0;
    for (int32_t i = 0; i < formats; ++i) {
        const uint32_t id = (uint32_t)TVX_GetFormatID(i);
        char name[64] = "", patterns[128] = "", path[512];
        TVX_GetFormatName(i, name, (int32_t)sizeof name);
        TVX_GetFormatExtentions(i, patterns, (int32_t)sizeof patterns);
        if (!(TVX_GetFormatFlags(i) & TVX_FMT_CAN_SAVE) || strncmp(patterns, "*.", 2) != 0) continue;
        /* The first pattern's extension: "*.jpg;*.jpeg" gives ".jpg". */
        patterns[strcspn(patterns, ";")] = '\0';
        snprintf(path, sizeof path, "%s/written%s", argv[1], patterns + 1);
        remove(path);
        if (TVX_FAILED(result = TVX_SetSaveFormat(image, 0, (int32_t)id)))
            return Failed("TVX_SetSaveFormat", name, result);
        if (TVX_FAILED(result = TVX_AppendPageToFile(image, 0, path, 1)))
            return Failed("TVX_AppendPageToFile", name, result);
        const TVX_IMAGE read = TVX_ReadImageFromFile(path, NULL, 0);
        if (TVX_FAILED(read)) return Failed("TVX_ReadImageFromFile", name, read);
        /* The plug-ins record the format that read the page; the library's
         * own BMP reader leaves no such field. */
        int32_t source = 0;
        const TVX_RESULT recorded = TVX_GetSrcFormat(read, 0, &source);
        const int sourceRight = id == TVX_FORMAT_BMP ? recorded == TVX_FIELD_NOT_FOUND || (uint32_t)source == id
                                                     : recorded == 0 && (uint32_t)source == id;
        if (TVX_GetPagesCount(read) != 1 || TVX_GetPageWidth(read, 0) != 40 || TVX_GetPageHeight(read, 0) != 30 ||
            !sourceRight) {
            fprintf(stderr, "host: %s came back as %d page(s) of %d x %d, format 0x%08X\n", name,
                    (int)TVX_GetPagesCount(read), (int)TVX_GetPageWidth(read, 0), (int)TVX_GetPageHeight(read, 0),
                    (unsigned)source);
            return 1;
        }
        TVX_RemoveImage(read);
        printf("host: %s written and read back\n", name);
        ++written;
    }
    TVX_RemoveImage(image);
    printf("host: %d formats, %d written and read back\n", (int)formats, written);
    return 0;
}
