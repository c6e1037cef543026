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
/* Every function below takes an image handle and a page index (0 to count - 1
 * unless said otherwise) and returns TVX_INVALID_ARGUMENT for an unknown handle
 * or a page index out of range, TVX_BUSY when the sync callback refuses, and
 * TVX_FAILED_GENERIC when the page cannot be obtained. */

/* Resolution in dots per inch. TVX_GetDPI stores each value found (a null
 * pointer receives nothing) and returns TVX_FIELD_NOT_FOUND unless the page
 * carries both; a page that never had them set has none. TVX_SetDPI: a
 * negative page index sets every page. */
TVX_API TVX_RESULT TVX_CALL TVX_GetDPI(TVX_IMAGE image, int32_t page, int32_t *dpiX, int32_t *dpiY);
TVX_API TVX_RESULT TVX_CALL TVX_SetDPI(TVX_IMAGE image, int32_t page, int32_t dpiX, int32_t dpiY);

/* The page's name; a null name removes it. Neither call decodes the page.
 * TVX_GetPageName returns the length of the name plus 1 when buffer is null;
 * otherwise it writes at most size - 1 characters and a terminating zero and
 * returns the number of bytes written, zero included (0 for a size below 1,
 * which writes nothing). */
TVX_API TVX_RESULT TVX_CALL TVX_SetPageName(TVX_IMAGE image, int32_t page, const char *name);
TVX_API TVX_RESULT TVX_CALL TVX_GetPageName(TVX_IMAGE image, int32_t page, char *buffer,
                                            int32_t size);

/* The eleven text fields, index 0 to 10 (else TVX_INVALID_ARGUMENT). A null
 * text leaves the field present but empty. TVX_SetTextField: a negative page
 * index sets every page. TVX_GetTextField follows the rules of
 * TVX_GetPageName and returns TVX_FIELD_NOT_FOUND for a field never set. */
TVX_API TVX_RESULT TVX_CALL TVX_SetTextField(TVX_IMAGE image, int32_t page, int32_t index,
                                             const char *text);
TVX_API TVX_RESULT TVX_CALL TVX_GetTextField(TVX_IMAGE image, int32_t page, int32_t index,
                                             char *buffer, int32_t size);

/* Colour table entries as Windows colour values. A 1-bit page shows 2
 * entries, 8-bit pages 256, 24-bit pages none. An index above 255 returns
 * TVX_INVALID_ARGUMENT at once; an entry the page does not show reads as 0
 * and ignores writes. The count of colours in use never changes here. */
TVX_API TVX_RESULT TVX_CALL TVX_GetPaletteItem(TVX_IMAGE image, int32_t page, int32_t index);
TVX_API TVX_RESULT TVX_CALL TVX_SetPaletteItem(TVX_IMAGE image, int32_t page, int32_t index,
                                               uint32_t colour);
/* *count: entries wanted on entry (must not be null, else
 * TVX_INVALID_ARGUMENT), the page's palette size on return. colours may be
 * null to ask for the size only. */
TVX_API TVX_RESULT TVX_CALL TVX_GetPalette(TVX_IMAGE image, int32_t page, uint32_t *colours,
                                           int32_t *count);
/* Sets the first min(count, palette size) entries; a null colours changes
 * nothing. */
TVX_API TVX_RESULT TVX_CALL TVX_SetPalette(TVX_IMAGE image, int32_t page, const uint32_t *colours,
                                           int32_t count);

/* The pixel's colour as a Windows colour value, or -1 on any failure (the
 * sync callback refused, bad handle, page or coordinates, a page without
 * pixels or with an open device context). */
TVX_API TVX_RESULT TVX_CALL TVX_GetPixel(TVX_IMAGE image, int32_t page, int32_t x, int32_t y);
/* Sets a pixel to a Windows colour value. A colour the page cannot show
 * changes its format: a 1-bit page with two colours becomes an 8-bit palette
 * page, a full palette page or a grey page given a colour that is not grey
 * becomes 24-bit. TVX_PAGE_IN_USE while the page has a device context;
 * TVX_INVALID_ARGUMENT for coordinates outside the page. */
