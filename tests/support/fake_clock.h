#pragma once
// A recording backend whose clock the test sets: the counter reads what `counter` holds (then moves
// on by `step`), at `frequency` ticks per second.

#include "support/recording_backend.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace bramble::test {

class FakeClockOs : public RecordingOs {
public:
    std::int64_t counter = 0;
    std::int64_t step = 0;
    std::int64_t frequency = 1000;
    int pinCalls = 0;

    std::int64_t performanceCounter() override {
        const std::int64_t reading = counter;
        counter += step;
        return reading;
    }
    std::int64_t performanceFrequency() override { return frequency; }
    void pinToFirstProcessor() override { ++pinCalls; }
};

class FakeClockBackend : public RecordingBackend {
public:
    FakeClockOs clock;

    sys::Os& os() override { return clock; }
};

// Installs a FakeClockBackend for the lifetime of the object.
class ScopedFakeClock {
public:
    ScopedFakeClock() : scope_(std::make_unique<FakeClockBackend>()) {}
    FakeClockOs& os() { return static_cast<FakeClockBackend&>(scope_.get()).clock; }

private:
    sys::ScopedBackend scope_;
};

} // namespace bramble::test
