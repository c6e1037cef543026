// The SSE control state under which scaling computes.
//
// Every single- and double-precision operation of the scaling kernels rounds
// according to MXCSR, which belongs to the host's thread: a host may have set
// another rounding direction, flush-to-zero, or unmasked exceptions. The
// kernels therefore run their arithmetic inside a FloatModeScope, which sets
// the default state (round to nearest even, no flushing, every exception
// masked) and gives the host's state back at its end. Scopes are kept off
// host callbacks, so progress functions see the host's own state.
#pragma once

#include <cstdint>

namespace tvx {

class FloatModeScope {
public:
    FloatModeScope();
    ~FloatModeScope();
    FloatModeScope(const FloatModeScope&) = delete;
    FloatModeScope& operator=(const FloatModeScope&) = delete;

private:
    std::uint32_t saved_;
};

}  // namespace tvx
