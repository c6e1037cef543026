// The DIB pixel decoder called directly: every depth, bit-field widening,
// every run-length escape, data cut short, and what it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "bmp_decode.h"

namespace {

using namespace tvx::codecs;
using Bytes = std::vector<std::uint8_t>;

// Fills page buffers before decoding, so a byte the decoder left alone can be told from one it
// wrote as zero. The expected rows below use it for pixels that must stay untouched.
constexpr std::uint8_t kDirty = 0xEE;

// The result of one decode with the page it filled. The stride is that of the decoded page, not of
// the source data, and row 0 is the first row decoded.
struct Decoded {
    std::int32_t result;
    std::size_t stride;
    Bytes bits;
    const std::uint8_t* Row(std::uint32_t y) const { return bits.data() + y * stride; }
};

// Decodes into a page buffer that starts as kDirty bytes.
Decoded Decode(std::uint32_t bitCount, std::uint32_t width, std::uint32_t height, const Bytes& data,
               std::int32_t stride, std::uint32_t compression = 0, const std::uint32_t* masks = nullptr) {
    Decoded out;
    out.stride = static_cast<std::size_t>(DecodedRowSize(bitCount, width));
    // Four spare bytes follow the last row, so a write just past the page lands in memory the test
    // owns and can be compared with kDirty.
    out.bits.assign(out.stride * height + 4, kDirty);
    // The data's real size goes along with the stride, so the decoder can tell where the input
    // stops, even when it is shorter than the picture needs.
    out.result = DecodeDib(bitCount, width, height, DibData{data.data(), data.size(), stride}, out.bits.data(),
                           compression, masks);
    return out;
}

// Callers pass the count of pixel bytes, which keeps row padding out of the comparison: a 10-pixel
// 1-bit row has 2 pixel bytes in a stride of 4.
Bytes RowOf(const Decoded& d, std::uint32_t y, std::size_t bytes) { return Bytes(d.Row(y), d.Row(y) + bytes); }

// The reference for channel scaling: value * 255 / max, rounded to nearest. A 5-bit 16 gives 16 *
// 255 / 31 = 131.6, hence 132. The max must not be zero, so callers leave out empty masks.
std::uint8_t Widened(std::uint64_t value, std::uint64_t max) {
    return static_cast<std::uint8_t>(std::floor(static_cast<double>(value) * 255.0 / static_cast<double>(max) + 0.5));
}

TEST(BmpDecode, UncompressedRowsOfEveryDepth) {
    // Stored rows are padded to four bytes. On the page, 1-bit pixels stay packed, 4-bit pixels
    // take a byte each (0x12 becomes 1, 2), and 16-bit and 32-bit pixels become three bytes in
    // blue, green, red order. In the 5-5-5 case, 0x7C00 is pure red and so gives 0, 0, 255, while
    // 0xFFFF shows that the top bit is ignored.
    const struct {
        const char* name;
        std::uint32_t bitCount, width;
        Bytes row;       // one stored row
        Bytes expected;  // the decoded row's pixel bytes
    } cases[] = {
        {"1-bit", 1, 10, {0xA5, 0xC0, 0, 0}, {0xA5, 0xC0}},
        {"4-bit, odd width", 4, 5, {0x12, 0x3F, 0xE0, 0}, {1, 2, 3, 15, 14}},
        {"8-bit", 8, 3, {7, 200, 9, 0}, {7, 200, 9}},
        {"16-bit is 5-5-5", 16, 5, {0xFF, 0x7F, 0x1F, 0x00, 0x00, 0x7C, 0x10, 0x42, 0xFF, 0xFF, 0, 0},
         {255, 255, 255, 255, 0, 0, 0, 0, 255, 132, 132, 132, 255, 255, 255}},
        {"24-bit", 24, 2, {1, 2, 3, 4, 5, 6, 0, 0}, {1, 2, 3, 4, 5, 6}},
        // Five pixels: four go through the word kernel, one through its tail.
        {"32-bit drops the fourth byte", 32, 5,
         {1, 2, 3, 0xF1, 4, 5, 6, 0xF2, 7, 8, 9, 0xF3, 10, 11, 12, 0xF4, 13, 14, 15, 0xF5},
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
    };
    for (const auto& c : cases) {
        // Two different rows, stored bottom-up and walked with a negative stride
        // through the codec entry point, and stored top-down through the bounded one.
        Bytes second(c.row.size(), 0);
        // The zero row comes first in memory and the patterned row last, so a bottom-up walk has
        // to meet the pattern first.
        Bytes bottomUp = second;
        bottomUp.insert(bottomUp.end(), c.row.begin(), c.row.end());
        Decoded viaEntry;
        viaEntry.stride = static_cast<std::size_t>(DecodedRowSize(c.bitCount, c.width));
        viaEntry.bits.assign(viaEntry.stride * 2 + 4, kDirty);
        // The entry point takes no data size: the pointer names the first row to decode and the
        // stride leads to the next. With 4-byte rows it starts at offset 4 and steps back to
        // offset 0, so both rows must lie in the buffer.
        viaEntry.result = BMPDecode(c.bitCount, c.width, 2, bottomUp.data() + c.row.size(),
                                    -static_cast<std::int32_t>(c.row.size()), viaEntry.bits.data(), 0, nullptr);
        ASSERT_EQ(kDecodeOk, viaEntry.result) << c.name;
        EXPECT_EQ(c.expected, RowOf(viaEntry, 0, c.expected.size())) << c.name;

        Bytes topDown = c.row;
        topDown.insert(topDown.end(), second.begin(), second.end());
        Decoded bounded = Decode(c.bitCount, c.width, 2, topDown, static_cast<std::int32_t>(c.row.size()));
        ASSERT_EQ(kDecodeOk, bounded.result) << c.name;
        EXPECT_EQ(c.expected, RowOf(bounded, 0, c.expected.size())) << c.name;
        // The second row must come out as zeros rather than kDirty, which shows that it was really
        // decoded and not skipped.
        EXPECT_EQ(Bytes(c.expected.size(), 0), RowOf(bounded, 1, c.expected.size())) << c.name;
    }
}

// Expected values are worked out here from each mask alone, independently of the decoder, and
// compared channel by channel.
TEST(BmpDecode, BitFieldsWidenEveryChannelToEightBits) {
    const struct {
        const char* name;
        std::uint32_t bitCount;
        std::uint32_t masks[3];  // red, green, blue
    } cases[] = {
        {"5-6-5", 16, {0xF800, 0x07E0, 0x001F}},
        {"4-4-4 in the low bits", 16, {0x0F00, 0x00F0, 0x000F}},
        {"one-bit and two-bit channels", 16, {0x8000, 0x6000, 0x0003}},
        {"a channel with a gap in its mask", 16, {0x0005, 0x0F00, 0x00F0}},
        {"a zero mask", 16, {0xF800, 0, 0x001F}},
        {"mask bits above the pixel", 16, {0xFFFF0000u, 0x0000FF00u, 0x000000FFu}},
        {"8-8-8 in another order", 32, {0x000000FF, 0x0000FF00, 0x00FF0000}},
        {"8-8-8 in the top bytes", 32, {0xFF000000u, 0x00FF0000, 0x0000FF00}},
        {"10-10-10", 32, {0x3FF00000, 0x000FFC00, 0x000003FF}},
        {"7-1-8", 32, {0x00FE0000, 0x00010000, 0x0000FF00}},
        {"a 32-bit channel", 32, {0xFFFFFFFFu, 0, 0x00000001}},
    };
    // All bits clear, all bits set, and mixtures. The 16-bit cases use just the low half of each
    // value, so 0x12345678 is stored as 0x5678.
    const std::uint32_t pixels[] = {0, 0xFFFFFFFFu, 0x12345678u, 0x8001F00Fu, 0x5A5AA5A5u, 0x0000FFFFu, 0x7FFF7C00u};
    const std::uint32_t width = sizeof pixels / sizeof pixels[0];
    for (const auto& c : cases) {
        Bytes data;
        for (std::uint32_t p : pixels)
            for (std::uint32_t b = 0; b < c.bitCount / 8; ++b) data.push_back(static_cast<std::uint8_t>(p >> (8 * b)));
        // Pads the row to a multiple of four: seven 16-bit pixels take 14 bytes and grow to 16,
        // seven 32-bit pixels already fill 28.
        data.resize((data.size() + 3) & ~std::size_t{3}, 0);
        Decoded d = Decode(c.bitCount, width, 1, data, static_cast<std::int32_t>(data.size()), kDibBitFields, c.masks);
        ASSERT_EQ(kDecodeOk, d.result) << c.name;
        for (std::uint32_t x = 0; x < width; ++x) {
            // A 16-bit pixel has no upper half, so it is cleared before masking. Otherwise the
            // mask 0xFFFF0000 would expect colour from bits that were never stored; the channel
            // must be 0 instead.
            const std::uint32_t p = c.bitCount == 16 ? pixels[x] & 0xFFFF : pixels[x];
            for (int channel = 0; channel < 3; ++channel) {
                const std::uint32_t mask = c.masks[channel];
                std::uint8_t want = 0;
                // A channel without a mask is expected as 0. The test also protects the loop
                // below, which would find no set bit to stop at.
                if (mask) {
                    int shift = 0;
                    while (!((mask >> shift) & 1)) ++shift;
                    // The pixel's bits and the mask move down together, so the shifted mask is the
                    // channel's maximum, gaps included. For 0x5678 in 5-6-5, green is 51 of 63,
                    // which widens to 206.
                    want = Widened((p & mask) >> shift, mask >> shift);
                }
                // Destination bytes are blue, green, red.
                EXPECT_EQ(want, d.Row(0)[3 * x + 2 - channel]) << c.name << ", pixel " << x << ", channel " << channel;
            }
        }
    }
    // Bit fields have no default layout: without masks the call is refused.
    EXPECT_EQ(kDecodeBadArgument, Decode(16, 1, 1, Bytes(4, 0), 4, kDibBitFields, nullptr).result);
}

// One run-length stream and the page it should give. Rows left out of the list are expected to
// stay kDirty, so an empty list means nothing is drawn.
struct RleCase {
    const char* name;
    Bytes stream;
    std::vector<Bytes> rows;  // expected rows, first decoded row first
};

// Decodes each stream into a 6 x 3 page and checks every byte of the buffer. The stride is 8, so
// columns 6 and 7 are padding that must keep kDirty, as must the four bytes after the last row.
void ExpectRunLength(bool fourBits, const std::vector<RleCase>& cases) {
    constexpr std::uint32_t kWidth = 6, kHeight = 3;
    const std::uint8_t E = kDirty;
    for (const RleCase& c : cases) {
        // Run-length data has no fixed row length, so the source stride is passed as 0.
        Decoded d = Decode(fourBits ? 4 : 8, kWidth, kHeight, c.stream, 0, fourBits ? kDibRle4 : kDibRle8);
        // Streams that are cut short, empty or run off the page must still report success; the
        // pixels decoded up to that point stay.
        ASSERT_EQ(kDecodeOk, d.result) << c.name;
        for (std::uint32_t y = 0; y < kHeight; ++y) {
            Bytes want = y < c.rows.size() ? c.rows[y] : Bytes(kWidth, E);
            EXPECT_EQ(want, RowOf(d, y, kWidth)) << c.name << ", row " << y;
        }
        // Nothing lands in the row padding or beyond the last row.
        for (std::uint32_t y = 0; y < kHeight; ++y)
            for (std::size_t i = kWidth; i < d.stride; ++i) EXPECT_EQ(E, d.Row(y)[i]) << c.name;
        for (std::size_t i = d.stride * kHeight; i < d.bits.size(); ++i) EXPECT_EQ(E, d.bits[i]) << c.name;
    }
}

TEST(BmpDecode, RunLength8EveryEscapeAndEveryWayOut) {
    const std::uint8_t E = kDirty;
    // In the delta case one pixel puts the position at column 1; moving 2 right and 1 down leads
    // to column 3 of the next row, where the 5 lands. An absolute run too long for its row must
    // still be consumed whole: of eight bytes six are drawn, yet the next pair is read after the
    // eighth. Odd absolute runs are followed by a pad byte, which is never drawn.
    ExpectRunLength(false, {
        {"runs, end of line, end of bitmap", {3, 7, 3, 8, 0, 0, 6, 1, 0, 1, 6, 2}, {{7, 7, 7, 8, 8, 8}, {1, 1, 1, 1, 1, 1}}},
        {"a run past the end of its row is cut there", {9, 5, 0, 0, 2, 6}, {{5, 5, 5, 5, 5, 5}, {6, 6, E, E, E, E}}},
        {"a full row takes no more until the end of line", {6, 1, 2, 2, 0, 0, 1, 3}, {{1, 1, 1, 1, 1, 1}, {3, E, E, E, E, E}}},
        {"delta right and down", {1, 4, 0, 2, 2, 1, 1, 5, 0, 1}, {{4, E, E, E, E, E}, {E, E, E, 5, E, E}}},
        {"delta past the row end", {1, 4, 0, 2, 250, 0, 1, 5, 0, 0, 1, 6}, {{4, E, E, E, E, E}, {6, E, E, E, E, E}}},
        {"delta below the page stops", {0, 2, 0, 200, 1, 9}, {}},
        {"absolute run of odd length and its pad byte", {0, 3, 1, 2, 3, 0xAA, 2, 9}, {{1, 2, 3, 9, 9, E}}},
        {"absolute run of even length", {0, 4, 1, 2, 3, 4, 1, 8}, {{1, 2, 3, 4, 8, E}}},
        {"absolute run past the row end", {0, 8, 1, 2, 3, 4, 5, 6, 7, 8, 1, 9, 0, 0, 1, 3}, {{1, 2, 3, 4, 5, 6}, {3, E, E, E, E, E}}},
        {"stream ends inside an absolute run", {0, 5, 1, 2}, {{1, 2, E, E, E, E}}},
        {"stream ends after an escape byte", {2, 3, 0}, {{3, 3, E, E, E, E}}},
        {"stream ends inside a delta", {1, 1, 0, 2, 1}, {{1, E, E, E, E, E}}},
        {"stream ends inside a pad byte", {0, 3, 1, 2, 3}, {{1, 2, 3, E, E, E}}},
        {"end of lines past the page stop", {0, 0, 0, 0, 0, 0, 3, 1, 0, 0}, {}},
        {"empty stream", {}, {}},
    });
}

TEST(BmpDecode, RunLength4EveryEscapeAndEveryWayOut) {
    const std::uint8_t E = kDirty;
    // Counts are in pixels, two to a byte, high nibble first, and padding goes by bytes: 3 pixels
    // fill 2 bytes and need no pad, 5 pixels fill 3 bytes and need one. A run of 5 with 0x12 gives
    // 1, 2, 1, 2, 1.
    ExpectRunLength(true, {
        {"a run alternates its two nibbles", {5, 0x12, 0, 0, 2, 0xF0}, {{1, 2, 1, 2, 1, E}, {15, 0, E, E, E, E}}},
        {"absolute run of 3 nibbles: two bytes, no pad", {0, 3, 0x12, 0x30, 1, 0x77}, {{1, 2, 3, 7, E, E}}},
        {"absolute run of 5 nibbles: three bytes and a pad", {0, 5, 0x12, 0x34, 0x50, 0xAA, 2, 0x99}, {{1, 2, 3, 4, 5, 9}}},
        {"absolute run past the row end", {0, 8, 0x12, 0x34, 0x56, 0x78, 0, 0, 1, 0xD0}, {{1, 2, 3, 4, 5, 6}, {13, E, E, E, E, E}}},
        {"delta", {0, 2, 3, 2, 2, 0xAB}, {{E, E, E, E, E, E}, {E, E, E, E, E, E}, {E, E, E, 10, 11, E}}},
        {"stream ends inside an absolute run", {0, 6, 0x12, 0x3F}, {{1, 2, 3, 15, E, E}}},
        {"end of bitmap", {2, 0x11, 0, 1, 2, 0x22}, {{1, 1, E, E, E, E}}},
    });
}

// The reader hands run-length data over in pieces: whatever the pieces, the
// page comes out as from the whole stream.
TEST(BmpDecode, RunLengthInPiecesMatchesTheWholeStream) {
    std::vector<Bytes> streams = {
        {0, 3, 1, 2, 3, 0, 2, 9, 0, 2, 2, 1, 0, 5, 1, 2, 3, 4, 5, 0, 7, 7, 0, 0, 0, 4, 9, 8, 7, 6, 0, 1},
        {9, 5, 0, 0, 2, 6, 0, 2, 250, 0, 1, 5, 0, 0, 1, 6, 0, 8, 1, 2, 3, 4, 5, 6, 7, 8},
    };
    // Pseudo-random data reaches combinations of escapes that the handwritten streams don't. The
    // fixed seed gives the same bytes on each run, so a failure can be repeated.
    Bytes noise(3000);
    std::uint32_t seed = 99;
    for (auto& b : noise) {
        seed = seed * 1103515245u + 12345u;
        // The top byte is taken because the low bits of this kind of generator repeat after short
        // periods.
        b = static_cast<std::uint8_t>(seed >> 24);
        if ((seed >> 8) % 4 == 0) b = 0;  // plenty of escapes
    }
    streams.push_back(noise);
    for (bool fourBits : {false, true})
        for (const Bytes& stream : streams)
            for (std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}, std::size_t{300}}) {
                const std::uint32_t width = 13, height = 40;
                Decoded whole = Decode(fourBits ? 4 : 8, width, height, stream, 0, fourBits ? kDibRle4 : kDibRle8);
                ASSERT_EQ(kDecodeOk, whole.result);
                // Same size and filling as the whole decode's buffer, so the final comparison
                // covers padding and spare bytes too.
                Bytes page(whole.bits.size(), kDirty);
                RunLengthDecoder decoder(fourBits, width, height, page.data(), whole.stride);
                // Bytes given to the decoder but not yet consumed. They are offered again in front
                // of the next piece, so an escape split between two pieces is seen complete.
                Bytes held;
                std::size_t next = 0;
                while (!decoder.Finished()) {
                    const std::size_t n = std::min(piece, stream.size() - next);
                    held.insert(held.end(), stream.begin() + static_cast<std::ptrdiff_t>(next),
                                stream.begin() + static_cast<std::ptrdiff_t>(next + n));
                    next += n;
                    // Tells the decoder that nothing more will come, so an incomplete escape at
                    // the end is treated as in the whole stream instead of being held back for
                    // more data.
                    const bool final = next == stream.size();
                    const std::size_t used = decoder.Decode(held.data(), held.size(), final);
                    ASSERT_LE(used, held.size());
                    // Leaves even if bytes remain unread: there is no further input, and another
                    // round would offer the same bytes again.
                    if (final) break;
                    held.erase(held.begin(), held.begin() + static_cast<std::ptrdiff_t>(used));
                }
                EXPECT_EQ(whole.bits, page) << (fourBits ? "4" : "8") << " bits, stream of " << stream.size()
                                            << " bytes in pieces of " << piece;
            }
}

