// The engine-drawn cursor: its definitions, when it draws and which view, the input's say over its
// visibility, the cursor action, damaged definitions, and a golden screenshot of its looks.
#include "app/engine.h"
#include "app/game.h"
#include "content/text.h"
#include "platform/cursor.h"
#include "platform/cursor_data.h"
#include "platform/input.h"
#include "platform/window.h"
#include "script/resolve.h"
#include "view/gui_view_fixture.h"

#include <gtest/gtest.h>
#include <optional>

using namespace bramble;
using namespace bramble::test;

namespace {

// A cursor definition as content stores it.
Bytes cursorRecord(const std::vector<ViewRecord>& views, std::int32_t pressedView) {
    // The record is an i32 view count, each view's own bytes in order, then an i32 pressed-view
    // index.
    Bytes b;
    b.i32(static_cast<std::int32_t>(views.size()));
    for (const ViewRecord& v : views) {
        const Bytes one = v.bytes();
        b.data.insert(b.data.end(), one.data.begin(), one.data.end());
    }
    return b.i32(pressedView);
}

// Kind 0 is a still view showing one frame. side gives the width and height and offset gives the
// shift seen in the drawing tests, for example 16 and 8 for the whole sprite.
ViewRecord stillView(std::int32_t frame, std::int32_t side, std::int32_t offset) {
    ViewRecord v;
    v.kind = 0;
    v.frame = frame;
    v.geometry = {{7, 7, 7, 7}, {side, side, offset, offset}};
    return v;
}

// Kind 1 alternates two frames, 100 ms each, so a frame delta of 0.1 s moves it on by one frame.
ViewRecord animatedView() {
    ViewRecord v;
    v.kind = 1;
    v.frames = {kRed, kGreen};
    v.geometry = {{7, 7, 7, 7}, {10, 10, 0, 0}};
    v.durationMs = 100;
    return v;
}

// Definition 0: the whole sprite with its top-left corner on the pointer, the animated view and
// the blue quadrant (pressed). Definition 1: a view of an unknown kind, a white quadrant, and a
// pressed view it does not have.
class CursorTest : public GuiViewDrawingTest {
protected:
    // The singletons are set before the Cursor is built, because the Cursor installs hooks into
    // the input and the window, which are removed again when it is destroyed.
    CursorTest() {
        Singletons& s = singletons();
        s.game = &game;
        s.window = &window;
        s.input = &input;
        // The second definition is assembled by hand. It has a count of 2, a view of unknown kind
        // 9, the white still view, and then pressed view 5, which does not exist.
        Bytes unknown;
        unknown.i32(9);
        Bytes second;
        second.i32(2);
        second.data.insert(second.data.end(), unknown.data.begin(), unknown.data.end());
        const Bytes white = stillView(kWhite, 8, 0).bytes();
        second.data.insert(second.data.end(), white.data.begin(), white.data.end());
        second.i32(5);
        definitions = {cursorRecord({stillView(kWhole, 16, 8), animatedView(), stillView(kBlue, 12, 0)}, 2),
                       second};
        // The definitions lie in the main data file at their offsets, read when asked for.
        Bytes file;
        // Each definition records its offset in the file before its bytes are appended, so offset
        // 0 is the first definition and the second follows right after its last byte.
        for (const Bytes& d : definitions) {
            auto record = std::make_unique<CursorData>();
            record->offset = static_cast<std::int32_t>(file.data.size());
            data().cursors.push_back(std::move(record));
            file.data.insert(file.data.end(), d.data.begin(), d.data.end());
        }
        temp.write(data().mainDataPath().substr(root().size()), file.data);
        cursor.emplace();
        s.cursor = &*cursor;
    }
    // The cursor goes first, while the singletons it unhooks from are still set, and only then is
    // its own singleton cleared.
    ~CursorTest() override {
        cursor.reset();
        singletons().cursor = nullptr;
    }

