// Writing PNG files with libspng: the save check and the encoder. The page
// arrives in the layout the save check asked for; the encoder picks the
// smallest PNG form that holds it exactly.
#include <spng.h>

#include <cstdlib>
#include <cstring>

#include "png_internal.h"
#include "png_plugin.h"

namespace tvx_png {

namespace {

constexpr std::uint32_t kDefaultLevel = 6;
constexpr std::uint32_t kBand = 16;

int WriteToHost(spng_ctx*, void* user, void* source, std::size_t length) {
    const auto& stream = *static_cast<const tvxkit::Stream*>(user);
    return stream.WriteExactly(source, length) ? 0 : SPNG_IO_ERROR;
}

// The page format and colour count the fields ask for; false for settings
// this format refuses.
bool SaveFormatOf(const TVX_FieldList* fields, std::int32_t& format, std::uint32_t& colours) {
    std::uint32_t bpp = 24, gray = 0, level = kDefaultLevel;
    tvxkit::FindIntegerField(fields, TVX_TAG_BPP, bpp);
    tvxkit::FindIntegerField(fields, TVX_TAG_GRAY, gray);
    if (tvxkit::FindIntegerField(fields, TVX_TAG_CLEV, level) && level > 9) return false;
    if (bpp == 0) return false;
    if (bpp == 1) {
        format = TVX_MONO1;
        colours = 2;
    } else if (gray) {
        format = TVX_GRAY8;
        colours = 256;
    } else if (bpp <= 8) {
        format = TVX_PALETTE8;
        colours = bpp <= 2 ? 4 : bpp <= 4 ? 16 : 256;
    } else {
        format = TVX_RGB24;
        colours = 0;
    }
    return true;
}

std::uint32_t RowBytes(std::int32_t format, std::uint32_t width) {
    return format == TVX_MONO1 ? (width + 7) / 8 : format == TVX_RGB24 ? width * 3 : width;
}

// How the page goes into the file.
struct Plan {
    std::uint8_t colourType = kGrey;
    std::uint8_t bitDepth = 8;
    std::uint32_t paletteSize = 0;
    // Rows go to the encoder as the page holds them.
    bool pageRows = true;
    // Rgb24 rows written as grey levels, or with red and blue swapped.
    bool greyFromRgb = false;
};

const std::uint8_t* Entry(const void* table, std::uint32_t i) { return static_cast<const std::uint8_t*>(table) + 4 * i; }

bool IsLevel(const void* table, std::uint32_t i, std::uint32_t level) {
    const std::uint8_t* e = Entry(table, i);
    return e[0] == level && e[1] == level && e[2] == level;
}

bool RgbPageIsGrey(const std::uint8_t* bits, std::uint32_t width, std::uint32_t height, std::uint32_t stride) {
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t* p = bits + static_cast<std::size_t>(y) * stride;
        for (std::uint32_t x = 0; x < width; ++x, p += 3)
            if (p[0] != p[1] || p[1] != p[2]) return false;
    }
    return true;
}

std::uint32_t HighestIndex(const std::uint8_t* bits, std::uint32_t width, std::uint32_t height, std::uint32_t stride) {
    std::uint8_t highest = 0;
    for (std::uint32_t y = 0; y < height && highest != 255; ++y) {
        const std::uint8_t* p = bits + static_cast<std::size_t>(y) * stride;
        for (std::uint32_t x = 0; x < width; ++x) highest = p[x] > highest ? p[x] : highest;
    }
    return highest;
}

Plan PlanFor(std::int32_t format, const std::uint8_t* bits, std::uint32_t width, std::uint32_t height,
             std::uint32_t stride, const void* table, std::uint32_t colourCount) {
    Plan plan;
    switch (format) {
    case TVX_MONO1:
        plan.bitDepth = 1;
        if (!table || (IsLevel(table, 0, 0) && IsLevel(table, 1, 255))) break;  // black and white: 1-bit grey
        plan.colourType = kIndexed;
        plan.paletteSize = 2;
        break;
    case TVX_GRAY8: break;
    case TVX_PALETTE8: {
        // Every index in the page needs its palette entry, whatever the count says.
        std::uint32_t size = colourCount == 0 || colourCount > 256 ? 256 : colourCount;
        const std::uint32_t highest = HighestIndex(bits, width, height, stride);
        if (highest >= size) size = highest + 1;
        bool ramp = table != nullptr;
        for (std::uint32_t i = 0; ramp && i < size; ++i) ramp = IsLevel(table, i, i);
        if (ramp) break;  // indexes that are their own grey levels: 8-bit grey
        plan.colourType = kIndexed;
        plan.paletteSize = size;
        plan.bitDepth = size <= 2 ? 1 : size <= 4 ? 2 : size <= 16 ? 4 : 8;
        plan.pageRows = plan.bitDepth == 8;
        break;
    }
    default:
        plan.pageRows = false;
        plan.greyFromRgb = RgbPageIsGrey(bits, width, height, stride);
        plan.colourType = plan.greyFromRgb ? kGrey : kRgb;
        break;
    }
    return plan;
}

// One page row in the file's layout.
void FileRow(const Plan& plan, const std::uint8_t* in, std::uint8_t* out, std::uint32_t width) {
    if (plan.colourType == kIndexed) {  // 1, 2 or 4 bits, leftmost in the high bits
        const unsigned depth = plan.bitDepth, perByte = 8 / depth;
        std::memset(out, 0, (width * depth + 7) / 8);
        for (std::uint32_t x = 0; x < width; ++x)
            out[x / perByte] |= static_cast<std::uint8_t>(in[x] << (8 - depth * (x % perByte + 1)));
    } else if (plan.greyFromRgb) {
        for (std::uint32_t x = 0; x < width; ++x) out[x] = in[3 * x];
    } else {
        for (std::uint32_t x = 0; x < width; ++x, in += 3, out += 3) {
            const std::uint8_t b = in[0], g = in[1], r = in[2];
            out[0] = r;
            out[1] = g;
            out[2] = b;
        }
    }
}

class Encoder {
public:
    explicit Encoder(const tvxkit::Stream& stream) : ctx_(spng_ctx_new(SPNG_CTX_ENCODER)) {
        if (ctx_ && spng_set_png_stream(ctx_, &WriteToHost, const_cast<tvxkit::Stream*>(&stream))) {
            spng_ctx_free(ctx_);
            ctx_ = nullptr;
        }
    }
    ~Encoder() { spng_ctx_free(ctx_); }
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;
    spng_ctx* get() const { return ctx_; }

private:
    spng_ctx* ctx_;
};

}  // namespace

