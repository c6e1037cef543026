// Tagged fields of a page: resolution, text fields and file-format settings.
// Format plug-ins see this list directly (five 32-bit words: the class
// identity, records, capacity, count, growth step), so its layout is fixed.
#pragma once

#include <cstdint>

#include "frame/allocator.h"
#include "frame/result_codes.h"

namespace tvx {

constexpr std::uint32_t MakeTag(char a, char b, char c, char d) {
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(a)) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(d));
}

constexpr std::uint32_t kTagDpiX = MakeTag('D', 'P', 'I', 'X');
constexpr std::uint32_t kTagDpiY = MakeTag('D', 'P', 'I', 'Y');
constexpr std::uint32_t kTagText0 = MakeTag('T', 'X', '0', '0');
constexpr std::uint32_t kTagComp = MakeTag('C', 'O', 'M', 'P');
constexpr std::uint32_t kTagClev = MakeTag('C', 'L', 'E', 'V');
constexpr std::uint32_t kTagFmt = MakeTag('F', 'M', 'T', ' ');
constexpr std::uint32_t kTagInrl = MakeTag('I', 'N', 'R', 'L');
constexpr std::uint32_t kTagBpp = MakeTag('B', 'P', 'P', ' ');
constexpr std::uint32_t kTagDith = MakeTag('D', 'I', 'T', 'H');
constexpr std::uint32_t kTagGray = MakeTag('G', 'R', 'A', 'Y');

// Text field n (0 to 10) is 'TX00' to 'TX09', then 'TX0A'.
constexpr std::uint32_t TextFieldTag(int n) {
    return kTagText0 + static_cast<std::uint32_t>(n < 10 ? n : n - 10 + ('A' - '0'));
}

constexpr std::uint32_t kFieldInteger = 1;
constexpr std::uint32_t kFieldText = 3;

struct TextField {
    std::uint32_t tag;
    std::uint32_t type;   // kFieldInteger or kFieldText
    std::uint32_t value;  // the integer, or the address of text owned by the list
    std::uint32_t reserved;
};
static_assert(sizeof(TextField) == 16, "a field record is 16 bytes");

class TextFieldList : public Allocated {
public:
    TextFieldList();
    virtual ~TextFieldList();
    TextFieldList(const TextFieldList&) = delete;
    TextFieldList& operator=(const TextFieldList&) = delete;

    std::int32_t Count() const { return count; }
    TextField* Records() const { return records; }
    // The first record with the tag, or null.
    TextField* Find(std::uint32_t tag) const;
    // Adds a record (or replaces the value of the existing one with the tag).
    // A text-type record with a null text is allowed.
    ResultCode SetInteger(std::uint32_t tag, std::uint32_t value);
    ResultCode SetText(std::uint32_t tag, const char* text);
    // Frees the texts and empties the list; the record array stays.
    void Clear();
    // Replaces this list's records with copies of the other's (texts duplicated).
    ResultCode CopyFrom(const TextFieldList& other);
    void SwapWith(TextFieldList& other);
    // Frees the record array too.
    void Release();

    static const char* TextOf(const TextField& field) {
        return reinterpret_cast<const char*>(static_cast<std::uintptr_t>(field.value));
    }

    TextField* records = nullptr;
    std::int32_t capacity = 0;
    std::int32_t count = 0;
    std::int32_t growthStep = 4;

private:
    TextField* AppendRecord();
};

}  // namespace tvx
