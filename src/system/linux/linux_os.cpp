/*
 * Provides the Linux operating-system services using POSIX calls and /proc. It covers a
 * microsecond monotonic clock, processor pinning, the executable's path from the /proc/self/exe
 * link, a /proc scan for this user's programs, XDG and home-folder lookup, file operations, locale
 * parsing and starting programs. Each path-taking call first turns '\' into '/' through toSlashes.
 * Both ways of starting a program go through spawnDetached, which passes arguments straight to
 * posix_spawn and leaves the reaping to a detached thread.
 */
#include "system/linux/linux_os.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <pwd.h>
#include <sched.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace bramble::sys {

namespace {

// Content writes '\' as its separator, but Linux calls need '/'. So every path-taking method
// passes its argument through here first.
std::string toSlashes(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

std::string readLink(const std::string& path) {
    std::vector<char> buffer(4096);
    const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
    // readlink adds no terminator and cuts long targets silently. A result that fills the whole
    // 4096-byte buffer may be cut, so it is refused along with errors, giving an empty string.
    if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size()) return {};
    std::string target(buffer.data(), static_cast<std::size_t>(n));
    // The kernel marks an executable replaced or removed since it started.
    const std::string deleted = " (deleted)";
    if (target.size() > deleted.size() && target.ends_with(deleted))
        target.resize(target.size() - deleted.size());
    return target;
}

std::string baseName(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Spawns without a shell and without waiting; a detached waiter reaps only this child, so finished
// programs leave no zombies and no other child's status is taken.
bool spawnDetached(const char* file, const std::string& argument0, const std::string* argument1,
                   bool searchPath) {
    std::vector<char*> argv;
    std::string a0 = argument0;
    std::string a1 = argument1 ? *argument1 : std::string();
    argv.push_back(a0.data());
    if (argument1) argv.push_back(a1.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawnp searches PATH for a bare name such as xdg-open, while posix_spawn takes `file`
    // as a path. Either way the child inherits this process's environment.
    const int error = searchPath ? ::posix_spawnp(&pid, file, nullptr, nullptr, argv.data(), environ)
                                 : ::posix_spawn(&pid, file, nullptr, nullptr, argv.data(), environ);
    if (error != 0) return false;
    try {
        std::thread([pid] {
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (...) {
        // No thread for the waiter: the child still runs; it stays a zombie until we exit.
    }
    return true;
}

} // namespace

// Takes the part before the first '_', '.' or '@'. For example, "pl_PL.UTF-8" gives "pl" and
// "DE@euro" gives "de". "C", "POSIX" and "en-US" fail the two-character test.
std::string languageOfLocale(const std::string& locale) {
    const auto end = locale.find_first_of("_.@");
    const std::string code = locale.substr(0, end);
    if (code.size() != 2) return "";
    std::string result;
    for (char c : code) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c < 'a' || c > 'z') return "";
        result += c;
    }
    return result;
}

std::int64_t LinuxOs::performanceCounter() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    // Folds seconds and nanoseconds into microseconds, matching performanceFrequency's 1000000.
    // For example, 2 s and 1500 ns give 2000001.
    return static_cast<std::int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

std::int64_t LinuxOs::performanceFrequency() {
    return 1000000;
}

void LinuxOs::sleep(int ms) {
    if (ms <= 0) {
        ::sched_yield();
        return;
    }
    // For example, 1500 ms becomes 1 s and 500000000 ns. nanosleep writes the remaining time back
    // into `left`, so a sleep cut short by a signal resumes for what is left.
    timespec left{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

void LinuxOs::pinToFirstProcessor() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    // Starts from the set the thread may already use, so the chosen processor is the lowest
    // allowed one, not necessarily processor 0.
    if (::pthread_getaffinity_np(::pthread_self(), sizeof allowed, &allowed) != 0) return;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (!CPU_ISSET(cpu, &allowed)) continue;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        ::pthread_setaffinity_np(::pthread_self(), sizeof one, &one);
        return;
    }
}

std::string LinuxOs::executableFolder() {
    const std::string exe = readLink("/proc/self/exe");
    const auto slash = exe.rfind('/');
    // Without a readable link the folder is "./". Otherwise the trailing '/' is kept, so
    // "/opt/game/bin/run" gives "/opt/game/bin/".
    if (slash == std::string::npos) return "./";
    return exe.substr(0, slash + 1);
}

std::string LinuxOs::executableBaseName() {
    return baseName(readLink("/proc/self/exe"));
}

std::int64_t LinuxOs::currentProcessId() {
    return ::getpid();
}

std::vector<ProcessInfo> LinuxOs::runningPrograms() {
    std::vector<ProcessInfo> result;
    DIR* proc = ::opendir("/proc");
    if (!proc) return result;
    const uid_t me = ::geteuid();
    while (const dirent* entry = ::readdir(proc)) {
        const std::string name = entry->d_name;
        // Only all-digit entries of /proc are processes; entries such as "self" are skipped.
        if (name.empty() ||
            !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        const std::string folder = "/proc/" + name;
        struct stat info {};
        // The owner of /proc/<pid> is the process's user, so comparing it with the effective user
        // keeps only this user's programs. A process that ended during the scan fails stat and is
        // skipped.
        if (::stat(folder.c_str(), &info) != 0 || info.st_uid != me) continue;
        ProcessInfo process;
        process.id = std::strtoll(name.c_str(), nullptr, 10);
        // No executable link (a zombie, a kernel thread): the process has no name to match, since
        // its short name could block every start of a game named like it.
        process.baseName = baseName(readLink(folder + "/exe"));
        if (!process.baseName.empty()) result.push_back(std::move(process));
    }
    ::closedir(proc);
    return result;
}

std::string LinuxOs::userDataFolder() {
    std::string folder = environment("XDG_DATA_HOME");
    if (folder.empty() || folder.front() != '/') {
        std::string home = environment("HOME");
        // With no HOME set, the password database supplies this user's home folder.
        if (home.empty()) {
            std::vector<char> buffer(16384);
            passwd entry{};
            passwd* found = nullptr;
            if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
                found->pw_dir)
                home = found->pw_dir;
        }
        while (home.size() > 1 && home.back() == '/') home.pop_back();
        // Trailing slashes are trimmed first, so "/home/u/" becomes "/home/u". A home of "/" is
        // cleared so the result is "/.local/share", not "//.local/share".
        if (home == "/") home.clear();
        folder = home + "/.local/share";
    }
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

bool LinuxOs::createFolder(const std::string& path) {
    if (path.empty()) return false;
    const std::string folder = toSlashes(path);
    // mkdir creates only the last folder, so its parent must already exist. An existing path
    // counts as success only when it is a folder, not a file.
    if (::mkdir(folder.c_str(), 0755) == 0) return true;
    struct stat info {};
    return errno == EEXIST && ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool LinuxOs::deleteFile(const std::string& path) {
    if (path.empty()) return false;
    return ::unlink(toSlashes(path).c_str()) == 0;
}

bool LinuxOs::syncFile(const std::string& path) {
    if (path.empty()) return false;
    // Opening read-only also works on folders, so a folder's entries can be synced too.
    const int fd = ::open(toSlashes(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    return ::close(fd) == 0 && synced;
}

std::string LinuxOs::uiLanguage() {
    // LANGUAGE is a priority list; as for message catalogues, its first entry wins over the locale.
    const std::string list = environment("LANGUAGE");
    // For example, LANGUAGE="pl:en" gives "pl". An unset LANGUAGE leaves `first` empty and falls
    // through to the locale variables.
    const std::string first = list.substr(0, list.find(':'));
    if (!first.empty()) return languageOfLocale(first);
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const std::string value = environment(name);
        // The first non-empty variable decides, even when it names "C" and so yields "".
        if (!value.empty()) return languageOfLocale(value);
    }
    return "";
}

bool LinuxOs::startProgram(const std::string& path) {
    if (path.empty()) return false;
    const std::string program = toSlashes(path);
    return spawnDetached(program.c_str(), program, nullptr, false);
}

bool LinuxOs::openWithSystemHandler(const std::string& target) {
    if (target.empty() || target.front() == '-') return false;
    // Web addresses keep their characters; file paths may use either separator.
    const std::string argument = target.find("://") != std::string::npos ? target : toSlashes(target);
    return spawnDetached("xdg-open", "xdg-open", &argument, true);
}

void LinuxOs::messageBox(const std::string& text, const std::string& title, MessageIcon) {
    std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
}

} // namespace bramble::sys
