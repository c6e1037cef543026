// Reading GIF frames with giflib, streamed through the host's functions.
// The plug-in's own record structure takes giflib straight to each frame's
// descriptor; frames are drawn one after another on a screen of 24-bit
// colours kept in the instance, so that pages read in order decode each
// frame once, and the page is then given the colour table of its frame.
#include <gif_lib.h>

#include <cstring>
#include <memory>

#include "gif_internal.h"
#include "gif_plugin.h"

namespace tvx_gif {

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFFu;
constexpr std::uint32_t kBand = 32;

int ReadFromHost(GifFileType* gif, GifByteType* buffer, int count) {
    const auto& stream = *static_cast<const tvxkit::Stream*>(gif->UserData);
    return count <= 0 ? 0 : static_cast<int>(stream.ReadAll(buffer, static_cast<std::size_t>(count)));
}

// giflib on the stream, past the file's header and global colour table.
class Decoder {
public:
    explicit Decoder(const tvxkit::Stream& stream) {
        int error = 0;
        if (tvxkit::SeekTo(stream, 0))
            gif_ = DGifOpen(const_cast<tvxkit::Stream*>(&stream), &ReadFromHost, &error);
    }
    ~Decoder() {
        int error = 0;
        if (gif_) DGifCloseFile(gif_, &error);
    }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;
    GifFileType* get() const { return gif_; }

private:
    GifFileType* gif_ = nullptr;
};

// A frame's colour table as 0x00RRGGBB, 256 entries (black past its end): its
// local table, else the global one, else grey levels; the entries it has.
std::uint32_t ReadColours(const tvxkit::Stream& stream, const GifStructure& gif, const Frame& frame,
                          std::uint32_t* colours) {
    std::memset(colours, 0, 256 * sizeof *colours);
    const std::uint32_t count = frame.localColours ? frame.localColours : gif.globalColours;
    const std::uint32_t at = frame.localColours ? frame.localTable : gif.globalTable;
    std::uint8_t rgb[3 * 256];
    if (count == 0 || !tvxkit::SeekTo(stream, static_cast<std::int32_t>(at)) || !stream.ReadExactly(rgb, 3 * count)) {
        for (std::uint32_t i = 0; i < 256; ++i) colours[i] = i * 0x010101u;
        return count == 0 ? 256 : 0;
    }
    for (std::uint32_t i = 0; i < count; ++i)
        colours[i] = static_cast<std::uint32_t>(rgb[3 * i]) << 16 | static_cast<std::uint32_t>(rgb[3 * i + 1]) << 8 |
                     rgb[3 * i + 2];
    return count;
}

struct Clip {
    std::uint32_t left, top, right, bottom;  // the frame's rectangle within the page
};

Clip ClipOf(const Frame& frame, std::uint32_t width, std::uint32_t height) {
    Clip c;
    c.left = frame.left < width ? frame.left : width;
    c.top = frame.top < height ? frame.top : height;
    c.right = frame.left + frame.width < width ? frame.left + frame.width : width;
    c.bottom = frame.top + frame.height < height ? frame.top + frame.height : height;
    return c;
}

// The screen's pixels of a rectangle, row after row, to or from `saved`.
void CopyRect(std::vector<std::uint32_t>& screen, std::uint32_t width, const Clip& c, std::vector<std::uint32_t>& saved,
              bool save) {
    const std::size_t w = c.right - c.left;
    if (save) saved.resize(w * (c.bottom - c.top));
    if (w == 0 || saved.size() < w * (c.bottom - c.top)) return;
    for (std::uint32_t y = c.top; y < c.bottom; ++y) {
        std::uint32_t* row = screen.data() + static_cast<std::size_t>(y) * width + c.left;
        std::uint32_t* keep = saved.data() + (y - c.top) * w;
        if (save) std::memcpy(keep, row, w * sizeof *row);
        else std::memcpy(row, keep, w * sizeof *row);
    }
}

// Draws a frame's rows as giflib decodes them. A frame whose data ends
// early keeps the rows it has; false only when the host asked to stop.
bool DrawFrame(GifFileType* gif, const tvxkit::Stream& stream, const GifStructure& structure, const Frame& frame,
               Instance& instance, tvxkit::BandProgress& progress) {
    // The colours first: giflib reads on from where the stream is left.
    std::uint32_t colours[256];
    ReadColours(stream, structure, frame, colours);
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (!tvxkit::SeekTo(stream, static_cast<std::int32_t>(frame.imageStart)) || DGifGetRecordType(gif, &type) != GIF_OK ||
        type != IMAGE_DESC_RECORD_TYPE || DGifGetImageDesc(gif) != GIF_OK || gif->Image.Width <= 0 ||
        gif->Image.Height <= 0)
        return true;
    const std::uint32_t width = instance.pageWidth, height = instance.pageHeight;
    const auto w = static_cast<std::uint32_t>(gif->Image.Width), h = static_cast<std::uint32_t>(gif->Image.Height);
    const std::int32_t transparent = frame.transparent;
    std::vector<GifPixelType> line(w);
    // Interlaced rows come in four passes: every 8th from 0, every 8th from
    // 4, every 4th from 2, every 2nd from 1.
    static const std::uint32_t kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
    const std::uint32_t passes = frame.interlaced ? 4 : 1;
    // Rows below the page need not be decoded when no later row comes back up.
    const std::uint32_t visible = frame.top >= height ? 0 : height - frame.top;
    const std::uint32_t rows = frame.interlaced || h < visible ? h : visible;
    for (std::uint32_t pass = 0; pass < passes; ++pass) {
        const std::uint32_t step = frame.interlaced ? kStep[pass] : 1;
        for (std::uint32_t row = frame.interlaced ? kStart[pass] : 0; row < rows; row += step) {
            if (DGifGetLine(gif, line.data(), static_cast<int>(w)) != GIF_OK) return true;
            const std::uint32_t y = frame.top + row;
            if (y < height && frame.left < width) {
                std::uint32_t* out = instance.screen.data() + static_cast<std::size_t>(y) * width + frame.left;
                const std::uint32_t end = w < width - frame.left ? w : width - frame.left;
                for (std::uint32_t x = 0; x < end; ++x)
                    if (line[x] != transparent) out[x] = colours[line[x]];
            }
            if (!progress.Advance()) return false;
        }
    }
    return true;
}

// Brings the instance's screen to the state after frame `page`; 0 or a
// plug-in failure.
std::int32_t Compose(Instance& instance, std::int32_t page) {
    const GifStructure& gif = instance.gif;
    const std::uint32_t width = instance.pageWidth, height = instance.pageHeight;
    if (page <= instance.drawn) instance.drawn = -1;
    if (instance.drawn < 0) instance.screen.assign(static_cast<std::size_t>(width) * height, kWhite);
    std::uint64_t rows = 0;
    for (std::int32_t i = instance.drawn + 1; i <= page; ++i) rows += gif.frames[static_cast<std::size_t>(i)].height;
    tvxkit::BandProgress progress(instance.stream, kBand);
    if (!progress.Start(rows > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(rows))) return TVX_FMT_FAILED_GENERIC;
    Decoder decoder(instance.stream);
    if (!decoder.get()) return TVX_FMT_BAD_DATA;
    for (std::int32_t i = instance.drawn + 1; i <= page; ++i) {
        if (i > 0) {
            // The previous frame's disposal, before this frame is drawn.
            const Frame& last = gif.frames[static_cast<std::size_t>(i - 1)];
            const Clip c = ClipOf(last, width, height);
            if (last.disposal == 2) {
                for (std::uint32_t y = c.top; y < c.bottom; ++y)
                    for (std::uint32_t x = c.left; x < c.right; ++x) instance.screen[static_cast<std::size_t>(y) * width + x] = kWhite;
            } else if (last.disposal == 3) {
                CopyRect(instance.screen, width, c, instance.saved, false);
            }
        }
        const Frame& frame = gif.frames[static_cast<std::size_t>(i)];
        if (frame.disposal == 3) CopyRect(instance.screen, width, ClipOf(frame, width, height), instance.saved, true);
        // Until the frame is whole the screen is in between two states.
        instance.drawn = -1;
        if (!DrawFrame(decoder.get(), instance.stream, gif, frame, instance, progress)) return TVX_FMT_FAILED_GENERIC;
        instance.drawn = i;
    }
    return progress.Finish() ? 0 : TVX_FMT_FAILED_GENERIC;
}

// Colours to page indexes: the frame's table first, other colours after it
// while there is room, the nearest entry beyond.
class ColourIndex {
public:
    ColourIndex(const std::uint32_t* table, std::uint32_t count) {
        std::memset(keys_, 0, sizeof keys_);
        for (std::uint32_t i = 0; i < count && i < 256; ++i) {
            palette_[count_++] = table[i];
            Insert(table[i], static_cast<std::uint8_t>(i));
        }
    }
    std::uint8_t IndexOf(std::uint32_t colour) {
        std::uint32_t slot = Hash(colour);
        while (keys_[slot]) {
            if (keys_[slot] == (colour | kUsed)) return values_[slot];
            slot = (slot + 1) & (kSlots - 1);
        }
        std::uint8_t index;
        if (count_ < 256) {
            index = static_cast<std::uint8_t>(count_);
            palette_[count_++] = colour;
        } else {
            index = Nearest(colour);
        }
        if (filled_ < kSlots * 3 / 4) Insert(colour, index);
        return index;
    }
    std::uint32_t Count() const { return count_; }
    std::uint32_t Colour(std::uint32_t i) const { return palette_[i]; }

private:
    static constexpr std::uint32_t kSlots = 4096;
    static constexpr std::uint32_t kUsed = 0x01000000u;
    static std::uint32_t Hash(std::uint32_t c) { return (c * 2654435761u) >> 20; }
    void Insert(std::uint32_t colour, std::uint8_t index) {
        std::uint32_t slot = Hash(colour);
        while (keys_[slot]) {
            if (keys_[slot] == (colour | kUsed)) return;  // the first entry of a colour keeps it
            slot = (slot + 1) & (kSlots - 1);
        }
        keys_[slot] = colour | kUsed;
        values_[slot] = index;
        ++filled_;
    }
    std::uint8_t Nearest(std::uint32_t c) const {
        std::uint32_t best = 0, bestDistance = ~0u;
        for (std::uint32_t i = 0; i < count_; ++i) {
            const int dr = static_cast<int>((c >> 16) & 0xFF) - static_cast<int>((palette_[i] >> 16) & 0xFF);
            const int dg = static_cast<int>((c >> 8) & 0xFF) - static_cast<int>((palette_[i] >> 8) & 0xFF);
            const int db = static_cast<int>(c & 0xFF) - static_cast<int>(palette_[i] & 0xFF);
            const auto d = static_cast<std::uint32_t>(dr * dr + dg * dg + db * db);
            if (d < bestDistance) bestDistance = d, best = i;
        }
        return static_cast<std::uint8_t>(best);
    }

