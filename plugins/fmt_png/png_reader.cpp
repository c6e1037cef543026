// Reading PNG files with libspng, streamed through the host's functions.
// Rows are decoded one at a time as the file stores them (unfiltered,
// samples as stored) and turned into page rows; rows that are already in the
// page's layout are decoded straight into the page.
#include <spng.h>

#include <cstdlib>
#include <cstring>

#include "png_internal.h"
#include "png_plugin.h"

namespace tvx_png {

namespace {

// Ancillary chunks are kept in memory by libspng while it reads up to the
// image data; these bound what a file can make it hold.
constexpr std::size_t kLargestChunk = 16u << 20;
constexpr std::size_t kChunkCache = 64u << 20;
// Deflate expands at most about 1032 times; a file that announces more
// unfiltered pixel data than that many times its own length cannot hold its
// pixels. Such a page is refused when it is also large, before the host
// allocates it, so that a small file cannot make the host commit gigabytes.
constexpr std::uint64_t kDeflateRatio = 1040;
constexpr std::uint64_t kLargePage = 64u << 20;
// Rows between progress reports.
constexpr std::uint32_t kBand = 16;

int ReadFromHost(spng_ctx*, void* user, void* destination, std::size_t length) {
    const auto& stream = *static_cast<const tvxkit::Stream*>(user);
    return stream.ReadExactly(destination, length) ? 0 : SPNG_IO_EOF;
}

// A decoder on the stream, from its start.
class Decoder {
public:
    explicit Decoder(const tvxkit::Stream& stream) : ctx_(spng_ctx_new(0)) {
        if (!ctx_ || !tvxkit::SeekTo(stream, 0) || spng_set_png_stream(ctx_, &ReadFromHost, const_cast<tvxkit::Stream*>(&stream)) ||
            spng_set_chunk_limits(ctx_, kLargestChunk, kChunkCache)) {
            spng_ctx_free(ctx_);
            ctx_ = nullptr;
        }
    }
    ~Decoder() { spng_ctx_free(ctx_); }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    spng_ctx* get() const { return ctx_; }