TVX_API TVX_RESULT TVX_CALL TVX_SetPixel(TVX_IMAGE image, int32_t page, int32_t x, int32_t y,
                                         uint32_t colour);

/* ---- Format registry -------------------------------------------------- */
/* The formats of all loaded plug-ins, numbered from 0 in load order; index 0
 * is always the library's own BMP format. Invalid indexes answer -1. */
TVX_API TVX_RESULT TVX_CALL TVX_GetSupportedFormatsCount(void);
/* The four-character format id ('BMP ' is TVX_FORMAT_BMP). */
TVX_API TVX_RESULT TVX_CALL TVX_GetFormatID(int32_t index);
/* The format's capability bits (TVX_FMT_ in tvx_plugin.h) and any others. */
TVX_API TVX_RESULT TVX_CALL TVX_GetFormatFlags(int32_t index);
/* The dialog description and file pattern of a format. With a null buffer or
 * a size below 2: the room needed, text length + 1. Otherwise as much of the
 * text as fits with a terminating zero, and the bytes written. */
TVX_API TVX_RESULT TVX_CALL TVX_GetFormatName(int32_t index, char* buffer, int32_t bufferSize);
TVX_API TVX_RESULT TVX_CALL TVX_GetFormatExtentions(int32_t index, char* buffer, int32_t bufferSize);
/* Filter strings for the system's open and save file dialogs (pairs of
 * zero-terminated description and pattern, ended by another zero). The open
 * filter lists every format that can be opened, then "All supported files"
 * and "All files"; the save filter every format that can be saved. With a
 * null buffer or a size below 2: the room to reserve. Otherwise the bytes
 * written; TVX_FAILED_GENERIC when not even the final zero fits. */
TVX_API TVX_RESULT TVX_CALL TVX_GetOpenFilter(char* buffer, int32_t bufferSize);
TVX_API TVX_RESULT TVX_CALL TVX_GetSaveFilter(char* buffer, int32_t bufferSize);

/* ---- Reading ---------------------------------------------------------- */
/* (reading) */
/* A new image from a file or from `size` bytes at `data` (the caller keeps
 * the memory; it is never written). The callback and user value become the
 * image's progress callback before any progress is reported (either may be
 * null). TVX_ReadImageFromFile and TVX_ReadImageFromMemory decode every page
 * now and close the file. TVX_AddImageFromFile reads the page descriptions
 * now and decodes each page when it is first used, keeping the file open
 * (shared for reading only) until the last page is decoded, the file is
 * closed with TVX_CloseImageFile or the image is removed; formats that decode
 * all pages together are read at once. Pages that cannot be described or
 * decoded are left out.
 * Failures: TVX_INVALID_ARGUMENT when the file cannot be opened (missing,
 * empty, a directory, locked); TVX_FILE_ERROR when no format accepts the data
 * or a format reading all pages at once fails; TVX_OUT_OF_MEMORY;
 * TVX_CANCELLED when the callback stops at its first report;
 * TVX_FAILED_GENERIC for a page of an unknown pixel format; TVX_BUSY. */
TVX_API TVX_RESULT TVX_CALL TVX_ReadImageFromFile(const char* fileName, TVX_ProgressCallback callback,
                                                  int32_t user);
TVX_API TVX_RESULT TVX_CALL TVX_AddImageFromFile(const char* fileName, TVX_ProgressCallback callback,
                                                 int32_t user);
TVX_API TVX_RESULT TVX_CALL TVX_ReadImageFromMemory(const void* data, int32_t size,
                                                    TVX_ProgressCallback callback, int32_t user);
/* Decodes the page (all pages for a negative index) if not decoded yet: the
 * number of pages decoded by this call. A page that fails to decode is
 * removed from the image and the call answers TVX_FAILED_GENERIC. */
