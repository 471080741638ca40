#pragma once
// The collision record of the main data file: what one kind of collision cell is. Its image and
// frame draw the cell while the layer is shown for debugging; its shape is a full block or one of
// six slopes; its kind makes it solid, a one-way platform or a keyed zone that never blocks.
// `useCount` is the instance count: every cell made from the record holds one.
//
// A Collision is one occupied cell of a collision layer: its record and the tag the level file
// gives it (copied to an object's groundTag when the object lands on the cell).

#include "content/records.h"
#include "view/tile_view.h"

#include <cstdint>

namespace bramble {

class FileStream;

// Cell kinds: any value other than these two is solid.
inline constexpr std::int32_t kCellOneWay = 2;
inline constexpr std::int32_t kCellZone = 3;

class CollisionData : public DataBase {
public:
    // Reads the payload from the main data file unless it is loaded already.
    void load();
    // Reads the payload from a stream positioned at it (load, tools and tests).
    void read(FileStream& stream);
    void unload();

    bool isSlope() const { return shape != 0; }
    bool isZone() const { return cellKind == kCellZone; }
    bool isOneWay() const { return cellKind == kCellOneWay; }

    std::int32_t useCount = 0;
    HeldImage image;
    std::int32_t frame = 0;
    // 0 full block; 1-6 slopes.
    std::int32_t shape = 0;
    std::int32_t cellKind = 0;
    std::int32_t zoneKey = 0;
};

class Collision {
public:
    // Takes over one use of the record (what the data manager's lookup gave).
    Collision(CollisionData& record, std::int32_t cellTag) : data(&record), tag(cellTag) {}
    ~Collision() { --data->useCount; }
    Collision(const Collision&) = delete;
    Collision& operator=(const Collision&) = delete;

    CollisionData* data;
    std::int32_t tag;
};

} // namespace bramble
