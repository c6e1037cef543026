/*
 * Decodes the pages of an image read on demand and closes its file once no page needs it. A
 * sourceIndex of 0 or more marks a page still to be decoded and gives its number in the file.
 * DecodePendingPage either fills the page or removes it, then calls CloseImageSource when no other
 * page is pending.
 */
#include "formats/read/image_source.h"

#include "formats/read/decoded_page.h"
#include "formats/plugins/format_plugin.h"
#include "formats/streams/mapped_file_stream.h"
#include "model/image.h"

namespace tvx {

namespace {

bool HasPendingPage(const Image& image) {
    for (std::int32_t i = 0; i < image.PageCount(); ++i)
        if (image.PageAt(i)->sourceIndex >= 0) return true;
    return false;
}

void DropPage(Image& image, std::int32_t index) {
    delete image.PageAt(index);
    image.pages.RemoveAt(index);
}

}  // namespace

Page* DecodePendingPage(Image& image, std::int32_t index) {
    Page* page = image.PageAt(index);
    auto* stream = static_cast<MappedFileStream*>(image.file);
    if (!stream || !image.formatInterface || !image.plugin || AllocatePixels(*page) != kOk) {
        DropPage(image, index);
        page = nullptr;
    } else {
        FormatPlugin& plugin = *image.plugin;
        const StreamFunctions lent = stream->Functions(&image.meter);
        plugin.SetFunctions(image.formatInterface, &lent);
        image.meter.Start(nullptr, 1);
        std::uint32_t flags = 0;
        const std::int32_t decoded =
            plugin.DecodePage(image.formatInterface, page->sourceIndex, page->bits, page->colours,
                              &page->header.clrUsed, reinterpret_cast<TVX_FieldList*>(&page->fields), &flags);
        if (IsPluginFailure(decoded)) {
            DropPage(image, index);
            page = nullptr;
        } else {
            // Must come before the pending check below: a page still marked as pending would keep
            // the file open, and the later close would delete it.
            page->sourceIndex = -1;
            FixDecodedPage(*page, flags);
        }
        // The host sees the end of the operation whether or not it worked.
        image.meter.Finish(true);
    }
    if (!HasPendingPage(image)) CloseImageSource(image);
    return page;
}

void CloseImageSource(Image& image) {
    // Runs from the last page down, so that removing page 2 does not move pages 0 and 1, which are
    // still to be visited.
    for (std::int32_t i = image.PageCount() - 1; i >= 0; --i)
        if (image.PageAt(i)->sourceIndex >= 0) DropPage(image, i);
    // The instance ends first, while the stream whose functions it was lent still exists.
    if (image.formatInterface && image.plugin) image.plugin->DestroyInterface(image.formatInterface);
    delete static_cast<MappedFileStream*>(image.file);
    image.file = nullptr;
    image.formatInterface = nullptr;
    image.plugin = nullptr;
}

}  // namespace tvx
