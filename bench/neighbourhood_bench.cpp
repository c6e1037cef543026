// Neighbourhood filters on a 6000 x 4000 Rgb24 photograph-like page, side by
// side with OpenCV's image processing (one thread) and a memcpy of the page.
// Names read operation/implementation.
//
//   convolution: the library's ConvolvePage (a new result page each time, as
//     TVX_CustomFilter makes one) against cv::blur, cv::GaussianBlur (3 x 3)
//     and cv::filter2D (3 x 3 and 5 x 5) into a Mat made once, all with the
//     edge pixels repeated;
//   order statistic: OrderStatFilter in place (the page restored between
//     runs, outside the timing) against cv::medianBlur 3, 5 and 11, for speed
//     only: the library's value is one below the median;
//   mosaic: MosaicAverage24 in place against cv::resize INTER_AREA to the
//     cell grid then INTER_NEAREST back to the page's size, and the sampling
//     mosaic against INTER_NEAREST down and up.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "filters/neighbourhood/convolution.h"
#include "filters/neighbourhood/mosaic_kernels.h"
#include "filters/neighbourhood/order_statistic.h"
#include "model/page.h"

#ifdef TVX_HAVE_OPENCV_IMGPROC
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

using namespace tvx;

// Times neighbourhood filters on one shared synthetic photo, which is built on first use and then
// kept for the life of the program. The initialiser of a static constant registers the benchmarks,
// first the library's and then, if compiled in, the OpenCV peers. Convolutions read the shared
// photo and write elsewhere, while the filters that work in place each own a copy and restore it
// before every iteration. The OpenCV bodies read the same pixels through a Mat that does not copy
// them. Only times are reported, with no throughput.
constexpr std::int32_t kWidth = 6000, kHeight = 4000;

std::int32_t TVX_STDCALL NoProgress(std::int32_t, std::uint32_t, void*) { return 1; }

// Smooth gradients with a little noise, as a photograph has.
const Page& Photo() {
    static Page* page = nullptr;
    if (page) return *page;
    page = new Page();
    page->SetShape(kRgb24, kWidth, kHeight);
    if (AllocatePixels(*page) != kOk) std::abort();
    std::uint32_t state = 2024u;
    for (std::int32_t y = 0; y < kHeight; ++y) {
        std::uint8_t* p = page->Row(y);
        for (std::int32_t x = 0; x < kWidth; ++x, p += 3) {
            // A linear congruential generator that wraps at 32 bits. Its seed is fixed and its
            // state carries on across rows, so the picture is the same on every run.
            state = state * 1664525u + 1013904223u;
            // The lowest bits of such a generator repeat after very short periods, so they are
            // dropped.
            const std::uint32_t noise = state >> 8;
            p[0] = static_cast<std::uint8_t>(x * 255 / kWidth + (noise & 15));
            p[1] = static_cast<std::uint8_t>(y * 255 / kHeight + ((noise >> 4) & 15));
            // The three channels take separate noise bits: 0 to 3, 4 to 7 and 8 to 12. The
            // gradient here reaches 9998 * 127 / 10000 = 126 and the noise 31, so the largest
            // value is 157.
            p[2] = static_cast<std::uint8_t>(((x + y) * 127 / (kWidth + kHeight)) + ((noise >> 8) & 31));
        }
    }
    return *page;
}

void Register(const std::string& name, const std::function<void(benchmark::State&)>& body) {
    benchmark::RegisterBenchmark(name.c_str(), [body](benchmark::State& state) {
        body(state);
    })->Unit(benchmark::kMillisecond);
}

