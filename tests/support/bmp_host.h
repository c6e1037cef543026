// Reads a BMP file through the plug-in functions the way the library's
// reading code does: create an instance on a stream, ask for the page, make
// a zeroed page buffer (refused with 0xFFFF0003 when stride x height + 4 does
// not fit 32 bits), decode, and carry out the row flip it asks for.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "byte_stream.h"
#include "fmt_prototypes.h"

namespace tvxtest {

// As a signed value this is -65533. DecodeLikeHost sets it before any decoding, so stride and bits
// are still at their defaults when a caller sees it.
constexpr std::int32_t kPageTooLarge = static_cast<std::int32_t>(0xFFFF0003u);

// Filled step by step by DecodeLikeHost; after a failure, the members belonging to later steps
// keep the values they had on entry.
struct DecodedBmp {
    std::int32_t result = 0;  // 0, a plug-in failure or kPageTooLarge
    TVX_PageInfo info{};
    std::uint32_t stride = 0;
    std::vector<std::uint8_t> bits;
    std::uint8_t colours[1024] = {};
    std::uint32_t colourCount = 0;
    std::uint32_t flags = 0;
    std::vector<TVX_TextField> records = std::vector<TVX_TextField>(8);
    std::int32_t fieldCount = 0;

    // Searches only the first fieldCount records. The first integer record with the tag wins, and
    // value is left untouched when there is none.
    bool Field(std::uint32_t tag, std::uint32_t& value) const {
        for (std::int32_t i = 0; i < fieldCount; ++i)
            if (records[i].tag == tag && records[i].type == TVX_FIELD_INTEGER) {
                value = records[i].value;
                return true;
            }
        return false;
    }
    const std::uint8_t* Row(std::uint32_t y) const { return bits.data() + static_cast<std::size_t>(y) * stride; }
};

// Bytes in a row, rounded up to a multiple of 4: width 10 in TVX_MONO1 takes 2 bytes and gives 4,
// width 5 in TVX_RGB24 takes 15 and gives 16. Other formats count one byte a pixel. The 64-bit
// arithmetic keeps w * 3 from wrapping.
inline std::uint64_t PageStride(std::uint32_t format, std::uint32_t width) {
    std::uint64_t w = width;
    std::uint64_t bytes = format == TVX_MONO1 ? (w + 7) / 8 : format == TVX_RGB24 ? w * 3 : w;
    return (bytes + 3) & ~std::uint64_t{3};
}

// The page's rows in reverse order.
inline void FlipRows(DecodedBmp& page) {
    std::vector<std::uint8_t> row(page.stride);
    // bottom is one past the lower row, so heights 0 and 1 swap nothing, and with height 3 rows 0
    // and 2 change places while row 1 stays.
    for (std::uint32_t top = 0, bottom = page.info.height; top + 1 < bottom; ++top, --bottom) {
        std::uint8_t* a = page.bits.data() + static_cast<std::size_t>(top) * page.stride;
        std::uint8_t* b = page.bits.data() + static_cast<std::size_t>(bottom - 1) * page.stride;
        std::copy(a, a + page.stride, row.begin());
        std::copy(b, b + page.stride, a);
        std::copy(row.begin(), row.end(), b);
    }
}

// Nothing in out is reset here, so pass a fresh DecodedBmp. Each step runs only while result is 0.
inline void DecodeLikeHost(const FmtTable& fmt, const std::vector<std::uint8_t>& file, DecodedBmp& out,
                           TVX_StageProgress progress = nullptr, void* meter = nullptr) {
    ByteStream stream(file);
    // Makes the stream's Write and SetSize leave the bytes unchanged.
    stream.readOnly = true;
    TVX_StreamFunctions functions = stream.Functions(progress, meter);
    TVX_FormatInterface instance = fmt.CreateInterface(0, 1, &functions);
    if (!instance) {
        out.result = TVX_FMT_FAILED_GENERIC;
        return;
    }
    // Creating the instance may have moved the stream, so reading starts again from the first
    // byte.
    stream.position = 0;
    out.result = fmt.GetPagesCount(instance) == 1 ? 0 : TVX_FMT_FAILED_GENERIC;
    if (out.result == 0) {
        fmt.SetFunctions(instance, &functions);
        out.result = fmt.GetPageInfo(instance, 0, &out.info);
    }
    if (out.result == 0) {
        std::uint64_t stride = PageStride(out.info.pixelFormat, out.info.width);
        // Width and height are bounded first so that the 64-bit product cannot wrap. The limit is
        // the signed 32-bit maximum: a 30000 x 30000 TVX_RGB24 page needs 2,700,000,000 bytes and
        // is refused.
        if (out.info.width > 0x7FFFFFFFu || out.info.height > 0x7FFFFFFFu ||
            stride * out.info.height + 4 > 0x7FFFFFFFu) {
            out.result = kPageTooLarge;
        } else {
            out.stride = static_cast<std::uint32_t>(stride);
            out.bits.assign(static_cast<std::size_t>(stride * out.info.height + 4), 0);
            // The list points straight into out.records, so only the count has to be copied back
            // after the call.
            TVX_FieldList fields{0, out.records.data(), static_cast<std::int32_t>(out.records.size()), 0, 4};
            fmt.SetFunctions(instance, &functions);
            out.result = fmt.DecodePage(instance, 0, out.bits.data(), out.colours, &out.colourCount, &fields, &out.flags);
            out.fieldCount = fields.count;
            // Flipping happens only after a successful decode, and leaves the top row first as
            // ToRgb expects.
            if (out.result == 0 && (out.flags & TVX_FIX_FLIP_ROWS)) FlipRows(out);
        }
    }
    fmt.DestroyInterface(instance);
}

// The decoded page as red, green, blue triplets, top row first.
inline std::vector<std::uint8_t> ToRgb(const DecodedBmp& page) {
    std::vector<std::uint8_t> rgb;
    rgb.reserve(static_cast<std::size_t>(page.info.width) * page.info.height * 3);
    for (std::uint32_t y = 0; y < page.info.height; ++y) {
        const std::uint8_t* row = page.Row(y);
        for (std::uint32_t x = 0; x < page.info.width; ++x) {
            // Points at blue, green, red bytes, either in the row itself or in the colour table of
            // 4 bytes an entry. In TVX_MONO1 the leftmost pixel is the highest bit: x = 10 reads
            // byte 1, shifted right by 5. A one-byte index reaches offset 1020 at most, inside the
            // 1024-byte table.
            const std::uint8_t* bgr;
            if (page.info.pixelFormat == TVX_RGB24)
                bgr = row + 3 * x;
            else if (page.info.pixelFormat == TVX_MONO1)
                bgr = page.colours + 4 * ((row[x / 8] >> (7 - x % 8)) & 1);
            else
                bgr = page.colours + 4 * row[x];
            rgb.push_back(bgr[2]);
            rgb.push_back(bgr[1]);
            rgb.push_back(bgr[0]);
        }
    }
    return rgb;
}

// bytes keeps its old content if the file cannot be opened; an empty file succeeds with no bytes.
inline bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    bytes.clear();
    std::uint8_t buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
    return true;
}

