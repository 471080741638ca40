#pragma once
// The item layer: a layer that owns a list of items (objects and particles), updates them, removes
// the ones marked removed, keeps them in depth order by one insertion pass per frame, draws them in
// list order (the overlay pass second) and asks them for the pointer in the reverse order.

#include "world/layer.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace bramble {

class LayerItem : public Layer {
public:
    LayerItem();
    // Destroys the items first to last.
    ~LayerItem() override;

    // The layer base, the size, then the placed objects: each is read, initialised, appended and
    // entered in the level's object table. Objects naming a record that does not exist are skipped;
    // a truncated file ends the list. Both are logged.
    void loadLayer(FileStream& stream) override;
    // While enabled: the running actions, then each item in order (removed ones are destroyed and
    // taken out), then the depth sort.
    void update() override;
    // While enabled: each item in drawing order, then their overlay pass when the level asks.
    void render() override;
    void computeVisibleRange() override;
    // The layer takes ownership of an item it is given and gives it back when the item is removed
    // from the list (the caller then owns it). Inserting next to an anchor that is not in the list
    // appends.
    void addItem(Item* item) override;
    void removeItem(Item* item) override;
    void insertItemBefore(Item* anchor, Item* item) override;
    void insertItemAfter(Item* anchor, Item* item) override;
    // The first object, in the reverse of drawing order, that takes the pointer.
    Object* pickAt(float px, float py) override;

    // One insertion pass by y + zOffset in the sort mode; equal keys keep their order.
    void sortItems();

    enum SortMode : std::int32_t { kNoSort = 0, kDecreasing = 1, kIncreasing = 2 };
    bool drawReversed = false;
    std::int32_t sortMode = kNoSort;
    // Drawing order. An entry is empty only while the update pass runs.
    std::vector<std::unique_ptr<Item>> items;

protected:
    // Kinds that keep an item list of their own (the grid-match layer).
    explicit LayerItem(LayerKind layerKindValue);
    // Each item in order: removed ones are destroyed and taken out, the others updated.
    void updateItems();
    // The first object, in the given order, that takes the pointer.
    Object* pickFirst(float px, float py, bool topFirst);

private:
    std::vector<std::unique_ptr<Item>>::iterator find(const Item* item);
    void insertAt(std::vector<std::unique_ptr<Item>>::iterator at, Item* item);
    bool updating_ = false;
    std::size_t cursor_ = 0; // the update pass's position
};

} // namespace bramble
