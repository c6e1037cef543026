#ifdef _WIN32
#include <windows.h>

#include "platform/platform.h"

// The library's entry point: builds the library object at process attach and
// tears it down at process detach. Thread notifications do nothing. A detach
// with a reserved value other than null comes from the process's end.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        tvx::platform::OnLibraryAttach(instance);
        break;
    case DLL_PROCESS_DETACH:
        if (reserved) tvx::platform::NoteProcessEnding();
        tvx::platform::OnLibraryDetach();
        break;
    default:
        break;
    }
    return TRUE;
}
#endif
