// The library's own format plug-in: the fifteen fmt_ functions, serving BMP.
#include <type_traits>

#include "formats/bmp/bmp_format_info.h"
#include "formats/bmp/bmp_header.h"
#include "formats/bmp/bmp_instance.h"
#include "formats/bmp/bmp_page_decoder.h"
#include "formats/bmp/bmp_writer.h"
#include "tvx_plugin.h"
#include "tvx_plugin_kit.h"

using namespace tvx;
using namespace tvx::bmp;

extern "C" {

TVX_PLUGIN_EXPORT uint32_t TVX_CALL fmt_GetVersion(void) { return 0x100; }

// With one format, 0 is the only index that fmt_GetFormatInfo and fmt_CreateInterface accept.
TVX_PLUGIN_EXPORT uint32_t TVX_CALL fmt_GetFormatsCount(void) { return 1; }

TVX_PLUGIN_EXPORT int32_t TVX_CALL fmt_GetFormatInfo(int32_t formatIndex, TVX_FormatInfo* info) {
    if (formatIndex != 0) return FmtBadFormat;
    // A null info is a size query, not an error: the result is the byte count of the structure, so
    // a caller that passes null must not read a nonzero result as a failure.
    if (!info) return static_cast<int32_t>(sizeof(TVX_FormatInfo));
    *info = BmpFormatInfo();
    return 0;
}

// The caller owns the instance behind the returned handle and gives it back through
// fmt_DestroyInterface, whose delete matches the new here. There is no result code to carry an
// error, so a wrong index or null functions yields a null handle.
TVX_PLUGIN_EXPORT TVX_FormatInterface TVX_CALL fmt_CreateInterface(int32_t formatIndex, int32_t mode,
                                                                   const TVX_StreamFunctions* functions) {
    if (formatIndex != 0 || !functions) return nullptr;
    return tvxkit::ToHandle(new BmpInstance(formatIndex, mode, *functions));
}

TVX_PLUGIN_EXPORT int32_t TVX_CALL fmt_DestroyInterface(TVX_FormatInterface instance) {
    BmpInstance* bmp = InstanceFrom(instance);
    if (!bmp) return FmtBadInterface;
    bmp->Retire();  // a stale handle is no longer taken for an instance
    delete bmp;
    return 0;
}

// Returns nothing, so a bad handle or null functions is ignored without a sign and the instance's
// stream is left as it was.
TVX_PLUGIN_EXPORT void TVX_CALL fmt_SetFunctions(TVX_FormatInterface instance, const TVX_StreamFunctions* functions) {
    BmpInstance* bmp = InstanceFrom(instance);
    if (bmp && functions) bmp->stream.Lend(*functions);
}

// The count is fixed and the stream is not read for it, so a result of 1 does not show that the
// stream holds a valid BMP.
TVX_PLUGIN_EXPORT int32_t TVX_CALL fmt_GetPagesCount(TVX_FormatInterface instance) {
    return InstanceFrom(instance) ? 1 : FmtBadInterface;
}

TVX_PLUGIN_EXPORT int32_t TVX_CALL fmt_GetPageInfo(TVX_FormatInterface instance, int32_t page, TVX_PageInfo* info) {
    BmpInstance* bmp = InstanceFrom(instance);
    return bmp ? ReadBmpPageInfo(*bmp, page, info) : FmtBadInterface;
}

TVX_PLUGIN_EXPORT int32_t TVX_CALL fmt_DecodePage(TVX_FormatInterface instance, int32_t page, void* bits,
                                                  void* colourTable, uint32_t* colourCount, TVX_FieldList* fields,
                                                  uint32_t* flags) {
    if (flags) *flags = 0;  // the host does not clear it
    // The flags are cleared before the handle is checked, so they read 0 after a bad handle too.
    BmpInstance* bmp = InstanceFrom(instance);
    return bmp ? DecodeBmpPage(*bmp, page, bits, colourTable, colourCount, fields, flags) : FmtBadInterface;
}

TVX_PLUGIN_EXPORT int32_t TVX_CALL fmt_DecodeAllPages(TVX_FormatInterface instance, int32_t count, void** /*bits*/,
                                                      void** /*colourTables*/, uint32_t** /*colourCounts*/,
                                                      TVX_FieldList** /*fields*/, uint32_t* flags) {
    // Here flags is an array with one element per page, unlike the single value of fmt_DecodePage.
    // A count of 3 clears flags[0] to flags[2], and a count of 0 or less clears none, although no
    // page is decoded either way.
    if (flags)
        for (int32_t i = 0; i < count; ++i) flags[i] = 0;
    // The handle is still checked, so a caller can tell a bad instance from an operation that BMP
    // does not offer. The insert, delete and move exports answer the same way.
    return InstanceFrom(instance) ? FmtNotSupported : FmtBadInterface;
}

TVX_PLUGIN_EXPORT int32_t TVX_CALL fmt_VerifySaveFMT(TVX_FormatInterface instance, TVX_FieldList* fields,
                                                     int32_t* pixelFormat, uint32_t* colourCount, uint32_t* flags) {
    if (flags) *flags = 0;
    return InstanceFrom(instance) ? VerifyBmpSave(fields, pixelFormat, colourCount, flags) : FmtBadInterface;
}

// The depth comes from the TVX_TAG_BPP field, not from a parameter: without it the call returns
// FmtBadData, and values other than 1 and 8 are written as 24. The bits go out unchanged, so their
// rows must already be bottom-up and padded to 4 bytes: 10 pixels at 24 bits take 30 bytes, stored
// as 32.
TVX_PLUGIN_EXPORT int32_t TVX_CALL fmt_EncodePage(TVX_FormatInterface instance, TVX_FieldList* fields, int32_t width,
                                                  int32_t height, const void* bits, const void* colourTable,
                                                  uint32_t colourCount, int32_t /*mode*/) {
    BmpInstance* bmp = InstanceFrom(instance);
    return bmp ? EncodeBmpPage(*bmp, fields, width, height, bits, colourTable, colourCount) : FmtBadInterface;
}

TVX_PLUGIN_EXPORT int32_t TVX_CALL fmt_InsertEncodePage(TVX_FormatInterface instance, int32_t /*position*/,
                                                        TVX_FieldList* /*fields*/, int32_t /*width*/,
                                                        int32_t /*height*/, const void* /*bits*/,
                                                        const void* /*colourTable*/, uint32_t /*colourCount*/) {
    return InstanceFrom(instance) ? FmtNotSupported : FmtBadInterface;
}

TVX_PLUGIN_EXPORT int32_t TVX_CALL fmt_DeletePage(TVX_FormatInterface instance, int32_t /*page*/) {
    return InstanceFrom(instance) ? FmtNotSupported : FmtBadInterface;
}

TVX_PLUGIN_EXPORT int32_t TVX_CALL fmt_MovePage(TVX_FormatInterface instance, int32_t /*from*/, int32_t /*to*/) {
    return InstanceFrom(instance) ? FmtNotSupported : FmtBadInterface;
}

}  // extern "C"

