/*
 * tvx.h - public interface of tvx_core.dll, the tvx raster image library.
 *
 * Every function uses the standard Windows calling convention (the callee
 * removes the arguments) and returns a TVX_RESULT: 0, a non-negative count or
 * value, or an image handle on success; a value whose high 16 bits are all
 * ones on failure. Test results with TVX_FAILED(), never with a sign test:
 * an image handle is an address and may look negative.
 *
 * Colours at this interface are Windows colour values (red in bits 0-7, green
 * in 8-15, blue in 16-23). Page indexes are signed; where a function accepts
 * a range of pages, a negative index selects every page of the image.
 */
#ifndef TVX_H
#define TVX_H

#include <stdint.h>

#if defined(_MSC_VER) || defined(__MINGW32__) || defined(__CYGWIN__)
#  define TVX_CALL __stdcall
#elif defined(__GNUC__) && defined(__i386__)
#  define TVX_CALL __attribute__((stdcall))
#else
#  define TVX_CALL
#endif

#ifndef TVX_API
#  if defined(_WIN32)
#    define TVX_API __declspec(dllimport)
#  else
#    define TVX_API
#  endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef int32_t TVX_RESULT;
/* An image handle: the value returned by the functions that create images. */
typedef int32_t TVX_IMAGE;

#define TVX_FAILED(r) ((((uint32_t)(r)) & 0xFFFF0000u) == 0xFFFF0000u)

/* Result codes. */
#define TVX_FAILED_GENERIC             ((TVX_RESULT)0xFFFF0000u) /* Failed */
#define TVX_PIXEL_FORMAT_UNSUPPORTED   ((TVX_RESULT)0xFFFF0001u)
#define TVX_INVALID_ARGUMENT           ((TVX_RESULT)0xFFFF0002u)
#define TVX_OUT_OF_MEMORY              ((TVX_RESULT)0xFFFF0003u)
#define TVX_FILE_FORMAT_UNSUPPORTED    ((TVX_RESULT)0xFFFF0004u)
#define TVX_FILE_ERROR                 ((TVX_RESULT)0xFFFF0005u)
#define TVX_DRAW_FAILED                ((TVX_RESULT)0xFFFF0006u)
#define TVX_SAVE_REFUSED               ((TVX_RESULT)0xFFFF0007u)
#define TVX_ENCODE_FAILED              ((TVX_RESULT)0xFFFF0008u)
#define TVX_FILE_EXISTS                ((TVX_RESULT)0xFFFF0009u)
#define TVX_FILE_OPEN_FAILED           ((TVX_RESULT)0xFFFF000Au)
#define TVX_CANCELLED                  ((TVX_RESULT)0xFFFF000Bu)
#define TVX_FIELD_NOT_FOUND            ((TVX_RESULT)0xFFFF000Cu)
#define TVX_BUSY                       ((TVX_RESULT)0xFFFF000Du)
#define TVX_PAGE_IN_USE                ((TVX_RESULT)0xFFFF000Eu)
#define TVX_SCANNER_UNAVAILABLE        ((TVX_RESULT)0xFFFF000Fu)
#define TVX_SCAN_FAILED                ((TVX_RESULT)0xFFFF0010u)

/* Pixel formats of a page. */
#define TVX_MONO1     0 /* 1 bit per pixel, two-entry colour table */
#define TVX_GRAY8     1 /* 8-bit grey level */
#define TVX_PALETTE8  2 /* 8-bit index into up to 256 colours */
#define TVX_RGB24     3 /* 24 bits: blue, green, red in memory order */

/* Four-character tags: the first character is the most significant byte. */
#define TVX_TAG(a, b, c, d) \
    ((uint32_t)(((uint32_t)(uint8_t)(a) << 24) | ((uint32_t)(uint8_t)(b) << 16) | \
                ((uint32_t)(uint8_t)(c) << 8) | (uint32_t)(uint8_t)(d)))
