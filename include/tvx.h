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
 *
 * Each function has a block right before its prototype, in this form (each
 * part starts a line; a part may run on over more lines):
 *
 *   TVX_Name: what it does.
 *   Arguments: each argument and its range.
 *   Pages: one page, or every page for a negative index, and in what order.
 *   Progress: the stages the image's callback sees, or none.
 *   Colours: the byte order of colours it takes or gives, or none.
 *   Format after: the pixel format of the pages it leaves.
 *   Failures: every failure code and when it comes, or none.
 *
 * A comment that comes before such a block tells what the functions after
 * it have in common.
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
/* TVX_SetSync: sets the host's sync callback, called with phase 1 before and
 * phase 2 after every access to the library's list of images.
 * Arguments: callback (null turns the bracket off); user, handed back on
 *   every call. The callback itself is not called here.
 * Pages: none.
 * Progress: none.
 * Colours: none.
 * Format after: no page changes.
 * Failures: none; the result is always 0. */
TVX_API TVX_RESULT TVX_CALL TVX_SetSync(TVX_SyncCallback callback, int32_t user);
/* TVX_SetCallback: sets the progress callback and user value of an image;
 * every later operation on the image reports to it.
 * Arguments: image; callback (null silences the image's progress); user,
 *   handed back as the third argument of every progress call.
 * Pages: none.
 * Progress: none.
 * Colours: none.
 * Format after: no page changes.
 * Failures: TVX_BUSY; TVX_INVALID_ARGUMENT (not an image of the library). */
TVX_API TVX_RESULT TVX_CALL TVX_SetCallback(TVX_IMAGE image, TVX_ProgressCallback callback,
                                            int32_t user);

/* ---- Images and page lists -------------------------------------------- */
/* TVX_CreateEmptyImage: a new image without pages; the result is its handle.
 * Arguments: none.
 * Pages: none.
 * Progress: none.
 * Colours: none.
 * Format after: no pages.
 * Failures: TVX_BUSY (the image is not created); TVX_OUT_OF_MEMORY. */
TVX_API TVX_RESULT TVX_CALL TVX_CreateEmptyImage(void);
/* TVX_RemoveImage: destroys an image with all its pages and closes the file
 * of an image read on demand; the handle is invalid afterwards.
 * Arguments: image.
 * Pages: every page of the image.
 * Progress: none.
 * Colours: none.
 * Format after: the pages are gone.
 * Failures: TVX_BUSY; TVX_INVALID_ARGUMENT (not an image of the library). */
TVX_API TVX_RESULT TVX_CALL TVX_RemoveImage(TVX_IMAGE image);
/* TVX_CloneImage: a new image holding copies of every page of an image
 * (pages not decoded yet are decoded first); the result is its handle.
 * Arguments: image.
 * Pages: every page, first to last.
 * Progress: the source image's callback, one stage per page; none for an
 *   image without pages.
 * Colours: none.
 * Format after: the copies keep the pages' formats; the source is unchanged.
 * Failures: TVX_BUSY; TVX_INVALID_ARGUMENT (not an image of the library);
 *   TVX_FAILED_GENERIC (a page cannot be decoded); TVX_OUT_OF_MEMORY;
 *   TVX_CANCELLED. No image is made on any failure. */
TVX_API TVX_RESULT TVX_CALL TVX_CloneImage(TVX_IMAGE image);
/* TVX_GetPagesCount: the number of pages of an image.
 * Arguments: image.
 * Pages: none; pages not decoded yet count.
 * Progress: none.
 * Colours: none.
 * Format after: no page changes.
 * Failures: TVX_BUSY; TVX_INVALID_ARGUMENT (not an image of the library). */
TVX_API TVX_RESULT TVX_CALL TVX_GetPagesCount(TVX_IMAGE image);
/* TVX_GetPageWidth: the width of a page in pixels, as its file describes it
 * (the page is not decoded for this).
 * Arguments: image; page 0 to count - 1 (a negative index is refused).
 * Pages: one.
 * Progress: none.
 * Colours: none.
 * Format after: no page changes.
 * Failures: TVX_BUSY; TVX_INVALID_ARGUMENT (unknown handle, page index out
 *   of range); TVX_FAILED_GENERIC (the page holds no pixels). */
TVX_API TVX_RESULT TVX_CALL TVX_GetPageWidth(TVX_IMAGE image, int32_t page);
/* TVX_GetPageHeight: the height of a page in pixels, as TVX_GetPageWidth
 * gives the width.
 * Arguments: image; page 0 to count - 1 (a negative index is refused).
 * Pages: one.
 * Progress: none.
 * Colours: none.
 * Format after: no page changes.
 * Failures: TVX_BUSY; TVX_INVALID_ARGUMENT (unknown handle, page index out
 *   of range); TVX_FAILED_GENERIC (the page holds no pixels). */
TVX_API TVX_RESULT TVX_CALL TVX_GetPageHeight(TVX_IMAGE image, int32_t page);
/* TVX_CopyPage: inserts copies of pages of one image into another (or the
 * same) image, in their order, at a position.
 * Arguments: sourceImage; sourcePage 0 to count - 1, or negative for every
 *   page (the pages selected when the call starts); destinationImage;
 *   position 0 to the destination's page count, or negative for the end.
 * Pages: one, or every page of the source.
 * Progress: the source image's callback, one stage per page copied.
 * Colours: none.
 * Format after: the copies keep the pages' formats.
 * Failures: TVX_BUSY; TVX_INVALID_ARGUMENT (an unknown handle, an index out
 *   of range); TVX_FAILED_GENERIC (a page cannot be decoded, or every page of
 *   an image without pages was asked for); TVX_OUT_OF_MEMORY;
 *   TVX_CANCELLED. The copies made before a failure stay. */
TVX_API TVX_RESULT TVX_CALL TVX_CopyPage(TVX_IMAGE sourceImage, int32_t sourcePage,
                                         TVX_IMAGE destinationImage, int32_t position);
/* TVX_MovePage: moves pages from one image into another at a position, or a
 * page to another position in the same image. The sync bracket stays held
 * for the whole move.
 * Arguments: sourceImage; sourcePage 0 to count - 1, or negative for every
 *   page (only between two images); destinationImage; position 0 to the
 *   destination's page count, or negative for the end.
 * Pages: one, or every page of the source. Pages not decoded yet are
 *   decoded first.
 * Progress: none of its own; a page decoded first reports its decoding.
 * Colours: none.
 * Format after: unchanged.
 * Failures: TVX_BUSY; TVX_INVALID_ARGUMENT (an unknown handle, an index out
 *   of range, every page within one image); TVX_FAILED_GENERIC (a page
 *   cannot be decoded); TVX_OUT_OF_MEMORY. The pages moved before a failure
 *   stay moved. */
TVX_API TVX_RESULT TVX_CALL TVX_MovePage(TVX_IMAGE sourceImage, int32_t sourcePage,
                                         TVX_IMAGE destinationImage, int32_t position);
/* TVX_RemovePage: removes and destroys a page, or every page, of an image
 * (pages not decoded yet are not decoded for this).
 * Arguments: image; page 0 to count - 1, or negative for every page.
 * Pages: one, or every page.
 * Progress: none.
 * Colours: none.
 * Format after: the pages are gone.
 * Failures: TVX_BUSY; TVX_INVALID_ARGUMENT (unknown handle, page index out
 *   of range). */
TVX_API TVX_RESULT TVX_CALL TVX_RemovePage(TVX_IMAGE image, int32_t page);
/* TVX_InsertNewPage: inserts a new page of one colour into an image.
 * Arguments: image; position 0 to count, or negative for the end;
 *   bitsPerPixel: 1 or less gives a 1-bit page, 2 to 8 a palette page, more
 *   a 24-bit page; width at least 1 and height at least 0, in pixels;
 *   colour.
 * Pages: one new page.
 * Progress: one stage.
 * Colours: colour is a Windows colour value; its top byte is not used. The
 *   indexed pages get it as entry 0 of their colour table, the only entry in
 *   use, with every pixel 0.
 * Format after: the new page is TVX_MONO1, TVX_PALETTE8 or TVX_RGB24 as
 *   bitsPerPixel says.
 * Failures: TVX_BUSY; TVX_INVALID_ARGUMENT (unknown handle, position past
 *   the end); TVX_FAILED_GENERIC (width 0); TVX_OUT_OF_MEMORY (also for a
 *   negative or too large size); TVX_CANCELLED (no page is inserted). */
TVX_API TVX_RESULT TVX_CALL TVX_InsertNewPage(TVX_IMAGE image, int32_t position,
                                              int32_t bitsPerPixel, int32_t width,
                                              int32_t height, uint32_t colour);

/* ---- Page attributes -------------------------------------------------- */
/* The functions below decode a page that is not decoded yet, except
 * TVX_SetPageName and TVX_GetPageName. They report no progress of their own
 * (decoding a page reports its decoding) and never change a page's pixels. */

/* TVX_GetDPI: the resolution of a page in dots per inch, its 'DPIX' and
 * 'DPIY' fields; each value found is stored.
 * Arguments: image; page 0 to count - 1; dpiX and dpiY receive the values
 *   (a null pointer receives nothing).
 * Pages: one.
 * Progress: none.
 * Colours: none.
 * Format after: unchanged.
 * Failures: TVX_BUSY; TVX_INVALID_ARGUMENT (unknown handle, page index out
 *   of range); TVX_FAILED_GENERIC (the page cannot be decoded);
 *   TVX_FIELD_NOT_FOUND (the page does not carry both; a page that never had
 *   them set has none). */
TVX_API TVX_RESULT TVX_CALL TVX_GetDPI(TVX_IMAGE image, int32_t page, int32_t *dpiX, int32_t *dpiY);
/* TVX_SetDPI: sets the resolution of a page in dots per inch ('DPIX',
 * 'DPIY'); a field a plug-in stored as text keeps its text.
 * Arguments: image; page 0 to count - 1, or negative for every page; dpiX,
 *   dpiY: any values.
 * Pages: one, or every page (0 for an image without pages).
 * Progress: none.
 * Colours: none.
 * Format after: unchanged.
 * Failures: TVX_BUSY; TVX_INVALID_ARGUMENT (unknown handle, page index out
 *   of range); TVX_FAILED_GENERIC (a page cannot be decoded; the pages
 *   before it are set); TVX_OUT_OF_MEMORY. */
TVX_API TVX_RESULT TVX_CALL TVX_SetDPI(TVX_IMAGE image, int32_t page, int32_t dpiX, int32_t dpiY);

/* TVX_SetPageName: sets the page's name to a copy of the text; a null name
 * removes it. The page is not decoded for this.
 * Arguments: image; page 0 to count - 1; name.
 * Pages: one.
 * Progress: none.
 * Colours: none.
 * Format after: unchanged.
 * Failures: TVX_BUSY; TVX_INVALID_ARGUMENT (unknown handle, page index out
 *   of range); TVX_OUT_OF_MEMORY. */
TVX_API TVX_RESULT TVX_CALL TVX_SetPageName(TVX_IMAGE image, int32_t page, const char *name);
/* TVX_GetPageName: copies the page's name out. With a null buffer the
 * result is the length of the name plus 1 (1 for no name); otherwise at most
 * size - 1 characters and a terminating zero are written and the result is
 * the number of bytes written, zero included (0 for a size below 1, which
 * writes nothing). The page is not decoded for this.
 * Arguments: image; page 0 to count - 1; buffer (may be null); size.
 * Pages: one.
 * Progress: none.
 * Colours: none.
 * Format after: unchanged.
 * Failures: TVX_BUSY; TVX_INVALID_ARGUMENT (unknown handle, page index out
 *   of range). */
TVX_API TVX_RESULT TVX_CALL TVX_GetPageName(TVX_IMAGE image, int32_t page, char *buffer,
                                            int32_t size);

/* TVX_SetTextField: sets one of the eleven text fields ('TX00' to 'TX09',
 * 'TX0A') of a page to a copy of the text; a null text leaves the field
 * present but empty. A field a plug-in stored as an integer keeps its value.
 * Arguments: image; page 0 to count - 1, or negative for every page; index
 *   0 to 10; text.
 * Pages: one, or every page (0 for an image without pages).
 * Progress: none.
 * Colours: none.
 * Format after: unchanged.
 * Failures: TVX_BUSY; TVX_INVALID_ARGUMENT (unknown handle, page index out
 *   of range, index outside 0 to 10); TVX_FAILED_GENERIC (a page cannot be
 *   decoded; the pages before it are set); TVX_OUT_OF_MEMORY. */
TVX_API TVX_RESULT TVX_CALL TVX_SetTextField(TVX_IMAGE image, int32_t page, int32_t index,
                                             const char *text);
