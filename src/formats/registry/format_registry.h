// The format registry: the formats of all loaded plug-ins numbered from 0 in
// the order of the plug-in list and, within a plug-in, of its format
// indexes. It is fixed after loading.
#pragma once

#include <cstdint>

#include "formats/plugins/plugin_contract.h"
#include "frame/pointer_list.h"

namespace tvx {

struct FormatPlugin;

struct RegistryFormat {
    FormatPlugin* plugin = nullptr;
    std::int32_t formatIndex = -1;  // within the plug-in
    const FormatInfo* info = nullptr;
};

std::int32_t RegistryFormatCount(const PointerList& plugins);
// The format with a registry index; false for an index outside the registry.
bool FindRegistryFormat(const PointerList& plugins, std::int32_t index, RegistryFormat* found);
// The first format in registry order whose id is `id`.
bool FindFormatById(const PointerList& plugins, std::uint32_t id, RegistryFormat* found);

// A format's name or extensions for the host: with no buffer or a size below
// 2 the room needed (length + 1); otherwise as much as fits, with a
// terminating zero, and the bytes written. A null text counts as empty.
std::int32_t CopyFormatText(const char* text, char* buffer, std::int32_t bufferSize);

// The double-zero-terminated filter strings of the system file dialogs: the
// bytes written, the room to reserve for a null buffer or a size below 2, or
// Failed when not even the final zero fits.
ResultCode BuildOpenFilter(const PointerList& plugins, char* buffer, std::int32_t bufferSize);
ResultCode BuildSaveFilter(const PointerList& plugins, char* buffer, std::int32_t bufferSize);

}  // namespace tvx
