// Format signatures: the pattern language of FormatInfo::signature, checked
// once and matched against the first bytes of a file or memory block.
//
//   byte     that byte, both sides upper-cased by the ANSI code page
//   ?        any byte            #  a digit 0-9
//   @ A a    a letter / upper-case letter / lower-case letter (ANSI)
//   ~c       any byte but c      \c c as an ordinary byte
//   *e       e zero or more times, greedy, never given back
//   *ne      e exactly n times   *+e like *e    *n+e at least n - 1 times
//   [...]    optional group      {...} required group
//   ,        alternatives: the first that matches wins
#pragma once

#include <cstdint>

namespace tvx {

// Results of matching a sequence, a group or a whole signature.
enum SignatureResult : std::int32_t {
    kSignatureMatched = 0,         // matched to its end
    kSignatureDataEndedInside = 1, // the data ran out while a required part remained
    kSignatureDataEndedBefore = 2, // the data ran out before anything of the sequence matched
    kSignatureMismatch = 3,
    kSignatureOpenStar = 4,        // a "*" reached the end of its range without an element
    kSignatureDataEndedOptional = 5, // the data ran out and only optional parts remained
};

// Groups and repetitions nest at most this deep; deeper signatures are refused.
constexpr std::int32_t kMaxSignatureNesting = 32;
// Work allowed to one match (elements tried); a match that needs more gives up
// with a mismatch, so a hostile pattern cannot stall detection.
constexpr std::int32_t kSignatureWorkLimit = 1 << 22;

struct SignatureMatch {
    std::int32_t result;
    std::int32_t position;  // data position where matching stopped
};

class Signature {
public:
    // Checks the pattern and prepares it for matching. It is refused when it
    // is empty, its last byte is an unescaped backslash or "*", its brackets
    // do not balance or interleave ("[{]}"), or it nests too deep. The
    // pattern must outlive the Signature.
    Signature(const std::uint8_t* pattern, std::int32_t length);
    ~Signature();
    Signature(const Signature&) = delete;
    Signature& operator=(const Signature&) = delete;

    bool Usable() const { return usable_; }

    // Matches against data[0 .. min(span, dataSize)); never reads beyond that.
    SignatureMatch Match(const std::uint8_t* data, std::int32_t dataSize, std::int32_t span) const;
    // The acceptance rule of detection: the match must account for all `span`
    // bytes (a result of 5 counts as 0), unless it ended with 4; a mismatch
    // never accepts. Data shorter than the span is accepted only with 4.
    bool Accepts(const std::uint8_t* data, std::int32_t dataSize, std::int32_t span) const;

private:
    friend class SignatureMatcher;
    const std::uint8_t* pattern_;
    std::int32_t length_;
    // For each "[" or "{", the index of its closing bracket; for each start of
    // an alternative, the index of the "," or bracket ending it (or length).
    std::int32_t* closeOf_ = nullptr;
    std::int32_t* alternativeEnd_ = nullptr;
    bool usable_ = false;
};

}  // namespace tvx
