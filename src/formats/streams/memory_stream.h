// A read-only stream over the caller's bytes, lent to plug-ins when an image
// is read from memory. It never writes or frees the caller's memory.
#pragma once

#include <cstdint>

#include "formats/plugins/plugin_contract.h"

namespace tvx {

class ProgressMeter;

class MemoryStream {
public:
    // Wraps `size` bytes at `base` (a negative size counts as 0) and rewinds.
    void Set(const void* base, std::int32_t size);

    // Copies min(count, bytes left) and advances; with a null buffer (or
    // nothing left) copies nothing and answers that number without moving.
    std::int32_t Read(void* buffer, std::int32_t count);
    std::int32_t Write(const void*, std::int32_t) { return 0; }
    std::int32_t SetSize(std::int32_t) { return size_; }
    // Origin 0 start, 1 current, 2 end; clamped to 0..size; origin above 2
    // answers 0 without moving.
    std::int32_t Seek(std::int32_t offset, std::int32_t origin);

    const std::uint8_t* Base() const { return base_; }
    std::int32_t Size() const { return size_; }
    std::int32_t Position() const { return position_; }

    // The stream functions for plug-ins, reporting progress into `meter`
    // through StageCallback.
    StreamFunctions Functions(ProgressMeter* meter);

private:
    const std::uint8_t* base_ = nullptr;
    std::int32_t size_ = 0;
    std::int32_t position_ = 0;
};

// The target of a seek from `position` in a stream of `length` bytes,
// clamped to 0..length; -1 for an origin above 2.
std::int32_t SeekTarget(std::int32_t offset, std::int32_t origin, std::int32_t position, std::int32_t length);


}  // namespace tvx
