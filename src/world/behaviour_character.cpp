// The character animation behaviours: the platform character's state machine (stand, move, jump,
// ladder, creeper, push and pull) and the top-down character's four diagonal directions. Both show
// their states through the object's animation names.

#include "app/engine.h"
#include "platform/image.h"
#include "view/object_view.h"
#include "world/actions_behaviours.h"
#include "world/behaviour.h"
#include "world/object.h"

#include <array>
#include <cmath>
#include <string>

namespace bramble {

void registerCharacterBehaviours(ActionFactory& factory);

namespace {

// Indexed by State: entry i is copied into slot i of the object's name table on start, so the
// order must stay in step with the enum values 0 to 12.
constexpr std::array<const char*, 13> kPlatformNames = {
    "Stand",   "Move",         "JumpUp", "JumpDown",  "LadderUp", "LadderDown", "LadderStand",
    "Creeper", "CreeperStand", "Push",   "PushStand", "Pull",     "PullStand"};
// Indexed by Direction code (Up 0, Left 1, Right 2, Down 3). setDirection and facingWord translate
// through it, and the top-down start copies it twice into name slots 13 to 20.
constexpr std::array<const char*, 4> kDirectionWords = {"Up", "Left", "Right", "Down"};

// --- Platform character ------------------------------------------------------------------------------

enum State : std::int32_t {
    Stand = 0,
    Move = 1,
    JumpUp = 2,
    JumpDown = 3,
    LadderUp = 4,
    LadderDown = 5,
    LadderStand = 6,
    Creeper = 7,
    CreeperStand = 8,
    Push = 9,
    PushStand = 10,
    Pull = 11,
    PullStand = 12,
    ViewEnd = 21, // held until the view reports its end
};

// Holds one text field read from the stream, the object the behaviour drives; each createAction
// builds a fresh behaviour from it.
class ActionDataUpdateCharacter : public ActionData {
public:
    explicit ActionDataUpdateCharacter(FileStream& s) : object(readText(s)) {}
    ActionPtr createAction(Script* other) const override;
    std::string object;
};

// The state the platform character moves to this frame (the same state when it stays).
std::int32_t nextPlatformState(const Object& o) {
    // actionState selects the special states: 1 leads into the ladder states, 2 into the creeper
    // states and 3 into Push, while 0 leaves the free-moving rules in charge.
    const std::int32_t as = o.actionState;
    const bool mirrored = o.view && (o.view->flip & kFlipX) != 0;
    // Forward is the way the character faces: right when mirrored.
    const bool forward = (mirrored && o.dirX > 0) || (!mirrored && o.dirX < 0);
    const bool backward = (mirrored && o.dirX < 0) || (!mirrored && o.dirX > 0);
    // From a jump, touching ground lands in Move if the object moved horizontally this frame,
    // otherwise in Stand.
    const std::int32_t landing = o.movedX ? Move : Stand;
    switch (o.animState) {
    case Stand:
        if (as == 1) return LadderStand;
        if (as == 3) return Push;
        if (as != 0) return Stand;
        if (o.onGround) return o.movedX ? Move : Stand;
        if (!o.movedY) return Stand;
        // In the air the sign of frameDY picks the jump: -3 gives JumpUp, 2 gives JumpDown, and 0
        // keeps Stand.
        return o.frameDY < 0 ? JumpUp : o.frameDY > 0 ? JumpDown : Stand;
    case Move:
        if (as == 1) return LadderStand;
        if (as == 3) return Push;
        if (as != 0) return Move;
        if (o.onGround) return o.movedX ? Move : Stand;
        return o.frameDY < 0 ? JumpUp : o.frameDY > 0 ? JumpDown : Move;
    case JumpUp:
    case JumpDown:
        if (as == 1) return LadderStand;
        if (as == 2) return Creeper;
        if (as != 0) return o.animState;
        if (o.onGround) return landing;
        // Going up, only a positive frameDY switches to JumpDown, so frameDY 0 at the top of the
        // arc keeps JumpUp. Going down, only a negative one switches back.
        if (o.animState == JumpUp) return o.frameDY > 0 ? JumpDown : JumpUp;
        return o.frameDY < 0 ? JumpUp : JumpDown;
    case LadderUp:
        if (!o.movedY) return LadderStand;
        // Stopping vertically is checked before leaving the ladder, so a still character stays in
        // LadderStand even when actionState is no longer 1.
        if (as != 1) return Stand;
        return o.frameDY > 0 ? LadderDown : LadderUp;
    case LadderDown:
        if (!o.movedY) return LadderStand;
        if (as != 1) return Stand;
        return o.frameDY < 0 ? LadderUp : LadderDown;
    case LadderStand:
        if (o.movedY) return o.frameDY > 0 ? LadderDown : LadderUp;
        return as != 1 ? Stand : LadderStand;
    case Creeper:
        // Moving while actionState is no longer 2 drops the character into JumpDown.
        if (o.movedX) return as == 2 ? Creeper : JumpDown;
        return CreeperStand;
    case CreeperStand:
        if (o.movedX) return Creeper;
        return as != 2 ? JumpDown : CreeperStand;
    case Push:
        // Backward motion switches to Pull even with actionState 0. Forward motion keeps Push only
        // while actionState is non-zero, and anything else rests at PushStand.
        if (o.movedX && backward) return Pull;
        if (o.movedX && forward && as != 0) return Push;
        return PushStand;
    case PushStand:
    case PullStand:
        // actionState 0 returns to Stand. Motion that is neither forward nor backward (dirX 0)
        // keeps the current stand state.
        if (as == 0) return Stand;
        if (!o.movedX) return o.animState;
        if (forward) return Push;
        if (backward) return Pull;
        return o.animState;
    case Pull:
        if (o.movedX && forward) return Push;
        // Once forward motion has been ruled out, any horizontal motion keeps Pull while
        // actionState is non-zero.
        if (o.movedX && as != 0) return Pull;
        return PullStand;
    case ViewEnd:
        // Without a view this state never ends.
        return o.view && o.view->isAtEnd() ? Stand : ViewEnd;
    default:
        // Any other value, such as the top-down states from 13 up, is left unchanged.
        return o.animState;
    }
}

// Type tag 2, the same number the factory registers the data under.
class ActionUpdateCharacter : public ObjectBehaviour<ActionDataUpdateCharacter> {
public:
    ActionUpdateCharacter(const ActionDataUpdateCharacter& definition, Script* other)
        : ObjectBehaviour(definition, other, 2) {}

private:
    bool start(Script&, Object& o) override {
        auto& names = o.animNameTable();
        // Writes slots 0 to 12 of the name table, so names set there before the start are
        // overwritten by these defaults.
        for (std::size_t i = 0; i < kPlatformNames.size(); ++i) names[i] = kPlatformNames[i];
        return true;
    }
    void step(Object& o) override {
        const std::int32_t next = nextPlatformState(o);
        // Only a change of state touches the view, so a held state does not reload its animation
        // every frame.
        if (next == o.animState) return;
        o.animState = next;
        // A skeletal view plays the animation of that name; any other view is replaced.
        o.setViewByName(o.animNameTable()[static_cast<std::size_t>(next)]);
    }
};

ActionPtr ActionDataUpdateCharacter::createAction(Script* other) const {
    return std::make_shared<ActionUpdateCharacter>(*this, other);
}

// --- Top-down character ------------------------------------------------------------------------------

// object, base angle (degrees), tolerance (degrees)
class ActionDataUpdateCharacterOrtho : public ActionData {
public:
    explicit ActionDataUpdateCharacterOrtho(FileStream& s)
        : object(readText(s)), baseAngle(readInt(s)), tolerance(readInt(s)) {}
    ActionPtr createAction(Script* other) const override;
    std::string object;
    std::int32_t baseAngle, tolerance;
};

// Directions by facing code; the moving states are 13 + code.
enum Direction : std::int32_t { Up = 0, Left = 1, Right = 2, Down = 3 };
constexpr std::int32_t kFirstMovingState = 13;

// How far apart two headings are, 0 to 180 degrees.
float angleBetween(float a, float b) {
    // Folds the difference into 0 to 180. For example, a = 350 and b = 10 give 340, which becomes
    // 360 - 340 = 20.
    const float d = std::fmod(std::fabs(a - b), 360.0f);
    return d > 180.0f ? 360.0f - d : d;
}

// Type tag 128, by which orthoOf finds this behaviour in an object's update list.
class ActionUpdateCharacterOrtho : public ObjectBehaviour<ActionDataUpdateCharacterOrtho> {
public:
    ActionUpdateCharacterOrtho(const ActionDataUpdateCharacterOrtho& definition, Script* other)
        : ObjectBehaviour(definition, other, 128) {}

