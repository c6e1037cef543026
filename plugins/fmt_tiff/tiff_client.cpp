/*
 * Carries libtiff's reads, writes and seeks to a file object, which is either the host's stream or
 * a growing block of memory. The C callbacks turn the opaque handle back into that object, whose
 * own position decides where the next transfer starts. Small stream reads are copied out of cached
 * blocks and large ones go straight to the stream, while writes drop the cache and keep the known
 * length up to date. Opening a handle ties callbacks, file and error log together, so the file
 * object must outlive the handle.
 */
#include "tiff_client.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace tvx_tiff {

namespace {

// The largest block libtiff may ask for at once (tag arrays, strip buffers
// of its codecs), so that a hostile directory cannot make it take more.
constexpr tmsize_t kLargestAllocation = 256 << 20;
// The host's streams hold at most this many bytes.
constexpr std::uint64_t kLargestStream = 0x7FFFFFFF;

ClientFile& FileOf(thandle_t handle) { return *static_cast<ClientFile*>(handle); }

// A negative count is stopped here, since the cast to unsigned would turn it into a huge request.
tmsize_t ReadProc(thandle_t handle, void* buffer, tmsize_t count) {
    if (count <= 0) return 0;
    return static_cast<tmsize_t>(FileOf(handle).Read(buffer, static_cast<std::uint64_t>(count)));
}

tmsize_t WriteProc(thandle_t handle, void* buffer, tmsize_t count) {
    if (count <= 0) return 0;
    return static_cast<tmsize_t>(FileOf(handle).Write(buffer, static_cast<std::uint64_t>(count)));
}

toff_t SeekProc(thandle_t handle, toff_t offset, int whence) { return FileOf(handle).Seek(offset, whence); }

// The file object belongs to the caller, so TIFFClose leaves it usable: its bytes, length and
// written end can still be asked for.
int CloseProc(thandle_t) { return 0; }

toff_t SizeProc(thandle_t handle) { return FileOf(handle).Size(); }

// Zero tells libtiff that the file cannot be mapped, so it reads through ReadProc instead.
int MapProc(thandle_t, void**, toff_t*) { return 0; }

void UnmapProc(thandle_t, void*, toff_t) {}

// Errors mark the handle's log; neither errors nor warnings reach libtiff's
// default handlers, which print.
int OnError(TIFF*, void* user, const char*, const char*, va_list) {
    // The flag is only ever set here, so one error among many successful calls stays visible until
    // the owner clears it or opens again.
    static_cast<ErrorLog*>(user)->failed = true;
    return 1;
}

int OnWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

}  // namespace

std::uint64_t ClientFile::Seek(std::uint64_t offset, int whence) {
    // Relative offsets arrive as signed values in an unsigned type.
    const auto relative = static_cast<std::int64_t>(offset);
    std::int64_t target;
    switch (whence) {
    // Clamped so that the signed conversion cannot go negative. The clamped position differs from
    // the one asked for, which callers comparing the two see as a failure.
    case SEEK_SET: target = static_cast<std::int64_t>(offset > kLargestStream * 4 ? kLargestStream * 4 : offset); break;
    // A step back of 8 arrives as 2^64 - 8 and becomes -8 again: from position 100 the target is
    // 92.
    case SEEK_CUR: target = static_cast<std::int64_t>(position_) + relative; break;
    case SEEK_END: target = static_cast<std::int64_t>(Size()) + relative; break;
    default: return static_cast<std::uint64_t>(-1);
    }
    // Position_ is left as it was when a seek is refused.
    if (target < 0) return static_cast<std::uint64_t>(-1);
    position_ = static_cast<std::uint64_t>(target);
    return position_;
}

std::uint64_t HostFile::ReadStream(void* buffer, std::uint64_t at, std::uint64_t count) {
    if (!tvxkit::SeekTo(stream_, static_cast<std::int32_t>(at))) return 0;
    return stream_.ReadAll(buffer, static_cast<std::size_t>(count));
}

// The pointer holds only until the next call, which may grow the vector or reuse the slot, so the
// caller copies at once.
const std::uint8_t* HostFile::CachedBlock(std::uint64_t index) {
    const auto found = cached_.find(index);
    if (found != cached_.end()) return blocks_[found->second].bytes;
    const std::uint64_t start = index * kBlockBytes;
    // The last block may be short: with a length of 10000, block 2 starts at 8192 and holds 1808
    // bytes.
    const std::uint64_t size = length_ - start < kBlockBytes ? length_ - start : kBlockBytes;
    if (blocks_.size() < kBlocks) blocks_.emplace_back();
    const std::size_t slot = blocks_.size() < kBlocks ? blocks_.size() - 1 : nextBlock_++ % kBlocks;
    Block& block = blocks_[slot];
    cached_.erase(block.index);
    // A short read is not entered in the map, so a later request tries the stream again.
    if (ReadStream(block.bytes, start, size) != size) return nullptr;
    block.index = index;
    cached_[index] = slot;
    return block.bytes;
}

