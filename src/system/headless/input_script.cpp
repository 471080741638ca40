/*
 * Reads and writes the line-based input-script text form, and turns window messages into script
 * events. parseInputScript cuts the text into lines, skips blank and '#' lines, and gives each
 * remaining line to a LineParser. That parser tokenizes the line, reads the frame, then branches
 * on the event word; every number passes through parseNumber with a range for its field, and text
 * payloads pass through an escape decoder that builds UTF-16. writeInputEvent writes each kind in
 * the form LineParser reads, with key codes in hex and text escaped by encodeText. The builders in
 * namespace input set only the fields their kind uses, and inputEventFor maps a Message to one of
 * those builders.
 */
#include "system/headless/input_script.h"

#include "system/keys.h"
#include "system/window.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>

namespace bramble::sys {

namespace {

// Upper bound for a parsed frame number: 2^40, about 1.1e12.
constexpr std::int64_t kMaxFrame = std::int64_t{1} << 40;
// Coordinates are limited to ±2^24 (16777216), well inside int, so the static_cast<int> done after
// parsing loses nothing.
constexpr std::int64_t kMaxCoordinate = 1 << 24;
// A year of microseconds; far beyond any session, and no overflow when added to.
constexpr std::int64_t kMaxClock = std::int64_t{366} * 24 * 3600 * 1000000;
// Screen sides are limited to 1..32768, which also fits an int.
constexpr std::int64_t kMaxScreenSide = 1 << 15;

// A token is a view into the line. Its end offset lets the text event take the raw rest of the
// line after its keyword instead of the split tokens.
struct Token {
    std::string_view text;
    std::size_t end = 0; // offset just past the token in the line
};

// Splits only on spaces and tabs and stops once maxTokens tokens exist. For example, "12 key down
// 0x25" gives "12", "key", "down" and "0x25", with end offsets 2, 6, 11 and 16.
std::vector<Token> tokenize(std::string_view line, std::size_t maxTokens) {
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < line.size() && tokens.size() < maxTokens) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        // Trailing blanks end the scan without adding an empty token.
        if (i == line.size()) break;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        tokens.push_back({line.substr(start, i - start), i});
    }
    return tokens;
}

// Accepts an optional '-' and then decimal or 0x/0X hex digits; a '+', inner blanks or any
// trailing character make it fail. For example, "-0x10" sets negative, switches to base 16, reads
// magnitude 16 and returns -16 if that lies in [min, max].
std::optional<std::int64_t> parseNumber(std::string_view text, std::int64_t min, std::int64_t max) {
    bool negative = false;
    if (!text.empty() && text.front() == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    int base = 10;
    // The size > 2 test keeps a bare "0x" in base 10. from_chars then reads "0" and stops at 'x',
    // so the end check below rejects it.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty()) return std::nullopt;
    std::uint64_t magnitude = 0;
    // Parsing into an unsigned value means from_chars takes no sign of its own, so a second '-'
    // (as in "--5") fails.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    // Magnitudes above INT64_MAX are refused so that the negation below cannot overflow.
    if (magnitude > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
    const std::int64_t value =
        negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    if (value < min || value > max) return std::nullopt;
    return value;
}

// Encodes one code point as 1 to 4 UTF-8 bytes without checking it. For example, U+00E9 gives
// 0xC0|3 = 0xC3 and then 0x80|0x29 = 0xA9.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Code points from U+10000 up become a surrogate pair. For example, U+1F600 minus 0x10000 is
// 0xF600; 0xF600>>10 is 0x3D, giving 0xD83D, and the low ten bits are 0x200, giving 0xDE00.
void appendUtf16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (c >> 10));
        out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    }
}

