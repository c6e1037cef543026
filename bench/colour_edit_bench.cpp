// Colour queries and edits on a 6000 x 4000 Rgb24 page, side by side with
// FreeImage, OpenCV (one thread) and plain baselines compiled here:
//   count:  the library's count against a plain 2^24-bit set counted with
//           __builtin_popcountll, and against std::unordered_set;
//   invert: in place, against FreeImage_Invert, cv::bitwise_not and a
//           memcpy of the same bytes;
//   grey:   Rgb24 -> Gray8 into a new page (what TVX_ToGrayscale does per
//           page), against FreeImage_ConvertToGreyscale and cv::cvtColor
//           into a new Mat; the row kernels also into memory reused from
//           call to call;
//   split:  three new channel pages, against FreeImage_GetChannel three
//           times and cv::split into new Mats; the row kernel also into
//           reused rows.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "colour/convert/convert_page.h"
#include "colour/convert/grey_row.h"
#include "colour/edit/colour_edit_kernels.h"
#include "colour/query/colour_count_kernels.h"
#include "model/page.h"

#ifdef TVX_HAVE_FREEIMAGE
#include <FreeImage.h>
#endif
#ifdef TVX_HAVE_OPENCV
#include <opencv2/core.hpp>
#endif
#ifdef TVX_HAVE_OPENCV_IMGPROC
#include <opencv2/imgproc.hpp>
#endif

