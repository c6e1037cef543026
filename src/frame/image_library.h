// The one process-wide library object. Every exported TVX_ function forwards
// to the method of the same name here.
#pragma once

#include <cstdint>

#include "frame/allocator.h"
#include "frame/calling_convention.h"
#include "frame/pointer_list.h"
#include "frame/progress_meter.h"
#include "frame/result_codes.h"
#include "frame/colour_value.h"

namespace tvx {

class Image;

using SyncCallback = std::int32_t(TVX_STDCALL*)(std::int32_t phase, std::int32_t user);
// Image handles are the Image's address as a 32-bit value.
using ImageHandle = std::int32_t;

// A rectangle by its edges: right and bottom lie just past it.
struct EdgeRect {
    std::int32_t left, top, right, bottom;
};

// The handler the scanning module calls with every acquired picture, a
// packed DIB, for the image in the source's target record.
using ScanPictureHandler = ResultCode(TVX_STDCALL*)(void* context, ImageHandle image, std::int32_t position,
                                                    const void* packedBitmap);

// The nine functions of the scanning module. A source's target record starts
// with the handle of the image that its pictures go into.
struct ScanningFunctions {
    void*(TVX_STDCALL* Init)(void* context, ImageHandle image, ScanPictureHandler handler) = nullptr;
    std::int32_t(TVX_STDCALL* Acquire)(void* source, std::int32_t selectSource, std::int32_t* acquire) = nullptr;
    std::int32_t(TVX_STDCALL* Close)(void* source) = nullptr;
    ImageHandle*(TVX_STDCALL* GETImageHandler)(void* source) = nullptr;
    void*(TVX_STDCALL* WIA_Init)(void* context, ImageHandle image, ScanPictureHandler handler) = nullptr;
    std::int32_t(TVX_STDCALL* WIA_SelectSource)(void* source, std::int32_t reserved) = nullptr;
    std::int32_t(TVX_STDCALL* WIA_Start)(void* source) = nullptr;
    std::int32_t(TVX_STDCALL* WIA_Close)(void* source) = nullptr;
    ImageHandle*(TVX_STDCALL* WIA_GETImageHandler)(void* source) = nullptr;
};

class ImageLibrary : public Allocated {
public:
    ImageLibrary();
    ~ImageLibrary();
    ImageLibrary(const ImageLibrary&) = delete;
    ImageLibrary& operator=(const ImageLibrary&) = delete;

    // ---- Call frame ------------------------------------------------------
    // Phase 1 of the host's sync hook; false when the host refused.
    bool EnterSync();
    void LeaveSync();
    // Index of the handle in the image list, or -1. Never dereferences it.
    std::int32_t FindImage(ImageHandle handle) const;
    Image* ImageAt(std::int32_t index) const { return static_cast<Image*>(images.At(index)); }
    // EnterSync, insert at the end, LeaveSync; destroys the image when refused
    // or when the list cannot grow.
    ResultCode AddImage(Image* image);
    // Destroys every image in the list, from the last to the first.
    void DestroyImages();

    // ---- Library frame ---------------------------------------------------
    ResultCode SetSync(SyncCallback callback, std::int32_t user);
    ResultCode SetCallback(ImageHandle image, ProgressCallback callback, void* user);

    // ---- Images and page lists -------------------------------------------
    ResultCode CreateEmptyImage();
    ResultCode RemoveImage(ImageHandle image);
    ResultCode CloneImage(ImageHandle image);
    ResultCode GetPagesCount(ImageHandle image);
    ResultCode GetPageWidth(ImageHandle image, std::int32_t page);
    ResultCode GetPageHeight(ImageHandle image, std::int32_t page);
    ResultCode CopyPage(ImageHandle sourceImage, std::int32_t sourcePage, ImageHandle destinationImage,
                        std::int32_t position);
    ResultCode MovePage(ImageHandle sourceImage, std::int32_t sourcePage, ImageHandle destinationImage,
                        std::int32_t position);
    ResultCode RemovePage(ImageHandle image, std::int32_t page);
    ResultCode InsertNewPage(ImageHandle image, std::int32_t position, std::int32_t bitsPerPixel,
                             std::int32_t width, std::int32_t height, TableColour colour);

