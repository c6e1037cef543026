// Writing a 6000 x 4000 24-bit page as a BMP file, and an 8-bit reduction
// of it, side by side with FreeImage_Save (after FreeImage_ColorQuantizeEx
// for 8 bits), into the system's temporary folder.
//
//   tvx          TVX_AppendPageToFile in mode 1: the page prepared (copied
//                and turned bottom-up), encoded into a temporary file beside
//                the target, which then replaces the target;
//   tvx_in_place the same preparation and encoding through the same kind of
//                stream straight into the target, opened as a single-file
//                write would (created, or cut to nothing), to show what the
//                temporary file and the rename cost;
//   tvx_mapped_in_place
//                the same into the target through a file mapping, as the
//                reading code's stream would write: every page the file
//                grows by costs a page fault, which is why writes do not
//                use it;
//   memcpy       copying the page's bytes once, for scale.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/plugins/format_plugin.h"
#include "formats/registry/format_registry.h"
#include "formats/streams/disk_file_stream.h"
#include "formats/streams/mapped_file_stream.h"
#include "formats/write/prepare_page_for_saving.h"
#include "frame/image_library.h"
#include "geometry/geometry_kernels.h"
#include "model/image.h"
#include "model/text_field_list.h"
#include "platform/platform.h"

#if defined(TVX_HAVE_FREEIMAGE)
#include <FreeImage.h>
#endif

