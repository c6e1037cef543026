// A TIFF file of 100 A4 pages scanned at 300 dpi (2480 x 3508, 1-bit, CCITT
// G4, text-like: lines of glyphs), written once with libtiff into the
// temporary folder, side by side with FreeImage's multi-page functions
// (which wrap libtiff) and libtiff used directly into a plain buffer:
//
//   ReadAll    every page decoded: TVX_ReadImageFromFile; FreeImage_Open-
//              MultiBitmap and FreeImage_LockPage / UnlockPage of each page;
//              libtiff reading every strip of every directory;
//   ReadOne    page 50 on demand: TVX_AddImageFromFile and TVX_ReadPage;
//              FreeImage_OpenMultiBitmap, LockPage (50), UnlockPage, Close;
//              libtiff: TIFFSetDirectory (50) and its strips;
//   Delete     page 50 deleted from a copy of the file (the copy made
//              outside the timing): TVX_DeletePageFromFile; FreeImage_Open-
//              MultiBitmap for writing, DeletePage (50), CloseMultiBitmap
//              (which writes the file again, in G4);
//   Move       page 0 moved to the end of a copy: TVX_MovePageInFile;
//   Copy       the file copied (std::filesystem::copy_file), for scale: an
//              edit that never loses the file writes at least a copy of it.
#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/plugins/format_plugin.h"
#include "frame/image_library.h"

#if defined(TVX_HAVE_FREEIMAGE)
#include <FreeImage.h>
#endif

namespace {

constexpr std::uint32_t kWidth = 2480;
constexpr std::uint32_t kHeight = 3508;
constexpr int kPages = 100;
constexpr int kPageAsked = 50;
constexpr std::uint32_t kRowBytes = (kWidth + 7) / 8;

std::uint32_t Next(std::uint32_t& seed) {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
}

// A page of text: margins, lines of words made of 64 glyph shapes of 18 x 26
// pixels (black on white, 1 is black as the file is min-is-white).
void FillPage(std::vector<std::uint8_t>& page, std::uint32_t seed) {
    static const std::vector<std::uint32_t> glyphs = [] {
        std::vector<std::uint32_t> rows(64 * 26);
        std::uint32_t s = 99;
        for (std::uint32_t g = 0; g < 64; ++g)
            for (std::uint32_t stroke = 0; stroke < 4; ++stroke) {
                const bool across = Next(s) & 1;
                const std::uint32_t at = Next(s) % (across ? 22 : 14), from = Next(s) % 8, length = 6 + Next(s) % 10;
                for (std::uint32_t k = 0; k < 2; ++k)
                    for (std::uint32_t i = from; i < from + length && i < (across ? 18u : 26u); ++i) {
                        if (across) rows[g * 26 + 2 + at + k] |= 1u << (i + 7);
                        else rows[g * 26 + i] |= 1u << (at + 2 + k + 7);
                    }
            }
        return rows;
    }();
    page.assign(static_cast<std::size_t>(kRowBytes) * kHeight, 0);
    for (std::uint32_t line = 300; line + 40 < kHeight - 300; line += 44) {
        std::uint32_t x = 240;
        while (x < kWidth - 400) {
            const std::uint32_t letters = 2 + Next(seed) % 9;
            for (std::uint32_t l = 0; l < letters && x < kWidth - 260; ++l, x += 20) {
                const std::uint32_t g = Next(seed) % 64;
                for (std::uint32_t r = 0; r < 26; ++r) {
                    // 25 bits wide from x: the glyph's row, shifted into place.
                    const std::uint32_t bits = glyphs[g * 26 + r];
                    std::uint8_t* row = page.data() + static_cast<std::size_t>(line + r) * kRowBytes;
                    for (std::uint32_t b = 0; b < 25; ++b)
                        if (bits >> b & 1) row[(x + b) / 8] |= static_cast<std::uint8_t>(0x80 >> ((x + b) % 8));
                }
            }
            x += 24;
        }
    }
}

struct BenchFile {
    BenchFile() {
        // FreeImage reports tags its own tables lack through libtiff's
        // handlers, which print.
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandler(nullptr);
        path = (std::filesystem::temp_directory_path() / "tvx_tiff_bench_100_pages.tif").string();
        work = (std::filesystem::temp_directory_path() / "tvx_tiff_bench_work.tif").string();
        TIFF* tif = TIFFOpen(path.c_str(), "w");
        std::vector<std::uint8_t> page, row(kRowBytes);
        for (int p = 0; tif && p < kPages; ++p) {
            FillPage(page, 1000u + static_cast<std::uint32_t>(p));
            TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kWidth);
            TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kHeight);
            TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
            TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
            TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
            TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, kHeight);
            TIFFSetField(tif, TIFFTAG_XRESOLUTION, 300.0f);
            TIFFSetField(tif, TIFFTAG_YRESOLUTION, 300.0f);
            TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
            TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
            TIFFSetField(tif, TIFFTAG_PAGENUMBER, p, kPages);
            for (std::uint32_t y = 0; y < kHeight; ++y) {
                std::memcpy(row.data(), page.data() + static_cast<std::size_t>(y) * kRowBytes, kRowBytes);
                TIFFWriteScanline(tif, row.data(), y, 0);
            }
            TIFFWriteDirectory(tif);
        }
        if (tif) TIFFClose(tif);
        std::error_code error;
        bytes = static_cast<std::int64_t>(std::filesystem::file_size(path, error));
    }
    ~BenchFile() {
        std::error_code error;
        std::filesystem::remove(path, error);
        std::filesystem::remove(work, error);
    }
    // A fresh copy of the file to edit.
    void Copy() const {
        std::error_code error;
        std::filesystem::copy_file(path, work, std::filesystem::copy_options::overwrite_existing, error);
    }
    std::string path, work;
    std::int64_t bytes = 0;
};

