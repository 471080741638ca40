/*
 * Runs the level's pointer controller and its camera action. The controller's first run looks up
 * its named input binding, stores the index on the level and moves the action onto its script's
 * update list. From then on, each frame turns wheel, pointer position and the binding's presses
 * into zoom, drag-pan, onOver/onOut on hovered objects, clicks on pressed objects and
 * onDown/onClick/onUp on its own script. It shares the level's pickedObject and pressedObject with
 * the level's picking, and rereads them after every handler because a handler can change them. The
 * camera action applies one numbered operation to the current camera and finishes in the same run.
 */
#include "world/actions_level.h"

#include "app/engine.h"
#include "app/game.h"
#include "content/text.h"
#include "gui/gui.h"
#include "platform/input.h"
#include "script/action_factory.h"
#include "script/registers.h"
#include "script/script.h"
#include "world/camera.h"
#include "world/level.h"
#include "world/object.h"

#include <cmath>
#include <string>

namespace bramble {

namespace {

// --- Level input -----------------------------------------------------------------------------------

class ActionDataLevelInput : public ActionData {
public:
    // The binding is an input event name, looked up again on each run; mode holds a LevelInputMode
    // value.
    explicit ActionDataLevelInput(FileStream& stream) : binding(readText(stream)), mode(readInt(stream)) {}
    ActionPtr createAction(Script* other) const override;
    std::string binding;
    std::int32_t mode;
};

// Whether the level's GUI has the pointer (an item of it is under the pointer), so the world below
// does not get it.
bool guiHasPointer(const Level& level) {
    return level.gui && level.gui->hasPointer();
}

// Fires on an object and tells whether the level survived the handler.
bool fireOn(Object* object, const char* event, const ScriptRef& levelAlive) {
    if (object) object->fireEvent(event, object);
    return static_cast<bool>(levelAlive);
}

class ActionLevelInput : public ActionOf<ActionDataLevelInput> {
public:
    using ActionOf::ActionOf;

    ActionResult run(Script& self) override {
        owner_ = &self;
        if (Level* level = singletons().currentLevel) {
            // -1 stands for no binding. An empty name, a missing input or a name no event carries
            // leaves it so, and update then sees no presses but still tracks hovering.
            level->inputBinding = -1;
            if (singletons().input && !data().binding.empty()) {
                // The first event whose name matches wins.
                const auto& events = input().events();
                for (std::size_t i = 0; i < events.size(); ++i)
                    if (events[i].name == data().binding) {
                        level->inputBinding = static_cast<std::int32_t>(i);
                        break;
                    }
            }
        }
        // Clears any half-started drag so that a rerun begins from rest.
        armed_ = false;
        dragging_ = false;
        lastX_ = lastY_ = 0;
        return detachToUpdateList(self);
    }

