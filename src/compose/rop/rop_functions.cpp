// The single-pixel functions of all 256 codes, one instance of the
// truth-table expression per code.
#include <utility>

#include "compose/rop/rop_expression.h"
#include "compose/rop/rop_kernels.h"

namespace tvx {

namespace {

template <unsigned Code>
std::uint32_t RopWord(std::uint32_t destination, std::uint32_t pattern, std::uint32_t source) {
    return rop::Apply<Code, rop::WordLanes>(destination, pattern, source);
}

template <unsigned... Codes>
constexpr RopFunctionTable MakeFunctionTable(std::integer_sequence<unsigned, Codes...>) {
    return RopFunctionTable{{&RopWord<Codes>...}};
}

}  // namespace

constexpr RopFunctionTable RopFunctions = MakeFunctionTable(std::make_integer_sequence<unsigned, 256>{});

}  // namespace tvx
