#include "formats/bmp/bmp_bytes.h"
#include "formats/bmp/bmp_fields.h"
#include "formats/bmp/bmp_writer.h"

namespace tvx::bmp {

namespace {
constexpr std::uint64_t kLargestFile = 0x7FFFFFFFu;
constexpr std::uint32_t kHeadersSize = kFileHeaderSize + kInfoHeaderSize;  // 54
}  // namespace

std::int32_t EncodeBmpPage(const BmpInstance& bmp, const TVX_FieldList* fields, std::int32_t width,
                           std::int32_t height, const void* bits, const void* colourTable, std::uint32_t colourCount) {
    if (!bmp.stream.Progress(1, 6)) return FmtFailed;
    bmp.stream.Progress(2, 1);  // from here on the answers are not looked at
    std::uint32_t bpp = 0;
    if (!FindIntegerField(fields, TVX_TAG_BPP, bpp)) return FmtBadData;
    bpp = bpp == 1 || bpp == 8 ? bpp : 24;

    // The page's colour table has 256 entries.
    if (colourCount > 256) colourCount = 256;
    if (width <= 0 || height <= 0 || !bits || (colourCount != 0 && !colourTable)) return FmtBadData;
    const std::uint64_t w = static_cast<std::uint32_t>(width);
    const std::uint64_t rowBytes = bpp == 1 ? (w + 7) / 8 : w * (bpp / 8);
    const std::uint64_t rowSize = (rowBytes + 3) & ~std::uint64_t{3};
    const std::uint64_t pixelBytes = rowSize * static_cast<std::uint32_t>(height);
    const std::uint32_t dataOffset = kHeadersSize + 4 * colourCount;
    const std::uint64_t fileSize = dataOffset + pixelBytes;
    if (fileSize > kLargestFile) return FmtBadData;

    std::uint8_t headers[kHeadersSize] = {};
    std::uint8_t* file = headers;
    file[0] = 'B';
    file[1] = 'M';
    StoreU32(file + 2, static_cast<std::uint32_t>(fileSize));
    StoreU32(file + 10, dataOffset);
    std::uint8_t* info = headers + kFileHeaderSize;
    StoreU32(info, kInfoHeaderSize);
    StoreU32(info + 4, static_cast<std::uint32_t>(width));
    StoreU32(info + 8, static_cast<std::uint32_t>(height));  // positive: bottom-up
    StoreU16(info + 12, 1);
    StoreU16(info + 14, bpp);
    StoreU32(info + 32, colourCount);  // compression, image size, resolutions and important colours stay 0

    bmp.stream.Write(file, kFileHeaderSize);
    bmp.stream.Progress(2, 2);
    bmp.stream.Progress(2, 3);
    bmp.stream.Write(info, kInfoHeaderSize);
    if (colourCount != 0) {
        // Entries as blue, green, red and a reserved 0, whatever the page
        // holds in its fourth bytes.
        std::uint8_t table[4 * 256];
        const auto* entries = static_cast<const std::uint8_t*>(colourTable);
        for (std::uint32_t i = 0; i < 4 * colourCount; ++i) table[i] = (i & 3) == 3 ? 0 : entries[i];
        bmp.stream.Write(table, static_cast<std::int32_t>(4 * colourCount));
    }
    bmp.stream.Progress(2, 4);
    bmp.stream.WriteAll(bits, static_cast<std::size_t>(pixelBytes));
    bmp.stream.Progress(2, 5);
    bmp.stream.Progress(3, 5);
    // A longer old file is cut after the new one.
    bmp.stream.SetSize(bmp.stream.Seek(0, 1));
    return 0;
}

}  // namespace tvx::bmp
