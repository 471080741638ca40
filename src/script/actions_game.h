#pragma once
// Game and level control: the set-game action (quitting, quit handling, cheats, pause and resume of
// every process, deleting save files, starting programs and opening documents, the digit separator,
// the achievement state variables), the get-game action (lengths of localized texts, achievement
// goals, the game time, whether a process exists) and the set-level action (the current level's
// flags, GUI name, pointer controller and zoom, and making a level current).
//
// Processes and levels are reached through the two small interfaces below, which the process
// action and the level implement.

#include <cstdint>
#include <string>
#include <string_view>

namespace bramble {

class Action;
class ActionFactory;
class Script;

// Every entry of the game's update list whose type tag is kProcessTypeTag is a process and
// implements this state; the set-game action pauses and resumes processes through it.
inline constexpr std::int32_t kProcessTypeTag = 47;

class ProcessState {
public:
    virtual ~ProcessState() = default;
    std::string processName;
    bool active = false;       // updated and drawn
    bool paused = false;       // drawn but not updated
    bool pausedByGame = false; // the pause came from pause-all, and resume-all lifts it
};

// The process state of an update-list entry, or none for anything that is not a process.
ProcessState* asProcess(Action& action);
// The first process in the game's update list with exactly this name; none without a game.
ProcessState* findProcess(std::string_view name);

// What the set-level action changes on a level. A level script (kind 2) implements it; the current
// level is singletons().currentLevelScript.
class LevelControl {
public:
    virtual ~LevelControl() = default;
    virtual void setInputEnabled(bool flag) = 0;
    virtual void setLayersForward(bool flag) = 0;
    virtual void setPaused(bool flag) = 0;
    virtual void setSuspended(bool flag) = 0;
    virtual void setGuiName(const std::string& name) = 0;
    virtual void setPanZoomEnabled(std::int32_t mode) = 0;
    // The current camera's zoom (both axes) becomes this level's smallest zoom.
    virtual void resetCameraZoom() = 0;
    // This level becomes the current level (and its script the "#" scope).
    virtual void makeCurrent() = 0;
};

// The level-control side of a script: none unless it is a level that implements it.
LevelControl* asLevel(Script* script);

// Set game (103), get game (156) and set level (131).
void registerGameActions(ActionFactory& factory);

} // namespace bramble
