// The row lookup with AVX-512 byte permutes: 64 pixels (192 bytes, three
// registers) a step. A 256-entry table is two 128-entry halves, each held
// in two registers that one two-source permute indexes by the low 7 bits.
// Every byte of a register belongs to one channel (its offset mod 3) and one
// half (its top bit); six merging permutes, one per channel and half, each
// write their own bytes and keep the rest, so a byte is looked up once, by
// its own index.
#include <immintrin.h>

#include "filters/tone/tone_kernels.h"

#define TVX_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi")))

namespace tvx {

namespace {

// Bit i: byte i of register `reg` of a 192-byte step is of channel
// `channel` (0 blue, 1 green, 2 red).
constexpr std::uint64_t ChannelMask(int reg, int channel) {
    std::uint64_t mask = 0;
    for (int i = 0; i < 64; ++i)
        if ((64 * reg + i) % 3 == channel) mask |= std::uint64_t{1} << i;
    return mask;
}

const __mmask64 kChannelMasks[3][3] = {
    {ChannelMask(0, 0), ChannelMask(0, 1), ChannelMask(0, 2)},
    {ChannelMask(1, 0), ChannelMask(1, 1), ChannelMask(1, 2)},
    {ChannelMask(2, 0), ChannelMask(2, 1), ChannelMask(2, 2)},
};

}  // namespace

TVX_AVX512 void LookupTriplesAvx512(std::uint8_t* p, std::int32_t triples, const ChannelTables& tables) {
    const std::uint8_t* const channel[3] = {tables.blue, tables.green, tables.red};
    // The masks are read through a pointer the compiler cannot see through:
    // knowing their values, it would build each one from two 32-bit halves
    // on the stack, and the 64-bit load into a mask register then waits for
    // both stores on every step.
    const __mmask64* masks = &kChannelMasks[0][0];
    __asm__("" : "+r"(masks));
    std::int32_t x = 0;
    for (; x + 64 <= triples; x += 64, p += 192) {
        // The three registers of the step and the top bits of their bytes,
        // then one channel at a time: its four table registers serve all
        // three (eight vector registers in all, which the 32-bit build has).
        __m512i v[3];
        __mmask64 high[3];
        for (int reg = 0; reg < 3; ++reg) {
            v[reg] = _mm512_loadu_si512(p + 64 * reg);
            high[reg] = _mm512_movepi8_mask(v[reg]);
        }
        for (int c = 0; c < 3; ++c) {
            const std::uint8_t* t = channel[c];
            const __m512i t0 = _mm512_loadu_si512(t), t1 = _mm512_loadu_si512(t + 64);
            const __m512i t2 = _mm512_loadu_si512(t + 128), t3 = _mm512_loadu_si512(t + 192);
            for (int reg = 0; reg < 3; ++reg) {
                // Loaded as a mask register straight from memory: the 32-bit
                // build has no 64-bit general registers to pass it through.
                const __mmask64 bytes = _load_mask64(const_cast<__mmask64*>(masks + 3 * reg + c));
                v[reg] = _mm512_mask2_permutex2var_epi8(t0, v[reg], _kandn_mask64(high[reg], bytes), t1);
                v[reg] = _mm512_mask2_permutex2var_epi8(t2, v[reg], _kand_mask64(high[reg], bytes), t3);
            }
        }
        for (int reg = 0; reg < 3; ++reg) _mm512_storeu_si512(p + 64 * reg, v[reg]);
    }
    LookupTriplesBytes(p, triples - x, tables);
}

}  // namespace tvx