/* TVX_GetTextField: copies a text field of a page out, by the rules of
 * TVX_GetPageName; a field holding no text (or an integer) reads as empty.
 * Arguments: image; page 0 to count - 1; index 0 to 10; buffer (may be
 *   null); size.
 * Pages: one.
 * Progress: none.
 * Colours: none.
 * Format after: unchanged.
 * Failures: TVX_BUSY; TVX_INVALID_ARGUMENT (unknown handle, page index out
 *   of range, index outside 0 to 10); TVX_FAILED_GENERIC (the page cannot be
 *   decoded); TVX_FIELD_NOT_FOUND (the field was never set). */
TVX_API TVX_RESULT TVX_CALL TVX_GetTextField(TVX_IMAGE image, int32_t page, int32_t index,
                                             char *buffer, int32_t size);

/* TVX_GetPaletteItem: one entry of the page's colour table. A 1-bit page
 * (and a page without pixels) shows 2 entries, 8-bit pages 256, 24-bit pages
 * none; an entry the page does not show reads as 0.
 * Arguments: image; page 0 to count - 1; index 0 to 255.
 * Pages: one.
 * Progress: none.
 * Colours: the result is a Windows colour value (top byte 0).
 * Format after: unchanged.
 * Failures: TVX_INVALID_ARGUMENT at once for an index above 255, before the
 *   sync callback; TVX_BUSY; TVX_INVALID_ARGUMENT (unknown handle, page index
 *   out of range); TVX_FAILED_GENERIC (the page cannot be decoded). */
TVX_API TVX_RESULT TVX_CALL TVX_GetPaletteItem(TVX_IMAGE image, int32_t page, int32_t index);
/* TVX_SetPaletteItem: sets the red, green and blue of one colour-table entry
 * the page shows (as TVX_GetPaletteItem counts them); a write to an entry it
 * does not show is ignored. The count of colours in use and the entry's
 * reserved byte do not change.
 * Arguments: image; page 0 to count - 1; index 0 to 255; colour.
 * Pages: one.
 * Progress: none.
 * Colours: colour is a Windows colour value; its top byte is not used.
 * Format after: unchanged.
 * Failures: TVX_INVALID_ARGUMENT at once for an index above 255, before the
 *   sync callback; TVX_BUSY; TVX_INVALID_ARGUMENT (unknown handle, page index
 *   out of range); TVX_FAILED_GENERIC (the page cannot be decoded). */
TVX_API TVX_RESULT TVX_CALL TVX_SetPaletteItem(TVX_IMAGE image, int32_t page, int32_t index,
                                               uint32_t colour);
/* TVX_GetPalette: copies the entries the page shows (as TVX_GetPaletteItem
 * counts them) out.
 * Arguments: image; page 0 to count - 1; colours receives min(*count, the
 *   page's palette size) entries (null: nothing is copied); count: the
 *   entries wanted on entry, the page's palette size on return.
 * Pages: one.
 * Progress: none.
 * Colours: the entries are Windows colour values (top byte 0).
 * Format after: unchanged.
 * Failures: TVX_BUSY; TVX_INVALID_ARGUMENT (unknown handle, page index out
 *   of range, a null count); TVX_FAILED_GENERIC (the page cannot be
 *   decoded). */
TVX_API TVX_RESULT TVX_CALL TVX_GetPalette(TVX_IMAGE image, int32_t page, uint32_t *colours,
                                           int32_t *count);
/* TVX_SetPalette: sets the red, green and blue of the first min(count, the
 * page's palette size) entries; the count of colours in use and the
 * reserved bytes do not change. A null colours changes nothing.
 * Arguments: image; page 0 to count - 1; colours; count.
 * Pages: one.
 * Progress: none.
 * Colours: the entries are Windows colour values; their top bytes are not
 *   used.
 * Format after: unchanged.
 * Failures: TVX_BUSY; TVX_INVALID_ARGUMENT (unknown handle, page index out
 *   of range); TVX_FAILED_GENERIC (the page cannot be decoded). */
TVX_API TVX_RESULT TVX_CALL TVX_SetPalette(TVX_IMAGE image, int32_t page, const uint32_t *colours,
                                           int32_t count);

/* TVX_GetPixel: the colour of one pixel.
 * Arguments: image; page 0 to count - 1; x 0 to width - 1, y 0 to
 *   height - 1 (row 0 at the top).
 * Pages: one.
 * Progress: none.
 * Colours: the result is a Windows colour value (top byte 0); for 1-bit and
 *   palette pages the colour of the pixel's table entry.
 * Format after: unchanged.
 * Failures: -1 for every failure, since any other value is a colour: where
 *   other functions answer TVX_BUSY, TVX_INVALID_ARGUMENT (unknown handle,
 *   page index or coordinates out of range) or TVX_FAILED_GENERIC (the page
 *   cannot be decoded or holds no pixels), and for a page with an open
 *   device context. */
TVX_API TVX_RESULT TVX_CALL TVX_GetPixel(TVX_IMAGE image, int32_t page, int32_t x, int32_t y);
/* TVX_SetPixel: sets one pixel to a colour. A colour the page cannot show
 * changes its format: a 1-bit page with two colours in use becomes a palette
 * page, a palette page with 256 in use or a grey page given a colour that is
 * not grey becomes a 24-bit page; otherwise an indexed page gets the colour
 * as a new entry while it has room.
 * Arguments: image; page 0 to count - 1; x 0 to width - 1, y 0 to
 *   height - 1; colour.
 * Pages: one.
 * Progress: none.
 * Colours: colour is a Windows colour value; a new table entry takes its top
 *   byte as its reserved byte.
 * Format after: as before, or the richer format the colour needed.
 * Failures: TVX_BUSY; TVX_INVALID_ARGUMENT (unknown handle, page index or
 *   coordinates out of range); TVX_FAILED_GENERIC (the page cannot be
 *   decoded or holds no pixels); TVX_PAGE_IN_USE (checked before the
 *   coordinates); TVX_OUT_OF_MEMORY (a promotion; the page is then
 *   unchanged). */
TVX_API TVX_RESULT TVX_CALL TVX_SetPixel(TVX_IMAGE image, int32_t page, int32_t x, int32_t y,
                                         uint32_t colour);

/* ---- Format registry -------------------------------------------------- */
/* The formats of all loaded plug-ins are numbered from 0 in load order;
 * index 0 is always the library's own BMP format. */

/* TVX_GetSupportedFormatsCount: the number of formats in the registry.
 * Arguments: none.
 * Pages: none.
 * Progress: none.
 * Colours: none.
 * Format after: no page changes.
 * Failures: none. */
TVX_API TVX_RESULT TVX_CALL TVX_GetSupportedFormatsCount(void);
/* TVX_GetFormatID: the four-character id of a format ('BMP ' is
 * TVX_FORMAT_BMP).
 * Arguments: index 0 to the format count - 1.
 * Pages: none.
 * Progress: none.
 * Colours: none.
 * Format after: no page changes.
 * Failures: -1 for an index outside the registry. */
TVX_API TVX_RESULT TVX_CALL TVX_GetFormatID(int32_t index);
/* TVX_GetFormatFlags: the capability bits of a format (TVX_FMT_ in
 * tvx_plugin.h) and any others its plug-in sets.
 * Arguments: index 0 to the format count - 1.
 * Pages: none.
 * Progress: none.
 * Colours: none.
 * Format after: no page changes.
 * Failures: -1 for an index outside the registry. */
TVX_API TVX_RESULT TVX_CALL TVX_GetFormatFlags(int32_t index);
/* TVX_GetFormatName: the dialog description of a format ("BMP Files"). With
 * a null buffer or a size below 2 the result is the room needed, the text's
 * length + 1; otherwise as much of the text as fits with a terminating zero,
 * and the result is the bytes written.
 * Arguments: index 0 to the format count - 1; buffer; bufferSize.
 * Pages: none.
 * Progress: none.
 * Colours: none.
 * Format after: no page changes.
 * Failures: -1 for an index outside the registry. */
TVX_API TVX_RESULT TVX_CALL TVX_GetFormatName(int32_t index, char* buffer, int32_t bufferSize);
/* TVX_GetFormatExtentions: the file pattern of a format ("*.bmp"; several
 * are joined with ';'), copied out by the rules of TVX_GetFormatName.
 * Arguments: index 0 to the format count - 1; buffer; bufferSize.
 * Pages: none.
 * Progress: none.
 * Colours: none.
 * Format after: no page changes.
 * Failures: -1 for an index outside the registry. */
TVX_API TVX_RESULT TVX_CALL TVX_GetFormatExtentions(int32_t index, char* buffer, int32_t bufferSize);
/* TVX_GetOpenFilter: the filter string of the system's open dialog: pairs of
 * zero-terminated description and pattern for every format that can be
 * opened, then "All supported files" with every pattern and "All files",
 * ended by another zero. With a null buffer or a size below 2 the result is
 * the room to reserve; otherwise the bytes written (pairs that do not fit
 * are left out).
 * Arguments: buffer; bufferSize.
 * Pages: none.
 * Progress: none.
 * Colours: none.
 * Format after: no page changes.
 * Failures: TVX_FAILED_GENERIC when not even the final zero fits. */
TVX_API TVX_RESULT TVX_CALL TVX_GetOpenFilter(char* buffer, int32_t bufferSize);
/* TVX_GetSaveFilter: the filter string of the system's save dialog: the
 * pairs of every format that can be saved, ended by another zero; sizes as
 * for TVX_GetOpenFilter.
 * Arguments: buffer; bufferSize.
 * Pages: none.
 * Progress: none.
 * Colours: none.
 * Format after: no page changes.
 * Failures: TVX_FAILED_GENERIC when not even the final zero fits. */
TVX_API TVX_RESULT TVX_CALL TVX_GetSaveFilter(char* buffer, int32_t bufferSize);

/* ---- Reading ---------------------------------------------------------- */
/* Pages that cannot be described or decoded are left out of the images
 * read. A page's pixel format is the one its file describes. */

/* TVX_ReadImageFromFile: a new image with every page of a file, decoded now;
 * the file is closed before the call returns. The result is the handle.
 * Arguments: fileName; callback and user become the image's progress
 *   callback before any progress is reported (either may be null).
 * Pages: every page of the file.
 * Progress: one stage per page decoded.
 * Colours: none.
 * Format after: each page in the pixel format its file describes.
 * Failures: TVX_INVALID_ARGUMENT (no name, or the file cannot be opened:
 *   missing, empty, a directory, locked); TVX_FILE_ERROR (no format accepts
 *   the data, or a format reading all pages at once fails);
 *   TVX_OUT_OF_MEMORY; TVX_CANCELLED (the callback stops at its first
 *   report); TVX_FAILED_GENERIC (a page of an unknown pixel format);
 *   TVX_BUSY (the image is destroyed). */
TVX_API TVX_RESULT TVX_CALL TVX_ReadImageFromFile(const char* fileName, TVX_ProgressCallback callback,
                                                  int32_t user);
/* TVX_AddImageFromFile: a new image whose pages are described now and
 * decoded when first used; the file stays open (shared for reading only)
 * until the last page is decoded, TVX_CloseImageFile or TVX_RemoveImage.
 * Formats that decode all pages together are read at once. The result is
 * the handle.
 * Arguments: fileName; callback and user, as for TVX_ReadImageFromFile.
 * Pages: every page of the file.
 * Progress: at opening, the descriptions; each later decoding reports
 *   inside the operation that asked for the page.
 * Colours: none.
 * Format after: each page in the pixel format its file describes.
 * Failures: those of TVX_ReadImageFromFile. */
TVX_API TVX_RESULT TVX_CALL TVX_AddImageFromFile(const char* fileName, TVX_ProgressCallback callback,
                                                 int32_t user);
/* TVX_ReadImageFromMemory: a new image with every page of `size` bytes at
 * `data`, decoded now (the caller keeps the memory; it is never written).
 * The result is the handle.
 * Arguments: data; size; callback and user, as for TVX_ReadImageFromFile.
 * Pages: every page of the data.
 * Progress: one stage per page decoded.
 * Colours: none.
 * Format after: each page in the pixel format its data describes.
 * Failures: TVX_FILE_ERROR (no data, or no format accepts it, or a format
 *   reading all pages at once fails); TVX_OUT_OF_MEMORY; TVX_CANCELLED;
 *   TVX_FAILED_GENERIC (a page of an unknown pixel format); TVX_BUSY. */
TVX_API TVX_RESULT TVX_CALL TVX_ReadImageFromMemory(const void* data, int32_t size,
                                                    TVX_ProgressCallback callback, int32_t user);
/* TVX_ReadPage: decodes a page, or every page, not decoded yet; the result
 * is the number of pages decoded by the call. A page that fails to decode
 * leaves the image.
 * Arguments: image; page 0 to count - 1, or negative for every page.
 * Pages: one, or every page (0 for an image without pages).
 * Progress: each decoding reports as one operation of its own.
 * Colours: none.
 * Format after: as the file describes each page.
 * Failures: TVX_BUSY; TVX_INVALID_ARGUMENT (unknown handle, page index out
 *   of range); TVX_FAILED_GENERIC (a page failed to decode; the call stops
 *   there). */
