#include "system/sdl/instance_socket.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace bramble::sys {

namespace {

constexpr char kRequest[] = "activate";
// Connections whose request is still in flight; beyond this the oldest is dropped unread.
constexpr std::size_t kMaxPending = 4;
// A connection that sends nothing for this many polls is dropped, so it cannot hold a slot.
constexpr int kMaxPolls = 256;

// An abstract address (leading NUL: nothing on disk to clean up after a crash) unique per user and
// class. Over-long class names are cut; a clash needs two classes sharing their first 80 bytes.
socklen_t addressFor(const std::string& className, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    const std::string name = "bramble-instance." + std::to_string(::getuid()) + "." + className.substr(0, 80);
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
}

bool sameUser(int fd) {
    ucred peer{};
    socklen_t length = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == ::getuid();
}

enum class ReadResult { Activate, Other, Waiting };

ReadResult readRequest(int fd) {
    // Room for more than the request, so a longer message is not mistaken for it.
    char buffer[2 * sizeof kRequest] = {};
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return ReadResult::Waiting;
    if (got == static_cast<ssize_t>(sizeof kRequest - 1) && std::memcmp(buffer, kRequest, got) == 0) {
        return ReadResult::Activate;
    }
    // A short or foreign request, an error or a peer that hung up: nothing to do.
    return ReadResult::Other;
}

} // namespace

InstanceListener::~InstanceListener() {
    close();
}

bool InstanceListener::listen(const std::string& className) {
    close();
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un address;
    const socklen_t length = addressFor(className, address);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0 || ::listen(fd, 4) != 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    className_ = className;
    return true;
}

void InstanceListener::close() {
    for (const Pending& entry : pending_) ::close(entry.fd);
    pending_.clear();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    className_.clear();
}

bool InstanceListener::poll() {
    if (fd_ < 0) return false;
    for (;;) {
        const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) break;
        if (!sameUser(fd)) {
            ::close(fd);
            continue;
        }
        // The newest connection wins a slot, so peers that never speak cannot shut out a request.
        if (pending_.size() >= kMaxPending) {
            ::close(pending_.front().fd);
            pending_.erase(pending_.begin());
        }
        pending_.push_back({fd, 0});
    }
    bool activate = false;
    for (std::size_t i = 0; i < pending_.size();) {
        Pending& entry = pending_[i];
        const ReadResult result = readRequest(entry.fd);
        if (result == ReadResult::Waiting && ++entry.polls < kMaxPolls) {
            ++i;
            continue;
        }
        activate = activate || result == ReadResult::Activate;
        ::close(entry.fd);
        pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return activate;
}

int connectToInstance(const std::string& className) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_un address;
    const socklen_t length = addressFor(className, address);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0) return fd;
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
}

bool requestActivation(const std::string& className) {
    const int fd = connectToInstance(className);
    // A full backlog still means a copy is running; it is just busy.
    if (fd < 0) return errno == EAGAIN;
    // The request fits the socket buffer of a fresh connection, so this does not block.
    (void)::send(fd, kRequest, sizeof kRequest - 1, MSG_NOSIGNAL);
    ::close(fd);
    return true;
}

} // namespace bramble::sys
