// The structure of a TIFF file read without libtiff: the header, the chain
// of image directories (one per page) and the entries of a directory. The
// reader uses the chain to reach any page at once; page editing uses the
// entries to move pages and their data without decoding them. Every offset
// and count comes from a hostile file and is checked against the length of
// the bytes before it is used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tvx_plugin_kit.h"

namespace tvx_tiff {

// Bytes at offsets, from the host's stream or from memory.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // False when fewer than `count` bytes lie at `offset`.
    virtual bool ReadAt(std::uint64_t offset, void* buffer, std::size_t count) const = 0;
    virtual std::uint64_t Length() const = 0;
};

class StreamSource final : public ByteSource {
public:
    explicit StreamSource(const tvxkit::Stream& stream) : stream_(stream), length_(tvxkit::StreamLength(stream)) {}
    bool ReadAt(std::uint64_t offset, void* buffer, std::size_t count) const override;
    std::uint64_t Length() const override { return static_cast<std::uint64_t>(length_); }

private:
    const tvxkit::Stream& stream_;
    std::int32_t length_;
};

class MemorySource final : public ByteSource {
public:
    MemorySource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool ReadAt(std::uint64_t offset, void* buffer, std::size_t count) const override;
    std::uint64_t Length() const override { return size_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
};

// Byte order of a file.
struct Order {
    bool big = false;  // "MM"
    std::uint16_t Get16(const std::uint8_t* p) const;
    std::uint32_t Get32(const std::uint8_t* p) const;
    std::uint64_t Get64(const std::uint8_t* p) const;
    void Put16(std::uint8_t* p, std::uint16_t v) const;
    void Put32(std::uint8_t* p, std::uint32_t v) const;
    void Put64(std::uint8_t* p, std::uint64_t v) const;
};

struct FileHeader {
    Order order;
    bool bigTiff = false;       // version 43: 8-byte offsets and counts
    std::uint64_t firstIfd = 0;
    std::uint32_t Size() const { return bigTiff ? 16u : 8u; }
    // Bytes of a directory's entry count, one entry, and the next offset.
    std::uint32_t CountBytes() const { return bigTiff ? 8u : 2u; }
    std::uint32_t EntryBytes() const { return bigTiff ? 20u : 12u; }
    std::uint32_t OffsetBytes() const { return bigTiff ? 8u : 4u; }
};

// The most pages a file may have, as libtiff allows.
constexpr std::size_t kLargestPageCount = 1u << 20;
// The most entries a directory may have.
constexpr std::uint64_t kLargestEntryCount = 65535;

// False when the bytes do not start with a TIFF or BigTIFF header.
bool ReadFileHeader(const ByteSource& source, FileHeader& header);

// The offsets of the page directories in chain order. The chain ends at an
// offset of 0, at a directory that does not lie wholly in the file, at an
// offset seen before (a loop) and after kLargestPageCount pages.
std::vector<std::uint64_t> ReadChain(const ByteSource& source, const FileHeader& header);

// TIFF field types and their sizes in bytes (0 for a type this code does
// not know).
std::uint32_t TypeSize(std::uint16_t type);
constexpr std::uint16_t kTypeShort = 3;
constexpr std::uint16_t kTypeLong = 4;
constexpr std::uint16_t kTypeIfd = 13;
constexpr std::uint16_t kTypeLong8 = 16;
constexpr std::uint16_t kTypeIfd8 = 18;

struct Entry {
    std::uint16_t tag = 0;
    std::uint16_t type = 0;
    std::uint64_t count = 0;
    std::uint8_t field[8] = {};  // the value or offset field as stored (4 or 8 bytes)
};

struct Directory {
    std::uint64_t offset = 0;
    std::vector<Entry> entries;
    std::uint64_t next = 0;
    // Bytes the directory occupies in the file.
    std::uint64_t Size(const FileHeader& header) const {
        return header.CountBytes() + header.EntryBytes() * entries.size() + header.OffsetBytes();
    }
};

// Reads the directory at `offset`; false when it does not lie wholly in the
// source or has too many entries.
bool ReadDirectory(const ByteSource& source, const FileHeader& header, std::uint64_t offset, Directory& directory);

// The bytes of an entry's values; false for an unknown type or a size that
// cannot be held.
bool ValueBytes(const Entry& entry, std::uint64_t& bytes);
// Whether the values are held in the entry itself rather than at an offset.
inline bool IsInline(const FileHeader& header, std::uint64_t bytes) { return bytes <= header.OffsetBytes(); }
// The offset in the entry's field.
std::uint64_t FieldOffset(const FileHeader& header, const Entry& entry);

// The integer values of an entry of type SHORT, LONG, LONG8, IFD or IFD8,
// held inline or at an offset; false for another type, a value block outside
// the source, or more than `largest` values.
bool ReadIntegers(const ByteSource& source, const FileHeader& header, const Entry& entry, std::uint64_t largest,
                  std::vector<std::uint64_t>& values);

}  // namespace tvx_tiff