TVX_API TVX_RESULT TVX_CALL TVX_ReadPage(TVX_IMAGE image, int32_t page);
/* Closes the image's file; pages not decoded yet are removed. 0. */
TVX_API TVX_RESULT TVX_CALL TVX_CloseImageFile(TVX_IMAGE image);
/* The page's 'COMP', 'FMT ' or 'INRL' field into *value (decoding the page
 * if needed); TVX_FIELD_NOT_FOUND when the page has none. */
TVX_API TVX_RESULT TVX_CALL TVX_GetCompression(TVX_IMAGE image, int32_t page, int32_t* value);
TVX_API TVX_RESULT TVX_CALL TVX_GetSrcFormat(TVX_IMAGE image, int32_t page, int32_t* value);
TVX_API TVX_RESULT TVX_CALL TVX_GetInterlaced(TVX_IMAGE image, int32_t page, int32_t* value);

/* ---- Raw page transfer ------------------------------------------------- */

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
 * The page is written from a copy prepared for the format: converted to the
 * pixel format and colour count the format's save check asks for (reducing
 * colours with the octree quantiser, dithered unless 'DITH' is 0, grey when
 * 'GRAY' is 1, for 24-bit output too), channels and rows turned as the
 * format wants them. The page itself is never changed (a page not yet
 * decoded is decoded first). Progress reaches the image's callback in two
 * stages, preparing and encoding; any failure after phase 1 ends with
 * phase 4.
 *
 * mode 0: a new file; TVX_FILE_EXISTS when the name is taken (also when a
 *   file appears there while the page is being written).
 * mode 1: the file's whole new content, replacing an existing file.
 * mode 2: added to the file (created when missing): an existing, non-empty
 *   file keeps its own format whatever the page's 'FMT ' says, and its
 *   plug-in decides what adding means (a BMP file holds one page, so it is
 *   replaced by the new page).
 * A new or empty file takes the format whose id is the page's 'FMT '
 * (TVX_SetSaveFormat).
 * Failures: TVX_BUSY; TVX_INVALID_ARGUMENT (unknown handle, page index
 * outside 0 to count - 1, mode outside 0 to 2, no 'FMT ' or no format with
 * that id); TVX_FAILED_GENERIC (the page cannot be obtained or holds no
 * pixels); TVX_PAGE_IN_USE; TVX_FILE_EXISTS; TVX_FILE_OPEN_FAILED (no file
 * name, the target cannot be written, no temporary file can be made beside
 * it, or it cannot be put in place); TVX_FILE_FORMAT_UNSUPPORTED (an
 * existing file no format accepts); TVX_OUT_OF_MEMORY; TVX_CANCELLED (the
 * callback returned 0, before or during encoding); TVX_SAVE_REFUSED (the
 * format's save check refuses the page or its settings, such as a 'BPP '
 * the format does not write); TVX_ENCODE_FAILED (the plug-in failed, or the
 * file could not take every byte, as on a full disk). */
TVX_API TVX_RESULT TVX_CALL TVX_AppendPageToFile(TVX_IMAGE image, int32_t page, const char* fileName,
                                                 int32_t mode);
/* As mode 2 above, but the page becomes page `position` of an existing file
 * (handed to the plug-in unchecked); an empty file takes the page's 'FMT '.
 * A missing file gives TVX_FILE_OPEN_FAILED; the other failures are those
 * of TVX_AppendPageToFile. */
TVX_API TVX_RESULT TVX_CALL TVX_InsertPageToFile(TVX_IMAGE image, int32_t page, const char* fileName,
                                                 int32_t position);
