/*
 * tvx_plugin.h - the contract between tvx_core.dll and its format plug-ins.
 *
 * A format plug-in is a dynamic library named "fmt_*.dll" (on the native
 * Linux build "fmt_*.so") in the library's own folder that exports the
 * fifteen fmt_ functions below under their plain names, all with the standard
 * Windows calling convention. The library itself exports the same fifteen
 * functions and serves BMP that way. Records crossing the boundary have fixed
 * byte layouts; every field is 32 bits.
 */
#ifndef TVX_PLUGIN_H
#define TVX_PLUGIN_H

#include <stdint.h>

#include "tvx.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Plug-in results: 0 or a count on success; failures have a top byte of all
 * ones. Test with TVX_FMT_FAILED(), not TVX_FAILED(). */
#define TVX_FMT_FAILED(r) ((((uint32_t)(r)) & 0xFF000000u) == 0xFF000000u)
#define TVX_FMT_FAILED_GENERIC  ((int32_t)0xFF000000u) /* short read/write, stop asked, decoder failure */
#define TVX_FMT_BAD_FORMAT      ((int32_t)0xFF000001u) /* format index outside the plug-in's formats */
#define TVX_FMT_BAD_PAGE        ((int32_t)0xFF000002u) /* page index outside the file's pages */
#define TVX_FMT_BAD_INTERFACE   ((int32_t)0xFF000004u) /* null or foreign FormatInterface */
#define TVX_FMT_NOT_SUPPORTED   ((int32_t)0xFF000005u) /* operation not implemented */
#define TVX_FMT_BAD_DATA        ((int32_t)0xFF000006u) /* data or fields not acceptable */

/* Capability bits of TVX_FormatInfo.flags that the host reads. */
#define TVX_FMT_CAN_OPEN           0x10u
#define TVX_FMT_CAN_SAVE           0x20u
#define TVX_FMT_DECODES_ALL_PAGES  0x100u
#define TVX_FMT_UNIFORM_PAGES      0x200u
#define TVX_FMT_EDITS_PAGES        0x8000u

/* Page-fixing flags returned by decoding and by the save check; the host
 * applies them in the order channel order, row flip, mirror. */
#define TVX_FIX_CHANNEL_ORDER_MASK 0x0Fu /* 1..5: byte permutation of each colour */
#define TVX_FIX_FLIP_ROWS          0x10u /* reverse the order of the rows */
#define TVX_FIX_MIRROR_ROWS        0x20u /* reverse the pixels within each row */

/* Field types of a TVX_TextField. */
#define TVX_FIELD_INTEGER 1u
#define TVX_FIELD_TEXT    3u

typedef struct TVX_FormatInfo {
    uint32_t size;            /* 36 */
    uint32_t id;              /* four-character code, first character most significant */
    const char* name;         /* dialog description, e.g. "BMP Files" */
    const char* extensions;   /* dialog pattern(s) joined with ';', e.g. "*.bmp" */
    uint32_t reserved;
    int32_t signatureSpan;    /* leading bytes the signature accounts for; -1: up to the first zero byte */
    int32_t signatureLength;  /* bytes of signature; -1: NUL-terminated */
    const char* signature;    /* pattern in the signature language */
    uint32_t flags;           /* TVX_FMT_ capability bits */
} TVX_FormatInfo;

typedef struct TVX_PageInfo {
    uint32_t width;
    uint32_t height;
    uint32_t pixelFormat;     /* TVX_MONO1 .. TVX_RGB24 */
} TVX_PageInfo;

/* Stream functions lent by the host; `stream` is passed back as the last
 * argument of read, write, setSize, seek and spare. */
typedef int32_t (TVX_CALL *TVX_StreamRead)(void* buffer, int32_t count, void* stream);
typedef int32_t (TVX_CALL *TVX_StreamWrite)(const void* buffer, int32_t count, void* stream);
typedef int32_t (TVX_CALL *TVX_StreamSetSize)(int32_t length, void* stream);
typedef int32_t (TVX_CALL *TVX_StreamSeek)(int32_t offset, int32_t origin, void* stream);
typedef int32_t (TVX_CALL *TVX_StreamSpare)(void* stream);
typedef int32_t (TVX_CALL *TVX_StageProgress)(int32_t phase, uint32_t value, void* meter);

