// The GUI control actions read from records as content stores them and run on a small GUI: setting
// and reading item properties by kind, raising events on items and GUIs with arguments, and the
// mouse-down behaviour.

#include "content/text.h"
#include "gui/actions_gui.h"
#include "gui/gui_button.h"
#include "gui/gui_fixture.h"
#include "gui/gui_image.h"
#include "gui/gui_panel.h"
#include "gui/gui_progress.h"
#include "gui/gui_text.h"
#include "script/actions_variables.h"
#include "script/resolve.h"
#include "view/gui_view.h"

#include <functional>
#include <gtest/gtest.h>
#include <sstream>

namespace bramble::test {
namespace {

ActionRecord guiExecute(const std::string& target, const std::vector<std::string>& call) {
    Bytes b;
    // A type index, the target's name, then the event name and its arguments as one text list.
    lengthString(b.i32(86), target);
    return {textList(b, call)};
}

ActionRecord guiExecuteSwitch(const std::string& target, const std::vector<std::string>& call,
                              const std::string& selector) {
    Bytes b;
    lengthString(b.i32(117), target);
    // Like guiExecute, with a selector text added at the end; its resolved value is joined to the
    // event name.
    return {lengthString(textList(b, call), selector)};
}

ActionRecord mouseDown(const std::string& inputName, const std::string& event) {
    Bytes b;
    // The input's name comes before the event raised on each press.
    lengthString(lengthString(b.i32(29), inputName), event);
    return {b};
}

const ActionFactory& controlFactory() {
    // Label, probe and value records are registered under 30, 31 and 32 beside the control
    // actions. The handlers' valueAction entries log a name with its value, as in "b0=5".
    static const ActionFactory factory = [] {
        ActionFactory f;
        f.add<LabelData>(30);
        f.add<ProbeData>(31);
        f.add<ValueData>(32);
        registerGuiControlActions(f);
        return f;
    }();
    return factory;
}

// The enumerators double as item ids: the tests write "1", "2", "3" and "8" for kImage, kButton,
// kText and kOtherText. kCount is the number of ids the GUI record declares, so reordering them
// breaks both.
enum Id : std::int32_t {
    kRoot,
    kImage,
    kButton,
    kText,
    kCounter,
    kProgress,
    kInner,
    kNested,
    kOtherText,
    kCount,
};

// A root panel holding an image (two views), a button, a text, a counter, a progress bar, a second
// text and a panel at (20, 30) with an image at (1, 2) inside. Handlers log what they hear.
class GuiControlTest : public GuiTest {
protected:
    // Built once per test; SetChangesWhatItsKindNamesAndNothingElse reloads it for each case so
    // the cases cannot see one another's changes.
    GuiControlTest() { gui = load(record()); }

    static Bytes record() {
        // The button and the first text share these handlers, so an event raised on either logs
        // its name and then its arguments.
        const std::vector<Handler> logArgs = {
            {"onBuy", {logAction("onBuy"), valueAction("b0"), valueAction("b1")}},
            {"onPage2", {logAction("onPage2"), valueAction("b0")}},
        };
        const Bytes children[] = {
            imageItem({.id = kImage, .x = 5, .y = 6}, {kRed, kGreen}),
            buttonItem({.id = kButton, .handlers = logArgs}, {kRed, kGreen, kBlue, kWhite},
                       {.extras = {{0}, {}, {1, 2}, {}, {}}}),
            textItem({.id = kText, .width = 60, .handlers = logArgs}, 0),
            textItem({.id = kCounter, .width = 60}, 0, 2, 2, 10),
            progressItem({.id = kProgress}, {kWhite}, {}),
            textItem({.id = kOtherText, .width = 60}, 0),
            panel({.id = kInner, .x = 20, .y = 30}, 0, 0,
                  {imageItem({.id = kNested, .x = 1, .y = 2}, {kBlue})}),
        };
        std::vector<Bytes> list(std::begin(children), std::end(children));
        // The GUI-level "onBuy" logs "gui onBuy", which tells it apart from the items' own
        // "onBuy".
        return guiRecord({{"onBuy", {logAction("gui onBuy")}}}, kCount, panel({.id = kRoot}, 0, 0, list));
    }

