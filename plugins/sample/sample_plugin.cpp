// fmt_sample: a small format plug-in built on the plug-in kit, to start a
// new plug-in from. It serves one format, binary portable grey maps and pix
// maps with 8-bit samples:
//
//   "P5" or "P6", then width, height and the largest sample value (255) as
//   decimal numbers separated by white space ('#' starts a comment that runs
//   to the end of the line), one white-space byte, then the rows top row
//   first without padding: one grey byte per pixel (P5) or red, green, blue
//   (P6).
//
// Grey maps decode to Gray8 pages, pix maps to Rgb24 pages whose bytes come
// in the file's red, green, blue order: the plug-in returns the channel
// order that makes them blue, green, red, and the host swaps them. Saving
// writes a Gray8 page as a grey map and an Rgb24 page ('BPP ' 24) as a pix
// map, asking the host to swap the channels first. One page per file.
#include <cstdio>
#include <new>
#include <type_traits>

#include "tvx_plugin_kit.h"

namespace {

constexpr std::uint32_t kFormatId = TVX_TAG('P', 'N', 'M', ' ');
// Channel order 2 exchanges the first and the third byte of each pixel.
constexpr std::uint32_t kSwapRedBlue = 2;
constexpr std::uint32_t kLargestSide = 65535;
constexpr std::int32_t kModeRead = 1;

const TVX_FormatInfo kFormat = {
    sizeof(TVX_FormatInfo),
    kFormatId,
    "Portable Pixmap Files",
    "*.pgm;*.ppm",
    0,
    2,
    -1,
    "P{5,6}",
    TVX_FMT_CAN_OPEN | TVX_FMT_CAN_SAVE,
};

struct Header {
    bool colour = false;  // P6
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::int32_t dataOffset = 0;  // where the first row starts
};

struct Instance : tvxkit::TaggedInstance {
    static constexpr std::uint32_t kTag = 0x4D4E5053u;  // "SPNM"

    Instance(std::int32_t openMode, const TVX_StreamFunctions& functions)
        : tvxkit::TaggedInstance(kTag), mode(openMode), stream(functions) {}