TVX_API TVX_RESULT TVX_CALL TVX_ReadPage(TVX_IMAGE image, int32_t page);
/* TVX_CloseImageFile: closes the file of an image read on demand; its pages
 * not decoded yet leave the image. An image without an open file is left as
 * it is.
 * Arguments: image.
 * Pages: every page not decoded yet.
 * Progress: none.
 * Colours: none.
 * Format after: the decoded pages are unchanged.
 * Failures: TVX_BUSY; TVX_INVALID_ARGUMENT (not an image of the library). */
TVX_API TVX_RESULT TVX_CALL TVX_CloseImageFile(TVX_IMAGE image);
/* TVX_GetCompression: the page's 'COMP' field, the compression its file
 * used as its format numbers it, into *value.
 * Arguments: image; page 0 to count - 1; value (null receives nothing).
 * Pages: one, decoded first when needed.
 * Progress: none of its own; decoding reports its decoding.
 * Colours: none.
 * Format after: unchanged.
 * Failures: TVX_BUSY; TVX_INVALID_ARGUMENT (unknown handle, page index out
 *   of range); TVX_FAILED_GENERIC (the page cannot be decoded);
 *   TVX_FIELD_NOT_FOUND (the page has no such field). */
TVX_API TVX_RESULT TVX_CALL TVX_GetCompression(TVX_IMAGE image, int32_t page, int32_t* value);
/* TVX_GetSrcFormat: the page's 'FMT ' field, the id of the format to save
 * in (TVX_SetSaveFormat), into *value.
 * Arguments: image; page 0 to count - 1; value (null receives nothing).
 * Pages: one, decoded first when needed.
 * Progress: none of its own; decoding reports its decoding.
 * Colours: none.
 * Format after: unchanged.
 * Failures: TVX_BUSY; TVX_INVALID_ARGUMENT (unknown handle, page index out
 *   of range); TVX_FAILED_GENERIC (the page cannot be decoded);
 *   TVX_FIELD_NOT_FOUND (the page has no such field). */
TVX_API TVX_RESULT TVX_CALL TVX_GetSrcFormat(TVX_IMAGE image, int32_t page, int32_t* value);
/* TVX_GetInterlaced: the page's 'INRL' field, the interlacing its file used,
 * into *value.
 * Arguments: image; page 0 to count - 1; value (null receives nothing).
 * Pages: one, decoded first when needed.
 * Progress: none of its own; decoding reports its decoding.
 * Colours: none.
 * Format after: unchanged.
 * Failures: TVX_BUSY; TVX_INVALID_ARGUMENT (unknown handle, page index out
 *   of range); TVX_FAILED_GENERIC (the page cannot be decoded);
 *   TVX_FIELD_NOT_FOUND (the page has no such field). */
TVX_API TVX_RESULT TVX_CALL TVX_GetInterlaced(TVX_IMAGE image, int32_t page, int32_t* value);

/* ---- Raw page transfer ------------------------------------------------- */
/* Data formats of TVX_InsertPageFromMemory. */
#define TVX_RAW_1BIT       1 /* 1 bit per pixel, colour table of at most 2 entries */
#define TVX_RAW_4BIT       2 /* 4 bits, at most 256 entries */
#define TVX_RAW_8BIT       3 /* 8 bits, at most 256 entries */
#define TVX_RAW_16BIT      4 /* 5-5-5, or three masks */
#define TVX_RAW_24BIT      5 /* blue, green, red */
#define TVX_RAW_32BIT      6 /* blue, green, red, unused; or three masks */
#define TVX_RAW_RLE4       7 /* 4 bits, DIB run-length stream */
#define TVX_RAW_RLE8       8 /* 8 bits, DIB run-length stream */

/* TVX_InsertPageFromMemory: decodes pixel data laid out like the rows of a
 * device-independent bitmap into a new page and inserts it into the image.
 * Arguments: image; position, 0 to the page count (a negative position
 *   appends); width and height in pixels, 0 or more; dataFormat, one of the
 *   TVX_RAW_ codes; colourCount and colourTable: for codes 1, 2, 3, 7 and 8
 *   the colour table, colourCount entries (at most 256, at most 2 for code
 *   1) of 4 bytes blue, green, red, reserved, copied as they are; for codes
 *   4 and 6 a colourCount other than 0 means that colourTable points to
 *   three 32-bit masks, red, green and blue, each channel widened to 8 bits
 *   as round(value x 255 / largest value); without masks 16-bit pixels are
 *   5-5-5 and the fourth byte of 32-bit pixels is ignored; other codes do
 *   not read colourTable. bits and stride: the picture's top row and the
 *   byte distance from one row to the next, negative for bottom-up data
 *   passed from its last stored row; every row must be readable. For codes
 *   7 and 8, bits is the start of a run-length stream, stride is not used,
 *   and the stream's first row becomes the top row: the stream must end
 *   with its end-of-bitmap escape (0, 1) unless it fills the page; runs,
 *   absolute runs and deltas that go past a row's end are cut there, rows
 *   past the last are never written, pixels the stream skips stay index 0.
 * Pages: adds one page.
 * Progress: none.
 * Colours: colour table entries and pixels in memory order (blue, green,
 *   red), not Windows colour values.
 * Format after: 1-bit (code 1), 8-bit palette with colourCount colours in
 *   use (codes 2, 3, 7, 8; never grey), 24-bit (codes 4, 5, 6).
 * Failures: TVX_BUSY; TVX_INVALID_ARGUMENT (not an image, position past
 *   the page count, a data format outside 1 to 8, a negative width or
 *   height, more than 256 colours for an indexed code or more than 2 for
 *   code 1, a null colour table with a colour count, null masks for codes 4
 *   and 6 with a colour count, null bits for a picture of at least one
 *   pixel, rows that would run past either end of the address space);
 *   TVX_OUT_OF_MEMORY (the page's rows would not fit in 2 GiB, or memory
 *   ran out); TVX_FAILED_GENERIC (width 0). No page is added on a failure. */
TVX_API TVX_RESULT TVX_CALL TVX_InsertPageFromMemory(TVX_IMAGE image, int32_t position, int32_t width,
                                                     int32_t height, uint32_t dataFormat,
                                                     uint32_t colourCount, const void *colourTable,
                                                     const void *bits, int32_t stride);
/* TVX_GetPageData: copies a page's 40-byte BITMAPINFOHEADER, its colours in
 * use and its pixel rows into the caller's buffers; there is no size query:
 * the header (bit count, width, height, colours used) gives the sizes.
 * Arguments: image; page, 0 to count - 1; header, colourTable, bits: each
 *   may be null. header receives the page's header, height positive, bit
 *   count 4 for an 8-bit palette page with 1 to 16 colours in use (its
 *   pixels are then delivered at 4 bits each, the low 4 bits of each index,
 *   the first pixel of a pair in the high half of a byte). colourTable
 *   receives the colours in use, 4 bytes each (nothing for 24-bit pages).
 *   bits receives the rows, top row first, each n = (width x bits + 7) / 8
 *   bytes (a 4-bit row of odd width ends with a low half of 0), laid out
 *   by alignment: 0 makes one continuous stream of pixels (a row that ends
 *   inside a byte is followed by the next row from the next bit, and the
 *   stream's last byte has its unused low bits 0); otherwise each row starts
 *   (alignment - n mod alignment) mod alignment bytes after the end of the
 *   previous one. With 4 and the page's own depth the whole buffer is
 *   copied, rows with their padding; with anything else the bytes between
 *   rows keep what they held. Nothing is written after the last row.
 * Pages: one page.
 * Progress: none.
 * Colours: colour table entries and pixels in memory order (blue, green,
 *   red), not Windows colour values.
 * Format after: the page is not changed.
 * Failures: TVX_BUSY; TVX_INVALID_ARGUMENT (not an image, page out of
 *   range, all three buffers null, or only a colour table buffer for a
 *   24-bit page; nothing is written); TVX_FAILED_GENERIC (the page cannot be
 *   decoded or holds no pixels); TVX_PAGE_IN_USE (the page has an open
 *   device context). */
TVX_API TVX_RESULT TVX_CALL TVX_GetPageData(TVX_IMAGE image, int32_t page, void *header,
                                            void *colourTable, void *bits, uint32_t alignment);

/* ---- Writing ----------------------------------------------------------- */
/* No write ever loses a file: the new content is built in a temporary file
 * in the target's folder (a copy of the old file when the write builds on
 * it) and takes the target's name in one rename only when the format
 * plug-in succeeded. On every failure, a cancel included, the target keeps
 * its old bytes and the temporary file is removed. A symbolic link is
 * followed and the file it leads to is replaced; the new file keeps the
 * replaced file's permission bits (on Windows its attributes). A target that
 * could not be written in place is not replaced: a read-only file, a folder,
 * a file another program holds open. An image read on demand may be written
 * back over its own file; its pages not decoded yet still come from the old
 * content.
 *
 * A page is written from a copy prepared for the format: converted to the
 * pixel format and colour count the format's save check asks for (reducing
 * colours with the octree quantiser, dithered unless 'DITH' is 0, grey when
 * 'GRAY' is 1, for 24-bit output too), channels and rows turned as the
 * format wants them. The page itself is never changed (a page not yet
 * decoded is decoded first). */

/* TVX_AppendPageToFile: writes a page into a file.
 * Arguments: image; page 0 to count - 1; fileName; mode 0: a new file
 *   (TVX_FILE_EXISTS when the name is taken, also when a file appears there
 *   while the page is being written); 1: the file's whole new content,
 *   replacing an existing file; 2: added to the file (created when
 *   missing): an existing, non-empty file keeps its own format whatever the
 *   page's 'FMT ' says, and its plug-in decides what adding means (a BMP
 *   file holds one page, so it is replaced by the new page). A new or empty
 *   file takes the format whose id is the page's 'FMT ' (TVX_SetSaveFormat).
 * Pages: one.
 * Progress: two stages, preparing and encoding; any failure after phase 1
 *   ends with phase 4.
 * Colours: none.
 * Format after: the page is unchanged; the file holds it in the format's
 *   pixel format.
 * Failures: TVX_BUSY; TVX_INVALID_ARGUMENT (unknown handle, page index
 *   outside 0 to count - 1, mode outside 0 to 2, no 'FMT ' or no format with
 *   that id); TVX_FAILED_GENERIC (the page cannot be obtained or holds no
 *   pixels); TVX_PAGE_IN_USE; TVX_FILE_EXISTS; TVX_FILE_OPEN_FAILED (no file
 *   name, the target cannot be written, no temporary file can be made beside
 *   it, or it cannot be put in place); TVX_FILE_FORMAT_UNSUPPORTED (an
 *   existing file no format accepts); TVX_OUT_OF_MEMORY; TVX_CANCELLED (the
 *   callback returned 0, before or during encoding); TVX_SAVE_REFUSED (the
 *   format's save check refuses the page or its settings, such as a 'BPP '
 *   the format does not write); TVX_ENCODE_FAILED (the plug-in failed, or
 *   the file could not take every byte, as on a full disk). */
TVX_API TVX_RESULT TVX_CALL TVX_AppendPageToFile(TVX_IMAGE image, int32_t page, const char* fileName,
                                                 int32_t mode);
/* TVX_InsertPageToFile: writes a page into an existing file as in mode 2 of
 * TVX_AppendPageToFile, so that it becomes page `position` there.
 * Arguments: image; page 0 to count - 1; fileName; position, handed to the
 *   plug-in unchecked. An empty file takes the page's 'FMT '.
 * Pages: one.
 * Progress: as for TVX_AppendPageToFile.
 * Colours: none.
 * Format after: the page is unchanged.
 * Failures: those of TVX_AppendPageToFile (TVX_BUSY, TVX_INVALID_ARGUMENT and
 *   the rest), and TVX_FILE_OPEN_FAILED for a missing file. */
TVX_API TVX_RESULT TVX_CALL TVX_InsertPageToFile(TVX_IMAGE image, int32_t page, const char* fileName,
                                                 int32_t position);
/* TVX_DeletePageFromFile: removes a page of a file without reading the file
 * as an image; only formats with TVX_FMT_EDITS_PAGES can (BMP cannot). The
 * file is changed by the replace-on-success rule above. The result is the
 * plug-in's non-negative answer (for the test formats, the pages left).
 * Arguments: fileName; page, handed to the plug-in; callback and user: the
 *   progress callback of this call (either may be null).
 * Pages: one page of the file; no image is involved.
 * Progress: the edit itself, not the detection of the file's format.
 * Colours: none.
 * Format after: the file keeps its format.
 * Failures: TVX_INVALID_ARGUMENT (the file is missing, cannot be written or
 *   replaced); TVX_FILE_FORMAT_UNSUPPORTED (no format accepts the file, or
 *   its format cannot edit pages); TVX_OUT_OF_MEMORY; TVX_CANCELLED;
 *   TVX_FILE_ERROR (the plug-in failed, for instance on a page index out of
 *   range, or the file could not take every byte). */
