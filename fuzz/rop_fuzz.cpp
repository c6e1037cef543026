// TVX_ROP3Combine on pages built from the input: any formats and sizes, the
// source and pattern missing, on the destination page itself, on each
// other's page or on pages of their own, and arbitrary rectangles and
// offsets. Every call either refuses with InvalidArgument and leaves the
// page as it was, or leaves it 24-bit with the pixels of a plain model that
// cuts the rectangle and combines the colours of the pages as they were.
//
// fuzz-runs: 60000
// fuzz-replay: none
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "frame/image_library.h"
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

// The colour a pixel shows, blue | green << 8 | red << 16.
std::uint32_t ColourAt(const Page& page, std::int32_t x, std::int32_t y) {
    const std::uint8_t* row = page.Row(y);
    std::uint32_t v = 0;
    switch (page.format) {
    case kMono1: v = (row[x / 8] >> (7 - x % 8)) & 1u; break;
    case kRgb24: return row[3 * x] | row[3 * x + 1] << 8 | static_cast<std::uint32_t>(row[3 * x + 2]) << 16;
    case kGray8: return row[x] * 0x010101u;
    default: v = row[x];
    }
    const ColourEntry& e = page.colours[v];
    return e.blue | e.green << 8 | static_cast<std::uint32_t>(e.red) << 16;
}

struct Picture {
    std::int32_t width = 0, height = 0;
    std::vector<std::uint32_t> colours;
    explicit Picture(const Page& page) : width(page.Width()), height(page.Height()) {
        for (std::int32_t y = 0; y < height; ++y)
            for (std::int32_t x = 0; x < width; ++x) colours.push_back(ColourAt(page, x, y));
    }
    std::uint32_t At(std::int32_t x, std::int32_t y) const { return colours[static_cast<std::size_t>(y) * width + x]; }
};

std::uint32_t TruthTable(std::uint32_t code, std::uint32_t d, std::uint32_t p, std::uint32_t s) {
    std::uint32_t result = 0;
    for (int i = 0; i < 24; ++i)
        result |= ((code >> (((p >> i) & 1) * 4 + ((s >> i) & 1) * 2 + ((d >> i) & 1))) & 1u) << i;
    return result;
}

// Reads the input from the front; zeros once it runs out.
struct Input {
    const std::uint8_t* data;
    std::size_t size, used = 0;
    std::uint8_t Byte() { return used < size ? data[used++] : 0; }
    // Mostly small, some negative, some far beyond any page.
    std::int32_t Number() {
        const std::uint8_t b = Byte();
        const std::int32_t special[] = {INT32_MIN, -1, 0x7FFFFFFF, 1000};
        return b >= 0xFC ? special[b - 0xFC] : static_cast<std::int32_t>(b % 48) - 4;
    }
};

Page* NewPage(Input& in) {
    auto* page = new Page();
    page->SetShape(in.Byte() % 4, in.Byte() % 64 + 1, in.Byte() % 24);
    Check(AllocatePixels(*page) == kOk);
    page->header.clrUsed = in.Byte();
    for (std::int32_t i = 0; i < page->imageSize + 4; ++i) page->bits[i] = in.Byte();
    for (int i = 0; i < 256; ++i) page->colours[i] = ColourEntry{in.Byte(), in.Byte(), in.Byte(), 0};
    return page;
}

