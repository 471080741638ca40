#pragma once
// A reference to a script that knows when the script is gone. Actions outlive the lists that
// started them and may hold scripts (their other script, a target) that are destroyed first; they
// keep a ScriptRef and find none afterwards instead of a dangling pointer.

#include <memory>

namespace bramble {

class Script;

class ScriptRef {
public:
    ScriptRef() = default;
    explicit ScriptRef(Script* script);
    // The script, or none once it has been destroyed (or when none was given).
    Script* get() const { return life_.lock().get(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    std::weak_ptr<Script> life_;
};

} // namespace bramble
