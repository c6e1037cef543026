// TVX_DeletePageFromFile: removes a page from a file of a format that
// edits pages.
#include "formats/write/edit_file_pages.h"
#include "frame/image_library.h"

namespace tvx {

namespace {

struct DeleteEdit final : PageEdit {
    explicit DeleteEdit(std::int32_t index) : page(index) {}
    std::int32_t Apply(FormatPlugin& plugin, FormatInterface instance) const override {
        return plugin.DeletePage(instance, page);
    }
    std::int32_t page;
};

}  // namespace

ResultCode ImageLibrary::DeletePageFromFile(const char* fileName, std::int32_t page, ProgressCallback callback,
                                            void* user) {
    return EditFilePages(fileName, callback, user, DeleteEdit(page));
}

}  // namespace tvx
