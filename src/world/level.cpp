/*
 * Runs one level: it reads the level file into a camera, script data and layers, steps and draws
 * the layers each frame, and resolves script references to objects and effects by level index.
 * Construction and loading make the level current, and the installed hooks let the script core and
 * GUI reach it and its camera through the shared singletons. A liveness check follows each point
 * where script events may run, because a handler can destroy the level. Objects report their
 * removal through forgetObject and removeFromGroup.
 */
#include "world/level.h"

#include "app/console.h"
#include "app/engine.h"
#include "content/data.h"
#include "content/file_stream.h"
#include "content/text.h"
#include "gui/gui.h"
#include "platform/actions_input.h"
#include "platform/input.h"
#include "script/actions_flow.h"
#include "script/registers.h"
#include "script/resolve.h"
#include "script/script_data.h"
#include "view/particle.h"
#include "world/camera.h"
#include "world/layer.h"
#include "world/object.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace bramble {

namespace {

// The world's side of the script core's and the GUI's hooks. Every level installs them again, so
// they are in place whatever else was installed since.
void installWorldHooks() {
    setObjectFinder(&findObjectInCurrentLevel);
    // The pending shift goes to the current camera's x (axis 0) or y; with no camera the value is
    // dropped.
    setCameraShiftWriter([](int axis, float pending) {
        Camera* camera = singletons().currentCamera;
        if (!camera) return;
        (axis == 0 ? camera->pendingX : camera->pendingY) = pending;
    });
    setPickedObjectForgetter([] {
        if (Level* level = singletons().currentLevel) level->pickedObject = nullptr;
    });
    // Scripts see the pointer in world units while a camera is current.
    setPointerMapping([](int axis, float p) {
        // A pointer value of 100 with zoom 2 and camera x 50 maps to 100 / 2 + 50 = 100 in world
        // units. Without a camera the value passes through unchanged.
        if (const Camera* c = singletons().currentCamera)
            return axis == 0 ? p / c->zoomX + c->x : p / c->zoomY + c->y;
        return p;
    });
    GuiHooks hooks = guiHooks();
    hooks.levelGui = [](Script& script) -> Gui* {
        // Only level scripts have a level GUI; every other script kind gets null.
        auto* level = script.kind == ScriptKind::Level ? dynamic_cast<Level*>(&script) : nullptr;
        return level ? level->gui.get() : nullptr;
    };
    setGuiHooks(hooks);
}

Object* asObject(Script* script) {
    // The kind is tested first, so non-item scripts return null without a dynamic_cast.
    return script && script->kind == ScriptKind::Item ? dynamic_cast<Object*>(script) : nullptr;
}

// Counts read from a level file are never trusted beyond the bytes that could hold them.
std::int32_t boundedCount(std::int32_t claimed, std::int32_t bytesLeft, std::int32_t minRecord) {
    // Non-positive claims give 0; otherwise the count is capped at one record per minRecord bytes.
    // A claim of 1000 with 40 bytes left and 4-byte records gives 10. A negative bytesLeft counts
    // as 0.
    if (claimed <= 0) return 0;
    return std::min(claimed, std::max(bytesLeft, 0) / minRecord);
}

// Every level that exists: objects in other levels' groups ask it on their way out. Never
// destroyed, so that a level going at exit finds it still there.
std::unordered_set<const Level*>& existingLevels() {
    static auto* levels = new std::unordered_set<const Level*>;
    return *levels;
}

template <class T>
void eraseAll(std::vector<T*>& list, const T* item) {
    // Erase-remove drops every copy of the pointer, not only the first.
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

} // namespace

Script* findObjectInCurrentLevel(std::int32_t levelIndex) {
    const Level* level = singletons().currentLevel;
    return level ? level->findObject(levelIndex) : nullptr;
}

Level::Level() : Script(ScriptKind::Level) {
    existingLevels().insert(this);
    installWorldHooks();
    // One list per group name in the loaded data. Without data there are no lists, and addToGroup
    // ignores every group.
    if (singletons().data) groupLists.resize(data().groupNames.size());
    makeCurrent();
}

Level::~Level() {
    existingLevels().erase(this);
    // The layers own the objects, which take themselves out of the level's lists as they go: the
    // lists are emptied first, so that each finds nothing to search instead of every object
    // searching lists as long as the level (quadratic in the object count). Nothing reads them
    // while the objects go.
    collisionLayer = nullptr;
    roadLayer = nullptr;
    squareLayer = nullptr;
    groupLists.clear();
    groupIndex.clear();
    objectTable.clear();
    createdObjects.clear();
    createdEffects.clear();
    pickedObject = nullptr;
    pressedObject = nullptr;
    layers.clear();
    Singletons& s = singletons();
    // The shared camera pointer is cleared before the camera is freed, so it is never left
    // pointing at a freed camera.
    if (s.currentCamera == camera.get()) s.currentCamera = nullptr;
    camera.reset();
    gui.reset();
    guiName.clear();
    // onEnd runs after the layers, camera and GUI are gone, so its handlers find no objects. The
    // current-level pointers are cleared only after it returns.
    fireEvent("onEnd", this);
    if (s.currentLevel == this) s.currentLevel = nullptr;
    if (s.currentLevelScript == this) s.currentLevelScript = nullptr;
}

void Level::makeCurrent() {
    Singletons& s = singletons();
    s.currentLevel = this;
    s.currentLevelScript = this;
}

// --- Loading ---------------------------------------------------------------------------------------

void Level::load(const std::string& name) {
    makeCurrent();
    std::unique_ptr<FileStream> stream = singletons().data ? data().openLevel(name) : nullptr;
    if (!stream || !stream->isOpen()) {
        log("Can't open level %s", name.c_str());
        // A level that fails to open still gets a current camera, so code using the camera finds
        // one.
        camera = std::make_unique<Camera>();
        singletons().currentCamera = camera.get();
        return;
    }
    loadFrom(*stream);
}

void Level::loadFrom(FileStream& stream) {
    makeCurrent();
    const ScriptRef alive(this);
    width = stream.readInt32();
    height = stream.readInt32();
    halfWidth = static_cast<float>(width) * 0.5f;
    halfHeight = static_cast<float>(height) * 0.5f;

    camera = std::make_unique<Camera>();
    singletons().currentCamera = camera.get();
    camera->setBounds(static_cast<std::int32_t>(-halfWidth), static_cast<std::int32_t>(halfWidth),
                      static_cast<std::int32_t>(-halfHeight), static_cast<std::int32_t>(halfHeight));

    const std::string scriptName = stream.readShortString();
    std::unique_ptr<FileStream> shared = singletons().data ? data().openScript(scriptName) : nullptr;
    scriptData =
        shared && shared->isOpen() ? std::make_unique<ScriptData>(*shared) : std::make_unique<ScriptData>();
    // The level file's script data is merged over the shared script's data, and onInit runs before
    // any layer is read.
    scriptData->merge(stream);
    fireEvent("onInit", this);
    if (!alive) return;

    // Every placed object takes some bytes of its item layer later in the file.
    const std::int32_t claimedObjects = stream.readInt32();
    // Capped by the bytes left, at one byte per object and four per layer (its kind), so a corrupt
    // count cannot build a huge table.
    const std::int32_t objects = boundedCount(claimedObjects, stream.bytesLeft(), 1);
    objectTable.assign(static_cast<std::size_t>(objects), nullptr);

    const std::int32_t claimedLayers = stream.readInt32();
    const std::int32_t count = boundedCount(claimedLayers, stream.bytesLeft(), 4);
    for (std::int32_t i = 0; i < count && !stream.truncated(); ++i) {
        const std::int32_t layerKind = stream.readInt32();
        std::unique_ptr<Layer> layer = createLayer(layerKind);
        Layer* raw = layer.get();
        // The entry is stored even when createLayer returns null. Update, render, pickAt and save
        // all skip null entries.
        layers.push_back(std::move(layer));
        if (!raw) {
            // A layer this engine cannot read leaves the rest of the file unreadable too.
            log("Level layer %d has kind %d, which is not built: the level's remaining layers are skipped", i,
                layerKind);
            break;
        }
        raw->level = this;
        // Every layer starts at the level's size; its loadLayer may change that, as the tile
        // layer's does.
        raw->setSize(static_cast<float>(width), static_cast<float>(height));
        raw->loadLayer(stream);
        if (!alive) return;
    }
    if (stream.truncated()) log("Level file is truncated");

    // The GUI is built only when a name is set, and only after every layer has loaded.
    if (!guiName.empty()) {
        gui = std::make_unique<Gui>();
        gui->load(guiName);
        if (!alive) return;
    }

    minZoom = 1.0f;
    maxZoom = 2.0f;
    if (width > 0 && height > 0) {
        // A level smaller than the window may zoom out until it fills the window on one axis.
        const float a = camera->viewWidth / static_cast<float>(width);
        if (a < 1.0f) {
            const float b = camera->viewHeight / static_cast<float>(height);
            if (b < 1.0f) minZoom = std::max(a, b);
        }
    }
    fireEvent("onCreate", nullptr);
}

// --- Per frame -------------------------------------------------------------------------------------

void Level::update() {
    makeCurrent();
    const ScriptRef alive(this);
    if (gui) {
        gui->update();
        if (!alive) return;
    }
    // The GUI still updates while paused or suspended; actions, camera and layers do not.
    if (paused || suspended) return;
    runRunningActions();
    if (!alive) return;
    if (camera) camera->update();
    const std::size_t n = layers.size();
    // n is the size before the loop, so layers added by handlers wait for the next frame, and the
    // size check guards against layers removed during the loop. layersForward chooses
    // first-to-last or last-to-first order.
    for (std::size_t k = 0; k < n && k < layers.size(); ++k) {
        Layer* layer = layers[layersForward ? k : layers.size() - 1 - k].get();
        if (layer && layer->enabled) layer->update();
        if (!alive) return;
    }
    runUpdateActions();
}

void Level::render() {
    if (camera) camera->applyTransform();
    for (std::size_t k = 0; k < layers.size(); ++k)
        if (Layer* layer = layers[k].get(); layer && layer->enabled) layer->render();
    if (gui) gui->render();
}

void Level::save(FileStream& stream) {
    Script::save(stream);
    // Null entries have nothing to write.
    std::int32_t count = 0;
    for (const auto& layer : layers) count += layer ? 1 : 0;
    stream.writeInt32(count);
    for (const auto& layer : layers)
        if (layer) layer->save(stream);
}

// --- Objects and layers ----------------------------------------------------------------------------

Object* Level::resolveObject(std::string_view text, Script* self, Script* other) const {
    const std::string value(resolveValue(text, self, other));
    // Dispatches on the first character of the resolved text: 'n' gives none, 'o' the other
    // script, 't' this script, and anything else is read as a level index.
    switch (value.empty() ? '\0' : value[0]) {
    case 'n':
        return nullptr;
    case 'o':
        return asObject(other);
    case 't':
        return asObject(self);
    default:
        return findObject(textToInt(value));
    }
}

Object* Level::findObject(std::int32_t levelIndex) const {
    // Placed objects are found directly by index; entries cleared by forgetObject read as null.
    if (levelIndex >= 0 && levelIndex < objectCount())
        return objectTable[static_cast<std::size_t>(levelIndex)];
    // Created objects count down from -2; -1 is nobody's.
    if (levelIndex == -1) return nullptr;
    // Created objects are found by a linear search.
    for (Object* object : createdObjects)
        if (object && object->index == levelIndex) return object;
    return nullptr;
}

Object* resolveCurrentObject(std::string_view text, Script& self, Script* other) {
    Level* level = singletons().currentLevel;
    return level ? level->resolveObject(text, &self, other) : nullptr;
}

Item* resolveCurrentItem(std::string_view text, Script& self, Script* other) {
    Level* level = singletons().currentLevel;
    return level ? level->resolveItem(text, &self, other) : nullptr;
}

Item* Level::resolveItem(std::string_view text, Script* self, Script* other) const {
    const std::string value(resolveValue(text, self, other));
    auto asItem = [](Script* script) {
        return script && script->kind == ScriptKind::Item ? static_cast<Item*>(script) : nullptr;
    };
    switch (value.empty() ? '\0' : value[0]) {
    case 'n':
        return nullptr;
    case 'o':
        return asItem(other);
    case 't':
        return asItem(self);
    default:
        return findItem(textToInt(value));
    }
}

Item* Level::findItem(std::int32_t levelIndex) const {
    if (Object* object = findObject(levelIndex)) return object;
    // Only indices below -1 can name an effect, so other misses return null at once.
    if (levelIndex >= -1) return nullptr;
    for (Particle* effect : createdEffects)
        if (effect && effect->index == levelIndex) return effect;
    return nullptr;
}

void Level::forgetEffect(const Particle* effect) {
    eraseAll(createdEffects, effect);
}

Layer* Level::findLayer(std::string_view name) const {
    for (const auto& layer : layers)
        if (layer && layer->name == name) return layer.get();
    return nullptr;
}

void Level::pickAt(float x, float y) {
    // Walks from the last layer down to the first.
    for (std::size_t k = layers.size(); k-- > 0;) {
        Layer* layer = layers[k].get();
        if (!layer || !layer->enabled || !layer->pickable) continue;
        Object* hit = layer->pickAt(x, y);
        // The top-most layer's hit stands, unless a lower object's GUI takes the pointer.
        if (hit && (!pickedObject || hit->pickedThroughGui())) pickedObject = hit;
    }
}

void Level::forgetObject(const Object* object) {
    if (!object) return;
    // Table entries become null instead of being erased, so other objects' level indices keep
    // their meaning.
    std::replace(objectTable.begin(), objectTable.end(), const_cast<Object*>(object),
                 static_cast<Object*>(nullptr));
    eraseAll(createdObjects, object);
    for (auto& group : groupLists) eraseAll(group, object);
    groupIndex.forget(*object);
    if (pickedObject == object) pickedObject = nullptr;
    if (pressedObject == object) pressedObject = nullptr;
    // The camera stops following a forgotten target.
    if (camera && camera->target == object) camera->setTarget(nullptr);
}

bool Level::exists(const Level* level) {
    return existingLevels().count(level) != 0;
}

void Level::addToGroup(std::int32_t group, Object& object) {
    if (group < 0 || static_cast<std::size_t>(group) >= groupLists.size()) return;
    groupLists[static_cast<std::size_t>(group)].push_back(&object);
    groupIndex.add(group, object);
    auto& others = object.otherGroupLevels;
    // An object from another level's layer records this level once, so the object can find this
    // level when it goes.
    if (!(object.layer && object.layer->level == this) &&
        std::find(others.begin(), others.end(), this) == others.end())
        others.push_back(this);
}

void Level::removeFromGroup(std::int32_t group, const Object& object) {
    if (group < 0 || static_cast<std::size_t>(group) >= groupLists.size()) return;
    auto& list = groupLists[static_cast<std::size_t>(group)];
    // Only the first occurrence is removed, undoing one addToGroup call. groupIndex changes only
    // when the list held the object.
    if (const auto it = std::find(list.begin(), list.end(), &object); it != list.end()) {
        list.erase(it);
        groupIndex.removeFirst(group, object);
    }
}

// --- Camera operations -----------------------------------------------------------------------------

void Level::clampToLevel() {
    if (!camera) return;
    Camera& c = *camera;
    // A level narrower than the window at this zoom is centred rather than pinned to one side.
    const auto clampAxis = [](float& pos, float levelHalf, float zoom, float windowHalf) {
        // With a level half of 500, zoom 1 and a window half of 400, the limit is 100, so a
        // position of 150 becomes 100. A level half of 300 gives -100, and the position is centred
        // at 0.
        const float limit = (levelHalf * zoom - windowHalf) / zoom;
        if (limit < 0)
            pos = 0;
        else if (pos < -limit)
            pos = -limit;
        else if (pos > limit)
            pos = limit;
    };
    clampAxis(c.x, halfWidth, c.zoomX, c.halfViewWidth);
    clampAxis(c.y, halfHeight, c.zoomY, c.halfViewHeight);
    c.updateRect();
}

void Level::pan(float dx, float dy) {
    if (!camera) return;
    // Screen deltas are divided by zoom to get world units: a move of 40 at zoom 2 shifts the
    // camera by 20.
    camera->x -= dx / camera->zoomX;
    camera->y -= dy / camera->zoomY;
    clampToLevel();
}

void Level::zoomBy(float delta) {
    if (!camera) return;
    // The upper bound is raised to minZoom when maxZoom is lower, since std::clamp needs the upper
    // bound not below the lower. Both axes share the result.
    camera->zoomX = std::clamp(camera->zoomX + delta, minZoom, std::max(minZoom, maxZoom));
    camera->zoomY = camera->zoomX;
    clampToLevel();
}

void Level::snapToPixel() {
    if (!camera) return;
    const auto snap = [](float& pos, float zoom) {
        // Position 10.3 at zoom 2 has f = 0.3 and moves to 10.15. Position 10.7 has f = 0.7, takes
        // f - 1 = -0.3 and moves to 10.85.
        const float f = pos - std::floor(pos);
        pos -= (f <= 0.5f ? f : f - 1.0f) / zoom;
    };
    snap(camera->x, camera->zoomX);
    snap(camera->y, camera->zoomY);
    clampToLevel();
}

// The camera shown now, which need not be this level's own (a level running behind another).
void Level::resetCameraZoom() {
    Camera* current = singletons().currentCamera;
    if (!current) return;
    current->zoomX = minZoom;
    current->zoomY = minZoom;
}

} // namespace bramble
