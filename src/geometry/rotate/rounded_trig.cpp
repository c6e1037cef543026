// Double-double evaluation: a value is an unevaluated sum hi + lo with
// |lo| <= ulp(hi) / 2. The Taylor series of sine and cosine converge fast
// enough on |x| <= 1 that sixteen terms leave an error below 2^-117; the
// products and sums of the Horner scheme add about 2^-100 in all.
#include "geometry/rotate/rounded_trig.h"

namespace tvx {

namespace {

struct Dd {
    double hi, lo;
};

// s + e = a + b exactly.
inline Dd TwoSum(double a, double b) {
    const double s = a + b;
    const double bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}
// The same for |a| >= |b|.
inline Dd FastTwoSum(double a, double b) {
    const double s = a + b;
    return {s, b - (s - a)};
}
// p + e = a x b exactly (Dekker's product: no fused multiply-add needed).
inline Dd TwoProduct(double a, double b) {
    constexpr double kSplitter = 134217729.0;  // 2^27 + 1
    const double p = a * b;
    const double ca = kSplitter * a, cb = kSplitter * b;
    const double ah = ca - (ca - a), al = a - ah;
    const double bh = cb - (cb - b), bl = b - bh;
    return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

inline Dd Add(Dd a, Dd b) {
    Dd s = TwoSum(a.hi, b.hi);
    const Dd t = TwoSum(a.lo, b.lo);
    s.lo += t.hi;
    s = FastTwoSum(s.hi, s.lo);
    s.lo += t.lo;
    return FastTwoSum(s.hi, s.lo);
}

inline Dd Multiply(Dd a, Dd b) {
    Dd p = TwoProduct(a.hi, b.hi);
    p.lo += a.hi * b.lo + a.lo * b.hi;
    return FastTwoSum(p.hi, p.lo);
}

// Long division: three partial quotients, each taken from the remainder.
inline Dd Divide(Dd a, Dd b) {
    const double q1 = a.hi / b.hi;
    Dd r = Add(a, Multiply(b, Dd{-q1, 0.0}));
    const double q2 = r.hi / b.hi;
    r = Add(r, Multiply(b, Dd{-q2, 0.0}));
    const double q3 = r.hi / b.hi;
    Dd q = FastTwoSum(q1, q2);
    return Add(q, Dd{q3, 0.0});
}

// (-1)^k / (2k + 1)! and (-1)^k / (2k)!, each the double-double nearest.
constexpr int kTerms = 16;
constexpr Dd kSinCoefficients[kTerms] = {
    {1.0, 0.0},
    {-0.16666666666666666, -9.25185853854297e-18},
    {0.008333333333333333, 1.1564823173178714e-19},
    {-0.0001984126984126984, -1.7209558293420705e-22},
    {2.7557319223985893e-06, -1.858393274046472e-22},
    {-2.505210838544172e-08, 1.448814070935912e-24},
    {1.6059043836821613e-10, 1.2585294588752098e-26},
    {-7.647163731819816e-13, -7.03872877733453e-30},
    {2.8114572543455206e-15, 1.6508842730861433e-31},
    {-8.22063524662433e-18, -2.2141894119604265e-34},
    {1.9572941063391263e-20, -1.3643503830087908e-36},
    {-3.868170170630684e-23, 8.843177655482344e-40},
    {6.446950284384474e-26, -1.9330404233703465e-42},
    {-9.183689863795546e-29, -1.4303150396787322e-45},
    {1.1309962886447716e-31, 1.0498015412959506e-47},
    {-1.216125041553518e-34, -5.586290567888806e-51},
};
constexpr Dd kCosCoefficients[kTerms] = {
    {1.0, 0.0},
    {-0.5, 0.0},
    {0.041666666666666664, 2.3129646346357427e-18},
    {-0.001388888888888889, 5.300543954373577e-20},
    {2.48015873015873e-05, 2.1511947866775882e-23},
    {-2.755731922398589e-07, -2.3767714622250297e-23},
    {2.08767569878681e-09, -1.20734505911326e-25},
    {-1.1470745597729725e-11, -2.0655512752830745e-28},
    {4.779477332387385e-14, 4.399205485834081e-31},
    {-1.5619206968586225e-16, -1.1910679660273754e-32},
    {4.110317623312165e-19, 1.4412973378659527e-36},
    {-8.896791392450574e-22, 7.911402614872376e-38},
    {1.6117375710961184e-24, -3.6846573564509766e-41},
    {-2.4795962632247976e-27, 1.2953730964765229e-43},
    {3.279889237069838e-30, 1.5117542744029879e-46},
    {-3.7699876288159054e-33, -2.5870347832750324e-49},
};

// Sum over k of c[k] z^k by Horner's scheme.
Dd Series(const Dd (&c)[kTerms], Dd z) {
    Dd sum = c[kTerms - 1];
    for (int k = kTerms - 2; k >= 0; --k) sum = Add(c[k], Multiply(z, sum));
    return sum;
}

Dd SinDd(double x) {
    const Dd z = TwoProduct(x, x);
    return Multiply(Dd{x, 0.0}, Series(kSinCoefficients, z));
}

Dd CosDd(double x) { return Series(kCosCoefficients, TwoProduct(x, x)); }

// The nearest double to hi + lo: after the renormalising sum, hi is it.
double Round(Dd v) { return FastTwoSum(v.hi, v.lo).hi; }

}  // namespace

double RoundedSin(double x) { return x == 0.0 ? x : Round(SinDd(x)); }

double RoundedCos(double x) { return Round(CosDd(x)); }

double RoundedTan(double x) { return x == 0.0 ? x : Round(Divide(SinDd(x), CosDd(x))); }

}  // namespace tvx
