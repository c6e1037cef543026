// A growable array of pointers. Capacity grows in whole multiples of the
// growth step (4): growing first tries to resize the block in place, then
// moves it. Entries keep their order.
#pragma once

#include <cstdint>

#include "frame/result_codes.h"

namespace tvx {

class PointerList {
public:
    PointerList() = default;
    ~PointerList() { Release(); }
    PointerList(const PointerList&) = delete;
    PointerList& operator=(const PointerList&) = delete;

    std::int32_t Count() const { return count_; }
    std::int32_t Capacity() const { return capacity_; }
    void* At(std::int32_t index) const { return items_[index]; }
    void Set(std::int32_t index, void* item) { items_[index] = item; }

    // Inserts at 0..Count(); OutOfMemory (and no change) when the list cannot grow.
    ResultCode Insert(std::int32_t index, void* item);
    ResultCode Append(void* item) { return Insert(count_, item); }
    void RemoveAt(std::int32_t index);
    // Index of the first entry equal to item, or -1.
    std::int32_t IndexOf(const void* item) const;
    void Clear() { count_ = 0; }
    // Frees the storage; the list is empty afterwards.
    void Release();

private:
    void** items_ = nullptr;
    std::int32_t capacity_ = 0;
    std::int32_t count_ = 0;
    std::int32_t growthStep_ = 4;
};

}  // namespace tvx