// The rectangle cut from above to a page: the corner to its last pixel,
// the size (unsigned: a negative one is all there is) to what is left.
bool Cut(const Picture& page, std::int32_t& x, std::int32_t& y, std::uint32_t& w, std::uint32_t& h) {
    if (page.width < 1 || page.height < 1) return false;
    if (x > page.width - 1) x = page.width - 1;
    if (y > page.height - 1) y = page.height - 1;
    if (w > static_cast<std::uint32_t>(page.width - x)) w = static_cast<std::uint32_t>(page.width - x);
    if (h > static_cast<std::uint32_t>(page.height - y)) h = static_cast<std::uint32_t>(page.height - y);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static LibraryScope scope;
    if (size < 16) return 0;
    Input in{data, size};
    ImageLibrary& lib = Library();
    const ImageHandle first = lib.CreateEmptyImage(), second = lib.CreateEmptyImage();
    Image& one = *HandleToImage(first);
    Image& two = *HandleToImage(second);
    // Where the operands are: 0 none, 1 the destination page, 2 a second
    // page of the destination's image, 3 a page of another image.
    const int sourceAt = in.Byte() % 4, patternAt = in.Byte() % 4;
    Check(one.InsertPage(0, NewPage(in)) == kOk);
    if (sourceAt == 2 || patternAt == 2) Check(one.InsertPage(1, NewPage(in)) == kOk);
    if (sourceAt == 3 || patternAt == 3) Check(two.InsertPage(0, NewPage(in)) == kOk);
    const std::int32_t x0 = in.Number(), y0 = in.Number(), sx0 = in.Number(), sy0 = in.Number(), px0 = in.Number(),
                       py0 = in.Number();
    const std::int32_t width = in.Number(), height = in.Number();
    const std::int32_t code = static_cast<std::int32_t>(in.Byte() | in.Byte() << 8);
    const std::uint32_t colour = in.Byte() | in.Byte() << 8 | static_cast<std::uint32_t>(in.Byte()) << 16;

    const auto handleOf = [&](int at) { return at == 0 ? 0 : at == 3 ? second : first; };
    const auto pageOf = [&](int at) -> const Page* {
        return at == 0 ? nullptr : at == 1 ? one.PageAt(0) : at == 2 ? one.PageAt(1) : two.PageAt(0);
    };
    const Picture before(*one.PageAt(0));
    const Picture* sourceBefore = nullptr;
    const Picture* patternBefore = nullptr;
    std::vector<Picture> pictures;
    pictures.reserve(2);
    if (sourceAt) pictures.emplace_back(*pageOf(sourceAt));
    if (patternAt) pictures.emplace_back(*pageOf(patternAt));
    std::size_t next = 0;
    if (sourceAt) sourceBefore = &pictures[next++];
    if (patternAt) patternBefore = &pictures[next++];

    // The model's rectangle, cut from the arguments.
    std::int32_t x = x0, y = y0, sx = sx0, sy = sy0, px = px0, py = py0;
    std::uint32_t w = static_cast<std::uint32_t>(width), h = static_cast<std::uint32_t>(height);
    bool valid = x >= 0 && y >= 0 && sx >= 0 && sy >= 0 && px >= 0 && py >= 0 && width != 0 && height != 0;
    valid = valid && Cut(before, x, y, w, h);
    valid = valid && (!sourceBefore || Cut(*sourceBefore, sx, sy, w, h));
    valid = valid && (!patternBefore || Cut(*patternBefore, px, py, w, h));

    const ResultCode r = lib.ROP3Combine(first, 0, x0, y0, width, height, handleOf(sourceAt), sourceAt == 2 ? 1 : 0,
                                         sx0, sy0, handleOf(patternAt), patternAt == 2 ? 1 : 0, px0, py0,
                                         TableColour(colour), code);
    const Page& after = *one.PageAt(0);
    if (!valid) {
        Check(r == InvalidArgument);
        Check(Picture(after).colours == before.colours);
    } else {
        Check(r == kOk);
        Check(after.format == kRgb24);
        std::vector<std::uint32_t> expected = before.colours;
        for (std::uint32_t row = 0; row < h; ++row)
            for (std::uint32_t column = 0; column < w; ++column) {
                const std::int32_t c = static_cast<std::int32_t>(column), rr = static_cast<std::int32_t>(row);
                const std::uint32_t s = sourceBefore ? sourceBefore->At(sx + c, sy + rr) : colour;
                const std::uint32_t p = patternBefore ? patternBefore->At(px + c, py + rr) : colour;
                std::uint32_t& d = expected[static_cast<std::size_t>(y + rr) * before.width + x + c];
                d = TruthTable(static_cast<std::uint32_t>(code) & 0xFF, d, p, s);
            }
        Check(Picture(after).colours == expected);
    }
    lib.RemoveImage(first);
    lib.RemoveImage(second);
    return 0;
}
