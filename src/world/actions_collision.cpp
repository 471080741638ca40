/*
 * Implements world collision as a per-frame behaviour, plus two one-shot query actions, and
 * registers all three with the action factory. ActionUpdateCollideWorld clears the object's
 * contact flags and checks slopes under its centre column first. Otherwise it counts blocking
 * cells in the row and column the box moves into, and picks landing, ceiling or side responses
 * from those counts. Responses only queue sides; events are raised after placement, filtered by
 * the definition's event mode. The queries test a displaced box against the cells, or test two
 * objects' view hit masks, and write "1" or "0".
 */
#include "world/actions_collision.h"

#include "content/text.h"
#include "platform/input.h"
#include "script/registers.h"
#include "script/resolve.h"
#include "view/object_view.h"
#include "world/behaviour.h"
#include "world/collision_data.h"
#include "world/layer_collision.h"
#include "world/level.h"
#include "world/object.h"

#include <string>

namespace bramble {

namespace {

// --- World collision ---------------------------------------------------------------------------------

// object, event mode (0 no events; 1 one event; 2 horizontal and vertical; 3 per side; 4 landing only)
class ActionDataUpdateCollideWorld : public ActionData {
public:
    explicit ActionDataUpdateCollideWorld(FileStream& s) : object(readText(s)), eventMode(readInt(s)) {}
    ActionPtr createAction(Script* other) const override;
    std::string object;
    std::int32_t eventMode;
};

enum class Side { Left, Right, Up, Down };

// The event each side raises in each mode (modes 1 to 4), or none.
const char* worldEventName(std::int32_t mode, Side side) {
    // Mode 0 and any unknown mode give no event for every side, so collision still resolves
    // silently.
    switch (mode) {
    case 1:
        return "onCollisionWorld";
    case 2:
        return side == Side::Left || side == Side::Right ? "onCollisionWorldH" : "onCollisionWorldV";
    case 3:
        switch (side) {
        case Side::Left:
            return "onCollisionWorldL";
        case Side::Right:
            return "onCollisionWorldR";
        case Side::Up:
            return "onCollisionWorldU";
        case Side::Down:
            return "onCollisionWorldD";
        }
        return nullptr;
    case 4:
        // Mode 4 reports only landing; wall and ceiling contacts stay silent.
        return side == Side::Down ? "onCollisionGround" : nullptr;
    default:
        return nullptr;
    }
}

class ActionUpdateCollideWorld : public ObjectBehaviour<ActionDataUpdateCollideWorld> {
public:
    ActionUpdateCollideWorld(const ActionDataUpdateCollideWorld& definition, Script* other)
        : ObjectBehaviour(definition, other, 1) {}

private:
    // One frame's collision of the object against the cells; responses fire their events after it,
    // so that an event handler never sees the object half-placed.
    void step(Object& o) override {
        o.groundTag = 0;
        // The previous frame's contacts are kept so that each side's event fires only when contact
        // begins, not on every frame it lasts.
        wasLeft_ = o.blockedLeft;
        wasRight_ = o.blockedRight;
        wasUp_ = o.blockedUp;
        wasDown_ = o.onGround;
        o.blockedLeft = o.blockedRight = o.blockedUp = false;
        // Standing on another object counts as ground before any cell is tested.
        o.onGround = o.onObject;
        // Only vertical movement clears world ground and slope, so a frame with no vertical motion
        // keeps the object's slope state.
        if (o.frameDY != 0.0f) o.onWorldGround = o.onSlope = false;
        pending_.clear();
        const Level* level = o.level();
        if (LayerCollision* layer = level ? level->collisionLayer : nullptr)
            collide(o, *layer);
        else
            o.onWorldGround = o.onSlope = false;
        fireEvents(o);
    }

    void collide(Object& o, const LayerCollision& layer) {
        const std::int32_t col = layer.columnOf(o, 0);
        const std::int32_t row = layer.rowOf(o, 1);
        const Collision* d = layer.blockingCell(col, row);
        // Slopes take priority over the box test: first the cell under the centre column's bottom
        // row, then the row above for an object that has sunk into a slope.
        if (d && d->data->isSlope()) return landOnSlope(o, layer, col, row, *d);
        if (const Collision* above = layer.blockingCell(col, row - 1); above && above->data->isSlope())
            return landOnSlope(o, layer, col, row - 1, *above);
        if (o.onSlope) {
            // Walking down a slope: the surface may already lie in the row below.
            const std::int32_t r = d ? row : row + 1;
            // When the bottom row is empty while on a slope, the row below is tried, so the object
            // follows the surface down instead of starting to fall.
            if (const Collision* cell = d ? d : layer.blockingCell(col, row + 1)) {
                if (cell->data->isSlope()) return landOnSlope(o, layer, col, r, *cell);
                return landFlat(o, layer, r, cell->tag);
            }
        }
        boxTest(o, layer, d);
    }