// Decodes one UTF-8 sequence at `i`; nullopt for a malformed, overlong or surrogate sequence.
std::optional<char32_t> decodeUtf8(std::string_view s, std::size_t& i) {
    // Requires i < s.size(). i moves past the sequence only when decoding succeeds.
    const auto lead = static_cast<unsigned char>(s[i]);
    int extra = 0;
    char32_t c = 0;
    if (lead < 0x80) {
        ++i;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        c = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        c = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        c = lead & 0x07;
    } else {
        return std::nullopt;
    }
    // The last continuation byte sits at i+extra, so a sequence cut short by the end of the text
    // is rejected here.
    if (i + extra >= s.size()) return std::nullopt;
    for (int k = 1; k <= extra; ++k) {
        const auto next = static_cast<unsigned char>(s[i + k]);
        if ((next & 0xC0) != 0x80) return std::nullopt;
        c = (c << 6) | (next & 0x3F);
    }
    // kMin holds the smallest value each length may encode, which rejects overlong forms. For
    // example, 0xC0 0x80 decodes to 0, which is below 0x80.
    static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (c < kMin[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
    i += extra + 1;
    return c;
}

std::optional<std::u16string> decodeText(std::string_view s, std::string& error) {
    std::u16string out;
    std::size_t i = 0;
    while (i < s.size()) {
        if (s[i] != '\\') {
            const auto c = decodeUtf8(s, i);
            if (!c) {
                error = "text is not valid UTF-8";
                return std::nullopt;
            }
            appendUtf16(out, *c);
            continue;
        }
        if (i + 1 >= s.size()) {
            error = "text ends with a lone '\\'";
            return std::nullopt;
        }
        const char e = s[i + 1];
        // Skips the backslash and the escape letter before branching, so each branch starts at
        // what follows the escape.
        i += 2;
        if (e == '\\')
            out += u'\\';
        else if (e == 'n')
            out += u'\n';
        else if (e == 't')
            out += u'\t';
        else if (e == 'r')
            out += u'\r';
        else if (e == 'u') {
            std::uint32_t unit = 0;
            // Marks the end of a four-digit window, clamped to the end of the text so the pointer
            // never runs past it.
            const char* const digits = s.data() + std::min(i + 4, s.size());
            const auto [end, ec] = std::from_chars(s.data() + i, digits, unit, 16);
            if (i + 4 > s.size() || ec != std::errc() || end != digits) {
                error = "bad \\u escape in text";
                return std::nullopt;
            }
            out += static_cast<char16_t>(unit);
            i += 4;
        } else {
            error = std::string("unknown escape '\\") + e + "' in text";
            return std::nullopt;
        }
    }
    return out;
}

std::string encodeText(const std::u16string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t u = text[i];
        const bool last = i + 1 == text.size();
        if (u == u'\\')
            out += "\\\\";
        else if (u == u'\n')
            out += "\\n";
        else if (u == u'\t')
            out += "\\t";
        else if (u == u'\r')
            out += "\\r";
        else if (u >= 0xD800 && u <= 0xDBFF && !last && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // The code point is 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00). The low unit
            // is consumed here, hence the extra ++i.
            appendUtf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (u < 0x20 || u == 0x7F || (u >= 0xD800 && u <= 0xDFFF) || (u == u' ' && last)) {
            // Control characters, lone surrogates and a trailing space (editors strip it) as escapes.
            char escape[8];
            // Writes uppercase, four-digit escapes; decodeText's from_chars accepts either case.
            // The 8-byte buffer holds the six characters and the terminator.
            std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(u));
            out += escape;
        } else {
            appendUtf8(out, u);
        }
    }
    return out;
}

// Writes "0x" followed by at least `digits` uppercase hex digits. For example, hex(0x25, 2) gives
// "0x25" and hex(0x41, 4) gives "0x0041". An unsigned value needs at most 8 digits, so 16 bytes
// are enough.
std::string hex(int value, int digits) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%0*X", digits, static_cast<unsigned>(value));
    return buffer;
}

// Events that are one word after the frame.
constexpr std::pair<std::string_view, InputEventKind> kSimpleEvents[] = {
    {"close", InputEventKind::Close},           {"activate", InputEventKind::Activate},
    {"deactivate", InputEventKind::Deactivate}, {"minimise", InputEventKind::Minimise},
    {"restore", InputEventKind::Restore},
};

