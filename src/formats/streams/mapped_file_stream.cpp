/*
 * Copies bytes to and from a mapped view of the file, and replaces the view whenever the position
 * enters another window. Transfers run in chunks that end at the view's edge, and moving on after
 * each chunk is what maps the next window and lengthens a writable mapping. A window that cannot
 * be mapped closes the whole stream, so after a failed move none of the earlier state may be used.
 * The stream's length follows the writes and is what trims the file on closing.
 */
#include "formats/streams/mapped_file_stream.h"

#include <cstring>

#include "formats/streams/memory_stream.h"
#include "formats/streams/stream_entries.h"
#include "frame/progress_meter.h"
#include "platform/platform.h"

namespace tvx {

namespace {


// OpenExisting shares the final return, so a value outside the enumeration also opens an existing
// file and never creates or empties one.
platform::FileDisposition ToPlatform(MappedFileStream::Disposition disposition) {
    switch (disposition) {
    case MappedFileStream::Disposition::CreateNew: return platform::FileDisposition::CreateNew;
    case MappedFileStream::Disposition::CreateAlways: return platform::FileDisposition::CreateAlways;
    case MappedFileStream::Disposition::OpenAlways: return platform::FileDisposition::OpenAlways;
    case MappedFileStream::Disposition::OpenExisting: break;
    }
    return platform::FileDisposition::OpenExisting;
}

}  // namespace

MappedFileStream::OpenResult MappedFileStream::Open(const char* fileName, Disposition disposition, Access access) {
    Close();
    if (!fileName) return OpenResult::Failed;
    const bool writable = access == Access::ReadWrite;
    platform::FileOpenError error = platform::FileOpenError::Other;
    void* file = platform::OpenDiskFile(fileName, ToPlatform(disposition), writable, &error);
    if (!file) return error == platform::FileOpenError::Exists ? OpenResult::FileExists : OpenResult::Failed;

    std::uint64_t size = 0;
    const std::uint32_t window = 2 * platform::MappingGranularity();
    // One window is kept free below 2 GiB so that the rounded-up mapping size computed below still
    // fits a signed 32-bit number.
    if (!platform::DiskFileSize(file, &size) || size > static_cast<std::uint64_t>(INT32_MAX) - window) {
        platform::CloseDiskFile(file);
        return OpenResult::Failed;
    }
    file_ = file;
    writable_ = writable;
    window_ = window;
    length_ = static_cast<std::int32_t>(size);
    // A writable mapping always has room past the end.
    mappingSize_ = writable ? (static_cast<std::uint32_t>(length_) / window_ + 1) * window_
                            : static_cast<std::uint32_t>(length_);
    // A size of 0 arises only for an empty read-only file, which has nothing to map. Closing here
    // also sets a writable file back to its old length if the mapping had already made it grow.
    if (mappingSize_ == 0 || !(mapping_ = platform::CreateMapping(file_, mappingSize_, writable_))) {
        Close();
        return OpenResult::Failed;
    }
    viewSize_ = mappingSize_ < window_ ? mappingSize_ : window_;
    view_ = static_cast<std::uint8_t*>(platform::MapView(mapping_, 0, viewSize_, writable_));
    if (!view_) {
        Close();
        return OpenResult::Failed;
    }
    return OpenResult::Opened;
}

void MappedFileStream::Close() {
    // View and mapping are released before the length is set, because Windows refuses to shorten a
    // file that still has a mapped section.
    if (view_) platform::UnmapView(view_, viewSize_);
    if (mapping_) platform::CloseMapping(mapping_);
    if (file_) {
        if (writable_) platform::SetDiskFileLength(file_, static_cast<std::uint32_t>(length_));
        platform::CloseDiskFile(file_);
    }
    Reset();
}

// Clearing the handles makes a second Close, such as the destructor's, do nothing. Open also
// relies on the view offset being 0 when it maps the first window.
void MappedFileStream::Reset() {
    file_ = mapping_ = nullptr;
    view_ = nullptr;
    position_ = length_ = 0;
    mappingSize_ = viewOffset_ = window_ = viewSize_ = 0;
    writable_ = false;
}

// Replaces the mapping by a longer one; the file grows with it.
bool MappedFileStream::Remap(std::uint32_t size) {
    // The old view and mapping go first, and the caller must map a view afterwards. If no new
    // mapping can be made, the stream is left without either, and MoveTo then closes it.
    platform::UnmapView(view_, viewSize_);
    view_ = nullptr;
    viewSize_ = 0;
    platform::CloseMapping(mapping_);
    mapping_ = platform::CreateMapping(file_, size, true);
    if (!mapping_) return false;
    mappingSize_ = size;
    return true;
}

// Maps the window starting at `start`. A writable stream whose position
// reached the end of the mapping first makes the mapping longer; a read-only
// stream at its very end keeps the view it has, since no byte lies there.
bool MappedFileStream::MapWindow(std::uint32_t start) {
    // The last window of a read-only file may be short: a file of 200000 bytes has only 68928 left
    // from 131072 on. A start at or past the mapping's end gives 0.
    std::uint32_t size = start < mappingSize_ ? mappingSize_ - start : 0;
    if (size > window_) size = window_;
    if (size == 0) {
        // Success here does not mean that the position is in view, which is why callers test
        // InView again after MoveTo.
        if (!writable_) return true;
        // The new size is counted from the start, not from the old size, since SetSize may have
        // raised the length so that a seek skips several windows.
        if (!Remap(start + window_)) return false;
        size = window_;
    }
    if (view_) platform::UnmapView(view_, viewSize_);
    view_ = static_cast<std::uint8_t*>(platform::MapView(mapping_, start, size, writable_));
    viewOffset_ = start;
    viewSize_ = view_ ? size : 0;
    return view_ != nullptr;
}

bool MappedFileStream::InView(std::int32_t position) const {
    const std::uint32_t at = static_cast<std::uint32_t>(position);
    // The first comparison keeps the unsigned subtraction from wrapping for positions before the
    // view.
    return view_ && at >= viewOffset_ && at - viewOffset_ < viewSize_;
}

bool MappedFileStream::MoveTo(std::int32_t position) {
    // Rounds down to a window's start: with a window of 131072, position 300000 gives 2 * 131072 =
    // 262144. The view is left alone while the start stays the same.
    const std::uint32_t start = static_cast<std::uint32_t>(position) / window_ * window_;
    if (!view_ || start != viewOffset_) {
        if (!MapWindow(start)) {
            Close();  // a failing map closes the stream
            return false;
        }
    }
    position_ = position;
    return true;
}

std::int32_t MappedFileStream::Read(void* buffer, std::int32_t count) {
    if (!file_ || count <= 0) return 0;
    const std::int32_t left = length_ > position_ ? length_ - position_ : 0;
    const std::int32_t n = count < left ? count : left;
    if (!buffer || n == 0) return n;
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::int32_t copied = 0;
    while (copied < n) {
        // The second InView test ends the loop when a read-only stream kept its old view; without
        // it the chunk size below would be computed from a view that does not hold the position.
        if (!InView(position_) && (!MoveTo(position_) || !InView(position_))) break;
        const std::uint32_t at = static_cast<std::uint32_t>(position_);
        // A read of 5000 bytes at 130000 with a window of 131072 copies 1072 from this view and
        // 3928 from the next.
        std::uint32_t chunk = viewOffset_ + viewSize_ - at;
        if (chunk > static_cast<std::uint32_t>(n - copied)) chunk = static_cast<std::uint32_t>(n - copied);
        std::memcpy(out + copied, view_ + (at - viewOffset_), chunk);
        copied += static_cast<std::int32_t>(chunk);
        // If this move fails the stream is closed, but the bytes already copied are still counted
        // in the answer.
        if (!MoveTo(position_ + static_cast<std::int32_t>(chunk))) break;
    }
    return copied;
}

std::int32_t MappedFileStream::Write(const void* buffer, std::int32_t count) {
    if (!file_ || !writable_ || !buffer || count <= 0) return 0;
    // Keeps the position and the length within 32 bits.
    if (count > INT32_MAX - position_) count = INT32_MAX - position_;
    const auto* in = static_cast<const std::uint8_t*>(buffer);
    std::int32_t written = 0;
    while (written < count) {
        if (!InView(position_) && (!MoveTo(position_) || !InView(position_))) break;
        const std::uint32_t at = static_cast<std::uint32_t>(position_);
        std::uint32_t chunk = viewOffset_ + viewSize_ - at;
        if (chunk > static_cast<std::uint32_t>(count - written)) chunk = static_cast<std::uint32_t>(count - written);
        std::memcpy(view_ + (at - viewOffset_), in + written, chunk);
        written += static_cast<std::int32_t>(chunk);
        const std::int32_t next = position_ + static_cast<std::int32_t>(chunk);
        // The length is raised before the move, because a failing move closes the stream and Close
        // cuts the file to this length; the chunk just copied would be lost otherwise.
        if (next > length_) length_ = next;
        if (!MoveTo(next)) break;
    }
    return written;
}

std::int32_t MappedFileStream::SetSize(std::int32_t length) {
    if (!file_) return 0;
    // Only the number changes: the mapping grows later, when a position gets there, and a
    // read-only stream keeps its length. The position may now lie past the end, which Read and
    // Window check for.
    if (writable_) length_ = length > 0 ? length : 0;
    return length_;
}

std::int32_t MappedFileStream::Seek(std::int32_t offset, std::int32_t origin) {
    if (!file_) return 0;
    const std::int32_t target = SeekTarget(offset, origin, position_, length_);
    if (target < 0) return 0;
    // A failed move answers 0, just as a seek to the start does; IsOpen tells them apart, since
    // the failure closed the stream.
    return MoveTo(target) ? position_ : 0;
}

const std::uint8_t* MappedFileStream::Head(std::int32_t* size) {
    *size = 0;
    if (!file_ || !MoveTo(0) || viewOffset_ != 0) return nullptr;
    *size = length_ < static_cast<std::int32_t>(viewSize_) ? length_ : static_cast<std::int32_t>(viewSize_);
    return view_;
}

const std::uint8_t* MappedFileStream::Window(std::int32_t* available) {
    *available = 0;
    if (!file_ || position_ >= length_) return nullptr;
    if (!InView(position_) && (!MoveTo(position_) || !InView(position_))) return nullptr;
    const std::uint32_t at = static_cast<std::uint32_t>(position_) - viewOffset_;
    std::uint32_t left = viewSize_ - at;
    // Bytes of the view beyond the stream's end are spare room of the mapping and must not be
    // handed out.
    if (left > static_cast<std::uint32_t>(length_ - position_)) left = static_cast<std::uint32_t>(length_ - position_);
    *available = static_cast<std::int32_t>(left);
    return view_ + at;
}

StreamFunctions MappedFileStream::Functions(ProgressMeter* meter) {
    return StreamEntries<MappedFileStream>::For(this, meter);
}

}  // namespace tvx