/* Remove page `page` of a file, or move page `from` so that it becomes page
 * `to`, without reading the file as an image; only formats with
 * TVX_FMT_EDITS_PAGES can (BMP cannot). The file is changed by the same
 * replace-on-success rule as above. The callback sees the edit itself (not
 * the detection of the file's format). Result: the plug-in's non-negative
 * answer (for the test formats: the pages left after a delete, 0 after a
 * move). Failures: TVX_INVALID_ARGUMENT (the file is missing, cannot be
 * written or replaced); TVX_FILE_FORMAT_UNSUPPORTED (no format accepts the
 * file, or its format cannot edit pages); TVX_OUT_OF_MEMORY; TVX_CANCELLED;
 * TVX_FILE_ERROR (the plug-in failed, for instance on a page index out of
 * range, or the file could not take every byte). */
TVX_API TVX_RESULT TVX_CALL TVX_DeletePageFromFile(const char* fileName, int32_t page,
                                                   TVX_ProgressCallback callback, int32_t user);
TVX_API TVX_RESULT TVX_CALL TVX_MovePageInFile(const char* fileName, int32_t from, int32_t to,
                                               TVX_ProgressCallback callback, int32_t user);
/* Save settings of a page (a negative index: every page of the image, pages
 * not decoded yet are decoded first). Any value is stored; the format's save
 * check refuses what it cannot write when the page is written.
 *   TVX_SetSaveFormat:  'FMT ', the format id (TVX_FORMAT_BMP, TVX_GetFormatID).
 *   TVX_SetSaveParam:   'BPP ' bits per pixel (BMP: 1, 8 or 24), 'GRAY' grey
 *                       output (0 or 1), 'DITH' dithering when colours are
 *                       reduced (0 or 1; without the field: 1).
 *   TVX_SetCompression: 'COMP' and 'CLEV', as the format defines them.
 *   TVX_SetInterlaced:  'INRL', as the format defines it.
 * A field a plug-in stored as text is left alone. Result 0 (also for every
 * page of an image without pages); TVX_BUSY; TVX_INVALID_ARGUMENT (unknown
 * handle, page index not below the page count); TVX_FAILED_GENERIC when a
 * page cannot be decoded (the pages before it are set); TVX_OUT_OF_MEMORY. */
TVX_API TVX_RESULT TVX_CALL TVX_SetSaveFormat(TVX_IMAGE image, int32_t page, int32_t formatId);
TVX_API TVX_RESULT TVX_CALL TVX_SetSaveParam(TVX_IMAGE image, int32_t page, int32_t bitsPerPixel,
                                             int32_t grayscale, int32_t dither);
TVX_API TVX_RESULT TVX_CALL TVX_SetCompression(TVX_IMAGE image, int32_t page, int32_t compression,
                                               int32_t level);
TVX_API TVX_RESULT TVX_CALL TVX_SetInterlaced(TVX_IMAGE image, int32_t page, int32_t interlaced);

/* ---- Colour reduction -------------------------------------------------- */
/* Reduces one page (page 0 to count - 1) or every page (a negative page,
 * from the last to the first) to an 8-bit palette page (TVX_PALETTE8) of at
 * most `colors` colours, 2 to 256, chosen by an octree quantiser from the
 * page's own colours. Pages of every pixel format are accepted (they are
 * brought to 24-bit colour first). dither non-zero: Floyd-Steinberg error
 * diffusion instead of the nearest palette colour. blackAndWhite non-zero
 * with colors 2: the palette is entry 0 black, entry 1 white (reserved bytes
 * 0xFF), index 0 marking the darker pixels; a page of one colour becomes all
 * black when its grey level is below 128, else all white. The palette is read
 * with TVX_GetPalette (Windows colour values); its colours in use are the
 * entries produced (2 in black-and-white mode).
 * Progress: two stages per page (conversion, reduction). A page with an
 * open device context is skipped.
 * Results: 0 when at least one page was reduced. TVX_INVALID_ARGUMENT for an
 * unknown handle, a page index past the last page or colors outside 2 to
 * 256 (nothing reported, nothing changed); TVX_BUSY when the sync callback
 * refuses; TVX_CANCELLED when the progress callback returns 0 (pages done
 * stay reduced); TVX_FAILED_GENERIC when the image has no pages, a page
 * cannot be obtained or holds no pixels, the quantiser runs out of node
 * memory, or every page of the range was skipped; TVX_OUT_OF_MEMORY when a
 * page's new storage cannot be allocated. A page that fails keeps its pixels
 * and colours; the call ends at the first failure. */