    // Shows the engine cursor with definition `index` as the input would.
    void show(std::int32_t index = 0) {
        cursor->setDefinition(index);
        cursor->enabled = true;
        cursor->visible = true;
    }
    // The drawn quads of one cursor draw.
    std::vector<TracedDraw> drawn() {
        clearTrace();
        cursor->draw();
        return draws();
    }
    // Reads and runs one cursor action with `arguments`.
    ActionResult act(std::int32_t kind, const std::vector<std::string>& arguments) {
        return runList(self, {readAction(kind, arguments)}, &self);
    }
    // An action record holds its type, the cursor sub-kind, the argument count and then each
    // argument as a string, and is read through the content file reader.
    ActionDataPtr readAction(std::int32_t kind, const std::vector<std::string>& arguments) {
        Bytes b;
        b.i32(57).i32(kind).i32(static_cast<std::int32_t>(arguments.size()));
        for (const std::string& a : arguments) str(b, a);
        return createActionData(*files.open(b));
    }

    Game game;
    Window window;
    Input input;
    std::optional<Cursor> cursor;
    std::vector<Bytes> definitions;
    Script self{ScriptKind::Item};
};

// Slots keep their indices, so an unreadable view leaves a null gap instead of shifting the views
// after it. Indices outside the slots, and definitions past the second, give null.
TEST_F(CursorTest, DefinitionsKeepTheirViewSlotsAndPressedView) {
    CursorData& first = *data().cursor(0);
    ASSERT_EQ(first.views.size(), 3u);
    EXPECT_EQ(first.views[1]->kind(), GuiViewKind::Animated);
    EXPECT_EQ(first.pressedView, 2);
    EXPECT_EQ(first.view(2)->width, 12) << "the current resolution's size";

    CursorData& second = *data().cursor(1);
    ASSERT_EQ(second.views.size(), 2u);
    EXPECT_EQ(second.view(0), nullptr) << "an unknown kind leaves its slot empty";
    EXPECT_EQ(second.view(1)->kind(), GuiViewKind::Static);
    EXPECT_EQ(second.pressedView, 5);
    EXPECT_EQ(second.view(5), nullptr);
    EXPECT_EQ(second.view(-1), nullptr);
    EXPECT_EQ(data().cursor(2), nullptr);
}

// Every prefix of each record is read, from zero bytes up to its full length, along with a record
// that claims 0x7fffffff views. Reading must still finish, and the view slots may never outnumber
// the record's 4-byte words.
TEST_F(CursorTest, DamagedDefinitionsNeverCrashOrAllocateBeyondTheirBytes) {
    Bytes absurd;
    absurd.i32(0x7fffffff).i32(0).i32(1);
    for (const Bytes& record : {definitions[0], definitions[1], absurd}) {
        for (std::size_t n = 0; n <= record.data.size(); ++n) {
            auto stream = files.open(std::vector<std::uint8_t>(record.data.begin(), record.data.begin() + n));
            CursorData d;
            d.read(*stream);
            EXPECT_TRUE(d.loaded);
            EXPECT_LE(d.views.size(), record.data.size() / 4);
            for (const auto& view : d.views)
                if (view) view->draw(0, 0, Colour{});
        }
    }
}

// One quad is drawn only when a definition is set, the cursor is enabled and visible, and system
// mode is off. Turning off any one of these draws nothing, and active() must agree.
TEST_F(CursorTest, DrawsOnlyWhenEnabledVisibleDefinedAndNotInSystemMode) {
    struct Case {
        bool define, enabled, visible, systemMode;
        std::size_t quads;
    } cases[] = {
        {true, true, true, false, 1},  {false, true, true, false, 0}, {true, false, true, false, 0},
        {true, true, false, false, 0}, {true, true, true, true, 0},
    };
    for (const Case& c : cases) {
        cursor->definition = nullptr;
        if (c.define) cursor->setDefinition(0);
        cursor->enabled = c.enabled;
        cursor->visible = c.visible;
        cursor->systemMode = c.systemMode;
        EXPECT_EQ(drawn().size(), c.quads) << c.define << c.enabled << c.visible << c.systemMode;
        EXPECT_EQ(cursor->active(), c.quads == 1);
    }
}

TEST_F(CursorTest, TheLeftButtonShowsThePressedViewAtTheMouseUntilReleased) {
    show();
    input.setMouse(-10, 4);
    // This returns the smallest x and y over the single quad's vertices. When the draw is not
    // exactly one quad it returns −1000, −1000 so the check fails.
    const auto topLeft = [&] {
        const auto d = drawn();
        if (d.size() != 1) return std::pair<float, float>{-1000, -1000};
        float x = 1e9f, y = 1e9f;
        for (const TracedVertex& v : d[0].vertices) {
            x = std::min(x, v.x);
            y = std::min(y, v.y);
        }
        return std::pair<float, float>{x, y};
    };
    // Back-buffer pixels: the view's origin is the centre of the 64 × 64 picture.
    EXPECT_EQ(topLeft(), (std::pair<float, float>{32 - 10, 32 + 4})) << "16 × 16 centred 8 right and down";
    input.mouseButton(0, true);
    // The pressed view is 12 × 12 with no offset, so it is centred on the pointer and its top-left
    // moves 6 up and left.
    EXPECT_EQ(topLeft(), (std::pair<float, float>{32 - 10 - 6, 32 + 4 - 6}))
        << "12 × 12 centred on the pointer";
    input.mouseButton(1, true);
    input.mouseButton(0, false);
    EXPECT_EQ(topLeft(), (std::pair<float, float>{32 - 10, 32 + 4})) << "only the left button presses";

    // The pressed view comes from the definition; a script may change the normal one.
    cursor->normalView = 1;
    EXPECT_EQ(cursor->currentView(), data().cursor(0)->view(1));
    cursor->setDefinition(1);
    EXPECT_EQ(cursor->pressedView, 5);
    input.mouseButton(0, true);
    EXPECT_EQ(cursor->currentView(), nullptr);
    EXPECT_TRUE(drawn().empty()) << "a view the definition does not have shows nothing";
}

// A frame delta of 0.1 s equals one 100 ms frame. The disabled update leaves the animation on
// frame 0 and the enabled one moves it to frame 1. Once pressed, the pressed view is the one that
// updates.
TEST_F(CursorTest, UpdatesTheShownViewOnlyWhileItWouldDraw) {
    show();
    cursor->normalView = 1;
    auto& animated = static_cast<GuiViewAnimated&>(*cursor->currentView());
    game.frameDelta = 0.1f;
    cursor->enabled = false;
    cursor->update();
    EXPECT_EQ(animated.frame, 0);
    cursor->enabled = true;
    cursor->update();
    EXPECT_EQ(animated.frame, 1);
    input.mouseButton(0, true); // the pressed view updates instead
    cursor->update();
    EXPECT_EQ(animated.frame, 1);
}

// The input decides visibility on its own update. Switching to system mode through the action
// takes effect at the next input update, not at once.
TEST_F(CursorTest, InputShowsItAndSystemModeHandsThePointerBackAtTheNextInputUpdate) {
    window.setFullScreen(true);
    input.update();
    EXPECT_TRUE(cursor->visible) << "full screen hides the system cursor for the engine's";
    EXPECT_TRUE(input.engineCursorShown());
    EXPECT_FALSE(cursor->enabled) << "whether it draws stays the script's choice";

    EXPECT_EQ(act(7, {"1"}), ActionResult::Finished);
    EXPECT_TRUE(cursor->systemMode);
    EXPECT_TRUE(window.hooks().systemCursorMode());
    EXPECT_TRUE(input.engineCursorShown());
    input.update();
    EXPECT_FALSE(cursor->visible);
    EXPECT_FALSE(input.engineCursorShown());

    act(7, {"0"});
    input.update();
    EXPECT_TRUE(cursor->visible);
}

// The switcher changes the normal view from inside the update list. The animation's timer then
// equals this pass's frame delta, which shows the cursor updated after the list in the same pass.
// The delta is shorter than a frame, so no frame advanced.
TEST_F(CursorTest, TheGameUpdatesItAfterItsUpdateListWithTheFramesDelta) {
    show();
    game.start(nullptr);
    // Something in the update list switches to the animated view: it moves in the same pass.
    auto switcher = std::make_shared<StepData>([](Step&) { return ActionResult::Finished; },
                                               [this] { cursor->normalView = 1; });
    game.addUpdateAction(switcher->createAction(&game));
    auto& animated = static_cast<GuiViewAnimated&>(*data().cursor(0)->view(1));
    presentFrames(*backend, 1);
    game.update();
    ASSERT_GT(game.frameDelta, 0);
    ASSERT_LT(game.frameDelta, animated.frameDuration);
    EXPECT_EQ(animated.timer, game.frameDelta);
}

// Destroying the cursor clears its hooks in both the input and the window, so the later input
// update has nothing to call.
TEST_F(CursorTest, TheHooksGoWithTheCursor) {
    ASSERT_TRUE(input.hooks().systemCursorMode);
    cursor.reset();
    singletons().cursor = nullptr;
    EXPECT_FALSE(input.hooks().systemCursorMode);
    EXPECT_FALSE(input.hooks().setEngineCursorVisible);
    EXPECT_FALSE(window.hooks().systemCursorMode);
    window.setFullScreen(true);
    input.update(); // nothing left to call
    EXPECT_TRUE(input.engineCursorShown());
}

// The sub-kinds exercised are: 0 sets the definition, 1 the normal view, 2 enabled, 5 reads
// enabled into a variable, 4 confinement, 6 reads confinement, 3 moves the pointer, 8 forces the
// system cursor and 7 sets system mode. An unknown sub-kind still finishes.
TEST_F(CursorTest, TheActionSetsEachSwitch) {
    self.variables.push_back(std::make_unique<Var>("%on", "true"));
    self.variables.push_back(std::make_unique<Var>("%out", ""));
    const auto out = [&] { return std::string(resolveValue("%out", &self, &self)); };
    input.setMouse(5, 7);

    act(0, {"1"});
    EXPECT_EQ(cursor->definition, data().cursor(1));
    EXPECT_EQ(cursor->pressedView, 5);
    act(1, {"2"});
    EXPECT_EQ(cursor->normalView, 2);
    act(2, {"%on"});
    EXPECT_TRUE(cursor->enabled) << "resolved";
    act(5, {"%out"});
    EXPECT_EQ(out(), "true");
    act(2, {"1"});
    EXPECT_FALSE(cursor->enabled) << "only \"true\" switches it on";
    act(5, {"%out"});
    EXPECT_EQ(out(), "false");
    act(4, {"%on"});
    EXPECT_TRUE(input.confined);
    act(6, {"%out"});
    EXPECT_EQ(out(), "true");
    act(3, {});
    EXPECT_EQ(input.mouseX(), 5) << "no argument: nothing happens";
    // One non-numeric argument moves the pointer from (5, 7) to (0, 0).
    act(3, {"x"});
    EXPECT_EQ(std::pair(input.mouseX(), input.mouseY()), std::pair(0.0f, 0.0f));
    act(8, {"true"});
    EXPECT_TRUE(input.forceSystemCursor);
    act(7, {"true"});
    EXPECT_TRUE(cursor->systemMode);
    act(7, {"yes"});
    EXPECT_FALSE(cursor->systemMode);
    EXPECT_EQ(act(42, {"true"}), ActionResult::Finished);
}

// A definition-choosing action loads its definition when it is read, not when it runs. Reading one
// with an index that does not exist, or with another sub-kind, loads nothing.
TEST_F(CursorTest, ChoosingADefinitionReadsItWithTheScript) {
    ASSERT_FALSE(data().cursors[1]->loaded);
    readAction(0, {"1"});
    EXPECT_TRUE(data().cursors[1]->loaded);
    readAction(0, {"7"}); // no such definition
    readAction(1, {"0"});
    EXPECT_FALSE(data().cursors[0]->loaded);
    act(0, {"7"});
    EXPECT_EQ(cursor->definition, nullptr) << "no definition, nothing to draw";
}

// A world transform scaled 2× is left in place. The normal view at (−24, −24) and then the pressed
// view at half alpha at (10, 12) are drawn into one picture and compared with the golden image.
TEST_F(CursorTest, NormalAndPressedOnScreenWhateverTheTransformLeftBefore) {
    show();
    // A level's camera might leave a zoomed, scrolled world behind; the pointer must not follow it.
    sys::graphics().setTransform(sys::TransformKind::World, sys::matrixScaling(2, 2, 1));
    input.setMouse(-24, -24);
    cursor->draw();
    input.setMouse(10, 12);
    input.mouseButton(0, true);
    cursor->colour = Colour{1, 1, 1, 0.5f};
    cursor->draw();
    EXPECT_TRUE(matches("cursor_states"));
}

} // namespace
