// Tone adjustments of a 6000 x 4000 Rgb24 page, side by side with OpenCV
// (one thread) and FreeImage, and with a memcpy of the page's bytes. Names
// read tone/operation/implementation.
//
// The library's filters run through the library object on an image of one
// page, in place, as a host calls them (the debug dump is off on Linux
// unless TVX_DEBUG_OUTPUT is set). cv::LUT (a three-channel table) and
// convertTo write into a second Mat made beforehand; FreeImage adjusts its
// bitmap in place. "kernel" is ApplyTonesRgb24 alone, with the lookup the
// processor allows (AVX-512 byte permutes here when present) and with the
// portable one (word tables, what an SSE2-only processor runs);
// "tvx_portable" is a filter call with the portable lookup.
// Automatic contrast gets a fresh copy of the source before every call
// (outside the timing), since a stretched page has nothing left to stretch.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "filters/tone/tone_kernels.h"
#include "frame/cpu_features.h"
#include "frame/image_library.h"
#include "model/image.h"
#include "model/page.h"

#ifdef TVX_HAVE_FREEIMAGE
#include <FreeImage.h>
#endif
#ifdef TVX_HAVE_OPENCV
#include <opencv2/core.hpp>
#endif

namespace {

using namespace tvx;

constexpr std::int32_t kWidth = 6000, kHeight = 4000;

std::int32_t TVX_STDCALL NoProgress(std::int32_t, std::uint32_t, void*) { return 1; }

// Smooth gradients with a little noise, as a photograph has; no channel
// reaches 0 or 255, so automatic contrast has work to do.
void FillPhoto(Page& page) {
    std::uint32_t state = 2024u;
    for (std::int32_t y = 0; y < kHeight; ++y) {
        std::uint8_t* p = page.Row(y);
        for (std::int32_t x = 0; x < kWidth; ++x, p += 3) {
            state = state * 1664525u + 1013904223u;
            const std::uint32_t noise = state >> 8;
            p[0] = static_cast<std::uint8_t>(20 + x * 200 / kWidth + (noise & 7));
            p[1] = static_cast<std::uint8_t>(30 + y * 180 / kHeight + ((noise >> 3) & 7));
            p[2] = static_cast<std::uint8_t>(10 + (x + y) * 120 / (kWidth + kHeight) + ((noise >> 6) & 15));
        }
    }
}

const Page& Source() {
    static Page* page = nullptr;
    if (!page) {
        page = new Page();
        page->SetShape(kRgb24, kWidth, kHeight);
        if (AllocatePixels(*page) != kOk) std::abort();
        FillPhoto(*page);
    }
    return *page;
}

// An image of the library holding one copy of the source page.
class BenchImage {
public:
    BenchImage() : handle_(Library().CreateEmptyImage()) {
        auto* page = new Page();
        if (DuplicatePage(Source(), *page, &NoProgress, nullptr) != kOk) std::abort();
        if (HandleToImage(handle_)->InsertPage(0, page) != kOk) std::abort();
    }
    ~BenchImage() { Library().RemoveImage(handle_); }
    BenchImage(const BenchImage&) = delete;
    BenchImage& operator=(const BenchImage&) = delete;
    ImageHandle handle() const { return handle_; }
    Page& page() const { return *HandleToImage(handle_)->PageAt(0); }

private:
    ImageHandle handle_;
};

void Register(const std::string& name, const std::function<void(benchmark::State&)>& body) {
    benchmark::RegisterBenchmark(name.c_str(), [body](benchmark::State& state) {
        body(state);
        state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(Source().imageSize));
    })->Unit(benchmark::kMillisecond);
}

// A filter call on the library's image, in place; "tvx_portable" with the
// lookup of processors without AVX-512 byte permutes.
void RegisterFilter(const std::string& name, const std::function<ResultCode(ImageHandle, int iteration)>& call) {
    for (bool portable : {false, true}) {
        if (portable && !CpuHasAvx512ByteShuffles()) continue;
        Register("tone/" + name + (portable ? "/tvx_portable" : "/tvx"), [call, portable](benchmark::State& state) {
            BenchImage image;
            UseAvx512Lookup(!portable && CpuHasAvx512ByteShuffles());
            int iteration = 0;
            for (auto _ : state) {
                if (call(image.handle(), iteration++) != kOk) state.SkipWithError("the filter failed");
                benchmark::ClobberMemory();
            }
            UseAvx512Lookup(CpuHasAvx512ByteShuffles());
        });
    }
}

