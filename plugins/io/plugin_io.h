// What a format plug-in needs around the contract of tvx_plugin.h: the
// host's stream functions with 64-bit sizes and short transfers handled,
// progress in bands of steps, page fields read and set through the host's
// functions, and instances that recognise their own handles.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tvx_plugin.h"

namespace tvx_plugin {

// The host's stream functions lent to one instance. A missing function acts
// as a stream that holds nothing and takes nothing.
class HostStream {
public:
    void Lend(const TVX_StreamFunctions& functions) { functions_ = functions; }
    const TVX_StreamFunctions& Functions() const { return functions_; }

    // Reads up to `count` bytes, in as many calls as it takes; the bytes read.
    std::size_t Read(void* buffer, std::size_t count) const {
        auto* bytes = static_cast<std::uint8_t*>(buffer);
        std::size_t done = 0;
        while (done < count && functions_.read) {
            const std::int32_t piece = Piece(count - done);
            std::int32_t got = functions_.read(bytes + done, piece, functions_.stream);
            if (got <= 0) break;
            if (got > piece) got = piece;  // a stream that claims more than was asked is taken at the request
            done += static_cast<std::size_t>(got);
        }
        return done;
    }
    bool ReadExactly(void* buffer, std::size_t count) const { return Read(buffer, count) == count; }

    // Writes all of `count` bytes unless the stream stops taking them; true when all went.
    bool Write(const void* buffer, std::size_t count) const {
        const auto* bytes = static_cast<const std::uint8_t*>(buffer);
        std::size_t done = 0;
        while (done < count) {
            if (!functions_.write) return false;
            const std::int32_t piece = Piece(count - done);
            const std::int32_t put = functions_.write(bytes + done, piece, functions_.stream);
            if (put <= 0 || put > piece) return false;
            done += static_cast<std::size_t>(put);
        }
        return true;
    }

    // Moves to `offset` from the start; true when the stream got there.
    bool SeekTo(std::int32_t offset) const {
        return offset >= 0 && functions_.seek && functions_.seek(offset, 0, functions_.stream) == offset;
    }
    std::int32_t Position() const { return functions_.seek ? functions_.seek(0, 1, functions_.stream) : 0; }
    // The stream's length; the position is kept.
    std::int64_t Length() const {
        if (!functions_.seek) return 0;
        const std::int32_t here = functions_.seek(0, 1, functions_.stream);
        const std::int32_t end = functions_.seek(0, 2, functions_.stream);
        functions_.seek(here, 0, functions_.stream);
        return end < 0 ? 0 : end;
    }
    // Cuts (or extends) the stream to `length`, as the host applies it at closing.
    bool SetSize(std::int32_t length) const {
        return functions_.setSize && functions_.setSize(length, functions_.stream) == length;
    }

    // The host's progress answer; false means stop. A missing function answers go on.
    bool Progress(std::int32_t phase, std::uint32_t value) const {
        return !functions_.progress || functions_.progress(phase, value, functions_.meter) != 0;
    }

private:
    // Transfers go in pieces that a 32-bit count carries.
    static std::int32_t Piece(std::size_t left) {
        return static_cast<std::int32_t>(left < 0x40000000u ? left : 0x40000000u);
    }

    TVX_StreamFunctions functions_{};
};

// Progress of one piece of work counted in steps (rows, mostly): phase 1 with
// the total at Start, phase 2 at the end of every band of `band` steps, phase
// 3 at Finish. Each call answers false once the host asked to stop, so the
// work ends within one band of the request.
class BandProgress {
public:
    BandProgress(const HostStream& stream, std::uint32_t band) : stream_(stream), band_(band ? band : 1) {}

    bool Start(std::uint32_t total) {
        total_ = total;
        done_ = 0;
        reported_ = 0;
        going_ = stream_.Progress(1, total);
        return going_;
    }
    // `steps` more steps done; reports when a band is complete.
    bool Advance(std::uint32_t steps = 1) {
        done_ = total_ - done_ < steps ? total_ : done_ + steps;
        if (going_ && (done_ - reported_ >= band_ || done_ == total_)) {
            reported_ = done_;
            going_ = stream_.Progress(2, done_);
        }
        return going_;
    }
    // Work done up to `done` steps (never moves back, never past the total).
    bool AdvanceTo(std::uint32_t done) { return done > done_ ? Advance(done - done_) : going_; }
    bool Finish() {
        if (going_ && reported_ != total_) going_ = stream_.Progress(2, reported_ = done_ = total_);
        if (going_) going_ = stream_.Progress(3, total_);
        return going_;
    }
    bool Going() const { return going_; }

private:
    const HostStream& stream_;
    std::uint32_t band_;
    std::uint32_t total_ = 0;
    std::uint32_t done_ = 0;
    std::uint32_t reported_ = 0;
    bool going_ = true;
};

// The host's functions, lent once through fmt_SetHostFunctions; null until
// then (and in programs that call a plug-in's code directly and lend none).
inline const TVX_HostFunctions*& HostFunctions() {
    static const TVX_HostFunctions* functions = nullptr;
    return functions;
}

// The integer value of field `tag`; false when the list has no such field or
// it is not an integer.
inline bool FindInteger(const TVX_FieldList* fields, std::uint32_t tag, std::uint32_t& value) {
    if (!fields || !fields->records || fields->count <= 0 || fields->count > fields->capacity) return false;
    for (std::int32_t i = 0; i < fields->count; ++i) {
        const TVX_TextField& field = fields->records[i];
        if (field.tag != tag) continue;
        if (field.type != TVX_FIELD_INTEGER) return false;
        value = field.value;
        return true;
    }
    return false;
}

// Sets field `tag` to an integer: an existing integer field is changed in
// place; a missing one is added through the host's function (without the
// host's functions it cannot be). A field of the tag holding text is left
// alone.
inline void SetInteger(TVX_FieldList* fields, std::uint32_t tag, std::uint32_t value) {
    if (!fields) return;
    if (fields->records && fields->count > 0 && fields->count <= fields->capacity) {
        for (std::int32_t i = 0; i < fields->count; ++i) {
            TVX_TextField& field = fields->records[i];
            if (field.tag != tag) continue;
            if (field.type == TVX_FIELD_INTEGER) field.value = value;
            return;
        }
    }
    const TVX_HostFunctions* host = HostFunctions();
    if (host && host->size >= sizeof(TVX_HostFunctions) && host->setFieldValue)
        host->setFieldValue(fields, tag, TVX_FIELD_INTEGER, value);
}

// Base of a plug-in's instances: a tag tells the plug-in's own handles from
// null, foreign or destroyed ones.
template <std::uint32_t Tag>
struct TaggedInstance {
    std::uint32_t tag = Tag;

    template <typename Instance>
    static Instance* From(TVX_FormatInterface handle) {
        auto* instance = static_cast<Instance*>(handle);
        return instance && instance->tag == Tag ? instance : nullptr;
    }
    // Called before freeing, so that a stale handle is no longer taken for an instance.
    void Retire() { tag = 0; }
};

}  // namespace tvx_plugin
