// Operating-system services used by the library. This folder is the only
// place that includes system headers; everything else goes through here.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tvx::platform {

// ---- Memory --------------------------------------------------------------
// Small blocks come from the process heap, large ones from whole pages of
// virtual memory. Every new block, and every byte a resize adds, is zero.
void* HeapBlockAlloc(std::size_t size);
// Resizes keeping min(old, new) bytes; added bytes are zero. oldSize is the
// size the block was allocated or last resized with. Null on failure, with the
// block left untouched.
void* HeapBlockResize(void* block, std::size_t oldSize, std::size_t newSize);
// Tries to resize without moving; false when the block would have to move.
bool HeapBlockResizeInPlace(void* block, std::size_t oldSize, std::size_t newSize);
void HeapBlockFree(void* block);
void* PageBlockAlloc(std::size_t size);
void PageBlockFree(void* block, std::size_t size);
// False when freed page blocks must go back at once (under AddressSanitizer,
// so that every block keeps its exact bounds).
bool PageBlocksReusable();

// ---- Process -------------------------------------------------------------
// Called by the platform entry point when the library is loaded into a
// process and unloaded from it.
void OnLibraryAttach(void* moduleInstance);
void OnLibraryDetach();
// Whether the library is being unloaded because the process ends. Windows
// has then already detached the libraries loaded after this one, so the
// teardown must not call into them; the system frees them with the process.
bool ProcessEnding();
// Called by the entry point before OnLibraryDetach when the process ends.
void NoteProcessEnding();

// ---- Modules -------------------------------------------------------------
// Loads a dynamic library by path; null on failure.
void* LoadDynamicLibrary(const char* path);
// The same, with the library's own folder searched first for the libraries
// it depends on (on Windows the altered search order; elsewhere a library
// names its dependencies' folders itself).
void* LoadDynamicLibraryWithItsFolder(const char* path);
void FreeDynamicLibrary(void* module);
// The address of an export looked up by its plain name, or null.
void* DynamicLibrarySymbol(void* module, const char* name);
// Writes the full path of a loaded module with its terminating zero; returns
// the path's length, or 0 when it cannot be found or does not fit in size.
std::size_t ModuleFileName(void* module, char* buffer, std::size_t size);
// The separator between folders and file names in module paths.
char PathSeparator();
// The file-name pattern of format plug-ins: "fmt_*.dll" on Windows,
// "fmt_*.so" on the Linux build.
const char* PluginFilePattern();
// The ending of dynamic library file names: ".dll" on Windows, ".so" on the
// Linux build.
const char* DynamicLibrarySuffix();

// ---- Directory search ----------------------------------------------------
// Calls visit with the name of every entry of `directory` (which ends with a
// separator) that matches the wildcard `pattern` and is not a folder, in the
// order the system lists them.
using FoundFileVisitor = void (*)(const char* name, void* context);
void ForEachMatchingFile(const char* directory, const char* pattern, FoundFileVisitor visit, void* context);

// ---- ANSI characters -----------------------------------------------------
// The system's upper-casing and classification of single characters of the
// ANSI code page (on the Linux build: the Windows-1252 code page).
std::uint8_t UpperAnsiChar(std::uint8_t c);
bool IsAnsiLetter(std::uint8_t c);
bool IsAnsiUpperCase(std::uint8_t c);
bool IsAnsiLowerCase(std::uint8_t c);

// ---- Debug output --------------------------------------------------------
// The system's debug output, for diagnostics a developer can watch: the
// debug output string service on Windows (read by a debugger or a monitor);
// on the Linux build standard error, and only while the environment variable
// TVX_DEBUG_OUTPUT is set (to any value), so that it is silent by default.
// Whether written lines go anywhere now; callers skip formatting when not.
bool DebugOutputEnabled();
// Hands one line (its newline included) to the debug output in one call.
void WriteDebugOutput(const char* line);

