/*
 * Implements the playfield object: it takes its box, script data and first view from a content
 * record, reads its placement from a level stream, then registers with its level's group list and
 * starts its script in initObject, which must come after readPlaced. Every change of x or y goes
 * through updateBoxX/updateBoxY, which recompute the edges and tell the group index, so spatial
 * queries always see the current box. Motion is tracked per frame: moves add to frameDX/frameDY,
 * and frameStart at the top of update refreshes the previous edges only on axes that moved.
 * Collision questions combine the level's collision cells with solid objects found through the
 * group index, and the destructor removes the object from every level that may still list it.
 */
#include "world/object.h"

#include "app/engine.h"
#include "app/game.h"
#include "content/data.h"
#include "content/file_stream.h"
#include "gui/gui.h"
#include "platform/input.h"
#include "script/script_data.h"
#include "system/graphics.h"
#include "system/matrix.h"
#include "system/system.h"
#include "view/object_view.h"
#include "world/layer.h"
#include "world/layer_collision.h"
#include "world/level.h"
#include "world/object_data.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace bramble {

namespace {

// Turns the stored rotation, kept in degrees, into the radians that matrixRotationZ takes in
// render.
constexpr float kRadiansPerDegree = 0.017453292f;

// Half of a - b for box sides read from content: any two int32 values differ by more than an
// int32 holds, so the difference is taken in 64 bits.
float halfSpan(std::int32_t a, std::int32_t b) {
    // Example: boxRight 10 and boxLeft 4 give 3, so the box centre lies 3 units right of x.
    return static_cast<float>(static_cast<std::int64_t>(a) - b) / 2.0f;
}

// The device's world matrix for the scope, restored when it ends.
class SavedWorld {
public:
    SavedWorld() : device_(sys::graphics()), saved_(device_.transform(sys::TransformKind::World)) {}
    ~SavedWorld() { device_.setTransform(sys::TransformKind::World, saved_); }
    SavedWorld(const SavedWorld&) = delete;
    SavedWorld& operator=(const SavedWorld&) = delete;

    void set(const sys::Matrix& local) {
        // The object's local matrix is composed with the world matrix captured at construction
        // rather than replacing it, so the object is drawn within whatever transform the level had
        // set.
        device_.setTransform(sys::TransformKind::World, sys::matrixMultiply(local, saved_));
    }

private:
    sys::GraphicsDevice& device_;
    sys::Matrix saved_;
};

void drawWithHighlight(ObjectView& view, bool highlighted) {
    view.draw();
    if (highlighted) view.drawHighlight();
}

bool openOverlap(float l1, float r1, float t1, float b1, float l2, float r2, float t2, float b2) {
    // Strict comparisons: boxes that only share an edge, such as r1 = 10 and l2 = 10, do not
    // overlap.
    return l1 < r2 && l2 < r1 && t1 < b2 && t2 < b1;
}

// GUI actions reach an object's attached GUI through this hook ("p" references).
void installObjectGuiHook() {
    guiHooks().objectGui = [](Script& script) -> Gui* {
        // Only item-kind scripts that really are Objects answer; any other script yields no GUI.
        auto* object = script.kind == ScriptKind::Item ? dynamic_cast<Object*>(&script) : nullptr;
        return object ? object->gui.get() : nullptr;
    };
}

} // namespace

Object::Object() {
    // A function-local static runs its initialiser once, so the hook is installed by the first
    // Object ever built.
    static const bool hooked = (installObjectGuiHook(), true);
    (void)hooked;
}

Object::~Object() {
    view.reset();
    extraViews.clear();
    gui.reset();
    animNames.reset();
    // The owner is the layer's level, else the current level; other levels in otherGroupLevels are
    // cleaned too, but only if they still exist and are not the owner, so no level is visited
    // twice.
    Level* owner = level();
    if (owner) owner->forgetObject(this);
    for (Level* other : otherGroupLevels)
        if (other != owner && Level::exists(other)) other->forgetObject(this);
    if (groupIndex) groupIndex->forget(*this);
    moveAnimName.clear();
    standAnimName.clear();
    // The record's use count is decremented once here for the object that used it.
    if (data) --data->useCount;
}

