/*
 * Reads and frees the object record's payload. load opens the main data file at the record's
 * offset and hands the stream to read. read fills, in stream order, the box, depth offset, name,
 * group, set points of the current resolution, collision groups, view definitions and script.
 * Counts are bounded by the bytes left. An unknown view kind ends the read early with an empty
 * script, so the script is never none once read. unload drops the payload, and a later load reads
 * it again from the kept offset.
 */
#include "world/object_data.h"

#include "app/console.h"
#include "app/engine.h"
#include "content/data.h"
#include "content/file_stream.h"
#include "script/script_data.h"
#include "view/object_view.h"

#include <algorithm>

namespace bramble {

namespace {

// Bounds a count read from the stream by the bytes left, each entry taking at least `entryBytes`.
std::int32_t boundedCount(FileStream& stream, std::int32_t entryBytes) {
    // A claimed count of 1000 with 80 bytes left and 8-byte entries gives 10. Zero or negative
    // gives 0.
    const std::int32_t claimed = stream.readInt32();
    if (claimed <= 0) return 0;
    return std::min(claimed, stream.bytesLeft() / entryBytes);
}

} // namespace

ObjectData::ObjectData() = default;
ObjectData::~ObjectData() = default;

void ObjectData::load() {
    if (loaded) return;
    // Marked loaded before the open, so a record whose stream cannot be opened is not tried again
    // and holds an empty script instead.
    loaded = true;
    std::unique_ptr<FileStream> stream = singletons().data ? data().openAt(offset) : nullptr;
    if (!stream) {
        script = std::make_unique<ScriptData>();
        return;
    }
    read(*stream);
}

void ObjectData::read(FileStream& stream) {
    loaded = true;
    boxLeft = stream.readInt32();
    boxRight = stream.readInt32();
    boxUp = stream.readInt32();
    boxDown = stream.readInt32();
    zOffset = stream.readInt32();
    name = stream.readString();
    group = stream.readInt32();

    const std::int32_t resolutions = resolutionBlocks();
    const std::int32_t current = currentResolutionBlock();
    setPoints.clear();
    const std::int32_t points = boundedCount(stream, 8 * resolutions);
    for (std::int32_t i = 0; i < points; ++i) {
        SetPoint point;
        // Every resolution's pair is read to keep the stream in step, and only the current one is
        // kept. If no block matches, the point stays (0, 0).
        for (std::int32_t r = 0; r < resolutions; ++r) {
            const std::int32_t px = stream.readInt32();
            const std::int32_t py = stream.readInt32();
            if (r == current) point = {px, py};
        }
        setPoints.push_back(point);
    }

    collisionGroups.clear();
    const std::int32_t groups = boundedCount(stream, 4);
    for (std::int32_t i = 0; i < groups; ++i) collisionGroups.push_back(stream.readInt32());

    views.clear();
    // Reset before the views, so the early return below leaves no script from an earlier read.
    script.reset();
    const std::int32_t viewCount = boundedCount(stream, 4);
    for (std::int32_t i = 0; i < viewCount; ++i) {
        const std::int32_t kind = stream.readInt32();
        std::unique_ptr<ObjectViewData> view = createObjectViewData(kind);
        if (!view) {
            // The definition's length depends on its kind, so nothing after it can be found.
            log("Object %s: view %d has unknown kind %d; the rest of the record is skipped", name.c_str(), i,
                kind);
            script = std::make_unique<ScriptData>();
            return;
        }
        view->load(stream);
        views.push_back(std::move(view));
    }
    script = std::make_unique<ScriptData>(stream);
    if (stream.truncated()) log("Object %s: the record is truncated", name.c_str());
}

void ObjectData::unload() {
    loaded = false;
    setPoints.clear();
    collisionGroups.clear();
    views.clear();
    script.reset();
}

const ObjectViewData* ObjectData::findView(const std::string& viewName) const {
    for (const auto& view : views)
        if (view->name == viewName) return view.get();
    return nullptr;
}

} // namespace bramble
