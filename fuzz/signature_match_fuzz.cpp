// Matches fuzzed signatures against fuzzed data. Input: one byte choosing
// the pattern's share of the rest, one byte choosing the span (255: up to the
// first zero byte), then the pattern bytes, then the data bytes. Pattern and
// data each get a block of exactly their size, so that any read past either
// end is caught; results must stay within the matcher's contract.
//
// fuzz-runs: 1600000
// fuzz-replay: none
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "formats/registry/detect_format.h"
#include "formats/registry/signature_match.h"

using namespace tvx;

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

// Whether the last byte is a "*" or a backslash that no backslash or "~"
// before it takes as its operand.
bool EndsWithBareStarOrBackslash(const std::uint8_t* pattern, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        const bool last = i + 1 == length;
        if (pattern[i] == '\\' || pattern[i] == '~') {
            if (last) return pattern[i] == '\\';
            ++i;
        } else if (last) {
            return pattern[i] == '*';
        }
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
    if (size < 2) return 0;
    const std::size_t rest = size - 2;
    const std::size_t patternLength = rest ? (input[0] * rest) / 255 : 0;
    const std::size_t dataLength = rest - patternLength;
    std::unique_ptr<std::uint8_t[]> pattern(new std::uint8_t[patternLength ? patternLength : 1]);
    std::unique_ptr<std::uint8_t[]> data(new std::uint8_t[dataLength ? dataLength : 1]);
    if (patternLength) std::memcpy(pattern.get(), input + 2, patternLength);
    if (dataLength) std::memcpy(data.get(), input + 2 + patternLength, dataLength);

    FormatInfo format{};
    format.signatureSpan = input[1] == 255 ? -1 : input[1];
    const std::int32_t dataSize = static_cast<std::int32_t>(dataLength);
    const std::int32_t span = SignatureSpanOf(format, data.get(), dataSize);
    Check(span >= 0 && (format.signatureSpan >= 0 || span <= dataSize));

    Signature signature(pattern.get(), static_cast<std::int32_t>(patternLength));
    if (!signature.Usable()) {
        Check(!signature.Accepts(data.get(), dataSize, span));
        return 0;
    }
    Check(patternLength > 0 && !EndsWithBareStarOrBackslash(pattern.get(), patternLength));
    const SignatureMatch match = signature.Match(data.get(), dataSize, span);
    Check(match.result >= kSignatureMatched && match.result <= kSignatureDataEndedOptional);
    Check(match.position >= 0 && match.position <= (span < dataSize ? span : dataSize));
    const bool accepted = signature.Accepts(data.get(), dataSize, span);
    if (match.result == kSignatureMismatch) Check(!accepted);
    if (match.result == kSignatureOpenStar) Check(accepted);
    if (match.result != kSignatureMismatch && match.result != kSignatureOpenStar)
        Check(accepted == (match.position >= span));
    return 0;
}
