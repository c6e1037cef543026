// tvx_plugin_exports.h - the sixteen fmt_ exports of a plug-in module whose
// format code lives in a namespace: each export calls the function of the
// same name without "fmt_" there. The format code itself then exports
// nothing, so it can also be linked into programs that hold the library's
// own fmt_ functions (benchmarks, fuzz targets; tvx_add_format_plugin's
// EXPORTS). Use once, in the module's exports file, after the declarations:
//
//     TVX_PLUGIN_DEFINE_EXPORTS(tvx_png);
#pragma once

#include <type_traits>

#include "tvx_plugin_kit.h"

// Expands into C-linkage functions that pass their arguments unchanged to the function of the same
// name in the given namespace and hand back its result, so they keep no state and make no checks
// of their own. The assertions after them compare the type of each export with its TVX_fmt_
// function type, and a wrong parameter or return type stops the build. They look at the exports
// only: a namespace function whose parameters merely convert from the export's would still
// compile. A new export therefore needs both a forwarder and an assertion. The last assertion has
// no semicolon, because the line that uses the macro supplies it.
#define TVX_PLUGIN_DEFINE_EXPORTS(ns)                                                                                \
    extern "C" {                                                                                                     \
    TVX_PLUGIN_EXPORT void TVX_CALL fmt_SetHostFunctions(const TVX_HostFunctions* host) { ns::SetHostFunctions(host); } \
    TVX_PLUGIN_EXPORT uint32_t TVX_CALL fmt_GetVersion(void) { return ns::GetVersion(); }                           \
    TVX_PLUGIN_EXPORT uint32_t TVX_CALL fmt_GetFormatsCount(void) { return ns::GetFormatsCount(); }                 \
    TVX_PLUGIN_EXPORT int32_t TVX_CALL fmt_GetFormatInfo(int32_t index, TVX_FormatInfo* info) {                     \
        return ns::GetFormatInfo(index, info);                                                                       \
    }                                                                                                                \
    TVX_PLUGIN_EXPORT TVX_FormatInterface TVX_CALL fmt_CreateInterface(int32_t index, int32_t mode,                 \
                                                                     const TVX_StreamFunctions* functions) {        \
        return ns::CreateInterface(index, mode, functions);                                                          \
    }                                                                                                                \
    TVX_PLUGIN_EXPORT int32_t TVX_CALL fmt_DestroyInterface(TVX_FormatInterface instance) {                         \
        return ns::DestroyInterface(instance);                                                                       \
    }                                                                                                                \
    TVX_PLUGIN_EXPORT void TVX_CALL fmt_SetFunctions(TVX_FormatInterface instance,                                  \
                                                   const TVX_StreamFunctions* functions) {                          \
        ns::SetFunctions(instance, functions);                                                                       \
    }                                                                                                                \
    TVX_PLUGIN_EXPORT int32_t TVX_CALL fmt_GetPagesCount(TVX_FormatInterface instance) {                            \
        return ns::GetPagesCount(instance);                                                                          \
    }                                                                                                                \
    TVX_PLUGIN_EXPORT int32_t TVX_CALL fmt_GetPageInfo(TVX_FormatInterface instance, int32_t page,                  \
                                                     TVX_PageInfo* info) {                                          \
        return ns::GetPageInfo(instance, page, info);                                                                \
    }                                                                                                                \
    TVX_PLUGIN_EXPORT int32_t TVX_CALL fmt_DecodePage(TVX_FormatInterface instance, int32_t page, void* bits,       \
                                                    void* colourTable, uint32_t* colourCount,                       \
                                                    TVX_FieldList* fields, uint32_t* flags) {                       \
        return ns::DecodePage(instance, page, bits, colourTable, colourCount, fields, flags);                        \
    }                                                                                                                \
    TVX_PLUGIN_EXPORT int32_t TVX_CALL fmt_DecodeAllPages(TVX_FormatInterface instance, int32_t count, void** bits, \
                                                        void** colourTables, uint32_t** colourCounts,               \
                                                        TVX_FieldList** fields, uint32_t* flags) {                  \
        return ns::DecodeAllPages(instance, count, bits, colourTables, colourCounts, fields, flags);                 \
    }                                                                                                                \
    TVX_PLUGIN_EXPORT int32_t TVX_CALL fmt_VerifySaveFMT(TVX_FormatInterface instance, TVX_FieldList* fields,       \
                                                       int32_t* pixelFormat, uint32_t* colourCount,                 \
                                                       uint32_t* flags) {                                           \
        return ns::VerifySaveFMT(instance, fields, pixelFormat, colourCount, flags);                                 \
    }                                                                                                                \
    TVX_PLUGIN_EXPORT int32_t TVX_CALL fmt_EncodePage(TVX_FormatInterface instance, TVX_FieldList* fields,          \
                                                    int32_t width, int32_t height, const void* bits,               \
                                                    const void* colourTable, uint32_t colourCount, int32_t mode) { \
        return ns::EncodePage(instance, fields, width, height, bits, colourTable, colourCount, mode);                \
    }                                                                                                                \
    TVX_PLUGIN_EXPORT int32_t TVX_CALL fmt_InsertEncodePage(TVX_FormatInterface instance, int32_t position,         \
                                                          TVX_FieldList* fields, int32_t width, int32_t height,     \
                                                          const void* bits, const void* colourTable,                \
                                                          uint32_t colourCount) {                                   \
        return ns::InsertEncodePage(instance, position, fields, width, height, bits, colourTable, colourCount);      \
    }                                                                                                                \
    TVX_PLUGIN_EXPORT int32_t TVX_CALL fmt_DeletePage(TVX_FormatInterface instance, int32_t page) {                 \
        return ns::DeletePage(instance, page);                                                                       \
    }                                                                                                                \
    TVX_PLUGIN_EXPORT int32_t TVX_CALL fmt_MovePage(TVX_FormatInterface instance, int32_t from, int32_t to) {       \
        return ns::MovePage(instance, from, to);                                                                     \
    }                                                                                                                \
    }                                                                                                                \
    static_assert(std::is_same_v<decltype(&fmt_SetHostFunctions), TVX_fmt_SetHostFunctions>);                        \
    static_assert(std::is_same_v<decltype(&fmt_GetVersion), TVX_fmt_GetVersion>);                                    \
    static_assert(std::is_same_v<decltype(&fmt_GetFormatsCount), TVX_fmt_GetFormatsCount>);                          \
    static_assert(std::is_same_v<decltype(&fmt_GetFormatInfo), TVX_fmt_GetFormatInfo>);                              \
    static_assert(std::is_same_v<decltype(&fmt_CreateInterface), TVX_fmt_CreateInterface>);                          \
    static_assert(std::is_same_v<decltype(&fmt_DestroyInterface), TVX_fmt_DestroyInterface>);                        \
    static_assert(std::is_same_v<decltype(&fmt_SetFunctions), TVX_fmt_SetFunctions>);                                \
    static_assert(std::is_same_v<decltype(&fmt_GetPagesCount), TVX_fmt_GetPagesCount>);                              \
    static_assert(std::is_same_v<decltype(&fmt_GetPageInfo), TVX_fmt_GetPageInfo>);                                  \
    static_assert(std::is_same_v<decltype(&fmt_DecodePage), TVX_fmt_DecodePage>);                                    \
    static_assert(std::is_same_v<decltype(&fmt_DecodeAllPages), TVX_fmt_DecodeAllPages>);                            \
    static_assert(std::is_same_v<decltype(&fmt_VerifySaveFMT), TVX_fmt_VerifySaveFMT>);                              \
    static_assert(std::is_same_v<decltype(&fmt_EncodePage), TVX_fmt_EncodePage>);                                    \
    static_assert(std::is_same_v<decltype(&fmt_InsertEncodePage), TVX_fmt_InsertEncodePage>);                        \
    static_assert(std::is_same_v<decltype(&fmt_DeletePage), TVX_fmt_DeletePage>);                                    \
    static_assert(std::is_same_v<decltype(&fmt_MovePage), TVX_fmt_MovePage>)
