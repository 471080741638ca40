#include "system/soft/soft_pool.h"

#include <algorithm>

#if defined(__linux__)
#include <pthread.h>
#include <sched.h>
#endif

namespace bramble::sys::soft {

namespace {

#if defined(__linux__)
cpu_set_t readProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) != 0) CPU_ZERO(&set);
    return set;
}

// The processors the process was allowed at start. The engine pins its main thread to one of them
// later, and threads inherit that: the pool's threads go back to all of these.
const cpu_set_t& startingProcessors() {
    static const cpu_set_t set = readProcessors();
    return set;
}

// Read while the program loads, before anything can pin the main thread.
[[maybe_unused]] const bool readAtLoad = (startingProcessors(), true);
#endif

void useStartingProcessors() {
#if defined(__linux__)
    const cpu_set_t& set = startingProcessors();
    if (CPU_COUNT(&set) > 0) ::pthread_setaffinity_np(::pthread_self(), sizeof set, &set);
#endif
}

constexpr std::uint64_t partMask = 0xffffffff;

} // namespace

int processorCount() {
#if defined(__linux__)
    if (const int n = CPU_COUNT(&startingProcessors()); n > 0) return n;
#endif
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

BandPool::BandPool(int threads) {
    for (int i = 1; i < threads; ++i) {
        try {
            workers_.emplace_back([this, i] { serve(i); });
        } catch (const std::system_error&) {
            break; // the threads started so far share the work
        }
    }
}

BandPool::~BandPool() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : workers_) t.join();
}

void BandPool::run(int parts, const std::function<void(int part, int thread)>& work) {
    if (workers_.empty() || parts <= 1) {
        for (int part = 0; part < parts; ++part) work(part, 0);
        return;
    }
    std::uint32_t job = 0;
    {
        std::lock_guard lock(mutex_);
        job = ++job_;
        parts_ = parts;
        work_ = &work;
        done_.store(0, std::memory_order_relaxed);
        next_.store(std::uint64_t{job} << 32, std::memory_order_release);
    }
    wake_.notify_all();
    take(job, parts, 0, &work);
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [&] { return done_.load(std::memory_order_acquire) == parts; });
    work_ = nullptr;
}

void BandPool::serve(int thread) {
    useStartingProcessors();
    std::uint32_t seen = 0;
    for (;;) {
        int parts = 0;
        const std::function<void(int, int)>* work = nullptr;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stop_ || job_ != seen; });
            if (stop_) return;
            seen = job_;
            parts = parts_;
            work = work_;
        }
        take(seen, parts, thread, work);
    }
}

void BandPool::take(std::uint32_t job, int parts, int thread, const std::function<void(int, int)>* work) {
    for (;;) {
        std::uint64_t claim = next_.load(std::memory_order_acquire);
        do {
            // A job already finished (or replaced by the next one) has nothing left for this thread.
            if ((claim >> 32) != job || (claim & partMask) >= static_cast<std::uint64_t>(parts)) return;
        } while (!next_.compare_exchange_weak(claim, claim + 1, std::memory_order_acq_rel));
        (*work)(static_cast<int>(claim & partMask), thread);
        if (done_.fetch_add(1, std::memory_order_acq_rel) + 1 == parts) {
            std::lock_guard lock(mutex_);
            finished_.notify_all();
        }
    }
}

} // namespace bramble::sys::soft
