// The row loops of the 256 codes, one instance of the truth-table
// expression on SSE2 registers per code, and the bytes of a row that do not
// fill a whole block.
#include <cstring>
#include <utility>

#include "compose/rop/rop_expression.h"
#include "compose/rop/rop_kernels.h"
#include "frame/sse2_bytes.h"

namespace tvx {

namespace {

// Only the operands the code reads are loaded.
template <unsigned Code>
void CombineBlocks(std::uint8_t* d, const std::uint8_t* s, std::size_t sourceStep, const std::uint8_t* p,
                   std::size_t patternStep, std::size_t blocks) {
    using Vector = rop::VectorLanes;
    const auto vector = [&](std::size_t k) {
        const __m128i dv = rop::UsesDestination(Code) ? sse2::Load(d + k) : Vector::Zero();
        const __m128i sv = rop::UsesSource(Code) ? sse2::Load(s + k) : Vector::Zero();
        const __m128i pv = rop::UsesPattern(Code) ? sse2::Load(p + k) : Vector::Zero();
        sse2::Store(d + k, rop::Apply<Code, Vector>(dv, pv, sv));
    };
    for (; blocks != 0; --blocks) {
        vector(0);
        vector(16);
        vector(32);
        d += 48;
        s += sourceStep;
        p += patternStep;
    }
}

struct BlockTable {
    RopRows::Blocks entries[256];
};

template <unsigned... Codes>
constexpr BlockTable MakeBlockTable(std::integer_sequence<unsigned, Codes...>) {
    return BlockTable{{&CombineBlocks<Codes>...}};
}

constexpr BlockTable kBlocks = MakeBlockTable(std::make_integer_sequence<unsigned, 256>{});

}  // namespace

RopRows::RopRows(std::uint32_t code, TableColour colour) : blocks_(kBlocks.entries[code & 0xFFu]) {
    for (int i = 0; i < 48; i += 3) {
        colour_[i] = colour.Blue();
        colour_[i + 1] = colour.Green();
        colour_[i + 2] = colour.Red();
    }
}

void RopRows::Combine(std::uint8_t* d, const std::uint8_t* s, const std::uint8_t* p, std::size_t bytes) const {
    const std::size_t whole = bytes / 48, done = whole * 48, rest = bytes - done;
    blocks_(d, s ? s : colour_, s ? 48 : 0, p ? p : colour_, p ? 48 : 0, whole);
    if (rest == 0) return;
    // The last bytes as one block on copies: both operands are copied before
    // the destination's bytes are written back.
    alignas(16) std::uint8_t dd[48] = {}, ss[48] = {}, pp[48] = {};
    std::memcpy(dd, d + done, rest);
    if (s) std::memcpy(ss, s + done, rest);
    if (p) std::memcpy(pp, p + done, rest);
    blocks_(dd, s ? ss : colour_, 0, p ? pp : colour_, 0, 1);
    std::memcpy(d + done, dd, rest);
}

}  // namespace tvx
