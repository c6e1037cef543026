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

// Only the operands the code reads are loaded. Streamed blocks start on a
// 16-byte boundary of the destination.
template <unsigned Code, bool Stream>
void CombineBlocks(std::uint8_t* d, const std::uint8_t* s, std::size_t sourceStep, const std::uint8_t* p,
                   std::size_t patternStep, std::size_t blocks) {
    using Vector = rop::VectorLanes;
    const auto vector = [&](std::size_t k) {
        const __m128i dv = rop::UsesDestination(Code) ? sse2::Load(d + k) : Vector::Zero();
        const __m128i sv = rop::UsesSource(Code) ? sse2::Load(s + k) : Vector::Zero();
        const __m128i pv = rop::UsesPattern(Code) ? sse2::Load(p + k) : Vector::Zero();
        const __m128i result = rop::Apply<Code, Vector>(dv, pv, sv);
        if constexpr (Stream) {
            _mm_stream_si128(reinterpret_cast<__m128i*>(d + k), result);
        } else {
            sse2::Store(d + k, result);
        }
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

// Only the codes that do not read the destination have a streaming form:
// streaming the others would gain nothing, since their rows are read anyway.
template <bool Stream, unsigned... Codes>
constexpr BlockTable MakeBlockTable(std::integer_sequence<unsigned, Codes...>) {
    return BlockTable{{&CombineBlocks<Codes, Stream && !rop::UsesDestination(Codes)>...}};
}

constexpr BlockTable kBlocks = MakeBlockTable<false>(std::make_integer_sequence<unsigned, 256>{});
constexpr BlockTable kStreamedBlocks = MakeBlockTable<true>(std::make_integer_sequence<unsigned, 256>{});

}  // namespace

RopRows::RopRows(std::uint32_t code, TableColour colour, bool stream)
    : blocks_(kBlocks.entries[code & 0xFFu]),
      rows_(stream ? kStreamedBlocks.entries[code & 0xFFu] : blocks_),
      streamed_(rows_ != blocks_) {
    const std::uint8_t bytes[3] = {colour.Blue(), colour.Green(), colour.Red()};
    for (int phase = 0; phase < 3; ++phase)
        for (int i = 0; i < 48; ++i) colour_[phase][i] = bytes[(phase + i) % 3];
}

void RopRows::Part(std::uint8_t* d, const std::uint8_t* s, const std::uint8_t* p, std::size_t offset,
                   std::size_t count) const {
    if (count == 0) return;
    // Both operands are copied before the destination's bytes are written
    // back.
    alignas(16) std::uint8_t dd[48] = {}, ss[48] = {}, pp[48] = {};
    std::memcpy(dd, d + offset, count);
    if (s) std::memcpy(ss, s + offset, count);
    if (p) std::memcpy(pp, p + offset, count);
    const std::uint8_t* colour = colour_[offset % 3];
    blocks_(dd, s ? ss : colour, 0, p ? pp : colour, 0, 1);
    std::memcpy(d + offset, dd, count);
}

void RopRows::Combine(std::uint8_t* d, const std::uint8_t* s, const std::uint8_t* p, std::size_t bytes) const {
    std::size_t done = 0;
    if (streamed_) {
        done = (16 - (reinterpret_cast<std::uintptr_t>(d) & 15u)) & 15u;
        if (done > bytes) done = bytes;
        Part(d, s, p, 0, done);
    }
    const std::size_t whole = (bytes - done) / 48;
    const std::uint8_t* colour = colour_[done % 3];
    rows_(d + done, s ? s + done : colour, s ? 48 : 0, p ? p + done : colour, p ? 48 : 0, whole);
    done += whole * 48;
    Part(d, s, p, done, bytes - done);
}

}  // namespace tvx
