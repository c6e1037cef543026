// The interior rows of a convolution, where every weight reads inside the
// page: no bounds tests, one pass of the prepared offsets per byte.
//
// SSE2 forms, 16 bytes at a time, whose bytes are those of the 64-bit
// definition: matrices whose |weights| add up to at most 128 (every sum
// within +-32767) in 16-bit lanes; matrices whose weights fit in 16 bits and
// whose sums fit in 32 (|weights| x 255 below 2^31) with the weights taken
// in pairs, so that one multiply-add gives two products per 32-bit lane. The
// division is an exact multiplication by a magic number, and the bias and
// clamp keep every step inside the lanes. Other matrices take the plain
// 64-bit loop.
#include <emmintrin.h>

#include <cstdint>
#include <limits>

#include "filters/neighbourhood/convolution.h"
#include "frame/allocator.h"

namespace tvx {

namespace {

// trunc(s / d) for |s| < 2^31 and any non-zero d: the quotient of the
// magnitudes is floor(|s| x m / 2^(31 + l)) with l = ceil(log2 |d|) and
// m = floor(2^(31 + l) / |d|) + 1 < 2^32, exact for numerators below 2^31.
class ExactDivider {
public:
    explicit ExactDivider(std::int32_t divisor) {
        const std::uint32_t magnitude =
            divisor < 0 ? 0u - static_cast<std::uint32_t>(divisor) : static_cast<std::uint32_t>(divisor);
        std::uint32_t l = 0;
        while ((std::uint64_t{1} << l) < magnitude) ++l;
        const std::uint64_t magic = (std::uint64_t{1} << (31 + l)) / magnitude + 1;
        magic_ = _mm_set_epi32(0, static_cast<std::int32_t>(magic), 0, static_cast<std::int32_t>(magic));
        shift_ = _mm_cvtsi32_si128(static_cast<std::int32_t>(31 + l));
        divisorSign_ = _mm_set1_epi32(divisor < 0 ? -1 : 0);
    }
    __m128i operator()(__m128i s) const {
        const __m128i negative = _mm_srai_epi32(s, 31);
        const __m128i magnitude = _mm_sub_epi32(_mm_xor_si128(s, negative), negative);
        const __m128i even = _mm_srl_epi64(_mm_mul_epu32(magnitude, magic_), shift_);
        const __m128i odd = _mm_srl_epi64(_mm_mul_epu32(_mm_srli_epi64(magnitude, 32), magic_), shift_);
        const __m128i quotient = _mm_or_si128(even, _mm_slli_epi64(odd, 32));
        const __m128i sign = _mm_xor_si128(negative, divisorSign_);
        return _mm_sub_epi32(_mm_xor_si128(quotient, sign), sign);
    }

private:
    __m128i magic_, shift_, divisorSign_;
};

inline __m128i Max32(__m128i a, __m128i b) {
    const __m128i greater = _mm_cmpgt_epi32(a, b);
    return _mm_or_si128(_mm_and_si128(greater, a), _mm_andnot_si128(greater, b));
}
inline __m128i Min32(__m128i a, __m128i b) {
    const __m128i greater = _mm_cmpgt_epi32(a, b);
    return _mm_or_si128(_mm_and_si128(greater, b), _mm_andnot_si128(greater, a));
}

// clamp(q + bias, 0, 255) without leaving 32 bits: q is first clamped to
// [-bias, 255 - bias] (cut to the 32-bit range), so the sum lands in 0..255;
// only bias = INT32_MIN leaves -1, which the saturating pack makes 0.
class BiasClamp {
public:
    explicit BiasClamp(std::int32_t bias) {
        const std::int64_t low = -static_cast<std::int64_t>(bias), high = 255 - static_cast<std::int64_t>(bias);
        const std::int64_t most = std::numeric_limits<std::int32_t>::max();
        low_ = _mm_set1_epi32(static_cast<std::int32_t>(low > most ? most : low));
        high_ = _mm_set1_epi32(static_cast<std::int32_t>(high > most ? most : high));
        bias_ = _mm_set1_epi32(bias);
    }
    __m128i operator()(__m128i q) const { return _mm_add_epi32(Min32(Max32(q, low_), high_), bias_); }

private:
    __m128i low_, high_, bias_;
};

// trunc(s / d) for |s| < 2^15 in 16-bit lanes: by a magic number as above
// with 15-bit numerators (m = floor(2^(15 + l) / |d|) + 1 < 2^16, the
// quotient mulhi(|s|, m) >> (l - 1)), a negation for d = -1, and 0 for
// |d| > 32767, which exceeds every |s|.
class ShortDivider {
public:
    explicit ShortDivider(std::int32_t divisor) {
        const std::uint32_t magnitude =
            divisor < 0 ? 0u - static_cast<std::uint32_t>(divisor) : static_cast<std::uint32_t>(divisor);
        divisorSign_ = _mm_set1_epi16(divisor < 0 ? -1 : 0);
        if (magnitude == 1) {
            kind_ = Kind::Sign;
        } else if (magnitude > 32767) {
            kind_ = Kind::Zero;
        } else {
            kind_ = Kind::Magic;
            std::uint32_t l = 0;
            while ((1u << l) < magnitude) ++l;
            magic_ = _mm_set1_epi16(static_cast<short>((1u << (15 + l)) / magnitude + 1));
            shift_ = _mm_cvtsi32_si128(static_cast<std::int32_t>(l - 1));
        }
    }
    __m128i operator()(__m128i s) const {
        switch (kind_) {
        case Kind::Zero: return _mm_setzero_si128();
        case Kind::Sign: return _mm_sub_epi16(_mm_xor_si128(s, divisorSign_), divisorSign_);
        default: break;
        }
        const __m128i negative = _mm_srai_epi16(s, 15);
        const __m128i magnitude = _mm_sub_epi16(_mm_xor_si128(s, negative), negative);
        const __m128i quotient = _mm_srl_epi16(_mm_mulhi_epu16(magnitude, magic_), shift_);
        const __m128i sign = _mm_xor_si128(negative, divisorSign_);
        return _mm_sub_epi16(_mm_xor_si128(quotient, sign), sign);
    }

private:
    enum class Kind { Sign, Zero, Magic } kind_;
    __m128i magic_ = _mm_setzero_si128(), shift_ = _mm_setzero_si128(), divisorSign_;
};

// clamp(q + bias, 0, 255) in 16-bit lanes for |q| <= 32767. A bias of at
// most -32767 gives 0 and one of at least 33022 gives 255 for every q, so it
// is first cut to that range; then q is clamped to [-bias, 255 - bias] (cut
// to 16 bits, which never cuts a q off) and the bias added modulo 2^16,
// which lands exactly in 0..255.
class ShortBiasClamp {
public:
    explicit ShortBiasClamp(std::int32_t bias) {
        const std::int32_t b = bias < -32767 ? -32767 : bias > 33022 ? 33022 : bias;
        const std::int32_t low = -b, high = 255 - b;
        low_ = _mm_set1_epi16(static_cast<short>(low < -32768 ? -32768 : low));
        high_ = _mm_set1_epi16(static_cast<short>(high > 32767 ? 32767 : high));
        bias_ = _mm_set1_epi16(static_cast<short>(static_cast<std::uint16_t>(b)));
    }
    __m128i operator()(__m128i q) const { return _mm_add_epi16(_mm_min_epi16(_mm_max_epi16(q, low_), high_), bias_); }

private:
    __m128i low_, high_, bias_;
};

bool FitsShort(const ConvolutionMatrix& matrix) { return matrix.AbsoluteSum() <= 128; }

bool FitsSse2(const ConvolutionMatrix& matrix) {
    if (matrix.AbsoluteSum() > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()) / 255) return false;
    for (const MatrixWeight& w : matrix)
        if (w.weight < -32768 || w.weight > 32767) return false;
    return true;
}

}  // namespace