    bool ReadHeader(Header& header) const {
        spng_ihdr ihdr{};
        if (!ctx_ || spng_get_ihdr(ctx_, &ihdr) != 0) return false;
        header.width = ihdr.width;
        header.height = ihdr.height;
        header.bitDepth = ihdr.bit_depth;
        header.colourType = ihdr.color_type;
        header.interlaced = ihdr.interlace_method != 0;
        return true;
    }

private:
    spng_ctx* ctx_;
};

bool SameHeader(const Header& a, const Header& b) {
    return a.width == b.width && a.height == b.height && a.bitDepth == b.bitDepth && a.colourType == b.colourType &&
           a.interlaced == b.interlaced;
}

void PutColour(std::uint8_t* table, std::uint32_t index, std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
    std::uint8_t* entry = table + 4 * index;
    entry[0] = static_cast<std::uint8_t>(blue);
    entry[1] = static_cast<std::uint8_t>(green);
    entry[2] = static_cast<std::uint8_t>(red);
    entry[3] = 0;
}

// The page's colour table and the kernels' tables for a file; the colours
// written.
std::uint32_t PrepareTables(spng_ctx* ctx, const Header& header, std::uint8_t* table, RowTables& tables) {
    spng_trns trns{};
    const bool hasTrns = spng_get_trns(ctx, &trns) == 0;
    const unsigned depth = header.bitDepth;
    tables.transparentKey = false;
    std::uint32_t colours = 0;

    if (header.colourType == kIndexed) {
        spng_plte plte{};
        if (spng_get_plte(ctx, &plte) == 0) colours = plte.n_entries > 256 ? 256 : plte.n_entries;
        if (depth == 1 && colours > 2) colours = 2;
        for (std::uint32_t i = 0; i < colours; ++i) {
            const spng_plte_entry& c = plte.entries[i];
            const std::uint32_t a = hasTrns && i < trns.n_type3_entries ? trns.type3_alpha[i] : 255u;
            PutColour(table, i, OverWhite8(c.red, a), OverWhite8(c.green, a), OverWhite8(c.blue, a));
        }
        for (std::uint32_t i = 0; i < 256; ++i) tables.level[i] = static_cast<std::uint8_t>(i);
    } else if (header.colourType == kGrey || header.colourType == kGreyAlpha) {
        if (depth == 1) {
            // Black and white; a transparent black is white too.
            const std::uint32_t first = hasTrns && trns.gray == 0 ? 255 : 0;
            PutColour(table, 0, first, first, first);
            PutColour(table, 1, 255, 255, 255);
            return 2;
        }
        for (std::uint32_t i = 0; i < 256; ++i) PutColour(table, i, i, i, i);
        colours = 256;
        if (header.colourType == kGrey && depth <= 8) {
            const std::uint32_t top = (1u << depth) - 1;
            for (std::uint32_t v = 0; v < 256; ++v) tables.level[v] = static_cast<std::uint8_t>(v > top ? 0 : v * 255 / top);
            if (hasTrns && trns.gray <= top) {
                tables.level[trns.gray] = 255;
                tables.transparentKey = true;
            }
        }
        if (header.colourType == kGrey && depth == 16 && hasTrns) {
            tables.transparentKey = true;
            tables.key[0] = trns.gray;
        }
    } else if (header.colourType == kRgb && hasTrns) {
        tables.transparentKey = true;
        tables.key[0] = trns.red;
        tables.key[1] = trns.green;
        tables.key[2] = trns.blue;
    }

    // 2- and 4-bit samples: the mapped samples of every possible file byte.
    if (depth == 2 || depth == 4) {
        const unsigned perByte = 8 / depth, mask = (1u << depth) - 1;
        for (std::uint32_t byte = 0; byte < 256; ++byte) {
            std::uint32_t packed = 0;
            for (unsigned k = 0; k < perByte; ++k) {
                const unsigned sample = (byte >> (8 - depth * (k + 1))) & mask;
                packed |= static_cast<std::uint32_t>(tables.level[sample]) << (8 * k);
            }
            tables.expanded[byte] = packed;
        }
    }
    return colours;
}

// Decodes the image data into the page; 0 or a plug-in failure.
std::int32_t DecodeRows(spng_ctx* ctx, const Header& header, const PageLayout& layout, RowKernel kernel,
                        const RowTables& tables, std::uint8_t* bits, const tvxkit::Stream& stream) {
    if (spng_decode_image(ctx, nullptr, 0, SPNG_FMT_RAW, SPNG_DECODE_PROGRESSIVE) != 0) return TVX_FMT_BAD_DATA;
    const std::size_t fileRow = layout.fileRowBytes;
    // Interlaced rows arrive pass by pass, so rows that need a kernel are
    // gathered whole first; other rows go to the page as they come.
    const bool gather = header.interlaced && kernel;
    const std::uint32_t passRows = header.interlaced ? InterlacedRows(header.width, header.height) : header.height;
    tvxkit::BandProgress progress(stream, kBand);
    if (!progress.Start(passRows + (gather ? header.height : 0))) return TVX_FMT_FAILED_GENERIC;

    std::uint8_t* scratch = nullptr;
    if (kernel) {
        const std::uint64_t bytes = gather ? static_cast<std::uint64_t>(fileRow) * header.height : fileRow;
        if (bytes >= 0x7FFFFFF0u) return TVX_FMT_BAD_DATA;
        // Zeroed: samples below 8 bits of later passes are or-ed into place.
        scratch = static_cast<std::uint8_t*>(std::calloc(static_cast<std::size_t>(bytes) + 1, 1));
        if (!scratch) return TVX_FMT_FAILED_GENERIC;
    } else if (header.interlaced) {
        std::memset(bits, 0, static_cast<std::size_t>(layout.stride) * header.height);
    }

    // Rows are counted here: libspng's last interlaced row does not always
    // say it is the last.
    std::int32_t result = 0;
    for (std::uint32_t done = 0; done < passRows && result == 0; ++done) {
        spng_row_info row{};
        if (spng_get_row_info(ctx, &row) != 0 || row.row_num >= header.height) {
            result = TVX_FMT_BAD_DATA;
            break;
        }
        std::uint8_t* pageRow = bits + static_cast<std::size_t>(row.row_num) * layout.stride;
        std::uint8_t* target = !kernel ? pageRow : gather ? scratch + row.row_num * fileRow : scratch;
        const int status = spng_decode_row(ctx, target, fileRow);
        if (status != 0 && status != SPNG_EOI) {
            result = TVX_FMT_BAD_DATA;
            break;
        }
        if (kernel && !gather) kernel(scratch, pageRow, header.width, tables);
        if (!progress.Advance()) result = TVX_FMT_FAILED_GENERIC;
    }
    for (std::uint32_t y = 0; gather && result == 0 && y < header.height; ++y) {
        kernel(scratch + y * fileRow, bits + static_cast<std::size_t>(y) * layout.stride, header.width, tables);
        if (!progress.Advance()) result = TVX_FMT_FAILED_GENERIC;
    }
    std::free(scratch);
    // The rest of the file up to its end chunk, which checks the last image
    // data chunk's checksum too: a damaged or cut file is refused whole.
    if (result == 0 && spng_decode_chunks(ctx) != 0) result = TVX_FMT_BAD_DATA;
    if (result == 0 && !progress.Finish()) result = TVX_FMT_FAILED_GENERIC;
    return result;
}

void SetFields(spng_ctx* ctx, const PageLayout& layout, const Header& header, TVX_FieldList* fields) {
    using tvxkit::SetIntegerField;
    SetIntegerField(fields, TVX_TAG_FMT, kFormatId);
    SetIntegerField(fields, TVX_TAG_BPP, layout.fileBits);
    SetIntegerField(fields, TVX_TAG_INRL, header.interlaced ? 1u : 0u);
    spng_phys phys{};
    if (spng_get_phys(ctx, &phys) == 0 && phys.unit_specifier == 1 && phys.ppu_x && phys.ppu_y) {
        // Pixels per metre to dots per inch, rounded: 0.0254 m to the inch.
        auto dpi = [](std::uint32_t perMetre) {
            return static_cast<std::uint32_t>((static_cast<std::uint64_t>(perMetre) * 254 + 5000) / 10000);
        };
        SetIntegerField(fields, TVX_TAG_DPIX, dpi(phys.ppu_x));
        SetIntegerField(fields, TVX_TAG_DPIY, dpi(phys.ppu_y));
    }
}

}  // namespace

std::int32_t ReadHeader(Instance& instance) {
    if (instance.headerKnown) return instance.headerResult;
    Decoder decoder(instance.stream);
    Header header;
    PageLayout layout;
    std::int32_t result = 0;
    if (!decoder.ReadHeader(header) || !LayoutOf(header, layout)) {
        result = TVX_FMT_BAD_DATA;
    } else {
        const std::uint64_t pageBytes = static_cast<std::uint64_t>(layout.stride) * header.height;
        const std::uint64_t fileBytes = (static_cast<std::uint64_t>(layout.fileRowBytes) + 1) * header.height;
        if (pageBytes > kLargePage && fileBytes > kDeflateRatio * static_cast<std::uint64_t>(tvxkit::StreamLength(instance.stream)))
            result = TVX_FMT_BAD_DATA;
    }
    instance.header = header;
    instance.headerResult = result;
    instance.headerKnown = true;
    return result;
}

std::int32_t TVX_CALL GetPagesCount(TVX_FormatInterface handle) {
    Instance* instance = InstanceFrom(handle);
    if (!instance) return TVX_FMT_BAD_INTERFACE;
    const std::int32_t result = ReadHeader(*instance);
    return TVX_FMT_FAILED(result) ? result : 1;
}

std::int32_t TVX_CALL GetPageInfo(TVX_FormatInterface handle, std::int32_t page, TVX_PageInfo* info) {
    Instance* instance = InstanceFrom(handle);
    if (!instance) return TVX_FMT_BAD_INTERFACE;
    if (page != 0) return TVX_FMT_BAD_PAGE;
    if (!info) return TVX_FMT_BAD_DATA;
    const std::int32_t result = ReadHeader(*instance);
    if (TVX_FMT_FAILED(result)) return result;
    PageLayout layout;
    LayoutOf(instance->header, layout);
    info->width = instance->header.width;
    info->height = instance->header.height;
    info->pixelFormat = layout.pixelFormat;
    return 0;
}

std::int32_t TVX_CALL DecodePage(TVX_FormatInterface handle, std::int32_t page, void* bits, void* colourTable,
                                 std::uint32_t* colourCount, TVX_FieldList* fields, std::uint32_t* flags) {
    if (flags) *flags = 0;  // the host does not clear it
    Instance* instance = InstanceFrom(handle);
    if (!instance) return TVX_FMT_BAD_INTERFACE;
    if (page != 0) return TVX_FMT_BAD_PAGE;
    // The host sized the buffer from the page description.
    std::int32_t result = ReadHeader(*instance);
    if (TVX_FMT_FAILED(result)) return result;
    if (!bits) return TVX_FMT_BAD_DATA;

    Decoder decoder(instance->stream);
    Header header;
    if (!decoder.ReadHeader(header) || !SameHeader(header, instance->header)) return TVX_FMT_BAD_DATA;
    PageLayout layout;
    LayoutOf(header, layout);

    std::uint8_t table[256 * 4] = {};
    RowTables tables;
    const std::uint32_t colours = PrepareTables(decoder.get(), header, table, tables);
    const RowKernel kernel = KernelFor(header, tables.transparentKey);
    result = DecodeRows(decoder.get(), header, layout, kernel, tables, static_cast<std::uint8_t*>(bits),
                        instance->stream);
    if (TVX_FMT_FAILED(result)) return result;

    if (colourTable) std::memcpy(colourTable, table, sizeof table);
    if (colourCount) *colourCount = colours;
    SetFields(decoder.get(), layout, header, fields);
    return 0;
}

}  // namespace tvx_png
