/*
 * testfmt.c - format plug-ins for the tests, built three times:
 *
 *   fmt_test    the working plug-in, serving the five formats below;
 *   fmt_zero    the same file answering 0 from fmt_GetFormatsCount;
 *   fmt_broken  serves one format 'BRKN' ("Broken Files", "*.brk",
 *               signature "BRKN") but lacks the export fmt_MovePage.
 *
 * Formats of fmt_test, in this order (signature span 4 for all):
 *
 *   0 'TPG1' "Test Paged Files"   "*.tpg"  signature "TPG1"
 *            flags 0x8030: open, save, edits pages. Pages decoded one by one.
 *   1 'TPA1' "Test Uniform Files" "*.tpa"  signature "TPA1"
 *            flags 0x0330: open, save, decodes all pages, uniform pages.
 *   2 'TPB1' "Test Mixed Files"   "*.tpb"  signature "TPB1"
 *            flags 0x0110: open, decodes all pages (pages may differ).
 *   3 'TCTL' "Test Control"       "*.tct"  signature "TCTL"
 *            flags 0. Misbehaves as byte 4 of the file says:
 *              'C' fmt_CreateInterface fails (answers null)
 *              'Z' fmt_GetPagesCount answers 0
 *              'E' fmt_GetPagesCount fails
 *              'P' one page whose description names pixel format 7
 *              'I' one page whose description fails
 *              'D' one 1 x 1 Gray8 page whose decoding fails
 *   4 'TANY' "Test Any"           "*.tany" signature "T???"
 *            flags 0. Accepts any data of 4 bytes or more starting with
 *            "T" as one 1 x 1 Gray8 page whose pixel is byte 3 of the data.
 *            It comes last, so it shows which file the others passed over.
 *
 * The file layout of TPG1, TPA1 and TPB1 (all numbers 32-bit little-endian):
 *
 *   magic "TPG1", "TPA1" or "TPB1"; page count
 *   per page: width, height, pixel format (0 Mono1, 1 Gray8, 2 Palette8,
 *             3 Rgb24; other values are reported as they are and the page
 *             has no pixel data), colour count (0 to 256), fixing flags
 *             (returned by decoding as they are), compression (0: none);
 *             then colour count entries of 4 bytes (blue, green, red, 0);
 *             then height rows of the host's stride: the row's bytes
 *             ((width + 7) / 8, width or 3 x width) rounded up to 4.
 *
 * Decoding reads the rows one at a time, reporting one progress step per
 * row, and fails on a short read or when the host asks to stop. When the
 * host lent its functions (fmt_SetHostFunctions), it sets the page's 'BPP '
 * field to the page's bit count and, for a compression other than 0, 'COMP'.
 * fmt_DecodeAllPages wants every page of the file, all valid, and for TPA1
 * all described like page 0.
 *
 * Saving: 'BPP ' 1 gives Mono1 with 2 colours, 2 to 8 Palette8 with 256
 * (Gray8 when 'GRAY' is set), 24 Rgb24; anything else, or no 'BPP ', is
 * refused. The save check's fixing flags are the page's 'TFIX' field (0 when
 * absent). A written page records 0 fixing flags and the page's 'COMP'.
 * fmt_EncodePage in mode 2 appends the page to a file of the same format in
 * the stream, and otherwise writes a new one-page file. A page whose 'COMP'
 * is 'HALF' makes fmt_EncodePage and fmt_InsertEncodePage fail half way:
 * they write the file header and half of what follows, then answer
 * TVX_FMT_FAILED_GENERIC. fmt_InsertEncodePage,
 * fmt_DeletePage (answering the pages left) and fmt_MovePage (answering 0)
 * rewrite the whole file; only TPG1 edits pages.
 */
#include <stdlib.h>
#include <string.h>

#include "tvx_plugin.h"

#if defined(_WIN32)
#define TESTFMT_EXPORT
#else
#define TESTFMT_EXPORT __attribute__((visibility("default")))
#endif

#define VARIANT_TEST 0
#define VARIANT_ZERO 1
#define VARIANT_BROKEN 2
#ifndef TESTFMT_VARIANT
#define TESTFMT_VARIANT VARIANT_TEST
#endif

enum { FORMAT_TPG1, FORMAT_TPA1, FORMAT_TPB1, FORMAT_TCTL, FORMAT_TANY };

#define PAGE_HEADER_BYTES 24
#define FILE_HEADER_BYTES 8
#define MAX_PAGES 65536u
#define MAX_SIDE 65535u

