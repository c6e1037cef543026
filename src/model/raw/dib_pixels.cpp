#include "model/raw/dib_pixels.h"

#include <cstring>

#include "bmp_decode.h"
#include "model/raw/raw_data_format.h"

namespace tvx {

namespace {

// The rule of AllocatePixels: stride and stride x height + 4 fit in a signed
// 32-bit size.
bool PageBufferFits(std::int32_t format, std::int32_t width, std::int32_t height) {
    const std::uint64_t stride = (RowBytesOf(format, width) + 3) & ~std::uint64_t{3};
    return stride <= INT32_MAX && stride * static_cast<std::uint32_t>(height) + 4 <= INT32_MAX;
}

// The lowest address of uncompressed rows: bits, or the last stored row for
// a negative stride, computed modulo the address space. `inAddressSpace`
// says whether the rows lie between address 0 and the top of the address
// space without wrapping.
std::uintptr_t LowestRow(const DibPixels& pixels, std::uint32_t bitCount, bool& inAddressSpace) {
    const std::uint64_t step = static_cast<std::uint64_t>(pixels.stride < 0 ? -static_cast<std::int64_t>(pixels.stride)
                                                                            : pixels.stride);
    const std::uint64_t before = static_cast<std::uint64_t>(pixels.height - 1) * step;
    const std::uint64_t span = before + (static_cast<std::uint64_t>(pixels.width) * bitCount + 7) / 8;
    const std::uint64_t address = reinterpret_cast<std::uintptr_t>(pixels.bits);
    const std::uint64_t low = pixels.stride < 0 ? before : 0;
    const auto lowest = static_cast<std::uintptr_t>(address - low);
    inAddressSpace = low <= address && span - 1 <= static_cast<std::uint64_t>(UINTPTR_MAX) - lowest;
    return lowest;
}

// The page's buffer for uncompressed rows, which the decoder writes in full
// (every pixel byte of every row, zeros where the data runs out): only the
// bytes after each row's pixels and the slack after the last row are
// cleared, so a reused block is not cleared twice. The rule of
// AllocatePixels otherwise; the size has been checked.
ResultCode AllocateRowsToOverwrite(Page& page) {
    const auto rowBytes = static_cast<std::size_t>(RowBytesOf(page.format, page.Width()));
    const std::size_t stride = (rowBytes + 3) & ~std::size_t{3};
    const std::size_t size = stride * static_cast<std::uint32_t>(page.Height());
    auto* bits = static_cast<std::uint8_t*>(MemAllocUncleared(size + 4));
    if (!bits) return OutOfMemory;
    if (stride > rowBytes)
        for (std::size_t at = rowBytes; at < size; at += stride) std::memset(bits + at, 0, stride - rowBytes);
    std::memset(bits + size, 0, 4);
    page.bits = bits;
    page.stride = static_cast<std::int32_t>(stride);
    page.imageSize = static_cast<std::int32_t>(size);
    return kOk;
}

// Exchanges row y with row height - 1 - y, a few bytes at a time.
void ReverseRows(Page& page) {
    const std::size_t stride = static_cast<std::size_t>(page.stride);
    for (std::int32_t top = 0, bottom = page.Height() - 1; top < bottom; ++top, --bottom) {
        std::uint8_t* a = page.Row(top);
        std::uint8_t* b = page.Row(bottom);
        std::uint8_t chunk[256];
        for (std::size_t done = 0; done < stride; done += sizeof chunk) {
            const std::size_t n = stride - done < sizeof chunk ? stride - done : sizeof chunk;
            std::memcpy(chunk, a + done, n);
            std::memcpy(a + done, b + done, n);
            std::memcpy(b + done, chunk, n);
        }
    }
}

}  // namespace

ResultCode CheckDibPixels(const DibPixels& pixels) {
    const RawLayout* layout = RawLayoutOf(pixels.dataFormat);
    if (!layout || pixels.width < 0 || pixels.height < 0) return InvalidArgument;
    if (layout->indexed && (pixels.colourCount > layout->mostColours || (pixels.colourCount && !pixels.colourTable)))
        return InvalidArgument;
    if (layout->masked && pixels.colourCount && !pixels.colourTable) return InvalidArgument;
    if (!pixels.bits && pixels.width > 0 && pixels.height > 0) return InvalidArgument;
    return kOk;
}

ResultCode DecodeDibPixels(const DibPixels& pixels, Page*& page) {
    page = nullptr;
    const RawLayout& layout = *RawLayoutOf(pixels.dataFormat);
    const std::uint32_t compression = DecoderCompression(layout, pixels.colourCount);
    const bool runLength = compression == codecs::kDibRle4 || compression == codecs::kDibRle8;
    if (!PageBufferFits(layout.pageFormat, pixels.width, pixels.height)) return OutOfMemory;
    const bool rows = pixels.width > 0 && pixels.height > 0;
    std::uintptr_t lowest = 0;
    if (rows && !runLength) {
        bool inAddressSpace = false;
        lowest = LowestRow(pixels, layout.bitCount, inAddressSpace);
        if (!inAddressSpace && pixels.available == kUnknownExtent) return InvalidArgument;
    }

    auto* made = new Page();
    if (!made) return OutOfMemory;
    made->SetShape(layout.pageFormat, pixels.width, pixels.height);
    if (layout.indexed) {
        made->header.clrUsed = pixels.colourCount;
        if (pixels.colourCount) std::memcpy(made->colours, pixels.colourTable, pixels.colourCount * sizeof(ColourEntry));
    }
    ResultCode result = rows && !runLength ? AllocateRowsToOverwrite(*made) : AllocatePixels(*made);
    if (result == kOk && rows) {
        const auto* masks = static_cast<const std::uint32_t*>(pixels.colourTable);
        const auto width = static_cast<std::uint32_t>(pixels.width);
        const auto height = static_cast<std::uint32_t>(pixels.height);
        if (pixels.available == kUnknownExtent) {
            result = BMPDecode(layout.bitCount, width, height, pixels.bits, pixels.stride, made->bits, compression, masks);
        } else {
            const std::uint8_t* first = runLength ? pixels.bits : reinterpret_cast<const std::uint8_t*>(lowest);
            result = codecs::DecodeDib(layout.bitCount, width, height,
                                       codecs::DibData{first, pixels.available, pixels.stride}, made->bits,
                                       compression, masks);
        }
        // Only a failure counts: any other answer of the decoder is success.
        if (!IsFailure(result)) {
            if (runLength && pixels.bottomUpStream) ReverseRows(*made);
            result = kOk;
        }
    }
    if (result != kOk) {
        delete made;
        return result;
    }
    page = made;
    return kOk;
}

}  // namespace tvx
