// The number a variable keeps beside its text: it must read, combine and spell exactly as the text
// conversions do, whatever the text looks like.
#include "content/text.h"
#include "script/var.h"

#include <climits>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace bramble {
namespace {

// Texts that are not a number's own spelling as well as ones that are, at the edges of the range.
const std::vector<std::string> kTexts = {
    "",           "0",          "7",           "-0",          "-",           "007", " 12",
    "12 ",        "+5",         "1.0",         "1.5",         "1e3",         "12a", "abc",
    "2147483647", "2147483648", "-2147483648", "-2147483649", "99999999999", "nan", "inf",
    "-inf",       "0x10",       "^5",          "\xE9\xE8",    "-7",
};

TEST(VarNumber, ReadsAsTextToIntAndLeavesTheTextAlone) {
    for (const std::string& text : kTexts) {
        SCOPED_TRACE("text \"" + text + "\"");
        Var var("%n", text);
        EXPECT_EQ(var.number(), textToInt(text));
        EXPECT_EQ(var.value(), text);
        EXPECT_FALSE(var.spellsNumber()) << "a text as written is never taken for a spelling";
    }
}

TEST(VarNumber, NumbersAreSpelledAsIntToTextAndReadBackExactly) {
    for (const std::int32_t n : {0, 1, -1, 9, 10, -10, 99, 100, 12345, -98765, 1000000000, -999999999,
                                 INT_MAX, INT_MIN, INT_MIN + 1}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(textToInt(intToText(n)), n);
        Var var("%n", "old");
        var.setInt(n);
        EXPECT_TRUE(var.spellsNumber());
        EXPECT_EQ(var.number(), n);
        EXPECT_EQ(var.value(), intToText(n));
        // Set again before the text was read, then as text: the text wins and is read afresh.
        var.setInt(n / 3);
        var.setValue("1.0");
        EXPECT_FALSE(var.spellsNumber());
        EXPECT_EQ(var.value(), "1.0");
        EXPECT_EQ(var.number(), textToInt("1.0"));
    }
}

// Every operation from every kind of current text with every kind of operand gives what combining
// the texts gives, also when the second step starts from a number whose text was never written out.
TEST(VarNumber, OperationsGiveWhatTheTextsGive) {
    const std::vector<std::string> operands = {"5",   "-5", "0",          "1.0", " 3",
                                               "abc", "^7", "2147483647", "",    "-1"};
    for (std::int32_t operation = -1; operation <= 10; ++operation) {
        for (const std::string& current : kTexts) {
            for (const std::string& op : operands) {
                SCOPED_TRACE("operation " + std::to_string(operation) + " on \"" + current + "\" with \"" +
                             op + "\"");
                const bool caret = !op.empty() && op.front() == '^';
                const std::string once = combineText(current, op, operation, caret, true);
                const std::string twice = combineText(once, op, operation, caret, true);
                Var var("%a", current);
                var.applyOperation(op, operation);
                var.applyOperation(op, operation);
                EXPECT_EQ(var.value(), twice);
                EXPECT_EQ(var.number(), textToInt(twice));

                if (operation == 0 || operation == 3) continue; // set and append take texts
                // The number form: the operand as a number is its spelling as a text.
                Var numeric("%a", current);
                numeric.applyNumber(textToInt(op), operation);
                EXPECT_EQ(numeric.value(),
                          combineText(current, intToText(textToInt(op)), operation, false, true));
            }
        }
    }
}

TEST(VarNumber, ChildrenSortAndMatchByTheirCurrentTexts) {
    Var list("%l", "");
    list.appendChild("a", "3");
    list.appendChild("b", "x");
    list.appendChild("c", "1");
    list.findChild("b")->setInt(2); // the text "2" is not written out yet
    list.sortChildren(0, 1);
    std::string order;
    for (const auto& child : list.children()) order += child->name();
    EXPECT_EQ(order, "cba");
    list.removeChildWithValue("2");
    EXPECT_FALSE(list.hasChild("b"));
    list.findChild("a")->setInt(1);
    list.removeChildrenWithValue("1");
    EXPECT_TRUE(list.children().empty());

    Var source("%s", "");
    source.appendChild("k", "0").setInt(42);
    Var copy("%c", "");
    copy.appendCopiesOf(source);
    EXPECT_EQ(copy.children()[0]->value(), "42");
}

} // namespace
} // namespace bramble
