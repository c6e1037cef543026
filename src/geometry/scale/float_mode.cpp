// Out of line on purpose: a call the compiler cannot see into keeps the
// kernels' arithmetic on its side of the control-register writes.
#include "geometry/scale/float_mode.h"

#include <xmmintrin.h>

namespace tvx {

namespace {
// Round to nearest even, denormals kept, all six exceptions masked.
constexpr std::uint32_t kDefaultControl = 0x1F80;
}  // namespace

FloatModeScope::FloatModeScope() : saved_(_mm_getcsr()) { _mm_setcsr(kDefaultControl); }

FloatModeScope::~FloatModeScope() { _mm_setcsr(saved_); }

}  // namespace tvx