#define TAG_TFIX TVX_TAG('T', 'F', 'I', 'X')
#define COMP_HALF TVX_TAG('H', 'A', 'L', 'F')

#if TESTFMT_VARIANT == VARIANT_BROKEN
static const TVX_FormatInfo formats[] = {
    {36, TVX_TAG('B', 'R', 'K', 'N'), "Broken Files", "*.brk", 0, 4, 4, "BRKN", 0x30u},
};
#else
static const TVX_FormatInfo formats[] = {
    {36, TVX_TAG('T', 'P', 'G', '1'), "Test Paged Files", "*.tpg", 0, 4, -1, "TPG1", 0x8030u},
    {36, TVX_TAG('T', 'P', 'A', '1'), "Test Uniform Files", "*.tpa", 0, 4, -1, "TPA1", 0x0330u},
    {36, TVX_TAG('T', 'P', 'B', '1'), "Test Mixed Files", "*.tpb", 0, 4, 4, "TPB1", 0x0110u},
    {36, TVX_TAG('T', 'C', 'T', 'L'), "Test Control", "*.tct", 0, 4, 4, "TCTL", 0},
    {36, TVX_TAG('T', 'A', 'N', 'Y'), "Test Any", "*.tany", 0, 4, 4, "T???", 0},
};
#endif
#define FORMAT_COUNT ((int32_t)(sizeof formats / sizeof formats[0]))

static const TVX_HostFunctions* host = NULL;

typedef struct PageHeader {
    uint32_t width, height, pixelFormat, colourCount, fixFlags, compression;
    uint32_t offset; /* of the page header in the file */
} PageHeader;

typedef struct Instance {
    uint32_t magic; /* to recognise instances of this plug-in */
    int32_t format;
    int32_t mode;
    TVX_StreamFunctions io;
    /* Page descriptions of the file, read on first use. */
    int scanned;
    int32_t declaredPages;
    int32_t validPages; /* pages 0 .. validPages - 1 have readable headers */
    PageHeader* pages;
    uint8_t control; /* byte 4 of a TCTL file */
} Instance;

#define INSTANCE_MAGIC 0x54465854u

static Instance* instance_of(TVX_FormatInterface handle) {
    Instance* instance = (Instance*)handle;
    return instance && instance->magic == INSTANCE_MAGIC ? instance : NULL;
}

