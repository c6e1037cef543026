// Progress of one operation: turns kernel steps into host progress calls.
#pragma once

#include <cstdint>

#include "frame/allocator.h"
#include "frame/calling_convention.h"

namespace tvx {

class ProgressMeter;

// Host progress function, and the shape of StageCallback: (phase, value,
// context) -> 0 to stop, anything else to go on.
using ProgressCallback = std::int32_t(TVX_STDCALL*)(std::int32_t phase, std::uint32_t value, void* user);

class ProgressMeter : public Allocated {
public:
    ProgressMeter() = default;
    ProgressMeter(ProgressCallback cb, void* usr) : callback(cb), user(usr) {}
    virtual ~ProgressMeter();
    ProgressMeter(const ProgressMeter&) = delete;
    ProgressMeter& operator=(const ProgressMeter&) = delete;

    // Starts an operation of `count` stages weighing weights[0..count-1]
    // (each 1 when weights is null); returns the host's answer.
    std::int32_t Start(const std::uint32_t* weights, std::uint32_t count);
    // Moves the position to the end of the first `stagesDone` stages.
    std::int32_t Advance(std::uint32_t stagesDone);
    std::int32_t Finish(bool success);

    ProgressCallback callback = nullptr;
    void* user = nullptr;
    std::uint32_t totalWeight = 0;
    std::uint32_t position = 0;
    std::uint32_t unitsPerWeight = 0;
    std::uint32_t stageSpan = 0;
    std::int32_t stageIndex = 0;
    std::uint32_t stageSteps = 0;
    std::int32_t lastResult = 0;
    std::int32_t active = 0;
    const std::uint32_t* weights = nullptr;
};

// Handed to every kernel with its meter: phase 1 (steps announced), 2 (steps
// done), 3 (stage ended). Its context is the ProgressMeter.
std::int32_t TVX_STDCALL StageCallback(std::int32_t phase, std::uint32_t value, void* meter);

// False when a report through (progress, context) cannot reach a host:
// progress is StageCallback and one of the meters down the chain of nested
// meters answers without calling on (no callback, no stages, or a refusal
// already kept). Steps (phase 2) reported into such a chain change nothing
// but the answer, so a kernel that does not look at the answers may leave
// them out.
bool ReachesHost(ProgressCallback progress, void* context);


}  // namespace tvx
