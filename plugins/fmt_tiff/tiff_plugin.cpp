// The TIFF plug-in's format record and the instance functions that are the
// same for reading, writing and editing.
#include <new>

#include "tiff_internal.h"
#include "tiff_plugin.h"

namespace tvx_tiff {

namespace {

// "II*\0", "MM\0*" and the BigTIFF forms "II+\0", "MM\0+"; the "*" is
// escaped, the NUL bytes are ordinary bytes of a signature of given length.
const char kSignature[] = "II\\*\0,MM\0\\*,II+\0,MM\0+";

const TVX_FormatInfo kFormat = {
    sizeof(TVX_FormatInfo),
    kFormatId,
    "TIFF Files",
    "*.tif;*.tiff",
    0,
    4,
    static_cast<std::int32_t>(sizeof kSignature - 1),
    kSignature,
    TVX_FMT_CAN_OPEN | TVX_FMT_CAN_SAVE | TVX_FMT_EDITS_PAGES,
};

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
    // libtiff's client file reads through the instance's stream, so it
    // follows the new entries too.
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
        instance.tiff.Close();
        instance.currentPage = -1;
        instance.file.reset(new HostFile(instance.stream));
        FileSource source(*instance.file);
        std::int32_t result = 0;
        if (!ReadFileHeader(source, instance.header)) {
            result = TVX_FMT_BAD_DATA;
        } else {
            instance.pages = ReadChain(source, instance.header);
            if (instance.pages.empty()) result = TVX_FMT_BAD_DATA;
        }
        instance.shapes.assign(instance.pages.size(), PageShape{});
        instance.shapeKnown.assign(instance.pages.size(), false);
        instance.structureResult = result;
        instance.structureKnown = true;
        return result;
    });
}

}  // namespace tvx_tiff
