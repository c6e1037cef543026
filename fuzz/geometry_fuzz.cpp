// Turns, flips and crops of pages built from the input, with arbitrary
// arguments. Checks that every call either fails cleanly or gives the page
// the expected shape, and that a turn followed by the opposite turn, or two
// mirrors, give back the pixels.
//
// fuzz-runs: 320000
// fuzz-replay: none
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "frame/image_library.h"
#include "geometry/geometry_kernels.h"
#include "model/image.h"

using namespace tvx;

namespace {

// Held as a function static: the first input attaches the library, later inputs reuse it, and it
// is detached at process exit.
struct LibraryScope {
    LibraryScope() { AttachLibrary(nullptr); }
    ~LibraryScope() { DetachLibrary(); }
};

void Check(bool condition) {
    if (!condition) std::abort();
}

// Gives the stored value without a colour table lookup. In 1-bit rows the leftmost pixel is the
// top bit, so x = 10 is bit 5 of byte 1.
std::uint32_t PixelAt(const Page& page, std::int32_t x, std::int32_t y) {
    const std::uint8_t* row = page.Row(y);
    switch (page.format) {
    case kMono1: return (row[x / 8] >> (7 - x % 8)) & 1u;
    case kRgb24: return row[3 * x] | row[3 * x + 1] << 8 | static_cast<std::uint32_t>(row[3 * x + 2]) << 16;
    default: return row[x];
    }
}

// Compares pixels, not buffers, so differing fill bits and bytes at the row ends do not matter.
// Colour tables are not compared.
bool SamePixels(const Page& a, const Page& b) {
    if (a.format != b.format || a.Width() != b.Width() || a.Height() != b.Height()) return false;
    for (std::int32_t y = 0; y < a.Height(); ++y)
        for (std::int32_t x = 0; x < a.Width(); ++x)
            if (PixelAt(a, x, y) != PixelAt(b, x, y)) return false;
    return true;
}

std::int32_t TVX_STDCALL GoOn(std::int32_t, std::uint32_t, void*) { return 1; }

}  // namespace

// The input is used up in order: four header bytes, the pixel buffer, colour entries, then
// operations of five bytes. A short input can run out before any operation.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static LibraryScope scope;
    if (size < 4) return 0;
    ImageLibrary& lib = Library();
    const ImageHandle handle = lib.CreateEmptyImage();
    Image& image = *HandleToImage(handle);
    auto* page = new Page();
    // Sides are 1 to 80 by 1 to 40: bytes 200 and 100 give 41 by 21.
    page->SetShape(data[0] % 4, data[1] % 80 + 1, data[2] % 40 + 1);
    Check(AllocatePixels(*page) == kOk);
    std::size_t used = 4;
    // Every byte of the buffer, fill bytes and slack included, from the input.
    for (std::int32_t i = 0; i < page->imageSize + 4 && used < size; ++i) page->bits[i] = data[used++];
    page->header.clrUsed = data[3];
    for (int i = 0; i < 256 && used + 3 <= size; ++i, used += 3)
        page->colours[i] = ColourEntry{data[used], data[used + 1], data[used + 2], 0};
    Check(image.InsertPage(0, page) == kOk);

    for (; used + 5 <= size; used += 5) {
        const std::uint8_t op = data[used] % 4;
        // Signed, so that negative arguments occur too; the remainders below keep the sign, as in
        // -5 % 4 = -1.
        const auto a = static_cast<std::int8_t>(data[used + 1]), b = static_cast<std::int8_t>(data[used + 2]);
        const auto c = static_cast<std::int8_t>(data[used + 3]), d = static_cast<std::int8_t>(data[used + 4]);
        // The checks read results through this reference, so they rely on the operations changing
        // this Page object in place.
        Page& current = *image.PageAt(0);
        const std::int32_t w = current.Width(), h = current.Height();
        Page before;
        Check(DuplicatePage(current, before, &GoOn, nullptr) == kOk);
        ResultCode r = kOk;
        switch (op) {
        case 0:
            r = lib.Rotate(handle, a % 2, b % 4);
            if (r == kOk && b % 4 != kTurnHalf) {
                Check(current.Width() == h && current.Height() == w);
                // Opposite quarter turns add up to 2: turn 0 is undone by 2, and 2 by 0.
                Check(lib.Rotate(handle, 0, 2 - b % 4) == kOk);
                Check(SamePixels(before, current));
            }
            break;
        case 1:
            r = lib.Flip(handle, a % 2, b % 3);
            if (r == kOk && b % 3 == kFlipMirror) {
                Check(lib.Flip(handle, 0, kFlipMirror) == kOk);
                Check(SamePixels(before, current));
            }
            break;
        case 2:
            // The byte a serves twice, so whenever the page index is 0 the last argument is even.
            r = lib.Crop(handle, a % 2, b, c, d, a);
            if (r == kOk) Check(current.Width() <= w && current.Height() <= h && current.HasPixels());
            // A refused crop must leave the page as it was.
            if (IsFailure(r)) Check(SamePixels(before, current));
            break;
        default:
            r = lib.Rotate(handle, 0, kTurnHalf);
            if (r == kOk) {
                Check(lib.Rotate(handle, 0, kTurnHalf) == kOk);
                Check(SamePixels(before, current));
            }
            break;
        }
        Check(r == kOk || IsFailure(r));
        // An empty page ends the run, since later rounds need pixels to copy and compare.
        if (!current.HasPixels() || current.Width() == 0 || current.Height() == 0) break;
    }
    lib.RemoveImage(handle);
    return 0;
}
