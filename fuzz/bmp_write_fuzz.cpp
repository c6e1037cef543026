// Writing pages read from arbitrary memory back as BMP files over an old
// file, with the save settings, the write mode and a cancel chosen by the
// input's last byte. The write must answer 0 or one of its failure codes; a
// failure leaves the old file's bytes (or no file for a new one) and nothing
// else in the folder; a success leaves a file that reads back with the
// page's size.
//
// fuzz-runs: 18000
// fuzz-replay: read
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "frame/image_library.h"
#include "model/image.h"
#include "model/text_field_list.h"

using namespace tvx;

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

constexpr std::uint64_t kLargestPixels = 1u << 20;
const std::string kOld = "the old content of the file";

std::uint32_t U32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

struct Canceller {
    std::uint32_t stopAt;
    std::uint32_t calls = 0;
    static std::int32_t TVX_STDCALL Callback(std::int32_t phase, std::uint32_t, void* user) {
        auto* self = static_cast<Canceller*>(user);
        return phase <= 2 && ++self->calls == self->stopAt ? 0 : 1;
    }
};

struct Setup {
    Setup() {
        AttachLibrary(nullptr);
        const auto tag = static_cast<unsigned long>(std::time(nullptr)) ^
                         static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(this));
        folder = std::filesystem::temp_directory_path() / ("tvx_bmp_write_fuzz_" + std::to_string(tag));
        std::filesystem::create_directories(folder);
        target = (folder / "target.bmp").string();
    }
    ~Setup() {
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }
    std::filesystem::path folder;
    std::string target;
};

std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::size_t Entries(const std::filesystem::path& folder) {
    std::size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) n += entry.is_regular_file() ? 1 : 100;
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Setup setup;
    if (size < 2 || size > (1u << 20)) return 0;
    if (size >= 26 && data[0] == 'B' && data[1] == 'M') {
        const std::int32_t height = static_cast<std::int32_t>(U32(data + 22));
        const std::uint64_t rows = height < 0 ? 0u - static_cast<std::uint64_t>(static_cast<std::int64_t>(height))
                                              : static_cast<std::uint64_t>(height);
        if (static_cast<std::uint64_t>(U32(data + 18)) * rows > kLargestPixels) return 0;
    }
    // The last byte: bits 0-1 the depth (1, 8, 24 or 4, which BMP refuses),
    // bit 2 grey, bit 3 dither, bits 4-5 the mode (3: inserting), bits 6-7
    // a cancel at progress call 1 to 3.
    const std::uint8_t settings = data[size - 1];
    static const std::int32_t kDepths[] = {1, 8, 24, 4};
    const std::int32_t depth = kDepths[settings & 3];
    const std::int32_t mode = (settings >> 4) & 3;
    Canceller host{static_cast<std::uint32_t>(settings >> 6)};

    ImageLibrary& library = Library();
    const ResultCode image = library.ReadImageFromMemory(data, static_cast<std::int32_t>(size), nullptr, nullptr);
    if (IsFailure(image)) return 0;
    if (library.GetPagesCount(image) < 1) {
        library.RemoveImage(image);
        return 0;
    }
    Check(library.SetSaveFormat(image, 0, static_cast<std::int32_t>(MakeTag('B', 'M', 'P', ' '))) == kOk);
    Check(library.SetSaveParam(image, 0, depth, (settings >> 2) & 1, (settings >> 3) & 1) == kOk);
    Check(library.SetCallback(image, &Canceller::Callback, &host) == kOk);
    std::error_code error;
    std::filesystem::remove(setup.target, error);
    if (mode != 0) std::ofstream(setup.target, std::ios::binary) << kOld;
    const ResultCode written = mode == 3 ? library.InsertPageToFile(image, 0, setup.target.c_str(), 0)
                                         : library.AppendPageToFile(image, 0, setup.target.c_str(), mode);
    const std::int32_t width = library.GetPageWidth(image, 0);
    const std::int32_t height = library.GetPageHeight(image, 0);
    library.RemoveImage(image);

    if (written != kOk) {
        // An old file that is not BMP is refused for adding and inserting.
        Check(written == SaveRefused || written == Cancelled || written == OutOfMemory ||
              written == FileFormatUnsupported || written == EncodeFailed || written == Failed);
        Check(mode == 0 ? !std::filesystem::exists(setup.target) : Contents(setup.target) == kOld);
        Check(Entries(setup.folder) == (mode == 0 ? 0u : 1u));
        return 0;
    }
    Check(mode == 0 || mode == 1);
    Check(Entries(setup.folder) == 1);
    const ResultCode back = library.ReadImageFromFile(setup.target.c_str(), nullptr, nullptr);
    Check(!IsFailure(back));
    Check(library.GetPagesCount(back) == 1);
    Check(library.GetPageWidth(back, 0) == width && library.GetPageHeight(back, 0) == height);
    library.RemoveImage(back);
    return 0;
}
