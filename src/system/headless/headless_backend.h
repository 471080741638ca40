#pragma once
// The headless backend: every service without a screen, a sound card or real time. The clock is
// virtual and steps by the configured frame step at every present; input comes from a script;
// frames are drawn by the software device and can be captured to PNG files or traced as text;
// sound is mixed in software as the virtual clock advances. Tests and tools install it; a run
// gives the same result on every machine.

#include "system/headless/headless_config.h"
#include "system/headless/headless_os.h"
#include "system/headless/headless_window.h"
#include "system/soft/soft_device.h"
#include "system/soft/trace_device.h"
#include "system/soft_sound.h"
#include "system/system.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace bramble::sys {

class HeadlessJoysticks : public Joysticks {
public:
    explicit HeadlessJoysticks(HeadlessJoystickState& state) : state_(state) {}
    int deviceCount() override { return state_.count; }
    bool capture() override;
    void release() override { state_.captured = false; }
    bool position(JoystickPosition& out) override;

private:
    HeadlessJoystickState& state_;
};

class HeadlessBackend : public Backend {
public:
    explicit HeadlessBackend(const HeadlessConfig& config);
    ~HeadlessBackend() override;

    Os& os() override { return os_; }
    WindowSystem& windows() override { return window_; }
    GraphicsDevice& graphics() override;
    SoundDevice& sound() override { return mixer_; }
    Joysticks& joysticks() override { return joysticks_; }

    // --- For tests and tools -----------------------------------------------------------------
    // Presents so far; scripted events of frame n arrive once it is n.
    std::int64_t frame() const { return frame_; }
    HeadlessOs& headlessOs() { return os_; }
    HeadlessWindow& window() { return window_; }
    SoftwareDevice& device() { return device_; }
    SoftMixer& mixer() { return mixer_; }
    const std::vector<RecordedMessageBox>& messageBoxes() const { return os_.messageBoxes(); }
    // The drawing trace; empty unless the configuration asked for one.
    std::string trace() const;
    void clearTrace();
    // Scripted input not delivered yet, and more of it.
    InputScript pendingInput() const { return window_.pendingInput(); }
    void addInput(const InputScript& events) { window_.addInput(events); }
    // Sound mixed so far, in output frames, and the largest absolute sample of the last mix.
    std::int64_t mixedFrames() const { return mixedFrames_; }
    int lastPeak() const { return lastPeak_; }
    // Screenshot files written so far.
    const std::vector<std::string>& screenshotsWritten() const { return screenshotsWritten_; }

private:
    void presented(std::span<const std::uint8_t> bgra, int width, int height);
    void mixFor(std::int64_t micros);

    HeadlessConfig config_;
    HeadlessJoystickState joystickState_;
    HeadlessOs os_;
    HeadlessWindow window_;
    HeadlessJoysticks joysticks_;
    SoftMixer mixer_;
    std::vector<std::int16_t> mixScratch_;
    std::int64_t mixRemainder_ = 0; // output frames × 1'000'000 not mixed yet
    std::int64_t mixedFrames_ = 0;
    bool clockSet_ = false;
    int lastPeak_ = 0;
    SoftwareDevice device_;
    std::unique_ptr<TraceDevice> trace_; // wraps device_ when tracing; destroyed before it
    std::int64_t frame_ = 0;
    std::vector<std::string> screenshotsWritten_;
};

std::unique_ptr<Backend> makeHeadlessBackend(const HeadlessConfig& config = {});

} // namespace bramble::sys