    void boxTest(Object& o, const LayerCollision& layer, const Collision* below) {
        const bool rising = o.frameDY < 0.0f;
        const std::int32_t row3 = layer.rowOf(o, rising ? -1 : 1);
        std::int32_t j = 0, u = 0;
        const Collision* vertical = nullptr;
        for (std::int32_t c = layer.columnOf(o, -1); c <= layer.columnOf(o, 1); ++c) {
            const Collision* cell = layer.blockingCell(c, row3);
            // A one-way platform never stops a rise.
            if (!cell || cell->data->isSlope() || (rising && cell->data->isOneWay())) continue;
            ++j;
            vertical = cell;
            // The last nonzero tag among the vertical cells becomes the ground tag if the object
            // lands.
            if (cell->tag != 0) u = cell->tag;
        }
        std::int32_t k = 0, col2 = 0;
        const Collision* w = nullptr;
        if (o.frameDX != 0.0f) {
            col2 = layer.columnOf(o, o.frameDX < 0.0f ? -1 : 1);
            for (std::int32_t r = layer.rowOf(o, -1); r <= layer.rowOf(o, 1); ++r) {
                const Collision* cell = layer.blockingCell(col2, r);
                if (!cell || cell->data->isSlope()) continue;
                ++k;
                w = cell;
            }
        }
        const Collision* d = vertical ? vertical : below;
        // A one-way platform ahead or below, with nothing at the side, is treated as a single
        // vertical contact.
        if (d && d->data->isOneWay() && k == 0) {
            j = 1;
        } else if (j == 0 && k == 0) {
            o.onWorldGround = o.onSlope = false;
            return;
        }
        if (j + k == 1 || (j == 1 && k == 1)) {
            if (!rising) {
                // The object lands only if it entered the row this frame: falling 4 with
                // penetration 3 gives 1 and lands, while penetration 6 gives -2 and counts as a
                // wall rather than a floor.
                if (d && (o.bottom - o.prevBottom) - layer.penetrationDown(o, row3) >= -0.1f)
                    return landFlat(o, layer, row3, u);
            } else if (d && !d->data->isOneWay() &&
                       layer.penetrationUp(o, row3) + (o.top - o.prevTop) <= 0.1f) {
                return hitCeiling(o, layer, row3);
            }
            // A single vertical contact that neither lands nor hits a ceiling is ignored; a side
            // contact goes on to the side response below.
            if (k == 0) return;
        } else if (k > 1 && j > 1) {
            // Several cells on both axes mean a corner, which is resolved on both axes.
            hitSide(o, layer, col2);
            if (!rising) return landFlat(o, layer, row3, u);
            return hitCeiling(o, layer, row3);
        } else if (k < j) {
            if (!rising) return landFlat(o, layer, row3, u);
            if (d && !d->data->isOneWay()) hitCeiling(o, layer, row3);
            return;
        }
        // Reached when side cells outnumber or equal vertical ones; a one-way cell at the side
        // never blocks.
        if (w && !w->data->isOneWay()) hitSide(o, layer, col2);
    }

    // --- Responses ---------------------------------------------------------------------------------

    void hitSide(Object& o, const LayerCollision& layer, std::int32_t col) {
        if (o.frameDX < 0.0f) {
            // Box offsets are measured from the object's position, so this puts the box's left
            // edge on the right edge of the blocking column.
            o.moveToX(layer.leftEdge(col + 1) + static_cast<float>(o.boxLeft));
            o.blockedLeft = true;
            o.speedX = 0.0f;
            if (!wasLeft_) pending_.push_back(Side::Left);
        } else {
            o.moveToX(layer.leftEdge(col) - static_cast<float>(o.boxRight));
            o.blockedRight = true;
            o.speedX = 0.0f;
            if (!wasRight_) pending_.push_back(Side::Right);
        }
    }

    void hitCeiling(Object& o, const LayerCollision& layer, std::int32_t row) {
        o.moveToY(layer.topEdge(row + 1) + static_cast<float>(o.boxUp));
        o.blockedUp = true;
        o.speedY = 0.0f;
        if (!wasUp_) pending_.push_back(Side::Up);
    }

    void landFlat(Object& o, const LayerCollision& layer, std::int32_t row, std::int32_t tag) {
        // Still rising through the row's top: not landed yet.
        if (o.prevBottom > o.bottom) return;
        o.moveToY(layer.topEdge(row) - static_cast<float>(o.boxDown));
        landed(o, tag, false);
    }

    void landOnSlope(Object& o, const LayerCollision& layer, std::int32_t col, std::int32_t row,
                     const Collision& cell) {
        const float h = layer.slopeOffset(o, col, row, cell);
        // In the air above the surface: the slope does not pull the object down.
        if (!o.onWorldGround && h < 0.0f) return;
        // The offset is subtracted, so a positive h lifts the object by h onto the slope surface.
        o.moveToY(o.y - h);
        landed(o, cell.tag, true);
    }

    void landed(Object& o, std::int32_t tag, bool slope) {
        o.groundTag = tag;
        o.onGround = o.onWorldGround = true;
        o.onSlope = slope;
        o.speedY = 0.0f;
        // wasDown_ includes standing on another object, so stepping from an object onto cells
        // raises no landing event.
        if (!wasDown_) pending_.push_back(Side::Down);
    }

