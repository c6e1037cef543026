// Writing JPEG files with libjpeg-turbo: the save check and the encoder.
// Page rows go to libjpeg as they are (grey, or blue-green-red); the rows of
// an all-grey Rgb24 page go through a scratch row of grey levels.
#include <cstdlib>
#include <cstring>

#include "jpeg_internal.h"
#include "jpeg_plugin.h"

namespace tvx_jpeg {

namespace {

constexpr std::uint32_t kDefaultQuality = 85;
constexpr std::uint32_t kBandRows = 16;

bool SaveFormatOf(const TVX_FieldList* fields, std::int32_t& format) {
    std::uint32_t gray = 0, quality = kDefaultQuality;
    tvxkit::FindIntegerField(fields, TVX_TAG_GRAY, gray);
    if (tvxkit::FindIntegerField(fields, TVX_TAG_CLEV, quality) && (quality < 1 || quality > 100)) return false;
    format = gray ? TVX_GRAY8 : TVX_RGB24;
    return true;
}

bool RgbPageIsGrey(const std::uint8_t* bits, std::uint32_t width, std::uint32_t height, std::uint32_t stride) {
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t* p = bits + static_cast<std::size_t>(y) * stride;
        for (std::uint32_t x = 0; x < width; ++x, p += 3)
            if (p[0] != p[1] || p[1] != p[2]) return false;
    }
    return true;
}

struct Settings {
    std::uint32_t width, height, stride;
    bool grey;       // one component
    bool fromRgb;    // grey levels taken from an Rgb24 page
    std::uint32_t quality;
    bool progressive;
    std::uint32_t dpiX, dpiY;  // 0: no resolution
};

// One compression: libjpeg's object with its managers. Plain data,
// allocated whole, since error jumps skip destructors.
struct Writer {
    jpeg_compress_struct cinfo;
    ErrorTrap trap;
    HostDestination destination;
    PassProgress progress;
    bool created;
};

// Encodes the page; 0 or a plug-in failure.
std::int32_t Compress(Writer* writer, const Settings* settings, const std::uint8_t* bits, JSAMPLE* scratch,
                      const tvxkit::Stream* stream, tvxkit::BandProgress* band) {
    jpeg_compress_struct* cinfo = &writer->cinfo;
    cinfo->err = InstallErrorTrap(writer->trap);
    if (setjmp(writer->trap.jump)) return TVX_FMT_FAILED_GENERIC;  // a stop, a short write or a libjpeg error
    jpeg_create_compress(cinfo);
    writer->created = true;
    InstallDestination(writer->destination, *stream, cinfo);
    InstallProgress(writer->progress, *band, reinterpret_cast<j_common_ptr>(cinfo));
    cinfo->image_width = settings->width;
    cinfo->image_height = settings->height;
    cinfo->input_components = settings->grey ? 1 : 3;
    cinfo->in_color_space = settings->grey ? JCS_GRAYSCALE : JCS_EXT_BGR;
    jpeg_set_defaults(cinfo);
    jpeg_set_quality(cinfo, static_cast<int>(settings->quality), TRUE);
    if (settings->progressive) jpeg_simple_progression(cinfo);
    if (settings->dpiX && settings->dpiY) {
        cinfo->density_unit = 1;
        cinfo->X_density = static_cast<UINT16>(settings->dpiX);
        cinfo->Y_density = static_cast<UINT16>(settings->dpiY);
    }
    jpeg_start_compress(cinfo, TRUE);
    JSAMPROW rows[kBandRows];
    while (cinfo->next_scanline < cinfo->image_height) {
        const std::uint32_t first = cinfo->next_scanline;
        const std::uint32_t left = cinfo->image_height - first;
        const std::uint32_t count = left < kBandRows ? left : kBandRows;
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint8_t* row = bits + static_cast<std::size_t>(first + i) * settings->stride;
            if (settings->fromRgb) {
                JSAMPLE* grey = scratch + static_cast<std::size_t>(i) * settings->width;
                for (std::uint32_t x = 0; x < settings->width; ++x) grey[x] = row[3 * x];
                rows[i] = grey;
            } else {
                rows[i] = const_cast<JSAMPLE*>(row);  // libjpeg only reads input rows
            }
        }
        if (jpeg_write_scanlines(cinfo, rows, count) != count) return TVX_FMT_FAILED_GENERIC;
    }
    jpeg_finish_compress(cinfo);
    return 0;
}

}  // namespace

