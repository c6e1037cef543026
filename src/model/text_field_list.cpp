/*
 * Keeps a page's tagged records in one growable array and owns the text that text-type records
 * point to. Both setters look for the tag first and append only when it is absent, so setting
 * never adds a second record for a tag. Text is duplicated on the way in and freed when its record
 * is overwritten or the list is cleared.
 */
#include "model/text_field_list.h"

#include <cstring>
#include <utility>

namespace tvx {

// A text's address is stored in the 32-bit value word of its record, which would cut off a wider
// pointer.
static_assert(sizeof(void*) == 4, "the library is built for 32-bit targets");

TextFieldList::TextFieldList() {
    records = static_cast<TextField*>(MemAlloc(4 * sizeof(TextField)));
    // After a failed allocation the capacity of 0 sends the first append through the growth path
    // instead of into a null array.
    capacity = records ? 4 : 0;
}

TextFieldList::~TextFieldList() { Release(); }

TextField* TextFieldList::Find(std::uint32_t tag) const {
    for (std::int32_t i = 0; i < count; ++i)
        if (records[i].tag == tag) return &records[i];
    return nullptr;
}

TextField* TextFieldList::AppendRecord() {
    if (count >= capacity) {
        std::int32_t step = growthStep > 0 ? growthStep : 4;
        // Keeps the byte count of the grown array, at 16 bytes a record, below 2^31.
        if (capacity > INT32_MAX / 16 - step) return nullptr;
        std::int32_t wanted = capacity + step;
        auto* grown = static_cast<TextField*>(MemResize(records, static_cast<std::size_t>(wanted) * sizeof(TextField)));
        if (!grown) return nullptr;
        // Growing may move the array, so record pointers obtained earlier must not be used after
        // an append.
        records = grown;
        capacity = wanted;
    }
    TextField* field = &records[count++];
    *field = TextField{};
    return field;
}

// Zeroing the value keeps a second call from freeing the same text again; integer records are left
// alone.
static void FreeText(TextField& field) {
    if (field.type == kFieldText) {
        MemFree(const_cast<char*>(TextFieldList::TextOf(field)));
        field.value = 0;
    }
}

ResultCode TextFieldList::SetInteger(std::uint32_t tag, std::uint32_t value) {
    TextField* field = Find(tag);
    if (field) {
        FreeText(*field);
    } else if (!(field = AppendRecord())) {
        return OutOfMemory;
    }
    field->tag = tag;
    field->type = kFieldInteger;
    field->value = value;
    return kOk;
}

ResultCode TextFieldList::SetText(std::uint32_t tag, const char* text) {
    char* copy = nullptr;
    // The copy is made before the old text is freed, so running out of memory leaves the record
    // unchanged, and the text passed in may be the record's own.
    if (text && !(copy = MemDupString(text))) return OutOfMemory;
    TextField* field = Find(tag);
    if (field) {
        FreeText(*field);
    } else if (!(field = AppendRecord())) {
        MemFree(copy);
        return OutOfMemory;
    }
    field->tag = tag;
    field->type = kFieldText;
    field->value = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(copy));
    return kOk;
}

void TextFieldList::Clear() {
    for (std::int32_t i = 0; i < count; ++i) FreeText(records[i]);
    count = 0;
}

ResultCode TextFieldList::CopyFrom(const TextFieldList& other) {
    Clear();
    for (std::int32_t i = 0; i < other.count; ++i) {
        const TextField& source = other.records[i];
        TextField* field = AppendRecord();
        if (!field) return OutOfMemory;
        *field = source;
        if (source.type == kFieldText && source.value) {
            char* copy = MemDupString(TextOf(source));
            if (!copy) {
                // The record still holds the other list's address here; without the reset both
                // lists would free the same text. Records copied so far stay in the list.
                field->value = 0;
                return OutOfMemory;
            }
            field->value = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(copy));
        }
    }
    return kOk;
}

// Texts change owner along with their arrays, so nothing is allocated or copied.
void TextFieldList::SwapWith(TextFieldList& other) {
    std::swap(records, other.records);
    std::swap(capacity, other.capacity);
    std::swap(count, other.count);
    std::swap(growthStep, other.growthStep);
}

void TextFieldList::Release() {
    Clear();
    MemFree(records);
    records = nullptr;
    capacity = 0;
}

}  // namespace tvx
