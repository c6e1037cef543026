// Small pages for kernel tests: filled from a seeded generator, with a
// recording progress function that can refuse at a chosen call.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "model/page.h"

namespace tvxtest {

// A deterministic generator (the same sequence on both builds).
struct Lcg {
    std::uint32_t state;
    explicit Lcg(std::uint32_t seed) : state(seed * 2654435761u + 1u) {}
    std::uint32_t Next() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    std::uint32_t Below(std::uint32_t n) { return Next() % n; }
};

// A page of the format and size with zeroed pixels.
inline void Shape(tvx::Page& page, std::int32_t format, std::int32_t width, std::int32_t height) {
    tvx::ClearPage(page);
    page.SetShape(format, width, height);
    if (tvx::AllocatePixels(page) != tvx::kOk) std::abort();
}

// Every byte of the buffer random, padding and the slack after the last row
// included: kernels must ignore what lies outside the pixels.
inline void FillRandom(tvx::Page& page, Lcg& rng) {
    for (std::int32_t i = 0; i < page.imageSize + 4; ++i) page.bits[i] = static_cast<std::uint8_t>(rng.Next());
}

// Pixel storage (without the slack after the last row), header and colour
// table.
inline std::vector<std::uint8_t> Snapshot(const tvx::Page& page) {
    std::vector<std::uint8_t> bytes(page.bits, page.bits + page.imageSize);
    const auto* header = reinterpret_cast<const std::uint8_t*>(&page.header);
    bytes.insert(bytes.end(), header, header + sizeof page.header);
    const auto* colours = reinterpret_cast<const std::uint8_t*>(page.colours);
    bytes.insert(bytes.end(), colours, colours + sizeof page.colours);
    return bytes;
}

inline int Mono1Bit(const tvx::Page& page, std::int32_t x, std::int32_t y) {
    return (page.Row(y)[x >> 3] >> (7 - (x & 7))) & 1;
}

inline std::uint64_t RowBytes(const tvx::Page& page) { return tvx::RowBytesOf(page.format, page.Width()); }

// Records every progress call; returns 0 at call number refuseAt (1-based).
struct ProgressLog {
    std::vector<std::pair<std::int32_t, std::uint32_t>> calls;
    std::size_t refuseAt = 0;

    static std::int32_t TVX_STDCALL Call(std::int32_t phase, std::uint32_t value, void* context) {
        auto* log = static_cast<ProgressLog*>(context);
        log->calls.emplace_back(phase, value);
        return log->calls.size() == log->refuseAt ? 0 : 1;
    }
};

inline std::int32_t TVX_STDCALL NoProgress(std::int32_t, std::uint32_t, void*) { return 1; }

}  // namespace tvxtest