// Alternating signs keep the page from running into 0 or 255.
int Alternate(int iteration, int amount) { return iteration % 2 ? -amount : amount; }

void RegisterLibrary() {
    Register("tone/copy/memcpy", [](benchmark::State& state) {
        const Page& page = Source();
        std::vector<std::uint8_t> target(static_cast<std::size_t>(page.imageSize));
        for (auto _ : state) {
            std::memcpy(target.data(), page.bits, target.size());
            benchmark::DoNotOptimize(target.data());
            benchmark::ClobberMemory();
        }
    });
    RegisterFilter("brightness",
                   [](ImageHandle h, int i) { return Library().Filter_Brightness(h, 0, Alternate(i, 20)); });
    RegisterFilter("balance", [](ImageHandle h, int i) {
        return Library().Filter_ColorBalance(h, 0, Alternate(i, 10), Alternate(i, -5), Alternate(i, 15));
    });
    RegisterFilter("contrast",
                   [](ImageHandle h, int i) { return Library().Filter_Contrast(h, 0, Alternate(i, 30), 30, 30); });
    RegisterFilter("gamma", [](ImageHandle h, int i) {
        const double g = i % 2 ? 1 / 1.5 : 1.5;
        return Library().Filter_GammaCorrection(h, 0, g, g, g);
    });
    for (bool portable : {false, true}) {
        if (portable && !CpuHasAvx512ByteShuffles()) continue;
        Register(portable ? "tone/autocontrast/tvx_portable" : "tone/autocontrast/tvx",
                 [portable](benchmark::State& state) {
                     BenchImage image;
                     UseAvx512Lookup(!portable && CpuHasAvx512ByteShuffles());
                     for (auto _ : state) {
                         state.PauseTiming();
                         std::memcpy(image.page().bits, Source().bits, static_cast<std::size_t>(Source().imageSize));
                         state.ResumeTiming();
                         if (Library().Filter_AutoContrast(image.handle(), 0) != kOk)
                             state.SkipWithError("the filter failed");
                         benchmark::ClobberMemory();
                     }
                     UseAvx512Lookup(CpuHasAvx512ByteShuffles());
                 });
    }
    Register("tone/scan/tvx_kernel", [](benchmark::State& state) {
        BenchImage image;
        for (auto _ : state) {
            ColourRanges ranges;
            ScanRangesRgb24(image.page(), ranges, &NoProgress, nullptr);
            benchmark::DoNotOptimize(ranges);
        }
    });
    for (bool wide : {true, false}) {
        if (wide && !CpuHasAvx512ByteShuffles()) continue;
        Register(wide ? "tone/lookup/tvx_kernel_avx512" : "tone/lookup/tvx_kernel_portable",
                 [wide](benchmark::State& state) {
                     BenchImage image;
                     ChannelTables tables;
                     OffsetTable(tables.red, 3);
                     OffsetTable(tables.green, -3);
                     ContrastTable(tables.blue, 10);
                     UseAvx512Lookup(wide);
                     for (auto _ : state) {
                         ApplyTonesRgb24(image.page(), tables, &NoProgress, nullptr);
                         benchmark::ClobberMemory();
                     }
                     UseAvx512Lookup(CpuHasAvx512ByteShuffles());
                 });
    }
}

#ifdef TVX_HAVE_OPENCV
cv::Mat SourceMat() {
    return cv::Mat(kHeight, kWidth, CV_8UC3, Source().bits, static_cast<std::size_t>(Source().stride));
}

