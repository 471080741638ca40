/*
 * Checks the table of action types and how action definitions are read from a byte stream. Each
 * type index appears once and lies within the factory's range. Unknown indices and lists nested
 * past the depth limit end the process. Counts larger than the bytes left stop reading at the end
 * of the stream rather than failing. Each test builds its bytes with Bytes and opens them through
 * StreamFiles, and tests that read nested lists install the test factory for their scope.
 */
#include "script/action_factory.h"
#include "script/script_data.h"
#include "script_support.h"
#include "support/bytes.h"

#include <gtest/gtest.h>
#include <set>

namespace bramble {
namespace {

using test::Bytes;
using test::label;
using test::str;

TEST(ActionTypes, ListEveryIndexOfTheFormatOnce) {
    const auto types = actionTypes();
    EXPECT_EQ(types.size(), 162u);
    std::set<std::int32_t> seen;
    for (const auto& type : types) {
        EXPECT_TRUE(type.index >= 0 && type.index < ActionFactory::kIndexCount);
        EXPECT_TRUE(seen.insert(type.index).second);
    }
    // Index 158 is the one gap checked here: it is absent from the list, and findActionType
    // returns null for it.
    EXPECT_EQ(seen.count(158), 0u);
    EXPECT_EQ(findActionType(158), nullptr);
    EXPECT_STREQ(findActionType(0)->name, "UpdateMove");
    EXPECT_STREQ(findActionType(42)->name, "Return");
    EXPECT_STREQ(findActionType(162)->name, "ExistObject");
}

class FactoryTest : public ::testing::Test {
protected:
    std::unique_ptr<FileStream> open(const Bytes& b) { return files.open(b); }
    test::StreamFiles files;
};

using FactoryDeathTest = FactoryTest;

TEST_F(FactoryDeathTest, UnknownOrUnbuiltIndicesAreFatal) {
    // 163 lies past the last listed type, -1 is negative and 158 is the gap. Each must end the
    // process with exit code 0 and a message naming that index.
    for (std::int32_t index : {163, -1, 158}) {
        auto stream = open(Bytes().i32(index).i32(0));
        EXPECT_EXIT(createActionData(*stream), ::testing::ExitedWithCode(0),
                    "Can't create action with index\\[" + std::to_string(index) + "\\]!");
    }
}

TEST_F(FactoryDeathTest, ActionListsNestedTooDeeplyAreFatal) {
    const ScopedActionFactory factory(test::testFactory());
    Bytes b;
    b.i32(1);
    // Wraps the label in kMaxActionListDepth + 1 records of index 59, each holding a list of one,
    // and the reader must refuse that depth.
    for (int i = 0; i <= kMaxActionListDepth; ++i) b.i32(59).i32(1);
    label(b, "deepest");
    auto stream = open(b);
    EXPECT_EXIT(readActionList(*stream), ::testing::ExitedWithCode(0), "nested deeper than");
}

TEST_F(FactoryTest, NestedListsWithinTheLimitRead) {
    const ScopedActionFactory factory(test::testFactory());
    Bytes b;
    b.i32(1).i32(59).i32(2);
    label(b, "inner").i32(42);
    const auto list = readActionList(*open(b));
    ASSERT_EQ(list.size(), 1u);
    const auto* group = dynamic_cast<const test::GroupData*>(list[0].get());
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->body.size(), 2u);
}

TEST_F(FactoryTest, TruncatedDefinitionsStopAtTheEnd) {
    const ScopedActionFactory factory(test::testFactory());
    // Counts far beyond what the bytes could hold.
    Bytes handlers;
    // The handler count and the action count are both INT32_MAX, yet only one label follows.
    // Reading ends with the bytes and keeps one handler holding one action.
    str(handlers.i32(INT32_MAX), "onX").i32(0).i32(INT32_MAX);
    label(handlers, "only");
    ScriptData data(*open(handlers));
    ASSERT_EQ(data.handlers.size(), 1u);
    EXPECT_EQ(data.handlers[0]->actions.size(), 1u);

    Bytes cut;
    str(cut.i32(3), "onX").i32(0).i32(2);
    label(cut, "whole").i32(30).u8(9).text("par"); // the second label's text runs out
    auto stream = open(cut);
    // The first handler is still kept, although the stream ran out inside its second action.
    ScriptData partial(*stream);
    EXPECT_TRUE(stream->truncated());
    EXPECT_EQ(partial.handlers.size(), 1u);

    // A text count of 1 << 30 with a single text behind it yields just that one text.
    auto texts = open(Bytes().i32(1 << 30).u8(1).text("a"));
    EXPECT_EQ(readTextList(*texts).size(), 1u);

    // A negative count reads as an empty list and consumes only the count itself, so the next int
    // read is still 7.
    auto negative = open(Bytes().i32(-4).i32(7));
    EXPECT_TRUE(readActionList(*negative).empty());
    EXPECT_EQ(negative->readInt32(), 7);
}

TEST_F(FactoryTest, FieldReaders) {
    // A flag byte of 2 reads as true and 0 as false. The float comes from four bytes, and
    // 0x3FC00000 gives 1.5f.
    auto stream = open(Bytes().u8(2).u8(0).i32(-9).i32(0x3FC00000));
    EXPECT_TRUE(readFlag(*stream));
    EXPECT_FALSE(readFlag(*stream));
    EXPECT_EQ(readInt(*stream), -9);
    EXPECT_EQ(readFloat(*stream), 1.5f);
}

} // namespace
} // namespace bramble
