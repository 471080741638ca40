/*
 * Checks the game-wide and level control actions: one record type sets game state by kind, another
 * reads a value by kind into a register, and a third acts on the current level. Records are raw
 * bytes built by setGame, getGame and setLevel; GameControlTest runs them on self, and result
 * reads value register 0 afterwards. FakeProcess and FakeLevel record what the actions did to
 * them. The manager, the backend and the temporary folders show the effects on files, started
 * programs and localized texts.
 */
#include "content/localization.h"
#include "content/text.h"
#include "control_support.h"
#include "script/actions_game.h"
#include "script/registers.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace bramble {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::str;
using test::texts;

// The bytes are the record type number, the kind and then the text list; texts returns a reference
// to b, so the result is moved out.
Bytes setGame(std::int32_t kind, const std::vector<std::string>& t = {}) {
    Bytes b;
    return std::move(texts(b.i32(103).i32(kind), t));
}

// Adds the name of the target register after the operand texts.
Bytes getGame(std::int32_t kind, const std::vector<std::string>& operand, const std::string& target) {
    Bytes b;
    return std::move(str(texts(b.i32(156).i32(kind), operand), target));
}

Bytes setLevel(std::int32_t kind, const std::vector<std::string>& t = {}) {
    Bytes b;
    return std::move(texts(b.i32(131).i32(kind), t));
}

// A process as the process action makes one: an entry of the game's update list with tag 47.
class FakeProcess : public Action, public ProcessState {
public:
    // The process tag is what the pause actions look for; a plain Action on the update list is
    // passed over.
    FakeProcess(std::string name, bool isActive, bool isPaused) {
        typeTag = kProcessTypeTag;
        processName = std::move(name);
        active = isActive;
        paused = isPaused;
    }
};

class FakeLevel : public Script, public LevelControl {
public:
    FakeLevel() : Script(ScriptKind::Level) {}
    // Each call is logged as text, with a flag written as "1" or "0".
    void setInputEnabled(bool flag) override { calls.push_back("input " + std::to_string(flag)); }
    void setLayersForward(bool flag) override { calls.push_back("forward " + std::to_string(flag)); }
    void setPaused(bool flag) override { calls.push_back("paused " + std::to_string(flag)); }
    void setSuspended(bool flag) override { calls.push_back("suspended " + std::to_string(flag)); }
    void setGuiName(const std::string& name) override { calls.push_back("gui " + name); }
    void setPanZoomEnabled(std::int32_t mode) override { calls.push_back("panzoom " + std::to_string(mode)); }
    void resetCameraZoom() override { calls.push_back("zoom"); }
    void makeCurrent() override { calls.push_back("current"); }
    std::vector<std::string> calls;
};

class GameControlTest : public test::ControlTest {
protected:
    GameControlTest() { startData(); }
    std::shared_ptr<FakeProcess> addProcess(const std::string& name, bool active, bool paused = false) {
        auto process = std::make_shared<FakeProcess>(name, active, paused);
        game.addUpdateAction(process);
        return process;
    }
    // Runs the record, then copies value register 0, which is where the getGame records here
    // write.
    std::string result(const Bytes& record) {
        run(record);
        return std::string(registers().values[0]);
    }
};

TEST_F(GameControlTest, QuitCheatsAndQuitMode) {
    variable(self, "%mode", "2");
    // Kind 11 resolves "%mode" to 2 before storing it as the quit mode.
    run(setGame(11, {"%mode"}));
    EXPECT_EQ(game.quitMode, 2) << "resolved";
    run(setGame(4));
    EXPECT_TRUE(game.cheatsAllowed);
    run(setGame(2));
    run(setGame(13));
    EXPECT_TRUE(game.running) << "kinds without an effect";
    run(setGame(1));
    EXPECT_FALSE(game.running);
}

TEST_F(GameControlTest, PauseAllAndResumeAllLeaveTheScriptsOwnPausesAlone) {
    auto shown = addProcess("menu", true);
    auto ownPause = addProcess("hud", true, true);
    auto inactive = addProcess("level", false);
    game.addUpdateAction(std::make_shared<Action>()); // an attached action, not a process
    // Kind 9 is run twice: the second time changes nothing, and a pause the process already had is
    // not marked as the game's.
    run(setGame(9));
    run(setGame(9));
    EXPECT_TRUE(shown->paused && shown->pausedByGame);
    EXPECT_FALSE(ownPause->pausedByGame);
    EXPECT_FALSE(inactive->paused);
    // Kind 10 undoes only the pauses marked as the game's.
    run(setGame(10));
    EXPECT_FALSE(shown->paused || shown->pausedByGame);
    EXPECT_TRUE(ownPause->paused) << "paused by its script, it stays paused";

    // Kind 3 gives "1" for "hud", and "0" for an unknown name or for no name.
    EXPECT_EQ(result(getGame(3, {"hud"}, "v0")), "1");
    EXPECT_EQ(result(getGame(3, {"nope"}, "v0")), "0");
    EXPECT_EQ(result(getGame(3, {}, "v0")), "0");
}