namespace {

using namespace tvx;

// Times four colour operations on generated pages and gives each one rivals that work on the same
// pixels. Source builds a page on first use and hands out the same const page afterwards; the
// in-place inversion works on the duplicate from Scratch, and the FreeImage and OpenCV runs on
// copies of their own, so no benchmark disturbs the input of another. These inputs are prepared
// before the timed loop. SetBytes bases every rate on the size of the source page, even where the
// result is smaller, so rates within one operation compare directly.
constexpr std::int32_t kWidth = 6000, kHeight = 4000;

// Ignores its arguments and does no work, so a timed call carries just the cost of the callback
// itself.
std::int32_t TVX_STDCALL NoProgress(std::int32_t, std::uint32_t, void*) { return 1; }

// A linear congruential generator modulo 2^32 that relies on unsigned wraparound. The low bits of
// such a generator repeat after short periods, so the low eight are dropped and 24 bits are
// returned. A fixed start value gives the same picture in every run.
std::uint32_t Random(std::uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

enum class Content { Photo, Noise };

// Photo: smooth gradients with a little noise, as a photograph has (about a
// million distinct colours, neighbours close in colour). Noise: every byte
// random (almost every pixel its own colour).
const Page& Source(Content content) {
    static Page* pages[2] = {};
    // A reference to the cache slot, so that the assignment below fills the cache and later calls
    // return at once. The page is kept until the process ends.
    Page*& page = pages[content == Content::Photo ? 0 : 1];
    if (page) return *page;
    page = new Page();
    page->SetShape(kRgb24, kWidth, kHeight);
    if (AllocatePixels(*page) != kOk) std::abort();
    std::uint32_t state = 2024u;
    for (std::int32_t y = 0; y < kHeight; ++y) {
        std::uint8_t* p = page->Row(y);
        for (std::int32_t x = 0; x < kWidth; ++x, p += 3) {
            if (content == Content::Noise) {
                p[0] = static_cast<std::uint8_t>(Random(state));
                p[1] = static_cast<std::uint8_t>(Random(state));
                p[2] = static_cast<std::uint8_t>(Random(state));
            } else {
                const std::uint32_t noise = Random(state);
                // The gradient reaches 5999 * 255 / 6000 = 254 at the right edge, so noise of up
                // to 7 can pass 255 and wrap to a small value there. The green line does the same
                // at the bottom, while the third byte peaks at 126 + 15 = 141.
                p[0] = static_cast<std::uint8_t>(x * 255 / kWidth + (noise & 7));
                p[1] = static_cast<std::uint8_t>(y * 255 / kHeight + ((noise >> 3) & 7));
                p[2] = static_cast<std::uint8_t>(((x + y) * 127 / (kWidth + kHeight)) + ((noise >> 6) & 15));
            }
        }
    }
    return *page;
}

// Must be given the source page, not the result: a grey page has a third of the bytes, and its
// rate would no longer compare with the others.
void SetBytes(benchmark::State& state, const Page& page) {
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(page.imageSize));
}

// ---- count -------------------------------------------------------------

void CountTvx(benchmark::State& state, Content content) {
    const Page& page = Source(content);
    for (auto _ : state) {
        const ResultCode count = CountColoursRgb24(page, &NoProgress, nullptr);
        // The count and the error codes share one return value, so a negative number is a failure
        // and not a count.
        if (count < 0) state.SkipWithError("count failed");
        benchmark::DoNotOptimize(count);
    }
    SetBytes(state, page);
}

// The plain way: one bit per colour in 64-bit words, set per pixel from its
// three bytes, counted with the compiler's popcount.
void CountPlainBitset(benchmark::State& state, Content content) {
    const Page& page = Source(content);
    for (auto _ : state) {
        // 2^24 bits in 64-bit words are 262144 words, or 2 MiB. Allocating and clearing them
        // belongs to the method and is timed with it.
        std::vector<std::uint64_t> set((1u << 24) / 64, 0);
        for (std::int32_t y = 0; y < kHeight; ++y) {
            const std::uint8_t* p = page.Row(y);
            for (std::int32_t x = 0; x < kWidth; ++x, p += 3) {
                // Packs the three bytes into a 24-bit key, the first byte lowest. Bytes 1, 2, 3
                // give 197121, which is bit 1 of word 3080.
                const std::uint32_t c = p[0] | p[1] << 8 | static_cast<std::uint32_t>(p[2]) << 16;
                set[c >> 6] |= std::uint64_t{1} << (c & 63);
            }
        }
        std::uint64_t count = 0;
        for (std::uint64_t word : set) count += static_cast<std::uint64_t>(__builtin_popcountll(word));
        benchmark::DoNotOptimize(count);
    }
    SetBytes(state, page);
}

// Uses the same key as the bitset but pays for hashing and for a node per distinct colour, and for
// freeing them all at the end of each iteration. It is registered for the photo content alone.
void CountUnorderedSet(benchmark::State& state, Content content) {
    const Page& page = Source(content);
    for (auto _ : state) {
        std::unordered_set<std::uint32_t> seen;
        for (std::int32_t y = 0; y < kHeight; ++y) {
            const std::uint8_t* p = page.Row(y);
            for (std::int32_t x = 0; x < kWidth; ++x, p += 3)
                seen.insert(p[0] | p[1] << 8 | static_cast<std::uint32_t>(p[2]) << 16);
        }
        benchmark::DoNotOptimize(seen.size());
    }
    SetBytes(state, page);
}

// Name replaces the function name with operation, content and rival, so a filter such as
// colour_count/photo selects one comparison with all its rivals.
BENCHMARK_CAPTURE(CountTvx, photo, Content::Photo)->Name("colour_count/photo/tvx")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CountPlainBitset, photo, Content::Photo)
    ->Name("colour_count/photo/plain_bitset")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CountUnorderedSet, photo, Content::Photo)
    ->Name("colour_count/photo/unordered_set")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CountTvx, noise, Content::Noise)->Name("colour_count/noise/tvx")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CountPlainBitset, noise, Content::Noise)
    ->Name("colour_count/noise/plain_bitset")
    ->Unit(benchmark::kMillisecond);

// ---- invert ------------------------------------------------------------

// A private copy of the source, inverted again and again in place.
Page& Scratch() {
    // Static, because the framework may call a benchmark function several times while it settles
    // the iteration count, and the copy should be made once. An odd number of inversions leaves
    // the page inverted, so nothing may rely on its contents being the photo.
    static Page* page = nullptr;
    if (!page) {
        page = new Page();
        if (DuplicatePage(Source(Content::Photo), *page, &NoProgress, nullptr) != kOk) std::abort();
    }
    return *page;
}

void InvertTvx(benchmark::State& state) {
    Page& page = Scratch();
    for (auto _ : state) {
        InvertPixelBytes(page, &NoProgress, nullptr);
        // Makes the compiler assume that memory is read here, so the writes of each pass have to
        // be carried out.
        benchmark::ClobberMemory();
    }
    SetBytes(state, page);
}
BENCHMARK(InvertTvx)->Name("invert/tvx")->Unit(benchmark::kMillisecond);

