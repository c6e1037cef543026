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
// Reads a file, applies edit steps and writes the result. Arguments after
// "convert": IN, OUT, then options and steps.
int ConvertCommand(int argc, char** argv);
void ConvertUsage(std::FILE* out);
// Deletes or moves pages of a file in place. Arguments after "pages".
int PagesCommand(int argc, char** argv);
void PagesUsage(std::FILE* out);

}  // namespace tvxtool
