#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "formats/registry/signature_match.h"

using namespace tvx;

namespace {

// Pattern and data each live in a block of exactly their size, so that a read
// past either end is caught.
struct Case {
    const char* pattern;
    std::string data;
    std::int32_t span;
    std::int32_t result;
    std::int32_t position;
    bool accepted;
};

SignatureMatch MatchOf(const std::string& pattern, const std::string& data, std::int32_t span, bool* accepted) {
    std::vector<std::uint8_t> p(pattern.begin(), pattern.end());
    std::vector<std::uint8_t> d(data.begin(), data.end());
    Signature signature(p.data(), static_cast<std::int32_t>(p.size()));
    EXPECT_TRUE(signature.Usable()) << pattern;
    const std::uint8_t* bytes = d.empty() ? reinterpret_cast<const std::uint8_t*>("") : d.data();
    *accepted = signature.Accepts(bytes, static_cast<std::int32_t>(d.size()), span);
    return signature.Match(bytes, static_cast<std::int32_t>(d.size()), span);
}

void Check(const Case& c) {
    SCOPED_TRACE(std::string("pattern \"") + c.pattern + "\" data \"" + c.data + "\" span " + std::to_string(c.span));
    bool accepted = false;
    SignatureMatch match = MatchOf(c.pattern, c.data, c.span, &accepted);
    EXPECT_EQ(c.result, match.result);
    EXPECT_EQ(c.position, match.position);
    EXPECT_EQ(c.accepted, accepted);
}

bool Usable(const std::string& pattern) {
    std::vector<std::uint8_t> p(pattern.begin(), pattern.end());
    return Signature(p.data(), static_cast<std::int32_t>(p.size())).Usable();
}

}  // namespace

TEST(SignatureMatch, SingleElements) {
    const Case cases[] = {
        {"BM", "BM", 2, 0, 2, true},
        {"BM", "bm", 2, 0, 2, true},  // letter case ignored
        {"BM", "BA", 2, 3, 0, false},  // a mismatch reports the start position
        {"BM", "BMxx", 4, 0, 2, false},  // the span must be accounted for
        {"?#@Aa", "x7qQq", 5, 0, 5, true},
        {"?#@Aa", "x7qqq", 5, 3, 0, false},  // 'A' wants an upper-case letter
        {"#", "a", 1, 3, 0, false},
        {"a", "A", 1, 3, 0, false},   // 'a' is the lower-case class, not a letter
        {"\\a", "A", 1, 0, 1, true},  // escaped: an ordinary letter, case ignored
        {"\\*", "*", 1, 0, 1, true},
        {"\\*", "x", 1, 3, 0, false},
        {"~A", "B", 1, 0, 1, true},
        {"~A", "A", 1, 3, 0, false},
        {"~A", "a", 1, 0, 1, true},  // "~" compares exactly
        {"~", "x", 1, 3, 0, false},  // "~" with nothing after it matches nothing
    };
    for (const Case& c : cases) Check(c);
}

TEST(SignatureMatch, AnsiLettersOfTheWindowsCodePage) {
    const Case cases[] = {
        {"\xC9", "\xE9", 1, 0, 1, true},  // E acute in either case
        {"\xFF", "\x9F", 1, 0, 1, true},  // y diaeresis upper-cases to 0x9F
        {"@", "\xAA", 1, 0, 1, true},
        {"A", "\x8A", 1, 0, 1, true},
        {"a", "\x9A", 1, 0, 1, true},
        {"A", "\xDF", 1, 3, 0, false},  // sharp s is lower case only
        {"@", "\xD7", 1, 3, 0, false},  // the multiplication sign is no letter
        {"\xB5", "M", 1, 3, 0, false},  // micro sign keeps its case
    };
    for (const Case& c : cases) Check(c);
}

TEST(SignatureMatch, Repetitions) {
    const Case cases[] = {
        {"*?", "abc", 3, 0, 3, true},
        {"X*#Y", "X12Y", 4, 0, 4, true},
        {"X*#Y", "XY", 2, 0, 2, true},
        {"*3#", "123", 3, 0, 3, true},
        {"*3#", "12x", 3, 3, 0, false},
        {"*3#", "12", 3, 1, 2, false},  // the data ends inside: 2 counts as 1
        {"*3#", "12", 2, 1, 2, true},
        {"*5#", "12345", 3, 1, 3, true},  // the span ends the data seen
        {"*+#X", "X", 1, 0, 1, true},     // "*+" is "*"
        // "*n+": n - 1 repetitions pass, fewer do not.
        {"*3+#X", "12X", 3, 0, 3, true},
        {"*3+#X", "123X", 4, 0, 4, true},
        {"*3+#X", "1X", 2, 3, 0, false},
        {"*[X]Y", "Y", 1, 0, 1, true},  // an element matching nothing ends the repetition
        {"**#Y", "12Y", 3, 0, 3, true},
        {"*{XY}Z", "XYXYZ", 5, 0, 5, true},
    };
    for (const Case& c : cases) Check(c);
}

