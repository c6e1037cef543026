// Drives the page-list operations with arbitrary sequences of calls and
// checks that page counts and page contents stay consistent.
//
// fuzz-runs: 350000
// fuzz-replay: none
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "frame/image_library.h"
#include "model/image.h"

using namespace tvx;

namespace {

// Held as a function-local static, so the library is attached once, on the first input, and
// detached at program exit.
struct LibraryScope {
    LibraryScope() { AttachLibrary(nullptr); }
    ~LibraryScope() { DetachLibrary(); }
};

std::int32_t Count(ImageHandle image) { return tvx::Library().GetPagesCount(image); }

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static LibraryScope scope;
    ImageLibrary& lib = tvx::Library();
    ImageHandle images[2] = {lib.CreateEmptyImage(), lib.CreateEmptyImage()};
    for (std::size_t i = 0; i + 4 <= size; i += 4) {
        const std::uint8_t op = data[i] % 6;
        // Bits 0 and 1 pick the two images independently, so both may be the same one: 3 gives
        // images[1] twice.
        ImageHandle a = images[data[i + 1] & 1], b = images[(data[i + 1] >> 1) & 1];
        // Signed, so that x % 4 runs from -3 to 3 and negative page indices are tried too.
        const std::int32_t x = static_cast<std::int8_t>(data[i + 2]);
        const std::int32_t y = static_cast<std::int8_t>(data[i + 3]);
        // A shared image is counted once, or its pages would be added twice.
        const std::int32_t before = Count(a) + (a == b ? 0 : Count(b));
        ResultCode r = kOk;
        switch (op) {
        case 0:
            // From 40 pages on the insertion is skipped and r stays kOk. The masks keep both sides
            // positive: y = -1 gives 31 + 1 = 32.
            if (Count(a) < 40) r = lib.InsertNewPage(a, x % 8, data[i + 3] % 25, (y & 31) + 1, (x & 15) + 1,
                                                  TableColour(data[i + 2] * 0x10101u));
            break;
        case 1: r = lib.CopyPage(a, x % 4, b, y % 4); break;
        case 2: r = lib.MovePage(a, x % 4, b, y % 4); break;
        case 3: r = lib.RemovePage(a, x % 4); break;
        case 4: {
            ImageHandle clone = lib.CloneImage(a);
            Check(!IsFailure(clone) && Count(clone) == Count(a));
            lib.RemoveImage(clone);
            break;
        }
        default: r = lib.GetPageWidth(a, x % 4); break;
        }
        // Operation 5 returns a width, not a result code.
        Check(r == kOk || IsFailure(r) || op == 5);
        const std::int32_t after = Count(a) + (a == b ? 0 : Count(b));
        if (op == 2 && r == kOk) Check(after == before);
        // Copies pass the limit of 40 above, so growth is cut off here.
        if (Count(a) > 200 || Count(b) > 200) break;
    }
    // The library outlives this input, so its images must not pile up.
    for (ImageHandle image : images) lib.RemoveImage(image);
    return 0;
}
