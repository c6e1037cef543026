// Pixel format conversions of a 4000 x 3000 page, side by side with the
// equivalent FreeImage call and with a memcpy of the source bytes.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "colour/convert/convert_page.h"
#include "colour/convert/grey_row.h"
#include "model/page.h"

#ifdef TVX_HAVE_FREEIMAGE
#include <FreeImage.h>
#endif

namespace {

using namespace tvx;

// Times conversions between page formats, with a copy of the source bytes as the yardstick. Source
// caches one page per format and kind of content, and RunConvert, RunMemcpy and RunFreeImage all
// take their pixels from it, so one row of the table at the end compares like with like. The
// macros turn each such row into its benchmarks and leave out the FreeImage one where that library
// is not available. Two further benchmarks separate the cost of a new page from that of the row
// kernel.
constexpr std::int32_t kWidth = 4000, kHeight = 3000;

std::int32_t TVX_STDCALL NoProgress(std::int32_t, std::uint32_t, void*) { return 1; }

// Returns the upper 24 bits of a generator modulo 2^32, whose low bits repeat too soon to be
// useful.
std::uint32_t Random(std::uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

// One source page per format, built once: random pixels, a random palette of
// 256 entries for Palette8, black and white for Mono1, and for Rgb24 a page
// that uses exactly `colours` colours (0: random bytes).
const Page& Source(std::int32_t format, std::uint32_t colours = 0) {
    // The format is used as an index and must lie in 0 to 3. The second index tells zero from
    // nonzero only, so each format can have one nonzero colour count per run; 200 is the one in
    // use.
    static Page* pages[4][2] = {};
    Page*& page = pages[format][colours ? 1 : 0];
    if (page) return *page;
    page = new Page();
    page->SetShape(format, kWidth, kHeight);
    if (AllocatePixels(*page) != kOk) std::abort();
    std::uint32_t state = 12345u + static_cast<std::uint32_t>(format);
    for (std::int32_t i = 0; i < page->imageSize; ++i) page->bits[i] = static_cast<std::uint8_t>(Random(state));
    for (auto& e : page->colours)
        e = ColourEntry{static_cast<std::uint8_t>(Random(state)), static_cast<std::uint8_t>(Random(state)),
                        static_cast<std::uint8_t>(Random(state)), 0};
    // Runs after the random palette is filled and overwrites it. For Mono1 just the first two
    // entries are replaced, the ones a single bit can select.
    if (format == kGray8) FillGreyRamp(page->colours);
    if (format == kMono1) {
        page->colours[0] = ColourEntry{0, 0, 0, 0};
        page->colours[1] = ColourEntry{255, 255, 255, 0};
    }
    page->header.clrUsed = format == kRgb24 ? 0 : format == kMono1 ? 2 : 256;
    // Replaces the random pixels with draws from a small set. Each pixel is written as three
    // bytes, so a nonzero count may only be combined with kRgb24; narrower rows would be overrun.
    if (colours) {
        std::vector<std::uint32_t> set(colours);
        for (auto& c : set) c = Random(state) & 0xFFFFFFu;
        for (std::int32_t y = 0; y < kHeight; ++y) {
            std::uint8_t* p = page->Row(y);
            for (std::int32_t x = 0; x < kWidth; ++x, p += 3) {
                const std::uint32_t c = set[Random(state) % colours];
                p[0] = static_cast<std::uint8_t>(c);
                p[1] = static_cast<std::uint8_t>(c >> 8);
                p[2] = static_cast<std::uint8_t>(c >> 16);
            }
        }
    }
    return *page;
}

void RunConvert(benchmark::State& state, std::int32_t from, std::int32_t to, std::uint32_t colours) {
    const Page& source = Source(from, colours);
    for (auto _ : state) {
        Page destination;
        if (ConvertPage(source, destination, to, &NoProgress, nullptr) != kOk) {
            state.SkipWithError("conversion failed");
            // SkipWithError marks the benchmark as failed but does not leave a range-based loop,
            // so the break has to do that.
            break;
        }
        benchmark::DoNotOptimize(destination.bits);
    }
    // Counts the bytes read, not those written. A Mono1 row of 4000 pixels is 500 bytes in and
    // 4000 bytes out as Gray8, so rates compare between rivals of one conversion rather than
    // between conversions.
    state.SetBytesProcessed(state.iterations() * source.imageSize);
}

void RunMemcpy(benchmark::State& state, std::int32_t from, std::uint32_t colours) {
    const Page& source = Source(from, colours);
    // Writing the target once up front keeps page faults out of the timed copies.
    std::vector<std::uint8_t> target(static_cast<std::size_t>(source.imageSize), 1);
    for (auto _ : state) {
        std::memcpy(target.data(), source.bits, target.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * source.imageSize);
}

// What every conversion pays before its first pixel: a new destination page,
// allocated and touched once (fresh pages fault in on first write).
void RunAllocateAndTouch(benchmark::State& state, std::int32_t format) {
    for (auto _ : state) {
        Page page;
        page.SetShape(format, kWidth, kHeight);
        if (AllocatePixels(page) != kOk) std::abort();
        // Allocation alone may leave the memory unbacked; writing every byte makes the system
        // supply the pages, a cost that a real conversion also bears.
        std::memset(page.bits, 1, static_cast<std::size_t>(page.imageSize));
        benchmark::DoNotOptimize(page.bits);
    }
}
BENCHMARK_CAPTURE(RunAllocateAndTouch, Gray8Page, kGray8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunAllocateAndTouch, Rgb24Page, kRgb24)->Unit(benchmark::kMillisecond);

// The Rgb24 -> Gray8 row kernel alone, into a destination already in memory.
void RunRgb24ToGreyRows(benchmark::State& state) {
    const Page& source = Source(kRgb24);
    // Reused across iterations, so the difference from Rgb24ToGray8_Tvx is mostly the price of a
    // new page.
    std::vector<std::uint8_t> target(static_cast<std::size_t>(kWidth) * kHeight, 1);
    for (auto _ : state) {
        for (std::int32_t y = 0; y < kHeight; ++y)
            Rgb24RowToGrey(source.Row(y), target.data() + static_cast<std::size_t>(y) * kWidth, kWidth);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * source.imageSize);
}
BENCHMARK(RunRgb24ToGreyRows)->Unit(benchmark::kMillisecond);

#ifdef TVX_HAVE_FREEIMAGE
enum class FreeImageOp { Greyscale, To24Bits, LosslessPalette };

// The same pixels and palette in a FreeImage bitmap (its rows run bottom-up,
// which changes nothing for a conversion).
FIBITMAP* ToFreeImage(const Page& page) {
    const int bpp = page.format == kMono1 ? 1 : page.format == kRgb24 ? 24 : 8;
    FIBITMAP* dib = FreeImage_Allocate(page.Width(), page.Height(), bpp);
    if (!dib) std::abort();
    const unsigned pitch = FreeImage_GetPitch(dib);
    // Pitch and stride come from different libraries and may differ, so the shorter of the two
    // bounds each copy.
    for (std::int32_t y = 0; y < page.Height(); ++y)
        std::memcpy(FreeImage_GetScanLine(dib, y), page.Row(y), pitch < static_cast<unsigned>(page.stride) ? pitch : page.stride);
    // A 24-bit bitmap has no palette and returns null here. The others need the colours copied,
    // since expanding indices to 24 bits reads them.
    if (RGBQUAD* palette = FreeImage_GetPalette(dib)) {
        const unsigned n = FreeImage_GetColorsUsed(dib);
        for (unsigned i = 0; i < n; ++i)
            palette[i] = RGBQUAD{page.colours[i].blue, page.colours[i].green, page.colours[i].red, 0};
    }
    return dib;
}

void RunFreeImage(benchmark::State& state, std::int32_t from, std::uint32_t colours, FreeImageOp op) {
    // The comma expression initialises the library and yields true; being a static, it runs once
    // however many benchmarks come through here.
    static bool initialised = (FreeImage_Initialise(FALSE), true);
    (void)initialised;
    FIBITMAP* dib = ToFreeImage(Source(from, colours));
    for (auto _ : state) {
        // FIQ_LFPQUANT is lossless and returns null when the picture has more than 256 colours, so
        // the colour count of that benchmark has to stay within 256.
        FIBITMAP* result = op == FreeImageOp::Greyscale  ? FreeImage_ConvertToGreyscale(dib)
                           : op == FreeImageOp::To24Bits ? FreeImage_ConvertTo24Bits(dib)
                                                         : FreeImage_ColorQuantizeEx(dib, FIQ_LFPQUANT, 256, 0, nullptr);
        if (!result) {
            state.SkipWithError("FreeImage failed");
            break;
        }
        benchmark::DoNotOptimize(FreeImage_GetBits(result));
        FreeImage_Unload(result);
    }
    state.SetBytesProcessed(state.iterations() * Source(from, colours).imageSize);
    FreeImage_Unload(dib);
}
#endif

#ifdef TVX_HAVE_FREEIMAGE
// op is pasted behind FreeImageOp::, so callers write just Greyscale. The empty variant drops op
// unexpanded and therefore compiles without the enum. The semicolon is part of the macro, which is
// why the use below has none.
#define TVX_FREEIMAGE_BENCH(name, from, colours, op)                                                    \
    BENCHMARK_CAPTURE(RunFreeImage, name##_FreeImage, from, colours, FreeImageOp::op)->Unit(benchmark::kMillisecond);
#else
#define TVX_FREEIMAGE_BENCH(name, from, colours, op)
#endif

// One line registers its rivals next to each other: Rgb24ToGray8 yields Rgb24ToGray8_Tvx,
// Rgb24ToGray8_FreeImage and Rgb24ToGray8_Memcpy, all with the same source format and colour
// count.
#define TVX_CONVERSION_BENCH(name, from, to, colours, op)                                                \
    BENCHMARK_CAPTURE(RunConvert, name##_Tvx, from, to, colours)->Unit(benchmark::kMillisecond);      \
    TVX_FREEIMAGE_BENCH(name, from, colours, op)                                                      \
    BENCHMARK_CAPTURE(RunMemcpy, name##_Memcpy, from, colours)->Unit(benchmark::kMillisecond);

TVX_CONVERSION_BENCH(Rgb24ToGray8, kRgb24, kGray8, 0, Greyscale)
TVX_CONVERSION_BENCH(Gray8ToRgb24, kGray8, kRgb24, 0, To24Bits)
TVX_CONVERSION_BENCH(Palette8ToRgb24, kPalette8, kRgb24, 0, To24Bits)
TVX_CONVERSION_BENCH(Mono1ToGray8, kMono1, kGray8, 0, Greyscale)
TVX_CONVERSION_BENCH(Rgb24ToPalette8_200Colours, kRgb24, kPalette8, 200, LosslessPalette)

}  // namespace
