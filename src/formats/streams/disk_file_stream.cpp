/*
 * Moves bytes between callers and the file through a buffer that holds either a clean copy of one
 * stretch of the file or one unbroken run of written bytes still to go out. Reads and writes share
 * one position; transfers of a buffer's size or more can bypass the buffer, and it is flushed
 * before it takes other content. A failed write is remembered and makes later flushes fail, so
 * that Close can still report it. Raising the length changes only the number in memory, which
 * Close applies to the file.
 */
#include "formats/streams/disk_file_stream.h"

#include <cstring>

#include "formats/streams/memory_stream.h"
#include "formats/streams/stream_entries.h"
#include "platform/platform.h"

namespace tvx {

ResultCode DiskFileStream::Open(const char* fileName, platform::FileDisposition disposition) {
    Close();
    if (!fileName) return FileOpenFailed;
    buffer_ = static_cast<std::uint8_t*>(MemAlloc(kBufferSize));
    if (!buffer_) return OutOfMemory;
    void* file = platform::OpenDiskFile(fileName, disposition, true, nullptr);
    std::uint64_t size = 0;
    // Positions and lengths are signed 32-bit, so 2147483647 bytes is the largest size accepted;
    // the casts below and in the other methods rely on it.
    if (!file || !platform::DiskFileSize(file, &size) || size > static_cast<std::uint64_t>(INT32_MAX)) {
        platform::CloseDiskFile(file);
        // Close returns early when there is no file and would not free the buffer, so a failed
        // opening has to release it here.
        MemFree(buffer_);
        buffer_ = nullptr;
        return FileOpenFailed;
    }
    file_ = file;
    length_ = static_cast<std::int32_t>(size);
    position_ = 0;
    healthy_ = true;
    bufferStart_ = bufferLength_ = 0;
    dirty_ = false;
    return kOk;
}

bool DiskFileStream::Close() {
    if (!file_) return healthy_;
    bool ok = Flush();
    // The flush goes first so that the length is set on the file with all its bytes. The call
    // stands left of && because the length must be applied even when the flush failed.
    ok = platform::SetDiskFileLength(file_, static_cast<std::uint32_t>(length_)) && ok;
    platform::CloseDiskFile(file_);
    MemFree(buffer_);
    file_ = nullptr;
    buffer_ = nullptr;
    position_ = length_ = bufferStart_ = bufferLength_ = 0;
    dirty_ = false;
    // A write that failed earlier makes this Close fail; the flag is then reset so that the next
    // file starts without the old failure.
    ok = ok && healthy_;
    healthy_ = true;
    return ok;
}

// Writes a dirty buffer to the file; a clean one is just dropped.
bool DiskFileStream::Flush() {
    if (dirty_ && bufferLength_ > 0) {
        const std::int64_t put = platform::WriteDiskFile(file_, static_cast<std::uint32_t>(bufferStart_), buffer_,
                                                         static_cast<std::uint32_t>(bufferLength_));
        if (put != bufferLength_) healthy_ = false;
    }
    // Bytes that could not be written are dropped as well, not kept for another try. As the answer
    // is healthy_, each later Flush fails too until Close resets it.
    dirty_ = false;
    bufferLength_ = 0;
    return healthy_;
}

// The buffer takes the bytes of the stream from `at`; bytes past the end
// of the file itself (a length set beyond it) read as zeros.
bool DiskFileStream::Fill(std::int32_t at) {
    // Pending bytes must be in the file before the buffer is overwritten, and before the read
    // below, which may cover the same range.
    if (!Flush()) return false;
    // With a length of 100000, filling at 70000 takes 30000 bytes and filling at 10000 takes the
    // full 65536. At or past the end nothing is wanted, and the fill fails.
    std::int32_t wanted = length_ - at < kBufferSize ? length_ - at : kBufferSize;
    if (wanted <= 0) return false;
    const std::int64_t got =
        platform::ReadDiskFile(file_, static_cast<std::uint32_t>(at), buffer_, static_cast<std::uint32_t>(wanted));
    if (got < 0) return false;
    std::memset(buffer_ + got, 0, static_cast<std::size_t>(wanted - got));
    bufferStart_ = at;
    bufferLength_ = wanted;
    return true;
}

std::int32_t DiskFileStream::Read(void* buffer, std::int32_t count) {
    if (!file_ || count <= 0) return 0;
    // SetSize can leave the position past a shortened end, which counts as nothing left.
    const std::int32_t left = length_ > position_ ? length_ - position_ : 0;
    const std::int32_t n = count < left ? count : left;
    if (!buffer || n == 0) return n;
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::int32_t copied = 0;
    while (copied < n) {
        const std::int32_t want = n - copied;
        if (position_ >= bufferStart_ && position_ < bufferStart_ + bufferLength_) {
            // The buffer holds the newest bytes, written or read.
            std::int32_t chunk = bufferStart_ + bufferLength_ - position_;
            if (chunk > want) chunk = want;
            std::memcpy(out + copied, buffer_ + (position_ - bufferStart_), static_cast<std::size_t>(chunk));
            copied += chunk;
            position_ += chunk;
        } else if (want >= kBufferSize) {
            // The file is read directly here, so unwritten bytes in the range must reach it first.
            // A read of 200000 whose first 10000 bytes are buffered copies those, then takes the
            // other 190000 in this one call.
            if (!Flush()) break;
            const std::int64_t got = platform::ReadDiskFile(file_, static_cast<std::uint32_t>(position_), out + copied,
                                                            static_cast<std::uint32_t>(want));
            if (got < 0) break;
            std::memset(out + copied + got, 0, static_cast<std::size_t>(want - got));
            copied += want;
            position_ += want;
        } else if (!Fill(position_)) {
            break;
        }
    }
    return copied;
}

std::int32_t DiskFileStream::Write(const void* buffer, std::int32_t count) {
    if (!file_ || !buffer || count <= 0) return 0;
    // Keeps position_ + count within 32 bits; at the highest position the count becomes 0.
    if (count > INT32_MAX - position_) count = INT32_MAX - position_;
    if (count >= kBufferSize) {
        // Older buffered bytes must go out before this block, or a later flush would overwrite it
        // with them. The flush also empties the buffer, so no stale copy of the range remains to
        // be read.
        if (!Flush()) return 0;
        const std::int64_t put = platform::WriteDiskFile(file_, static_cast<std::uint32_t>(position_), buffer,
                                                         static_cast<std::uint32_t>(count));
        if (put != count) healthy_ = false;
        if (put <= 0) return 0;
        count = static_cast<std::int32_t>(put);
    } else {
        // Only a write that continues the dirty run and still fits can join it. With 60000 bytes
        // pending, 5000 more are appended, while 6000 would make 66000 and so start a new run
        // after a flush.
        const bool appends =
            dirty_ && position_ == bufferStart_ + bufferLength_ && bufferLength_ + count <= kBufferSize;
        if (!appends) {
            if (!Flush()) return 0;
            bufferStart_ = position_;
            dirty_ = true;
        }
        std::memcpy(buffer_ + bufferLength_, buffer, static_cast<std::size_t>(count));
        bufferLength_ += count;
    }
    position_ += count;
    if (position_ > length_) length_ = position_;
    return count;
}

std::int32_t DiskFileStream::SetSize(std::int32_t length) {
    if (!file_) return 0;
    if (length < 0) length = 0;
    if (length < length_) {
        // Bytes cut off are gone at once, so that a length set longer again
        // reads zeros there, as a new part of the file does.
        if (bufferStart_ + bufferLength_ > length) {
            // If the buffer holds bytes 1000 to 1999, a new length of 1500 keeps 500 of them; a
            // length of 800 keeps none, and nothing is left to write.
            bufferLength_ = length > bufferStart_ ? length - bufferStart_ : 0;
            if (bufferLength_ == 0) dirty_ = false;
        }
        if (!Flush() || !platform::SetDiskFileLength(file_, static_cast<std::uint32_t>(length))) healthy_ = false;
    }
    // The new length stands even if the file could not be cut; healthy_ carries that failure. The
    // position is not moved.
    length_ = length;
    return length_;
}

std::int32_t DiskFileStream::Seek(std::int32_t offset, std::int32_t origin) {
    if (!file_) return 0;
    const std::int32_t target = SeekTarget(offset, origin, position_, length_);
    if (target < 0) return 0;
    position_ = target;
    return position_;
}

const std::uint8_t* DiskFileStream::Head(std::int32_t* size) {
    *size = 0;
    if (!file_) return nullptr;
    position_ = 0;
    // An empty file answers a non-null pointer with size 0, which sets it apart from a failed
    // read.
    if (length_ == 0) return buffer_;
    if (!Fill(0)) return nullptr;
    *size = bufferLength_;
    return buffer_;
}

StreamFunctions DiskFileStream::Functions(ProgressMeter* meter) {
    return StreamEntries<DiskFileStream>::For(this, meter);
}

}  // namespace tvx
