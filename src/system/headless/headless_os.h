#pragma once
// The Linux services with a virtual clock: time passes only when the backend presents a frame or
// the engine sleeps, so a run is the same on every machine and at every speed.

#include "system/headless/headless_config.h"
#include "system/linux/linux_os.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace bramble::sys {

struct RecordedMessageBox {
    std::string text;
    std::string title;
    MessageIcon icon = MessageIcon::Information;
};

class HeadlessOs : public LinuxOs {
public:
    // `onAdvance` hears every step of the clock, in microseconds (the sound follows it); `onSleep`
    // hears every sleep after the clock has moved.
    HeadlessOs(const HeadlessConfig& config, std::function<void(std::int64_t)> onAdvance,
               std::function<void()> onSleep = {});

    std::int64_t performanceCounter() override { return now_; }
    std::int64_t performanceFrequency() override { return 1000000; }
    void sleep(int ms) override;
    // The test process's threads stay where they are.
    void pinToFirstProcessor() override {}
    std::string executableFolder() override;
    std::string executableBaseName() override;
    std::vector<ProcessInfo> runningPrograms() override;
    std::string userDataFolder() override;
    void messageBox(const std::string& text, const std::string& title, MessageIcon icon) override;

    void advance(std::int64_t micros);
    // Moves the clock forward to this reading; a reading already passed leaves it where it is.
    void advanceTo(std::int64_t micros) { advance(micros - now_); }
    const std::vector<RecordedMessageBox>& messageBoxes() const { return messageBoxes_; }

private:
    std::int64_t now_ = 0;
    std::string userDataFolder_;
    std::string executableFolder_;
    std::string executableBaseName_;
    std::optional<std::vector<ProcessInfo>> runningPrograms_;
    std::function<void(std::int64_t)> onAdvance_;
    std::function<void()> onSleep_;
    std::vector<RecordedMessageBox> messageBoxes_;
};

} // namespace bramble::sys
