/*
 * Keeps pointers in order in one allocator block, with count_ slots in use out of capacity_.
 * Insert alone enlarges the block; RemoveAt closes the gap but keeps the capacity, and Release
 * gives the block back without touching the objects pointed to.
 */
#include "frame/pointer_list.h"

#include <cstring>

#include "frame/allocator.h"

namespace tvx {

ResultCode PointerList::Insert(std::int32_t index, void* item) {
    if (index < 0 || index > count_) return InvalidArgument;
    if (count_ == capacity_) {
        if (capacity_ > INT32_MAX - growthStep_) return OutOfMemory;
        std::int32_t wanted = capacity_ + growthStep_;
        std::size_t bytes = static_cast<std::size_t>(wanted) * sizeof(void*);
        if (items_ && MemResizeInPlace(items_, bytes)) {
            capacity_ = wanted;
        } else {
            // items_ and capacity_ change only once the resize has succeeded, so OutOfMemory
            // leaves both as they were.
            void** grown = static_cast<void**>(MemResize(items_, bytes));
            if (!grown) return OutOfMemory;
            items_ = grown;
            capacity_ = wanted;
        }
    }
    // Inserting at 1 among 3 entries shifts 2; appending shifts none.
    if (index < count_)
        std::memmove(items_ + index + 1, items_ + index, static_cast<std::size_t>(count_ - index) * sizeof(void*));
    items_[index] = item;
    ++count_;
    return kOk;
}

void PointerList::RemoveAt(std::int32_t index) {
    if (index < 0 || index >= count_) return;
    std::memmove(items_ + index, items_ + index + 1, static_cast<std::size_t>(count_ - index - 1) * sizeof(void*));
    --count_;
}

std::int32_t PointerList::IndexOf(const void* item) const {
    for (std::int32_t i = 0; i < count_; ++i)
        if (items_[i] == item) return i;
    return -1;
}

void PointerList::Release() {
    MemFree(items_);
    items_ = nullptr;
    capacity_ = count_ = 0;
}

}  // namespace tvx