typedef struct TVX_StreamFunctions {
    void* stream;
    TVX_StreamRead read;         /* null buffer: how many of count bytes remain, no move */
    TVX_StreamWrite write;       /* 0 on a read-only stream */
    TVX_StreamSetSize setSize;   /* the file is cut to this length at close */
    TVX_StreamSeek seek;         /* origin 0 start, 1 current, 2 end; clamped to 0..length */
    TVX_StreamSpare spare;       /* always 0 */
    TVX_StageProgress progress;  /* phase 1 steps, 2 steps done, 3 end; 0 means stop */
    void* meter;                 /* third argument of progress */
} TVX_StreamFunctions;

typedef struct TVX_TextField {
    uint32_t tag;
    uint32_t type;   /* TVX_FIELD_INTEGER or TVX_FIELD_TEXT */
    uint32_t value;  /* the integer, or the address of text owned by the list */
    uint32_t reserved;
} TVX_TextField;

/* A page's field list as plug-ins see it. `identity` belongs to the host and
 * is never touched. A plug-in looks tags up among the first `count` records
 * and changes a value only where the type is TVX_FIELD_INTEGER. */
typedef struct TVX_FieldList {
    uint32_t identity;
    TVX_TextField* records;
    int32_t capacity;
    int32_t count;
    int32_t growthStep;
} TVX_FieldList;

typedef void* TVX_FormatInterface;

/* The fifteen plug-in functions. */
typedef uint32_t (TVX_CALL *TVX_fmt_GetVersion)(void);
typedef uint32_t (TVX_CALL *TVX_fmt_GetFormatsCount)(void);
typedef int32_t (TVX_CALL *TVX_fmt_GetFormatInfo)(int32_t formatIndex, TVX_FormatInfo* info);
typedef TVX_FormatInterface (TVX_CALL *TVX_fmt_CreateInterface)(int32_t formatIndex, int32_t mode,
                                                               const TVX_StreamFunctions* functions);
typedef int32_t (TVX_CALL *TVX_fmt_DestroyInterface)(TVX_FormatInterface instance);
typedef void (TVX_CALL *TVX_fmt_SetFunctions)(TVX_FormatInterface instance, const TVX_StreamFunctions* functions);
typedef int32_t (TVX_CALL *TVX_fmt_GetPagesCount)(TVX_FormatInterface instance);
typedef int32_t (TVX_CALL *TVX_fmt_GetPageInfo)(TVX_FormatInterface instance, int32_t page, TVX_PageInfo* info);
typedef int32_t (TVX_CALL *TVX_fmt_DecodePage)(TVX_FormatInterface instance, int32_t page, void* bits,
                                               void* colourTable, uint32_t* colourCount,
                                               TVX_FieldList* fields, uint32_t* flags);
typedef int32_t (TVX_CALL *TVX_fmt_DecodeAllPages)(TVX_FormatInterface instance, int32_t count, void** bits,
                                                   void** colourTables, uint32_t** colourCounts,
                                                   TVX_FieldList** fields, uint32_t* flags);
typedef int32_t (TVX_CALL *TVX_fmt_VerifySaveFMT)(TVX_FormatInterface instance, TVX_FieldList* fields,
                                                  int32_t* pixelFormat, uint32_t* colourCount, uint32_t* flags);
typedef int32_t (TVX_CALL *TVX_fmt_EncodePage)(TVX_FormatInterface instance, TVX_FieldList* fields, int32_t width,
                                               int32_t height, const void* bits, const void* colourTable,
                                               uint32_t colourCount, int32_t mode);
typedef int32_t (TVX_CALL *TVX_fmt_InsertEncodePage)(TVX_FormatInterface instance, int32_t position,
                                                     TVX_FieldList* fields, int32_t width, int32_t height,
                                                     const void* bits, const void* colourTable,
                                                     uint32_t colourCount);
typedef int32_t (TVX_CALL *TVX_fmt_DeletePage)(TVX_FormatInterface instance, int32_t page);
typedef int32_t (TVX_CALL *TVX_fmt_MovePage)(TVX_FormatInterface instance, int32_t from, int32_t to);

#ifdef __cplusplus
}
#endif

#endif /* TVX_PLUGIN_H */
