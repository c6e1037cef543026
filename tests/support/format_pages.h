// Pages for format plug-in tests: a page made by the test in the library's
// layout (rows top first, padded to 4 bytes, blue-green-red pixels), the
// colours of a page read back through the library's exports, and a decode
// of a file through a plug-in's own functions with the fields a decoder may
// set prepared as records.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "byte_stream.h"
#include "fmt_prototypes.h"
#include "tvx_loader.h"

namespace tvxtest {

inline std::uint32_t HostRowStride(std::int32_t format, std::uint32_t width) {
    const std::uint32_t bytes = format == TVX_MONO1 ? (width + 7) / 8 : format == TVX_RGB24 ? width * 3 : width;
    return (bytes + 3) & ~3u;
}

// A page as the host hands it to an encoder.
struct EncoderPage {
    std::int32_t format = TVX_RGB24;
    std::uint32_t width = 0, height = 0, stride = 0;
    std::vector<std::uint8_t> bits;
    std::vector<std::uint8_t> table = std::vector<std::uint8_t>(1024, 0);  // 256 x blue, green, red, 0
    std::uint32_t colourCount = 0;

    EncoderPage(std::int32_t pageFormat, std::uint32_t w, std::uint32_t h)
        : format(pageFormat), width(w), height(h), stride(HostRowStride(pageFormat, w)),
          bits(static_cast<std::size_t>(stride) * h + 4, 0) {
        if (format == TVX_GRAY8) {
            for (std::uint32_t i = 0; i < 256; ++i) SetEntry(i, i * 0x010101u);
            colourCount = 256;
        }
    }
    // Entry i of the colour table from 0xRRGGBB.
    void SetEntry(std::uint32_t i, std::uint32_t rgb) {
        table[4 * i] = static_cast<std::uint8_t>(rgb);
        table[4 * i + 1] = static_cast<std::uint8_t>(rgb >> 8);
        table[4 * i + 2] = static_cast<std::uint8_t>(rgb >> 16);
    }
    std::uint8_t* Row(std::uint32_t y) { return bits.data() + static_cast<std::size_t>(y) * stride; }
    // The colour of a pixel as 0xRRGGBB.
    std::uint32_t Rgb(std::uint32_t x, std::uint32_t y) const {
        const std::uint8_t* row = bits.data() + static_cast<std::size_t>(y) * stride;
        const std::uint8_t* bgr;
        if (format == TVX_RGB24)
            bgr = row + 3 * x;
        else if (format == TVX_MONO1)
            bgr = table.data() + 4 * ((row[x / 8] >> (7 - x % 8)) & 1);
        else
            bgr = table.data() + 4 * row[x];
        return static_cast<std::uint32_t>(bgr[2]) << 16 | static_cast<std::uint32_t>(bgr[1]) << 8 | bgr[0];
    }
};

// The colours (0xRRGGBB) of page `page` of an image of the library, top row
// first, through TVX_GetPixel.
inline std::vector<std::uint32_t> PageColours(TVX_IMAGE image, std::int32_t page) {
    const std::int32_t width = TVX(TVX_GetPageWidth)(image, page), height = TVX(TVX_GetPageHeight)(image, page);
    std::vector<std::uint32_t> colours;
    if (width <= 0 || height <= 0) return colours;
    colours.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x) {
            const auto windows = static_cast<std::uint32_t>(TVX(TVX_GetPixel)(image, page, x, y));
            colours.push_back((windows & 0xFF) << 16 | (windows & 0xFF00) | ((windows >> 16) & 0xFF));
        }
    return colours;
}

// The largest difference of one channel between two pictures of 0xRRGGBB.
inline int LargestDifference(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    int largest = a.size() == b.size() ? 0 : 256;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        for (int shift = 0; shift < 24; shift += 8) {
            const int d = std::abs(static_cast<int>((a[i] >> shift) & 0xFF) - static_cast<int>((b[i] >> shift) & 0xFF));
            largest = d > largest ? d : largest;
        }
    return largest;
}

// Peak signal-to-noise ratio in dB over all channels; 99 for equal pictures.
inline double Psnr(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    if (a.size() != b.size() || a.empty()) return 0;
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        for (int shift = 0; shift < 24; shift += 8) {
            const double d = static_cast<double>((a[i] >> shift) & 0xFF) - static_cast<double>((b[i] >> shift) & 0xFF);
            sum += d * d;
        }
    if (sum == 0) return 99;
    return 10 * std::log10(255.0 * 255.0 / (sum / (3.0 * a.size())));
}

// The page format the library gave page `page`: the bit count and palette
// size tell the four apart (1-bit: 2 entries; grey: a 256-entry grey ramp in
// a page that TVX_GetPalette reports; 24-bit: no palette).
inline std::int32_t PageFormat(TVX_IMAGE image, std::int32_t page) {
    int32_t count = 0;
    if (TVX_FAILED(TVX(TVX_GetPalette)(image, page, nullptr, &count))) return -1;
    if (count == 0) return TVX_RGB24;
    if (count == 2) return TVX_MONO1;
    std::vector<std::uint32_t> table(256);
    count = 256;
    TVX(TVX_GetPalette)(image, page, table.data(), &count);
    // Gray8 pages and Palette8 pages holding the ramp look alike through the
    // exports; the ramp is taken for Gray8.
    for (std::uint32_t i = 0; i < 256; ++i)
        if (table[i] != i * 0x010101u) return TVX_PALETTE8;
    return TVX_GRAY8;
}

