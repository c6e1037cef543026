// Raster operations over a 6000 x 4000 rectangle of 24-bit pages, side by
// side with OpenCV (one thread) and a memcpy of the same bytes. Names read
// rop/code/implementation; rop_code/code/tvx runs every code with a source
// and a pattern page, all three pages read.
//
//   0xCC  copy the source    cv::Mat::copyTo, memcpy
//   0x66  source XOR page    cv::bitwise_xor
//   0xB8  source ? page : pattern, as pattern XOR (source AND (pattern XOR
//         page)): three cv::bitwise_* calls
//   0x33  NOT source         cv::bitwise_not
//
// tvx is the combining kernel on pages; tvx_call is TVX_ROP3Combine's
// method on images holding them (handle lookups, meter and progress).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "compose/rop/rop_kernels.h"
#include "frame/image_library.h"
#include "model/image.h"
#include "model/page.h"

#ifdef TVX_HAVE_OPENCV
#include <opencv2/core.hpp>
#endif

namespace {

constexpr std::int32_t kWidth = 6000;
constexpr std::int32_t kHeight = 4000;
constexpr std::int64_t kBytes = static_cast<std::int64_t>(kWidth) * kHeight * 3;

std::int32_t TVX_STDCALL NoProgress(std::int32_t, std::uint32_t, void*) { return 1; }

void Fill(tvx::Page& page, std::uint32_t seed) {
    page.SetShape(tvx::kRgb24, kWidth, kHeight);
    if (tvx::AllocatePixels(page) != tvx::kOk) std::abort();
    for (std::int32_t i = 0; i < page.imageSize; ++i)
        page.bits[i] = static_cast<std::uint8_t>(((static_cast<std::uint32_t>(i) + seed) * 2654435761u) >> 13);
}

// The three pages of every benchmark, made once.
struct Pages {
    tvx::Page destination, source, pattern;
    Pages() {
        Fill(destination, 1);
        Fill(source, 2);
        Fill(pattern, 3);
    }
};
Pages& SharedPages() {
    static Pages* pages = new Pages();
    return *pages;
}

void Register(const std::string& name, const std::function<void(benchmark::State&)>& body, double minTime = 0) {
    auto* b = benchmark::RegisterBenchmark(name.c_str(), [body](benchmark::State& state) {
        body(state);
        state.SetBytesProcessed(state.iterations() * kBytes);
    });
    b->Unit(benchmark::kMillisecond);
    if (minTime > 0) b->MinTime(minTime);
}

std::string Hex(std::uint32_t code) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", code);
    return text;
}

void RunKernel(benchmark::State& state, std::uint32_t code, bool source, bool pattern) {
    Pages& p = SharedPages();
    const tvx::PageRect all{0, 0, kWidth, kHeight};
    for (auto _ : state) {
        tvx::CombineRgb24(&p.destination, all, tvx::RopOperand{source ? &p.source : nullptr, 0, 0},
                          tvx::RopOperand{pattern ? &p.pattern : nullptr, 0, 0}, tvx::TableColour(0x123456), code,
                          &NoProgress, nullptr);
        benchmark::ClobberMemory();
    }
}

// The method on two images: the destination page and the source page.
void RunCall(benchmark::State& state, std::uint32_t code) {
    tvx::ImageLibrary& library = tvx::Library();
    const tvx::ImageHandle image = library.CreateEmptyImage(), sources = library.CreateEmptyImage();
    for (tvx::ImageHandle h : {image, sources}) {
        auto* page = new tvx::Page();
        Fill(*page, static_cast<std::uint32_t>(h));
        if (tvx::HandleToImage(h)->InsertPage(0, page) != tvx::kOk) std::abort();
    }
    for (auto _ : state) {
        library.ROP3Combine(image, 0, 0, 0, -1, -1, sources, 0, 0, 0, 0, 0, 0, 0, tvx::TableColour(0),
                            static_cast<std::int32_t>(code));
        benchmark::ClobberMemory();
    }
    library.RemoveImage(image);
    library.RemoveImage(sources);
}

struct Registrar {
    Registrar() {
        Register("rop/0xCC/memcpy", [](benchmark::State& state) {
            Pages& p = SharedPages();
            for (auto _ : state) {
                std::memcpy(p.destination.bits, p.source.bits, static_cast<std::size_t>(kBytes));
                benchmark::ClobberMemory();
            }
        });
        Register("rop/0xCC/tvx", [](benchmark::State& state) { RunKernel(state, 0xCC, true, false); });
        Register("rop/0xCC/tvx_call", [](benchmark::State& state) { RunCall(state, 0xCC); });
        Register("rop/0x66/tvx", [](benchmark::State& state) { RunKernel(state, 0x66, true, false); });
        Register("rop/0xB8/tvx", [](benchmark::State& state) { RunKernel(state, 0xB8, true, true); });
        Register("rop/0x33/tvx", [](benchmark::State& state) { RunKernel(state, 0x33, true, false); });
        // A missing pattern: the colour from registers.
        Register("rop/0xF0_colour/tvx", [](benchmark::State& state) { RunKernel(state, 0xF0, false, false); });
#ifdef TVX_HAVE_OPENCV
        const auto mats = [](const std::function<void(cv::Mat& d, cv::Mat& s, cv::Mat& p, cv::Mat& t)>& body) {
            return [body](benchmark::State& state) {
                cv::setNumThreads(1);
                Pages& pages = SharedPages();
                const auto wrap = [](tvx::Page& page) {
                    return cv::Mat(kHeight, kWidth, CV_8UC3, page.bits, static_cast<std::size_t>(page.stride));
                };
                cv::Mat d = wrap(pages.destination), s = wrap(pages.source), p = wrap(pages.pattern);
                cv::Mat t(kHeight, kWidth, CV_8UC3, cv::Scalar::all(0));
                for (auto _ : state) {
                    body(d, s, p, t);
                    benchmark::ClobberMemory();
                }
            };
        };
        Register("rop/0xCC/opencv_copyTo", mats([](cv::Mat& d, cv::Mat& s, cv::Mat&, cv::Mat&) { s.copyTo(d); }));
        Register("rop/0x66/opencv_bitwise_xor",
                 mats([](cv::Mat& d, cv::Mat& s, cv::Mat&, cv::Mat&) { cv::bitwise_xor(s, d, d); }));
        Register("rop/0xB8/opencv_three_calls", mats([](cv::Mat& d, cv::Mat& s, cv::Mat& p, cv::Mat& t) {
                     cv::bitwise_xor(p, d, t);
                     cv::bitwise_and(s, t, t);
                     cv::bitwise_xor(p, t, d);
                 }));
        Register("rop/0x33/opencv_bitwise_not",
                 mats([](cv::Mat& d, cv::Mat& s, cv::Mat&, cv::Mat&) { cv::bitwise_not(s, d); }));
#endif
        for (std::uint32_t code = 0; code < 256; ++code)
            Register(
                "rop_code/" + Hex(code) + "/tvx",
                [code](benchmark::State& state) { RunKernel(state, code, true, true); }, 0.1);
    }
} registrar;

}  // namespace
