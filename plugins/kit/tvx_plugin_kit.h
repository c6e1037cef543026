// tvx_plugin_kit.h - building blocks for format plug-ins of tvx_core.dll.
//
// A plug-in built on the kit sees nothing of the library but the public
// headers (tvx.h, tvx_plugin.h): it compiles the kit's one source file
// (tvx_plugin_kit.cpp) into itself. The kit gives it
//
//   - Stream: the stream functions the host lends, as calls that never trust
//     an answer beyond what was asked, carry transfers of any size in pieces
//     a 32-bit count can hold, and report progress;
//   - Host and the field functions: reading a page's fields in place and
//     adding fields through the functions the host lends with
//     fmt_SetHostFunctions, never by writing the list's words;
//   - TaggedInstance: an instance record whose handle the plug-in can tell
//     from null, stale and foreign handles before using it;
//   - BandProgress: progress reported in bands of rows, ending the work
//     within one band of a stop;
//   - the page layout the host allocates (rows padded to 4 bytes) and
//     little-endian byte access for file headers.
//
// A plug-in whose format code is also linked into other programs (benchmarks,
// fuzz targets) defines its exports apart, with tvx_plugin_exports.h.
//
// The layout of a plug-in's sources is plugins/<name>/ with a CMakeLists.txt
// calling tvx_add_format_plugin (plugins/CMakeLists.txt); plugins/sample is
// a complete small plug-in to start from.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tvx_plugin.h"

// Marks the fmt_ functions as the plug-in's exports. On Windows the module
// definition file (plugins/kit/fmt_plugin.def) gives them their plain names.
#if defined(_WIN32)
#define TVX_PLUGIN_EXPORT
#else
#define TVX_PLUGIN_EXPORT __attribute__((visibility("default")))
#endif

namespace tvxkit {

// ---- Streams -----------------------------------------------------------------

// Stream seek origins.
constexpr std::int32_t kSeekStart = 0;
constexpr std::int32_t kSeekCurrent = 1;
constexpr std::int32_t kSeekEnd = 2;

// The host's stream as an instance holds it: fmt_CreateInterface and
// fmt_SetFunctions hand over all eight entries with Lend. A missing entry
// acts as a stream that holds nothing (reads and writes move no byte, seeks
// answer 0) and a missing progress function as a host that never stops.
class Stream {
public:
    Stream() = default;
    explicit Stream(const TVX_StreamFunctions& functions) : functions_(functions) {}

    void Lend(const TVX_StreamFunctions& functions) { functions_ = functions; }
    const TVX_StreamFunctions& Functions() const { return functions_; }

    // Up to `count` bytes; the answer is taken at its word only as far as
    // the request goes (never negative, never more than count).
    std::int32_t Read(void* buffer, std::int32_t count) const;
    // Reads up to `count` bytes in as many calls as needed; the bytes read.
    std::size_t ReadAll(void* buffer, std::size_t count) const;
    bool ReadExactly(void* buffer, std::size_t count) const { return ReadAll(buffer, count) == count; }
    // How many of `count` bytes are left to read, without moving.
    std::int32_t Available(std::int32_t count) const;
    std::int32_t Write(const void* buffer, std::int32_t count) const;
    // Writes in pieces until done or the stream takes no more; the bytes written.
    std::size_t WriteAll(const void* buffer, std::size_t count) const;
    bool WriteExactly(const void* buffer, std::size_t count) const { return WriteAll(buffer, count) == count; }
    // The position after the seek (clamped by the host to the stream).
    std::int32_t Seek(std::int32_t offset, std::int32_t origin) const;
    std::int32_t Position() const { return Seek(0, kSeekCurrent); }
    // The file is cut to this length when the host closes it.
    std::int32_t SetSize(std::int32_t length) const;