    // Runs one record on `self` (the root when none) with `other` as the other script.
    void run(const ActionRecord& action, Script* self = nullptr, Script* other = nullptr) {
        auto stream = files.open(action.bytes.data);
        const ActionDataPtr definition = createActionData(*stream);
        // Decoding must yield an action before it runs. The assert returns from run() only, so a
        // failed decode still lets the calling test go on.
        ASSERT_NE(definition, nullptr);
        // Without an explicit self, the record runs on the root panel; `other` is passed through
        // as the other script.
        runList(self ? *self : *gui->root, {definition}, other);
    }

    template <class T>
    T& at(std::int32_t id) {
        // A dynamic_cast to a reference throws std::bad_cast if the item has another type, so a
        // wrong id fails loudly.
        return dynamic_cast<T&>(*gui->item(id));
    }

    ScopedActionFactory controlScope{controlFactory()};
    std::unique_ptr<Gui> gui;
};

std::string pair(float a, float b) {
    // Uses the stream's default float format, so 0.5 prints as "0.5" and 2 as "2". That keeps
    // expected strings short, like "7,-8".
    std::ostringstream out;
    out << a << "," << b;
    return out.str();
}

struct SetCase {
    const char* name;
    std::int32_t item;
    std::int32_t kind;
    std::vector<std::string> args;
    // The state the case looks at, as text.
    std::function<std::string(GuiControlTest&, Gui&)> state;
    std::string expected;
};

std::string position(Gui& g, std::int32_t id) {
    return pair(g.item(id)->x, g.item(id)->y);
}
std::string size(Gui& g, std::int32_t id) {
    const GuiItem& i = *g.item(id);
    // Width and height first, then the halves, for example "30,21 15,10.5".
    return pair(i.width, i.height) + " " + pair(i.halfWidth, i.halfHeight);
}

TEST_F(GuiControlTest, SetChangesWhatItsKindNamesAndNothingElse) {
    const auto image = [](std::int32_t id) {
        return [id](GuiControlTest&, Gui& g) { return position(g, id); };
    };
    const auto imageView = [](GuiControlTest&, Gui& g) {
        // The index of the view the image currently shows.
        return std::to_string(static_cast<GuiImage&>(*g.item(kImage)).current);
    };
    const auto button = [](GuiControlTest&, Gui& g) {
        const auto& b = static_cast<GuiButton&>(*g.item(kButton));
        return std::to_string(b.state) + " active " + std::to_string(b.active) + " glow " +
               pair(b.glowColour.alpha, b.normalView);
    };
    const auto progress = [](GuiControlTest&, Gui& g) {
        const auto& p = static_cast<GuiProgress&>(*g.item(kProgress));
        // Shown as "value,target max max,fraction". The value is cast to float so that pair()
        // prints it like the other numbers.
        return pair(static_cast<float>(p.value), p.target) + " max " + pair(p.max, p.fraction);
    };
    const auto speeds = [](GuiControlTest&, Gui& g) {
        const auto& p = static_cast<GuiProgress&>(*g.item(kProgress));
        return pair(p.speedDown, p.speedUp);
    };
    const auto counter = [](GuiControlTest&, Gui& g) {
        const auto& c = static_cast<GuiCounter&>(*g.item(kCounter));
        // Shown as "shown,target text". The composed text ends in " pts", so an empty number shows
        // as " pts".
        return pair(static_cast<float>(c.shown), static_cast<float>(c.target)) + " " +
               toNarrow(c.text.composed());
    };
    const auto text = [](GuiControlTest&, Gui& g) {
        return toNarrow(static_cast<GuiText&>(*g.item(kText)).text.composed());
    };
    const auto colour = [](GuiControlTest&, Gui& g) {
        const Colour& c = g.item(kImage)->colour;
        return pair(c.red, c.green) + "," + pair(c.blue, c.alpha);
    };
    const auto flags = [](GuiControlTest&, Gui& g) {
        const GuiItem& i = *g.item(kImage);
        // Enabled, visible, active and the mouse mode as digits. An untouched image reads "1112".
        return std::to_string(i.enabled) + std::to_string(i.visible) + std::to_string(i.active) +
               std::to_string(i.mouseMode);
    };
    const auto transform = [](GuiControlTest&, Gui& g) {
        const GuiItem& i = *g.item(kImage);
        return pair(i.scaleX, i.scaleY) + " " + std::to_string(i.rotation);
    };
    const auto flip = [](GuiControlTest&, Gui& g) {
        return std::to_string(static_cast<GuiImage&>(*g.item(kImage)).view(0)->flip);
    };
    const auto extras = [](GuiControlTest&, Gui& g) {
        const auto& b = static_cast<GuiButton&>(*g.item(kButton));
        std::string out;
        // Lists the normal, over and down extras in that order, each entry followed by a space.
        for (const auto* list : {&b.normalExtras, &b.overExtras, &b.downExtras})
            for (std::int32_t e : *list) out += std::to_string(e) + " ";
        return out;
    };
    const auto imageSize = [](std::int32_t id) {
        return [id](GuiControlTest&, Gui& g) {
            const auto& i = static_cast<GuiImage&>(*g.item(id));
            return size(g, id) + " view " + pair(i.view(0)->width, i.view(0)->height);
        };
    };

    // Worked positions: kind 4 with only "7" copies item 7's local (1, 2). "g" gives its global
    // (20 + 1, 30 + 2) = (21, 32). "l" adds the offsets to the local position, (1 + 3, 2 + 4) =
    // (4, 6). Any other letter keeps the image's own (5, 6) and adds them, giving (8, 10).
    // Progress "t" with 4 sets a speed of 25 where 100 is the default, "tdown" sets only the down
    // speed and "tu" only the up speed. The button extras code "ia" sets the first entry of each
    // non-empty list, while "ip1" sets entry 1 of the down list.
    const SetCase cases[] = {
        {"enabled", kImage, 0, {"false"}, flags, "0112"},
        {"visible, only exactly true", kImage, 1, {"True"}, flags, "1012"},
        {"active", kImage, 2, {"no"}, flags, "1102"},
        {"mouse mode", kImage, 20, {"Check"}, flags, "1111"},
        {"mouse mode, anything else ignores", kImage, 20, {"full"}, flags, "1110"},
        {"position", kImage, 3, {"7", "-8"}, image(kImage), "7,-8"},
        {"position needs exactly two", kImage, 3, {"7"}, image(kImage), "5,6"},
        {"x alone", kImage, 25, {"9"}, image(kImage), "9,6"},
        {"y alone", kImage, 26, {"9"}, image(kImage), "5,9"},
        {"another item's position", kImage, 4, {"7"}, image(kImage), "1,2"},
        {"another item's global position", kImage, 4, {"g", "7"}, image(kImage), "21,32"},
        {"another item's local position and offsets", kImage, 4, {"l", "7", "3", "4"}, image(kImage), "4,6"},
        {"another letter keeps the position and adds the offsets",
         kImage,
         4,
         {"q", "7", "3", "4"},
         image(kImage),
         "8,10"},
        {"another item that is not there", kImage, 4, {"g", "40", "3", "4"}, image(kImage), "5,6"},
        {"an object without a level", kImage, 5, {"0"}, image(kImage), "5,6"},
        {"scale both", kImage, 6, {"2"}, transform, "2,2 0.000000"},
        {"scale each", kImage, 6, {"2", "0.5"}, transform, "2,0.5 0.000000"},
        {"rotation", kImage, 7, {"45"}, transform, "1,1 45.000000"},
        {"colour", kImage, 18, {"0.5", "0.25", "0"}, colour, "0.5,0.25,0,1"},
        {"colour and alpha", kImage, 18, {"0.5", "0.25", "0", "0.75"}, colour, "0.5,0.25,0,0.75"},
        {"colour needs three or four", kImage, 18, {"0.5", "0.25"}, colour, "1,1,1,1"},
        {"alpha", kImage, 8, {"0.5"}, colour, "1,1,1,0.5"},
        {"size and halves",
         kImage,
         19,
         {"30", "21"},
         [](auto&, Gui& g) { return size(g, kImage); },
         "30,21 15,10.5"},
        {"view by id", kImage, 9, {"1"}, imageView, "1"},
        {"view by id after i", kImage, 9, {"i", "1"}, imageView, "1"},
        {"view, another letter", kImage, 9, {"q", "1"}, imageView, "0"},
        {"view of a text item", kText, 9, {"1"}, text, " pts"},
        {"template text", kText, 10, {"hello"}, text, "hello"},
        {"parameter text", kText, 10, {"0", "42"}, text, "42 pts"},
        {"template text on a counter is not a text item", kCounter, 10, {"hello"}, counter, "0,0  pts"},
        {"counter both", kCounter, 14, {"b", "12"}, counter, "12,12 12 pts"},
        {"counter target", kCounter, 14, {"v", "30"}, counter, "0,30  pts"},
        {"counter shown", kCounter, 14, {"c", "7"}, counter, "7,0 7 pts"},
        {"counter needs a value", kCounter, 14, {"b"}, counter, "0,0  pts"},
        {"progress value", kProgress, 13, {"v", "40"}, progress, "40,40 max 100,0.4"},
        {"progress value clamped", kProgress, 13, {"v", "400"}, progress, "100,100 max 100,1"},
        {"progress value put directly", kProgress, 13, {"p", "400"}, progress, "400,0 max 100,0"},
        {"progress target", kProgress, 13, {"e", "70"}, progress, "0,70 max 100,0"},
        {"progress max", kProgress, 13, {"m", "200"}, progress, "0,0 max 200,0"},
        {"progress speeds", kProgress, 13, {"t", "4"}, speeds, "25,25"},
        {"progress speed down", kProgress, 13, {"tdown", "4"}, speeds, "25,100"},
        {"progress speed up", kProgress, 13, {"tu", "4"}, speeds, "100,25"},
        {"progress speed, another code", kProgress, 13, {"tx", "4"}, speeds, "100,100"},
        {"progress on a button", kButton, 13, {"v", "40"}, button, "0 active 1 glow 0,0"},
        {"button state locked", kButton, 12, {"locked"}, button, "3 active 1 glow 0,0"},
        {"button state disabled", kButton, 12, {"d"}, button, "4 active 0 glow 0,0"},
        {"button state, another letter", kButton, 12, {"q"}, button, "0 active 1 glow 0,0"},
        {"button active unchanged keeps the state", kButton, 23, {"true"}, button, "0 active 1 glow 0,0"},
        {"button inactive", kButton, 23, {"false"}, button, "4 active 0 glow 0,0"},
        {"button glow alpha", kButton, 28, {"0.5"}, button, "0 active 1 glow 0.5,0"},
        {"button glow needs one or four", kButton, 28, {"0.5", "1"}, button, "0 active 1 glow 0,0"},
        {"button normal view", kButton, 11, {"n", "2"}, button, "0 active 1 glow 0,2"},
        {"button view, a code of one letter only", kButton, 11, {"i", "9"}, extras, "0 1 2 "},
        {"button extras of every list that has some", kButton, 11, {"ia", "9"}, extras, "9 9 2 "},
        {"button extras entry k", kButton, 11, {"ip1", "9"}, extras, "0 1 9 "},
        {"button extras entry beyond the list", kButton, 11, {"ip5", "9"}, extras, "0 1 2 "},
        {"flip both", kImage, 32, {"0", "XY"}, flip, "3"},
        {"flip x", kImage, 32, {"0", "X"}, flip, "1"},
        {"flip of a view that is not there", kImage, 32, {"4", "X"}, flip, "0"},
        {"fill the window", kImage, 34, {"x"}, imageSize(kImage), "64,64 32,32 view 64,64"},
        {"fill the window, empty arguments", kImage, 34, {}, imageSize(kImage), "10,10 5,5 view 10,10"},
        {"fit, empty arguments", kImage, 33, {}, imageSize(kImage), "10,10 5,5 view 10,10"},
        {"fill the window on a button", kButton, 34, {"x"}, imageSize(kButton), "10,10 5,5 view 10,10"},
        {"an item that is not there", 40, 0, {"false"}, flags, "1112"},
        {"a kind without a meaning", kImage, 99, {"false"}, flags, "1112"},
        {"clip a panel",
         kInner,
         29,
         {"true"},
         [](auto&, Gui& g) { return std::to_string(static_cast<GuiPanel&>(*g.item(kInner)).clip); },
         "1"},
    };
    for (const SetCase& c : cases) {
        // A fresh GUI for each case.
        gui = load(record());
        // kind selects which property guiSet changes. Cases that name an absent item or a kind
        // with no meaning must leave the defaults untouched.
        run(guiSet(std::to_string(c.item), c.kind, c.args));
        EXPECT_EQ(c.state(*this, *gui), c.expected) << c.name;
    }
}

TEST_F(GuiControlTest, SetResolvesItsItemAndArgumentsWithTheOtherScript) {
    Script other(ScriptKind::Item);
    // "@item" and "@x" exist only on the other script, so the item id and x come from there and y
    // is the literal "3".
    other.variables.push_back(std::make_unique<Var>("@item", "1"));
    other.variables.push_back(std::make_unique<Var>("@x", "17"));
    gui->root->variables.push_back(std::make_unique<Var>("%title", "mine"));
    other.variables.push_back(std::make_unique<Var>("%title", "other's"));
    run(guiSet("@item", 3, {"@x", "3"}), nullptr, &other);
    EXPECT_EQ(position(*gui, kImage), "17,3");
    // The text kinds resolve with the running script for both.
    run(guiSet("3", 10, {"@title"}), nullptr, &other);
    EXPECT_EQ(at<GuiText>(kText).text.composed(), u"mine");
}

TEST_F(GuiControlTest, ButtonStateXPutsOutTheGlowEvenWhileHovered) {
    auto& button = at<GuiButton>(kButton);
    // Makes the button the hovered item in its over state, with a full glow.
    gui->hovered = &button;
    button.state = kButtonOver;
    button.glowColour.alpha = 1;
    run(guiSet("2", 12, {"n"}));
    EXPECT_EQ(button.state, kButtonOver) << "normal is refused while the pointer is over it";
    // "x" forces the normal state even while hovered, and puts the glow out.
    run(guiSet("2", 12, {"x"}));
    EXPECT_EQ(button.state, kButtonNormal);
    EXPECT_EQ(button.glowColour.alpha, 0);
}

TEST_F(GuiControlTest, FlipXyInLowerCaseClearsTheFlip) {
    at<GuiImage>(kImage).view(1)->flip = kFlipX;
    // Upper-case letters set flip axes; "xy" in lower case clears the flip instead.
    run(guiSet("1", 32, {"1", "xy"}));
    EXPECT_EQ(at<GuiImage>(kImage).view(1)->flip, kFlipNone);
}

TEST_F(GuiControlTest, ButtonViewEditsFramesTextsAndNothingOutOfRange) {
    auto& button = at<GuiButton>(kButton);
    // Kind 21 takes the view index, "f" and a frame number; here it sets view 1 to frame 3.
    run(guiSet("2", 21, {"1", "f", "3"}));
    EXPECT_EQ(static_cast<GuiViewStatic*>(button.view(1))->frame, 3);
    // Indexes -1 and 4 lie outside the button's four views, and "x" is not a number; none of them
    // changes a frame.
    for (const char* index : {"-1", "4", "x"}) run(guiSet("2", 21, {index, "f", "2"}));
    for (std::int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(static_cast<GuiViewStatic*>(button.view(i))->frame, i == 1 ? 3 : i) << i;
}

// A picture file shown in a static view of a button sizes the view (and, for view 0, the button); the
// picture it replaces, and finally the last, go with the views that showed them.
TEST_F(GuiControlTest, ButtonViewShowsAPictureFileAndReleasesTheOneBefore) {
    write("wide.png", solidPng(24, 8, {255, 255, 255, 255}));
    const std::size_t before = data().runtimeImages.size();
    auto& button = at<GuiButton>(kButton);
    // "e0" puts a picture file into view 0. The view takes the picture's size, and as view 0 it
    // also sizes the button.
    run(guiSet("2", 11, {"e0", "quadrants.png"}));
    const auto& view0 = static_cast<GuiViewStatic&>(*button.view(0));
    ASSERT_NE(view0.image(), nullptr);
    EXPECT_EQ(view0.image()->name, "quadrants.png");
    EXPECT_EQ(pair(view0.width, view0.height) + " " + pair(button.width, button.height), "16,16 16,16");
    // These codes carry no usable view index, and the missing file loads nothing: only
    // quadrants.png has been added so far.
    for (const char* code : {"e", "ex", "e9"}) run(guiSet("2", 11, {code, "wide.png"}));
    run(guiSet("2", 11, {"e1", "missing.png"}));
    EXPECT_EQ(data().runtimeImages.size(), before + 1) << "nothing else was loaded";
    // View 1 takes the wide picture's 24 × 8, but the button keeps the 16 × 16 it got from view 0.
    run(guiSet("2", 11, {"e1", "wide.png"}));
    EXPECT_EQ(pair(button.view(1)->width, button.view(1)->height) + " " + pair(button.width, button.height),
              "24,8 16,16");
    // Replacing view 0's picture releases quadrants.png, leaving the two copies of wide.png.
    run(guiSet("2", 11, {"e0", "wide.png"}));
    EXPECT_EQ(data().runtimeImages.size(), before + 2) << "the first picture went";
    // Destroying the GUI releases the pictures its views still held.
    gui.reset();
    EXPECT_EQ(data().runtimeImages.size(), before);
}

// Content names are Windows-1252; the file on disk carries the same name in UTF-8.
TEST_F(GuiControlTest, ButtonViewFindsAndLoadsAPictureNamedInTheContentCodePage) {
    write("Sch\xC3\xB6n.png", solidPng(12, 6, {255, 255, 255, 255}));
    auto& button = at<GuiButton>(kButton);
    // The one-byte code-page name finds the file saved under its UTF-8 name.
    run(guiSet("2", 11, {"e1", "Sch\xF6n.png"}));
    const auto& view1 = static_cast<GuiViewStatic&>(*button.view(1));
    ASSERT_NE(view1.image(), nullptr);
    EXPECT_EQ(pair(view1.width, view1.height), "12,6");
    // The frame width shows the file's pixels were read, not just its name matched.
    EXPECT_EQ(view1.image()->frameWidth(0), 12.0f) << "the picture itself was read";
}

// A button whose view 1 is a text view.
Bytes buttonWithTextView(std::int32_t id) {
    // A type-2 item head, then view 0 as a static red view; the next line writes view 1 as a text
    // view with an empty text.
    Bytes b = Item{.type = 2, .id = id}.head();
    staticView(b.i32(2), 0, kRed);
    lengthString(b.i32(2).i32(1), "").i32(99).i32(99).i32(0).i32(0).i32(40).i32(10).i32(0).i32(0).i32(0);
    // Four colour components, each 1.
    for (int i = 0; i < 4; ++i) f32(b, 1);
    b.i32(0).i32(0).i32(0).i32(0);         // font, alignment, template; current view
    b.i32(0).i32(-1).i32(0).i32(0).i32(0); // state views
    for (int i = 0; i < 5; ++i) b.i32(0);  // no extras
    // The record closes with two zero bytes.
    return b.u8(0).u8(0);
}

TEST_F(GuiControlTest, WideVariablesReachTextParametersAndButtonTextViews) {
    // A separate factory with the variable actions, so the record type 138 built below is decoded
    // by them.
    static const ActionFactory factory = [] {
        ActionFactory f;
        registerVariableActions(f);
        return f;
    }();
    ScopedActionFactory scope(factory);
    gui = load(guiRecord(
        {}, 10,
        panel({.id = 0}, 0, 0, {textItem({.id = kText, .width = 60}, 0), buttonWithTextView(kButton)})));
    // The wide variable's text holds a non-ASCII letter, which must reach the items unchanged.
    data().wideVariables.push_back({"player", u"Zo\u00eb"});
    const auto wide = [](std::int32_t kind, const std::vector<std::string>& texts) {
        Bytes b;
        return ActionRecord{textList(b.i32(138).i32(kind), texts)};
    };
    // Kind 3 fills text parameter 0 of the text item from the wide variable, giving the name
    // followed by " pts".
    run(wide(3, {std::to_string(kText), "0", "player"}));
    EXPECT_EQ(at<GuiText>(kText).text.composed(), u"Zo\u00eb pts");
    // Kind 4 sets a button view's text, which only a text view, here view 1, accepts.
    run(wide(4, {std::to_string(kButton), "1", "player"}));
    auto* view = dynamic_cast<GuiViewText*>(at<GuiButton>(kButton).view(1));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->text().composed(), u"Zo\u00eb");
    run(wide(4, {std::to_string(kButton), "0", "player"})); // a static view: nothing
    // An unknown wide variable leaves the earlier text in place.
    run(wide(3, {std::to_string(kText), "0", "nobody"}));
    EXPECT_EQ(at<GuiText>(kText).text.composed(), u"Zo\u00eb pts");
}

TEST_F(GuiControlTest, TextCopiesAnotherTextItemsComposedText) {
    run(guiSet("3", 10, {"copied"}));
    // Kind 24 copies the composed text of the item named in its argument.
    run(guiSet("8", 24, {"3"}));
    EXPECT_EQ(at<GuiText>(kOtherText).text.composed(), u"copied");
    // Copying from the counter, which is not a text item, or from the item itself changes nothing.
    run(guiSet("8", 24, {"4"})); // the counter is not a text item
    run(guiSet("8", 24, {"8"})); // itself
    EXPECT_EQ(at<GuiText>(kOtherText).text.composed(), u"copied");
}

// A picture as wide as the window keeps its proportions; one too tall for that is fitted to the
// window's height instead; one larger than the window shrinks.
TEST_F(GuiControlTest, FitScalesThePictureToTheWindowKeepingItsProportions) {
    // Each case resizes the image before fitting with kind 33. 32 × 16 widens to 64 × 32. 10 × 40
    // would be too tall at width 64, so it is fitted to height 64 as 16 × 64. 128 × 32 shrinks to
    // 64 × 16. A width of 0 leaves the size alone, so its view is not checked.
    struct Case {
        float w, h;
        std::string expected;
    } const cases[] = {
        {32, 16, "64,32"}, {10, 40, "16,64"}, {128, 32, "64,16"}, {256, 512, "32,64"}, {0, 10, "0,10"},
    };
    for (const Case& c : cases) {
        auto& image = at<GuiImage>(kImage);
        image.setSize(c.w, c.h);
        run(guiSet("1", 33, {"x"}));
        EXPECT_EQ(pair(image.width, image.height), c.expected) << c.w << "x" << c.h;
        if (c.w > 0) {
            EXPECT_EQ(pair(image.view(0)->width, image.view(0)->height), c.expected);
        }
    }
}

TEST_F(GuiControlTest, GetReadsTheKindsValueOrLeavesTheTargetAlone) {
    at<GuiCounter>(kCounter).setBoth(12);
    at<GuiProgress>(kProgress).setValue(40);
    // The target 75.9 reads back as "75" under kind 10.
    at<GuiProgress>(kProgress).setTarget(75.9f);
    at<GuiText>(kText).text.setTemplateText("four");
    registers().resultSlot = "slot";
    struct Case {
        std::int32_t item, kind;
        std::string expected;
    } const cases[] = {
        {kNested, 0, "7"},        {kNested, 1, "1"},    {kNested, 2, "2"},       {kNested, 3, "21"},
        {kNested, 4, "32"},       {kCounter, 5, "12"},  {kText, 5, "unchanged"}, {kImage, 6, "unchanged"},
        {kImage, 8, "1"},         {kProgress, 9, "40"}, {kProgress, 10, "75"},   {kProgress, 11, "40"},
        {kText, 11, "unchanged"}, {kText, 12, "6"},     {kText, 13, "4"},        {kCounter, 13, "unchanged"},
        {kImage, 14, "10"},       {kImage, 15, "10"},   {40, 0, "unchanged"},    {kImage, 16, "slot"},
    };
    for (const Case& c : cases) {
        // %out is remade for every case and the result slot reset, so a case cannot pass on an
        // earlier one's result.
        gui->root->variables.clear();
        gui->root->variables.push_back(std::make_unique<Var>("%out", "unchanged"));
        registers().resultSlot = "slot";
        run(guiGet(std::to_string(c.item), c.kind, "%out"));
        EXPECT_EQ(resolveVariable("%out", gui->root.get(), nullptr)->value(), c.expected)
            << "item " << c.item << " kind " << c.kind;
    }
}

TEST_F(GuiControlTest, ExecuteRaisesTheEventOnTheTargetWithItsArguments) {
    gui->root->variables.push_back(std::make_unique<Var>("%price", "7"));
    // Item 2 hears "onBuy" with the literal "5" and "%price", which resolves to 7 before the
    // handler sees it.
    run(guiExecute("2", {"onBuy", "5", "%price"}));
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"onBuy", "b0=5", "b1=7"}));
    // "g" raises the event on the GUI's own handlers instead of an item's.
    run(guiExecute("g", {"onBuy"}));
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"gui onBuy"}));
    // "t" names the item the action runs on, here the text item passed as self.
    run(guiExecute("t", {"onBuy"}), &at<GuiText>(kText));
    EXPECT_EQ(takeLog().front(), "onBuy") << "t: the running item itself";
    // None of these reaches a handler: an absent item, an empty call, an unknown target name and a
    // handler the item lacks.
    for (const ActionRecord& nothing : {guiExecute("40", {"onBuy"}), guiExecute("2", {}),
                                        guiExecute("GNoProcess", {"onBuy"}), guiExecute("2", {"onMissing"})})
        run(nothing);
    EXPECT_TRUE(takeLog().empty());
}

