// Reading TIFF pages with libtiff, streamed through the host's functions.
// The plug-in's own chain of directory offsets takes libtiff straight to
// the page asked for (TIFFSetSubDirectory); the page's rows are read as the
// file stores them (scanlines of strips, bands of tiles or of separate
// planes, or libtiff's RGBA reader for the rarer kinds) and turned into
// page rows by the row kernels.
#include <cmath>
#include <cstring>

#include "tiff_internal.h"
#include "tiff_plugin.h"

namespace tvx_tiff {

namespace {

// A page above kLargePage bytes must have data (strips or tiles, as their
// byte counts say, up to the file's length) of at least 1/kLargestRatio of
// its size, so that a small file cannot make the host commit gigabytes
// before decoding fails.
constexpr std::uint64_t kLargePage = 64u << 20;
constexpr std::uint64_t kLargestRatio = 4096;
// The largest band of rows held at once (a strip or a row of tiles).
constexpr std::uint64_t kLargestBand = 256u << 20;
// The largest page the host can address.
constexpr std::uint64_t kLargestPageBytes = 0x7FFFFFF0u;
// Rows between progress reports.
constexpr std::uint32_t kBand = 32;

// Reads the page's directory unless libtiff holds it already; libtiff is
// opened on the stream (header only) the first time.
std::int32_t SelectPage(Instance& instance, std::int32_t page) {
    if (page == instance.currentPage && instance.tiff.get()) return 0;
    if (!instance.tiff.get()) {
        // libtiff reads the header from where the file stands.
        instance.file->Seek(0, SEEK_SET);
        // h: header only, every directory is reached by its offset; m: no
        // mapping; D: strip arrays read when first used.
        if (!instance.tiff.Open(*instance.file, "rhmD")) return TVX_FMT_BAD_DATA;
    }
    instance.currentPage = -1;
    instance.tiff.Clear();
    TIFF* tif = instance.tiff.get();
    if (!TIFFSetSubDirectory(tif, instance.pages[static_cast<std::size_t>(page)])) return TVX_FMT_BAD_DATA;
    std::uint16_t compression = 0, photometric = 0;
    // libtiff's JPEG codec turns YCbCr into RGB itself.
    if (TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression) && compression == COMPRESSION_JPEG &&
        TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric) && photometric == PHOTOMETRIC_YCBCR &&
        !TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB))
        return TVX_FMT_BAD_DATA;
    instance.currentPage = page;
    return 0;
}

bool ValidPage(const Instance& instance, std::int32_t page) {
    return page >= 0 && static_cast<std::size_t>(page) < instance.pages.size();
}

std::uint64_t RowBytesOf(std::uint32_t pixelFormat, std::uint32_t width) {
    return pixelFormat == TVX_MONO1 ? (width + 7ull) / 8 : pixelFormat == TVX_RGB24 ? width * 3ull : width;
}

// ---- Row sources -------------------------------------------------------------

// The file's samples of each stored row, planes interleaved, rows asked for
// in ascending order.
class RowSource {
public:
    virtual ~RowSource() = default;
    // Null when the row cannot be read.
    virtual const std::uint8_t* Row(std::uint32_t y) = 0;
};

// Contiguous strips, one scanline at a time (libtiff keeps the strip's
// decoder going between rows).
class ScanlineSource final : public RowSource {
public:
    ScanlineSource(TIFF* tif, std::size_t bytes) : tif_(tif), row_(bytes) {}
    const std::uint8_t* Row(std::uint32_t y) override {
        return TIFFReadScanline(tif_, row_.data(), y, 0) == 1 ? row_.data() : nullptr;
    }

private:
    TIFF* tif_;
    std::vector<std::uint8_t> row_;
};

// Tiles (either planar configuration) and strips of separate planes: one
// band of rows decoded at a time and interleaved into contiguous rows.
class BandSource final : public RowSource {
public:
    BandSource(TIFF* tif, const Plan& plan, std::uint32_t bandRows, std::uint32_t tileWidth, std::uint64_t rowBytes,
               std::uint64_t pieceBytes)
        : tif_(tif), plan_(plan), bandRows_(bandRows), tileWidth_(tileWidth), rowBytes_(static_cast<std::size_t>(rowBytes)),
          band_(static_cast<std::size_t>(rowBytes) * bandRows), piece_(static_cast<std::size_t>(pieceBytes)) {}

    const std::uint8_t* Row(std::uint32_t y) override {
        const std::uint32_t band = y / bandRows_;
        if (band != loaded_) {
            loaded_ = ~0u;
            if (!(plan_.tiled ? LoadTiles(band * bandRows_) : LoadStrips(band * bandRows_))) return nullptr;
            loaded_ = band;
        }
        return band_.data() + static_cast<std::size_t>(y - band * bandRows_) * rowBytes_;
    }

private:
    std::uint32_t RowsFrom(std::uint32_t y0) const {
        return plan_.height - y0 < bandRows_ ? plan_.height - y0 : bandRows_;
    }

