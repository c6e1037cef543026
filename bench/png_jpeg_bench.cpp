// Decoding and encoding a 6000 x 4000 photograph-like page as PNG and as
// JPEG through the format plug-ins' functions (over the host's in-memory
// stream functions, into a page buffer of the host's layout), side by side
// with FreeImage_LoadFromMemory / FreeImage_SaveToMemory (which wrap libpng
// and libjpeg), libspng and libjpeg-turbo used directly into a plain buffer,
// and a memcpy of the page.
#include <benchmark/benchmark.h>
#include <spng.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>

#include "../tests/support/byte_stream.h"
#include "jpeg_plugin.h"
#include "png_plugin.h"

#if defined(TVX_HAVE_FREEIMAGE)
#include <FreeImage.h>
#endif

namespace {

// Times PNG and JPEG decoding and encoding through one shared pair of templates, Encode and
// Decode, which reach each plug-in through a struct of function pointers. Photo() makes the source
// pixels; PngFile() and JpegFile() encode them with the plug-ins, and the other libraries'
// decoding benchmarks read those same bytes. These three are function statics, built on first use
// and kept until the process ends. Each benchmark finishes in Report, which counts raw pixel bytes
// rather than file bytes, so throughput compares across formats and with the memcpy baseline.
constexpr std::uint32_t kWidth = 6000;
constexpr std::uint32_t kHeight = 4000;
// 18000 bytes a row needs no padding, which makes the pixels of a page 18000 * 4000 = 72,000,000
// bytes. The plain buffers of the other libraries are sized and indexed with it too, so a width
// that needed padding would affect them all.
constexpr std::uint32_t kStride = kWidth * 3;  // a multiple of 4
// Shared by the plug-in, libjpeg-turbo and FreeImage encoders; changing it for one of them alone
// would make their times and file sizes incomparable.
constexpr int kQuality = 85;

// Smooth shapes with fine seeded noise, blue-green-red rows top first.
const std::vector<std::uint8_t>& Photo() {
    static const std::vector<std::uint8_t> page = [] {
        std::vector<std::uint8_t> bits(static_cast<std::size_t>(kStride) * kHeight + 4);
        std::uint32_t seed = 2024;
        for (std::uint32_t y = 0; y < kHeight; ++y) {
            std::uint8_t* row = bits.data() + static_cast<std::size_t>(y) * kStride;
            for (std::uint32_t x = 0; x < kWidth; ++x) {
                seed = seed * 1664525u + 1013904223u;
                // The top three bits give 0 to 7, so the noise runs from -4 to 3. The same value
                // goes to all three channels of a pixel, which varies brightness rather than hue.
                const int noise = static_cast<int>(seed >> 29) - 4;
                const double u = x / 900.0, v = y / 700.0;
                const int base[3] = {static_cast<int>(110 + 70 * std::sin(u + 2 * v)),
                                     static_cast<int>(120 + 80 * std::sin(1.3 * u - v + 1)),
                                     static_cast<int>(130 + 60 * std::cos(u * v))};
                for (int c = 0; c < 3; ++c) {
                    // The waves stay within 40 to 200, so with the noise added the values lie
                    // between 36 and 203. The clamp takes effect only if the amplitudes above are
                    // raised.
                    const int value = base[c] + noise;
                    row[3 * x + c] = static_cast<std::uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
                }
            }
        }
        return bits;
    }();
    return page;
}

// Runs one whole encoding: create the interface, let VerifySaveFMT look at the fields, encode the
// page, destroy the interface. The records come by value because the field list points into them,
// so they have to stay alive and unmoved until EncodePage has returned. A failed encoding gives an
// empty vector, which the callers test for.
template <typename Plugin>
std::vector<std::uint8_t> Encode(const Plugin& p, std::vector<TVX_TextField> records) {
    TVX_FieldList fields{0, records.data(), static_cast<std::int32_t>(records.size()),
                         static_cast<std::int32_t>(records.size()), 4};
    tvxtest::ByteStream out;
    // Room for 67,108,864 bytes up front, so that the output does not have to grow and be copied
    // repeatedly while the encoder is being timed.
    out.bytes.reserve(64u << 20);
    TVX_StreamFunctions functions = out.Functions();
    TVX_FormatInterface instance = p.CreateInterface(0, 0, &functions);
    std::int32_t format = 0;
    std::uint32_t colours = 0, flags = 0;
    p.VerifySaveFMT(instance, &fields, &format, &colours, &flags);
    const std::int32_t result = p.EncodePage(instance, &fields, kWidth, kHeight, Photo().data(), nullptr, 0, 0);
    p.DestroyInterface(instance);
    // The conditional yields a copy of out.bytes, not a move, so the encoding benchmarks of the
    // plug-ins include one copy of the finished file.
    return result == 0 ? out.bytes : std::vector<std::uint8_t>();
}

// Decodes the file into `bits` as the library does; false on failure.
template <typename Plugin>
bool Decode(const Plugin& p, const std::vector<std::uint8_t>& file, std::vector<std::uint8_t>& bits) {
    tvxtest::ByteStream stream(file.data(), file.size());
    stream.readOnly = true;
    TVX_StreamFunctions functions = stream.Functions();
    TVX_FormatInterface instance = p.CreateInterface(0, 1, &functions);
    TVX_PageInfo info{};
    // The checks are chained with && so that each call runs only if the one before succeeded. They
    // feed a flag instead of returning early, which lets DestroyInterface below run on failure as
    // well.
    bool done = p.GetPagesCount(instance) == 1 && p.GetPageInfo(instance, 0, &info) == 0 && info.width == kWidth;
    std::uint8_t table[1024];
    std::uint32_t count = 0, flags = 0;
    done = done && p.DecodePage(instance, 0, bits.data(), table, &count, nullptr, &flags) == 0;
    p.DestroyInterface(instance);
    return done;
}

// A namespace cannot be a template argument, so this struct presents the plug-in's functions as
// members that Encode and Decode can call. decltype takes each pointer type from the declaration
// itself, so a changed signature shows up where the templates make the call.
struct PngPlugin {
    decltype(&tvx_png::CreateInterface) CreateInterface = &tvx_png::CreateInterface;
    decltype(&tvx_png::DestroyInterface) DestroyInterface = &tvx_png::DestroyInterface;
    decltype(&tvx_png::VerifySaveFMT) VerifySaveFMT = &tvx_png::VerifySaveFMT;
    decltype(&tvx_png::EncodePage) EncodePage = &tvx_png::EncodePage;
    decltype(&tvx_png::GetPagesCount) GetPagesCount = &tvx_png::GetPagesCount;
    decltype(&tvx_png::GetPageInfo) GetPageInfo = &tvx_png::GetPageInfo;
    decltype(&tvx_png::DecodePage) DecodePage = &tvx_png::DecodePage;
};

// Its member names have to match those of PngPlugin, since the templates use the same names for
// both.
struct JpegPlugin {
    decltype(&tvx_jpeg::CreateInterface) CreateInterface = &tvx_jpeg::CreateInterface;
    decltype(&tvx_jpeg::DestroyInterface) DestroyInterface = &tvx_jpeg::DestroyInterface;
    decltype(&tvx_jpeg::VerifySaveFMT) VerifySaveFMT = &tvx_jpeg::VerifySaveFMT;
    decltype(&tvx_jpeg::EncodePage) EncodePage = &tvx_jpeg::EncodePage;
    decltype(&tvx_jpeg::GetPagesCount) GetPagesCount = &tvx_jpeg::GetPagesCount;
    decltype(&tvx_jpeg::GetPageInfo) GetPageInfo = &tvx_jpeg::GetPageInfo;
    decltype(&tvx_jpeg::DecodePage) DecodePage = &tvx_jpeg::DecodePage;
};

const std::vector<std::uint8_t>& PngFile() {
    // Stored as 24 bits per pixel. If encoding fails, the static stays empty for the rest of the
    // run, as it is not built again.
    static const std::vector<std::uint8_t> file = Encode(PngPlugin{}, {{TVX_TAG_BPP, TVX_FIELD_INTEGER, 24, 0}});
    return file;
}

const std::vector<std::uint8_t>& JpegFile() {
    static const std::vector<std::uint8_t> file =
        Encode(JpegPlugin{}, {{TVX_TAG_CLEV, TVX_FIELD_INTEGER, static_cast<std::uint32_t>(kQuality), 0}});
    return file;
}

void Report(benchmark::State& state, std::size_t fileBytes) {
    // The cast comes first so that the whole product is computed in 64 bits: 60 iterations of
    // 72,000,000 bytes are 4,320,000,000, more than 32 bits hold.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kStride * kHeight);
    state.counters["file_MB"] = static_cast<double>(fileBytes) / 1e6;
}

// ---- PNG ---------------------------------------------------------------------

void BM_PngDecode_Tvx(benchmark::State& state) {
    // Allocated once outside the loop and reused, so the timing holds no page allocation by the
    // benchmark itself.
    std::vector<std::uint8_t> bits(static_cast<std::size_t>(kStride) * kHeight + 4);
    for (auto _ : state)
        if (!Decode(PngPlugin{}, PngFile(), bits)) state.SkipWithError("decoding failed");
    Report(state, PngFile().size());
}

void BM_PngDecode_Libspng(benchmark::State& state) {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(kStride) * kHeight);
    for (auto _ : state) {
        // A libspng context serves a single image, so each iteration needs a new one, and its
        // setup and release are part of the time.
        spng_ctx* ctx = spng_ctx_new(0);
        spng_set_png_buffer(ctx, PngFile().data(), PngFile().size());
        // The output size must be at least width * height * 3, which the buffer matches exactly.
        // SPNG_FMT_RGB8 puts red first, unlike the blue-first rows of Photo().
        if (spng_decode_image(ctx, rgb.data(), rgb.size(), SPNG_FMT_RGB8, 0)) state.SkipWithError("libspng failed");
        spng_ctx_free(ctx);
        benchmark::DoNotOptimize(rgb.data());
    }
    Report(state, PngFile().size());
}

