/*
 * Holds a one-way flag: once noted, the process ending stays noted.
 */
#include "platform/platform.h"

namespace tvx::platform {

namespace {
bool g_processEnding = false;
}  // namespace

bool ProcessEnding() { return g_processEnding; }
void NoteProcessEnding() { g_processEnding = true; }

}  // namespace tvx::platform
