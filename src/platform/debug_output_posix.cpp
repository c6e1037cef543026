#ifndef _WIN32
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

namespace tvx::platform {

// Looked up on every use, so a host (or a test) may switch it at run time.
bool DebugOutputEnabled() { return std::getenv("TVX_DEBUG_OUTPUT") != nullptr; }

void WriteDebugOutput(const char* line) {
    if (!DebugOutputEnabled()) return;
    // One unbuffered write per line, like one call of the Windows service;
    // a short or failed write is not retried (diagnostics only).
    const ssize_t written = write(STDERR_FILENO, line, std::strlen(line));
    static_cast<void>(written);
}

}  // namespace tvx::platform
#endif