// Each export has exactly the type the plug-in contract gives it.
static_assert(std::is_same_v<decltype(&fmt_GetVersion), TVX_fmt_GetVersion>);
// Names with C linkage carry no parameter types, so the linker would not notice a signature that
// drifts from the contract; these checks stop the build instead.
static_assert(std::is_same_v<decltype(&fmt_GetFormatsCount), TVX_fmt_GetFormatsCount>);
static_assert(std::is_same_v<decltype(&fmt_GetFormatInfo), TVX_fmt_GetFormatInfo>);
static_assert(std::is_same_v<decltype(&fmt_CreateInterface), TVX_fmt_CreateInterface>);
static_assert(std::is_same_v<decltype(&fmt_DestroyInterface), TVX_fmt_DestroyInterface>);
static_assert(std::is_same_v<decltype(&fmt_SetFunctions), TVX_fmt_SetFunctions>);
static_assert(std::is_same_v<decltype(&fmt_GetPagesCount), TVX_fmt_GetPagesCount>);
static_assert(std::is_same_v<decltype(&fmt_GetPageInfo), TVX_fmt_GetPageInfo>);
static_assert(std::is_same_v<decltype(&fmt_DecodePage), TVX_fmt_DecodePage>);
static_assert(std::is_same_v<decltype(&fmt_DecodeAllPages), TVX_fmt_DecodeAllPages>);
static_assert(std::is_same_v<decltype(&fmt_VerifySaveFMT), TVX_fmt_VerifySaveFMT>);
static_assert(std::is_same_v<decltype(&fmt_EncodePage), TVX_fmt_EncodePage>);
static_assert(std::is_same_v<decltype(&fmt_InsertEncodePage), TVX_fmt_InsertEncodePage>);
static_assert(std::is_same_v<decltype(&fmt_DeletePage), TVX_fmt_DeletePage>);
// An export added above needs its own line here, as one that is not listed goes unchecked.
static_assert(std::is_same_v<decltype(&fmt_MovePage), TVX_fmt_MovePage>);
