// Linear filtering of Gray8 pages: the grey bytes filtered as one channel;
// the page stays Gray8 with its colour table.
#include <emmintrin.h>

#include <cstring>

#include "geometry/scale/linear_rows.h"
#include "geometry/scale/round_half_even.h"
#include "geometry/scale/scale_kernels.h"
#include "geometry/scale/scale_linear.h"

namespace tvx {

namespace {

// Four outputs at a time: sample t of each of the four is gathered into one
// vector and multiplied by their four interleaved weights.
void GatherPass(const float* buffer, const Contributions& columns, std::uint8_t* row) {
    const std::int32_t groups = columns.PaddedOutputs() / 4, span = columns.Span();
    for (std::int32_t g = 0; g < groups; ++g) {
        const float* p0 = buffer + columns.First(4 * g);
        const float* p1 = buffer + columns.First(4 * g + 1);
        const float* p2 = buffer + columns.First(4 * g + 2);
        const float* p3 = buffer + columns.First(4 * g + 3);
        const float* w = columns.Group(g, 0);
        __m128 sum = _mm_mul_ps(_mm_loadu_ps(w), _mm_setr_ps(p0[0], p1[0], p2[0], p3[0]));
        for (std::int32_t t = 1; t < span; ++t)
            sum = _mm_add_ps(sum, _mm_mul_ps(_mm_loadu_ps(w + 4 * t), _mm_setr_ps(p0[t], p1[t], p2[t], p3[t])));
        const int bytes = PackBytes(RoundHalfEven(sum));
        std::memcpy(row + 4 * g, &bytes, 4);
    }
}

// Four outputs at a time over their group's window: each sample is loaded
// once and multiplied by the four outputs' weights for it. Half the loads of
// the gather where the window is short.
void BlockPass(const float* buffer, const Contributions& columns, std::uint8_t* row) {
    const std::int32_t groups = columns.PaddedOutputs() / 4, span = columns.BlockSpan();
    for (std::int32_t g = 0; g < groups; ++g) {
        const float* p = buffer + columns.BlockFirst(g);
        const float* w = columns.Block(g, 0);
        __m128 sum = _mm_mul_ps(_mm_loadu_ps(w), _mm_set1_ps(p[0]));
        for (std::int32_t m = 1; m < span; ++m)
            sum = _mm_add_ps(sum, _mm_mul_ps(_mm_loadu_ps(w + 4 * m), _mm_set1_ps(p[m])));
        const int bytes = PackBytes(RoundHalfEven(sum));
        std::memcpy(row + 4 * g, &bytes, 4);
    }
}

}  // namespace

void HorizontalPassGray8(const float* buffer, const Contributions& columns, std::uint8_t* row) {
    if (columns.HasBlocks())
        BlockPass(buffer, columns, row);
    else
        GatherPass(buffer, columns, row);
}

ResultCode ScaleLinearGray8(const Page& source, Page& destination, std::int32_t width, std::int32_t height,
                            ProgressFunction progress, void* context) {
    return ScaleLinearBytes(source, destination, width, height, 1, &HorizontalPassGray8, progress, context);
}

}  // namespace tvx
