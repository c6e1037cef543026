/*
 * Decodes a whole block of packed DIB pixels into page rows. BMPDecode works out how many bytes
 * the caller's rows span and hands them to DecodeDib, which checks the format and sizes and then
 * takes one of three paths. Run-length data goes to RunLengthDecoder, rows that are all present
 * and need no conversion go to CopyRows, and the rest passes row by row through DibRowDecoder. In
 * that last path a row cut short by the end of the data goes to DecodePartialRow, and a row wholly
 * past it becomes zeros.
 */
#include "bmp_decode.h"

#include <cstring>

#include "dib_row_decoder.h"
#include "row_copy.h"

namespace tvx::codecs {

namespace {

constexpr std::uint64_t kLargestBlock = 0x7FFFFFFFu;

// Adding 3 and clearing the two low bits takes 5 to 8 and leaves 8 as it is.
std::uint64_t RoundUp4(std::uint64_t bytes) { return (bytes + 3) & ~std::uint64_t{3}; }

// Bytes that the first `count` pixels of a stored row occupy.
std::uint64_t StoredBytes(std::uint32_t bitCount, std::uint64_t count) { return (count * bitCount + 7) / 8; }

// Zeros from pixel `first` to the end of a decoded row.
void ClearTail(std::uint8_t* row, std::uint32_t first, std::uint32_t width, std::uint32_t pixelBytes) {
    if (first >= width) return;
    // Whole bytes are cleared: with width 20 and `first` 8, bytes 1 and 2 become zero.
    if (pixelBytes == 0)  // 1-bit rows: `first` is a multiple of 8 here
        std::memset(row + first / 8, 0, (static_cast<std::size_t>(width) + 7) / 8 - first / 8);
    else
        std::memset(row + static_cast<std::size_t>(first) * pixelBytes, 0,
                    static_cast<std::size_t>(width - first) * pixelBytes);
}

// A stored row of which only `present` bytes exist: the whole pixels among
// them decode, a pixel cut short decodes with zeros for its missing bytes,
// and the rest of the row becomes zeros.
void DecodePartialRow(const DibRowDecoder& decoder, std::uint32_t bitCount, const std::uint8_t* source,
                      std::size_t present, std::uint8_t* destination, std::uint32_t width) {
    // Ten bytes of a 24-bit row give 80 / 24 = 3 whole pixels. They use 9 bytes, so one byte of
    // the fourth pixel is left over.
    std::uint32_t whole = static_cast<std::uint32_t>(static_cast<std::uint64_t>(present) * 8 / bitCount);
    if (whole > width) whole = width;
    decoder.DecodeRow(source, destination, whole);
    const std::uint32_t pixelBytes = decoder.DecodedPixelBytes();
    const std::size_t used = static_cast<std::size_t>(StoredBytes(bitCount, whole));
    // Below 8 bits a byte holds whole pixels, so none can be cut in two. From 8 bits up, the bytes
    // left are padded with zeros in a local buffer, which keeps DecodeRow from reading past the
    // data.
    if (bitCount >= 8 && whole < width && present > used) {
        std::uint8_t pixel[4] = {}, decoded[4] = {};
        std::memcpy(pixel, source + used, present - used);
        decoder.DecodeRow(pixel, decoded, 1);
        std::memcpy(destination + static_cast<std::size_t>(whole) * pixelBytes, decoded, pixelBytes);
        ++whole;
    }
    ClearTail(destination, whole, width, pixelBytes);
}

}  // namespace

// DecodeDib and BMPDecode ask this first, so the code after it can count on a known, nonzero
// depth; DecodePartialRow divides by it.
bool CanDecodeDib(std::uint32_t bitCount, std::uint32_t compression) {
    switch (compression) {
    case kDibRgb: return bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 || bitCount == 32;
    case kDibRle8: return bitCount == 8;
    case kDibRle4: return bitCount == 4;
    case kDibBitFields: return bitCount == 16 || bitCount == 32;
    default: return false;
    }
}

// A 24-bit row of 5 pixels takes 15 bytes and is padded to 16. DecodeDib does not assume this
// padding: it steps by source.stride.
std::uint64_t DibRowSize(std::uint32_t bitCount, std::uint32_t width) {
    return RoundUp4(StoredBytes(bitCount, width));
}

// 4-bit pixels share the 8-bit case because they are widened to one byte each. For 10 pixels the
// row takes 4 bytes at 1 bit, 12 at 4 or 8 bits, and 32 at the higher depths.
std::uint64_t DecodedRowSize(std::uint32_t bitCount, std::uint32_t width) {
    const std::uint64_t w = width;
    switch (bitCount) {
    case 1: return RoundUp4((w + 7) / 8);
    case 4:
    case 8: return RoundUp4(w);
    default: return RoundUp4(w * 3);
    }
}

std::int32_t DecodeDib(std::uint32_t bitCount, std::uint32_t width, std::uint32_t height, const DibData& source,
                       std::uint8_t* destination, std::uint32_t compression, const std::uint32_t* masks) {
    if (!CanDecodeDib(bitCount, compression)) return kDecodeUnsupported;
    // An empty picture succeeds even with null pointers. Returning here also keeps height - 1 from
    // wrapping further down.
    if (width == 0 || height == 0) return kDecodeOk;
    if (!destination || (!source.data && source.size != 0)) return kDecodeBadArgument;
    const std::uint64_t destinationStride = DecodedRowSize(bitCount, width);
    if (destinationStride * height + 4 > kLargestBlock) return kDecodeTooLarge;
    const std::size_t stride = static_cast<std::size_t>(destinationStride);

    if (compression == kDibRle8 || compression == kDibRle4) {
        // The whole stream is at hand, so it is passed as final and a command cut short at its end
        // is still decoded. A stream that ends early also returns kDecodeOk.
        RunLengthDecoder(compression == kDibRle4, width, height, destination, stride).Decode(source.data, source.size, true);
        return kDecodeOk;
    }

    DibRowDecoder decoder;
    if (!decoder.Setup(bitCount, compression, masks)) return kDecodeBadArgument;
    const std::uint64_t rowBytes = StoredBytes(bitCount, width);
    // Widened before the sign is dropped, because negating the smallest 32-bit stride would
    // overflow in 32 bits.
    const std::int64_t signedStep = source.stride;
    const std::uint64_t step = static_cast<std::uint64_t>(signedStep < 0 ? -signedStep : signedStep);
    const std::uint64_t lastStored = (height - 1) * step;
    // The last stored row lies furthest into the data, so testing its end covers the others. Its
    // padding need not be present.
    if (decoder.CopiesRows() && lastStored + rowBytes <= source.size) {
        // Every row present and copied as it is: decoded row y is stored
        // row y, or height - 1 - y for bottom-up data.
        const std::uint8_t* first = source.data + (source.stride < 0 ? static_cast<std::size_t>(lastStored) : 0);
        // Three bottom-up rows stored 16 bytes apart are read from offsets 32, 16 and 0.
        CopyRows(destination, static_cast<std::ptrdiff_t>(stride), first, source.stride,
                 static_cast<std::size_t>(rowBytes), height);
        return kDecodeOk;
    }
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint64_t storedRow = source.stride < 0 ? height - 1 - y : y;
        const std::uint64_t offset = storedRow * step;
        std::uint8_t* row = destination + static_cast<std::size_t>(y) * stride;
        // Each row is tested by itself: when bottom-up data is cut short, the missing rows are the
        // first ones decoded, so the loop cannot stop at the first gap.
        if (offset + rowBytes <= source.size)
            decoder.DecodeRow(source.data + offset, row, width);
        else if (offset < source.size)
            DecodePartialRow(decoder, bitCount, source.data + offset, source.size - static_cast<std::size_t>(offset),
                             row, width);
        else
            ClearTail(row, 0, width, decoder.DecodedPixelBytes());
    }
    return kDecodeOk;
}

}  // namespace tvx::codecs

