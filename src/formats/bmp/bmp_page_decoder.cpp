#include "formats/bmp/bmp_page_decoder.h"

#include <cstring>

#include "bmp_decode.h"
#include "formats/bmp/bmp_bytes.h"
#include "formats/bmp/bmp_fields.h"
#include "formats/bmp/bmp_header.h"

namespace tvx::bmp {

namespace {

constexpr std::uint64_t kLargestBlock = 0x7FFFFFFFu;
// Pixel data that must be converted is read through a buffer of about this
// size (at least one row, never more than the file says it holds).
constexpr std::size_t kChunkBytes = 32u << 10;

// The values of 'COMP' for run-length data.
constexpr std::uint32_t kCompRle8 = 8;
constexpr std::uint32_t kCompRle4 = 7;

std::uint64_t Min(std::uint64_t a, std::uint64_t b) { return a < b ? a : b; }

void ReadColourTable(const BmpInstance& bmp, void* colourTable) {
    const std::uint32_t count = bmp.colourCount;  // at most 256
    const std::int32_t entryBytes = bmp.os2 ? 3 : 4;
    if (!colourTable) {
        bmp.stream.Seek(static_cast<std::int32_t>(count) * entryBytes, 1);
        return;
    }
    auto* table = static_cast<std::uint8_t*>(colourTable);
    if (!bmp.os2) {
        const std::int32_t want = static_cast<std::int32_t>(count) * 4;
        const std::int32_t got = bmp.stream.Read(table, want);
        std::memset(table + got, 0, static_cast<std::size_t>(want - got));
        return;
    }
    // Three bytes per entry; the entry's fourth byte is left alone.
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint8_t* entry = table + 4 * i;
        const std::int32_t got = bmp.stream.Read(entry, 3);
        std::memset(entry + got, 0, static_cast<std::size_t>(3 - got));
    }
}

// Moves to the pixel data and gives the number of bytes the file header says
// it holds: file size - data offset, or with the offset's lower 16 bits when
// that leaves nothing, or from the current position when that still leaves
// nothing. A file size that leaves nothing after the offset, or that the
// stream does not reach, cannot be right: the stream's real length stands in
// for it. False when no data is left at all.
bool LocatePixelData(const BmpInstance& bmp, std::uint64_t& size) {
    const std::int64_t length = tvxkit::StreamLength(bmp.stream);
    std::int64_t fileSize = LoadU32(bmp.fileHeader + 2);
    const std::uint32_t offset = LoadU32(bmp.fileHeader + 10);
    if (fileSize <= offset || fileSize > length) fileSize = length;
    std::uint32_t used = offset;
    std::int64_t bytes = fileSize - used;
    if (bytes <= 0) {
        used = offset & 0xFFFFu;
        bytes = fileSize - used;
    }
    if (bytes > 0) {
        if (used != 0) bmp.stream.Seek(static_cast<std::int32_t>(used), 0);
        size = static_cast<std::uint64_t>(bytes);
        return true;
    }
    bytes = fileSize - bmp.stream.Seek(0, 1);
    if (bytes <= 0) return false;
    size = static_cast<std::uint64_t>(bytes);
    return true;
}

// Rows stored exactly as the page keeps them (1, 8 and 24 bits, no
// compression) are read straight into their page rows.
void ReadRowsInPlace(const BmpInstance& bmp, std::uint8_t* bits, std::uint64_t limit) {
    const std::size_t rowSize = static_cast<std::size_t>(codecs::DibRowSize(bmp.bitsPerPixel, bmp.width));
    const std::uint32_t height = bmp.height;
    if (!bmp.bottomUp) {
        const std::size_t total = rowSize * height;
        const std::size_t got = bmp.stream.ReadAll(bits, static_cast<std::size_t>(Min(limit, total)));
        std::memset(bits + got, 0, total - got);
        return;
    }
    std::uint64_t left = limit;
    for (std::uint32_t r = 0; r < height; ++r) {
        std::uint8_t* row = bits + static_cast<std::size_t>(height - 1 - r) * rowSize;
        const std::size_t want = static_cast<std::size_t>(Min(left, rowSize));
        const std::size_t got = want != 0 ? bmp.stream.ReadAll(row, want) : 0;
        if (got < rowSize) std::memset(row + got, 0, rowSize - got);
        left = got < want ? 0 : left - got;
    }
}

// Other uncompressed data goes through the decoder a chunk of whole rows at
// a time; rows the stream does not hold decode as zeros.
std::int32_t DecodeRowsInChunks(const BmpInstance& bmp, std::uint8_t* bits, std::uint64_t limit) {
    const std::size_t rowSize = static_cast<std::size_t>(codecs::DibRowSize(bmp.bitsPerPixel, bmp.width));
    const std::size_t pageStride = static_cast<std::size_t>(codecs::DecodedRowSize(bmp.bitsPerPixel, bmp.width));
    const std::uint32_t height = bmp.height;
    std::size_t present =
        static_cast<std::size_t>(bmp.stream.Available(static_cast<std::int32_t>(Min(limit, kLargestBlock))));
    const std::size_t rowsPerChunk = rowSize < kChunkBytes ? kChunkBytes / rowSize : 1;
    const std::size_t scratchSize = static_cast<std::size_t>(Min(rowsPerChunk * rowSize, present));
    std::uint8_t* scratch = nullptr;
    if (scratchSize != 0 && !(scratch = static_cast<std::uint8_t*>(MemAlloc(scratchSize)))) return FmtFailed;

    const std::int32_t stride = bmp.bottomUp ? -static_cast<std::int32_t>(rowSize) : static_cast<std::int32_t>(rowSize);
    std::int32_t result = codecs::kDecodeOk;
    for (std::uint32_t r = 0; r < height && result == codecs::kDecodeOk;) {
        const std::uint32_t n = static_cast<std::uint32_t>(Min(rowsPerChunk, height - r));
        const std::size_t want = static_cast<std::size_t>(Min(static_cast<std::uint64_t>(n) * rowSize, present));
        const std::size_t got = want != 0 ? bmp.stream.ReadAll(scratch, want) : 0;
        present = got < want ? 0 : present - got;
        // Bottom-up chunks fill the page from its last row upwards.
        const std::uint32_t top = bmp.bottomUp ? height - r - n : r;
        result = codecs::DecodeDib(bmp.bitsPerPixel, bmp.width, n, codecs::DibData{scratch, got, stride},
                                   bits + static_cast<std::size_t>(top) * pageStride, bmp.compression, bmp.masks);
        r += n;
    }
    MemFree(scratch);
    return result == codecs::kDecodeOk ? 0 : FmtFailed;
}

// Run-length data goes through the decoder a piece at a time; a command cut
// by the end of a piece waits for the next one.
std::int32_t DecodeRunLengthInChunks(const BmpInstance& bmp, std::uint8_t* bits, std::uint64_t claimed) {
    const std::size_t capacity = static_cast<std::size_t>(Min(claimed, kChunkBytes + codecs::RunLengthDecoder::kLongestCommand));
    auto* buffer = static_cast<std::uint8_t*>(MemAlloc(capacity));
    if (!buffer) return FmtFailed;
    codecs::RunLengthDecoder decoder(bmp.compression == codecs::kDibRle4, bmp.width, bmp.height, bits,
                                     static_cast<std::size_t>(codecs::DecodedRowSize(bmp.bitsPerPixel, bmp.width)));
    std::uint64_t left = claimed;
    std::size_t held = 0;
    while (!decoder.Finished()) {
        const std::size_t want = static_cast<std::size_t>(Min(capacity - held, left));
        const std::size_t got = want != 0 ? bmp.stream.ReadAll(buffer + held, want) : 0;
        left = got < want ? 0 : left - got;
        held += got;
        const std::size_t used = decoder.Decode(buffer, held, left == 0);
        if (left == 0) break;
        std::memmove(buffer, buffer + used, held - used);
        held -= used;
    }
    MemFree(buffer);
    return 0;
}

}  // namespace