void BM_PngEncode_Tvx(benchmark::State& state) {
    // Lives outside the loop so that the length of the last file is still there for Report.
    std::size_t size = 0;
    for (auto _ : state) {
        const std::vector<std::uint8_t> file = Encode(PngPlugin{}, {{TVX_TAG_BPP, TVX_FIELD_INTEGER, 24, 0}});
        if (file.empty()) state.SkipWithError("encoding failed");
        size = file.size();
    }
    Report(state, size);
}

// ---- JPEG --------------------------------------------------------------------

void BM_JpegDecode_Tvx(benchmark::State& state) {
    std::vector<std::uint8_t> bits(static_cast<std::size_t>(kStride) * kHeight + 4);
    for (auto _ : state)
        if (!Decode(JpegPlugin{}, JpegFile(), bits)) state.SkipWithError("decoding failed");
    Report(state, JpegFile().size());
}

// libjpeg-turbo on the file in memory, into rows of the same layout.
void BM_JpegDecode_Libjpeg(benchmark::State& state) {
    std::vector<std::uint8_t> bits(static_cast<std::size_t>(kStride) * kHeight);
    for (auto _ : state) {
        jpeg_decompress_struct cinfo;
        jpeg_error_mgr error;
        // The error manager has to be in place before the create call, which can already report
        // errors. The standard manager ends the process on a fatal error, which is why the calls
        // below have no result checks.
        cinfo.err = jpeg_std_error(&error);
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, JpegFile().data(), static_cast<unsigned long>(JpegFile().size()));
        jpeg_read_header(&cinfo, TRUE);
        // Has to stand between jpeg_read_header, which sets a default output colour space, and
        // jpeg_start_decompress, which acts on it. JCS_EXT_BGR is a libjpeg-turbo extension that
        // writes blue first.
        cinfo.out_color_space = JCS_EXT_BGR;
        jpeg_start_decompress(&cinfo);
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW rows[16];
            const JDIMENSION count = std::min<JDIMENSION>(16, cinfo.output_height - cinfo.output_scanline);
            for (JDIMENSION i = 0; i < count; ++i)
                rows[i] = bits.data() + static_cast<std::size_t>(cinfo.output_scanline + i) * kStride;
            jpeg_read_scanlines(&cinfo, rows, count);
        }
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        benchmark::DoNotOptimize(bits.data());
    }
    Report(state, JpegFile().size());
}

