// ApplyChannelTables: the one application step of every tone filter. The
// row lookup is chosen once per call: AVX-512 permutes where the processor
// has them and rows hold at least one 64-pixel step, otherwise word tables
// when the rows are long enough to repay building them (12 KiB), otherwise
// a byte at a time. All three give the same bytes.
#include "filters/tone/tone_kernels.h"

namespace tvx {

namespace {

bool gUseAvx512 = false;

enum class Lookup { Bytes, Words, Avx512 };

Lookup ChooseLookup(const ColourRows& rows) {
    if (gUseAvx512 && rows.width >= 64) return Lookup::Avx512;
    const std::uint64_t triples = static_cast<std::uint64_t>(rows.width) * static_cast<std::uint64_t>(rows.height);
    if (rows.width >= 16 && triples >= 4096) return Lookup::Words;
    return Lookup::Bytes;
}

}  // namespace

void UseAvx512Lookup(bool use) { gUseAvx512 = use; }

ResultCode ApplyChannelTables(const ColourRows& rows, const ChannelTables& tables, ProgressFunction progress,
                              void* context) {
    const std::uint32_t height = static_cast<std::uint32_t>(rows.height);
    if (!progress(1, height, context)) return Cancelled;
    DumpChannelTables(tables);

    const Lookup lookup = ChooseLookup(rows);
    WordTables words;
    if (lookup == Lookup::Words) BuildWordTables(tables, words);
    const std::size_t pitch = 3 * static_cast<std::size_t>(rows.width) + static_cast<std::size_t>(rows.skip);
    std::uint8_t* row = rows.data;
    for (std::uint32_t y = 0; y < height; ++y, row += pitch) {
        switch (lookup) {
        case Lookup::Avx512: LookupTriplesAvx512(row, rows.width, tables); break;
        case Lookup::Words: LookupTriplesWords(row, rows.width, words, tables); break;
        case Lookup::Bytes: LookupTriplesBytes(row, rows.width, tables); break;
        }
        if (!progress(2, y + 1, context)) return Cancelled;
    }
    progress(3, height, context);
    return kOk;
}

}  // namespace tvx
