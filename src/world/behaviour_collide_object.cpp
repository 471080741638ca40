// Collision between objects: the mover against the objects of its record's collision groups, by
// each one's collision type (trigger, container, solid, solid with an event, platform, zones),
// standing on objects and being carried by them. Event handlers are qualified: the other object's
// handler named after the event and the mover's type name runs on the mover, with the other
// object as other script.

#include "script/script_data.h"
#include "world/actions_behaviours.h"
#include "world/behaviour.h"
#include "world/level.h"
#include "world/object.h"
#include "world/object_data.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace bramble {

void registerCollideObjectBehaviour(ActionFactory& factory);

namespace {

enum CollisionType : std::int32_t {
    Trigger = 1,
    Container = 2,
    Solid = 3,
    SolidWithEvent = 4,
    Platform = 5,
    Zone = 6,
    ZoneSides = 7,
    ZoneUpDown = 8,
};

bool overlapHorizontally(const Object& a, const Object& b) {
    return a.left < b.right && b.left < a.right;
}

class ActionDataUpdateCollideObject : public ActionData {
public:
    explicit ActionDataUpdateCollideObject(FileStream& s) : object(readText(s)) {}
    ActionPtr createAction(Script* other) const override;
    std::string object;
};

class ActionUpdateCollideObject : public ObjectBehaviour<ActionDataUpdateCollideObject> {
public:
    ActionUpdateCollideObject(const ActionDataUpdateCollideObject& definition, Script* other)
        : ObjectBehaviour(definition, other, 4) {}

private:
    void step(Object& o) override {
        const ScriptRef alive(&o);
        o.supportLeft = o.supportRight = false;
        previous_.swap(current_);
        current_.clear();
        if (o.collisionType != 0) {
            carry(o);
            Level* level = o.level();
            if (level && o.data && !meetGroups(o, *level, alive)) return;
        }
        leave(o, alive);
    }

    // The members of the mover's collision groups in list order, each met when its box touches the
    // mover's. The index finds the members near the mover; it is asked again whenever the mover has
    // moved or a handler has run (which may move anything), from the entry after the last one met.
    // Members that join during the pass wait for the next frame. Returns false once the mover went.
    bool meetGroups(Object& o, Level& level, const ScriptRef& alive) {
        GroupIndex& index = level.groupIndex;
        const std::uint64_t upTo = index.lastSeq();
        for (std::int32_t group : o.data->collisionGroups) {
            if (group < 0 || static_cast<std::size_t>(group) >= level.groupLists.size()) continue;
            std::uint64_t after = 0;
            for (bool again = true; again;) {
                again = false;
                others_.clear();
                index.gather(group, boxOf(o), kMargin, after, upTo, others_);
                for (const GroupIndex::Candidate& candidate : others_) {
                    after = candidate.seq;
                    Object& other = *candidate.object;
                    if (&other == &o || !touching(o, other)) continue;
                    const GroupIndex::Box before = boxOf(o);
                    const std::uint64_t handlersBefore = handlersRun_;
                    meet(o, other, other.collisionType);
                    if (!alive) return false;
                    if (handlersRun_ != handlersBefore || !sameBox(before, boxOf(o))) {
                        again = true;
                        break;
                    }
                }
            }
        }
        return true;
    }

    static GroupIndex::Box boxOf(const Object& o) { return {o.left, o.right, o.top, o.bottom}; }
    static bool sameBox(const GroupIndex::Box& a, const GroupIndex::Box& b) {
        return a.left == b.left && a.right == b.right && a.top == b.top && a.bottom == b.bottom;
    }

    // Every collision type acts only on boxes that overlap or touch (standing on one another within
    // a thousandth): anything farther apart is passed over at the cost of four comparisons.
    static constexpr float kMargin = 0.001f;
    static bool touching(const Object& o, const Object& other) {
        return other.left <= o.right + kMargin && o.left <= other.right + kMargin &&
               other.top <= o.bottom + kMargin && o.top <= other.bottom + kMargin;
    }

    // Standing on an object moves with it, without counting as own motion.
    void carry(Object& o) {
        auto* support = static_cast<Object*>(support_.get());
        if (!support) return;
        if (!o.onWorldGround) {
            const bool movedX = o.movedX, movedY = o.movedY;
            o.moveByX(support->frameDX);
            o.moveByY(support->frameDY);
            o.movedX = movedX;
            o.movedY = movedY;
        }
        if (o.blockedUp) o.prevBottom = o.bottom;
        if (support->enabled && !support->removed && !o.blockedUp && support->collisionType != 0 &&
            std::fabs(o.bottom - support->top) < 0.001f && overlapHorizontally(o, *support)) {
            o.moveToY(support->top - static_cast<float>(o.boxDown));
        } else {
            support_ = ScriptRef();
            o.onObject = false;
            o.onGround = o.onWorldGround;
        }
    }

