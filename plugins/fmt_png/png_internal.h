// Inside the PNG plug-in: the instance, the page a file decodes into, and
// the row kernels that turn the file's samples into page rows.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tvx_plugin_kit.h"

namespace tvx_png {

// PNG colour types.
enum ColourType : std::uint8_t { kGrey = 0, kRgb = 2, kIndexed = 3, kGreyAlpha = 4, kRgba = 6 };

// The part of the IHDR chunk that decides the page.
struct Header {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint8_t bitDepth = 0;
    std::uint8_t colourType = 0;
    bool interlaced = false;
};

// The page a file decodes into.
struct PageLayout {
    std::uint32_t pixelFormat = 0;  // TVX_MONO1 .. TVX_RGB24
    std::uint32_t fileBits = 0;     // bits per pixel in the file, for 'BPP '
    std::uint32_t fileRowBytes = 0;  // bytes of one unfiltered row of the file
    std::uint32_t stride = 0;        // bytes of one page row, padded to 4
};

// The layout of the page for a header; false when the page could not be
// addressed by the host (rows or the whole buffer beyond 2 GiB).
bool LayoutOf(const Header& header, PageLayout& layout);

struct Instance : tvxkit::TaggedInstance {
    static constexpr std::uint32_t kTag = 0x504E4749u;  // "PNGI"
    Instance(std::int32_t openMode, const TVX_StreamFunctions& functions)
        : tvxkit::TaggedInstance(kTag), mode(openMode), stream(functions) {}

    std::int32_t mode;
    tvxkit::Stream stream;
    // What fmt_GetPagesCount or fmt_GetPageInfo read of the file: decoding
    // writes into a buffer the host sized from it.
    bool headerKnown = false;
    std::int32_t headerResult = 0;
    Header header;
    // The page format the last save check asked the host for; -1 before.
    std::int32_t savedFormat = -1;
};

inline Instance* InstanceFrom(TVX_FormatInterface handle) { return tvxkit::InstanceFrom<Instance>(handle, Instance::kTag); }

// Rows of all Adam7 passes that hold pixels: the rows an interlaced file stores.
std::uint32_t InterlacedRows(std::uint32_t width, std::uint32_t height);

// Reads the header of the file in the stream (from its start) once; 0 or a
// plug-in failure. Files whose page the host could not hold, and files too
// short to hold the pixels they announce, fail with TVX_FMT_BAD_DATA.
std::int32_t ReadHeader(Instance& instance);

// ---- Row kernels -------------------------------------------------------------

// Tables built once per page for the kernels.
struct RowTables {
    // Samples of 8 bits or fewer (grey levels scaled to 8 bits, palette
    // indexes as they are, a transparent grey level as white).
    std::uint8_t level[256];
    // For 2- and 4-bit samples: the mapped samples of each file byte, the
    // leftmost in the low byte.
    std::uint32_t expanded[256];
    // tRNS of grey and RGB files, at the file's depth.
    bool transparentKey = false;
    std::uint16_t key[3] = {};
};

// Turns `width` pixels of one unfiltered file row into a page row.
using RowKernel = void (*)(const std::uint8_t* in, std::uint8_t* out, std::uint32_t width, const RowTables& tables);

// The kernel for the file's colour type and depth; null for a row that is
// copied as it is (1-bit rows, 8-bit palette rows, 8-bit grey rows without
// tRNS), so the file's rows can be decoded straight into the page.
RowKernel KernelFor(const Header& header, bool transparentKey);

// The grey level of a 16-bit sample, and alpha compositing over white.
inline std::uint32_t Reduce16(std::uint32_t v) { return (v * 255u + 32767u) / 65535u; }
inline std::uint32_t OverWhite8(std::uint32_t c, std::uint32_t a) { return (c * a + 255u * (255u - a) + 127u) / 255u; }
inline std::uint32_t OverWhite16(std::uint32_t c, std::uint32_t a) {
    return (c * a + 65535u * (65535u - a) + 32767u) / 65535u;
}

}  // namespace tvx_png
