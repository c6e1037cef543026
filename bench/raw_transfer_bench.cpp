// Raw page transfer of a 6000 x 4000 picture, side by side with FreeImage,
// OpenCV (one thread) and memcpy. Names read direction/layout/implementation.
//
// insert: host rows into a new page (TVX_InsertPageFromMemory, the page
// removed again each time, as a host that takes pictures in and drops them
// does); FreeImage_ConvertFromRawBits makes a new bitmap, OpenCV copies into
// a new Mat. "topdown" rows come top row first with a positive stride,
// "bottomup" rows are a DIB's, passed from the last stored row with a
// negative stride (FreeImage is told the rows are bottom-up, OpenCV flips).
// 16-bit rows are 5-6-5 with masks, made 24-bit by all three (FreeImage
// converts its 16-bit bitmap with FreeImage_ConvertTo24Bits).
// get: a page's rows at alignment 4 into a host buffer (TVX_GetPageData, or
// the bottom-up DIB rows the clipboard wants); FreeImage_ConvertToRawBits
// and OpenCV's copyTo / flip into an existing buffer.
// memcpy copies the same bytes between two buffers that are already mapped;
// fresh_memcpy first allocates and zero-fills its target, as a new page is.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "frame/image_library.h"
#include "model/image.h"
#include "model/raw/page_rows_writer.h"
#include "model/raw/raw_data_format.h"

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

constexpr std::int32_t kWidth = 6000;
constexpr std::int32_t kHeight = 4000;
constexpr std::int32_t kStride24 = kWidth * 3;        // a multiple of 4
constexpr std::int32_t kStride16 = kWidth * 2;
const std::uint32_t kMasks565[3] = {0xF800, 0x07E0, 0x001F};

std::vector<std::uint8_t> Pattern(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 13);
    return bytes;
}

void Register(const std::string& name, const std::function<void(benchmark::State&)>& body, std::int64_t bytes) {
    benchmark::RegisterBenchmark(name.c_str(), [body, bytes](benchmark::State& state) {
        body(state);
        state.SetBytesProcessed(state.iterations() * bytes);
    })->Unit(benchmark::kMillisecond);
}

// An image in the library with a page made from 24-bit rows.
struct LibraryImage {
    LibraryImage() : handle(tvx::Library().CreateEmptyImage()) {}
    ~LibraryImage() { tvx::Library().RemoveImage(handle); }
    tvx::ImageHandle handle;
};

void Insert(benchmark::State& state, const std::vector<std::uint8_t>& rows, std::uint32_t code, std::int32_t stride,
            bool bottomUp, const void* masks) {
    LibraryImage image;
    const std::uint8_t* first = bottomUp ? rows.data() + static_cast<std::size_t>(kHeight - 1) * -stride : rows.data();
    for (auto _ : state) {
        if (tvx::Library().InsertPageFromMemory(image.handle, -1, kWidth, kHeight, code, masks ? 1 : 0, masks, first,
                                                stride) != tvx::kOk)
            std::abort();
        benchmark::DoNotOptimize(tvx::HandleToImage(image.handle)->PageAt(0)->bits);
        tvx::Library().RemovePage(image.handle, 0);
    }
}

void RegisterInsert() {
    const std::int64_t bytes24 = std::int64_t{kStride24} * kHeight;
    const std::int64_t bytes16 = std::int64_t{kStride16} * kHeight;
    static const std::vector<std::uint8_t> rows24 = Pattern(static_cast<std::size_t>(bytes24));
    static const std::vector<std::uint8_t> rows16 = Pattern(static_cast<std::size_t>(bytes16));

    Register("insert/rgb24_topdown/tvx", [](benchmark::State& s) { Insert(s, rows24, tvx::kRawRgb24, kStride24, false, nullptr); },
             bytes24);
    Register("insert/rgb24_bottomup/tvx", [](benchmark::State& s) { Insert(s, rows24, tvx::kRawRgb24, -kStride24, true, nullptr); },
             bytes24);
    Register("insert/rgb16_565/tvx", [](benchmark::State& s) { Insert(s, rows16, tvx::kRawRgb16, kStride16, false, kMasks565); },
             bytes16);
    Register("insert/rgb24/memcpy", [](benchmark::State& state) {
        std::vector<std::uint8_t> target(rows24.size());
        for (auto _ : state) {
            std::memcpy(target.data(), rows24.data(), target.size());
            benchmark::DoNotOptimize(target.data());
            benchmark::ClobberMemory();
        }
    }, bytes24);
    Register("insert/rgb24/fresh_memcpy", [](benchmark::State& state) {
        for (auto _ : state) {
            auto* target = static_cast<std::uint8_t*>(std::calloc(rows24.size(), 1));
            std::memcpy(target, rows24.data(), rows24.size());
            benchmark::DoNotOptimize(target);
            std::free(target);
        }
    }, bytes24);
#ifdef TVX_HAVE_FREEIMAGE
    for (bool topDown : {true, false}) {
        Register(std::string("insert/rgb24_") + (topDown ? "topdown" : "bottomup") + "/freeimage", [topDown](benchmark::State& state) {
            for (auto _ : state) {
                FIBITMAP* dib = FreeImage_ConvertFromRawBits(const_cast<BYTE*>(rows24.data()), kWidth, kHeight, kStride24, 24,
                                                             FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK, topDown);
                benchmark::DoNotOptimize(FreeImage_GetBits(dib));
                FreeImage_Unload(dib);
            }
        }, bytes24);
    }
    Register("insert/rgb16_565/freeimage", [](benchmark::State& state) {
        for (auto _ : state) {
            FIBITMAP* dib = FreeImage_ConvertFromRawBits(const_cast<BYTE*>(rows16.data()), kWidth, kHeight, kStride16, 16,
                                                         kMasks565[0], kMasks565[1], kMasks565[2], TRUE);
            FIBITMAP* rgb = FreeImage_ConvertTo24Bits(dib);
            benchmark::DoNotOptimize(FreeImage_GetBits(rgb));
            FreeImage_Unload(rgb);
            FreeImage_Unload(dib);
        }
    }, bytes16);
#endif
#ifdef TVX_HAVE_OPENCV
    cv::setNumThreads(1);
    Register("insert/rgb24_topdown/opencv", [](benchmark::State& state) {
        const cv::Mat source(kHeight, kWidth, CV_8UC3, const_cast<std::uint8_t*>(rows24.data()), kStride24);
        for (auto _ : state) {
            cv::Mat page;
            source.copyTo(page);
            benchmark::DoNotOptimize(page.data);
        }
    }, bytes24);
    Register("insert/rgb24_bottomup/opencv", [](benchmark::State& state) {
        const cv::Mat source(kHeight, kWidth, CV_8UC3, const_cast<std::uint8_t*>(rows24.data()), kStride24);
        for (auto _ : state) {
            cv::Mat page;
            cv::flip(source, page, 0);
            benchmark::DoNotOptimize(page.data);
        }
    }, bytes24);
#endif
#ifdef TVX_HAVE_OPENCV_IMGPROC
    Register("insert/rgb16_565/opencv", [](benchmark::State& state) {
        const cv::Mat source(kHeight, kWidth, CV_8UC2, const_cast<std::uint8_t*>(rows16.data()), kStride16);
        for (auto _ : state) {
            cv::Mat page;
            cv::cvtColor(source, page, cv::COLOR_BGR5652BGR);
            benchmark::DoNotOptimize(page.data);
        }
    }, bytes16);
#endif
}

