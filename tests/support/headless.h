#pragma once
// Installs a headless backend for one test:
//     auto backend = test::installHeadless(config);
//     backend->frame(); backend->window().peekMessage(); ...
// The previous backend (if any) comes back when the guard goes out of scope.

#include "system/headless/headless_backend.h"
#include "system/system.h"

#include <memory>
#include <string>
#include <vector>

namespace bramble::test {

class HeadlessScope : public sys::ScopedBackend {
public:
    explicit HeadlessScope(std::unique_ptr<sys::HeadlessBackend> backend)
        : sys::ScopedBackend(std::move(backend)), headless_(static_cast<sys::HeadlessBackend*>(&get())) {}

    sys::HeadlessBackend& headless() { return *headless_; }
    sys::HeadlessBackend* operator->() { return headless_; }
    sys::HeadlessBackend& operator*() { return *headless_; }

private:
    sys::HeadlessBackend* headless_;
};

inline HeadlessScope installHeadless(const sys::HeadlessConfig& config = {}) {
    return HeadlessScope(std::make_unique<sys::HeadlessBackend>(config));
}

// Presents `frames` empty frames: the virtual clock, the sound and the scripted input advance.
inline void presentFrames(sys::HeadlessBackend& backend, int frames) {
    auto& device = backend.graphics();
    if (!device.created()) device.create({});
    for (int i = 0; i < frames; ++i) device.present();
}

// One line per message with the fields its type uses, e.g. "KeyDown 65 1 '97'" (key, key data,
// character), "ButtonDown 0 10,20", "Size 0 800,600" (kind, client size), "Activate active".
inline std::string describeMessage(const sys::Message& m) {
    using sys::MessageType;
    const std::string at = " " + std::to_string(m.x) + "," + std::to_string(m.y);
    switch (m.type) {
    case MessageType::Quit:
        return "Quit " + std::to_string(m.code);
    case MessageType::Size:
        return "Size " + std::to_string(static_cast<int>(m.sizeKind)) + at;
    case MessageType::Activate:
        return std::string("Activate") + (m.active ? " active" : "") + (m.minimised ? " minimised" : "");
    case MessageType::SetFocus:
        return "SetFocus";
    case MessageType::KillFocus:
        return "KillFocus";
    case MessageType::Close:
        return "Close";
    case MessageType::EraseBackground:
        return "EraseBackground";
    case MessageType::DisplayChange:
        return "DisplayChange";
    case MessageType::KeyDown:
        return "KeyDown " + std::to_string(m.key) + " " + std::to_string(m.keyData) + " '" +
               std::to_string(m.character) + "'";
    case MessageType::KeyUp:
        return "KeyUp " + std::to_string(m.key) + " " + std::to_string(m.keyData);
    case MessageType::SysKeyDown:
        return "SysKeyDown " + std::to_string(m.key);
    case MessageType::MouseMove:
        return "MouseMove" + at;
    case MessageType::ButtonDown:
        return "ButtonDown " + std::to_string(m.button) + at;
    case MessageType::ButtonUp:
        return "ButtonUp " + std::to_string(m.button) + at;
    case MessageType::MouseWheel:
        return "MouseWheel " + std::to_string(m.wheel);
    case MessageType::JoystickMove:
        return "JoystickMove" + at;
    case MessageType::JoystickButtonDown:
        return "JoystickButtonDown " + std::to_string(m.buttons);
    case MessageType::JoystickButtonUp:
        return "JoystickButtonUp " + std::to_string(m.buttons);
    }
    return "?";
}

// Takes every queued message, described; bounded so a queue that never empties fails a test
// instead of hanging it.
inline std::vector<std::string> drainMessages(sys::WindowSystem& windows) {
    std::vector<std::string> out;
    for (int i = 0; i < 10000; ++i) {
        auto m = windows.peekMessage();
        if (!m) break;
        out.push_back(describeMessage(*m));
    }
    return out;
}

} // namespace bramble::test
