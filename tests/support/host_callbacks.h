// Host-side sync and progress callbacks that record what the library calls.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "tvx.h"

namespace tvxtest {

// Pass the recorder's address as the callback's user value.
template <typename T>
int32_t UserValue(T* object) {
    return static_cast<int32_t>(reinterpret_cast<intptr_t>(object));
}

struct ProgressRecorder {
    std::vector<std::pair<int32_t, uint32_t>> calls;
    // The answer for call number n (0-based); calls at or after cancelAt
    // return 0.
    size_t cancelAt = SIZE_MAX;

    static int32_t TVX_CALL Callback(int32_t phase, uint32_t value, int32_t user) {
        auto* self = reinterpret_cast<ProgressRecorder*>(static_cast<intptr_t>(user));
        self->calls.emplace_back(phase, value);
        return self->calls.size() > self->cancelAt ? 0 : 1;
    }
    size_t Count(int32_t phase) const {
        size_t n = 0;
        for (const auto& call : calls) n += call.first == phase;
        return n;
    }
};

struct SyncRecorder {
    std::vector<int32_t> phases;
    int32_t answer = 1;  // the result for phase 1

    static int32_t TVX_CALL Callback(int32_t phase, int32_t user) {
        auto* self = reinterpret_cast<SyncRecorder*>(static_cast<intptr_t>(user));
        self->phases.push_back(phase);
        return phase == 1 ? self->answer : 12345;
    }
};

}  // namespace tvxtest
