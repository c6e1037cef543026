/*
 * fake_twain.c - a scanning module for the tests, in place of tvx_twain.dll
 * (tvx_twain.so on Linux). Built twice: complete, and once without
 * WIA_GETImageHandler, which the library must treat as no module at all.
 *
 * It is scripted by the file "tvx_twain.script" beside it, read again at
 * every call, one directive a line ('#' starts a comment):
 *
 *   twain-open fail       Init answers 0 (no TWAIN source)
 *   wia-open fail         WIA_Init answers 0 (no WIA source)
 *   select fail           WIA_SelectSource fails
 *   acquire fail          Acquire fails and delivers nothing
 *   start fail            WIA_Start fails and delivers nothing
 *   picture POS PATH      every acquisition delivers the packed DIB in the
 *                         file PATH (the rest of the line; relative to this
 *                         module's folder) at position POS; a BMP file is
 *                         delivered without its 14-byte file header. In the
 *                         order of the lines.
 *
 * Without a script every source opens and every acquisition delivers
 * nothing. Each call is appended to "tvx_twain.log" beside the module:
 *
 *   load | unload
 *   Init image=H source=N          WIA_Init image=H source=N (N = 0: refused)
 *   GETImageHandler source=N image=H    WIA_GETImageHandler source=N image=H
 *   Acquire source=N select=S acquire=A image=H    (H: the target record's)
 *   WIA_SelectSource source=N arg=V     WIA_Start source=N image=H
 *   picture POS result=R           the handler's answer, in hexadecimal
 *   Close source=N                 WIA_Close source=N
 *
 * Sources are numbered from 1 in the order they open.
 */
#ifndef _WIN32
#define _GNU_SOURCE /* dladdr */
#endif
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifdef _WIN32
#include <windows.h>
#define FAKE_CALL __stdcall
#define FAKE_EXPORT
#else
#include <dlfcn.h>
#if defined(__i386__)
#define FAKE_CALL __attribute__((stdcall))
#else
#define FAKE_CALL
#endif
#define FAKE_EXPORT __attribute__((visibility("default")))
#endif

typedef int32_t(FAKE_CALL* PictureHandler)(void* context, int32_t image, int32_t position, const void* dib);

/* The target record first: the module's caller reads and replaces `image`. */
typedef struct Source {
    int32_t image;
    void* context;
    PictureHandler handler;
    int serial;
} Source;

static char g_folder[4096];
static int g_serial;

/* ---- Files beside the module -------------------------------------------- */

static void PathBeside(const char* name, char* path, size_t size) {
    snprintf(path, size, "%s%s", g_folder, name);
}

static void SetFolder(const char* modulePath) {
    size_t cut = 0;
    for (size_t i = 0; modulePath[i]; ++i)
        if (modulePath[i] == '/' || modulePath[i] == '\\') cut = i + 1;
    if (cut >= sizeof g_folder) cut = 0;
    memcpy(g_folder, modulePath, cut);
    g_folder[cut] = '\0';
}

static void Log(const char* format, ...) {
    char path[4200];
    PathBeside("tvx_twain.log", path, sizeof path);
    FILE* log = fopen(path, "a");
    if (!log) return;
    va_list args;
    va_start(args, format);
    vfprintf(log, format, args);
    va_end(args);
    fputc('\n', log);
    fclose(log);
}

/* ---- The script ---------------------------------------------------------- */

/* Whether the script has the line "<what> fail". */
static int ScriptFails(const char* what) {
    char path[4200], line[4200];
    PathBeside("tvx_twain.script", path, sizeof path);
    FILE* script = fopen(path, "r");
    if (!script) return 0;
    int fails = 0;
    const size_t length = strlen(what);
    while (fgets(line, sizeof line, script))
        if (strncmp(line, what, length) == 0 && strncmp(line + length, " fail", 5) == 0) fails = 1;
    fclose(script);
    return fails;
}

static int IsAbsolute(const char* path) {
    return path[0] == '/' || path[0] == '\\' || (path[0] && path[1] == ':');
}

/* The packed DIB in a file, in a block of its own size (a BMP file without
 * its file header, so that the DIB starts aligned); null when unreadable. */
static void* ReadPicture(const char* name) {
    char path[8400];
    if (IsAbsolute(name))
        snprintf(path, sizeof path, "%s", name);
    else
        snprintf(path, sizeof path, "%s%s", g_folder, name);
    FILE* file = fopen(path, "rb");
    if (!file) return NULL;
    fseek(file, 0, SEEK_END);
    long size = ftell(file);
    fseek(file, 0, SEEK_SET);
    unsigned char start[2] = {0, 0};
    long skip = 0;
    if (size >= 2 && fread(start, 1, 2, file) == 2 && start[0] == 'B' && start[1] == 'M') skip = 14;
    void* dib = NULL;
    if (size > skip && fseek(file, skip, SEEK_SET) == 0) {
        dib = malloc((size_t)(size - skip));
        if (dib && fread(dib, 1, (size_t)(size - skip), file) != (size_t)(size - skip)) {
            free(dib);
            dib = NULL;
        }
    }
    fclose(file);
    return dib;
}