// A square matrix of size * size weights, stored row by row, whose weighted sum is divided by
// divisor. In each entry below the weights add up to the divisor, for example 11 - 4 * 2 = 3 for
// sharpen3, so flat areas keep their brightness.
struct Matrix {
    const char* name;
    std::int32_t size;
    std::vector<std::int32_t> weights;
    std::int32_t divisor;
};
const Matrix kMatrices[] = {
    {"box3", 3, {1, 1, 1, 1, 1, 1, 1, 1, 1}, 9},
    {"gauss3", 3, {1, 2, 1, 2, 4, 2, 1, 2, 1}, 16},
    {"sharpen3", 3, {0, -2, 0, -2, 11, -2, 0, -2, 0}, 3},
    {"gauss5", 5, {1, 4, 6, 4, 1, 4, 16, 24, 16, 4, 6, 24, 36, 24, 6, 4, 16, 24, 16, 4, 1, 4, 6, 4, 1}, 256},
};

// A copy of the photo that each run filters in place; restored outside the
// timing.
struct InPlace {
    Page page;
    InPlace() {
        if (DuplicatePage(Photo(), page, &NoProgress, nullptr) != kOk) std::abort();
    }
    // Without this each iteration would filter the output of the one before, and the input would
    // drift away from the photo. The copy has the photo's shape, so one memcpy of imageSize bytes
    // covers it.
    void Restore(benchmark::State& state) {
        state.PauseTiming();
        std::memcpy(page.bits, Photo().bits, static_cast<std::size_t>(page.imageSize));
        state.ResumeTiming();
    }
};

void RegisterLibrary() {
    Register("memcpy", [](benchmark::State& state) {
        const Page& photo = Photo();
        std::vector<std::uint8_t> target(static_cast<std::size_t>(photo.imageSize));
        for (auto _ : state) {
            std::memcpy(target.data(), photo.bits, target.size());
            benchmark::DoNotOptimize(target.data());
            benchmark::ClobberMemory();
        }
    });
    for (const Matrix& m : kMatrices) {
        // Capturing m by reference is sound because it refers to an element of kMatrices, which
        // lasts as long as the program, and not to a loop variable.
        Register(std::string("convolve_") + m.name + "/tvx", [&m](benchmark::State& state) {
            Page result;
            for (auto _ : state) {
                if (ConvolvePage(Photo(), result, m.size, m.weights.data(), m.divisor, 0, &NoProgress, nullptr))
                    state.SkipWithError("convolution failed");
                benchmark::DoNotOptimize(result.bits);
            }
        });
    }
    // A radius r covers a window of 2r + 1 pixels, so 1, 2 and 5 pair with the sizes 3, 5 and 11
    // given to cv::medianBlur.
    for (std::int32_t radius : {1, 2, 5}) {
        Register("order_stat_r" + std::to_string(radius) + "/tvx", [radius](benchmark::State& state) {
            InPlace work;
            for (auto _ : state) {
                work.Restore(state);
                OrderStatFilter(work.page.bits, kWidth, kHeight, work.page.stride, radius, 0, &NoProgress, nullptr);
                benchmark::DoNotOptimize(work.page.bits);
            }
        });
    }
    // Both cell sizes divide 6000 and 4000 exactly, so no partial cells arise at the edges.
    for (std::int32_t cell : {2, 8}) {
        const std::string size = std::to_string(cell) + "x" + std::to_string(cell);
        Register("mosaic_average_" + size + "/tvx", [cell](benchmark::State& state) {
            InPlace work;
            for (auto _ : state) {
                work.Restore(state);
                MosaicAverage24(work.page.bits, kWidth, kHeight, work.page.stride, cell, cell, &NoProgress, nullptr);
                benchmark::DoNotOptimize(work.page.bits);
            }
        });
        Register("mosaic_sample_" + size + "/tvx", [cell](benchmark::State& state) {
            InPlace work;
            for (auto _ : state) {
                work.Restore(state);
                MosaicSample24(work.page.bits, kWidth, kHeight, work.page.stride, cell, cell, &NoProgress, nullptr);
                benchmark::DoNotOptimize(work.page.bits);
            }
        });
    }
}

#ifdef TVX_HAVE_OPENCV_IMGPROC
cv::Mat PhotoMat() {
    const Page& photo = Photo();
    // The Mat borrows the page's pixels and does not free them. The stride is passed so that any
    // padding at the end of a row is stepped over.
    return cv::Mat(kHeight, kWidth, CV_8UC3, photo.bits, static_cast<std::size_t>(photo.stride));
}