// A binary PPM (P6, maxval 255) picture.
inline bool ReadPpm(const std::string& path, std::uint32_t& width, std::uint32_t& height, std::vector<std::uint8_t>& rgb) {
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(path, bytes) || bytes.size() < 2 || bytes[0] != 'P' || bytes[1] != '6') return false;
    std::size_t at = 2;
    std::uint32_t values[3] = {};
    for (auto& value : values) {
        // Skips whitespace and # comments before each number; a comment stops at its newline,
        // which the next turn consumes.
        while (at < bytes.size() && (bytes[at] == ' ' || bytes[at] == '\n' || bytes[at] == '\r' || bytes[at] == '\t' || bytes[at] == '#')) {
            if (bytes[at] == '#')
                while (at < bytes.size() && bytes[at] != '\n') ++at;
            else
                ++at;
        }
        while (at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9') value = value * 10 + (bytes[at++] - '0');
    }
    // Skipping further whitespace would swallow samples whose value happens to be 10 or 32.
    ++at;  // the one whitespace byte after maxval
    width = values[0];
    height = values[1];
    const std::size_t size = static_cast<std::size_t>(width) * height * 3;
    // Bytes after the picture are tolerated. On this failure width and height have already been
    // overwritten, but rgb has not.
    if (values[2] != 255 || at + size > bytes.size()) return false;
    rgb.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + size));
    return true;
}

// The BMP conformance corpus: the folder named by TVX_BMPSUITE, else
// ../shared/bmpsuite beside the source tree; empty when neither exists.
inline std::string BmpSuiteFolder() {
    // Order is priority: the first folder that passes the probe below wins, and on Windows the Z:
    // forms come after all the plain ones.
    std::vector<std::string> candidates;
    if (const char* named = std::getenv("TVX_BMPSUITE")) candidates.emplace_back(named);
#ifdef TVX_SOURCE_DIR
    candidates.emplace_back(std::string(TVX_SOURCE_DIR) + "/../shared/bmpsuite");
#endif
#ifdef TVX_SHARED_DIR
    candidates.emplace_back(std::string(TVX_SHARED_DIR) + "/bmpsuite");  // beside a worktree's main checkout
#endif
#ifdef _WIN32
    // Wine maps the Unix root as drive Z:.
    for (std::size_t i = 0, n = candidates.size(); i < n; ++i)
        if (!candidates[i].empty() && candidates[i][0] == '/') candidates.push_back("Z:" + candidates[i]);
#endif
    for (const std::string& folder : candidates) {
        // An empty name would otherwise probe /md5sums in the root folder.
        if (folder.empty()) continue;
        // Being able to open md5sums is the test for a usable folder, so a named folder lacking it
        // falls through to the next candidate.
        if (std::FILE* f = std::fopen((folder + "/md5sums").c_str(), "rb")) {
            std::fclose(f);
            return folder;
        }
    }
    return std::string();
}

}  // namespace tvxtest
