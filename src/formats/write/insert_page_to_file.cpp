// TVX_InsertPageToFile: inserts a page into an existing file so that it
// becomes page `position` there.
#include "formats/write/write_page.h"

namespace tvx {

ResultCode ImageLibrary::InsertPageToFile(ImageHandle image, std::int32_t page, const char* fileName,
                                          std::int32_t position) {
    return WritePageToFile(*this, PageWrite{image, page, fileName, true, 0, position});
}

}  // namespace tvx
