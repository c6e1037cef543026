/*
 * Builds plug-in records, either from a module file or from a set of function addresses, and takes
 * them down again. Both ways end in ReadFormats, which asks the plug-in for its formats and stores
 * copies in the record's growing array. A record is handed out only when all fifteen functions are
 * present and the formats were read; otherwise it is destroyed and the caller gets null.
 */
#include "formats/plugins/format_plugin.h"

#include <cstring>

#include "formats/plugins/plugin_host_functions.h"
#include "platform/platform.h"

namespace tvx {

// Frees the format array only. The module is released by UnloadPlugin, so deleting a record
// directly leaves its module loaded.
FormatPlugin::~FormatPlugin() { MemFree(formats); }

// Grows the array by a fixed step, 4 when none is set: at capacity 4, the fifth record raises it
// to 8. The count and the stored records are unchanged on failure.
ResultCode FormatPlugin::AppendFormat(const FormatInfo& info) {
    if (formatCount == formatCapacity) {
        std::int32_t step = formatGrowthStep > 0 ? formatGrowthStep : 4;
        // Keeps the new size in bytes within a signed 32-bit number; subtracting the step on the
        // right avoids overflow in the test itself.
        if (formatCapacity > INT32_MAX / static_cast<std::int32_t>(sizeof(FormatInfo)) - step) return OutOfMemory;
        std::int32_t wanted = formatCapacity + step;
        std::size_t bytes = static_cast<std::size_t>(wanted) * sizeof(FormatInfo);
        if (!formats || !MemResizeInPlace(formats, bytes)) {
            // The result goes into its own variable first, so a failed resize does not lose the
            // pointer to the records already held.
            auto* grown = static_cast<FormatInfo*>(MemResize(formats, bytes));
            if (!grown) return OutOfMemory;
            formats = grown;
        }
        formatCapacity = wanted;
    }
    formats[formatCount++] = info;
    return kOk;
}

namespace {

// Asks the plug-in for its formats and keeps a copy of each record. False
// when it serves none, claims implausibly many, or memory runs out.
bool ReadFormats(FormatPlugin& plugin) {
    std::uint32_t count = plugin.GetFormatsCount();
    // The limit also bounds the loop, whose length the plug-in would otherwise decide.
    if (count == 0 || count > kMaxFormatsPerPlugin) return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        // Room to spare, so that a plug-in writing a longer record of a later
        // interface version cannot reach past it; the answer is not looked at.
        union {
            FormatInfo info;
            std::uint8_t room[128];
        } record;
        // Fields the plug-in leaves unwritten read as 0 rather than as stack contents.
        std::memset(&record, 0, sizeof record);
        plugin.GetFormatInfo(static_cast<std::int32_t>(i), &record.info);
        // Copies made so far stay in the record; both callers destroy it on false.
        if (plugin.AppendFormat(record.info) != kOk) return false;
    }
    return true;
}

bool HasAllFunctions(const FormatPlugin& p) {
    return p.GetVersion && p.GetFormatsCount && p.GetFormatInfo && p.CreateInterface && p.DestroyInterface &&
           p.GetPagesCount && p.GetPageInfo && p.DecodePage && p.DecodeAllPages && p.VerifySaveFMT &&
           p.EncodePage && p.InsertEncodePage && p.DeletePage && p.MovePage && p.SetFunctions;
}

// The pointer type is deduced from the field passed in, so name and field must be paired correctly
// by the caller: the cast accepts any symbol.
template <typename F>
bool Resolve(void* module, const char* name, F& function) {
    function = reinterpret_cast<F>(platform::DynamicLibrarySymbol(module, name));
    return function != nullptr;
}

}  // namespace

