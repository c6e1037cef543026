// The scanning module and the acquisitions through it.
//
// The module (tvx_twain.dll; tvx_twain.so on the Linux build) is loaded from
// the library's own folder on the first scan call and kept until unload. It
// opens TWAIN and WIA sources and delivers every acquired picture as a packed
// DIB through ScanHandler into the image in the source's target record.
//
// The image made together with a source serves that source's first
// acquisition; each later one fills a new image, which the call returns and
// which then belongs to the host. A failing call removes only images it made
// or the source's still unused first image, never one handed to the host.
#pragma once

#include <cstdint>

#include "frame/image_library.h"

namespace tvx {

// Loads the module unless it is loaded; true when it is there with all nine
// functions. A module that lacks one is unloaded again and counts as absent,
// and a later call looks for it again.
bool LoadScanningModule(ImageLibrary& library);

// Closes the open TWAIN and WIA sources and unloads the module (teardown).
void CloseScanning(ImageLibrary& library);

// How far an acquisition got, which TVX_ScanImage needs to choose a method.
enum class ScanReach {
    ModuleMissing,  // no complete scanning module
    SourceMissing,  // the module opened no source
    Interrupted,    // the image for a new source could not be made
    SourceOpen,     // a source was open; the acquisition itself ran
};

// The methods of TVX_TWAINScanImage and TVX_WIAScanImage, telling also how
// far they got.
ResultCode TwainAcquisition(ImageLibrary& library, std::int32_t selectSource, std::int32_t acquire,
                            ProgressCallback callback, void* user, ScanReach& reach);
ResultCode WiaAcquisition(ImageLibrary& library, std::int32_t selectSource, std::int32_t acquire,
                          ProgressCallback callback, void* user, ScanReach& reach);

// A new empty image with the call's progress callback, in the image list:
// its handle, or the failure of making or adding it.
ResultCode NewScanImage(ImageLibrary& library, ProgressCallback callback, void* user);

// The image the next acquisition through an open source fills. A fresh
// source fills the image it was opened with (`opened` when this call opened
// it, else the one in the target record), which takes the call's progress
// callback; otherwise a new image is made and put in the target record.
// Its handle, or a failure (nothing made stays behind).
ResultCode PrepareScanTarget(ImageLibrary& library, ImageHandle* record, bool fresh, ImageHandle opened,
                             ProgressCallback callback, void* user);

// The handler given to the module: decodes one picture (a packed DIB, see
// scan/scanned_picture.h) into a new page inserted at `position` (negative:
// at the end). 0, or OutOfMemory for a null picture or a page that cannot be
// had, Busy, InvalidArgument for an unknown image, a position past the end
// or a picture that is refused.
ResultCode TVX_STDCALL ScanHandler(void* context, ImageHandle image, std::int32_t position,
                                   const void* packedBitmap);

}  // namespace tvx