// Uncompressed data cut anywhere decodes as if the missing bytes were
// zeros, in either row order, and every page byte of a pixel is written.
TEST(BmpDecode, CutDataDecodesAsIfTheMissingBytesWereZeros) {
    // Plain 5-5-5 masks. They matter for the 16-bit depth alone, which this test sends through the
    // bit-field path.
    const std::uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};
    for (std::uint32_t bitCount : {1u, 4u, 8u, 16u, 24u, 32u})
        for (std::int32_t direction : {1, -1}) {
            const std::uint32_t width = 5, height = 3;
            const std::size_t rowSize = static_cast<std::size_t>(DibRowSize(bitCount, width));
            Bytes full(rowSize * height);
            // Multiplying by an odd number keeps the bytes distinct within the buffer, at most 60
            // bytes long, so a byte taken from the wrong place shows up.
            for (std::size_t i = 0; i < full.size(); ++i) full[i] = static_cast<std::uint8_t>(i * 37 + 11);
            // Both ends are included: nothing missing and nothing present. At size 0 the vector's
            // data pointer may be null, and decoding must still succeed.
            for (std::size_t size = 0; size <= full.size(); ++size) {
                Bytes cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(size));
                Bytes zeroed = full;
                std::fill(zeroed.begin() + static_cast<std::ptrdiff_t>(size), zeroed.end(), 0);
                const std::uint32_t compression = bitCount == 16 ? kDibBitFields : kDibRgb;
                Decoded a = Decode(bitCount, width, height, cut, direction * static_cast<std::int32_t>(rowSize), compression, masks);
                Decoded b = Decode(bitCount, width, height, zeroed, direction * static_cast<std::int32_t>(rowSize), compression, masks);
                ASSERT_EQ(kDecodeOk, a.result);
                // Pixel bytes in a decoded row of five pixels: 1 when packed, 5 at 4 and 8 bits,
                // 15 at the higher depths. Padding is not compared.
                const std::size_t rowBytes = bitCount == 1 ? 1 : bitCount <= 8 ? width : 3 * width;
                for (std::uint32_t y = 0; y < height; ++y)
                    ASSERT_EQ(RowOf(b, y, rowBytes), RowOf(a, y, rowBytes))
                        << bitCount << " bits, stride sign " << direction << ", " << size << " bytes, row " << y;
            }
        }
}