TEST_F(GameControlTest, DeletingFilesStaysInTheUserFolder) {
    const std::string user = manager->userFolder();
    test::writeFile(manager->saveFilePath(), {1});
    test::writeFile(user + "slot.dat", {1});
    const fs::path outside = fs::path(user).parent_path().parent_path() / "outside.dat";
    test::writeFile(outside, {1});

    // Kind 0 with one text deletes that name in the user folder; with no text it deletes the main
    // save file.
    run(setGame(0, {"slot.dat", "x"}));
    EXPECT_TRUE(fs::exists(user + "slot.dat")) << "more than one text deletes nothing";
    run(setGame(0, {"slot.dat"}));
    EXPECT_FALSE(fs::exists(user + "slot.dat"));
    // Names that climb out of the user folder, with either kind of slash, or ".." alone, delete
    // nothing.
    for (const std::string name : {"../../outside.dat", "..\\..\\outside.dat", ".."}) run(setGame(0, {name}));
    EXPECT_TRUE(fs::exists(outside));
    run(setGame(0));
    EXPECT_FALSE(fs::exists(manager->saveFilePath()));
}

TEST_F(GameControlTest, ProgramsAndFilesAreFoundBelowTheGameFolder) {
    const std::string gameFolder = manager->moduleFolder();
    test::writeFile(gameFolder + "Tools/Setup.exe", {1});
    // Kind 6 starts a program below the game folder, with its backslashes turned into "/"; a
    // missing program or no text starts nothing.
    run(setGame(6, {"Tools\\Setup.exe"}));
    run(setGame(6, {"Tools\\Missing.exe"}));
    run(setGame(6, {}));
    EXPECT_EQ(backend->control.started, std::vector<std::string>{gameFolder + "Tools/Setup.exe"});

    // Kind 7 opens the text just as it is given, spaces included.
    run(setGame(7, {"http://example.com/a b"}));
    EXPECT_EQ(backend->control.opened, std::vector<std::string>{"http://example.com/a b"});

    // Kind 8 writes "1" or "0" to the register named first, depending on whether the second text
    // names an existing file, found below the game folder or by an absolute path.
    run(setGame(8, {"v1", "Tools\\Setup.exe"}));
    EXPECT_EQ(registers().values[1], "1");
    run(setGame(8, {"v1", "Setup.exe"}));
    EXPECT_EQ(registers().values[1], "0") << "not the folder the game was started from";
    const std::string absolute = (temp.path() / "elsewhere.txt").string();
    test::writeFile(absolute, {1});
    run(setGame(8, {"v1", absolute}));
    EXPECT_EQ(registers().values[1], "1");
}

TEST_F(GameControlTest, DigitSeparatorComesFromALocalizedText) {
    // Localization 0 starts with a space, 1 is empty and 2 is absent.
    manager->localizations.push_back(std::make_unique<Localization>(Localization{u" thousands"}));
    manager->localizations.push_back(std::make_unique<Localization>(Localization{u""}));
    manager->localizations.push_back(nullptr);
    // Indices 1 and 2 reach the empty and the absent text, and 7 and -1 are out of range; none of
    // them changes the separator.
    for (const char* index : {"1", "2", "7", "-1"}) run(setGame(12, {index}));
    EXPECT_EQ(groupDigits("1234567"), "1.234.567") << "empty and missing texts change nothing";
    variable(self, "%i", "0");
    run(setGame(12, {"%i"}));
    // Index 0, resolved from "%i", makes the space the separator; "1234567" is grouped in threes
    // from the right.
    EXPECT_EQ(groupDigits("1234567"), "1 234 567");
    EXPECT_EQ(digitSeparatorWide(), u' ');
}

