#include "colour/colour_index_map.h"

#include <atomic>
#include <cstring>
#include <utility>

#include "colour/gray_level.h"

namespace tvx {

namespace {

// The library's own map lives in static storage: it is never allocated and
// never freed. It is zero until the library attaches and initialises it.
ColorIndexMap g_libraryMap;
std::atomic<bool> g_libraryMapReady{false};
std::atomic<bool> g_libraryMapHeld{false};

}  // namespace

void ColorIndexMap::Initialize() {
    std::memset(level1_, 0, sizeof level1_);
    // Level-2 tables are handed out zero and Reset clears only the ones in
    // use, so fresh storage needs only the level-3 marks and the list.
    std::memset(level3_, kEmpty, sizeof level3_);
    std::memset(colours_, 0xFF, sizeof colours_);
    level2Used_ = level3Used_ = count_ = 0;
    limit_ = kCapacity;
}

void ColorIndexMap::Reset(std::uint32_t limit) {
    // Tables beyond the counts in use are still empty; only the used ones
    // need clearing.
    for (std::uint32_t i = 1; i <= level2Used_; ++i) std::memset(level2_[i], 0, sizeof level2_[i]);
    std::memset(level1_, 0, sizeof level1_);
    for (std::uint32_t i = 1; i <= level3Used_; ++i) std::memset(level3_[i], kEmpty, sizeof level3_[i]);
    for (std::uint32_t i = 0; i < count_; ++i) colours_[i] = 0xFFFFFFFFu;
    level2Used_ = level3Used_ = count_ = 0;
    limit_ = limit < kCapacity ? limit : kCapacity;
}

std::uint32_t ColorIndexMap::Enter(std::uint32_t colour) {
    std::uint16_t& second = level1_[colour & 0xFFu];
    if (!second) {
        if (level2Used_ == kCapacity) return limit_;
        second = static_cast<std::uint16_t>(++level2Used_);
    }
    std::uint16_t& third = level2_[second][(colour >> 8) & 0xFFu];
    if (!third) {
        if (level3Used_ == kCapacity) return limit_;
        third = static_cast<std::uint16_t>(++level3Used_);
    }
    std::uint8_t& slot = level3_[third][(colour >> 16) & 0xFFu];
    if (slot != kEmpty) return slot;
    // Index 255 is stored as the empty mark: the list says whether it is this
    // colour.
    if (count_ == kCapacity && ((colours_[255] ^ colour) & 0xFFFFFFu) == 0) return 255;
    if (count_ >= limit_) return limit_;
    const std::uint32_t index = count_++;
    slot = static_cast<std::uint8_t>(index);
    colours_[index] = colour;
    return index;
}

void ColorIndexMap::SortByGray() {
    if (count_ < 2) return;
    std::uint8_t grey[256];
    for (std::uint32_t i = 0; i < count_; ++i) {
        const std::uint32_t c = colours_[i];
        grey[i] = GrayLevel(c & 0xFFu, (c >> 8) & 0xFFu, (c >> 16) & 0xFFu);
    }
    for (std::uint32_t i = 0; i + 1 < count_; ++i) {
        std::uint32_t darkest = i;
        for (std::uint32_t j = i + 1; j < count_; ++j)
            if (grey[j] < grey[darkest]) darkest = j;
        std::swap(colours_[i], colours_[darkest]);
        std::swap(grey[i], grey[darkest]);
    }
    for (std::uint32_t i = 0; i < count_; ++i) {
        const std::uint32_t c = colours_[i];
        const std::uint32_t third = level2_[level1_[c & 0xFFu]][(c >> 8) & 0xFFu];
        level3_[third][(c >> 16) & 0xFFu] = static_cast<std::uint8_t>(i);
    }
}

ColorIndexMapLease::ColorIndexMapLease() {
    if (g_libraryMapReady.load(std::memory_order_acquire) &&
        !g_libraryMapHeld.exchange(true, std::memory_order_acquire)) {
        map_ = &g_libraryMap;
        shared_ = true;
        return;
    }
    // Another conversion holds the library's map: this one gets its own.
    map_ = new ColorIndexMap;
    if (map_) map_->Initialize();
}

ColorIndexMapLease::~ColorIndexMapLease() {
    if (shared_) {
        g_libraryMapHeld.store(false, std::memory_order_release);
    } else {
        delete map_;
    }
}

void ResetLibraryColourMap() {
    // Called while the library attaches, before any conversion can run.
    if (!g_libraryMapReady.load(std::memory_order_acquire)) g_libraryMap.Initialize();
    g_libraryMap.Reset(ColorIndexMap::kCapacity);
    g_libraryMapReady.store(true, std::memory_order_release);
}

}  // namespace tvx