    void update() override {
        Level* level = singletons().currentLevel;
        if (!level || !level->inputEnabled || !singletons().input) return;
        Input& in = input();
        InputEvent* binding = nullptr;
        // The stored index is checked against the current event list every frame, so an index past
        // its end counts as no binding.
        if (level->inputBinding >= 0 && static_cast<std::size_t>(level->inputBinding) < in.events().size())
            binding = &in.events()[static_cast<std::size_t>(level->inputBinding)];
        const float px = in.mouseX(), py = in.mouseY();
        // Turns false once a handler destroys the level; fireOn passes that back so the update
        // stops before it touches the level again.
        const ScriptRef alive(level);

        if (level->panZoomEnabled != 0) {
            if (in.wheel() != 0) {
                // For example, 2 wheel notches give zoomBy(0.2). The wheel is then cleared so the
                // same notches are not used again.
                level->zoomBy(static_cast<float>(in.wheel()) * 0.1f);
                in.setWheel(0);
            }
            if (binding && binding->isDown()) {
                // A press on empty ground only arms the drag. It becomes a drag once the pointer
                // has moved 10 px on either axis from the press point, so small jitter still
                // counts as a press on the ground.
                if (armed_ &&
                    (std::fabs(px - lastX_) >= kDragStart || std::fabs(py - lastY_) >= kDragStart)) {
                    dragging_ = true;
                    armed_ = false;
                }
                if (dragging_) {
                    const float dt = frameDelta();
                    // lastX_/lastY_ close a share of the gap to the pointer each frame and the
                    // level pans by that step. For example, a 50 px gap with dt 0.016 gives an 8
                    // px pan. The early return means nothing is hovered or clicked while dragging.
                    const float sx = (px - lastX_) * dt * 10, sy = (py - lastY_) * dt * 10;
                    lastX_ += sx;
                    lastY_ += sy;
                    level->pan(sx, sy);
                    return;
                }
            } else {
                // Releasing the binding ends the drag and snaps the view to whole pixels.
                if (dragging_) level->snapToPixel();
                dragging_ = false;
                armed_ = false;
            }
        }

        Object* hovered = level->pickedObject;
        // hovered is last frame's pick; clearing it lets pickAt set this frame's pick from
        // scratch.
        level->pickedObject = nullptr;
        // While the GUI holds the pointer, the hovered object gets onOut and nothing in the world
        // is picked this frame.
        if (guiHasPointer(*level)) {
            fireOn(hovered, "onOut", alive);
            return;
        }

        const Camera* camera = level->camera.get();
        // Screen to world coordinates. For example, px 200 with zoomX 2 and camera x 100 gives wx
        // 200.
        const float wx = camera ? px / camera->zoomX + camera->x : px;
        const float wy = camera ? py / camera->zoomY + camera->y : py;
        level->pickAt(wx, wy);
        const bool wentDown = binding && binding->wentDown();
        // Only a press that picked nothing can arm a pan, so pressing an object never drags the
        // view.
        if (level->panZoomEnabled != 0 && !level->pickedObject && wentDown) {
            armed_ = true;
            lastX_ = px;
            lastY_ = py;
        }
        Object* picked = level->pickedObject;
        if (picked != hovered) {
            // onOut goes to the old object before onOver goes to the new one, and either can end
            // the update if the level dies.
            if (!fireOn(hovered, "onOut", alive)) return;
            // A handler may have removed the object just picked; the level forgets it then.
            picked = level->pickedObject;
            if (!fireOn(picked, "onOver", alive)) return;
            picked = level->pickedObject;
        }

        if (wentDown) {
            // Remembers what the press started on so that the release can tell a click. A press on
            // an object fires nothing on the owner.
            level->pressedObject = picked;
            if (picked) return;
            switch (static_cast<LevelInputMode>(data().mode)) {
            case LevelInputMode::Click:
                owner_->fireEvent("onClick", owner_);
                break;
            case LevelInputMode::Down:
            case LevelInputMode::DownUp:
                owner_->fireEvent("onDown", owner_);
                break;
            case LevelInputMode::DownWithX:
                // The handler about to run reads the pointer x as its first argument.
                setArgument(0, intToText(static_cast<std::int32_t>(std::trunc(px))));
                owner_->fireEvent("onDown", owner_);
                break;
            }
        } else if (binding && binding->wentUp()) {
            if (picked) {
                // A press that started on another object (or on nothing) is no click.
                if (picked == level->pressedObject) picked->fireEvent("onClick", picked);
                return;
            }
            // A release on empty ground fires onUp only in DownUp mode; other modes ignore it.
            if (data().mode == static_cast<std::int32_t>(LevelInputMode::DownUp))
                owner_->fireEvent("onUp", owner_);
        }
    }

private:
    // How far the pointer must move with the binding held before a press on empty ground pans.
    static constexpr float kDragStart = 10.0f;
    // The update list that holds the action belongs to this script, so it outlives the action.
    Script* owner_ = nullptr;
    // Set by a press on empty ground that has not yet moved far enough to drag.
    bool armed_ = false;
    bool dragging_ = false;
    // The press point, and during a drag the point the pan has caught up to.
    float lastX_ = 0, lastY_ = 0;
};

ActionPtr ActionDataLevelInput::createAction(Script* other) const {
    return std::make_shared<ActionLevelInput>(*this, other);
}

// --- Set camera ------------------------------------------------------------------------------------

class ActionDataSetCamera : public ActionData {
public:
    // An operation number plus text arguments, each operation parsing only the ones it uses.
    explicit ActionDataSetCamera(FileStream& stream)
        : operation(readInt(stream)), args(readTextList(stream)) {}
    ActionPtr createAction(Script* other) const override;
    std::int32_t operation;
    TextList args;
};

class ActionSetCamera : public ActionOf<ActionDataSetCamera> {
public:
    using ActionOf::ActionOf;