static uint32_t get32(const uint8_t* p) {
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

static void put32(uint8_t* p, uint32_t v) {
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
    p[2] = (uint8_t)(v >> 16);
    p[3] = (uint8_t)(v >> 24);
}

static uint32_t magic_of(int32_t format) {
    const char* text = formats[format].signature;
    return (uint32_t)(uint8_t)text[0] | ((uint32_t)(uint8_t)text[1] << 8) | ((uint32_t)(uint8_t)text[2] << 16) |
           ((uint32_t)(uint8_t)text[3] << 24);
}

static int is_paged(int32_t format) { return format <= FORMAT_TPB1; }

/* Bytes of one stored row; 0 for an unknown pixel format. */
static uint32_t stride_of(uint32_t pixelFormat, uint32_t width) {
    uint32_t bytes;
    switch (pixelFormat) {
    case 0: bytes = (width + 7) / 8; break;
    case 1:
    case 2: bytes = width; break;
    case 3: bytes = width * 3; break;
    default: return 0;
    }
    return (bytes + 3) & ~3u;
}

static uint32_t bit_count_of(uint32_t pixelFormat) {
    static const uint32_t bits[] = {1, 8, 8, 24};
    return pixelFormat < 4 ? bits[pixelFormat] : 0;
}

static uint32_t page_bytes(const PageHeader* page) {
    return PAGE_HEADER_BYTES + page->colourCount * 4 + stride_of(page->pixelFormat, page->width) * page->height;
}

static int read_exact(Instance* instance, void* buffer, int32_t count) {
    return instance->io.read(buffer, count, instance->io.stream) == count;
}

static int32_t seek_to(Instance* instance, int32_t offset) {
    return instance->io.seek(offset, 0, instance->io.stream);
}

static int progress(Instance* instance, int32_t phase, uint32_t value) {
    return !instance->io.progress || instance->io.progress(phase, value, instance->io.meter) != 0;
}

/* ---- Reading the file's page descriptions -------------------------------- */

static int32_t scan(Instance* instance) {
    uint8_t head[FILE_HEADER_BYTES];
    int32_t i;
    uint32_t offset = FILE_HEADER_BYTES;
    if (instance->scanned) return 0;
    if (seek_to(instance, 0) != 0 || !read_exact(instance, head, FILE_HEADER_BYTES)) return TVX_FMT_BAD_DATA;
    if (get32(head) != magic_of(instance->format) || get32(head + 4) > MAX_PAGES) return TVX_FMT_BAD_DATA;
    instance->declaredPages = (int32_t)get32(head + 4);
    instance->pages = (PageHeader*)calloc((size_t)instance->declaredPages + 1, sizeof(PageHeader));
    if (!instance->pages) return TVX_FMT_FAILED_GENERIC;
    for (i = 0; i < instance->declaredPages; ++i) {
        uint8_t bytes[PAGE_HEADER_BYTES];
        PageHeader* page = &instance->pages[i];
        if (seek_to(instance, (int32_t)offset) != (int32_t)offset || !read_exact(instance, bytes, PAGE_HEADER_BYTES))
            break;
        page->width = get32(bytes);
        page->height = get32(bytes + 4);
        page->pixelFormat = get32(bytes + 8);
        page->colourCount = get32(bytes + 12);
        page->fixFlags = get32(bytes + 16);
        page->compression = get32(bytes + 20);
        page->offset = offset;
        if (page->width > MAX_SIDE || page->height > MAX_SIDE || page->colourCount > 256) break;
        if ((uint64_t)offset + page_bytes(page) > 0x7FFFFFFFu) break;
        offset += page_bytes(page);
        instance->validPages = i + 1;
    }
    instance->scanned = 1;
    return 0;
}

static int32_t page_of(Instance* instance, int32_t page, const PageHeader** found) {
    int32_t result = scan(instance);
    if (TVX_FMT_FAILED(result)) return result;
    if (page < 0 || page >= instance->declaredPages) return TVX_FMT_BAD_PAGE;
    if (page >= instance->validPages) return TVX_FMT_BAD_DATA;
    *found = &instance->pages[page];
    return 0;
}

/* ---- Fields ---------------------------------------------------------------- */

static int find_field(const TVX_FieldList* fields, uint32_t tag, uint32_t* value) {
    int32_t i;
    if (!fields || !fields->records) return 0;
    for (i = 0; i < fields->count; ++i) {
        if (fields->records[i].tag == tag && fields->records[i].type == TVX_FIELD_INTEGER) {
            *value = fields->records[i].value;
            return 1;
        }
    }
    return 0;
}

static void set_field(TVX_FieldList* fields, uint32_t tag, uint32_t value) {
    if (fields && host && host->size >= 8 && host->setFieldValue)
        host->setFieldValue(fields, tag, TVX_FIELD_INTEGER, value);
}

/* ---- Decoding --------------------------------------------------------------- */

/* Decodes one described page; `steps` and `total` place its rows in the
 * progress of the whole call. */
static int32_t decode(Instance* instance, const PageHeader* page, void* bits, void* colourTable,
                      uint32_t* colourCount, TVX_FieldList* fields, uint32_t* flags, uint32_t* step) {
    uint32_t stride = stride_of(page->pixelFormat, page->width);
    uint32_t y;
    if (stride == 0 || !bits) return TVX_FMT_BAD_DATA;
    if (seek_to(instance, (int32_t)(page->offset + PAGE_HEADER_BYTES)) != (int32_t)(page->offset + PAGE_HEADER_BYTES))
        return TVX_FMT_FAILED_GENERIC;
    if (page->colourCount) {
        uint8_t discard[1024];
        void* target = colourTable ? colourTable : discard;
        if (!read_exact(instance, target, (int32_t)(page->colourCount * 4))) return TVX_FMT_FAILED_GENERIC;
    }
    if (colourCount) *colourCount = page->colourCount;
    for (y = 0; y < page->height; ++y) {
        if (!read_exact(instance, (uint8_t*)bits + (size_t)y * stride, (int32_t)stride)) return TVX_FMT_FAILED_GENERIC;
        if (!progress(instance, 2, ++*step)) return TVX_FMT_FAILED_GENERIC;
    }
    set_field(fields, TVX_TAG_BPP, bit_count_of(page->pixelFormat));
    if (page->compression) set_field(fields, TVX_TAG_COMP, page->compression);
    *flags = page->fixFlags;
    return 0;
}

/* ---- Writing ------------------------------------------------------------------ */

/* The whole file in the stream, read into memory; null when it is empty. */
static uint8_t* read_file(Instance* instance, int32_t* length) {
    uint8_t* data;
    *length = instance->io.seek(0, 2, instance->io.stream);
    if (*length <= 0) return NULL;
    data = (uint8_t*)malloc((size_t)*length);
    if (!data) return NULL;
    if (seek_to(instance, 0) != 0 || !read_exact(instance, data, *length)) {
        free(data);
        return NULL;
    }
    return data;
}

/* Offsets of the pages of a file held in memory (count + 1 entries, the last
 * one the end); null when it is not a whole file of the instance's format. */
static uint32_t* page_offsets(const Instance* instance, const uint8_t* data, int32_t length, int32_t* count) {
    uint32_t* offsets;
    uint32_t offset = FILE_HEADER_BYTES;
    int32_t i;
    if (!data || length < FILE_HEADER_BYTES || get32(data) != magic_of(instance->format) ||
        get32(data + 4) > MAX_PAGES)
        return NULL;
    *count = (int32_t)get32(data + 4);
    offsets = (uint32_t*)malloc(((size_t)*count + 1) * sizeof(uint32_t));
    if (!offsets) return NULL;
    for (i = 0; i < *count; ++i) {
        PageHeader page;
        if ((uint64_t)offset + PAGE_HEADER_BYTES > (uint64_t)length) break;
        page.width = get32(data + offset);
        page.height = get32(data + offset + 4);
        page.pixelFormat = get32(data + offset + 8);
        page.colourCount = get32(data + offset + 12);
        if (page.width > MAX_SIDE || page.height > MAX_SIDE || page.colourCount > 256) break;
        offsets[i] = offset;
        if ((uint64_t)offset + page_bytes(&page) > (uint64_t)length) break;
        offset += page_bytes(&page);
    }
    if (i < *count) {
        free(offsets);
        return NULL;
    }
    offsets[*count] = offset;
    return offsets;
}

/* The pixel format the save check and the encoder choose from the fields. */
static int32_t save_format(const TVX_FieldList* fields, int32_t* pixelFormat, uint32_t* colours) {
    uint32_t bpp = 0, gray = 0;
    if (!find_field(fields, TVX_TAG_BPP, &bpp)) return TVX_FMT_BAD_DATA;
    find_field(fields, TVX_TAG_GRAY, &gray);
    if (bpp == 1) {
        *pixelFormat = TVX_MONO1;
        *colours = 2;
    } else if (bpp >= 2 && bpp <= 8) {
        *pixelFormat = gray ? TVX_GRAY8 : TVX_PALETTE8;
        *colours = 256;
    } else if (bpp == 24) {
        *pixelFormat = TVX_RGB24;
        *colours = 0;
    } else {
        return TVX_FMT_BAD_DATA;
    }
    return 0;
}

static int fails_half_way(const TVX_FieldList* fields) {
    uint32_t compression = 0;
    return find_field(fields, TVX_TAG_COMP, &compression) && compression == COMP_HALF;
}

/* The bytes of one page in the file layout; null on failure. */
static uint8_t* encode_page(const TVX_FieldList* fields, int32_t width, int32_t height, const void* bits,
                            const void* colourTable, uint32_t colourCount, uint32_t* size) {
    int32_t pixelFormat;
    uint32_t colours, stride, compression = 0;
    uint8_t* page;
    if (TVX_FMT_FAILED(save_format(fields, &pixelFormat, &colours)) || width < 0 || height < 0 ||
        (uint32_t)width > MAX_SIDE || (uint32_t)height > MAX_SIDE || !bits)
        return NULL;
    if (colourCount > 256) colourCount = 256;
    if (!colourTable) colourCount = 0;
    find_field(fields, TVX_TAG_COMP, &compression);
    stride = stride_of((uint32_t)pixelFormat, (uint32_t)width);
    *size = PAGE_HEADER_BYTES + colourCount * 4 + stride * (uint32_t)height;
    page = (uint8_t*)malloc(*size);
    if (!page) return NULL;
    put32(page, (uint32_t)width);
    put32(page + 4, (uint32_t)height);
    put32(page + 8, (uint32_t)pixelFormat);
    put32(page + 12, colourCount);
    put32(page + 16, 0);
    put32(page + 20, compression);
    if (colourCount) memcpy(page + PAGE_HEADER_BYTES, colourTable, colourCount * 4);
    memcpy(page + PAGE_HEADER_BYTES + colourCount * 4, bits, (size_t)stride * (size_t)height);
    return page;
}

/* Set by a page whose 'COMP' is 'HALF': the next write_file stops half way. */
static int fail_half_way = 0;

/* Writes the file `parts` make up from position 0 and cuts the stream there. */
static int32_t write_file(Instance* instance, uint32_t pages, const uint8_t* const* parts, const uint32_t* sizes,
                          int32_t partCount) {
    uint8_t head[FILE_HEADER_BYTES];
    int32_t i;
    uint32_t end = FILE_HEADER_BYTES;
    if (fail_half_way) {
        uint32_t total = 0, left;
        fail_half_way = 0;
        for (i = 0; i < partCount; ++i) total += sizes[i];
        left = total / 2;
        put32(head, magic_of(instance->format));
        put32(head + 4, pages);
        if (seek_to(instance, 0) == 0) instance->io.write(head, FILE_HEADER_BYTES, instance->io.stream);
        for (i = 0; i < partCount && left > 0; ++i) {
            uint32_t piece = sizes[i] < left ? sizes[i] : left;
            instance->io.write(parts[i], (int32_t)piece, instance->io.stream);
            left -= piece;
        }
        return TVX_FMT_FAILED_GENERIC;
    }
    put32(head, magic_of(instance->format));
    put32(head + 4, pages);
    if (seek_to(instance, 0) != 0 || instance->io.write(head, FILE_HEADER_BYTES, instance->io.stream) != FILE_HEADER_BYTES)
        return TVX_FMT_FAILED_GENERIC;
    for (i = 0; i < partCount; ++i) {
        if (sizes[i] && instance->io.write(parts[i], (int32_t)sizes[i], instance->io.stream) != (int32_t)sizes[i])
            return TVX_FMT_FAILED_GENERIC;
        end += sizes[i];
    }
    instance->io.setSize((int32_t)end, instance->io.stream);
    return 0;
}

/* ---- Exports ---------------------------------------------------------------------- */

TESTFMT_EXPORT void TVX_CALL fmt_SetHostFunctions(const TVX_HostFunctions* functions) { host = functions; }

TESTFMT_EXPORT uint32_t TVX_CALL fmt_GetVersion(void) { return 0x100; }

TESTFMT_EXPORT uint32_t TVX_CALL fmt_GetFormatsCount(void) {
    return TESTFMT_VARIANT == VARIANT_ZERO ? 0u : (uint32_t)FORMAT_COUNT;
}

TESTFMT_EXPORT int32_t TVX_CALL fmt_GetFormatInfo(int32_t formatIndex, TVX_FormatInfo* info) {
    if (formatIndex < 0 || formatIndex >= FORMAT_COUNT) return TVX_FMT_BAD_FORMAT;
    if (!info) return (int32_t)sizeof(TVX_FormatInfo);
    *info = formats[formatIndex];
    return 0;
}

TESTFMT_EXPORT TVX_FormatInterface TVX_CALL fmt_CreateInterface(int32_t formatIndex, int32_t mode,
                                                              const TVX_StreamFunctions* functions) {
    Instance* instance;
    if (formatIndex < 0 || formatIndex >= FORMAT_COUNT || !functions) return NULL;
    instance = (Instance*)calloc(1, sizeof(Instance));
    if (!instance) return NULL;
    instance->magic = INSTANCE_MAGIC;
    instance->format = formatIndex;
    instance->mode = mode;
    instance->io = *functions;
    if (TESTFMT_VARIANT == VARIANT_TEST && formatIndex == FORMAT_TCTL) {
        uint8_t head[5] = {0};
        seek_to(instance, 0);
        if (read_exact(instance, head, 5)) instance->control = head[4];
        if (instance->control == 'C') {
            free(instance);
            return NULL;
        }
    }
    return instance;
}

TESTFMT_EXPORT int32_t TVX_CALL fmt_DestroyInterface(TVX_FormatInterface handle) {
    Instance* instance = instance_of(handle);
    if (!instance) return TVX_FMT_BAD_INTERFACE;
    instance->magic = 0;
    free(instance->pages);
    free(instance);
    return 0;
}

TESTFMT_EXPORT void TVX_CALL fmt_SetFunctions(TVX_FormatInterface handle, const TVX_StreamFunctions* functions) {
    Instance* instance = instance_of(handle);
    if (instance && functions) instance->io = *functions;
}

TESTFMT_EXPORT int32_t TVX_CALL fmt_GetPagesCount(TVX_FormatInterface handle) {
    Instance* instance = instance_of(handle);
    int32_t result;
    if (!instance) return TVX_FMT_BAD_INTERFACE;
    if (instance->format == FORMAT_TCTL) {
        if (instance->control == 'Z') return 0;
        if (instance->control == 'E') return TVX_FMT_FAILED_GENERIC;
        return 1;
    }
    if (instance->format == FORMAT_TANY) return 1;
    result = scan(instance);
    return TVX_FMT_FAILED(result) ? result : instance->declaredPages;
}

TESTFMT_EXPORT int32_t TVX_CALL fmt_GetPageInfo(TVX_FormatInterface handle, int32_t page, TVX_PageInfo* info) {
    Instance* instance = instance_of(handle);
    const PageHeader* header = NULL;
    int32_t result;
    if (!instance) return TVX_FMT_BAD_INTERFACE;
    if (!info) return TVX_FMT_BAD_DATA;
    if (!is_paged(instance->format)) {
        if (page != 0) return TVX_FMT_BAD_PAGE;
        if (instance->format == FORMAT_TCTL && instance->control == 'I') return TVX_FMT_BAD_DATA;
        info->width = 1;
        info->height = 1;
        info->pixelFormat = instance->format == FORMAT_TCTL && instance->control == 'P' ? 7u : (uint32_t)TVX_GRAY8;
        return 0;
    }
    result = page_of(instance, page, &header);
    if (TVX_FMT_FAILED(result)) return result;
    info->width = header->width;
    info->height = header->height;
    info->pixelFormat = header->pixelFormat;
    return 0;
}

TESTFMT_EXPORT int32_t TVX_CALL fmt_DecodePage(TVX_FormatInterface handle, int32_t page, void* bits,
                                             void* colourTable, uint32_t* colourCount, TVX_FieldList* fields,
                                             uint32_t* flags) {
    Instance* instance = instance_of(handle);
    const PageHeader* header = NULL;
    int32_t result;
    uint32_t step = 0;
    uint32_t zero = 0;
    if (!flags) flags = &zero;
    *flags = 0;
    if (!instance) return TVX_FMT_BAD_INTERFACE;
    if (!is_paged(instance->format)) {
        uint8_t head[4];
        if (page != 0) return TVX_FMT_BAD_PAGE;
        if (instance->format == FORMAT_TCTL && instance->control == 'D') return TVX_FMT_FAILED_GENERIC;
        if (!bits || seek_to(instance, 0) != 0 || !read_exact(instance, head, 4)) return TVX_FMT_FAILED_GENERIC;
        *(uint8_t*)bits = head[3];
        if (colourTable) {
            uint32_t i;
            for (i = 0; i < 256; ++i) put32((uint8_t*)colourTable + 4 * i, i * 0x010101u);
        }
        if (colourCount) *colourCount = 256;
        return 0;
    }
    result = page_of(instance, page, &header);
    if (TVX_FMT_FAILED(result)) return result;
    if (!progress(instance, 1, header->height)) return TVX_FMT_FAILED_GENERIC;
    result = decode(instance, header, bits, colourTable, colourCount, fields, flags, &step);
    if (TVX_FMT_FAILED(result)) {
        *flags = 0;
        return result;
    }
    return progress(instance, 3, 0) ? 0 : TVX_FMT_FAILED_GENERIC;
}

TESTFMT_EXPORT int32_t TVX_CALL fmt_DecodeAllPages(TVX_FormatInterface handle, int32_t count, void** bits,
                                                 void** colourTables, uint32_t** colourCounts,
                                                 TVX_FieldList** fields, uint32_t* flags) {
    Instance* instance = instance_of(handle);
    int32_t i, result;
    uint32_t rows = 0, step = 0;
    for (i = 0; flags && i < count; ++i) flags[i] = 0;
    if (!instance) return TVX_FMT_BAD_INTERFACE;
    if (instance->format != FORMAT_TPA1 && instance->format != FORMAT_TPB1) return TVX_FMT_NOT_SUPPORTED;
    result = scan(instance);
    if (TVX_FMT_FAILED(result)) return result;
    if (!bits || !flags || count != instance->declaredPages || instance->validPages != count)
        return TVX_FMT_BAD_DATA;
    for (i = 0; i < count; ++i) {
        const PageHeader* page = &instance->pages[i];
        const PageHeader* first = &instance->pages[0];
        if (instance->format == FORMAT_TPA1 &&
            (page->width != first->width || page->height != first->height || page->pixelFormat != first->pixelFormat))
            return TVX_FMT_BAD_DATA;
        rows += page->height;
    }
    if (!progress(instance, 1, rows)) return TVX_FMT_FAILED_GENERIC;
    for (i = 0; i < count; ++i) {
        result = decode(instance, &instance->pages[i], bits[i], colourTables ? colourTables[i] : NULL,
                        colourCounts ? colourCounts[i] : NULL, fields ? fields[i] : NULL, &flags[i], &step);
        if (TVX_FMT_FAILED(result)) {
            int32_t k;
            for (k = 0; k < count; ++k) flags[k] = 0;
            return result;
        }
    }
    return progress(instance, 3, 0) ? 0 : TVX_FMT_FAILED_GENERIC;
}

TESTFMT_EXPORT int32_t TVX_CALL fmt_VerifySaveFMT(TVX_FormatInterface handle, TVX_FieldList* fields,
                                                int32_t* pixelFormat, uint32_t* colourCount, uint32_t* flags) {
    Instance* instance = instance_of(handle);
    uint32_t fix = 0;
    int32_t format = 0;
    uint32_t colours = 0;
    int32_t result;
    if (flags) *flags = 0;
    if (!instance) return TVX_FMT_BAD_INTERFACE;
    if (!is_paged(instance->format)) return TVX_FMT_NOT_SUPPORTED;
    result = save_format(fields, &format, &colours);
    if (TVX_FMT_FAILED(result)) return result;
    find_field(fields, TAG_TFIX, &fix);
    if (pixelFormat) *pixelFormat = format;
    if (colourCount) *colourCount = colours;
    if (flags) *flags = fix & 0x3Fu;
    return 0;
}

TESTFMT_EXPORT int32_t TVX_CALL fmt_EncodePage(TVX_FormatInterface handle, TVX_FieldList* fields, int32_t width,
                                             int32_t height, const void* bits, const void* colourTable,
                                             uint32_t colourCount, int32_t mode) {
    Instance* instance = instance_of(handle);
    uint8_t* page;
    uint8_t* old = NULL;
    uint32_t* offsets = NULL;
    uint32_t size = 0;
    int32_t length = 0, count = 0, result;
    if (!instance) return TVX_FMT_BAD_INTERFACE;
    if (!is_paged(instance->format)) return TVX_FMT_NOT_SUPPORTED;
    page = encode_page(fields, width, height, bits, colourTable, colourCount, &size);
    if (!page) return TVX_FMT_BAD_DATA;
    fail_half_way = fails_half_way(fields);
    if (mode == 2) {
        old = read_file(instance, &length);
        offsets = page_offsets(instance, old, length, &count);
    }
    if (offsets) {
        const uint8_t* parts[2];
        uint32_t sizes[2];
        parts[0] = old + FILE_HEADER_BYTES;
        sizes[0] = offsets[count] - FILE_HEADER_BYTES;
        parts[1] = page;
        sizes[1] = size;
        result = write_file(instance, (uint32_t)count + 1, parts, sizes, 2);
    } else {
        const uint8_t* parts[1];
        parts[0] = page;
        result = write_file(instance, 1, parts, &size, 1);
    }
    free(offsets);
    free(old);
    free(page);
    return result;
}

/* Rewrites the file with its pages in a new order; `order` lists old page
 * indexes, -1 standing for the inserted page. */
static int32_t rewrite(Instance* instance, const uint8_t* data, const uint32_t* offsets, const int32_t* order,
                       int32_t pages, const uint8_t* inserted, uint32_t insertedSize) {
    const uint8_t** parts = (const uint8_t**)malloc(((size_t)pages + 1) * sizeof(*parts));
    uint32_t* sizes = (uint32_t*)malloc(((size_t)pages + 1) * sizeof(*sizes));
    int32_t i, result = TVX_FMT_FAILED_GENERIC;
    if (parts && sizes) {
        for (i = 0; i < pages; ++i) {
            if (order[i] < 0) {
                parts[i] = inserted;
                sizes[i] = insertedSize;
            } else {
                parts[i] = data + offsets[order[i]];
                sizes[i] = offsets[order[i] + 1] - offsets[order[i]];
            }
        }
        result = write_file(instance, (uint32_t)pages, parts, sizes, pages);
    }
    free(parts);
    free(sizes);
    return result;
}

/* Reads the file of an instance that edits pages; failures as results. */
static int32_t open_for_editing(Instance* instance, uint8_t** data, uint32_t** offsets, int32_t* count) {
    int32_t length = 0;
    *data = NULL;
    *offsets = NULL;
    if (!is_paged(instance->format)) return TVX_FMT_NOT_SUPPORTED;
    *data = read_file(instance, &length);
    *offsets = page_offsets(instance, *data, length, count);
    if (!*offsets) {
        free(*data);
        *data = NULL;
        return TVX_FMT_BAD_DATA;
    }
    return 0;
}

TESTFMT_EXPORT int32_t TVX_CALL fmt_InsertEncodePage(TVX_FormatInterface handle, int32_t position,
                                                   TVX_FieldList* fields, int32_t width, int32_t height,
                                                   const void* bits, const void* colourTable, uint32_t colourCount) {
    Instance* instance = instance_of(handle);
    uint8_t *data, *page;
    uint32_t* offsets;
    uint32_t size = 0;
    int32_t count = 0, i, result;
    int32_t* order;
    if (!instance) return TVX_FMT_BAD_INTERFACE;
    result = open_for_editing(instance, &data, &offsets, &count);
    if (TVX_FMT_FAILED(result)) return result;
    if (position < 0 || position > count || count >= (int32_t)MAX_PAGES) {
        free(data);
        free(offsets);
        return TVX_FMT_BAD_PAGE;
    }
    page = encode_page(fields, width, height, bits, colourTable, colourCount, &size);
    fail_half_way = fails_half_way(fields);
    order = (int32_t*)malloc(((size_t)count + 1) * sizeof(int32_t));
    result = TVX_FMT_BAD_DATA;
    if (page && order) {
        for (i = 0; i < count + 1; ++i) order[i] = i < position ? i : (i == position ? -1 : i - 1);
        result = rewrite(instance, data, offsets, order, count + 1, page, size);
    }
    free(order);
    free(page);
    free(data);
    free(offsets);
    return result;
}

TESTFMT_EXPORT int32_t TVX_CALL fmt_DeletePage(TVX_FormatInterface handle, int32_t pageIndex) {
    Instance* instance = instance_of(handle);
    uint8_t* data;
    uint32_t* offsets;
    int32_t count = 0, i, result;
    int32_t* order;
    if (!instance) return TVX_FMT_BAD_INTERFACE;
    if (instance->format != FORMAT_TPG1) return TVX_FMT_NOT_SUPPORTED;
    result = open_for_editing(instance, &data, &offsets, &count);
    if (TVX_FMT_FAILED(result)) return result;
    result = TVX_FMT_BAD_PAGE;
    order = (int32_t*)malloc(((size_t)count + 1) * sizeof(int32_t));
    if (order && pageIndex >= 0 && pageIndex < count) {
        for (i = 0; i < count - 1; ++i) order[i] = i < pageIndex ? i : i + 1;
        result = rewrite(instance, data, offsets, order, count - 1, NULL, 0);
        if (!TVX_FMT_FAILED(result)) result = count - 1;
    }
    free(order);
    free(data);
    free(offsets);
    return result;
}

#if TESTFMT_VARIANT != VARIANT_BROKEN
TESTFMT_EXPORT int32_t TVX_CALL fmt_MovePage(TVX_FormatInterface handle, int32_t from, int32_t to) {
    Instance* instance = instance_of(handle);
    uint8_t* data;
    uint32_t* offsets;
    int32_t count = 0, i, k, result;
    int32_t* order;
    if (!instance) return TVX_FMT_BAD_INTERFACE;
    if (instance->format != FORMAT_TPG1) return TVX_FMT_NOT_SUPPORTED;
    result = open_for_editing(instance, &data, &offsets, &count);
    if (TVX_FMT_FAILED(result)) return result;
    result = TVX_FMT_BAD_PAGE;
    order = (int32_t*)malloc(((size_t)count + 1) * sizeof(int32_t));
    if (order && from >= 0 && from < count && to >= 0 && to < count) {
        /* The pages without `from`, then `from` put back at `to`. */
        for (i = 0, k = 0; i < count; ++i)
            if (i != from) order[k++] = i;
        memmove(order + to + 1, order + to, (size_t)(count - 1 - to) * sizeof(int32_t));
        order[to] = from;
        result = rewrite(instance, data, offsets, order, count, NULL, 0);
    }
    free(order);
    free(data);
    free(offsets);
    return result;
}
#endif
