#include "model/raw/row_packing.h"

#include <emmintrin.h>

#include <cstring>

namespace tvx {

namespace {

std::uint32_t LoadBe32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return __builtin_bswap32(v);
}

void StoreBe32(std::uint8_t* p, std::uint32_t v) {
    v = __builtin_bswap32(v);
    std::memcpy(p, &v, 4);
}

// Two index bytes (first in the low byte of a 16-bit lane) as one packed
// byte in the low byte of the lane.
__m128i PackPairs(__m128i pairs) {
    const __m128i low4 = _mm_set1_epi16(0x000F);
    return _mm_or_si128(_mm_slli_epi16(_mm_and_si128(pairs, low4), 4), _mm_and_si128(_mm_srli_epi16(pairs, 8), low4));
}

}  // namespace

void PackNibbles(const std::uint8_t* source, std::uint8_t* destination, std::uint32_t count) {
    std::uint32_t i = 0;
    for (; i + 32 <= count; i += 32) {
        const __m128i a = PackPairs(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i)));
        const __m128i b = PackPairs(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i + 16)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + i / 2), _mm_packus_epi16(a, b));
    }
    for (; i + 2 <= count; i += 2)
        destination[i / 2] = static_cast<std::uint8_t>((source[i] << 4) | (source[i + 1] & 0x0F));
    if (i < count) destination[i / 2] = static_cast<std::uint8_t>(source[i] << 4);
}

void AppendBits(const std::uint8_t* source, std::uint32_t count, std::uint8_t* destination, std::uint32_t offset) {
    const std::uint32_t tail = count % 8;
    const std::uint8_t tailMask = static_cast<std::uint8_t>(0xFF00u >> tail);
    if (offset == 0) {
        std::memcpy(destination, source, count / 8);
        if (tail) destination[count / 8] = source[count / 8] & tailMask;
        return;
    }
    // `head` holds the bits that wait for the next destination byte, at its
    // top: first those already in the stream, then each source word's last
    // `offset` bits.
    const std::uint32_t back = 8 - offset;
    std::uint32_t head = destination[0] & (0xFF00u >> offset);
    for (; count >= 32; count -= 32, source += 4, destination += 4) {
        const std::uint32_t v = LoadBe32(source);
        StoreBe32(destination, (head << 24) | (v >> offset));
        head = (v << back) & 0xFF;
    }
    for (; count >= 8; count -= 8, ++source, ++destination) {
        const std::uint32_t b = *source;
        *destination = static_cast<std::uint8_t>(head | (b >> offset));
        head = (b << back) & 0xFF;
    }
    if (count == 0) {
        *destination = static_cast<std::uint8_t>(head);
        return;
    }
    const std::uint32_t b = *source & tailMask;
    destination[0] = static_cast<std::uint8_t>(head | (b >> offset));
    if (offset + count > 8) destination[1] = static_cast<std::uint8_t>((b << back) & 0xFF);
}

}  // namespace tvx