    // One plane's samples (`columns` wide, `rows` high, rows `inStride`
    // apart) into their places in the band, from column x0.
    void Interleave(const std::uint8_t* in, std::size_t inStride, std::uint32_t x0, std::uint32_t columns,
                    std::uint32_t rows, std::uint32_t plane) {
        const std::uint32_t sampleBytes = plan_.bitsPerSample / 8u, pixelBytes = sampleBytes * plan_.samplesPerPixel;
        for (std::uint32_t r = 0; r < rows; ++r) {
            const std::uint8_t* s = in + r * inStride;
            std::uint8_t* d = band_.data() + r * rowBytes_ + static_cast<std::size_t>(x0) * pixelBytes + plane * sampleBytes;
            if (sampleBytes == 1) {
                for (std::uint32_t x = 0; x < columns; ++x, d += pixelBytes) *d = s[x];
            } else {
                for (std::uint32_t x = 0; x < columns; ++x, d += pixelBytes) std::memcpy(d, s + 2 * x, 2);
            }
        }
    }

    bool LoadStrips(std::uint32_t y0) {
        const std::uint32_t rows = RowsFrom(y0);
        const std::size_t planeRow = static_cast<std::size_t>(plan_.width) * (plan_.bitsPerSample / 8u);
        for (std::uint32_t p = 0; p < plan_.samplesPerPixel; ++p) {
            const tmsize_t want = static_cast<tmsize_t>(planeRow * rows);
            if (TIFFReadEncodedStrip(tif_, TIFFComputeStrip(tif_, y0, static_cast<std::uint16_t>(p)), piece_.data(),
                                     want) != want)
                return false;
            Interleave(piece_.data(), planeRow, 0, plan_.width, rows, p);
        }
        return true;
    }

    bool LoadTiles(std::uint32_t y0) {
        const std::uint32_t rows = RowsFrom(y0);
        const bool separate = plan_.planar == PLANARCONFIG_SEPARATE && plan_.samplesPerPixel > 1;
        const std::uint32_t planes = separate ? plan_.samplesPerPixel : 1;
        const std::size_t tileRow = static_cast<std::size_t>(TIFFTileRowSize64(tif_));
        const std::uint64_t pixelBits = static_cast<std::uint64_t>(plan_.bitsPerSample) * plan_.samplesPerPixel;
        for (std::uint32_t x0 = 0; x0 < plan_.width; x0 += tileWidth_) {
            const std::uint32_t columns = plan_.width - x0 < tileWidth_ ? plan_.width - x0 : tileWidth_;
            for (std::uint32_t p = 0; p < planes; ++p) {
                const std::uint32_t tile = TIFFComputeTile(tif_, x0, y0, 0, static_cast<std::uint16_t>(p));
                if (TIFFReadEncodedTile(tif_, tile, piece_.data(), static_cast<tmsize_t>(piece_.size())) !=
                    static_cast<tmsize_t>(piece_.size()))
                    return false;
                if (separate) {
                    Interleave(piece_.data(), tileRow, x0, columns, rows, p);
                    continue;
                }
                // Whole bytes: the plan takes tiles whose columns start on bytes.
                const std::size_t at = static_cast<std::size_t>(x0 * pixelBits / 8);
                const std::size_t bytes = static_cast<std::size_t>((columns * pixelBits + 7) / 8);
                for (std::uint32_t r = 0; r < rows; ++r)
                    std::memcpy(band_.data() + r * rowBytes_ + at, piece_.data() + r * tileRow, bytes);
            }
        }
        return true;
    }

    TIFF* tif_;
    const Plan& plan_;
    std::uint32_t bandRows_;
    std::uint32_t tileWidth_;
    std::size_t rowBytes_;
    std::vector<std::uint8_t> band_;
    std::vector<std::uint8_t> piece_;  // one strip of a plane, or one tile
    std::uint32_t loaded_ = ~0u;
};

// libtiff's RGBA reader, a strip or a row of tiles at a time; rows of
// 32-bit pixels (red in the low byte, colours premultiplied by alpha) in
// stored order.
class RgbaSource final : public RowSource {
public:
    RgbaSource(TIFF* tif, const Plan& plan, std::uint32_t bandRows) : tif_(tif), plan_(plan), bandRows_(bandRows) {}
    ~RgbaSource() override {
        if (begun_) TIFFRGBAImageEnd(&image_);
    }

