#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "compose/fill/fill_kernels.h"
#include "compose/streamed_copy.h"

namespace tvx {

namespace {

// One row from the prepared pattern (the colour repeated from its first
// byte, `bytes` + 64 long): the bytes up to a 16-byte boundary
// copied, then 48-byte blocks (16 pixels) streamed, then the rest copied.
void StreamRow(std::uint8_t* to, const std::uint8_t* pattern, std::size_t bytes) {
    std::size_t done = (16 - (reinterpret_cast<std::uintptr_t>(to) & 15)) & 15;
    if (done > bytes) done = bytes;
    std::memcpy(to, pattern, done);
    // The pattern repeats every 48 bytes from any start.
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pattern + done));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pattern + done + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pattern + done + 32));
    for (; done + 48 <= bytes; done += 48) {
        _mm_stream_si128(reinterpret_cast<__m128i*>(to + done), a);
        _mm_stream_si128(reinterpret_cast<__m128i*>(to + done + 16), b);
        _mm_stream_si128(reinterpret_cast<__m128i*>(to + done + 32), c);
    }
    std::memcpy(to + done, pattern + done, bytes - done);
}

}  // namespace

ResultCode FillRgb24(Page& page, const FillArguments& fill, ProgressFunction progress, void* context) {
    const PageRect& r = fill.area;
    if (!progress(1, static_cast<std::uint32_t>(r.height), context)) return Cancelled;
    const std::size_t rowBytes = static_cast<std::size_t>(r.width) * 3;
    // Room for the blocks of a streamed row to be read from any of the
    // first 16 bytes.
    const std::size_t patternBytes = rowBytes + 64;
    auto* pattern = static_cast<std::uint8_t*>(MemAlloc(patternBytes));
    if (!pattern) return OutOfMemory;
    const std::uint8_t c[3] = {fill.colour.Blue(), fill.colour.Green(), fill.colour.Red()};
    // Build the row by doubling: a few block copies instead of a loop per pixel.
    std::size_t filled = 3;
    std::memcpy(pattern, c, filled);
    while (filled < patternBytes) {
        std::size_t chunk = filled < patternBytes - filled ? filled : patternBytes - filled;
        std::memcpy(pattern + filled, pattern, chunk);
        filled += chunk;
    }
    const bool streaming = static_cast<std::uint64_t>(rowBytes) * static_cast<std::uint32_t>(r.height) >= kStreamingBytes;
    // The answers are not looked at: without a host to see them the rows
    // are not reported.
    const bool reportRows = ReachesHost(progress, context);
    for (std::int32_t row = 0; row < r.height; ++row) {
        std::uint8_t* to = page.Row(r.y + row) + static_cast<std::size_t>(r.x) * 3;
        if (streaming)
            StreamRow(to, pattern, rowBytes);
        else
            std::memcpy(to, pattern, rowBytes);
        if (reportRows) progress(2, static_cast<std::uint32_t>(row + 1), context);
    }
    if (streaming) EndStreaming();
    progress(2, static_cast<std::uint32_t>(r.height), context);
    MemFree(pattern);
    return kOk;
}

}  // namespace tvx
