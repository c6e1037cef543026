/*
 * Serves reads from a block of memory that the caller keeps, and holds the seek arithmetic shared
 * with the file streams. Set must come before any useful read; it, Read and Seek keep the position
 * between 0 and the size.
 */
#include "formats/streams/memory_stream.h"

#include <cstring>

#include "formats/streams/stream_entries.h"
#include "frame/progress_meter.h"

namespace tvx {

std::int32_t TVX_STDCALL StreamSpare(void*) { return 0; }

std::int32_t SeekTarget(std::int32_t offset, std::int32_t origin, std::int32_t position, std::int32_t length) {
    std::int64_t target;
    switch (origin) {
    // The sums are made in 64 bits so that they cannot overflow before clamping. In a stream of
    // 1000 bytes, -200 from the end gives 800 and -1200 gives 0.
    case kSeekStart: target = offset; break;
    case kSeekCurrent: target = static_cast<std::int64_t>(position) + offset; break;
    case kSeekEnd: target = static_cast<std::int64_t>(length) + offset; break;
    default: return -1;
    }
    if (target < 0) target = 0;
    if (target > length) target = length;
    return static_cast<std::int32_t>(target);
}

void MemoryStream::Set(const void* base, std::int32_t size) {
    base_ = static_cast<const std::uint8_t*>(base);
    // A null base always gets size 0, so Read never copies from it.
    size_ = base && size > 0 ? size : 0;
    position_ = 0;
}

std::int32_t MemoryStream::Read(void* buffer, std::int32_t count) {
    std::int32_t left = size_ - position_;
    std::int32_t n = count < 0 ? 0 : (count < left ? count : left);
    if (!buffer || n == 0) return n;
    std::memcpy(buffer, base_ + position_, static_cast<std::size_t>(n));
    position_ += n;
    return n;
}

std::int32_t MemoryStream::Seek(std::int32_t offset, std::int32_t origin) {
    std::int32_t target = SeekTarget(offset, origin, position_, size_);
    if (target < 0) return 0;
    position_ = target;
    return position_;
}

StreamFunctions MemoryStream::Functions(ProgressMeter* meter) {
    return StreamEntries<MemoryStream>::For(this, meter);
}

}  // namespace tvx
