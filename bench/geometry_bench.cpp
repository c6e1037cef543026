// Quarter turns, half turns, flips and crops of a 6000 x 4000 page, side by
// side with FreeImage and OpenCV (one thread) and with a plain copy of the
// page's bytes. Names read operation/format/implementation.
//
// The library's copying kernels (quarter turn, crop) allocate their result
// page on every call, as the library does; "fresh_copy" is the same kind of
// baseline (a new page, then its bytes copied), "memcpy" copies into a
// buffer that is already mapped. The half turn is the library's in-place one
// (TVX_Rotate with turn 1); FreeImage and OpenCV make a new picture.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "geometry/geometry_kernels.h"
#include "model/page.h"

#ifdef TVX_HAVE_FREEIMAGE
#include <FreeImage.h>
#endif
#ifdef TVX_HAVE_OPENCV
#include <opencv2/core.hpp>
#endif

namespace {

// Times page geometry operations by registering benchmarks from the constructor of a static
// object, so the list is complete before main starts. For each of three pixel formats it calls one
// registration function for the library and one for each peer library compiled in. A registered
// body runs later: it builds its own source picture from a fixed byte pattern, times only the
// operation, and then reports throughput. Since bodies outlive the functions that register them,
// they hold the format and the operation by value. Throughput is counted on the bytes of the
// source picture, even where the result is smaller.
constexpr std::int32_t kWidth = 6000;
constexpr std::int32_t kHeight = 4000;
// The large crop keeps all but a 100-pixel border (x = 100 is not a whole
// byte of a Mono1 row).
constexpr std::int32_t kCropX = 100, kCropY = 100, kCropWidth = kWidth - 200, kCropHeight = kHeight - 200;

// Ignores its arguments and returns 1, so the progress reporting costs a kernel no more than the
// call itself. The calling convention is part of what the kernels expect of the pointer they are
// given.
std::int32_t TVX_STDCALL NoProgress(std::int32_t, std::uint32_t, void*) { return 1; }

struct Format {
    const char* name;
    std::int32_t format;
    // Used only to allocate the FreeImage picture; the library's pages take their shape from
    // format.
    int bitsPerPixel;
};
const Format kFormats[] = {{"gray8", tvx::kGray8, 8}, {"rgb24", tvx::kRgb24, 24}, {"mono1", tvx::kMono1, 1}};

// Takes bits 13 to 20 of the product, so the bytes look irregular yet are the same on each run:
// index 0 gives 0, 1 gives 187 and 2 gives 119. A wrap of size_t would not matter, because those
// bits do not depend on the higher ones.
std::uint8_t PatternByte(std::size_t i) { return static_cast<std::uint8_t>((i * 2654435761u) >> 13); }

// Shape comes first, because the allocation and imageSize depend on it. A failed allocation ends
// the program, so the bodies can use page.bits without a check.
void MakePage(tvx::Page& page, const Format& f) {
    page.SetShape(f.format, kWidth, kHeight);
    if (tvx::AllocatePixels(page) != tvx::kOk) std::abort();
    for (std::int32_t i = 0; i < page.imageSize; ++i) page.bits[i] = PatternByte(static_cast<std::size_t>(i));
    if (f.format == tvx::kGray8) tvx::FillGreyRamp(page.colours);
    // The count of colours in use goes with the format: 2 for Mono1, 256 for Gray8 and 0 for
    // Rgb24, which has no colour table.
    page.header.clrUsed = f.format == tvx::kMono1 ? 2 : f.format == tvx::kGray8 ? 256 : 0;
}

void Register(const std::string& name, const std::function<void(benchmark::State&)>& body) {
    // The function is copied into the lambda because body refers to a temporary that is gone by
    // the time the benchmark runs.
    benchmark::RegisterBenchmark(name.c_str(), [body](benchmark::State& state) { body(state); })
        ->Unit(benchmark::kMillisecond);
}

void RegisterLibrary(const Format& f) {
    const std::string format = f.name;
    Register("memcpy/" + format, [f](benchmark::State& state) {
        tvx::Page page;
        MakePage(page, f);
        // The vector zeroes its bytes here, before the timed loop, so the first copy does not pay
        // for mapping the memory.
        std::vector<std::uint8_t> target(static_cast<std::size_t>(page.imageSize));
        for (auto _ : state) {
            std::memcpy(target.data(), page.bits, target.size());
            benchmark::DoNotOptimize(target.data());
            // Makes the compiler treat the copied bytes as read, so it cannot drop a copy that the
            // next iteration overwrites.
            benchmark::ClobberMemory();
        }
        state.SetBytesProcessed(state.iterations() * page.imageSize);
    });
    Register("fresh_copy/" + format, [f](benchmark::State& state) {
        // copy is declared outside the loop, so from the second iteration on DuplicatePage
        // receives a page that still holds the previous result.
        tvx::Page page, copy;
        MakePage(page, f);
        for (auto _ : state) {
            tvx::DuplicatePage(page, copy, &NoProgress, nullptr);
            benchmark::DoNotOptimize(copy.bits);
        }
        state.SetBytesProcessed(state.iterations() * page.imageSize);
    });
    Register("quarter_turn/" + format + "/tvx", [f](benchmark::State& state) {
        tvx::Page page, turned;
        MakePage(page, f);
        for (auto _ : state) {
            // The table is indexed by format and direction together. A result other than zero
            // counts as a failure and marks the benchmark as skipped with an error instead of
            // giving a misleading time.
            if (tvx::QuarterTurnKernels[tvx::QuarterTurnIndex(f.format, tvx::kTurnAnticlockwise)](page, turned,
                                                                                                  &NoProgress, nullptr))
                state.SkipWithError("quarter turn failed");
            benchmark::DoNotOptimize(turned.bits);
        }
        state.SetBytesProcessed(state.iterations() * page.imageSize);
    });
    Register("half_turn/" + format + "/tvx", [f](benchmark::State& state) {
        tvx::Page page;
        MakePage(page, f);
        for (auto _ : state) {
            // Works on the page in place with no restore between iterations: two half turns bring
            // the first picture back, so the input alternates between two states.
            tvx::HalfTurnKernels[tvx::HalfTurnIndex(f.format)](page, &NoProgress, nullptr);
            benchmark::DoNotOptimize(page.bits);
        }
        state.SetBytesProcessed(state.iterations() * page.imageSize);
    });
    // Both flips share one body; kind picks the kernel and the name, and is captured by value
    // because the loop variable is gone when the body runs.
    for (std::int32_t kind : {tvx::kFlipMirror, tvx::kFlipUpsideDown}) {
        Register(std::string(kind == tvx::kFlipMirror ? "mirror/" : "upside_down/") + format + "/tvx",
                 [f, kind](benchmark::State& state) {
                     tvx::Page page;
                     MakePage(page, f);
                     for (auto _ : state) {
                         tvx::FlipKernels[tvx::FlipIndex(f.format, kind)](page, &NoProgress, nullptr);
                         benchmark::DoNotOptimize(page.bits);
                     }
                     state.SetBytesProcessed(state.iterations() * page.imageSize);
                 });
    }
    Register("crop/" + format + "/tvx", [f](benchmark::State& state) {
        tvx::Page page, cut;
        MakePage(page, f);
        for (auto _ : state) {
            // The rectangle is x, y, width and height: 100, 100, 5800 and 3800. The throughput
            // below still counts the whole page, so crop figures compare with one another rather
            // than with the other operations.
            tvx::CropKernels[tvx::CropIndex(f.format)](page, cut, {kCropX, kCropY, kCropWidth, kCropHeight},
                                                       &NoProgress, nullptr);
            benchmark::DoNotOptimize(cut.bits);
        }
        state.SetBytesProcessed(state.iterations() * page.imageSize);
    });
}

#ifdef TVX_HAVE_FREEIMAGE
FIBITMAP* MakeDib(const Format& f) {
    FIBITMAP* dib = FreeImage_Allocate(kWidth, kHeight, f.bitsPerPixel);
    if (!dib) std::abort();
    // The pitch includes any padding at the end of a row, so the pattern covers the whole pixel
    // buffer.
    const std::size_t size = static_cast<std::size_t>(FreeImage_GetPitch(dib)) * kHeight;
    BYTE* bits = FreeImage_GetBits(dib);
    for (std::size_t i = 0; i < size; ++i) bits[i] = PatternByte(i);
    return dib;
}

void RegisterFreeImage(const Format& f) {
    const std::string format = f.name;
    // Builds a benchmark body around an operation that returns a new picture. The parameter is a
    // plain function pointer, so the lambdas passed in must not capture anything.
    auto copying = [f](FIBITMAP* (*operation)(FIBITMAP*)) {
        return [f, operation](benchmark::State& state) {
            FIBITMAP* dib = MakeDib(f);
            for (auto _ : state) {
                FIBITMAP* result = operation(dib);
                benchmark::DoNotOptimize(result);
                // Releasing the result belongs to the timed work; without it each iteration would
                // leave another whole picture allocated.
                FreeImage_Unload(result);
            }
            state.SetBytesProcessed(state.iterations() * FreeImage_GetPitch(dib) * kHeight);
            FreeImage_Unload(dib);
        };
    };
    // The counterpart for operations that change the picture itself and return only a success
    // flag, so there is no result to release.
    auto inPlace = [f](BOOL (*operation)(FIBITMAP*)) {
        return [f, operation](benchmark::State& state) {
            FIBITMAP* dib = MakeDib(f);
            for (auto _ : state) benchmark::DoNotOptimize(operation(dib));
            state.SetBytesProcessed(state.iterations() * FreeImage_GetPitch(dib) * kHeight);
            FreeImage_Unload(dib);
        };
    };
    // FreeImage counts angles anticlockwise, so 90 matches the direction of the library's kernel
    // above.
    Register("quarter_turn/" + format + "/freeimage", copying([](FIBITMAP* d) { return FreeImage_Rotate(d, 90); }));
    Register("half_turn/" + format + "/freeimage", copying([](FIBITMAP* d) { return FreeImage_Rotate(d, 180); }));
    Register("mirror/" + format + "/freeimage", inPlace([](FIBITMAP* d) { return FreeImage_FlipHorizontal(d); }));
    Register("upside_down/" + format + "/freeimage", inPlace([](FIBITMAP* d) { return FreeImage_FlipVertical(d); }));
    // FreeImage_Copy takes left, top, right and bottom, not a size, so the corner is 100 + 5800 =
    // 5900 by 100 + 3800 = 3900.
    Register("crop/" + format + "/freeimage", copying([](FIBITMAP* d) {
                 return FreeImage_Copy(d, kCropX, kCropY, kCropX + kCropWidth, kCropY + kCropHeight);
             }));
}
#endif

#ifdef TVX_HAVE_OPENCV
// Turns and crops make a new Mat per call, as the library and FreeImage make
// a new page; "opencv_reused" turns into the same Mat every time. Flips work
// in place, as the library's do.
void RegisterOpenCv(const Format& f) {
    if (f.format == tvx::kMono1) return;  // OpenCV has no 1-bit pixels
    const std::string format = f.name;
    const int type = f.format == tvx::kRgb24 ? CV_8UC3 : CV_8UC1;
    // Builds a benchmark body around an operation on a source and a result. freshResult decides
    // whether the result Mat is new in each iteration, which puts its allocation and release in
    // the timing, or is kept, so that only the first call has to allocate.
    auto run = [type](bool freshResult, const std::function<void(cv::Mat&, cv::Mat&)>& operation) {
        return [type, freshResult, operation](benchmark::State& state) {
            cv::setNumThreads(1);
            cv::Mat source(kHeight, kWidth, type), kept;
            // A single index can run over all the bytes because a newly created Mat has no gaps
            // between its rows.
            for (std::size_t i = 0; i < source.total() * source.elemSize(); ++i) source.data[i] = PatternByte(i);
            for (auto _ : state) {
                cv::Mat fresh;
                cv::Mat& result = freshResult ? fresh : kept;
                operation(source, result);
                benchmark::DoNotOptimize(result.data);
            }
            const auto bytes = static_cast<std::int64_t>(source.total() * source.elemSize());
            state.SetBytesProcessed(state.iterations() * bytes);
        };
    };
    Register("quarter_turn/" + format + "/opencv",
             run(true, [](cv::Mat& s, cv::Mat& d) { cv::rotate(s, d, cv::ROTATE_90_COUNTERCLOCKWISE); }));
    Register("quarter_turn/" + format + "/opencv_reused",
             run(false, [](cv::Mat& s, cv::Mat& d) { cv::rotate(s, d, cv::ROTATE_90_COUNTERCLOCKWISE); }));
    Register("half_turn/" + format + "/opencv",
             run(true, [](cv::Mat& s, cv::Mat& d) { cv::rotate(s, d, cv::ROTATE_180); }));
    // The flip reads and writes the source, so the second parameter is unused and no result is
    // allocated. Code 1 mirrors left to right; code 0 below turns the picture upside down.
    Register("mirror/" + format + "/opencv", run(false, [](cv::Mat& s, cv::Mat&) { cv::flip(s, s, 1); }));
    Register("upside_down/" + format + "/opencv", run(false, [](cv::Mat& s, cv::Mat&) { cv::flip(s, s, 0); }));
    Register("crop/" + format + "/opencv", run(true, [](cv::Mat& s, cv::Mat& d) {
                 // Taking a region only makes a header that shares the source's pixels; copyTo
                 // does the copying that is to be measured.
                 s(cv::Rect(kCropX, kCropY, kCropWidth, kCropHeight)).copyTo(d);
             }));
}
#endif

// Registered in format order so that one run lists each format's figures
// together.
struct Registrar {
    Registrar() {
        for (const Format& f : kFormats) {
            RegisterLibrary(f);
#ifdef TVX_HAVE_FREEIMAGE
            RegisterFreeImage(f);
#endif
#ifdef TVX_HAVE_OPENCV
            RegisterOpenCv(f);
#endif
        }
    }
} registrar;

}  // namespace
