// TVX_Draw of a 6000 x 4000 Rgb24 page into a 32-bit DIB section, against
// SetDIBitsToDevice of the same bits called by hand: what the library adds
// to the system's own drawing (the frame, the page lookup, the header turned
// top-down and back). Also a page lent as a device context and given back,
// against the two copies of its pixels that this takes. Windows build only,
// run under Wine (scripts/bench-windows.sh).
#ifdef _WIN32
#include <benchmark/benchmark.h>

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "frame/image_library.h"
#include "model/image.h"
#include "model/page.h"

namespace {

constexpr std::int32_t kWidth = 6000;
constexpr std::int32_t kHeight = 4000;

// An image of one Rgb24 page with a pattern in every byte, and a memory
// device context holding a 32-bit DIB section of the same size.
class DrawSetup {
public:
    DrawSetup() {
        tvx::ImageLibrary& library = tvx::Library();
        handle_ = library.CreateEmptyImage();
        if (library.InsertNewPage(handle_, 0, 24, kWidth, kHeight, tvx::TableColour(0)) != tvx::kOk) std::abort();
        page_ = tvx::HandleToImage(handle_)->PageAt(0);
        for (std::int32_t i = 0; i < page_->imageSize; ++i) page_->bits[i] = static_cast<std::uint8_t>(i * 7 + (i >> 12));
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = kWidth;
        info.bmiHeader.biHeight = -kHeight;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        dc_ = CreateCompatibleDC(nullptr);
        void* bits = nullptr;
        section_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (!section_) std::abort();
        previous_ = SelectObject(dc_, section_);
    }
    ~DrawSetup() {
        SelectObject(dc_, previous_);
        DeleteObject(section_);
        DeleteDC(dc_);
        tvx::Library().RemoveImage(handle_);
    }
    DrawSetup(const DrawSetup&) = delete;
    DrawSetup& operator=(const DrawSetup&) = delete;

    tvx::ImageHandle handle() const { return handle_; }
    tvx::Page& page() const { return *page_; }
    HDC dc() const { return dc_; }

private:
    tvx::ImageHandle handle_ = 0;
    tvx::Page* page_ = nullptr;
    HDC dc_ = nullptr;
    HBITMAP section_ = nullptr;
    HGDIOBJ previous_ = nullptr;
};

void BM_DrawRgb24PageIntoDibSection(benchmark::State& state) {
    DrawSetup setup;
    for (auto _ : state) {
        const tvx::ResultCode result =
            tvx::Library().Draw(setup.handle(), 0, setup.dc(), 0, 0, kWidth, kHeight, 0, 0);
        if (result != tvx::kOk) state.SkipWithError("TVX_Draw failed");
        GdiFlush();
    }
    state.SetBytesProcessed(state.iterations() * setup.page().imageSize);
}
BENCHMARK(BM_DrawRgb24PageIntoDibSection)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SetDIBitsToDeviceRgb24(benchmark::State& state) {
    DrawSetup setup;
    // The page's own header and bits, top-down, as a host would hand them.
    BITMAPINFO info{};
    std::memcpy(&info.bmiHeader, &setup.page().header, sizeof info.bmiHeader);
    info.bmiHeader.biHeight = -kHeight;
    for (auto _ : state) {
        const int rows = SetDIBitsToDevice(setup.dc(), 0, 0, kWidth, kHeight, 0, 0, 0, kHeight, setup.page().bits,
                                           &info, DIB_RGB_COLORS);
        if (rows == 0) state.SkipWithError("SetDIBitsToDevice failed");
        GdiFlush();
    }
    state.SetBytesProcessed(state.iterations() * setup.page().imageSize);
}
BENCHMARK(BM_SetDIBitsToDeviceRgb24)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PageDeviceContextRoundTripRgb24(benchmark::State& state) {
    DrawSetup setup;
    tvx::ImageLibrary& library = tvx::Library();
    for (auto _ : state) {
        const tvx::ResultCode dc = library.CreatePageDC(setup.handle(), 0, nullptr);
        if (dc == 0) state.SkipWithError("TVX_CreatePageDC failed");
        library.ReleasePageDC(setup.handle(), 0, setup.page().dc);
    }
    state.SetBytesProcessed(state.iterations() * setup.page().imageSize * 2);
}
BENCHMARK(BM_PageDeviceContextRoundTripRgb24)->Unit(benchmark::kMillisecond)->UseRealTime();

// The two copies a round trip makes, into a buffer and back.
void BM_TwoMemcpyRgb24Page(benchmark::State& state) {
    DrawSetup setup;
    std::vector<std::uint8_t> other(static_cast<std::size_t>(setup.page().imageSize));
    for (auto _ : state) {
        std::memcpy(other.data(), setup.page().bits, other.size());
        benchmark::DoNotOptimize(other.data());
        std::memcpy(setup.page().bits, other.data(), other.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * setup.page().imageSize * 2);
}
BENCHMARK(BM_TwoMemcpyRgb24Page)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
#endif
