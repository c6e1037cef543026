// Colour reduction of a 6000 x 4000 photograph-like page (gradients, noise
// and hard edges) to 256, 16 and 2 colours, with and without error
// diffusion, side by side with FreeImage's Wu and NeuQuant quantisers and,
// for 2 colours, FreeImage_Threshold and FreeImage_Dither (Floyd-Steinberg).
// Each figure comes with the PSNR of the result against the source (counter
// PSNR_dB, over the three channels). Names read reduce/colours/implementation.
//
// The library's figures are ReducePageColors on an Rgb24 page, as
// TVX_ReduceColors runs it for such a page, the new page's pixels included;
// FreeImage makes a new picture the same way.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "colour/reduce/reduce_page_colors.h"
#include "model/page.h"

#ifdef TVX_HAVE_FREEIMAGE
#include <FreeImage.h>
#endif

namespace {

// Measures colour reduction for speed and for closeness to the source. PhotoPage() builds one
// synthetic page that serves as input and as reference for the PSNR, and PhotoDib() holds the same
// pixels for FreeImage. The benchmarks are registered at run time by the constructor of a static
// object, because their names are put together from the parameters. Each one keeps its last result
// past the timed loop and computes the PSNR from it there, so the quality measurement does not
// count as reduction time.
constexpr std::int32_t kWidth = 6000;
constexpr std::int32_t kHeight = 4000;

std::int32_t TVX_STDCALL NoProgress(std::int32_t, std::uint32_t, void*) { return 1; }

std::uint8_t Clamp(int v) { return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// Smooth gradients in all three channels, a grid of regions whose colours
// are turned around (hard edges), a few discs, and noise of +-12 per channel.
const tvx::Page& PhotoPage() {
    // Built on the first call and kept for the life of the process, so the returned reference
    // stays valid for every benchmark.
    static tvx::Page* page = [] {
        auto* p = new tvx::Page();
        p->SetShape(tvx::kRgb24, kWidth, kHeight);
        if (tvx::AllocatePixels(*p) != tvx::kOk) std::abort();
        std::uint32_t state = 12345;
        for (std::int32_t y = 0; y < kHeight; ++y) {
            std::uint8_t* row = p->Row(y);
            for (std::int32_t x = 0; x < kWidth; ++x) {
                int r = 40 + 180 * x / kWidth;
                int g = 30 + 200 * y / kHeight;
                int b = 220 - 160 * (x + y) / (kWidth + kHeight);
                // Cells are 700 x 450 pixels, and those whose column and row numbers add up to 1,
                // 5, 9 and so on are changed. At x = 700, y = 0 the gradients give r 61, g 30, b
                // 209, which become r 46, g 61, b 30.
                if (((x / 700) + (y / 450)) % 4 == 1) {
                    const int t = r;
                    r = 255 - b;
                    b = g;
                    g = t;
                }
                // Offsets from the centre of a 1500 x 1000 tile. One disc of radius 300 fits in
                // each tile, which makes 4 * 4 = 16 on the page.
                const int dx = x % 1500 - 750, dy = y % 1000 - 500;
                if (dx * dx + dy * dy < 300 * 300) {
                    r = r / 2 + 100;
                    g = 255 - g;
                }
                state = state * 1664525u + 1013904223u;
                // Drops the low eight bits, which repeat with short periods in this kind of
                // generator. Three separate groups of five bits then give each channel its own
                // noise, from -12 to 19 after the offsets.
                const int n = static_cast<int>(state >> 8);
                row[3 * x] = Clamp(b + (n & 31) - 16 + 4);
                row[3 * x + 1] = Clamp(g + ((n >> 5) & 31) - 16 + 4);
                row[3 * x + 2] = Clamp(r + ((n >> 10) & 31) - 16 + 4);
            }
        }
        return p;
    }();
    return *page;
}

double Psnr(double squaredErrorSum, double samples) {
    const double mse = squaredErrorSum / samples;
    // Identical pictures would divide by zero, so they are reported as 99 dB. A mean squared error
    // of 65.025 gives 65025 / 65.025 = 1000, hence 30 dB.
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// Expects both pages at kWidth x kHeight, the source with three bytes a pixel, blue first, and the
// reduced page with one byte a pixel whatever its number of colours. Each index is looked up in
// the palette before comparing, so the order of the palette entries does not matter.
double PagePsnr(const tvx::Page& source, const tvx::Page& reduced) {
    double sum = 0;
    for (std::int32_t y = 0; y < kHeight; ++y) {
        const std::uint8_t* s = source.Row(y);
        const std::uint8_t* r = reduced.Row(y);
        for (std::int32_t x = 0; x < kWidth; ++x) {
            const tvx::ColourEntry& e = reduced.colours[r[x]];
            const double db = s[3 * x] - e.blue, dg = s[3 * x + 1] - e.green, dr = s[3 * x + 2] - e.red;
            sum += db * db + dg * dg + dr * dr;
        }
    }
    return Psnr(sum, 3.0 * kWidth * kHeight);
}

void Register(const std::string& name, const std::function<void(benchmark::State&)>& body) {
    // The body is captured by value because the benchmark runs long after Register has returned.
    // CPU time is taken for the whole process, so work on other threads counts, while wall-clock
    // time decides the number of iterations.
    benchmark::RegisterBenchmark(name.c_str(), [body](benchmark::State& state) { body(state); })
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime()
        ->UseRealTime();
}

void RegisterLibrary(std::int32_t colours, bool dither, bool blackAndWhite) {
    // For 2 colours with both flags set the name becomes reduce/2/tvx_bw_dither.
    const std::string name =
        "reduce/" + std::to_string(colours) + "/tvx" + (blackAndWhite ? "_bw" : "") + (dither ? "_dither" : "");
    Register(name, [colours, dither, blackAndWhite](benchmark::State& state) {
        const tvx::Page& source = PhotoPage();
        // Declared outside the loop so that the last result is still there for the two counters;
        // any nonzero return from the reduction counts as failure.
        tvx::Page reduced;
        for (auto _ : state) {
            if (tvx::ReducePageColors(source, reduced, colours, dither, blackAndWhite, 1, &NoProgress, nullptr))
                state.SkipWithError("reduction failed");
            benchmark::DoNotOptimize(reduced.bits);
        }
        state.counters["PSNR_dB"] = PagePsnr(source, reduced);
        state.counters["entries"] = reduced.header.clrUsed;
    });
}

#ifdef TVX_HAVE_FREEIMAGE
// FreeImage keeps rows bottom-up: row y of the page is scan line
// height - 1 - y.
FIBITMAP* PhotoDib() {
    // One bitmap is shared by all FreeImage benchmarks, so an operation passed to
    // RegisterFreeImage must return a new bitmap and leave this one unchanged.
    static FIBITMAP* dib = [] {
        FIBITMAP* d = FreeImage_Allocate(kWidth, kHeight, 24);
        if (!d) std::abort();
        const tvx::Page& page = PhotoPage();
        for (std::int32_t y = 0; y < kHeight; ++y)
            std::memcpy(FreeImage_GetScanLine(d, kHeight - 1 - y), page.Row(y), 3u * kWidth);
        return d;
    }();
    return dib;
}

double DibPsnr(FIBITMAP* result) {
    const tvx::Page& source = PhotoPage();
    const RGBQUAD* palette = FreeImage_GetPalette(result);
    const unsigned bpp = FreeImage_GetBPP(result);
    double sum = 0;
    for (std::int32_t y = 0; y < kHeight; ++y) {
        const std::uint8_t* s = source.Row(y);
        const BYTE* r = FreeImage_GetScanLine(result, kHeight - 1 - y);
        for (std::int32_t x = 0; x < kWidth; ++x) {
            // Results that are not 8-bit are read as one bit a pixel, highest bit first: x = 10 is
            // in byte 1, shifted right by 5. An operation returning another depth would need its
            // own case here.
            const unsigned index = bpp == 8 ? r[x] : (r[x >> 3] >> (7 - (x & 7))) & 1u;
            const RGBQUAD& e = palette[index];
            const double db = s[3 * x] - e.rgbBlue, dg = s[3 * x + 1] - e.rgbGreen, dr = s[3 * x + 2] - e.rgbRed;
            sum += db * db + dg * dg + dr * dr;
        }
    }
    return Psnr(sum, 3.0 * kWidth * kHeight);
}

void RegisterFreeImage(const std::string& name, const std::function<FIBITMAP*(FIBITMAP*)>& operation) {
    Register(name, [operation](benchmark::State& state) {
        FIBITMAP* source = PhotoDib();
        FIBITMAP* kept = nullptr;
        for (auto _ : state) {
            FIBITMAP* result = operation(source);
            if (!result) {
                state.SkipWithError("FreeImage failed");
                break;
            }
            benchmark::DoNotOptimize(result);
            // Each result replaces the one before, so memory stays bounded and the last one
            // survives for the PSNR. On failure the loop ends with the previous result still held,
            // and it is released below.
            if (kept) FreeImage_Unload(kept);
            kept = result;
        }
        // Still null if the first operation failed, in which case there is nothing to measure or
        // free.
        if (kept) {
            state.counters["PSNR_dB"] = DibPsnr(kept);
            FreeImage_Unload(kept);
        }
    });
}
#endif

// Its one static instance runs the constructor during static initialisation, before main starts
// the benchmarks. That gives eight library benchmarks and, with FreeImage, eight more.
struct Registrar {
    Registrar() {
        for (std::int32_t colours : {256, 16, 2}) {
            RegisterLibrary(colours, false, false);
            RegisterLibrary(colours, true, false);
            // The black-and-white mode is measured only for two colours, as are FreeImage's
            // threshold and dithering, which produce two-level pictures.
            if (colours == 2) {
                RegisterLibrary(colours, false, true);
                RegisterLibrary(colours, true, true);
            }
#ifdef TVX_HAVE_FREEIMAGE
            const std::string prefix = "reduce/" + std::to_string(colours) + "/freeimage_";
            // The colour count is captured by value because the loop variable is gone by the time
            // the benchmark runs.
            RegisterFreeImage(prefix + "wu", [colours](FIBITMAP* d) {
                return FreeImage_ColorQuantizeEx(d, FIQ_WUQUANT, colours, 0, nullptr);
            });
            RegisterFreeImage(prefix + "nn", [colours](FIBITMAP* d) {
                return FreeImage_ColorQuantizeEx(d, FIQ_NNQUANT, colours, 0, nullptr);
            });
            if (colours == 2) {
                RegisterFreeImage(prefix + "threshold", [](FIBITMAP* d) { return FreeImage_Threshold(d, 128); });
                RegisterFreeImage(prefix + "dither_fs", [](FIBITMAP* d) { return FreeImage_Dither(d, FID_FS); });
            }
#endif
        }
    }
} registrar;

}  // namespace