    // ---- Page attributes -------------------------------------------------
    ResultCode GetDPI(ImageHandle image, std::int32_t page, std::int32_t* dpiX, std::int32_t* dpiY);
    ResultCode SetDPI(ImageHandle image, std::int32_t page, std::int32_t dpiX, std::int32_t dpiY);
    ResultCode SetPageName(ImageHandle image, std::int32_t page, const char* name);
    ResultCode GetPageName(ImageHandle image, std::int32_t page, char* buffer, std::int32_t size);
    ResultCode SetTextField(ImageHandle image, std::int32_t page, std::int32_t index, const char* text);
    ResultCode GetTextField(ImageHandle image, std::int32_t page, std::int32_t index, char* buffer,
                            std::int32_t size);
    // Colours here are Windows colour values (the arrays hold their 32-bit
    // values), swapped inside the methods.
    ResultCode GetPaletteItem(ImageHandle image, std::int32_t page, std::uint32_t index);
    ResultCode SetPaletteItem(ImageHandle image, std::int32_t page, std::uint32_t index, WindowsColour colour);
    ResultCode GetPalette(ImageHandle image, std::int32_t page, std::uint32_t* colours, std::int32_t* count);
    ResultCode SetPalette(ImageHandle image, std::int32_t page, const std::uint32_t* colours, std::int32_t count);
    // A Windows colour value, or -1 on every failure.
    ResultCode GetPixel(ImageHandle image, std::int32_t page, std::int32_t x, std::int32_t y);
    // The export swaps the host's colour into table order.
    ResultCode SetPixel(ImageHandle image, std::int32_t page, std::int32_t x, std::int32_t y, TableColour colour);

    // ---- Format registry -------------------------------------------------
    // Registry indexes number the formats of all plug-ins in load order; the
    // library's own BMP format is index 0. An invalid index answers -1.
    ResultCode GetSupportedFormatsCount();
    ResultCode GetFormatID(std::int32_t index);
    ResultCode GetFormatFlags(std::int32_t index);
    ResultCode GetFormatName(std::int32_t index, char* buffer, std::int32_t bufferSize);
    ResultCode GetFormatExtentions(std::int32_t index, char* buffer, std::int32_t bufferSize);
    ResultCode GetOpenFilter(char* buffer, std::int32_t bufferSize);
    ResultCode GetSaveFilter(char* buffer, std::int32_t bufferSize);

    // ---- Reading ---------------------------------------------------------
    // Handles of new images, or failures. The user value comes back to the
    // callback as it was given.
    ResultCode ReadImageFromFile(const char* fileName, ProgressCallback callback, void* user);
    ResultCode AddImageFromFile(const char* fileName, ProgressCallback callback, void* user);
    ResultCode ReadImageFromMemory(const void* data, std::int32_t size, ProgressCallback callback, void* user);
    // The number of pages decoded by the call; a negative page means all.
    ResultCode ReadPage(ImageHandle image, std::int32_t page);
    ResultCode CloseImageFile(ImageHandle image);
    // The integer of the page's 'COMP', 'FMT ' or 'INRL' field.
    ResultCode GetCompression(ImageHandle image, std::int32_t page, std::int32_t* value);
    ResultCode GetSrcFormat(ImageHandle image, std::int32_t page, std::int32_t* value);
    ResultCode GetInterlaced(ImageHandle image, std::int32_t page, std::int32_t* value);

    // ---- Raw page transfer -----------------------------------------------
    // A new page from raw pixel data in one of eight layouts (dataFormat 1
    // to 8, see model/raw/raw_data_format.h); no progress.
    ResultCode InsertPageFromMemory(ImageHandle image, std::int32_t position, std::int32_t width, std::int32_t height,
                                    std::uint32_t dataFormat, std::uint32_t colourCount, const void* colourTable,
                                    const void* bits, std::int32_t stride);
    // The page's header, colours in use and rows (top row first, laid out by
    // `alignment`) into the host's buffers, each of which may be null.
    ResultCode GetPageData(ImageHandle image, std::int32_t page, void* header, void* colourTable, void* bits,
                           std::uint32_t alignment);

    // ---- Writing ---------------------------------------------------------
    // Every write builds the new file beside the target and puts it in place
    // only when the plug-in succeeded; see formats/write/safe_replace.h.
    ResultCode AppendPageToFile(ImageHandle image, std::int32_t page, const char* fileName, std::int32_t mode);
    ResultCode InsertPageToFile(ImageHandle image, std::int32_t page, const char* fileName, std::int32_t position);
    ResultCode DeletePageFromFile(const char* fileName, std::int32_t page, ProgressCallback callback, void* user);
    ResultCode MovePageInFile(const char* fileName, std::int32_t from, std::int32_t to, ProgressCallback callback,
                              void* user);
    // A negative page sets every page.
    ResultCode SetSaveFormat(ImageHandle image, std::int32_t page, std::int32_t formatId);
    ResultCode SetSaveParam(ImageHandle image, std::int32_t page, std::int32_t bitsPerPixel, std::int32_t grayscale,
                            std::int32_t dither);
    ResultCode SetCompression(ImageHandle image, std::int32_t page, std::int32_t compression, std::int32_t level);
    ResultCode SetInterlaced(ImageHandle image, std::int32_t page, std::int32_t interlaced);

