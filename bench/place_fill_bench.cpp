// Fill, place and tile on 6000 x 4000 pages, side by side with OpenCV and
// FreeImage (one thread) and with a plain memset or memcpy of the same area.
// Names read operation/format/implementation.
//
// - fill: a rectangle 5 pixels in from every edge (not a whole byte of a
//   Mono1 row), through the fill kernel of the page's format, without and
//   with a host progress callback; peers
//   cv::Mat::setTo on the region, FreeImage_FillBackground on a view of it,
//   and a memset of its rows. For Mono1, OpenCV (which has no 1-bit pixels)
//   sets the bytes of the packed rows that hold the run, and FreeImage's
//   view starts at column 8 (it makes 1-bit views from whole bytes only).
// - place: 5990 x 3990 pixels of one page copied onto another at (5, 5);
//   peers cv::Mat::copyTo between the regions, FreeImage_Paste of a picture
//   of that size, and a memcpy of the rows. "mono1_source" places a 1-bit
//   page through TVX_Place's method, which reads it through a 24-bit copy.
// - tile: a 97 x 61 tile repeated over the whole page; peer cv::repeat into
//   a picture of whole tiles (62 x 66 of them, 6014 x 4026 pixels).
// The library writes areas over 8 MiB with streaming stores, past the
// caches; the memset and memcpy baselines are the C library's, row by row.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "compose/fill/fill_kernels.h"
#include "compose/place/place_kernels.h"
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

constexpr std::int32_t kWidth = 6000, kHeight = 4000;
constexpr std::int32_t kBorder = 5, kAreaWidth = kWidth - 2 * kBorder, kAreaHeight = kHeight - 2 * kBorder;
constexpr std::int32_t kTileWidth = 97, kTileHeight = 61;
// A colour of both indices' pattern on a Mono1 page: entry 1, white.
constexpr std::uint32_t kColour = 0x00FFFFFFu;

std::int32_t TVX_STDCALL NoProgress(std::int32_t, std::uint32_t, void*) { return 1; }

std::uint8_t PatternByte(std::size_t i) { return static_cast<std::uint8_t>((i * 2654435761u) >> 13); }

void MakePage(tvx::Page& page, std::int32_t format, std::int32_t width, std::int32_t height) {
    page.SetShape(format, width, height);
    if (tvx::AllocatePixels(page) != tvx::kOk) std::abort();
    for (std::int32_t i = 0; i < page.imageSize; ++i) page.bits[i] = PatternByte(static_cast<std::size_t>(i));
    page.colours[0] = tvx::ColourEntry{0, 0, 0, 0};
    page.colours[1] = tvx::ColourEntry{255, 255, 255, 0};
    page.header.clrUsed = format == tvx::kMono1 ? 2 : 0;
}

void Register(const std::string& name, const std::function<void(benchmark::State&)>& body) {
    benchmark::RegisterBenchmark(name.c_str(), [body](benchmark::State& state) { body(state); })
        ->Unit(benchmark::kMillisecond);
}

std::int64_t AreaBytes(std::int32_t format) {
    return format == tvx::kMono1 ? static_cast<std::int64_t>(kAreaWidth) / 8 * kAreaHeight
                                 : static_cast<std::int64_t>(kAreaWidth) * 3 * kAreaHeight;
}

// ---- The library and the plain baselines ---------------------------------

std::int32_t TVX_STDCALL CountingHost(std::int32_t, std::uint32_t, void* user) {
    ++*static_cast<std::uint32_t*>(user);
    return 1;
}