namespace {

constexpr std::int32_t kWidth = 6000;
constexpr std::int32_t kHeight = 4000;

std::string TargetPath(const char* name) { return (std::filesystem::temp_directory_path() / name).string(); }

// A photograph-like page: smooth gradients with a little noise, so that an
// 8-bit reduction has work to do.
void FillPicture(std::uint8_t* bits, std::int32_t stride) {
    std::uint32_t seed = 12345;
    for (std::int32_t y = 0; y < kHeight; ++y) {
        std::uint8_t* row = bits + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
        for (std::int32_t x = 0; x < kWidth; ++x) {
            seed = seed * 1103515245u + 12345u;
            const std::uint32_t noise = seed >> 29;
            row[3 * x] = static_cast<std::uint8_t>(x * 255 / kWidth + noise);
            row[3 * x + 1] = static_cast<std::uint8_t>(y * 255 / kHeight + noise);
            row[3 * x + 2] = static_cast<std::uint8_t>((x + y) * 127 / (kWidth + kHeight) + 64 + noise);
        }
    }
}

// One image in the library with the page, its save settings for BMP.
struct BenchImage {
    explicit BenchImage(std::int32_t bitsPerPixel) {
        tvx::ImageLibrary& library = tvx::Library();
        handle = library.CreateEmptyImage();
        library.InsertNewPage(handle, -1, 24, kWidth, kHeight, tvx::TableColour(0));
        tvx::Page& page = *tvx::HandleToImage(handle)->PageAt(0);
        FillPicture(page.bits, page.stride);
        library.SetSaveFormat(handle, 0, static_cast<std::int32_t>(tvx::MakeTag('B', 'M', 'P', ' ')));
        library.SetSaveParam(handle, 0, bitsPerPixel, 0, 0);
    }
    ~BenchImage() { tvx::Library().RemoveImage(handle); }
    tvx::Page& Page() const { return *tvx::HandleToImage(handle)->PageAt(0); }
    tvx::ImageHandle handle;
};

void RemoveTarget(const std::string& path) {
    std::error_code error;
    std::filesystem::remove(path, error);
}

void BM_WriteBmp_Tvx(benchmark::State& state) {
    BenchImage image(static_cast<std::int32_t>(state.range(0)));
    const std::string path = TargetPath("tvx_write_bench.bmp");
    for (auto _ : state) {
        if (tvx::Library().AppendPageToFile(image.handle, 0, path.c_str(), 1) != tvx::kOk) {
            state.SkipWithError("writing failed");
            break;
        }
    }
    RemoveTarget(path);
}
BENCHMARK(BM_WriteBmp_Tvx)->Arg(24)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// The preparation and the encoding of the library's write, into a stream
// open on the target itself: no temporary file and no rename.
template <typename Stream>
tvx::ResultCode EncodeInto(tvx::Page& page, Stream& stream) {
    tvx::RegistryFormat bmp;
    if (!tvx::FindFormatById(tvx::Library().plugins, tvx::MakeTag('B', 'M', 'P', ' '), &bmp)) return tvx::Failed;
    tvx::ProgressMeter meter;
    const tvx::StreamFunctions functions = stream.Functions(&meter);
    tvx::FormatPlugin& plugin = *bmp.plugin;
    tvx::FormatInterface instance = plugin.CreateInterface(bmp.formatIndex, tvx::kModeWrite, &functions);
    auto* fields = reinterpret_cast<TVX_FieldList*>(&page.fields);
    std::int32_t format = 0;
    std::uint32_t colours = 0, flags = 0;
    tvx::ResultCode result = tvx::SaveRefused;
    meter.Start(nullptr, 2);
    if (!tvx::IsPluginFailure(plugin.VerifySaveFMT(instance, fields, &format, &colours, &flags))) {
        tvx::Page scratch;
        result = tvx::PreparePageForSaving(page, scratch, format, colours, 0, 0, &tvx::StageCallback, &meter);
        if (result == tvx::kOk && (flags & tvx::kFlipRows)) result = tvx::FlipRows(scratch);
        if (result == tvx::kOk &&
            tvx::IsPluginFailure(plugin.EncodePage(instance, fields, scratch.Width(), scratch.Height(), scratch.bits,
                                                   scratch.colours, scratch.header.clrUsed, 1)))
            result = tvx::EncodeFailed;
    }
    meter.Finish(result == tvx::kOk);
    plugin.DestroyInterface(instance);
    return result;
}

// The target opened as the single-file write of mode 1 would: created, or
// cut to nothing, and written through the same handle.
tvx::ResultCode WriteInPlace(tvx::Page& page, const char* path) {
    tvx::DiskFileStream stream;
    if (stream.Open(path, tvx::platform::FileDisposition::CreateAlways) != tvx::kOk) return tvx::FileOpenFailed;
    const tvx::ResultCode result = EncodeInto(page, stream);
    return stream.Close() ? result : tvx::EncodeFailed;
}

tvx::ResultCode WriteMappedInPlace(tvx::Page& page, const char* path) {
    tvx::MappedFileStream stream;
    if (stream.Open(path, tvx::MappedFileStream::Disposition::CreateAlways, tvx::MappedFileStream::Access::ReadWrite) !=
        tvx::MappedFileStream::OpenResult::Opened)
        return tvx::FileOpenFailed;
    return EncodeInto(page, stream);
}

void RunInPlace(benchmark::State& state, tvx::ResultCode (*write)(tvx::Page&, const char*), const char* file) {
    BenchImage image(static_cast<std::int32_t>(state.range(0)));
    const std::string path = TargetPath(file);
    for (auto _ : state) {
        if (write(image.Page(), path.c_str()) != tvx::kOk) {
            state.SkipWithError("writing failed");
            break;
        }
    }
    RemoveTarget(path);
}

void BM_WriteBmp_TvxInPlace(benchmark::State& state) {
    RunInPlace(state, &WriteInPlace, "tvx_write_bench_in_place.bmp");
}
BENCHMARK(BM_WriteBmp_TvxInPlace)->Arg(24)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WriteBmp_TvxMappedInPlace(benchmark::State& state) {
    RunInPlace(state, &WriteMappedInPlace, "tvx_write_bench_mapped.bmp");
}
BENCHMARK(BM_WriteBmp_TvxMappedInPlace)->Arg(24)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WriteBmp_Memcpy(benchmark::State& state) {
    BenchImage image(24);
    const tvx::Page& page = image.Page();
    std::vector<std::uint8_t> copy(static_cast<std::size_t>(page.imageSize), 1);
    for (auto _ : state) {
        std::memcpy(copy.data(), page.bits, copy.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_WriteBmp_Memcpy)->Arg(24)->Unit(benchmark::kMillisecond)->UseRealTime();

#if defined(TVX_HAVE_FREEIMAGE)
void BM_WriteBmp_FreeImage(benchmark::State& state) {
    FIBITMAP* picture = FreeImage_Allocate(kWidth, kHeight, 24);
    // FreeImage keeps rows bottom-up; the picture is the same either way.
    FillPicture(FreeImage_GetBits(picture), static_cast<std::int32_t>(FreeImage_GetPitch(picture)));
    const std::string path = TargetPath("tvx_write_bench_freeimage.bmp");
    const bool reduce = state.range(0) == 8;
    for (auto _ : state) {
        FIBITMAP* saved = reduce ? FreeImage_ColorQuantizeEx(picture, FIQ_WUQUANT, 256, 0, nullptr) : picture;
        if (!saved || !FreeImage_Save(FIF_BMP, saved, path.c_str(), BMP_DEFAULT)) {
            state.SkipWithError("FreeImage failed");
            break;
        }
        if (saved != picture) FreeImage_Unload(saved);
    }
    FreeImage_Unload(picture);
    RemoveTarget(path);
}
BENCHMARK(BM_WriteBmp_FreeImage)->Arg(24)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

}  // namespace
