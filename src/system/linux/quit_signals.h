#pragma once
// SIGINT and SIGTERM as a request to quit. While a QuitSignals object exists, the two signals no
// longer end the process at once: they are counted, and the program ends itself cleanly when it
// next looks (the window system turns a new signal into a Close message; a message box that is up
// goes away). Without one, the signals keep their usual effect.

#include <cstdint>
#include <sys/types.h>

namespace bramble::sys {

class QuitSignals {
public:
    QuitSignals();
    ~QuitSignals();
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;
};

// How many quit signals have arrived since the program started.
int quitSignalCount();

// Waits until the child process `pid` ends, or until a quit signal arrives after the call began:
// then the child's whole process group is killed and reaped. True when the child ended by itself.
bool waitForChildUnlessQuit(pid_t pid);

} // namespace bramble::sys
