/*
 * Holds the behaviour every GUI item shares. Loading reads the common fields and the geometry for
 * the running resolution, and copying deep-copies the item. Both then register the item with its
 * GUI. It also gives a hit test on the unscaled rectangle and the item's world matrix. ScopedWorld
 * brackets drawing by saving the device's world matrix and restoring it when destroyed.
 */
#include "gui/gui_item.h"

#include "app/engine.h"
#include "content/data.h"
#include "content/file_stream.h"
#include "script/script_data.h"
#include "system/graphics.h"
#include "system/system.h"

#include <cmath>

namespace bramble {

namespace {

// Turns the rotation field, kept in degrees, into radians for matrixRotationZ.
constexpr float kDegreesToRadians = 0.017453292f;
// x, y, pivot x, pivot y, width, height, scale x, scale y.
constexpr std::int32_t kGeometryInts = 8;

} // namespace

GuiItem::~GuiItem() {
    // Removes this item from its GUI's records when it has a GUI.
    if (gui) gui->forgetItem(this);
}

void GuiItem::update() {
    runRunningActions();
    runUpdateActions();
}

void GuiItem::loadFrom(FileStream& stream) {
    index = stream.readInt32();
    enabled = stream.readByte() != 0;
    mouseMode = stream.readInt32();
    // The stream holds one 8-value geometry block per resolution. Only the current block is read
    // and the rest are skipped; with three blocks and current 1, blocks 0 and 2 are skipped.
    const std::int32_t resolutions = resolutionBlocks();
    const std::int32_t current = currentResolutionBlock();
    for (std::int32_t r = 0; r < resolutions; ++r) {
        if (r != current) {
            stream.skipInts(kGeometryInts);
            continue;
        }
        x = static_cast<float>(stream.readInt32());
        y = static_cast<float>(stream.readInt32());
        pivotX = static_cast<float>(stream.readInt32());
        pivotY = static_cast<float>(stream.readInt32());
        width = static_cast<float>(stream.readInt32());
        height = static_cast<float>(stream.readInt32());
        scaleX = stream.readFloat();
        scaleY = stream.readFloat();
    }
    colour.red = stream.readFloat();
    colour.green = stream.readFloat();
    colour.blue = stream.readFloat();
    colour.alpha = stream.readFloat();
    scriptData = std::make_unique<ScriptData>(stream);
    // Half sizes are derived after the geometry because containsPoint compares against them.
    halfWidth = width * 0.5f;
    halfHeight = height * 0.5f;
    enterGui();
}

void GuiItem::copyFrom(const GuiItem& other) {
    type = other.type;
    index = other.index;
    // The script data is copied rather than shared, so the two items keep separate script state.
    scriptData = other.scriptData ? std::make_unique<ScriptData>(*other.scriptData) : nullptr;
    enabled = other.enabled;
    visible = other.visible;
    active = other.active;
    mouseMode = other.mouseMode;
    x = other.x;
    y = other.y;
    pivotX = other.pivotX;
    pivotY = other.pivotY;
    width = other.width;
    height = other.height;
    halfWidth = other.halfWidth;
    halfHeight = other.halfHeight;
    scaleX = other.scaleX;
    scaleY = other.scaleY;
    rotation = other.rotation;
    colour = other.colour;
    // The copy is registered under the source's index.
    enterGui();
}

void GuiItem::enterGui() {
    if (gui) gui->setItem(index, this);
    startScript();
}

// (x, y) is the centre: an item at (10, 10) with width 20 accepts px from 0 to 20. Ignore-mode,
// disabled or hidden items never match.
bool GuiItem::containsPoint(float px, float py) const {
    return enabled && visible && mouseMode != kMouseIgnore && std::fabs(px - x) <= halfWidth &&
           std::fabs(py - y) <= halfHeight;
}

// A plain item has nothing inside it to find.
GuiItem* GuiItem::findItemAt(float, float) {
    return nullptr;
}

sys::Matrix GuiItem::transform(const sys::Matrix& parentWorld) const {
    // Scale, then rotation; a nonzero pivot wraps them between translations by the pivot and by
    // its negative; the position and then the parent's matrix are multiplied on last.
    sys::Matrix local = matrixMultiply(sys::matrixScaling(scaleX, scaleY, 1),
                                       sys::matrixRotationZ(rotation * kDegreesToRadians));
    if (pivotX != 0 || pivotY != 0)
        local = matrixMultiply(matrixMultiply(sys::matrixTranslation(pivotX, pivotY, 0), local),
                               sys::matrixTranslation(-pivotX, -pivotY, 0));
    return matrixMultiply(matrixMultiply(local, sys::matrixTranslation(x, y, 0)), parentWorld);
}

void GuiItem::setSize(float w, float h) {
    // Keeps the half sizes in step for hit tests.
    width = w;
    height = h;
    halfWidth = w * 0.5f;
    halfHeight = h * 0.5f;
}

sys::Matrix currentWorld() {
    return sys::graphics().transform(sys::TransformKind::World);
}

// The old matrix is captured before the new one is set, so the destructor restores it.
ScopedWorld::ScopedWorld(const sys::Matrix& world) : previous_(currentWorld()) {
    sys::graphics().setTransform(sys::TransformKind::World, world);
}

ScopedWorld::~ScopedWorld() {
    sys::graphics().setTransform(sys::TransformKind::World, previous_);
}

} // namespace bramble
