// ConvolvePage: the conversion to Rgb24 when needed, the destination, the
// interior through the prepared offsets, then the border with clamped
// coordinates: top rows, the side columns of the interior rows, bottom rows.
#include "colour/convert/convert_page.h"
#include "filters/neighbourhood/convolution.h"
#include "frame/allocator.h"

namespace tvx {

namespace {

// The border pixels of a row, any columns: each weight reads its row
// (clamped once per row) at the clamped column.
class BorderRows {
public:
    BorderRows(const Page& source, Page& destination, const ConvolutionMatrix& matrix, std::int32_t divisor,
               std::int32_t bias)
        : source_(source), destination_(destination), matrix_(matrix), divisor_(divisor), bias_(bias) {
        // One pointer for each non-zero weight. A constructor cannot return a code, so Ready() has
        // to be tested before Columns() writes through the array.
        rows_ = static_cast<const std::uint8_t**>(MemAlloc(matrix.Count() * sizeof(const std::uint8_t*)));
    }
    ~BorderRows() { MemFree(rows_); }
    BorderRows(const BorderRows&) = delete;
    BorderRows& operator=(const BorderRows&) = delete;
    bool Ready() const { return rows_ != nullptr; }

    // Columns [first, last) of row y.
    void Columns(std::int32_t y, std::int32_t first, std::int32_t last) {
        const std::int64_t width = source_.Width(), height = source_.Height();
        std::size_t i = 0;
        // The row pointers are stored in the order of the weights, and the pixel loop walks the
        // weights the same way, so i matches each weight to its row. The array is rewritten on
        // each call, so two calls on one object must not overlap.
        for (const MatrixWeight& w : matrix_)
            rows_[i++] = source_.Row(static_cast<std::int32_t>(Clamp(y + static_cast<std::int64_t>(w.row), height)));
        std::uint8_t* out = destination_.Row(y);
        for (std::int32_t x = first; x < last; ++x) {
            std::int64_t blue = 0, green = 0, red = 0;
            i = 0;
            for (const MatrixWeight& w : matrix_) {
                // The column is clamped as a pixel index and only then scaled to bytes. On a page
                // 10 wide, x = 9 with column 1 stays at pixel 9, byte 27; scaling first could mix
                // channels at the edge.
                const std::uint8_t* p = rows_[i++] + Clamp(x + static_cast<std::int64_t>(w.column), width) * 3;
                blue += static_cast<std::int64_t>(w.weight) * p[0];
                green += static_cast<std::int64_t>(w.weight) * p[1];
                red += static_cast<std::int64_t>(w.weight) * p[2];
            }
            out[3 * x] = ConvolutionValue(blue, divisor_, bias_);
            out[3 * x + 1] = ConvolutionValue(green, divisor_, bias_);
            out[3 * x + 2] = ConvolutionValue(red, divisor_, bias_);
        }
    }

private:
    // Needs a size of at least 1. The callers add in 64 bits, so a large row or column offset
    // cannot overflow before it is clamped.
    static std::int64_t Clamp(std::int64_t v, std::int64_t size) { return v < 0 ? 0 : v >= size ? size - 1 : v; }