    // ---- Colour reduction ------------------------------------------------
    // Pages become Palette8 with at most `count` (2 to 256) colours; the
    // export passes nearestSearch = 1.
    ResultCode ReduceColors(ImageHandle image, std::int32_t page, std::int32_t count, std::int32_t dither,
                            std::int32_t blackAndWhite, std::int32_t nearestSearch);

    // ---- Colour queries and edits ----------------------------------------
    // The number of distinct pixel values of one page.
    ResultCode CountColors(ImageHandle image, std::int32_t page);
    // 1 when every selected page is grey, else 0.
    ResultCode IsImageGrayscale(ImageHandle image, std::int32_t page);
    ResultCode ToGrayscale(ImageHandle image, std::int32_t page);
    // The colours in use of the last page looked at.
    ResultCode MinimizeMemoryUsage(ImageHandle image, std::int32_t page);
    ResultCode SwapColors(ImageHandle image, std::int32_t page, std::int32_t code);
    ResultCode Invert(ImageHandle image, std::int32_t page);
    // Bit 24 of a colour marks its low byte as a colour-table index.
    ResultCode ReplaceColor(ImageHandle image, std::int32_t page, WindowsColour from, WindowsColour to);
    // Targets that are not images of the library are left out.
    ResultCode SplitColorChannels(ImageHandle image, std::int32_t page, ImageHandle red, ImageHandle green,
                                  ImageHandle blue);

    // ---- Quarter turns, flips and crop -----------------------------------
    ResultCode Rotate(ImageHandle image, std::int32_t page, std::int32_t turn);
    ResultCode Flip(ImageHandle image, std::int32_t page, std::int32_t kind);
    ResultCode Crop(ImageHandle image, std::int32_t page, std::int32_t x, std::int32_t y, std::int32_t width,
                    std::int32_t height);

    // ---- Scaling ---------------------------------------------------------
    ResultCode Scale(ImageHandle image, std::int32_t page, std::int32_t width, std::int32_t height,
                     std::int32_t method);

    // ---- Free rotation, shear and deskew ---------------------------------
    // Angles in thousandths of a degree, anticlockwise; colours internal
    // (the exports swap them).
    ResultCode Shear(ImageHandle image, std::int32_t page, std::int32_t angle, std::int32_t direction,
                     TableColour colour, std::int32_t mode);
    ResultCode FreeRotate(ImageHandle image, std::int32_t page, std::int32_t angle, TableColour colour,
                          std::int32_t mode);
    ResultCode Filter_Deskew(ImageHandle image, std::int32_t page, TableColour colour);
    ResultCode MeasureSkew(ImageHandle image, std::int32_t page, double* degrees);

    // ---- Tone adjustments ------------------------------------------------
    // Each passes the colours of the page (or of every page) through one
    // 256-entry table per channel: the pixels of Rgb24 pages, the colour-table
    // entries in use of Mono1 and Palette8 pages. Gray8 pages become Palette8.
    ResultCode Filter_Brightness(ImageHandle image, std::int32_t page, std::int32_t offset);
    ResultCode Filter_Contrast(ImageHandle image, std::int32_t page, std::int32_t red, std::int32_t green,
                               std::int32_t blue);
    ResultCode Filter_AutoContrast(ImageHandle image, std::int32_t page);
    ResultCode Filter_GammaCorrection(ImageHandle image, std::int32_t page, double red, double green, double blue);
    ResultCode Filter_ColorBalance(ImageHandle image, std::int32_t page, std::int32_t red, std::int32_t green,
                                   std::int32_t blue);

    // ---- Neighbourhood filters -------------------------------------------
    // Convolution with a size x size matrix (row by row); pages become Rgb24.
    ResultCode CustomFilter(ImageHandle image, std::int32_t page, std::int32_t size, const std::int32_t* weights,
                            std::int32_t divisor, std::int32_t bias);
    // Checks the id (0 to 8) before the sync callback, then CustomFilter with
    // the built-in matrix.
    ResultCode StandardFilter(ImageHandle image, std::int32_t page, std::int32_t filter);
    // The order-statistic filter (radius 1 to 200, threshold 0 to 255); pages
    // become Rgb24. Median (threshold 0) and despeckle (radius 1, threshold
    // 32) are its fixed settings.
    ResultCode Filter_DustScratch(ImageHandle image, std::int32_t page, std::int32_t radius, std::int32_t threshold);
    ResultCode Filter_Median(ImageHandle image, std::int32_t page, std::int32_t radius);
    ResultCode Filter_Despeckle(ImageHandle image, std::int32_t page);
    ResultCode Filter_Mosaic(ImageHandle image, std::int32_t page, std::int32_t cellWidth, std::int32_t cellHeight,
                             std::int32_t averaging);

