// Reading JPEG files with libjpeg-turbo, streamed through the host's
// functions. Grey and colour files are decoded straight into the page's
// rows (libjpeg-turbo writes blue, green, red); CMYK rows go through a
// scratch row.
#include <cstdlib>
#include <cstring>
#include <new>

#include "jpeg_internal.h"
#include "jpeg_plugin.h"

namespace tvx_jpeg {

namespace {

// Rows handed to libjpeg per call.
constexpr std::uint32_t kBandRows = 16;
// Memory libjpeg may take (the coefficients of a progressive file).
constexpr long kLargestWorkspace = 1L << 30;
// A file that holds its picture spends at least one bit on each 8 x 8 block
// of its most finely sampled component (its DC coefficient, Huffman coded);
// an arithmetic-coded one at least a bit per 64 blocks. A large page from a
// file shorter than that is refused before the host allocates it, so that a
// small file cannot make the host commit gigabytes.
constexpr std::uint64_t kLargePage = 64u << 20;

// One decompression: libjpeg's object with the managers it uses. Plain data,
// allocated whole, since error jumps skip destructors.
struct Reader {
    jpeg_decompress_struct cinfo;
    ErrorTrap trap;
    HostSource source;
    PassProgress progress;
    bool created;
};

Reader* NewReader() {
    auto* reader = static_cast<Reader*>(std::calloc(1, sizeof(Reader)));
    return reader;
}

void DeleteReader(Reader* reader) {
    if (!reader) return;
    if (reader->created) jpeg_destroy_decompress(&reader->cinfo);
    std::free(reader);
}

// Creates libjpeg's object, reads the header from the stream's start and
// fills `header`; 0 or TVX_FMT_BAD_DATA.
std::int32_t StartReading(Reader* reader, const tvxkit::Stream& stream, Header* header) {
    if (!tvxkit::SeekTo(stream, 0)) return TVX_FMT_BAD_DATA;
    jpeg_decompress_struct* cinfo = &reader->cinfo;
    cinfo->err = InstallErrorTrap(reader->trap);
    if (setjmp(reader->trap.jump)) return TVX_FMT_BAD_DATA;
    jpeg_create_decompress(cinfo);
    reader->created = true;
    cinfo->mem->max_memory_to_use = kLargestWorkspace;
    InstallSource(reader->source, stream, cinfo);
    jpeg_save_markers(cinfo, JPEG_APP0 + 1, 0xFFFF);
    if (jpeg_read_header(cinfo, TRUE) != JPEG_HEADER_OK) return TVX_FMT_BAD_DATA;

    header->width = cinfo->image_width;
    header->height = cinfo->image_height;
    header->components = cinfo->num_components;
    header->colourSpace = cinfo->jpeg_color_space;
    header->progressive = cinfo->progressive_mode != 0;
    header->arithmetic = cinfo->arith_code != 0;
    header->adobe = cinfo->saw_Adobe_marker != 0;
    header->dpiX = header->dpiY = 0;
    if (cinfo->saw_JFIF_marker && (cinfo->density_unit == 1 || cinfo->density_unit == 2) && cinfo->X_density &&
        cinfo->Y_density) {
        // Dots per centimetre are 2.54 times fewer than per inch; rounded.
        const bool cm = cinfo->density_unit == 2;
        header->dpiX = cm ? (cinfo->X_density * 254u + 50) / 100 : cinfo->X_density;
        header->dpiY = cm ? (cinfo->Y_density * 254u + 50) / 100 : cinfo->Y_density;
    }
    for (jpeg_saved_marker_ptr marker = cinfo->marker_list; marker && !header->dpiX; marker = marker->next)
        if (marker->marker == JPEG_APP0 + 1) ExifResolution(marker->data, marker->data_length, header->dpiX, header->dpiY);

    const bool supported = (header->colourSpace == JCS_GRAYSCALE && header->components == 1) ||
                           ((header->colourSpace == JCS_YCbCr || header->colourSpace == JCS_RGB) &&
                            header->components == 3) ||
                           ((header->colourSpace == JCS_CMYK || header->colourSpace == JCS_YCCK) &&
                            header->components == 4);
    return supported && header->width && header->height ? 0 : TVX_FMT_BAD_DATA;
}

// Ink to light: (255 - C) x (255 - K) / 255, rounded; stored inverted
// (Adobe) means the bytes are 255 - C already.
void CmykRow(const JSAMPLE* in, std::uint8_t* out, std::uint32_t width, bool inverted) {
    for (std::uint32_t x = 0; x < width; ++x, in += 4, out += 3) {
        const std::uint32_t c = inverted ? in[0] : 255u - in[0], m = inverted ? in[1] : 255u - in[1];
        const std::uint32_t y = inverted ? in[2] : 255u - in[2], k = inverted ? in[3] : 255u - in[3];
        out[0] = static_cast<std::uint8_t>((y * k + 127) / 255);
        out[1] = static_cast<std::uint8_t>((m * k + 127) / 255);
        out[2] = static_cast<std::uint8_t>((c * k + 127) / 255);
    }
}

// Decodes the started file into the page; 0 or a plug-in failure.
std::int32_t DecodeRows(Reader* reader, const Header* header, std::uint8_t* bits, std::uint32_t stride,
                        JSAMPLE* scratch, tvxkit::BandProgress* band) {
    jpeg_decompress_struct* cinfo = &reader->cinfo;
    if (setjmp(reader->trap.jump)) return reader->trap.cancelled ? TVX_FMT_FAILED_GENERIC : TVX_FMT_BAD_DATA;
    const bool cmyk = header->components == 4;
    cinfo->out_color_space = cmyk ? JCS_CMYK : header->components == 1 ? JCS_GRAYSCALE : JCS_EXT_BGR;
    cinfo->dct_method = JDCT_ISLOW;
    InstallProgress(reader->progress, *band, reinterpret_cast<j_common_ptr>(cinfo));
    jpeg_start_decompress(cinfo);
    if (cinfo->output_width != header->width || cinfo->output_height != header->height) return TVX_FMT_BAD_DATA;
    JSAMPROW rows[kBandRows];
    while (cinfo->output_scanline < cinfo->output_height) {
        const std::uint32_t first = cinfo->output_scanline;
        const std::uint32_t left = cinfo->output_height - first;
        const std::uint32_t count = left < kBandRows ? left : kBandRows;
        for (std::uint32_t i = 0; i < count; ++i)
            rows[i] = cmyk ? scratch + static_cast<std::size_t>(i) * header->width * 4
                           : bits + static_cast<std::size_t>(first + i) * stride;
        const JDIMENSION got = jpeg_read_scanlines(cinfo, rows, count);
        if (got == 0) return TVX_FMT_BAD_DATA;
        for (std::uint32_t i = 0; cmyk && i < got; ++i)
            CmykRow(rows[i], bits + static_cast<std::size_t>(first + i) * stride, header->width, header->adobe);
    }
    jpeg_finish_decompress(cinfo);
    return 0;
}

void SetFields(const Header& header, TVX_FieldList* fields) {
    using tvxkit::SetIntegerField;
    SetIntegerField(fields, TVX_TAG_FMT, kFormatId);
    SetIntegerField(fields, TVX_TAG_BPP, 8u * static_cast<std::uint32_t>(header.components));
    SetIntegerField(fields, TVX_TAG_INRL, header.progressive ? 1u : 0u);
    if (header.dpiX && header.dpiY) {
        SetIntegerField(fields, TVX_TAG_DPIX, header.dpiX);
        SetIntegerField(fields, TVX_TAG_DPIY, header.dpiY);
    }
}

std::uint32_t StrideOf(const Header& header) {
    const std::uint32_t row = PageFormatOf(header) == TVX_GRAY8 ? header.width : header.width * 3;
    return (row + 3) & ~3u;
}

}  // namespace

std::int32_t ReadHeader(Instance& instance) {
    if (instance.headerKnown) return instance.headerResult;
    Reader* reader = NewReader();
    std::int32_t result = reader ? StartReading(reader, instance.stream, &instance.header) : TVX_FMT_FAILED_GENERIC;
    DeleteReader(reader);
    if (result == 0) {
        const Header& header = instance.header;
        const std::uint64_t pageBytes = static_cast<std::uint64_t>(StrideOf(header)) * header.height;
        const std::uint64_t blocks = ((header.width + 7ull) / 8) * ((header.height + 7ull) / 8);
        const std::uint64_t leastBytes = header.arithmetic ? blocks / 512 : blocks / 8;
        if (pageBytes >= 0x7FFFFFF0u ||
            (pageBytes > kLargePage && leastBytes > static_cast<std::uint64_t>(tvxkit::StreamLength(instance.stream))))
            result = TVX_FMT_BAD_DATA;
    }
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
    info->width = instance->header.width;
    info->height = instance->header.height;
    info->pixelFormat = PageFormatOf(instance->header);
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
    const Header& known = instance->header;

    Reader* reader = NewReader();
    if (!reader) return TVX_FMT_FAILED_GENERIC;
    Header header;
    result = StartReading(reader, instance->stream, &header);
    if (result == 0 && (header.width != known.width || header.height != known.height ||
                        header.components != known.components || header.colourSpace != known.colourSpace))
        result = TVX_FMT_BAD_DATA;
    JSAMPLE* scratch = nullptr;
    if (result == 0 && header.components == 4) {
        scratch = static_cast<JSAMPLE*>(std::malloc(static_cast<std::size_t>(header.width) * 4 * kBandRows));
        if (!scratch) result = TVX_FMT_FAILED_GENERIC;
    }
    tvxkit::BandProgress band(instance->stream, kProgressSteps / 100);
    if (result == 0 && !band.Start(kProgressSteps)) result = TVX_FMT_FAILED_GENERIC;
    if (result == 0)
        result = DecodeRows(reader, &header, static_cast<std::uint8_t*>(bits), StrideOf(header), scratch, &band);
    std::free(scratch);
    DeleteReader(reader);
    if (result == 0 && !band.Finish()) result = TVX_FMT_FAILED_GENERIC;
    if (TVX_FMT_FAILED(result)) return result;

    if (header.components == 1 && colourTable) {
        auto* table = static_cast<std::uint8_t*>(colourTable);
        for (std::uint32_t i = 0; i < 256; ++i) {
            table[4 * i] = table[4 * i + 1] = table[4 * i + 2] = static_cast<std::uint8_t>(i);
            table[4 * i + 3] = 0;
        }
    }
    if (colourCount) *colourCount = header.components == 1 ? 256 : 0;
    SetFields(header, fields);
    return 0;
}

}  // namespace tvx_jpeg