// ---- Files and file mapping ----------------------------------------------
enum class FileDisposition : std::int32_t {
    CreateNew,     // fails when the file exists
    CreateAlways,  // an existing file is replaced
    OpenExisting,  // fails when the file is missing
    OpenAlways,    // created when missing
};
enum class FileOpenError : std::int32_t { None, Exists, Other };
// Opens a regular file for reading, or for reading and writing, shared with
// other readers only (Windows; the Linux build has no share modes). A file
// opened for reading may still be renamed or deleted meanwhile, as on POSIX
// systems, so that a write can replace the file an image is read from. Null
// on failure, with the reason in *error.
void* OpenDiskFile(const char* name, FileDisposition disposition, bool writable, FileOpenError* error);
void CloseDiskFile(void* file);
// The file's size; false when it cannot be read.
bool DiskFileSize(void* file, std::uint64_t* size);
// Reads or writes `count` bytes at `offset`, independent of any file
// pointer; the bytes done (fewer at the end of the file), or -1 on failure.
std::int64_t ReadDiskFile(void* file, std::uint64_t offset, void* buffer, std::uint32_t count);
std::int64_t WriteDiskFile(void* file, std::uint64_t offset, const void* buffer, std::uint32_t count);
// Cuts or extends the file to exactly `length` bytes.
bool SetDiskFileLength(void* file, std::uint32_t length);
// A mapping of the first `size` bytes of the file (size > 0). A writable
// mapping longer than the file extends the file. Null on failure.
void* CreateMapping(void* file, std::uint32_t size, bool writable);
void CloseMapping(void* mapping);
// Maps `size` bytes from `offset` (a multiple of MappingGranularity()).
void* MapView(void* mapping, std::uint32_t offset, std::uint32_t size, bool writable);
void UnmapView(void* view, std::uint32_t size);
// Offsets of views are multiples of this: the system's allocation
// granularity on Windows (usually 64 KiB), 64 KiB on the Linux build, a
// multiple of every page size in use there, so windows fall alike on both.
std::uint32_t MappingGranularity();

// ---- Replacing files -----------------------------------------------------
// Writes never change a file in place: the new content goes into a new file
// in the target's folder, which then takes the target's name in one rename.

// Room for any path these services produce, terminating zero included.
constexpr std::size_t kMaxPathBytes = 4096;

// The file a path stands for, symbolic links followed to the final target
// (which need not exist yet). False when the links cannot be resolved (a
// loop, a path too long).
bool ResolveFilePath(const char* path, char* buffer, std::size_t size);

enum class PathKind : std::int32_t {
    Missing,  // nothing by that name (a symbolic link counts as present)
    File,     // a regular file, links followed
    Other,    // a folder, a device, a dangling link or anything else
};
PathKind PathKindOf(const char* path);

// Whether an existing regular file could be written now: false for a file
// marked read-only (on the Linux build: without any write permission bit,
// even for a privileged process), one the process may not write, and one
// held by another process without sharing writes. Readers that allow
// renames (the library's own images read on demand) do not count.
bool FileWritable(const char* path);

// Creates a new, empty file with a unique name in the folder of `path`, so
// that a rename can later put it in place; its name goes into buffer. False
// when no file can be created there.
bool CreateFileBeside(const char* path, char* buffer, std::size_t size);

// Gives `file` the permission bits (on Windows: the attributes) of `model`.
bool CopyFilePermissions(const char* model, const char* file);

enum class RenameResult : std::int32_t { Done, Exists, Failed };
// Renames `from` to `to` in one step, replacing an existing `to`. On
// Windows a target held by readers that allow renames is moved aside and
// deleted once they close it.
RenameResult RenameReplacing(const char* from, const char* to);
// Renames `from` to `to` only when nothing is called `to`: Exists otherwise.
RenameResult RenameNoReplace(const char* from, const char* to);

bool RemoveFile(const char* path);

#ifdef _WIN32
// ---- Windows graphics (Windows build only) -------------------------------
// Device contexts, bitmaps and palettes are the system's handles as they
// are. `info` is a BITMAPINFO: a 40-byte header directly followed by its
// colour table. Rows are read and written as the header's height says
// (negative: top row first).

// SetDIBitsToDevice with DIB_RGB_COLORS: the number of rows set, 0 when none.
std::int32_t DibRowsToDevice(void* dc, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                             std::int32_t sourceX, std::int32_t sourceY, std::uint32_t firstRow, std::uint32_t rows,
                             const void* bits, const void* info);
