#include "formats/bmp/bmp_header.h"

#include <cstring>

#include "bmp_decode.h"
#include "formats/bmp/bmp_bytes.h"

namespace tvx::bmp {

namespace {

// Header sizes up to this keep every file position within 32 bits.
constexpr std::uint32_t kLargestHeaderSize = 0x7FFF0000u;
// Headers of this size and more (the V2 to V5 headers) carry the bit-field
// masks themselves, at offsets 40 to 51.
constexpr std::uint32_t kHeaderWithMasks = 52;
constexpr std::uint32_t kMaskBytes = 12;
// A page larger than this whose pixels would need more than kLargestExpansion
// page bytes for each byte of the stream is refused: no real file expands
// that much (run-length data reaches about 128, uncompressed data 2), so the
// header describes a page the stream cannot fill, and building it would let a
// few bytes commit gigabytes of zeros.
constexpr std::uint64_t kUnguardedPageBytes = 64u << 20;
constexpr std::uint64_t kLargestExpansion = 256;

std::uint32_t DefaultColourCount(std::uint32_t bitsPerPixel) {
    switch (bitsPerPixel) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
    }
}

}  // namespace

std::int32_t ReadBmpPageInfo(BmpInstance& bmp, std::int32_t page, TVX_PageInfo* info) {
    if (page != 0) return FmtBadPage;
    bmp.ResetState();
    bmp.stream.Seek(0, 0);
    if (bmp.stream.Read(bmp.fileHeader, kFileHeaderSize) < static_cast<std::int32_t>(kFileHeaderSize)) return FmtFailed;
    // 40 bytes are read whatever the header's size; a short file is refused
    // only when even the header's own bytes are missing.
    const std::int32_t got = bmp.stream.Read(bmp.infoHeader, kInfoHeaderSize);
    if (got < 4) return FmtFailed;
    const std::uint32_t size = LoadU32(bmp.infoHeader);
    if (size != kCoreHeaderSize && (size < 16 || size > kLargestHeaderSize)) return FmtBadData;
    const std::uint32_t own = size < kInfoHeaderSize ? size : kInfoHeaderSize;
    if (static_cast<std::uint32_t>(got) < own) return FmtFailed;
    std::memset(bmp.infoHeader + own, 0, kInfoHeaderSize - own);
    bmp.headerSize = size;
    std::uint32_t consumed = static_cast<std::uint32_t>(got);

    std::int64_t width, height;
    const std::uint8_t* h = bmp.infoHeader;
    if (size == kCoreHeaderSize) {
        // OS/2 core header: 16-bit sizes, always bottom-up, no compression.
        bmp.os2 = true;
        width = LoadU16(h + 4);
        height = LoadU16(h + 6);
        bmp.bitsPerPixel = LoadU16(h + 10);
        bmp.compression = 0;
        bmp.colourCount = DefaultColourCount(bmp.bitsPerPixel);
    } else {
        // Every other size is read in the 40-byte layout, fields beyond the
        // header's size being 0 (OS/2 2.x headers of 16 to 64 bytes, V4, V5).
        width = static_cast<std::int32_t>(LoadU32(h + 4));
        height = static_cast<std::int32_t>(LoadU32(h + 8));
        bmp.bitsPerPixel = LoadU16(h + 14);
        bmp.compression = LoadU32(h + 16);
        const std::uint32_t used = LoadU32(h + 32);
        if (bmp.bitsPerPixel < 16) {
            // The page's colour table has 256 entries.
            bmp.colourCount = used == 0 ? DefaultColourCount(bmp.bitsPerPixel) : (used > 256 ? 256 : used);
        }
    }

    if (width <= 0 || height == 0 || height == INT32_MIN) return FmtBadData;
    if (!codecs::CanDecodeDib(bmp.bitsPerPixel, bmp.compression)) return FmtBadData;
    if (bmp.compression == codecs::kDibBitFields) {
        if (size >= kHeaderWithMasks) {
            std::uint8_t masks[kMaskBytes];
            if (bmp.stream.Read(masks, kMaskBytes) < static_cast<std::int32_t>(kMaskBytes)) return FmtFailed;
            consumed += kMaskBytes;
            for (int i = 0; i < 3; ++i) bmp.masks[i] = LoadU32(masks + 4 * i);
            bmp.masksRead = true;
        } else if (size != kInfoHeaderSize) {
            return FmtBadData;  // only a 40-byte header is followed by its masks
        }
    }
    if (height < 0) {
        height = -height;
        bmp.bottomUp = false;
    }
    // Both factors are below 2^33 and 2^31: the product fits in 64 bits.
    const std::uint64_t pageBytes =
        codecs::DecodedRowSize(bmp.bitsPerPixel, static_cast<std::uint32_t>(width)) * static_cast<std::uint64_t>(height);
    const auto streamBytes = static_cast<std::uint64_t>(tvxkit::StreamLength(bmp.stream));
    if (pageBytes > kUnguardedPageBytes && pageBytes > kLargestExpansion * streamBytes) return FmtBadData;
    bmp.width = static_cast<std::uint32_t>(width);
    bmp.height = static_cast<std::uint32_t>(height);
    bmp.seekCorrection = static_cast<std::int32_t>(static_cast<std::int64_t>(size) - consumed);
    bmp.pageKnown = true;

    if (info) {
        info->width = bmp.width;
        info->height = bmp.height;
        info->pixelFormat = bmp.bitsPerPixel >= 16 ? TVX_RGB24 : (bmp.bitsPerPixel >= 4 ? TVX_PALETTE8 : TVX_MONO1);
    }
    return 0;
}

}  // namespace tvx::bmp