ConvolutionInterior::ConvolutionInterior(const Page& source, Page& destination, const ConvolutionMatrix& matrix,
                                         std::int32_t divisor, std::int32_t bias)
    : source_(source), destination_(destination), matrix_(matrix), divisor_(divisor), bias_(bias) {
    begin_ = static_cast<std::size_t>(matrix.left) * 3;
    end_ = static_cast<std::size_t>(source.Width() - matrix.right) * 3;
    if (end_ - begin_ < 16) return;
    if (FitsShort(matrix)) {
        form_ = Form::Short;
        pairs_ = static_cast<Pair*>(MemAlloc(matrix.Count() * sizeof(Pair)));
        if (!pairs_) {
            ready_ = OutOfMemory;
            return;
        }
        pairCount_ = 0;
        for (const MatrixWeight& w : matrix) pairs_[pairCount_++] = Pair{w.offset, w.offset, w.weight};
        return;
    }
    if (!FitsSse2(matrix)) return;
    form_ = Form::Wide;
    pairCount_ = (matrix.Count() + 1) / 2;
    pairs_ = static_cast<Pair*>(MemAlloc(pairCount_ * sizeof(Pair)));
    if (!pairs_) {
        ready_ = OutOfMemory;
        return;
    }
    const MatrixWeight* w = matrix.begin();
    for (std::size_t i = 0; i < pairCount_; ++i) {
        const MatrixWeight& first = w[2 * i];
        // An odd weight out is paired with a weight of 0 at its own offset.
        const bool alone = 2 * i + 1 == matrix.Count();
        const MatrixWeight& second = alone ? first : w[2 * i + 1];
        const std::int32_t secondWeight = alone ? 0 : second.weight;
        pairs_[i] = Pair{first.offset, second.offset,
                         static_cast<std::int32_t>((static_cast<std::uint32_t>(first.weight) & 0xFFFFu) |
                                                   (static_cast<std::uint32_t>(secondWeight) << 16))};
    }
}

