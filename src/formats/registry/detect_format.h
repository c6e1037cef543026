// Finds the plug-in and format that can read a file or memory block: the
// first format, in registry order, whose signature accepts the first bytes
// and whose plug-in then reports at least one page.
#pragma once

#include <cstdint>

#include "formats/plugins/plugin_contract.h"
#include "frame/pointer_list.h"

namespace tvx {

struct FormatPlugin;
class ProgressMeter;

struct DetectedFormat {
    FormatInterface instance = nullptr;  // open on the stream; the caller destroys it
    std::int32_t formatIndex = -1;       // the format's index within its plug-in
    FormatPlugin* plugin = nullptr;
    std::int32_t pageCount = 0;
};

// `data` holds the first `dataSize` bytes of the stream behind `functions`
// (they are copied before any plug-in runs, so the plug-ins may move the
// stream's window). The meter is started for one stage before each instance
// is created. Results: 0; FileError for null data; OutOfMemory when a
// plug-in cannot create an instance (detection stops there) or the bytes
// cannot be copied; FileFormatUnsupported when no format accepts the data.
// On failure `detected` is cleared.
ResultCode DetectFormat(const std::uint8_t* data, std::int32_t dataSize, const StreamFunctions* functions,
                        ProgressMeter* meter, DetectedFormat* detected);
// The same over a given plug-in list instead of the library's.
ResultCode DetectFormat(const PointerList& plugins, const std::uint8_t* data, std::int32_t dataSize,
                        const StreamFunctions* functions, ProgressMeter* meter, DetectedFormat* detected);

// The span L a format's signature is matched over: signatureSpan, or for -1
// the bytes before the first zero byte of the data (all of it when there is
// none). -2 for a span the library does not accept (below -1).
std::int32_t SignatureSpanOf(const FormatInfo& format, const std::uint8_t* data, std::int32_t dataSize);

}  // namespace tvx
