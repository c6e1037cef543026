/*
 * Turns the raw bytes of a TIFF or BigTIFF file into headers, directory offsets and entry values.
 * ReadFileHeader must succeed first: the byte order and offset size it stores in FileHeader steer
 * every later read. ReadChain then walks from the first directory to the last, and ReadDirectory
 * loads the entries of one of them. ReadIntegers turns a single entry into numbers, whether they
 * sit in the entry or elsewhere in the file. Nothing is cached between calls.
 */
#include "tiff_structure.h"

#include <cstring>
#include <unordered_set>

namespace tvx_tiff {

bool StreamSource::ReadAt(std::uint64_t offset, void* buffer, std::size_t count) const {
    // Compares by subtraction because offset + count could wrap past 64 bits and look small. With
    // a length of 100 and an offset of 90, a count of 10 passes and 11 is refused.
    if (offset > static_cast<std::uint64_t>(length_) || count > static_cast<std::uint64_t>(length_) - offset)
        return false;
    return tvxkit::SeekTo(stream_, static_cast<std::int32_t>(offset)) && stream_.ReadExactly(buffer, count);
}

bool MemorySource::ReadAt(std::uint64_t offset, void* buffer, std::size_t count) const {
    if (offset > size_ || count > size_ - offset) return false;
    // memcpy must not be given a null pointer even for zero bytes, so an empty read skips it and
    // still succeeds.
    if (count) std::memcpy(buffer, data_ + offset, count);
    return true;
}

std::uint16_t Order::Get16(const std::uint8_t* p) const {
    return static_cast<std::uint16_t>(big ? (p[0] << 8 | p[1]) : (p[1] << 8 | p[0]));
}

std::uint32_t Order::Get32(const std::uint8_t* p) const {
    // The cast comes before the shift, since a 16-bit value would be promoted to signed int and a
    // high top bit would overflow it. Little-endian bytes 78 56 34 12 give 0x1234 from p + 2 and
    // 0x5678 from p, so 0x12345678.
    return big ? (static_cast<std::uint32_t>(Get16(p)) << 16 | Get16(p + 2))
               : (static_cast<std::uint32_t>(Get16(p + 2)) << 16 | Get16(p));
}

std::uint64_t Order::Get64(const std::uint8_t* p) const {
    return big ? (static_cast<std::uint64_t>(Get32(p)) << 32 | Get32(p + 4))
               : (static_cast<std::uint64_t>(Get32(p + 4)) << 32 | Get32(p));
}

void Order::Put16(std::uint8_t* p, std::uint16_t v) const {
    p[big ? 0 : 1] = static_cast<std::uint8_t>(v >> 8);
    p[big ? 1 : 0] = static_cast<std::uint8_t>(v);
}

void Order::Put32(std::uint8_t* p, std::uint32_t v) const {
    Put16(p + (big ? 0 : 2), static_cast<std::uint16_t>(v >> 16));
    Put16(p + (big ? 2 : 0), static_cast<std::uint16_t>(v));
}

void Order::Put64(std::uint8_t* p, std::uint64_t v) const {
    Put32(p + (big ? 0 : 4), static_cast<std::uint32_t>(v >> 32));
    Put32(p + (big ? 4 : 0), static_cast<std::uint32_t>(v));
}

bool ReadFileHeader(const ByteSource& source, FileHeader& header) {
    std::uint8_t bytes[16];
    if (!source.ReadAt(0, bytes, 8)) return false;
    if (bytes[0] == 'I' && bytes[1] == 'I') header.order.big = false;
    else if (bytes[0] == 'M' && bytes[1] == 'M') header.order.big = true;
    else return false;
    // The version is itself stored in the file's byte order, so the order has to be set before
    // this read.
    const std::uint16_t version = header.order.Get16(bytes + 2);
    if (version == 42) {
        header.bigTiff = false;
        header.firstIfd = header.order.Get32(bytes + 4);
        return true;
    }
    // BigTIFF: offset size 8, a reserved 0, then the first offset.
    if (version != 43 || !source.ReadAt(8, bytes + 8, 8)) return false;
    // OffsetBytes() answers 8 for every BigTIFF file, so a header that declares another offset
    // size is refused.
    if (header.order.Get16(bytes + 4) != 8 || header.order.Get16(bytes + 6) != 0) return false;
    header.bigTiff = true;
    header.firstIfd = header.order.Get64(bytes + 8);
    return true;
}

namespace {

// The entry count at `offset`, and whether the whole directory fits.
bool DirectoryExtent(const ByteSource& source, const FileHeader& header, std::uint64_t offset, std::uint64_t& count) {
    std::uint8_t bytes[8];
    if (!source.ReadAt(offset, bytes, header.CountBytes())) return false;
    count = header.bigTiff ? header.order.Get64(bytes) : header.order.Get16(bytes);
    // The cap comes before the multiplication, so the size below stays small: at most 8 + 20 *
    // 65535 + 8 = 1310716 bytes.
    if (count > kLargestEntryCount) return false;
    const std::uint64_t size = header.CountBytes() + header.EntryBytes() * count + header.OffsetBytes();
    return offset <= source.Length() && size <= source.Length() - offset;
}

std::uint64_t GetOffset(const FileHeader& header, const std::uint8_t* p) {
    return header.bigTiff ? header.order.Get64(p) : header.order.Get32(p);
}

}  // namespace

std::vector<std::uint64_t> ReadChain(const ByteSource& source, const FileHeader& header) {
    std::vector<std::uint64_t> offsets;
    std::unordered_set<std::uint64_t> seen;
    std::uint64_t offset = header.firstIfd;
    while (offset != 0 && offsets.size() < kLargestPageCount) {
        std::uint64_t count = 0;
        // A broken link or a loop ends the walk but keeps the pages found so far: a chain 8, 200,
        // 8 gives 8 and 200.
        if (!DirectoryExtent(source, header, offset, count) || !seen.insert(offset).second) break;
        offsets.push_back(offset);
        std::uint8_t next[8];
        // The next offset follows the last entry: a classic directory at 8 with 3 entries has it
        // at 8 + 2 + 36 = 46. DirectoryExtent has shown that this sum lies in the file, so it
        // cannot wrap.
        if (!source.ReadAt(offset + header.CountBytes() + header.EntryBytes() * count, next, header.OffsetBytes()))
            break;
        offset = GetOffset(header, next);
    }
    return offsets;
}

std::uint32_t TypeSize(std::uint16_t type) {
    switch (type) {
    case 1: case 2: case 6: case 7: return 1;   // BYTE, ASCII, SBYTE, UNDEFINED
    case 3: case 8: return 2;                    // SHORT, SSHORT
    case 4: case 9: case 11: case 13: return 4;  // LONG, SLONG, FLOAT, IFD
    case 5: case 10: case 12: case 16: case 17: case 18: return 8;  // RATIONAL, SRATIONAL, DOUBLE, LONG8, SLONG8, IFD8
    default: return 0;
    }
}

bool ReadDirectory(const ByteSource& source, const FileHeader& header, std::uint64_t offset, Directory& directory) {
    std::uint64_t count = 0;
    if (!DirectoryExtent(source, header, offset, count)) return false;
    const std::size_t entryBytes = header.EntryBytes();
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count) * entryBytes + header.OffsetBytes());
    // One read fetches the entries and the next offset together. The caller's directory is changed
    // only after it succeeds.
    if (!source.ReadAt(offset + header.CountBytes(), bytes.data(), bytes.size())) return false;
    directory.offset = offset;
    directory.entries.resize(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < directory.entries.size(); ++i) {
        const std::uint8_t* p = bytes.data() + i * entryBytes;
        Entry& entry = directory.entries[i];
        entry.tag = header.order.Get16(p);
        entry.type = header.order.Get16(p + 2);
        entry.count = header.bigTiff ? header.order.Get64(p + 4) : header.order.Get32(p + 4);
        // Classic files fill only the first 4 bytes, so the rest are zeroed. The bytes stay in
        // file order because only type and count tell whether they are values or an offset.
        std::memset(entry.field, 0, sizeof entry.field);
        std::memcpy(entry.field, p + (header.bigTiff ? 12 : 8), header.OffsetBytes());
    }
    directory.next = GetOffset(header, bytes.data() + count * entryBytes);
    return true;
}