// Key names a script may give instead of a virtual-key code ("12 key down Space"): the keys
// content binds, letters as themselves, F1 to F12 (a number is always a code). Case does not matter.
std::optional<std::int64_t> keyByName(std::string_view name) {
    // Names are compared after ASCII lowercasing, so the table holds lowercase forms only.
    static constexpr std::pair<std::string_view, int> kNames[] = {
        {"left", vk::Left},     {"right", vk::Right},   {"up", vk::Up},       {"down", vk::Down},
        {"space", vk::Space},   {"escape", vk::Escape}, {"shift", vk::Shift}, {"control", vk::Control},
        {"return", vk::Return}, {"tab", vk::Tab},       {"back", vk::Back},   {"alt", vk::Menu}};
    std::string folded(name);
    // Folds only ASCII 'A'..'Z'; other bytes are kept as they are.
    for (char& c : folded) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    for (const auto& [known, key] : kNames)
        if (folded == known) return key;
    // A single letter maps to its uppercase ASCII code, which is its virtual-key code. For
    // example, "q" gives 'Q' = 0x51.
    if (folded.size() == 1 &&
        ((folded[0] >= 'a' && folded[0] <= 'z') || (folded[0] >= '0' && folded[0] <= '9')))
        return folded[0] >= 'a' ? folded[0] - 'a' + 'A' : folded[0];
    // Handles 'f' followed by one or two characters read as 1..12. For example, "F5" gives vk::F1
    // + 4, while "f0" and "f13" fail the range check.
    if (folded.size() >= 2 && folded.size() <= 3 && folded[0] == 'f') {
        const auto n = parseNumber(folded.substr(1), 1, 12);
        if (n) return vk::F1 + *n - 1;
    }
    return std::nullopt;
}

// Holds one line whose leading blanks and trailing CR are already removed, its tokens, and the
// message of the latest failure. After parse() returns nullopt, error explains why.
struct LineParser {
    std::string_view line;
    std::vector<Token> tokens;
    std::string error;

    // Reads token `index` as a number within [min, max]. Each failure overwrites error with
    // "missing <what>" or "bad <what> '<token>'".
    std::optional<std::int64_t> number(std::size_t index, std::int64_t min, std::int64_t max,
                                       const char* what) {
        if (index >= tokens.size()) {
            error = std::string("missing ") + what;
            return std::nullopt;
        }
        auto value = parseNumber(tokens[index].text, min, max);
        if (!value) error = std::string("bad ") + what + " '" + std::string(tokens[index].text) + "'";
        return value;
    }

    // Succeeds only when the token count is exact. Extra tokens are reported by naming the first
    // one, unless an earlier message is already set. Fewer tokens return false without a message.
    bool expectCount(std::size_t count) {
        if (tokens.size() == count) return true;
        if (tokens.size() > count && error.empty())
            error = "unexpected '" + std::string(tokens[count].text) + "'";
        return false;
    }

