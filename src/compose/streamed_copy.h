// Writes that go past the caches: streaming stores write memory without
// reading it first, which pays for fills and copies much larger than the
// caches and leaves the caches to what is read again. End a run of them with
// EndStreaming() before the pixels are read.
#pragma once

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tvx {

// Areas at least this large are written with streaming stores; smaller
// ones stay in the caches for what comes next.
constexpr std::uint64_t kStreamingBytes = 8u << 20;

// The bytes up to the first 16-byte boundary of the target copied, then
// 16-byte blocks streamed, then the rest copied. The two ranges must not
// overlap.
inline void StreamCopy(std::uint8_t* to, const std::uint8_t* from, std::size_t bytes) {
    std::size_t done = (16 - (reinterpret_cast<std::uintptr_t>(to) & 15)) & 15;
    if (done > bytes) done = bytes;
    std::memcpy(to, from, done);
    for (; done + 64 <= bytes; done += 64) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + done));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + done + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + done + 32));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + done + 48));
        _mm_stream_si128(reinterpret_cast<__m128i*>(to + done), a);
        _mm_stream_si128(reinterpret_cast<__m128i*>(to + done + 16), b);
        _mm_stream_si128(reinterpret_cast<__m128i*>(to + done + 32), c);
        _mm_stream_si128(reinterpret_cast<__m128i*>(to + done + 48), d);
    }
    for (; done + 16 <= bytes; done += 16)
        _mm_stream_si128(reinterpret_cast<__m128i*>(to + done),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + done)));
    std::memcpy(to + done, from + done, bytes - done);
}

inline void EndStreaming() { _mm_sfence(); }

}  // namespace tvx