    bool Begin() {
        char message[1024] = {};
        if (!TIFFRGBAImageBegin(&image_, tif_, 1, message)) return false;
        begun_ = true;
        // Rows as stored: the orientation is finished by the caller.
        image_.req_orientation = image_.orientation;
        raster_.resize(static_cast<std::size_t>(plan_.width) * bandRows_);
        return true;
    }

    const std::uint8_t* Row(std::uint32_t y) override {
        const std::uint32_t band = y / bandRows_;
        if (band != loaded_) {
            loaded_ = ~0u;
            const std::uint32_t y0 = band * bandRows_;
            const std::uint32_t rows = plan_.height - y0 < bandRows_ ? plan_.height - y0 : bandRows_;
            image_.row_offset = static_cast<int>(y0);
            image_.col_offset = 0;
            if (!TIFFRGBAImageGet(&image_, raster_.data(), plan_.width, rows)) return nullptr;
            loaded_ = band;
        }
        return reinterpret_cast<const std::uint8_t*>(raster_.data() +
                                                     static_cast<std::size_t>(y - band * bandRows_) * plan_.width);
    }

private:
    TIFF* tif_;
    const Plan& plan_;
    std::uint32_t bandRows_;
    TIFFRGBAImage image_{};
    bool begun_ = false;
    std::vector<std::uint32_t> raster_;
    std::uint32_t loaded_ = ~0u;
};

// The rows of a strip or of a row of tiles.
std::uint32_t BandRowsOf(TIFF* tif, const Plan& plan) {
    std::uint32_t rows = 0;
    if (plan.tiled) TIFFGetField(tif, TIFFTAG_TILELENGTH, &rows);
    else TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rows);
    return rows == 0 || rows > plan.height ? plan.height : rows;
}

std::unique_ptr<RowSource> SourceFor(TIFF* tif, const Plan& plan) {
    const std::uint32_t bandRows = BandRowsOf(tif, plan);
    if (plan.route == Route::Rgba) {
        if (static_cast<std::uint64_t>(plan.width) * bandRows * 4 > kLargestBand) return nullptr;
        std::unique_ptr<RgbaSource> source(new RgbaSource(tif, plan, bandRows));
        return source->Begin() ? std::move(source) : nullptr;
    }
    const std::uint64_t rowBits = static_cast<std::uint64_t>(plan.width) * plan.samplesPerPixel * plan.bitsPerSample;
    const std::uint64_t rowBytes = (rowBits + 7) / 8;
    const bool separate = plan.planar == PLANARCONFIG_SEPARATE && plan.samplesPerPixel > 1;
    if (!plan.tiled && !separate) {
        const std::uint64_t scanline = static_cast<std::uint64_t>(TIFFScanlineSize64(tif));
        if (scanline < rowBytes || scanline > kLargestBand) return nullptr;
        return std::unique_ptr<RowSource>(new ScanlineSource(tif, static_cast<std::size_t>(scanline)));
    }
    const std::uint64_t piece = plan.tiled ? static_cast<std::uint64_t>(TIFFTileSize64(tif))
                                           : static_cast<std::uint64_t>(plan.width) * (plan.bitsPerSample / 8u) * bandRows;
    if (rowBytes * bandRows > kLargestBand || piece == 0 || piece > kLargestBand) return nullptr;
    std::uint32_t tileWidth = 0;
    if (plan.tiled) {
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth);
        // A tile holds the band's rows of its columns.
        if (tileWidth == 0 || static_cast<std::uint64_t>(TIFFTileRowSize64(tif)) * bandRows > piece) return nullptr;
    }
    return std::unique_ptr<RowSource>(new BandSource(tif, plan, bandRows, tileWidth, rowBytes, piece));
}

// ---- Colours ------------------------------------------------------------------

void PutColour(std::uint8_t* table, std::uint32_t i, std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
    std::uint8_t* e = table + 4 * i;
    e[0] = static_cast<std::uint8_t>(blue);
    e[1] = static_cast<std::uint8_t>(green);
    e[2] = static_cast<std::uint8_t>(red);
    e[3] = 0;
}

// The colour map's entries as 8-bit values: their high bytes, which is
// exact for the 16-bit values writers make of 8-bit colours both as
// v x 257 and as v x 256; some writers put 8-bit values there instead
// (every entry below 256), taken as they are.
struct ColourMap {
    const std::uint16_t* red = nullptr;
    const std::uint16_t* green = nullptr;
    const std::uint16_t* blue = nullptr;
    std::uint32_t size = 0;
    bool eightBit = false;
    std::uint32_t Red(std::uint32_t i) const { return eightBit ? red[i] : red[i] >> 8; }
    std::uint32_t Green(std::uint32_t i) const { return eightBit ? green[i] : green[i] >> 8; }
    std::uint32_t Blue(std::uint32_t i) const { return eightBit ? blue[i] : blue[i] >> 8; }
};

