/*
 * Drives the window actions of a Gui script through the engine's action factory on the headless
 * backend. Each helper encodes one action record as bytes. run() parses the record with
 * createActionData and executes it with the fixture's script, and the tests then read the Window
 * and the system window back. The fixture points the game, input, window and data singletons at
 * its own members, and its destructor clears them again.
 */
#include "app/engine.h"
#include "app/game.h"
#include "content/data.h"
#include "platform/input.h"
#include "platform/window.h"
#include "script/action_factory.h"
#include "script/registers.h"
#include "script/script_support.h"
#include "support/headless.h"

#include <gtest/gtest.h>

namespace bramble {
namespace {

using test::Bytes;
using test::str;

// Writes 76, the kind and the argument count, then each argument as a string, so a size request
// carries two strings after the count.
Bytes setWindow(std::int32_t kind, const std::vector<std::string>& arguments) {
    Bytes b;
    b.i32(76).i32(kind).i32(static_cast<std::int32_t>(arguments.size()));
    for (const std::string& a : arguments) str(b, a);
    return b;
}

Bytes checkSize(std::int32_t reg, const std::string& width, const std::string& height) {
    Bytes b;
    return std::move(str(str(b.i32(137).i32(reg), width), height));
}

class WindowActionTest : public test::ScriptTest {
protected:
    // Members are built in declaration order. The headless backend therefore exists before the
    // window, and the temporary folder exists before the data manager reads its path.
    WindowActionTest() : backend(test::installHeadless()), manager(folder.path().string() + "/") {
        Singletons& s = singletons();
        s.game = &game;
        s.input = &input;
        s.window = &window;
        s.data = &manager;
        window.setLimits(800, 600, 1024, 768);
    }
    // Clearing the singletons keeps later tests from reaching this fixture's destroyed members.
    ~WindowActionTest() override { singletons() = Singletons{}; }
    void run(const Bytes& record) { runList(self, {createActionData(*files.open(record))}, &self); }

    test::HeadlessScope backend;
    test::TempFolder folder;
    test::StreamFiles files;
    Data manager;
    Game game;
    Input input;
    Window window;
    Script self{ScriptKind::Gui};
};

TEST_F(WindowActionTest, RequestsAreStoredAndAppliedByKindThree) {
    self.variables.push_back(std::make_unique<Var>("%w", "900"));
    // %w resolves to 900 through the script's variables, so the requested size is 900 by 700 while
    // the window is not yet initialised.
    run(setWindow(0, {"%w", "700"}));
    run(setWindow(0, {"640"})); // a size needs both
    run(setWindow(1, {"0"}));
    run(setWindow(2, {"1"}));
    EXPECT_EQ(window.clientWidth(), 900);
    EXPECT_EQ(window.clientHeight(), 700);
    EXPECT_FALSE(window.fullScreen());
    EXPECT_TRUE(window.vsync());
    run(setWindow(1, {"true"}));
    EXPECT_FALSE(window.fullScreen()) << "only \"1\" switches on";
    // An unused kind only has to run; nothing is checked afterwards.
    run(setWindow(9, {"1"}));

    // Once initialised, the window keeps a size request until kind 3 applies it to the system
    // window.
    window.initialise();
    run(setWindow(0, {"1000", "750"}));
    EXPECT_EQ(sys::windows().clientRect().width(), 900) << "stored until applied";
    run(setWindow(3, {}));
    EXPECT_EQ(sys::windows().clientRect().width(), 900) << "without arguments nothing happens";
    run(setWindow(3, {"x"}));
    EXPECT_EQ(sys::windows().clientRect().width(), 1000);
    EXPECT_EQ(window.viewWidth(), 1000);
}

TEST_F(WindowActionTest, TitleComesFromALocalizedText) {
    manager.localizations.push_back(std::make_unique<Localization>(Localization{u"Kettle"}));
    run(setWindow(4, {"0"}));
    EXPECT_EQ(window.title(), u"Kettle");
    run(setWindow(4, {"3"}));
    EXPECT_EQ(window.title(), u"Kettle") << "a missing text keeps the title";
}

TEST_F(WindowActionTest, CheckWindowSizeWritesAValueRegister) {
    const sys::Rect outer = sys::windows().outerRectFor({0, 0, 100, 100}, sys::WindowStyle::Ordinary);
    // Subtracting the frame that outerRectFor adds to a 100 by 100 client gives the largest client
    // the checks expect to fit 1920 by 1080. With a 16-pixel-wide frame, w would be 1904: w passes
    // and w + 1 fails.
    const int w = 1920 - (outer.width() - 100), h = 1080 - (outer.height() - 100);
    self.variables.push_back(std::make_unique<Var>("%h", std::to_string(h)));
    struct Case {
        std::int32_t reg;
        std::string width, height;
        std::string* slot;
        const char* expected;
    } cases[] = {
        {3, std::to_string(w), "%h", &registers().values[3], "1"},
        {3, std::to_string(w + 1), "%h", &registers().values[3], "0"},
        {10, "99999999999", "99999999999", &registers().status, "0"},
        {10, "-2147483648", "10", &registers().status, "1"},
    };
    // Register 3 writes values[3] and register 10 writes the status register. A width that
    // overflows int32 yields 0, and the lowest int32 width yields 1.
    for (const Case& c : cases) {
        run(checkSize(c.reg, c.width, c.height));
        EXPECT_EQ(*c.slot, c.expected) << c.width << "x" << c.height;
    }
    run(checkSize(11, "1", "1")); // no such register: nothing, no harm
}

} // namespace
} // namespace bramble