const BenchFile& File() {
    static const BenchFile file;
    return file;
}

// The library linked into this program has no module file of its own to
// find plug-ins beside, so the TIFF plug-in beside the program is loaded
// into its registry once, as discovery would.
tvx::ImageLibrary& Tvx() {
    static tvx::ImageLibrary& library = [] () -> tvx::ImageLibrary& {
        tvx::ImageLibrary& l = tvx::Library();
        std::error_code error;
        const std::string plugin = (std::filesystem::read_symlink("/proc/self/exe", error).parent_path() / "fmt_tiff.so").string();
        if (tvx::FormatPlugin* loaded = tvx::LoadPluginFile(plugin.c_str())) {
            if (l.plugins.Append(loaded) != tvx::kOk) tvx::UnloadPlugin(loaded);
        }
        return l;
    }();
    return library;
}

void BM_Tiff100G4_ReadAll_Tvx(benchmark::State& state) {
    const BenchFile& file = File();
    for (auto _ : state) {
        const tvx::ResultCode image = Tvx().ReadImageFromFile(file.path.c_str(), nullptr, nullptr);
        if (tvx::IsFailure(image) || Tvx().GetPagesCount(image) != kPages) {
            state.SkipWithError("reading failed (is fmt_tiff beside the program?)");
            break;
        }
        Tvx().RemoveImage(image);
    }
    state.SetBytesProcessed(state.iterations() * file.bytes);
}
BENCHMARK(BM_Tiff100G4_ReadAll_Tvx)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Tiff100G4_ReadOne_Tvx(benchmark::State& state) {
    const BenchFile& file = File();
    for (auto _ : state) {
        const tvx::ResultCode image = Tvx().AddImageFromFile(file.path.c_str(), nullptr, nullptr);
        if (tvx::IsFailure(image) || Tvx().ReadPage(image, kPageAsked) != 1) {
            state.SkipWithError("reading failed");
            break;
        }
        Tvx().RemoveImage(image);
    }
}
BENCHMARK(BM_Tiff100G4_ReadOne_Tvx)->Unit(benchmark::kMillisecond)->UseRealTime();

