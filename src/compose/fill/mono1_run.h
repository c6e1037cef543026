// A run of pixels in a Mono1 row handled as two masked 32-bit words and the
// whole bytes between them. Words are read and written with their bytes in
// storage order, so that bit order follows pixel order within them.
#pragma once

#include <cstdint>
#include <cstring>

namespace tvx {

struct Mono1Run {
    std::uint32_t firstWord;  // byte offset of the word holding the first pixel, a multiple of 4
    std::uint32_t lastWord;   // byte offset of the word holding the last pixel
    // The run's bits in the two words as loaded from memory; when both are
    // one word, firstMask holds the run and lastMask is 0.
    std::uint32_t firstMask;
    std::uint32_t lastMask;
    std::uint32_t between;  // whole bytes between the two words
};

// Mask bits counted from the leftmost pixel (bit 31 of a big-endian word) as
// a word read from memory on this little-endian host.
constexpr std::uint32_t MaskInMemoryOrder(std::uint32_t bigEndian) {
    return bigEndian >> 24 | (bigEndian >> 8 & 0xFF00u) | (bigEndian << 8 & 0xFF0000u) | bigEndian << 24;
}

// Pixels x .. x + width - 1, width at least 1.
constexpr Mono1Run Mono1RunOf(std::int32_t x, std::int32_t width) {
    const auto first = static_cast<std::uint32_t>(x);
    const std::uint32_t last = first + static_cast<std::uint32_t>(width) - 1;
    const std::uint32_t head = 0xFFFFFFFFu >> (first & 31);
    const std::uint32_t tail = 0xFFFFFFFFu << (31 - (last & 31));
    const std::uint32_t firstWord = first / 32 * 4, lastWord = last / 32 * 4;
    if (firstWord == lastWord) return Mono1Run{firstWord, lastWord, MaskInMemoryOrder(head & tail), 0, 0};
    return Mono1Run{firstWord, lastWord, MaskInMemoryOrder(head), MaskInMemoryOrder(tail), lastWord - firstWord - 4};
}

inline void OrWord(std::uint8_t* p, std::uint32_t mask) {
    std::uint32_t word;
    std::memcpy(&word, p, 4);
    word |= mask;
    std::memcpy(p, &word, 4);
}

inline void AndWord(std::uint8_t* p, std::uint32_t mask) {
    std::uint32_t word;
    std::memcpy(&word, p, 4);
    word &= mask;
    std::memcpy(p, &word, 4);
}

// Sets the run's bits of one row to 1.
inline void SetMono1Run(std::uint8_t* row, const Mono1Run& run) {
    OrWord(row + run.firstWord, run.firstMask);
    if (run.lastWord == run.firstWord) return;
    std::memset(row + run.firstWord + 4, 0xFF, run.between);
    OrWord(row + run.lastWord, run.lastMask);
}

// Clears the run's bits of one row to 0.
inline void ClearMono1Run(std::uint8_t* row, const Mono1Run& run) {
    AndWord(row + run.firstWord, ~run.firstMask);
    if (run.lastWord == run.firstWord) return;
    std::memset(row + run.firstWord + 4, 0, run.between);
    AndWord(row + run.lastWord, ~run.lastMask);
}

}  // namespace tvx