std::int32_t TVX_CALL VerifySaveFMT(TVX_FormatInterface handle, TVX_FieldList* fields, std::int32_t* pixelFormat,
                                    std::uint32_t* colourCount, std::uint32_t* flags) {
    if (flags) *flags = 0;  // top row first, blue-green-red pixels: the page as it is
    Instance* instance = InstanceFrom(handle);
    if (!instance) return TVX_FMT_BAD_INTERFACE;
    std::int32_t format = 0;
    std::uint32_t colours = 0;
    if (!SaveFormatOf(fields, format, colours)) return TVX_FMT_BAD_DATA;
    instance->savedFormat = format;
    if (pixelFormat) *pixelFormat = format;
    if (colourCount) *colourCount = colours;
    return 0;
}

std::int32_t TVX_CALL EncodePage(TVX_FormatInterface handle, TVX_FieldList* fields, std::int32_t width,
                                 std::int32_t height, const void* bits, const void* colourTable,
                                 std::uint32_t colourCount, std::int32_t /*mode*/) {
    // One page per file: every mode writes the file anew from its start.
    Instance* instance = InstanceFrom(handle);
    if (!instance) return TVX_FMT_BAD_INTERFACE;
    std::int32_t format = 0;
    std::uint32_t colours = 0;
    if (!SaveFormatOf(fields, format, colours)) return TVX_FMT_BAD_DATA;  // a bad 'CLEV' here too
    // The page comes in the format the save check asked for; without a save
    // check on this instance the fields decide.
    if (instance->savedFormat != -1) format = instance->savedFormat;
    if (width <= 0 || height <= 0 || !bits) return TVX_FMT_BAD_DATA;

    const auto w = static_cast<std::uint32_t>(width), h = static_cast<std::uint32_t>(height);
    const std::uint64_t rowBytes = RowBytes(format, w);
    const std::uint64_t stride = (rowBytes + 3) & ~std::uint64_t{3};
    if (stride * h >= 0x7FFFFFF0u) return TVX_FMT_BAD_DATA;
    const auto* page = static_cast<const std::uint8_t*>(bits);
    const auto pageStride = static_cast<std::uint32_t>(stride);
    const Plan plan = PlanFor(format, page, w, h, pageStride, colourTable, colourCount);

    std::uint32_t level = kDefaultLevel, interlace = 0, dpiX = 0, dpiY = 0;
    tvxkit::FindIntegerField(fields, TVX_TAG_CLEV, level);
    tvxkit::FindIntegerField(fields, TVX_TAG_INRL, interlace);
    const bool resolution = tvxkit::FindIntegerField(fields, TVX_TAG_DPIX, dpiX) &&
                            tvxkit::FindIntegerField(fields, TVX_TAG_DPIY, dpiY) && dpiX && dpiY &&
                            dpiX < 0x7FFFFFFFu / 10000 && dpiY < 0x7FFFFFFFu / 10000;

    const tvxkit::Stream& stream = instance->stream;
    if (!tvxkit::SeekTo(stream, 0)) return TVX_FMT_FAILED_GENERIC;
    Encoder encoder(stream);
    spng_ctx* ctx = encoder.get();
    if (!ctx) return TVX_FMT_FAILED_GENERIC;

    spng_ihdr ihdr{};
    ihdr.width = w;
    ihdr.height = h;
    ihdr.bit_depth = plan.bitDepth;
    ihdr.color_type = plan.colourType;
    ihdr.interlace_method = interlace ? 1 : 0;
    if (spng_set_ihdr(ctx, &ihdr) || spng_set_option(ctx, SPNG_IMG_COMPRESSION_LEVEL, static_cast<int>(level)))
        return TVX_FMT_BAD_DATA;
    if (plan.colourType == kIndexed) {
        spng_plte plte{};
        plte.n_entries = plan.paletteSize;
        for (std::uint32_t i = 0; i < plan.paletteSize; ++i) {
            const std::uint8_t* e = colourTable ? Entry(colourTable, i) : nullptr;
            plte.entries[i].blue = e ? e[0] : 0;
            plte.entries[i].green = e ? e[1] : 0;
            plte.entries[i].red = e ? e[2] : 0;
        }
        if (spng_set_plte(ctx, &plte)) return TVX_FMT_BAD_DATA;
    }
    if (resolution) {
        // Dots per inch to pixels per metre, rounded.
        spng_phys phys{(dpiX * 10000 + 127) / 254, (dpiY * 10000 + 127) / 254, 1};
        if (spng_set_phys(ctx, &phys)) return TVX_FMT_BAD_DATA;
    }

    const std::uint32_t fileRow = static_cast<std::uint32_t>((static_cast<std::uint64_t>(w) * plan.bitDepth *
                                                                  (plan.colourType == kRgb ? 3 : 1) + 7) / 8);
    std::uint8_t* scratch = nullptr;
    if (!plan.pageRows && !(scratch = static_cast<std::uint8_t*>(std::malloc(fileRow + 1u))))
        return TVX_FMT_FAILED_GENERIC;

    // Progress counts the rows handed over: each row once, or once per Adam7
    // pass that visits it.
    tvxkit::BandProgress progress(stream, kBand);
    std::int32_t result = 0;
    if (!progress.Start(interlace ? InterlacedRows(w, h) : h)) result = TVX_FMT_FAILED_GENERIC;
    else if (spng_encode_image(ctx, nullptr, 0, SPNG_FMT_PNG, SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE))
        result = TVX_FMT_FAILED_GENERIC;
    // Interlaced rows are asked for pass by pass.
    int status = 0;
    while (result == 0 && status == 0) {
        spng_row_info row{};
        if (spng_get_row_info(ctx, &row) || row.row_num >= h) {
            result = TVX_FMT_FAILED_GENERIC;
            break;
        }
        const std::uint8_t* in = page + static_cast<std::size_t>(row.row_num) * pageStride;
        if (scratch) FileRow(plan, in, scratch, w);
        status = spng_encode_row(ctx, scratch ? scratch : in, fileRow);
        if (status != 0 && status != SPNG_EOI) result = TVX_FMT_FAILED_GENERIC;
        else if (!progress.Advance())
            result = TVX_FMT_FAILED_GENERIC;
    }
    std::free(scratch);
    if (result == 0 && !progress.Finish()) result = TVX_FMT_FAILED_GENERIC;
    if (result != 0) return result;
    // A longer old file is cut after the new one.
    const std::int32_t end = stream.Position();
    return stream.SetSize(end) == end ? 0 : TVX_FMT_FAILED_GENERIC;
}

}  // namespace tvx_png
