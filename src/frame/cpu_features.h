// What the processor offers beyond SSE2, which every build assumes. Kernels
// with a wider path choose it once, when the kernel tables are filled, and
// give exactly the bytes of their SSE2 path.
#pragma once

namespace tvx {

// AVX-512 with byte permutes across a whole register (AVX512F, AVX512BW,
// AVX512VBMI), and the system saving the registers on a thread switch.
bool CpuHasAvx512ByteShuffles();

}  // namespace tvx