TVX_API TVX_RESULT TVX_CALL TVX_DeletePageFromFile(const char* fileName, int32_t page,
                                                   TVX_ProgressCallback callback, int32_t user);
/* TVX_MovePageInFile: moves page `from` of a file so that it becomes page
 * `to`, by the rules of TVX_DeletePageFromFile (for the test formats the
 * result is 0).
 * Arguments: fileName; from and to, handed to the plug-in; callback and
 *   user, as for TVX_DeletePageFromFile.
 * Pages: one page of the file; no image is involved.
 * Progress: the edit itself.
 * Colours: none.
 * Format after: the file keeps its format.
 * Failures: those of TVX_DeletePageFromFile: TVX_INVALID_ARGUMENT,
 *   TVX_FILE_FORMAT_UNSUPPORTED, TVX_OUT_OF_MEMORY, TVX_CANCELLED,
 *   TVX_FILE_ERROR. */
TVX_API TVX_RESULT TVX_CALL TVX_MovePageInFile(const char* fileName, int32_t from, int32_t to,
                                               TVX_ProgressCallback callback, int32_t user);

/* The save settings of a page are integer fields; any value is stored, and
 * the format's save check refuses what it cannot write when the page is
 * written. A field a plug-in stored as text is left alone. Pages not decoded
 * yet are decoded first. */

/* TVX_SetSaveFormat: the format to write the page in, its 'FMT ' field.
 * Arguments: image; page 0 to count - 1, or negative for every page;
 *   formatId, a format id (TVX_FORMAT_BMP, TVX_GetFormatID).
 * Pages: one, or every page (0 for an image without pages).
 * Progress: none.
 * Colours: none.
 * Format after: unchanged.
 * Failures: TVX_BUSY; TVX_INVALID_ARGUMENT (unknown handle, page index not
 *   below the page count); TVX_FAILED_GENERIC (a page cannot be decoded; the
 *   pages before it are set); TVX_OUT_OF_MEMORY. */
TVX_API TVX_RESULT TVX_CALL TVX_SetSaveFormat(TVX_IMAGE image, int32_t page, int32_t formatId);
/* TVX_SetSaveParam: the pixel depth, grey output and dithering of writing:
 * the fields 'BPP ', 'GRAY' and 'DITH'.
 * Arguments: image; page 0 to count - 1, or negative for every page;
 *   bitsPerPixel (BMP: 1, 8 or 24); grayscale, 0 or 1; dither, 0 or 1 (a
 *   page without the field dithers).
 * Pages: one, or every page (0 for an image without pages).
 * Progress: none.
 * Colours: none.
 * Format after: unchanged; the file gets the depth asked for.
 * Failures: those of TVX_SetSaveFormat: TVX_BUSY, TVX_INVALID_ARGUMENT,
 *   TVX_FAILED_GENERIC, TVX_OUT_OF_MEMORY. */
TVX_API TVX_RESULT TVX_CALL TVX_SetSaveParam(TVX_IMAGE image, int32_t page, int32_t bitsPerPixel,
                                             int32_t grayscale, int32_t dither);
/* TVX_SetCompression: the compression of writing and its level, the fields
 * 'COMP' and 'CLEV', as the format defines them.
 * Arguments: image; page 0 to count - 1, or negative for every page;
 *   compression; level.
 * Pages: one, or every page (0 for an image without pages).
 * Progress: none.
 * Colours: none.
 * Format after: unchanged.
 * Failures: those of TVX_SetSaveFormat: TVX_BUSY, TVX_INVALID_ARGUMENT,
 *   TVX_FAILED_GENERIC, TVX_OUT_OF_MEMORY. */
TVX_API TVX_RESULT TVX_CALL TVX_SetCompression(TVX_IMAGE image, int32_t page, int32_t compression,
                                               int32_t level);
/* TVX_SetInterlaced: the interlacing of writing, the field 'INRL', as the
 * format defines it.
 * Arguments: image; page 0 to count - 1, or negative for every page;
 *   interlaced.
 * Pages: one, or every page (0 for an image without pages).
 * Progress: none.
 * Colours: none.
 * Format after: unchanged.
 * Failures: those of TVX_SetSaveFormat: TVX_BUSY, TVX_INVALID_ARGUMENT,
 *   TVX_FAILED_GENERIC, TVX_OUT_OF_MEMORY. */
TVX_API TVX_RESULT TVX_CALL TVX_SetInterlaced(TVX_IMAGE image, int32_t page, int32_t interlaced);

/* ---- Colour reduction -------------------------------------------------- */
/* TVX_ReduceColors: reduces the page (or every page) to an 8-bit palette
 * page of at most `colors` colours chosen by an octree quantiser from the
 * page's own colours. Pages of every pixel format are accepted (they are
 * brought to 24-bit colour first). In black-and-white mode the palette is
 * entry 0 black, entry 1 white (reserved bytes 0xFF), index 0 marking the
 * darker pixels; a page of one colour becomes all black when its grey level
 * is below 128, else all white. The palette's colours in use are the entries
 * produced (2 in black-and-white mode). The result is 0 when at least one
 * page was reduced.
 * Arguments: image; page 0 to count - 1, or negative for every page; colors
 *   2 to 256; dither non-zero: Floyd-Steinberg error diffusion instead of the
 *   nearest palette colour; blackAndWhite non-zero (with colors 2):
 *   black-and-white mode.
 * Pages: one, or every page from the last to the first; a page with an open
 *   device context is skipped.
 * Progress: two stages per page (conversion, reduction).
 * Colours: none; TVX_GetPalette reads the new palette as Windows colour
 *   values.
 * Format after: TVX_PALETTE8.
 * Failures: TVX_BUSY; TVX_INVALID_ARGUMENT (unknown handle, page index past
 *   the last page, colors outside 2 to 256; nothing reported, nothing
 *   changed); TVX_CANCELLED (pages done stay reduced); TVX_FAILED_GENERIC (no
 *   pages, a page cannot be obtained or holds no pixels, the quantiser runs
 *   out of node memory, or every page of the range was skipped);
 *   TVX_OUT_OF_MEMORY (a page's new storage cannot be allocated). A page that
 *   fails keeps its pixels and colours; the call ends at the first failure. */
TVX_API TVX_RESULT TVX_CALL TVX_ReduceColors(TVX_IMAGE image, int32_t page, int32_t colors,
                                             int32_t dither, int32_t blackAndWhite);

/* ---- Colour queries and edits ------------------------------------------ */
/* Common to the functions below: where a negative page index is accepted it
 * selects every page, visited once each from the first to the last; an
 * image without pages then answers TVX_FAILED_GENERIC. The edits report one
 * progress stage per page; a failed or cancelled call ends the host's
 * progress with phase 4, and pages done before stay done. A page with an
 * open device context is never changed: the edits skip it (when every
 * selected page is skipped the edit answers TVX_FAILED_GENERIC, except
 * TVX_MinimizeMemoryUsage, which answers 0). On 1-bit and palette pages the
 * edits change the colour table and leave the pixels' indices alone. */

/* TVX_CountColors: the number of distinct pixel values of one page: for
 * 1-bit and palette pages the indices in use, not distinct table colours;
 * grey levels for grey pages; colours for 24-bit pages (a 2 MiB work set is
 * allocated for them). Only pixels count, never the bytes that fill a row.
 * A page without pixels answers 0.
 * Arguments: image; page 0 to count - 1.
 * Pages: one.
 * Progress: one step per row.
 * Colours: none.
 * Format after: unchanged.
 * Failures: TVX_BUSY; TVX_INVALID_ARGUMENT (unknown handle, page index out
 *   of range); TVX_FAILED_GENERIC (the page cannot be decoded);
 *   TVX_PAGE_IN_USE; TVX_OUT_OF_MEMORY (24-bit page); TVX_CANCELLED. */
TVX_API TVX_RESULT TVX_CALL TVX_CountColors(TVX_IMAGE image, int32_t page);

/* TVX_IsImageGrayscale: 1 when every selected page is grey, else 0: grey
 * pages always; 1-bit and palette pages whose colour-table entries in use
 * all have red = green = blue; 24-bit pages whose pixels all do. A page
 * without pixels or with an open device context counts as not grey. The
 * first page that is not grey ends the call.
 * Arguments: image; page 0 to count - 1, or negative for every page.
 * Pages: one, or every page.
 * Progress: none.
 * Colours: none.
 * Format after: unchanged.
 * Failures: TVX_BUSY; TVX_INVALID_ARGUMENT (unknown handle, page index out
 *   of range); TVX_FAILED_GENERIC (a page cannot be decoded; the call stops
 *   there). */
TVX_API TVX_RESULT TVX_CALL TVX_IsImageGrayscale(TVX_IMAGE image, int32_t page);

/* TVX_ToGrayscale: makes the page (or every page) 8-bit grey: each pixel
 * becomes (306 red + 601 green + 117 blue) / 1024 of its colour, rounded
 * down, and the colour table the grey ramp (entry i = level i). 1-bit and
 * palette pages take the grey of their entries; a grey page stays as it is.
 * Arguments: image; page 0 to count - 1, or negative for every page.
 * Pages: one, or every page.
 * Progress: one stage per page.
 * Colours: none.
 * Format after: TVX_GRAY8.
 * Failures: TVX_BUSY; TVX_INVALID_ARGUMENT (unknown handle, page index out
 *   of range); TVX_FAILED_GENERIC (a page that cannot be decoded or holds no
 *   pixels stops the call); TVX_OUT_OF_MEMORY (the page is left as it was);
 *   TVX_CANCELLED (the page being converted is left as it was). */
TVX_API TVX_RESULT TVX_CALL TVX_ToGrayscale(TVX_IMAGE image, int32_t page);

/* TVX_MinimizeMemoryUsage: gives the page (or every page) the smallest
 * pixel format that holds its colours, counted as TVX_CountColors does: a
 * palette page loses the entries no pixel uses and merges repeated ones,
 * the rest sorted by ascending grey level; a 24-bit page of at most 256
 * colours and a grey page of fewer than 256 levels become palette pages
 * (sorted by grey level); any page of at most two becomes a 1-bit page (the
 * darker colour first). 1-bit pages and pages with more colours stay as they
 * are. The result is the count of colours in use of the last page that was
 * changed or is a palette or 1-bit page; 0 when there was none.
 * Arguments: image; page 0 to count - 1, or negative for every page.
 * Pages: one, or every page.
 * Progress: one stage per page.
 * Colours: none.
 * Format after: TVX_MONO1, TVX_PALETTE8, or as before.
 * Failures: TVX_BUSY; TVX_INVALID_ARGUMENT (unknown handle, page index out
 *   of range); TVX_FAILED_GENERIC (a page that cannot be decoded or holds no
 *   pixels); TVX_OUT_OF_MEMORY (also when a 24-bit page cannot be counted);
 *   TVX_CANCELLED; each stops the call after that page. */
TVX_API TVX_RESULT TVX_CALL TVX_MinimizeMemoryUsage(TVX_IMAGE image, int32_t page);

/* TVX_SwapColors: permutes the blue, green and red bytes of every pixel of
 * a 24-bit page, or of all colour-table entries (2 or 256) of a 1-bit or
 * palette page. Any other code, a grey page and a page without pixels are
 * left as they are (0).
 * Arguments: image; page 0 to count - 1, or negative for every page; code
 *   1 (g, b, r), 2 (r, g, b), 3 (g, r, b), 4 (b, r, g), 5 (r, b, g), each
 *   giving the new memory order in terms of the old blue, green and red;
 *   code 2 exchanges red and blue.
 * Pages: one, or every page.
 * Progress: one stage per page.
 * Colours: the bytes as they lie in memory, blue, green, red.
 * Format after: unchanged.
 * Failures: TVX_BUSY; TVX_INVALID_ARGUMENT (unknown handle, page index out
 *   of range); TVX_FAILED_GENERIC (a page cannot be decoded; the pages after
 *   it are still done). */
TVX_API TVX_RESULT TVX_CALL TVX_SwapColors(TVX_IMAGE image, int32_t page, int32_t code);

/* TVX_Invert: the negative of the page (or every page): grey and 24-bit
 * pages invert every byte of their pixels; 1-bit and palette pages invert
 * all 32 bits of each colour-table entry in use (the reserved byte
 * included), so inverting twice restores a page. A page without pixels is
 * left as it is (0).
 * Arguments: image; page 0 to count - 1, or negative for every page.
 * Pages: one, or every page.
 * Progress: one stage per page.
 * Colours: none.
 * Format after: unchanged.
 * Failures: TVX_BUSY; TVX_INVALID_ARGUMENT (unknown handle, page index out
 *   of range); TVX_FAILED_GENERIC (a page cannot be decoded; the pages after
 *   it are still done); TVX_CANCELLED (after the page being inverted). */
