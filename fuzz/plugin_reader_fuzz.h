// A format plug-in's reader on arbitrary files, through its functions over
// an in-memory stream the way the library's reading code calls them: page
// count, page description, a page buffer from AllocatePixels, decoding into
// a page with its field list and the library's host functions, a progress
// function that may ask to stop. The answers must be the contract's, the
// page whole; what decodes may be written back by the same plug-in and must
// read back with the same size (and, for lossless formats, the same colours).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "../tests/support/byte_stream.h"
#include "../tests/support/fmt_prototypes.h"
#include "formats/plugins/plugin_host_functions.h"
#include "model/page.h"
#include "model/text_field_list.h"

namespace tvxfuzz {

using namespace tvx;
using tvxtest::ByteStream;
using tvxtest::FmtTable;

// Larger pages are legal but only slow the search down.
constexpr std::uint64_t kLargestPage = 8u << 20;

inline void Check(bool condition) {
    if (!condition) std::abort();
}

inline bool IsReadFailure(std::int32_t r) { return r == TVX_FMT_FAILED_GENERIC || r == TVX_FMT_BAD_DATA; }

// Stops the plug-in at one chosen progress call (or never).
struct Stopper {
    int left;
    static std::int32_t TVX_CALL Progress(std::int32_t, std::uint32_t, void* meter) {
        auto& s = *static_cast<Stopper*>(meter);
        return s.left-- == 0 ? 0 : 1;
    }
};

// Decodes the one page of a file into `page`; the plug-in's result.
inline std::int32_t ReadPage(const FmtTable& fmt, const std::uint8_t* file, std::size_t size, Page& page,
                             int stopAt) {
    ByteStream stream(file, size);
    stream.readOnly = true;
    Stopper stopper{stopAt};
    TVX_StreamFunctions functions = stream.Functions(&Stopper::Progress, &stopper);
    TVX_FormatInterface instance = fmt.CreateInterface(0, 1, &functions);
    Check(instance != nullptr);
    stream.position = 0;
    std::int32_t result = fmt.GetPagesCount(instance);
    if (result == 1) {
        TVX_PageInfo info{};
        result = fmt.GetPageInfo(instance, 0, &info);
        if (result == 0) {
            Check(info.width >= 1 && info.width <= 0x7FFFFFFFu && info.height >= 1 && info.height <= 0x7FFFFFFFu);
            Check(info.pixelFormat <= TVX_RGB24);
            page.SetShape(static_cast<std::int32_t>(info.pixelFormat), static_cast<std::int32_t>(info.width),
                          static_cast<std::int32_t>(info.height));
            if (RowBytesOf(page.format, page.Width()) * info.height > kLargestPage) {
                result = TVX_FMT_BAD_DATA;
            } else if ((result = AllocatePixels(page)) == kOk) {
                std::uint32_t flags = 0xFFFFFFFFu;
                result = fmt.DecodePage(instance, 0, page.bits, page.colours, &page.header.clrUsed,
                                        PluginView(page.fields), &flags);
                Check(result == 0 || IsReadFailure(result));
                Check(flags == 0);
                Check(page.header.clrUsed <= 256);
                flags = 0xFFFFFFFFu;
                Check(fmt.DecodePage(instance, 1, page.bits, page.colours, nullptr, nullptr, &flags) ==
                      TVX_FMT_BAD_PAGE);
                Check(flags == 0);
            }
        } else {
            Check(IsReadFailure(result));
        }
    } else {
        Check(IsReadFailure(result));
    }
    Check(fmt.DestroyInterface(instance) == 0);
    return result;
}

// Decodes page `index` of a file of any number of pages into `page` the
// same way (pages above `largest` bytes are left undecoded); the plug-in's
// result. `pages` receives the page count (or the failure), and a page
// index past the last is checked to be refused.
inline std::int32_t ReadPageOf(const FmtTable& fmt, const std::uint8_t* file, std::size_t size, std::int32_t index,
                               Page& page, int stopAt, std::int32_t& pages, std::uint64_t largest = kLargestPage) {
    ByteStream stream(file, size);
    stream.readOnly = true;
    Stopper stopper{stopAt};
    TVX_StreamFunctions functions = stream.Functions(&Stopper::Progress, &stopper);
    TVX_FormatInterface instance = fmt.CreateInterface(0, 1, &functions);
    Check(instance != nullptr);
    stream.position = 0;
    pages = fmt.GetPagesCount(instance);
    std::int32_t result = pages;
    if (pages > index) {
        TVX_PageInfo info{};
        result = fmt.GetPageInfo(instance, index, &info);
        if (result == 0) {
            Check(info.width >= 1 && info.width <= 0x7FFFFFFFu && info.height >= 1 && info.height <= 0x7FFFFFFFu);
            Check(info.pixelFormat <= TVX_RGB24);
            page.SetShape(static_cast<std::int32_t>(info.pixelFormat), static_cast<std::int32_t>(info.width),
                          static_cast<std::int32_t>(info.height));
            if (RowBytesOf(page.format, page.Width()) * info.height > largest) {
                result = TVX_FMT_BAD_DATA;
            } else if ((result = AllocatePixels(page)) == kOk) {
                std::uint32_t flags = 0xFFFFFFFFu;
                result = fmt.DecodePage(instance, index, page.bits, page.colours, &page.header.clrUsed,
                                        PluginView(page.fields), &flags);
                Check(result == 0 || IsReadFailure(result));
                // Only page-fixing flags; the rows are left as decoded.
                Check(result != 0 || (flags & ~0x3Fu) == 0);
                Check(page.header.clrUsed <= 256);
                std::uint32_t past = 0xFFFFFFFFu;
                Check(fmt.DecodePage(instance, pages, page.bits, page.colours, nullptr, nullptr, &past) ==
                      TVX_FMT_BAD_PAGE);
                Check(past == 0);
            }
        } else {
            Check(IsReadFailure(result));
        }
    } else if (pages <= 0) {
        Check(IsReadFailure(pages));
    }
    Check(fmt.DestroyInterface(instance) == 0);
    return result;
}

// The colour of every pixel as blue | green << 8 | red << 16.
inline std::vector<std::uint32_t> Colours(const Page& page) {
    std::vector<std::uint32_t> colours;
    for (std::int32_t y = 0; y < page.Height(); ++y) {
        const std::uint8_t* row = page.Row(y);
        for (std::int32_t x = 0; x < page.Width(); ++x) {
            const std::uint8_t* bgr;
            if (page.format == kRgb24) bgr = row + 3 * x;
            else if (page.format == kMono1) bgr = &page.colours[(row[x / 8] >> (7 - x % 8)) & 1].blue;
            else bgr = &page.colours[row[x]].blue;
            colours.push_back(bgr[0] | bgr[1] << 8 | static_cast<std::uint32_t>(bgr[2]) << 16);
        }
    }
    return colours;
}

// Writes the page through the plug-in's save check and encoder with the
// fields that ask for its own format, interlaced or not; the file.
inline std::vector<std::uint8_t> WritePage(const FmtTable& fmt, Page& page, std::uint32_t bpp, bool grey,
                                           bool interlaced) {
    Page settings;
    settings.fields.SetInteger(TVX_TAG_BPP, bpp);
    if (grey) settings.fields.SetInteger(TVX_TAG_GRAY, 1);
    settings.fields.SetInteger(TVX_TAG_INRL, interlaced ? 1 : 0);
    ByteStream out;
    TVX_StreamFunctions functions = out.Functions();
    TVX_FormatInterface instance = fmt.CreateInterface(0, 0, &functions);
    Check(instance != nullptr);
    std::int32_t format = -1;
    std::uint32_t colours = 0, flags = 0xFFFFFFFFu;
    Check(fmt.VerifySaveFMT(instance, PluginView(settings.fields), &format, &colours, &flags) == 0);
    Check(format == page.format && flags == 0);
    Check(fmt.EncodePage(instance, PluginView(settings.fields), page.Width(), page.Height(), page.bits, page.colours,
                         page.header.clrUsed, 0) == 0);
    Check(fmt.DestroyInterface(instance) == 0);
    return out.bytes;
}

// The trailing byte 0xC5 and the byte before it choose a progress call that
// answers "stop".
inline int StopCall(const std::uint8_t* data, std::size_t size) {
    return size >= 2 && data[size - 1] == 0xC5 ? data[size - 2] % 8 : -1;
}

}  // namespace tvxfuzz