bool ReadColourMap(TIFF* tif, std::uint16_t bitsPerSample, ColourMap& map) {
    if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &map.red, &map.green, &map.blue) || !map.red || !map.green || !map.blue)
        return false;
    map.size = 1u << bitsPerSample;
    map.eightBit = true;
    for (std::uint32_t i = 0; i < map.size && map.eightBit; ++i)
        if (map.red[i] > 255 || map.green[i] > 255 || map.blue[i] > 255) map.eightBit = false;
    return true;
}

// The page's colour table and the kernels' tables; the colours written, or
// -1 when the file lacks what the page needs.
std::int32_t PrepareTables(TIFF* tif, const Plan& plan, std::uint8_t* table, RowTables& tables) {
    tables.samples = plan.samplesPerPixel;
    tables.alpha = plan.alphaSample;
    tables.associated = plan.alphaAssociated;
    tables.minIsWhite = plan.photometric == PHOTOMETRIC_MINISWHITE;
    const std::uint32_t depth = plan.bitsPerSample;
    std::int32_t colours = 0;
    ColourMap map;
    switch (plan.route) {
    case Route::Bilevel:
        if (plan.photometric == PHOTOMETRIC_PALETTE) {
            if (!ReadColourMap(tif, 1, map)) return -1;
            for (std::uint32_t i = 0; i < 2; ++i) PutColour(table, i, map.Red(i), map.Green(i), map.Blue(i));
        } else {
            const std::uint32_t first = tables.minIsWhite ? 255 : 0;
            PutColour(table, 0, first, first, first);
            PutColour(table, 1, 255 - first, 255 - first, 255 - first);
        }
        return 2;
    case Route::Grey: {
        for (std::uint32_t i = 0; i < 256; ++i) PutColour(table, i, i, i, i);
        colours = 256;
        if (depth <= 8) {
            const std::uint32_t top = (1u << depth) - 1;
            for (std::uint32_t v = 0; v < 256; ++v) {
                const std::uint32_t level = v > top ? 255 : (v * 255 + top / 2) / top;
                tables.level[v] = static_cast<std::uint8_t>(tables.minIsWhite ? 255 - level : level);
            }
        }
        break;
    }
    case Route::Palette:
        if (!ReadColourMap(tif, plan.bitsPerSample, map)) return -1;
        for (std::uint32_t i = 0; i < map.size; ++i) PutColour(table, i, map.Red(i), map.Green(i), map.Blue(i));
        for (std::uint32_t v = 0; v < 256; ++v) tables.level[v] = static_cast<std::uint8_t>(v);
        colours = static_cast<std::int32_t>(map.size);
        break;
    case Route::Palette16:
        if (!ReadColourMap(tif, 16, map)) return -1;
        tables.colours.resize(3u * 65536u);
        for (std::uint32_t i = 0; i < 65536u; ++i) {
            tables.colours[3 * i] = static_cast<std::uint8_t>(map.Blue(i));
            tables.colours[3 * i + 1] = static_cast<std::uint8_t>(map.Green(i));
            tables.colours[3 * i + 2] = static_cast<std::uint8_t>(map.Red(i));
        }
        break;
    default: break;
    }
    // 2- and 4-bit samples: the mapped samples of every possible file byte.
    if ((plan.route == Route::Grey || plan.route == Route::Palette) && (depth == 2 || depth == 4)) {
        const unsigned perByte = 8 / depth, mask = (1u << depth) - 1;
        for (std::uint32_t byte = 0; byte < 256; ++byte) {
            std::uint32_t packed = 0;
            for (unsigned k = 0; k < perByte; ++k)
                packed |= static_cast<std::uint32_t>(tables.level[(byte >> (8 - depth * (k + 1))) & mask]) << (8 * k);
            tables.expanded[byte] = packed;
        }
    }
    return colours;
}

// ---- Orientation --------------------------------------------------------------

// The page's pixel (x, y) is the stored pixel (y, x): stored rows become
// page columns.
void Transpose(const std::uint8_t* stored, std::size_t storedStride, std::uint32_t storedWidth,
               std::uint32_t storedHeight, std::uint32_t pixelFormat, std::uint8_t* page, std::size_t pageStride) {
    for (std::uint32_t y = 0; y < storedWidth; ++y) {
        std::uint8_t* out = page + y * pageStride;
        if (pixelFormat == TVX_MONO1) {
            std::memset(out, 0, (storedHeight + 7) / 8);
            const std::size_t byte = y / 8;
            const unsigned shift = 7 - y % 8;
            for (std::uint32_t x = 0; x < storedHeight; ++x)
                out[x / 8] |= static_cast<std::uint8_t>(((stored[x * storedStride + byte] >> shift) & 1u) << (7 - x % 8));
        } else if (pixelFormat == TVX_RGB24) {
            const std::uint8_t* in = stored + 3 * static_cast<std::size_t>(y);
            for (std::uint32_t x = 0; x < storedHeight; ++x, in += storedStride, out += 3) {
                out[0] = in[0];
                out[1] = in[1];
                out[2] = in[2];
            }
        } else {
            const std::uint8_t* in = stored + y;
            for (std::uint32_t x = 0; x < storedHeight; ++x, in += storedStride) out[x] = *in;
        }
    }
}