    // Progress through the host's stage callback: a stage of `steps` steps,
    // `done` of them finished, the stage ended. False means the host asks
    // the plug-in to stop (it then answers TVX_FMT_FAILED_GENERIC).
    bool Progress(std::int32_t phase, std::uint32_t value) const;
    bool BeginSteps(std::uint32_t steps) const { return Progress(1, steps); }
    bool StepDone(std::uint32_t done) const { return Progress(2, done); }
    bool EndSteps(std::uint32_t steps) const { return Progress(3, steps); }

private:
    TVX_StreamFunctions functions_ = {};
};

// Moves to `offset` from the start; true when the stream got there.
inline bool SeekTo(const Stream& stream, std::int32_t offset) {
    return offset >= 0 && stream.Seek(offset, kSeekStart) == offset;
}
// The stream's length; the position is kept.
inline std::int32_t StreamLength(const Stream& stream) {
    const std::int32_t here = stream.Position();
    const std::int32_t end = stream.Seek(0, kSeekEnd);
    stream.Seek(here, kSeekStart);
    return end < 0 ? 0 : end;
}

// Progress of one piece of work counted in steps (rows, mostly) through a
// stream's progress function: phase 1 with the total at Start, phase 2 each
// time a band of `band` steps is complete (and at the last step), phase 3 at
// Finish. Every call answers false once the host asked to stop, and asks the
// host nothing more, so the work ends within one band of the request.
class BandProgress {
public:
    BandProgress(const Stream& stream, std::uint32_t band) : stream_(stream), band_(band ? band : 1) {}

    bool Start(std::uint32_t total) {
        total_ = total;
        done_ = reported_ = 0;
        going_ = stream_.BeginSteps(total);
        return going_;
    }
    // `steps` more steps done (never past the total).
    bool Advance(std::uint32_t steps = 1) {
        done_ = total_ - done_ < steps ? total_ : done_ + steps;
        if (going_ && (done_ - reported_ >= band_ || (done_ == total_ && reported_ != total_))) {
            reported_ = done_;
            going_ = stream_.StepDone(done_);
        }
        return going_;
    }
    // Work done up to `done` steps; a smaller value changes nothing.
    bool AdvanceTo(std::uint32_t done) { return done > done_ ? Advance(done - done_) : going_; }
    // The last steps reported, then the end.
    bool Finish() {
        done_ = total_;
        if (going_ && reported_ != total_) going_ = stream_.StepDone(reported_ = total_);
        if (going_) going_ = stream_.EndSteps(total_);
        return going_;
    }

private:
    const Stream& stream_;
    std::uint32_t band_;
    std::uint32_t total_ = 0;
    std::uint32_t done_ = 0;
    std::uint32_t reported_ = 0;
    bool going_ = true;
};

// ---- Fields ------------------------------------------------------------------

// The functions the host lends through fmt_SetHostFunctions, kept for the
// plug-in's lifetime: call Keep from the plug-in's fmt_SetHostFunctions.
// Without them no field can be added (SetIntegerField and SetTextField then
// answer TVX_FAILED_GENERIC for a field that is not in the list).
class Host {
public:
    void Keep(const TVX_HostFunctions* host) { host_ = host; }
    // True when the host lent a setFieldValue entry (its record covers it).
    bool CanSetFields() const;
    // The host's setFieldValue, or TVX_FAILED_GENERIC without it.
    TVX_RESULT SetFieldValue(TVX_FieldList* list, std::uint32_t tag, std::uint32_t type, std::uint32_t value) const;

private:
    const TVX_HostFunctions* host_ = nullptr;
};

// The plug-in's one Host record.
Host& PluginHost();

// The first record with the tag among the list's first `count` records, or
// null (also for a null list or one without records).
const TVX_TextField* FindField(const TVX_FieldList* fields, std::uint32_t tag);
// The integer of the first record with the tag; false when there is none or
// it is not an integer.
bool FindIntegerField(const TVX_FieldList* fields, std::uint32_t tag, std::uint32_t& value);
// The text of the first record with the tag, or null when there is none, it
// is not a text or it has no text. The list owns it.
const char* FindTextField(const TVX_FieldList* fields, std::uint32_t tag);

enum class FieldUpdate {
    Set,        // an integer record with the tag now holds the value
    OtherType,  // the record with the tag is not an integer: it keeps its value
    Absent,     // no record has the tag
};
// Changes an integer record in place, the only change the contract lets a
// plug-in make to the list itself.
FieldUpdate UpdateIntegerField(TVX_FieldList* fields, std::uint32_t tag, std::uint32_t value);
// Sets the tag's integer: in place when the list has an integer record with
// it, added through the host when it has none. A record of another type
// keeps its value (answer 0), as the library's own setters do. Answers 0 or
// the host's failure (test with TVX_FAILED).
TVX_RESULT SetIntegerField(TVX_FieldList* fields, std::uint32_t tag, std::uint32_t value);
// Sets the tag to a copy of the text (null: no text) through the host.
TVX_RESULT SetTextField(TVX_FieldList* fields, std::uint32_t tag, const char* text);

// ---- Instances ---------------------------------------------------------------

// Base of a plug-in's instance record (put it first among the bases). The
// handle the host receives is the address of this base, so InstanceFrom
// finds the record whatever its layout. The tag is cleared when the record
// is retired or destroyed, so that a stale handle whose memory still holds
// the record is refused. A foreign handle is refused when its first word is
// not the tag; it must point to readable memory, as the contract requires.
class TaggedInstance {
public:
    TaggedInstance(const TaggedInstance&) = delete;
    TaggedInstance& operator=(const TaggedInstance&) = delete;

