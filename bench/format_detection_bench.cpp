// Detection and file streaming: matching signatures against the first bytes
// of a file, detecting with the library's registry, and reading a file
// through the sliding view against reading it with stdio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "formats/registry/detect_format.h"
#include "formats/plugins/format_plugin.h"
#include "formats/streams/mapped_file_stream.h"
#include "formats/streams/memory_stream.h"
#include "formats/registry/signature_match.h"
#include "frame/progress_meter.h"

namespace {

using tvx::Signature;

// Times two stages of opening a picture: recognising its format and streaming its bytes.
// MatchSignature parses a pattern once, aborts if it is unusable, and then times the matching
// alone; the registry benchmark times a full detection including the plug-in instance it yields.
// The two streaming benchmarks read the same file from BenchFile with equal chunk sizes, so their
// rates differ only by the way the bytes are fetched.
void MatchSignature(benchmark::State& state, const char* pattern, const std::string& data, std::int32_t span) {
    Signature signature(reinterpret_cast<const std::uint8_t*>(pattern), static_cast<std::int32_t>(std::strlen(pattern)));
    if (!signature.Usable()) std::abort();
    for (auto _ : state) {
        bool accepted = signature.Accepts(reinterpret_cast<const std::uint8_t*>(data.data()),
                                          static_cast<std::int32_t>(data.size()), span);
        benchmark::DoNotOptimize(accepted);
    }
}

void BM_MatchBmpSignature(benchmark::State& state) { MatchSignature(state, "BM", "BM\x36\x00\x00\x00", 2); }
BENCHMARK(BM_MatchBmpSignature);

void BM_MatchAlternativesSignature(benchmark::State& state) {
    MatchSignature(state, "{GIF8{7,9}a,\x89PNG,II\\*?,MM?\\*}", "GIF89a\x10\x00", 6);
}
BENCHMARK(BM_MatchAlternativesSignature);

// The text is 35 characters long and the zero byte is appended separately, which makes 36 bytes of
// data, while the span passed is 35.
void BM_MatchTextHeaderSignature(benchmark::State& state) {
    // A text header up to its first zero byte: letters, digits and spaces.
    MatchSignature(state, "@*{@,#, ,=}", std::string("P6 width=4000 height=3000 depth=255", 35) + '\0', 35);
}
BENCHMARK(BM_MatchTextHeaderSignature);

void BM_DetectBmpWithTheLibraryRegistry(benchmark::State& state) {
    const std::string data(4096, 'x');
    // 4098 bytes that start with BM and go on with filler, so detection has to succeed without
    // meaningful header fields.
    std::string bmp = "BM" + data;
    tvx::MemoryStream stream;
    stream.Set(bmp.data(), static_cast<std::int32_t>(bmp.size()));
    tvx::ProgressMeter meter;
    tvx::StreamFunctions functions = stream.Functions(&meter);
    for (auto _ : state) {
        tvx::DetectedFormat detected;
        if (tvx::DetectFormat(reinterpret_cast<const std::uint8_t*>(bmp.data()), static_cast<std::int32_t>(bmp.size()),
                              &functions, &meter, &detected) != tvx::kOk)
            std::abort();
        // A successful detection hands over a plug-in instance that the caller has to destroy;
        // without this each iteration would leave one behind. The call is part of the measured
        // time.
        detected.plugin->DestroyInterface(detected.instance);
    }
}
BENCHMARK(BM_DetectBmpWithTheLibraryRegistry);

// A 64 MiB file written once and removed when the program ends.
struct BenchFileOnDisk {
    // A relative name, so the program needs a working directory in which it may create 64 MiB.
    std::string name = "tvx_bench_stream.bin";
    BenchFileOnDisk() {
        std::vector<char> bytes(std::size_t{64} << 20);
        // Because 31 is odd, the values run through all 256 bytes before they repeat: index 9
        // gives 279 mod 256 = 23.
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31);
        std::FILE* out = std::fopen(name.c_str(), "wb");
        if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) std::abort();
        std::fclose(out);
    }
    // Runs as the destructor of a static at normal exit. abort skips it, so a benchmark that
    // aborts leaves the file on disk.
    ~BenchFileOnDisk() { std::remove(name.c_str()); }
};

const char* BenchFile() {
    static const BenchFileOnDisk file;
    return file.name.c_str();
}

void BM_ReadFileThroughMappedStream(benchmark::State& state) {
    // The benchmark argument is the size of each read in bytes.
    std::vector<char> chunk(static_cast<std::size_t>(state.range(0)));
    std::int64_t total = 0;
    for (auto _ : state) {
        // A new stream per iteration starts at the beginning of the file again and puts the cost
        // of opening it into the measurement.
        tvx::MappedFileStream stream;
        if (stream.Open(BenchFile(), tvx::MappedFileStream::Disposition::OpenExisting,
                        tvx::MappedFileStream::Access::Read) != tvx::MappedFileStream::OpenResult::Opened)
            std::abort();
        std::int32_t n;
        while ((n = stream.Read(chunk.data(), static_cast<std::int32_t>(chunk.size()))) > 0) total += n;
        benchmark::DoNotOptimize(chunk.data());
    }
    // The total is summed from what Read returned, so a last chunk shorter than the buffer is
    // counted at its true length.
    state.SetBytesProcessed(total);
}
// For 64 MiB these sizes mean 16384 reads of 4096 bytes or 64 reads of 1 MiB, if each read fills
// the buffer, which shows the overhead per call against the cost of moving the bytes.
BENCHMARK(BM_ReadFileThroughMappedStream)->Arg(4096)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

void BM_ReadFileWithStdio(benchmark::State& state) {
    std::vector<char> chunk(static_cast<std::size_t>(state.range(0)));
    std::int64_t total = 0;
    for (auto _ : state) {
        std::FILE* in = std::fopen(BenchFile(), "rb");
        std::size_t n;
        while ((n = std::fread(chunk.data(), 1, chunk.size(), in)) > 0) total += static_cast<std::int64_t>(n);
        std::fclose(in);
        benchmark::DoNotOptimize(chunk.data());
    }
    state.SetBytesProcessed(total);
}
// Keep these arguments equal to those of the mapped stream, or the results no longer pair up.
BENCHMARK(BM_ReadFileWithStdio)->Arg(4096)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