TEST(BmpDecode, RefusesWhatItCannotDecode) {
    Bytes data(64, 0);
    std::uint8_t page[64];
    // Masks are supplied throughout the table, so bit fields at 8 or 24 bits are refused for their
    // depth and not for missing masks.
    const std::uint32_t masks[3] = {1, 2, 4};
    const struct {
        std::uint32_t bitCount, compression;
    } unsupported[] = {{2, 0}, {0, 0}, {64, 0}, {24, 1}, {4, 1}, {8, 2}, {24, 3}, {8, 3}, {16, 1}, {32, 4}, {24, 5}};
    // The query and the decoder have to agree on each refused pair of depth and compression.
    for (const auto& c : unsupported) {
        EXPECT_FALSE(CanDecodeDib(c.bitCount, c.compression));
        EXPECT_EQ(kDecodeUnsupported, BMPDecode(c.bitCount, 1, 1, data.data(), 4, page, c.compression, masks))
            << c.bitCount << " bits, compression " << c.compression;
    }
    EXPECT_EQ(kDecodeBadArgument, BMPDecode(8, 1, 1, nullptr, 4, page, 0, nullptr));
    EXPECT_EQ(kDecodeBadArgument, BMPDecode(8, 1, 1, data.data(), 4, nullptr, 0, nullptr));
    // A null pointer that claims four bytes is a bad argument, unlike the empty data in the test
    // above.
    EXPECT_EQ(kDecodeBadArgument, DecodeDib(8, 1, 1, DibData{nullptr, 4, 4}, page, 0, nullptr));
    // Nothing to do for an empty picture.
    EXPECT_EQ(kDecodeOk, BMPDecode(8, 0, 5, data.data(), 4, page, 0, nullptr));
    EXPECT_EQ(kDecodeOk, BMPDecode(8, 5, 0, data.data(), 4, page, 0, nullptr));
    // A destination that cannot exist in 32-bit memory, and a source span beyond it.
    EXPECT_EQ(kDecodeTooLarge, DecodeDib(24, 0x40000000u, 4, DibData{data.data(), data.size(), 4}, page, 0, nullptr));
    // The page array is just 64 bytes, so the size check must come before any write. Here a
    // decoded row takes 0x20000000 bytes, and 0x100 of them far exceed 32 bits.
    EXPECT_EQ(kDecodeTooLarge, DecodeDib(1, 0xFFFFFFFFu, 0x100, DibData{data.data(), data.size(), 4}, page, 0, nullptr));
    // The 12-byte page would fit; the source is what fails. Three rows at this stride lie 2 * 2^31
    // = 2^32 bytes apart from first to last, and the stride's magnitude itself doesn't fit a
    // signed 32-bit integer.
    EXPECT_EQ(kDecodeTooLarge, BMPDecode(8, 4, 3, data.data(), INT32_MIN, page, 0, nullptr));
}

