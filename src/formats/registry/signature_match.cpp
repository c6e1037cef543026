/*
 * Prepares and matches a small pattern language for file signatures. The constructor checks the
 * pattern once and records where groups and alternatives end, so that matching can jump over them
 * without parsing again. Match then runs a recursive matcher in which Choice tries alternatives,
 * Sequence walks elements and Repeat handles stars, all advancing one shared data position.
 * Accepts turns the detailed result into yes or no by also asking how much of the span was
 * covered. A nesting limit bounds the recursion and a work limit bounds the time.
 */
#include "formats/registry/signature_match.h"

#include "frame/allocator.h"
#include "platform/platform.h"

namespace tvx {

namespace {

bool IsDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }
bool IsOpener(std::uint8_t c) { return c == '[' || c == '{'; }
bool IsCloser(std::uint8_t c) { return c == ']' || c == '}'; }
// The byte after either of these is plain data, even if it is a bracket, comma or star.
bool TakesOperand(std::uint8_t c) { return c == '\\' || c == '~'; }

bool SameLetter(std::uint8_t a, std::uint8_t b) {
    return a == b || platform::UpperAnsiChar(a) == platform::UpperAnsiChar(b);
}

}  // namespace

// The signature becomes usable only on the last line, so each early return leaves one that Match
// and Accepts refuse. For "A[B,C]D" the tables hold closeOf_[1] = 5, and alternativeEnd_[0] = 7,
// [2] = 3 and [4] = 5.
Signature::Signature(const std::uint8_t* pattern, std::int32_t length) : pattern_(pattern), length_(length) {
    if (!pattern || length <= 0) return;
    // The extra entry serves an empty alternative at the very end: in "AB," the last one starts at
    // index 3, which is the length.
    const std::size_t entries = static_cast<std::size_t>(length) + 1;
    closeOf_ = static_cast<std::int32_t*>(MemAlloc(entries * sizeof(std::int32_t)));
    alternativeEnd_ = static_cast<std::int32_t*>(MemAlloc(entries * sizeof(std::int32_t)));
    if (!closeOf_ || !alternativeEnd_) return;

    struct Open {
        std::int32_t index;
        std::int32_t stars;             // repetition markers directly before the group
        std::int32_t alternativeStart;  // start of the group's current alternative
    } stack[kMaxSignatureNesting];
    std::int32_t depth = 0;
    // Each star and each group costs the matcher a level of recursion, so they are limited
    // together.
    std::int32_t nesting = 0;  // groups open plus the stars before them
    std::int32_t stars = 0;    // repetition markers waiting for their element
    std::int32_t topStart = 0;
    auto currentStart = [&]() -> std::int32_t& { return depth ? stack[depth - 1].alternativeStart : topStart; };

    for (std::int32_t i = 0; i < length; ++i) {
        const std::uint8_t c = pattern[i];
        if (TakesOperand(c)) {
            if (i + 1 == length && c == '\\') return;  // a backslash escaping nothing
            // Stepping over the operand here keeps an escaped bracket or comma from being taken as
            // syntax.
            ++i;
            stars = 0;
        } else if (c == '*') {
            // This catches a bare star at the end. A counted one such as "*3" passes and is
            // reported by the matcher as an open star.
            if (i + 1 == length) return;  // a repetition of nothing
            if (nesting + ++stars > kMaxSignatureNesting) return;
            while (i + 1 < length && IsDigit(pattern[i + 1])) ++i;
            if (i + 1 < length && pattern[i + 1] == '+') ++i;
        } else if (IsOpener(c)) {
            if (depth == kMaxSignatureNesting || nesting + stars + 1 > kMaxSignatureNesting) return;
            // The group takes over the stars waiting before it, and their levels stay counted
            // until its closer gives them back.
            stack[depth++] = Open{i, stars, i + 1};
            nesting += stars + 1;
            stars = 0;
        } else if (IsCloser(c)) {
            if (depth == 0) return;
            const Open& open = stack[depth - 1];
            if ((c == ']') != (pattern[open.index] == '[')) return;  // interleaved groups
            // A closer ends two things, the group and its last alternative.
            alternativeEnd_[open.alternativeStart] = i;
            closeOf_[open.index] = i;
            nesting -= open.stars + 1;
            --depth;
            stars = 0;
        } else if (c == ',') {
            alternativeEnd_[currentStart()] = i;
            currentStart() = i + 1;
            stars = 0;
        } else {
            stars = 0;
        }
    }
    // A group still open has no closing index, and the matcher would jump through an unset entry.
    if (depth != 0) return;
    alternativeEnd_[topStart] = length;
    usable_ = true;
}

