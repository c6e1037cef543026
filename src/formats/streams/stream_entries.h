// The stream functions lent to plug-ins, for any stream class with Read,
// Write, SetSize and Seek: plain stdcall entries that forward to the object.
#pragma once

#include <cstdint>

#include "formats/plugins/plugin_contract.h"
#include "frame/progress_meter.h"

namespace tvx {

// The spare entry of every stream: always 0.
std::int32_t TVX_STDCALL StreamSpare(void* stream);

template <typename Stream>
struct StreamEntries {
    static Stream& Of(void* stream) { return *static_cast<Stream*>(stream); }
    static std::int32_t TVX_STDCALL Read(void* buffer, std::int32_t count, void* stream) {
        return Of(stream).Read(buffer, count);
    }
    static std::int32_t TVX_STDCALL Write(const void* buffer, std::int32_t count, void* stream) {
        return Of(stream).Write(buffer, count);
    }
    static std::int32_t TVX_STDCALL SetSize(std::int32_t length, void* stream) { return Of(stream).SetSize(length); }
    static std::int32_t TVX_STDCALL Seek(std::int32_t offset, std::int32_t origin, void* stream) {
        return Of(stream).Seek(offset, origin);
    }
    // The record for plug-ins, reporting progress into `meter` through
    // StageCallback.
    static StreamFunctions For(Stream* stream, ProgressMeter* meter) {
        return StreamFunctions{stream, &Read, &Write, &SetSize, &Seek, &StreamSpare, &StageCallback, meter};
    }
};

}  // namespace tvx
