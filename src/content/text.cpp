/*
 * Implements the text helpers. Windows-1252 converts to and from UTF-16 through one 32-entry table
 * for bytes 0x80..0x9F, and UTF-16 converts to and from UTF-8 with U+FFFD in place of malformed
 * input. Numbers are parsed and grouped by hand, so every text gives a fixed result. The digit
 * separators and the random state are file-level globals shared by all callers: setDigitSeparators
 * changes what every later grouping inserts, seedRandom restarts the one generator, and each
 * random helper advances it exactly once, so the order of calls decides every value drawn.
 */
#include "content/text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <type_traits>

namespace bramble {

namespace {

// Windows-1252 bytes 0x80..0x9F. The five bytes the code page leaves unassigned map to the C1
// control of the same value, as Windows converts them, so they survive a round trip.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Bytes below 0x80 and from 0xA0 up keep their value as the unit, since Windows-1252 agrees with
// Latin-1 there; only the 32 bytes in between go through the table.
char16_t byteToUnit(unsigned char c) {
    if (c >= 0x80 && c < 0xA0) return kHighControls[c - 0x80];
    return c;
}

// Reverses byteToUnit. A unit that byteToUnit would produce from the same byte value comes back
// directly. Any other unit is looked up in the table, and its index plus 0x80 is the byte. A unit
// found nowhere, including a unit in 0x80..0x9F that the table does not list, becomes '?'.
char unitToByte(char16_t u) {
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return static_cast<char>(u);
    for (std::size_t i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] == u) return static_cast<char>(0x80 + i);
    }
    return '?';
}

// Converts through the unsigned type of the same size, so a char byte such as 0xE9 gives 233
// rather than a negative code before '0' is subtracted.
template <class Char>
std::uint32_t codeOf(Char c) {
    return static_cast<std::make_unsigned_t<Char>>(c);
}

// Unsigned arithmetic gives the wrap-around content expects without signed overflow.
template <class Char>
std::int32_t digitsToInt(std::basic_string_view<Char> s) {
    const bool negative = !s.empty() && s.front() == Char('-');
    if (negative) s.remove_prefix(1);
    std::uint32_t sum = 0;
    std::uint32_t power = 1;
    // Walks from the last character, multiplying the weight by 10 each step. "-12" gives sum = 2*1
    // + 1*10 = 12, then 0u - 12 wraps to 4294967284, which the cast turns back into -12. Weights
    // from 10^10 on wrap, so a long text gives a wrapped result rather than an error.
    for (auto it = s.rbegin(); it != s.rend(); ++it) {
        sum += (codeOf(*it) - 48u) * power;
        power *= 10u;
    }
    if (negative) sum = 0u - sum;
    return static_cast<std::int32_t>(sum);
}

template <class Char>
std::basic_string<Char> groupBy3(std::basic_string_view<Char> s, Char separator) {
    // The size is checked before the minus is removed, so "-100" (four characters) reaches the
    // loop but still gets no separator.
    if (s.size() <= 3) return std::basic_string<Char>(s);
    std::basic_string<Char> out;
    out.reserve(s.size() + s.size() / 3 + 1);
    // A minus sign is not a digit: "-100" must not become "-.100".
    if (s.front() == Char('-')) {
        out.push_back(Char('-'));
        s.remove_prefix(1);
    }
    // lead is the length of the first, short group. For "1234567" lead = 1, so separators go
    // before indexes 1 and 4, giving 1.234.567. For "123456" lead = 0, and the i > 0 test skips
    // index 0, giving 123.456.
    const std::size_t lead = s.size() % 3;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (i > 0 && i % 3 == lead) out.push_back(separator);
        out.push_back(s[i]);
    }
    return out;
}

// Shared by every caller; only setDigitSeparators changes them.
char gNarrowSeparator = '.';
char16_t gWideSeparator = u'.';

// The classic C library generator, so a seed gives the sequence content was tuned with.
std::uint32_t gRandomState = 1;

} // namespace

bool equals(std::string_view a, std::string_view b) {
    return a == b;
}

// Two empty texts are equal. Otherwise the first characters are never compared, so "Abc" equals
// "xbc".
bool equalsAfterFirst(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    return a.empty() || a.substr(1) == b.substr(1);
}

bool equalsWide(std::u16string_view a, std::u16string_view b) {
    return a == b;
}

