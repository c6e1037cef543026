// Files in the formats of the test plug-in fmt_test (tests/plugins/testfmt):
// magic, page count, then per page width, height, pixel format, colour
// count, fixing flags and compression, the colours and the rows at the
// host's stride. Header-only, for both test programs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tvxtest {

struct TestPage {
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    std::uint32_t pixelFormat = 1;
    std::vector<std::uint32_t> colours;  // blue | green << 8 | red << 16
    std::uint32_t fixFlags = 0;
    std::uint32_t compression = 0;
    std::vector<std::uint8_t> rows;  // height rows of TestStride bytes
};

inline std::uint32_t TestStride(std::uint32_t pixelFormat, std::uint32_t width) {
    std::uint32_t bytes = pixelFormat == 0 ? (width + 7) / 8 : pixelFormat == 3 ? width * 3 : pixelFormat < 3 ? width : 0;
    return (bytes + 3) & ~3u;
}

// A page whose row bytes count up from `seed`.
inline TestPage MakeTestPage(std::uint32_t pixelFormat, std::uint32_t width, std::uint32_t height,
                             std::uint8_t seed = 1) {
    TestPage page;
    page.width = width;
    page.height = height;
    page.pixelFormat = pixelFormat;
    page.rows.resize(static_cast<std::size_t>(TestStride(pixelFormat, width)) * height);
    for (std::size_t i = 0; i < page.rows.size(); ++i) page.rows[i] = static_cast<std::uint8_t>(seed + i);
    return page;
}

inline void PutWord(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The bytes of a file; `magic` is "TPG1", "TPA1" or "TPB1". The page count
// written is `declaredPages` when given, else the number of pages.
inline std::string TestFile(const char* magic, const std::vector<TestPage>& pages, std::int64_t declaredPages = -1) {
    std::string out(magic, 4);
    PutWord(out, static_cast<std::uint32_t>(declaredPages >= 0 ? declaredPages : static_cast<std::int64_t>(pages.size())));
    for (const TestPage& page : pages) {
        PutWord(out, page.width);
        PutWord(out, page.height);
        PutWord(out, page.pixelFormat);
        PutWord(out, static_cast<std::uint32_t>(page.colours.size()));
        PutWord(out, page.fixFlags);
        PutWord(out, page.compression);
        for (std::uint32_t colour : page.colours) PutWord(out, colour);
        out.append(page.rows.begin(), page.rows.end());
    }
    return out;
}

// The file name of a test plug-in in the shared output folder, where the
// tests run.
inline std::string TestPluginFile(const char* name) {
#ifdef _WIN32
    return std::string(name) + ".dll";
#else
    return "./" + std::string(name) + ".so";
#endif
}

}  // namespace tvxtest
