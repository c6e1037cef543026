/*
 * Collects the addresses of the library's own exported plug-in functions in one record, so that
 * they can be registered without loading a module. The functions are declared here from the
 * plug-in contract's pointer types and bound by the linker. The record carries function pointers
 * only; the format list is read when a caller registers it.
 */
#include "formats/plugins/builtin_plugin.h"

#include <type_traits>

// The definitions are exported from the library's module, so the references
// here must not narrow their visibility.
#if defined(_WIN32)
#define TVX_BUILTIN_EXPORT
#else
// Under a build that hides symbols by default, a plain declaration would count as hidden and could
// take the definition out of the exports.
#define TVX_BUILTIN_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {
// Removing the pointer from the contract's type leaves the function type itself, so each
// declaration follows the contract's signature and its address fits the record without a cast.
TVX_BUILTIN_EXPORT std::remove_pointer_t<TVX_fmt_GetVersion> fmt_GetVersion;
TVX_BUILTIN_EXPORT std::remove_pointer_t<TVX_fmt_GetFormatsCount> fmt_GetFormatsCount;
TVX_BUILTIN_EXPORT std::remove_pointer_t<TVX_fmt_GetFormatInfo> fmt_GetFormatInfo;
TVX_BUILTIN_EXPORT std::remove_pointer_t<TVX_fmt_CreateInterface> fmt_CreateInterface;
TVX_BUILTIN_EXPORT std::remove_pointer_t<TVX_fmt_DestroyInterface> fmt_DestroyInterface;
TVX_BUILTIN_EXPORT std::remove_pointer_t<TVX_fmt_GetPagesCount> fmt_GetPagesCount;
TVX_BUILTIN_EXPORT std::remove_pointer_t<TVX_fmt_GetPageInfo> fmt_GetPageInfo;
TVX_BUILTIN_EXPORT std::remove_pointer_t<TVX_fmt_DecodePage> fmt_DecodePage;
TVX_BUILTIN_EXPORT std::remove_pointer_t<TVX_fmt_DecodeAllPages> fmt_DecodeAllPages;
TVX_BUILTIN_EXPORT std::remove_pointer_t<TVX_fmt_VerifySaveFMT> fmt_VerifySaveFMT;
TVX_BUILTIN_EXPORT std::remove_pointer_t<TVX_fmt_EncodePage> fmt_EncodePage;
TVX_BUILTIN_EXPORT std::remove_pointer_t<TVX_fmt_InsertEncodePage> fmt_InsertEncodePage;
TVX_BUILTIN_EXPORT std::remove_pointer_t<TVX_fmt_DeletePage> fmt_DeletePage;
TVX_BUILTIN_EXPORT std::remove_pointer_t<TVX_fmt_MovePage> fmt_MovePage;
TVX_BUILTIN_EXPORT std::remove_pointer_t<TVX_fmt_SetFunctions> fmt_SetFunctions;
}

namespace tvx {

// One static record serves all callers. Each call stores the same addresses again, so a reference
// obtained earlier stays valid and unchanged.
const FormatPlugin& BuiltInPluginFunctions() {
    static FormatPlugin functions;
    // A function without a definition shows up as a link error here, not as a null pointer at run
    // time.
    functions.GetVersion = &fmt_GetVersion;
    functions.GetFormatsCount = &fmt_GetFormatsCount;
    functions.GetFormatInfo = &fmt_GetFormatInfo;
    functions.CreateInterface = &fmt_CreateInterface;
    functions.DestroyInterface = &fmt_DestroyInterface;
    functions.GetPagesCount = &fmt_GetPagesCount;
    functions.GetPageInfo = &fmt_GetPageInfo;
    functions.DecodePage = &fmt_DecodePage;
    functions.DecodeAllPages = &fmt_DecodeAllPages;
    functions.VerifySaveFMT = &fmt_VerifySaveFMT;
    functions.EncodePage = &fmt_EncodePage;
    functions.InsertEncodePage = &fmt_InsertEncodePage;
    functions.DeletePage = &fmt_DeletePage;
    functions.MovePage = &fmt_MovePage;
    functions.SetFunctions = &fmt_SetFunctions;
    return functions;
}

}  // namespace tvx
