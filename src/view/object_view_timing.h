#pragma once
// Frame animations shared by animated object and tile views: a list of image frames shown for a
// fixed duration each, advanced by one of three timing modes.
//   0  the view's own timer: at most one frame per update;
//   1  the real-time clock: catches up by whole frames and always wraps;
//   2  (and any other value) one timer per definition, advanced once per game frame however many
//      views update, so every view of the definition shows the same frame.

#include <cstdint>
#include <vector>

namespace bramble {

class FileStream;

// The state mode 2 keeps in the definition; never reset.
struct SharedFrame {
    std::int32_t frame = 0;
    float timer = 0;
    double lastStamp = 0;
};

struct FrameTiming {
    std::vector<std::int32_t> frames;
    float duration = 0; // seconds
    bool loop = false;
    bool randomStart = false;
    std::int32_t mode = 0;
    mutable SharedFrame shared;

    // Frame count, frames, duration (ms), loop, random start, timing mode.
    void read(FileStream& stream);
    std::int32_t count() const { return static_cast<std::int32_t>(frames.size()); }
};

// One view's place in a frame animation.
struct FrameClock {
    std::int32_t frame = 0; // index into the frame list
    float timer = 0;
    double referenceTime = 0;

    // The start frame (random when the timing asks) and the clock reference.
    void start(const FrameTiming& timing);
    void advance(const FrameTiming& timing);
    bool atEnd(const FrameTiming& timing) const { return frame == timing.count() - 1; }
    // The image frame to show, or -1 when the list has none.
    std::int32_t imageFrame(const FrameTiming& timing) const;
};

} // namespace bramble
