#include "system/headless/headless_os.h"

#include <utility>

namespace bramble::sys {

HeadlessOs::HeadlessOs(std::string userDataFolder, std::optional<std::vector<ProcessInfo>> runningPrograms,
                       std::function<void(std::int64_t)> onAdvance, std::function<void()> onSleep)
    : userDataFolder_(std::move(userDataFolder)), runningPrograms_(std::move(runningPrograms)),
      onAdvance_(std::move(onAdvance)), onSleep_(std::move(onSleep)) {}

void HeadlessOs::sleep(int ms) {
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