std::int32_t DecodeBmpPage(BmpInstance& bmp, std::int32_t page, void* bits, void* colourTable,
                           std::uint32_t* colourCount, TVX_FieldList* fields, std::uint32_t* flags) {
    if (!bmp.stream.Progress(1, 3)) return FmtFailed;
    if (page != 0) return FmtBadPage;
    if (!bmp.pageKnown || !bits) return FmtBadData;
    const std::uint32_t bpp = bmp.bitsPerPixel, compression = bmp.compression;
    const bool runLength = compression == codecs::kDibRle8 || compression == codecs::kDibRle4;
    const std::uint64_t rowSize = codecs::DibRowSize(bpp, bmp.width);
    const std::uint64_t pageStride = codecs::DecodedRowSize(bpp, bmp.width);
    // Neither a stored row nor the page may need more than 32-bit memory.
    if (rowSize > kLargestBlock || pageStride * bmp.height + 4 > kLargestBlock) return FmtBadData;

    // The colour table lies right after the whole info header.
    bmp.stream.Seek(ColourTablePosition(bmp), 0);
    if (colourCount) *colourCount = bmp.colourCount;
    SetIntegerField(fields, TVX_TAG_BPP, bpp);
    if (bpp == 8 && compression == codecs::kDibRle8) SetIntegerField(fields, TVX_TAG_COMP, kCompRle8);
    if (bpp == 4 && compression == codecs::kDibRle4) SetIntegerField(fields, TVX_TAG_COMP, kCompRle4);
    if (!bmp.stream.Progress(2, 1)) return FmtFailed;

    ReadColourTable(bmp, colourTable);
    if (compression == codecs::kDibBitFields && !bmp.masksRead) {
        // A 40-byte header is followed by the three masks.
        std::uint8_t masks[12];
        if (bmp.stream.Read(masks, 12) < 12) return FmtFailed;
        for (int i = 0; i < 3; ++i) bmp.masks[i] = LoadU32(masks + 4 * i);
        bmp.masksRead = true;
    }
    std::uint64_t claimed = 0;
    if (!LocatePixelData(bmp, claimed)) return FmtBadData;

    if (!bmp.stream.Progress(2, 2)) return FmtFailed;
    auto* pixels = static_cast<std::uint8_t*>(bits);
    std::int32_t result = 0;
    if (runLength) {
        result = DecodeRunLengthInChunks(bmp, pixels, claimed);
    } else {
        const std::uint64_t limit = Min(claimed, rowSize * bmp.height);
        if (compression == codecs::kDibRgb && (bpp == 1 || bpp == 8 || bpp == 24))
            ReadRowsInPlace(bmp, pixels, limit);
        else
            result = DecodeRowsInChunks(bmp, pixels, limit);
    }
    if (!bmp.stream.Progress(2, 3)) return FmtFailed;
    if (result != 0) return FmtFailed;
    // Run-length data keeps its stored row order: the host turns it over.
    if (runLength && bmp.bottomUp && flags) *flags = TVX_FIX_FLIP_ROWS;
    if (!bmp.stream.Progress(3, 3)) return FmtFailed;
    return 0;
}

}  // namespace tvx::bmp