    void fireEvents(Object& o) {
        const ScriptRef alive(&o);
        for (Side side : pending_) {
            // Sides fire in the order their responses ran.
            const char* name = worldEventName(data().eventMode, side);
            if (!name) continue;
            o.fireEvent(name, &o);
            // A handler that destroys the object ends the loop, so no later event reaches it.
            if (!alive) return;
        }
    }

    bool wasLeft_ = false, wasRight_ = false, wasUp_ = false, wasDown_ = false;
    std::vector<Side> pending_;
};

ActionPtr ActionDataUpdateCollideWorld::createAction(Script* other) const {
    return std::make_shared<ActionUpdateCollideWorld>(*this, other);
}

// --- Queries -----------------------------------------------------------------------------------------

// object, dirX (0: the object's), distanceX, dirY (0: the object's), distanceY, output
class ActionDataCollideInPlace : public ActionData {
public:
    explicit ActionDataCollideInPlace(FileStream& s)
        : object(readText(s)), dirX(readInt(s)), distanceX(readInt(s)), dirY(readInt(s)),
          distanceY(readInt(s)), output(readText(s)) {}
    ActionPtr createAction(Script* other) const override;
    std::string object;
    std::int32_t dirX, distanceX, dirY, distanceY;
    std::string output;
};

class ActionCollideInPlace : public ActionOf<ActionDataCollideInPlace> {
public:
    using ActionOf::ActionOf;
    ActionResult run(Script& self) override {
        const ActionDataCollideInPlace& d = data();
        Object* o = resolveCurrentObject(d.object, self, other());
        // An unresolved object finishes without writing the output.
        if (!o) return ActionResult::Finished;
        // A zero direction takes the object's own: distanceX 8 with dirX 0 and the object facing
        // -1 tests 8 units to the left.
        const float dx = static_cast<float>(d.distanceX) * static_cast<float>(d.dirX != 0 ? d.dirX : o->dirX);
        const float dy = static_cast<float>(d.distanceY) * static_cast<float>(d.dirY != 0 ? d.dirY : o->dirY);
        assignText(d.output, o->blockedAt(dx, dy) ? "1" : "0", &self, other());
        return ActionResult::Finished;
    }
};

ActionPtr ActionDataCollideInPlace::createAction(Script* other) const {
    return std::make_shared<ActionCollideInPlace>(*this, other);
}

// object A, object B, value register number
class ActionDataCollide : public ActionData {
public:
    explicit ActionDataCollide(FileStream& s) : a(readText(s)), b(readText(s)), reg(readInt(s)) {}
    ActionPtr createAction(Script* other) const override;
    std::string a, b;
    std::int32_t reg;
};

// The view's mask and where its space lies in the world, or none.
struct PlacedMask {
    const InputArea* mask = nullptr;
    float originX = 0, originY = 0;
};

PlacedMask placedMask(const Object& o) {
    if (!o.view) return {};
    // The mask's coordinates are relative to this origin, the object's position plus its view
    // offset.
    return {o.view->mask(), o.x + o.view->data.offsetX, o.y + o.view->data.offsetY};
}

// Whether two objects' hit masks meet: their bounding boxes overlap, then one of B's outline points
// lies inside A's mask.
bool masksMeet(const Object& a, const Object& b) {
    const PlacedMask ma = placedMask(a), mb = placedMask(b);
    if (!ma.mask || !mb.mask) return false;
    const InputArea& A = *ma.mask;
    const InputArea& B = *mb.mask;
    // The bounding test is strict, so boxes that only touch at an edge do not meet.
    if (!(A.minX + ma.originX < B.maxX + mb.originX && B.minX + mb.originX < A.maxX + ma.originX &&
          A.minY + ma.originY < B.maxY + mb.originY && B.minY + mb.originY < A.maxY + ma.originY))
        return false;
    // B's points in A's mask space: A's view offset counts as it does for A's own bounding box.
    const float dx = mb.originX - ma.originX, dy = mb.originY - ma.originY;
    // Only B's points are tested against A, up to the shorter of its two coordinate lists.
    for (std::size_t i = 0; i < B.xs.size() && i < B.ys.size(); ++i)
        if (A.contains(B.xs[i] + dx, B.ys[i] + dy)) return true;
    return false;
}

class ActionCollide : public ActionOf<ActionDataCollide> {
public:
    using ActionOf::ActionOf;
    ActionResult run(Script& self) override {
        const Object* a = resolveCurrentObject(data().a, self, other());
        const Object* b = resolveCurrentObject(data().b, self, other());
        // A missing object or a view without a mask writes "0" rather than failing.
        const bool meet = a && b && masksMeet(*a, *b);
        setValueRegister(data().reg, meet ? "1" : "0");
        return ActionResult::Finished;
    }
};

ActionPtr ActionDataCollide::createAction(Script* other) const {
    return std::make_shared<ActionCollide>(*this, other);
}

} // namespace

void registerCollisionActions(ActionFactory& factory) {
    factory.add<ActionDataUpdateCollideWorld>(1);
    factory.add<ActionDataCollideInPlace>(55);
    factory.add<ActionDataCollide>(132);
}

} // namespace bramble
