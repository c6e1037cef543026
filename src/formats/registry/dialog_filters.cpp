// Filter strings for the system's open and save file dialogs: pairs of
// zero-terminated texts (description, pattern), ended by one more zero.
#include <cstring>

#include "formats/plugins/format_plugin.h"
#include "formats/registry/format_registry.h"
#include "frame/image_library.h"

namespace tvx {

namespace {

constexpr char kAllSupported[] = "All supported files";  // 20 bytes with its zero
constexpr char kAllFiles[] = "All files\0*.*";           // 14 bytes with its zero

// A null text has length 0 both when sizing and when writing, so the two passes agree on it.
std::int64_t TextLength(const char* text) { return text ? static_cast<std::int64_t>(std::strlen(text)) : 0; }

// Writes into the caller's buffer; `room` counts the bytes still free.
class FilterWriter {
public:
    FilterWriter(char* buffer, std::int32_t size) : buffer_(buffer), room_(size) {}

    std::int64_t Room() const { return room_; }
    // Lowering the room below what is really free closes the output to later, shorter entries
    // while keeping the bytes the terminators need.
    void SetRoom(std::int64_t room) { room_ = room; }
    std::int32_t Written() const { return written_; }
    bool LastWasSemicolon() const { return written_ > 0 && buffer_[written_ - 1] == ';'; }
    void ReplaceLast(char c) { buffer_[written_ - 1] = c; }

    // Writes `length` bytes (which may include zeros); the caller checked the room.
    void Put(const char* text, std::int64_t length) {
        // The length test also keeps a null text, whose length is 0, away from memcpy.
        if (length > 0) std::memcpy(buffer_ + written_, text, static_cast<std::size_t>(length));
        written_ += static_cast<std::int32_t>(length);
        room_ -= length;
    }
    void Put(char c) { Put(&c, 1); }

private:
    char* buffer_;
    // Can be smaller than the real free space once SetRoom has closed the output.
    std::int64_t room_;
    // Doubles as the offset of the next byte to write.
    std::int32_t written_ = 0;
};

// Sizing and writing share this walk, so both see the same formats in the same order.
template <typename Visit>
void ForEachFormat(const PointerList& plugins, std::uint32_t capability, Visit visit) {
    for (std::int32_t p = 0; p < plugins.Count(); ++p) {
        auto* plugin = static_cast<const FormatPlugin*>(plugins.At(p));
        for (std::int32_t f = 0; f < plugin->formatCount; ++f)
            if (plugin->Format(f).flags & capability) visit(plugin->Format(f));
    }
}

// Sizes are summed in 64 bits and capped here, so a huge total cannot wrap to a negative result.
ResultCode Clamp(std::int64_t size) { return size > INT32_MAX ? INT32_MAX : static_cast<ResultCode>(size); }

// Each format with the capability as (name, extensions), while room is left.
void WritePairs(const PointerList& plugins, std::uint32_t capability, FilterWriter& out) {
    ForEachFormat(plugins, capability, [&out](const FormatInfo& format) {
        if (out.Room() <= 1) return;
        const std::int64_t name = TextLength(format.name), extensions = TextLength(format.extensions);
        // The strict comparison keeps one byte for the final zero. A name of 4 and extensions of 5
        // take 11 bytes and therefore need a room of 12.
        if (out.Room() > (name + 1) + (extensions + 1)) {
            out.Put(format.name, name);
            out.Put('\0');
            out.Put(format.extensions, extensions);
            out.Put('\0');
        } else {
            // Pairs are written whole or not at all. A room of 1 makes the remaining formats
            // return early, so the output holds the first pairs in registry order and can still be
            // ended.
            out.SetRoom(1);
        }
    });
}

ResultCode Finish(FilterWriter& out) {
    if (out.Room() <= 0) return Failed;
    out.Put('\0');
    return out.Written();
}

}  // namespace

ResultCode BuildOpenFilter(const PointerList& plugins, char* buffer, std::int32_t bufferSize) {
    if (!buffer || bufferSize < 2) {
        // 20 for the first heading, 14 for the all-files pair, 1 for the final zero and 1 for the
        // zero of an empty pattern list. With formats present that last byte is spare, because the
        // final semicolon turns into the zero.
        std::int64_t size = 36;
        ForEachFormat(plugins, kCanOpen, [&size](const FormatInfo& format) {
            // The extensions count twice, once in the format's own pair and once in the joined
            // list; the 3 covers two zeros and a semicolon.
            size += TextLength(format.name) + 2 * TextLength(format.extensions) + 3;
        });
        return Clamp(size);
    }
    FilterWriter out(buffer, bufferSize);
    WritePairs(plugins, kCanOpen, out);
    if (out.Room() > 20) out.Put(kAllSupported, sizeof kAllSupported);
    ForEachFormat(plugins, kCanOpen, [&out](const FormatInfo& format) {
        if (out.Room() <= 2) return;
        const std::int64_t extensions = TextLength(format.extensions);
        if (out.Room() > extensions + 1) {
            out.Put(format.extensions, extensions);
            out.Put(';');
        } else {
            // Two bytes stay reserved: a zero for the pattern list if nothing was written to it,
            // and the final zero.
            out.SetRoom(2);
        }
    });
    // Overwriting the last separator ends the list without using another byte, so this works even
    // when only the final zero still fits.
    if (out.LastWasSemicolon())
        out.ReplaceLast('\0');
    else if (out.Room() > 1)
        out.Put('\0');
    if (out.Room() > 14) out.Put(kAllFiles, sizeof kAllFiles);
    return Finish(out);
}

ResultCode BuildSaveFilter(const PointerList& plugins, char* buffer, std::int32_t bufferSize) {
    if (!buffer || bufferSize < 2) {
        // Exactly what a full write produces: one format with a name of 4 and extensions of 5
        // gives 1 + 4 + 5 + 2 = 12.
        std::int64_t size = 1;
        ForEachFormat(plugins, kCanSave, [&size](const FormatInfo& format) {
            size += TextLength(format.name) + TextLength(format.extensions) + 2;
        });
        return Clamp(size);
    }
    FilterWriter out(buffer, bufferSize);
    WritePairs(plugins, kCanSave, out);
    return Finish(out);
}

// TVX_GetOpenFilter, TVX_GetSaveFilter.

ResultCode ImageLibrary::GetOpenFilter(char* buffer, std::int32_t bufferSize) {
    return BuildOpenFilter(plugins, buffer, bufferSize);
}

ResultCode ImageLibrary::GetSaveFilter(char* buffer, std::int32_t bufferSize) {
    return BuildSaveFilter(plugins, buffer, bufferSize);
}

}  // namespace tvx