// Both functions round up to whole 32-bit units: 33 one-bit pixels need 8 bytes, and 13 pixels of
// 24 bits need 39, rounded to 40.
TEST(BmpDecode, RowSizes) {
    EXPECT_EQ(4u, DibRowSize(1, 1));
    EXPECT_EQ(8u, DibRowSize(1, 33));
    EXPECT_EQ(4u, DibRowSize(4, 8));
    EXPECT_EQ(8u, DibRowSize(4, 9));
    EXPECT_EQ(40u, DibRowSize(24, 13));
    EXPECT_EQ(28u, DibRowSize(16, 13));
    EXPECT_EQ(52u, DibRowSize(32, 13));
    // Decoded sizes follow the page's layout, not the source depth: 13 four-bit pixels become 13
    // bytes, padded to 16, and both 16 and 32 bits become 39 bytes, padded to 40.
    EXPECT_EQ(16u, DecodedRowSize(4, 13));
    EXPECT_EQ(40u, DecodedRowSize(16, 13));
    EXPECT_EQ(40u, DecodedRowSize(32, 13));
    EXPECT_EQ(4u, DecodedRowSize(1, 13));
    // The result must be computed in 64 bits: 0x80000000 pixels of four bytes would wrap to 0 in
    // 32.
    EXPECT_EQ(0x200000000ull, DibRowSize(32, 0x80000000u));
}

}  // namespace
