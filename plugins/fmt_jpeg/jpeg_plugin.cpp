// The JPEG plug-in's format record and the instance functions that are the
// same for reading and writing.
#include <new>

#include "jpeg_internal.h"
#include "jpeg_plugin.h"

namespace tvx_jpeg {

namespace {

// Start of image, then the next marker's 0xFF. 0xFF and 0xD8 are no
// special characters of the signature language.
const char kSignature[] = "\xFF\xD8\xFF";

// GetFormatInfo hands out a plain copy of this record, so the strings it refers to must have
// static storage.
const TVX_FormatInfo kFormat = {
    sizeof(TVX_FormatInfo), kFormatId, "JPEG Files", "*.jpg;*.jpeg;*.jfif", 0, 3, 3, kSignature,
    TVX_FMT_CAN_OPEN | TVX_FMT_CAN_SAVE,
};

}  // namespace

void TVX_CALL SetHostFunctions(const TVX_HostFunctions* host) { tvxkit::PluginHost().Keep(host); }

std::uint32_t TVX_CALL GetVersion() { return 0x100; }

std::uint32_t TVX_CALL GetFormatsCount() { return 1; }

// The index is checked before the pointer, so a bad index fails even when only the size is asked
// for.
std::int32_t TVX_CALL GetFormatInfo(std::int32_t index, TVX_FormatInfo* info) {
    if (index != 0) return TVX_FMT_BAD_FORMAT;
    // A null `info` with index 0 is a size query, answered with a byte count instead of 0.
    if (!info) return static_cast<std::int32_t>(sizeof(TVX_FormatInfo));
    *info = kFormat;
    return 0;
}

// Every failure comes back as null. The caller owns the handle until DestroyInterface; `mode` is
// stored unchecked.
TVX_FormatInterface TVX_CALL CreateInterface(std::int32_t index, std::int32_t mode,
                                             const TVX_StreamFunctions* functions) {
    if (index != 0 || !functions) return nullptr;
    // The nothrow form turns exhausted memory into a null handle instead of an exception crossing
    // into the host.
    Instance* instance = new (std::nothrow) Instance(mode, *functions);
    return instance ? tvxkit::ToHandle(instance) : nullptr;
}

std::int32_t TVX_CALL DestroyInterface(TVX_FormatInterface handle) {
    Instance* instance = InstanceFrom(handle);
    if (!instance) return TVX_FMT_BAD_INTERFACE;
    // Must precede the delete, as it works on the live object.
    instance->Retire();
    delete instance;
    return 0;
}

// Swaps only the stream functions. A header already read stays cached, and DecodePage refuses a
// file whose size, components or colour space differ from it.
void TVX_CALL SetFunctions(TVX_FormatInterface handle, const TVX_StreamFunctions* functions) {
    Instance* instance = InstanceFrom(handle);
    if (instance && functions) instance->stream.Lend(*functions);
}

std::int32_t TVX_CALL DecodeAllPages(TVX_FormatInterface handle, std::int32_t count, void**, void**,
                                     std::uint32_t**, TVX_FieldList**, std::uint32_t* flags) {
    // Cleared before the handle check, so a bad handle leaves zeros too; a null array or a count
    // of 0 skips the loop.
    for (std::int32_t i = 0; flags && i < count; ++i) flags[i] = 0;
    return InstanceFrom(handle) ? TVX_FMT_NOT_SUPPORTED : TVX_FMT_BAD_INTERFACE;
}

std::int32_t TVX_CALL InsertEncodePage(TVX_FormatInterface handle, std::int32_t, TVX_FieldList*, std::int32_t,
                                       std::int32_t, const void*, const void*, std::uint32_t) {
    return InstanceFrom(handle) ? TVX_FMT_NOT_SUPPORTED : TVX_FMT_BAD_INTERFACE;
}

// The page number is not looked at: even page 0 gives TVX_FMT_NOT_SUPPORTED.
std::int32_t TVX_CALL DeletePage(TVX_FormatInterface handle, std::int32_t) {
    return InstanceFrom(handle) ? TVX_FMT_NOT_SUPPORTED : TVX_FMT_BAD_INTERFACE;
}

std::int32_t TVX_CALL MovePage(TVX_FormatInterface handle, std::int32_t, std::int32_t) {
    return InstanceFrom(handle) ? TVX_FMT_NOT_SUPPORTED : TVX_FMT_BAD_INTERFACE;
}

}  // namespace tvx_jpeg
