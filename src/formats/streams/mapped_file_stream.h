// A file read and written through a sliding view of a file mapping. The view
// covers one window of W bytes (twice the mapping granularity, 128 KiB with
// the usual 64 KiB) whose offset is a multiple of W. A writable mapping
// always reaches at least one window past the stream's length and grows by W
// when a position reaches its end; the stream's logical length is kept apart
// and applied to the file when it is closed, which also cuts the extra room.
#pragma once

#include <cstdint>

#include "formats/plugins/plugin_contract.h"
#include "frame/allocator.h"

namespace tvx {

class ProgressMeter;

class MappedFileStream : public Allocated {
public:
    enum class Disposition { CreateNew, CreateAlways, OpenExisting, OpenAlways };
    enum class Access { Read, ReadWrite };
    enum class OpenResult { Opened, FileExists, Failed };

    MappedFileStream() = default;
    ~MappedFileStream() { Close(); }
    MappedFileStream(const MappedFileStream&) = delete;
    MappedFileStream& operator=(const MappedFileStream&) = delete;

    // Closes whatever was open, then opens the file shared for reading only.
    // A read-only stream cannot be opened on an empty file; files within a
    // window of 2 GiB or larger are refused (positions are 32-bit). FileExists when a new file was asked for and one
    // exists.
    OpenResult Open(const char* fileName, Disposition disposition, Access access);
    // Unmaps, sets a writable file's length to the stream's length, closes.
    void Close();
    bool IsOpen() const { return file_ != nullptr; }
    bool Writable() const { return writable_; }

    std::int32_t Read(void* buffer, std::int32_t count);
    std::int32_t Write(const void* buffer, std::int32_t count);
    std::int32_t SetSize(std::int32_t length);
    std::int32_t Seek(std::int32_t offset, std::int32_t origin);

    std::int32_t Position() const { return position_; }
    std::int32_t Length() const { return length_; }
    std::uint32_t WindowSize() const { return window_; }

    // The first bytes of the file, for detection: moves to position 0 and
    // answers the view with the number of bytes of the file in it. Valid
    // until the stream next moves to another window.
    const std::uint8_t* Head(std::int32_t* size);

    // The bytes from the current position to the end of the view (and of
    // the stream), without copying: null with 0 at the end. Valid until the
    // stream next moves to another window.
    const std::uint8_t* Window(std::int32_t* available);

    // The stream functions for plug-ins, reporting progress into `meter`
    // through StageCallback.
    StreamFunctions Functions(ProgressMeter* meter);

private:
    bool InView(std::int32_t position) const;
    bool MoveTo(std::int32_t position);
    bool MapWindow(std::uint32_t start);
    bool Remap(std::uint32_t size);
    void Reset();

    void* file_ = nullptr;
    void* mapping_ = nullptr;
    std::uint8_t* view_ = nullptr;
    std::int32_t position_ = 0;
    std::int32_t length_ = 0;
    std::uint32_t mappingSize_ = 0;
    std::uint32_t viewOffset_ = 0;
    std::uint32_t window_ = 0;
    std::uint32_t viewSize_ = 0;
    bool writable_ = false;
};

}  // namespace tvx
