// An ordered list of pages that the host refers to by a handle (the Image's
// address). An image read page by page keeps its file open until the last
// pending page is decoded.
#pragma once

#include <cstdint>

#include "frame/allocator.h"
#include "frame/pointer_list.h"
#include "frame/progress_meter.h"
#include "model/page.h"

namespace tvx {

struct FormatPlugin;

class Image : public Allocated {
public:
    Image() = default;
    virtual ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    std::int32_t PageCount() const { return pages.Count(); }
    // The page record at an index, never decoding (the index must be valid).
    Page* PageAt(std::int32_t index) const { return static_cast<Page*>(pages.At(index)); }
    // Inserts a page at 0..PageCount(); on OutOfMemory the page is not inserted.
    ResultCode InsertPage(std::int32_t index, Page* page) { return pages.Insert(index, page); }
    // Destroys every page from the last to the first.
    void DestroyAllPages();

    PointerList pages;
    // The open source of pages not yet decoded, set and cleared together by
    // the reading code.
    void* file = nullptr;
    void* formatInterface = nullptr;
    FormatPlugin* plugin = nullptr;
    ProgressMeter meter;
};

// The page at an index, decoding it first when it is still in the image's
// open file. Null when the index is out of range or the page failed to decode
// (it is then gone from the list).
Page* GetPage(Image& image, std::int32_t index);

// How pages still in an image's open file are decoded and the file closed.
// Reading belongs to the formats layer, above this one: it installs its
// functions once at start-up. Without them a pending page cannot be had
// (GetPage answers null and leaves it in the list) and an image's file is
// not closed.
struct PendingPageSource {
    // Decodes the pending page at a valid index: the page, or null after
    // removing a page that failed to decode.
    Page* (*decode)(Image& image, std::int32_t index) = nullptr;
    // Ends the plug-in instance on the image's file and closes the file.
    void (*close)(Image& image) = nullptr;
};
void InstallPendingPageSource(const PendingPageSource& source);

}  // namespace tvx
