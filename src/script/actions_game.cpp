/*
 * Holds the whole-game and level actions, plus helpers that find processes among the game's update
 * actions and recognise level scripts. The set-game action switches on its kind to delete saves,
 * stop the game, allow cheats, write the error log, start programs or open texts, check files,
 * pause or resume processes, set the quit mode or digit separators, and choose the achievement
 * state variables. The get-game action computes one number, puts it in the shared result slot and
 * assigns it to its target. The set-level action mostly drives the current level's switches, while
 * kind 7 makes the running level current.
 */
#include "script/actions_game.h"

#include "app/console.h"
#include "app/engine.h"
#include "app/game.h"
#include "content/data.h"
#include "content/file_stream.h"
#include "content/save.h"
#include "content/text.h"
#include "script/action_factory.h"
#include "script/registers.h"
#include "script/resolve.h"
#include "script/script.h"
#include "system/files.h"
#include "system/os.h"
#include "system/system.h"

#include <cctype>
#include <cmath>
#include <limits>

namespace bramble {

// The tag is checked first, so the dynamic cast runs only for actions tagged as processes; any
// other action gives null.
ProcessState* asProcess(Action& action) {
    return action.typeTag == kProcessTypeTag ? dynamic_cast<ProcessState*>(&action) : nullptr;
}

// The first matching process in the game's update list wins; with no game there is none.
ProcessState* findProcess(std::string_view name) {
    if (!singletons().game) return nullptr;
    for (const ActionPtr& entry : game().updateActions)
        if (ProcessState* process = asProcess(*entry); process && process->processName == name)
            return process;
    return nullptr;
}

// Null for a null script or any kind other than Level.
LevelControl* asLevel(Script* script) {
    return script && script->kind == ScriptKind::Level ? dynamic_cast<LevelControl*>(script) : nullptr;
}

namespace {

// A path from content as the operating system takes it: absolute paths as they are, anything else
// below the game's folder, so what runs never depends on the folder the game was started from.
std::string gamePath(std::string_view asWritten) {
    std::string path = utf16ToUtf8(toWide(asWritten));
    // Absolute means a leading slash or backslash, or a drive letter and colon; e.g. "D:\x" stays
    // as it is, while "tools/run" is put after the module folder.
    const bool absolute =
        path.starts_with('/') || path.starts_with('\\') ||
        (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0])));
    // Without the data singleton a relative path is returned unchanged.
    if (absolute || !singletons().data) return path;
    return data().moduleFolder() + path;
}

// A null variable empties the slot. A value of any other length is replaced with kVarValueCapacity
// '0' characters, so marks already in it are lost.
void setAchievementState(VarWatch& slot, Var* var) {
    slot.set(var);
    if (var && var->value().size() != kVarValueCapacity) var->setValue(std::string(kVarValueCapacity, '0'));
}

// --- Set game ------------------------------------------------------------------------------------

class ActionDataSetGame : public ActionData {
public:
    explicit ActionDataSetGame(FileStream& stream) : kind(readInt(stream)), texts(readTextList(stream)) {}
    ActionPtr createAction(Script* other) const override;
    std::int32_t kind;
    TextList texts;
};

class ActionSetGame : public ActionOf<ActionDataSetGame> {
public:
    using ActionOf::ActionOf;
    ActionResult run(Script& self) override {
        const TextList& t = data().texts;
        Singletons& s = singletons();
        switch (data().kind) {
        case 0:
            if (!s.data) break;
            if (t.empty()) {
                commitSaves(); // records of this frame go with the file
                // No texts deletes the save file; one text deletes a user-folder file, and two or
                // more texts delete nothing.
                sys::os().deleteFile(bramble::data().saveFilePath());
            } else if (t.size() == 1) {
                // Only a file of the user folder itself: a name that leads elsewhere deletes nothing.
                if (const auto path = userFilePath(t[0])) sys::os().deleteFile(*path);
            }
            break;
        case 1:
            // Only clears the running flag; the game is not stopped here.
            if (s.game) s.game->running = false;
            break;
        case 4:
            if (s.game) s.game->cheatsAllowed = true;
            break;
        case 5:
            if (s.console) s.console->writeErrorLog();
            break;
        case 6:
            if (!t.empty()) {
                const std::string path = gamePath(t[0]);
                // Nothing starts unless the file exists below the game folder or at its absolute
                // path.
                if (fileExists(path)) sys::os().startProgram(sys::resolvePath(path));
            }
            break;
        case 7:
            // The text is handed over as written, not made into a game path.
            if (!t.empty()) sys::os().openWithSystemHandler(utf16ToUtf8(toWide(t[0])));
            break;
        case 8:
            // The first text names the target, the second the file; the target gets "1" or "0".
            if (t.size() >= 2) assignText(t[0], fileExists(gamePath(t[1])) ? "1" : "0", &self, other());
            break;
        case 9:
        case 10:
            // Kind 9 pauses and kind 10 resumes.
            if (s.game) pauseAll(data().kind == 9);
            break;
        case 11:
            // The argument is resolved with the running script in both roles.
            if (s.game && !t.empty()) s.game->quitMode = textToInt(resolveValue(t[0], &self, &self));
            break;
        case 12:
            if (s.data && !t.empty()) setSeparator(textToInt(resolveValue(t[0], &self, &self)));
            break;
        case 14:
            // A path that resolves to nothing empties the slot.
            if (s.data) setAchievementState(s.data->achievementState, resolvePath(t, &self, other()));
            break;
        case 15:
            if (s.data) setAchievementState(s.data->achievementStateSecond, resolvePath(t, &self, other()));
            break;
        default:
            break;
        }
        return ActionResult::Finished;
    }

private:
    // Pausing touches only active, unpaused processes and marks them as paused by the game.
    // Resuming undoes only those, so a process paused some other way stays paused.
    static void pauseAll(bool pause) {
        for (const ActionPtr& entry : game().updateActions) {
            ProcessState* p = asProcess(*entry);
            if (!p) continue;
            if (pause && p->active && !p->paused) {
                p->paused = true;
                p->pausedByGame = true;
            } else if (!pause && p->pausedByGame) {
                p->paused = false;
                p->pausedByGame = false;
            }
        }
    }