    std::optional<InputEvent> parse() {
        // The longest event uses six tokens. A cap of 8 still keeps the token after a valid event,
        // so expectCount can name it.
        tokens = tokenize(line, 8);
        const auto frame = number(0, 0, kMaxFrame, "frame number");
        if (!frame) return std::nullopt;
        // A line holding only a frame, such as "12", ends here.
        if (tokens.size() < 2) {
            error = "missing event";
            return std::nullopt;
        }
        InputEvent event;
        event.frame = *frame;
        const std::string_view word = tokens[1].text;
        // The action is empty when the line has only two tokens, so the tests below comparing it
        // to "down", "move" and so on simply fail.
        const std::string_view action = tokens.size() > 2 ? tokens[2].text : std::string_view();
        if (word == "text") {
            event.kind = InputEventKind::Text;
            // The text is cut from the raw line rather than from tokens, so inner spaces and tabs
            // survive. Only one separator is dropped, so "12 text  hi" keeps one leading space: "
            // hi".
            std::string_view rest = line.substr(tokens[1].end);
            if (!rest.empty()) rest.remove_prefix(1); // the one separator after "text"
            auto text = decodeText(rest, error);
            if (!text) return std::nullopt;
            event.text = std::move(*text);
            return event;
        }
        if (word == "key" && (action == "down" || action == "up")) {
            event.kind = action == "down" ? InputEventKind::KeyDown : InputEventKind::KeyUp;
            // A number is tried first, so "37" or "0x25" is always a code. Only if that fails is
            // the token looked up as a name. The error is cleared when the name matches, so
            // expectCount can still report extra tokens.
            auto key = number(3, 0, 255, "key code");
            if (!key && tokens.size() > 3) {
                key = keyByName(tokens[3].text);
                if (key) error.clear();
            }
            if (!key) return std::nullopt;
            event.key = static_cast<int>(*key);
            // Only key down takes a fifth token, a UTF-16 unit. A key up with one more token fails
            // at expectCount(4) as unexpected.
            if (event.kind == InputEventKind::KeyDown && tokens.size() > 4) {
                const auto character = number(4, 0, 0xFFFF, "character");
                if (!character || !expectCount(5)) return std::nullopt;
                event.character = static_cast<char16_t>(*character);
                return event;
            }
            return expectCount(4) ? std::optional(event) : std::nullopt;
        }
        if (word == "mouse" && action == "move") {
            event.kind = InputEventKind::MouseMove;
            const auto x = number(3, -kMaxCoordinate, kMaxCoordinate, "x");
            // y is read only when x parsed, so the first failure's message is the one that stays
            // in error.
            const auto y = x ? number(4, -kMaxCoordinate, kMaxCoordinate, "y") : std::nullopt;
            if (!y || !expectCount(5)) return std::nullopt;
            event.x = static_cast<int>(*x);
            event.y = static_cast<int>(*y);
            return event;
        }
        if (word == "mouse" && (action == "down" || action == "up")) {
            event.kind = action == "down" ? InputEventKind::MouseDown : InputEventKind::MouseUp;
            const auto button = number(3, 0, 2, "button");
            const auto x = button ? number(4, -kMaxCoordinate, kMaxCoordinate, "x") : std::nullopt;
            const auto y = x ? number(5, -kMaxCoordinate, kMaxCoordinate, "y") : std::nullopt;
            if (!y || !expectCount(6)) return std::nullopt;
            event.button = static_cast<int>(*button);
            event.x = static_cast<int>(*x);
            event.y = static_cast<int>(*y);
            return event;
        }
        if (word == "wheel") {
            event.kind = InputEventKind::Wheel;
            // -1..1 is accepted first so that 0 can get its own message below.
            const auto direction = number(2, -1, 1, "wheel direction");
            if (!direction || !expectCount(3)) return std::nullopt;
            if (*direction == 0) {
                error = "wheel direction must be 1 or -1";
                return std::nullopt;
            }
            event.wheel = static_cast<int>(*direction);
            return event;
        }
        if (word == "joy" && action == "move") {
            event.kind = InputEventKind::JoyMove;
            const auto x = number(3, 0, 65535, "joystick x");
            const auto y = x ? number(4, 0, 65535, "joystick y") : std::nullopt;
            if (!y || !expectCount(5)) return std::nullopt;
            event.x = static_cast<int>(*x);
            event.y = static_cast<int>(*y);
            return event;
        }
        if (word == "joy" && (action == "down" || action == "up")) {
            event.kind = action == "down" ? InputEventKind::JoyDown : InputEventKind::JoyUp;
            // A button mask must be nonzero; inputEventFor drops joystick messages with no buttons
            // for the same reason.
            const auto buttons = number(3, 1, 65535, "joystick buttons");
            if (!buttons || !expectCount(4)) return std::nullopt;
            event.buttons = static_cast<int>(*buttons);
            return event;
        }
        if (word == "clock") {
            event.kind = InputEventKind::Clock;
            const auto micros = number(2, 0, kMaxClock, "clock reading");
            if (!micros || !expectCount(3)) return std::nullopt;
            event.value = *micros;
            return event;
        }
        if (word == "seed") {
            event.kind = InputEventKind::Seed;
            // The range is that of a uint32, matching input::seed.
            const auto seed = number(2, 0, 0xFFFFFFFF, "seed");
            if (!seed || !expectCount(3)) return std::nullopt;
            event.value = *seed;
            return event;
        }
        if (word == "screen") {
            event.kind = InputEventKind::Screen;
            // Width and height must each be 1..32768, and height is read only when width parsed.
            const auto width = number(2, 1, kMaxScreenSide, "screen width");
            const auto height = width ? number(3, 1, kMaxScreenSide, "screen height") : std::nullopt;
            if (!height || !expectCount(4)) return std::nullopt;
            event.x = static_cast<int>(*width);
            event.y = static_cast<int>(*height);
            return event;
        }
        // The five one-word events; any token after the word is reported by expectCount(2).
        for (const auto& [name, kind] : kSimpleEvents) {
            if (word != name) continue;
            event.kind = kind;
            return expectCount(2) ? std::optional(event) : std::nullopt;
        }
        // The action word is included when present. For example, "12 mouse drag" gives "unknown
        // event 'mouse drag'".
        error =
            "unknown event '" + std::string(word) + (action.empty() ? "" : " " + std::string(action)) + "'";
        return std::nullopt;
    }
};

} // namespace

