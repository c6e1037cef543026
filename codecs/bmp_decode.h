// Turns packed DIB pixel data into page rows. 1-bit rows stay 1-bit (most
// significant bit first), 4- and 8-bit pixels become one index byte each, and
// 16-, 24- and 32-bit pixels become three bytes: blue, green, red. The
// destination rows are padded to a multiple of 4 bytes and written from the
// first row of the buffer on.
#pragma once

#include <cstddef>
#include <cstdint>

// The codec entry point removes no arguments: the caller cleans the stack.
#if defined(_WIN32)
#define TVX_CDECL __cdecl
#elif defined(__i386__)
#define TVX_CDECL __attribute__((cdecl))
#else
#define TVX_CDECL
#endif

namespace tvx::codecs {

// DIB compression values.
constexpr std::uint32_t kDibRgb = 0;
constexpr std::uint32_t kDibRle8 = 1;
constexpr std::uint32_t kDibRle4 = 2;
constexpr std::uint32_t kDibBitFields = 3;

// Results, in the library's own family of codes.
constexpr std::int32_t kDecodeOk = 0;
// The depth, or the compression for that depth, is not decodable.
constexpr std::int32_t kDecodeUnsupported = static_cast<std::int32_t>(0xFFFF0001u);
// A null source, destination or mask pointer where one is needed.
constexpr std::int32_t kDecodeBadArgument = static_cast<std::int32_t>(0xFFFF0002u);
// The destination (stride x height + 4 bytes) or the source span does not fit
// in 32-bit memory, so no caller can have allocated it.
constexpr std::int32_t kDecodeTooLarge = static_cast<std::int32_t>(0xFFFF0003u);

// Whether the pair is decodable: 1, 4, 8, 16, 24 or 32 bits uncompressed,
// run-length 8 with 8 bits, run-length 4 with 4 bits, bit fields with 16 or 32.
bool CanDecodeDib(std::uint32_t bitCount, std::uint32_t compression);
// Bytes of one stored DIB row, padded to 4 bytes.
std::uint64_t DibRowSize(std::uint32_t bitCount, std::uint32_t width);
// Bytes of one decoded page row, padded to 4 bytes.
std::uint64_t DecodedRowSize(std::uint32_t bitCount, std::uint32_t width);

// Pixel data as it lies in memory: exactly `size` readable bytes at `data`.
struct DibData {
    const std::uint8_t* data;
    std::size_t size;
    // Uncompressed data: bytes from one stored row to the next, the first
    // stored row at `data`. Negative when the rows are stored bottom-up (the
    // first stored row is the picture's bottom row). Run-length data ignores it.
    std::int32_t stride;
};

// Decodes without reading outside the data. Uncompressed bytes beyond the
// data decode as zeros. A run-length stream stops at its end, at the end of
// the page, or at its end-of-bitmap escape; a run that passes the end of a row
// is cut there; pixels the stream skips keep the destination's contents
// (zeros in a new page).
std::int32_t DecodeDib(std::uint32_t bitCount, std::uint32_t width, std::uint32_t height, const DibData& source,
                       std::uint8_t* destination, std::uint32_t compression, const std::uint32_t* masks);

// A run-length stream (8-bit or 4-bit) decoded into `height` rows of
// `destinationStride` bytes, one index byte per pixel, first decoded row
// first. Escapes: 0 0 end of line, 0 1 end of bitmap, 0 2 dx dy delta, 0 n (n >= 3)
// an absolute run of n pixels padded to a whole word; any other pair is a run
// of equal pixels. Decoding ends at the end-of-bitmap escape, below the last
// row, or where the stream ends; a run that passes the end of its row is cut
// there; pixels the stream skips are left as they are.
//
// The stream may arrive in pieces: Decode takes the whole commands at the
// start of the bytes it is given and returns how many bytes it used; the
// caller hands the unused ones over again, followed by more. With `final`
// the bytes are the end of the stream, and a command they cut short is
// decoded as far as they go.
class RunLengthDecoder {
public:
    RunLengthDecoder(bool fourBits, std::uint32_t width, std::uint32_t height, std::uint8_t* destination,
                     std::size_t destinationStride);
    std::size_t Decode(const std::uint8_t* data, std::size_t size, bool final);
    bool Finished() const { return ended_ || y_ >= height_; }

    // The most bytes one command takes: an absolute run of 255 pixels and its pad.
    static constexpr std::size_t kLongestCommand = 258;

private:
    bool fourBits_;
    std::uint32_t width_, height_;
    std::uint8_t* destination_;
    std::size_t stride_;
    std::uint32_t x_ = 0, y_ = 0;  // x never passes the width
    bool ended_ = false;
};

}  // namespace tvx::codecs

// The codec module's entry point. Decodes `height` rows of `width` pixels from
// `source`, row r being at source + r x sourceStride (a negative stride walks
// bottom-up data from its last stored row, so the picture's top row lands in
// the first destination row), or the run-length stream that starts at
// `source`. masks: red, green and blue, read only with bit fields. The caller
// vouches for the source: it holds every row, and a run-length stream ends
// with its end-of-bitmap escape or fills the page. Data of unknown extent goes
// through DecodeDib with its size instead.
extern "C" std::int32_t TVX_CDECL BMPDecode(std::uint32_t bitCount, std::uint32_t width, std::uint32_t height,
                                            const std::uint8_t* source, std::int32_t sourceStride,
                                            std::uint8_t* destination, std::uint32_t compression,
                                            const std::uint32_t* masks);
