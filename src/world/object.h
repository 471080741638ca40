#pragma once
// Objects: everything that stands, walks, jumps or can be clicked in a level. An object is an item
// with a record (ObjectData), a collision box around its position, speeds and directions, the
// contact flags the collision behaviours write, a current view, optional extra views and an
// optional GUI. The movement, control and update actions drive objects only through the operations
// and fields here.
//
// The box is [x - boxLeft, x + boxRight] x [y - boxUp, y + boxDown] (y grows downwards); left,
// right, top and bottom hold it in world units and follow every move. prevLeft... hold the box as
// it was before the last frame with motion on that axis, which is what collision responses compare.

#include "world/item.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace bramble {

class FileStream;
class Gui;
class Layer;
class Level;
class ObjectData;
class ObjectView;
class ObjectViewData;

// What the collision layer answers for an object's box queries. The level's collision layer
// implements it; until the level has one, objects meet no collision cells.
class CollisionCells {
public:
    virtual ~CollisionCells() = default;
    // The column (rules -1 left edge, 0 centre, 1 right edge, 2 leading edge, 3 ahead) or row
    // (-1 top edge, 0 centre, 1 bottom edge, 2 just above the bottom) of the object's box.
    virtual std::int32_t columnOf(const Object& object, std::int32_t rule) const = 0;
    virtual std::int32_t rowOf(const Object& object, std::int32_t rule) const = 0;
    // Whether the cell there exists and blocks (zones never do).
    virtual bool blocks(std::int32_t col, std::int32_t row) const = 0;
};

enum class ActionState : std::int32_t { None = 0, Ladder = 1, Creeper = 2, PushPull = 3 };
enum class PickMode : std::int32_t { Never = 0, GuiThenHit = 1, HitOnly = 2, GuiOnly = 3 };

inline constexpr std::int32_t kSolidCollisionType = 3;
inline constexpr std::size_t kAnimNameCount = 23;

class GroupIndex;
struct GroupIndexRecord;

class Object : public Item {
public:
    Object();
    // Destroys the views and the GUI, lets the level forget the object, gives back the record's
    // instance, then the item part runs (detach, cancel, children removed).
    ~Object() override;

    // Takes the record (one instance of it), a copy of its script, its box and depth offset.
    // The record must be loaded; none leaves the object without one.
    void setData(ObjectData* record);
    // Reads a placed object from a level file (the item layer calls it): record index, level index,
    // position of the current resolution, an optional own box and the event overrides; the record
    // is not set when the index names none. Returns the record index read.
    std::int32_t readPlaced(FileStream& stream);
    // Box, group list, view, then "onInit" (with the object as other script) and "onCreate".
    void initObject();

    // --- Item slots --------------------------------------------------------------------------------
    void update() override;
    void render() override;
    void setX(float v) override;
    void setY(float v) override;
    void moveToX(float v) override;
    void moveToY(float v) override;
    void moveByX(float d) override;
    void moveByY(float d) override;
    void drawOverlay() override;
    void updateVisibility() override;
    Object* pickAt(float px, float py) override;
    // Whether the last pickAt found the pointer on the object's GUI: such a pick stands over any
    // other, where a hit-test pick stands only when nothing was picked before.
    bool pickedThroughGui() const;

    // --- Placement without motion ------------------------------------------------------------------
    // Teleports: position, world box and previous box move together; children follow.
    void shiftX(float d);
    void shiftY(float d);
    // Only x and the horizontal box (ladder snapping): children and flags stay.
    void placeX(float v);

    // --- Integrators: move through moveByX/moveByY and return the signed step --------------------
    // With the game's frame time and the level's maxStep.
    float integrateX();
    float integrateY();
    float integrateFall();
    float integrateX(float dt, float maxStep);
    float integrateY(float dt, float maxStep);
    float integrateFall(float dt, float maxStep);

    void setMotionX(std::int32_t dir, float speed) {
        dirX = dir;
        speedX = speed;
    }
    void setMotionY(std::int32_t dir, float speed) {
        dirY = dir;
        speedY = speed;
    }
    void setMaxSpeed(float both) { maxSpeedX = maxSpeedY = both; }
    void setMaxSpeed(float mx, float my) {
        maxSpeedX = mx;
        maxSpeedY = my;
    }

