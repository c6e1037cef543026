/*
 * tvx_plugin.h - the contract between tvx_core.dll and its format plug-ins.
 *
 * A format plug-in is a dynamic library named "fmt_*.dll" (on the native
 * Linux build "fmt_*.so") in the library's own folder that exports the
 * fifteen fmt_ functions below under their plain names, all with the standard
 * Windows calling convention (32-bit arguments removed by the called
 * function, 32-bit results). The library itself exports the same fifteen
 * functions and serves BMP that way. Host and plug-ins are built apart, so
 * every record crossing the boundary has a fixed byte layout, checked below
 * for 32-bit builds; every field is 32 bits.
 *
 * The plug-in never opens files: the host opens the file (or wraps a memory
 * block) and lends the plug-in the stream functions of a TVX_StreamFunctions
 * record, through which it reads and writes bytes and reports progress. The
 * plug-in decodes into, and encodes from, buffers the host allocates in its
 * page layout: rows top row first, each padded to a multiple of 4 bytes;
 * 1-bit pixels with the leftmost pixel in the most significant bit; 24-bit
 * pixels as blue, green, red; colour tables of 256 four-byte entries (blue,
 * green, red, reserved).
 *
 * Loading. At load the library calls fmt_GetFormatsCount once, then
 * fmt_GetFormatInfo for each format index in ascending order, and keeps a
 * copy of each record (its texts and signature must stay valid while the
 * plug-in is loaded). A file lacking any of the fifteen exports, or serving
 * no format, is left out. fmt_GetVersion must exist but is not called. The
 * optional export fmt_SetHostFunctions (below) is called before
 * fmt_GetFormatsCount when present.
 *
 * Call orders, per FormatInterface:
 *  - Detection, for each candidate format whose signature accepts the first
 *    bytes: fmt_CreateInterface (index, 1, functions); the host seeks the
 *    stream to 0; fmt_GetPagesCount, where a count above 0 accepts the file;
 *    on rejection fmt_DestroyInterface.
 *  - Reading a whole file: formats with TVX_FMT_DECODES_ALL_PAGES get
 *    fmt_GetPageInfo for page 0 only (with TVX_FMT_UNIFORM_PAGES) or for each
 *    page, then fmt_SetFunctions and one fmt_DecodeAllPages; other formats,
 *    for each page, fmt_SetFunctions, fmt_GetPageInfo, fmt_SetFunctions,
 *    fmt_DecodePage. Then fmt_DestroyInterface.
 *  - Reading on demand: fmt_GetPageInfo for every page at opening; later, for
 *    each page asked for, fmt_SetFunctions then fmt_DecodePage; the stream
 *    stays open in between; fmt_DestroyInterface after the last page or when
 *    the file is closed.
 *  - Writing a page: detection on an existing non-empty file (ending with
 *    fmt_DestroyInterface); seek to 0; fmt_CreateInterface (index, 0,
 *    functions); fmt_VerifySaveFMT; fmt_SetFunctions; fmt_EncodePage or
 *    fmt_InsertEncodePage; fmt_DestroyInterface.
 *  - Deleting or moving a page: detection; fmt_DestroyInterface;
 *    fmt_CreateInterface (index, 1, functions); fmt_DeletePage or
 *    fmt_MovePage; fmt_DestroyInterface. The stream is not rewound in between.
 * The stream entries seen by a call are those of the latest
 * fmt_CreateInterface or fmt_SetFunctions.
 */
#ifndef TVX_PLUGIN_H
#define TVX_PLUGIN_H

#include <stddef.h>
#include <stdint.h>

#include "tvx.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Results ------------------------------------------------------------
 * Plug-in functions answer 0 or a non-negative count on success and a value
 * whose top byte is all ones on failure. Test with TVX_FMT_FAILED(), not
 * TVX_FAILED(). The host never hands these values to the host program: a
 * failure while reading, detecting or deleting or moving pages becomes
 * TVX_FILE_ERROR, a refusing save check TVX_SAVE_REFUSED, a failed encoding
 * TVX_ENCODE_FAILED; the non-negative results of fmt_DeletePage and
 * fmt_MovePage are handed back unchanged. */
