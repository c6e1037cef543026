// What a rotation by an angle does to a page of a given size: a number of
// quarter turns, then three shears by the residual angle (each left out
// when it moves nothing), then a crop to the rotated picture's bounding box.
#pragma once

#include <cstdint>

#include "geometry/rotate/shear_extent.h"

namespace tvx {

struct RotationPlan {
    // Quarter turns anticlockwise (0 .. 3) and the residual angle in
    // radians, within -45 .. 45 degrees.
    std::int32_t quarters;
    double residual;
    double sine, cosine, halfTangent;
    // The picture after the quarter turn.
    std::int32_t width, height;
    // Shear 1 moves rows by halfTangent, shear 2 columns by -sine, shear 3
    // rows by halfTangent; together they turn (x, y) into
    // (x c + y s, -x s + y c), anticlockwise as displayed.
    struct Shear {
        bool horizontal;
        double factor;
        ShearSpan span;
        bool Needed() const { return span.extent > 0; }
    } shears[3];
    // The picture after the shears.
    std::int32_t shearedWidth, shearedHeight;
    // The bounding box cut out of the sheared picture.
    bool crop;
    std::int32_t cropX, cropY, cropWidth, cropHeight;

    bool AnyShear() const { return shears[0].Needed() || shears[1].Needed() || shears[2].Needed(); }
    // Neither a quarter turn nor a shear: the rotation is a copy.
    bool IsCopy() const { return quarters == 0 && !AnyShear(); }
};

// The residual angle of `degrees` after normalisation: subtract 360 x
// trunc(degrees / 360), bring it into -45 .. 315, and take away the quarter
// turns (one above 45, two above 135, three above 225).
void NormaliseAngle(double degrees, std::int32_t& quarters, double& residualDegrees);

// The plan for a page of width x height. False when a size along the way
// does not fit a page's 32-bit size.
bool PlanRotation(std::int32_t width, std::int32_t height, double degrees, RotationPlan& plan);

}  // namespace tvx