    static void setSeparator(std::int32_t index) {
        const Localization* text = bramble::data().localization(index);
        // A missing or empty text leaves the separators unchanged.
        if (!text || text->text.empty()) return;
        const std::u16string first = text->text.substr(0, 1);
        // The first UTF-16 unit of the text supplies both the wide separator and, through its
        // narrow form, the byte separator.
        setDigitSeparators(toNarrow(first)[0], first[0]);
    }
};

ActionPtr ActionDataSetGame::createAction(Script* other) const {
    return std::make_shared<ActionSetGame>(*this, other);
}

// --- Get game ------------------------------------------------------------------------------------

class ActionDataGetGame : public ActionData {
public:
    explicit ActionDataGetGame(FileStream& stream)
        : kind(readInt(stream)), operand(readTextList(stream)), target(readText(stream)) {}
    ActionPtr createAction(Script* other) const override;
    std::int32_t kind;
    TextList operand;
    std::string target;
};

class ActionGetGame : public ActionOf<ActionDataGetGame> {
public:
    using ActionOf::ActionOf;
    ActionResult run(Script& self) override {
        std::string& slot = registers().resultSlot;
        // The text stays in the result slot after the action, as well as going to the target.
        setRegisterText(slot, intToText(compute(self)));
        assignText(data().target, slot, &self, other());
        return ActionResult::Finished;
    }

private:
    // Kinds without a result (and goals of an empty achievement table) give 0.
    std::int32_t compute(Script& self) const {
        Singletons& s = singletons();
        switch (data().kind) {
        case 0: {
            if (!s.data) return 0;
            // The length is counted in UTF-16 units of the localized text; a missing text gives 0.
            const Localization* text = s.data->localization(index(self));
            return text ? static_cast<std::int32_t>(text->text.size()) : 0;
        }
        case 1: {
            if (!s.data || s.data->achievements.empty()) return 0;
            const std::int32_t i = index(self);
            // Negative or too large indices give 0.
            if (i < 0 || static_cast<std::size_t>(i) >= s.data->achievements.size()) return 0;
            return s.data->achievements[static_cast<std::size_t>(i)].threshold;
        }
        case 2: {
            if (!s.game) return 0;
            // Truncated toward zero; a game running for weeks stops at the largest number.
            const double ms = std::trunc(static_cast<double>(s.game->gameTime) * 1000.0);
            return ms >= std::numeric_limits<std::int32_t>::max() ? std::numeric_limits<std::int32_t>::max()
                                                                  : static_cast<std::int32_t>(ms);
        }
        case 3:
            // The process name is used as written, not resolved.
            return !data().operand.empty() && findProcess(data().operand[0]) ? 1 : 0;
        default:
            return 0;
        }
    }

    std::int32_t index(Script& self) const { return textToInt(readOperand(data().operand, &self, other())); }
};

ActionPtr ActionDataGetGame::createAction(Script* other) const {
    return std::make_shared<ActionGetGame>(*this, other);
}

// --- Set level -----------------------------------------------------------------------------------

class ActionDataSetLevel : public ActionData {
public:
    explicit ActionDataSetLevel(FileStream& stream) : kind(readInt(stream)), texts(readTextList(stream)) {}
    ActionPtr createAction(Script* other) const override;
    std::int32_t kind;
    TextList texts;
};

class ActionSetLevel : public ActionOf<ActionDataSetLevel> {
public:
    using ActionOf::ActionOf;
    ActionResult run(Script& self) override {
        const std::int32_t kind = data().kind;
        // Kind 7 acts on the running script, and only when it is a level.
        if (kind == 7) {
            if (LevelControl* level = asLevel(&self)) level->makeCurrent();
            return ActionResult::Finished;
        }
        LevelControl* level = asLevel(singletons().currentLevelScript);
        // Every other kind needs a current level script.
        if (!level) return ActionResult::Finished;
        if (kind == 6) {
            level->resetCameraZoom();
            return ActionResult::Finished;
        }
        // Kind 6 needs no texts; kinds 0 to 5 do nothing without one.
        if (data().texts.empty()) return ActionResult::Finished;
        const std::string& t0 = data().texts[0];
        // Only the exact text "true" counts; "1" or "True" are false.
        const bool flag = t0 == "true";
        switch (kind) {
        case 0:
            level->setInputEnabled(flag);
            break;
        case 1:
            level->setLayersForward(flag);
            break;
        case 2:
            level->setPaused(flag);
            break;
        case 3:
            level->setSuspended(flag);
            break;
        case 4:
            level->setGuiName(t0);
            break;
        case 5:
            // The text is read as a number without resolving it.
            level->setPanZoomEnabled(textToInt(t0));
            break;
        default:
            break;
        }
        return ActionResult::Finished;
    }
};

ActionPtr ActionDataSetLevel::createAction(Script* other) const {
    return std::make_shared<ActionSetLevel>(*this, other);
}

} // namespace

// Each data type is filed under its number in the factory.
void registerGameActions(ActionFactory& factory) {
    factory.add<ActionDataSetGame>(103);
    factory.add<ActionDataGetGame>(156);
    factory.add<ActionDataSetLevel>(131);
}

} // namespace bramble
