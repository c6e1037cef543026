// Smooth rotation, in Rgb24 whatever the source's format: conversion, the
// quarter turn, then one destination at the full sheared size filled with
// the background, in which the three smooth shears run (the first one that
// is needed reads from the turned picture, the later ones move the picture
// in place), and the crop to the bounding box. A rotation that needs
// neither a quarter turn nor a shear is a copy in the source's format.
#include "colour/convert/convert_page.h"
#include "geometry/destination_page.h"
#include "geometry/geometry_kernels.h"
#include "geometry/rotate/rotate_kernels.h"
#include "geometry/rotate/rotation_plan.h"
#include "geometry/rotate/shear_lines.h"

namespace tvx {

ResultCode RotateSmooth(const Page& source, Page& destination, double degrees, TableColour background,
                        ProgressFunction progress, void* context) {
    RotationPlan plan;
    if (!PlanRotation(source.Width(), source.Height(), degrees, plan)) {
        ClearPage(destination);
        return OutOfMemory;
    }
    if (plan.IsCopy()) return ConvertPage(source, destination, source.format, progress, context);

    const bool convert = source.format != kRgb24;
    const bool shear = plan.AnyShear();
    std::uint32_t stepCount = (convert ? 1u : 0u) + (plan.quarters ? 1u : 0u) + (shear ? 1u : 0u) + (plan.crop ? 1u : 0u);
    for (const RotationPlan::Shear& s : plan.shears) stepCount += s.Needed() ? 1u : 0u;
    ProgressMeter steps(progress, context);
    std::uint32_t stepsDone = 0;
    ResultCode result = steps.Start(nullptr, stepCount) ? kOk : Cancelled;
    auto next = [&](ResultCode r) {
        if (r == kOk && !steps.Advance(++stepsDone)) r = Cancelled;
        return r;
    };

    Page converted, turned;
    const Page* current = &source;
    if (result == kOk && convert) {
        result = next(ConvertPage(source, converted, kRgb24, &StageCallback, &steps));
        current = &converted;
    }
    if (result == kOk && plan.quarters) {
        result = next(QuarterTurnKernels[static_cast<std::size_t>(kRgb24 * 3 + plan.quarters - 1)](
            *current, turned, &StageCallback, &steps));
        ClearPage(converted);
        current = &turned;
    }

    Page* whole = nullptr;  // a page holding the whole sheared picture
    if (result == kOk && !shear) {
        // A quarter turn and nothing more to do: the turned page is the result.
        whole = &turned;
    } else if (result == kOk) {
        BackgroundRow row;
        LineBuffer<std::uint8_t> rowBuffer;
        ColumnMoves moves;
        if (!row.Prepare24(background, plan.shearedWidth) ||
            !rowBuffer.Allocate(static_cast<std::uint64_t>(plan.shearedWidth) * 3)) {
            result = OutOfMemory;
        } else {
            result = PrepareDestination(*current, destination, plan.shearedWidth, plan.shearedHeight);
        }
        if (result == kOk)
            result = next(FillRows24(AreaOf(destination), row, &StageCallback, &steps) ? kOk : Cancelled);
        PixelArea picture = AreaOf(*current);
        for (const RotationPlan::Shear& s : plan.shears) {
            if (result != kOk || !s.Needed()) continue;
            PixelArea to{destination.bits, destination.stride, picture.width, picture.height};
            bool done;
            if (s.horizontal) {
                to.width += s.span.extent;
                done = SmoothRows(picture, to, s.factor, row, false, rowBuffer, &StageCallback, &steps);
            } else {
                to.height += s.span.extent;
                if (!moves.PlanSmooth(s.factor, s.span, picture.width)) {
                    result = OutOfMemory;
                    break;
                }
                done = SmoothColumns(picture, to, moves, row, rowBuffer, &StageCallback, &steps);
            }
            result = next(done ? kOk : Cancelled);
            picture = to;
        }
        ClearPage(turned);
        ClearPage(converted);
        if (result == kOk) {
            SwapPages(turned, destination);
            whole = &turned;
        }
    }
    if (result == kOk) {
        if (plan.crop) {
            result = next(CropKernels[kRgb24](*whole, destination, plan.cropX, plan.cropY, plan.cropWidth,
                                              plan.cropHeight, &StageCallback, &steps));
        } else {
            SwapPages(*whole, destination);
        }
    }
    if (result == kOk && steps.lastResult == 0) result = Cancelled;
    if (result != kOk) ClearPage(destination);
    steps.Finish(result == kOk);
    return result;
}

}  // namespace tvx