Signature::~Signature() {
    MemFree(closeOf_);
    MemFree(alternativeEnd_);
}

// One match of a prepared signature against data that ends at `end`.
class SignatureMatcher {
public:
    // The matcher borrows the signature's tables and the data, so both must outlive it.
    SignatureMatcher(const Signature& signature, const std::uint8_t* data, std::int32_t end)
        : p_(signature.pattern_), closeOf_(signature.closeOf_), alternativeEnd_(signature.alternativeEnd_),
          data_(data), end_(end) {}

    SignatureMatch Run(std::int32_t length) {
        std::int32_t position = 0;
        std::int32_t result = Choice(0, length, position);
        // Results obtained after the work ran out are incomplete, so the whole match counts as a
        // mismatch.
        if (exhausted_) result = kSignatureMismatch;
        return SignatureMatch{result, position};
    }

private:
    // Charged once per element step in Sequence. Nested repetitions can multiply the steps, and
    // once the budget is gone the flag stays set so that the callers unwind.
    bool Spend() {
        if (work_ == 0) exhausted_ = true;
        if (exhausted_) return false;
        --work_;
        return true;
    }

    // The index after the element starting at i, never beyond stop.
    std::int32_t SkipElement(std::int32_t i, std::int32_t stop) const {
        // In "*2[AB]C" the element starting at 0 ends at 6: the marker is skipped, then the group
        // up to its closer at 5.
        while (i < stop) {
            const std::uint8_t c = p_[i];
            if (c == '*') {  // a nested repetition: skip its marker, then its element
                ++i;
                while (i < stop && IsDigit(p_[i])) ++i;
                if (i < stop && p_[i] == '+') ++i;
                continue;
            }
            if (TakesOperand(c)) return i + 2 < stop ? i + 2 : stop;
            if (IsOpener(c)) return closeOf_[i] + 1;
            return i + 1;
        }
        return stop;
    }

    // At the end of the data: whether everything from i to stop is optional,
    // that is optional groups and repetitions without a number.
    bool OnlyOptionalLeft(std::int32_t i, std::int32_t stop) const {
        while (i < stop) {
            const std::uint8_t c = p_[i];
            if (c == '[') {
                i = closeOf_[i] + 1;
            } else if (c == '*') {
                std::int32_t j = i + 1;
                // Any number, even 0, makes the repetition count as required here.
                if (j < stop && IsDigit(p_[j])) return false;
                if (j < stop && p_[j] == '+') ++j;
                i = SkipElement(j, stop);
            } else {
                return false;
            }
        }
        return true;
    }