// A file decoded through a plug-in's functions as the library does it, with
// records for the integer fields a decoder may set ('BPP ', 'INRL', 'FMT ',
// 'DPIX', 'DPIY', 'COMP'), so that the decoder sets them in place.
struct DirectDecode {
    std::int32_t result = 0;
    TVX_PageInfo info{};
    std::vector<std::uint8_t> bits;
    std::uint8_t table[1024] = {};
    std::uint32_t colourCount = 0;
    std::uint32_t flags = 0;
    std::vector<TVX_TextField> records;
    ProgressLog progress;

    // The value of a field the decoder set; -1 when it set none.
    std::int64_t Field(std::uint32_t tag) const {
        for (const TVX_TextField& record : records)
            if (record.tag == tag && record.reserved == 1) return record.value;
        return -1;
    }
};

inline DirectDecode DecodeDirectly(const FmtTable& fmt, const std::vector<std::uint8_t>& file, int stopAt = -1) {
    DirectDecode out;
    ByteStream stream(file);
    stream.readOnly = true;
    out.progress.stopAt = stopAt;
    TVX_StreamFunctions functions = stream.Functions(&ProgressLog::Callback, &out.progress);
    TVX_FormatInterface instance = fmt.CreateInterface(0, 1, &functions);
    if (!instance) {
        out.result = TVX_FMT_FAILED_GENERIC;
        return out;
    }
    stream.position = 0;
    const std::int32_t pages = fmt.GetPagesCount(instance);
    out.result = pages == 1 ? 0 : TVX_FMT_FAILED(pages) ? pages : TVX_FMT_FAILED_GENERIC;
    if (out.result == 0) out.result = fmt.GetPageInfo(instance, 0, &out.info);
    if (out.result == 0) {
        out.bits.assign(static_cast<std::size_t>(HostRowStride(static_cast<std::int32_t>(out.info.pixelFormat), out.info.width)) *
                                out.info.height + 4,
                        0);
        // A sentinel in the reserved word marks records the decoder changed.
        for (std::uint32_t tag : {TVX_TAG_BPP, TVX_TAG_INRL, TVX_TAG_FMT, TVX_TAG_DPIX, TVX_TAG_DPIY, TVX_TAG_COMP})
            out.records.push_back(TVX_TextField{tag, TVX_FIELD_INTEGER, 0xDEADBEEFu, 0});
        TVX_FieldList fields{0, out.records.data(), static_cast<std::int32_t>(out.records.size()),
                             static_cast<std::int32_t>(out.records.size()), 4};
        out.flags = 0xFFFFFFFFu;
        out.result = fmt.DecodePage(instance, 0, out.bits.data(), out.table, &out.colourCount, &fields, &out.flags);
        for (TVX_TextField& record : out.records) record.reserved = record.value != 0xDEADBEEFu;
    }
    fmt.DestroyInterface(instance);
    return out;
}

// Encodes a page through a plug-in's save check and encoder, with integer
// fields given as (tag, value) pairs; the file's bytes, or an empty vector
// with `result` set to the failure.
inline std::vector<std::uint8_t> EncodeDirectly(const FmtTable& fmt, EncoderPage page,
                                                const std::vector<std::pair<std::uint32_t, std::uint32_t>>& settings,
                                                std::int32_t* result = nullptr, ProgressLog* progress = nullptr) {
    std::vector<TVX_TextField> records;
    for (const auto& setting : settings) records.push_back(TVX_TextField{setting.first, TVX_FIELD_INTEGER, setting.second, 0});
    TVX_FieldList fields{0, records.data(), static_cast<std::int32_t>(records.size()),
                         static_cast<std::int32_t>(records.size()), 4};
    ByteStream stream;
    TVX_StreamFunctions functions =
        progress ? stream.Functions(&ProgressLog::Callback, progress) : stream.Functions();
    TVX_FormatInterface instance = fmt.CreateInterface(0, 0, &functions);
    std::int32_t outcome = instance ? 0 : TVX_FMT_FAILED_GENERIC;
    std::int32_t format = -1;
    std::uint32_t colours = 0, flags = 0xFFFFFFFFu;
    if (outcome == 0) outcome = fmt.VerifySaveFMT(instance, &fields, &format, &colours, &flags);
    if (outcome == 0 && (format != page.format || flags != 0)) outcome = TVX_FMT_BAD_DATA;  // the test's page must fit
    if (outcome == 0)
        outcome = fmt.EncodePage(instance, &fields, static_cast<std::int32_t>(page.width),
                                 static_cast<std::int32_t>(page.height), page.bits.data(), page.table.data(),
                                 page.colourCount, 0);
    if (instance) fmt.DestroyInterface(instance);
    if (result) *result = outcome;
    return outcome == 0 ? stream.bytes : std::vector<std::uint8_t>();
}

}  // namespace tvxtest
