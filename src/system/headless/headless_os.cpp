/*
 * Supplies the Linux services with overrides from the configuration. Each folder, the base name
 * and the running programs fall back to the LinuxOs answers when left empty or unset. The clock is
 * a microsecond counter that moves only through advance, into which sleep and advanceTo both
 * funnel. Each positive step is reported to the onAdvance callback.
 */
#include "system/headless/headless_os.h"

#include <utility>

namespace bramble::sys {

HeadlessOs::HeadlessOs(const HeadlessConfig& config, std::function<void(std::int64_t)> onAdvance,
                       std::function<void()> onSleep)
    : userDataFolder_(config.userDataFolder), executableFolder_(config.executableFolder),
      executableBaseName_(config.executableBaseName), runningPrograms_(config.runningPrograms),
      onAdvance_(std::move(onAdvance)), onSleep_(std::move(onSleep)) {}

std::string HeadlessOs::executableFolder() {
    return executableFolder_.empty() ? LinuxOs::executableFolder() : executableFolder_;
}

std::string HeadlessOs::executableBaseName() {
    return executableBaseName_.empty() ? LinuxOs::executableBaseName() : executableBaseName_;
}

void HeadlessOs::sleep(int ms) {
    // A sleep of zero or less moves no time but still notifies onSleep_, so the window can still
    // deliver idle input.
    if (ms > 0) advance(static_cast<std::int64_t>(ms) * 1000);
    if (onSleep_) onSleep_();
}

void HeadlessOs::advance(std::int64_t micros) {
    if (micros <= 0) return;
    now_ += micros;
    if (onAdvance_) onAdvance_(micros);
}

std::vector<ProcessInfo> HeadlessOs::runningPrograms() {
    return runningPrograms_ ? *runningPrograms_ : LinuxOs::runningPrograms();
}

std::string HeadlessOs::userDataFolder() {
    return userDataFolder_.empty() ? LinuxOs::userDataFolder() : userDataFolder_;
}

void HeadlessOs::messageBox(const std::string& text, const std::string& title, MessageIcon icon) {
    LinuxOs::messageBox(text, title, icon);
    messageBoxes_.push_back({text, title, icon});
}

} // namespace bramble::sys
