// TVX_MovePageInFile: moves a page within a file of a format that edits
// pages.
#include "formats/write/edit_file_pages.h"
#include "frame/image_library.h"

namespace tvx {

namespace {

struct MoveEdit final : PageEdit {
    MoveEdit(std::int32_t fromIndex, std::int32_t toIndex) : from(fromIndex), to(toIndex) {}
    std::int32_t Apply(FormatPlugin& plugin, FormatInterface instance) const override {
        return plugin.MovePage(instance, from, to);
    }
    std::int32_t from;
    std::int32_t to;
};

}  // namespace

ResultCode ImageLibrary::MovePageInFile(const char* fileName, std::int32_t from, std::int32_t to,
                                        ProgressCallback callback, void* user) {
    return EditFilePages(fileName, callback, user, MoveEdit(from, to));
}

}  // namespace tvx
