// The tool's message band: long messages are broken into lines that fit the window.
#include "message_overlay.h"

#include <gtest/gtest.h>

namespace {

using bramble::tool::wrapText;
using Lines = std::vector<std::string>;

// Each case wraps its text at its column width; explicit newlines split first, then spaces, and a
// word longer than the width is cut, so "abcdefghij" at 4 columns gives "abcd", "efgh", "ij",
// while doubled spaces and trailing breaks leave no empty lines.
TEST(MessageOverlay, TextBreaksAtItsOwnLinesThenAtSpacesThenWithinWords) {
    const struct {
        std::string text;
        std::size_t columns;
        Lines expected;
    } cases[] = {
        {"short", 10, {"short"}},
        {"one two three", 7, {"one two", "three"}},
        {"first\nsecond line here", 8, {"first", "second", "line", "here"}},
        {"abcdefghij", 4, {"abcd", "efgh", "ij"}},
        {"a  b", 1, {"a", "b"}},
        {"ends with a break\n\n", 40, {"ends with a break"}},
        {"", 10, {}},
    };
    // Streaming the case's text names the failing input in the message.
    for (const auto& c : cases) EXPECT_EQ(wrapText(c.text, c.columns), c.expected) << c.text;
}

} // namespace
