#include "row_copy.h"

#include <emmintrin.h>

#include <cstring>

namespace tvx::codecs {

namespace {

// How many rows ahead the source is prefetched.
constexpr std::size_t kAhead = 4;

// Row addresses are stepped modulo the address space, so that stepping past
// the last row is no pointer overflow.
template <typename T>
T* Step(T* p, std::ptrdiff_t step, std::size_t times) {
    return reinterpret_cast<T*>(reinterpret_cast<std::uintptr_t>(p) +
                                static_cast<std::uintptr_t>(step) * static_cast<std::uintptr_t>(times));
}

// One row: the bytes up to the first whole destination cache line and those
// after the last one with ordinary stores, the whole lines streamed, each
// with a prefetch of the same line of the row `ahead`.
void StreamRow(std::uint8_t* d, const std::uint8_t* s, std::size_t n, const std::uint8_t* ahead) {
    const std::size_t head = (64 - (reinterpret_cast<std::uintptr_t>(d) & 63)) & 63;
    std::memcpy(d, s, head);
    std::size_t i = head;
    for (; i + 64 <= n; i += 64) {
        _mm_prefetch(reinterpret_cast<const char*>(ahead + i), _MM_HINT_T0);
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 32));
        const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 48));
        _mm_stream_si128(reinterpret_cast<__m128i*>(d + i), a);
        _mm_stream_si128(reinterpret_cast<__m128i*>(d + i + 16), b);
        _mm_stream_si128(reinterpret_cast<__m128i*>(d + i + 32), c);
        _mm_stream_si128(reinterpret_cast<__m128i*>(d + i + 48), e);
    }
    std::memcpy(d + i, s + i, n - i);
}

}  // namespace

void CopyRows(std::uint8_t* destination, std::ptrdiff_t destinationStep, const std::uint8_t* source,
              std::ptrdiff_t sourceStep, std::size_t rowBytes, std::size_t rows) {
    if (rowBytes < kStreamedRowBytes || static_cast<std::uint64_t>(rowBytes) * rows < kStreamedBytes) {
        for (std::size_t r = 0; r < rows; ++r)
            std::memcpy(Step(destination, destinationStep, r), Step(source, sourceStep, r), rowBytes);
        return;
    }
    for (std::size_t r = 0; r < rows; ++r) {
        const std::uint8_t* row = Step(source, sourceStep, r);
        StreamRow(Step(destination, destinationStep, r), row, rowBytes,
                  r + kAhead < rows ? Step(source, sourceStep, r + kAhead) : row);
    }
    // Streamed stores are weakly ordered: make them visible before the
    // caller's next stores.
    _mm_sfence();
}

}  // namespace tvx::codecs