    // Reapplies the view for the current state using the stored direction. Any non-zero state
    // counts as moving.
    void restartView(Object& o) {
        if (o.animState != 0)
            showMoving(o, direction_);
        else
            showStanding(o);
    }
    // Changes only the stored direction; the view follows at the next startMoving, stand or
    // restartView. An unknown word returns false and leaves the direction as it was.
    bool setDirection(std::string_view word) {
        for (std::int32_t d = 0; d < 4; ++d)
            if (word == kDirectionWords[static_cast<std::size_t>(d)]) {
                direction_ = d;
                return true;
            }
        return false;
    }
    const char* facingWord() const { return kDirectionWords[static_cast<std::size_t>(direction_)]; }

private:
    bool start(Script&, Object& o) override {
        auto& names = o.animNameTable();
        // Slots 13 to 16 hold the words for the moving states and slots 17 to 20 the same words
        // for the standing views, so a word is looked up by 13 + code or 17 + code.
        for (std::size_t i = 0; i < 8; ++i) names[13 + i] = kDirectionWords[i % 4];
        if (o.moveAnimName.empty()) o.moveAnimName = "Move";
        if (o.standAnimName.empty()) o.standAnimName = "Stand";
        // Every start begins standing, facing Up, since direction_ starts as Up.
        o.animState = 0;
        const auto base = static_cast<float>(data().baseAngle);
        // Centres run clockwise from the base angle. Base 0 gives Up 0, Right 90, Down 180 and
        // Left 270, matching the heading that step measures.
        centres_[Up] = base;
        centres_[Right] = base + 90;
        centres_[Down] = base + 180;
        centres_[Left] = base + 270;
        return true;
    }

