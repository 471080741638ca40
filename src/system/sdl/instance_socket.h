#pragma once
// Single-instance support on Linux: the running copy listens on an abstract Unix socket named from
// its window class and the user, and a second copy connects to it to ask for the window to come to
// the front. Everything is non-blocking: the running copy polls once per message drain.

#include <string>
#include <vector>

namespace bramble::sys {

class InstanceListener {
public:
    InstanceListener() = default;
    ~InstanceListener();
    InstanceListener(const InstanceListener&) = delete;
    InstanceListener& operator=(const InstanceListener&) = delete;

    // Starts listening for `className`; false when another copy already listens (or on failure).
    bool listen(const std::string& className);
    void close();
    bool listening() const { return fd_ >= 0; }
    const std::string& className() const { return className_; }
    // Accepts waiting connections and reads their requests; true when one asked for activation.
    bool poll();

private:
    int fd_ = -1;
    std::string className_;
    struct Pending {
        int fd;
        int polls; // how long its request has been awaited
    };
    std::vector<Pending> pending_; // accepted connections whose request has not arrived yet
};

// Asks the copy listening for `className` to activate its window; false when nobody listens.
bool requestActivation(const std::string& className);

// A non-blocking connection to the copy listening for `className`, or -1 (errno says why). The
// caller closes it.
int connectToInstance(const std::string& className);

} // namespace bramble::sys