TVX_API TVX_RESULT TVX_CALL TVX_ReduceColors(TVX_IMAGE image, int32_t page, int32_t colors,
                                             int32_t dither, int32_t blackAndWhite);

/* ---- Colour queries and edits ------------------------------------------ */
/* Common to the functions below: TVX_INVALID_ARGUMENT for a handle that is
 * not an image of the library or a page index at or past the page count,
 * TVX_BUSY when the sync callback refuses. Where a negative page index is
 * accepted it selects every page, visited once each from the first to the
 * last; an image without pages then answers TVX_FAILED_GENERIC. The edits
 * report one progress stage per page; a failed or cancelled call ends the
 * host's progress with phase 4, and pages done before stay done. A page with
 * an open device context is never changed: the edits skip it (when every
 * selected page is skipped the edit answers TVX_FAILED_GENERIC, except
 * TVX_MinimizeMemoryUsage, which answers 0). On 1-bit and palette pages the
 * edits change the colour table and leave the pixels' indices alone. */

/* The number of distinct pixel values of one page (page 0 to count - 1):
 * for 1-bit and palette pages the indices in use, not distinct table colours;
 * grey levels for grey pages; colours for 24-bit pages (a 2 MiB work set is
 * allocated for them). Only pixels count, never the bytes that fill a row.
 * A page without pixels answers 0. Progress: one step per row.
 * Failures: TVX_FAILED_GENERIC (the page cannot be decoded), TVX_PAGE_IN_USE,
 * TVX_OUT_OF_MEMORY (24-bit page), TVX_CANCELLED. */
TVX_API TVX_RESULT TVX_CALL TVX_CountColors(TVX_IMAGE image, int32_t page);

/* 1 when every selected page is grey, else 0: grey pages always; 1-bit and
 * palette pages whose colour-table entries in use all have red = green =
 * blue; 24-bit pages whose pixels all do. A page without pixels or with an
 * open device context counts as not grey. The first page that is not grey
 * ends the call. No progress. Failure: TVX_FAILED_GENERIC when a page cannot
 * be decoded (the call stops there). */
TVX_API TVX_RESULT TVX_CALL TVX_IsImageGrayscale(TVX_IMAGE image, int32_t page);

/* Makes the page (or every page) 8-bit grey: each pixel becomes
 * (306 red + 601 green + 117 blue) / 1024 of its colour, rounded down, and the
 * colour table the grey ramp (entry i = level i). 1-bit and palette pages
 * take the grey of their entries; a grey page stays as it is.
 * Failures: TVX_FAILED_GENERIC (a page that cannot be decoded or holds no
 * pixels stops the call), TVX_OUT_OF_MEMORY (the page is left as it was),
 * TVX_CANCELLED (the page being converted is left as it was). */
TVX_API TVX_RESULT TVX_CALL TVX_ToGrayscale(TVX_IMAGE image, int32_t page);

/* Gives the page (or every page) the smallest pixel format that holds its
 * colours, counted as TVX_CountColors does: a palette page loses the entries
 * no pixel uses and merges repeated ones, the rest sorted by ascending grey
 * level; a 24-bit page of at most 256 colours and a grey page of fewer than
 * 256 levels become palette pages (sorted by grey level); any page of at most
 * two becomes a 1-bit page (the darker colour first). 1-bit pages and pages
 * with more colours stay as they are.
 * Result: the count of colours in use of the last page that was changed or
 * is a palette or 1-bit page; 0 when there was none.
 * Failures: TVX_FAILED_GENERIC (a page that cannot be decoded or holds no
 * pixels), TVX_OUT_OF_MEMORY (also when a 24-bit page cannot be counted),
 * TVX_CANCELLED; each stops the call after that page. */
