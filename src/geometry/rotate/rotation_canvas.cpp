/*
 * Rotates a page by handing one picture from stage to stage: an Rgb24 copy where needed, a quarter
 * turn, the shears and a crop. The plan, made first, fixes which stages run and how large the
 * canvas is. The background is settled before any pixel work, since a colour the format cannot
 * hold moves the whole job to Rgb24. The destination serves as the canvas, so later shears and the
 * crop rework it in place and a failure has to clear it.
 */
#include "geometry/rotate/rotation_canvas.h"

#include <cstring>

#include "colour/compact/colour_compaction.h"
#include "colour/convert/convert_page.h"
#include "colour/gray_level.h"
#include "geometry/destination_page.h"
#include "geometry/geometry_kernels.h"
#include "model/find_palette_colour.h"

namespace tvx {

namespace {

// Moves the rows of the crop rectangle; one progress stage over its rows.
bool MoveRows(Page& page, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
              ProgressFunction progress, void* context) {
    const std::size_t bpp = page.format == kRgb24 ? 3 : 1;
    const std::size_t bytes = bpp * static_cast<std::size_t>(width);
    const std::size_t oldStride = static_cast<std::size_t>(page.stride);
    // Rows are padded to a multiple of 4 bytes: 5 Rgb24 pixels take 15 bytes and a stride of 16.
    const std::size_t stride = (bytes + 3) & ~std::size_t{3};
    if (!progress(1, static_cast<std::uint32_t>(height), context)) return false;
    // Row i moves from (y + i) x oldStride + x bpp to i x stride: never
    // after where it was, and never over a row still to be moved.
    for (std::int32_t i = 0; i < height; ++i) {
        std::uint8_t* to = page.bits + static_cast<std::size_t>(i) * stride;
        // Source and target overlap when the crop shifts a row by less than its length, which
        // memcpy does not allow.
        std::memmove(to, page.bits + static_cast<std::size_t>(y + i) * oldStride + bpp * static_cast<std::size_t>(x),
                     bytes);
        std::memset(to + bytes, 0, stride - bytes);
        // A refusal midway leaves some rows moved under the old width and stride, so the page is
        // unusable until cleared; RotateOnCanvas does that.
        if (!progress(2, static_cast<std::uint32_t>(i + 1), context)) return false;
    }
    page.header.width = width;
    page.header.height = height;
    page.stride = static_cast<std::int32_t>(stride);
    page.imageSize = static_cast<std::int32_t>(stride * static_cast<std::size_t>(height));
    MemResizeInPlace(page.bits, static_cast<std::size_t>(page.imageSize) + 4);
    return progress(3, static_cast<std::uint32_t>(height), context) != 0;
}

struct Background {
    bool throughRgb24;
    std::uint8_t value;  // an 8-bit page's background byte
    bool append;         // the value is a new colour-table entry
};

// With 200 colours in use and no match, the result is value 200 with append set; with 256 in use a
// byte cannot hold the next index, so the job goes through Rgb24. A Gray8 page can take the colour
// only when its three parts are equal. For Rgb24 the value stays unused, as the background row is
// prepared from the colour itself.
Background ResolveBackground(const Page& page, TableColour colour) {
    if (page.format == kGray8) {
        if (colour.Blue() == colour.Green() && colour.Green() == colour.Red())
            return {false, GrayLevel(colour.Red(), colour.Green(), colour.Blue()), false};
        return {true, 0, false};
    }
    if (page.format == kPalette8) {
        const std::uint32_t used = page.header.clrUsed;
        const std::int32_t found = FindPaletteColour(page.colours, used, colour);
        if (found >= 0) return {false, static_cast<std::uint8_t>(found), false};
        if (used >= 256) return {true, 0, false};
        return {false, static_cast<std::uint8_t>(used), true};
    }
    return {false, 0, false};
}

// The plan's shears into the canvas, each one step of `steps`.
ResultCode ShearOnCanvas(const Page& picture, Page& canvas, const RotationPlan& plan, bool smooth,
                         const BackgroundRow& background, ProgressMeter& steps, std::uint32_t& stepsDone) {
    const std::int32_t bpp = canvas.format == kRgb24 ? 3 : 1;
    LineBuffer<std::uint8_t> rowBuffer;
    ColumnMoves moves;
    // Three bytes for each pixel of the widest row, enough for either pixel size.
    if (!rowBuffer.Allocate(static_cast<std::uint64_t>(plan.shearedWidth) * 3)) return OutOfMemory;
    PixelArea from = AreaOf(picture);
    for (const RotationPlan::Shear& s : plan.shears) {
        if (!s.Needed()) continue;
        PixelArea to{canvas.bits, canvas.stride, from.width, from.height};
        bool done;
        if (s.horizontal) {
            to.width += s.span.extent;
            done = smooth ? SmoothRows(from, to, s.factor, background, rowBuffer, &StageCallback, &steps)
                          : WholeRows(from, to, s.factor, background, bpp, &StageCallback, &steps);
        } else {
            to.height += s.span.extent;
            if (!(smooth ? moves.PlanSmooth(s.factor, s.span, from.width)
                         : moves.PlanWhole(s.factor, s.span, from.width)))
                return OutOfMemory;
            done = smooth ? SmoothColumns(from, to, moves, background, rowBuffer, &StageCallback, &steps)
                          : WholeColumns(from, to, moves, background, bpp, rowBuffer, &StageCallback, &steps);
        }
        // stepsDone belongs to the caller, whose crop step goes on counting from it; a shear that
        // stopped is not counted.
        if (!done || !steps.Advance(++stepsDone)) return Cancelled;
        // From here on the source lies in the canvas too, so the next shear reads and writes the
        // same memory.
        from = to;
    }
    return kOk;
}

}  // namespace

ResultCode CropInPlace(Page& page, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                       ProgressFunction progress, void* context) {
    if (page.format != kPalette8) return MoveRows(page, x, y, width, height, progress, context) ? kOk : Cancelled;
    ProgressMeter steps(progress, context);
    ResultCode result = steps.Start(nullptr, 2) && MoveRows(page, x, y, width, height, &StageCallback, &steps) &&
                                steps.Advance(1)
                            ? kOk
                            : Cancelled;
    // Compaction has to follow the move: colours used just in the cut-off margins become unused
    // only then.
    if (result == kOk) result = CompactPaletteColors(page, false, &StageCallback, &steps);
    steps.Finish(result == kOk);
    return result;
}

ResultCode RotateOnCanvas(const Page& source, Page& destination, double degrees, TableColour colour, bool smooth,
                          ProgressFunction progress, void* context) {
    RotationPlan plan;
    if (!PlanRotation(source.Width(), source.Height(), degrees, plan)) {
        ClearPage(destination);
        return OutOfMemory;
    }
    if (plan.IsCopy()) return ConvertPage(source, destination, source.format, progress, context);
    // Whole pixels of Mono1 pages go through Palette8 (RotateWholePixelsMono1).
    if (!smooth && source.format == kMono1) return PixelFormatUnsupported;

    const bool shear = plan.AnyShear();
    Background background = smooth ? Background{source.format != kRgb24, 0, false} : Background{};
    // Without a shear no background shows, so a whole-pixel quarter turn keeps the page's format
    // whatever the colour.
    if (!smooth && shear) background = ResolveBackground(source, colour);
    // The total must equal the steps counted later: a smooth Gray8 rotation with a quarter turn,
    // three shears and a crop gives 1 + 1 + 3 + 1 = 6.
    std::uint32_t stepCount = (background.throughRgb24 ? 1u : 0u) + (plan.quarters ? 1u : 0u) + (plan.crop ? 1u : 0u);
    for (const RotationPlan::Shear& s : plan.shears) stepCount += s.Needed() ? 1u : 0u;
    ProgressMeter steps(progress, context);
    std::uint32_t stepsDone = 0;
    ResultCode result = steps.Start(nullptr, stepCount) ? kOk : Cancelled;
    // Counts a finished piece and turns a refused report into Cancelled; a failure passes through
    // uncounted.
    auto next = [&](ResultCode r) {
        if (r == kOk && !steps.Advance(++stepsDone)) r = Cancelled;
        return r;
    };

    // The picture so far: the source, its Rgb24 copy, the turned page.
    Page converted, turned;
    const Page* current = &source;
    if (result == kOk && background.throughRgb24) {
        result = next(ConvertPage(source, converted, kRgb24, &StageCallback, &steps));
        current = &converted;
    }
    if (result == kOk && plan.quarters) {
        result = next(QuarterTurnKernels[QuarterTurnIndex(current->format, plan.quarters - 1)](
            *current, turned, &StageCallback, &steps));
        // The turned page replaces the Rgb24 copy, which is emptied before the canvas is created.
        ClearPage(converted);
        current = &turned;
    }
    if (result == kOk && !shear) {
        SwapPages(turned, destination);  // a quarter turn and nothing to shear
    } else if (result == kOk) {
        BackgroundRow row;
        const bool prepared = current->format == kRgb24 ? row.Prepare24(colour, plan.shearedWidth)
                                                        : row.Prepare8(background.value, plan.shearedWidth);
        result = prepared ? PrepareDestination(*current, destination, plan.shearedWidth, plan.shearedHeight)
                          : OutOfMemory;
        // The new entry goes into the destination's table, not the source's: 200 used colours put
        // it at index 200 and make clrUsed 201.
        if (result == kOk && background.append) {
            destination.colours[background.value] = ColourEntry{colour.Blue(), colour.Green(), colour.Red(), 0};
            destination.header.clrUsed = current->header.clrUsed + 1;
        }
        if (result == kOk) result = ShearOnCanvas(*current, destination, plan, smooth, row, steps, stepsDone);
        ClearPage(turned);
        ClearPage(converted);
    }
    if (result == kOk && plan.crop)
        result = next(CropInPlace(destination, plan.cropX, plan.cropY, plan.cropWidth, plan.cropHeight,
                                  &StageCallback, &steps));
    // A refusal of a piece's last report reaches only this meter.
    if (result == kOk && steps.lastResult == 0) result = Cancelled;
    // Failures of the stages above, a refused start included, arrive here, so a partly written
    // canvas is not handed out.
    if (result != kOk) ClearPage(destination);
    steps.Finish(result == kOk);
    return result;
}

}  // namespace tvx
