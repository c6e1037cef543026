/*
 * Edits the pages of an existing file through a temporary copy. The copy's format is detected, a
 * plug-in instance created on its stream applies the caller's edit, and the commit renames it over
 * the target. Returning before the commit leaves the target as it was, because the destructor of
 * `file` discards the copy.
 */
#include "formats/write/edit_file_pages.h"

#include "formats/registry/detect_format.h"
#include "formats/write/safe_replace.h"

namespace tvx {

ResultCode EditFilePages(const char* fileName, ProgressCallback callback, void* user, const PageEdit& edit) {
    FileReplacement file;
    const ResultCode begun = file.Begin(fileName, FileReplacement::Kind::ChangeExisting);
    if (begun != kOk) return begun == OutOfMemory ? OutOfMemory : InvalidArgument;
    DiskFileStream& stream = file.Stream();

    // Detection runs on a meter of its own: the host's progress starts with
    // the edit.
    ProgressMeter quiet;
    StreamFunctions functions = stream.Functions(&quiet);
    std::int32_t headSize = 0;
    const std::uint8_t* head = stream.Head(&headSize);
    DetectedFormat detected;
    ResultCode result = DetectFormat(head, headSize, &functions, &quiet, &detected);
    if (result != kOk) return result;
    FormatPlugin& plugin = *detected.plugin;
    // Only the plug-in and format index are wanted from detection; the edit gets its own instance,
    // whose functions report to the host's meter.
    plugin.DestroyInterface(detected.instance);
    if (!(plugin.Format(detected.formatIndex).flags & kEditsPages)) return FileFormatUnsupported;

    ProgressMeter meter(callback, user);
    const StreamFunctions editing = stream.Functions(&meter);
    FormatInterface instance = plugin.CreateInterface(detected.formatIndex, kModeRead, &editing);
    if (!instance) return OutOfMemory;
    if (!meter.Start(nullptr, 1)) {
        plugin.DestroyInterface(instance);
        meter.Finish(false);
        return Cancelled;
    }
    const std::int32_t edited = edit.Apply(plugin, instance);
    // Destroyed before Commit, which closes the stream the instance works on.
    plugin.DestroyInterface(instance);
    // A cancel outranks the plug-in's answer, even a successful one: the target has not been
    // replaced yet.
    if (meter.lastResult == 0) {
        result = Cancelled;
    } else if (IsPluginFailure(edited)) {
        result = FileError;
    } else {
        const ResultCode committed = file.Commit();
        result = committed == kOk ? edited : committed == FileError ? FileError : InvalidArgument;
    }
    meter.Finish(!IsFailure(result));
    return result;
}

}  // namespace tvx