#define TVX_FMT_FAILED(r) ((((uint32_t)(r)) & 0xFF000000u) == 0xFF000000u)
#define TVX_FMT_FAILED_GENERIC  ((int32_t)0xFF000000u) /* short read/write, stop asked, decoder failure */
#define TVX_FMT_BAD_FORMAT      ((int32_t)0xFF000001u) /* format index outside the plug-in's formats */
#define TVX_FMT_BAD_PAGE        ((int32_t)0xFF000002u) /* page index outside the file's pages */
#define TVX_FMT_BAD_INTERFACE   ((int32_t)0xFF000004u) /* null or foreign FormatInterface */
#define TVX_FMT_NOT_SUPPORTED   ((int32_t)0xFF000005u) /* operation not implemented */
#define TVX_FMT_BAD_DATA        ((int32_t)0xFF000006u) /* data or fields not acceptable */

/* ---- Capability bits of TVX_FormatInfo.flags that the host reads ---------
 * Other bits are reported by TVX_GetFormatFlags as the plug-in set them. */
#define TVX_FMT_CAN_OPEN           0x10u   /* listed in the open-dialog filter */
#define TVX_FMT_CAN_SAVE           0x20u   /* listed in the save-dialog filter */
#define TVX_FMT_DECODES_ALL_PAGES  0x100u  /* read with one fmt_DecodeAllPages call */
#define TVX_FMT_UNIFORM_PAGES      0x200u  /* with the above: every page is described by page 0 */
#define TVX_FMT_EDITS_PAGES        0x8000u /* fmt_DeletePage and fmt_MovePage work */

/* ---- Page-fixing flags ----------------------------------------------------
 * Returned per page by decoding and by the save check; the host applies them
 * to the page in the order channel order, row flip, mirror. With the bytes of
 * a colour called b0 b1 b2 in memory order, channel order 1 gives b1 b0 b2,
 * 2 gives b2 b1 b0, 3 gives b1 b2 b0, 4 gives b0 b2 b1, 5 gives b2 b0 b1, and
 * 0 or 6 to 15 change nothing (24-bit pixels, or the colour table of 1-bit
 * and palette pages; grey pages are left alone). */
#define TVX_FIX_CHANNEL_ORDER_MASK 0x0Fu /* 1..5: byte permutation of each colour */
#define TVX_FIX_FLIP_ROWS          0x10u /* reverse the order of the rows */
#define TVX_FIX_MIRROR_ROWS        0x20u /* reverse the pixels within each row */

/* Field types of a TVX_TextField. */
#define TVX_FIELD_INTEGER 1u
#define TVX_FIELD_TEXT    3u

/* ---- Records --------------------------------------------------------------
 * FormatInfo, 36 bytes, filled by fmt_GetFormatInfo. The signature is a
 * pattern matched against the first signatureSpan bytes of a file:
 *   an ordinary byte   that byte, letter case ignored (ANSI upper-casing)
 *   ?                  any byte
 *   #                  a decimal digit 0 to 9
 *   @  A  a            a letter, an upper-case letter, a lower-case letter
 *   ~c                 any byte other than c (exact)
 *   \c                 c as an ordinary byte, even when it is special
 *   *e                 e zero or more times (greedy, never given back)
 *   *ne                e exactly n times (n decimal)
 *   *+e  *n+e          open repetition: *+e is *e; *n+e passes with at least
 *                      n - 1 repetitions
 *   [ ... ]            optional group
 *   { ... }            required group
 *   ,                  separates alternatives; the first that matches wins
 * The span must be accounted for exactly. A signature is refused (the format
 * is never detected) when it is empty, ends with an unescaped "\" or "*", has
 * unbalanced or interleaved brackets, or nests deeper than 32 levels. */
