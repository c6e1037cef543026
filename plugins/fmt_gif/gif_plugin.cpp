// The GIF plug-in's format record and the instance functions that are the
// same for reading, writing and editing.
#include <new>

#include "gif_internal.h"
#include "gif_plugin.h"

namespace tvx_gif {

namespace {

// "GIF87a" and "GIF89a"; "?" is any byte.
const char kSignature[] = "GIF8?a";

const TVX_FormatInfo kFormat = {
    sizeof(TVX_FormatInfo), kFormatId, "GIF Files", "*.gif", 0, 6, -1, kSignature,
    TVX_FMT_CAN_OPEN | TVX_FMT_CAN_SAVE | TVX_FMT_EDITS_PAGES,
};

// Screens of more than kLargeScreen pixels must come from a file at least
// 1/kLargestRatio of their size: a small file cannot make the host commit
// a huge page it could never cover.
constexpr std::uint64_t kLargeScreen = 4u << 20;
constexpr std::uint64_t kLargestRatio = 4096;

}  // namespace

void TVX_CALL SetHostFunctions(const TVX_HostFunctions* host) { tvxkit::PluginHost().Keep(host); }

std::uint32_t TVX_CALL GetVersion() { return 0x100; }

std::uint32_t TVX_CALL GetFormatsCount() { return 1; }

std::int32_t TVX_CALL GetFormatInfo(std::int32_t index, TVX_FormatInfo* info) {
    if (index != 0) return TVX_FMT_BAD_FORMAT;
    if (!info) return static_cast<std::int32_t>(sizeof(TVX_FormatInfo));
    *info = kFormat;
    return 0;
}

TVX_FormatInterface TVX_CALL CreateInterface(std::int32_t index, std::int32_t mode,
                                             const TVX_StreamFunctions* functions) {
    if (index != 0 || !functions) return nullptr;
    Instance* instance = new (std::nothrow) Instance(mode, *functions);
    return instance ? tvxkit::ToHandle(instance) : nullptr;
}

std::int32_t TVX_CALL DestroyInterface(TVX_FormatInterface handle) {
    Instance* instance = InstanceFrom(handle);
    if (!instance) return TVX_FMT_BAD_INTERFACE;
    instance->Retire();
    delete instance;
    return 0;
}

void TVX_CALL SetFunctions(TVX_FormatInterface handle, const TVX_StreamFunctions* functions) {
    Instance* instance = InstanceFrom(handle);
    if (instance && functions) instance->stream.Lend(*functions);
}

std::int32_t TVX_CALL DecodeAllPages(TVX_FormatInterface handle, std::int32_t count, void**, void**,
                                     std::uint32_t**, TVX_FieldList**, std::uint32_t* flags) {
    for (std::int32_t i = 0; flags && i < count; ++i) flags[i] = 0;
    return InstanceFrom(handle) ? TVX_FMT_NOT_SUPPORTED : TVX_FMT_BAD_INTERFACE;
}

std::int32_t ReadStructure(Instance& instance) {
    if (instance.structureKnown) return instance.structureResult;
    return Guarded([&] {
        std::int32_t result = 0;
        if (!ReadGifStructure(instance.stream, instance.gif) || instance.gif.frames.empty()) {
            result = TVX_FMT_BAD_DATA;
        } else {
            PageSizeOf(instance.gif, instance.pageWidth, instance.pageHeight);
            const std::uint64_t pixels = static_cast<std::uint64_t>(instance.pageWidth) * instance.pageHeight;
            if (pixels == 0 || pixels > kLargestScreen ||
                (pixels > kLargeScreen && pixels / kLargestRatio > instance.gif.length))
                result = TVX_FMT_BAD_DATA;
        }
        instance.drawn = -1;
        instance.structureResult = result;
        instance.structureKnown = true;
        return result;
    });
}

}  // namespace tvx_gif