bool ValueBytes(const Entry& entry, std::uint64_t& bytes) {
    const std::uint32_t size = TypeSize(entry.type);
    // With at most 2^40 values of 8 bytes the product stays within 2^43 and cannot wrap.
    if (size == 0 || entry.count > (std::uint64_t{1} << 40)) return false;
    bytes = entry.count * size;
    return true;
}

// Meaningful only when IsInline is false for the entry; otherwise the field holds the values
// themselves.
std::uint64_t FieldOffset(const FileHeader& header, const Entry& entry) { return GetOffset(header, entry.field); }

bool ReadIntegers(const ByteSource& source, const FileHeader& header, const Entry& entry, std::uint64_t largest,
                  std::vector<std::uint64_t>& values) {
    const std::uint32_t size = TypeSize(entry.type);
    if (entry.type != kTypeShort && entry.type != kTypeLong && entry.type != kTypeLong8 && entry.type != kTypeIfd &&
        entry.type != kTypeIfd8)
        return false;
    // This bound also keeps count * size from wrapping, as long as the caller's limit is below
    // 2^61.
    if (entry.count > largest) return false;
    values.clear();
    if (entry.count == 0) return true;
    const std::uint64_t bytes = entry.count * size;
    const std::uint64_t at = FieldOffset(header, entry);
    // The range is checked before the buffer is allocated, so a damaged count cannot ask for more
    // memory than the source has bytes.
    if (!IsInline(header, bytes) && (at > source.Length() || bytes > source.Length() - at)) return false;
    std::vector<std::uint8_t> raw(static_cast<std::size_t>(bytes));
    // Two SHORTs take 4 bytes and fit a classic entry; three take 6 and are read from the offset.
    if (IsInline(header, bytes)) {
        std::memcpy(raw.data(), entry.field, static_cast<std::size_t>(bytes));
    } else if (!source.ReadAt(at, raw.data(), raw.size())) {
        return false;
    }
    values.resize(static_cast<std::size_t>(entry.count));
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::uint8_t* p = raw.data() + i * size;
        values[i] = size == 2 ? header.order.Get16(p) : size == 4 ? header.order.Get32(p) : header.order.Get64(p);
    }
    return true;
}

}  // namespace tvx_tiff