    // Without a '+', a number asks for exactly that many matches. Otherwise the loop is greedy and
    // gives nothing back: "*AA" over "AAA" uses all the data on the star and then ends inside the
    // pattern.
    std::int32_t Repeat(std::int32_t element, std::int32_t elementEnd, bool counted, std::uint32_t times,
                        bool open, std::int32_t& position) {
        if (counted && !open) {
            for (std::uint32_t k = 0; k < times; ++k) {
                const std::int32_t before = position;
                const std::int32_t r = Sequence(element, elementEnd, position);
                if (exhausted_) return kSignatureMismatch;
                if (r == kSignatureMatched || r == kSignatureDataEndedOptional) {
                    if (position == before) break;  // every further repetition matches the same nothing
                    continue;
                }
                // A required repetition found no data at all, which for the enclosing pattern
                // means the data stopped partway.
                return r == kSignatureDataEndedBefore ? kSignatureDataEndedInside : r;
            }
            return kSignatureMatched;
        }
        std::uint32_t attempts = 0;
        bool endless = false;
        for (;;) {
            const std::int32_t before = position;
            const std::int32_t r = Sequence(element, elementEnd, position);
            if (exhausted_) return kSignatureMismatch;
            if (attempts != UINT32_MAX) ++attempts;
            if (r == kSignatureMatched || r == kSignatureDataEndedOptional) {
                if (position == before) {  // no progress: it would match forever
                    endless = true;
                    break;
                }
                continue;
            }
            if (r == kSignatureDataEndedBefore || r == kSignatureMismatch) {
                // A failed attempt may have consumed bytes. With "**2A" over "AAAB" the second
                // attempt takes the third A before failing, and the position returns to 2.
                position = before;
                break;
            }
            // Data that ends inside an element, or an open star, must reach the caller; treating
            // it as the end of the repetition would lose that information.
            return r;
        }
        // "*n+": the attempts, the failing last one included, must reach n.
        if (counted && open && !endless && attempts < times) return kSignatureMismatch;
        return kSignatureMatched;
    }

    // For "AB[C]", the data "AB" ends with only optional parts left, "A" ends inside, and empty
    // data ends before. Reaching stop is a match whether or not data remains.
    std::int32_t Sequence(std::int32_t i, std::int32_t stop, std::int32_t& position) {
        const std::int32_t start = position;
        while (i < stop) {
            if (!Spend()) return kSignatureMismatch;
            if (position >= end_) {
                if (position == start) return kSignatureDataEndedBefore;
                return OnlyOptionalLeft(i, stop) ? kSignatureDataEndedOptional : kSignatureDataEndedInside;
            }
            const std::uint8_t c = p_[i];
            const std::uint8_t byte = data_[position];
            switch (c) {
            case '*': {
                std::int32_t j = i + 1;
                std::uint32_t times = 0;
                bool counted = false;
                for (; j < stop && IsDigit(p_[j]); ++j) {
                    counted = true;
                    const std::uint32_t digit = p_[j] - '0';
                    // Saturates instead of wrapping: 4294967295 is kept as it is, and 4294967296
                    // also becomes 4294967295. Since digits after a star belong to the count, a
                    // digit to be repeated needs a backslash, as in "*2\5".
                    times = times > (UINT32_MAX - digit) / 10 ? UINT32_MAX : times * 10 + digit;
                }
                bool open = false;
                if (j < stop && p_[j] == '+') {
                    open = true;
                    ++j;
                }
                // The marker has no element before the end of its alternative, so the pattern says
                // nothing about the bytes that follow.
                if (j >= stop) return kSignatureOpenStar;
                const std::int32_t elementEnd = SkipElement(j, stop);
                const std::int32_t r = Repeat(j, elementEnd, counted, times, open, position);
                if (r != kSignatureMatched) return r;
                i = elementEnd;
                break;
            }
            case '[': {
                const std::int32_t close = closeOf_[i];
                const std::int32_t r = Choice(i + 1, close, position);
                if (exhausted_) return kSignatureMismatch;
                // On a plain mismatch Choice has put the position back, so matching goes on after
                // the optional group. Data that ran out partway through the group is passed up
                // instead.
                if (r == kSignatureDataEndedInside || r == kSignatureOpenStar) return r;
                i = close + 1;
                break;
            }
            case '{': {
                const std::int32_t close = closeOf_[i];
                const std::int32_t r = Choice(i + 1, close, position);
                if (exhausted_) return kSignatureMismatch;
                // Unlike an optional group, one in braces must match, so a mismatch ends the
                // sequence.
                if (r != kSignatureMatched && r != kSignatureDataEndedOptional) return r;
                i = close + 1;
                break;
            }
            case '?':
                ++position;
                ++i;
                break;
            case '#':
                if (!IsDigit(byte)) return kSignatureMismatch;
                ++position;
                ++i;
                break;
            case '@':
            case 'A':
            case 'a': {
                const bool ok = c == '@' ? platform::IsAnsiLetter(byte)
                                         : c == 'A' ? platform::IsAnsiUpperCase(byte) : platform::IsAnsiLowerCase(byte);
                if (!ok) return kSignatureMismatch;
                ++position;
                ++i;
                break;
            }
            case '~':
                // The comparison is exact, so "~a" rejects 'a' but lets 'A' through.
                if (i + 1 >= stop || byte == p_[i + 1]) return kSignatureMismatch;
                ++position;
                i += 2;
                break;
            case '\\':
                // Escaping turns a class into a letter but still ignores case: "\A" matches 'a'
                // and 'A', while a bare A takes any upper-case letter.
                if (i + 1 >= stop || !SameLetter(byte, p_[i + 1])) return kSignatureMismatch;
                ++position;
                i += 2;
                break;
            default:
                if (!SameLetter(byte, c)) return kSignatureMismatch;
                ++position;
                ++i;
                break;
            }
        }
        return kSignatureMatched;
    }

