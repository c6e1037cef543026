// Sine, cosine and tangent that give the same bits on every build: the
// shear and rotation factors decide which pixel lands where, and the C
// libraries of the two builds disagree in the last bit on about one angle
// in a hundred. These evaluate in double-double arithmetic (about 100 bits)
// and round once, so they return the double nearest to the true value
// except within 2^-95 of a halfway case.
#pragma once

namespace tvx {

// pi as the nearest double; degrees become radians as degrees x pi / 180.
constexpr double kPi = 3.14159265358979323846;
inline double DegreesToRadians(double degrees) { return degrees * kPi / 180.0; }

// For |x| <= 1 radian (every angle the geometry uses lies within 45 degrees).
double RoundedSin(double x);
double RoundedCos(double x);
double RoundedTan(double x);

}  // namespace tvx
