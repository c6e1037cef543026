/*
 * Upper-cases and classifies single characters by passing each one to the Windows user-interface
 * services.
 */
#ifdef _WIN32
#include <windows.h>

#include "platform/platform.h"

namespace tvx::platform {

std::uint8_t UpperAnsiChar(std::uint8_t c) {
    char text = static_cast<char>(c);
    // Works in place on a counted buffer, so one character needs no terminating zero.
    CharUpperBuffA(&text, 1);
    return static_cast<std::uint8_t>(text);
}

bool IsAnsiLetter(std::uint8_t c) { return IsCharAlphaA(static_cast<CHAR>(c)) != FALSE; }
bool IsAnsiUpperCase(std::uint8_t c) { return IsCharUpperA(static_cast<CHAR>(c)) != FALSE; }
bool IsAnsiLowerCase(std::uint8_t c) { return IsCharLowerA(static_cast<CHAR>(c)) != FALSE; }

}  // namespace tvx::platform
#endif
