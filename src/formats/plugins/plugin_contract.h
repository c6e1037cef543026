// The format plug-in contract inside the library: the records and function
// types of the public plug-in header under the library's names, the plug-in
// result family and how a plug-in failure becomes one of the library's codes.
#pragma once

#include <cstdint>

#include "frame/calling_convention.h"
#include "frame/result_codes.h"
#include "tvx_plugin.h"

namespace tvx {

using FormatInfo = TVX_FormatInfo;
using PageInfo = TVX_PageInfo;
using StreamFunctions = TVX_StreamFunctions;
using FormatInterface = TVX_FormatInterface;
using HostFunctions = TVX_HostFunctions;

// Plug-in results: a failure has a top byte of all ones.
constexpr std::int32_t FmtFailed = static_cast<std::int32_t>(0xFF000000u);
constexpr std::int32_t FmtBadFormat = static_cast<std::int32_t>(0xFF000001u);
constexpr std::int32_t FmtBadPage = static_cast<std::int32_t>(0xFF000002u);
constexpr std::int32_t FmtBadInterface = static_cast<std::int32_t>(0xFF000004u);
constexpr std::int32_t FmtNotSupported = static_cast<std::int32_t>(0xFF000005u);
constexpr std::int32_t FmtBadData = static_cast<std::int32_t>(0xFF000006u);

constexpr bool IsPluginFailure(std::int32_t result) {
    return (static_cast<std::uint32_t>(result) & 0xFF000000u) == 0xFF000000u;
}

// A plug-in's answer as the result of a library operation: a non-negative or
// other non-failing answer passes unchanged, any plug-in failure becomes the
// operation's code (FileError when reading, detecting, deleting or moving
// pages; SaveRefused for the save check; EncodeFailed for encoding).
constexpr ResultCode FromPluginResult(std::int32_t result, ResultCode failure) {
    return IsPluginFailure(result) ? failure : result;
}

// Capability bits of FormatInfo::flags.
constexpr std::uint32_t kCanOpen = TVX_FMT_CAN_OPEN;
constexpr std::uint32_t kCanSave = TVX_FMT_CAN_SAVE;
constexpr std::uint32_t kDecodesAllPages = TVX_FMT_DECODES_ALL_PAGES;
constexpr std::uint32_t kUniformPages = TVX_FMT_UNIFORM_PAGES;
constexpr std::uint32_t kEditsPages = TVX_FMT_EDITS_PAGES;

// Page-fixing flags returned by decoding and by the save check.
constexpr std::uint32_t kChannelOrderMask = TVX_FIX_CHANNEL_ORDER_MASK;
constexpr std::uint32_t kFlipRows = TVX_FIX_FLIP_ROWS;
constexpr std::uint32_t kMirrorRows = TVX_FIX_MIRROR_ROWS;

// Plug-in access modes of fmt_CreateInterface.
constexpr std::int32_t kModeWrite = 0;
constexpr std::int32_t kModeRead = 1;

// Stream seek origins.
constexpr std::int32_t kSeekStart = 0;
constexpr std::int32_t kSeekCurrent = 1;
constexpr std::int32_t kSeekEnd = 2;

}  // namespace tvx