// The opening alone: the page descriptions of all 100 pages.
void BM_Tiff100G4_Open_Tvx(benchmark::State& state) {
    const BenchFile& file = File();
    for (auto _ : state) {
        const tvx::ResultCode image = Tvx().AddImageFromFile(file.path.c_str(), nullptr, nullptr);
        if (tvx::IsFailure(image) || Tvx().GetPagesCount(image) != kPages) {
            state.SkipWithError("opening failed");
            break;
        }
        Tvx().RemoveImage(image);
    }
}
BENCHMARK(BM_Tiff100G4_Open_Tvx)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Tiff100G4_Delete_Tvx(benchmark::State& state) {
    const BenchFile& file = File();
    for (auto _ : state) {
        state.PauseTiming();
        file.Copy();
        state.ResumeTiming();
        if (Tvx().DeletePageFromFile(file.work.c_str(), kPageAsked, nullptr, nullptr) != kPages - 1) {
            state.SkipWithError("deleting failed");
            break;
        }
    }
}
BENCHMARK(BM_Tiff100G4_Delete_Tvx)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Tiff100G4_Move_Tvx(benchmark::State& state) {
    const BenchFile& file = File();
    for (auto _ : state) {
        state.PauseTiming();
        file.Copy();
        state.ResumeTiming();
        if (Tvx().MovePageInFile(file.work.c_str(), 0, kPages - 1, nullptr, nullptr) != kPages) {
            state.SkipWithError("moving failed");
            break;
        }
    }
}
BENCHMARK(BM_Tiff100G4_Move_Tvx)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Tiff100G4_Copy_FileCopy(benchmark::State& state) {
    const BenchFile& file = File();
    for (auto _ : state) file.Copy();
    state.SetBytesProcessed(state.iterations() * file.bytes);
}
BENCHMARK(BM_Tiff100G4_Copy_FileCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

// libtiff into one plain buffer per page, for scale.
bool ReadDirectoryStrips(TIFF* tif, std::vector<std::uint8_t>& buffer) {
    const std::uint32_t strips = TIFFNumberOfStrips(tif);
    const tmsize_t size = TIFFStripSize(tif);
    buffer.resize(static_cast<std::size_t>(size) * strips);
    for (std::uint32_t s = 0; s < strips; ++s)
        if (TIFFReadEncodedStrip(tif, s, buffer.data() + static_cast<std::size_t>(size) * s, size) < 0) return false;
    return true;
}

void BM_Tiff100G4_ReadAll_Libtiff(benchmark::State& state) {
    const BenchFile& file = File();
    std::vector<std::uint8_t> buffer;
    for (auto _ : state) {
        TIFF* tif = TIFFOpen(file.path.c_str(), "r");
        int pages = 0;
        do {
            if (!tif || !ReadDirectoryStrips(tif, buffer)) break;
            ++pages;
        } while (TIFFReadDirectory(tif));
        if (tif) TIFFClose(tif);
        if (pages != kPages) {
            state.SkipWithError("libtiff failed");
            break;
        }
    }
}
BENCHMARK(BM_Tiff100G4_ReadAll_Libtiff)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Tiff100G4_ReadOne_Libtiff(benchmark::State& state) {
    const BenchFile& file = File();
    std::vector<std::uint8_t> buffer;
    for (auto _ : state) {
        TIFF* tif = TIFFOpen(file.path.c_str(), "r");
        const bool ok = tif && TIFFSetDirectory(tif, kPageAsked) && ReadDirectoryStrips(tif, buffer);
        if (tif) TIFFClose(tif);
        if (!ok) {
            state.SkipWithError("libtiff failed");
            break;
        }
    }
}
BENCHMARK(BM_Tiff100G4_ReadOne_Libtiff)->Unit(benchmark::kMillisecond)->UseRealTime();

#if defined(TVX_HAVE_FREEIMAGE)
void BM_Tiff100G4_ReadAll_FreeImage(benchmark::State& state) {
    const BenchFile& file = File();
    for (auto _ : state) {
        FIMULTIBITMAP* multi = FreeImage_OpenMultiBitmap(FIF_TIFF, file.path.c_str(), FALSE, TRUE, FALSE);
        const int pages = multi ? FreeImage_GetPageCount(multi) : 0;
        bool ok = pages == kPages;
        for (int p = 0; ok && p < pages; ++p) {
            FIBITMAP* page = FreeImage_LockPage(multi, p);
            ok = page != nullptr;
            if (page) {
                benchmark::DoNotOptimize(FreeImage_GetBits(page));
                FreeImage_UnlockPage(multi, page, FALSE);
            }
        }
        if (multi) FreeImage_CloseMultiBitmap(multi);
        if (!ok) {
            state.SkipWithError("FreeImage failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * file.bytes);
}
BENCHMARK(BM_Tiff100G4_ReadAll_FreeImage)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Tiff100G4_ReadOne_FreeImage(benchmark::State& state) {
    const BenchFile& file = File();
    for (auto _ : state) {
        FIMULTIBITMAP* multi = FreeImage_OpenMultiBitmap(FIF_TIFF, file.path.c_str(), FALSE, TRUE, FALSE);
        FIBITMAP* page = multi ? FreeImage_LockPage(multi, kPageAsked) : nullptr;
        if (page) {
            benchmark::DoNotOptimize(FreeImage_GetBits(page));
            FreeImage_UnlockPage(multi, page, FALSE);
        }
        if (multi) FreeImage_CloseMultiBitmap(multi);
        if (!page) {
            state.SkipWithError("FreeImage failed");
            break;
        }
    }
}
BENCHMARK(BM_Tiff100G4_ReadOne_FreeImage)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Tiff100G4_Delete_FreeImage(benchmark::State& state) {
    const BenchFile& file = File();
    for (auto _ : state) {
        state.PauseTiming();
        file.Copy();
        state.ResumeTiming();
        FIMULTIBITMAP* multi = FreeImage_OpenMultiBitmap(FIF_TIFF, file.work.c_str(), FALSE, FALSE, FALSE);
        if (!multi) {
            state.SkipWithError("FreeImage failed");
            break;
        }
        FreeImage_DeletePage(multi, kPageAsked);
        if (!FreeImage_CloseMultiBitmap(multi, TIFF_CCITTFAX4)) {
            state.SkipWithError("FreeImage failed to write");
            break;
        }
    }
}
BENCHMARK(BM_Tiff100G4_Delete_FreeImage)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

}  // namespace
