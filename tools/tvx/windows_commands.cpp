// tvx copy, tvx paste and tvx show: the clipboard and a window on the screen.
//
//   tvx copy FILE[:PAGE]   a page of FILE (the first unless PAGE, from 1) onto
//                          the clipboard: its DIB and palette
//   tvx paste OUT          the picture on the clipboard written into OUT, in
//                          the format its extension names (--format ID)
//   tvx show FILE[:PAGE]   a window that shows the page scaled to fit; it can
//                          be resized, PAGE UP / PAGE DOWN go through the
//                          pages, ESCAPE closes it
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "commands.h"
#include "console.h"
#include "output_format.h"
#include "tvx.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace tvxtool {

#ifdef _WIN32
namespace {

// FILE or FILE:PAGE, PAGE from 1. A name that is a file as it stands is
// taken whole, so that "C:\pictures\a.bmp" keeps its drive.
struct FileAndPage {
    std::string file;
    int32_t page = 0;  // 0-based
    // False only when the text after the last colon is all digits but no usable page number; the
    // callers then report a usage error and ignore page.
    bool valid = true;
};

// Tells only that the name exists, so a directory counts as well.
bool IsFile(const std::string& name) {
    struct stat info {};
    return stat(name.c_str(), &info) == 0;
}

// Splits at the last colon: "scan.tif:3" becomes file "scan.tif" and page 2, unless a file of that
// whole name exists. "scan.tif:" and names with anything but digits after the colon stay whole
// with page 0, and "scan.tif:0" comes back with valid false.
FileAndPage SplitPage(const char* word) {
    FileAndPage result;
    result.file = word;
    const size_t colon = result.file.find_last_of(':');
    if (colon == std::string::npos || colon + 1 == result.file.size() || IsFile(result.file)) return result;
    const std::string number = result.file.substr(colon + 1);
    if (number.find_first_not_of("0123456789") != std::string::npos) return result;  // a drive, not a page
    const long page = std::strtol(number.c_str(), nullptr, 10);
    result.file.resize(colon);
    // strtol clamps a number that is too large to LONG_MAX, which with the 32-bit long of Windows
    // equals 0x7FFFFFFF and would pass the range test. The limit on the number of digits turns
    // longer runs away.
    result.valid = page >= 1 && page <= 0x7FFFFFFF && number.size() <= 10;
    result.page = static_cast<int32_t>(page - 1);
    return result;
}

int UsageError(const char* command, const char* message) {
    std::fprintf(stderr, "tvx %s: %s\n(tvx --help lists the commands)\n", command, message);
    return kExitUsage;
}

// Reads the named page of a file on its own; the image, or a failure that was
// reported.
TVX_RESULT OpenPage(const FileAndPage& target) {
    // On success the image belongs to the caller, who has to remove it with TVX_RemoveImage.
    const TVX_RESULT image = TVX_AddImageFromFile(target.file.c_str(), nullptr, 0);
    if (TVX_FAILED(image)) {
        std::fprintf(stderr, "tvx: %s: cannot be read: %s\n", target.file.c_str(), ResultName(image).c_str());
        return image;
    }
    const int32_t count = TVX_GetPagesCount(image);
    if (target.page >= count) {
        std::fprintf(stderr, "tvx: %s: has %d page%s, there is no page %d\n", target.file.c_str(),
                     static_cast<int>(count), count == 1 ? "" : "s", static_cast<int>(target.page + 1));
        // The caller gets only an error code from here on, so the image has to be released before
        // returning.
        TVX_RemoveImage(image);
        return TVX_INVALID_ARGUMENT;
    }
    return image;
}

// ---- tvx show -------------------------------------------------------------

const COLORREF kBackground = RGB(48, 48, 48);
// Used both to register the class and to create the window; the two must name the same class.
const char kWindowClass[] = "tvx_show";

// What the window procedure needs between messages. ShowCommand keeps it on its stack and the
// window holds a plain pointer to it, so it must outlive the window. page counts from 0 and stays
// below pages.
struct Viewer {
    TVX_IMAGE image = 0;
    int32_t page = 0;
    int32_t pages = 0;
    std::string file;
    bool verbose = false;
    // The client area last reported by --verbose. GetClientRect gives 0 for left and top, so the
    // -1 values match no real area and the first paint is always reported.
    RECT lastClient{-1, -1, -1, -1};
};

// The page scaled to fit the client area, its proportions kept, centred.
RECT Placement(const Viewer& viewer, const RECT& client) {
    const int32_t width = TVX_GetPageWidth(viewer.image, viewer.page);
    const int32_t height = TVX_GetPageHeight(viewer.image, viewer.page);
    const long areaWidth = client.right - client.left, areaHeight = client.bottom - client.top;
    RECT placed{0, 0, 0, 0};
    if (TVX_FAILED(width) || TVX_FAILED(height) || width <= 0 || height <= 0 || areaWidth <= 0 || areaHeight <= 0)
        return placed;
    // The larger of the two scales that fit, in 64 bits: width x areaHeight
    // against height x areaWidth.
    long long w = areaWidth, h = areaHeight;
    // One side fills the area and the other follows from the proportions, rounded to the nearest
    // pixel. A 200 x 100 page in an 800 x 600 area compares 120000 with 80000, so the width fills:
    // h = (100 * 800 + 100) / 200 = 400, placed from (0, 100) to (800, 500).
    if (static_cast<long long>(width) * areaHeight > static_cast<long long>(height) * areaWidth)
        h = (static_cast<long long>(height) * areaWidth + width / 2) / width;
    else
        w = (static_cast<long long>(width) * areaHeight + height / 2) / height;
    // A very long, thin page can round to 0 on its short side; one pixel keeps it visible.
    if (w < 1) w = 1;
    if (h < 1) h = 1;
    placed.left = static_cast<LONG>((areaWidth - w) / 2);
    placed.top = static_cast<LONG>((areaHeight - h) / 2);
    placed.right = placed.left + static_cast<LONG>(w);
    placed.bottom = placed.top + static_cast<LONG>(h);
    return placed;
}

void SetTitle(HWND window, const Viewer& viewer) {
    // snprintf cuts a title that does not fit and still terminates it, so a long file name costs
    // the page numbers at the end but never overruns the buffer.
    char title[512];
    std::snprintf(title, sizeof title, "%s - page %d of %d (%d x %d)", viewer.file.c_str(),
                  static_cast<int>(viewer.page + 1), static_cast<int>(viewer.pages),
                  static_cast<int>(TVX_GetPageWidth(viewer.image, viewer.page)),
                  static_cast<int>(TVX_GetPageHeight(viewer.image, viewer.page)));
    SetWindowTextA(window, title);
}

void Paint(HWND window, Viewer& viewer) {
    PAINTSTRUCT paint;
    // BeginPaint also marks the invalid region as painted. Without the pair BeginPaint and
    // EndPaint, Windows would keep sending WM_PAINT.
    HDC dc = BeginPaint(window, &paint);
    RECT client;
    GetClientRect(window, &client);
    const RECT placed = Placement(viewer, client);
    // The bands around the page, then the page: nothing is drawn twice.
    HBRUSH background = CreateSolidBrush(kBackground);
    // The top and bottom bands span the full width, the side bands only the height of the page.
    // For a page placed from (0, 100) to (800, 500) in 800 x 600 the side bands are empty and get
    // skipped below.
    const RECT bands[4] = {{0, 0, client.right, placed.top},
                           {0, placed.bottom, client.right, client.bottom},
                           {0, placed.top, placed.left, placed.bottom},
                           {placed.right, placed.top, client.right, placed.bottom}};
    for (const RECT& band : bands)
        if (band.right > band.left && band.bottom > band.top) FillRect(dc, &band, background);
    // The brush is made anew for each paint, so it has to be deleted each time or GDI objects
    // would pile up while the window is resized.
    DeleteObject(background);
    if (placed.right > placed.left) {
        const TVX_RESULT drawn = TVX_StretchDraw(
            viewer.image, viewer.page, dc, placed.left, placed.top, placed.right - placed.left,
            placed.bottom - placed.top, 0, 0, TVX_GetPageWidth(viewer.image, viewer.page),
            TVX_GetPageHeight(viewer.image, viewer.page));
        // A failure is only reported; the window stays open and the other pages can still be
        // reached.
        if (TVX_FAILED(drawn))
            std::fprintf(stderr, "tvx show: page %d cannot be drawn: %s\n", static_cast<int>(viewer.page + 1),
                         ResultName(drawn).c_str());
    }
    EndPaint(window, &paint);
    // RECT is four LONGs without padding, so comparing the bytes compares the values. Only a new
    // client area prints a line; turning to another page at the same size does not.
    if (viewer.verbose && std::memcmp(&client, &viewer.lastClient, sizeof client) != 0) {
        // Where the page landed on the screen, for scripts that look at it.
        POINT corner{placed.left, placed.top};
        ClientToScreen(window, &corner);
        std::printf("page %d shown at %ld,%ld size %ldx%ld in a %ldx%ld client area\n",
                    static_cast<int>(viewer.page + 1), corner.x, corner.y, placed.right - placed.left,
                    placed.bottom - placed.top, client.right - client.left, client.bottom - client.top);
        // Output into a pipe or file is buffered, and a script waiting for this line would
        // otherwise not see it while the window is open.
        std::fflush(stdout);
        viewer.lastClient = client;
    }
}

LRESULT CALLBACK ViewerProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null until WM_CREATE has stored the pointer. Windows sends some messages before that one,
    // hence the tests of viewer below.
    auto* viewer = reinterpret_cast<Viewer*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    switch (message) {
    case WM_CREATE: {
        // lpCreateParams is the last argument of CreateWindowA, the address of the Viewer in
        // ShowCommand.
        const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        return 0;
    }
    // A nonzero result tells Windows that the background is done. Letting it erase first would
    // make the window flicker on each repaint.
    case WM_ERASEBKGND: return 1;  // painting covers the whole client area
    // The scale and position of the page depend on the whole client area, so all of it is
    // repainted. By default Windows would only invalidate the newly uncovered part.
    case WM_SIZE: InvalidateRect(window, nullptr, FALSE); return 0;
    case WM_PAINT:
        if (viewer) Paint(window, *viewer);
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE) {
            DestroyWindow(window);
        } else if (viewer && (wParam == VK_NEXT || wParam == VK_PRIOR)) {
            // VK_NEXT is PAGE DOWN and VK_PRIOR is PAGE UP. At the first and last page the key
            // does nothing, which keeps page within 0 to pages - 1.
            const int32_t next = viewer->page + (wParam == VK_NEXT ? 1 : -1);
            if (next >= 0 && next < viewer->pages) {
                viewer->page = next;
                SetTitle(window, *viewer);
                InvalidateRect(window, nullptr, FALSE);
            }
        }
        return 0;
    // The only timer is the one set for --seconds. It takes the same way out as ESCAPE, and
    // destroying the window also ends the timer.
    case WM_TIMER: DestroyWindow(window); return 0;
    // Posts WM_QUIT, which makes GetMessageA return 0 and so ends the loop in ShowCommand.
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProcA(window, message, wParam, lParam);
    }
}

