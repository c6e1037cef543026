// Writing GIF files with giflib: the save check and the frame encoder, for
// new files and for frames added to existing ones.
#include <gif_lib.h>

#include <cstring>

#include "gif_internal.h"
#include "gif_plugin.h"

namespace tvx_gif {

namespace {

constexpr std::uint32_t kBand = 32;

// Where giflib's output goes.
struct Sink {
    const tvxkit::Stream* stream;
    std::vector<std::uint8_t>* memory;
};

// giflib takes a return other than `count` as a failed write, so errors are reported as 0. The
// exception of a failed allocation is caught here because it must not pass through giflib's C
// code.
int WriteOut(GifFileType* gif, const GifByteType* data, int count) {
    Sink& sink = *static_cast<Sink*>(gif->UserData);
    if (count <= 0) return 0;
    if (sink.memory) {
        try {
            sink.memory->insert(sink.memory->end(), data, data + count);
        } catch (...) {
            return 0;
        }
        return count;
    }
    return sink.stream->WriteExactly(data, static_cast<std::size_t>(count)) ? count : 0;
}

// The page format and colour count the fields ask for; false for settings
// this format refuses.
bool SaveFormatOf(const TVX_FieldList* fields, std::int32_t& format, std::uint32_t& colours) {
    std::uint32_t bpp = 8, gray = 0;
    tvxkit::FindIntegerField(fields, TVX_TAG_BPP, bpp);
    tvxkit::FindIntegerField(fields, TVX_TAG_GRAY, gray);
    if (bpp == 0) return false;
    if (bpp == 1) {
        format = TVX_MONO1;
        colours = 2;
    } else if (gray) {
        format = TVX_GRAY8;
        colours = 256;
    } else {
        format = TVX_PALETTE8;
        colours = bpp < 8 ? 1u << bpp : 256;
    }
    return true;
}

// Checks the page and describes it without copying: `bits` and `colourTable` stay the caller's and
// must live until the encoding is done. The colour table may be null, the bits may not.
bool SourceOf(std::int32_t format, std::int32_t width, std::int32_t height, const void* bits, const void* colourTable,
              std::uint32_t colourCount, SourcePage& page) {
    // A GIF screen is at most 65535 pixels each way.
    if (width <= 0 || height <= 0 || width > 65535 || height > 65535 || !bits ||
        (format != TVX_MONO1 && format != TVX_GRAY8 && format != TVX_PALETTE8))
        return false;
    page.format = format;
    page.width = static_cast<std::uint32_t>(width);
    page.height = static_cast<std::uint32_t>(height);
    page.stride = static_cast<std::uint32_t>(tvxkit::RowStride(static_cast<std::uint32_t>(format), page.width));
    page.bits = static_cast<const std::uint8_t*>(bits);
    page.colours = static_cast<const std::uint8_t*>(colourTable);
    page.colourCount = colourCount;
    return true;
}

// The frame's colour table: every entry an index of the page names, as
// many as a power of two needs.
ColorMapObject* MakeTable(const SourcePage& page) {
    std::uint32_t used = page.format == TVX_MONO1 ? 2 : page.format == TVX_GRAY8 ? 256 : page.colourCount;
    if (page.format == TVX_PALETTE8) {
        std::uint32_t highest = 0;
        // The pixels are searched for their highest index, because the table must reach it. No
        // index can exceed 255, so the search ends after the row where that is found.
        for (std::uint32_t y = 0; y < page.height && highest != 255; ++y) {
            const std::uint8_t* p = page.bits + static_cast<std::size_t>(y) * page.stride;
            for (std::uint32_t x = 0; x < page.width; ++x) highest = p[x] > highest ? p[x] : highest;
        }
        if (used > 256) used = 256;
        if (highest + 1 > used) used = highest + 1;
    }
    // giflib accepts only tables whose size is a power of two, so 5 used colours give a table of
    // 8. The smallest table has 2.
    std::uint32_t size = 2;
    while (size < used) size *= 2;
    // Zeroed, so entries that the loop doesn't set are black.
    GifColorType colours[256] = {};
    for (std::uint32_t i = 0; i < size; ++i) {
        if (page.format == TVX_GRAY8) {
            colours[i].Red = colours[i].Green = colours[i].Blue = static_cast<GifByteType>(i);
        } else if (page.colours && i < used) {
            const std::uint8_t* e = page.colours + 4 * i;
            // The page's entries are four bytes with blue first, so red and blue change places;
            // the fourth byte is not used.
            colours[i].Red = e[2];
            colours[i].Green = e[1];
            colours[i].Blue = e[0];
        }
    }
    // giflib copies the colours, so the local array may go. The caller frees the map.
    return GifMakeMapObject(static_cast<int>(size), colours);
}

}  // namespace

// Writes a whole one-frame GIF, to `memory` if given and otherwise to the stream at its current
// position. `globalTable` puts the colours in the screen descriptor; without it they go in the
// image descriptor, so the frame carries its own colours when it is moved into another file. The
// stream serves the progress reports in both cases.
std::int32_t EncodeGif(const SourcePage& page, bool interlaced, bool globalTable, const tvxkit::Stream& stream,
                       std::vector<std::uint8_t>* memory) {
    ColorMapObject* table = MakeTable(page);
    if (!table) return TVX_FMT_FAILED_GENERIC;
    // giflib keeps this address until the file is closed, which happens before the function
    // returns.
    Sink sink{&stream, memory};
    int error = 0;
    GifFileType* gif = EGifOpen(&sink, &WriteOut, &error);
    const int w = static_cast<int>(page.width), h = static_cast<int>(page.height);
    bool ok = gif && EGifPutScreenDesc(gif, w, h, 8, 0, globalTable ? table : nullptr) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, w, h, interlaced, globalTable ? nullptr : table) == GIF_OK;
    std::vector<GifPixelType> line(page.width);
    tvxkit::BandProgress progress(stream, kBand);
    bool going = ok && progress.Start(page.height);
    // giflib writes rows in the order it gets them, so the interlaced order is made here. With 10
    // rows the passes send 0 8, then 4, then 2 6, then 1 3 5 7 9. Each row is sent once, which
    // keeps the count in step with the height given to `progress`.
    static const std::uint32_t kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
    const std::uint32_t passes = interlaced ? 4 : 1;
    for (std::uint32_t pass = 0; going && pass < passes; ++pass) {
        const std::uint32_t step = interlaced ? kStep[pass] : 1;
        for (std::uint32_t y = interlaced ? kStart[pass] : 0; going && y < page.height; y += step) {
            const std::uint8_t* row = page.bits + static_cast<std::size_t>(y) * page.stride;
            if (page.format == TVX_MONO1) {
                // The leftmost pixel is the highest bit: pixel 10 is in byte 1, shifted right by
                // 5.
                for (std::uint32_t x = 0; x < page.width; ++x) line[x] = (row[x / 8] >> (7 - x % 8)) & 1;
            } else {
                // Copied because EGifPutLine masks the line in place, and the page's rows are
                // const.
                std::memcpy(line.data(), row, page.width);
            }
            // A failed write and a refusal from the progress end both loops in the same way, and
            // the caller gets the same error code for either.
            going = EGifPutLine(gif, line.data(), w) == GIF_OK && progress.Advance();
        }
    }
    // Closing writes the trailer and frees giflib's record in every case.
    const bool closed = gif && EGifCloseFile(gif, &error) == GIF_OK;
    GifFreeMapObject(table);
    // `Finish` is called only when all rows were written and the file was closed without error.
    return going && closed && progress.Finish() ? 0 : TVX_FMT_FAILED_GENERIC;
}

