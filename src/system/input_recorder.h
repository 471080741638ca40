#pragma once
// Writes down a session played by hand so that the headless backend replays it frame for frame:
// the seed, the screen, the clock reading each present leaves behind and every input message,
// in the input-script text form (see headless/input_script.h). Lines are flushed at every present,
// so a session that ends badly keeps everything up to its last frame.

#include "system/headless/input_script.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace bramble::sys {

struct Message;

class InputRecorder {
public:
    // Writes to this file (replacing it); ok() says whether it could be made.
    explicit InputRecorder(const std::string& path);
    // Writes to a string instead (tests).
    InputRecorder();
    ~InputRecorder();
    InputRecorder(const InputRecorder&) = delete;
    InputRecorder& operator=(const InputRecorder&) = delete;

    bool ok() const { return file_ != nullptr || toString_; }
    void start(std::uint32_t seed, int screenWidth, int screenHeight);
    // A message the window delivered to the game, due at the current frame.
    void message(const Message& message);
    // A present: the frame count grows and the clock stands at this reading.
    void presented(std::int64_t clockMicros);

    std::int64_t frame() const { return frame_; }
    const std::string& text() const { return text_; }

private:
    void write(const InputEvent& event);

    std::FILE* file_ = nullptr;
    bool toString_ = false;
    std::string text_;
    std::int64_t frame_ = 0;
    bool minimised_ = false;
    bool active_ = true; // as the game's window is once shown
    bool afterAltF4_ = false;
};

} // namespace bramble::sys
