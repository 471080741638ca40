#pragma once
// What a headless backend simulates: the screen, the clock's step, the input to feed, the frames
// to capture and the state of the rest of the machine.

#include "system/headless/input_script.h"
#include "system/os.h"
#include "system/window.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace bramble::sys {

struct HeadlessScreenshot {
    std::int64_t frame = 1; // the picture shown by the frame-th present (frames count from 1)
    std::string path;       // PNG file to write
};

struct HeadlessConfig {
    // Client area of the window when it is created (whatever outer size is asked); afterwards the
    // client area follows setPosition() minus the decorations.
    int clientWidth = 1024;
    int clientHeight = 768;
    Rect monitor{0, 0, 1920, 1080};
    int displayOrientation = 0;
    // Microseconds of virtual time that pass with each present.
    std::int64_t frameStepMicros = 16667;
    // Replace the user data folder, and the folder and file name of the executable (where the
    // engine looks for its content), when not empty. The folder should end with '/'.
    std::string userDataFolder;
    std::string executableFolder;
    std::string executableBaseName;
    int joystickCount = 0;
    // Whether SoundDevice::open() succeeds.
    bool soundOutput = true;
    int soundRate = 44100;
    // Records every graphics-device call into a text trace.
    bool trace = false;
    InputScript input;
    std::vector<HeadlessScreenshot> screenshots;
    // Replaces the list of running programs when set (single-instance tests).
    std::optional<std::vector<ProcessInfo>> runningPrograms;
    // activateWindowOfClass() finds a window of this class when not empty, as if another copy of
    // the program owned it.
    std::string otherInstanceClass;
};

} // namespace bramble::sys
