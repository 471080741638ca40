#pragma once
// The level: the playfield. A script of kind 2 that owns its layers (in file order; index 0 draws
// first), one camera, an optional GUI of its own, and the lists through which objects are found:
// the table of objects placed in the file (slot i holds the object whose level index is i), the
// objects created at run time (level indexes -2, -3, ...) and one list per object group of the
// data manager. It does not own the objects: their item layers do, and fill these lists as objects
// are initialised, created and removed.
//
// Construct it empty (it becomes the current level), load it by name, then update and draw it once
// per frame; destroying it fires "onEnd". While a level is current it is singletons().currentLevel
// and .currentLevelScript, and the script core finds objects through its findObject.

#include "script/actions_game.h"
#include "script/script.h"
#include "world/group_index.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace bramble {

class Camera;
class FileStream;
class Gui;
class Layer;
class LayerCollision;
class LayerRoad;
class LayerSquare;
class Item;
class Object;
class Particle;

class Level : public Script, public LevelControl {
public:
    Level();
    // Destroys the layers, the lists, the camera and the GUI, then fires "onEnd" (with the level
    // as other script).
    ~Level() override;

    // Reads the level of that name (both content layouts) and fires "onCreate" at the end. A name
    // that cannot be opened leaves the level empty, with a camera, and logs it.
    void load(const std::string& name) override;
    // Reads a level from a stream (what load does once it has the stream).
    void loadFrom(FileStream& stream);
    void update() override;
    // Draws the layers through the camera's transform, then the GUI.
    void render() override;
    // The script part, the layer count, then each layer.
    void save(FileStream& stream) override;

    // --- Objects and layers ----------------------------------------------------------------------
    // The object-reference rule of the world actions: the text is resolved, then decided by its
    // first character: "n" none, "o" other, "t" self; anything else is a level index.
    Object* resolveObject(std::string_view text, Script* self, Script* other) const;
    // The placed object of that index (0 <= index < objectCount), else the created object with that
    // level index; none for anything else.
    Object* findObject(std::int32_t levelIndex) const;
    // As resolveObject and findObject, also finding the looping particle effects given an index.
    Item* resolveItem(std::string_view text, Script* self, Script* other) const;
    Item* findItem(std::int32_t levelIndex) const;
    bool objectExists(std::int32_t levelIndex) const { return findObject(levelIndex) != nullptr; }
    // The first layer with exactly this name.
    Layer* findLayer(std::string_view name) const;
    // Asks every layer from the last to the first; the first object found becomes pickedObject.
    void pickAt(float x, float y);
    // Makes the level current (level, level script, object lookup) without updating it.
    void makeCurrent() override;
    // Takes an object that is going away out of every list and pointer of the level (table slot,
    // created list, group lists, picked and pressed object, camera target). Item layers call it
    // when they remove or destroy an object.
    void forgetObject(const Object* object);
    // Whether `level` is a level that has not gone yet.
    static bool exists(const Level* level);
    // Appends the object to the group's list (a group outside the lists is ignored).
    void addToGroup(std::int32_t group, Object& object);
    // Takes the object's first entry out of the group's list.
    void removeFromGroup(std::int32_t group, const Object& object);
    // Takes an effect that is going away out of the created effects.
    void forgetEffect(const Particle* effect);

    // --- Camera operations bounded by the level and its zoom limits ------------------------------
    void pan(float dx, float dy);
    void zoomBy(float delta);
    void snapToPixel();
    void clampToLevel();

    // --- LevelControl ----------------------------------------------------------------------------
    void setInputEnabled(bool flag) override { inputEnabled = flag; }
    void setLayersForward(bool flag) override { layersForward = flag; }
    void setPaused(bool flag) override { paused = flag; }
    void setSuspended(bool flag) override { suspended = flag; }
    void setGuiName(const std::string& name) override { guiName = name; }
    void setPanZoomEnabled(std::int32_t mode) override { panZoomEnabled = mode; }
    void resetCameraZoom() override;

    bool paused = false;
    bool suspended = false;
    std::int32_t width = 0, height = 0;
    float halfWidth = 0, halfHeight = 0;
    // The largest step the movement integrators take at once; a collision layer lowers it.
    float maxStep = 49.0f;
    bool layersForward = true;
    bool overlayPass = false;
    std::unique_ptr<Camera> camera;
    std::string guiName;
    std::unique_ptr<Gui> gui;
    // Null entries stand for layer kinds the engine does not build.
    std::vector<std::unique_ptr<Layer>> layers;
    LayerCollision* collisionLayer = nullptr;
    LayerRoad* roadLayer = nullptr;
    LayerSquare* squareLayer = nullptr;
    // Not owned.
    std::vector<Object*> objectTable;
    std::int32_t nextCreatedIndex = -1;
    std::vector<Object*> createdObjects;
    // Looping particle effects given an index (they count down with the created objects). Not owned:
    // each takes itself out as it goes.
    std::vector<Particle*> createdEffects;
    // Read freely; change only through addToGroup, removeFromGroup and forgetObject, which keep
    // groupIndex in step.
    std::vector<std::vector<Object*>> groupLists;
    GroupIndex groupIndex;

    // --- The pointer controller's state ------------------------------------------------------------
    bool inputEnabled = false;
    // The input event the pointer controller watches: its position in input().events(), or -1.
    std::int32_t inputBinding = -1;
    Object* pickedObject = nullptr;
    Object* pressedObject = nullptr;
    std::int32_t panZoomEnabled = 0;
    float minZoom = 1, maxZoom = 2;

    std::int32_t objectCount() const { return static_cast<std::int32_t>(objectTable.size()); }
    std::int32_t layerCount() const { return static_cast<std::int32_t>(layers.size()); }
};

// The level-index lookup the script core uses: the current level's findObject.
Script* findObjectInCurrentLevel(std::int32_t levelIndex);

// The object a world action's reference text names in the current level, or none (also without a
// current level).
Object* resolveCurrentObject(std::string_view text, Script& self, Script* other);
// The same with `resolveItem`: objects and the looping effects that were given an index.
Item* resolveCurrentItem(std::string_view text, Script& self, Script* other);

} // namespace bramble