    std::uint32_t Tag() const { return tag_; }
    // From here on the handle is refused (fmt_DestroyInterface, before the
    // record is freed).
    void Retire() { tag_ = 0; }

protected:
    explicit TaggedInstance(std::uint32_t tag) : tag_(tag) {}
    ~TaggedInstance() { Retire(); }

private:
    // Written through volatile so that the clearing store survives the end
    // of the record's lifetime.
    volatile std::uint32_t tag_;
};

// The handle for the host.
inline TVX_FormatInterface ToHandle(TaggedInstance* instance) { return instance; }

// The plug-in's record behind a handle, or null when the handle is null or
// does not carry the tag.
template <typename Instance>
Instance* InstanceFrom(TVX_FormatInterface handle, std::uint32_t tag) {
    auto* base = static_cast<TaggedInstance*>(handle);
    if (!base || base->Tag() != tag) return nullptr;
    return static_cast<Instance*>(base);
}

// ---- Page layout and bytes ---------------------------------------------------

// Bytes of one row of a page as the host allocates it: the pixels of
// TVX_MONO1 (leftmost in the top bit), TVX_GRAY8 or TVX_PALETTE8, or
// TVX_RGB24 (blue, green, red), rounded up to a multiple of 4; 0 for another
// pixel format.
constexpr std::uint64_t RowStride(std::uint32_t pixelFormat, std::uint32_t width) {
    const std::uint64_t bytes = pixelFormat == TVX_MONO1                                  ? (width + 7ull) / 8
                                : pixelFormat == TVX_GRAY8 || pixelFormat == TVX_PALETTE8 ? width
                                : pixelFormat == TVX_RGB24                                ? width * 3ull
                                                                                          : 0;
    return (bytes + 3) & ~3ull;
}
// Bytes of the whole pixel buffer, in 64 bits.
constexpr std::uint64_t PageBytes(std::uint32_t pixelFormat, std::uint32_t width, std::uint32_t height) {
    return RowStride(pixelFormat, width) * height;
}

inline std::uint16_t LoadLe16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
inline std::uint32_t LoadLe32(const std::uint8_t* p) {
    return p[0] | static_cast<std::uint32_t>(p[1]) << 8 | static_cast<std::uint32_t>(p[2]) << 16 |
           static_cast<std::uint32_t>(p[3]) << 24;
}
inline void StoreLe16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void StoreLe32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace tvxkit