// "800x600" gives 800 and 600. The outputs are written even when the result is false, so they
// count only after success.
bool ParseSize(const char* text, long* width, long* height) {
    char* end = nullptr;
    *width = std::strtol(text, &end, 10);
    if (end == text || (*end != 'x' && *end != 'X')) return false;
    const char* second = end + 1;
    *height = std::strtol(second, &end, 10);
    // The comparison of end with second rejects "800x" with nothing after it. Numbers that strtol
    // clamps fail the upper limit.
    return end != second && *end == '\0' && *width >= 1 && *height >= 1 && *width <= 16384 && *height <= 16384;
}

}  // namespace
#endif  // _WIN32

// Stands outside the platform blocks, so the help lists the three commands in every build and says
// which one they need.
void WindowsUsage(std::FILE* out) {
    std::fprintf(out,
                 "  copy FILE[:PAGE]   put a page of FILE (the first, or PAGE from 1) on the clipboard\n"
                 "  paste OUT [--format ID]\n"
                 "                     write the picture on the clipboard into OUT, in the format its\n"
                 "                     extension names or ID\n"
                 "  show FILE[:PAGE] [--size WxH] [--seconds N] [--verbose]\n"
                 "                     show a page in a window, scaled to fit and resizable; PAGE UP and\n"
                 "                     PAGE DOWN go through the pages, ESCAPE closes it. --size sets the\n"
                 "                     client area, --seconds closes the window after N seconds, --verbose\n"
                 "                     prints where the page lands on the screen at each new size\n"
                 "                     (copy, paste and show need the Windows build)\n");
}