// The fill kernels as TVX_Fill runs them, through the image's meter: "tvx"
// for a host without a progress callback, "tvx_progress" for one that has
// one (it sees every row).
void RegisterFill(std::int32_t format, const std::string& name) {
    for (bool host : {false, true}) {
        Register("fill/" + name + (host ? "/tvx_progress" : "/tvx"), [format, host](benchmark::State& state) {
            tvx::Page page;
            MakePage(page, format, kWidth, kHeight);
            std::uint32_t calls = 0;
            tvx::ProgressMeter meter(host ? &CountingHost : nullptr, &calls);
            const tvx::FillArguments fill{{kBorder, kBorder, kAreaWidth, kAreaHeight}, tvx::TableColour(kColour)};
            for (auto _ : state) {
                meter.Start(nullptr, 1);
                if (tvx::FillKernels[tvx::FillIndex(format)](page, fill, &tvx::StageCallback, &meter) != tvx::kOk)
                    state.SkipWithError("fill failed");
                meter.Finish(true);
                benchmark::DoNotOptimize(page.bits);
                benchmark::ClobberMemory();
            }
            if (page.format != format) state.SkipWithError("the page changed its format");
            if (host && calls < state.iterations() * kAreaHeight) state.SkipWithError("rows not reported");
            state.SetBytesProcessed(state.iterations() * AreaBytes(format));
        });
    }
    Register("fill/" + name + "/memset", [format](benchmark::State& state) {
        tvx::Page page;
        MakePage(page, format, kWidth, kHeight);
        // The bytes of each row the rectangle touches.
        const std::size_t first = format == tvx::kMono1 ? kBorder / 8 : kBorder * 3;
        const std::size_t last = format == tvx::kMono1 ? (kBorder + kAreaWidth - 1) / 8 : (kBorder + kAreaWidth) * 3 - 1;
        for (auto _ : state) {
            for (std::int32_t y = kBorder; y < kBorder + kAreaHeight; ++y)
                std::memset(page.Row(y) + first, 0xFF, last - first + 1);
            benchmark::DoNotOptimize(page.bits);
            benchmark::ClobberMemory();
        }
        state.SetBytesProcessed(state.iterations() * AreaBytes(format));
    });
}

void RegisterPlace() {
    Register("place/rgb24/tvx", [](benchmark::State& state) {
        tvx::Page destination, source;
        MakePage(destination, tvx::kRgb24, kWidth, kHeight);
        MakePage(source, tvx::kRgb24, kWidth, kHeight);
        const tvx::PlaceArguments place{{kBorder, kBorder, kAreaWidth, kAreaHeight}, 0, 0};
        for (auto _ : state) {
            tvx::PlaceRgb24(destination, source, place, &NoProgress, nullptr);
            benchmark::DoNotOptimize(destination.bits);
            benchmark::ClobberMemory();
        }
        state.SetBytesProcessed(state.iterations() * AreaBytes(tvx::kRgb24));
    });
    Register("place/rgb24/memcpy", [](benchmark::State& state) {
        tvx::Page destination, source;
        MakePage(destination, tvx::kRgb24, kWidth, kHeight);
        MakePage(source, tvx::kRgb24, kWidth, kHeight);
        for (auto _ : state) {
            for (std::int32_t i = 0; i < kAreaHeight; ++i)
                std::memcpy(destination.Row(kBorder + i) + 3 * kBorder, source.Row(i), 3 * kAreaWidth);
            benchmark::DoNotOptimize(destination.bits);
            benchmark::ClobberMemory();
        }
        state.SetBytesProcessed(state.iterations() * AreaBytes(tvx::kRgb24));
    });
    // Through the method: the Mono1 source is converted on every call.
    Register("place/mono1_source/tvx", [](benchmark::State& state) {
        tvx::ImageLibrary& library = tvx::Library();
        const tvx::ImageHandle image = library.CreateEmptyImage();
        const tvx::ImageHandle sources = library.CreateEmptyImage();
        auto* destination = new tvx::Page();
        auto* source = new tvx::Page();
        MakePage(*destination, tvx::kRgb24, kWidth, kHeight);
        MakePage(*source, tvx::kMono1, kWidth, kHeight);
        tvx::HandleToImage(image)->InsertPage(0, destination);
        tvx::HandleToImage(sources)->InsertPage(0, source);
        for (auto _ : state) {
            if (library.Place(image, 0, kBorder, kBorder, kAreaWidth, kAreaHeight, sources, 0, 0, 0) != tvx::kOk)
                state.SkipWithError("place failed");
            benchmark::ClobberMemory();
        }
        library.RemoveImage(image);
        library.RemoveImage(sources);
        state.SetBytesProcessed(state.iterations() * AreaBytes(tvx::kRgb24));
    });
}

