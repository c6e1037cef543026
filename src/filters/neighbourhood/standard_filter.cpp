// TVX_StandardFilter: the id checked before the sync callback, then the
// custom filter with the built-in matrix: blurs, sharpening, edge detectors
// (biased to mid grey, 127, so that flat areas stay grey) and emboss.
#include "filters/neighbourhood/standard_filter.h"

#include "frame/image_library.h"

namespace tvx {

namespace {

constexpr BuiltInMatrix kBuiltInMatrices[kBuiltInMatrixCount] = {
    {3, 9, 0, {1, 1, 1, 1, 1, 1, 1, 1, 1}},            // 0 box blur
    {3, 16, 0, {1, 2, 1, 2, 4, 2, 1, 2, 1}},           // 1 Gaussian blur
    {3, 3, 0, {0, -2, 0, -2, 11, -2, 0, -2, 0}},       // 2 sharpen
    {3, 1, 0, {-1, -1, -1, -1, 9, -1, -1, -1, -1}},    // 3 strong sharpen
    {3, 1, 127, {-1, 0, -1, 0, 4, 0, -1, 0, -1}},      // 4 diagonal edges
    {3, 1, 127, {0, -1, 0, -1, 4, -1, 0, -1, 0}},      // 5 edges, 4 neighbours
    {3, 1, 127, {-1, -1, -1, -1, 8, -1, -1, -1, -1}},  // 6 edges, 8 neighbours
    {3, 1, 127, {1, -2, 1, -2, 4, -2, 1, -2, 1}},      // 7 edge detail
    {3, 1, 127, {1, 1, 1, 0, 0, 0, -1, -1, -1}},       // 8 emboss
};

}  // namespace

const BuiltInMatrix* FindBuiltInMatrix(std::uint32_t id) {
    return id < kBuiltInMatrixCount ? &kBuiltInMatrices[id] : nullptr;
}

ResultCode ImageLibrary::StandardFilter(ImageHandle handle, std::int32_t page, std::int32_t filter) {
    const BuiltInMatrix* matrix = FindBuiltInMatrix(static_cast<std::uint32_t>(filter));
    if (!matrix) return InvalidArgument;
    return CustomFilter(handle, page, matrix->size, matrix->weights, matrix->divisor, matrix->bias);
}

}  // namespace tvx
