/*
 * Wraps the function tables the host lends, so that plug-in code can call them without testing for
 * missing entries. Bulk transfers run through ReadAll and WriteAll, which cut the work into pieces
 * and pass each one to Read or Write, and these call the host with the stream value kept in the
 * same table. Field lookups all rest on FindField, and the setters either change the record it
 * finds or go to the host through the one record behind PluginHost. That record holds no table
 * until Keep has been called, so fields can be added only after that.
 */
#include "tvx_plugin_kit.h"

#include <cstddef>

namespace tvxkit {

namespace {
// Large transfers go in pieces that a 32-bit count can carry.
constexpr std::size_t kLargestTransfer = 0x40000000u;
}  // namespace

// ---- Streams -----------------------------------------------------------------

std::int32_t Stream::Read(void* buffer, std::int32_t count) const {
    // A zero or negative count ends here, so the host's read function sees only positive counts.
    if (!functions_.read || count <= 0) return 0;
    const std::int32_t got = functions_.read(buffer, count, functions_.stream);
    // Callers add this result to offsets, so it is forced into 0 to count: for a count of 100, an
    // answer of 250 becomes 100 and an answer of -1 becomes 0.
    return got < 0 ? 0 : (got > count ? count : got);
}

// Returns how far it got instead of failing, so a caller that needs every byte must compare the
// result with count, as ReadExactly does. A count of 0 makes no call to the host.
std::size_t Stream::ReadAll(void* buffer, std::size_t count) const {
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        // The cap of 0x40000000 (1 GiB) keeps the cast to a signed 32-bit count positive. A
        // request for 2.5 GiB goes out as pieces of 1 GiB, 1 GiB and 0.5 GiB.
        const std::size_t piece = count - done < kLargestTransfer ? count - done : kLargestTransfer;
        const std::int32_t got = Read(bytes + done, static_cast<std::int32_t>(piece));
        done += static_cast<std::size_t>(got);
        // A short piece counts as the end of the data and is not retried. This also ends the loop
        // when Read answers 0, which would otherwise repeat forever.
        if (static_cast<std::size_t>(got) < piece) break;
    }
    return done;
}

// The null buffer is what asks the host to count without moving, so Read must keep passing null
// through to it. The answer is clamped to 0 to count like that of a real read.
std::int32_t Stream::Available(std::int32_t count) const { return Read(nullptr, count); }

std::int32_t Stream::Write(const void* buffer, std::int32_t count) const {
    if (!functions_.write || count <= 0) return 0;
    // Unlike Read, this returns the host's answer as it is, so a negative or too large number can
    // reach the caller. WriteAll deals with both itself.
    return functions_.write(buffer, count, functions_.stream);
}

std::size_t Stream::WriteAll(const void* buffer, std::size_t count) const {
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const std::size_t piece = count - done < kLargestTransfer ? count - done : kLargestTransfer;
        const std::int32_t put = Write(bytes + done, static_cast<std::int32_t>(piece));
        // Only an answer of zero or less stops the loop; a short write goes on with the rest,
        // unlike a short read in ReadAll. If 60 bytes of a 100-byte piece are taken, the next call
        // offers the remaining 40.
        if (put <= 0) break;
        // A stream that claims more than it was given has written the piece.
        done += static_cast<std::size_t>(put) < piece ? static_cast<std::size_t>(put) : piece;
    }
    return done;
}

std::int32_t Stream::Seek(std::int32_t offset, std::int32_t origin) const {
    // With no seek function the answer is 0 for every request, so Position and StreamLength give 0
    // as well.
    return functions_.seek ? functions_.seek(offset, origin, functions_.stream) : 0;
}

std::int32_t Stream::SetSize(std::int32_t length) const {
    return functions_.setSize ? functions_.setSize(length, functions_.stream) : 0;
}