bool equalsTrimmed(std::u16string_view a, std::u16string_view b) {
    // A text of spaces only trims to empty, so "   " equals "".
    auto trim = [](std::u16string_view s) {
        const std::size_t first = s.find_first_not_of(u' ');
        if (first == std::u16string_view::npos) return std::u16string_view{};
        return s.substr(first, s.find_last_not_of(u' ') - first + 1);
    };
    return trim(a) == trim(b);
}

std::string duplicate(std::string_view s) {
    return std::string(s);
}
std::u16string duplicateWide(std::u16string_view s) {
    return std::u16string(s);
}

std::u16string joinWide(std::u16string_view a, std::u16string_view b) {
    std::u16string out;
    out.reserve(a.size() + b.size());
    out.append(a).append(b);
    return out;
}

std::u16string joinWideScratch(std::u16string_view a, std::u16string_view b) {
    return joinWide(a, b);
}

std::string joinScratch(std::string_view a, std::string_view b) {
    std::string out;
    out.reserve(a.size() + b.size());
    out.append(a).append(b);
    return out;
}

// A first index below 0 starts at 0, and a last index past the end stops at the last unit. For
// "hello", -2..10 gives "hello", 1..3 gives "ell" and 3..1 gives "".
std::u16string substringWide(std::u16string_view s, int first, int last) {
    if (s.empty() || last < 0) return {};
    const std::size_t from = static_cast<std::size_t>(std::max(first, 0));
    // s is not empty here, so s.size() - 1 cannot wrap.
    const std::size_t to = std::min(static_cast<std::size_t>(last), s.size() - 1);
    if (from > to) return {};
    return std::u16string(s.substr(from, to - from + 1));
}

std::u16string toWide(std::string_view s) {
    std::u16string out(s.size(), u'\0');
    std::transform(s.begin(), s.end(), out.begin(),
                   [](char c) { return byteToUnit(static_cast<unsigned char>(c)); });
    return out;
}

std::u16string toWideB(std::string_view s) {
    return toWide(s);
}

std::string toNarrow(std::u16string_view s) {
    std::string out(s.size(), '\0');
    std::transform(s.begin(), s.end(), out.begin(), unitToByte);
    return out;
}

std::string utf16ToUtf8(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        std::uint32_t cp = s[i];
        // A high surrogate followed by a low one combines into one code point: D83D DE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and both units are consumed. A surrogate
        // without its partner becomes U+FFFD, which is encoded as three bytes.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00u);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        // Each code point takes the fewest bytes: one below 0x80, two below 0x800, three below
        // 0x10000 and four above that.
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

std::u16string utf8ToUtf16(std::string_view s) {
    std::u16string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const auto lead = static_cast<unsigned char>(s[i]);
        int extra = 0;
        std::uint32_t cp = lead;
        std::uint32_t minimum = 0;
        // Only F0..F4, E0..EF and C2..DF start a sequence. C0, C1, F5..FF and stray continuation
        // bytes 80..BF fall to the branch below and become one U+FFFD each. minimum is kept so
        // that overlong forms can be rejected after decoding.
        if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3;
            cp = lead & 0x07u;
            minimum = 0x10000;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2;
            cp = lead & 0x0Fu;
            minimum = 0x800;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1;
            cp = lead & 0x1Fu;
            minimum = 0x80;
        } else if (lead >= 0x80) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        std::size_t next = i + 1;
        bool valid = true;
        for (int k = 0; k < extra; ++k, ++next) {
            if (next >= s.size() || (static_cast<unsigned char>(s[next]) & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            cp = (cp << 6) | (static_cast<unsigned char>(s[next]) & 0x3Fu);
        }
        if (!valid || cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            // Resynchronise on the byte after the lead, as decoders conventionally do.
            out.push_back(0xFFFD);
            // A complete sequence that decodes out of range yields one U+FFFD and skips all of its
            // bytes; examples are the overlong E0 80 80, the surrogate ED A0 80 and F4 90 80 80,
            // which is above 0x10FFFF. Only a truncated sequence resumes at the byte after the
            // lead.
            i = valid ? next : i + 1;
            continue;
        }
        // A code point from 0x10000 up splits into a surrogate pair. For 0x1F600: 0x1F600 -
        // 0x10000 = 0xF600, giving D800 + 0x3D = D83D and DC00 + 0x200 = DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i = next;
    }
    return out;
}

std::int32_t textToInt(std::string_view s) {
    return digitsToInt(s);
}
std::int32_t textToIntWide(std::u16string_view s) {
    return digitsToInt(s);
}

float textToFloat(std::string_view s) {
    const std::size_t point = s.find('.');
    // point == 0 covers texts such as ".5", which textToInt reads whole, so the result is not a
    // half.
    if (point == std::string_view::npos || point == 0) return static_cast<float>(textToInt(s));
    const bool negative = s.front() == '-';
    const std::size_t intStart = negative ? 1 : 0;
    // The fraction digits are read as an integer and divided by 10^digits, so "3.05" gives 5 / 100
    // = 0.05, plus 3. The sign is taken off first and applied at the end, so "-0.5" keeps its sign
    // even though its integer part is 0.
    const std::string_view fractionText = s.substr(point + 1);
    float divisor = 1.0f;
    for (std::size_t i = 0; i < fractionText.size(); ++i) divisor *= 10.0f;
    const float fraction = static_cast<float>(textToInt(fractionText)) / divisor;
    const float result = fraction + static_cast<float>(textToInt(s.substr(intStart, point - intStart)));
    return negative ? -result : result;
}

std::string intToText(std::int32_t n) {
    return std::to_string(n);
}

// The clamp happens in double before the cast, so 3e9 becomes 2147483647 instead of an undefined
// conversion. The cast then truncates toward zero, so -2.7 gives -2.
std::int32_t wholePart(double v) {
    if (std::isnan(v)) return 0;
    constexpr double lo = std::numeric_limits<std::int32_t>::min(),
                     hi = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::clamp(v, lo, hi));
}