/* Hands every picture of the script to the source's handler. */
static void DeliverPictures(Source* source) {
    char path[4200], line[4200];
    PathBeside("tvx_twain.script", path, sizeof path);
    FILE* script = fopen(path, "r");
    if (!script) return;
    while (fgets(line, sizeof line, script)) {
        long position = 0;
        int consumed = 0;
        if (sscanf(line, "picture %ld %n", &position, &consumed) < 1 || consumed == 0) continue;
        char* name = line + consumed;
        name[strcspn(name, "\r\n")] = '\0';
        void* dib = ReadPicture(name);
        if (!dib) {
            Log("picture %ld missing %s", position, name);
            continue;
        }
        const int32_t result = source->handler(source->context, source->image, (int32_t)position, dib);
        Log("picture %ld result=%08lX", position, (unsigned long)(uint32_t)result);
        free(dib);
    }
    fclose(script);
}

/* ---- Sources ------------------------------------------------------------- */

static Source* Open(const char* kind, void* context, int32_t image, PictureHandler handler, const char* refusal) {
    Source* source = NULL;
    if (!ScriptFails(refusal)) {
        source = (Source*)calloc(1, sizeof *source);
        if (source) {
            source->image = image;
            source->context = context;
            source->handler = handler;
            source->serial = ++g_serial;
        }
    }
    Log("%s image=%ld source=%d", kind, (long)image, source ? source->serial : 0);
    return source;
}

FAKE_EXPORT void* FAKE_CALL Init(void* context, int32_t image, PictureHandler handler) {
    return Open("Init", context, image, handler, "twain-open");
}

FAKE_EXPORT int32_t FAKE_CALL Acquire(void* handle, int32_t selectSource, int32_t* acquire) {
    Source* source = (Source*)handle;
    Log("Acquire source=%d select=%ld acquire=%ld image=%ld", source->serial, (long)selectSource,
        acquire ? (long)*acquire : -1L, (long)source->image);
    if (ScriptFails("acquire")) return 1;
    DeliverPictures(source);
    return 0;
}

FAKE_EXPORT int32_t FAKE_CALL Close(void* handle) {
    Source* source = (Source*)handle;
    Log("Close source=%d", source->serial);
    free(source);
    return 0;
}

FAKE_EXPORT int32_t* FAKE_CALL GETImageHandler(void* handle) {
    Source* source = (Source*)handle;
    Log("GETImageHandler source=%d image=%ld", source->serial, (long)source->image);
    return &source->image;
}

FAKE_EXPORT void* FAKE_CALL WIA_Init(void* context, int32_t image, PictureHandler handler) {
    return Open("WIA_Init", context, image, handler, "wia-open");
}

FAKE_EXPORT int32_t FAKE_CALL WIA_SelectSource(void* handle, int32_t argument) {
    Source* source = (Source*)handle;
    Log("WIA_SelectSource source=%d arg=%ld", source->serial, (long)argument);
    return ScriptFails("select") ? 1 : 0;
}

FAKE_EXPORT int32_t FAKE_CALL WIA_Start(void* handle) {
    Source* source = (Source*)handle;
    Log("WIA_Start source=%d image=%ld", source->serial, (long)source->image);
    if (ScriptFails("start")) return 1;
    DeliverPictures(source);
    return 0;
}

FAKE_EXPORT int32_t FAKE_CALL WIA_Close(void* handle) {
    Source* source = (Source*)handle;
    Log("WIA_Close source=%d", source->serial);
    free(source);
    return 0;
}

#ifndef FAKE_INCOMPLETE
FAKE_EXPORT int32_t* FAKE_CALL WIA_GETImageHandler(void* handle) {
    Source* source = (Source*)handle;
    Log("WIA_GETImageHandler source=%d image=%ld", source->serial, (long)source->image);
    return &source->image;
}
#endif

/* ---- Loading and unloading ------------------------------------------------ */

#ifdef _WIN32
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    (void)reserved;
    if (reason == DLL_PROCESS_ATTACH) {
        char path[MAX_PATH + 1] = {0};
        GetModuleFileNameA(instance, path, MAX_PATH);
        SetFolder(path);
        Log("load");
    } else if (reason == DLL_PROCESS_DETACH) {
        Log("unload");
    }
    return TRUE;
}
#else
__attribute__((constructor)) static void Loaded(void) {
    Dl_info info;
    if (dladdr((void*)&Loaded, &info) && info.dli_fname) SetFolder(info.dli_fname);
    Log("load");
}
__attribute__((destructor)) static void Unloaded(void) { Log("unload"); }
#endif
