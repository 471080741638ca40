/*
 * Wires the headless services together and drives virtual time from the drawing device. Each
 * present counts a frame, writes the screenshots due at it, delivers that frame's scripted input
 * and then advances the clock. Every clock step, whether from a present, a sleep or a recorded
 * clock reading, reaches mixFor through the os callback, which mixes the matching number of sound
 * frames. The window and the joystick service share one joystick state owned here. When tracing is
 * configured, graphics() returns the trace wrapper in place of the software device.
 */
#include "system/headless/headless_backend.h"

#include "system/png_io.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace bramble::sys {

namespace {
// Frames mixed per call; the scratch buffer holds two samples for each of them.
constexpr std::size_t kMixChunkFrames = 4096;
// Longer steps (a long sleep) only move the cursors: rendering hours of sound would stall a test.
constexpr std::int64_t kMaxMixedSeconds = 10;
constexpr std::int64_t kMicrosPerSecond = 1000000;

// A recorded session names the screen it ran on: the replay shows the same.
HeadlessConfig withRecordedScreen(HeadlessConfig config) {
    // Later Screen events overwrite earlier ones, so the last one in the script wins.
    for (const InputEvent& event : config.input) {
        if (event.kind != InputEventKind::Screen) continue;
        config.monitor = {0, 0, event.x, event.y};
        config.clientWidth = event.x;
        config.clientHeight = event.y;
    }
    return config;
}
} // namespace

bool HeadlessJoysticks::capture() {
    if (state_.count <= 0) return false;
    state_.captured = true;
    return true;
}

bool HeadlessJoysticks::position(JoystickPosition& out) {
    if (state_.count <= 0) return false;
    out = state_.position;
    return true;
}

// The lambdas capture this and call members built after os_, so they must not fire before
// construction ends; negative joystick counts become zero.
HeadlessBackend::HeadlessBackend(const HeadlessConfig& config)
    : config_(withRecordedScreen(config)), joystickState_{std::max(config.joystickCount, 0), false, {}},
      os_(
          config, [this](std::int64_t micros) { mixFor(micros); }, [this] { window_.idle(); }),
      window_(config_, joystickState_), joysticks_(joystickState_),
      mixer_(config.soundRate, config.soundOutput), mixScratch_(2 * kMixChunkFrames),
      device_([this] { return window_.clientRect(); },
              [this](std::span<const std::uint8_t> bgra, int width, int height) {
                  presented(bgra, width, height);
              }) {
    // A zero step leaves the clock alone at each present unless a recorded reading moves it.
    config_.frameStepMicros = std::max<std::int64_t>(config_.frameStepMicros, 0);
    // A recorded reading jumps the clock to that absolute time, never backwards, and flags the
    // frame for presented().
    window_.setClockListener([this](std::int64_t micros) {
        os_.advanceTo(micros);
        clockSet_ = true;
    });
    if (config_.trace) trace_ = std::make_unique<TraceDevice>(device_);
}

HeadlessBackend::~HeadlessBackend() = default;

GraphicsDevice& HeadlessBackend::graphics() {
    if (trace_) return *trace_;
    return device_;
}

std::string HeadlessBackend::trace() const {
    return trace_ ? trace_->text() : std::string();
}

void HeadlessBackend::clearTrace() {
    if (trace_) trace_->clearTrace();
}

void HeadlessBackend::presented(std::span<const std::uint8_t> bgra, int width, int height) {
    // The first present makes frame_ 1, matching screenshot frames that count from 1.
    ++frame_;
    for (const auto& shot : config_.screenshots) {
        if (shot.frame != frame_) continue;
        if (writePng(shot.path, width, height, bgra))
            screenshotsWritten_.push_back(shot.path);
        else
            std::fprintf(stderr, "headless: cannot write the screenshot %s\n", shot.path.c_str());
    }
    // A recorded clock reading for this frame replaces the fixed step.
    clockSet_ = false;
    // Delivering this frame's script may fire the clock listener and set clockSet_; only otherwise
    // does the fixed step apply, 16667 µs per present by default.
    window_.advanceToFrame(frame_);
    if (!clockSet_) os_.advance(config_.frameStepMicros);
}

void HeadlessBackend::mixFor(std::int64_t micros) {
    // Keeps the fraction of a frame each step leaves over, so sound stays in step with the clock.
    const std::int64_t rate = mixer_.outputRate();
    // Capping seconds at 2^30 keeps seconds * rate from overflowing.
    const std::int64_t seconds = std::min<std::int64_t>(micros / kMicrosPerSecond, std::int64_t{1} << 30);
    // At 44100 Hz a 16667 µs step adds 735014700, giving 735 frames and leaving 14700, so about
    // every 68th step gains one extra frame.
    mixRemainder_ += (micros % kMicrosPerSecond) * rate;
    std::int64_t frames = seconds * rate + mixRemainder_ / kMicrosPerSecond;
    mixRemainder_ %= kMicrosPerSecond;
    // Counts every frame, skipped ones included.
    mixedFrames_ += frames;
    const std::int64_t limit = kMaxMixedSeconds * rate;
    // At 44100 Hz anything beyond 441000 frames is skipped first, then the rest is mixed.
    if (frames > limit) {
        mixer_.skip(static_cast<std::uint64_t>(frames - limit));
        frames = limit;
    }
    int peak = 0;
    while (frames > 0) {
        const auto count = static_cast<std::size_t>(std::min<std::int64_t>(frames, kMixChunkFrames));
        mixer_.mix(mixScratch_.data(), count);
        // Widening to int keeps abs(-32768) representable; the peak covers both samples of every
        // frame mixed in this call.
        for (std::size_t i = 0; i < 2 * count; ++i) peak = std::max(peak, std::abs(int{mixScratch_[i]}));
        frames -= static_cast<std::int64_t>(count);
    }
    // A step too short for a whole frame leaves the peak at 0.
    lastPeak_ = peak;
}

std::unique_ptr<Backend> makeHeadlessBackend(const HeadlessConfig& config) {
    return std::make_unique<HeadlessBackend>(config);
}

} // namespace bramble::sys
