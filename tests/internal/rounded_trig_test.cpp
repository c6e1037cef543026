// The sine, cosine and tangent behind every shear and rotation factor
// against 113-bit quadruple precision rounded once to double: they must be
// the nearest double on every angle the library derives from whole
// thousandths of a degree (shear factors, the rotation residuals and their
// halves) and on the deskew search's 1/64-degree grid, on both builds. The
// C library's own functions are counted too: they are what the two builds
// would disagree on.
#include <gtest/gtest.h>
#include <quadmath.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "geometry/rotate/rounded_trig.h"

namespace {

using tvx::DegreesToRadians;

struct Misses {
    long checked = 0, ours = 0, library = 0;
};

void Check(double x, Misses& misses) {
    const double tan = static_cast<double>(tanq(static_cast<__float128>(x)));
    const double sin = static_cast<double>(sinq(static_cast<__float128>(x)));
    const double cos = static_cast<double>(cosq(static_cast<__float128>(x)));
    ++misses.checked;
    if (tvx::RoundedTan(x) != tan || tvx::RoundedSin(x) != sin || tvx::RoundedCos(x) != cos) {
        if (++misses.ours <= 5) ADD_FAILURE() << std::hexfloat << "x = " << x;
    }
    if (std::tan(x) != tan || std::sin(x) != sin || std::cos(x) != cos) ++misses.library;
}

TEST(RoundedTrig, EveryFactorFromWholeThousandthsIsTheNearestDouble) {
    Misses misses;
    for (int angle = -45000; angle <= 45000; ++angle) {
        const double radians = DegreesToRadians(angle * 0.001);
        Check(radians, misses);
        Check(radians / 2.0, misses);
    }
    for (int k = -31 * 64; k <= 31 * 64; ++k) Check(DegreesToRadians(k / 64.0), misses);
    EXPECT_EQ(0, misses.ours) << "of " << misses.checked;
    std::printf("[ info ] %ld of %ld angles: the C library's sin, cos or tan is not the nearest double\n",
                misses.library, misses.checked);
}

// Factors the tests elsewhere lean on, as exact doubles: tan 45 degrees is
// one ulp below 1 (pi / 4 as a double lies below pi / 4), tan 22.5 degrees is
// the first rotation shear at 45 degrees.
TEST(RoundedTrig, KnownFactors) {
    EXPECT_EQ(0x1.fffffffffffffp-1, tvx::RoundedTan(DegreesToRadians(45.0)));
    EXPECT_EQ(-0x1.fffffffffffffp-1, tvx::RoundedTan(DegreesToRadians(-45.0)));
    EXPECT_EQ(0x1.a827999fcef32p-2, tvx::RoundedTan(DegreesToRadians(22.5)));
    EXPECT_EQ(0x1.6a09e667f3bccp-1, tvx::RoundedSin(DegreesToRadians(45.0)));
    EXPECT_EQ(0x1.6a09e667f3bcdp-1, tvx::RoundedCos(DegreesToRadians(45.0)));
    EXPECT_EQ(0.0, tvx::RoundedTan(0.0));
    EXPECT_EQ(1.0, tvx::RoundedCos(0.0));
    EXPECT_TRUE(std::signbit(tvx::RoundedSin(-0.0)));
}

}  // namespace