TVX_API TVX_RESULT TVX_CALL TVX_Invert(TVX_IMAGE image, int32_t page);

/* TVX_ReplaceColor: replaces a colour. 24-bit pages: every pixel of the old
 * colour takes the new one. Palette and 1-bit pages: one entry changes, the
 * named one or the highest entry in use holding the old colour, to the new
 * colour or to the colour of the entry the new value names (the entry's
 * reserved byte stays); no pixel changes. Grey pages become palette pages of
 * the same pixels first. A page without pixels is left as it is.
 * Arguments: image; page 0 to count - 1, or negative for every page;
 *   oldColour; newColour. A value with bit 24 set (0x01000000) instead names
 *   colour-table entry (value & 0xFF), any of the 256.
 * Pages: one, or every page.
 * Progress: one stage per page.
 * Colours: oldColour and newColour are Windows colour values (or entry
 *   numbers, as above).
 * Format after: unchanged, except that a grey page becomes TVX_PALETTE8.
 * Failures: TVX_BUSY; TVX_INVALID_ARGUMENT (unknown handle, page index out
 *   of range, an old colour that is not in the table, a value naming an
 *   entry for a 24-bit page); TVX_FAILED_GENERIC (a page that cannot be
 *   decoded); TVX_CANCELLED (a 24-bit page keeps the rows done). Each
 *   failure stops the call. */
TVX_API TVX_RESULT TVX_CALL TVX_ReplaceColor(TVX_IMAGE image, int32_t page, uint32_t oldColour,
                                             uint32_t newColour);

/* TVX_SplitColorChannels: for the page (or every page the image has when the
 * call starts) appends one new page per channel to the red, green and blue
 * target images. 24-bit pages give palette pages whose pixels are that
 * channel's bytes and whose table is a ramp of the channel (red target:
 * entry i = red i, green 0, blue 0). 1-bit, grey and palette pages give
 * copies of their pixels with palette tables in which the entries in use
 * keep only that channel. The new pages carry the source page's name and
 * fields.
 * Arguments: image; page 0 to count - 1, or negative for every page; red,
 *   green, blue: target images (a target that is not an image of the
 *   library, such as 0, is left out; the image itself may be one).
 * Pages: one, or every page.
 * Progress: one stage per page.
 * Colours: none.
 * Format after: the source is unchanged; the new pages are TVX_PALETTE8
 *   (TVX_MONO1 for 1-bit sources).
 * Failures: TVX_BUSY; TVX_INVALID_ARGUMENT (unknown handle, page index out
 *   of range, no target is an image); TVX_FAILED_GENERIC (a page that cannot
 *   be decoded or holds no pixels); TVX_OUT_OF_MEMORY; TVX_CANCELLED; each
 *   stops the call, and the page being split adds nothing to any target. */
TVX_API TVX_RESULT TVX_CALL TVX_SplitColorChannels(TVX_IMAGE image, int32_t page, TVX_IMAGE red,
                                                   TVX_IMAGE green, TVX_IMAGE blue);

/* ---- Quarter turns, flips and crop ------------------------------------- */
/* A page with an open device context is skipped; when every selected page
 * is skipped the call answers TVX_FAILED_GENERIC. */

/* TVX_Rotate: turns the page (or every page) by a quarter or half turn.
 * Arguments: image; page 0 to count - 1, or negative for every page; turn
 *   0 a quarter turn anticlockwise, 1 a half turn, 2 a quarter turn
 *   clockwise.
 * Pages: one, or every page from the first to the last.
 * Progress: one stage per page.
 * Colours: none.
 * Format after: unchanged.
 * Failures: TVX_BUSY; TVX_INVALID_ARGUMENT (unknown handle, page index out
 *   of range, turn outside 0 to 2); TVX_FAILED_GENERIC (a page cannot be
 *   decoded or holds no pixels, or an image without pages); TVX_OUT_OF_MEMORY
 *   (the page is unchanged); TVX_CANCELLED (the pages turned before stay
 *   turned). */
TVX_API TVX_RESULT TVX_CALL TVX_Rotate(TVX_IMAGE image, int32_t page, int32_t turn);
/* TVX_Flip: flips the page (or every page) in place.
 * Arguments: image; page 0 to count - 1, or negative for every page; kind
 *   0 mirror (left and right swapped), 1 upside down.
 * Pages: one, or every page from the first to the last.
 * Progress: one stage per page; a flip cannot be cancelled half way.
 * Colours: none.
 * Format after: unchanged.
 * Failures: TVX_BUSY; TVX_INVALID_ARGUMENT (unknown handle, page index out
 *   of range, kind outside 0 to 1); TVX_FAILED_GENERIC (a page cannot be
 *   decoded or holds no pixels, or an image without pages);
 *   TVX_OUT_OF_MEMORY; TVX_CANCELLED (between pages). */
TVX_API TVX_RESULT TVX_CALL TVX_Flip(TVX_IMAGE image, int32_t page, int32_t kind);
/* TVX_Crop: keeps columns x to x + width - 1 of rows y to y + height - 1 of
 * the page (or every page), clamped to each page from above.
 * Arguments: image; page 0 to count - 1, or negative for every page; x, y
 *   and width not negative, height at least 1.
 * Pages: one, or every page from the last to the first.
 * Progress: one stage per page.
 * Colours: none.
 * Format after: unchanged; 1-bit and palette pages keep only the colours the
 *   rectangle uses.
 * Failures: TVX_BUSY; TVX_INVALID_ARGUMENT (unknown handle, page index out
 *   of range, a rectangle refused as above); TVX_FAILED_GENERIC (a page
 *   cannot be decoded or holds no pixels, a width clamped to 0, or an image
 *   without pages); TVX_OUT_OF_MEMORY (the page is unchanged);
 *   TVX_CANCELLED. */
TVX_API TVX_RESULT TVX_CALL TVX_Crop(TVX_IMAGE image, int32_t page, int32_t x, int32_t y,
                                     int32_t width, int32_t height);

/* ---- Scaling ----------------------------------------------------------- */
/* TVX_Scale: resizes the page (or every page) to width x height pixels.
 *   method 0, nearest pixel: every output pixel is the source pixel at
 *   column trunc((x + 0.5) * W / width) and row trunc((y + 0.5) * H / height)
 *   of the W x H page. method 1, linear filtering: a tent filter in single
 *   precision, separably down the columns and then along the rows; enlarging
 *   interpolates between the two nearest source pixels, reducing averages the
 *   source pixels within W / width (H / height) of the centre. The results
 *   are the same bytes on every host, whatever rounding mode the calling
 *   thread has set. The name, the text fields and the resolution stay.
 * Arguments: image; page 0 to count - 1, or negative for every page; width
 *   and height at least 1; method 0 or 1.
 * Pages: one, or every page from the first to the last; pages with an open
 *   device context are skipped.
 * Progress: one stage per page, reported row by row (for 1-bit pages, and
 *   for palette pages in method 1, the conversions are steps of that stage).
 * Colours: none.
 * Format after: method 0 keeps the pixel format and the colour table;
 *   method 1 makes 1-bit and palette pages TVX_RGB24, keeps TVX_GRAY8 pages
 *   grey with their table and TVX_RGB24 pages 24-bit.
 * Failures: TVX_BUSY; TVX_INVALID_ARGUMENT (unknown handle, page index at or
 *   above the page count, a method other than 0 and 1, a width or height
 *   below 1: nothing changed, no progress reported); TVX_OUT_OF_MEMORY (a
 *   page, table or buffer cannot be had or would not fit 32 bits; that page
 *   unchanged); TVX_CANCELLED (the page being scaled unchanged, pages before
 *   it scaled); TVX_FAILED_GENERIC (a page cannot be read or holds no pixels,
 *   or no page was scaled because every selected page was skipped). */
TVX_API TVX_RESULT TVX_CALL TVX_Scale(TVX_IMAGE image, int32_t page, int32_t width, int32_t height,
                                      int32_t method);

/* ---- Free rotation, shear and deskew ----------------------------------- */
/* Angles are thousandths of a degree, positive anticlockwise as displayed;
 * colour is the background (a Windows colour value) for the area the
 * picture no longer covers. mode 0 moves whole pixels and keeps the pixel
 * format where it can; mode 1 blends neighbouring pixels and leaves the page
 * Rgb24. A failed page is left unchanged; pages done before it keep their
 * new content. */

/* TVX_Shear: shifts the rows (direction other than 0: the page grows wider)
 * or the columns (direction 0: it grows taller) by tan(angle) pixels per row
 * or column. A row y moves right by y x tan(angle) for a positive angle,
 * (height - 1 - y) x |tan(angle)| for a negative one.
 * Arguments: image; page 0 to count - 1, or negative for every page; angle
 *   -45000 to 45000; direction; colour; mode 0 or 1 (angle and mode checked
 *   before the sync callback is called).
 * Pages: one, or every page from the first to the last; pages with an open
 *   device context are skipped.
 * Progress: one stage per page.
 * Colours: colour is a Windows colour value (0x00BBGGRR).
 * Format after: mode 0: Mono1 pages become Palette8; a Gray8 page with a
 *   background that is not grey, and a Palette8 page whose full colour table
 *   lacks the background, become Rgb24; a Palette8 page gains the background
 *   as a colour-table entry; other pages keep their format. mode 1: Rgb24.
 * Failures: TVX_INVALID_ARGUMENT (angle or mode out of range, unknown
 *   handle, page index at or above the page count); TVX_BUSY;
 *   TVX_FAILED_GENERIC (a page cannot be obtained or holds no pixels, or no
 *   page is selected); TVX_OUT_OF_MEMORY; TVX_CANCELLED. */
TVX_API TVX_RESULT TVX_CALL TVX_Shear(TVX_IMAGE image, int32_t page, int32_t angle, int32_t direction,
                                      uint32_t colour, int32_t mode);
/* TVX_FreeRotate: rotates by any angle (a quarter turn and three shears);
 *   the page becomes the rotated picture's bounding box.
 * Arguments: image; page 0 to count - 1, or negative for every page; angle
 *   any value; colour; mode 0 or 1 (checked before the sync callback).
 * Pages: one, or every page from the first to the last; pages with an open
 *   device context are skipped.
 * Progress: one stage per page.
 * Colours: colour is a Windows colour value (0x00BBGGRR).
 * Format after: as for TVX_Shear; a rotation by a whole number of turns, or
 *   by a residual too small to move a pixel, keeps the page's own format in
 *   mode 1 as well (mode 0 gives Mono1 pages as Palette8).
 * Failures: TVX_INVALID_ARGUMENT (mode out of range, unknown handle, page
 *   index at or above the page count); TVX_BUSY; TVX_FAILED_GENERIC (a page
 *   cannot be obtained or holds no pixels, or no page is selected);
 *   TVX_OUT_OF_MEMORY; TVX_CANCELLED. */
TVX_API TVX_RESULT TVX_CALL TVX_FreeRotate(TVX_IMAGE image, int32_t page, int32_t angle, uint32_t colour,
                                           int32_t mode);
/* TVX_Filter_Deskew: measures the slant of the text lines of each page
 *   (within 31 degrees, to 1/64 degree) and rotates the page back smoothly.
 *   A page without a measurable slant is left unchanged.
 * Arguments: image; page 0 to count - 1, or negative for every page; colour.
 * Pages: one, or every page from the first to the last; pages with an open
 *   device context are skipped.
 * Progress: two stages per page (measuring, rotating).
 * Colours: colour is a Windows colour value (0x00BBGGRR).
 * Format after: Rgb24 for a page that was rotated; unchanged otherwise.
 * Failures: TVX_INVALID_ARGUMENT (unknown handle, page index at or above the
 *   page count); TVX_BUSY; TVX_FAILED_GENERIC (a page cannot be obtained or
 *   holds no pixels, or no page is selected); TVX_OUT_OF_MEMORY;
 *   TVX_CANCELLED. */
TVX_API TVX_RESULT TVX_CALL TVX_Filter_Deskew(TVX_IMAGE image, int32_t page, uint32_t colour);
/* TVX_MeasureSkew: the angle in degrees by which the text lines of one page
 *   rise to the right, as TVX_Filter_Deskew measures it, into *degrees; the
 *   page is not changed.
 * Arguments: image; page 0 to count - 1; degrees not null.
 * Pages: one.
 * Progress: one stage.
 * Colours: none.
 * Format after: unchanged.
 * Failures: TVX_BUSY; TVX_INVALID_ARGUMENT (unknown handle, page index out of
 *   range, a null pointer); TVX_FAILED_GENERIC (the page cannot be obtained
 *   or holds no pixels); TVX_PAGE_IN_USE (an open device context);
 *   TVX_OUT_OF_MEMORY; TVX_CANCELLED. */
