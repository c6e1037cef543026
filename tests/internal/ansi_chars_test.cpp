// The ANSI character services the signature matcher relies on, against the
// Windows-1252 code page as the Windows user-interface services answer: on
// the Windows build this checks the system, on the Linux build its table.
#include <gtest/gtest.h>

#include <set>

#include "platform/platform.h"

using namespace tvx;

namespace {

std::set<int> Range(int from, int to, std::set<int> except = {}) {
    std::set<int> out;
    for (int c = from; c <= to; ++c)
        if (!except.count(c)) out.insert(c);
    return out;
}

std::set<int> Join(std::initializer_list<std::set<int>> parts) {
    std::set<int> out;
    for (const auto& part : parts) out.insert(part.begin(), part.end());
    return out;
}

}  // namespace

TEST(AnsiChars, ClassificationOfTheWindows1252CodePage) {
    const std::set<int> upper = Join({Range('A', 'Z'), {0x8A, 0x8C, 0x8E, 0x9F}, Range(0xC0, 0xDE, {0xD7})});
    const std::set<int> lower =
        Join({Range('a', 'z'), {0x83, 0x9A, 0x9C, 0x9E, 0xAA, 0xB5, 0xBA}, Range(0xDF, 0xFF, {0xF7})});
    const std::set<int> letters = Join({upper, lower, {0x88}});
    for (int c = 0; c < 256; ++c) {
        const auto byte = static_cast<std::uint8_t>(c);
        EXPECT_EQ(letters.count(c) == 1, platform::IsAnsiLetter(byte)) << std::hex << c;
        EXPECT_EQ(upper.count(c) == 1, platform::IsAnsiUpperCase(byte)) << std::hex << c;
        EXPECT_EQ(lower.count(c) == 1, platform::IsAnsiLowerCase(byte)) << std::hex << c;
    }
}

TEST(AnsiChars, UpperCasingOfSingleCharacters) {
    for (int c = 0; c < 256; ++c) {
        int expected = c;
        if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) expected = c - 0x20;
        if (c == 0x9A || c == 0x9C || c == 0x9E) expected = c - 0x10;
        if (c == 0xFF) expected = 0x9F;
        EXPECT_EQ(expected, platform::UpperAnsiChar(static_cast<std::uint8_t>(c))) << std::hex << c;
    }
}