// ---- Fields -------------------------------------------------------------------

void SetFields(TIFF* tif, const Plan& plan, TVX_FieldList* fields) {
    using tvxkit::SetIntegerField;
    SetIntegerField(fields, TVX_TAG_FMT, kFormatId);
    SetIntegerField(fields, TVX_TAG_COMP, plan.compression);
    SetIntegerField(fields, TVX_TAG_BPP, static_cast<std::uint32_t>(plan.bitsPerSample) * plan.samplesPerPixel);
    float x = 0, y = 0;
    std::uint16_t unit = RESUNIT_INCH;
    TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    if (!TIFFGetField(tif, TIFFTAG_XRESOLUTION, &x) || !TIFFGetField(tif, TIFFTAG_YRESOLUTION, &y)) return;
    if (unit != RESUNIT_INCH && unit != RESUNIT_CENTIMETER) return;
    const double scale = unit == RESUNIT_CENTIMETER ? 2.54 : 1.0;
    const double dpiX = std::floor(x * scale + 0.5), dpiY = std::floor(y * scale + 0.5);
    // A transposed page has its axes swapped.
    if (!(dpiX >= 1 && dpiX < 1e7 && dpiY >= 1 && dpiY < 1e7)) return;
    SetIntegerField(fields, TVX_TAG_DPIX, static_cast<std::uint32_t>(plan.transposed ? dpiY : dpiX));
    SetIntegerField(fields, TVX_TAG_DPIY, static_cast<std::uint32_t>(plan.transposed ? dpiX : dpiY));
}

// Decodes the selected page into the host's buffer; 0 or a plug-in failure.
std::int32_t DecodeSelected(Instance& instance, const Plan& plan, std::uint8_t* bits, std::uint8_t* table,
                            std::uint32_t& colours) {
    TIFF* tif = instance.tiff.get();
    RowTables tables;
    const std::int32_t written = PrepareTables(tif, plan, table, tables);
    if (written < 0) return TVX_FMT_BAD_DATA;
    colours = static_cast<std::uint32_t>(written);
    const RowKernel kernel = KernelFor(plan, tables);
    const std::size_t rowBytes = static_cast<std::size_t>(RowBytesOf(plan.pixelFormat, plan.width));
    const std::size_t stride = (rowBytes + 3) & ~std::size_t{3};
    std::unique_ptr<RowSource> source = SourceFor(tif, plan);
    if (!source) return TVX_FMT_BAD_DATA;

    // Stored rows go to the page, or to a scratch page that is then turned.
    std::vector<std::uint8_t> scratch;
    if (plan.transposed) scratch.resize(stride * plan.height + 4);
    std::uint8_t* target = plan.transposed ? scratch.data() : bits;

    tvxkit::BandProgress progress(instance.stream, kBand);
    if (!progress.Start(plan.height)) return TVX_FMT_FAILED_GENERIC;
    for (std::uint32_t y = 0; y < plan.height; ++y) {
        const std::uint8_t* in = source->Row(y);
        if (!in) return TVX_FMT_BAD_DATA;
        std::uint8_t* out = target + y * stride;
        if (kernel) kernel(in, out, plan.width, tables);
        else std::memcpy(out, in, rowBytes);
        if (!progress.Advance()) return TVX_FMT_FAILED_GENERIC;
    }
    if (plan.transposed) {
        const PageShape shape = plan.Shape();
        const std::size_t pageStride = (RowBytesOf(plan.pixelFormat, shape.width) + 3) & ~std::uint64_t{3};
        Transpose(scratch.data(), stride, plan.width, plan.height, plan.pixelFormat, bits, pageStride);
    }
    return progress.Finish() ? 0 : TVX_FMT_FAILED_GENERIC;
}

// The bytes of the page's strips or tiles, as far as the file holds them.
std::uint64_t DataBytes(TIFF* tif, bool tiled, std::uint64_t fileLength) {
    std::uint64_t* counts = nullptr;
    if (!TIFFGetField(tif, tiled ? TIFFTAG_TILEBYTECOUNTS : TIFFTAG_STRIPBYTECOUNTS, &counts) || !counts) return 0;
    const std::uint32_t pieces = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    std::uint64_t total = 0;
    for (std::uint32_t i = 0; i < pieces && total < fileLength; ++i) total += counts[i] < fileLength ? counts[i] : fileLength;
    return total < fileLength ? total : fileLength;
}

}  // namespace