typedef struct TVX_FormatInfo {
    uint32_t size;            /* 36 */
    uint32_t id;              /* four-character code, first character most significant ('BMP ') */
    const char* name;         /* dialog description, e.g. "BMP Files" */
    const char* extensions;   /* dialog pattern(s) joined with ';', e.g. "*.bmp" */
    uint32_t reserved;        /* not read by the host */
    int32_t signatureSpan;    /* leading bytes the signature accounts for; -1: up to the first zero byte */
    int32_t signatureLength;  /* bytes of signature; -1: NUL-terminated */
    const char* signature;    /* pattern in the signature language above */
    uint32_t flags;           /* TVX_FMT_ capability bits */
} TVX_FormatInfo;

/* PageInfo, 12 bytes, filled by fmt_GetPageInfo: the page is decoded into a
 * host buffer allocated for exactly this width, height and pixel format. */
typedef struct TVX_PageInfo {
    uint32_t width;
    uint32_t height;
    uint32_t pixelFormat;     /* TVX_MONO1 .. TVX_RGB24; anything else is refused */
} TVX_PageInfo;

/* Stream functions lent by the host; `stream` is passed back as the last
 * argument of read, write, setSize, seek and spare. Positions and lengths are
 * 32-bit. progress is the host's stage callback: call it with phase 1 and the
 * number of steps when work begins, phase 2 and the steps done after each
 * step, phase 3 at the end; an answer of 0 asks the plug-in to stop and
 * return TVX_FMT_FAILED_GENERIC. */
typedef int32_t (TVX_CALL *TVX_StreamRead)(void* buffer, int32_t count, void* stream);
typedef int32_t (TVX_CALL *TVX_StreamWrite)(const void* buffer, int32_t count, void* stream);
typedef int32_t (TVX_CALL *TVX_StreamSetSize)(int32_t length, void* stream);
typedef int32_t (TVX_CALL *TVX_StreamSeek)(int32_t offset, int32_t origin, void* stream);
typedef int32_t (TVX_CALL *TVX_StreamSpare)(void* stream);
typedef int32_t (TVX_CALL *TVX_StageProgress)(int32_t phase, uint32_t value, void* meter);

typedef struct TVX_StreamFunctions {
    void* stream;
    TVX_StreamRead read;         /* copies up to count bytes and advances; null buffer: how many of
                                    count bytes remain, without moving */
    TVX_StreamWrite write;       /* writes and extends the stream; 0 on a read-only stream */
    TVX_StreamSetSize setSize;   /* the file is cut to this length at close; read-only streams keep
                                    their length and return it */
    TVX_StreamSeek seek;         /* origin 0 start, 1 current, 2 end; clamped to 0..length; returns
                                    the position; origin above 2 returns 0 without moving */
    TVX_StreamSpare spare;       /* always 0 */
    TVX_StageProgress progress;  /* phase 1 steps, 2 steps done, 3 end; 0 means stop */
    void* meter;                 /* third argument of progress */
} TVX_StreamFunctions;

/* One tagged field of a page, 16 bytes. */
typedef struct TVX_TextField {
    uint32_t tag;      /* four-character code, first character most significant */
    uint32_t type;     /* TVX_FIELD_INTEGER or TVX_FIELD_TEXT */
    uint32_t value;    /* the integer, or the address of text owned by the list */
    uint32_t reserved; /* left alone by plug-ins */
} TVX_TextField;

/* A page's field list as plug-ins see it, five 32-bit words. `identity`
 * belongs to the host and is never touched. A plug-in looks tags up among the
 * first `count` records and changes a value in place only where the type is
 * TVX_FIELD_INTEGER. It never changes records, capacity, count or growthStep
 * itself: new fields are added with the host's setFieldValue (below), which
 * grows the record array with the host's allocator. */
typedef struct TVX_FieldList {
    uint32_t identity;
    TVX_TextField* records;
    int32_t capacity;
    int32_t count;
    int32_t growthStep;
} TVX_FieldList;

