#include "world/layer_item.h"

#include "app/console.h"
#include "app/engine.h"
#include "content/data.h"
#include "content/file_stream.h"
#include "world/level.h"
#include "world/object.h"
#include "world/object_data.h"

#include <algorithm>
#include <cmath>

namespace bramble {

std::unique_ptr<Layer> makeItemLayer() {
    return std::make_unique<LayerItem>();
}

LayerItem::LayerItem() : Layer(LayerKind::Item) {}
LayerItem::LayerItem(LayerKind layerKindValue) : Layer(layerKindValue) {}

LayerItem::~LayerItem() {
    for (auto& item : items) item.reset();
    items.clear();
}

void LayerItem::loadLayer(FileStream& stream) {
    Layer::loadLayer(stream);
    const float w = static_cast<float>(stream.readInt32());
    const float h = static_cast<float>(stream.readInt32());
    setSize(w, h);
    const std::int32_t resolutions = resolutionBlocks();
    // Record and level index, one position per resolution, the box flag and an empty override list.
    const std::int32_t minObjectBytes = 4 + 4 + 8 * resolutions + 1 + 4;
    const std::int32_t claimed = stream.readInt32();
    const std::int32_t count = std::max(0, std::min(claimed, stream.bytesLeft() / minObjectBytes));
    if (count < claimed) log("Item layer %s: %d objects claimed, room for %d", name.c_str(), claimed, count);
    for (std::int32_t i = 0; i < count; ++i) {
        auto object = std::make_unique<Object>();
        object->layer = this;
        const std::int32_t recordIndex = object->readPlaced(stream);
        if (stream.truncated()) {
            log("Item layer %s: the level file ends inside object %d", name.c_str(), i);
            break;
        }
        if (!object->data) {
            log("Item layer %s: object %d names object record %d, which does not exist; skipped",
                name.c_str(), object->index, recordIndex);
            continue;
        }
        object->initObject();
        Object* placed = object.get();
        items.push_back(std::move(object));
        if (level && placed->index >= 0 && placed->index < level->objectCount())
            level->objectTable[static_cast<std::size_t>(placed->index)] = placed;
        else
            log("Item layer %s: object level index %d is outside the object table", name.c_str(),
                placed->index);
    }
}

void LayerItem::update() {
    if (!enabled) return;
    runRunningActions();
    updateItems();
    sortItems();
}

void LayerItem::updateItems() {
    updating_ = true;
    // Items added meanwhile join the pass at the end; entries are emptied, never erased, until it ends.
    for (cursor_ = 0; cursor_ < items.size(); ++cursor_) {
        const std::size_t i = cursor_;
        Item* item = items[i].get();
        if (!item) continue;
        if (item->removed) {
            // Its own destruction takes it out of the level's table, created list and group lists.
            std::unique_ptr<Item> doomed = std::move(items[i]);
            doomed.reset();
            continue;
        }
        item->update();
    }
    updating_ = false;
    std::erase(items, nullptr);
}

void LayerItem::sortItems() {
    if (sortMode != kDecreasing && sortMode != kIncreasing) return;
    const bool decreasing = sortMode == kDecreasing;
    const auto key = [](const std::unique_ptr<Item>& item) {
        return item->y + static_cast<float>(item->zOffset);
    };
    const auto before = [&](const std::unique_ptr<Item>& a, const std::unique_ptr<Item>& b) {
        return decreasing ? key(a) > key(b) : key(a) < key(b);
    };
    // The order an insertion sort that moves an item only past strictly lesser (or greater) keys
    // gives, at O(n log n): items keep their order among equal keys, and an item whose key is not a
    // number stays where it is, nothing passing it, so each stretch between such items is sorted on
    // its own. Frame to frame most stretches are in order already and cost one pass.
    auto first = items.begin();
    while (first != items.end()) {
        auto last = std::find_if(first, items.end(), [&](const auto& item) { return std::isnan(key(item)); });
        if (!std::is_sorted(first, last, before)) std::stable_sort(first, last, before);
        first = last == items.end() ? last : last + 1;
    }
}

void LayerItem::render() {
    if (!enabled) return;
    auto eachInOrder = [this](auto&& fn) {
        if (drawReversed)
            for (auto it = items.rbegin(); it != items.rend(); ++it) fn(**it);
        else
            for (auto& item : items) fn(*item);
    };
    eachInOrder([](Item& item) { item.render(); });
    if (level && level->overlayPass) eachInOrder([](Item& item) { item.drawOverlay(); });
}

void LayerItem::computeVisibleRange() {
    for (auto& item : items)
        if (item && item->enabled) item->updateVisibility();
}

// Every item is asked, top-most first: each GUI on the way sees the pointer, and an object whose
// GUI takes it replaces a pick made by hit test.
Object* LayerItem::pickAt(float px, float py) {
    if (!enabled || !pickable) return nullptr;
    return pickFirst(px, py, !drawReversed);
}

Object* LayerItem::pickFirst(float px, float py, bool topFirst) {
    Object* picked = nullptr;
    const auto ask = [&](Item* item) {
        Object* hit = item ? item->pickAt(px, py) : nullptr;
        if (hit && (!picked || hit->pickedThroughGui())) picked = hit;
    };
    if (!topFirst) {
        for (auto& item : items) ask(item.get());
    } else {
        for (auto it = items.rbegin(); it != items.rend(); ++it) ask(it->get());
    }
    return picked;
}

std::vector<std::unique_ptr<Item>>::iterator LayerItem::find(const Item* item) {
    return std::find_if(items.begin(), items.end(), [item](const auto& held) { return held.get() == item; });
}

void LayerItem::insertAt(std::vector<std::unique_ptr<Item>>::iterator at, Item* item) {
    if (!item) return;
    const auto position = static_cast<std::size_t>(at - items.begin());
    items.insert(at, std::unique_ptr<Item>(item));
    // An item put in before the one being updated must not make the pass visit that one again.
    if (updating_ && position <= cursor_) ++cursor_;
}

void LayerItem::addItem(Item* item) {
    insertAt(items.end(), item);
}

void LayerItem::removeItem(Item* item) {
    auto it = find(item);
    if (it == items.end()) return;
    it->release();
    // During the update pass the slot stays (emptied) so the pass keeps its place.
    if (!updating_) items.erase(it);
}

void LayerItem::insertItemBefore(Item* anchor, Item* item) {
    auto it = find(anchor);
    insertAt(it, item);
}

void LayerItem::insertItemAfter(Item* anchor, Item* item) {
    auto it = find(anchor);
    insertAt(it == items.end() ? it : it + 1, item);
}

} // namespace bramble
