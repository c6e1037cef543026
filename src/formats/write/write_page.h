// Writing one page of an image into a file, shared by appending and
// inserting: the target prepared as a temporary copy, the format chosen,
// the save check, the prepared scratch page, the encoding and, only on
// success, the temporary file put in place.
#pragma once

#include <cstdint>

#include "frame/image_library.h"

namespace tvx {

struct PageWrite {
    ImageHandle handle;
    std::int32_t page;
    const char* fileName;
    bool insert;            // fmt_InsertEncodePage at `position`, else fmt_EncodePage in `mode`
    std::int32_t mode;      // 0 new file, 1 replace the file, 2 add to the file
    std::int32_t position;  // handed to the plug-in unchecked
};

ResultCode WritePageToFile(ImageLibrary& library, const PageWrite& write);

}  // namespace tvx
