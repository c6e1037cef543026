// Whole-pixel rotation of Gray8, Palette8 and Rgb24 pages: the quarter turn
// into a working page, each needed shear with the whole-pixel kernel of the
// current picture's format (a coloured background can turn a Gray8 picture
// into Rgb24, a missing one extends a Palette8 table), then the crop to the
// bounding box. Every piece is one step of a nested meter.
#include "colour/convert/convert_page.h"
#include "geometry/geometry_kernels.h"
#include "geometry/rotate/rotate_kernels.h"
#include "geometry/rotate/rotation_plan.h"

namespace tvx {

ResultCode RotateWholePixels(const Page& source, Page& destination, double degrees, TableColour background,
                             ProgressFunction progress, void* context) {
    RotationPlan plan;
    if (!PlanRotation(source.Width(), source.Height(), degrees, plan)) {
        ClearPage(destination);
        return OutOfMemory;
    }
    if (plan.IsCopy()) return ConvertPage(source, destination, source.format, progress, context);

    std::uint32_t stepCount = (plan.quarters ? 1u : 0u) + (plan.crop ? 1u : 0u);
    for (const RotationPlan::Shear& shear : plan.shears) stepCount += shear.Needed() ? 1u : 0u;
    ProgressMeter steps(progress, context);
    std::uint32_t stepsDone = 0;
    ResultCode result = steps.Start(nullptr, stepCount) ? kOk : Cancelled;
    auto next = [&](ResultCode r) {
        if (r == kOk && !steps.Advance(++stepsDone)) r = Cancelled;
        return r;
    };

    // The picture so far: the source, then the working page.
    Page working;
    const Page* current = &source;
    if (result == kOk && plan.quarters) {
        result = next(QuarterTurnKernels[static_cast<std::size_t>(source.format * 3 + plan.quarters - 1)](
            source, working, &StageCallback, &steps));
        current = &working;
    }
    for (const RotationPlan::Shear& shear : plan.shears) {
        if (result != kOk || !shear.Needed()) continue;
        const ShearKernelTable& table = shear.horizontal ? HorizontalShearKernels : VerticalShearKernels;
        result = next(table[ShearIndex(current->format, kWholePixels)](*current, destination, shear.factor,
                                                                       background, &StageCallback, &steps));
        if (result == kOk) SwapPages(working, destination);
        current = &working;
    }
    if (result == kOk) {
        if (plan.crop) {
            result = next(CropKernels[static_cast<std::size_t>(working.format)](
                working, destination, plan.cropX, plan.cropY, plan.cropWidth, plan.cropHeight, &StageCallback,
                &steps));
        } else {
            SwapPages(working, destination);
        }
    }
    if (result == kOk && steps.lastResult == 0) result = Cancelled;
    if (result != kOk) ClearPage(destination);
    steps.Finish(result == kOk);
    return result;
}

}  // namespace tvx