void InvertMemcpy(benchmark::State& state) {
    const Page& page = Source(Content::Photo);
    // Filled with ones so that the memory is in place before timing starts; the copy is then
    // measured without page faults on the target.
    std::vector<std::uint8_t> target(static_cast<std::size_t>(page.imageSize), 1);
    for (auto _ : state) {
        std::memcpy(target.data(), page.bits, target.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    SetBytes(state, page);
}
BENCHMARK(InvertMemcpy)->Name("invert/memcpy")->Unit(benchmark::kMillisecond);

// ---- to grey -----------------------------------------------------------

void GreyTvx(benchmark::State& state) {
    const Page& page = Source(Content::Photo);
    for (auto _ : state) {
        // Declared inside the loop so that allocation, first touch and destruction of the result
        // are timed, as they are for a caller who wants a new page.
        Page grey;
        if (ConvertPage(page, grey, kGray8, &NoProgress, nullptr) != kOk) state.SkipWithError("conversion failed");
        benchmark::DoNotOptimize(grey.bits);
    }
    SetBytes(state, page);
}
BENCHMARK(GreyTvx)->Name("to_grey/tvx")->Unit(benchmark::kMillisecond);

void GreyTvxRows(benchmark::State& state) {
    const Page& page = Source(Content::Photo);
    // One byte per pixel with no row padding, so row y starts at y * 6000. The widening to size_t
    // is done before the multiplication.
    std::vector<std::uint8_t> target(static_cast<std::size_t>(kWidth) * kHeight, 1);
    for (auto _ : state) {
        for (std::int32_t y = 0; y < kHeight; ++y)
            Rgb24RowToGrey(page.Row(y), target.data() + static_cast<std::size_t>(y) * kWidth, kWidth);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    SetBytes(state, page);
}
BENCHMARK(GreyTvxRows)->Name("to_grey/tvx_rows_reused")->Unit(benchmark::kMillisecond);

// ---- split -------------------------------------------------------------

void SplitTvx(benchmark::State& state) {
    const Page& page = Source(Content::Photo);
    for (auto _ : state) {
        Page red, green, blue;
        // The order of the pointers decides which page receives which channel. All three pages are
        // alive at once, unlike in the FreeImage version, which frees each plane before making the
        // next.
        Page* targets[3] = {&red, &green, &blue};
        if (SplitRgb24(page, targets, &NoProgress, nullptr) != kOk) state.SkipWithError("split failed");
        benchmark::DoNotOptimize(red.bits);
    }
    SetBytes(state, page);
}
BENCHMARK(SplitTvx)->Name("split/tvx")->Unit(benchmark::kMillisecond);

void SplitTvxRows(benchmark::State& state) {
    const Page& page = Source(Content::Photo);
    const std::size_t plane = static_cast<std::size_t>(kWidth) * kHeight;
    // One buffer holds the three channels one after another, 24,000,000 bytes each. Row 1
    // therefore goes to offsets 6000, 24,006,000 and 48,006,000.
    std::vector<std::uint8_t> planes(3 * plane, 1);
    for (auto _ : state) {
        for (std::int32_t y = 0; y < kHeight; ++y) {
            const std::size_t at = static_cast<std::size_t>(y) * kWidth;
            SplitRgb24Row(page.Row(y), planes.data() + at, planes.data() + plane + at, planes.data() + 2 * plane + at,
                          kWidth);
        }
        benchmark::DoNotOptimize(planes.data());
        benchmark::ClobberMemory();
    }
    SetBytes(state, page);
}
BENCHMARK(SplitTvxRows)->Name("split/tvx_rows_reused")->Unit(benchmark::kMillisecond);

#ifdef TVX_HAVE_FREEIMAGE
// A 24-bit FreeImage picture of the source's bytes (its rows run bottom-up,
// which none of these operations cares about).
FIBITMAP* FreeImageSource() {
    // The caller owns the returned bitmap and has to unload it after its loop.
    const Page& page = Source(Content::Photo);
    FIBITMAP* dib = FreeImage_Allocate(kWidth, kHeight, 24);
    if (!dib) std::abort();
    // Copies row by row because the two libraries lay out their rows independently; just the 18000
    // pixel bytes are taken, so padding on either side does not matter.
    for (std::int32_t y = 0; y < kHeight; ++y)
        std::memcpy(FreeImage_GetScanLine(dib, y), page.Row(y), static_cast<std::size_t>(kWidth) * 3);
    return dib;
}

void InvertFreeImage(benchmark::State& state) {
    FIBITMAP* dib = FreeImageSource();
    for (auto _ : state) {
        FreeImage_Invert(dib);
        benchmark::ClobberMemory();
    }
    SetBytes(state, Source(Content::Photo));
    FreeImage_Unload(dib);
}
BENCHMARK(InvertFreeImage)->Name("invert/freeimage")->Unit(benchmark::kMillisecond);

void GreyFreeImage(benchmark::State& state) {
    FIBITMAP* dib = FreeImageSource();
    for (auto _ : state) {
        FIBITMAP* grey = FreeImage_ConvertToGreyscale(dib);
        benchmark::DoNotOptimize(grey);
        // Every call makes a new bitmap of 6000 x 4000 bytes or more, so it has to be freed within
        // the iteration. This also matches the new page per iteration in GreyTvx.
        FreeImage_Unload(grey);
    }
    SetBytes(state, Source(Content::Photo));
    FreeImage_Unload(dib);
}
BENCHMARK(GreyFreeImage)->Name("to_grey/freeimage")->Unit(benchmark::kMillisecond);

void SplitFreeImage(benchmark::State& state) {
    FIBITMAP* dib = FreeImageSource();
    for (auto _ : state) {
        // Each call walks the whole picture for one channel, so the source is read three times per
        // iteration.
        for (FREE_IMAGE_COLOR_CHANNEL channel : {FICC_RED, FICC_GREEN, FICC_BLUE}) {
            FIBITMAP* plane = FreeImage_GetChannel(dib, channel);
            benchmark::DoNotOptimize(plane);
            FreeImage_Unload(plane);
        }
    }
    SetBytes(state, Source(Content::Photo));
    FreeImage_Unload(dib);
}
BENCHMARK(SplitFreeImage)->Name("split/freeimage")->Unit(benchmark::kMillisecond);
#endif

#ifdef TVX_HAVE_OPENCV
cv::Mat OpenCvSource() {
    // The setting is global to OpenCV. Making it here means that it is in force before any of the
    // OpenCV loops starts, since each of them gets its input from this function.
    cv::setNumThreads(1);
    const Page& page = Source(Content::Photo);
    cv::Mat mat(kHeight, kWidth, CV_8UC3);
    for (std::int32_t y = 0; y < kHeight; ++y)
        std::memcpy(mat.ptr(y), page.Row(y), static_cast<std::size_t>(kWidth) * 3);
    return mat;
}

void InvertOpenCv(benchmark::State& state) {
    cv::Mat mat = OpenCvSource();
    for (auto _ : state) {
        // Source and target are the same Mat, so the inversion is in place and allocates no
        // result.
        cv::bitwise_not(mat, mat);
        benchmark::ClobberMemory();
    }
    SetBytes(state, Source(Content::Photo));
}
BENCHMARK(InvertOpenCv)->Name("invert/opencv")->Unit(benchmark::kMillisecond);

void SplitOpenCv(benchmark::State& state, bool fresh) {
    cv::Mat mat = OpenCvSource();
    cv::Mat kept[3];
    for (auto _ : state) {
        cv::Mat made[3];
        // With fresh, the target headers are empty in every iteration and cv::split has to
        // allocate three planes. Otherwise kept gets its planes in the first iteration and, as
        // size and type stay the same, they are reused in the following ones.
        cv::split(mat, fresh ? made : kept);
        benchmark::DoNotOptimize((fresh ? made : kept)[0].data);
    }
    SetBytes(state, Source(Content::Photo));
}
BENCHMARK_CAPTURE(SplitOpenCv, fresh, true)->Name("split/opencv")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SplitOpenCv, reused, false)->Name("split/opencv_reused")->Unit(benchmark::kMillisecond);
#endif

#ifdef TVX_HAVE_OPENCV_IMGPROC
// Needs TVX_HAVE_OPENCV as well as the imgproc macro, because OpenCvSource is compiled under the
// former. fresh chooses between new and reused target memory as in SplitOpenCv.
void GreyOpenCv(benchmark::State& state, bool fresh) {
    cv::Mat mat = OpenCvSource();
    cv::Mat kept;
    for (auto _ : state) {
        cv::Mat made;
        // BGR2GRAY takes the first byte of each pixel as blue, the same order in which the source
        // rows were copied.
        cv::cvtColor(mat, fresh ? made : kept, cv::COLOR_BGR2GRAY);
        benchmark::DoNotOptimize((fresh ? made : kept).data);
    }
    SetBytes(state, Source(Content::Photo));
}
BENCHMARK_CAPTURE(GreyOpenCv, fresh, true)->Name("to_grey/opencv")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(GreyOpenCv, reused, false)->Name("to_grey/opencv_reused")->Unit(benchmark::kMillisecond);
#endif

}  // namespace
