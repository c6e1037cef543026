// Scaling a 6000 x 4000 page to half and to double its size, by nearest
// pixel and by linear filtering, side by side with FreeImage_Rescale (box and
// bilinear filters) and OpenCV's cv::resize (nearest, linear and area, one
// thread), and with a plain copy of as many bytes as the result holds.
// Names read scale/format/size/implementation.
//
// Every implementation makes a new result per call, as the library makes a
// new page: the library's kernels allocate it, FreeImage returns a new
// bitmap, and OpenCV resizes into a new Mat. Doubling an Rgb24 page makes a
// 288 MB page; this program is built natively only, so that case never runs
// on the Windows build.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "geometry/scale/scale_kernels.h"
#include "model/page.h"

#ifdef TVX_HAVE_FREEIMAGE
#include <FreeImage.h>
#endif
#ifdef TVX_HAVE_OPENCV_IMGPROC
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

constexpr std::int32_t kWidth = 6000;
constexpr std::int32_t kHeight = 4000;

std::int32_t TVX_STDCALL NoProgress(std::int32_t, std::uint32_t, void*) { return 1; }

struct Format {
    const char* name;
    std::int32_t format;
    int bytesPerPixel;
};
const Format kFormats[] = {{"rgb24", tvx::kRgb24, 3}, {"gray8", tvx::kGray8, 1}};

struct Target {
    const char* name;
    std::int32_t width, height;
};
const Target kTargets[] = {{"half", kWidth / 2, kHeight / 2}, {"double", kWidth * 2, kHeight * 2}};

// A picture with smooth areas and edges, so that every filter has work.
std::uint8_t PatternByte(std::size_t i) { return static_cast<std::uint8_t>((i * 2654435761u) >> 13); }

std::int64_t ResultBytes(const Format& f, const Target& t) {
    return static_cast<std::int64_t>(t.width) * t.height * f.bytesPerPixel;
}

void Register(const std::string& name, const std::function<void(benchmark::State&)>& body) {
    benchmark::RegisterBenchmark(name.c_str(), [body](benchmark::State& state) {
        body(state);
    })->Unit(benchmark::kMillisecond);
}

void RegisterLibrary(const Format& f, const Target& t, const std::string& prefix) {
    Register(prefix + "memcpy", [f, t](benchmark::State& state) {
        std::vector<std::uint8_t> from(static_cast<std::size_t>(ResultBytes(f, t))), to(from.size());
        for (std::size_t i = 0; i < from.size(); ++i) from[i] = PatternByte(i);
        for (auto _ : state) {
            std::memcpy(to.data(), from.data(), to.size());
            benchmark::DoNotOptimize(to.data());
            benchmark::ClobberMemory();
        }
        state.SetBytesProcessed(state.iterations() * ResultBytes(f, t));
    });
    for (std::int32_t method : {tvx::kScaleNearest, tvx::kScaleLinear}) {
        Register(prefix + (method == tvx::kScaleNearest ? "tvx_nearest" : "tvx_linear"),
                 [f, t, method](benchmark::State& state) {
                     tvx::Page page, scaled;
                     page.SetShape(f.format, kWidth, kHeight);
                     if (tvx::AllocatePixels(page) != tvx::kOk) std::abort();
                     for (std::int32_t i = 0; i < page.imageSize; ++i)
                         page.bits[i] = PatternByte(static_cast<std::size_t>(i));
                     if (f.format == tvx::kGray8) tvx::FillGreyRamp(page.colours);
                     for (auto _ : state) {
                         if (tvx::ScaleKernels[tvx::ScaleIndex(f.format, method)](page, scaled, t.width, t.height,
                                                                                  &NoProgress, nullptr))
                             state.SkipWithError("scaling failed");
                         benchmark::DoNotOptimize(scaled.bits);
                         tvx::ClearPage(scaled);  // the library frees the old page after each call
                     }
                     state.SetBytesProcessed(state.iterations() * ResultBytes(f, t));
                 });
    }
}

#ifdef TVX_HAVE_FREEIMAGE
void RegisterFreeImage(const Format& f, const Target& t, const std::string& prefix) {
    const struct {
        const char* name;
        FREE_IMAGE_FILTER filter;
    } filters[] = {{"freeimage_box", FILTER_BOX}, {"freeimage_bilinear", FILTER_BILINEAR}};
    for (const auto& filter : filters) {
        const FREE_IMAGE_FILTER kind = filter.filter;
        Register(prefix + filter.name, [f, t, kind](benchmark::State& state) {
            FIBITMAP* dib = FreeImage_Allocate(kWidth, kHeight, 8 * f.bytesPerPixel);
            if (!dib) std::abort();
            if (f.bytesPerPixel == 1) {
                RGBQUAD* palette = FreeImage_GetPalette(dib);
                for (int i = 0; i < 256; ++i)
                    palette[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
            }
            const std::size_t size = static_cast<std::size_t>(FreeImage_GetPitch(dib)) * kHeight;
            BYTE* bits = FreeImage_GetBits(dib);
            for (std::size_t i = 0; i < size; ++i) bits[i] = PatternByte(i);
            for (auto _ : state) {
                FIBITMAP* result = FreeImage_Rescale(dib, t.width, t.height, kind);
                if (!result) state.SkipWithError("FreeImage_Rescale failed");
                benchmark::DoNotOptimize(result);
                FreeImage_Unload(result);
            }
            state.SetBytesProcessed(state.iterations() * ResultBytes(f, t));
            FreeImage_Unload(dib);
        });
    }
}
#endif

#ifdef TVX_HAVE_OPENCV_IMGPROC
void RegisterOpenCv(const Format& f, const Target& t, const std::string& prefix) {
    const struct {
        const char* name;
        int interpolation;
    } methods[] = {
        {"opencv_nearest", cv::INTER_NEAREST}, {"opencv_linear", cv::INTER_LINEAR}, {"opencv_area", cv::INTER_AREA}};
    for (const auto& m : methods) {
        const int interpolation = m.interpolation;
        Register(prefix + m.name, [f, t, interpolation](benchmark::State& state) {
            cv::setNumThreads(1);
            cv::Mat source(kHeight, kWidth, f.bytesPerPixel == 3 ? CV_8UC3 : CV_8UC1);
            for (std::size_t i = 0; i < source.total() * source.elemSize(); ++i) source.data[i] = PatternByte(i);
            for (auto _ : state) {
                cv::Mat result;
                cv::resize(source, result, cv::Size(t.width, t.height), 0, 0, interpolation);
                benchmark::DoNotOptimize(result.data);
            }
            state.SetBytesProcessed(state.iterations() * ResultBytes(f, t));
        });
    }
}
#endif

struct Registrar {
    Registrar() {
        for (const Format& f : kFormats)
            for (const Target& t : kTargets) {
                const std::string prefix = std::string("scale/") + f.name + "/" + t.name + "/";
                RegisterLibrary(f, t, prefix);
#ifdef TVX_HAVE_FREEIMAGE
                RegisterFreeImage(f, t, prefix);
#endif
#ifdef TVX_HAVE_OPENCV_IMGPROC
                RegisterOpenCv(f, t, prefix);
#endif
            }
    }
} registrar;

}  // namespace
