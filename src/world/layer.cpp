/*
 * Builds the base layer and picks each kind's class by its number. The base constructor starts
 * collision and road layers disabled. loadLayer reads the name and inline script and fires the two
 * creation events. The item and picking hooks do nothing, so kinds without items can ignore them.
 */
#include "world/layer.h"

#include "content/file_stream.h"
#include "script/script_data.h"
#include "world/layer_collision.h"
#include "world/layer_road.h"
#include "world/layer_square.h"
#include "world/layer_tile.h"

namespace bramble {

Layer::Layer(LayerKind layerKindValue)
    : Script(ScriptKind::Layer), layerKind(static_cast<std::int32_t>(layerKindValue)) {
    // Collision and road layers only draw for debugging.
    enabled = layerKindValue != LayerKind::Collision && layerKindValue != LayerKind::Road;
}

Layer::~Layer() = default;

void Layer::save(FileStream& stream) {
    stream.writeString(name);
    Script::save(stream);
    stream.writeInt32(layerKind);
}

void Layer::loadLayer(FileStream& stream) {
    name = stream.readString();
    scriptData = std::make_unique<ScriptData>(stream);
    // onCreate fires only if alive still tests true once the onInit handlers have run.
    const ScriptRef alive(this);
    fireEvent("onInit", this);
    // A plain layer never updates its running actions, so "onCreate" runs now rather than queued.
    if (alive) fireEvent("onCreate", this);
}

void Layer::addItem(Item*) {}
void Layer::removeItem(Item*) {}
void Layer::insertItemBefore(Item*, Item*) {}
void Layer::insertItemAfter(Item*, Item*) {}

Object* Layer::pickAt(float, float) {
    return nullptr;
}

// The halves are kept in step with the size: 640 by 480 gives 320 by 240.
void Layer::setSize(float w, float h) {
    width = w;
    height = h;
    halfWidth = w * 0.5f;
    halfHeight = h * 0.5f;
}

std::unique_ptr<Layer> createLayer(std::int32_t kind) {
    switch (static_cast<LayerKind>(kind)) {
    case LayerKind::Plain:
        return std::make_unique<Layer>(LayerKind::Plain);
    case LayerKind::Item:
        return makeItemLayer();
    case LayerKind::Tile:
        return makeTileLayer();
    case LayerKind::Background:
        return makeBackgroundLayer();
    case LayerKind::Collision:
        return makeCollisionLayer();
    case LayerKind::Road:
        return makeRoadLayer();
    case LayerKind::Square:
        return makeSquareLayer();
    // Kinds 0 to 6 each have a case; any other number gives null.
    default:
        return nullptr;
    }
}

} // namespace bramble