void RegisterOpenCv() {
    // Set once at registration; the setting is global to OpenCV and so still holds when the bodies
    // run.
    cv::setNumThreads(1);
    // Builds a body that runs the operation from the photo into a Mat allocated before the timing.
    // Its size and type already fit, so OpenCV can write into it without allocating again.
    auto into = [](std::function<void(const cv::Mat&, cv::Mat&)> operation) {
        return [operation](benchmark::State& state) {
            const cv::Mat source = PhotoMat();
            cv::Mat result(kHeight, kWidth, CV_8UC3);
            for (auto _ : state) {
                operation(source, result);
                benchmark::DoNotOptimize(result.data);
            }
        };
    };
    Register("convolve_box3/cv_blur", into([](const cv::Mat& s, cv::Mat& d) {
                 cv::blur(s, d, cv::Size(3, 3), cv::Point(-1, -1), cv::BORDER_REPLICATE);
             }));
    Register("convolve_gauss3/cv_GaussianBlur", into([](const cv::Mat& s, cv::Mat& d) {
                 // With a sigma of 0 OpenCV derives it from the size; for 3 that gives the weights
                 // 1, 2, 1 over 4 in each direction, the same filter as gauss3.
                 cv::GaussianBlur(s, d, cv::Size(3, 3), 0, 0, cv::BORDER_REPLICATE);
             }));
    for (const Matrix& m : kMatrices) {
        if (std::string(m.name) == "sharpen3") continue;
        // A new Mat for each matrix matters: the lambda's copy shares these coefficients, so
        // reusing one Mat would change the kernels already registered.
        cv::Mat kernel(m.size, m.size, CV_32F);
        // Spreads the flat list over rows and columns and divides in advance. In gauss5, i = 7
        // goes to row 1, column 2, as 24 / 256 = 0.09375.
        for (std::int32_t i = 0; i < m.size * m.size; ++i)
            kernel.at<float>(i / m.size, i % m.size) =
                static_cast<float>(m.weights[static_cast<std::size_t>(i)]) / m.divisor;
        Register(std::string("convolve_") + m.name + "/cv_filter2D", into([kernel](const cv::Mat& s, cv::Mat& d) {
                     cv::filter2D(s, d, -1, kernel, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
                 }));
    }
    for (int size : {3, 5, 11})
        Register("median_" + std::to_string(size) + "/cv_medianBlur",
                 into([size](const cv::Mat& s, cv::Mat& d) { cv::medianBlur(s, d, size); }));
    for (int cell : {2, 8}) {
        const std::string size = std::to_string(cell) + "x" + std::to_string(cell);
        const cv::Size grid(kWidth / cell, kHeight / cell);
        Register("mosaic_average_" + size + "/cv_resize_area_nearest", into([grid](const cv::Mat& s, cv::Mat& d) {
                     // Created anew in each call, so the allocation of the small picture is part
                     // of the time. For 8 x 8 cells it is 750 x 500: each pixel holds the mean of
                     // 64, and the second resize repeats it over its cell.
                     cv::Mat small;
                     cv::resize(s, small, grid, 0, 0, cv::INTER_AREA);
                     cv::resize(small, d, d.size(), 0, 0, cv::INTER_NEAREST);
                 }));
        Register("mosaic_sample_" + size + "/cv_resize_nearest_nearest", into([grid](const cv::Mat& s, cv::Mat& d) {
                     cv::Mat small;
                     cv::resize(s, small, grid, 0, 0, cv::INTER_NEAREST);
                     cv::resize(small, d, d.size(), 0, 0, cv::INTER_NEAREST);
                 }));
    }
}
#endif

// Must stay below kMatrices: registration reads that array during static initialisation, which
// runs in order of definition within a source file.
const bool kRegistered = [] {
    RegisterLibrary();
#ifdef TVX_HAVE_OPENCV_IMGPROC
    RegisterOpenCv();
#endif
    return true;
}();

}  // namespace