namespace {

// The tags that decide a page's plan, as libtiff gives them or as the
// directory's entries hold them.
struct PageTags {
    std::uint32_t width = 0, height = 0, tileWidth = 0;
    std::uint16_t bitsPerSample = 1, samplesPerPixel = 1, photometric = 0, planar = 1, compression = 1;
    std::uint16_t orientation = 1, sampleFormat = 1, inkSet = INKSET_CMYK, extraCount = 0, firstExtra = 0;
    bool tiled = false;
};

// The plan the tags make, without the checks that need libtiff (whether its
// RGBA reader takes the page) or the data's size; false for a page that
// cannot be read.
bool PlanFromTags(const PageTags& t, Plan& plan) {
    plan = Plan();
    plan.width = t.width;
    plan.height = t.height;
    plan.bitsPerSample = t.bitsPerSample;
    plan.samplesPerPixel = t.samplesPerPixel;
    plan.photometric = t.photometric;
    plan.planar = t.planar;
    plan.compression = t.compression;
    plan.orientation = t.orientation < 1 || t.orientation > 8 ? ORIENTATION_TOPLEFT : t.orientation;
    plan.sampleFormat = t.sampleFormat;
    plan.tiled = t.tiled;
    if (!t.width || !t.height || !t.samplesPerPixel || t.extraCount >= t.samplesPerPixel || !t.bitsPerSample)
        return false;
    const std::uint32_t colourSamples = plan.samplesPerPixel - t.extraCount;
    if (t.extraCount && (t.firstExtra == EXTRASAMPLE_ASSOCALPHA || t.firstExtra == EXTRASAMPLE_UNASSALPHA)) {
        plan.alphaSample = static_cast<std::int32_t>(colourSamples);
        plan.alphaAssociated = t.firstExtra == EXTRASAMPLE_ASSOCALPHA;
    }

    // The plug-in's own kernels take unsigned samples of the common depths,
    // planes apart only in whole bytes, tiles whose columns start on bytes.
    const std::uint16_t bps = plan.bitsPerSample;
    const bool wholeBytes = bps == 8 || bps == 16;
    const bool separate = plan.planar == PLANARCONFIG_SEPARATE && plan.samplesPerPixel > 1;
    const bool layoutOk = (!separate || wholeBytes) &&
                          (!plan.tiled || (static_cast<std::uint64_t>(t.tileWidth) * plan.samplesPerPixel * bps) % 8 == 0);
    const bool unsignedSamples = plan.sampleFormat == SAMPLEFORMAT_UINT || plan.sampleFormat == SAMPLEFORMAT_VOID;
    plan.route = Route::Rgba;
    // Old-style JPEG is left to the RGBA reader, which knows its colours.
    if (layoutOk && unsignedSamples && plan.compression != COMPRESSION_OJPEG) {
        switch (plan.photometric) {
        case PHOTOMETRIC_MINISWHITE:
        case PHOTOMETRIC_MINISBLACK:
            if (colourSamples != 1) break;
            if (bps == 1 && plan.samplesPerPixel == 1) plan.route = Route::Bilevel;
            else if (wholeBytes || ((bps == 2 || bps == 4) && plan.samplesPerPixel == 1)) plan.route = Route::Grey;
            break;
        case PHOTOMETRIC_PALETTE:
            if (plan.samplesPerPixel != 1) break;
            if (bps == 1) plan.route = Route::Bilevel;
            else if (bps == 2 || bps == 4 || bps == 8) plan.route = Route::Palette;
            else if (bps == 16) plan.route = Route::Palette16;
            break;
        case PHOTOMETRIC_RGB:
            if (colourSamples == 3 && wholeBytes) plan.route = Route::Rgb;
            break;
        case PHOTOMETRIC_SEPARATED:
            if (colourSamples == 4 && wholeBytes && t.inkSet == INKSET_CMYK) plan.route = Route::Cmyk;
            break;
        case PHOTOMETRIC_YCBCR:
            // Decoded to RGB by the JPEG codec (SelectPage asks for it).
            if (plan.compression == COMPRESSION_JPEG && colourSamples == 3 && bps == 8 && !separate)
                plan.route = Route::Rgb;
            break;
        default: break;
        }
    }
    plan.pixelFormat = plan.route == Route::Bilevel ? TVX_MONO1
                       : plan.route == Route::Grey  ? TVX_GRAY8
                       : plan.route == Route::Palette ? TVX_PALETTE8
                                                      : TVX_RGB24;
    // Orientations 2 to 4 are flips of the stored rows; 5 to 8 turn stored
    // rows into page columns first (transposed), then flip.
    static const std::uint32_t kFlags[9] = {0,
                                            0,
                                            TVX_FIX_MIRROR_ROWS,
                                            TVX_FIX_MIRROR_ROWS | TVX_FIX_FLIP_ROWS,
                                            TVX_FIX_FLIP_ROWS,
                                            0,
                                            TVX_FIX_MIRROR_ROWS,
                                            TVX_FIX_MIRROR_ROWS | TVX_FIX_FLIP_ROWS,
                                            TVX_FIX_FLIP_ROWS};
    plan.transposed = plan.orientation >= ORIENTATION_LEFTTOP;
    plan.flags = kFlags[plan.orientation];
    return true;
}

std::uint64_t PageBytesOf(const Plan& plan) {
    const PageShape shape = plan.Shape();
    return ((RowBytesOf(shape.pixelFormat, shape.width) + 3) & ~std::uint64_t{3}) * shape.height;
}

// A large page needs data: see kLargePage.
bool TooLarge(std::uint64_t pageBytes) { return pageBytes > kLargestPageBytes; }
bool NeedsData(std::uint64_t pageBytes) { return pageBytes > kLargePage; }
bool DataTooShort(std::uint64_t pageBytes, std::uint64_t dataBytes) { return pageBytes / kLargestRatio > dataBytes; }

// The plan of a page from its directory's entries alone, when they say
// everything without doubt; false leaves the page to libtiff (a missing
// photometric interpretation, entries of unusual types, pages for the RGBA
// reader, and everything libtiff would mend or refuse).
bool QuickPlan(ClientFile& file, const FileHeader& header, std::uint64_t offset, Plan& plan) {
    FileSource source(file);
    Directory directory;
    if (!ReadDirectory(source, header, offset, directory)) return false;
    PageTags t;
    bool photometric = false, strips = false, tiles = false;
    const Entry* counts = nullptr;
    std::vector<std::uint64_t> values;
    for (const Entry& entry : directory.entries) {
        switch (entry.tag) {
        case 273: strips = true; continue;
        case 324: tiles = true; continue;
        case 279: case 325: counts = &entry; continue;
        case 256: case 257: case 258: case 259: case 262: case 274: case 277: case 284: case 322: case 332: case 338:
        case 339: break;
        default: continue;
        }
        if ((entry.type != kTypeShort && entry.type != kTypeLong) || !ReadIntegers(source, header, entry, 64, values) ||
            values.empty())
            return false;
        const std::uint64_t v = values[0];
        for (std::uint64_t other : values)
            if (other != v && entry.tag != 338) return false;  // samples of different depths or formats
        if (v > 0xFFFFFFFFu || (entry.tag != 256 && entry.tag != 257 && entry.tag != 322 && v > 0xFFFF)) return false;
        const auto v16 = static_cast<std::uint16_t>(v);
        switch (entry.tag) {
        case 256: t.width = static_cast<std::uint32_t>(v); break;
        case 257: t.height = static_cast<std::uint32_t>(v); break;
        case 258: t.bitsPerSample = v16; break;
        case 259: t.compression = v16; break;
        case 262: t.photometric = v16, photometric = true; break;
        case 274: t.orientation = v16; break;
        case 277: t.samplesPerPixel = v16; break;
        case 284: t.planar = v16; break;
        case 322: t.tileWidth = static_cast<std::uint32_t>(v); break;
        case 332: t.inkSet = v16; break;
        case 338: t.extraCount = static_cast<std::uint16_t>(values.size()), t.firstExtra = v16; break;
        default: t.sampleFormat = v16; break;
        }
    }
    t.tiled = tiles;
    if (!photometric || strips == tiles || !counts || t.orientation < 1 || t.orientation > 8 ||
        (t.planar != PLANARCONFIG_CONTIG && t.planar != PLANARCONFIG_SEPARATE) || t.compression == COMPRESSION_OJPEG)
        return false;
    if (!PlanFromTags(t, plan) || plan.route == Route::Rgba) return false;
    const std::uint64_t pageBytes = PageBytesOf(plan);
    if (TooLarge(pageBytes)) return false;
    if (NeedsData(pageBytes)) {
        std::uint64_t data = 0;
        if (!ReadIntegers(source, header, *counts, 1u << 22, values)) return false;
        for (std::uint64_t c : values) data += c < file.Size() ? c : file.Size();
        if (DataTooShort(pageBytes, data < file.Size() ? data : file.Size())) return false;
    }
    return true;
}

}  // namespace

