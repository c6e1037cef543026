#include "formats/write/safe_replace.h"

#include "formats/streams/mapped_file_stream.h"

namespace tvx {

namespace {

// Copies the target's bytes into the temporary file's stream; an empty
// target has none (and cannot be mapped for reading).
bool CopyContent(const char* target, DiskFileStream& into) {
    // An empty file has nothing to copy (and cannot be mapped for reading).
    void* file = platform::OpenDiskFile(target, platform::FileDisposition::OpenExisting, false, nullptr);
    std::uint64_t size = 0;
    const bool sized = file && platform::DiskFileSize(file, &size);
    platform::CloseDiskFile(file);
    if (!sized) return false;
    if (size == 0) return true;
    MappedFileStream original;
    if (original.Open(target, MappedFileStream::Disposition::OpenExisting, MappedFileStream::Access::Read) !=
        MappedFileStream::OpenResult::Opened)
        return false;
    while (original.Position() < original.Length()) {
        std::int32_t available = 0;
        const std::uint8_t* bytes = original.Window(&available);
        if (!bytes || into.Write(bytes, available) != available) return false;
        original.Seek(available, 1);
    }
    return into.Seek(0, 0) == 0;
}

}  // namespace

ResultCode FileReplacement::Begin(const char* fileName, Kind kind) {
    Discard();
    kind_ = kind;
    existed_ = false;
    if (!fileName || !*fileName) return FileOpenFailed;
    // A new file must not take a name that is there in any shape, a dangling
    // link included.
    if (kind == Kind::NewFile && platform::PathKindOf(fileName) != platform::PathKind::Missing) return FileExists;
    if (!platform::ResolveFilePath(fileName, target_, sizeof target_)) return FileOpenFailed;
    const platform::PathKind found = platform::PathKindOf(target_);
    existed_ = found != platform::PathKind::Missing;
    if (kind == Kind::NewFile && existed_) return FileExists;
    if (kind == Kind::ChangeExisting && !existed_) return FileOpenFailed;
    // A rename ignores the target's own permissions: a file that could not
    // be written in place is not replaced either.
    if (existed_ && (found != platform::PathKind::File || !platform::FileWritable(target_))) return FileOpenFailed;
    if (!platform::CreateFileBeside(target_, temporary_, sizeof temporary_)) return FileOpenFailed;
    pending_ = true;
    const ResultCode opened = stream_.Open(temporary_);
    if (opened != kOk) {
        Discard();
        return opened;
    }
    const bool keepsContent = kind == Kind::ChangeFile || kind == Kind::ChangeExisting;
    if (keepsContent && existed_ && !CopyContent(target_, stream_)) {
        Discard();
        return FileOpenFailed;
    }
    return kOk;
}

ResultCode FileReplacement::Commit() {
    if (!pending_) return FileOpenFailed;
    if (!stream_.Close()) {
        Discard();
        return FileError;
    }
    platform::RenameResult renamed = platform::RenameResult::Failed;
    if (kind_ == Kind::NewFile) {
        renamed = platform::RenameNoReplace(temporary_, target_);
    } else {
        // The replaced file's permission bits carry over; a target removed
        // meanwhile leaves the new file with the folder's defaults.
        if (platform::PathKindOf(target_) == platform::PathKind::File)
            platform::CopyFilePermissions(target_, temporary_);
        renamed = platform::RenameReplacing(temporary_, target_);
    }
    if (renamed == platform::RenameResult::Done) {
        pending_ = false;
        return kOk;
    }
    Discard();
    return renamed == platform::RenameResult::Exists ? FileExists : FileOpenFailed;
}

void FileReplacement::Discard() {
    stream_.Close();
    if (pending_) platform::RemoveFile(temporary_);
    pending_ = false;
}

}  // namespace tvx