    // The alternatives of [begin, stop), each tried from the same position.
    std::int32_t Choice(std::int32_t begin, std::int32_t stop, std::int32_t& position) {
        const std::int32_t start = position;
        bool remembered = false;
        std::int32_t rememberedPosition = start;
        std::int32_t last = kSignatureMismatch;
        for (std::int32_t a = begin;;) {
            // The lookup is valid only at a recorded start, which holds for 0, for the index after
            // an opener and for the index after a comma.
            const std::int32_t alternativeEnd = alternativeEnd_[a];
            position = start;
            const std::int32_t r = Sequence(a, alternativeEnd, position);
            if (exhausted_) {
                position = start;
                return kSignatureMismatch;
            }
            if (r == kSignatureOpenStar) return r;
            if (r == kSignatureMatched || r == kSignatureDataEndedOptional) {
                // The first matching alternative wins unless an earlier one got further before the
                // data ran out. With "ABCD,A" over "AB" the first stops at 2 and the second
                // matches up to 1, so the result is data ended inside, at 2.
                if (remembered && rememberedPosition > position) {
                    position = rememberedPosition;
                    return kSignatureDataEndedInside;
                }
                return r;
            }
            if (r == kSignatureDataEndedInside && !remembered) {
                remembered = true;
                rememberedPosition = position;
            }
            last = r;
            if (alternativeEnd >= stop) break;
            // Steps over the comma to the next alternative.
            a = alternativeEnd + 1;
        }
        if (remembered) {
            position = rememberedPosition;
            return kSignatureDataEndedInside;
        }
        // Undoes whatever the last alternative consumed, which optional groups and repetitions
        // rely on.
        position = start;
        return last;
    }

    const std::uint8_t* p_;
    const std::int32_t* closeOf_;
    const std::int32_t* alternativeEnd_;
    const std::uint8_t* data_;
    std::int32_t end_;
    std::int32_t work_ = kSignatureWorkLimit;
    bool exhausted_ = false;
};

SignatureMatch Signature::Match(const std::uint8_t* data, std::int32_t dataSize, std::int32_t span) const {
    if (!usable_) return SignatureMatch{kSignatureMismatch, 0};
    std::int32_t end = span < dataSize ? span : dataSize;
    // Null data is matched as empty data.
    if (end < 0 || !data) end = 0;
    SignatureMatcher matcher(*this, data, end);
    return matcher.Run(length_);
}

bool Signature::Accepts(const std::uint8_t* data, std::int32_t dataSize, std::int32_t span) const {
    if (!usable_) return false;
    SignatureMatch match = Match(data, dataSize, span);
    if (match.result != kSignatureMismatch && match.result != kSignatureOpenStar && match.position < span)
        return false;
    return match.result != kSignatureMismatch;
}

}  // namespace tvx