std::int32_t PlanDirectory(TIFF* tif, std::uint64_t fileLength, Plan& plan) {
    PageTags t;
    std::uint16_t* extraTypes = nullptr;
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &t.width) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &t.height) ||
        !TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &t.photometric))
        return TVX_FMT_BAD_DATA;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &t.bitsPerSample);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &t.samplesPerPixel);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &t.planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &t.compression);
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &t.orientation);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &t.sampleFormat);
    TIFFGetFieldDefaulted(tif, TIFFTAG_INKSET, &t.inkSet);
    TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &t.extraCount, &extraTypes);
    t.firstExtra = t.extraCount && extraTypes ? extraTypes[0] : 0;
    t.tiled = TIFFIsTiled(tif) != 0;
    if (t.tiled) TIFFGetField(tif, TIFFTAG_TILEWIDTH, &t.tileWidth);
    if (!PlanFromTags(t, plan)) return TVX_FMT_BAD_DATA;
    if (plan.route == Route::Rgba) {
        char message[1024] = {};
        if (!TIFFRGBAImageOK(tif, message)) return TVX_FMT_BAD_DATA;
    }
    const std::uint64_t pageBytes = PageBytesOf(plan);
    if (TooLarge(pageBytes)) return TVX_FMT_BAD_DATA;
    if (NeedsData(pageBytes) && DataTooShort(pageBytes, DataBytes(tif, plan.tiled, fileLength))) return TVX_FMT_BAD_DATA;
    return 0;
}

