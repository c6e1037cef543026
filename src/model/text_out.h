// Copying a page's text (its name, a text field) into a host buffer.
#pragma once

#include <cstdint>
#include <cstring>

namespace tvx {

// n = length + 1 (1 for no text). With no buffer the result is n. Otherwise
// m = min(n, size): the buffer gets the first m - 1 characters and a zero,
// and the result is m. A size below 1 writes nothing and gives 0.
inline std::int32_t CopyTextOut(const char* text, char* buffer, std::int32_t size) {
    const std::size_t length = text ? std::strlen(text) : 0;
    const std::int32_t needed = length < 0x7FFFFFFFu ? static_cast<std::int32_t>(length) + 1 : 0x7FFFFFFF;
    if (!buffer) return needed;
    if (size < 1) return 0;
    const std::int32_t copied = needed < size ? needed : size;
    if (copied > 1) std::memcpy(buffer, text, static_cast<std::size_t>(copied - 1));
    buffer[copied - 1] = '\0';
    return copied;
}

}  // namespace tvx
