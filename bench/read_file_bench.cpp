// Reading a 6000 x 4000 24-bit BMP file end to end (open, map, detect,
// describe, decode, close) through the library's file reading, side by side
// with FreeImage_Load on the same file.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "frame/image_library.h"

#if defined(TVX_HAVE_FREEIMAGE)
#include <FreeImage.h>
#endif

namespace {

// Measures reading a BMP from disk with a file that the program generates itself. File() creates a
// BenchFile on first use, whose constructor writes the picture, and both benchmarks call it before
// their loops, so the writing is not timed. Throughput is based on the full file size, headers
// included.
constexpr std::int32_t kWidth = 6000;
constexpr std::int32_t kHeight = 4000;

// Stores the lowest byte first, as BMP requires: 6000 is 0x1770 and becomes 70 17 00 00. The
// caller makes sure that four bytes exist at the offset.
void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The file, written once into the temporary folder and removed at exit.
struct BenchFile {
    BenchFile() {
        path = (std::filesystem::temp_directory_path() / "tvx_read_file_bench.bmp").string();
        // Rounds up to a multiple of 4: 18000 stays 18000, while a width of 6001 would turn 18003
        // into 18004.
        const std::size_t row = (kWidth * 3 + 3) & ~std::size_t{3};
        // 14 bytes of file header and 40 of info header precede the pixels. Fields not set below
        // rely on the zero fill, among them the compression, where 0 means uncompressed.
        std::vector<std::uint8_t> file(54 + row * kHeight, 0);
        file[0] = 'B';
        file[1] = 'M';
        Put32(file, 2, static_cast<std::uint32_t>(file.size()));
        Put32(file, 10, 54);
        Put32(file, 14, 40);
        Put32(file, 18, kWidth);
        Put32(file, 22, kHeight);
        file[26] = 1;
        file[28] = 24;
        std::uint32_t seed = 12345;
        for (std::size_t i = 54; i < file.size(); ++i) {
            seed = seed * 1103515245u + 12345u;
            // The ramp rises by one every 16 bytes and wraps every 4096, with 0 to 15 of noise
            // added.
            file[i] = static_cast<std::uint8_t>(((i - 54) % row) / 16 + (seed >> 28));
        }
        std::FILE* out = std::fopen(path.c_str(), "wb");
        if (out) {
            std::fwrite(file.data(), 1, file.size(), out);
            std::fclose(out);
        }
        bytes = static_cast<std::int64_t>(file.size());
    }
    ~BenchFile() {
        std::error_code error;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove(path, error);
    }
    std::string path;
    std::int64_t bytes = 0;
};

const BenchFile& File() {
    static const BenchFile file;
    return file;
}

void BM_ReadFile_Bmp24_Tvx(benchmark::State& state) {
    const BenchFile& file = File();
    tvx::ImageLibrary& library = tvx::Library();
    for (auto _ : state) {
        // One value serves as both error code and image handle, so it must pass IsFailure before
        // it is used as a handle.
        const tvx::ResultCode image = library.ReadImageFromFile(file.path.c_str(), nullptr, nullptr);
        if (tvx::IsFailure(image)) {
            state.SkipWithError("reading failed");
            // SkipWithError does not leave the loop by itself.
            break;
        }
        library.RemoveImage(image);
    }
    state.SetBytesProcessed(state.iterations() * file.bytes);
}
BENCHMARK(BM_ReadFile_Bmp24_Tvx)->Unit(benchmark::kMillisecond)->UseRealTime();

#if defined(TVX_HAVE_FREEIMAGE)
void BM_ReadFile_Bmp24_FreeImage(benchmark::State& state) {
    const BenchFile& file = File();
    for (auto _ : state) {
        FIBITMAP* bitmap = FreeImage_Load(FIF_BMP, file.path.c_str(), 0);
        if (!bitmap) {
            state.SkipWithError("FreeImage_Load failed");
            break;
        }
        benchmark::DoNotOptimize(FreeImage_GetBits(bitmap));
        FreeImage_Unload(bitmap);
    }
    state.SetBytesProcessed(state.iterations() * file.bytes);
}
BENCHMARK(BM_ReadFile_Bmp24_FreeImage)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

}  // namespace