// Lines are counted from 1, including skipped ones, so each error points at the real line of the
// text. A bad line is recorded and parsing goes on, and good events keep their order. Empty text
// gives an empty result whose ok() is true.
ParsedInputScript parseInputScript(std::string_view text) {
    ParsedInputScript result;
    int number = 0;
    while (!text.empty()) {
        ++number;
        const auto newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        // A last line without '\n' is still read, and a trailing '\n' adds no empty line because
        // the loop stops once text is empty.
        text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
        // Removes one '\r' so that CRLF text parses like LF text.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const auto first = line.find_first_not_of(" \t");
        // '#' starts a comment only as the first non-blank character; "12 close # x" fails as an
        // unexpected token.
        if (first == std::string_view::npos || line[first] == '#') continue;
        LineParser parser{line.substr(first), {}, {}};
        if (auto event = parser.parse())
            result.script.push_back(std::move(*event));
        else
            result.errors.push_back({number, parser.error});
    }
    return result;
}

// Writes the frame, a space, then the kind and its fields. Key codes and characters are written in
// hex, everything else in decimal. For example, keyDown(12, 0x25, u'a') gives "12 key down 0x25
// 0x0061".
std::string writeInputEvent(const InputEvent& e) {
    std::string out = std::to_string(e.frame) + " ";
    // Puts a space before each value, so "mouse move" plus join({512, 384}) gives "mouse move 512
    // 384".
    auto join = [](std::initializer_list<int> values) {
        std::string s;
        for (int v : values) s += " " + std::to_string(v);
        return s;
    };
    switch (e.kind) {
    case InputEventKind::KeyDown:
        out += "key down " + hex(e.key, 2);
        // A character of 0 is left out; the parser then keeps the field's default of 0.
        if (e.character != 0) out += " " + hex(e.character, 4);
        break;
    case InputEventKind::KeyUp:
        out += "key up " + hex(e.key, 2);
        break;
    case InputEventKind::Text:
        // Empty text writes a bare "text". The parser then finds the rest of the line empty and
        // produces empty text.
        out += e.text.empty() ? "text" : "text " + encodeText(e.text);
        break;
    case InputEventKind::MouseMove:
        out += "mouse move" + join({e.x, e.y});
        break;
    case InputEventKind::MouseDown:
        out += "mouse down" + join({e.button, e.x, e.y});
        break;
    case InputEventKind::MouseUp:
        out += "mouse up" + join({e.button, e.x, e.y});
        break;
    case InputEventKind::Wheel:
        out += "wheel" + join({e.wheel});
        break;
    case InputEventKind::JoyMove:
        out += "joy move" + join({e.x, e.y});
        break;
    case InputEventKind::JoyDown:
        out += "joy down" + join({e.buttons});
        break;
    case InputEventKind::JoyUp:
        out += "joy up" + join({e.buttons});
        break;
    case InputEventKind::Clock:
        out += "clock " + std::to_string(e.value);
        break;
    case InputEventKind::Seed:
        out += "seed " + std::to_string(e.value);
        break;
    case InputEventKind::Screen:
        out += "screen" + join({e.x, e.y});
        break;
    // Covers the one-word kinds by looking their names up in kSimpleEvents.
    default:
        for (const auto& [name, kind] : kSimpleEvents) {
            if (kind == e.kind) out += name;
        }
        break;
    }
    return out;
}

// Writes one line per event, each ending in '\n'; an empty script gives an empty string.
std::string writeInputScript(const InputScript& script) {
    std::string out;
    for (const auto& event : script) out += writeInputEvent(event) + "\n";
    return out;
}

