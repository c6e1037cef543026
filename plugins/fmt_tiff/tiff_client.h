// libtiff over the host: its client I/O on the host's stream functions (or
// on a block of memory that a page is encoded into), and libtiff handles
// that report errors to the plug-in instead of printing them, with a limit
// on the memory one allocation may take.
#pragma once

#include <tiffio.h>

#include <cstdio>

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "tiff_structure.h"
#include "tvx_plugin_kit.h"

namespace tvx_tiff {

// A file as libtiff sees it. Positions are kept here and may lie past the
// end (libtiff seeks there before writing); a write there first fills the
// gap with zeros, a read there reads nothing.
class ClientFile {
public:
    virtual ~ClientFile() = default;
    virtual std::uint64_t Read(void* buffer, std::uint64_t count) = 0;
    virtual std::uint64_t Write(const void* buffer, std::uint64_t count) = 0;
    virtual std::uint64_t Size() = 0;
    // The new position, or (uint64_t)-1 for a position before the start.
    std::uint64_t Seek(std::uint64_t offset, int whence);

protected:
    std::uint64_t position_ = 0;
};

// The host's stream. Every access seeks the stream first, so that other
// users of the stream between libtiff's calls do no harm. The stream's
// length is kept here: asking the host for it means seeking to the end and
// back, which a mapped file pays for with two moves of its window. Small
// reads (directories, tag values) go through a cache of 4 KiB blocks, so
// that the page chain read once serves every later reading of the
// directories without moving the host's window again; a write empties it.
class HostFile final : public ClientFile {
public:
    explicit HostFile(const tvxkit::Stream& stream)
        : stream_(stream), length_(static_cast<std::uint64_t>(tvxkit::StreamLength(stream))) {}
    std::uint64_t Read(void* buffer, std::uint64_t count) override;
    std::uint64_t Write(const void* buffer, std::uint64_t count) override;
    std::uint64_t Size() override { return length_; }
    // The end of the furthest write, for cutting the stream after writing.
    std::uint64_t WrittenEnd() const { return writtenEnd_; }

private:
    static constexpr std::uint32_t kBlockBytes = 4096;
    static constexpr std::size_t kBlocks = 1024;
    struct Block {
        std::uint64_t index;
        std::uint8_t bytes[kBlockBytes];
    };
    // The block's bytes (as far as the stream goes), or null.
    const std::uint8_t* CachedBlock(std::uint64_t index);
    std::uint64_t ReadStream(void* buffer, std::uint64_t at, std::uint64_t count);

    const tvxkit::Stream& stream_;
    std::uint64_t length_ = 0;
    std::uint64_t writtenEnd_ = 0;
    std::vector<Block> blocks_;
    std::unordered_map<std::uint64_t, std::size_t> cached_;
    std::size_t nextBlock_ = 0;
};

// Bytes at offsets through a client file, for the structure reader.
class FileSource final : public ByteSource {
public:
    explicit FileSource(ClientFile& file) : file_(file) {}
    bool ReadAt(std::uint64_t offset, void* buffer, std::size_t count) const override {
        return file_.Seek(offset, SEEK_SET) == offset && file_.Read(buffer, count) == count;
    }
    std::uint64_t Length() const override { return file_.Size(); }

private:
    ClientFile& file_;
};

// A file in memory that libtiff writes (and may read back).
class MemoryFile final : public ClientFile {
public:
    std::uint64_t Read(void* buffer, std::uint64_t count) override;
    std::uint64_t Write(const void* buffer, std::uint64_t count) override;
    std::uint64_t Size() override { return bytes.size(); }
    std::vector<std::uint8_t> bytes;
};

// What libtiff reported on a handle.
struct ErrorLog {
    bool failed = false;
};

// A libtiff handle on a client file, closed with the object.
class TiffHandle {
public:
    TiffHandle() = default;
    ~TiffHandle() { Close(); }
    TiffHandle(const TiffHandle&) = delete;
    TiffHandle& operator=(const TiffHandle&) = delete;

    // Opens with a libtiff mode ("r", "w", with modifiers); false on failure.
    bool Open(ClientFile& file, const char* mode);
    void Close();
    TIFF* get() const { return tif_; }
    // True once libtiff has reported an error on the handle; Clear forgets it.
    bool Failed() const { return log_.failed; }
    void Clear() { log_.failed = false; }

private:
    TIFF* tif_ = nullptr;
    ErrorLog log_;
};

}  // namespace tvx_tiff