    void step(Object& o) override {
        const bool still = o.frameDX == 0.0f && o.frameDY == 0.0f;
        if (o.animState == 0) {
            // From standing, only diagonal motion, with both components non-zero, starts moving.
            // Left and up gives Left, left and down gives Down, right and up gives Up, and right
            // and down gives Right. Purely straight motion stays standing.
            if (o.frameDX != 0.0f && o.frameDY != 0.0f) {
                const bool left = o.frameDX < 0, up = o.frameDY < 0;
                startMoving(o, left ? (up ? Left : Down) : (up ? Up : Right));
            } else if (!standing_) {
                // stand runs only when the standing flag has been cleared, so an idle frame does
                // not reset the view.
                stand(o);
            }
            return;
        }
        // States outside 13 to 16, set from elsewhere, are left alone.
        if (o.animState < kFirstMovingState || o.animState > kFirstMovingState + 3) return;
        if (still) return stand(o);
        // Clockwise from up, with y growing downwards.
        float heading = std::atan2(o.frameDX, -o.frameDY) * 57.29578f;
        if (heading < 0) heading += 360.0f;
        const auto tolerance = static_cast<float>(data().tolerance);
        // A heading within tolerance of the current centre cancels any pending turn.
        if (angleBetween(heading, centres_[direction_]) <= tolerance) {
            counter_ = 0;
            return;
        }
        // Example: facing Up at 0 with tolerance 45, a heading of 100 is 10 from Right's 90. The
        // first frame only raises counter_ to 1; a second such frame switches to Right.
        for (std::int32_t d = 0; d < 4; ++d) {
            if (d == direction_ || angleBetween(heading, centres_[d]) > tolerance) continue;
            // A turn holds for a second frame before the view follows it.
            if (++counter_ >= 2) startMoving(o, d);
            return;
        }
        // A heading near no centre resets the count, so a turn needs two frames in a row, each
        // near another centre.
        counter_ = 0;
    }

    void startMoving(Object& o, std::int32_t direction) {
        direction_ = direction;
        counter_ = 0;
        standing_ = false;
        showMoving(o, direction);
    }
    void stand(Object& o) {
        standing_ = true;
        counter_ = 0;
        showStanding(o);
    }
    void showMoving(Object& o, std::int32_t direction) {
        o.animState = kFirstMovingState + direction;
        // The view name is the object's move name followed by the direction word, such as "Move" +
        // "Left" with the default names.
        o.setViewByName(o.moveAnimName + o.animNameTable()[static_cast<std::size_t>(o.animState)]);
    }
    void showStanding(Object& o) {
        o.animState = 0;
        // Standing views read slots 17 to 20, so they follow the stored direction even while
        // animState is 0.
        o.setViewByName(o.standAnimName + o.animNameTable()[static_cast<std::size_t>(17 + direction_)]);
    }

    float centres_[4] = {};
    std::int32_t direction_ = Up;
    std::int32_t counter_ = 0;
    bool standing_ = true;
};

// The dynamic_cast yields null when no update carries tag 128 or when the one found is of another
// type.
ActionUpdateCharacterOrtho* orthoOf(const Object& object) {
    return dynamic_cast<ActionUpdateCharacterOrtho*>(object.findUpdate(128));
}

ActionPtr ActionDataUpdateCharacterOrtho::createAction(Script* other) const {
    return std::make_shared<ActionUpdateCharacterOrtho>(*this, other);
}

} // namespace

// Returns whether the object has a top-down behaviour; the view is reapplied only in that case.
bool restartOrthoView(Object& object) {
    ActionUpdateCharacterOrtho* ortho = orthoOf(object);
    if (ortho) ortho->restartView(object);
    return ortho != nullptr;
}

bool setOrthoDirection(Object& object, std::string_view word) {
    ActionUpdateCharacterOrtho* ortho = orthoOf(object);
    return ortho && ortho->setDirection(word);
}

// Null when the object has no top-down behaviour, otherwise one of the static words in
// kDirectionWords.
const char* orthoFacingWord(const Object& object) {
    const ActionUpdateCharacterOrtho* ortho = orthoOf(object);
    return ortho ? ortho->facingWord() : nullptr;
}

// The codes here equal the type tags the two behaviours pass to their base, so tag 128 also
// locates the top-down behaviour.
void registerCharacterBehaviours(ActionFactory& factory) {
    factory.add<ActionDataUpdateCharacter>(2);
    factory.add<ActionDataUpdateCharacterOrtho>(128);
}

} // namespace bramble