bool Stream::Progress(std::int32_t phase, std::uint32_t value) const {
    // The progress function gets the table's meter value, not the stream value that the other
    // calls use. An answer of 0 means stop, and any other value means go on.
    return !functions_.progress || functions_.progress(phase, value, functions_.meter) != 0;
}

// ---- Fields ------------------------------------------------------------------

bool Host::CanSetFields() const {
    // The order of the tests matters: the entry may be read only once size shows that the host's
    // record reaches its last byte. If the entry began at byte 8 and took 8 bytes, size would have
    // to be at least 16.
    return host_ && host_->size >= offsetof(TVX_HostFunctions, setFieldValue) + sizeof host_->setFieldValue &&
           host_->setFieldValue;
}

TVX_RESULT Host::SetFieldValue(TVX_FieldList* list, std::uint32_t tag, std::uint32_t type, std::uint32_t value) const {
    return CanSetFields() ? host_->setFieldValue(list, tag, type, value) : TVX_FAILED_GENERIC;
}

Host& PluginHost() {
    // The object is shared by every caller in the module, so a table kept once serves all the
    // field setters. It stores just the pointer, so the host's table must stay valid as long as
    // fields may be set.
    static Host host;
    return host;
}

const TVX_TextField* FindField(const TVX_FieldList* fields, std::uint32_t tag) {
    if (!fields || !fields->records) return nullptr;
    // A count of zero or less gives no passes and so null. When a tag occurs twice, the lower
    // index wins, and the readers and UpdateIntegerField all act on that same record.
    for (std::int32_t i = 0; i < fields->count; ++i)
        if (fields->records[i].tag == tag) return &fields->records[i];
    return nullptr;
}

bool FindIntegerField(const TVX_FieldList* fields, std::uint32_t tag, std::uint32_t& value) {
    const TVX_TextField* field = FindField(fields, tag);
    // On failure value is left untouched, so a caller can load it with a default first.
    if (!field || field->type != TVX_FIELD_INTEGER) return false;
    value = field->value;
    return true;
}

const char* FindTextField(const TVX_FieldList* fields, std::uint32_t tag) {
    const TVX_TextField* field = FindField(fields, tag);
    // The type is tested before the value is used, since an integer record's value would otherwise
    // be turned into an address.
    if (!field || field->type != TVX_FIELD_TEXT) return nullptr;
    return reinterpret_cast<const char*>(static_cast<std::uintptr_t>(field->value));
}

FieldUpdate UpdateIntegerField(TVX_FieldList* fields, std::uint32_t tag, std::uint32_t value) {
    // The records are the host's; only an integer's value may change.
    auto* field = const_cast<TVX_TextField*>(FindField(fields, tag));
    // Absent is kept apart from OtherType because SetIntegerField goes to the host for the first
    // only.
    if (!field) return FieldUpdate::Absent;
    if (field->type != TVX_FIELD_INTEGER) return FieldUpdate::OtherType;
    field->value = value;
    return FieldUpdate::Set;
}

TVX_RESULT SetIntegerField(TVX_FieldList* fields, std::uint32_t tag, std::uint32_t value) {
    // Only a missing tag goes on to the host, so an existing record never leads to a request to
    // add another one. Set and OtherType both answer 0; a caller that must tell them apart has to
    // call UpdateIntegerField itself.
    if (UpdateIntegerField(fields, tag, value) != FieldUpdate::Absent) return 0;
    return PluginHost().SetFieldValue(fields, tag, TVX_FIELD_INTEGER, value);
}

TVX_RESULT SetTextField(TVX_FieldList* fields, std::uint32_t tag, const char* text) {
    // The list is not searched first, so a tag that is already present goes to the host too.
    // Without a lent setFieldValue this answers TVX_FAILED_GENERIC in both cases, whereas
    // SetIntegerField can still change an existing integer.
    return PluginHost().SetFieldValue(fields, tag, TVX_FIELD_TEXT,
                                      static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(text)));
}

}  // namespace tvxkit