#define TVX_TAG_DPIX  TVX_TAG('D', 'P', 'I', 'X')
#define TVX_TAG_DPIY  TVX_TAG('D', 'P', 'I', 'Y')
#define TVX_TAG_COMP  TVX_TAG('C', 'O', 'M', 'P')
#define TVX_TAG_CLEV  TVX_TAG('C', 'L', 'E', 'V')
#define TVX_TAG_FMT   TVX_TAG('F', 'M', 'T', ' ')
#define TVX_TAG_INRL  TVX_TAG('I', 'N', 'R', 'L')
#define TVX_TAG_BPP   TVX_TAG('B', 'P', 'P', ' ')
#define TVX_TAG_DITH  TVX_TAG('D', 'I', 'T', 'H')
#define TVX_TAG_GRAY  TVX_TAG('G', 'R', 'A', 'Y')
#define TVX_FORMAT_BMP TVX_TAG('B', 'M', 'P', ' ')

/* Host callbacks.
 * SyncCallback: phase 1 before the library reads or changes its image list
 * (return 0 to refuse the call with TVX_BUSY), phase 2 when it is done.
 * ProgressCallback: phase 1 with the total units, 2 with the position, 3 at
 * success, 4 at failure or cancellation; return 0 at phase 1 or 2 to cancel. */
typedef int32_t (TVX_CALL *TVX_SyncCallback)(int32_t phase, int32_t user);
typedef int32_t (TVX_CALL *TVX_ProgressCallback)(int32_t phase, uint32_t value, int32_t user);

/* ---- Library frame ---------------------------------------------------- */
TVX_API TVX_RESULT TVX_CALL TVX_SetSync(TVX_SyncCallback callback, int32_t user);
TVX_API TVX_RESULT TVX_CALL TVX_SetCallback(TVX_IMAGE image, TVX_ProgressCallback callback,
                                            int32_t user);

/* ---- Images and page lists -------------------------------------------- */
TVX_API TVX_RESULT TVX_CALL TVX_CreateEmptyImage(void);
TVX_API TVX_RESULT TVX_CALL TVX_RemoveImage(TVX_IMAGE image);
TVX_API TVX_RESULT TVX_CALL TVX_CloneImage(TVX_IMAGE image);
TVX_API TVX_RESULT TVX_CALL TVX_GetPagesCount(TVX_IMAGE image);
TVX_API TVX_RESULT TVX_CALL TVX_GetPageWidth(TVX_IMAGE image, int32_t page);
TVX_API TVX_RESULT TVX_CALL TVX_GetPageHeight(TVX_IMAGE image, int32_t page);
TVX_API TVX_RESULT TVX_CALL TVX_CopyPage(TVX_IMAGE sourceImage, int32_t sourcePage,
                                         TVX_IMAGE destinationImage, int32_t position);
TVX_API TVX_RESULT TVX_CALL TVX_MovePage(TVX_IMAGE sourceImage, int32_t sourcePage,
                                         TVX_IMAGE destinationImage, int32_t position);
TVX_API TVX_RESULT TVX_CALL TVX_RemovePage(TVX_IMAGE image, int32_t page);
/* bitsPerPixel: 1 or less gives a 1-bit page, 2 to 8 a palette page, more an
 * Rgb24 page. colour is a Windows colour value. A negative position appends. */
TVX_API TVX_RESULT TVX_CALL TVX_InsertNewPage(TVX_IMAGE image, int32_t position,
                                              int32_t bitsPerPixel, int32_t width,
                                              int32_t height, uint32_t colour);

/* ---- Page attributes -------------------------------------------------- */
/* (attributes) */

/* ---- Format registry -------------------------------------------------- */
/* (registry) */

/* ---- Reading ---------------------------------------------------------- */
/* (reading) */

/* ---- Colour ----------------------------------------------------------- */
/* (colour) */

/* ---- Geometry --------------------------------------------------------- */
/* turn: 0 a quarter turn anticlockwise, 1 a half turn, 2 a quarter turn
 * clockwise. */
TVX_API TVX_RESULT TVX_CALL TVX_Rotate(TVX_IMAGE image, int32_t page, int32_t turn);
/* kind: 0 mirror (left and right swapped), 1 upside down. */
TVX_API TVX_RESULT TVX_CALL TVX_Flip(TVX_IMAGE image, int32_t page, int32_t kind);
/* Keeps columns x to x + width - 1 of rows y to y + height - 1, clamped to
 * each page from above; x, y and width must not be negative, height at least 1. */
TVX_API TVX_RESULT TVX_CALL TVX_Crop(TVX_IMAGE image, int32_t page, int32_t x, int32_t y,
                                     int32_t width, int32_t height);

#ifdef __cplusplus
}
#endif

#endif /* TVX_H */
