#pragma once
// The threads the software device draws a frame's bands with. The thread that asks takes parts of the
// work too, so a pool of n threads starts n − 1 of its own; they sleep between jobs and are stopped
// and joined when the pool goes.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace bramble::sys::soft {

// How many processors this process may run on (at least 1), as it was allowed when it started:
// pinning the main thread to one processor later does not lower it.
int processorCount();

class BandPool {
public:
    // `threads` counts the caller; fewer are used when the system will not start more.
    explicit BandPool(int threads);
    ~BandPool();
    BandPool(const BandPool&) = delete;
    BandPool& operator=(const BandPool&) = delete;

    int threads() const { return static_cast<int>(workers_.size()) + 1; }

    // Calls work(part, thread) once for every part 0..parts−1, spread over the threads, and returns
    // when all have returned. `thread` (0 for the caller, 1..threads()−1 for the pool's own) tells
    // which scratch state the call may use: no two calls with the same `thread` run at once.
    void run(int parts, const std::function<void(int part, int thread)>& work);

private:
    void serve(int thread);
    // Takes parts of job `job` until none is left; false once a later job has begun.
    void take(std::uint32_t job, int parts, int thread, const std::function<void(int, int)>* work);

    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable wake_, finished_;
    bool stop_ = false;
    // The job being run, guarded by mutex_; its number tells a late worker that it is gone.
    std::uint32_t job_ = 0;
    int parts_ = 0;
    const std::function<void(int, int)>* work_ = nullptr;
    // The job's number (high 32 bits) and its next part (low 32 bits): a part is claimed only while the
    // job it belongs to is still the current one.
    std::atomic<std::uint64_t> next_{0};
    std::atomic<int> done_{0};
};

} // namespace bramble::sys::soft
