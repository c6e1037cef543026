/* A host as Visual C++ builds one: compiled for the Microsoft ABI
 * (clang-cl), linked by lld-link with /SAFESEH against tvx_core.lib and a
 * kernel32.lib, without a C runtime so that no Visual C++ library is
 * needed. It exits with 0 when the library answered every call as
 * expected, else with the number of the first wrong answer. */
#include "tvx.h"

__declspec(dllimport) void __stdcall ExitProcess(unsigned int code);
__declspec(dllimport) void* __stdcall GetStdHandle(unsigned long which);
__declspec(dllimport) int __stdcall WriteFile(void* file, const void* data, unsigned long size, unsigned long* written,
                                              void* overlapped);

#ifndef TVX_MIN_FORMATS
#define TVX_MIN_FORMATS 1
#endif

static void Say(const char* text) {
    unsigned long length = 0, written = 0;
    while (text[length]) ++length;
    WriteFile(GetStdHandle((unsigned long)-11) /* standard output */, text, length, &written, 0);
}

void __cdecl HostMain(void) {
    unsigned int code = 0;
    int32_t dpiX = 0, dpiY = 0;
    const TVX_IMAGE image = TVX_CreateEmptyImage();
    if (TVX_FAILED(image))
        code = 1;
    else if (TVX_FAILED(TVX_InsertNewPage(image, -1, 24, 64, 32, 0x00336699)))
        code = 2;
    else if (TVX_GetPageWidth(image, 0) != 64 || TVX_GetPageHeight(image, 0) != 32)
        code = 3;
    else if (TVX_FAILED(TVX_SetDPI(image, 0, 300, 200)) || TVX_FAILED(TVX_GetDPI(image, 0, &dpiX, &dpiY)) ||
             dpiX != 300 || dpiY != 200)
        code = 4;
    else if (TVX_GetSupportedFormatsCount() < TVX_MIN_FORMATS)
        code = 5;
    if (!TVX_FAILED(image) && TVX_FAILED(TVX_RemoveImage(image)) && code == 0) code = 6;
    Say(code == 0 ? "msvc host: ok\r\n" : "msvc host: a call answered wrong\r\n");
    ExitProcess(code);
}
