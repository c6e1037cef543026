// One loaded format plug-in: its module, its fifteen functions and copies of
// the records of the formats it serves.
#pragma once

#include <cstdint>

#include "frame/allocator.h"
#include "frame/pointer_list.h"
#include "formats/plugins/plugin_contract.h"

namespace tvx {

struct FormatPlugin : Allocated {
    FormatPlugin() = default;
    ~FormatPlugin();
    FormatPlugin(const FormatPlugin&) = delete;
    FormatPlugin& operator=(const FormatPlugin&) = delete;

    // The i-th format of this plug-in (0 <= i < formatCount).
    const FormatInfo& Format(std::int32_t index) const { return formats[index]; }
    // Appends a copy of the record, growing the array by whole growth steps;
    // OutOfMemory leaves the array as it was.
    ResultCode AppendFormat(const FormatInfo& info);

    void* module = nullptr;
    TVX_fmt_GetVersion GetVersion = nullptr;
    TVX_fmt_GetFormatsCount GetFormatsCount = nullptr;
    TVX_fmt_GetFormatInfo GetFormatInfo = nullptr;
    TVX_fmt_CreateInterface CreateInterface = nullptr;
    TVX_fmt_DestroyInterface DestroyInterface = nullptr;
    TVX_fmt_GetPagesCount GetPagesCount = nullptr;
    TVX_fmt_GetPageInfo GetPageInfo = nullptr;
    TVX_fmt_DecodePage DecodePage = nullptr;
    TVX_fmt_DecodeAllPages DecodeAllPages = nullptr;
    TVX_fmt_VerifySaveFMT VerifySaveFMT = nullptr;
    TVX_fmt_EncodePage EncodePage = nullptr;
    TVX_fmt_InsertEncodePage InsertEncodePage = nullptr;
    TVX_fmt_DeletePage DeletePage = nullptr;
    TVX_fmt_MovePage MovePage = nullptr;
    TVX_fmt_SetFunctions SetFunctions = nullptr;
    FormatInfo* formats = nullptr;
    std::int32_t formatCapacity = 0;
    std::int32_t formatCount = 0;
    std::int32_t formatGrowthStep = 4;
    // False for the library's own module, whose reference is not ours.
    bool releaseModule = false;
};

// A plug-in claiming more formats than this is left out.
constexpr std::uint32_t kMaxFormatsPerPlugin = 4096;

// Loads a plug-in file: all fifteen exports must be present and it must
// serve at least one format. Returns the new record, or null (the module is
// then unloaded again).
FormatPlugin* LoadPluginFile(const char* path);
// A record for the fifteen functions of a plug-in already in memory (the
// library's own BMP functions when there is no module file to load).
FormatPlugin* RegisterPluginFunctions(const FormatPlugin& functions);
// Releases the module (when the record owns it) and frees the record.
void UnloadPlugin(FormatPlugin* plugin);
// Unloads every plug-in of the list, from the first to the last, and empties it.
void UnloadPlugins(PointerList& plugins);

}  // namespace tvx
