// Duplicating and filling whole pages against a plain memcpy of the bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "compose/fill/fill_kernels.h"
#include "model/page.h"

namespace {

// Compares duplicating and filling an Rgb24 page of 4000 x 3000 pixels with a bare copy of the
// same bytes. Each benchmark builds its page before the timed loop and reports throughput from
// imageSize. The library calls receive this callback, which ignores its arguments and returns 1.
std::int32_t TVX_STDCALL NoProgress(std::int32_t, std::uint32_t, void*) { return 1; }

void MakePage(tvx::Page& page, std::int32_t format, std::int32_t width, std::int32_t height) {
    page.SetShape(format, width, height);
    if (tvx::AllocatePixels(page) != tvx::kOk) std::abort();
    // The largest index is about 36 million, so i * 7 stays near 252 million and fits in 32 bits.
    for (std::int32_t i = 0; i < page.imageSize; ++i) page.bits[i] = static_cast<std::uint8_t>(i * 7);
}

void BM_MemcpyRgb24Page(benchmark::State& state) {
    tvx::Page source;
    MakePage(source, tvx::kRgb24, 4000, 3000);
    std::vector<std::uint8_t> target(static_cast<std::size_t>(source.imageSize));
    for (auto _ : state) {
        std::memcpy(target.data(), source.bits, target.size());
        benchmark::DoNotOptimize(target.data());
    }
    state.SetBytesProcessed(state.iterations() * source.imageSize);
}
BENCHMARK(BM_MemcpyRgb24Page)->Unit(benchmark::kMillisecond);

void BM_DuplicateRgb24Page(benchmark::State& state) {
    tvx::Page source;
    MakePage(source, tvx::kRgb24, 4000, 3000);
    for (auto _ : state) {
        // Declared inside the loop, so allocating and releasing the page are timed too, unlike the
        // memcpy above, whose target is made once.
        tvx::Page copy;
        tvx::DuplicatePage(source, copy, &NoProgress, nullptr);
        benchmark::DoNotOptimize(copy.bits);
    }
    state.SetBytesProcessed(state.iterations() * source.imageSize);
}
BENCHMARK(BM_DuplicateRgb24Page)->Unit(benchmark::kMillisecond);

void BM_FillRgb24Page(benchmark::State& state) {
    tvx::Page page;
    MakePage(page, tvx::kRgb24, 4000, 3000);
    for (auto _ : state) {
        const tvx::FillArguments fill{{0, 0, 4000, 3000}, tvx::TableColour(0x336699u)};
        tvx::FillKernels[tvx::FillIndex(tvx::kRgb24)](page, fill, &NoProgress, nullptr);
        benchmark::DoNotOptimize(page.bits);
    }
    state.SetBytesProcessed(state.iterations() * page.imageSize);
}
BENCHMARK(BM_FillRgb24Page)->Unit(benchmark::kMillisecond);

}  // namespace
