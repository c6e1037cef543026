// tvx: the command-line host of the tvx image library.
//
//   tvx demo         builds an image in memory, adds, copies and moves pages,
//                    and prints what it did
//   tvx formats      the formats the library and its plug-ins serve
//   tvx info FILE... what each file holds
//   tvx convert IN OUT [STEP]...
//                    reads IN, applies edit steps, writes OUT
//   tvx pages FILE delete N | move A B
//                    edits the pages of a multi-page file in place
//   tvx scan [--wia|--twain] [--select] OUT
//                    acquires pages through the scanning module, writes OUT
//   tvx copy FILE[:PAGE], tvx paste OUT, tvx show FILE[:PAGE]
//                    the clipboard and a window (Windows build)
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands.h"
#include "console.h"
#include "tvx.h"

using tvxtool::ProgressBar;
using tvxtool::ResultName;
using tvxtool::kExitFailure;
using tvxtool::kExitOk;
using tvxtool::kExitUsage;

namespace {

bool Check(TVX_RESULT result, const char* what) {
    if (!TVX_FAILED(result)) return true;
    std::fprintf(stderr, "tvx: %s failed: %s\n", what, ResultName(result).c_str());
    return false;
}

void PrintPages(TVX_IMAGE image, const char* title) {
    const TVX_RESULT count = TVX_GetPagesCount(image);
    std::printf("%s: %d page%s:", title, static_cast<int>(count), count == 1 ? "" : "s");
    for (int32_t i = 0; i < count; ++i)
        std::printf(" %dx%d", static_cast<int>(TVX_GetPageWidth(image, i)), static_cast<int>(TVX_GetPageHeight(image, i)));
    std::printf("\n");
}

int Demo() {
    TVX_RESULT image = TVX_CreateEmptyImage();
    if (!Check(image, "creating an image")) return kExitFailure;
    ProgressBar bar("copying");
    TVX_SetCallback(image, &ProgressBar::Callback, bar.User());

    struct NewPage {
        int32_t bits, width, height;
        uint32_t colour;
        const char* what;
    };
    const NewPage pages[] = {
        {24, 640, 480, 0x00336699u, "640x480 colour page"},
        {8, 320, 200, 0x00FFFFFFu, "320x200 palette page"},
        {1, 2480, 3508, 0x00FFFFFFu, "2480x3508 black-and-white page (A4 at 300 dpi)"},
    };
    for (const NewPage& p : pages) {
        if (!Check(TVX_InsertNewPage(image, -1, p.bits, p.width, p.height, p.colour), "adding a page"))
            return kExitFailure;
        std::printf("added a %s\n", p.what);
    }
    PrintPages(image, "image");
    if (!Check(TVX_MovePage(image, 2, image, 0), "moving a page")) return kExitFailure;
    PrintPages(image, "moved the last page to the front");
    if (!Check(TVX_CopyPage(image, -1, image, -1), "copying pages")) return kExitFailure;
    PrintPages(image, "copied every page to the end");
    TVX_RESULT clone = TVX_CloneImage(image);
    if (!Check(clone, "cloning the image")) return kExitFailure;
    if (!Check(TVX_RemovePage(clone, -1), "removing pages")) return kExitFailure;
    PrintPages(clone, "a clone with every page removed");
    PrintPages(image, "the original image is unchanged");
    TVX_RESULT bad = TVX_MovePage(image, 9, image, 0);
    std::printf("moving page 9 of 6 is refused: %s\n", ResultName(bad).c_str());
    TVX_RemoveImage(clone);
    TVX_RemoveImage(image);
    return kExitOk;
}

void Usage(FILE* out) {
    std::fprintf(out,
                 "usage: tvx COMMAND\n"
                 "  demo               build an image in memory, add, move and copy pages, print what happened\n"
                 "  formats            list the formats the library and its plug-ins serve, and the dialog filters\n"
                 "  info [--all] FILE  print each file's pages (tvx info --help for details)\n"
                 "  convert IN OUT [STEP...]\n"
                 "                     read IN, apply edit steps in order, write OUT (tvx convert --help\n"
                 "                     lists the options and steps)\n"
                 "  pages FILE delete N | pages FILE move A B\n"
                 "                     delete or move pages of a multi-page file in place\n"
                 "  scan [--wia|--twain] [--select] OUT\n"
                 "                     acquire pages from a scanner and write them (tvx scan --help)\n");
    tvxtool::WindowsUsage(out);
    std::fprintf(out, "Exit codes: 0 success, 1 some file or operation failed, 2 usage error.\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || !std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "--help")) {
        Usage(argc < 2 ? stderr : stdout);
        return argc < 2 ? kExitUsage : kExitOk;
    }
    const std::string command = argv[1];
    if (command == "demo") return Demo();
    if (command == "formats") return argc == 2 ? tvxtool::FormatsCommand() : (Usage(stderr), kExitUsage);
    if (command == "info") return tvxtool::InfoCommand(argc - 2, argv + 2);
    if (command == "convert") return tvxtool::ConvertCommand(argc - 2, argv + 2);
    if (command == "pages") return tvxtool::PagesCommand(argc - 2, argv + 2);
    if (command == "scan") return tvxtool::ScanCommand(argc - 2, argv + 2);
    if (command == "copy") return tvxtool::CopyCommand(argc - 2, argv + 2);
    if (command == "paste") return tvxtool::PasteCommand(argc - 2, argv + 2);
    if (command == "show") return tvxtool::ShowCommand(argc - 2, argv + 2);
    std::fprintf(stderr, "tvx: unknown command '%s'\n", argv[1]);
    Usage(stderr);
    return kExitUsage;
}