// Settles the pixel format for the save and stores it in the instance, where `PageOf` finds it
// when the page itself arrives. Refused fields leave an earlier stored format in place. Each
// output pointer may be null.
std::int32_t TVX_CALL VerifySaveFMT(TVX_FormatInterface handle, TVX_FieldList* fields, std::int32_t* pixelFormat,
                                    std::uint32_t* colourCount, std::uint32_t* flags) {
    if (flags) *flags = 0;  // top row first: the page as it is
    Instance* instance = InstanceFrom(handle);
    if (!instance) return TVX_FMT_BAD_INTERFACE;
    std::int32_t format = 0;
    std::uint32_t colours = 0;
    if (!SaveFormatOf(fields, format, colours)) return TVX_FMT_BAD_DATA;
    instance->savedFormat = format;
    if (pixelFormat) *pixelFormat = format;
    if (colourCount) *colourCount = colours;
    return 0;
}

namespace {

// The page for fmt_EncodePage and fmt_InsertEncodePage, in the format the
// save check asked for (or, without one, the one the fields ask for).
std::int32_t PageOf(Instance& instance, TVX_FieldList* fields, std::int32_t width, std::int32_t height,
                    const void* bits, const void* colourTable, std::uint32_t colourCount, SourcePage& page) {
    std::int32_t format = 0;
    std::uint32_t colours = 0;
    // The fields are checked even when a stored format replaces their answer, so a depth of 0 is
    // refused here too.
    if (!SaveFormatOf(fields, format, colours)) return TVX_FMT_BAD_DATA;
    // The bits were prepared for the format that the save check returned, so it goes before what
    // the fields say now; -1 means that none is stored.
    if (instance.savedFormat != -1) format = instance.savedFormat;
    return SourceOf(format, width, height, bits, colourTable, colourCount, page) ? 0 : TVX_FMT_BAD_DATA;
}

// Encodes the page as a frame and puts it at `position` of the file.
std::int32_t InsertFrame(Instance& instance, std::int32_t position, const SourcePage& page, bool interlaced) {
    const std::int32_t structure = ReadStructure(instance);
    if (TVX_FMT_FAILED(structure)) return structure;
    const auto count = static_cast<std::int32_t>(instance.gif.frames.size());
    // `count` itself is a valid position and means after the last frame.
    if (position < 0 || position > count) return TVX_FMT_BAD_PAGE;
    // The reader stops at this many frames, so one more could not be read back.
    if (instance.gif.frames.size() >= kLargestFrameCount) return TVX_FMT_BAD_DATA;
    std::vector<std::uint8_t> frame;
    std::int32_t result = EncodeGif(page, interlaced, false, instance.stream, &frame);
    if (result != 0) return result;
    std::vector<std::int32_t> order;
    // Lists the old frames by index, with -1 for the new one. Inserting at 1 among 3 frames gives
    // 0, -1, 1, 2. The loop runs one step past the last frame so that `position == count` is
    // reached as well.
    for (std::int32_t i = 0; i <= count; ++i) {
        if (i == position) order.push_back(-1);
        if (i < count) order.push_back(i);
    }
    // The encoding reported the progress; the rebuild reports nothing.
    const TVX_StreamFunctions lent = instance.stream.Functions();
    TVX_StreamFunctions quiet = lent;
    quiet.progress = nullptr;
    instance.stream.Lend(quiet);
    result = RebuildFile(instance, order, &frame);
    instance.stream.Lend(lent);
    return result;
}

}  // namespace

