/*
 * Checks the logging action, which turns the console overlay on or off and picks its font by
 * index, and checks that the watch record types read their fields and do nothing when run. The
 * fixture gives the manager three loaded fonts, so indices 0 to 2 are valid.
 */
#include "control_support.h"
#include "platform/font.h"

#include <gtest/gtest.h>

namespace bramble {
namespace {

using test::Bytes;
using test::str;
using test::texts;

Bytes setLog(std::int32_t kind, const std::vector<std::string>& t) {
    Bytes b;
    return std::move(texts(b.i32(78).i32(kind), t));
}

class LoggingTest : public test::ControlTest {
protected:
    LoggingTest() {
        startData();
        for (int i = 0; i < 3; ++i) {
            manager->fonts.push_back(std::make_unique<Font>());
            manager->fonts.back()->loaded = true;
        }
    }
};

// Only "true", exactly, enables the overlay; "True" turns it off.
TEST_F(LoggingTest, SetLogEnablesTheOverlayAndChoosesItsFont) {
    run(setLog(1, {"true"}));
    EXPECT_TRUE(console.enabled());
    EXPECT_FALSE(console.visible()) << "shown only when the user toggles it";
    run(setLog(1, {"True"}));
    EXPECT_FALSE(console.enabled());
    variable(self, "%on", "true");
    run(setLog(1, {"%on"}));
    EXPECT_TRUE(console.enabled()) << "resolved";
    run(setLog(1, {}));
    run(setLog(7, {"false"}));
    EXPECT_TRUE(console.enabled()) << "no texts, or another kind: nothing";

    variable(self, "%font", "2");
    run(setLog(0, {"%font"}));
    // The same font chosen twice still counts as one use.
    run(setLog(0, {"%font"}));
    EXPECT_EQ(console.font(), manager->fonts[2].get());
    EXPECT_EQ(manager->fonts[2]->useCount, 1) << "the console holds one use of its font";
    run(setLog(0, {"1"}));
    EXPECT_EQ(console.font(), manager->fonts[1].get());
    EXPECT_EQ(manager->fonts[2]->useCount, 0);
    EXPECT_EQ(manager->fonts[1]->useCount, 1);
    // Index 9 is past the three fonts, so the console has no font and gives back its use of the
    // old one.
    run(setLog(0, {"9"}));
    EXPECT_EQ(console.font(), nullptr);
    EXPECT_EQ(manager->fonts[1]->useCount, 0);
}

TEST_F(LoggingTest, WatchTypesReadTheirFieldsAndRunPast) {
    // A list of five records, each a type number followed by its fields.
    Bytes b;
    b.i32(5);
    b.i32(30).i32(2).i32(10).i32(20);
    str(b.i32(36), "o").i32(1).i32(2);
    str(str(b.i32(95), "%var").u8(1).i32(3).i32(4), "%s: %d");
    str(str(b.i32(10), "first"), "second");
    str(str(b.i32(56), "first"), "second");
    auto stream = files.open(b);
    const ActionList list = readActionList(*stream);
    ASSERT_EQ(list.size(), 5u);
    // No byte is left over, which shows that each reader took exactly its own fields.
    EXPECT_EQ(stream->bytesLeft(), 0) << "every field read, nothing more";
    EXPECT_EQ(runList(self, list, &self), ActionResult::Finished);
    EXPECT_TRUE(self.runningActions.empty() && self.updateActions.empty());
    EXPECT_TRUE(console.watchLines().empty());
}

} // namespace
} // namespace bramble
