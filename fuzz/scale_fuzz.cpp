// Scaling of pages built from the input, with arbitrary sizes and methods.
// Every call either fails with a documented code and leaves the page as it
// was, or gives a page of the asked size and the method's format whose
// pixels are the plain model's and whose fill bytes are 0.
//
// fuzz-runs: 40000
// fuzz-replay: none
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../tests/support/scale_model.h"
#include "frame/image_library.h"
#include "geometry/scale/scale_kernels.h"
#include "model/image.h"

using namespace tvx;

namespace {

struct LibraryScope {
    LibraryScope() { AttachLibrary(nullptr); }
    ~LibraryScope() { DetachLibrary(); }
};

void Check(bool condition) {
    if (!condition) std::abort();
}

std::uint32_t PixelAt(const Page& page, std::int32_t x, std::int32_t y) {
    const std::uint8_t* row = page.Row(y);
    switch (page.format) {
    case kMono1: return (row[x / 8] >> (7 - x % 8)) & 1u;
    case kRgb24: return row[3 * x] | row[3 * x + 1] << 8 | static_cast<std::uint32_t>(row[3 * x + 2]) << 16;
    default: return row[x];
    }
}

// Pixel values, or for colours = true the colours of their table entries.
scalemodel::Picture PictureOf(const Page& page, bool colours) {
    const int channels = colours || page.format == kRgb24 ? 3 : 1;
    scalemodel::Picture p = scalemodel::Blank(page.Width(), page.Height(), channels);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            std::uint32_t v = PixelAt(page, x, y);
            if (colours) {
                const ColourEntry& e = page.colours[v];
                v = e.blue | e.green << 8 | static_cast<std::uint32_t>(e.red) << 16;
            }
            for (int c = 0; c < channels; ++c) p.at(x, y, c) = static_cast<std::uint8_t>(v >> (8 * c));
        }
    return p;
}

bool PaddingIsZero(const Page& page) {
    const auto used = static_cast<std::int32_t>(RowBytesOf(page.format, page.Width()));
    for (std::int32_t y = 0; y < page.Height(); ++y) {
        const std::uint8_t* row = page.Row(y);
        for (std::int32_t i = used; i < page.stride; ++i)
            if (row[i]) return false;
        if (page.format == kMono1 && page.Width() % 8 && (row[used - 1] & (0xFF >> (page.Width() % 8)))) return false;
    }
    return true;
}

std::vector<std::uint8_t> Bytes(const Page& page) {
    std::vector<std::uint8_t> bytes(page.bits, page.bits + page.imageSize);
    const auto* header = reinterpret_cast<const std::uint8_t*>(&page.header);
    bytes.insert(bytes.end(), header, header + sizeof page.header);
    const auto* colours = reinterpret_cast<const std::uint8_t*>(page.colours);
    bytes.insert(bytes.end(), colours, colours + sizeof page.colours);
    return bytes;
}

std::int32_t SizeFrom(const std::uint8_t* p) {
    // Mostly small sides, some below 1, some whose tables or pages do not
    // fit 32 bits (refused before anything is allocated).
    const std::int32_t huge[] = {0x40000001, 0x7FFFFFFF, 0x20000000, 0x55555556, INT32_MIN, -1};
    if (p[0] >= 0xFA) return huge[p[0] - 0xFA];
    return static_cast<std::int32_t>(static_cast<std::int8_t>(p[0])) * 3 + p[1] % 3;
}

}  // namespace

// A page of a valid size may still not fit the address space: the library's
// allocator must get a null then, as it does from the Windows heap, rather
// than the sanitizer stopping the program.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static LibraryScope scope;
    if (size < 10) return 0;
    ImageLibrary& lib = Library();
    const ImageHandle handle = lib.CreateEmptyImage();
    Image& image = *HandleToImage(handle);
    auto* page = new Page();
    page->SetShape(data[0] % 4, data[1] % 70 + 1, data[2] % 40 + 1);
    Check(AllocatePixels(*page) == kOk);
    page->header.clrUsed = data[3];
    const std::int32_t width = SizeFrom(data + 4), height = SizeFrom(data + 6);
    const auto method = static_cast<std::int32_t>(static_cast<std::int8_t>(data[8]));
    const std::int32_t pageIndex = data[9] % 3 - 1;  // every page, page 0, or page 1 that is not there
    std::size_t used = 10;
    // Every byte of the buffer, fill bytes and slack included, from the input.
    for (std::int32_t i = 0; i < page->imageSize + 4 && used < size; ++i) page->bits[i] = data[used++];
    for (int i = 0; i < 256 && used + 3 <= size; ++i, used += 3)
        page->colours[i] = ColourEntry{data[used], data[used + 1], data[used + 2], 0};
    Check(image.InsertPage(0, page) == kOk);

    const std::vector<std::uint8_t> before = Bytes(*page);
    const std::int32_t format = page->format;
    const bool indexed = format == kMono1 || format == kPalette8;
    scalemodel::Picture expected;
    const bool valid = pageIndex <= 0 && (method == 0 || method == 1) && width >= 1 && height >= 1;
    if (valid && width <= 600 && height <= 600)
        expected = method == 0 ? scalemodel::Nearest(PictureOf(*page, false), width, height)
                               : scalemodel::Linear(PictureOf(*page, indexed), width, height);

    const ResultCode r = lib.Scale(handle, pageIndex, width, height, method);
    const Page& after = *image.PageAt(0);
    if (!valid) {
        Check(r == InvalidArgument);
    } else if (r == kOk) {
        Check(after.Width() == width && after.Height() == height);
        Check(after.format == (method == 1 && indexed ? kRgb24 : format));
        Check(PaddingIsZero(after));
        if (!expected.values.empty()) Check(PictureOf(after, false).values == expected.values);
    } else {
        // Too large to hold, or a 1-bit page whose table claims more than two
        // colours, which cannot become 1-bit again after the 8-bit kernel.
        Check(r == OutOfMemory || (r == InvalidArgument && format == kMono1 && method == 0));
    }
    if (r != kOk) Check(Bytes(after) == before);
    lib.RemoveImage(handle);
    return 0;
}
