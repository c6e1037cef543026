// The dump of the channel tables to the system debug output, written on
// every application so that a developer watching the output sees the exact
// curve each call used.
#include "filters/tone/tone_kernels.h"
#include "platform/platform.h"

namespace tvx {

namespace {

const char kHexDigits[] = "0123456789abcdef";

void PutHex(char* at, std::uint8_t value) {
    at[0] = kHexDigits[value >> 4];
    at[1] = kHexDigits[value & 15];
}

}  // namespace

void FormatToneDumpLine(std::int32_t i, const ChannelTables& tables, char (&line)[14]) {
    const auto index = static_cast<std::uint8_t>(i);
    PutHex(line, index);
    line[2] = ':';
    line[3] = ' ';
    PutHex(line + 4, tables.red[index]);
    line[6] = ' ';
    PutHex(line + 7, tables.green[index]);
    line[9] = ' ';
    PutHex(line + 10, tables.blue[index]);
    line[12] = '\n';
    line[13] = '\0';
}

void DumpChannelTables(const ChannelTables& tables) {
    if (!platform::DebugOutputEnabled()) return;
    platform::WriteDebugOutput(kToneDumpHeading);
    char line[14];
    for (std::int32_t i = 0; i < 256; ++i) {
        FormatToneDumpLine(i, tables, line);
        platform::WriteDebugOutput(line);
    }
}

}  // namespace tvx
