// Maps up to 256 colours to indices in constant time without hashing, for the
// conversions that must learn a page's colours before building a palette.
// A colour is a 32-bit word of which only the low three bytes count; the
// conversions from Rgb24 enter red + 256 green + 65536 blue.
#pragma once

#include <cstdint>

#include "frame/allocator.h"

namespace tvx {

class ColorIndexMap : public Allocated {
public:
    static constexpr std::uint32_t kCapacity = 256;
    static constexpr std::uint8_t kEmpty = 0xFF;

    // Puts fresh storage (zero-filled, as the allocator hands it out) into the
    // empty state. Reset keeps that state cheaply from then on.
    void Initialize();
    // Forgets every colour; the map then holds at most min(limit, 256).
    void Reset(std::uint32_t limit);
    // The colour's index, entering it when new. Returns the limit when the
    // map is full (or a lookup table pool ran out), so callers compare the
    // result with the limit.
    std::uint32_t Add(std::uint32_t colour) {
        // Known colours are answered here; entering a new one is the rare case.
        const std::uint8_t slot = Slot(colour);
        if (slot != kEmpty) return slot;
        if (count_ == kCapacity && ((colours_[255] ^ colour) & 0xFFFFFFu) == 0) return 255;
        return Enter(colour);
    }
    // Index of a colour already entered; no checks.
    std::uint32_t IndexOf(std::uint32_t colour) const { return Slot(colour); }
    // Renumbers the colours in ascending grey level (red in byte 0, green in
    // byte 1, blue in byte 2), in the order of a selection sort that keeps
    // the first of equal greys and swaps it into place.
    void SortByGray();

    std::uint32_t Count() const { return count_; }
    std::uint32_t Limit() const { return limit_; }
    // The colour word of an index below Count().
    std::uint32_t ColourAt(std::uint32_t index) const { return colours_[index]; }

private:
    // The level-3 byte of a colour. Empty references lead to table 0 of each
    // pool, which is never handed out and stays empty, so the walk needs no
    // tests.
    std::uint8_t Slot(std::uint32_t colour) const {
        const std::uint32_t second = level1_[colour & 0xFFu];
        const std::uint32_t third = level2_[second][(colour >> 8) & 0xFFu];
        return level3_[third][(colour >> 16) & 0xFFu];
    }
    // Add for a colour that is not in the map yet.
    std::uint32_t Enter(std::uint32_t colour);

    // Level 1, by byte 0: the level-2 table, 0 when empty.
    std::uint16_t level1_[256];
    // Level 2 pool, by byte 1: the level-3 table, 0 when empty. Tables 1 to
    // 256 are handed out in order.
    std::uint16_t level2_[257][256];
    // Level 3 pool, by byte 2: the colour's index, kEmpty when none. Index 255
    // is stored as kEmpty too; Add tells the two apart through the list.
    std::uint8_t level3_[257][256];
    std::uint32_t colours_[256];
    std::uint32_t level2Used_;
    std::uint32_t level3Used_;
    std::uint32_t count_;
    std::uint32_t limit_;
};

// A colour map held by one conversion for its whole run. Conversions on
// different threads never share a map: the first takes the library's own map
// (an atomic flag, never a wait) and any other that runs at the same time
// gets a map of its own, freed when it ends.
class ColorIndexMapLease {
public:
    ColorIndexMapLease();
    ~ColorIndexMapLease();
    ColorIndexMapLease(const ColorIndexMapLease&) = delete;
    ColorIndexMapLease& operator=(const ColorIndexMapLease&) = delete;

    // Null only when a map of its own was needed and memory ran out.
    ColorIndexMap* Map() const { return map_; }
    // True when this lease holds the library's own map.
    bool HoldsLibraryMap() const { return shared_; }

private:
    ColorIndexMap* map_ = nullptr;
    bool shared_ = false;
};

// Resets the library-wide colour map to its limit of 256 colours; called at
// start-up, before any conversion can run.
void ResetLibraryColourMap();

}  // namespace tvx
