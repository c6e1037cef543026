// Building blocks of the shear kernels and of rotation: a background row,
// runs of columns that move together, and the moves themselves (whole
// pixels, or blended in 16.16 fixed point). The smooth blend of a pixel c
// with its predecessor p (the pixel before it in its line, before blending)
// is, per channel,
//
//     c - ((c x w) >> 16) + ((p x w) >> 16)
//
// with the line's weight w; a pixel equal to its predecessor keeps its value.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/allocator.h"
#include "frame/colour_value.h"
#include "geometry/rotate/shear_extent.h"
#include "model/page.h"

namespace tvx {

// An array from the library allocator, freed with the object.
template <typename T>
class LineBuffer {
public:
    LineBuffer() = default;
    ~LineBuffer() { MemFree(data_); }
    LineBuffer(const LineBuffer&) = delete;
    LineBuffer& operator=(const LineBuffer&) = delete;
    // Room for `count` elements (64-bit count: a size that cannot be
    // addressed fails); false when memory is short.
    bool Allocate(std::uint64_t count) {
        MemFree(data_);
        data_ = nullptr;
        const std::uint64_t bytes = count * sizeof(T) + 16;
        if (count > (SIZE_MAX - 16) / sizeof(T) || bytes > 0x7FFFFFFFu) return false;
        data_ = static_cast<T*>(MemAlloc(static_cast<std::size_t>(bytes)));
        return data_ != nullptr;
    }
    T* data() const { return data_; }
    T& operator[](std::size_t i) const { return data_[i]; }

private:
    T* data_ = nullptr;
};

// A row of `pixels` background pixels: the colour's 3 bytes repeated for
// Rgb24, or one byte repeated for the 8-bit formats.
class BackgroundRow {
public:
    bool Prepare24(TableColour colour, std::int32_t pixels);
    bool Prepare8(std::uint8_t value, std::int32_t pixels);
    // Writes `pixels` background pixels (at most the prepared number).
    void Fill24(std::uint8_t* out, std::int32_t pixels) const;
    void Fill8(std::uint8_t* out, std::int32_t pixels) const;
    const std::uint8_t* Pixel() const { return row_.data(); }

private:
    LineBuffer<std::uint8_t> row_;
};

// Pixels of a page's storage: `width` x `height` starting at `bits`.
struct PixelArea {
    std::uint8_t* bits;
    std::int32_t stride;
    std::int32_t width;
    std::int32_t height;
    std::uint8_t* Row(std::int32_t y) const { return bits + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride); }
};
inline PixelArea AreaOf(const Page& page) { return {page.bits, page.stride, page.Width(), page.Height()}; }

// Columns of a vertical shear grouped into runs that move by the same whole
// number of rows; smooth shears also keep each column's weight, repeated for
// the three bytes of its pixel.
class ColumnMoves {
public:
    struct Run {
        std::int32_t first, end, shift;
    };
    bool PlanWhole(double factor, const ShearSpan& span, std::int32_t columns);
    bool PlanSmooth(double factor, const ShearSpan& span, std::int32_t columns);
    const Run* Runs() const { return runs_.data(); }
    std::int32_t RunCount() const { return runCount_; }
    const std::uint16_t* ByteWeights() const { return weights_.data(); }

private:
    void AddRun(std::int32_t x, std::int32_t shift);
    LineBuffer<Run> runs_;
    LineBuffer<std::uint16_t> weights_;
    std::int32_t runCount_ = 0;
};

// Smooth horizontal move of one Rgb24 line: out pixel j (j = 0 .. width, at
// out + 3 j) is the blend of in pixel j with in pixel j - 1, the background
// standing in before and after the line. With weight 0 the `width` pixels
// are copied and the one after is not written.
void BlendShiftedRow24(const std::uint8_t* in, std::int32_t width, std::uint8_t* out, std::uint32_t weight,
                       const std::uint8_t* background);

// The shears. `from` holds the picture; `to` is the area of the sheared
// picture, its top-left at the picture's: from.width + extent wide (rows
// move) or from.height + extent high (columns move). Every pixel of `to` is
// written: the picture's pixels where they land, the background elsewhere.
// When from.bits equals to.bits the shears work in place (rows move within
// themselves; columns go from the bottom row up, each row built in the row
// buffer). The background row holds at least to.width pixels; the row
// buffer a row of to.width pixels. Progress: phase 1 with the number of
// rows written, one step per row, phase 3; false when the host cancelled.
bool WholeRows(const PixelArea& from, const PixelArea& to, double factor, const BackgroundRow& background,
               std::int32_t bytesPerPixel, ProgressFunction progress, void* context);
// `moves`: PlanWhole with the factor and ShearExtent (factor, from.width).
bool WholeColumns(const PixelArea& from, const PixelArea& to, const ColumnMoves& moves,
                  const BackgroundRow& background, std::int32_t bytesPerPixel, LineBuffer<std::uint8_t>& rowBuffer,
                  ProgressFunction progress, void* context);
bool SmoothRows(const PixelArea& from, const PixelArea& to, double factor, const BackgroundRow& background,
                LineBuffer<std::uint8_t>& rowBuffer, ProgressFunction progress, void* context);
// `moves`: PlanSmooth with the factor and ShearExtent (factor, from.width).
bool SmoothColumns(const PixelArea& from, const PixelArea& to, const ColumnMoves& moves,
                   const BackgroundRow& background, LineBuffer<std::uint8_t>& rowBuffer, ProgressFunction progress,
                   void* context);

}  // namespace tvx
