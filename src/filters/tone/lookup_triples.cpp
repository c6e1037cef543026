// The portable row lookups: a byte at a time, and four pixels a step
// through tables of pre-shifted 32-bit values.
#include <cstring>

#include "filters/tone/tone_kernels.h"

namespace tvx {

void LookupTriplesBytes(std::uint8_t* p, std::int32_t triples, const ChannelTables& tables) {
    for (std::int32_t x = 0; x < triples; ++x, p += 3) {
        p[0] = tables.blue[p[0]];
        p[1] = tables.green[p[1]];
        p[2] = tables.red[p[2]];
    }
}

void BuildWordTables(const ChannelTables& tables, WordTables& words) {
    // Byte k of a 12-byte group belongs to channel k mod 3 (blue, green,
    // red in memory order) and sits at byte k mod 4 of its word.
    const std::uint8_t* const channel[3] = {tables.blue, tables.green, tables.red};
    for (std::int32_t k = 0; k < 12; ++k) {
        const std::uint8_t* table = channel[k % 3];
        const std::uint32_t shift = 8u * static_cast<std::uint32_t>(k % 4);
        for (std::int32_t v = 0; v < 256; ++v) words.entries[k][v] = static_cast<std::uint32_t>(table[v]) << shift;
    }
}

namespace {

inline std::uint32_t LookUpWord(std::uint32_t word, const std::uint32_t (*t)[256]) {
    return t[0][word & 0xFF] | t[1][(word >> 8) & 0xFF] | t[2][(word >> 16) & 0xFF] | t[3][word >> 24];
}

}  // namespace

void LookupTriplesWords(std::uint8_t* p, std::int32_t triples, const WordTables& words, const ChannelTables& tables) {
    const std::uint32_t(*t)[256] = words.entries;
    std::int32_t x = 0;
    for (; x + 4 <= triples; x += 4, p += 12) {
        // Three words moved one by one: one 12-byte copy goes through the
        // stack in pieces that the next loads cannot take straight from
        // the stores.
        std::uint32_t a, b, c;
        std::memcpy(&a, p, 4);
        std::memcpy(&b, p + 4, 4);
        std::memcpy(&c, p + 8, 4);
        a = LookUpWord(a, t);
        b = LookUpWord(b, t + 4);
        c = LookUpWord(c, t + 8);
        std::memcpy(p, &a, 4);
        std::memcpy(p + 4, &b, 4);
        std::memcpy(p + 8, &c, 4);
    }
    LookupTriplesBytes(p, triples - x, tables);
}

}  // namespace tvx
