#pragma once
// What the character controls share: input bindings looked up once by name, the level's group
// lists, the camera of the object's level, qualified events and the first overlapping member of a
// group.

#include "world/object.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace bramble {

class Camera;
class InputEvent;

// One named input event, kept by its place in the input's list. A name the game does not define
// is logged once, where the control was set up, and then reads as never pressed.
class ControlBinding {
public:
    // `control` and `role` name the binding in the log line ("Ladder", "up").
    void lookUp(const std::string& name, const char* control, const char* role);
    bool held() const;
    bool wentDown() const;
    bool consumed() const;
    void consume() const;
    // The frame stamp of the current press (0 without one).
    std::int32_t pressStamp() const;

private:
    InputEvent* event() const;
    std::optional<std::size_t> index_;
};

// The level's list of that group, or none for a group the level does not have.
const std::vector<Object*>* groupList(const Object& object, std::int32_t group);
// The first member of the group, other than the object, whose box overlaps the object's; with
// `collidable`, only members with a non-zero collision type count.
Object* firstOverlapping(const Object& object, std::int32_t group, bool collidable);
// The camera of the object's level, else the current camera.
Camera* cameraOf(const Object& object);
// The other object's handler for the event followed by the object's type name, run on the object
// with the other object as other script.
void runQualified(Object& object, Object& other, const char* event);
// The other object's own handler of that name, run on the object with the other object as other.
void runOthersHandler(Object& object, Object& other, const std::string& event);
// Whether the object is alive for the controls: not removed and enabled.
inline bool present(const Object* o) {
    return o && o->enabled && !o->removed;
}

} // namespace bramble
