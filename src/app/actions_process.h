#pragma once
// Processes and timers. A process hosts one level or one GUI in the game's update list, so the game
// updates and draws its screens in list order; scripts open processes, switch them on, pause,
// reload, replace, raise and close them by name and call handlers of what they host. A timer raises
// a named event on its script at a fixed interval, optionally a limited number of times.

#include "script/action.h"
#include "script/actions_game.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace bramble {

class ActionFactory;
class Script;

inline constexpr std::int32_t kTimerTypeTag = 37;

class ActionDataProcess;

class ActionProcess final : public ActionOf<ActionDataProcess>, public ProcessState {
public:
    ActionProcess(const ActionDataProcess& definition, Script* other);
    ~ActionProcess() override;

    ActionResult run(Script& self) override;
    void update() override;
    void render() override;

    Script* hosted() const { return hosted_.get(); }
    const std::string& resourceName() const { return resourceName_; }
    std::int32_t hostedKind() const { return hostedKind_; }
    // Destroys what it hosts and loads `resource` in its place (0 level, 1 GUI as opened).
    void replaceHosted(const std::string& resource);

private:
    void loadHosted();

    std::unique_ptr<Script> hosted_;
    std::string resourceName_;
    std::int32_t hostedKind_ = 0;
    // A script replaced while one of its own actions runs is kept until its call returns.
    std::unique_ptr<Script> retired_;
    int hostedCalls_ = 0;
};

// Opens `resource` (kind 0 a level, 1 a GUI) in a new process named `processName` at the end of the
// game's update list, as the process action does; the game must exist.
ActionProcess& openProcess(std::int32_t kind, const std::string& resource, const std::string& processName);

// The first process of the game's update list with exactly this name, or none.
ActionProcess* processNamed(std::string_view name);

// The process action (47), calling a process's handler (161), changing a process (27), the timer
// (37) and changing a timer (64).
void registerProcessActions(ActionFactory& factory);

} // namespace bramble
