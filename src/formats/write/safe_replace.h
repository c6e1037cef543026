// Writes that never lose a file. Every change is made in a temporary file
// in the target's folder (holding a copy of the old content when the
// change builds on it), and the temporary file takes the target's name in
// one rename only when the whole write succeeded. Every failure, a cancel
// included, removes the temporary file and leaves the target as it was.
#pragma once

#include <cstdint>

#include "formats/streams/disk_file_stream.h"
#include "frame/result_codes.h"
#include "platform/platform.h"

namespace tvx {

class FileReplacement {
public:
    enum class Kind {
        NewFile,         // the target must not exist, now or when the file is put in place
        ReplaceFile,     // an existing target is replaced; its content is not needed
        ChangeFile,      // starts from the target's content, or from nothing when it is missing
        ChangeExisting,  // starts from the target's content; the target must exist
    };

    FileReplacement() = default;
    // Discards the temporary file unless Commit succeeded.
    ~FileReplacement() { Discard(); }
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Resolves symbolic links to the real target, checks it and opens the
    // stream on a new temporary file beside it, with the target's bytes for
    // the changing kinds and positioned at 0. Results: kOk; FileExists (a new
    // file was asked for and the name is taken); FileOpenFailed (no name, the
    // target is missing for ChangeExisting, is not a regular file, cannot be
    // written, or no temporary file can be made or filled); OutOfMemory.
    ResultCode Begin(const char* fileName, Kind kind);

    DiskFileStream& Stream() { return stream_; }
    // Whether the target existed when the write began.
    bool TargetExisted() const { return existed_; }

    // Closes the stream (cutting the file to the stream's length), gives it
    // the replaced file's permission bits and puts it in place. Results:
    // kOk; FileError when the temporary file could not take every byte
    // written (a full disk); FileExists (a new file's name was taken
    // meanwhile); FileOpenFailed. The temporary file is gone afterwards in
    // every case.
    ResultCode Commit();
    // Closes the stream and removes the temporary file.
    void Discard();

private:
    Kind kind_ = Kind::NewFile;
    bool existed_ = false;
    bool pending_ = false;  // a temporary file exists
    DiskFileStream stream_;
    char target_[platform::kMaxPathBytes] = {};
    char temporary_[platform::kMaxPathBytes] = {};
};

}  // namespace tvx
