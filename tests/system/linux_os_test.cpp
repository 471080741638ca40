/*
 * Exercises LinuxOs against the live process environment and file system. Locale and XDG variables
 * are set per case through an EnvironmentGuard, which puts each touched variable back when it goes
 * out of scope at the end of the loop body. Folder and file calls run inside a TempFolder.
 * Process, program-start and clock queries run against the real system. The zombie test forks a
 * child and reaps it only after the process list has been taken.
 */
#include "support/temp_folder.h"
#include "system/linux/linux_os.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>

namespace bramble::sys {
namespace {

// Sets environment variables for one test and restores them afterwards.
class EnvironmentGuard {
public:
    // Only the first set of a name records its earlier value, so setting one name several times
    // still restores what it held before the guard existed. A nullopt value unsets the variable
    // rather than setting it to an empty string.
    void set(const std::string& name, const std::optional<std::string>& value) {
        if (!saved_.count(name)) {
            const char* old = std::getenv(name.c_str());
            // nullopt records that the variable was absent, so the destructor unsets it. An empty
            // string that was present is set back as empty, which is a different state.
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
    // Puts back every name passed to set, and only those; variables this guard never touched are
    // left alone.
    ~EnvironmentGuard() {
        for (const auto& [name, value] : saved_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }

private:
    // Keyed by variable name; each value is what the variable held before this guard first touched
    // it, or nullopt if it was unset.
    std::map<std::string, std::optional<std::string>> saved_;
};

// A non-empty LANGUAGE wins and gives its first entry, so "fr_FR:de" yields "fr" over LC_ALL.
// ":fr" has an empty first entry and falls back to LANG, giving "pl". Otherwise the first
// non-empty of LC_ALL, LC_MESSAGES and LANG decides. "C", "POSIX" and "C.UTF-8" yield "" without
// falling through to later variables. Codes that are not two letters ("fil", "p1") also yield "".
// "EN_us" is lowercased to "en".
TEST(LinuxOs, UiLanguageComesFromTheFirstLocaleVariableSet) {
    struct Case {
        const char* all;
        const char* messages;
        const char* lang;
        const char* expected;
        // Placed last with a default so that most rows can leave LANGUAGE unset by omitting it.
        const char* language = nullptr;
    } cases[] = {
        {"de_DE", nullptr, "pl_PL", "fr", "fr_FR:de"},
        {nullptr, nullptr, nullptr, "it", "it"},
        {nullptr, "de_DE", nullptr, "de", ""},
        {nullptr, nullptr, "pl_PL", "pl", ":fr"},
        {nullptr, nullptr, "pl_PL.UTF-8", "pl"},
        {"de_DE", nullptr, "pl_PL", "de"},
        {"", "fr_FR@euro", "pl", "fr"},
        {nullptr, "", "EN_us", "en"},
        {"C", "de_DE", "pl_PL", ""},
        {nullptr, nullptr, "POSIX", ""},
        {nullptr, nullptr, "C.UTF-8", ""},
        {nullptr, nullptr, nullptr, ""},
        {nullptr, nullptr, "fil_PH", ""},
        {nullptr, nullptr, "p1_PL", ""},
        {nullptr, nullptr, "it", "it"},
    };
    LinuxOs os;
    for (const auto& c : cases) {
        // A fresh guard on each iteration restores the previous case's variables before this case
        // sets its own.
        EnvironmentGuard env;
        auto value = [](const char* v) { return v ? std::optional<std::string>(v) : std::nullopt; };
        env.set("LC_ALL", value(c.all));
        env.set("LC_MESSAGES", value(c.messages));
        env.set("LANG", value(c.lang));
        env.set("LANGUAGE", value(c.language));
        // On failure, prints the four inputs in order, with "-" for an unset variable.
        EXPECT_EQ(os.uiLanguage(), c.expected)
            << (c.all ? c.all : "-") << " " << (c.messages ? c.messages : "-") << " "
            << (c.lang ? c.lang : "-") << " " << (c.language ? c.language : "-");
    }
}

// A trailing slash is dropped from XDG_DATA_HOME. An empty or relative XDG_DATA_HOME is ignored in
// favour of HOME plus "/.local/share", with no doubled slash when HOME ends in one.
TEST(LinuxOs, UserDataFolderFollowsXdgDataHomeElseHome) {
    struct Case {
        const char* xdg;
        const char* home;
        const char* expected;
    } cases[] = {
        {"/data/xdg", "/home/ann", "/data/xdg"},
        {"/data/xdg/", "/home/ann", "/data/xdg"},
        {nullptr, "/home/ann", "/home/ann/.local/share"},
        {"", "/home/ann/", "/home/ann/.local/share"},
        {"relative/path", "/home/ann", "/home/ann/.local/share"},
    };
    LinuxOs os;
    for (const auto& c : cases) {
        EnvironmentGuard env;
        env.set("XDG_DATA_HOME", c.xdg ? std::optional<std::string>(c.xdg) : std::nullopt);
        // Every row has a HOME, so the const char* converts directly to an engaged optional.
        env.set("HOME", c.home);
        EXPECT_EQ(os.userDataFolder(), c.expected) << (c.xdg ? c.xdg : "-");
    }
    // With both variables unset the home folder varies by machine, so only the suffix is checked.
    EnvironmentGuard env;
    env.set("XDG_DATA_HOME", std::nullopt);
    env.set("HOME", std::nullopt);
    const std::string fallback = os.userDataFolder(); // from the password database
    EXPECT_TRUE(fallback.ends_with("/.local/share")) << fallback;
}

TEST(LinuxOs, CreatesFoldersAndDeletesFilesWithEitherSeparator) {
    test::TempFolder temp;
    LinuxOs os;
    const std::string root = temp.path().string();
    EXPECT_TRUE(os.createFolder(root + "/saves"));
    EXPECT_TRUE(os.createFolder(root + "/saves")); // existing is fine
    // Backslashes act as separators, so this creates slot1 inside the saves folder made above.
    EXPECT_TRUE(os.createFolder(root + "\\saves\\slot1"));
    EXPECT_TRUE(std::filesystem::is_directory(temp.path() / "saves" / "slot1"));
    // Only the last path component is created; a missing parent makes the call fail.
    EXPECT_FALSE(os.createFolder(root + "/missing/deeper"));
    EXPECT_FALSE(os.createFolder(""));

    // temp.write returns the full path of the new file as a string, with forward slashes.
    const std::string file = temp.write("saves/slot1/game.sav", {1, 2, 3});
    EXPECT_FALSE(os.createFolder(file)); // a file is not a folder
    // Deleting also accepts backslash separators.
    EXPECT_TRUE(os.deleteFile(root + "\\saves\\slot1\\game.sav"));
    EXPECT_FALSE(std::filesystem::exists(file));
    // A file that is already gone reports failure.
    EXPECT_FALSE(os.deleteFile(file));
    EXPECT_FALSE(os.deleteFile(""));
}

// A target beginning with a dash could be read by a handler program as an option. Each such
// string, and the empty one, must be refused.
TEST(LinuxOs, OpenWithSystemHandlerRefusesTargetsReadAsOptions) {
    LinuxOs os;
    for (const char* target : {"-", "--help", "-x file.txt", ""})
        EXPECT_FALSE(os.openWithSystemHandler(target)) << target;
}

TEST(LinuxOs, StartProgramRunsExecutablesOnly) {
    test::TempFolder temp;
    LinuxOs os;
    EXPECT_FALSE(os.startProgram(temp.file("no-such-program")));
    // temp.write creates an ordinary data file, so it has content but cannot be run.
    EXPECT_FALSE(os.startProgram(temp.write("data.txt", {'h', 'i'}))); // not executable
    EXPECT_FALSE(os.startProgram(""));
    // Only checked where /bin/true exists, so the test does not depend on the machine's layout.
    if (std::filesystem::exists("/bin/true")) {
        EXPECT_TRUE(os.startProgram("/bin/true"));
    }
}

TEST(LinuxOs, DescribesTheRunningProcess) {
    LinuxOs os;
    const std::string folder = os.executableFolder();
    const std::string name = os.executableBaseName();
    ASSERT_FALSE(name.empty());
    EXPECT_TRUE(folder.ends_with('/'));
    // The path only exists if executableFolder keeps its trailing slash, so the folder and base
    // name join with no separator in between.
    EXPECT_TRUE(std::filesystem::exists(folder + name));

    bool found = false;
    // Passes when any entry has this process's id and the same base name that executableBaseName
    // reported.
    for (const ProcessInfo& p : os.runningPrograms())
        found |= p.id == os.currentProcessId() && p.baseName == name;
    EXPECT_TRUE(found);
}

TEST(LinuxOs, AProcessWithoutAnExecutableLinkHasNoName) {
    // A zombie keeps its short name but loses its executable link.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // _exit skips atexit handlers and test-framework teardown in the child.
    if (child == 0) ::_exit(0);
    const std::string stat = "/proc/" + std::to_string(child) + "/stat";
    // Polls the child's stat line up to 500 times, 2 ms apart (about one second), until the state
    // field after the parenthesised name reads Z.
    for (int i = 0; i < 500; ++i) {
        std::ifstream in(stat);
        std::string line;
        std::getline(in, line);
        if (line.find(") Z") != std::string::npos) break;
        ::usleep(2000);
    }
    LinuxOs os;
    // The zombie must be left out of the list entirely; if it appears, its base name is printed.
    for (const ProcessInfo& p : os.runningPrograms()) EXPECT_NE(p.id, child) << p.baseName;
    // Reaping happens only after the listing, so the child is still a zombie while runningPrograms
    // runs.
    int status = 0;
    ::waitpid(child, &status, 0);
}

TEST(LinuxOs, SleepLetsAtLeastThatMuchTimePass) {
    LinuxOs os;
    // At 1,000,000 ticks per second, each millisecond is 1000 ticks, so a 3 ms sleep must advance
    // the counter by at least 3000.
    ASSERT_EQ(os.performanceFrequency(), 1000000);
    const std::int64_t before = os.performanceCounter();
    os.sleep(3);
    EXPECT_GE(os.performanceCounter() - before, 3000);
}

} // namespace
} // namespace bramble::sys
