// Result codes returned by every exported function.
#pragma once

#include <cstdint>

namespace tvx {

using ResultCode = std::int32_t;

constexpr ResultCode kOk = 0;
// As signed values the failure codes are negative and count up from here: 0xFFFF0000 is -65536,
// and ScanFailed, 0xFFFF0010, is -65520.
constexpr ResultCode Failed = static_cast<ResultCode>(0xFFFF0000u);
// Also the answer of a kernel table entry that no kernel has replaced.
constexpr ResultCode PixelFormatUnsupported = static_cast<ResultCode>(0xFFFF0001u);
constexpr ResultCode InvalidArgument = static_cast<ResultCode>(0xFFFF0002u);
constexpr ResultCode OutOfMemory = static_cast<ResultCode>(0xFFFF0003u);
constexpr ResultCode FileFormatUnsupported = static_cast<ResultCode>(0xFFFF0004u);
constexpr ResultCode FileError = static_cast<ResultCode>(0xFFFF0005u);
constexpr ResultCode DrawFailed = static_cast<ResultCode>(0xFFFF0006u);
constexpr ResultCode SaveRefused = static_cast<ResultCode>(0xFFFF0007u);
constexpr ResultCode EncodeFailed = static_cast<ResultCode>(0xFFFF0008u);
constexpr ResultCode FileExists = static_cast<ResultCode>(0xFFFF0009u);
constexpr ResultCode FileOpenFailed = static_cast<ResultCode>(0xFFFF000Au);
// The crop kernels return this when a progress call answers 0.
constexpr ResultCode Cancelled = static_cast<ResultCode>(0xFFFF000Bu);
constexpr ResultCode FieldNotFound = static_cast<ResultCode>(0xFFFF000Cu);
constexpr ResultCode Busy = static_cast<ResultCode>(0xFFFF000Du);
constexpr ResultCode PageInUse = static_cast<ResultCode>(0xFFFF000Eu);
constexpr ResultCode ScannerUnavailable = static_cast<ResultCode>(0xFFFF000Fu);
constexpr ResultCode ScanFailed = static_cast<ResultCode>(0xFFFF0010u);

// Failure test of the library's own codes (a handle may look negative).
constexpr bool IsFailure(ResultCode r) {
    // Tests the upper 16 bits, not the sign: 0x80001234 is negative yet does not count as a
    // failure, while the codes from Failed to ScanFailed all match. kOk has an upper half of 0.
    return (static_cast<std::uint32_t>(r) & 0xFFFF0000u) == 0xFFFF0000u;
}

}  // namespace tvx