TEST_F(GuiControlTest, ExecuteSwitchComposesTheHandlerNameFromTheSelector) {
    gui->root->variables.push_back(std::make_unique<Var>("%page", "2"));
    // The selector "%page" resolves to "2" and is joined to "onPage", so the text's "onPage2" runs
    // with the remaining argument "x".
    run(guiExecuteSwitch("3", {"onPage", "x"}, "%page"));
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"onPage2", "b0=x"}));
    // Joined, selector "3" gives "onPage3", which no handler answers; an empty call list has no
    // event name to join.
    run(guiExecuteSwitch("3", {"onPage"}, "3"));
    run(guiExecuteSwitch("3", {}, "onPage2"));
    EXPECT_TRUE(takeLog().empty());
}

TEST_F(GuiControlTest, MouseDownFiresOnEveryPressOfItsInputEventUntilCancelled) {
    const Bytes record =
        guiRecord({{"onCreate", {mouseDown("click", "onHit"), mouseDown("nothing", "onHit")}},
                   {"onHit", {logAction("hit")}}},
                  1, panel({.id = 0}, 0, 0, {}));
    gui = load(record);
    // The first frame runs onCreate, which leaves both mouse-down actions registered for later
    // updates, even the one listening to "nothing".
    frame(*gui, -20, -20, false); // onCreate runs
    EXPECT_EQ(gui->updateActions.size(), 2u);
    // A press held over two frames counts once, and a new press counts again wherever the pointer
    // is, so "click" gives two hits.
    frame(*gui, -20, -20, true);
    frame(*gui, -20, -20, true);
    frame(*gui, 20, 20, false);
    frame(*gui, 20, 20, true);
    EXPECT_EQ(takeLog(), (std::vector<std::string>{"hit", "hit"})) << "once per press, anywhere";
    // Cancelling removes the registered actions, so later presses raise nothing.
    gui->cancelUpdateActions();
    frame(*gui, 20, 20, false);
    frame(*gui, 20, 20, true);
    EXPECT_TRUE(takeLog().empty());
}

// Records cut after their type index (every field reads as zeros or empty) or claiming an absurd
// count run without effect on the engine's own factory.
TEST_F(GuiControlTest, DamagedRecordsRunQuietly) {
    // These records go through the engine's factory, not controlFactory.
    ScopedActionFactory engine{actionFactory()};
    for (std::int32_t index : {86, 117, 45, 28, 29}) {
        Bytes cut, absurd;
        cut.i32(index);
        // The two INT32_MAX values stand in the first fields as huge counts.
        absurd.i32(index).i32(INT32_MAX).i32(INT32_MAX);
        for (const Bytes& bytes : {cut, absurd}) run({bytes});
    }
    EXPECT_TRUE(takeLog().empty());
    // Nothing was logged and the image kept its position, so no damaged record reached the GUI.
    EXPECT_EQ(position(*gui, kImage), "5,6");
}

} // namespace
} // namespace bramble::test
