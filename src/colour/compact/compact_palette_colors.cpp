#include "colour/gray_level.h"
#include "colour/compact/colour_compaction.h"

namespace tvx {

namespace {

bool SameColour(const ColourEntry& a, const ColourEntry& b) {
    return a.blue == b.blue && a.green == b.green && a.red == b.red;
}

}  // namespace

ResultCode CompactPaletteColors(Page& page, bool reorder, ProgressFunction progress, void* context) {
    if (page.format != kPalette8 || page.header.clrUsed < 2) return kOk;
    // A count beyond the table names no further entries.
    const std::int32_t count = page.header.clrUsed > 256 ? 256 : static_cast<std::int32_t>(page.header.clrUsed);
    const std::int32_t width = page.Width(), height = page.Height();
    const std::uint32_t steps = 2 * static_cast<std::uint32_t>(height);
    if (!progress(1, steps, context)) return Cancelled;

    // Which values occur; the scan ends as soon as every entry has been seen.
    bool occurs[256] = {};
    std::int32_t unseen = count;
    for (std::int32_t y = 0; y < height && unseen > 0; ++y) {
        const std::uint8_t* row = page.Row(y);
        for (std::int32_t x = 0; x < width; ++x) {
            const std::uint8_t v = row[x];
            if (occurs[v] || v >= count) continue;
            occurs[v] = true;
            if (--unseen == 0) break;
        }
        if (unseen == 0) break;
        if (!progress(2, static_cast<std::uint32_t>(y + 1), context)) return Cancelled;
    }

    // An entry's twin is the first earlier occurring entry of the same colour.
    std::uint8_t twin[256];
    bool twinFound = false;
    twin[0] = 0;
    for (std::int32_t i = 1; i < count; ++i) {
        twin[i] = static_cast<std::uint8_t>(i);
        for (std::int32_t j = 0; j < i; ++j) {
            if (occurs[j] && SameColour(page.colours[j], page.colours[i])) {
                twin[i] = static_cast<std::uint8_t>(j);
                twinFound = true;
                break;
            }
        }
    }

    // A page without a single pixel shows no unused entry.
    const bool empty = width <= 0 || height <= 0;
    if (!empty && (unseen > 0 || twinFound || reorder)) {
        // Survivors in table order: occurring entries that are their own twin.
        ColourEntry survivors[256];
        std::uint8_t number[256];  // old value -> survivor number
        std::int32_t kept = 0;
        for (std::int32_t i = 0; i < count; ++i) {
            if (!occurs[i]) continue;
            if (twin[i] == i) {
                survivors[kept] = page.colours[i];
                number[i] = static_cast<std::uint8_t>(kept++);
            } else {
                number[i] = number[twin[i]];
            }
        }
        page.header.clrUsed = static_cast<std::uint32_t>(kept);

        // Selection sort by ascending grey level; a later entry replaces the
        // minimum only when strictly smaller. `position` follows each
        // survivor to its final place.
        std::uint8_t at[256];        // place -> survivor number
        std::uint8_t position[256];  // survivor number -> place
        std::uint8_t grey[256];
        for (std::int32_t i = 0; i < kept; ++i) {
            at[i] = static_cast<std::uint8_t>(i);
            grey[i] = GrayLevel(survivors[i]);
        }
        for (std::int32_t i = 0; i + 1 < kept; ++i) {
            std::int32_t least = i;
            for (std::int32_t j = i + 1; j < kept; ++j)
                if (grey[at[j]] < grey[at[least]]) least = j;
            const std::uint8_t swap = at[i];
            at[i] = at[least];
            at[least] = swap;
        }
        for (std::int32_t i = 0; i < kept; ++i) {
            page.colours[i] = survivors[at[i]];
            position[at[i]] = static_cast<std::uint8_t>(i);
        }

        std::uint8_t remap[256];
        for (std::int32_t v = 0; v < 256; ++v)
            remap[v] = v < count && occurs[v] ? position[number[v]] : static_cast<std::uint8_t>(v);
        for (std::int32_t y = 0; y < height; ++y) {
            std::uint8_t* row = page.Row(y);
            for (std::int32_t x = 0; x < width; ++x) row[x] = remap[row[x]];
        }
    }

    if (!progress(2, steps, context)) return Cancelled;
    progress(3, steps, context);
    return kOk;
}

}  // namespace tvx