#ifndef _WIN32

namespace {
int NeedsWindows(const char* command) {
    std::fprintf(stderr, "tvx %s: the clipboard and windows need the Windows build of tvx\n", command);
    return kExitFailure;
}
}  // namespace

// The same three functions exist in both builds, so callers need no platform test; here they
// ignore their arguments and return kExitFailure.
int CopyCommand(int, char**) { return NeedsWindows("copy"); }
int PasteCommand(int, char**) { return NeedsWindows("paste"); }
int ShowCommand(int, char**) { return NeedsWindows("show"); }

#else

int CopyCommand(int argc, char** argv) {
    // argv starts at the command's own arguments, so argv[0] is already FILE[:PAGE].
    if (argc != 1) return UsageError("copy", "FILE[:PAGE] is needed, and nothing else");
    const FileAndPage target = SplitPage(argv[0]);
    if (!target.valid) return UsageError("copy", "PAGE is a page number from 1");
    const TVX_RESULT image = OpenPage(target);
    if (TVX_FAILED(image)) return kExitFailure;
    const TVX_RESULT copied =
        TVX_CopyToClipboard(image, target.page, TVX_CLIPBOARD_EMPTY | TVX_CLIPBOARD_DIB | TVX_CLIPBOARD_PALETTE);
    // The size is needed for the message at the end, but has to be read before the image is
    // removed.
    const int32_t width = TVX_GetPageWidth(image, target.page), height = TVX_GetPageHeight(image, target.page);
    TVX_RemoveImage(image);
    if (TVX_FAILED(copied)) {
        std::fprintf(stderr, "tvx: %s: page %d cannot be put on the clipboard: %s\n", target.file.c_str(),
                     static_cast<int>(target.page + 1), ResultName(copied).c_str());
        return kExitFailure;
    }
    std::printf("%s: page %d (%d x %d) copied to the clipboard\n", target.file.c_str(),
                static_cast<int>(target.page + 1), static_cast<int>(width), static_cast<int>(height));
    return kExitOk;
}