TVX_API TVX_RESULT TVX_CALL TVX_MeasureSkew(TVX_IMAGE image, int32_t page, double* degrees);

/* ---- Tone adjustments -------------------------------------------------- */
/* Common to the five functions below: each builds one 256-entry table for
 * red, one for green and one for blue and passes every colour through them:
 * the pixels of a 24-bit page, the colour-table entries in use of a 1-bit or
 * palette page (the pixels keep their indices; each entry's reserved byte
 * and the entries beyond the colours in use stay as they are). A grey page
 * becomes a palette page of the same pixels and grey table first, also when
 * the call then changes nothing. Every application writes its three tables
 * to the system debug output (OutputDebugStringA, one call per line): the
 * line "src  R  G  B", then for each value i the line "%.2x: %.2x %.2x %.2x"
 * of i and the red, green and blue entries; the Linux build writes them to
 * standard error while the environment variable TVX_DEBUG_OUTPUT is set. A
 * page with an open device context is skipped and counts as done (also when
 * it is the only one). A cancel at the start changes nothing; during a page
 * that page keeps the rows (or entries) done, and later pages are not
 * touched. */

/* TVX_Filter_Brightness: adds an offset to every channel, the results
 * clamped to 0 to 255: 255 or more makes everything white, -255 or less
 * black.
 * Arguments: image; page 0 to count - 1, or negative for every page; offset
 *   any value, acting as -255 to 255.
 * Pages: one, or every page from the first to the last.
 * Progress: one stage per page, a step per row (per entry of a palette); an
 *   offset of 0 reports only the stages.
 * Colours: none.
 * Format after: a grey page becomes TVX_PALETTE8; the others unchanged.
 * Failures: TVX_BUSY; TVX_INVALID_ARGUMENT (unknown handle, page index out
 *   of range); TVX_FAILED_GENERIC (a page cannot be decoded or holds no
 *   pixels, or an image without pages); TVX_CANCELLED. Each stops the call;
 *   pages done before keep their changes. */
TVX_API TVX_RESULT TVX_CALL TVX_Filter_Brightness(TVX_IMAGE image, int32_t page, int32_t offset);

/* TVX_Filter_Contrast: raises or lowers the contrast of each channel. An
 * amount c above 0 spreads the values: 0 to c - 1 become 0, 256 - c to 255
 * become 255, a ramp fills the middle; from 128 on the channel is a
 * threshold (below 256 - c: 0, from there: 255). Below 0 it squeezes 0 to
 * 255 into -c to 255 + c: -128 makes every value 128, and below that the
 * channel turns over (-255 maps 0 to 255 and 255 to 1).
 * Arguments: image; page 0 to count - 1, or negative for every page; red,
 *   green, blue any values, acting as -255 to 255.
 * Pages: one, or every page from the first to the last.
 * Progress: one stage per page, a step per row (per entry of a palette);
 *   three amounts of 0 report only the stages.
 * Colours: none.
 * Format after: a grey page becomes TVX_PALETTE8; the others unchanged.
 * Failures: TVX_BUSY; TVX_INVALID_ARGUMENT (unknown handle, page index out
 *   of range); TVX_FAILED_GENERIC (a page cannot be decoded or holds no
 *   pixels, or an image without pages); TVX_CANCELLED. Each stops the call;
 *   pages done before keep their changes. */
TVX_API TVX_RESULT TVX_CALL TVX_Filter_Contrast(TVX_IMAGE image, int32_t page, int32_t red,
                                                int32_t green, int32_t blue);

/* TVX_Filter_AutoContrast: stretches each channel's range of values on the
 * page to 0 to 255 (a channel spanning 0 to 128 maps 128 to 255). Palette
 * and 1-bit pages first drop the colour-table entries no pixel uses and
 * merge repeated colours, the entries left ordered by grey level and the
 * pixels renumbered to match, so that only the colours that occur count. A
 * page whose three channels all reach 0 while any one of them reaches 255
 * is left as it is; a channel of one value keeps that value.
 * Arguments: image; page 0 to count - 1, or negative for every page.
 * Pages: one, or every page from the first to the last.
 * Progress: one stage per page, within it equal parts for the compaction
 *   (palette and 1-bit pages), the scan and the application; each part
 *   starts again from the page's start.
 * Colours: none.
 * Format after: a grey page becomes TVX_PALETTE8; the others unchanged.
 * Failures: TVX_BUSY; TVX_INVALID_ARGUMENT (unknown handle, page index out
 *   of range); TVX_FAILED_GENERIC (a page cannot be decoded or holds no
 *   pixels, or an image without pages); TVX_CANCELLED. Each stops the call;
 *   pages done before keep their changes. */
TVX_API TVX_RESULT TVX_CALL TVX_Filter_AutoContrast(TVX_IMAGE image, int32_t page);

/* TVX_Filter_GammaCorrection: gamma per channel: value i (1 to 255)
 * becomes trunc(255 * (i / 255)^(1 / gamma) + 0.5), 0 stays 0; 1 keeps the
 * channel, above 1 lightens, below 1 darkens.
 * Arguments: image; page 0 to count - 1, or negative for every page; red,
 *   green, blue: 64-bit floating-point gammas above 0.
 * Pages: one, or every page from the first to the last.
 * Progress: one stage per page, a step per row (per entry of a palette).
 * Colours: none.
 * Format after: a grey page becomes TVX_PALETTE8; the others unchanged.
 * Failures: TVX_BUSY; TVX_INVALID_ARGUMENT (unknown handle, page index out
 *   of range, a gamma that is not above 0 or not a number: nothing changes,
 *   grey pages stay grey); TVX_FAILED_GENERIC (a page cannot be decoded or
 *   holds no pixels, or an image without pages); TVX_CANCELLED. Each stops
 *   the call; pages done before keep their changes. */
TVX_API TVX_RESULT TVX_CALL TVX_Filter_GammaCorrection(TVX_IMAGE image, int32_t page, double red,
                                                       double green, double blue);

/* TVX_Filter_ColorBalance: adds an offset to each channel, the results
 * clamped to 0 to 255; applied even when all three are 0.
 * Arguments: image; page 0 to count - 1, or negative for every page; red,
 *   green, blue any values, acting as -255 to 255.
 * Pages: one, or every page from the first to the last.
 * Progress: one stage per page, a step per row (per entry of a palette).
 * Colours: none.
 * Format after: a grey page becomes TVX_PALETTE8; the others unchanged.
 * Failures: TVX_BUSY; TVX_INVALID_ARGUMENT (unknown handle, page index out
 *   of range); TVX_FAILED_GENERIC (a page cannot be decoded or holds no
 *   pixels, or an image without pages); TVX_CANCELLED. Each stops the call;
 *   pages done before keep their changes. */
TVX_API TVX_RESULT TVX_CALL TVX_Filter_ColorBalance(TVX_IMAGE image, int32_t page, int32_t red,
                                                    int32_t green, int32_t blue);

/* ---- Neighbourhood filters --------------------------------------------- */
/* Common to the functions below: a failed or cancelled call ends the host's
 * progress with phase 4 and stops there, the pages done before staying done.
 * The name, the resolution and the text fields of a filtered page stay. */

/* TVX_CustomFilter: convolves the page (or every page) with a size x size
 *   matrix of signed weights given row by row: every channel of every pixel
 *   becomes sum / divisor + bias, clamped to 0..255, where sum adds weight
 *   (r, c) times the same channel of the pixel c - half columns to the right
 *   and r - half rows below, half = (size - 1) / 2 (for an even size the
 *   anchor is the upper left of the middle four), and pixels beyond the
 *   page's edge repeat the edge pixel. The sum is exact (64 bits) and the
 *   division rounds toward zero. A page is replaced only when it was
 *   filtered completely.
 * Arguments: image; page 0 to count - 1, or negative for every page; size 1
 *   or more (0 fails at the first page visited); matrix of size x size
 *   values; divisor not 0; bias any value.
 * Pages: one, or every page from the last to the first; pages with an open
 *   device context are skipped.
 * Progress: one stage per page: the interior rows one by one, then the top
 *   border, the side columns and the bottom border; a page that is not
 *   24-bit is first converted in the first half of its stage.
 * Colours: none.
 * Format after: TVX_RGB24 for every filtered page; a page whose filter failed
 *   or was cancelled keeps its format and pixels.
 * Failures: TVX_BUSY; TVX_INVALID_ARGUMENT (unknown handle, page index at or
 *   above the page count, a size below 0, a null matrix, a divisor of 0:
 *   nothing changed, no progress reported; a size of 0, a matrix of zeros
 *   only, or one whose sums could exceed 64 bits: at the first page
 *   visited); TVX_OUT_OF_MEMORY; TVX_CANCELLED; TVX_FAILED_GENERIC (a page
 *   cannot be read or holds no pixels, or every selected page was skipped). */
TVX_API TVX_RESULT TVX_CALL TVX_CustomFilter(TVX_IMAGE image, int32_t page, int32_t size, const int32_t* matrix,
                                             int32_t divisor, int32_t bias);

/* TVX_StandardFilter: TVX_CustomFilter with a built-in 3 x 3 matrix (rows
 *   separated by /; divisor 1 and bias 0 where none is given):
 *   0 box blur       1 1 1 / 1 1 1 / 1 1 1, divisor 9
 *   1 Gaussian blur  1 2 1 / 2 4 2 / 1 2 1, divisor 16
 *   2 sharpen        0 -2 0 / -2 11 -2 / 0 -2 0, divisor 3
 *   3 strong sharpen -1 -1 -1 / -1 9 -1 / -1 -1 -1
 *   4 diagonal edges -1 0 -1 / 0 4 0 / -1 0 -1, bias 127
 *   5 edges (4)      0 -1 0 / -1 4 -1 / 0 -1 0, bias 127
 *   6 edges (8)      -1 -1 -1 / -1 8 -1 / -1 -1 -1, bias 127
 *   7 edge detail    1 -2 1 / -2 4 -2 / 1 -2 1, bias 127
 *   8 emboss         1 1 1 / 0 0 0 / -1 -1 -1, bias 127
 * Arguments: image; page 0 to count - 1, or negative for every page; filter
 *   0 to 8.
 * Pages: as TVX_CustomFilter: from the last to the first.
 * Progress: as TVX_CustomFilter.
 * Colours: none.
 * Format after: TVX_RGB24, as TVX_CustomFilter.
 * Failures: TVX_INVALID_ARGUMENT for any other filter (negative ones
 *   included) before the sync callback is called; otherwise those of
 *   TVX_CustomFilter: TVX_BUSY, TVX_INVALID_ARGUMENT, TVX_OUT_OF_MEMORY,
 *   TVX_CANCELLED, TVX_FAILED_GENERIC. */
TVX_API TVX_RESULT TVX_CALL TVX_StandardFilter(TVX_IMAGE image, int32_t page, int32_t filter);

/* TVX_Filter_DustScratch: removes dust and scratches: for each channel of
 *   each pixel, m is the k-th smallest value of that channel in the
 *   (2 radius + 1) x (2 radius + 1) square around the pixel (pixels beyond
 *   the edge repeat the edge pixel), k = (2 radius + 2) x radius: for radius
 *   1 the 4th smallest of 9, one below the median. A value farther than
 *   threshold from m becomes m; the others stay. A page of height 0 is left
 *   alone.
 * Arguments: image; page 0 to count - 1, or negative for every page; radius
 *   1 to 200; threshold 0 to 255.
 * Pages: one, or every page from the first to the last; pages with an open
 *   device context are skipped.
 * Progress: one stage per page: the conversion of a page that is not 24-bit
 *   (weight 1), then the filter (weight 2 radius + 2), in which the padded
 *   copy of the page weighs 1 against 2 radius + 1 for the rows, which
 *   report in bands.
 * Colours: none.
 * Format after: TVX_RGB24 for every page visited, also when the filter then
 *   fails or is cancelled.
 * Failures: TVX_BUSY; TVX_INVALID_ARGUMENT (unknown handle, page index at or
 *   above the page count, radius or threshold out of range: nothing changed,
 *   no progress reported); TVX_OUT_OF_MEMORY (the page's colours unchanged);
 *   TVX_CANCELLED (the rows done stay filtered); TVX_FAILED_GENERIC (a page
 *   cannot be read or holds no pixels, or every selected page was skipped). */
TVX_API TVX_RESULT TVX_CALL TVX_Filter_DustScratch(TVX_IMAGE image, int32_t page, int32_t radius,
                                                   int32_t threshold);

/* TVX_Filter_Median: TVX_Filter_DustScratch with threshold 0: every value
 *   becomes the window's order value m.
 * Arguments: image; page 0 to count - 1, or negative for every page; radius
 *   1 to 200.
 * Pages: as TVX_Filter_DustScratch: from the first to the last.
 * Progress: as TVX_Filter_DustScratch.
 * Colours: none.
 * Format after: TVX_RGB24, as TVX_Filter_DustScratch.
 * Failures: those of TVX_Filter_DustScratch: TVX_BUSY, TVX_INVALID_ARGUMENT,
 *   TVX_OUT_OF_MEMORY, TVX_CANCELLED, TVX_FAILED_GENERIC. */