/* Tags that cross the plug-in boundary (all of type TVX_FIELD_INTEGER):
 * 'BPP ' bits per pixel (found by decoders; wanted by the save check),
 * 'COMP' compression code of the format, 'CLEV' compression level,
 * 'INRL' interlacing, 'FMT ' format id to save in, 'GRAY' save as grey levels,
 * 'DITH' dither when colours are reduced for saving (TVX_TAG_ macros, tvx.h). */

/* ---- Host functions ---------------------------------------------------------
 * How a plug-in adds fields to a list it is handed. The host lends its
 * functions through the optional export
 *     void fmt_SetHostFunctions (const TVX_HostFunctions* host)
 * which it calls once, right after loading the plug-in and before
 * fmt_GetFormatsCount. The record stays valid while the plug-in is loaded.
 * `size` is the record's size in bytes; entries are only ever added at the
 * end, so a plug-in uses an entry only when `size` covers it. A plug-in
 * without the export is loaded all the same and cannot add fields.
 *
 * setFieldValue (list, tag, type, value): sets the field `tag` of the list to
 * an integer (type TVX_FIELD_INTEGER, value the integer) or to a copy of a
 * NUL-terminated text (type TVX_FIELD_TEXT, value the text's address in the
 * plug-in's memory, or 0 for no text). An existing field with the tag takes
 * the new type and value; otherwise a record is appended, growing the record
 * array with the host's allocator. Answers 0, TVX_INVALID_ARGUMENT for a null
 * list, a list that is not one of the host's field lists or whose words are
 * inconsistent (count outside 0..capacity, no record array), or another type,
 * and TVX_OUT_OF_MEMORY when the list cannot grow. Test with TVX_FAILED().
 * Records may move: re-read `records` after the call. */
typedef TVX_RESULT (TVX_CALL *TVX_SetFieldValueFunction)(TVX_FieldList* list, uint32_t tag, uint32_t type,
                                                         uint32_t value);

typedef struct TVX_HostFunctions {
    uint32_t size;                          /* 8 */
    TVX_SetFieldValueFunction setFieldValue;
} TVX_HostFunctions;

/* An open instance of one plug-in format on one stream; the host never looks
 * inside it. */
typedef void* TVX_FormatInterface;

/* ---- The fifteen plug-in functions ------------------------------------------
 * Functions 5 and 7 to 15 answer TVX_FMT_BAD_INTERFACE for a null instance;
 * fmt_SetFunctions with a null instance does nothing. A plug-in that does not
 * implement fmt_InsertEncodePage, fmt_DeletePage or fmt_MovePage answers
 * TVX_FMT_NOT_SUPPORTED for any other instance. */

/* 1. The interface version (0x100). Required, never called. */
typedef uint32_t (TVX_CALL *TVX_fmt_GetVersion)(void);
/* 2. The number of formats served; 0 makes the host leave the plug-in out. */
typedef uint32_t (TVX_CALL *TVX_fmt_GetFormatsCount)(void);
/* 3. An index at or beyond the format count: TVX_FMT_BAD_FORMAT (tested
 *    first); a null info: 36; otherwise copies the record and answers 0. */
typedef int32_t (TVX_CALL *TVX_fmt_GetFormatInfo)(int32_t formatIndex, TVX_FormatInfo* info);
/* 4. Opens an instance on the host's stream, copying all eight entries. mode
 *    1: the host will read the file, or delete or move pages; 0: it will write
 *    a page. May read the stream. Null on failure. */
typedef TVX_FormatInterface (TVX_CALL *TVX_fmt_CreateInterface)(int32_t formatIndex, int32_t mode,
                                                               const TVX_StreamFunctions* functions);