void RegisterGet() {
    const std::int64_t bytes24 = std::int64_t{kStride24} * kHeight;
    static const std::vector<std::uint8_t> rows24 = Pattern(static_cast<std::size_t>(bytes24));

    for (bool topDown : {true, false}) {
        const std::string layout = topDown ? "rgb24_topdown" : "rgb24_bottomup";
        Register("get/" + layout + "/tvx", [topDown](benchmark::State& state) {
            LibraryImage image;
            if (tvx::Library().InsertPageFromMemory(image.handle, -1, kWidth, kHeight, tvx::kRawRgb24, 0, nullptr,
                                                    rows24.data(), kStride24) != tvx::kOk)
                std::abort();
            std::vector<std::uint8_t> target(rows24.size());
            const tvx::Page& page = *tvx::HandleToImage(image.handle)->PageAt(0);
            for (auto _ : state) {
                // Top-down is the export itself; bottom-up is the DIB the
                // clipboard and the bitmap calls hand to Windows.
                if (topDown) {
                    tvx::Library().GetPageData(image.handle, 0, nullptr, nullptr, target.data(), 4);
                } else {
                    tvx::WritePageRows(page, tvx::DeliveryLayout(page, 4, tvx::RowOrder::BottomUp), target.data());
                }
                benchmark::DoNotOptimize(target.data());
                benchmark::ClobberMemory();
            }
        }, bytes24);
#ifdef TVX_HAVE_FREEIMAGE
        Register("get/" + layout + "/freeimage", [topDown](benchmark::State& state) {
            FIBITMAP* dib = FreeImage_ConvertFromRawBits(const_cast<BYTE*>(rows24.data()), kWidth, kHeight, kStride24, 24,
                                                         FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK, TRUE);
            std::vector<std::uint8_t> target(rows24.size());
            for (auto _ : state) {
                FreeImage_ConvertToRawBits(target.data(), dib, kStride24, 24, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK,
                                           FI_RGBA_BLUE_MASK, topDown);
                benchmark::DoNotOptimize(target.data());
                benchmark::ClobberMemory();
            }
            FreeImage_Unload(dib);
        }, bytes24);
#endif
#ifdef TVX_HAVE_OPENCV
        Register("get/" + layout + "/opencv", [topDown](benchmark::State& state) {
            const cv::Mat page(kHeight, kWidth, CV_8UC3, const_cast<std::uint8_t*>(rows24.data()), kStride24);
            std::vector<std::uint8_t> buffer(rows24.size());
            cv::Mat target(kHeight, kWidth, CV_8UC3, buffer.data(), kStride24);
            for (auto _ : state) {
                if (topDown)
                    page.copyTo(target);
                else
                    cv::flip(page, target, 0);
                benchmark::DoNotOptimize(target.data);
                benchmark::ClobberMemory();
            }
        }, bytes24);
#endif
    }
    Register("get/rgb24/memcpy", [](benchmark::State& state) {
        std::vector<std::uint8_t> target(rows24.size());
        for (auto _ : state) {
            std::memcpy(target.data(), rows24.data(), target.size());
            benchmark::DoNotOptimize(target.data());
            benchmark::ClobberMemory();
        }
    }, bytes24);
}

const bool kRegistered = (RegisterInsert(), RegisterGet(), true);

}  // namespace