TVX_API TVX_RESULT TVX_CALL TVX_MinimizeMemoryUsage(TVX_IMAGE image, int32_t page);

/* Permutes the blue, green and red bytes of every pixel of a 24-bit page, or
 * of all colour-table entries (2 or 256) of a 1-bit or palette page. code:
 * 1 (g, b, r), 2 (r, g, b), 3 (g, r, b), 4 (b, r, g), 5 (r, b, g), each
 * giving the new memory order in terms of the old blue, green and red; code 2
 * exchanges red and blue. Any other code, a grey page and a page without
 * pixels are left as they are (0). A page that cannot be decoded makes the
 * result TVX_FAILED_GENERIC, but the pages after it are still done. */
TVX_API TVX_RESULT TVX_CALL TVX_SwapColors(TVX_IMAGE image, int32_t page, int32_t code);

/* The negative of the page (or every page): grey and 24-bit pages invert
 * every byte of their pixels; 1-bit and palette pages invert all 32 bits of
 * each colour-table entry in use (the reserved byte included), so inverting
 * twice restores a page. A page without pixels is left as it is (0). A page
 * that cannot be decoded makes the result TVX_FAILED_GENERIC, but the pages
 * after it are still done. TVX_CANCELLED ends the call after the page being
 * inverted. */
TVX_API TVX_RESULT TVX_CALL TVX_Invert(TVX_IMAGE image, int32_t page);

/* Replaces a colour, both given as Windows colour values. A value with bit
 * 24 set (0x01000000) instead names colour-table entry (value & 0xFF), any of
 * the 256. 24-bit pages: every pixel of the old colour takes the new one (a
 * value naming an entry is refused with TVX_INVALID_ARGUMENT). Palette and
 * 1-bit pages: one entry changes, the named one or the highest entry in use
 * holding the old colour, to the new colour or to the colour of the entry the
 * new value names (the entry's reserved byte stays); no pixel changes. Grey
 * pages become palette pages of the same pixels first. An old colour that is
 * not in the table is refused with TVX_INVALID_ARGUMENT. A page without
 * pixels is left as it is. Each failure stops the call: TVX_FAILED_GENERIC (a
 * page that cannot be decoded), TVX_INVALID_ARGUMENT, TVX_CANCELLED (a 24-bit
 * page keeps the rows done). */
TVX_API TVX_RESULT TVX_CALL TVX_ReplaceColor(TVX_IMAGE image, int32_t page, uint32_t oldColour,
                                             uint32_t newColour);

/* For the page (or every page the image has when the call starts) appends
 * one new page per channel to the red, green and blue target images (a
 * target that is not an image of the library, such as 0, is left out; the
 * image itself may be one). 24-bit pages give palette pages whose pixels
 * are that channel's bytes and whose table is a ramp of the channel (red
 * target: entry i = red i, green 0, blue 0). 1-bit, grey and palette pages
 * give copies of their pixels with palette tables in which the entries in
 * use keep only that channel. The new pages carry the source page's name
 * and fields. Failures: TVX_INVALID_ARGUMENT (no target is an image),
 * TVX_FAILED_GENERIC (a page that cannot be decoded or holds no pixels),
 * TVX_OUT_OF_MEMORY, TVX_CANCELLED; each stops the call, and the page being
 * split adds nothing to any target. */
TVX_API TVX_RESULT TVX_CALL TVX_SplitColorChannels(TVX_IMAGE image, int32_t page, TVX_IMAGE red,
                                                   TVX_IMAGE green, TVX_IMAGE blue);

/* ---- Quarter turns, flips and crop ------------------------------------- */
/* turn: 0 a quarter turn anticlockwise, 1 a half turn, 2 a quarter turn
 * clockwise. */