void BM_JpegEncode_Tvx(benchmark::State& state) {
    std::size_t size = 0;
    for (auto _ : state) {
        const std::vector<std::uint8_t> file =
            Encode(JpegPlugin{}, {{TVX_TAG_CLEV, TVX_FIELD_INTEGER, static_cast<std::uint32_t>(kQuality), 0}});
        if (file.empty()) state.SkipWithError("encoding failed");
        size = file.size();
    }
    Report(state, size);
}

void BM_JpegEncode_Libjpeg(benchmark::State& state) {
    unsigned long size = 0;
    for (auto _ : state) {
        jpeg_compress_struct cinfo;
        jpeg_error_mgr error;
        cinfo.err = jpeg_std_error(&error);
        jpeg_create_compress(&cinfo);
        unsigned char* out = nullptr;
        // A null pointer and a zero size make jpeg_mem_dest allocate the buffer itself. Both are
        // reset on every iteration because size still holds the length of the previous file.
        size = 0;
        jpeg_mem_dest(&cinfo, &out, &size);
        cinfo.image_width = kWidth;
        cinfo.image_height = kHeight;
        cinfo.input_components = 3;
        // Needed before jpeg_set_defaults, which picks the colour space of the file from it. The
        // quality follows afterwards, since the defaults would overwrite it.
        cinfo.in_color_space = JCS_EXT_BGR;
        jpeg_set_defaults(&cinfo);
        jpeg_set_quality(&cinfo, kQuality, TRUE);
        jpeg_start_compress(&cinfo, TRUE);
        while (cinfo.next_scanline < cinfo.image_height) {
            JSAMPROW rows[16];
            const JDIMENSION count = std::min<JDIMENSION>(16, cinfo.image_height - cinfo.next_scanline);
            // JSAMPROW is not const, hence the cast; the compressor only reads these rows.
            for (JDIMENSION i = 0; i < count; ++i)
                rows[i] = const_cast<JSAMPLE*>(Photo().data()) + static_cast<std::size_t>(cinfo.next_scanline + i) * kStride;
            jpeg_write_scanlines(&cinfo, rows, count);
        }
        // Flushes the remaining data and stores the final out and size, so neither is usable
        // earlier. The buffer belongs to the caller and outlives jpeg_destroy_compress, so it is
        // freed separately.
        jpeg_finish_compress(&cinfo);
        jpeg_destroy_compress(&cinfo);
        std::free(out);
    }
    Report(state, size);
}