    // ---- Raster operations -----------------------------------------------
    // The colour in table order (the export swaps it); the code's low byte
    // counts.
    ResultCode ROP3Combine(ImageHandle image, std::int32_t page, std::int32_t x, std::int32_t y, std::int32_t width,
                           std::int32_t height, ImageHandle sourceImage, std::int32_t sourcePage,
                           std::int32_t sourceX, std::int32_t sourceY, ImageHandle patternImage,
                           std::int32_t patternPage, std::int32_t patternX, std::int32_t patternY,
                           TableColour colour, std::int32_t code);

    // ---- Place, tile and fill --------------------------------------------
    // Sizes of TVX_Place are unsigned: a negative value takes the rest of the
    // page. Fill's colour is internal (the export swaps it).
    ResultCode Place(ImageHandle image, std::int32_t page, std::int32_t x, std::int32_t y, std::uint32_t width,
                     std::uint32_t height, ImageHandle sourceImage, std::int32_t sourcePage, std::int32_t sourceX,
                     std::int32_t sourceY);
    ResultCode Tile(ImageHandle image, std::int32_t page, std::int32_t x, std::int32_t y, ImageHandle sourceImage,
                    std::int32_t sourcePage);
    ResultCode Fill(ImageHandle image, std::int32_t page, std::int32_t x, std::int32_t y, std::int32_t width,
                    std::int32_t height, TableColour colour);

    // ---- Windows display and clipboard -----------------------------------
#ifdef _WIN32
    // Device contexts, bitmaps and palettes are the system's handles; the
    // handles these answer are 0 on every failure.
    ResultCode Draw(ImageHandle image, std::int32_t page, void* dc, std::int32_t x, std::int32_t y, std::int32_t width,
                    std::int32_t height, std::int32_t sourceX, std::int32_t sourceY);
    // The export turns its eight numbers into the two rectangles.
    ResultCode StretchDraw(ImageHandle image, std::int32_t page, void* dc, const EdgeRect& destination,
                           const EdgeRect& source);
    ResultCode CreateHBITMAPFromPage(ImageHandle image, std::int32_t page, void* dc);
    ResultCode InsertPageFromHBITMAP(ImageHandle image, std::int32_t position, void* bitmap, void* palette);
    ResultCode CreatePageDC(ImageHandle image, std::int32_t page, void* dc);
    ResultCode ReleasePageDC(ImageHandle image, std::int32_t page, void* dc);
    ResultCode CopyToClipboard(ImageHandle image, std::int32_t page, std::int32_t flags);
    ResultCode InsertPageFromClipboard(ImageHandle image, std::int32_t position);
#endif

    // ---- Scanning --------------------------------------------------------
    // An acquisition through the scanning module (loaded from the library's
    // folder on first use): the handle of the image the pictures went into,
    // or a failure. callback and user become the progress callback of the
    // image the acquisition fills. TVX_WIAScanImage with acquire 0 only
    // opens (and with selectSource 1 selects) a source and answers 0.
    ResultCode TWAINScanImage(std::int32_t selectSource, std::int32_t acquire, ProgressCallback callback,
                              void* user);
    ResultCode WIAScanImage(std::int32_t selectSource, std::int32_t acquire, ProgressCallback callback, void* user);
    // WIA or TWAIN, whichever works first, remembered until unload.
    ResultCode ScanImage(std::int32_t selectSource, std::int32_t acquire, ProgressCallback callback, void* user);

    // ---- State, in this order --------------------------------------------
    PointerList images;
    SyncCallback syncCallback = nullptr;
    std::int32_t syncUser = 0;
    PointerList plugins;
    struct ScanningState {
        void* module = nullptr;
        ScanningFunctions functions;
        // The image that came with the open source has not been acquired
        // into yet.
        std::int32_t twainImageFresh = 1;
        std::int32_t wiaImageFresh = 1;
        void* twainSource = nullptr;
        void* wiaSource = nullptr;
        // 0 WIA, 1 TWAIN, 2 neither works, 3 not decided yet.
        std::int32_t method = 3;
    } scanning;
    void* moduleInstance = nullptr;
};

// The library object; it exists from process attach to process detach.
// These three live in the start-up code (src/startup), which sees every layer.
ImageLibrary& Library();
// Builds the library object and fills the kernel tables, resets the colour
// map, then discovers format plug-ins.
void AttachLibrary(void* moduleInstance);
// Tears the library object down in the order images, plug-ins, scanning.
void DetachLibrary();

}  // namespace tvx

// The helpers every method's opening uses (the sync bracket, handles).
#include "frame/call_frame.h"
