/*
 * Maps weighted stages onto one scale of up to 1000000000 units and reports positions on it to the
 * host callback. Start fixes the scale and must come first; kernels then report through
 * StageCallback, or the caller moves on with Advance, and Finish closes the operation. lastResult
 * carries the latest answer between them.
 */
#include "frame/progress_meter.h"

namespace tvx {

namespace {
constexpr std::uint32_t kTotalUnits = 1000000000u;

std::uint32_t SumWeights(const std::uint32_t* weights, std::uint32_t count) {
    if (!weights) return count;
    std::uint32_t sum = 0;
    for (std::uint32_t i = 0; i < count; ++i) sum += weights[i];
    return sum;
}
}  // namespace

ProgressMeter::~ProgressMeter() {
    if (active) Finish(true);
}

std::int32_t ProgressMeter::Start(const std::uint32_t* stageWeights, std::uint32_t count) {
    lastResult = 1;
    totalWeight = SumWeights(stageWeights, count);
    // With no stages at all nothing can be reported; the unit count stays 0
    // rather than dividing by zero.
    unitsPerWeight = totalWeight ? kTotalUnits / totalWeight : 0;
    position = 0;
    // The announced total is the rounded one, so the last stage ends exactly on it: 3 equal stages
    // give 333333333 each and 999999999 in all.
    if (callback) lastResult = callback(1, unitsPerWeight * totalWeight, user);
    // Only the pointer is kept, so the caller's array must outlive the operation.
    weights = stageWeights;
    stageIndex = 0;
    active = 1;
    return lastResult;
}

std::int32_t ProgressMeter::Advance(std::uint32_t stagesDone) {
    std::uint32_t target = unitsPerWeight * SumWeights(weights, stagesDone);
    // A stage already closed by phase 3 has moved position to target, so no second report goes
    // out.
    if (callback && position < target) {
        position = target;
        lastResult = callback(2, target, user);
    }
    return lastResult;
}

std::int32_t ProgressMeter::Finish(bool success) {
    if (callback) lastResult = callback(success ? 3 : 4, position, user);
    active = 0;
    return lastResult;
}

std::int32_t TVX_STDCALL StageCallback(std::int32_t phase, std::uint32_t value, void* context) {
    auto* m = static_cast<ProgressMeter*>(context);
    if (!m->callback || m->totalWeight == 0 || m->lastResult == 0) return m->lastResult;
    std::uint32_t reported;
    switch (phase) {
    case 1:
        m->stageSpan = m->weights ? m->weights[m->stageIndex] * m->unitsPerWeight : m->unitsPerWeight;
        m->stageSteps = value;
        reported = 0;
        break;
    case 2: {
        // The product needs 64 bits: 25 of 100 steps in a span of 500000000 gives 12500000000,
        // then 125000000.
        std::uint64_t scaled = static_cast<std::uint64_t>(value) * m->stageSpan;
        if (m->stageSteps > 1) scaled /= m->stageSteps;
        reported = m->position + static_cast<std::uint32_t>(scaled);
        break;
    }
    case 3:
        m->position += m->stageSpan;
        m->stageIndex += 1;
        reported = m->position;
        break;
    // A nested meter's failed Finish sends phase 4 here; the stored 0 then turns away later stage
    // reports.
    default:
        m->lastResult = 0;
        return 0;
    }
    m->lastResult = m->callback(2, reported, m->user);
    return m->lastResult;
}

bool ReachesHost(ProgressCallback progress, void* context) {
    // Nested meters are a few levels deep; the bound only guards against a
    // meter that reports into itself.
    for (int depth = 0; depth < 64; ++depth) {
        if (progress != &StageCallback || !context) return true;
        const auto* m = static_cast<const ProgressMeter*>(context);
        if (!m->callback || m->totalWeight == 0 || m->lastResult == 0) return false;
        progress = m->callback;
        context = m->user;
    }
    return true;
}

}  // namespace tvx