void Object::setData(ObjectData* record) {
    data = record;
    // scriptData is always replaced, with an empty one when there is no record or the record has
    // no script; the box and zOffset keep their old values when the record is null.
    scriptData = record && record->script ? std::make_unique<ScriptData>(*record->script)
                                          : std::make_unique<ScriptData>();
    if (!record) return;
    boxLeft = record->boxLeft;
    boxRight = record->boxRight;
    boxUp = record->boxUp;
    boxDown = record->boxDown;
    zOffset = record->zOffset;
}

// Stream layout: record index, level index, one x/y pair per resolution block, a flag byte with an
// optional box override, then the script data. Returns the record index.
std::int32_t Object::readPlaced(FileStream& stream) {
    const std::int32_t recordIndex = stream.readInt32();
    ObjectData* record = singletons().data ? bramble::data().object(recordIndex) : nullptr;
    setData(record);
    index = stream.readInt32();
    const std::int32_t resolutions = resolutionBlocks();
    const std::int32_t current = currentResolutionBlock();
    for (std::int32_t r = 0; r < resolutions; ++r) {
        const float px = static_cast<float>(stream.readInt32());
        const float py = static_cast<float>(stream.readInt32());
        // Every pair is read so the stream stays aligned; only the current block's pair sets the
        // position.
        if (r != current) continue;
        x = px;
        y = py;
    }
    if (stream.readByte() != 0) {
        boxLeft = stream.readInt32();
        boxRight = stream.readInt32();
        boxUp = stream.readInt32();
        boxDown = stream.readInt32();
    }
    scriptData->merge(stream);
    return recordIndex;
}

void Object::initObject() {
    // setBox computes the edges and sets the previous edges to them, so the object starts the
    // level without apparent motion.
    setBox(boxLeft, boxRight, boxUp, boxDown);
    Level* owner = level();
    if (owner && data) owner->addToGroup(data->group, *this);
    // The first view definition of the record is used, or a null definition when there is none.
    view = createObjectView(data && !data->views.empty() ? data->views.front().get() : nullptr);
    // The script starts last, after the group entry and view exist.
    startScript();
}

// --- Item slots ------------------------------------------------------------------------------------

void Object::update() {
    // A disabled object does nothing, not even a visibility refresh.
    if (!enabled) return;
    if (updating) {
        // frameStart comes first so this frame's moves accumulate from zero.
        frameStart();
        runRunningActions();
        runUpdateActions();
        if (view) view->update();
        for (auto& extra : extraViews) extra->update();
        if (gui) gui->updateTree();
    }
    // Visibility is refreshed even while updating is off, so a paused object still culls
    // correctly.
    updateVisibility();
}

void Object::render() {
    // onScreen is set in updateVisibility, so an object never updated since it moved may be culled
    // by stale state.
    if (!enabled || !visible || !onScreen) return;
    SavedWorld world;
    sys::Matrix local = sys::matrixScaling(scaleX, scaleY, 1.0f);
    if (rotation != 0.0f)
        local = sys::matrixMultiply(local, sys::matrixRotationZ(rotation * kRadiansPerDegree));
    // Scale, then rotation, then translation to x, y; SavedWorld restores the world matrix when
    // render returns.
    world.set(sys::matrixMultiply(local, sys::matrixTranslation(x, y, 0.0f)));
    if (view) drawWithHighlight(*view, highlighted);
    for (auto& extra : extraViews) drawWithHighlight(*extra, highlighted);
    // A GUI marked guiOnTop is drawn by drawOverlay instead, without scale or rotation.
    if (gui && !guiOnTop) gui->drawTree();
}

void Object::drawOverlay() {
    if (!enabled || !visible || !onScreen || !gui || !guiOnTop) return;
    SavedWorld world;
    world.set(sys::matrixTranslation(x, y, 0.0f));
    gui->drawTree();
}

