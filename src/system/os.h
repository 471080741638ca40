#pragma once
// Operating-system services the engine needs: the clock, the process, folders and files, the
// user's language, other programs and message boxes. One implementation per backend; the engine
// reaches the installed one through sys::os() (system/system.h).
//
// Paths crossing this interface are UTF-8. Content writes folder separators as '\'; every call
// here accepts '\' and '/' alike.

#include <cstdint>
#include <string>
#include <vector>

namespace bramble::sys {

enum class MessageIcon { Information, Warning, Error };

struct ProcessInfo {
    std::int64_t id = 0;
    std::string baseName; // file name of the program's executable, without folders
};

class Os {
public:
    virtual ~Os() = default;

    // --- Clock -------------------------------------------------------------------------------
    // A monotonic tick counter and its ticks per second. The headless backend's clock is virtual:
    // it advances only by its fixed step per presented frame and by sleep().
    virtual std::int64_t performanceCounter() = 0;
    virtual std::int64_t performanceFrequency() = 0;
    // Gives up the processor for at least `ms` milliseconds.
    virtual void sleep(int ms) = 0;
    // Keeps the calling thread on the first processor so every counter reading comes from it.
    // A system that cannot pin treats this as a no-op.
    virtual void pinToFirstProcessor() = 0;

    // --- Process -----------------------------------------------------------------------------
    // Folder holding the running executable, ending with '/'.
    virtual std::string executableFolder() = 0;
    // Base name of the running executable (the single-instance guard compares these).
    virtual std::string executableBaseName() = 0;
    virtual std::int64_t currentProcessId() = 0;
    // Every running program of this user that can be inspected; programs that cannot be read
    // are left out. An empty list means enumeration failed.
    virtual std::vector<ProcessInfo> runningPrograms() = 0;

    // --- Folders and files -------------------------------------------------------------------
    // The per-user application-data folder, without a trailing separator.
    virtual std::string userDataFolder() = 0;
    // Creates one folder; true when it exists afterwards (an existing folder is fine).
    virtual bool createFolder(const std::string& path) = 0;
    virtual bool deleteFile(const std::string& path) = 0;
    // Writes what is cached of a file (or a folder's entries) through to the disk; true once it is
    // there. Saves call it before they replace the previous file. A system with no cache of its own
    // has nothing to do.
    virtual bool syncFile(const std::string& path) { return !path.empty(); }

    // --- User and other programs -------------------------------------------------------------
    // The user interface language as a lowercase ISO 639-1 code ("pl", "de"), "" when unknown.
    virtual std::string uiLanguage() = 0;
    // Starts the program at `path` with no arguments, never through a shell; nothing waits for it.
    virtual bool startProgram(const std::string& path) = 0;
    // Opens a document or web address with the system's handler, never through a shell.
    virtual bool openWithSystemHandler(const std::string& target) = 0;

    // --- Messages to the user ----------------------------------------------------------------
    // Shows a modal message box and returns when the user closes it. With no display the text goes
    // to standard error and nothing waits.
    virtual void messageBox(const std::string& text, const std::string& title, MessageIcon icon) = 0;
    // Tells the user something that needs no answer, without waiting: the program goes on while the
    // message shows, and one still up when the program ends goes with it. The text also goes to
    // standard error.
    virtual void notify(const std::string& text, const std::string& title, MessageIcon icon) {
        messageBox(text, title, icon);
    }
};

} // namespace bramble::sys
