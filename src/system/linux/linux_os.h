#pragma once
// The operating-system services on Linux, shared by the SDL and headless backends. Backends derive
// from it to replace what they do differently (message boxes on screen, a virtual clock).

#include "system/os.h"

#include <string>

namespace bramble::sys {

class LinuxOs : public Os {
public:
    // Microseconds of CLOCK_MONOTONIC: the engine keeps only the low 32 bits of tick differences,
    // and at 1 MHz those stay meaningful for over an hour.
    std::int64_t performanceCounter() override;
    std::int64_t performanceFrequency() override;
    void sleep(int ms) override;
    // Pins the calling thread to the lowest processor it may run on; failure is ignored.
    void pinToFirstProcessor() override;

    std::string executableFolder() override;
    std::string executableBaseName() override;
    std::int64_t currentProcessId() override;
    // This user's processes: the base name of each one's executable, or its short command name
    // when the executable cannot be read.
    std::vector<ProcessInfo> runningPrograms() override;

    // $XDG_DATA_HOME when set to an absolute path, else ~/.local/share.
    std::string userDataFolder() override;
    bool createFolder(const std::string& path) override;
    bool deleteFile(const std::string& path) override;
    // fsync on the file or folder.
    bool syncFile(const std::string& path) override;

    // From the first entry of LANGUAGE, else the first non-empty of LC_ALL, LC_MESSAGES and LANG.
    std::string uiLanguage() override;
    bool startProgram(const std::string& path) override;
    // Runs xdg-open with `target` as its only argument. A target starting with '-' is refused, as
    // xdg-open would read it as an option.
    bool openWithSystemHandler(const std::string& target) override;

    // Writes "title: text" to standard error and returns at once.
    void messageBox(const std::string& text, const std::string& title, MessageIcon icon) override;
};

// The language code of a locale name such as "pl_PL.UTF-8" ("pl"); "" for "C", "POSIX", an empty
// name or anything that does not start with a two-letter code.
std::string languageOfLocale(const std::string& locale);

} // namespace bramble::sys
