#include "geometry/rotate/rotation_plan.h"

#include <cmath>

#include "geometry/rotate/rounded_trig.h"

namespace tvx {

void NormaliseAngle(double degrees, std::int32_t& quarters, double& residualDegrees) {
    double a = degrees - 360.0 * std::trunc(degrees / 360.0);
    while (a < -45.0) a += 360.0;
    while (a >= 315.0) a -= 360.0;
    quarters = a > 225.0 ? 3 : a > 135.0 ? 2 : a > 45.0 ? 1 : 0;
    residualDegrees = a - 90.0 * quarters;
}

namespace {

// The bounding box side ceil(a x c + b x |s|) and the crop along one axis
// of the sheared side: the box is centred, an odd difference giving the box
// one more pixel. A box wider than the sheared picture (possible on very
// small pages) keeps the axis whole.
bool CropAxis(double along, double across, double cosine, double sine, std::int32_t sheared, std::int32_t& offset,
              std::int32_t& size) {
    const double box = std::ceil(along * cosine + across * std::fabs(sine));
    if (!(box >= 0.0 && box <= 2147483647.0)) return false;
    std::int64_t boxSize = static_cast<std::int64_t>(box);
    std::int64_t difference = sheared - boxSize;
    if (difference % 2 != 0) {
        difference -= 1;
        boxSize += 1;
    }
    if (difference < 0) {
        offset = 0;
        size = sheared;
    } else {
        offset = static_cast<std::int32_t>(difference / 2);
        size = static_cast<std::int32_t>(boxSize);
    }
    return true;
}

}  // namespace

bool PlanRotation(std::int32_t width, std::int32_t height, double degrees, RotationPlan& plan) {
    double residualDegrees = 0.0;
    NormaliseAngle(degrees, plan.quarters, residualDegrees);
    plan.residual = DegreesToRadians(residualDegrees);
    plan.sine = RoundedSin(plan.residual);
    plan.cosine = RoundedCos(plan.residual);
    plan.halfTangent = RoundedTan(plan.residual / 2.0);
    const bool odd = plan.quarters % 2 != 0;
    plan.width = odd ? height : width;
    plan.height = odd ? width : height;

    std::int32_t w = plan.width, h = plan.height;
    plan.shears[0] = {true, plan.halfTangent, ShearExtent(plan.halfTangent, h)};
    if (!GrowBy(w, h, true, plan.shears[0].span.extent, w, h)) return false;
    plan.shears[1] = {false, -plan.sine, ShearExtent(-plan.sine, w)};
    if (!GrowBy(w, h, false, plan.shears[1].span.extent, w, h)) return false;
    plan.shears[2] = {true, plan.halfTangent, ShearExtent(plan.halfTangent, h)};
    if (!GrowBy(w, h, true, plan.shears[2].span.extent, w, h)) return false;
    plan.shearedWidth = w;
    plan.shearedHeight = h;

    if (!CropAxis(plan.width, plan.height, plan.cosine, plan.sine, w, plan.cropX, plan.cropWidth) ||
        !CropAxis(plan.height, plan.width, plan.cosine, plan.sine, h, plan.cropY, plan.cropHeight))
        return false;
    plan.crop = plan.cropX != 0 || plan.cropY != 0;
    return true;
}

}  // namespace tvx
