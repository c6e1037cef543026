// Deleting and moving pages inside an existing file, without loading it as
// an image: the plug-in of the file's format edits a temporary copy, which
// replaces the file only when the edit succeeded.
#pragma once

#include <cstdint>

#include "formats/plugins/format_plugin.h"
#include "frame/progress_meter.h"

namespace tvx {

// The edit itself: fmt_DeletePage or fmt_MovePage on the instance.
struct PageEdit {
    virtual std::int32_t Apply(FormatPlugin& plugin, FormatInterface instance) const = 0;

protected:
    ~PageEdit() = default;
};

// Results: the plug-in's non-negative answer; InvalidArgument when the file
// cannot be opened or replaced; detection's code when no format accepts
// it; FileFormatUnsupported when its format cannot edit pages; OutOfMemory;
// Cancelled; FileError when the plug-in fails.
ResultCode EditFilePages(const char* fileName, ProgressCallback callback, void* user, const PageEdit& edit);

}  // namespace tvx