    // --- Box, frame and contact ----------------------------------------------------------------------
    // -1 faces left (as drawn), +1 right (mirrored); the world box stays where it was.
    void setFacing(std::int32_t f);
    void setBox(std::int32_t l, std::int32_t r, std::int32_t u, std::int32_t d);
    // The start of each update: clears the moved flags; an axis that moved last frame takes its
    // box as the previous box.
    void frameStart();
    void resetMotion();
    void stopMotion() { speedX = speedY = 0.0f; }
    void clearFrameDeltas() { frameDX = frameDY = 0.0f; }
    // Clears the contact flags and groundTag at once.
    void clearContacts();
    // Open intervals: touching boxes do not overlap.
    bool overlaps(const Object& other) const;
    bool hitTest(float px, float py) const;
    // Whether the box moved by (dx, dy) meets a blocking collision cell or a solid object of one
    // of the record's collision groups.
    bool blockedAt(float dx, float dy);
    // Whether, with x moved by dx, no blocking cell lies at the rule's column in the row of the
    // box bottom. False without a collision layer.
    bool gapAhead(float dx, std::int32_t columnRule);

    // --- Views ---------------------------------------------------------------------------------------
    void setViewByName(const std::string& viewName);
    void addExtraView(const std::string& viewName);
    void removeExtraView(const std::string& viewName);
    void clearExtraViews();
    // The definition the current view was made from, or none for the empty view.
    const ObjectViewData* viewData() const;

    // The first update action whose typeTag is the action type index, or none.
    Action* findUpdate(std::int32_t typeIndex) const;
    // The level the object belongs to: its layer's, else the current level.
    Level* level() const;
    // The animation name table, created on first use.
    std::array<std::string, kAnimNameCount>& animNameTable();

    ObjectData* data = nullptr;
    Layer* layer = nullptr;
    std::unique_ptr<Gui> gui;
    bool controlEnabled = false;
    std::int32_t actionState = 0;
    bool highlighted = false;
    std::int32_t pickMode = 0;
    bool guiOnTop = false;
    float scaleX = 1.0f, scaleY = 1.0f;
    std::int32_t boxLeft = 0, boxRight = 0, boxUp = 0, boxDown = 0;
    float boxCentreX = 0.0f, boxCentreY = 0.0f;
    float left = 0.0f, right = 0.0f, top = 0.0f, bottom = 0.0f;
    float prevLeft = 0.0f, prevRight = 0.0f, prevTop = 0.0f, prevBottom = 0.0f;
    std::int32_t dirX = -1, dirY = 1;
    float maxSpeedX = 0.0f, maxSpeedY = 0.0f;
    float speedX = 0.0f, speedY = 0.0f;
    bool movedX = false, movedY = false;
    float frameDX = 0.0f, frameDY = 0.0f;
    float decelX = 1000.0f;
    float gravity = 2700.0f;
    float rotation = 0.0f; // degrees
    std::unique_ptr<ObjectView> view;
    std::vector<std::unique_ptr<ObjectView>> extraViews;
    std::int32_t facing = -1;
    std::int32_t animState = 0;
    std::unique_ptr<std::array<std::string, kAnimNameCount>> animNames;
    std::string moveAnimName, standAnimName; // empty: "Move" and "Stand"
    std::int32_t collisionType = 0;
    std::int32_t groundTag = 0;
    bool blockedLeft = false, blockedRight = false, blockedUp = false;
    bool onGround = false, onWorldGround = false, onSlope = false, onObject = false;
    bool supportLeft = false, supportRight = false;
    // The group index the object is filed in (it reports its box moves there), or none.
    GroupIndex* groupIndex = nullptr;
    GroupIndexRecord* groupRecord = nullptr;
    // Levels besides its own whose groups it was put in (a level shown in a GUI item lives beside
    // the game's): it leaves them too when it goes, those still there.
    std::vector<Level*> otherGroupLevels;

private:
    // What every move records: the moved flag, the frame's displacement, the box and the children.
    void recordMoveX(float d);
    void recordMoveY(float d);
    void updateBoxX();
    void updateBoxY();
    bool blockedByCells(const CollisionCells& cells) const;
    bool blockedByObjects() const;
};

// The largest step the object's integrators take at once: its level's maxStep.
float levelMaxStep(const Object& object);

// The collision cells of the level, or none when it has no collision layer.
const CollisionCells* collisionCellsOf(const Level& level);

} // namespace bramble