void Object::updateVisibility() {
    // An object without a view is never on screen, so it is neither rendered nor overlaid.
    onScreen = view && view->isVisible(x, y);
}

Object* Object::pickAt(float px, float py) {
    // Disabled, non-updating or never-pickable objects are skipped before the GUI sees the
    // pointer.
    if (pickMode == static_cast<std::int32_t>(PickMode::Never) || !enabled || !updating) return nullptr;
    if (gui && pickMode != static_cast<std::int32_t>(PickMode::HitOnly)) {
        // The GUI sees the pointer with the level's input binding, and has it when one of its
        // items is under it after the dispatch.
        const Level* owner = level();
        // The press input is attached only when the level's binding is a valid index into the
        // current events.
        if (owner && singletons().input && owner->inputBinding >= 0 &&
            static_cast<std::size_t>(owner->inputBinding) < input().events().size())
            gui->pressInput = &input().events()[static_cast<std::size_t>(owner->inputBinding)];
        // The GUI receives coordinates relative to the object's position.
        gui->dispatchPointer(px - x, py - y);
        if (gui->hasPointer()) return this;
    }
    // Falls back to the hit test whenever the GUI did not take the pointer.
    return hitTest(px, py) ? this : nullptr;
}

bool Object::pickedThroughGui() const {
    return gui && pickMode != static_cast<std::int32_t>(PickMode::HitOnly) && gui->hasPointer();
}

void Object::setX(float v) {
    Item::setX(v);
    updateBoxX();
}

void Object::setY(float v) {
    Item::setY(v);
    updateBoxY();
}

// Lands exactly on v: x + (v - x) can round away from v.
void Object::moveToX(float v) {
    const float d = v - x;
    if (d == 0.0f) return;
    // A zero difference returns early, so a move to the current spot is not recorded as motion.
    x = v;
    recordMoveX(d);
}

void Object::moveToY(float v) {
    const float d = v - y;
    if (d == 0.0f) return;
    y = v;
    recordMoveY(d);
}

void Object::moveByX(float d) {
    if (d == 0.0f) return;
    x += d;
    recordMoveX(d);
}

void Object::moveByY(float d) {
    if (d == 0.0f) return;
    y += d;
    recordMoveY(d);
}

void Object::recordMoveX(float d) {
    // movedX marks this frame's motion; frameDX lets frameStart know to refresh the previous edges
    // next frame; children follow by the same delta.
    movedX = true;
    frameDX += d;
    updateBoxX();
    moveChildrenX(d);
}

void Object::recordMoveY(float d) {
    movedY = true;
    frameDY += d;
    updateBoxY();
    moveChildrenY(d);
}

// --- Placement without motion ----------------------------------------------------------------------

void Object::shiftX(float d) {
    x += d;
    updateBoxX();
    // The previous edges move with the box and frameDX is untouched, so the shift does not appear
    // as motion to collision code.
    prevLeft += d;
    prevRight += d;
    moveChildrenX(d);
}

void Object::shiftY(float d) {
    y += d;
    updateBoxY();
    prevTop += d;
    prevBottom += d;
    moveChildrenY(d);
}

void Object::placeX(float v) {
    // Only x and the edges change: children do not follow and nothing is recorded as motion.
    x = v;
    updateBoxX();
}

// --- Integrators -----------------------------------------------------------------------------------

float levelMaxStep(const Object& object) {
    // A level's step limit before any collision layer lowers it.
    constexpr float kDefaultMaxStep = 49.0f;
    const Level* owner = object.level();
    // An object with no level uses the default step limit.
    return owner ? owner->maxStep : kDefaultMaxStep;
}

float Object::integrateX() {
    return integrateX(frameDelta(), levelMaxStep(*this));
}
float Object::integrateY() {
    return integrateY(frameDelta(), levelMaxStep(*this));
}
float Object::integrateFall() {
    return integrateFall(frameDelta(), levelMaxStep(*this));
}