TVX_API TVX_RESULT TVX_CALL TVX_Rotate(TVX_IMAGE image, int32_t page, int32_t turn);
/* kind: 0 mirror (left and right swapped), 1 upside down. */
TVX_API TVX_RESULT TVX_CALL TVX_Flip(TVX_IMAGE image, int32_t page, int32_t kind);
/* Keeps columns x to x + width - 1 of rows y to y + height - 1, clamped to
 * each page from above; x, y and width must not be negative, height at least 1. */
TVX_API TVX_RESULT TVX_CALL TVX_Crop(TVX_IMAGE image, int32_t page, int32_t x, int32_t y,
                                     int32_t width, int32_t height);

/* ---- Scaling ----------------------------------------------------------- */

/* ---- Free rotation, shear and deskew ----------------------------------- */
/* Angles are thousandths of a degree, positive anticlockwise as displayed;
 * colour is the background (a Windows colour value) for the area the
 * picture no longer covers. page is one page index or a negative value for
 * every page, walked first to last. mode 0 moves whole pixels and keeps the
 * pixel format where it can (Mono1 pages become Palette8; a Gray8 page with
 * a background that is not grey, and a Palette8 page whose full colour
 * table lacks the background, become Rgb24; a Palette8 page gains the
 * background as a colour-table entry); mode 1 blends neighbouring pixels
 * and leaves the page Rgb24. Progress: one stage per page (two for
 * TVX_Filter_Deskew). Pages with an open device context are skipped.
 * Failures: TVX_INVALID_ARGUMENT for an angle or mode out of range (checked
 * before the sync callback is called), an unknown handle or a page index
 * at or above the page count; TVX_BUSY when the sync callback refuses;
 * TVX_FAILED_GENERIC for a page that cannot be obtained or holds no pixels,
 * or when no page is selected; TVX_OUT_OF_MEMORY; TVX_CANCELLED. A failed
 * page is left unchanged; pages done before it keep their new content. */

/* Shifts the rows (direction other than 0: the page grows wider) or the
 * columns (direction 0: it grows taller) by tan(angle) pixels per row or
 * column; angle -45000 to 45000, mode 0 or 1. A row y moves right by
 * y x tan(angle) for a positive angle, (height - 1 - y) x |tan(angle)| for
 * a negative one. */
TVX_API TVX_RESULT TVX_CALL TVX_Shear(TVX_IMAGE image, int32_t page, int32_t angle, int32_t direction,
                                      uint32_t colour, int32_t mode);
/* Rotates by any angle (a quarter turn and three shears); the page becomes
 * the rotated picture's bounding box. mode 0 or 1. A rotation by a whole
 * number of turns, or by a residual too small to move a pixel, copies the
 * page in its own format in mode 1 as well (except that mode 0 gives Mono1
 * pages as Palette8). */
TVX_API TVX_RESULT TVX_CALL TVX_FreeRotate(TVX_IMAGE image, int32_t page, int32_t angle, uint32_t colour,
                                           int32_t mode);
/* Measures the slant of the text lines of each page (within 31 degrees, to
 * 1/64 degree) and rotates the page back smoothly (mode 1: the page becomes
 * Rgb24). A page without a measurable slant is left unchanged. */
TVX_API TVX_RESULT TVX_CALL TVX_Filter_Deskew(TVX_IMAGE image, int32_t page, uint32_t colour);
/* The angle in degrees by which the text lines of one page (0 to count - 1)
 * rise to the right, as TVX_Filter_Deskew measures it, into *degrees; the
 * page is not changed. TVX_INVALID_ARGUMENT also for a null pointer,
 * TVX_PAGE_IN_USE for a page with an open device context. */
TVX_API TVX_RESULT TVX_CALL TVX_MeasureSkew(TVX_IMAGE image, int32_t page, double* degrees);

/* ---- Tone adjustments -------------------------------------------------- */

/* ---- Neighbourhood filters --------------------------------------------- */

/* ---- Raster operations ------------------------------------------------- */

