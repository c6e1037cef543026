// Reading 6000 x 4000 BMP files from memory: a 24-bit file and an 8-bit
// run-length file through the built-in plug-in, side by side with
// FreeImage's memory loader and with a plain memcpy of the pixel bytes.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "../tests/support/byte_stream.h"
#include "../tests/support/fmt_prototypes.h"
#include "model/page.h"

#if defined(TVX_HAVE_FREEIMAGE)
#include <FreeImage.h>
#endif

namespace {

// Builds two BMP files in memory and times how fast they become pixels. Headers lays down the
// common start of a file, Rgb24File and Rle8File append the pixel data and then patch in the total
// size, and each keeps its result in a static, so the file is complete before a timed loop starts.
// TvxDecode and TvxRead share ReadWithPlugin and differ in whether the page is reused or allocated
// each time. Rates are based on PageBytes, the decoded size, so the run-length file can be
// compared with its memcpy.
constexpr std::int32_t kWidth = 6000;
constexpr std::int32_t kHeight = 4000;

// Writes v low byte first, the order BMP fields use, whatever the byte order of the machine. The
// vector must already hold at least at + 4 bytes.
void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Leaves the file size at offset 2 zero, because it is known only after the caller has appended
// the pixels. bitCount is stored in one byte, which is enough for 8 and 24.
std::vector<std::uint8_t> Headers(std::uint16_t bitCount, std::uint32_t compression, std::uint32_t colours) {
    std::vector<std::uint8_t> file(54 + 4 * colours, 0);
    file[0] = 'B';
    file[1] = 'M';
    // The vector holds just the headers and the palette here, so its size is the offset of the
    // pixel data: 54 with no palette, 54 + 4 * 256 = 1078 with 256 entries.
    Put32(file, 10, static_cast<std::uint32_t>(file.size()));
    Put32(file, 14, 40);
    Put32(file, 18, kWidth);
    Put32(file, 22, kHeight);
    file[26] = 1;
    file[28] = static_cast<std::uint8_t>(bitCount);
    Put32(file, 30, compression);
    Put32(file, 46, colours);
    for (std::uint32_t i = 0; i < colours; ++i) {
        // Palette entries are stored blue, green, red, with the fourth byte left zero. Entry 100
        // becomes 100, 155 and 700 mod 256 = 188.
        file[54 + 4 * i] = static_cast<std::uint8_t>(i);
        file[55 + 4 * i] = static_cast<std::uint8_t>(255 - i);
        file[56 + 4 * i] = static_cast<std::uint8_t>(i * 7);
    }
    return file;
}

const std::vector<std::uint8_t>& Rgb24File() {
    static const std::vector<std::uint8_t> file = [] {
        std::vector<std::uint8_t> f = Headers(24, 0, 0);
        // BMP rows are padded to a multiple of four bytes. 6000 * 3 = 18000 needs no padding,
        // while a width of 6001 would turn 18003 into 18004.
        const std::size_t row = (kWidth * 3 + 3) & ~3;
        const std::size_t offset = f.size();
        f.resize(offset + row * kHeight);
        std::uint32_t seed = 12345;
        for (std::size_t i = offset; i < f.size(); ++i) {
            seed = seed * 1103515245u + 12345u;
            // A gradient that rises by one every 16 bytes, plus noise of 0 to 15 from the top four
            // bits of the generator; the cast wraps the sum at 256.
            f[i] = static_cast<std::uint8_t>(((i - offset) % row) / 16 + (seed >> 28));
        }
        Put32(f, 2, static_cast<std::uint32_t>(f.size()));
        return f;
    }();
    return file;
}

// A picture of flat areas and noisy stretches, encoded as runs of equal
// pixels and absolute runs.
const std::vector<std::uint8_t>& Rle8File() {
    static const std::vector<std::uint8_t> file = [] {
        std::vector<std::uint8_t> f = Headers(8, 1, 256);
        std::vector<std::uint8_t> row(kWidth);
        std::uint32_t seed = 777;
        for (std::int32_t y = 0; y < kHeight; ++y) {
            for (std::int32_t x = 0; x < kWidth; ++x) {
                seed = seed * 1103515245u + 12345u;
                const bool noisy = ((x / 97) + (y / 61)) % 5 == 0;
                // The conditional binds last, so the mask of 63 limits just the flat values and
                // noise keeps its full byte range.
                row[x] = static_cast<std::uint8_t>(noisy ? seed >> 24 : ((x / 23) ^ (y / 17)) & 63);
            }
            for (std::int32_t x = 0; x < kWidth;) {
                std::int32_t run = 1;
                while (x + run < kWidth && run < 255 && row[x + run] == row[x]) ++run;
                // A run is written as a count and a value: on row 0, pixels 115 to 137 all hold
                // 115 / 23 = 5 and become 23, 5. The last one or two pixels of a row go this way
                // too, whatever their run, since an absolute run needs at least three.
                if (run >= 3 || kWidth - x < 3) {
                    f.push_back(static_cast<std::uint8_t>(run));
                    f.push_back(row[x]);
                    x += run;
                    continue;
                }
                std::int32_t n = 0;  // an absolute run up to the next run of three
                while (x + n < kWidth && n < 255 &&
                       !(x + n + 2 < kWidth && row[x + n] == row[x + n + 1] && row[x + n] == row[x + n + 2]))
                    ++n;
                // After a zero byte, the counts 0, 1 and 2 mean end of line, end of bitmap and a
                // position change, so a shorter stretch is widened to three pixels. The test above
                // has already sent row ends with fewer than three pixels left to the other branch.
                if (n < 3) n = 3 <= kWidth - x ? 3 : kWidth - x;
                f.push_back(0);
                f.push_back(static_cast<std::uint8_t>(n));
                f.insert(f.end(), row.begin() + x, row.begin() + x + n);
                // Absolute runs are padded to an even number of bytes; without the pad the decoder
                // would take the next count from the wrong place.
                if (n & 1) f.push_back(0);
                x += n;
            }
            // End of line, or end of bitmap after the last row (FreeImage
            // refuses an end of line that leaves the bitmap).
            f.push_back(0);
            f.push_back(y + 1 < kHeight ? 0 : 1);
        }
        Put32(f, 2, static_cast<std::uint32_t>(f.size()));
        return f;
    }();
    return file;
}

// The reading code's calls: instance, page information, decode, end.
void ReadWithPlugin(tvxtest::ByteStream& stream, tvx::Page& page, bool allocate) {
    // The same stream serves every iteration, so it has to be rewound before the plug-in reads the
    // header again.
    stream.position = 0;
    TVX_StreamFunctions functions = stream.Functions();
    TVX_FormatInterface bmp = fmt_CreateInterface(0, 1, &functions);
    TVX_PageInfo info{};
    if (fmt_GetPageInfo(bmp, 0, &info) != 0) std::abort();
    // Without allocate the caller must have shaped and allocated the page to match the file, since
    // info is not compared with it.
    if (allocate) {
        page.SetShape(static_cast<std::int32_t>(info.pixelFormat), static_cast<std::int32_t>(info.width),
                      static_cast<std::int32_t>(info.height));
        if (tvx::AllocatePixels(page) != tvx::kOk) std::abort();
    }
    std::uint32_t flags = 0;
    if (fmt_DecodePage(bmp, 0, page.bits, page.colours, &page.header.clrUsed,
                       reinterpret_cast<TVX_FieldList*>(&page.fields), &flags) != 0)
        std::abort();
    fmt_DestroyInterface(bmp);
    benchmark::DoNotOptimize(page.bits);
}

// Size of a whole page with each row rounded up to four bytes: a row of 18000 bytes gives
// 72,000,000 for 4000 rows.
std::int64_t PageBytes(std::int32_t format) {
    return static_cast<std::int64_t>(tvx::RowBytesOf(format, kWidth) + 3) / 4 * 4 * kHeight;
}

void TvxDecode(benchmark::State& state, const std::vector<std::uint8_t>& file, std::int32_t format) {
    tvxtest::ByteStream stream(file);
    tvx::Page page;
    page.SetShape(format, kWidth, kHeight);
    if (tvx::AllocatePixels(page) != tvx::kOk) std::abort();
    for (auto _ : state) ReadWithPlugin(stream, page, false);
    state.SetBytesProcessed(state.iterations() * PageBytes(format));
}

// The same with a new page each time, as reading a file does.
void TvxRead(benchmark::State& state, const std::vector<std::uint8_t>& file, std::int32_t format) {
    tvxtest::ByteStream stream(file);
    for (auto _ : state) {
        tvx::Page page;
        ReadWithPlugin(stream, page, true);
    }
    state.SetBytesProcessed(state.iterations() * PageBytes(format));
}

void Memcpy(benchmark::State& state, std::int32_t format) {
    const std::size_t bytes = static_cast<std::size_t>(PageBytes(format));
    // Both buffers are written here, so the timed copies do not pay for the first touch of their
    // memory.
    std::vector<std::uint8_t> from(bytes, 0x5A), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}

void BM_Rgb24_TvxDecode(benchmark::State& state) { TvxDecode(state, Rgb24File(), tvx::kRgb24); }
void BM_Rgb24_TvxReadNewPage(benchmark::State& state) { TvxRead(state, Rgb24File(), tvx::kRgb24); }
void BM_Rgb24_Memcpy(benchmark::State& state) { Memcpy(state, tvx::kRgb24); }
void BM_Rle8_TvxDecode(benchmark::State& state) { TvxDecode(state, Rle8File(), tvx::kPalette8); }
void BM_Rle8_TvxReadNewPage(benchmark::State& state) { TvxRead(state, Rle8File(), tvx::kPalette8); }
void BM_Rle8_Memcpy(benchmark::State& state) { Memcpy(state, tvx::kPalette8); }
BENCHMARK(BM_Rgb24_TvxDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rgb24_TvxReadNewPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rgb24_Memcpy)->Unit(benchmark::kMillisecond);

#if defined(TVX_HAVE_FREEIMAGE)
void FreeImageLoad(benchmark::State& state, const std::vector<std::uint8_t>& file, std::int32_t format) {
    for (auto _ : state) {
        // The memory handle wraps the caller's bytes and the load makes a new bitmap each time, so
        // the fair counterpart is TvxRead rather than TvxDecode. The cast is there because the
        // function takes a non-const pointer.
        FIMEMORY* memory = FreeImage_OpenMemory(const_cast<BYTE*>(file.data()), static_cast<DWORD>(file.size()));
        FIBITMAP* bitmap = FreeImage_LoadFromMemory(FIF_BMP, memory, 0);
        if (!bitmap) std::abort();
        benchmark::DoNotOptimize(FreeImage_GetBits(bitmap));
        FreeImage_Unload(bitmap);
        FreeImage_CloseMemory(memory);
    }
    state.SetBytesProcessed(state.iterations() * PageBytes(format));
}
void BM_Rgb24_FreeImage(benchmark::State& state) { FreeImageLoad(state, Rgb24File(), tvx::kRgb24); }
void BM_Rle8_FreeImage(benchmark::State& state) { FreeImageLoad(state, Rle8File(), tvx::kPalette8); }
BENCHMARK(BM_Rgb24_FreeImage)->Unit(benchmark::kMillisecond);
#endif

// Benchmarks run in the order they are registered, so placing these after the Rgb24 group keeps
// each format's results together.
BENCHMARK(BM_Rle8_TvxDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rle8_TvxReadNewPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rle8_Memcpy)->Unit(benchmark::kMillisecond);
#if defined(TVX_HAVE_FREEIMAGE)
BENCHMARK(BM_Rle8_FreeImage)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