    const Page& source_;
    Page& destination_;
    const ConvolutionMatrix& matrix_;
    std::int32_t divisor_, bias_;
    const std::uint8_t** rows_ = nullptr;
};

// Expects an Rgb24 source and a prepared matrix, which is not const because its offsets are set
// here for the source's stride. Source and destination must be different pages, since later pixels
// still read unfiltered neighbours.
ResultCode ConvolveRgb24(const Page& source, Page& destination, ConvolutionMatrix& matrix, std::int32_t divisor,
                         std::int32_t bias, ProgressFunction progress, void* meter) {
    const std::int32_t width = source.Width(), height = source.Height();
    // A 10 x 10 page and a full 3 x 3 matrix have margins of 1, so the interior is 8 x 8; a page 2
    // wide leaves 0 columns and is treated as all border. The subtraction is done in 64 bits
    // because the margins may far exceed the page.
    const std::int64_t interiorWidth = static_cast<std::int64_t>(width) - matrix.left - matrix.right;
    const std::int64_t interiorHeight = static_cast<std::int64_t>(height) - matrix.top - matrix.bottom;
    const bool hasInterior = interiorWidth > 0 && interiorHeight > 0;
    const std::uint32_t interiorRows = hasInterior ? static_cast<std::uint32_t>(interiorHeight) : 0;
    // Without an interior every row is a top border row.
    const std::int32_t top = hasInterior ? matrix.top : height;
    // Without an interior, top and bottomStart both equal height, so the side and bottom loops do
    // nothing and no row is filtered twice.
    const std::int32_t bottomStart = hasInterior ? height - matrix.bottom : height;

    auto fail = [&destination](ResultCode code) {
        ClearPage(destination);
        return code;
    };
    if (!progress(1, interiorRows + 3, meter)) return fail(Cancelled);
    ResultCode result = CopyPageAttributes(destination, source);
    if (result == kOk) result = AllocatePixels(destination);
    if (result != kOk) return fail(result);

    if (hasInterior) {
        // This must come before the interior object is built, because its constructor copies the
        // offsets into the SSE2 pairs; setting them later would leave those pairs stale.
        matrix.SetStride(source.stride);
        const ConvolutionInterior interior(source, destination, matrix, divisor, bias);
        if (interior.Ready() != kOk) return fail(interior.Ready());
        for (std::uint32_t k = 0; k < interiorRows; ++k) {
            interior.Row(top + static_cast<std::int32_t>(k));
            if (!progress(2, k + 1, meter)) return fail(Cancelled);
        }
    }
    BorderRows border(source, destination, matrix, divisor, bias);
    if (!border.Ready()) return fail(OutOfMemory);
    for (std::int32_t y = 0; y < top; ++y) border.Columns(y, 0, width);
    if (!progress(2, interiorRows + 1, meter)) return fail(Cancelled);
    // The interior pass wrote only the columns between the margins, so the rest of these rows is
    // filled here. A margin of 0 gives an empty range on that side.
    for (std::int32_t y = top; y < bottomStart; ++y) {
        border.Columns(y, 0, matrix.left);
        border.Columns(y, width - matrix.right, width);
    }
    if (!progress(2, interiorRows + 2, meter)) return fail(Cancelled);
    for (std::int32_t y = bottomStart; y < height; ++y) border.Columns(y, 0, width);
    if (!progress(3, interiorRows + 3, meter)) return fail(Cancelled);
    return kOk;
}

}  // namespace

// The divisor must not be 0, since it is not tested here and each sum is divided by it;
// CustomFilter rejects 0 before calling.
ResultCode ConvolvePage(const Page& source, Page& destination, std::int32_t size, const std::int32_t* weights,
                        std::int32_t divisor, std::int32_t bias, ProgressFunction progress, void* meter) {
    ConvolutionMatrix matrix;
    // The matrix is checked before any conversion or allocation, so a bad one fails early and
    // reports no progress.
    ResultCode result = matrix.Prepare(size, weights);
    if (result != kOk) {
        ClearPage(destination);
        return result;
    }
    if (source.format == kRgb24) return ConvolveRgb24(source, destination, matrix, divisor, bias, progress, meter);

    // Conversion and filtering as two equal stages of the caller's one.
    ProgressMeter stages(progress, meter);
    if (!stages.Start(nullptr, 2)) {
        stages.Finish(false);
        ClearPage(destination);
        return Cancelled;
    }
    // The Rgb24 copy lives only for this call, which leaves the caller's source in its own format.
    // The filter then takes its size, stride and attributes from the copy.
    Page converted;
    result = ConvertPage(source, converted, kRgb24, &StageCallback, &stages);
    // The meter has to move to its second stage before the filter reports through it; a refusal
    // here skips the filter.
    if (result == kOk && !stages.Advance(1)) result = Cancelled;
    if (result == kOk) result = ConvolveRgb24(converted, destination, matrix, divisor, bias, &StageCallback, &stages);
    // A failed conversion or a refused advance never reaches ConvolveRgb24, which clears the
    // destination on its own failures, so it is cleared here too.
    if (result != kOk) ClearPage(destination);
    stages.Finish(result == kOk);
    return result;
}

}  // namespace tvx