namespace {

// One decelerating step on one axis; returns the unsigned step length.
float decelerate(float& speed, float decel, float maxSpeed, float dt, float maxStep) {
    // Example: speed 10, decel 2, dt 1, maxStep 49 gives step 8 and speed 8; with maxStep 5 the
    // step is cut to 5 and only 5/8 of the deceleration applies, leaving speed 8.75.
    const float v = speed;
    const float dec = decel * dt;
    const float d = (v - dec) * dt;
    // Deceleration larger than the speed stops the object with no step.
    if (d < 0.0f) {
        speed = 0.0f;
        return 0.0f;
    }
    float length = d;
    // A zero step cannot be scaled down to the limit (0/0); it simply loses the frame's speed.
    if (d >= maxStep && d > 0.0f) {
        speed = v - dec * (maxStep / d);
        length = maxStep;
    } else {
        speed = v - dec;
    }
    // A negative maxSpeed zeroes the speed after each step, so motion lasts a single step.
    if (maxSpeed < 0.0f) speed = 0.0f;
    return length;
}

} // namespace

float Object::integrateX(float dt, float maxStep) {
    if (speedX == 0.0f) return 0.0f;
    // speedX is a length; dirX gives the sign of the returned step.
    const float step = static_cast<float>(dirX) * decelerate(speedX, decelX, maxSpeedX, dt, maxStep);
    moveByX(step);
    return step;
}

float Object::integrateY(float dt, float maxStep) {
    if (speedY == 0.0f) return 0.0f;
    // On the vertical axis gravity plays the role of deceleration.
    const float step = static_cast<float>(dirY) * decelerate(speedY, gravity, maxSpeedY, dt, maxStep);
    moveByY(step);
    return step;
}

float Object::integrateFall(float dt, float maxStep) {
    // A falling object standing on ground does not move.
    if (onGround && dirY == 1) return 0.0f;
    // h is this frame's signed change of speed and l the step length; rising has dirY -1, so
    // gravity reduces speed.
    float h = dt * gravity * static_cast<float>(dirY);
    float l = (speedY + h) * dt;
    if (l < 0.0f) {
        if (speedY <= 0.0f) {
            // The apex: the rise has run out of speed.
            dirY = 1;
            speedY = 0.0f;
            return 0.0f;
        }
        // Gravity would overshoot zero speed, so the remaining speed is spent and the step uses it
        // for the full frame.
        h = -speedY;
        l = speedY * dt;
    }
    if (dirY > 0 && l > maxStep) {
        // Example: speedY 40, gravity 20, dt 1 falling gives l 60; cut to 49, speed gains 20 *
        // 49/60, about 16.3.
        speedY += h * (maxStep / l);
        l = maxStep;
    } else if (dirY <= 0 && l > maxStep) {
        // The time u in which the rise covers maxStep; without gravity that is plain distance/speed.
        const float u = gravity != 0.0f ? (std::sqrt(4.0f * gravity * maxStep + speedY * speedY) - speedY) /
                                              (2.0f * gravity)
                                        : maxStep / speedY;
        h = u * gravity * static_cast<float>(dirY);
        l = u * (speedY + h);
        speedY += h;
    } else {
        speedY += h;
    }
    const float step = l * static_cast<float>(dirY);
    moveByY(step);
    return step;
}

// --- Box, frame and contact --------------------------------------------------------------------------

void Object::setFacing(std::int32_t f) {
    if (f == facing) return;
    facing = f;
    if (view) view->setMirrored(f >= 0);
    // Example: boxLeft 4, boxRight 10, x 100 spans 96 to 110; after the swap the centre is -3, x
    // becomes 106 and the span stays 96 to 110.
    std::swap(boxLeft, boxRight);
    // A copy is iterated so the loop holds even if the children list changes while children move.
    const std::vector<Item*> list = children;
    for (Item* child : list) {
        // Each child moves across the object by twice its attach offset.
        child->moveByX(-2.0f * child->attachOffsetX);
        // The child now hangs on the mirrored side; turning back must bring it home, not further.
        child->attachOffsetX = -child->attachOffsetX;
    }
    boxCentreX = halfSpan(boxRight, boxLeft);
    x -= 2.0f * boxCentreX;
    updateBoxX();
}

