/*
 * Checks the text helpers and the random helpers. The text side covers exact and trimmed
 * comparisons, clamped inclusive substrings, Windows-1252 and UTF-8 conversion with replacement of
 * bad input, number parsing by a digit rule that neither validates nor checks range, and digit
 * grouping whose separators are global settings. The random helpers share one seeded generator.
 * The tests reseed it and replay nextRandom to predict each helper's result, which works because
 * each helper draws exactly once.
 */
#include "content/text.h"

#include <algorithm>
#include <climits>
#include <gtest/gtest.h>
#include <set>
#include <vector>

namespace bramble {
namespace {

TEST(Text, Comparisons) {
    EXPECT_TRUE(equals("Level1", "Level1"));
    EXPECT_FALSE(equals("Level1", "level1"));
    EXPECT_FALSE(equals("Level", "Level1"));

    // The first character of each text is ignored while the rest must match exactly, length and
    // case included.
    EXPECT_TRUE(equalsAfterFirst("#score", "$score"));
    EXPECT_TRUE(equalsAfterFirst("", ""));
    EXPECT_FALSE(equalsAfterFirst("#score", "$scores"));
    EXPECT_FALSE(equalsAfterFirst("#score", "#Score"));

    EXPECT_TRUE(equalsWide(u"\u00E9t\u00E9", u"\u00E9t\u00E9"));
    EXPECT_FALSE(equalsWide(u"a", u"a "));

    // Only spaces are trimmed, at both ends; tabs and inner runs of spaces still count.
    EXPECT_TRUE(equalsTrimmed(u"  yes ", u"yes"));
    EXPECT_TRUE(equalsTrimmed(u"   ", u""));
    EXPECT_TRUE(equalsTrimmed(u" a b ", u"a b"));
    EXPECT_FALSE(equalsTrimmed(u"\tyes", u"yes"));
    EXPECT_FALSE(equalsTrimmed(u"a  b", u"a b"));
}

TEST(Text, JoinsAndSubstrings) {
    EXPECT_EQ(joinWide(u"Content\\", u"Data.gd"), u"Content\\Data.gd");
    EXPECT_EQ(joinWideScratch(u"", u"x"), u"x");
    EXPECT_EQ(joinScratch("Profile_", "1"), "Profile_1");
    EXPECT_EQ(duplicate("abc"), "abc");
    EXPECT_EQ(duplicateWide(u"abc"), u"abc");

    struct Case {
        int first, last;
        std::u16string expected;
    };
    // Bounds are inclusive and clamped to the text: 3..9 on "abcde" gives "de" and -4..0 gives
    // "a", while a reversed range or a start past the end gives empty text.
    for (const Case& c : std::vector<Case>{{0, 2, u"abc"},
                                           {1, 1, u"b"},
                                           {3, 9, u"de"},
                                           {-4, 0, u"a"},
                                           {3, 2, u""},
                                           {7, 9, u""},
                                           {0, -1, u""}}) {
        SCOPED_TRACE(testing::Message() << c.first << ".." << c.last);
        EXPECT_EQ(substringWide(u"abcde", c.first, c.last), c.expected);
    }
    EXPECT_EQ(substringWide(u"", 0, 0), u"");
}

TEST(Text, Windows1252Conversion) {
    // Bytes 0x80 to 0x9F follow the Windows-1252 table rather than Latin-1, so 0x80 becomes the
    // euro sign and 0x9F Y with diaeresis.
    EXPECT_EQ(toWide("caf\xE9 \x80 \x9F"), u"caf\u00E9 \u20AC \u0178");
    EXPECT_EQ(toWideB("\x85"), u"\u2026");
    EXPECT_EQ(toNarrow(u"caf\u00E9 \u20AC \u0178"), "caf\xE9 \x80 \x9F");
    // No Windows-1252 byte for CJK, a lone surrogate or U+0080.
    EXPECT_EQ(toNarrow(u"a\u4E2Db\xD800\u0080"), "a?b??");

    // Every non-zero byte round-trips to a distinct unit, so the conversion is one-to-one over
    // bytes 1 to 255.
    std::string every;
    for (int b = 1; b < 256; ++b) every.push_back(static_cast<char>(b));
    const std::u16string wide = toWide(every);
    EXPECT_EQ(toNarrow(wide), every);
    EXPECT_EQ(std::set<char16_t>(wide.begin(), wide.end()).size(), every.size());
}

TEST(Text, Utf8Conversion) {
    const std::u16string wide = u"Za\u017C\u00F3\u0142\u0107 \U0001F600 \u20AC";
    const std::string utf8 = "Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87 \xF0\x9F\x98\x80 \xE2\x82\xAC";
    EXPECT_EQ(utf16ToUtf8(wide), utf8);
    EXPECT_EQ(utf8ToUtf16(utf8), wide);

    struct Case {
        const char* name;
        std::string bytes;
        std::u16string expected;
    };
    // Bad input becomes U+FFFD: the cut and overlong sequences here give one per byte, while the
    // encoded surrogate and the code point above U+10FFFF give a single one each.
    for (const Case& c : std::vector<Case>{{"stray continuation", "a\x80z", u"a\uFFFDz"},
                                           {"cut sequence", "a\xE2\x82", u"a\uFFFD\uFFFD"},
                                           {"overlong", "\xC0\xAF!", u"\uFFFD\uFFFD!"},
                                           {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD"},
                                           {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD"}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(utf8ToUtf16(c.bytes), c.expected);
    }
    // A lone low surrogate has no UTF-8 form and is written as U+FFFD, EF BF BD.
    EXPECT_EQ(utf16ToUtf8(u"\xDC00x"), "\xEF\xBF\xBDx");
}

TEST(Text, TextToIntFollowsTheDigitRuleWithoutValidation) {
    struct Case {
        const char* text;
        std::int32_t expected;
    };
    // Each character adds its code minus 48 to ten times the total and a leading '-' negates, with
    // no check of digits or range: " 1" gives (32 - 48) * 10 + 1 = -159, and results wrap modulo
    // 2^32, so 2147483648 becomes INT32_MIN and 4294967296 becomes 0.
    for (const Case& c : std::vector<Case>{
             {"12", 12},
             {"-12", -12},
             {"", 0},
             {"-", 0},
             {"007", 7},
             {"1a", 10 + ('a' - '0')},
             {" 1", (' ' - '0') * 10 + 1},
             {"1-2", 100 + 10 * ('-' - '0') + 2},
             {"2147483647", INT32_MAX},
             {"2147483648", INT32_MIN},
             {"4294967296", 0},
             {"-2147483648", INT32_MIN},
         }) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(textToInt(c.text), c.expected);
        // The wide parser must agree with the narrow one on the same text.
        EXPECT_EQ(textToIntWide(toWide(c.text)), c.expected);
    }
    // Wide units beyond 8 bits still count as their code minus 48.
    EXPECT_EQ(textToIntWide(u"\u0100"), 0x100 - 48);
}

TEST(Text, TextToFloat) {
    struct Case {
        const char* text;
        float expected;
    };
    // The sign applies even when the point comes straight after it, and a trailing point with no
    // digits reads as the whole number.
    for (const Case& c : std::vector<Case>{
             {"-0.25", -0.25f},
             {"3", 3.0f},
             {"-3", -3.0f},
             {"12.250", 12.25f},
             {"0.1", 0.1f},
             {"-.5", -0.5f},
             {"2.", 2.0f},
             // A leading point reads the whole text as an integer: ('.' - '0') * 10 + 5.
             {".5", -15.0f},
             {"", 0.0f},
         }) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(textToFloat(c.text), c.expected);
    }
    // Many fraction digits only ever make the divisor larger, never invalid.
    EXPECT_FLOAT_EQ(textToFloat("1.0000000000000000000000000000000000000000001"), 1.0f);
}

TEST(Text, IntToText) {
    EXPECT_EQ(intToText(0), "0");
    EXPECT_EQ(intToText(-45), "-45");
    // INT32_MIN must format even though its magnitude does not fit in int32.
    EXPECT_EQ(intToText(INT32_MIN), "-2147483648");
}

class DigitGrouping : public ::testing::Test {
protected:
    // The separators are global, so the destructor restores '.' for both after each test in this
    // fixture and later tests see the defaults.
    ~DigitGrouping() override { setDigitSeparators('.', u'.'); }
};

TEST_F(DigitGrouping, InsertsTheSeparatorEveryThreeDigits) {
    struct Case {
        const char* text;
        const char* expected;
    };
    // Groups of three are counted from the right, and a leading '-' is not counted as a digit, so
    // "-100" stays whole while "-1000" gets one separator.
    for (const Case& c : std::vector<Case>{{"", ""},
                                           {"999", "999"},
                                           {"1000", "1.000"},
                                           {"123456", "123.456"},
                                           {"1234567", "1.234.567"},
                                           {"-100", "-100"},
                                           {"-1000", "-1.000"},
                                           {"-123456", "-123.456"}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(groupDigits(c.text), c.expected);
        EXPECT_EQ(groupDigitsWide(toWide(c.text)), toWide(c.expected));
    }
}

TEST_F(DigitGrouping, SeparatorsAreSettings) {
    EXPECT_EQ(digitSeparator(), '.');
    EXPECT_EQ(digitSeparatorWide(), u'.');
    setDigitSeparators(',', u'\u00A0');
    EXPECT_EQ(groupDigits("12345"), "12,345");
    EXPECT_EQ(groupDigitsWide(u"12345"), u"12\u00A0345");
}

TEST(Random, SeedGivesTheClassicSequence) {
    // The first values of the C library generator seeded with 1.
    seedRandom(1);
    // Every draw lies in 0..32767, and the same seed replays the same sequence.
    for (int expected : {41, 18467, 6334, 26500, 19169}) EXPECT_EQ(nextRandom(), expected);

    seedRandom(12345);
    std::vector<int> first;
    for (int i = 0; i < 20; ++i) first.push_back(nextRandom());
    seedRandom(12345);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(nextRandom(), first[static_cast<std::size_t>(i)]);
    EXPECT_TRUE(std::all_of(first.begin(), first.end(), [](int v) { return v >= 0 && v <= 32767; }));
}

TEST(Random, IntegersStayInTheirRange) {
    seedRandom(7);
    struct Case {
        int a, b;
    };
    // The last case spans the whole int range, where b - a + 1 does not fit in int.
    for (const Case& c : std::vector<Case>{{0, 0}, {0, 1}, {3, 7}, {-5, 5}, {0, 40000}, {INT_MIN, INT_MAX}}) {
        SCOPED_TRACE(testing::Message() << c.a << ".." << c.b);
        const int low = std::min(c.a, c.b);
        const int high = std::max(c.a, c.b);
        std::set<int> seen;
        for (int i = 0; i < 2000; ++i) {
            const int v = randomBetween(c.a, c.b);
            EXPECT_GE(v, low);
            EXPECT_LE(v, high);
            seen.insert(v);
            if (c.a == 0 && c.b >= 0) {
                const int up = randomUpTo(c.b);
                EXPECT_GE(up, 0);
                EXPECT_LE(up, c.b);
            }
        }
        // For spans of under ten values, 2000 draws must hit each value, so neither bound is left
        // out.
        if (static_cast<long long>(high) - low < 10) {
            EXPECT_EQ(seen.size(), static_cast<std::size_t>(high - low + 1));
        }
    }
    // A negative limit gives 0, and INT_MAX still yields at most 32767 because a single draw never
    // exceeds that.
    EXPECT_EQ(randomUpTo(-1), 0);
    EXPECT_EQ(randomUpTo(INT_MIN), 0);
    EXPECT_LE(randomUpTo(INT_MAX), 32767);
}

TEST(Random, ReversedBoundsKeepTheFormulaExceptWhereItWouldDivideByZero) {
    // a + r mod (b - a + 1) with the remainder taking the sign of r.
    struct Case {
        int a, b;
    };
    for (const Case& c :
         std::vector<Case>{{7, 3}, {7, 5}, {0, -10}, {-5, -20}, {5, 4}, {INT_MIN, INT_MAX - 1}}) {
        SCOPED_TRACE(testing::Message() << c.a << ".." << c.b);
        seedRandom(11);
        std::vector<int> draws;
        for (int i = 0; i < 200; ++i) draws.push_back(randomBetween(c.a, c.b));
        seedRandom(11);
        // The span is computed in 64 bits: for 7..3 it is -3, and r % -3 keeps the sign of r, so
        // results are 7 + 0..2; for 5..4 the span is 0 and the result is a.
        const long long span = static_cast<long long>(c.b) - c.a + 1;
        for (int v : draws) {
            const int r = nextRandom();
            EXPECT_EQ(v, span == 0 ? c.a : static_cast<int>(c.a + r % span));
        }
    }
    seedRandom(5);
    std::set<int> seen;
    for (int i = 0; i < 500; ++i) seen.insert(randomBetween(7, 3));
    EXPECT_EQ(seen, (std::set<int>{7, 8, 9})) << "the size of a reversed span is |b - a + 1|";
}

TEST(Random, EveryHelperDrawsExactlyOnce) {
    seedRandom(99);
    nextRandom();
    const int second = nextRandom();
    // Degenerate inputs such as a negative limit, a reversed range or a zero scale still use one
    // draw, so reseeding, calling a helper and then nextRandom must give the sequence's second
    // value.
    for (auto draw :
         std::vector<void (*)()>{[] { randomUpTo(-1); }, [] { randomUpTo(0); }, [] { randomBetween(5, 1); },
                                 [] { randomFraction(0.0f); }, [] { randomFloatBetween(1.0f, 1.0f); }}) {
        seedRandom(99);
        draw();
        EXPECT_EQ(nextRandom(), second);
    }
}

TEST(Random, FractionsTakeOneOf101Steps) {
    std::set<float> steps;
    // The 101 values k * 0.01 are formed in double and narrowed to float, and the helper's results
    // must equal them exactly.
    for (int k = 0; k <= 100; ++k) steps.insert(static_cast<float>(k * 0.01));
    seedRandom(3);
    std::set<float> seen;
    for (int i = 0; i < 20000; ++i) {
        const float v = randomFraction(1.0f);
        ASSERT_TRUE(steps.count(v)) << v;
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 101u);
    // The top step, 1.0, is reachable and all 101 steps appear.
    EXPECT_EQ(*seen.rbegin(), 1.0f);

    for (int i = 0; i < 1000; ++i) {
        const float up = randomFloatBetween(2.0f, 4.0f);
        EXPECT_GE(up, 2.0f);
        EXPECT_LE(up, 4.0f);
        // Reversed bounds still keep results between 2 and 4.
        const float down = randomFloatBetween(4.0f, 2.0f);
        EXPECT_GE(down, 2.0f);
        EXPECT_LE(down, 4.0f);
    }
}

} // namespace
} // namespace bramble
