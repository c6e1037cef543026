// The 256 ternary raster operations as expressions made by the compiler from
// the operation code's truth table: bit (4P + 2S + D) of the code is the
// result for pattern bit P, source bit S and destination bit D.
//
// An operation splits on P into two functions of S and D (the low and the
// high nibble of the code), each of them on S into two functions of D (0,
// all ones, D or NOT D). Each split is joined by the shortest of a few forms
// (the half that does not depend on the variable, an OR or AND-NOT with the
// variable when one half is constant, an XOR when the halves are each
// other's complement, else low XOR (variable AND (low XOR high))). The
// choice is made at compile time, so every code becomes a fixed, branch-free
// sequence of AND, OR, XOR, AND-NOT and NOT on whole words: 32-bit words for
// single pixels, 128-bit SSE2 registers for rows.
#pragma once

#include <emmintrin.h>

#include <cstdint>

namespace tvx::rop {

// The word operations on 32-bit words and on SSE2 registers.
struct WordLanes {
    using W = std::uint32_t;
    static W Zero() { return 0; }
    static W Ones() { return ~0u; }
    static W And(W a, W b) { return a & b; }
    static W Or(W a, W b) { return a | b; }
    static W Xor(W a, W b) { return a ^ b; }
    // (NOT a) AND b.
    static W AndNot(W a, W b) { return ~a & b; }
    static W Not(W a) { return ~a; }
};

struct VectorLanes {
    using W = __m128i;
    static W Zero() { return _mm_setzero_si128(); }
    static W Ones() { return _mm_set1_epi32(-1); }
    static W And(W a, W b) { return _mm_and_si128(a, b); }
    static W Or(W a, W b) { return _mm_or_si128(a, b); }
    static W Xor(W a, W b) { return _mm_xor_si128(a, b); }
    static W AndNot(W a, W b) { return _mm_andnot_si128(a, b); }
    static W Not(W a) { return _mm_xor_si128(a, Ones()); }
};

// Whether the result of a code depends on each operand.
constexpr bool UsesPattern(unsigned code) { return ((code ^ (code >> 4)) & 0x0Fu) != 0; }
constexpr bool UsesSource(unsigned code) { return ((code ^ (code >> 2)) & 0x33u) != 0; }
constexpr bool UsesDestination(unsigned code) { return ((code ^ (code >> 1)) & 0x55u) != 0; }

// The function of D whose table is T (bit D).
template <unsigned T, typename L>
inline typename L::W OfD(typename L::W d) {
    if constexpr (T == 0) {
        return L::Zero();
    } else if constexpr (T == 3) {
        return L::Ones();
    } else if constexpr (T == 2) {
        return d;
    } else {
        return L::Not(d);
    }
}

// Joins the halves f0 (variable v 0) and f1 (v 1) of a function whose
// halves' tables, N bits each, are Low and High: F0 () and F1 () give the
// halves' words, Diff () the word of the function with table Low XOR High.
template <unsigned Low, unsigned High, unsigned N, typename L, typename F0, typename F1, typename FDiff>
inline typename L::W Join(typename L::W v, F0 f0, F1 f1, FDiff diff) {
    constexpr unsigned ones = (1u << N) - 1;
    if constexpr (Low == High) {
        return f0();
    } else if constexpr (Low == 0 && High == ones) {
        return v;
    } else if constexpr (Low == ones && High == 0) {
        return L::Not(v);
    } else if constexpr (High == ones) {
        return L::Or(f0(), v);
    } else if constexpr (High == 0) {
        return L::AndNot(v, f0());
    } else if constexpr (Low == 0) {
        return L::And(v, f1());
    } else if constexpr (Low == ones) {
        // NOT v OR f1 = NOT (v AND NOT f1).
        return L::Not(L::AndNot(f1(), v));
    } else if constexpr ((Low ^ High) == ones) {
        return L::Xor(f0(), v);
    } else {
        return L::Xor(f0(), L::And(v, diff()));
    }
}

// The function of S and D whose table is T (bit 2S + D).
template <unsigned T, typename L>
inline typename L::W OfSD(typename L::W s, typename L::W d) {
    constexpr unsigned low = T & 3u, high = T >> 2;
    return Join<low, high, 2, L>(
        s, [d] { return OfD<low, L>(d); }, [d] { return OfD<high, L>(d); }, [d] { return OfD<low ^ high, L>(d); });
}

// The operation of a code on whole words (L: WordLanes or VectorLanes).
template <unsigned Code, typename L>
inline typename L::W Apply(typename L::W d, typename L::W p, typename L::W s) {
    constexpr unsigned low = Code & 15u, high = Code >> 4;
    return Join<low, high, 4, L>(
        p, [s, d] { return OfSD<low, L>(s, d); }, [s, d] { return OfSD<high, L>(s, d); },
        [s, d] { return OfSD<low ^ high, L>(s, d); });
}

}  // namespace tvx::rop
