/*
 * Implements the skeletal view kind. The definition reads the shared fields and then the skeleton,
 * and it refuses to make views when the skeleton reports a fault. Each view builds one item per
 * draw-list node, links each item to the items of its node chain, and starts animation 0. On
 * update the view advances its clock and samples every item's keys. On draw it composes each
 * visible item's chain on the saved world matrix and then restores that matrix.
 */
#include "view/object_view_animation.h"

#include "app/console.h"
#include "app/engine.h"
#include "app/game.h"
#include "content/text.h"
#include "platform/image.h"
#include "system/graphics.h"
#include "system/matrix.h"
#include "system/system.h"

namespace bramble {

namespace {

// Degrees to radians, pi over 180; key and node rotations are stored in degrees.
constexpr float kRadiansPerDegree = 0.017453292f;

sys::Matrix flipMatrix(std::int32_t flip) {
    // A set flag turns into a scale of -1 on that axis, which mirrors about the view origin.
    return sys::matrixScaling((flip & kFlipX) ? -1.0f : 1.0f, (flip & kFlipY) ? -1.0f : 1.0f, 1.0f);
}

// The node's own transform with its current keys: about its pivot, scaled, turned, then placed.
sys::Matrix nodeMatrix(const AnimationItemData& d, const AnimationKeys& k) {
    // Moving by -pivot here and adding the pivot back in the final translation makes scaling and
    // rotation happen about the pivot, so the pivot point itself ends up at the node position plus
    // the key offset.
    sys::Matrix m = sys::matrixTranslation(-d.pivotX, -d.pivotY, 0.0f);
    m = sys::matrixMultiply(m, sys::matrixScaling(k.scaleX * d.scaleX, k.scaleY * d.scaleY, 1.0f));
    m = sys::matrixMultiply(m, sys::matrixRotationZ((k.rotation + d.rotation) * kRadiansPerDegree));
    return sys::matrixMultiply(m, sys::matrixTranslation(k.x + d.x + d.pivotX, k.y + d.y + d.pivotY, 0.0f));
}

} // namespace

std::unique_ptr<ObjectView> ObjectViewAnimationData::createView() const {
    // Returning none here makes createObjectView use the empty view for a faulty skeleton.
    if (!skeleton.fault.empty()) return nullptr;
    return std::make_unique<ObjectViewAnimation>(*this);
}

void ObjectViewAnimationData::load(FileStream& stream) {
    ObjectViewData::load(stream);
    skeleton.read(stream);
    // Reset so that a reloaded skeleton has its half sizes measured again.
    sizesComputed = false;
    if (!skeleton.fault.empty())
        log("Skeletal view %s is not drawn: %s", name.c_str(), skeleton.fault.c_str());
}

ObjectViewAnimation::ObjectViewAnimation(const ObjectViewAnimationData& definition)
    : ObjectView(definition), skeleton_(definition.skeleton) {
    // The chain pointers built below point into items, so items must not grow or reallocate after
    // construction.
    items.reserve(skeleton_.drawList.size());
    for (const AnimationItemData* node : skeleton_.drawList) {
        AnimationItem item;
        item.data = node;
        item.visible = node->visible;
        items.push_back(item);
    }
    for (AnimationItem& item : items)
        for (const AnimationItemData* link : item.data->chain)
            for (const AnimationItem& candidate : items)
                if (candidate.data->id == link->id) {
                    // The first item with the link's id is used; a link with no matching item is
                    // dropped from the chain.
                    item.chain.push_back(&candidate);
                    break;
                }
    // A skeleton with no animations makes play change nothing, so length stays 0 and no key list
    // is set.
    play(0);
}

void ObjectViewAnimation::play(std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= skeleton_.animations.size()) return;
    const AnimationData& animation = skeleton_.animations[static_cast<std::size_t>(index)];
    length = animation.length();
    // A random start puts the clock at some point within the length rather than at 0.
    time = animation.randomStart ? randomFraction(length) : 0.0f;
    loop = animation.loop;
    // Keys are indexed by animation, so every node must hold an entry for each animation index.
    for (AnimationItem& item : items) item.keys.list = &item.data->keys[static_cast<std::size_t>(index)];
}

void ObjectViewAnimation::playByName(std::string_view animation) {
    for (std::size_t i = 0; i < skeleton_.animations.size(); ++i)
        if (skeleton_.animations[i].name == animation) {
            play(static_cast<std::int32_t>(i));
            return;
        }
    // A name that matches nothing restarts animation 0.
    play(0);
}

bool ObjectViewAnimation::playAnimation(std::string_view animation) {
    playByName(animation);
    // The answer is true even when the name was not found and animation 0 plays instead.
    return true;
}

void ObjectViewAnimation::setItemVisible(std::string_view itemName, bool visible) {
    for (AnimationItem& item : items)
        if (item.data->name == itemName) {
            item.visible = visible;
            return;
        }
}

void ObjectViewAnimation::update() {
    // The constructor takes only an ObjectViewAnimationData, so data always refers to one.
    const auto& definition = static_cast<const ObjectViewAnimationData&>(data);
    if (!definition.sizesComputed) {
        // The flag sits on the shared definition and is mutable, so the first view to update
        // measures the nodes for every view of that definition.
        definition.sizesComputed = true;
        for (const AnimationItemData* node : skeleton_.drawList) {
            node->halfWidth = data.image ? 0.5f * data.image->frameWidth(node->frame) : 0.0f;
            node->halfHeight = data.image ? 0.5f * data.image->frameHeight(node->frame) : 0.0f;
        }
    }
    time += frameDelta();
    // Once per update, not a modulo: a frame longer than the animation leaves the clock past it.
    if (loop && time >= length) time -= length;
    for (AnimationItem& item : items) item.keys.sample(time);
}

void ObjectViewAnimation::draw() {
    if (!data.image) return;
    sys::GraphicsDevice& device = sys::graphics();
    // The object's world matrix is restored after the loop, so drawing that follows is not
    // affected by the per-item transforms.
    const sys::Matrix saved = device.transform(sys::TransformKind::World);
    // The view offset and flip are applied before the object's own world transform.
    const sys::Matrix base = sys::matrixMultiply(
        sys::matrixMultiply(sys::matrixTranslation(data.offsetX, data.offsetY, 0.0f), flipMatrix(flip)),
        saved);
    for (const AnimationItem& item : items) {
        if (!item.visible) continue;
        sys::Matrix world = base;
        for (const AnimationItem* link : item.chain)
            world = sys::matrixMultiply(nodeMatrix(*link->data, link->keys), world);
        device.setTransform(sys::TransformKind::World, world);
        data.image->drawFrameHalf(item.data->frame, item.data->halfWidth, item.data->halfHeight, colour);
    }
    device.setTransform(sys::TransformKind::World, saved);
}

} // namespace bramble