std::uint64_t HostFile::Read(void* buffer, std::uint64_t count) {
    if (position_ >= length_) return 0;
    const std::uint64_t wanted = count < length_ - position_ ? count : length_ - position_;
    // Beyond 8192 bytes, pixel data would only push the directories out of the cache.
    if (wanted > 2 * kBlockBytes) {
        const std::uint64_t got = ReadStream(buffer, position_, wanted);
        position_ += got;
        return got;
    }
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::uint64_t done = 0;
    try {
        while (done < wanted) {
            const std::uint64_t at = position_ + done;
            const std::uint8_t* block = CachedBlock(at / kBlockBytes);
            if (!block) break;
            const std::uint64_t within = at % kBlockBytes;
            // A piece ends at the block's edge: 200 bytes from position 4000 are 96 from block 0
            // and 104 from block 1.
            const std::uint64_t piece = wanted - done < kBlockBytes - within ? wanted - done : kBlockBytes - within;
            std::memcpy(out + done, block + within, static_cast<std::size_t>(piece));
            done += piece;
        }
    } catch (...) {
        // No room for the cache: the stream itself.
        cached_.clear();
        // Pieces already copied stay; only the rest is read.
        done += ReadStream(out + done, position_ + done, wanted - done);
    }
    position_ += done;
    return done;
}

std::uint64_t HostFile::Write(const void* buffer, std::uint64_t count) {
    // Compared by subtraction, so that a huge count cannot overflow a sum.
    if (position_ > kLargestStream || count > kLargestStream - position_) return 0;
    cached_.clear();
    std::uint64_t length = length_;
    if (position_ > length) {
        // The gap libtiff left before this write.
        static const std::uint8_t zeros[256] = {};
        if (!tvxkit::SeekTo(stream_, static_cast<std::int32_t>(length))) return 0;
        while (length < position_) {
            // A gap from 100 to 700 is filled with pieces of 256, 256 and 88 bytes.
            const std::uint64_t piece = position_ - length < sizeof zeros ? position_ - length : sizeof zeros;
            if (!stream_.WriteExactly(zeros, static_cast<std::size_t>(piece))) return 0;
            length += piece;
        }
        length_ = length;
    }
    if (!tvxkit::SeekTo(stream_, static_cast<std::int32_t>(position_))) return 0;
    const std::size_t put = stream_.WriteAll(buffer, static_cast<std::size_t>(count));
    position_ += put;
    // Libtiff goes back to patch earlier offsets, so the last write need not be the furthest one.
    if (position_ > writtenEnd_) writtenEnd_ = position_;
    if (position_ > length_) length_ = position_;
    return put;
}

std::uint64_t MemoryFile::Read(void* buffer, std::uint64_t count) {
    if (position_ >= bytes.size()) return 0;
    const std::uint64_t left = bytes.size() - position_;
    const std::uint64_t n = count < left ? count : left;
    std::memcpy(buffer, bytes.data() + position_, static_cast<std::size_t>(n));
    position_ += n;
    return n;
}

std::uint64_t MemoryFile::Write(const void* buffer, std::uint64_t count) {
    if (position_ > kLargestStream || count > kLargestStream - position_) return 0;
    const std::uint64_t end = position_ + count;
    try {
        // Resizing also fills any gap before position_ with zeros. If memory runs out, the bytes
        // and the position stay unchanged and libtiff sees a short write.
        if (end > bytes.size()) bytes.resize(static_cast<std::size_t>(end));
    } catch (...) {
        return 0;
    }
    std::memcpy(bytes.data() + position_, buffer, static_cast<std::size_t>(count));
    position_ = end;
    return count;
}

bool TiffHandle::Open(ClientFile& file, const char* mode) {
#if defined(_WIN32)
    // The Windows module links its own libtiff: its few messages that name
    // no handle go nowhere either (elsewhere libtiff is the system's, shared
    // with the host program, whose handlers are its own).
    static const bool silenced = (TIFFSetErrorHandler(nullptr), TIFFSetWarningHandler(nullptr), true);
    (void)silenced;
#endif
    // A handle can be opened again; the earlier file is finished first, and errors from that are
    // then cleared with the log.
    Close();
    log_.failed = false;
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) return false;
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, kLargestAllocation);
    // Libtiff keeps this address for as long as the handle is open, which is one reason a
    // TiffHandle cannot be copied.
    TIFFOpenOptionsSetErrorHandlerExtR(options, &OnError, &log_);
    TIFFOpenOptionsSetWarningHandlerExtR(options, &OnWarning, &log_);
    tif_ = TIFFClientOpenExt("tvx", mode, static_cast<thandle_t>(&file), &ReadProc, &WriteProc, &SeekProc,
                             &CloseProc, &SizeProc, &MapProc, &UnmapProc, options);
    TIFFOpenOptionsFree(options);
    return tif_ != nullptr;
}

void TiffHandle::Close() {
    // Closing may still write pending data through the file, and an error then is recorded in
    // log_, so Failed is worth asking afterwards.
    if (tif_) TIFFClose(tif_);
    tif_ = nullptr;
}

}  // namespace tvx_tiff
