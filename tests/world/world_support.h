#pragma once
// Small worlds for the object and item layer tests: a headless backend, a content manager with two
// resolutions and two object groups, a level, view definitions built in code that log what their
// views do, and helpers that write object records and item layers byte by byte.

#include "../script/script_support.h"
#include "app/console.h"
#include "app/engine.h"
#include "content/data.h"
#include "script/action_factory.h"
#include "support/headless.h"
#include "support/read_file.h"
#include "support/temp_folder.h"
#include "view/object_view.h"
#include "world/layer_item.h"
#include "world/level.h"
#include "world/object.h"
#include "world/object_data.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace bramble::test {

// What the logged views did, in order: "draw A", "highlight A", "update A", "play A Jump".
inline std::vector<std::string>& viewLog() {
    static std::vector<std::string> log;
    return log;
}

class LoggedViewData : public ObjectViewData {
public:
    explicit LoggedViewData(std::string viewName, bool skeletal = false)
        : ObjectViewData(0), skeletal_(skeletal) {
        name = std::move(viewName);
    }
    std::unique_ptr<ObjectView> createView() const override;

private:
    bool skeletal_;
};

class LoggedView : public ObjectView {
public:
    LoggedView(const ObjectViewData& definition, bool skeletal)
        : ObjectView(definition), skeletal_(skeletal) {}
    void update() override { viewLog().push_back("update " + data.name); }
    void draw() override { viewLog().push_back("draw " + data.name); }
    void drawHighlight() override { viewLog().push_back("highlight " + data.name); }
    bool playAnimation(std::string_view animation) override {
        if (!skeletal_) return false;
        viewLog().push_back("play " + data.name + " " + std::string(animation));
        return true;
    }

private:
    bool skeletal_;
};

inline std::unique_ptr<ObjectView> LoggedViewData::createView() const {
    return std::make_unique<LoggedView>(*this, skeletal_);
}

struct Box {
    std::int32_t left = 0, right = 0, up = 0, down = 0;
};

// An object record built in code, loaded, with logged views of these names.
inline std::unique_ptr<ObjectData> makeRecord(std::string name, Box box = {},
                                              std::vector<std::string> views = {}, std::int32_t group = -1) {
    auto record = std::make_unique<ObjectData>();
    record->loaded = true;
    record->name = std::move(name);
    record->boxLeft = box.left;
    record->boxRight = box.right;
    record->boxUp = box.up;
    record->boxDown = box.down;
    record->group = group;
    record->script = std::make_unique<ScriptData>();
    for (auto& viewName : views) record->views.push_back(std::make_unique<LoggedViewData>(viewName));
    return record;
}

// A placed object record's bytes for a game with `resolutions` resolutions: position i is (x + i, y + i).
struct PlacedObject {
    std::int32_t record = 0;
    std::int32_t levelIndex = 0;
    std::int32_t x = 0, y = 0;
    bool ownBox = false;
    Box box;
    std::vector<std::string> onInitLabels; // an override of label actions for this event
    std::string event = "onInit";
};

inline PlacedObject placed(std::int32_t record, std::int32_t levelIndex, std::int32_t x = 0,
                           std::int32_t y = 0) {
    PlacedObject o;
    o.record = record;
    o.levelIndex = levelIndex;
    o.x = x;
    o.y = y;
    return o;
}

inline Bytes& placedObject(Bytes& b, const PlacedObject& o, int resolutions) {
    b.i32(o.record).i32(o.levelIndex);
    for (int r = 0; r < resolutions; ++r) b.i32(o.x + r).i32(o.y + r);
    b.u8(o.ownBox ? 1 : 0);
    if (o.ownBox) b.i32(o.box.left).i32(o.box.right).i32(o.box.up).i32(o.box.down);
    if (o.onInitLabels.empty()) return b.i32(0);
    str(b.i32(1), o.event).i32(0).i32(static_cast<std::int32_t>(o.onInitLabels.size()));
    for (const auto& text : o.onInitLabels) label(b, text);
    return b;
}

// An item layer's payload after its kind: name, an empty script, size, objects.
inline Bytes itemLayer(const std::vector<PlacedObject>& objects, int resolutions, std::int32_t claimed = -1) {
    Bytes b;
    str(b, "items").i32(0).i32(800).i32(600);
    b.i32(claimed >= 0 ? claimed : static_cast<std::int32_t>(objects.size()));
    for (const auto& o : objects) placedObject(b, o, resolutions);
    return b;
}

// A content manager, a level with one item layer, the test action factory and a log file.
class WorldTest : public ScriptTest {
protected:
    WorldTest() {
        console.setLogPath(temp.file("Console.txt"));
        singletons().console = &console;
        content = std::make_unique<Data>(temp.path().string() + "/");
        content->resolutions.resize(2);
        content->currentResolution = 1;
        content->groupNames = {"walls", "heroes"};
        singletons().data = content.get();
        device().create({});
        level = std::make_unique<Level>();
        level->objectTable.resize(8);
        auto owned = std::make_unique<LayerItem>();
        layer = owned.get();
        layer->level = level.get();
        level->layers.push_back(std::move(owned));
        viewLog().clear();
    }
    ~WorldTest() override {
        level.reset();
        singletons().currentLevel = nullptr;
        singletons().currentLevelScript = nullptr;
        singletons().currentCamera = nullptr;
        singletons().data = nullptr;
        content.reset();
        singletons().console = nullptr;
    }

    sys::GraphicsDevice& device() { return backend->graphics(); }

    // Adds a record to the content's object table and returns its index.
    std::int32_t addRecord(std::unique_ptr<ObjectData> record) {
        content->objects.push_back(std::move(record));
        return static_cast<std::int32_t>(content->objects.size() - 1);
    }

    // Creates an object the way the create action does: record, layer, position, initialisation.
    Object& spawn(std::int32_t record, float px, float py, LayerItem* into = nullptr) {
        LayerItem& target = into ? *into : *layer;
        auto object = std::make_unique<Object>();
        object->layer = &target;
        object->setData(content->object(record));
        object->index = --level->nextCreatedIndex;
        level->createdObjects.push_back(object.get());
        Object& placed = *object;
        target.addItem(object.release());
        placed.setX(px);
        placed.setY(py);
        placed.initObject();
        return placed;
    }

    std::string logged() const { return readFileText(console.logPath()); }

    HeadlessScope backend = installHeadless();
    TempFolder temp;
    Console console;
    ScopedActionFactory factory{testFactory()};
    std::unique_ptr<Data> content;
    std::unique_ptr<Level> level;
    LayerItem* layer = nullptr;
    StreamFiles files;
};

} // namespace bramble::test