    std::uint32_t keys_[kSlots];
    std::uint8_t values_[kSlots] = {};
    std::uint32_t filled_ = 0;
    std::uint32_t palette_[256] = {};
    std::uint32_t count_ = 0;
};

bool ValidPage(const Instance& instance, std::int32_t page) {
    return page >= 0 && static_cast<std::size_t>(page) < instance.gif.frames.size();
}

std::uint32_t BitsOf(std::uint32_t entries) {
    std::uint32_t bits = 1;
    while ((1u << bits) < entries && bits < 8) ++bits;
    return bits;
}

}  // namespace

std::int32_t TVX_CALL GetPagesCount(TVX_FormatInterface handle) {
    Instance* instance = InstanceFrom(handle);
    if (!instance) return TVX_FMT_BAD_INTERFACE;
    const std::int32_t result = ReadStructure(*instance);
    return TVX_FMT_FAILED(result) ? result : static_cast<std::int32_t>(instance->gif.frames.size());
}

std::int32_t TVX_CALL GetPageInfo(TVX_FormatInterface handle, std::int32_t page, TVX_PageInfo* info) {
    Instance* instance = InstanceFrom(handle);
    if (!instance) return TVX_FMT_BAD_INTERFACE;
    const std::int32_t result = ReadStructure(*instance);
    if (TVX_FMT_FAILED(result)) return result;
    if (!ValidPage(*instance, page)) return TVX_FMT_BAD_PAGE;
    if (!info) return TVX_FMT_BAD_DATA;
    info->width = instance->pageWidth;
    info->height = instance->pageHeight;
    info->pixelFormat = TVX_PALETTE8;
    return 0;
}

