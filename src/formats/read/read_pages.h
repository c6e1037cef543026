// Filling a new image from a plug-in instance open on a stream: eagerly page
// by page, all pages in one call, or as descriptions whose pixels are
// decoded on first use.
#pragma once

#include <cstdint>

#include "formats/registry/detect_format.h"
#include "formats/plugins/plugin_contract.h"
#include "frame/result_codes.h"

namespace tvx {

class Image;
class ProgressMeter;

// What the pages are read from: the detected instance and the functions of
// its stream (their meter is set per call).
struct ReadSource {
    DetectedFormat detected;
    StreamFunctions functions;
};

// Each page described, allocated, decoded and fixed in turn, with the
// image's meter counting one stage per file page. Pages that cannot be
// described, allocated or decoded are left out. Returns 0 or the failure
// code; the caller destroys the image on failure. `quiet` is the meter with
// no callback for page descriptions.
ResultCode ReadPagesOneByOne(ReadSource& source, Image& image, ProgressMeter& quiet);
// All page descriptions first, then one fmt_DecodeAllPages call.
ResultCode ReadAllPagesAtOnce(ReadSource& source, Image& image, ProgressMeter& quiet);
// ReadAllPagesAtOnce for formats that decode all pages together, otherwise
// ReadPagesOneByOne.
ResultCode ReadPagesNow(ReadSource& source, Image& image, ProgressMeter& quiet);
// Page descriptions only: each page keeps its file page index in
// sourceIndex and gets its pixels when first used.
ResultCode DescribePendingPages(ReadSource& source, Image& image, ProgressMeter& quiet);

}  // namespace tvx
