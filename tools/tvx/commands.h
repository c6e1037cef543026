// The commands of the tvx tool; each returns the process exit code.
#pragma once

#include <cstdint>
#include <cstdio>

#include "tvx.h"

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
// Writes page `page` (0-based), or every page for -1, of an image into
// `output` in `format` as convert does, each page at its own depth, and
// reports it; `source` names where the pages came from in messages.
int WriteImagePages(TVX_IMAGE image, const char* source, const char* output, uint32_t format, int32_t page);

// The Windows commands (the Linux build says they need Windows). Arguments
// after the command's name.
// tvx copy FILE[:PAGE]: a page of a file onto the clipboard.
int CopyCommand(int argc, char** argv);
// tvx paste OUT: the picture on the clipboard written into a file.
int PasteCommand(int argc, char** argv);
// tvx show FILE[:PAGE]: a window that shows a page, scaled to fit.
int ShowCommand(int argc, char** argv);
void WindowsUsage(std::FILE* out);

// Deletes or moves pages of a file in place. Arguments after "pages".
int PagesCommand(int argc, char** argv);
void PagesUsage(std::FILE* out);
// Acquires pages through the scanning module and writes them. Arguments
// after "scan": options and OUT.
int ScanCommand(int argc, char** argv);
void ScanUsage(std::FILE* out);

}  // namespace tvxtool