/* 5. Ends and frees the instance: 0 or TVX_FMT_BAD_INTERFACE. */
typedef int32_t (TVX_CALL *TVX_fmt_DestroyInterface)(TVX_FormatInterface instance);
/* 6. Replaces all eight stream entries, the stream handle included. */
typedef void (TVX_CALL *TVX_fmt_SetFunctions)(TVX_FormatInterface instance, const TVX_StreamFunctions* functions);
/* 7. The number of pages in the file, or a failure. */
typedef int32_t (TVX_CALL *TVX_fmt_GetPagesCount)(TVX_FormatInterface instance);
/* 8. Describes one page: 0 or a failure. */
typedef int32_t (TVX_CALL *TVX_fmt_GetPageInfo)(TVX_FormatInterface instance, int32_t page, TVX_PageInfo* info);
/* 9. Decodes one page into the host's buffer (allocated for fmt_GetPageInfo's
 *    answer) and colour table; stores the colours written in *colourCount and
 *    may add fields (fields may be null). Stores 0 in *flags before anything
 *    else, then the page-fixing flags. */
typedef int32_t (TVX_CALL *TVX_fmt_DecodePage)(TVX_FormatInterface instance, int32_t page, void* bits,
                                               void* colourTable, uint32_t* colourCount,
                                               TVX_FieldList* fields, uint32_t* flags);
/* 10. The same for `count` pages at once, each array holding count entries in
 *     page order (formats with TVX_FMT_DECODES_ALL_PAGES). A plug-in without
 *     it clears the count flag words and answers TVX_FMT_NOT_SUPPORTED. */
typedef int32_t (TVX_CALL *TVX_fmt_DecodeAllPages)(TVX_FormatInterface instance, int32_t count, void** bits,
                                                   void** colourTables, uint32_t** colourCounts,
                                                   TVX_FieldList** fields, uint32_t* flags);
/* 11. The save check: from the page's fields, the pixel format the page must
 *     be converted to, the largest number of colours it may have (2 for
 *     1-bit, 256 for palette, 0 for 24-bit) and the page-fixing flags to apply
 *     before encoding (always stored). A failure refuses the page. */
typedef int32_t (TVX_CALL *TVX_fmt_VerifySaveFMT)(TVX_FormatInterface instance, TVX_FieldList* fields,
                                                  int32_t* pixelFormat, uint32_t* colourCount, uint32_t* flags);
/* 12. Writes one page from the current stream position; mode 0 new file,
 *     1 replaced file, 2 add to the file (which may hold a file of this
 *     format). Ends by setting the stream's length to the end of the file. */
typedef int32_t (TVX_CALL *TVX_fmt_EncodePage)(TVX_FormatInterface instance, TVX_FieldList* fields, int32_t width,
                                               int32_t height, const void* bits, const void* colourTable,
                                               uint32_t colourCount, int32_t mode);
/* 13. Like fmt_EncodePage, inserting the page so that it becomes page
 *     `position` of the existing file. */
typedef int32_t (TVX_CALL *TVX_fmt_InsertEncodePage)(TVX_FormatInterface instance, int32_t position,
                                                     TVX_FieldList* fields, int32_t width, int32_t height,
                                                     const void* bits, const void* colourTable,
                                                     uint32_t colourCount);
/* 14. Removes a page from the file in the stream. */
typedef int32_t (TVX_CALL *TVX_fmt_DeletePage)(TVX_FormatInterface instance, int32_t page);
/* 15. Moves page `from` so that it becomes page `to`. */
typedef int32_t (TVX_CALL *TVX_fmt_MovePage)(TVX_FormatInterface instance, int32_t from, int32_t to);

/* Optional: receives the host's functions (see TVX_HostFunctions). */
typedef void (TVX_CALL *TVX_fmt_SetHostFunctions)(const TVX_HostFunctions* host);

