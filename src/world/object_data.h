#pragma once
// The object record of the main data file: one per object type. It is read at its offset the first
// time an object of the type is made and released by the data manager once no object uses it.
// `useCount` is the instance count: every object made from the record holds one.

#include "content/records.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace bramble {

class FileStream;
class ObjectViewData;
class ScriptData;

struct SetPoint {
    std::int32_t x = 0, y = 0;
};

class ObjectData : public DataBase {
public:
    ObjectData();
    ~ObjectData() override;

    // Reads the payload from the main data file unless it is loaded already.
    void load();
    // Reads the payload from a stream positioned at it (load, tools and tests).
    void read(FileStream& stream);
    // Frees the payload; the offset stays, so a later load reads it again.
    void unload();

    // The view definition of that exact name, or none.
    const ObjectViewData* findView(const std::string& viewName) const;

    std::int32_t useCount = 0;
    std::int32_t boxLeft = 0, boxRight = 0, boxUp = 0, boxDown = 0;
    std::int32_t zOffset = 0;
    std::string name;
    std::int32_t group = -1;         // index into the data manager's group names, -1 for none
    std::vector<SetPoint> setPoints; // of the current resolution
    std::vector<std::int32_t> collisionGroups;
    // View 0 is the default; the others are chosen by name.
    std::vector<std::unique_ptr<ObjectViewData>> views;
    // Copied into every instance. Empty, never none, once read.
    std::unique_ptr<ScriptData> script;
};

} // namespace bramble