void RegisterOpenCv() {
    Register("tone/lookup/cv_LUT", [](benchmark::State& state) {
        cv::setNumThreads(1);
        const cv::Mat source = SourceMat();
        cv::Mat target(kHeight, kWidth, CV_8UC3);
        cv::Mat lut(1, 256, CV_8UC3);
        for (int i = 0; i < 256; ++i)
            lut.at<cv::Vec3b>(i) =
                cv::Vec3b(static_cast<uchar>(255 - i), static_cast<uchar>(i / 2), static_cast<uchar>(i * 7));
        for (auto _ : state) {
            cv::LUT(source, lut, target);
            benchmark::ClobberMemory();
        }
    });
    Register("tone/brightness/cv_convertTo", [](benchmark::State& state) {
        cv::setNumThreads(1);
        const cv::Mat source = SourceMat();
        cv::Mat target(kHeight, kWidth, CV_8UC3);
        for (auto _ : state) {
            source.convertTo(target, -1, 1.0, 20.0);
            benchmark::ClobberMemory();
        }
    });
    Register("tone/contrast/cv_convertTo", [](benchmark::State& state) {
        cv::setNumThreads(1);
        const cv::Mat source = SourceMat();
        cv::Mat target(kHeight, kWidth, CV_8UC3);
        for (auto _ : state) {
            source.convertTo(target, -1, 1.3, -38.0);
            benchmark::ClobberMemory();
        }
    });
}
#endif

#ifdef TVX_HAVE_FREEIMAGE
// FreeImage's own bitmap of the source's pixels (bottom-up rows, which the
// adjustments do not care about).
class FreeImageBitmap {
public:
    FreeImageBitmap() : dib_(FreeImage_Allocate(kWidth, kHeight, 24)) {
        if (!dib_) std::abort();
        for (std::int32_t y = 0; y < kHeight; ++y)
            std::memcpy(FreeImage_GetScanLine(dib_, y), Source().Row(y), 3 * static_cast<std::size_t>(kWidth));
    }
    ~FreeImageBitmap() { FreeImage_Unload(dib_); }
    FreeImageBitmap(const FreeImageBitmap&) = delete;
    FreeImageBitmap& operator=(const FreeImageBitmap&) = delete;
    FIBITMAP* get() const { return dib_; }

private:
    FIBITMAP* dib_;
};

void RegisterFreeImage(const std::string& name, const std::function<BOOL(FIBITMAP*, int iteration)>& call) {
    Register("tone/" + name, [call](benchmark::State& state) {
        FreeImageBitmap bitmap;
        int iteration = 0;
        for (auto _ : state) {
            if (!call(bitmap.get(), iteration++)) state.SkipWithError("FreeImage failed");
            benchmark::ClobberMemory();
        }
    });
}

void RegisterFreeImagePeers() {
    RegisterFreeImage("brightness/FreeImage_AdjustBrightness",
                      [](FIBITMAP* dib, int i) { return FreeImage_AdjustBrightness(dib, Alternate(i, 8)); });
    RegisterFreeImage("contrast/FreeImage_AdjustContrast",
                      [](FIBITMAP* dib, int i) { return FreeImage_AdjustContrast(dib, Alternate(i, 12)); });
    RegisterFreeImage("gamma/FreeImage_AdjustGamma",
                      [](FIBITMAP* dib, int i) { return FreeImage_AdjustGamma(dib, i % 2 ? 1 / 1.5 : 1.5); });
    RegisterFreeImage("lookup/FreeImage_AdjustCurve", [](FIBITMAP* dib, int i) {
        BYTE lut[256];
        for (int v = 0; v < 256; ++v) {
            const int shifted = v + Alternate(i, 10);
            lut[v] = static_cast<BYTE>(shifted < 0 ? 0 : shifted > 255 ? 255 : shifted);
        }
        return FreeImage_AdjustCurve(dib, lut, FICC_RGB);
    });
}
#endif

const int kRegistered = [] {
    RegisterLibrary();
#ifdef TVX_HAVE_OPENCV
    RegisterOpenCv();
#endif
#ifdef TVX_HAVE_FREEIMAGE
    RegisterFreeImagePeers();
#endif
    return 0;
}();

}  // namespace
