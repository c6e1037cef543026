// Inside the JPEG plug-in: the instance and the glue between libjpeg and the
// host. libjpeg reports errors by calling error_exit, which here jumps back
// to the setjmp of the guarded call (never exit, never a C++ exception
// through C frames); the functions between a setjmp and the libjpeg calls
// therefore keep only trivially destructible objects.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <jpeglib.h>

#include "tvx_plugin_kit.h"

namespace tvx_jpeg {

// What a file's header says about its page.
struct Header {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::int32_t components = 0;
    J_COLOR_SPACE colourSpace = JCS_UNKNOWN;
    bool progressive = false;
    bool arithmetic = false;
    bool adobe = false;  // an Adobe marker: CMYK is stored inverted
    // Resolution in dots per inch, 0 when the file gives none.
    std::uint32_t dpiX = 0;
    std::uint32_t dpiY = 0;
};

struct Instance : tvxkit::TaggedInstance {
    static constexpr std::uint32_t kTag = 0x4A504749u;  // "JPGI"
    Instance(std::int32_t openMode, const TVX_StreamFunctions& functions)
        : tvxkit::TaggedInstance(kTag), mode(openMode), stream(functions) {}

    std::int32_t mode;
    tvxkit::Stream stream;
    // What fmt_GetPagesCount or fmt_GetPageInfo read of the file: decoding
    // writes into a buffer the host sized from it.
    bool headerKnown = false;
    std::int32_t headerResult = 0;
    Header header;
    std::int32_t savedFormat = -1;  // the page format the last save check asked for
};

inline Instance* InstanceFrom(TVX_FormatInterface handle) { return tvxkit::InstanceFrom<Instance>(handle, Instance::kTag); }

// The page format of a file: Gray8 for grey files, Rgb24 for the rest.
inline std::uint32_t PageFormatOf(const Header& header) {
    return header.colourSpace == JCS_GRAYSCALE ? TVX_GRAY8 : TVX_RGB24;
}

// libjpeg's error manager with the jump back to the guarded call.
struct ErrorTrap {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    bool cancelled;  // the host asked to stop (not a fault of the file)
};
// Sets up `trap` as the error manager of a libjpeg object: errors jump,
// messages are never printed.
jpeg_error_mgr* InstallErrorTrap(ErrorTrap& trap);
// Ends the guarded call from libjpeg's side, as an error would.
[[noreturn]] void Abandon(j_common_ptr cinfo, bool cancelled);

// Progress of libjpeg's passes, in thousandths, reported in bands; a stop
// asked by the host abandons the call. Also bounds the scans a progressive
// file may make the decoder run.
struct PassProgress {
    jpeg_progress_mgr manager;
    tvxkit::BandProgress* band;
};
void InstallProgress(PassProgress& progress, tvxkit::BandProgress& band, j_common_ptr cinfo);
constexpr std::uint32_t kProgressSteps = 1000;

// A libjpeg data source over the host's stream, from its current position.
struct HostSource {
    jpeg_source_mgr manager;
    const tvxkit::Stream* stream;
    JOCTET buffer[64 * 1024];
};
void InstallSource(HostSource& source, const tvxkit::Stream& stream, j_decompress_ptr cinfo);

// A libjpeg data destination writing to the host's stream.
struct HostDestination {
    jpeg_destination_mgr manager;
    const tvxkit::Stream* stream;
    JOCTET buffer[64 * 1024];
};
void InstallDestination(HostDestination& destination, const tvxkit::Stream& stream, j_compress_ptr cinfo);

// The resolution of an EXIF APP1 segment's first image directory
// (XResolution, YResolution, ResolutionUnit); false when it gives none.
bool ExifResolution(const std::uint8_t* data, std::size_t size, std::uint32_t& dpiX, std::uint32_t& dpiY);

// Reads the header of the file in the stream (from its start) once; 0 or a
// plug-in failure.
std::int32_t ReadHeader(Instance& instance);

}  // namespace tvx_jpeg