ConvolutionInterior::~ConvolutionInterior() { MemFree(pairs_); }

void ConvolutionInterior::Row(std::int32_t y) const {
    const std::uint8_t* source = source_.Row(y);
    std::uint8_t* destination = destination_.Row(y);
    switch (form_) {
    case Form::Short: RowSse2Short(source, destination, begin_, end_); break;
    case Form::Wide: RowSse2(source, destination, begin_, end_); break;
    case Form::Plain: RowScalar(source, destination, begin_, end_); break;
    }
}

void ConvolutionInterior::RowScalar(const std::uint8_t* source, std::uint8_t* destination, std::size_t begin,
                                    std::size_t end) const {
    for (std::size_t i = begin; i < end; ++i) {
        std::int64_t sum = 0;
        for (const MatrixWeight& w : matrix_) sum += static_cast<std::int64_t>(w.weight) * source[i + w.offset];
        destination[i] = ConvolutionValue(sum, divisor_, bias_);
    }
}

void ConvolutionInterior::RowSse2(const std::uint8_t* source, std::uint8_t* destination, std::size_t begin,
                                  std::size_t end) const {
    const ExactDivider divide(divisor_);
    const BiasClamp finish(bias_);
    const bool dividing = divisor_ != 1;
    const __m128i zero = _mm_setzero_si128();
    // 16 bytes at a time; the last block is moved back to end at `end` and
    // overlaps the one before, which gives the same bytes again.
    for (std::size_t at = begin;;) {
        if (at + 16 > end) at = end - 16;
        const std::uint8_t* s = source + at;
        __m128i sum0 = zero, sum1 = zero, sum2 = zero, sum3 = zero;
        for (std::size_t p = 0; p < pairCount_; ++p) {
            const Pair& pair = pairs_[p];
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + pair.first));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + pair.second));
            const __m128i w = _mm_set1_epi32(pair.weights);
            const __m128i low = _mm_unpacklo_epi8(a, b), high = _mm_unpackhi_epi8(a, b);
            sum0 = _mm_add_epi32(sum0, _mm_madd_epi16(_mm_unpacklo_epi8(low, zero), w));
            sum1 = _mm_add_epi32(sum1, _mm_madd_epi16(_mm_unpackhi_epi8(low, zero), w));
            sum2 = _mm_add_epi32(sum2, _mm_madd_epi16(_mm_unpacklo_epi8(high, zero), w));
            sum3 = _mm_add_epi32(sum3, _mm_madd_epi16(_mm_unpackhi_epi8(high, zero), w));
        }
        if (dividing) {
            sum0 = divide(sum0);
            sum1 = divide(sum1);
            sum2 = divide(sum2);
            sum3 = divide(sum3);
        }
        const __m128i first = _mm_packs_epi32(finish(sum0), finish(sum1));
        const __m128i second = _mm_packs_epi32(finish(sum2), finish(sum3));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + at), _mm_packus_epi16(first, second));
        if (at + 16 >= end) break;
        at += 16;
    }
}

void ConvolutionInterior::RowSse2Short(const std::uint8_t* source, std::uint8_t* destination, std::size_t begin,
                                       std::size_t end) const {
    const ShortDivider divide(divisor_);
    const ShortBiasClamp finish(bias_);
    const bool dividing = divisor_ != 1;
    const __m128i zero = _mm_setzero_si128();
    for (std::size_t at = begin;;) {
        if (at + 16 > end) at = end - 16;
        const std::uint8_t* s = source + at;
        __m128i low = zero, high = zero;
        for (std::size_t p = 0; p < pairCount_; ++p) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + pairs_[p].first));
            const __m128i w = _mm_set1_epi16(static_cast<short>(pairs_[p].weights));
            low = _mm_add_epi16(low, _mm_mullo_epi16(_mm_unpacklo_epi8(bytes, zero), w));
            high = _mm_add_epi16(high, _mm_mullo_epi16(_mm_unpackhi_epi8(bytes, zero), w));
        }
        if (dividing) {
            low = divide(low);
            high = divide(high);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + at), _mm_packus_epi16(finish(low), finish(high)));
        if (at + 16 >= end) break;
        at += 16;
    }
}

}  // namespace tvx
