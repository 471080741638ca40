/*
 * Tests parseInputScript and writeInputScript, the text form of scripted input. Each line holds a
 * frame number, an event kind and its arguments. Parsing returns the events together with errors
 * that carry line numbers; a bad line is skipped while the rest still parse. Writing and then
 * parsing a script reproduces it exactly, including escaped text and unpaired surrogates.
 */
#include "system/headless/input_script.h"
#include "system/keys.h"

#include <gtest/gtest.h>

namespace bramble::sys {
namespace {

TEST(InputScript, ParsesEveryEventKind) {
    const auto parsed = parseInputScript("# a session\n"
                                         "\n"
                                         "12 key down 0x25\n"
                                         "12 key down 65 0x61\r\n"
                                         "  13 key up 0x25\n"
                                         "14 text Hello, wörld \\u00e9\\n\n"
                                         "30 mouse move 512 384\n"
                                         "31 mouse down 1 -5 0x10\n"
                                         "32 mouse up 2 7 8\n"
                                         "40 wheel -1\n"
                                         "50 joy move 65535 32767\n"
                                         "50 joy down 3\n"
                                         "51 joy up 0x1\n"
                                         "60 close\n"
                                         "61\tactivate\n"
                                         "62 deactivate\n"
                                         "63 minimise\n"
                                         "64 restore\n"
                                         "65 text");
    ASSERT_TRUE(parsed.ok()) << parsed.errors.front().line << ": " << parsed.errors.front().message;
    const InputScript expected = {
        input::keyDown(12, vk::Left),
        input::keyDown(12, 'A', u'a'),
        input::keyUp(13, vk::Left),
        input::text(14, u"Hello, wörld é\n"),
        input::mouseMove(30, 512, 384),
        input::mouseDown(31, 1, -5, 16),
        input::mouseUp(32, 2, 7, 8),
        input::wheel(40, -1),
        input::joyMove(50, 65535, 32767),
        input::joyDown(50, 3),
        input::joyUp(51, 1),
        input::simple(60, InputEventKind::Close),
        input::simple(61, InputEventKind::Activate),
        input::simple(62, InputEventKind::Deactivate),
        input::simple(63, InputEventKind::Minimise),
        input::simple(64, InputEventKind::Restore),
        input::text(65, u""),
    };
    EXPECT_EQ(parsed.script, expected);
}

TEST(InputScript, KeysMayBeNamed) {
    const auto parsed =
        parseInputScript("12 key down Space\n13 key up left\n14 key down a 0x61\n15 key down F12\n"
                         "16 key down 7\n17 key up ESCAPE\n");
    ASSERT_TRUE(parsed.ok()) << parsed.errors.front().message;
    // Key names match regardless of case ('left', 'ESCAPE'). A single letter gives its upper-case
    // code ('a' is 'A'), while a lone digit is read as a number, so "7" gives code 7.
    const InputScript expected = {input::keyDown(12, vk::Space), input::keyUp(13, vk::Left),
                                  input::keyDown(14, 'A', u'a'), input::keyDown(15, vk::F1 + 11),
                                  input::keyDown(16, 7),         input::keyUp(17, vk::Escape)};
    EXPECT_EQ(parsed.script, expected);
}

TEST(InputScript, ReportsEachBadLineWithItsNumberAndKeepsTheRest) {
    struct Case {
        const char* line;
        const char* message; // part of the expected message
    } cases[] = {
        {"key down 1", "frame"},
        {"-1 close", "frame"},
        {"5", "missing event"},
        {"5 jump", "unknown event 'jump'"},
        {"5 key press 1", "unknown event 'key press'"},
        {"5 key down", "missing key code"},
        {"5 key down 256", "key code"},
        {"5 key down 0x", "key code"},
        {"5 key down 12abc", "key code"},
        {"5 key down Spacebar", "key code"},
        {"5 key up 1 0x61", "unexpected"},
        {"5 key down 1 0x10000", "character"},
        {"5 key down 1 2 3", "unexpected"},
        {"5 mouse move 1", "missing y"},
        {"5 mouse down 3 0 0", "button"},
        {"5 mouse move 1 2 3", "unexpected"},
        {"5 wheel 0", "wheel"},
        {"5 wheel 2", "wheel"},
        {"5 joy move 65536 0", "joystick x"},
        {"5 joy down 0", "joystick buttons"},
        {"5 close now", "unexpected"},
        {"5 text bad \\q escape", "escape"},
        {"5 text ends with \\", "lone"},
        {"5 text \\u12", "\\u"},
        {"5 text \xff\xfe", "UTF-8"},
        {"5 text \xed\xa0\x80", "UTF-8"},
        {"99999999999999999999 close", "frame"},
    };
    // The cases show the limits: key codes up to 255; a character only on key down and within one
    // UTF-16 unit; mouse buttons below 3; a wheel of only -1 or 1; joystick axes up to 65535 and
    // non-zero buttons; a frame that fits its integer; text in valid UTF-8 with known escapes.
    for (const auto& c : cases) {
        const auto parsed = parseInputScript(std::string("1 close\n") + c.line + "\n2 close\n");
        ASSERT_EQ(parsed.errors.size(), 1u) << c.line;
        EXPECT_EQ(parsed.errors[0].line, 2) << c.line;
        EXPECT_NE(parsed.errors[0].message.find(c.message), std::string::npos)
            << c.line << " gave: " << parsed.errors[0].message;
        EXPECT_EQ(parsed.script.size(), 2u) << c.line;
    }
}

TEST(InputScript, WritingThenParsingGivesTheSameEvents) {
    // Holds what the writer must escape or keep: backslash, tab, CR and LF, '#', leading and
    // trailing spaces, a surrogate pair, lone surrogates and control characters. Key code 255 is
    // the top of the range, and frame 1099511627776 is 2^40, beyond 32 bits.
    const InputScript script = {
        input::keyDown(0, vk::Escape),
        input::keyDown(3, 'Q', u'q'),
        input::keyUp(3, 255),
        input::text(4, u"plain"),
        input::text(4, u"back\\slash\ttab\r\nnew # not a comment"),
        input::text(5, u" leading and trailing "),
        input::text(5, u"\U0001F600 pair, lone \xD800 and \xDC00, ctrl \x01\x7F"),
        input::text(5, u""),
        input::mouseMove(6, -3, 4000),
        input::mouseDown(6, 2, 0, 0),
        input::mouseUp(7, 0, 1, 1),
        input::wheel(8, 1),
        input::joyMove(9, 0, 65535),
        input::joyDown(9, 0xFFFF),
        input::joyUp(9, 8),
        input::simple(10, InputEventKind::Close),
        input::simple(11, InputEventKind::Activate),
        input::simple(12, InputEventKind::Deactivate),
        input::simple(13, InputEventKind::Minimise),
        input::simple(1099511627776, InputEventKind::Restore),
    };
    const std::string text = writeInputScript(script);
    const auto parsed = parseInputScript(text);
    ASSERT_TRUE(parsed.ok()) << text;
    EXPECT_EQ(parsed.script, script) << text;
    // Writing the parsed script again gives the same text, so each event has one written form.
    EXPECT_EQ(writeInputScript(parsed.script), text);
    // Key codes are written as 0x-prefixed hex, never as names.
    EXPECT_EQ(writeInputEvent(input::keyDown(12, vk::Left)), "12 key down 0x25");
}

} // namespace
} // namespace bramble::sys
