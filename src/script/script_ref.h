#pragma once
// A reference to a script that knows when the script is gone. Actions outlive the lists that
// started them and may hold scripts (their other script, a target) that are destroyed first; they
// keep a ScriptRef and find none afterwards instead of a dangling pointer.
//
// Every script runs on the one engine thread, so the shared record that outlives the script is
// counted without atomics: taking and checking a reference costs a few plain loads and stores,
// cheap enough for the list runner to check its script after every action.

#include <cstdint>

namespace bramble {

class Script;

// The record a script and its references share; the script clears `script` when it goes.
struct ScriptLife {
    Script* script;
    std::uint32_t refs;
};

class ScriptRef {
public:
    ScriptRef() = default;
    explicit ScriptRef(Script* script);
    ScriptRef(const ScriptRef& other) : life_(other.life_) { retain(); }
    ScriptRef(ScriptRef&& other) noexcept : life_(other.life_) { other.life_ = nullptr; }
    ScriptRef& operator=(const ScriptRef& other) {
        if (life_ != other.life_) {
            release();
            life_ = other.life_;
            retain();
        }
        return *this;
    }
    ScriptRef& operator=(ScriptRef&& other) noexcept {
        if (this != &other) {
            release();
            life_ = other.life_;
            other.life_ = nullptr;
        }
        return *this;
    }
    ~ScriptRef() { release(); }

    // The script, or none once it has been destroyed (or when none was given).
    Script* get() const { return life_ ? life_->script : nullptr; }
    explicit operator bool() const { return get() != nullptr; }

private:
    friend class Script;
    // The reference a script hands out (Script::ref), without a call.
    static ScriptRef fromLife(ScriptLife* life) {
        ScriptRef ref;
        ref.life_ = life;
        ref.retain();
        return ref;
    }
    void retain() {
        if (life_) ++life_->refs;
    }
    void release() {
        if (life_ && --life_->refs == 0) delete life_;
        life_ = nullptr;
    }

    ScriptLife* life_ = nullptr;
};

} // namespace bramble
