/*
 * Provides a test backend whose os() service stores each message box in a list instead of showing
 * it, while the window, graphics, sound and joystick services abort the process if reached.
 * ScopedRecordingBackend owns a RecordingBackend through a sys::ScopedBackend for its own
 * lifetime. It hands back the recording Os, so a test can inspect messageBoxes after running code
 * that reports through sys::Os.
 */
#pragma once
// A system backend for tests that records the message boxes shown. Only os() is usable; the other
// services are not faked and abort if reached.

#include "system/os.h"
#include "system/system.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace bramble::test {

struct RecordedMessageBox {
    std::string text;
    std::string title;
    sys::MessageIcon icon;
};

class RecordingOs : public sys::Os {
public:
    // Appended in call order by messageBox, one entry per call, with repeated boxes kept as
    // separate entries.
    std::vector<RecordedMessageBox> messageBoxes;

    // A counter fixed at 0 paired with a frequency of 1000 makes any elapsed time measured through
    // this Os come out as zero.
    std::int64_t performanceCounter() override { return 0; }
    std::int64_t performanceFrequency() override { return 1000; }
    void sleep(int) override {}
    void pinToFirstProcessor() override {}
    std::string executableFolder() override { return "./"; }
    std::string executableBaseName() override { return "bramble_tests"; }
    std::int64_t currentProcessId() override { return 1; }
    std::vector<sys::ProcessInfo> runningPrograms() override { return {}; }
    std::string userDataFolder() override { return "."; }
    // File and process operations report failure without touching the disk or starting anything.
    bool createFolder(const std::string&) override { return false; }
    bool deleteFile(const std::string&) override { return false; }
    std::string uiLanguage() override { return ""; }
    bool startProgram(const std::string&) override { return false; }
    bool openWithSystemHandler(const std::string&) override { return false; }
    void messageBox(const std::string& text, const std::string& title, sys::MessageIcon icon) override {
        messageBoxes.push_back({text, title, icon});
    }
};

class RecordingBackend : public sys::Backend {
public:
    RecordingOs recordingOs;

    sys::Os& os() override { return recordingOs; }
    sys::WindowSystem& windows() override { std::abort(); }
    sys::GraphicsDevice& graphics() override { std::abort(); }
    sys::SoundDevice& sound() override { std::abort(); }
    sys::Joysticks& joysticks() override { std::abort(); }
};

// Installs a RecordingBackend for the lifetime of the object.
class ScopedRecordingBackend {
public:
    ScopedRecordingBackend() : scope_(std::make_unique<RecordingBackend>()) {}
    // The cast relies on scope_ holding the RecordingBackend made in the constructor, the only
    // place scope_ is set.
    RecordingOs& os() { return static_cast<RecordingBackend&>(scope_.get()).recordingOs; }

private:
    sys::ScopedBackend scope_;
};

} // namespace bramble::test
