// The built-in BMP plug-in on arbitrary files, through its fmt_ functions
// over an in-memory stream, the way the reading code calls it: page
// information, a page buffer from AllocatePixels, decoding into a page with
// its field list. Pages that decode are written back at 1, 8 or 24 bits and
// must read back identical.
//
// fuzz-runs: 35000
// fuzz-replay: bmp-plugin read
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../tests/support/byte_stream.h"
#include "../tests/support/fmt_prototypes.h"
#include "model/page.h"
#include "model/text_field_list.h"

using namespace tvx;
using tvxtest::ByteStream;

namespace {

// Larger pages are legal but only slow the search down.
constexpr std::uint64_t kLargestPage = 4u << 20;

void Check(bool condition) {
    if (!condition) std::abort();
}

// Stops the plug-in at one chosen progress call (or never).
struct Stopper {
    int left;
    static std::int32_t TVX_CALL Progress(std::int32_t, std::uint32_t, void* meter) {
        auto& s = *static_cast<Stopper*>(meter);
        return s.left-- == 0 ? 0 : 1;
    }
};

bool IsReadFailure(std::int32_t r) { return r == TVX_FMT_FAILED_GENERIC || r == TVX_FMT_BAD_DATA; }

TVX_FieldList* FieldsOf(Page& page) { return reinterpret_cast<TVX_FieldList*>(&page.fields); }

// Decodes the one page of `file` into `page`; the result of fmt_ calls.
std::int32_t ReadPage(const std::uint8_t* file, std::size_t size, Page& page, std::uint32_t& flags, int stopAt) {
    ByteStream stream(file, size);
    stream.readOnly = true;
    Stopper stopper{stopAt};
    TVX_StreamFunctions functions = stream.Functions(&Stopper::Progress, &stopper);
    TVX_FormatInterface bmp = fmt_CreateInterface(0, 1, &functions);
    Check(bmp != nullptr);
    stream.position = 0;
    Check(fmt_GetPagesCount(bmp) == 1);
    TVX_PageInfo info{};
    std::int32_t result = fmt_GetPageInfo(bmp, 0, &info);
    if (result == 0) {
        Check(info.width >= 1 && info.width <= 0x7FFFFFFFu && info.height >= 1 && info.height <= 0x7FFFFFFFu);
        Check(info.pixelFormat == kMono1 || info.pixelFormat == kPalette8 || info.pixelFormat == kRgb24);
        page.SetShape(static_cast<std::int32_t>(info.pixelFormat), static_cast<std::int32_t>(info.width),
                      static_cast<std::int32_t>(info.height));
        if (RowBytesOf(page.format, page.Width()) * info.height > kLargestPage) {
            result = TVX_FMT_BAD_DATA;
        } else if ((result = AllocatePixels(page)) == kOk) {
            flags = 0xFFFFFFFFu;
            result = fmt_DecodePage(bmp, 0, page.bits, page.colours, &page.header.clrUsed, FieldsOf(page), &flags);
            Check(result == 0 || IsReadFailure(result));
            Check(flags == 0 || flags == TVX_FIX_FLIP_ROWS);
            Check(page.header.clrUsed <= 256);
        }
    } else {
        Check(IsReadFailure(result));
    }
    fmt_DestroyInterface(bmp);
    return result;
}

// Writes the page as the writing code would (rows turned over for the
// bottom-up file) and reads the file back.
void CheckRoundTrip(Page& page) {
    const std::uint32_t bpp = page.format == kMono1 ? 1 : page.format == kPalette8 ? 8 : 24;
    page.fields.SetInteger(kTagBpp, bpp);
    std::vector<std::uint8_t> flipped(static_cast<std::size_t>(page.imageSize));
    for (std::int32_t y = 0; y < page.Height(); ++y)
        std::memcpy(flipped.data() + static_cast<std::size_t>(page.Height() - 1 - y) * page.stride, page.Row(y),
                    static_cast<std::size_t>(page.stride));
    ByteStream out;
    TVX_StreamFunctions functions = out.Functions();
    TVX_FormatInterface bmp = fmt_CreateInterface(0, 0, &functions);
    Check(bmp != nullptr);
    std::int32_t format = -1;
    std::uint32_t colours = 0, flags = 0;
    Check(fmt_VerifySaveFMT(bmp, FieldsOf(page), &format, &colours, &flags) == 0);
    Check(format == page.format && flags == TVX_FIX_FLIP_ROWS);
    Check(fmt_EncodePage(bmp, FieldsOf(page), page.Width(), page.Height(), flipped.data(), page.colours,
                         page.header.clrUsed, 0) == 0);
    fmt_DestroyInterface(bmp);
    Check(out.bytes.size() == 54 + 4 * page.header.clrUsed + static_cast<std::size_t>(page.imageSize));

    Page back;
    std::uint32_t backFlags = 0;
    Check(ReadPage(out.bytes.data(), out.bytes.size(), back, backFlags, -1) == 0);
    Check(backFlags == 0 && back.format == page.format && back.Width() == page.Width() &&
          back.Height() == page.Height() && back.header.clrUsed == page.header.clrUsed);
    // The colour table comes back with its colours; reserved bytes are written as 0.
    for (std::uint32_t i = 0; i < page.header.clrUsed; ++i) {
        const ColourEntry& a = back.colours[i];
        const ColourEntry& b = page.colours[i];
        Check(a.blue == b.blue && a.green == b.green && a.red == b.red && a.reserved == 0);
    }
    Check(std::memcmp(back.bits, page.bits, static_cast<std::size_t>(page.imageSize)) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A trailing 0xC5 byte and the byte before it choose a progress call
    // that answers "stop".
    int stopAt = -1;
    if (size >= 2 && data[size - 1] == 0xC5) stopAt = data[size - 2] % 6;
    Page page;
    std::uint32_t flags = 0;
    if (ReadPage(data, size, page, flags, stopAt) != 0 || stopAt >= 0) return 0;
    if (flags & TVX_FIX_FLIP_ROWS) {
        // The host's flip, so that the page is top row first.
        std::vector<std::uint8_t> row(static_cast<std::size_t>(page.stride));
        for (std::int32_t top = 0, bottom = page.Height() - 1; top < bottom; ++top, --bottom) {
            std::memcpy(row.data(), page.Row(top), row.size());
            std::memcpy(page.Row(top), page.Row(bottom), row.size());
            std::memcpy(page.Row(bottom), row.data(), row.size());
        }
    }
    CheckRoundTrip(page);
    return 0;
}
