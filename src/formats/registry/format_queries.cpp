// TVX_GetSupportedFormatsCount, TVX_GetFormatID, TVX_GetFormatFlags,
// TVX_GetFormatName, TVX_GetFormatExtentions: the registry's formats, by
// index; an index outside the registry answers -1.
#include "formats/registry/format_registry.h"
#include "frame/image_library.h"

namespace tvx {

ResultCode ImageLibrary::GetSupportedFormatsCount() { return RegistryFormatCount(plugins); }

ResultCode ImageLibrary::GetFormatID(std::int32_t index) {
    RegistryFormat format;
    // The info pointer is null until a lookup succeeds, so it is read only on the found branch.
    return FindRegistryFormat(plugins, index, &format) ? static_cast<ResultCode>(format.info->id) : -1;
}

ResultCode ImageLibrary::GetFormatFlags(std::int32_t index) {
    RegistryFormat format;
    // The flags are the same capability bits that the dialog filters test, handed over as a signed
    // value.
    return FindRegistryFormat(plugins, index, &format) ? static_cast<ResultCode>(format.info->flags) : -1;
}

ResultCode ImageLibrary::GetFormatName(std::int32_t index, char* buffer, std::int32_t bufferSize) {
    RegistryFormat format;
    // Returning here leaves the host's buffer untouched for a bad index.
    if (!FindRegistryFormat(plugins, index, &format)) return -1;
    return CopyFormatText(format.info->name, buffer, bufferSize);
}

ResultCode ImageLibrary::GetFormatExtentions(std::int32_t index, char* buffer, std::int32_t bufferSize) {
    RegistryFormat format;
    if (!FindRegistryFormat(plugins, index, &format)) return -1;
    // The extensions follow the same size query and truncation rules as the name, so a host can
    // ask for the room first and then call again with a buffer.
    return CopyFormatText(format.info->extensions, buffer, bufferSize);
}

}  // namespace tvx