TEST_F(GameControlTest, AchievementStateVariablesAreResetAndForgottenWithTheirVariable) {
    Var& state = variable(game, "$achievements", "1010");
    // Kind 14 makes the variable the achievement state and, since "1010" is not 63 characters
    // long, resets it to 63 zeros.
    run(setGame(14, {"$achievements"}));
    EXPECT_EQ(manager->achievementState.get(), &state);
    EXPECT_EQ(state.value(), std::string(63, '0'));
    state.setValue(std::string(62, '0') + "1");
    run(setGame(14, {"$achievements"}));
    EXPECT_EQ(state.value(), std::string(62, '0') + "1") << "63 characters are left alone";

    Var& second = variable(self, "%table", "x");
    Var& row = second.appendChild("row", "1");
    // Kind 15 takes a path, here the "row" child of "%table".
    run(setGame(15, {"%table", "row"}));
    EXPECT_EQ(manager->achievementStateSecond.get(), &row);
    second.clearChildren();
    EXPECT_EQ(manager->achievementStateSecond.get(), nullptr) << "no pointer outlives its variable";
    game.variables.clear();
    EXPECT_EQ(manager->achievementState.get(), nullptr);

    variable(game, "$achievements", "0");
    run(setGame(14, {"$achievements"}));
    // A missing variable clears the achievement state, even though "$achievements" was set just
    // before.
    run(setGame(14, {"$missing"}));
    EXPECT_EQ(manager->achievementState.get(), nullptr);
}

TEST_F(GameControlTest, GetGameResults) {
    manager->localizations.push_back(std::make_unique<Localization>(Localization{u"Hello"}));
    manager->achievements.resize(2);
    manager->achievements[1].threshold = 250;
    game.gameTime = 2.5f;
    // Kind 0 gives 5 for index 0, whose text is "Hello". Kind 1 gives an achievement's threshold
    // by index, 250 for index 1. Kind 2 gives the game time in milliseconds, so 2.5 s becomes
    // 2500. Out-of-range indices and kind 9 give "0".
    struct Case {
        std::int32_t kind;
        std::vector<std::string> operand;
        std::string expected;
    } cases[] = {
        {0, {"0"}, "5"}, {0, {"4"}, "0"},  {0, {"-1"}, "0"}, {1, {"1"}, "250"},
        {1, {"2"}, "0"}, {1, {"-3"}, "0"}, {2, {}, "2500"},  {9, {"1"}, "0"},
    };
    for (const Case& c : cases) {
        // The register is filled before each case, so a result of "0" shows that it was written
        // and not left alone.
        setValueRegister(0, "untouched");
        EXPECT_EQ(result(getGame(c.kind, c.operand, "v0")), c.expected) << c.kind << " " << c.operand.size();
    }
    // 5e9 s in milliseconds is far past the 32-bit range, and the result is held at its largest
    // value.
    game.gameTime = 5e9f;
    EXPECT_EQ(result(getGame(2, {}, "v0")), "2147483647") << "weeks of play do not overflow";
    manager->achievements.clear();
    EXPECT_EQ(result(getGame(1, {"0"}, "v0")), "0");

    // The operand is a path: its value is the index.
    variable(self, "%texts", "").appendChild("first", "0");
    EXPECT_EQ(result(getGame(0, {"%texts", "first"}, "v0")), "5");
}

TEST_F(GameControlTest, SetLevelActsOnTheCurrentLevel) {
    FakeLevel level;
    // With no current level, the record does nothing.
    run(setLevel(0, {"true"}));
    EXPECT_TRUE(level.calls.empty()) << "no current level";
    singletons().currentLevelScript = &level;
    // Kinds 0 to 6 each make one call. "True" is not "true" and gives false, while kind 0 without
    // a text and kind 8 make no call.
    for (const Bytes& record :
         {setLevel(0, {"true"}), setLevel(1, {"false"}), setLevel(2, {"True"}), setLevel(3, {"true"}),
          setLevel(4, {"Pause"}), setLevel(5, {"2"}), setLevel(6), setLevel(0), setLevel(8, {"true"})})
        run(record);
    EXPECT_EQ(level.calls, (std::vector<std::string>{"input 1", "forward 0", "paused 0", "suspended 1",
                                                     "gui Pause", "panzoom 2", "zoom"}));
    level.calls.clear();
    // Kind 7 acts on the running script, here self, which is an object's script, so nothing
    // happens.
    run(setLevel(7));
    EXPECT_TRUE(level.calls.empty()) << "an object's script is no level";
    FakeLevel other;
    // Run with another level as the running script, kind 7 makes that level current.
    run(setLevel(7), &other);
    EXPECT_EQ(other.calls, std::vector<std::string>{"current"});

    Script notALevel(ScriptKind::Level);
    singletons().currentLevelScript = &notALevel;
    run(setLevel(0, {"true"})); // a level without the controls is left alone
    // Clears the level pointer before notALevel goes out of scope.
    singletons().currentLevelScript = nullptr;
}

} // namespace
} // namespace bramble