void RegisterTile() {
    Register("tile/rgb24/tvx", [](benchmark::State& state) {
        tvx::Page destination, tile;
        MakePage(destination, tvx::kRgb24, kWidth, kHeight);
        MakePage(tile, tvx::kRgb24, kTileWidth, kTileHeight);
        for (auto _ : state) {
            tvx::TileRgb24(destination, tile, 0, 0, &NoProgress, nullptr);
            benchmark::DoNotOptimize(destination.bits);
            benchmark::ClobberMemory();
        }
        state.SetBytesProcessed(state.iterations() * kWidth * 3 * kHeight);
    });
    Register("tile/rgb24/memcpy", [](benchmark::State& state) {
        tvx::Page destination, source;
        MakePage(destination, tvx::kRgb24, kWidth, kHeight);
        MakePage(source, tvx::kRgb24, kWidth, kHeight);
        for (auto _ : state) {
            for (std::int32_t y = 0; y < kHeight; ++y) std::memcpy(destination.Row(y), source.Row(y), 3 * kWidth);
            benchmark::DoNotOptimize(destination.bits);
            benchmark::ClobberMemory();
        }
        state.SetBytesProcessed(state.iterations() * kWidth * 3 * kHeight);
    });
}

// ---- FreeImage -----------------------------------------------------------

#ifdef TVX_HAVE_FREEIMAGE
FIBITMAP* MakeDib(int width, int height, int bits) {
    FIBITMAP* dib = FreeImage_Allocate(width, height, bits);
    if (!dib) std::abort();
    const std::size_t size = static_cast<std::size_t>(FreeImage_GetPitch(dib)) * static_cast<std::size_t>(height);
    BYTE* pixels = FreeImage_GetBits(dib);
    for (std::size_t i = 0; i < size; ++i) pixels[i] = PatternByte(i);
    if (bits == 1) {
        RGBQUAD* palette = FreeImage_GetPalette(dib);
        palette[0] = RGBQUAD{0, 0, 0, 0};
        palette[1] = RGBQUAD{255, 255, 255, 0};
    }
    return dib;
}

void RegisterFreeImage() {
    for (int bits : {24, 1}) {
        const std::int32_t format = bits == 24 ? tvx::kRgb24 : tvx::kMono1;
        Register(std::string("fill/") + (bits == 24 ? "rgb24" : "mono1") + "/freeimage", [bits, format](benchmark::State& state) {
            FIBITMAP* dib = MakeDib(kWidth, kHeight, bits);
            // FreeImage makes views of 1-bit pictures only from a whole byte.
            const unsigned left = bits == 1 ? 8 : kBorder;
            FIBITMAP* view = FreeImage_CreateView(dib, left, kBorder, left + kAreaWidth - (bits == 1 ? 6 : 0),
                                                  kBorder + kAreaHeight);
            const RGBQUAD white{255, 255, 255, 0};
            for (auto _ : state) {
                if (!FreeImage_FillBackground(view, &white, 0)) state.SkipWithError("FreeImage_FillBackground failed");
                benchmark::ClobberMemory();
            }
            FreeImage_Unload(view);
            FreeImage_Unload(dib);
            state.SetBytesProcessed(state.iterations() * AreaBytes(format));
        });
    }
    Register("place/rgb24/freeimage", [](benchmark::State& state) {
        FIBITMAP* destination = MakeDib(kWidth, kHeight, 24);
        FIBITMAP* source = MakeDib(kAreaWidth, kAreaHeight, 24);
        for (auto _ : state) {
            if (!FreeImage_Paste(destination, source, kBorder, kBorder, 256)) state.SkipWithError("FreeImage_Paste failed");
            benchmark::ClobberMemory();
        }
        FreeImage_Unload(source);
        FreeImage_Unload(destination);
        state.SetBytesProcessed(state.iterations() * AreaBytes(tvx::kRgb24));
    });
}
#endif