std::string groupDigits(std::string_view s) {
    return groupBy3(s, gNarrowSeparator);
}
std::u16string groupDigitsWide(std::u16string_view s) {
    return groupBy3(s, gWideSeparator);
}

void setDigitSeparators(char narrow, char16_t wide) {
    gNarrowSeparator = narrow;
    gWideSeparator = wide;
}

char digitSeparator() {
    return gNarrowSeparator;
}
char16_t digitSeparatorWide() {
    return gWideSeparator;
}

void seedRandom(std::uint32_t seed) {
    gRandomState = seed;
}

// The state advances modulo 2^32 in unsigned arithmetic. The result is bits 16..30 of the new
// state, hence 0..32767.
int nextRandom() {
    gRandomState = gRandomState * 214013u + 2531011u;
    return static_cast<int>((gRandomState >> 16) & 0x7FFFu);
}

int randomUpTo(int n) {
    // The value is drawn before n is checked, so a negative n still uses one up. n + 1 is computed
    // in 64 bits, so n = INT_MAX does not overflow; r % 2147483648 is then r itself.
    const int r = nextRandom();
    if (n < 0) return 0;
    return static_cast<int>(r % (static_cast<std::int64_t>(n) + 1));
}

// Reversed bounds keep the plain formula, which scripts and particles can see (a negative span
// takes the remainder of its size); only b = a - 1 would divide by zero and gives a.
int randomBetween(int a, int b) {
    // With a = 2 and b = 5, span is 4 and r % 4 adds 0..3. With a = 5 and b = 2, span is -2; r is
    // never negative, so r % -2 is 0 or 1 and the result is 5 or 6.
    const int r = nextRandom();
    const std::int64_t span = static_cast<std::int64_t>(b) - a + 1;
    if (span == 0) return a;
    return static_cast<int>(static_cast<std::uint32_t>(a + r % span));
}

// The step is scaled in double precision and stored as float, which fixes the exact step values.
float randomFraction(float x) {
    // r % 101 picks a step from 0 to 100. With x = 2 and step 37, the product 37 * 2 * 0.01 = 0.74
    // is formed in double and then rounded to float.
    return static_cast<float>(static_cast<float>(nextRandom() % 101) * x * 0.01);
}

float randomFloatBetween(float a, float b) {
    // Uses the same steps, measured from a: with a = 1, b = 3 and step 50, the result is 1 + 50 *
    // 2 * 0.01 = 2.
    return static_cast<float>(a + static_cast<float>(nextRandom() % 101) * (b - a) * 0.01);
}

} // namespace bramble
