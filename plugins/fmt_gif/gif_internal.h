// Inside the GIF plug-in: the file's structure as read by the plug-in
// itself (screen, colour tables, one record group per frame), the instance
// with the composited screen of the last frame decoded, and the giflib glue.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "tvx_plugin_kit.h"

namespace tvx_gif {

// The most frames a file may have, and the largest screen (pixels), against
// hostile files.
constexpr std::size_t kLargestFrameCount = 1u << 16;
constexpr std::uint64_t kLargestScreen = 64u << 20;

struct Frame {
    std::uint32_t groupStart = 0;  // the frame's extensions (or its descriptor when it has none)
    std::uint32_t imageStart = 0;  // the image descriptor's 0x2C
    std::uint32_t end = 0;         // after the image data's last block
    std::uint32_t left = 0, top = 0, width = 0, height = 0;
    bool interlaced = false;
    std::uint32_t localColours = 0;  // entries of the local colour table, 0 for none
    std::uint32_t localTable = 0;    // where it starts
    // From the graphic control extension before the descriptor.
    std::uint32_t disposal = 0;
    std::int32_t transparent = -1;
    bool complete = false;  // the image data ends with its terminator block
};

struct GifStructure {
    std::uint32_t width = 0, height = 0;  // the logical screen
    std::uint32_t globalColours = 0;      // entries of the global colour table, 0 for none
    std::uint32_t globalTable = 0;
    std::uint32_t background = 0;
    bool version89 = false;
    std::uint32_t headEnd = 0;  // after the screen, the global table and the application extensions before frame 0
    std::vector<Frame> frames;
    std::uint32_t tailStart = 0;  // extensions after the last frame
    std::uint32_t trailer = 0;    // the trailer's 0x3B
    bool terminated = false;      // ends with a trailer after whole records
    std::uint32_t length = 0;
};

// Reads the structure of the GIF file in the stream; false when it is not
// a GIF file. A file cut short keeps the frames whose descriptors are whole
// (terminated stays false).
bool ReadGifStructure(const tvxkit::Stream& stream, GifStructure& gif);

// The page size of a file: the logical screen, or, where a writer left it 0,
// the extent of the frames (at most 65535).
void PageSizeOf(const GifStructure& gif, std::uint32_t& width, std::uint32_t& height);

struct Instance : tvxkit::TaggedInstance {
    static constexpr std::uint32_t kTag = 0x47494649u;  // "GIFI"
    Instance(std::int32_t openMode, const TVX_StreamFunctions& functions)
        : tvxkit::TaggedInstance(kTag), mode(openMode), stream(functions) {}

    std::int32_t mode;
    tvxkit::Stream stream;

    bool structureKnown = false;
    std::int32_t structureResult = 0;
    GifStructure gif;
    std::uint32_t pageWidth = 0, pageHeight = 0;

    // The screen after drawing frame `drawn` (-1: nothing drawn yet), in
    // 0x00RRGGBB, and what frame `drawn` covered before it was drawn, for
    // its "restore previous" disposal.
    std::int32_t drawn = -1;
    std::vector<std::uint32_t> screen;
    std::vector<std::uint32_t> saved;

    std::int32_t savedFormat = -1;  // the page format the last save check asked for
};

inline Instance* InstanceFrom(TVX_FormatInterface handle) { return tvxkit::InstanceFrom<Instance>(handle, Instance::kTag); }

template <typename Body>
std::int32_t Guarded(Body body) {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return TVX_FMT_FAILED_GENERIC;
    }
}

// Reads the structure once; 0 or a plug-in failure (no frame: TVX_FMT_BAD_DATA).
std::int32_t ReadStructure(Instance& instance);

// Rewrites the file with its frames in the order given (indexes of the
// file's frames, or -1 for the frame of `inserted`, a file written by
// EncodeGif without a global table, whose screen may be larger). 0 or a
// plug-in failure.
std::int32_t RebuildFile(Instance& instance, const std::vector<std::int32_t>& order,
                         const std::vector<std::uint8_t>* inserted);

// A page handed over by the host, in the format the save check asked for.
struct SourcePage {
    std::int32_t format = TVX_PALETTE8;
    std::uint32_t width = 0, height = 0, stride = 0;
    const std::uint8_t* bits = nullptr;
    const std::uint8_t* colours = nullptr;  // 256 x blue, green, red, reserved
    std::uint32_t colourCount = 0;
};

// Writes the page as a GIF file of one frame, to the stream from its
// position or into `memory`, with its colours as the global table or as the
// frame's local table; 0 or a plug-in failure.
std::int32_t EncodeGif(const SourcePage& page, bool interlaced, bool globalTable, const tvxkit::Stream& stream,
                       std::vector<std::uint8_t>* memory);

}  // namespace tvx_gif
