#include "model/image.h"

namespace tvx {

namespace {
PendingPageSource g_pendingPages;
}  // namespace

void InstallPendingPageSource(const PendingPageSource& source) { g_pendingPages = source; }

void Image::DestroyAllPages() {
    for (std::int32_t i = pages.Count() - 1; i >= 0; --i) delete PageAt(i);
    pages.Clear();
}

Image::~Image() {
    DestroyAllPages();
    if (file && g_pendingPages.close) g_pendingPages.close(*this);
    // The meter is destroyed with the image; one still active reports phase 3.
    pages.Release();
}

Page* GetPage(Image& image, std::int32_t index) {
    if (index < 0 || index >= image.PageCount()) return nullptr;
    Page* page = image.PageAt(index);
    if (page->sourceIndex < 0) return page;
    return g_pendingPages.decode ? g_pendingPages.decode(image, index) : nullptr;
}

}  // namespace tvx