void Object::setBox(std::int32_t l, std::int32_t r, std::int32_t u, std::int32_t d) {
    boxLeft = l;
    boxRight = r;
    boxUp = u;
    boxDown = d;
    boxCentreX = halfSpan(boxRight, boxLeft);
    boxCentreY = halfSpan(boxDown, boxUp);
    updateBoxX();
    updateBoxY();
    // The previous edges equal the new ones, so a box change never counts as motion.
    prevLeft = left;
    prevRight = right;
    prevTop = top;
    prevBottom = bottom;
}

void Object::frameStart() {
    movedX = movedY = false;
    // Previous edges are refreshed only on axes that moved last frame.
    if (frameDX != 0.0f) {
        frameDX = 0.0f;
        prevLeft = left;
        prevRight = right;
    }
    if (frameDY != 0.0f) {
        frameDY = 0.0f;
        prevTop = top;
        prevBottom = bottom;
    }
}

void Object::resetMotion() {
    prevLeft = left;
    prevRight = right;
    prevTop = top;
    prevBottom = bottom;
    movedX = movedY = false;
    frameDX = frameDY = 0.0f;
}

void Object::clearContacts() {
    groundTag = 0;
    blockedLeft = blockedRight = blockedUp = false;
    onGround = onWorldGround = onSlope = onObject = false;
    supportLeft = supportRight = false;
}

bool Object::overlaps(const Object& other) const {
    // Only this object's enabled and removed state is checked, not the other's.
    return enabled && !removed &&
           openOverlap(left, right, top, bottom, other.left, other.right, other.top, other.bottom);
}

bool Object::hitTest(float px, float py) const {
    // GuiOnly objects are reached only through their GUI, never by a hit test.
    if (removed || !enabled || pickMode == static_cast<std::int32_t>(PickMode::GuiOnly)) return false;
    if (view) {
        if (const InputArea* mask = view->mask())
            return mask->contains(px - x - view->data.offsetX, py - y - view->data.offsetY);
    }
    // Without a mask the test is strict, so a point on an edge misses.
    return left < px && px < right && top < py && py < bottom;
}

bool Object::blockedAt(float dx, float dy) {
    // The object is moved for the test and put back; both moves notify the group index through
    // updateBoxX/updateBoxY.
    const float savedX = x, savedY = y;
    x += dx;
    y += dy;
    updateBoxX();
    updateBoxY();
    const Level* owner = level();
    const CollisionCells* cells = owner ? collisionCellsOf(*owner) : nullptr;
    // Cells are tested first; objects are consulted only when the cells do not block.
    const bool blocked = (cells && blockedByCells(*cells)) || blockedByObjects();
    x = savedX;
    y = savedY;
    updateBoxX();
    updateBoxY();
    return blocked;
}

bool Object::blockedByCells(const CollisionCells& cells) const {
    const std::int32_t leftCol = cells.columnOf(*this, -1);
    const std::int32_t rightCol = cells.columnOf(*this, 1);
    // The row just above the bottom edge: a box standing exactly on a cell's top edge does not
    // reach into that cell, so it can still move sideways along the ground.
    const std::int32_t bottomRow = cells.rowOf(*this, 2);
    const std::int32_t topRow = cells.rowOf(*this, -1);
    // Only the cells under the four corners are checked.
    return cells.blocks(rightCol, topRow) || cells.blocks(leftCol, topRow) ||
           cells.blocks(rightCol, bottomRow) || cells.blocks(leftCol, bottomRow);
}

