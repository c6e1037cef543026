/*
 * Resolves registry indexes and format ids by walking the plug-in list on each call, with no table
 * of its own to keep in step. A found entry points into the plug-in's format information instead
 * of copying it, so it depends on the plug-in staying loaded. Format texts are copied out to the
 * host under one set of size rules.
 */
#include "formats/registry/format_registry.h"

#include <cstring>

#include "formats/plugins/format_plugin.h"

namespace tvx {

std::int32_t RegistryFormatCount(const PointerList& plugins) {
    std::int32_t count = 0;
    for (std::int32_t p = 0; p < plugins.Count(); ++p)
        count += static_cast<const FormatPlugin*>(plugins.At(p))->formatCount;
    return count;
}

bool FindRegistryFormat(const PointerList& plugins, std::int32_t index, RegistryFormat* found) {
    if (index < 0) return false;
    for (std::int32_t p = 0; p < plugins.Count(); ++p) {
        auto* plugin = static_cast<FormatPlugin*>(plugins.At(p));
        // What is left of the index after the subtractions is local to this plug-in. With counts 3
        // and 2, index 4 becomes 1 in the second plug-in, and index 5 becomes 2 there and finds
        // nothing.
        if (index < plugin->formatCount) {
            *found = RegistryFormat{plugin, index, &plugin->Format(index)};
            return true;
        }
        index -= plugin->formatCount;
    }
    return false;
}

bool FindFormatById(const PointerList& plugins, std::uint32_t id, RegistryFormat* found) {
    for (std::int32_t p = 0; p < plugins.Count(); ++p) {
        auto* plugin = static_cast<FormatPlugin*>(plugins.At(p));
        for (std::int32_t f = 0; f < plugin->formatCount; ++f) {
            // With duplicate ids the earlier plug-in, then the lower format index, wins. A miss
            // leaves the result as the caller set it.
            if (plugin->Format(f).id == id) {
                *found = RegistryFormat{plugin, f, &plugin->Format(f)};
                return true;
            }
        }
    }
    return false;
}

std::int32_t CopyFormatText(const char* text, char* buffer, std::int32_t bufferSize) {
    std::size_t length = text ? std::strlen(text) : 0;
    std::int32_t needed = length >= INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(length) + 1;
    if (!buffer || bufferSize < 2) return needed;
    // The text "PNG" needs 4 bytes; a buffer of 3 receives "PN" and a zero, and 3 is returned.
    std::int32_t room = needed < bufferSize ? needed : bufferSize;
    // A room of 1 means an empty or null text, so there is nothing to copy and the pointer is not
    // touched.
    if (room > 1) std::memcpy(buffer, text, static_cast<std::size_t>(room - 1));
    buffer[room - 1] = '\0';
    return room;
}

}  // namespace tvx
