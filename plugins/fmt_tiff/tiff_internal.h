// Inside the TIFF plug-in: the instance, what a page directory means for
// the page it decodes into, the row kernels, and the page encoder shared by
// writing and inserting.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "tiff_client.h"
#include "tiff_structure.h"
#include "tvx_plugin_kit.h"

namespace tvx_tiff {

// A page as the plug-in described it to the host.
struct PageShape {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t pixelFormat = 0;
};

struct Instance : tvxkit::TaggedInstance {
    static constexpr std::uint32_t kTag = 0x54494649u;  // "TIFI"
    Instance(std::int32_t openMode, const TVX_StreamFunctions& functions)
        : tvxkit::TaggedInstance(kTag), mode(openMode), stream(functions) {}

    std::int32_t mode;
    tvxkit::Stream stream;

    // The header and the page chain, read once (fmt_GetPagesCount).
    bool structureKnown = false;
    std::int32_t structureResult = 0;
    FileHeader header;
    std::vector<std::uint64_t> pages;  // directory offsets in page order
    std::vector<PageShape> shapes;     // filled by fmt_GetPageInfo
    std::vector<bool> shapeKnown;

    // libtiff on the stream, opened on the first page asked for.
    std::unique_ptr<HostFile> file;
    TiffHandle tiff;
    std::int32_t currentPage = -1;  // the directory libtiff has read

    // The page format the last save check asked the host for; -1 before.
    std::int32_t savedFormat = -1;
};

inline Instance* InstanceFrom(TVX_FormatInterface handle) { return tvxkit::InstanceFrom<Instance>(handle, Instance::kTag); }

// Runs a plug-in function's body; running out of memory in a container
// becomes a plug-in failure instead of an exception across the boundary.
template <typename Body>
std::int32_t Guarded(Body body) {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return TVX_FMT_FAILED_GENERIC;
    }
}

// Reads the header and the chain of the file in the stream once; 0 or a
// plug-in failure (a file without a page is TVX_FMT_BAD_DATA).
std::int32_t ReadStructure(Instance& instance);

// ---- Reading ------------------------------------------------------------------

// How the samples of a directory become page pixels.
enum class Route {
    Bilevel,    // 1-bit grey or 2-colour palette: rows copied to a Mono1 page
    Grey,       // grey 2..16 bits (with alpha): Gray8
    Palette,    // palette 2..8 bits: Palette8
    Palette16,  // palette of 16-bit indexes: Rgb24
    Rgb,        // RGB 8 or 16 bits (with alpha), also JPEG-coded YCbCr: Rgb24
    Cmyk,       // CMYK 8 or 16 bits: Rgb24
    Rgba,       // anything else libtiff's RGBA reader takes: Rgb24
};

// What a directory holds and how it is read.
struct Plan {
    std::uint32_t width = 0, height = 0;  // as stored
    std::uint16_t bitsPerSample = 1, samplesPerPixel = 1, photometric = 0, planar = 1, compression = 1;
    std::uint16_t orientation = 1, sampleFormat = 1;
    std::int32_t alphaSample = -1;  // the sample index of alpha, or -1
    bool alphaAssociated = false;
    bool tiled = false;
    Route route = Route::Rgba;
    std::uint32_t pixelFormat = TVX_RGB24;
    bool transposed = false;  // orientations 5 to 8: stored rows are page columns
    std::uint32_t flags = 0;  // the host's flips that finish the orientation
    PageShape Shape() const {
        return PageShape{transposed ? height : width, transposed ? width : height, pixelFormat};
    }
};

// The plan of the directory libtiff has read; 0 or TVX_FMT_BAD_DATA for a
// page this plug-in cannot decode or the host could not hold.
std::int32_t PlanDirectory(TIFF* tif, std::uint64_t fileLength, Plan& plan);

// Tables built once per page for the row kernels.
struct RowTables {
    std::uint32_t samples = 1;       // samples per pixel in a row
    std::int32_t alpha = -1;         // alpha's sample index, or -1
    bool associated = false;         // colours premultiplied by alpha
    bool minIsWhite = false;
    std::uint8_t level[256] = {};    // samples of 8 bits or fewer to 8-bit levels or indexes
    std::uint32_t expanded[256] = {};  // 2- and 4-bit samples of each byte, leftmost in the low byte
    std::vector<std::uint8_t> colours;  // 16-bit palette: blue, green, red per index
};

