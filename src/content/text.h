#pragma once
// Text, number and random helpers shared by the whole engine.
//
// 8-bit text is Windows-1252, the code page the content was written in, for every language the
// localization offers (the chosen language never changes how bytes read); wide text is UTF-16.
// Every helper returns a fresh value, so results stay valid for as long as the caller keeps them.

#include <cstdint>
#include <string>
#include <string_view>

namespace bramble {

// --- Comparison ------------------------------------------------------------------------------
// Exact, case-sensitive equality.
bool equals(std::string_view a, std::string_view b);
// Equal lengths and equal characters from the second one on (the first is ignored).
bool equalsAfterFirst(std::string_view a, std::string_view b);
bool equalsWide(std::u16string_view a, std::u16string_view b);
// Equality after leading and trailing spaces (U+0020 only) are dropped from both.
bool equalsTrimmed(std::u16string_view a, std::u16string_view b);

// --- Copies and joins ------------------------------------------------------------------------
std::string duplicate(std::string_view s);
std::u16string duplicateWide(std::u16string_view s);
std::u16string joinWide(std::u16string_view a, std::u16string_view b);
// Kept beside joinWide because callers build folder + name paths with it.
std::u16string joinWideScratch(std::u16string_view a, std::u16string_view b);
std::string joinScratch(std::string_view a, std::string_view b);
// Units first..last inclusive; indexes outside the text are clamped, an empty range gives "".
std::u16string substringWide(std::u16string_view s, int first, int last);

// --- Encodings -------------------------------------------------------------------------------
// Windows-1252 to UTF-16 (every byte maps to one unit).
std::u16string toWide(std::string_view s);
std::u16string toWideB(std::string_view s);
// UTF-16 to Windows-1252; a unit with no Windows-1252 byte becomes '?'.
std::string toNarrow(std::u16string_view s);
// Paths and log text cross the system layer as UTF-8. Malformed input becomes U+FFFD.
std::string utf16ToUtf8(std::u16string_view s);
std::u16string utf8ToUtf16(std::string_view s);

// --- Numbers ---------------------------------------------------------------------------------
// A leading '-' negates; every other character adds (code - '0') * 10^k, k counted from the last
// character leftwards, in 32-bit wrap-around arithmetic. No validation: content relies on the exact
// result for any text, so "" and "-" give 0 and "1a" gives 10 + 49.
std::int32_t textToInt(std::string_view s);
std::int32_t textToIntWide(std::u16string_view s);
// Integer part and fraction read as by textToInt, combined in single precision. A text without a
// '.', or starting with one, is read whole by textToInt.
float textToFloat(std::string_view s);
std::string intToText(std::int32_t n);
// The whole part toward zero, saturated to the int32 range; 0 for NaN (a number read from a
// damaged or degenerate size never reaches an undefined conversion).
std::int32_t wholePart(double v);

// Inserts the digit separator between groups of three from the right: 1234567 -> 1.234.567. A text
// of up to three characters comes back unchanged; a leading '-' stays in front of the groups.
std::string groupDigits(std::string_view s);
std::u16string groupDigitsWide(std::u16string_view s);
// The separators are set from localized text; both are '.' until then.
void setDigitSeparators(char narrow, char16_t wide);
char digitSeparator();
char16_t digitSeparatorWide();

// --- Random numbers --------------------------------------------------------------------------
// One process-wide generator with results 0..32767. A given seed always gives the same sequence.
void seedRandom(std::uint32_t seed);
int nextRandom();
// Each helper below draws exactly one value, whatever its arguments, so a sequence stays aligned.
// 0..n. A negative n has no range to draw from and gives 0.
int randomUpTo(int n);
// a..b; the bounds may come in either order.
int randomBetween(int a, int b);
// One of the 101 steps 0, x/100, ..., x.
float randomFraction(float x);
// One of the 101 steps from a to b.
float randomFloatBetween(float a, float b);

} // namespace bramble