bool Object::blockedByObjects() const {
    Level* owner = level();
    if (!owner || !data) return false;
    // Reused: walkers ask this every step.
    thread_local std::vector<GroupIndex::Candidate> near;
    for (std::int32_t group : data->collisionGroups) {
        // Collision groups outside the level's lists are skipped.
        if (group < 0 || static_cast<std::size_t>(group) >= owner->groupLists.size()) continue;
        near.clear();
        owner->groupIndex.gather(group, {left, right, top, bottom}, 0.0f, 0, owner->groupIndex.lastSeq(),
                                 near);
        for (const GroupIndex::Candidate& candidate : near) {
            const Object* other = candidate.object;
            // A solid object is never in its own way.
            if (other == this || other->collisionType != kSolidCollisionType || !other->enabled ||
                other->removed)
                continue;
            // Gathered candidates are rechecked with the exact open-box test.
            if (openOverlap(left, right, top, bottom, other->left, other->right, other->top, other->bottom))
                return true;
        }
    }
    return false;
}

bool Object::gapAhead(float dx, std::int32_t columnRule) {
    const Level* owner = level();
    const CollisionCells* cells = owner ? collisionCellsOf(*owner) : nullptr;
    // Without a collision layer no gap is ever reported.
    if (!cells) return false;
    const float savedX = x;
    x += dx;
    updateBoxX();
    // A gap means the cell at the chosen column, one row below the moved box, does not block.
    const bool gap = !cells->blocks(cells->columnOf(*this, columnRule), cells->rowOf(*this, 1));
    x = savedX;
    updateBoxX();
    return gap;
}

// --- Views -------------------------------------------------------------------------------------------

void Object::setViewByName(const std::string& viewName) {
    // An animation of that name on the current view wins over switching views.
    if (view && view->playAnimation(viewName)) return;
    const ObjectViewData* definition = data ? data->findView(viewName) : nullptr;
    if (!definition) return;
    // Asking for the view already shown changes nothing.
    if (view && view->data.name == viewName) return;
    std::unique_ptr<ObjectView> next = createObjectView(definition);
    // The new view inherits the old one's appearance before replacing it.
    if (view) next->copyAppearance(*view);
    view = std::move(next);
}

void Object::addExtraView(const std::string& viewName) {
    // Names are unique among extra views; unknown names are ignored.
    for (const auto& extra : extraViews)
        if (extra->data.name == viewName) return;
    const ObjectViewData* definition = data ? data->findView(viewName) : nullptr;
    if (definition) extraViews.push_back(createObjectView(definition));
}

void Object::removeExtraView(const std::string& viewName) {
    auto it = std::find_if(extraViews.begin(), extraViews.end(),
                           [&](const auto& extra) { return extra->data.name == viewName; });
    // Only the first matching view is removed.
    if (it != extraViews.end()) extraViews.erase(it);
}

void Object::clearExtraViews() {
    extraViews.clear();
}

const ObjectViewData* Object::viewData() const {
    return view ? &view->data : nullptr;
}

Action* Object::findUpdate(std::int32_t typeIndex) const {
    for (const ActionPtr& action : updateActions)
        if (action && action->typeTag == typeIndex) return action.get();
    return nullptr;
}

Level* Object::level() const {
    // Objects outside a layer with a level fall back to the current level.
    if (layer && layer->level) return layer->level;
    return singletons().currentLevel;
}

std::array<std::string, kAnimNameCount>& Object::animNameTable() {
    // Allocated on first use; the destructor releases it.
    if (!animNames) animNames = std::make_unique<std::array<std::string, kAnimNameCount>>();
    return *animNames;
}

void Object::updateBoxX() {
    // Example: x 100, boxLeft 4, boxRight 10 give edges 96 and 110.
    left = x - static_cast<float>(boxLeft);
    right = x + static_cast<float>(boxRight);
    if (groupIndex) groupIndex->moved(*this);
}

void Object::updateBoxY() {
    top = y - static_cast<float>(boxUp);
    bottom = y + static_cast<float>(boxDown);
    if (groupIndex) groupIndex->moved(*this);
}

const CollisionCells* collisionCellsOf(const Level& level) {
    // Null when the level has no collision layer, which callers treat as no cells.
    return level.collisionLayer;
}

} // namespace bramble