int PasteCommand(int argc, char** argv) {
    const char* output = nullptr;
    const char* formatName = nullptr;
    for (int i = 0; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--format")) {
            // Steps on to the value, so that the loop does not take it for OUT. When --format is
            // repeated, the last one counts.
            if (++i >= argc) return UsageError("paste", "--format needs a value");
            formatName = argv[i];
        } else if (!output) {
            output = argv[i];
        } else {
            return UsageError("paste", "OUT is needed, and nothing else but --format ID");
        }
    }
    if (!output) return UsageError("paste", "OUT is needed");
    // An explicit --format wins over the extension. The format is settled before the clipboard is
    // read, so a wrong name ends as a usage error with no image to release.
    const uint32_t format = formatName ? FormatOfName(formatName) : FormatOfExtension(output);
    if (!format)
        return UsageError("paste", formatName ? "no loaded format has that id (see tvx formats)"
                                              : "the extension of OUT names no format; give one with --format ID");
    const TVX_RESULT image = TVX_CreateEmptyImage();
    if (TVX_FAILED(image)) {
        std::fprintf(stderr, "tvx paste: %s\n", ResultName(image).c_str());
        return kExitFailure;
    }
    // The image starts empty, so the picture from the clipboard becomes its page 0.
    const TVX_RESULT pasted = TVX_InsertPageFromClipboard(image, 0);
    int exitCode = kExitOk;
    if (TVX_FAILED(pasted)) {
        std::fprintf(stderr, "tvx paste: the clipboard holds no picture that can be read: %s\n",
                     ResultName(pasted).c_str());
        exitCode = kExitFailure;
    } else {
        exitCode = WriteImagePages(image, "the clipboard", output, format, 0);
    }
    // Reached after success and failure alike, which is why the branches above set exitCode and do
    // not return.
    TVX_RemoveImage(image);
    return exitCode;
}

