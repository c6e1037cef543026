// Reading images from arbitrary memory through the library's reading code
// (detection, page descriptions, decoding, page fixes), with the host
// cancelling at a progress call chosen by the input's last byte. The read
// must answer a handle or one of its failure codes; pages that come back are
// whole, and the caller's bytes are never written.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "frame/image_library.h"
#include "model/image.h"

using namespace tvx;

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

// Larger pages are legal but only slow the search down.
constexpr std::uint64_t kLargestPixels = 4u << 20;

std::uint32_t U32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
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
    if (size < 2 || size > (1u << 20)) return 0;
    if (size >= 26 && data[0] == 'B' && data[1] == 'M') {
        const std::int32_t height = static_cast<std::int32_t>(U32(data + 22));
        const std::uint64_t rows = height < 0 ? 0u - static_cast<std::uint64_t>(static_cast<std::int64_t>(height))
                                              : static_cast<std::uint64_t>(height);
        if (static_cast<std::uint64_t>(U32(data + 18)) * rows > kLargestPixels) return 0;
    }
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