// ---- FreeImage -----------------------------------------------------------------

#if defined(TVX_HAVE_FREEIMAGE)
void FreeImageDecode(benchmark::State& state, FREE_IMAGE_FORMAT format, const std::vector<std::uint8_t>& file) {
    for (auto _ : state) {
        // Wraps the file's bytes for reading. Unlike the plug-in benchmark, which reuses one page
        // buffer, each iteration here also pays for a new bitmap and its release.
        FIMEMORY* memory = FreeImage_OpenMemory(const_cast<BYTE*>(file.data()), static_cast<DWORD>(file.size()));
        FIBITMAP* bitmap = FreeImage_LoadFromMemory(format, memory, 0);
        if (!bitmap) state.SkipWithError("FreeImage could not decode");
        FreeImage_Unload(bitmap);
        FreeImage_CloseMemory(memory);
    }
    Report(state, file.size());
}

void FreeImageEncode(benchmark::State& state, FREE_IMAGE_FORMAT format, int flags) {
    FIBITMAP* bitmap = FreeImage_Allocate(kWidth, kHeight, 24);
    for (std::uint32_t y = 0; y < kHeight; ++y)  // FreeImage rows are bottom-up
        std::memcpy(FreeImage_GetScanLine(bitmap, static_cast<int>(kHeight - 1 - y)),
                    Photo().data() + static_cast<std::size_t>(y) * kStride, kStride);
    DWORD size = 0;
    for (auto _ : state) {
        FIMEMORY* memory = FreeImage_OpenMemory();
        if (!FreeImage_SaveToMemory(format, bitmap, memory, flags)) state.SkipWithError("FreeImage could not encode");
        // After saving into an empty stream the position stands at its end, so it equals the
        // file's length. It has to be read before the stream is closed.
        size = FreeImage_TellMemory(memory);
        FreeImage_CloseMemory(memory);
    }
    FreeImage_Unload(bitmap);
    Report(state, size);
}

void BM_PngDecode_FreeImage(benchmark::State& state) { FreeImageDecode(state, FIF_PNG, PngFile()); }
void BM_PngEncode_FreeImage(benchmark::State& state) { FreeImageEncode(state, FIF_PNG, PNG_Z_DEFAULT_COMPRESSION); }
void BM_JpegDecode_FreeImage(benchmark::State& state) { FreeImageDecode(state, FIF_JPEG, JpegFile()); }
// For JPEG, FreeImage takes the quality number directly in the flags.
void BM_JpegEncode_FreeImage(benchmark::State& state) { FreeImageEncode(state, FIF_JPEG, kQuality); }
BENCHMARK(BM_PngDecode_FreeImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngEncode_FreeImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegDecode_FreeImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegEncode_FreeImage)->Unit(benchmark::kMillisecond);
#endif

void BM_PngJpegPage_Memcpy(benchmark::State& state) {
    // The vector fills itself with zeros here, so its memory is already mapped when the timed
    // copies start.
    std::vector<std::uint8_t> copy(Photo().size());
    for (auto _ : state) {
        std::memcpy(copy.data(), Photo().data(), copy.size());
        benchmark::DoNotOptimize(copy.data());
    }
    Report(state, copy.size());
}

}  // namespace

// The FreeImage benchmarks are registered inside their own conditional block, so a build without
// that library still has all of these.
BENCHMARK(BM_PngDecode_Tvx)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngDecode_Libspng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngEncode_Tvx)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegDecode_Tvx)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegDecode_Libjpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegEncode_Tvx)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegEncode_Libjpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngJpegPage_Memcpy)->Unit(benchmark::kMillisecond);