int ShowCommand(int argc, char** argv) {
    const char* name = nullptr;
    long width = 0, height = 0, seconds = 0;
    bool verbose = false;
    for (int i = 0; i < argc; ++i) {
        const char* word = argv[i];
        if (!std::strcmp(word, "--size")) {
            if (++i >= argc || !ParseSize(argv[i], &width, &height))
                return UsageError("show", "--size takes WIDTHxHEIGHT in pixels, 1 to 16384 each");
        } else if (!std::strcmp(word, "--seconds")) {
            char* end = nullptr;
            // When the value is missing end stays null; the test of i comes first in the next
            // condition and keeps it from being dereferenced.
            seconds = ++i < argc ? std::strtol(argv[i], &end, 10) : 0;
            if (i >= argc || *end != '\0' || seconds < 1 || seconds > 86400)
                return UsageError("show", "--seconds takes a number of seconds from 1 to 86400");
        } else if (!std::strcmp(word, "--verbose")) {
            verbose = true;
        } else if (!name && word[0] != '-') {
            name = word;
        } else {
            return UsageError("show", "FILE[:PAGE] is needed, with --size WxH, --seconds N or --verbose");
        }
    }
    if (!name) return UsageError("show", "FILE[:PAGE] is needed");
    const FileAndPage target = SplitPage(name);
    if (!target.valid) return UsageError("show", "PAGE is a page number from 1");
    // Every page, so that the window can go through them.
    const TVX_RESULT image = TVX_ReadImageFromFile(target.file.c_str(), nullptr, 0);
    if (TVX_FAILED(image)) {
        std::fprintf(stderr, "tvx: %s: cannot be read: %s\n", target.file.c_str(), ResultName(image).c_str());
        return kExitFailure;
    }
    Viewer viewer;
    viewer.image = image;
    viewer.file = target.file;
    viewer.pages = TVX_GetPagesCount(image);
    viewer.page = target.page;
    viewer.verbose = verbose;
    // Checked before a window exists; from here on the key handling keeps the page in range.
    if (viewer.page >= viewer.pages) {
        std::fprintf(stderr, "tvx: %s: has %d page%s, there is no page %d\n", target.file.c_str(),
                     static_cast<int>(viewer.pages), viewer.pages == 1 ? "" : "s", static_cast<int>(viewer.page + 1));
        TVX_RemoveImage(image);
        return kExitFailure;
    }

    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = &ViewerProcedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kWindowClass;
    RegisterClassA(&windowClass);
    // Without --size: the page at its own size, within most of the screen.
    if (!width) {
        // These values remain as the screen size should the call below fail.
        RECT work{0, 0, 1024, 768};
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
        const long most = (work.right - work.left) * 9 / 10, tallest = (work.bottom - work.top) * 9 / 10;
        width = TVX_GetPageWidth(image, viewer.page);
        height = TVX_GetPageHeight(image, viewer.page);
        // Each limit rescales the other side before its own is overwritten, so the order within
        // the line matters. With limits of 1728 x 936, a 3000 x 2000 page first becomes 1728 x
        // 1152 and then 1404 x 936.
        if (width > most) height = height * most / width, width = most;
        if (height > tallest) width = width * tallest / height, height = tallest;
        // The lower limits come last and may change the proportions of the window; Placement still
        // keeps those of the page.
        if (width < 160) width = 160;
        if (height < 120) height = 120;
    }
    // The width and height are meant for the client area. AdjustWindowRect adds the title bar and
    // borders, moving left and top below 0, so the outer size is the difference of the edges.
    RECT frame{0, 0, width, height};
    AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
    // WM_CREATE is handled before this call returns, so the viewer has to be filled in by now.
    HWND window = CreateWindowA(kWindowClass, "tvx", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                                frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, instance, &viewer);
    if (!window) {
        std::fprintf(stderr, "tvx show: no window can be opened here (is there a display?)\n");
        TVX_RemoveImage(image);
        return kExitFailure;
    }
    SetTitle(window, viewer);
    // At most 86400 seconds, or 86400000 milliseconds, which fits both long and UINT. With no
    // callback given, the timer arrives as WM_TIMER in ViewerProcedure.
    if (seconds) SetTimer(window, 1, static_cast<UINT>(seconds * 1000), nullptr);
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    MSG message;
    // GetMessageA returns 0 for WM_QUIT and -1 for an error; comparing with 0 ends the loop on
    // both.
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    // Only after the loop, since each paint reads the page from this image.
    TVX_RemoveImage(image);
    return kExitOk;
}

#endif  // _WIN32

}  // namespace tvxtool
