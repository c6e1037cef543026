/*
 * Scans a 1-bit page for the indices its pixels use and reduces it to a single colour when one is
 * missing. ScanRow adds to one IndexUse across the rows, so the scan ends at the row that
 * completes the pair. The page changes only after the scan, so a cancel before then leaves it as
 * it was.
 */
#include <cstring>

#include "colour/compact/colour_compaction.h"
#include "frame/sse2_bytes.h"

namespace tvx {

namespace {

struct IndexUse {
    bool zero = false;
    bool one = false;
    bool Both() const { return zero && one; }
};

// Notes which indices occur among the first `width` pixels of a row; the
// bits beyond the width are not looked at.
void ScanRow(const std::uint8_t* row, std::int32_t width, IndexUse& use) {
    const std::int32_t whole = width / 8;
    std::int32_t k = 0;
    for (; k + 4 <= whole && !use.Both(); k += 4) {
        // Only all-zero and all-one words matter, so the byte order of the load has no effect.
        const std::uint32_t word = sse2::Load32(row + k);
        use.one |= word != 0;
        use.zero |= word != 0xFFFFFFFFu;
    }
    for (; k < whole; ++k) {
        use.one |= row[k] != 0;
        use.zero |= row[k] != 0xFF;
    }
    if (const int rest = width % 8) {
        // For width 11, rest is 3 and the mask 0xE0: the three leftmost pixels.
        const std::uint8_t mask = static_cast<std::uint8_t>(0xFF << (8 - rest));
        const std::uint8_t bits = row[whole] & mask;
        use.one |= bits != 0;
        use.zero |= bits != mask;
    }
}

}  // namespace

ResultCode CompactMono1Colors(Page& page, ProgressFunction progress, void* context) {
    if (page.format != kMono1 || page.header.clrUsed < 2) return kOk;
    const std::int32_t height = page.Height();
    const std::uint32_t steps = 2 * static_cast<std::uint32_t>(height);
    if (!progress(1, steps, context)) return Cancelled;
    IndexUse use;
    for (std::int32_t y = 0; y < height; ++y) {
        ScanRow(page.Row(y), page.Width(), use);
        if (use.Both()) break;
        if (!progress(2, static_cast<std::uint32_t>(y + 1), context)) return Cancelled;
    }
    if (!progress(2, static_cast<std::uint32_t>(height), context)) return Cancelled;
    // A page without rows sets neither flag and stays unchanged.
    if (use.zero && !use.one) {
        page.header.clrUsed = 1;
    } else if (use.one && !use.zero) {
        page.colours[0] = page.colours[1];
        page.header.clrUsed = 1;
        std::memset(page.bits, 0, static_cast<std::size_t>(page.imageSize));
    }
    // A cancel here keeps the change already made.
    if (!progress(2, steps, context)) return Cancelled;
    progress(3, steps, context);
    return kOk;
}

}  // namespace tvx
