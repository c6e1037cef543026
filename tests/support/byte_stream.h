// An in-memory stream behind the plug-in stream functions, for tests, fuzz
// targets and benchmarks: reads stop at the end, a null-buffer read answers
// how many bytes are left, seeks are clamped to 0..length, writes grow the
// stream. Header-only so that every test program can use it.
#pragma once

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "tvx_plugin.h"

namespace tvxtest {

class ByteStream {
public:
    ByteStream() = default;
    explicit ByteStream(std::vector<std::uint8_t> data) : bytes(std::move(data)) {}
    ByteStream(const std::uint8_t* data, std::size_t size) : bytes(data, data + size) {}
    ByteStream(const ByteStream&) = delete;
    ByteStream& operator=(const ByteStream&) = delete;

    // The eight entries lent to a plug-in; `this` is the stream handle.
    TVX_StreamFunctions Functions(TVX_StageProgress progress = nullptr, void* meter = nullptr) {
        return TVX_StreamFunctions{this, &Read, &Write, &SetSize, &Seek, &Spare, progress, meter};
    }

    std::vector<std::uint8_t> bytes;
    std::size_t position = 0;
    bool readOnly = false;
    int setSizeCalls = 0;

private:
    static ByteStream& Of(void* stream) { return *static_cast<ByteStream*>(stream); }

    static std::int32_t TVX_CALL Read(void* buffer, std::int32_t count, void* stream) {
        ByteStream& s = Of(stream);
        if (count <= 0) return 0;
        std::size_t left = s.bytes.size() - s.position;
        std::size_t n = static_cast<std::size_t>(count) < left ? static_cast<std::size_t>(count) : left;
        if (!buffer) return static_cast<std::int32_t>(n);
        if (n) std::memcpy(buffer, s.bytes.data() + s.position, n);
        s.position += n;
        return static_cast<std::int32_t>(n);
    }

    static std::int32_t TVX_CALL Write(const void* buffer, std::int32_t count, void* stream) {
        ByteStream& s = Of(stream);
        if (s.readOnly || count <= 0 || !buffer) return 0;
        std::size_t end = s.position + static_cast<std::size_t>(count);
        if (end > s.bytes.size()) s.bytes.resize(end);
        std::memcpy(s.bytes.data() + s.position, buffer, static_cast<std::size_t>(count));
        s.position = end;
        return count;
    }

    static std::int32_t TVX_CALL SetSize(std::int32_t length, void* stream) {
        ByteStream& s = Of(stream);
        ++s.setSizeCalls;
        if (!s.readOnly && length >= 0) {
            s.bytes.resize(static_cast<std::size_t>(length));
            if (s.position > s.bytes.size()) s.position = s.bytes.size();
        }
        return static_cast<std::int32_t>(s.bytes.size());
    }

    static std::int32_t TVX_CALL Seek(std::int32_t offset, std::int32_t origin, void* stream) {
        ByteStream& s = Of(stream);
        std::int64_t base;
        switch (origin) {
        case 0: base = 0; break;
        case 1: base = static_cast<std::int64_t>(s.position); break;
        case 2: base = static_cast<std::int64_t>(s.bytes.size()); break;
        default: return 0;
        }
        std::int64_t target = base + offset;
        if (target < 0) target = 0;
        if (target > static_cast<std::int64_t>(s.bytes.size())) target = static_cast<std::int64_t>(s.bytes.size());
        s.position = static_cast<std::size_t>(target);
        return static_cast<std::int32_t>(target);
    }

    static std::int32_t TVX_CALL Spare(void*) { return 0; }
};

// Records the progress calls a plug-in makes; answers 0 at call number
// `stopAt` (counted from 0), 1 otherwise.
struct ProgressLog {
    std::vector<std::pair<std::int32_t, std::uint32_t>> calls;
    int stopAt = -1;

    static std::int32_t TVX_CALL Callback(std::int32_t phase, std::uint32_t value, void* meter) {
        auto& log = *static_cast<ProgressLog*>(meter);
        log.calls.emplace_back(phase, value);
        return static_cast<int>(log.calls.size()) - 1 == log.stopAt ? 0 : 1;
    }
};

}  // namespace tvxtest