    // With no current camera, nothing changes; the action always finishes in the same run.
    ActionResult run(Script& self) override {
        Camera* camera = singletons().currentCamera;
        if (camera) apply(*camera, self);
        return ActionResult::Finished;
    }

private:
    // Indexes without a bounds check; each operation checks the argument count before calling
    // these.
    std::int32_t intArg(std::size_t i) const { return textToInt(data().args[i]); }
    float floatArg(std::size_t i) const { return textToFloat(data().args[i]); }

    // Sets one or two factors from the values after the group letter.
    void pair(float& fx, float& fy) const {
        // Only reached from factors after it has checked that args is non-empty, so the
        // subtraction cannot wrap. For example, ["c","0.5"] sets both factors to 0.5, while ["c"]
        // leaves both unchanged.
        const std::size_t values = data().args.size() - 1;
        if (values >= 2) {
            fx = floatArg(1);
            fy = floatArg(2);
        } else if (values == 1) {
            fx = fy = floatArg(1);
        }
    }

    void apply(Camera& c, Script& self) const {
        const TextList& a = data().args;
        const std::size_t n = a.size();
        switch (data().operation) {
        case 0: {
            if (n < 1) return;
            const Level* level = singletons().currentLevel;
            // Resolves the name with this script as both scripts; with no level the camera gets a
            // null target.
            c.setTarget(level ? level->resolveObject(a[0], &self, &self) : nullptr);
            return;
        }
        case 1:
            c.hardLock();
            return;
        case 2:
            // With fewer than four arguments the bounds fall back to the grid's. Arguments go in
            // the order 0, 2, 1, 3.
            if (n >= 4)
                c.setBoundsCells(intArg(0), intArg(2), intArg(1), intArg(3));
            else
                c.setBoundsToGrid();
            return;
        case 3:
            if (n < 1 || a[0].empty()) return;
            // Only the first letter counts, so "chase" and "c" select the same mode. An unknown
            // letter leaves the mode as it was.
            switch (a[0][0]) {
            case 'a':
                c.mode = CameraMode::Auto;
                break;
            case 'c':
                c.mode = CameraMode::Chase;
                break;
            case 'h':
                c.mode = CameraMode::Hard;
                break;
            case 'p':
                c.mode = CameraMode::Point;
                break;
            case 's':
                c.mode = CameraMode::Shift;
                break;
            default:
                break;
            }
            return;
        case 4:
            if (n >= 4) c.setBounds(intArg(0), intArg(2), intArg(1), intArg(3));
            return;
        case 5:
            if (n >= 1) c.edgeMargin = intArg(0);
            return;
        case 6:
            factors(c);
            return;
        case 7:
            // Needs both values. Resetting currentLookAheadX makes the look-ahead build up again
            // from zero, which operation 8 does not do.
            if (n < 2) return;
            c.lookAheadX = floatArg(0);
            c.offsetY = floatArg(1);
            c.currentLookAheadX = 0;
            return;
        case 8:
            if (n >= 1) c.lookAheadX = floatArg(0);
            return;
        case 9:
            if (n >= 1) c.offsetY = floatArg(0);
            return;
        default:
            return;
        }
    }

    void factors(Camera& c) const {
        const TextList& a = data().args;
        if (a.empty() || a[0].empty()) return;
        // The first argument's letter selects the group. 's' and 'd' need all of their values or
        // change nothing.
        switch (a[0][0]) {
        case 'c':
            pair(c.chaseFactorX, c.chaseFactorY);
            break;
        case 'p':
            pair(c.pointFactorX, c.pointFactorY);
            break;
        case 's':
            if (a.size() < 3) return;
            c.idleFactorX = floatArg(1);
            c.idleFactorY = floatArg(2);
            break;
        case 'd':
            if (a.size() < 5) return;
            c.movingFactorX = floatArg(1);
            c.movingFactorY = floatArg(2);
            c.riseFactor = floatArg(3);
            c.fallFactor = floatArg(4);
            break;
        default:
            break;
        }
    }
};

ActionPtr ActionDataSetCamera::createAction(Script* other) const {
    return std::make_shared<ActionSetCamera>(*this, other);
}

} // namespace

// The numbers are the action type ids that script data uses to pick these definitions.
void registerLevelActions(ActionFactory& factory) {
    factory.add<ActionDataLevelInput>(92);
    factory.add<ActionDataSetCamera>(11);
}

} // namespace bramble
