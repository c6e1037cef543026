// TVX_AppendPageToFile: writes a page as a new file (mode 0), as the file's
// whole new content (mode 1) or added to the file (mode 2).
#include "formats/write/write_page.h"

namespace tvx {

ResultCode ImageLibrary::AppendPageToFile(ImageHandle image, std::int32_t page, const char* fileName,
                                          std::int32_t mode) {
    return WritePageToFile(*this, PageWrite{image, page, fileName, false, mode, 0});
}

}  // namespace tvx
