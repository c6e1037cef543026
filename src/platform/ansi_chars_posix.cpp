#ifndef _WIN32
#include <array>

#include "platform/platform.h"

// Upper-casing and classification of the Windows-1252 code page as the
// Windows user-interface services answer for single characters: a character
// is converted to Unicode, classified or upper-cased there, and converted
// back, so a lower-case letter whose capital lies outside the code page
// (0x83, 0xB5, 0xDF) stays as it is, and 0xFF becomes 0x9F.
namespace tvx::platform {

namespace {

enum : std::uint8_t { kAlpha = 1, kUpper = 2, kLower = 4 };

struct AnsiTable {
    std::array<std::uint8_t, 256> upper{};
    std::array<std::uint8_t, 256> classes{};
};

constexpr AnsiTable BuildTable() {
    AnsiTable table{};
    for (int c = 0; c < 256; ++c) table.upper[c] = static_cast<std::uint8_t>(c);
    auto capital = [&table](int c) { table.classes[c] = kAlpha | kUpper; };
    auto small = [&table](int c, int upper) {
        table.classes[c] = kAlpha | kLower;
        table.upper[c] = static_cast<std::uint8_t>(upper);
    };
    for (int c = 'A'; c <= 'Z'; ++c) capital(c);
    for (int c = 'a'; c <= 'z'; ++c) small(c, c - 0x20);
    // Latin letters of the 0x80 to 0x9F block: S, OE and Z with caron or
    // ligature, Y with diaeresis, and the lower-case f with hook.
    capital(0x8A);
    capital(0x8C);
    capital(0x8E);
    capital(0x9F);
    small(0x9A, 0x8A);
    small(0x9C, 0x8C);
    small(0x9E, 0x8E);
    small(0x83, 0x83);
    // The modifier letter circumflex is a letter of neither case.
    table.classes[0x88] = kAlpha;
    // Ordinal indicators and the micro sign count as lower-case letters.
    small(0xAA, 0xAA);
    small(0xB5, 0xB5);
    small(0xBA, 0xBA);
    for (int c = 0xC0; c <= 0xDE; ++c)
        if (c != 0xD7) capital(c);
    small(0xDF, 0xDF);
    for (int c = 0xE0; c <= 0xFE; ++c)
        if (c != 0xF7) small(c, c - 0x20);
    small(0xFF, 0x9F);
    return table;
}

constexpr AnsiTable kTable = BuildTable();

}  // namespace

std::uint8_t UpperAnsiChar(std::uint8_t c) { return kTable.upper[c]; }
bool IsAnsiLetter(std::uint8_t c) { return (kTable.classes[c] & kAlpha) != 0; }
bool IsAnsiUpperCase(std::uint8_t c) { return (kTable.classes[c] & kUpper) != 0; }
bool IsAnsiLowerCase(std::uint8_t c) { return (kTable.classes[c] & kLower) != 0; }

}  // namespace tvx::platform
#endif