std::int32_t TVX_CALL VerifySaveFMT(TVX_FormatInterface handle, TVX_FieldList* fields, std::int32_t* pixelFormat,
                                    std::uint32_t* colourCount, std::uint32_t* flags) {
    if (flags) *flags = 0;  // top row first, blue-green-red pixels: the page as it is
    Instance* instance = InstanceFrom(handle);
    if (!instance) return TVX_FMT_BAD_INTERFACE;
    std::int32_t format = 0;
    if (!SaveFormatOf(fields, format)) return TVX_FMT_BAD_DATA;
    instance->savedFormat = format;
    if (pixelFormat) *pixelFormat = format;
    if (colourCount) *colourCount = format == TVX_GRAY8 ? 256 : 0;
    return 0;
}

std::int32_t TVX_CALL EncodePage(TVX_FormatInterface handle, TVX_FieldList* fields, std::int32_t width,
                                 std::int32_t height, const void* bits, const void* /*colourTable*/,
                                 std::uint32_t /*colourCount*/, std::int32_t /*mode*/) {
    // One page per file: every mode writes the file anew from its start.
    Instance* instance = InstanceFrom(handle);
    if (!instance) return TVX_FMT_BAD_INTERFACE;
    std::int32_t format = 0;
    if (!SaveFormatOf(fields, format)) return TVX_FMT_BAD_DATA;  // a bad 'CLEV' here too
    // The page comes in the format the save check asked for; without a save
    // check on this instance the fields decide.
    if (instance->savedFormat != -1) format = instance->savedFormat;
    // JPEG holds at most 65535 x 65535 pixels.
    if (width <= 0 || height <= 0 || width > 65535 || height > 65535 || !bits) return TVX_FMT_BAD_DATA;

    Settings settings{};
    settings.width = static_cast<std::uint32_t>(width);
    settings.height = static_cast<std::uint32_t>(height);
    settings.stride = ((format == TVX_GRAY8 ? settings.width : settings.width * 3) + 3) & ~3u;
    const auto* page = static_cast<const std::uint8_t*>(bits);
    settings.fromRgb = format == TVX_RGB24 && RgbPageIsGrey(page, settings.width, settings.height, settings.stride);
    settings.grey = format == TVX_GRAY8 || settings.fromRgb;
    settings.quality = kDefaultQuality;
    tvxkit::FindIntegerField(fields, TVX_TAG_CLEV, settings.quality);
    std::uint32_t interlace = 0;
    tvxkit::FindIntegerField(fields, TVX_TAG_INRL, interlace);
    settings.progressive = interlace != 0;
    std::uint32_t dpiX = 0, dpiY = 0;
    if (tvxkit::FindIntegerField(fields, TVX_TAG_DPIX, dpiX) && tvxkit::FindIntegerField(fields, TVX_TAG_DPIY, dpiY) &&
        dpiX && dpiY) {
        settings.dpiX = dpiX > 65535 ? 65535 : dpiX;
        settings.dpiY = dpiY > 65535 ? 65535 : dpiY;
    }

    const tvxkit::Stream& stream = instance->stream;
    if (!tvxkit::SeekTo(stream, 0)) return TVX_FMT_FAILED_GENERIC;
    auto* writer = static_cast<Writer*>(std::calloc(1, sizeof(Writer)));
    JSAMPLE* scratch = settings.fromRgb ? static_cast<JSAMPLE*>(std::malloc(settings.width * kBandRows)) : nullptr;
    std::int32_t result = 0;
    tvxkit::BandProgress band(stream, kProgressSteps / 100);
    if (!writer || (settings.fromRgb && !scratch)) result = TVX_FMT_FAILED_GENERIC;
    else if (!band.Start(kProgressSteps)) result = TVX_FMT_FAILED_GENERIC;
    else result = Compress(writer, &settings, page, scratch, &stream, &band);
    if (writer && writer->created) jpeg_destroy_compress(&writer->cinfo);
    std::free(writer);
    std::free(scratch);
    if (result == 0 && !band.Finish()) result = TVX_FMT_FAILED_GENERIC;
    if (result != 0) return result;
    // A longer old file is cut after the new one.
    const std::int32_t end = stream.Position();
    return stream.SetSize(end) == end ? 0 : TVX_FMT_FAILED_GENERIC;
}

}  // namespace tvx_jpeg
