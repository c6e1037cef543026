// Fixed arrays of kernel functions, one per pixel operation, indexed by pixel
// format (and a mode or direction where the operation has one). Every entry
// first holds UnsupportedKernel; the supported entries are then overwritten
// once while the library loads, and no table changes afterwards.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/result_codes.h"

namespace tvx {

template <typename Signature, std::size_t N>
struct KernelTable;

template <typename... Args, std::size_t N>
struct KernelTable<ResultCode(Args...), N> {
    using Kernel = ResultCode (*)(Args...);

    // Takes no notice of its arguments: the operation has no kernel for the
    // page's format.
    static ResultCode UnsupportedKernel(Args...) { return PixelFormatUnsupported; }

    void Reset() {
        for (auto& entry : entries) entry = &UnsupportedKernel;
    }
    Kernel operator[](std::size_t index) const { return entries[index]; }
    bool Supports(std::size_t index) const { return entries[index] != &UnsupportedKernel; }
    static constexpr std::size_t size() { return N; }

    Kernel entries[N] = {};
};

// Fills every table: called once while the library object is built.
void FillKernelTables();

}  // namespace tvx