namespace input {

namespace {
// Sets only frame and kind, so every other field keeps its default. InputEvent's defaulted
// operator== compares all fields, so built events compare equal to parsed ones.
InputEvent make(std::int64_t frame, InputEventKind kind) {
    InputEvent e;
    e.frame = frame;
    e.kind = kind;
    return e;
}
} // namespace

InputEvent keyDown(std::int64_t frame, int key, char16_t character) {
    InputEvent e = make(frame, InputEventKind::KeyDown);
    e.key = key;
    e.character = character;
    return e;
}
InputEvent keyUp(std::int64_t frame, int key) {
    InputEvent e = make(frame, InputEventKind::KeyUp);
    e.key = key;
    return e;
}
InputEvent text(std::int64_t frame, std::u16string text) {
    InputEvent e = make(frame, InputEventKind::Text);
    e.text = std::move(text);
    return e;
}
InputEvent mouseMove(std::int64_t frame, int x, int y) {
    InputEvent e = make(frame, InputEventKind::MouseMove);
    e.x = x;
    e.y = y;
    return e;
}
InputEvent mouseDown(std::int64_t frame, int button, int x, int y) {
    // Builds on mouseMove for x and y, then sets the kind and the button; mouseUp reuses this in
    // the same way.
    InputEvent e = mouseMove(frame, x, y);
    e.kind = InputEventKind::MouseDown;
    e.button = button;
    return e;
}
InputEvent mouseUp(std::int64_t frame, int button, int x, int y) {
    InputEvent e = mouseDown(frame, button, x, y);
    e.kind = InputEventKind::MouseUp;
    return e;
}
InputEvent wheel(std::int64_t frame, int direction) {
    InputEvent e = make(frame, InputEventKind::Wheel);
    // Any negative direction becomes -1, and anything else, including 0, becomes +1, so the event
    // always has one of the two values the parser accepts.
    e.wheel = direction < 0 ? -1 : 1;
    return e;
}
InputEvent joyMove(std::int64_t frame, int x, int y) {
    InputEvent e = mouseMove(frame, x, y);
    e.kind = InputEventKind::JoyMove;
    return e;
}
InputEvent joyDown(std::int64_t frame, int buttons) {
    InputEvent e = make(frame, InputEventKind::JoyDown);
    e.buttons = buttons;
    return e;
}
InputEvent joyUp(std::int64_t frame, int buttons) {
    InputEvent e = joyDown(frame, buttons);
    e.kind = InputEventKind::JoyUp;
    return e;
}
InputEvent simple(std::int64_t frame, InputEventKind kind) {
    return make(frame, kind);
}
InputEvent clock(std::int64_t frame, std::int64_t micros) {
    InputEvent e = make(frame, InputEventKind::Clock);
    e.value = micros;
    return e;
}
// Seed and screen events are always placed at frame 0.
InputEvent seed(std::uint32_t seed) {
    InputEvent e = make(0, InputEventKind::Seed);
    e.value = seed;
    return e;
}
InputEvent screen(int width, int height) {
    InputEvent e = make(0, InputEventKind::Screen);
    e.x = width;
    e.y = height;
    return e;
}

} // namespace input

// Maps each message type the player causes to its builder, passing the message's fields. Every
// other type gives nullopt.
std::optional<InputEvent> inputEventFor(const Message& m, std::int64_t frame) {
    switch (m.type) {
    case MessageType::KeyDown:
        return input::keyDown(frame, m.key, m.character);
    case MessageType::SysKeyDown:
        // Replayed, a key down while Alt is held (or Alt itself) is a system key again.
        return input::keyDown(frame, m.key, 0);
    case MessageType::KeyUp:
        return input::keyUp(frame, m.key);
    case MessageType::MouseMove:
        return input::mouseMove(frame, m.x, m.y);
    case MessageType::ButtonDown:
        return input::mouseDown(frame, m.button, m.x, m.y);
    case MessageType::ButtonUp:
        return input::mouseUp(frame, m.button, m.x, m.y);
    case MessageType::MouseWheel:
        return input::wheel(frame, m.wheel);
    case MessageType::JoystickMove:
        return input::joyMove(frame, m.x, m.y);
    case MessageType::JoystickButtonDown:
        // A zero mask would not parse back, since joystick buttons must be 1..65535, so such
        // messages give no event.
        return m.buttons > 0 ? std::optional(input::joyDown(frame, m.buttons)) : std::nullopt;
    case MessageType::JoystickButtonUp:
        return m.buttons > 0 ? std::optional(input::joyUp(frame, m.buttons)) : std::nullopt;
    case MessageType::Close:
        return input::simple(frame, InputEventKind::Close);
    case MessageType::Activate:
        // One message type covers both directions; its active flag chooses Activate or Deactivate.
        return input::simple(frame, m.active ? InputEventKind::Activate : InputEventKind::Deactivate);
    default:
        return std::nullopt;
    }
}

} // namespace bramble::sys
