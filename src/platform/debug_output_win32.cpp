#ifdef _WIN32
#include <windows.h>

#include "platform/platform.h"

namespace tvx::platform {

// Without a debugger or monitor the string goes nowhere, but the service is
// always called: watching it must not need a switch in the library.
bool DebugOutputEnabled() { return true; }

void WriteDebugOutput(const char* line) { OutputDebugStringA(line); }

}  // namespace tvx::platform
#endif