/* ---- Layout checks for 32-bit builds --------------------------------------- */
#if defined(UINTPTR_MAX) && UINTPTR_MAX == 0xFFFFFFFFu
#  if defined(__cplusplus) && __cplusplus >= 201103L
#    define TVX_LAYOUT_CHECK(name, condition) static_assert(condition, #name)
#  elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#    define TVX_LAYOUT_CHECK(name, condition) _Static_assert(condition, #name)
#  else
#    define TVX_LAYOUT_CHECK(name, condition) typedef char tvx_layout_check_##name[(condition) ? 1 : -1]
#  endif
TVX_LAYOUT_CHECK(format_info_size, sizeof(TVX_FormatInfo) == 36);
TVX_LAYOUT_CHECK(format_info_id, offsetof(TVX_FormatInfo, id) == 4);
TVX_LAYOUT_CHECK(format_info_name, offsetof(TVX_FormatInfo, name) == 8);
TVX_LAYOUT_CHECK(format_info_extensions, offsetof(TVX_FormatInfo, extensions) == 12);
TVX_LAYOUT_CHECK(format_info_reserved, offsetof(TVX_FormatInfo, reserved) == 16);
TVX_LAYOUT_CHECK(format_info_span, offsetof(TVX_FormatInfo, signatureSpan) == 20);
TVX_LAYOUT_CHECK(format_info_length, offsetof(TVX_FormatInfo, signatureLength) == 24);
TVX_LAYOUT_CHECK(format_info_signature, offsetof(TVX_FormatInfo, signature) == 28);
TVX_LAYOUT_CHECK(format_info_flags, offsetof(TVX_FormatInfo, flags) == 32);
TVX_LAYOUT_CHECK(page_info_size, sizeof(TVX_PageInfo) == 12);
TVX_LAYOUT_CHECK(page_info_height, offsetof(TVX_PageInfo, height) == 4);
TVX_LAYOUT_CHECK(page_info_format, offsetof(TVX_PageInfo, pixelFormat) == 8);
TVX_LAYOUT_CHECK(stream_functions_size, sizeof(TVX_StreamFunctions) == 32);
TVX_LAYOUT_CHECK(stream_functions_read, offsetof(TVX_StreamFunctions, read) == 4);
TVX_LAYOUT_CHECK(stream_functions_write, offsetof(TVX_StreamFunctions, write) == 8);
TVX_LAYOUT_CHECK(stream_functions_set_size, offsetof(TVX_StreamFunctions, setSize) == 12);
TVX_LAYOUT_CHECK(stream_functions_seek, offsetof(TVX_StreamFunctions, seek) == 16);
TVX_LAYOUT_CHECK(stream_functions_spare, offsetof(TVX_StreamFunctions, spare) == 20);
TVX_LAYOUT_CHECK(stream_functions_progress, offsetof(TVX_StreamFunctions, progress) == 24);
TVX_LAYOUT_CHECK(stream_functions_meter, offsetof(TVX_StreamFunctions, meter) == 28);
TVX_LAYOUT_CHECK(text_field_size, sizeof(TVX_TextField) == 16);
TVX_LAYOUT_CHECK(text_field_type, offsetof(TVX_TextField, type) == 4);
TVX_LAYOUT_CHECK(text_field_value, offsetof(TVX_TextField, value) == 8);
TVX_LAYOUT_CHECK(text_field_reserved, offsetof(TVX_TextField, reserved) == 12);
TVX_LAYOUT_CHECK(field_list_size, sizeof(TVX_FieldList) == 20);
TVX_LAYOUT_CHECK(field_list_records, offsetof(TVX_FieldList, records) == 4);
TVX_LAYOUT_CHECK(field_list_capacity, offsetof(TVX_FieldList, capacity) == 8);
TVX_LAYOUT_CHECK(field_list_count, offsetof(TVX_FieldList, count) == 12);
TVX_LAYOUT_CHECK(field_list_growth, offsetof(TVX_FieldList, growthStep) == 16);
TVX_LAYOUT_CHECK(host_functions_size, sizeof(TVX_HostFunctions) == 8);
TVX_LAYOUT_CHECK(host_functions_set_field, offsetof(TVX_HostFunctions, setFieldValue) == 4);
#  undef TVX_LAYOUT_CHECK
#endif

#ifdef __cplusplus
}
#endif

#endif /* TVX_PLUGIN_H */