// StretchDIBits with DIB_RGB_COLORS and SRCCOPY: the rows copied, 0 on failure.
std::int32_t StretchDibToDevice(void* dc, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                                std::int32_t sourceX, std::int32_t sourceY, std::int32_t sourceWidth,
                                std::int32_t sourceHeight, const void* bits, const void* info);
// The stretch mode that keeps whole colours (COLORONCOLOR).
constexpr std::int32_t kStretchColourOnColour = 3;
// Sets the device context's stretch mode; the previous one, 0 on failure.
std::int32_t SetStretchMode(void* dc, std::int32_t mode);

// The screen's device context and its release.
void* ScreenDeviceContext();
void ReleaseScreenDeviceContext(void* dc);
// A memory device context compatible with `dc` (null: the screen), and its
// deletion.
void* CreateMemoryDeviceContext(void* dc);
void DeleteMemoryDeviceContext(void* dc);
// Selects a bitmap (or another object) into a device context; the object it
// replaces, null on failure.
void* SelectIntoDeviceContext(void* dc, void* object);
// Waits for the graphics calls of this thread to be done (GdiFlush).
void FlushGraphics();
// Deletes a bitmap, palette or other graphics object.
void DeleteGraphicsObject(void* object);

// A bitmap of the device's format of width x height, compatible with `dc`.
void* CreateDeviceBitmap(void* dc, std::int32_t width, std::int32_t height);
// SetDIBits without a device context: the rows set, 0 on failure.
std::int32_t SetBitmapRows(void* bitmap, std::uint32_t firstRow, std::uint32_t rows, const void* bits,
                           const void* info);
// GetDIBits with DIB_RGB_COLORS. With null bits only the header and colour
// table are filled in. The rows copied (or, without bits, non-zero), 0 on
// failure.
std::int32_t GetBitmapRows(void* dc, void* bitmap, std::uint32_t firstRow, std::uint32_t rows, void* bits,
                           void* info);
struct BitmapShape {
    std::int32_t width;
    std::int32_t height;
    std::int32_t bitCount;  // planes x bits per pixel
};
// The size and depth of a bitmap handle; false for a handle that is not a
// live bitmap.
bool DescribeBitmap(void* bitmap, BitmapShape& shape);
// A DIB section from `info` with its pixel buffer (null when none), made for
// `dc`; null on failure.
void* CreateDibSection(void* dc, const void* info, void** bits);
// The pixel buffer of a DIB section and its size in bytes; false when the
// handle is not one.
bool DibSectionPixels(void* section, void** bits, std::size_t* size);

// A logical palette of `count` (1 to 256) colours given as blue, green, red,
// reserved quadruples; null on failure.
void* CreateColourPalette(const void* entries, std::uint32_t count);
// The system's default palette.
void* DefaultPalette();
// Selects a palette into a device context in the foreground and realises
// it; the palette it replaces.
void* SelectAndRealizePalette(void* dc, void* palette);
// Selects a palette back without realising it.
void RestorePalette(void* dc, void* palette);

// ---- Clipboard and global memory (Windows build only) --------------------
constexpr std::uint32_t kClipboardBitmap = 2;   // CF_BITMAP
constexpr std::uint32_t kClipboardDib = 8;      // CF_DIB
constexpr std::uint32_t kClipboardPalette = 9;  // CF_PALETTE
// Opens the clipboard for this thread without an owner window.
bool OpenClipboardForTask();
void CloseClipboardOfTask();
bool EmptyOpenClipboard();
bool ClipboardHolds(std::uint32_t format);
// The clipboard's handle of a format (the clipboard keeps owning it), or null.
void* ClipboardHandle(std::uint32_t format);
// Hands a handle to the clipboard; false when refused (the caller still owns it).
bool PutOnClipboard(std::uint32_t format, void* handle);
// A movable, zero-filled global memory block (GMEM_MOVEABLE | GMEM_ZEROINIT).
void* GlobalBlockAlloc(std::size_t size);
void GlobalBlockFree(void* block);
// The block's address while locked, null on failure.
void* GlobalBlockLock(void* block);
void GlobalBlockUnlock(void* block);
// The block's size in bytes, 0 for a handle that is not a block.
std::size_t GlobalBlockSize(void* block);
#endif

}  // namespace tvx::platform