// Turns `width` pixels of one row of file samples into a page row.
using RowKernel = void (*)(const std::uint8_t* in, std::uint8_t* out, std::uint32_t width, const RowTables& tables);
// The kernel of a plan; null when rows are copied as they are.
RowKernel KernelFor(const Plan& plan, const RowTables& tables);

// The light of one ink and black, (255 - c) x (255 - k) / 255 rounded.
inline std::uint8_t InkToLight(std::uint32_t c, std::uint32_t k) {
    return static_cast<std::uint8_t>(((255u - c) * (255u - k) + 127u) / 255u);
}
inline std::uint32_t Reduce16(std::uint32_t v) { return (v * 255u + 32767u) / 65535u; }
inline std::uint32_t OverWhite8(std::uint32_t c, std::uint32_t a) { return (c * a + 255u * (255u - a) + 127u) / 255u; }
inline std::uint32_t OverWhite16(std::uint32_t c, std::uint32_t a) {
    return (c * a + 65535u * (65535u - a) + 32767u) / 65535u;
}

// ---- Writing ------------------------------------------------------------------

// A page handed over by the host, in the format the save check asked for.
struct SourcePage {
    std::int32_t format = TVX_RGB24;
    std::uint32_t width = 0, height = 0, stride = 0;
    const std::uint8_t* bits = nullptr;
    const std::uint8_t* colours = nullptr;  // 256 x blue, green, red, reserved
    std::uint32_t colourCount = 0;
};

// How a page is written, from its fields.
struct WriteSettings {
    std::int32_t format = TVX_RGB24;
    std::uint16_t compression = 0;  // the TIFF code
    std::uint32_t level = 0;        // zlib level or JPEG quality
    std::uint32_t bitsPerPixel = 0;  // 'BPP ' as given, 0 when absent
    std::uint32_t dpiX = 0, dpiY = 0;
};

// The settings the fields ask for; false for settings this format refuses.
bool SettingsOf(const TVX_FieldList* fields, WriteSettings& settings);

// Writes the page as the one directory libtiff is writing on `tif`
// (TIFFWriteDirectory included); 0 or a plug-in failure.
std::int32_t WritePage(TiffHandle& tiff, const WriteSettings& settings, const SourcePage& page,
                       const tvxkit::Stream& progressStream);

// Encodes the page as a TIFF file of one page in memory, in the byte order
// and offset size of `like`; 0 or a plug-in failure.
std::int32_t EncodeIntoMemory(const WriteSettings& settings, const SourcePage& page, const FileHeader& like,
                              const tvxkit::Stream& progressStream, std::vector<std::uint8_t>& bytes);

// Checks the host's page and fills `page`; false when it cannot be written.
bool SourceOf(std::int32_t format, std::int32_t width, std::int32_t height, const void* bits, const void* colourTable,
              std::uint32_t colourCount, SourcePage& page);

// ---- Editing ------------------------------------------------------------------

// Where a page of the rebuilt file comes from.
struct PageOrigin {
    bool inserted = false;  // the page encoded into memory, else a page of the file
    std::size_t index = 0;  // the page of the file
};

// Rebuilds the file in the stream with the pages in the order given: pages
// of the file keep their data as stored (moved, never decoded), an inserted
// page comes from `inserted` (a TIFF file of one page in memory, in the
// file's byte order and offset size). Data no page uses any more is
// dropped. 0 or a plug-in failure; the stream may hold anything after a
// failure (the host keeps the original file).
std::int32_t RebuildFile(Instance& instance, const std::vector<PageOrigin>& order,
                         const std::vector<std::uint8_t>* inserted);

// Encodes the page and puts it at `position` (0 to the page count) of the
// file in the stream, whose structure has been read; 0 or a plug-in failure.
std::int32_t InsertPage(Instance& instance, std::int32_t position, const WriteSettings& settings,
                        const SourcePage& page);

}  // namespace tvx_tiff