TEST(SignatureMatch, GroupsAndAlternatives) {
    const Case cases[] = {
        {"[X]Y", "XY", 2, 0, 2, true},
        {"[X]Y", "Y", 1, 0, 1, true},
        {"{X,Z}Y", "ZY", 2, 0, 2, true},
        {"{X,Z}Y", "QY", 2, 3, 0, false},
        {"BM,GIF", "GIF", 3, 0, 3, true},
        {"X,XYZ", "XY", 2, 0, 1, false},  // the first matching alternative wins
        // An earlier alternative that ran out of data after consuming more
        // outweighs a later complete but shorter one.
        {"XYZ,X", "XY", 2, 1, 2, true},
        {"XYZ,XY", "XY", 2, 0, 2, true},
        {"[XYZ]Q", "XY", 2, 1, 2, true},  // a 1 inside an optional group ends the sequence
    };
    for (const Case& c : cases) Check(c);
}

TEST(SignatureMatch, EndOfDataResults) {
    const Case cases[] = {
        {"XY", "", 0, 2, 0, true},             // nothing of the sequence matched
        {"X{Y}", "X", 1, 1, 1, true},          // a required part remained
        {"XY[Z]", "XY", 2, 5, 2, true},        // only optional parts remained
        {"XY*Z", "XY", 2, 5, 2, true},
        {"XY*2Z", "XY", 2, 1, 2, true},        // a counted repetition is required
        {"XY[Z]", "XY", 3, 5, 2, false},       // data shorter than the span
        {"BM", "B", 2, 1, 1, false},
        {"BM??", "BMxx", 2, 1, 2, true},       // the span ends the signature early
        {"X[*]", "XQ", 2, 4, 1, true},         // a star without element accepts
        {"X*,Y", "XQ", 2, 4, 1, true},
        {"X*5", "XQQ", 3, 4, 1, true},
        {"X[*]", "X", 4, 5, 1, false},         // the end of the data comes before the star
    };
    for (const Case& c : cases) Check(c);
}

TEST(SignatureMatch, BadSignaturesAreRefused) {
    for (const char* bad : {"", "BM*", "BM\\", "*", "[BM", "BM]", "{BM]", "[{]}", "[\\]", "X*5+[Y]*"})
        EXPECT_FALSE(Usable(bad)) << bad;
    for (const char* good : {"BM\\*", "~*", "BM\\\\", "*5", "~", "[]", ",", "{[~]]}", "\\[", "*+X"})
        EXPECT_TRUE(Usable(good)) << good;
    std::string deep(kMaxSignatureNesting, '['), deepEnd(kMaxSignatureNesting, ']');
    EXPECT_TRUE(Usable(deep + "X" + deepEnd));
    EXPECT_FALSE(Usable("[" + deep + "X" + deepEnd + "]"));
    EXPECT_FALSE(Usable(std::string(kMaxSignatureNesting + 1, '*') + "X"));
    EXPECT_FALSE(Usable("*{" + std::string(kMaxSignatureNesting - 1, '[') + "X" +
                        std::string(kMaxSignatureNesting - 1, ']') + "}"));
}

TEST(SignatureMatch, RefusedSignatureNeverAccepts) {
    const std::uint8_t pattern[] = {'B', 'M', '*'};
    const std::uint8_t data[] = {'B', 'M', 'B', 'M'};
    Signature signature(pattern, 3);
    EXPECT_FALSE(signature.Accepts(data, 4, 2));
    EXPECT_EQ(kSignatureMismatch, signature.Match(data, 4, 2).result);
}

TEST(SignatureMatch, ExplicitLengthKeepsZeroBytesAndStopsAtTheLength) {
    const std::uint8_t pattern[] = {'P', 0, 'G', '*'};  // the "*" lies beyond the length
    const std::uint8_t data[] = {'P', 0, 'G'};
    Signature signature(pattern, 3);
    ASSERT_TRUE(signature.Usable());
    EXPECT_TRUE(signature.Accepts(data, 3, 3));
}

// Nested repetitions over alternatives that consume and are undone take time
// polynomial in the data with a degree growing with the nesting; the work
// limit ends such a match with a mismatch instead.
TEST(SignatureMatch, WorkLimitEndsPathologicalMatches) {
    std::string pattern = "*~QZ";
    for (int level = 0; level < 5; ++level) pattern = "*{" + pattern + "Z,~Q}";
    const std::string data = std::string(400, 'x') + "Q";
    bool accepted = true;
    SignatureMatch match = MatchOf(pattern, data, static_cast<std::int32_t>(data.size()), &accepted);
    // Finished, it would end with 0 at the Q; given up, it is a mismatch.
    EXPECT_EQ(kSignatureMismatch, match.result);
    EXPECT_FALSE(accepted);
    // On short data the same pattern finishes: the repetitions take the x's
    // and stop at the Q, which the span then leaves unaccounted for.
    match = MatchOf(pattern, "xxQ", 3, &accepted);
    EXPECT_EQ(kSignatureMatched, match.result);
    EXPECT_EQ(2, match.position);
    EXPECT_FALSE(accepted);
}
