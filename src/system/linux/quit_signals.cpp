/*
 * Turns SIGINT and SIGTERM into a counter the program polls. While any QuitSignals exists, the
 * handler only increments an atomic, and the last destructor restores the saved handlers.
 * waitForChildUnlessQuit polls the same counter.
 */
#include "system/linux/quit_signals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <sys/wait.h>

namespace bramble::sys {

namespace {

std::atomic<int> signalsSeen{0};
// A signal handler may touch only lock-free atomics, so the build stops where an int atomic would
// need a lock.
static_assert(std::atomic<int>::is_always_lock_free, "counted from a signal handler");

void countSignal(int) {
    signalsSeen.fetch_add(1, std::memory_order_relaxed);
}

struct Saved {
    struct sigaction interrupt {};
    struct sigaction terminate {};
    int depth = 0;
} saved;

} // namespace

QuitSignals::QuitSignals() {
    // Nested owners (a test making two window systems) share the first one's handlers.
    if (saved.depth++ > 0) return;
    struct sigaction action {};
    action.sa_handler = &countSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, &saved.interrupt);
    ::sigaction(SIGTERM, &action, &saved.terminate);
}

QuitSignals::~QuitSignals() {
    if (--saved.depth > 0) return;
    ::sigaction(SIGINT, &saved.interrupt, nullptr);
    ::sigaction(SIGTERM, &saved.terminate, nullptr);
}

int quitSignalCount() {
    return signalsSeen.load(std::memory_order_relaxed);
}

bool waitForChildUnlessQuit(pid_t pid) {
    const int before = quitSignalCount();
    for (;;) {
        const pid_t done = ::waitpid(pid, nullptr, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR)) return true;
        if (quitSignalCount() != before) {
            ::kill(-pid, SIGKILL);
            ::kill(pid, SIGKILL);
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
            return false;
        }
        timespec pause{0, 20 * 1000 * 1000};
        ::nanosleep(&pause, nullptr);
    }
}

} // namespace bramble::sys
