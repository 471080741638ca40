#include "view/object_view_timing.h"

#include "app/engine.h"
#include "app/game.h"
#include "content/file_stream.h"
#include "content/text.h"

#include <algorithm>
#include <cmath>

namespace bramble {

namespace {

std::int32_t frameStamp() {
    return singletons().game ? game().frameStamp : 0;
}

double frequency() {
    return singletons().game && game().frequency > 0 ? static_cast<double>(game().frequency) : 0.0;
}

// Seconds of the frame stamp. The stamp is 32 bits of ticks, read unsigned so that time runs on
// for the whole period before it wraps.
double realTimeNow() {
    const double f = frequency();
    return f > 0 ? static_cast<double>(static_cast<std::uint32_t>(frameStamp())) / f : 0.0;
}

// One frame on with the end rule of the own and shared timers.
std::int32_t nextFrame(std::int32_t frame, const FrameTiming& timing) {
    ++frame;
    if (frame >= timing.count()) frame = timing.loop ? 0 : timing.count() - 1;
    return frame;
}

} // namespace

void FrameTiming::read(FileStream& stream) {
    const std::int32_t claimed = stream.readInt32();
    const std::int32_t n = std::max(0, std::min(claimed, stream.bytesLeft() / 4));
    frames.clear();
    frames.reserve(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) frames.push_back(stream.readInt32());
    duration = static_cast<float>(stream.readInt32()) * 0.001f;
    loop = stream.readByte() != 0;
    randomStart = stream.readByte() != 0;
    mode = stream.readInt32();
}

void FrameClock::start(const FrameTiming& timing) {
    frame = timing.randomStart ? randomUpTo(timing.count() - 1) : 0;
    timer = 0;
    referenceTime = realTimeNow();
}

void FrameClock::advance(const FrameTiming& timing) {
    const std::int32_t n = timing.count();
    if (n < 1) return;
    const float d = timing.duration;
    if (timing.mode == 0) {
        timer += frameDelta();
        if (timer >= d) {
            timer -= d;
            frame = nextFrame(frame, timing);
        }
        return;
    }
    if (timing.mode == 1) {
        const double now = realTimeNow();
        double elapsed = now - referenceTime;
        // The stamp wrapped since the reference was taken.
        if (elapsed < 0 && frequency() > 0) {
            const double period = 4294967296.0 / frequency();
            referenceTime -= period;
            elapsed += period;
        }
        // A zero duration has no whole frames to count: one frame per update.
        const double k = d > 0 ? std::trunc(elapsed / d) : 1.0;
        referenceTime = d > 0 ? referenceTime + k * d : now;
        if (k > 0)
            frame = static_cast<std::int32_t>((frame + static_cast<std::int64_t>(std::fmod(k, n))) % n);
        return;
    }
    SharedFrame& shared = timing.shared;
    const double stamp = frameStamp();
    if (stamp != shared.lastStamp) {
        shared.lastStamp = stamp;
        shared.timer += frameDelta();
        if (shared.timer >= d) {
            shared.timer -= d;
            shared.frame = nextFrame(shared.frame, timing);
        }
    }
    frame = shared.frame;
}

std::int32_t FrameClock::imageFrame(const FrameTiming& timing) const {
    if (frame < 0 || frame >= timing.count()) return -1;
    return timing.frames[static_cast<std::size_t>(frame)];
}

} // namespace bramble
