// The library's own format plug-in, reduced to registration: it serves the
// BMP format ('BMP ', "BMP Files", "*.bmp", signature "BM") and accepts a
// stream that starts with "BM" (in either case, as the signature does) as one
// page. Describing, decoding and encoding answer the documented failures.
#include "exports/export.h"

#include "frame/allocator.h"
#include "tvx_plugin.h"

namespace {

struct BmpInstance : tvx::Allocated {
    TVX_StreamFunctions functions;
};

const TVX_FormatInfo kBmpFormat = {
    sizeof(TVX_FormatInfo), TVX_FORMAT_BMP, "BMP Files", "*.bmp", 0, 2, 2, "BM",
    TVX_FMT_CAN_OPEN | TVX_FMT_CAN_SAVE | 0x03u,
};

BmpInstance* InstanceOf(TVX_FormatInterface instance) { return static_cast<BmpInstance*>(instance); }

}  // namespace

extern "C" {

TVX_API uint32_t TVX_CALL fmt_GetVersion(void) { return 0x100; }

TVX_API uint32_t TVX_CALL fmt_GetFormatsCount(void) { return 1; }

TVX_API int32_t TVX_CALL fmt_GetFormatInfo(int32_t formatIndex, TVX_FormatInfo* info) {
    if (formatIndex != 0) return TVX_FMT_BAD_FORMAT;
    if (!info) return static_cast<int32_t>(sizeof(TVX_FormatInfo));
    *info = kBmpFormat;
    return 0;
}

TVX_API TVX_FormatInterface TVX_CALL fmt_CreateInterface(int32_t formatIndex, int32_t,
                                                         const TVX_StreamFunctions* functions) {
    if (formatIndex != 0 || !functions) return nullptr;
    auto* instance = new BmpInstance();
    if (instance) instance->functions = *functions;
    return instance;
}

TVX_API int32_t TVX_CALL fmt_DestroyInterface(TVX_FormatInterface instance) {
    if (!instance) return TVX_FMT_BAD_INTERFACE;
    delete InstanceOf(instance);
    return 0;
}

TVX_API void TVX_CALL fmt_SetFunctions(TVX_FormatInterface instance, const TVX_StreamFunctions* functions) {
    if (instance && functions) InstanceOf(instance)->functions = *functions;
}

TVX_API int32_t TVX_CALL fmt_GetPagesCount(TVX_FormatInterface instance) {
    if (!instance) return TVX_FMT_BAD_INTERFACE;
    const TVX_StreamFunctions& io = InstanceOf(instance)->functions;
    char magic[2] = {};
    io.seek(0, 0, io.stream);
    if (io.read(magic, 2, io.stream) != 2) return 0;
    return (magic[0] == 'B' || magic[0] == 'b') && (magic[1] == 'M' || magic[1] == 'm') ? 1 : 0;
}

TVX_API int32_t TVX_CALL fmt_GetPageInfo(TVX_FormatInterface instance, int32_t, TVX_PageInfo*) {
    return instance ? TVX_FMT_NOT_SUPPORTED : TVX_FMT_BAD_INTERFACE;
}

TVX_API int32_t TVX_CALL fmt_DecodePage(TVX_FormatInterface instance, int32_t, void*, void*, uint32_t*,
                                        TVX_FieldList*, uint32_t* flags) {
    if (flags) *flags = 0;
    return instance ? TVX_FMT_NOT_SUPPORTED : TVX_FMT_BAD_INTERFACE;
}

TVX_API int32_t TVX_CALL fmt_DecodeAllPages(TVX_FormatInterface instance, int32_t count, void**, void**,
                                            uint32_t**, TVX_FieldList**, uint32_t* flags) {
    for (int32_t i = 0; flags && i < count; ++i) flags[i] = 0;
    return instance ? TVX_FMT_NOT_SUPPORTED : TVX_FMT_BAD_INTERFACE;
}

TVX_API int32_t TVX_CALL fmt_VerifySaveFMT(TVX_FormatInterface instance, TVX_FieldList*, int32_t*, uint32_t*,
                                           uint32_t* flags) {
    if (flags) *flags = 0;
    return instance ? TVX_FMT_NOT_SUPPORTED : TVX_FMT_BAD_INTERFACE;
}

TVX_API int32_t TVX_CALL fmt_EncodePage(TVX_FormatInterface instance, TVX_FieldList*, int32_t, int32_t,
                                        const void*, const void*, uint32_t, int32_t) {
    return instance ? TVX_FMT_NOT_SUPPORTED : TVX_FMT_BAD_INTERFACE;
}

TVX_API int32_t TVX_CALL fmt_InsertEncodePage(TVX_FormatInterface instance, int32_t, TVX_FieldList*, int32_t,
                                              int32_t, const void*, const void*, uint32_t) {
    return instance ? TVX_FMT_NOT_SUPPORTED : TVX_FMT_BAD_INTERFACE;
}

TVX_API int32_t TVX_CALL fmt_DeletePage(TVX_FormatInterface instance, int32_t) {
    return instance ? TVX_FMT_NOT_SUPPORTED : TVX_FMT_BAD_INTERFACE;
}

TVX_API int32_t TVX_CALL fmt_MovePage(TVX_FormatInterface instance, int32_t, int32_t) {
    return instance ? TVX_FMT_NOT_SUPPORTED : TVX_FMT_BAD_INTERFACE;
}

}  // extern "C"