    std::int32_t mode;
    tvxkit::Stream stream;
    bool headerRead = false;
    bool headerGood = false;
    Header header;
};

Instance* InstanceFrom(TVX_FormatInterface handle) { return tvxkit::InstanceFrom<Instance>(handle, Instance::kTag); }

bool IsSpace(std::uint8_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Reads the header from the start of the stream, byte by byte: the header is
// short and every byte of it is checked.
class HeaderReader {
public:
    explicit HeaderReader(const tvxkit::Stream& stream) : stream_(stream) {}

    bool Read(Header& header) {
        stream_.Seek(0, tvxkit::kSeekStart);
        std::uint8_t magic[2];
        if (!stream_.ReadExactly(magic, 2) || magic[0] != 'P' || (magic[1] != '5' && magic[1] != '6')) return false;
        header.colour = magic[1] == '6';
        std::uint32_t maxValue = 0;
        if (!Next() || !Number(header.width) || !Number(header.height) || !Number(maxValue)) return false;
        // Exactly one white-space byte ends the header: the one after the
        // largest value.
        if (!IsSpace(last_) || maxValue != 255) return false;
        if (header.width == 0 || header.height == 0 || header.width > kLargestSide || header.height > kLargestSide)
            return false;
        header.dataOffset = stream_.Position();
        return true;
    }

private:
    // The next byte into last_.
    bool Next() {
        if (++read_ > 1024) return false;  // a header this long is no header
        return stream_.Read(&last_, 1) == 1;
    }

    // From the byte in last_: white space and comments, then a decimal
    // number; last_ is then the byte after the number.
    bool Number(std::uint32_t& value) {
        while (IsSpace(last_) || last_ == '#') {
            if (last_ == '#')
                while (last_ != '\n' && last_ != '\r')
                    if (!Next()) return false;
            if (!Next()) return false;
        }
        if (last_ < '0' || last_ > '9') return false;
        value = 0;
        while (last_ >= '0' && last_ <= '9') {
            value = value * 10 + static_cast<std::uint32_t>(last_ - '0');
            if (value > 0xFFFFFF || !Next()) return false;
        }
        return true;
    }

    const tvxkit::Stream& stream_;
    std::uint8_t last_ = 0;
    int read_ = 0;
};

const Header* KnownHeader(Instance& instance) {
    if (!instance.headerRead) {
        instance.headerRead = true;
        instance.headerGood = HeaderReader(instance.stream).Read(instance.header);
    }
    return instance.headerGood ? &instance.header : nullptr;
}

std::uint32_t PixelFormatOf(const Header& header) { return header.colour ? TVX_RGB24 : TVX_GRAY8; }

// Writes the header and the rows; the host already swapped red and blue of
// a colour page. One progress step per row.
std::int32_t Encode(const Instance& instance, bool colour, std::int32_t width, std::int32_t height,
                    const std::uint8_t* bits) {
    char text[48];
    const int length = std::snprintf(text, sizeof text, "P%c\n%d %d\n255\n", colour ? '6' : '5', width, height);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * (colour ? 3 : 1);
    const std::size_t stride =
        static_cast<std::size_t>(tvxkit::RowStride(colour ? TVX_RGB24 : TVX_GRAY8, static_cast<std::uint32_t>(width)));
    const tvxkit::Stream& stream = instance.stream;
    if (!stream.BeginSteps(static_cast<std::uint32_t>(height))) return TVX_FMT_FAILED_GENERIC;
    if (!stream.WriteExactly(text, static_cast<std::size_t>(length))) return TVX_FMT_FAILED_GENERIC;
    for (std::int32_t y = 0; y < height; ++y) {
        if (!stream.WriteExactly(bits + static_cast<std::size_t>(y) * stride, rowBytes)) return TVX_FMT_FAILED_GENERIC;
        if (!stream.StepDone(static_cast<std::uint32_t>(y + 1))) return TVX_FMT_FAILED_GENERIC;
    }
    stream.SetSize(stream.Position());
    stream.EndSteps(static_cast<std::uint32_t>(height));
    return 0;
}

}  // namespace

extern "C" {

TVX_PLUGIN_EXPORT void TVX_CALL fmt_SetHostFunctions(const TVX_HostFunctions* host) { tvxkit::PluginHost().Keep(host); }

TVX_PLUGIN_EXPORT uint32_t TVX_CALL fmt_GetVersion(void) { return 0x100; }

TVX_PLUGIN_EXPORT uint32_t TVX_CALL fmt_GetFormatsCount(void) { return 1; }

TVX_PLUGIN_EXPORT int32_t TVX_CALL fmt_GetFormatInfo(int32_t formatIndex, TVX_FormatInfo* info) {
    if (formatIndex != 0) return TVX_FMT_BAD_FORMAT;
    if (!info) return static_cast<int32_t>(sizeof(TVX_FormatInfo));
    *info = kFormat;
    return 0;
}

TVX_PLUGIN_EXPORT TVX_FormatInterface TVX_CALL fmt_CreateInterface(int32_t formatIndex, int32_t mode,
                                                                   const TVX_StreamFunctions* functions) {
    if (formatIndex != 0 || !functions) return nullptr;
    return tvxkit::ToHandle(new (std::nothrow) Instance(mode, *functions));
}

TVX_PLUGIN_EXPORT int32_t TVX_CALL fmt_DestroyInterface(TVX_FormatInterface handle) {
    Instance* instance = InstanceFrom(handle);
    if (!instance) return TVX_FMT_BAD_INTERFACE;
    instance->Retire();  // a stale handle is no longer taken for an instance
    delete instance;
    return 0;
}

TVX_PLUGIN_EXPORT void TVX_CALL fmt_SetFunctions(TVX_FormatInterface handle, const TVX_StreamFunctions* functions) {
    Instance* instance = InstanceFrom(handle);
    if (instance && functions) instance->stream.Lend(*functions);
}

TVX_PLUGIN_EXPORT int32_t TVX_CALL fmt_GetPagesCount(TVX_FormatInterface handle) {
    Instance* instance = InstanceFrom(handle);
    if (!instance) return TVX_FMT_BAD_INTERFACE;
    return instance->mode == kModeRead && KnownHeader(*instance) ? 1 : 0;
}

TVX_PLUGIN_EXPORT int32_t TVX_CALL fmt_GetPageInfo(TVX_FormatInterface handle, int32_t page, TVX_PageInfo* info) {
    Instance* instance = InstanceFrom(handle);
    if (!instance) return TVX_FMT_BAD_INTERFACE;
    if (page != 0) return TVX_FMT_BAD_PAGE;
    const Header* header = KnownHeader(*instance);
    if (!header) return TVX_FMT_BAD_DATA;
    if (info) *info = TVX_PageInfo{header->width, header->height, PixelFormatOf(*header)};
    return 0;
}

TVX_PLUGIN_EXPORT int32_t TVX_CALL fmt_DecodePage(TVX_FormatInterface handle, int32_t page, void* bits,
                                                  void* colourTable, uint32_t* colourCount, TVX_FieldList* fields,
                                                  uint32_t* flags) {
    if (flags) *flags = 0;
    Instance* instance = InstanceFrom(handle);
    if (!instance) return TVX_FMT_BAD_INTERFACE;
    if (page != 0) return TVX_FMT_BAD_PAGE;
    const Header* header = KnownHeader(*instance);
    if (!header || !bits) return TVX_FMT_BAD_DATA;
    const tvxkit::Stream& stream = instance->stream;
    const std::uint32_t format = PixelFormatOf(*header);
    const std::size_t stride = static_cast<std::size_t>(tvxkit::RowStride(format, header->width));
    const std::size_t rowBytes = static_cast<std::size_t>(header->width) * (header->colour ? 3 : 1);
    if (!stream.BeginSteps(header->height)) return TVX_FMT_FAILED_GENERIC;
    stream.Seek(header->dataOffset, tvxkit::kSeekStart);
    auto* rows = static_cast<std::uint8_t*>(bits);
    for (std::uint32_t y = 0; y < header->height; ++y) {
        if (!stream.ReadExactly(rows + y * stride, rowBytes)) return TVX_FMT_FAILED_GENERIC;
        if (!stream.StepDone(y + 1)) return TVX_FMT_FAILED_GENERIC;
    }
    if (header->colour) {
        if (colourCount) *colourCount = 0;
        if (flags) *flags = kSwapRedBlue;
    } else {
        // A grey map's colour table is the grey ramp.
        auto* table = static_cast<std::uint8_t*>(colourTable);
        if (table)
            for (int i = 0; i < 256; ++i) {
                table[4 * i] = table[4 * i + 1] = table[4 * i + 2] = static_cast<std::uint8_t>(i);
                table[4 * i + 3] = 0;
            }
        if (colourCount) *colourCount = 256;
    }
    tvxkit::SetIntegerField(fields, TVX_TAG_BPP, header->colour ? 24 : 8);
    stream.EndSteps(header->height);
    return 0;
}

TVX_PLUGIN_EXPORT int32_t TVX_CALL fmt_DecodeAllPages(TVX_FormatInterface handle, int32_t count, void**, void**,
                                                      uint32_t**, TVX_FieldList**, uint32_t* flags) {
    if (flags)
        for (int32_t i = 0; i < count; ++i) flags[i] = 0;
    return InstanceFrom(handle) ? TVX_FMT_NOT_SUPPORTED : TVX_FMT_BAD_INTERFACE;
}

TVX_PLUGIN_EXPORT int32_t TVX_CALL fmt_VerifySaveFMT(TVX_FormatInterface handle, TVX_FieldList* fields,
                                                     int32_t* pixelFormat, uint32_t* colourCount, uint32_t* flags) {
    if (flags) *flags = 0;
    if (!InstanceFrom(handle)) return TVX_FMT_BAD_INTERFACE;
    std::uint32_t bpp = 0;
    const bool colour = tvxkit::FindIntegerField(fields, TVX_TAG_BPP, bpp) && bpp == 24;
    if (pixelFormat) *pixelFormat = colour ? TVX_RGB24 : TVX_GRAY8;
    if (colourCount) *colourCount = colour ? 0 : 256;
    if (flags) *flags = colour ? kSwapRedBlue : 0;
    return 0;
}

TVX_PLUGIN_EXPORT int32_t TVX_CALL fmt_EncodePage(TVX_FormatInterface handle, TVX_FieldList* fields, int32_t width,
                                                  int32_t height, const void* bits, const void*, uint32_t, int32_t) {
    Instance* instance = InstanceFrom(handle);
    if (!instance) return TVX_FMT_BAD_INTERFACE;
    if (!bits || width <= 0 || height <= 0 || static_cast<std::uint32_t>(width) > kLargestSide ||
        static_cast<std::uint32_t>(height) > kLargestSide)
        return TVX_FMT_BAD_DATA;
    std::uint32_t bpp = 0;
    const bool colour = tvxkit::FindIntegerField(fields, TVX_TAG_BPP, bpp) && bpp == 24;
    return Encode(*instance, colour, width, height, static_cast<const std::uint8_t*>(bits));
}

TVX_PLUGIN_EXPORT int32_t TVX_CALL fmt_InsertEncodePage(TVX_FormatInterface handle, int32_t, TVX_FieldList*, int32_t,
                                                        int32_t, const void*, const void*, uint32_t) {
    return InstanceFrom(handle) ? TVX_FMT_NOT_SUPPORTED : TVX_FMT_BAD_INTERFACE;
}

TVX_PLUGIN_EXPORT int32_t TVX_CALL fmt_DeletePage(TVX_FormatInterface handle, int32_t) {
    return InstanceFrom(handle) ? TVX_FMT_NOT_SUPPORTED : TVX_FMT_BAD_INTERFACE;
}

TVX_PLUGIN_EXPORT int32_t TVX_CALL fmt_MovePage(TVX_FormatInterface handle, int32_t, int32_t) {
    return InstanceFrom(handle) ? TVX_FMT_NOT_SUPPORTED : TVX_FMT_BAD_INTERFACE;
}

}  // extern "C"

// Each export has exactly the type the plug-in contract gives it.
static_assert(std::is_same_v<decltype(&fmt_SetHostFunctions), TVX_fmt_SetHostFunctions>);
static_assert(std::is_same_v<decltype(&fmt_GetVersion), TVX_fmt_GetVersion>);
static_assert(std::is_same_v<decltype(&fmt_GetFormatsCount), TVX_fmt_GetFormatsCount>);
static_assert(std::is_same_v<decltype(&fmt_GetFormatInfo), TVX_fmt_GetFormatInfo>);
static_assert(std::is_same_v<decltype(&fmt_CreateInterface), TVX_fmt_CreateInterface>);
static_assert(std::is_same_v<decltype(&fmt_DestroyInterface), TVX_fmt_DestroyInterface>);
static_assert(std::is_same_v<decltype(&fmt_SetFunctions), TVX_fmt_SetFunctions>);
static_assert(std::is_same_v<decltype(&fmt_GetPagesCount), TVX_fmt_GetPagesCount>);
static_assert(std::is_same_v<decltype(&fmt_GetPageInfo), TVX_fmt_GetPageInfo>);
static_assert(std::is_same_v<decltype(&fmt_DecodePage), TVX_fmt_DecodePage>);
static_assert(std::is_same_v<decltype(&fmt_DecodeAllPages), TVX_fmt_DecodeAllPages>);
static_assert(std::is_same_v<decltype(&fmt_VerifySaveFMT), TVX_fmt_VerifySaveFMT>);
static_assert(std::is_same_v<decltype(&fmt_EncodePage), TVX_fmt_EncodePage>);
static_assert(std::is_same_v<decltype(&fmt_InsertEncodePage), TVX_fmt_InsertEncodePage>);
static_assert(std::is_same_v<decltype(&fmt_DeletePage), TVX_fmt_DeletePage>);
static_assert(std::is_same_v<decltype(&fmt_MovePage), TVX_fmt_MovePage>);