TVX_API TVX_RESULT TVX_CALL TVX_Filter_Median(TVX_IMAGE image, int32_t page, int32_t radius);

/* TVX_Filter_Despeckle: TVX_Filter_DustScratch with radius 1 and threshold
 *   32.
 * Arguments: image; page 0 to count - 1, or negative for every page.
 * Pages: as TVX_Filter_DustScratch: from the first to the last.
 * Progress: as TVX_Filter_DustScratch.
 * Colours: none.
 * Format after: TVX_RGB24, as TVX_Filter_DustScratch.
 * Failures: those of TVX_Filter_DustScratch: TVX_BUSY, TVX_INVALID_ARGUMENT,
 *   TVX_OUT_OF_MEMORY, TVX_CANCELLED, TVX_FAILED_GENERIC. */
TVX_API TVX_RESULT TVX_CALL TVX_Filter_Despeckle(TVX_IMAGE image, int32_t page);

/* TVX_Filter_Mosaic: paints the page as cells of cellWidth x cellHeight
 *   pixels from the top left corner (the last column and row of cells cut by
 *   the page's edge; cells larger than the page are cut to the page), each
 *   in one colour. averaging 0: the colour (or palette index) of the pixel
 *   (cellWidth + 1) / 2 columns and (cellHeight + 1) / 2 rows from the
 *   cell's first pixel, clamped to the page's last column and row (for a
 *   size of 1 the pixel just beyond the cell). averaging not 0: the mean of
 *   the cell's pixels per channel, rounded to nearest (halves up). A size of
 *   0 or cells of 1 x 1 paint nothing.
 * Arguments: image; page 0 to count - 1, or negative for every page;
 *   cellWidth and cellHeight 0 or more; averaging any value.
 * Pages: one, or every page from the first to the last; pages with an open
 *   device context are skipped.
 * Progress: one stage per page, reported by bands of cells; sampling a 1-bit
 *   page takes three equal steps (to palette, the mosaic, back to 1 bit),
 *   averaging a 1-bit or palette page two (to 24 bits, the mosaic).
 * Colours: none.
 * Format after: sampling keeps the format and the colour table; averaging
 *   keeps TVX_GRAY8 and TVX_RGB24 pages and makes 1-bit and palette pages
 *   TVX_RGB24 (also when nothing is painted).
 * Failures: TVX_BUSY; TVX_INVALID_ARGUMENT (unknown handle, page index at or
 *   above the page count, a negative size: nothing changed, no progress
 *   reported); TVX_OUT_OF_MEMORY; TVX_CANCELLED (the bands of cells done
 *   stay painted; a 1-bit page being sampled is left as it was);
 *   TVX_FAILED_GENERIC (a page cannot be read or holds no pixels, or every
 *   selected page was skipped). */
TVX_API TVX_RESULT TVX_CALL TVX_Filter_Mosaic(TVX_IMAGE image, int32_t page, int32_t cellWidth,
                                              int32_t cellHeight, int32_t averaging);

/* ---- Raster operations ------------------------------------------------- */

/* TVX_ROP3Combine: combines a rectangle of a page with a rectangle of a
 *   source page and one of a pattern page, bit by bit, by one of the 256
 *   ternary raster operations: for pattern bit P, source bit S and
 *   destination bit D the result is bit 4P + 2S + D of code (0xCC copies the
 *   source, 0xAA keeps the page, 0xF0 copies the pattern, 0x66 is source
 *   XOR page, 0xB8 takes the page where the source is set and the pattern
 *   elsewhere, 0x33 is NOT source). All 24 bits of each pixel take part.
 *   A missing source or pattern is the colour at every pixel; with neither,
 *   both are the colour. Every pixel is computed from the source and
 *   pattern as they were before the call, also when either is the page
 *   itself and the rectangles overlap.
 * Arguments: image and page 0 to count - 1 (a negative index does not
 *   select every page); x, y: the rectangle's top left pixel, 0 or more;
 *   width, height: its size, not 0, negative for all that is left; the
 *   rectangle is cut to fit every page given, from above only (x to the
 *   last column at most, and so on); sourceImage: an image of the library,
 *   or any other value (0) for no source; sourcePage 0 to its count - 1;
 *   sourceX, sourceY 0 or more; patternImage, patternPage, patternX,
 *   patternY the same for the pattern; colour; code: its low 8 bits.
 * Pages: one page changes; the source and pattern pages (which may be the
 *   same page, or the page itself) stay as they are.
 * Progress: one step for the rows (reported one by one), after one step for
 *   each conversion of the page, the source page or the pattern page that
 *   is not 24-bit. A failed or cancelled call ends with phase 4.
 * Colours: colour is a Windows colour value; its top byte is not used.
 * Format after: TVX_RGB24 for the page (also with code 0xAA, and also when
 *   a later step fails or is cancelled once it was converted); the source
 *   and pattern pages keep theirs.
 * Failures: TVX_BUSY; TVX_INVALID_ARGUMENT (unknown image handle, a page
 *   index out of range (the page's first, then the source's, then the
 *   pattern's), a negative x, y, sourceX, sourceY, patternX or patternY, a
 *   width or height of 0, a page without rows: nothing changed, no progress
 *   reported); TVX_FAILED_GENERIC (a page cannot be read or holds no
 *   pixels); TVX_PAGE_IN_USE (one of the pages has an open device context);
 *   TVX_OUT_OF_MEMORY; TVX_CANCELLED (the rows done stay combined). */
TVX_API TVX_RESULT TVX_CALL TVX_ROP3Combine(TVX_IMAGE image, int32_t page, int32_t x, int32_t y, int32_t width,
                                            int32_t height, TVX_IMAGE sourceImage, int32_t sourcePage,
                                            int32_t sourceX, int32_t sourceY, TVX_IMAGE patternImage,
                                            int32_t patternPage, int32_t patternX, int32_t patternY,
                                            uint32_t colour, int32_t code);

/* ---- Place, tile and fill ---------------------------------------------- */
/* TVX_Place and TVX_Tile read the source page through a 24-bit copy and
 * never change it; the destination page becomes 24-bit for good (also when
 * nothing is copied). Both page indexes name one existing page, and the
 * source may be the destination itself: the result is then that of copying
 * the source first. The progress of both is reported on the destination
 * image, and a failed or cancelled call ends with phase 4. */

/* TVX_Place: copies the rectangle of the source page whose top-left pixel is
 * (sourceX, sourceY) onto the destination page with its top-left pixel at
 * (x, y).
 * Arguments: image and page (0 to count - 1), the destination; x, y not
 *   negative, each clamped to the last column or row; width and height taken
 *   as unsigned and cut to fit both pages from there, so a negative size
 *   means the rest of the page and 0 copies nothing; sourceImage and
 *   sourcePage (0 to count - 1); sourceX, sourceY not negative, clamped to
 *   the source's last column and row.
 * Pages: the two named pages.
 * Progress: one stage for each page converted to 24-bit, then one for the
 *   rows.
 * Colours: none.
 * Format after: the destination 24-bit; the source unchanged.
 * Failures: TVX_BUSY; TVX_INVALID_ARGUMENT (a handle that is not an image, a
 *   page index outside its image, a negative position); TVX_FAILED_GENERIC
 *   (a page that cannot be decoded or holds no pixels); TVX_PAGE_IN_USE (a
 *   page with an open device context); TVX_OUT_OF_MEMORY; TVX_CANCELLED.
 *   Every check comes before anything changes; rows already copied stay, as
 *   does a destination already converted. */
TVX_API TVX_RESULT TVX_CALL TVX_Place(TVX_IMAGE image, int32_t page, int32_t x, int32_t y,
                                      int32_t width, int32_t height, TVX_IMAGE sourceImage,
                                      int32_t sourcePage, int32_t sourceX, int32_t sourceY);
/* TVX_Tile: covers the destination page from (x, y) to its right and bottom
 *   edges with the source page repeated: destination pixel (x + i, y + j)
 *   becomes source pixel (i mod source width, j mod source height).
 * Arguments: image and page (0 to count - 1), the destination; x, y not
 *   negative, clamped to the last column and row; sourceImage and sourcePage
 *   (0 to count - 1).
 * Pages: the two named pages; a page tiled onto itself repeats its picture
 *   as it was before the call.
 * Progress: as TVX_Place.
 * Colours: none.
 * Format after: as TVX_Place.
 * Failures: TVX_BUSY; TVX_INVALID_ARGUMENT (a handle that is not an image, a
 *   page index outside its image, a negative position); TVX_FAILED_GENERIC
 *   (a page that cannot be decoded or holds no pixels); TVX_PAGE_IN_USE (a
 *   page with an open device context); TVX_OUT_OF_MEMORY; TVX_CANCELLED.
 *   Every check comes before anything changes; rows already covered stay, as
 *   does a destination already converted. */
TVX_API TVX_RESULT TVX_CALL TVX_Tile(TVX_IMAGE image, int32_t page, int32_t x, int32_t y,
                                     TVX_IMAGE sourceImage, int32_t sourcePage);
/* TVX_Fill: paints columns x to x + width - 1 of rows y to y + height - 1
 *   with one colour, clamped to each page from above: x and y to the last
 *   column and row, the sizes to what remains of the page. Palette and 1-bit
 *   pages take the colour's table entry (the highest holding it) or a new
 *   entry, then drop the entries no pixel uses any more (a palette table
 *   that loses one is ordered by grey level again); filled whole they keep
 *   the colour as their only entry.
 * Arguments: image; page 0 to count - 1, or negative for every page; x and y
 *   not negative; width and height at least 1; colour.
 * Pages: one, or every page from the last to the first; pages with an open
 *   device context are skipped.
 * Progress: one stage per page.
 * Colours: colour is a Windows colour value; its top byte is ignored.
 * Format after: unchanged while the page can hold the colour; a grey page
 *   filled with a colour that is not grey, and a palette page whose full
 *   table (256 entries) lacks it, become 24-bit; a 1-bit page whose two
 *   entries lack it becomes a palette page.
 * Failures: TVX_BUSY; TVX_INVALID_ARGUMENT (an unknown handle, a page index
 *   at or above the page count, a negative position or a size below 1, all
 *   checked before any page changes); TVX_FAILED_GENERIC (a page that cannot
 *   be decoded or holds no pixels, or no page filled, as in an image without
 *   pages); TVX_OUT_OF_MEMORY; TVX_CANCELLED. Each stops the call; pages
 *   filled before keep their new pixels, and a format change stays. */
TVX_API TVX_RESULT TVX_CALL TVX_Fill(TVX_IMAGE image, int32_t page, int32_t x, int32_t y,
                                     int32_t width, int32_t height, uint32_t colour);

/* ---- Windows display and clipboard ------------------------------------- */

/* These functions exist in the Windows build of the library only; the
 * Linux build leaves them out. Device contexts, bitmaps and palettes are
 * the system's handles (HDC, HBITMAP, HPALETTE), passed as they are. A page
 * is handed to Windows as a top-down device-independent bitmap of its own
 * depth and colour table, without copying. A page lent to the host with
 * TVX_CreatePageDC is in use until TVX_ReleasePageDC: the other functions
 * of the library refuse it with TVX_PAGE_IN_USE or skip it, as their blocks
 * say; removing the page or its image, and unloading the library, closes
 * its device context without keeping what was drawn. */
#ifdef _WIN32
/* TVX_Draw: draws a part of a page at its own size into a device context
 * (SetDIBitsToDevice).
 * Arguments: image; page, 0 to count - 1; dc, the target device context;
 *   x, y, the target's top-left corner in logical units; width, height, the
 *   size of the part; sourceX, sourceY, its top-left corner in the page (row
 *   0 at the top). Windows clips the part to the page and to the device.
 * Pages: one. A page in use is drawn all the same, from its own pixels.
 * Progress: none.
 * Colours: none.
 * Format after: no page changes.
 * Failures: TVX_BUSY; TVX_INVALID_ARGUMENT (unknown handle, page index out of
 *   range, a page that cannot be read); TVX_FAILED_GENERIC (the page holds no
 *   pixels); TVX_DRAW_FAILED (Windows drew no row). */
TVX_API TVX_RESULT TVX_CALL TVX_Draw(TVX_IMAGE image, int32_t page, void* dc, int32_t x, int32_t y, int32_t width,
                                     int32_t height, int32_t sourceX, int32_t sourceY);