std::int32_t TVX_CALL GetPagesCount(TVX_FormatInterface handle) {
    Instance* instance = InstanceFrom(handle);
    if (!instance) return TVX_FMT_BAD_INTERFACE;
    const std::int32_t result = ReadStructure(*instance);
    return TVX_FMT_FAILED(result) ? result : static_cast<std::int32_t>(instance->pages.size());
}

std::int32_t TVX_CALL GetPageInfo(TVX_FormatInterface handle, std::int32_t page, TVX_PageInfo* info) {
    Instance* instance = InstanceFrom(handle);
    if (!instance) return TVX_FMT_BAD_INTERFACE;
    return Guarded([&] {
        std::int32_t result = ReadStructure(*instance);
        if (TVX_FMT_FAILED(result)) return result;
        if (!ValidPage(*instance, page)) return TVX_FMT_BAD_PAGE;
        if (!info) return TVX_FMT_BAD_DATA;
        // The page's own entries first; libtiff reads the directory only
        // when they leave a doubt.
        Plan plan;
        if (!QuickPlan(*instance->file, instance->header, instance->pages[static_cast<std::size_t>(page)], plan)) {
            result = SelectPage(*instance, page);
            if (result == 0) result = PlanDirectory(instance->tiff.get(), instance->file->Size(), plan);
            if (TVX_FMT_FAILED(result)) return result;
        }
        const PageShape shape = plan.Shape();
        instance->shapes[static_cast<std::size_t>(page)] = shape;
        instance->shapeKnown[static_cast<std::size_t>(page)] = true;
        info->width = shape.width;
        info->height = shape.height;
        info->pixelFormat = shape.pixelFormat;
        return 0;
    });
}

std::int32_t TVX_CALL DecodePage(TVX_FormatInterface handle, std::int32_t page, void* bits, void* colourTable,
                                 std::uint32_t* colourCount, TVX_FieldList* fields, std::uint32_t* flags) {
    if (flags) *flags = 0;  // the host does not clear it
    Instance* instance = InstanceFrom(handle);
    if (!instance) return TVX_FMT_BAD_INTERFACE;
    return Guarded([&] {
        std::int32_t result = ReadStructure(*instance);
        if (TVX_FMT_FAILED(result)) return result;
        if (!ValidPage(*instance, page)) return TVX_FMT_BAD_PAGE;
        // The host sized the buffer from the page's description.
        if (!bits || !instance->shapeKnown[static_cast<std::size_t>(page)]) return TVX_FMT_BAD_DATA;
        result = SelectPage(*instance, page);
        Plan plan;
        if (result == 0) result = PlanDirectory(instance->tiff.get(), instance->file->Size(), plan);
        if (TVX_FMT_FAILED(result)) return result;
        const PageShape shape = plan.Shape(), known = instance->shapes[static_cast<std::size_t>(page)];
        if (shape.width != known.width || shape.height != known.height || shape.pixelFormat != known.pixelFormat)
            return TVX_FMT_BAD_DATA;

        std::uint8_t table[256 * 4] = {};
        std::uint32_t colours = 0;
        result = DecodeSelected(*instance, plan, static_cast<std::uint8_t*>(bits), table, colours);
        if (TVX_FMT_FAILED(result)) return result;
        if (colourTable) std::memcpy(colourTable, table, sizeof table);
        if (colourCount) *colourCount = colours;
        SetFields(instance->tiff.get(), plan, fields);
        if (flags) *flags = plan.flags;
        return 0;
    });
}

}  // namespace tvx_tiff
