#ifdef _WIN32
// TVX_CopyToClipboard: a page put on the clipboard as a palette, a packed
// DIB and a bitmap, as the flags ask.
#include <cstring>

#include "model/page_operation.h"
#include "model/raw/page_rows_writer.h"
#include "platform/platform.h"
#include "windows/device_bitmap.h"
#include "windows/page_access.h"

namespace tvx {

namespace {

constexpr std::int32_t kPutBitmap = 0x1;
constexpr std::int32_t kPutDib = 0x2;
constexpr std::int32_t kPutPalette = 0x4;
constexpr std::int32_t kEmptyFirst = 0x1000;

// The colour table entries an indexed page hands over: those in use, or the
// whole table of its depth when it names none.
std::uint32_t TableEntries(const Page& page) {
    if (page.format == kRgb24) return 0;
    const std::uint32_t full = page.format == kMono1 ? 2 : 256;
    return page.header.clrUsed == 0 || page.header.clrUsed > full ? full : page.header.clrUsed;
}

void PutPalette(const Page& page) {
    void* palette = platform::CreateColourPalette(page.colours, TableEntries(page));
    if (palette && !platform::PutOnClipboard(platform::kClipboardPalette, palette))
        platform::DeleteGraphicsObject(palette);
}

// The header as it is (positive height), the colour table, the rows from
// the bottom one up: the packed DIB every reader of the clipboard expects.
void PutDib(const Page& page) {
    const std::uint32_t entries = TableEntries(page);
    const RowLayout layout{page.header.bitCount, 4, RowOrder::BottomUp};
    const std::uint64_t rows = RowsExtent(page, layout);
    const std::uint64_t size = sizeof(DibHeader) + 4ull * entries + rows;
    if (size > INT32_MAX) return;
    void* block = platform::GlobalBlockAlloc(static_cast<std::size_t>(size));
    auto* bytes = static_cast<std::uint8_t*>(platform::GlobalBlockLock(block));
    if (!bytes) {
        platform::GlobalBlockFree(block);
        return;
    }
    std::memcpy(bytes, &page.header, sizeof(DibHeader));
    std::memcpy(bytes + sizeof(DibHeader), page.colours, 4 * entries);
    WritePageRows(page, layout, bytes + sizeof(DibHeader) + 4 * entries);
    platform::GlobalBlockUnlock(block);
    if (!platform::PutOnClipboard(platform::kClipboardDib, block)) platform::GlobalBlockFree(block);
}

void PutBitmap(Page& page) {
    void* bitmap = DeviceBitmapOf(page, nullptr);
    if (bitmap && !platform::PutOnClipboard(platform::kClipboardBitmap, bitmap)) platform::DeleteGraphicsObject(bitmap);
}

}  // namespace

ResultCode ImageLibrary::CopyToClipboard(ImageHandle handle, std::int32_t pageIndex, std::int32_t flags) {
    Page* page = nullptr;
    const ResultCode opened = OpenWindowsPage(*this, handle, pageIndex, page);
    if (opened != kOk) return opened;
    if (!page) return Failed;
    if (page->InUse()) return PageInUse;
    if (!HoldsPixels(*page)) return Failed;
    if (!platform::OpenClipboardForTask()) return Failed;
    // Each format is put on its own; one the clipboard refuses leaves the
    // others there.
    if (flags & kEmptyFirst) platform::EmptyOpenClipboard();
    if ((flags & kPutPalette) && page->format != kRgb24) PutPalette(*page);
    if (flags & kPutDib) PutDib(*page);
    if (flags & kPutBitmap) PutBitmap(*page);
    platform::CloseClipboardOfTask();
    return kOk;
}

}  // namespace tvx
#endif