// ---- OpenCV --------------------------------------------------------------

#ifdef TVX_HAVE_OPENCV
cv::Mat MakeMat(int rows, int columns, int type) {
    cv::Mat mat(rows, columns, type);
    for (std::size_t i = 0; i < mat.total() * mat.elemSize(); ++i) mat.data[i] = PatternByte(i);
    return mat;
}

void RegisterOpenCv() {
    Register("fill/rgb24/opencv", [](benchmark::State& state) {
        cv::setNumThreads(1);
        cv::Mat page = MakeMat(kHeight, kWidth, CV_8UC3);
        cv::Mat area = page(cv::Rect(kBorder, kBorder, kAreaWidth, kAreaHeight));
        for (auto _ : state) {
            area.setTo(cv::Scalar(255, 255, 255));
            benchmark::DoNotOptimize(page.data);
            benchmark::ClobberMemory();
        }
        state.SetBytesProcessed(state.iterations() * AreaBytes(tvx::kRgb24));
    });
    Register("fill/mono1/opencv", [](benchmark::State& state) {
        cv::setNumThreads(1);
        cv::Mat page = MakeMat(kHeight, (kWidth + 7) / 8, CV_8UC1);
        cv::Mat area = page(cv::Rect(kBorder / 8, kBorder, (kBorder + kAreaWidth - 1) / 8 - kBorder / 8 + 1, kAreaHeight));
        for (auto _ : state) {
            area.setTo(cv::Scalar(255));
            benchmark::DoNotOptimize(page.data);
            benchmark::ClobberMemory();
        }
        state.SetBytesProcessed(state.iterations() * AreaBytes(tvx::kMono1));
    });
    Register("place/rgb24/opencv", [](benchmark::State& state) {
        cv::setNumThreads(1);
        cv::Mat destination = MakeMat(kHeight, kWidth, CV_8UC3), source = MakeMat(kHeight, kWidth, CV_8UC3);
        cv::Mat to = destination(cv::Rect(kBorder, kBorder, kAreaWidth, kAreaHeight));
        const cv::Mat from = source(cv::Rect(0, 0, kAreaWidth, kAreaHeight));
        for (auto _ : state) {
            from.copyTo(to);
            benchmark::DoNotOptimize(destination.data);
            benchmark::ClobberMemory();
        }
        state.SetBytesProcessed(state.iterations() * AreaBytes(tvx::kRgb24));
    });
    Register("tile/rgb24/opencv", [](benchmark::State& state) {
        cv::setNumThreads(1);
        const cv::Mat tile = MakeMat(kTileHeight, kTileWidth, CV_8UC3);
        const int across = (kWidth + kTileWidth - 1) / kTileWidth, down = (kHeight + kTileHeight - 1) / kTileHeight;
        cv::Mat result(down * kTileHeight, across * kTileWidth, CV_8UC3);
        for (auto _ : state) {
            cv::repeat(tile, down, across, result);
            benchmark::DoNotOptimize(result.data);
            benchmark::ClobberMemory();
        }
        state.SetBytesProcessed(state.iterations() * kWidth * 3 * kHeight);
    });
}
#endif

// Registered by operation so that one run lists each operation's figures
// together.
struct Registrar {
    Registrar() {
        RegisterFill(tvx::kRgb24, "rgb24");
        RegisterFill(tvx::kMono1, "mono1");
        RegisterPlace();
        RegisterTile();
#ifdef TVX_HAVE_FREEIMAGE
        RegisterFreeImage();
#endif
#ifdef TVX_HAVE_OPENCV
        RegisterOpenCv();
#endif
    }
} registrar;

}  // namespace