// Replaces the whole file with the page, or with mode 2 adds the page to a file that already has
// content. Mode 2 on an empty stream takes the first path and writes a new file.
std::int32_t TVX_CALL EncodePage(TVX_FormatInterface handle, TVX_FieldList* fields, std::int32_t width,
                                 std::int32_t height, const void* bits, const void* colourTable,
                                 std::uint32_t colourCount, std::int32_t mode) {
    Instance* instance = InstanceFrom(handle);
    if (!instance) return TVX_FMT_BAD_INTERFACE;
    return Guarded([&] {
        SourcePage page;
        std::int32_t result = PageOf(*instance, fields, width, height, bits, colourTable, colourCount, page);
        if (result != 0) return result;
        std::uint32_t interlace = 0;
        tvxkit::FindIntegerField(fields, TVX_TAG_INRL, interlace);
        const tvxkit::Stream& stream = instance->stream;
        // Mode 2 on a file of this format adds the page as its last frame.
        if (mode == 2 && tvxkit::StreamLength(stream) > 0) {
            // Read here only to learn the number of frames, which is the position for adding at
            // the end.
            result = ReadStructure(*instance);
            if (TVX_FMT_FAILED(result)) return result;
            return InsertFrame(*instance, static_cast<std::int32_t>(instance->gif.frames.size()), page, interlace != 0);
        }
        if (!tvxkit::SeekTo(stream, 0)) return TVX_FMT_FAILED_GENERIC;
        // A new file has a single frame, so its colours go in the global table.
        result = EncodeGif(page, interlace != 0, true, stream, nullptr);
        if (result != 0) return result;
        // A longer old file is cut after the new one.
        const std::int32_t end = stream.Position();
        return stream.SetSize(end) == end ? 0 : TVX_FMT_FAILED_GENERIC;
    });
}

// Unlike `EncodePage` this has no path for a new file: the stream must already hold a GIF whose
// structure can be read, or the error of that read is returned.
std::int32_t TVX_CALL InsertEncodePage(TVX_FormatInterface handle, std::int32_t position, TVX_FieldList* fields,
                                       std::int32_t width, std::int32_t height, const void* bits,
                                       const void* colourTable, std::uint32_t colourCount) {
    Instance* instance = InstanceFrom(handle);
    if (!instance) return TVX_FMT_BAD_INTERFACE;
    return Guarded([&] {
        SourcePage page;
        const std::int32_t result = PageOf(*instance, fields, width, height, bits, colourTable, colourCount, page);
        if (result != 0) return result;
        std::uint32_t interlace = 0;
        tvxkit::FindIntegerField(fields, TVX_TAG_INRL, interlace);
        return InsertFrame(*instance, position, page, interlace != 0);
    });
}

}  // namespace tvx_gif