using namespace tvx::codecs;

extern "C" std::int32_t TVX_CDECL BMPDecode(std::uint32_t bitCount, std::uint32_t width, std::uint32_t height,
                                            const std::uint8_t* source, std::int32_t sourceStride,
                                            std::uint8_t* destination, std::uint32_t compression,
                                            const std::uint32_t* masks) {
    if (!CanDecodeDib(bitCount, compression)) return kDecodeUnsupported;
    if (width == 0 || height == 0) return kDecodeOk;
    if (!source || !destination) return kDecodeBadArgument;
    // This size reaches to the end of the address space and stays in force for run-length data,
    // whose length the caller does not give. The stream must therefore end itself or fill the
    // page.
    DibData data{source, SIZE_MAX - reinterpret_cast<std::uintptr_t>(source), sourceStride};
    if (compression == kDibRgb || compression == kDibBitFields) {
        // The span from the first stored row to the end of the last one.
        const std::int64_t signedStep = sourceStride;
        const std::uint64_t step = static_cast<std::uint64_t>(signedStep < 0 ? -signedStep : signedStep);
        // The last row counts without its padding: three rows of 5 pixels at 24 bits, 16 bytes
        // apart, span 2 x 16 + 15 = 47 bytes.
        const std::uint64_t span = (height - 1) * step + StoredBytes(bitCount, width);
        if (span > SIZE_MAX) return kDecodeTooLarge;
        data.size = static_cast<std::size_t>(span);
        // The caller points at the last stored row, while DibData wants the lowest address. In the
        // example above the pointer moves back 32 bytes, and DecodeDib adds them again for the top
        // row.
        if (sourceStride < 0) data.data = source - static_cast<std::size_t>((height - 1) * step);
    }
    return DecodeDib(bitCount, width, height, data, destination, compression, masks);
}