/* ---- Place, tile and fill ---------------------------------------------- */
/* Copies the rectangle of the source page whose top-left pixel is (sourceX,
 * sourceY) onto the destination page with its top-left pixel at (x, y). Both
 * page indexes name one existing page (0 to count - 1); the source may be the
 * destination itself, and the result is then that of copying the source
 * rectangle first. x, y, sourceX and sourceY must not be negative; each is
 * clamped to the last column or row of its page, and width and height are
 * taken as unsigned and cut to fit both pages, so a negative size means the
 * rest of the page and 0 copies nothing. The destination page becomes a
 * 24-bit page for good (also when nothing is copied); the source page is read
 * through a 24-bit copy and never changes. Progress: one stage for each page
 * converted, then one for the rows, reported on the destination image; a
 * failed or cancelled call ends with phase 4.
 * Failures: TVX_BUSY; TVX_INVALID_ARGUMENT (a handle that is not an image, a
 * page index outside its image, a negative position); TVX_FAILED_GENERIC (a
 * page that cannot be decoded or holds no pixels); TVX_PAGE_IN_USE (a page
 * with an open device context); TVX_OUT_OF_MEMORY; TVX_CANCELLED (rows
 * already copied stay, as does a destination already converted). */
TVX_API TVX_RESULT TVX_CALL TVX_Place(TVX_IMAGE image, int32_t page, int32_t x, int32_t y,
                                      int32_t width, int32_t height, TVX_IMAGE sourceImage,
                                      int32_t sourcePage, int32_t sourceX, int32_t sourceY);
/* Covers the destination page from (x, y) to its right and bottom edges with
 * the source page repeated: destination pixel (x + i, y + j) becomes source
 * pixel (i mod source width, j mod source height). x and y must not be
 * negative and are clamped to the last column and row. A page tiled onto
 * itself repeats its picture as it was before the call. Pages, progress,
 * formats and failures as for TVX_Place. */
TVX_API TVX_RESULT TVX_CALL TVX_Tile(TVX_IMAGE image, int32_t page, int32_t x, int32_t y,
                                     TVX_IMAGE sourceImage, int32_t sourcePage);
/* Paints columns x to x + width - 1 of rows y to y + height - 1 of the page,
 * or of every page for a negative index (walked from the last page to the
 * first), with colour, a Windows colour value whose top byte is ignored. x
 * and y must not be negative, width and height at least 1; on each page the
 * rectangle is clamped from above: x and y to the last column and row, the
 * sizes to what remains of the page. A page keeps its format while it can
 * hold the colour: a grey page filled with a colour that is not grey, and a
 * palette page whose full table (256 entries) lacks the colour, become 24-bit
 * pages; a 1-bit page whose two entries lack the colour becomes a palette
 * page. Palette and 1-bit pages take the colour's table entry (the highest
 * holding it) or a new entry, and then drop the entries no pixel uses any
 * more (a palette table that loses one is ordered by grey level again);
 * filled whole they keep the colour as their only entry. Progress: one stage
 * per page. Pages with an open device context are skipped.
 * Failures: TVX_BUSY; TVX_INVALID_ARGUMENT (an unknown handle, a page index
 * at or above the page count, a negative position or a size below 1, all
 * checked before any page changes); TVX_FAILED_GENERIC (a page that cannot
 * be decoded or holds no pixels, or no page filled, as in an image without
 * pages); TVX_OUT_OF_MEMORY; TVX_CANCELLED. Each stops the call; pages
 * filled before keep their new pixels, and a format change stays. */
TVX_API TVX_RESULT TVX_CALL TVX_Fill(TVX_IMAGE image, int32_t page, int32_t x, int32_t y,
                                     int32_t width, int32_t height, uint32_t colour);

/* ---- Windows display and clipboard ------------------------------------- */

/* ---- Scanning ---------------------------------------------------------- */

#ifdef __cplusplus
}
#endif

#endif /* TVX_H */
