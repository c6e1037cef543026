#include "frame/cpu_features.h"

#include <cpuid.h>

#include <cstdint>

namespace tvx {

namespace {

// XCR0, which says which register states the system saves; only valid when
// CPUID reports OSXSAVE.
std::uint64_t EnabledRegisterStates() {
    std::uint32_t low = 0, high = 0;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return (static_cast<std::uint64_t>(high) << 32) | low;
}

}  // namespace

bool CpuHasAvx512ByteShuffles() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
    constexpr unsigned kOsXsave = 1u << 27;
    if (!(ecx & kOsXsave)) return false;
    // SSE and AVX state (bits 1, 2), the mask registers and both halves of
    // the 512-bit registers (bits 5 to 7).
    constexpr std::uint64_t kStates = 0xE6;
    if ((EnabledRegisterStates() & kStates) != kStates) return false;
    if (__get_cpuid_max(0, nullptr) < 7) return false;
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    constexpr unsigned kAvx512F = 1u << 16, kAvx512BW = 1u << 30, kAvx512Vbmi = 1u << 1;
    return (ebx & kAvx512F) && (ebx & kAvx512BW) && (ecx & kAvx512Vbmi);
}

}  // namespace tvx
