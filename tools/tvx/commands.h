// The commands of the tvx tool; each returns the process exit code.
#pragma once

#include <cstdio>

namespace tvxtool {

enum ExitCode { kExitOk = 0, kExitFailure = 1, kExitUsage = 2 };

// Builds an image in memory, adds, moves and copies pages.
int DemoCommand();
// The format registry and the file dialog filters.
int FormatsCommand();
// What each file holds. Arguments after "info": options and file names.
int InfoCommand(int argc, char** argv);
void InfoUsage(std::FILE* out);

}  // namespace tvxtool
