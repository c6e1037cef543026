// A file read and written with plain positioned reads and writes through
// one buffer of 64 KiB: the stream writes use for their temporary files.
// Writing through a file mapping costs a page fault for every page the file
// grows by; plain writes go to the system's cache at the speed of a copy.
// It behaves as MappedFileStream to plug-ins: clamped seeking, a logical
// length kept apart and applied to the file when it is closed.
#pragma once

#include <cstdint>

#include "formats/plugins/plugin_contract.h"
#include "frame/allocator.h"
#include "frame/result_codes.h"
#include "platform/platform.h"

namespace tvx {

class ProgressMeter;

class DiskFileStream : public Allocated {
public:
    DiskFileStream() = default;
    ~DiskFileStream() { Close(); }
    DiskFileStream(const DiskFileStream&) = delete;
    DiskFileStream& operator=(const DiskFileStream&) = delete;

    // Opens a file for reading and writing (an existing one unless another
    // disposition is given), shared with readers only. kOk; OutOfMemory for
    // the buffer; FileOpenFailed when the file cannot be opened or is 2 GiB
    // or larger.
    ResultCode Open(const char* fileName,
                    platform::FileDisposition disposition = platform::FileDisposition::OpenExisting);
    // Writes what is buffered, sets the file's length to the stream's
    // length and closes it; false when a write or the length failed.
    bool Close();
    bool IsOpen() const { return file_ != nullptr; }
    // False once a write to the file has failed; Close then fails too.
    bool Healthy() const { return healthy_; }

    std::int32_t Read(void* buffer, std::int32_t count);
    std::int32_t Write(const void* buffer, std::int32_t count);
    std::int32_t SetSize(std::int32_t length);
    std::int32_t Seek(std::int32_t offset, std::int32_t origin);

    std::int32_t Position() const { return position_; }
    std::int32_t Length() const { return length_; }

    // The first bytes of the file (up to the buffer's size), for detection:
    // moves to position 0. Valid until the next call on the stream.
    const std::uint8_t* Head(std::int32_t* size);

    // The stream functions for plug-ins, reporting progress into `meter`.
    StreamFunctions Functions(ProgressMeter* meter);

    static constexpr std::int32_t kBufferSize = 65536;

private:
    bool Flush();
    bool Fill(std::int32_t at);

    void* file_ = nullptr;
    std::int32_t position_ = 0;
    std::int32_t length_ = 0;
    bool healthy_ = true;
    // The buffer holds the file's bytes from bufferStart_ (clean), or bytes
    // written there and not yet in the file (dirty).
    std::uint8_t* buffer_ = nullptr;
    std::int32_t bufferStart_ = 0;
    std::int32_t bufferLength_ = 0;
    bool dirty_ = false;
};

}  // namespace tvx