FormatPlugin* LoadPluginFile(const char* path) {
    auto* plugin = new FormatPlugin();
    if (!plugin) return nullptr;
    plugin->module = platform::LoadDynamicLibrary(path);
    if (!plugin->module) {
        delete plugin;
        return nullptr;
    }
    // Set only once a module is really loaded; from here on failures must go through UnloadPlugin.
    plugin->releaseModule = true;
    void* module = plugin->module;
    // Lookup stops at the first missing name, leaving the later fields unresolved, so nothing may
    // be called unless complete is true.
    bool complete = Resolve(module, "fmt_GetVersion", plugin->GetVersion) &&
                    Resolve(module, "fmt_GetFormatsCount", plugin->GetFormatsCount) &&
                    Resolve(module, "fmt_GetFormatInfo", plugin->GetFormatInfo) &&
                    Resolve(module, "fmt_CreateInterface", plugin->CreateInterface) &&
                    Resolve(module, "fmt_DestroyInterface", plugin->DestroyInterface) &&
                    Resolve(module, "fmt_GetPagesCount", plugin->GetPagesCount) &&
                    Resolve(module, "fmt_GetPageInfo", plugin->GetPageInfo) &&
                    Resolve(module, "fmt_DecodePage", plugin->DecodePage) &&
                    Resolve(module, "fmt_DecodeAllPages", plugin->DecodeAllPages) &&
                    Resolve(module, "fmt_VerifySaveFMT", plugin->VerifySaveFMT) &&
                    Resolve(module, "fmt_EncodePage", plugin->EncodePage) &&
                    Resolve(module, "fmt_InsertEncodePage", plugin->InsertEncodePage) &&
                    Resolve(module, "fmt_DeletePage", plugin->DeletePage) &&
                    Resolve(module, "fmt_MovePage", plugin->MovePage) &&
                    Resolve(module, "fmt_SetFunctions", plugin->SetFunctions);
    if (complete) {
        TVX_fmt_SetHostFunctions lend = nullptr;
        // This export is optional and its absence does not refuse the plug-in. It comes before
        // ReadFormats so that the plug-in has the host functions when it is first asked for
        // formats.
        if (Resolve(module, "fmt_SetHostFunctions", lend)) lend(&PluginHostFunctions());
        complete = ReadFormats(*plugin);
    }
    if (!complete) {
        UnloadPlugin(plugin);
        return nullptr;
    }
    return plugin;
}

// Copies the function pointers one by one and not the whole record: the format array belongs to
// its record, and a shared pointer would be freed twice.
FormatPlugin* RegisterPluginFunctions(const FormatPlugin& functions) {
    auto* plugin = new FormatPlugin();
    if (!plugin) return nullptr;
    plugin->GetVersion = functions.GetVersion;
    plugin->GetFormatsCount = functions.GetFormatsCount;
    plugin->GetFormatInfo = functions.GetFormatInfo;
    plugin->CreateInterface = functions.CreateInterface;
    plugin->DestroyInterface = functions.DestroyInterface;
    plugin->GetPagesCount = functions.GetPagesCount;
    plugin->GetPageInfo = functions.GetPageInfo;
    plugin->DecodePage = functions.DecodePage;
    plugin->DecodeAllPages = functions.DecodeAllPages;
    plugin->VerifySaveFMT = functions.VerifySaveFMT;
    plugin->EncodePage = functions.EncodePage;
    plugin->InsertEncodePage = functions.InsertEncodePage;
    plugin->DeletePage = functions.DeletePage;
    plugin->MovePage = functions.MovePage;
    plugin->SetFunctions = functions.SetFunctions;
    // The order matters, since ReadFormats calls through the pointers without testing them.
    if (!HasAllFunctions(*plugin) || !ReadFormats(*plugin)) {
        delete plugin;
        return nullptr;
    }
    return plugin;
}

// Once the module is freed its function addresses are dead, so every interface created from the
// plug-in must be destroyed before this call.
void UnloadPlugin(FormatPlugin* plugin) {
    if (!plugin) return;
    if (plugin->releaseModule) platform::FreeDynamicLibrary(plugin->module);
    delete plugin;
}

// The list holds untyped pointers and does not unload what they point to, so each record is
// unloaded before the list is cleared.
void UnloadPlugins(PointerList& plugins) {
    for (std::int32_t i = 0; i < plugins.Count(); ++i) UnloadPlugin(static_cast<FormatPlugin*>(plugins.At(i)));
    plugins.Clear();
}

}  // namespace tvx