std::int32_t TVX_CALL DecodePage(TVX_FormatInterface handle, std::int32_t page, void* bits, void* colourTable,
                                 std::uint32_t* colourCount, TVX_FieldList* fields, std::uint32_t* flags) {
    if (flags) *flags = 0;  // the host does not clear it
    Instance* instance = InstanceFrom(handle);
    if (!instance) return TVX_FMT_BAD_INTERFACE;
    return Guarded([&] {
        std::int32_t result = ReadStructure(*instance);
        if (TVX_FMT_FAILED(result)) return result;
        if (!ValidPage(*instance, page)) return TVX_FMT_BAD_PAGE;
        if (!bits) return TVX_FMT_BAD_DATA;
        result = Compose(*instance, page);
        if (TVX_FMT_FAILED(result)) return result;

        const Frame& frame = instance->gif.frames[static_cast<std::size_t>(page)];
        std::uint32_t table[256];
        const std::uint32_t entries = ReadColours(instance->stream, instance->gif, frame, table);
        std::unique_ptr<ColourIndex> index(new ColourIndex(table, entries));
        const std::uint32_t width = instance->pageWidth, height = instance->pageHeight;
        const std::size_t stride = (width + 3u) & ~3u;
        for (std::uint32_t y = 0; y < height; ++y) {
            const std::uint32_t* in = instance->screen.data() + static_cast<std::size_t>(y) * width;
            std::uint8_t* out = static_cast<std::uint8_t*>(bits) + y * stride;
            std::uint32_t last = ~0u;
            std::uint8_t lastIndex = 0;
            for (std::uint32_t x = 0; x < width; ++x) {
                if (in[x] != last) lastIndex = index->IndexOf(last = in[x]);
                out[x] = lastIndex;
            }
        }
        if (colourTable) {
            auto* entry = static_cast<std::uint8_t*>(colourTable);
            std::memset(entry, 0, 256 * 4);
            for (std::uint32_t i = 0; i < index->Count(); ++i, entry += 4) {
                const std::uint32_t c = index->Colour(i);
                entry[0] = static_cast<std::uint8_t>(c);
                entry[1] = static_cast<std::uint8_t>(c >> 8);
                entry[2] = static_cast<std::uint8_t>(c >> 16);
            }
        }
        if (colourCount) *colourCount = index->Count();
        tvxkit::SetIntegerField(fields, TVX_TAG_FMT, kFormatId);
        tvxkit::SetIntegerField(fields, TVX_TAG_INRL, frame.interlaced ? 1u : 0u);
        tvxkit::SetIntegerField(fields, TVX_TAG_BPP, entries ? BitsOf(entries) : 8u);
        return 0;
    });
}

}  // namespace tvx_gif