    void meet(Object& o, Object& other, std::int32_t type) {
        // A disabled or removed object collides with nothing.
        if (!other.enabled || other.removed || !o.enabled || o.removed) return;
        const bool overlapping = o.overlaps(other);
        switch (type) {
        case Trigger:
        case Container:
            if (!overlapping) return;
            if (type == Container && !(o.left >= other.left && o.right <= other.right)) return;
            qualified(o, other, o.prevBottom - other.top < 0.1f ? "onDropOn" : "onCollision");
            return;
        case Solid:
            return solid(o, other, overlapping);
        case SolidWithEvent: {
            if (overlapping) {
                const ScriptRef alive(&o), otherAlive(&other);
                qualified(o, other, "onCollision");
                if (!alive || !otherAlive) return;
            }
            // The handler may have changed the type; one still "with event" is solid now.
            const std::int32_t now = other.collisionType;
            return meet(o, other, now == SolidWithEvent ? Solid : now);
        }
        case Platform:
            if (overlapping) {
                if (!o.blockedUp && o.prevBottom - other.top < 0.1f) landOn(o, other);
            } else if (!support_ && restingOn(o, other)) {
                landOn(o, other);
            }
            return;
        case Zone:
        case ZoneSides:
        case ZoneUpDown: {
            if (!overlapping) return;
            current_.emplace_back(&other);
            const auto was = std::find_if(previous_.begin(), previous_.end(),
                                          [&](const ScriptRef& ref) { return ref.get() == &other; });
            if (was != previous_.end())
                previous_.erase(was);
            else
                qualified(o, other, "onEnter");
            return;
        }
        default:
            return;
        }
    }

    void solid(Object& o, Object& other, bool overlapping) {
        if (!overlapping) {
            if (!support_ && restingOn(o, other)) landOn(o, other);
            return;
        }
        if (o.prevRight - other.left < 0.1f || o.prevRight - other.prevLeft < 0.1f) {
            o.blockedRight = true;
            o.speedX = 0;
            o.moveToX(other.left - static_cast<float>(o.boxRight));
            qualified(o, other, "onCollision");
        } else if (o.prevLeft - other.right > -0.1f || o.prevLeft - other.prevRight > -0.1f) {
            o.blockedLeft = true;
            o.speedX = 0;
            o.moveToX(other.right + static_cast<float>(o.boxLeft));
            qualified(o, other, "onCollision");
        } else if (o.prevBottom - other.top < 0.1f) {
            if (!support_) landOn(o, other);
        } else if (o.prevTop - other.bottom > -0.1f || o.prevTop - other.prevBottom > -0.1f) {
            support_ = ScriptRef();
            o.blockedUp = true;
            o.onGround = o.onObject = false;
            o.moveToY(other.bottom + static_cast<float>(o.boxUp));
            if (o.dirY == -1) {
                o.dirY = 1;
                o.speedY = 0;
            }
        }
    }

    // Resting on an object: its top under the box bottom, having been there before this frame too;
    // notes which of the box's edges it reaches under.
    static bool restingOn(Object& o, const Object& other) {
        if (!other.enabled || o.prevBottom - other.prevTop >= 0.1f ||
            std::fabs(o.bottom - other.top) >= 0.001f || !overlapHorizontally(o, other))
            return false;
        noteSupports(o, other);
        return true;
    }

    static void noteSupports(Object& o, const Object& other) {
        if (other.right >= o.right) o.supportRight = true;
        if (other.left <= o.left) o.supportLeft = true;
    }

    void landOn(Object& o, Object& other) {
        support_ = ScriptRef(&other);
        const bool dropped = !o.onGround && !o.supportLeft && !o.supportRight;
        noteSupports(o, other);
        o.moveToY(other.top - static_cast<float>(o.boxDown));
        o.speedY = 0;
        o.groundTag = -1;
        o.onGround = o.onObject = true;
        if (dropped) qualified(o, other, "onDropOn");
    }

    // Every zone still in the previous list was left this frame.
    void leave(Object& o, const ScriptRef& alive) {
        const std::vector<ScriptRef> left = std::move(previous_);
        previous_.clear();
        for (const ScriptRef& ref : left) {
            auto* zone = static_cast<Object*>(ref.get());
            if (!zone || !alive) continue;
            switch (zone->collisionType) {
            case Zone:
                qualified(o, *zone, "onLeave");
                break;
            case ZoneSides:
                qualified(o, *zone, zone->right < o.left ? "onLeaveRight" : "onLeaveLeft");
                break;
            case ZoneUpDown:
                qualified(o, *zone, zone->bottom < o.top ? "onLeaveDown" : "onLeaveUp");
                break;
            default:
                break;
            }
        }
    }

    // The other object's handler for the event and the mover's type name, run on the mover.
    void qualified(Object& mover, Object& other, const char* event) {
        if (!other.scriptData || !mover.data) return;
        if (const ScriptGroupData* handler = other.scriptData->findHandlerComposed(event, mover.data->name)) {
            ++handlersRun_;
            mover.runHandler(handler, &other);
        }
    }

    ScriptRef support_;
    std::vector<ScriptRef> current_, previous_;
    std::vector<GroupIndex::Candidate> others_;
    std::uint64_t handlersRun_ = 0;
};

ActionPtr ActionDataUpdateCollideObject::createAction(Script* other) const {
    return std::make_shared<ActionUpdateCollideObject>(*this, other);
}

} // namespace

void registerCollideObjectBehaviour(ActionFactory& factory) {
    factory.add<ActionDataUpdateCollideObject>(4);
}

} // namespace bramble
