// Mirror of the 8-bit formats (Gray8 and Palette8 share it).
#include "frame/sse2_bytes.h"
#include "geometry/flip/mirror_rows.h"
#include "geometry/geometry_kernels.h"

namespace tvx {

namespace {

// out[W - 1 - j] = in[j]. The row is read forwards, which keeps the
// hardware prefetchers ahead of it; the buffer is written backwards.
void ReverseRow8(const std::uint8_t* in, std::uint8_t* out, std::int32_t width) {
    std::int32_t j = 0;
    for (; j + 16 <= width; j += 16) sse2::Store(out + width - 16 - j, sse2::ReverseBytes(sse2::Load(in + j)));
    for (; j < width; ++j) out[width - 1 - j] = in[j];
}

}  // namespace

ResultCode Mirror8(Page& page, ProgressFunction progress, void* context) {
    return MirrorEachRow<&ReverseRow8>(page, static_cast<std::size_t>(page.Width()), progress, context);
}

}  // namespace tvx
