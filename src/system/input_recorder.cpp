#include "system/input_recorder.h"

#include "system/keys.h"
#include "system/window.h"

namespace bramble::sys {

InputRecorder::InputRecorder(const std::string& path) : file_(std::fopen(path.c_str(), "wb")) {}

InputRecorder::InputRecorder() : toString_(true) {}

InputRecorder::~InputRecorder() {
    if (file_ != nullptr) std::fclose(file_);
}

void InputRecorder::write(const InputEvent& event) {
    const std::string line = writeInputEvent(event) + "\n";
    if (toString_) text_ += line;
    if (file_ != nullptr) std::fputs(line.c_str(), file_);
}

void InputRecorder::start(std::uint32_t seed, int screenWidth, int screenHeight) {
    if (file_ != nullptr)
        std::fputs("# recorded with bramble run --record; replay with --headless --input\n", file_);
    write(input::seed(seed));
    if (screenWidth > 0 && screenHeight > 0) write(input::screen(screenWidth, screenHeight));
}

void InputRecorder::message(const Message& m) {
    // Activation is written only where it changes: the replayed window activates itself when the
    // game shows it, and makes the size and activation messages of minimising and restoring from
    // one event each.
    if (m.type == MessageType::Size) {
        if (m.sizeKind == SizeKind::Minimised && !minimised_) {
            minimised_ = true;
            active_ = false;
            write(input::simple(frame_, InputEventKind::Minimise));
        } else if (m.sizeKind != SizeKind::Minimised && minimised_) {
            minimised_ = false;
            active_ = true;
            write(input::simple(frame_, InputEventKind::Restore));
        }
        return;
    }
    if (m.type == MessageType::Activate) {
        if (m.minimised || minimised_ || m.active == active_) return;
        active_ = m.active;
    }
    // The replayed window closes on Alt+F4 by itself.
    const bool closedByAltF4 = m.type == MessageType::Close && afterAltF4_;
    afterAltF4_ = m.type == MessageType::SysKeyDown && m.key == vk::F1 + 3;
    if (closedByAltF4) return;
    if (auto event = inputEventFor(m, frame_)) write(*event);
}

void InputRecorder::presented(std::int64_t clockMicros) {
    ++frame_;
    write(input::clock(frame_, clockMicros));
    if (file_ != nullptr) std::fflush(file_);
}

} // namespace bramble::sys
