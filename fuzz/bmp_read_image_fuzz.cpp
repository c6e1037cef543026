// Reading images from arbitrary memory through the library's reading code
// (detection, page descriptions, decoding, page fixes), with the host
// cancelling at a progress call chosen by the input's last byte. The read
// must answer a handle or one of its failure codes; pages that come back are
// whole, and the caller's bytes are never written.
//
// fuzz-runs: 40000
// fuzz-replay: read
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "formats/plugins/format_plugin.h"
#include "formats/registry/detect_format.h"
#include "formats/streams/memory_stream.h"
#include "frame/image_library.h"
#include "frame/progress_meter.h"
#include "model/image.h"

using namespace tvx;

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

// Larger pages are legal but only slow the search down.
constexpr std::uint64_t kLargestPageBytes = 16u << 20;
constexpr std::int32_t kMostPages = 64;

// Whether the pages that detection and the page descriptions accept stay
// small: the bound is on what the reading code would build, whatever the
// bytes look like.
bool PagesAreSmall(const std::uint8_t* data, std::size_t size) {
    MemoryStream stream;
    stream.Set(data, static_cast<std::int32_t>(size));
    ProgressMeter quiet;
    StreamFunctions functions = stream.Functions(&quiet);
    DetectedFormat detected;
    if (DetectFormat(stream.Base(), stream.Size(), &functions, &quiet, &detected) != kOk) return true;
    bool small = detected.pageCount <= kMostPages;
    for (std::int32_t i = 0; i < detected.pageCount && small; ++i) {
        PageInfo info{};
        if (IsPluginFailure(detected.plugin->GetPageInfo(detected.instance, i, &info))) continue;
        const std::uint64_t bits = info.pixelFormat == kMono1 ? 1 : info.pixelFormat == kRgb24 ? 24 : 8;
        const std::uint64_t stride = (bits * info.width + 31) / 32 * 4;
        small = stride * info.height <= kLargestPageBytes;
    }
    detected.plugin->DestroyInterface(detected.instance);
    return small;
}

struct Canceller {
    std::uint32_t stopAt;
    std::uint32_t calls = 0;
    static std::int32_t TVX_STDCALL Callback(std::int32_t, std::uint32_t, void* user) {
        auto* self = static_cast<Canceller*>(user);
        return ++self->calls == self->stopAt ? 0 : 1;
    }
};

struct AttachOnce {
    AttachOnce() { AttachLibrary(nullptr); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static AttachOnce attached;
    (void)attached;
    if (size < 2 || size > (1u << 20) || !PagesAreSmall(data, size)) return 0;
    const std::vector<std::uint8_t> original(data, data + size);
    std::vector<std::uint8_t> bytes = original;
    Canceller host{data[size - 1] < 8 ? data[size - 1] : 0u};
    ImageLibrary& library = Library();
    const ResultCode result = library.ReadImageFromMemory(bytes.data(), static_cast<std::int32_t>(bytes.size()),
                                                          &Canceller::Callback, &host);
    Check(bytes == original);
    if (IsFailure(result)) {
        Check(result == FileError || result == OutOfMemory || result == Cancelled || result == Failed);
        return 0;
    }
    Image* image = HandleToImage(result);
    Check(image->file == nullptr);
    for (std::int32_t i = 0; i < image->PageCount(); ++i) {
        const Page* page = image->PageAt(i);
        Check(page->sourceIndex < 0 && page->HasPixels() && page->bits != nullptr);
        Check(page->header.clrUsed <= 256);
    }
    Check(library.RemoveImage(result) == kOk);
    return 0;
}
