// The fifteen plug-in functions that the library exports, declared with the
// contract's function types so that tests can call them by name
// (TVX(fmt_DecodePage)(...) in the ABI tests, directly where the core is
// linked in), and a table of them for helpers shared by both.
#pragma once

#include "tvx_plugin.h"

extern "C" {
uint32_t TVX_CALL fmt_GetVersion(void);
uint32_t TVX_CALL fmt_GetFormatsCount(void);
int32_t TVX_CALL fmt_GetFormatInfo(int32_t formatIndex, TVX_FormatInfo* info);
TVX_FormatInterface TVX_CALL fmt_CreateInterface(int32_t formatIndex, int32_t mode, const TVX_StreamFunctions* functions);
int32_t TVX_CALL fmt_DestroyInterface(TVX_FormatInterface instance);
void TVX_CALL fmt_SetFunctions(TVX_FormatInterface instance, const TVX_StreamFunctions* functions);
int32_t TVX_CALL fmt_GetPagesCount(TVX_FormatInterface instance);
int32_t TVX_CALL fmt_GetPageInfo(TVX_FormatInterface instance, int32_t page, TVX_PageInfo* info);
int32_t TVX_CALL fmt_DecodePage(TVX_FormatInterface instance, int32_t page, void* bits, void* colourTable,
                                uint32_t* colourCount, TVX_FieldList* fields, uint32_t* flags);
int32_t TVX_CALL fmt_DecodeAllPages(TVX_FormatInterface instance, int32_t count, void** bits, void** colourTables,
                                    uint32_t** colourCounts, TVX_FieldList** fields, uint32_t* flags);
int32_t TVX_CALL fmt_VerifySaveFMT(TVX_FormatInterface instance, TVX_FieldList* fields, int32_t* pixelFormat,
                                   uint32_t* colourCount, uint32_t* flags);
int32_t TVX_CALL fmt_EncodePage(TVX_FormatInterface instance, TVX_FieldList* fields, int32_t width, int32_t height,
                                const void* bits, const void* colourTable, uint32_t colourCount, int32_t mode);
int32_t TVX_CALL fmt_InsertEncodePage(TVX_FormatInterface instance, int32_t position, TVX_FieldList* fields,
                                      int32_t width, int32_t height, const void* bits, const void* colourTable,
                                      uint32_t colourCount);
int32_t TVX_CALL fmt_DeletePage(TVX_FormatInterface instance, int32_t page);
int32_t TVX_CALL fmt_MovePage(TVX_FormatInterface instance, int32_t from, int32_t to);
}

namespace tvxtest {

struct FmtTable {
    TVX_fmt_GetVersion GetVersion;
    TVX_fmt_GetFormatsCount GetFormatsCount;
    TVX_fmt_GetFormatInfo GetFormatInfo;
    TVX_fmt_CreateInterface CreateInterface;
    TVX_fmt_DestroyInterface DestroyInterface;
    TVX_fmt_SetFunctions SetFunctions;
    TVX_fmt_GetPagesCount GetPagesCount;
    TVX_fmt_GetPageInfo GetPageInfo;
    TVX_fmt_DecodePage DecodePage;
    TVX_fmt_DecodeAllPages DecodeAllPages;
    TVX_fmt_VerifySaveFMT VerifySaveFMT;
    TVX_fmt_EncodePage EncodePage;
    TVX_fmt_InsertEncodePage InsertEncodePage;
    TVX_fmt_DeletePage DeletePage;
    TVX_fmt_MovePage MovePage;
};

}  // namespace tvxtest

// The table, each entry taken with `resolve(name)`: TVX in the ABI tests
// (looked up in the loaded library), TVXTEST_LINKED where the core is linked.
#define TVXTEST_LINKED(fn) (&::fn)
#define TVXTEST_FMT_TABLE(resolve)                                                                          \
    (::tvxtest::FmtTable{resolve(fmt_GetVersion), resolve(fmt_GetFormatsCount), resolve(fmt_GetFormatInfo),   \
                         resolve(fmt_CreateInterface), resolve(fmt_DestroyInterface), resolve(fmt_SetFunctions), \
                         resolve(fmt_GetPagesCount), resolve(fmt_GetPageInfo), resolve(fmt_DecodePage),          \
                         resolve(fmt_DecodeAllPages), resolve(fmt_VerifySaveFMT), resolve(fmt_EncodePage),       \
                         resolve(fmt_InsertEncodePage), resolve(fmt_DeletePage), resolve(fmt_MovePage)})
