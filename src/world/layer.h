#pragma once
// Layers: the ordered planes a level is made of. Every layer is a named script of its own (kind 3)
// read from the level file: a kind number selects its class, then the shared part (name and an
// inline script definition) and the kind's own fields follow. The layer is centred on the world
// origin.
//
// The layer factory builds the plain layer itself and asks each kind's own module for the others:
// the item layer comes from makeItemLayer(), which the item layer's source (world/layer_item.cpp)
// defines. A number outside the table gives no layer; the level then keeps a null entry in that
// slot, which every operation over the layers skips.

#include "script/script.h"

#include <cstdint>
#include <memory>
#include <string>

namespace bramble {

class FileStream;
class Item;
class Level;
class Object;

// The number that precedes each layer in a level file.
enum class LayerKind : std::int32_t {
    Background = 0,
    Tile = 1,
    Collision = 2,
    Item = 3,
    Road = 4,
    Plain = 5, // a named script with no content
    Square = 6,
};

// The cell geometry of a collision layer, which the camera's cell bounds are measured in.
struct CellGrid {
    std::int32_t columns = 0, rows = 0;
    float cellWidth = 0, cellHeight = 0;
};

class Layer : public Script {
public:
    explicit Layer(LayerKind layerKindValue);
    ~Layer() override;

    // The layer's name, its script part, then the kind as a 32-bit integer.
    void save(FileStream& stream) override;

    // Reads the shared part (name, inline script definition), fires "onInit" (with the layer as
    // other script) and "onCreate". Each kind calls this first, then reads its own fields.
    virtual void loadLayer(FileStream& stream);
    // Works out what part of the layer the camera shows; nothing in the base.
    virtual void computeVisibleRange() {}
    // The item list of item layers; nothing in the base.
    virtual void addItem(Item* item);
    virtual void removeItem(Item* item);
    virtual void insertItemBefore(Item* anchor, Item* item);
    virtual void insertItemAfter(Item* anchor, Item* item);
    // The top-most pickable object at the world point, or none (the base has none).
    virtual Object* pickAt(float x, float y);
    // The cell grid of a collision layer; none for every other kind.
    virtual const CellGrid* cellGrid() const { return nullptr; }

    // The level that owns the layer; set before loadLayer runs.
    Level* level = nullptr;
    bool enabled = true;
    bool pickable = true;
    // The LayerKind value, written back when the layer is saved.
    std::int32_t layerKind;
    std::string name;
    float width = 0, height = 0;
    float halfWidth = 0, halfHeight = 0;

    // Sets the size and the half size together. The level gives every layer its own size before
    // loadLayer; kinds with a size of their own set it while loading.
    void setSize(float w, float h);
};

// A new, empty layer of the kind's class, or none for a kind outside the table or not yet built.
std::unique_ptr<Layer> createLayer(std::int32_t kind);

// Defined by the item layer (world/layer_item.cpp): a new, empty item layer.
std::unique_ptr<Layer> makeItemLayer();

} // namespace bramble