/* TVX_StretchDraw: draws a part of a page into a rectangle of a device
 * context, stretched or shrunk to fill it (StretchDIBits with whole
 * colours: COLORONCOLOR, the device context's own stretch mode put back
 * afterwards). When both sizes are equal it is TVX_Draw, and the stretch
 * mode is not touched.
 * Arguments: image; page, 0 to count - 1; dc; x, y, width, height, the
 *   target rectangle in logical units; sourceX, sourceY, sourceWidth,
 *   sourceHeight, the part of the page (row 0 at the top). A negative width
 *   or height mirrors as StretchDIBits does.
 * Pages: one. A page in use is drawn all the same, from its own pixels.
 * Progress: none.
 * Colours: none.
 * Format after: no page changes.
 * Failures: TVX_BUSY; TVX_INVALID_ARGUMENT (unknown handle, page index out of
 *   range, a page that cannot be read); TVX_FAILED_GENERIC (the page holds no
 *   pixels); with equal sizes TVX_DRAW_FAILED as for TVX_Draw. What Windows
 *   answers to a stretch is not looked at. */
TVX_API TVX_RESULT TVX_CALL TVX_StretchDraw(TVX_IMAGE image, int32_t page, void* dc, int32_t x, int32_t y,
                                            int32_t width, int32_t height, int32_t sourceX, int32_t sourceY,
                                            int32_t sourceWidth, int32_t sourceHeight);
/* TVX_CreateHBITMAPFromPage: a copy of a page as a new bitmap compatible
 * with a device context (CreateCompatibleBitmap, filled by SetDIBits). The
 * result is the HBITMAP; the host owns it and deletes it with DeleteObject.
 * Arguments: image; page, 0 to count - 1; dc, the device context whose
 *   format the bitmap takes (null: the screen). A memory device context
 *   gives bitmaps of the format of the bitmap selected into it (a new one
 *   holds a 1-bit bitmap).
 * Pages: one.
 * Progress: none.
 * Colours: none.
 * Format after: no page changes.
 * Failures: the result is 0 instead of a code on every failure:
 *   TVX_BUSY and TVX_INVALID_ARGUMENT cases (refused sync, unknown handle,
 *   page index out of range), a page that cannot be read, holds no pixels or
 *   is in use, or a bitmap Windows cannot make. */
TVX_API TVX_RESULT TVX_CALL TVX_CreateHBITMAPFromPage(TVX_IMAGE image, int32_t page, void* dc);
/* TVX_InsertPageFromHBITMAP: inserts a copy of a bitmap as a new page (the
 * rows and colours that GetDIBits reports on the screen's device context
 * with the palette realised). The host keeps its bitmap.
 * Arguments: image; position, 0 to the page count (negative: at the end);
 *   bitmap, any bitmap handle not selected into a device context; palette,
 *   the palette its colours are read through (null: the system's default
 *   palette).
 * Pages: one new page, inserted at position.
 * Progress: none.
 * Colours: the page's colour table is what Windows reports.
 * Format after: TVX_MONO1 for 1-bit bitmaps, TVX_PALETTE8 for 2 to 8 bits
 *   (with the colours in use Windows reports, else 256), TVX_RGB24 for
 *   deeper ones; the header's pixels per metre are 0.
 * Failures: TVX_BUSY; TVX_INVALID_ARGUMENT (unknown handle, position above
 *   the page count, a null, deleted or non-bitmap handle, a bitmap whose rows
 *   Windows does not hand over); TVX_OUT_OF_MEMORY; TVX_FAILED_GENERIC (no
 *   screen device context). Nothing is inserted on failure. */
TVX_API TVX_RESULT TVX_CALL TVX_InsertPageFromHBITMAP(TVX_IMAGE image, int32_t position, void* bitmap,
                                                      void* palette);
/* TVX_CreatePageDC: lends a page to the host as a memory device context
 * that holds a DIB section with a copy of its pixels, for drawing on the
 * page with GDI. The result is the HDC, which stays the page's: the host
 * gives it back with TVX_ReleasePageDC and never deletes it. Asked again for
 * a page in use, it answers the same HDC.
 * Arguments: image; page, 0 to count - 1; dc, the device context the memory
 *   device context is made compatible with (null: the screen).
 * Pages: one; it is in use from now on.
 * Progress: none.
 * Colours: the DIB section has the page's colour table.
 * Format after: no page changes.
 * Failures: the result is 0 instead of a code on every failure:
 *   TVX_BUSY and TVX_INVALID_ARGUMENT cases (refused sync, unknown handle,
 *   page index out of range), a page that cannot be read or holds no pixels,
 *   or a device context or DIB section Windows cannot make. */
TVX_API TVX_RESULT TVX_CALL TVX_CreatePageDC(TVX_IMAGE image, int32_t page, void* dc);
/* TVX_ReleasePageDC: gives a page's device context back: what the host drew
 * into it becomes the page's pixels, and the device context and its DIB
 * section are deleted. The colour table is not read back.
 * Arguments: image; page, 0 to count - 1; dc, the handle TVX_CreatePageDC
 *   answered for the page (null for a page not in use: nothing happens).
 * Pages: one; it is no longer in use.
 * Progress: none.
 * Colours: none.
 * Format after: the format stays; the pixels are those of the DIB section.
 * Failures: TVX_BUSY; TVX_INVALID_ARGUMENT (unknown handle, page index out of
 *   range, a page that cannot be read, a dc that is not the page's). */
TVX_API TVX_RESULT TVX_CALL TVX_ReleasePageDC(TVX_IMAGE image, int32_t page, void* dc);

/* What TVX_CopyToClipboard puts on the clipboard; the flags add up. */
#define TVX_CLIPBOARD_BITMAP   0x0001 /* CF_BITMAP: a bitmap of the screen's format */
#define TVX_CLIPBOARD_DIB      0x0002 /* CF_DIB: the page's own depth and colours */
#define TVX_CLIPBOARD_PALETTE  0x0004 /* CF_PALETTE: the colour table (not for 24-bit pages) */
#define TVX_CLIPBOARD_EMPTY    0x1000 /* empties the clipboard first */

/* TVX_CopyToClipboard: puts a page on the clipboard, in this order: empties
 * it (TVX_CLIPBOARD_EMPTY), a palette of the colour table
 * (TVX_CLIPBOARD_PALETTE, 1-bit, grey and palette pages), a packed DIB of the
 * page's own depth, colour table and rows from the bottom up
 * (TVX_CLIPBOARD_DIB), a bitmap of the screen's format (TVX_CLIPBOARD_BITMAP).
 * An indexed page whose header names no colours in use hands over the whole
 * table of its depth (2 or 256 entries). A format that cannot be made, or
 * that the clipboard refuses, is left out and freed; the others stay.
 * Arguments: image; page, 0 to count - 1; flags, the sum of the
 *   TVX_CLIPBOARD_ values (other bits are not looked at; 0 puts nothing).
 * Pages: one.
 * Progress: none.
 * Colours: the palette and the DIB's table hold the page's colours.
 * Format after: no page changes.
 * Failures: TVX_BUSY; TVX_INVALID_ARGUMENT (unknown handle, page index out of
 *   range); TVX_FAILED_GENERIC (a page that cannot be read or holds no
 *   pixels, a clipboard that cannot be opened); TVX_PAGE_IN_USE. */
TVX_API TVX_RESULT TVX_CALL TVX_CopyToClipboard(TVX_IMAGE image, int32_t page, int32_t flags);
/* TVX_InsertPageFromClipboard: inserts the picture on the clipboard as a
 * new page: its packed DIB (CF_DIB) when there is one, which keeps the
 * depth and the colours; else its bitmap (CF_BITMAP) read through its
 * palette (CF_PALETTE) when there is one, as TVX_InsertPageFromHBITMAP reads
 * it. The clipboard keeps what it holds.
 * Arguments: image; position, 0 to the page count (negative: at the end).
 * Pages: one new page, inserted at position.
 * Progress: none.
 * Colours: the page's colour table is the DIB's (or what Windows reports for
 *   a bitmap).
 * Format after: a DIB of 1 bit gives TVX_MONO1, of 4 or 8 bits (run-length
 *   encoded or not) TVX_PALETTE8, of 16, 24 or 32 bits TVX_RGB24; a bitmap as
 *   for TVX_InsertPageFromHBITMAP.
 * Failures: TVX_BUSY; TVX_INVALID_ARGUMENT (unknown handle, position above
 *   the page count; a DIB shorter than its header, colour table and rows
 *   claim, with more than 256 colours in use or of a depth and compression
 *   no page takes); TVX_OUT_OF_MEMORY; TVX_FAILED_GENERIC (the clipboard
 *   cannot be opened or holds neither format). Nothing is inserted on
 *   failure. */
TVX_API TVX_RESULT TVX_CALL TVX_InsertPageFromClipboard(TVX_IMAGE image, int32_t position);
#endif /* _WIN32 */

/* ---- Scanning ---------------------------------------------------------- */
/* Acquisition from scanners and cameras through the scanning module,
 * tvx_twain.dll, which the library loads from its own folder on the first
 * call and keeps until it is unloaded; a module that lacks any of its nine
 * functions counts as absent. The module delivers every picture it acquires
 * as a packed DIB; each becomes a page (1 bit: TVX_MONO1; 4 and 8 bits:
 * TVX_PALETTE8 with the picture's colour table; 16, 24 and 32 bits:
 * TVX_RGB24; its resolution, when the picture states one, as the page's
 * DPI). Pictures the library refuses (no width, more than 256 colours, sizes
 * beyond 32-bit memory, a run-length stream without its size, a bit count it
 * cannot decode) are left out.
 * A source, once opened, stays open until an acquisition through it fails
 * (TWAIN), a selection fails (WIA) or the library is unloaded. The image made
 * when a source opens serves its first acquisition; every later acquisition
 * fills a new image. The returned image belongs to the host like any other,
 * and a failing call never removes an image an earlier call returned. */

/* TVX_TWAINScanImage: acquires pictures through the module's TWAIN source
 * (opened on the first call) into an image; the result is its handle.
 * Arguments: selectSource, handed to the module (non-zero: let the person
 *   choose the device); acquire, handed to the module; callback and user
 *   become the progress callback and user value of the image the pictures go
 *   into (either may be null).
 * Pages: the pictures of the acquisition in the order the module delivers
 *   them.
 * Progress: none.
 * Colours: none.
 * Format after: by each picture's bit count, as above.
 * Failures: TVX_SCANNER_UNAVAILABLE (no complete scanning module beside the
 *   library); TVX_SCAN_FAILED (no TWAIN source opens, or the acquisition
 *   failed or was cancelled: the source is closed and the image made for it
 *   removed); TVX_BUSY, TVX_OUT_OF_MEMORY (the image cannot be added). */
TVX_API TVX_RESULT TVX_CALL TVX_TWAINScanImage(int32_t selectSource, int32_t acquire,
                                               TVX_ProgressCallback callback, int32_t user);
/* TVX_WIAScanImage: selects a WIA source and acquires pictures through it
 * into an image; the result is its handle, or 0 when acquire is 0.
 * Arguments: selectSource 1 shows the module's device selection first (any
 *   other value does not); acquire 0 only opens (and selects) the source,
 *   anything else acquires; callback and user become the progress callback
 *   and user value of the image the pictures go into (either may be null).
 * Pages: the pictures of the acquisition in the order the module delivers
 *   them.
 * Progress: none.
 * Colours: none.
 * Format after: by each picture's bit count, as above.
 * Failures: TVX_SCANNER_UNAVAILABLE (no complete scanning module beside the
 *   library, or the acquisition failed: the image made for it is removed
 *   and the source stays open); TVX_SCAN_FAILED (no WIA source opens, or the
 *   selection failed: the source is closed, with its image while nothing was
 *   acquired into it); TVX_BUSY, TVX_OUT_OF_MEMORY (the image cannot be
 *   added). */
TVX_API TVX_RESULT TVX_CALL TVX_WIAScanImage(int32_t selectSource, int32_t acquire,
                                             TVX_ProgressCallback callback, int32_t user);
/* TVX_ScanImage: acquires through WIA or TWAIN, whichever works. The first
 * call tries TVX_WIAScanImage, then TVX_TWAINScanImage; the first that
 * succeeds is used by every later call until the library is unloaded. When
 * the module is absent, or neither a WIA nor a TWAIN source opens, the
 * library gives up: this and every later call answer TVX_SCAN_FAILED
 * without trying again. A failed or cancelled acquisition decides nothing.
 * Arguments: as TVX_WIAScanImage, and handed to TVX_TWAINScanImage alike.
 * Pages: those of the call used.
 * Progress: none.
 * Colours: none.
 * Format after: by each picture's bit count, as above.
 * Failures: TVX_SCAN_FAILED (neither method is available); otherwise those
 *   of the method called: TVX_SCANNER_UNAVAILABLE, TVX_SCAN_FAILED,
 *   TVX_BUSY, TVX_OUT_OF_MEMORY. */
TVX_API TVX_RESULT TVX_CALL TVX_ScanImage(int32_t selectSource, int32_t acquire, TVX_ProgressCallback callback,
                                          int32_t user);

#ifdef __cplusplus
}
#endif

#endif /* TVX_H */
