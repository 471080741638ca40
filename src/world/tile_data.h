#pragma once
// The tile record of the main data file: a view kind and that kind's tile view definition, read
// at the record's offset the first time a tile needs it. `useCount` is the instance count: every
// tile made from the record holds one, which the data manager's release pass looks at.
//
// A Tile is one occupied cell of a tile layer: its record and its own runtime view.

#include "content/records.h"

#include <cstdint>
#include <memory>

namespace bramble {

class FileStream;
class TileView;
class TileViewData;

class TileData : public DataBase {
public:
    TileData();
    ~TileData() override;

    // Reads the payload from the main data file unless it is loaded already.
    void load();
    // Reads the payload from a stream positioned at it (load, tools and tests).
    void read(FileStream& stream);
    // Frees the definition; a later load reads it again.
    void unload();

    std::int32_t useCount = 0;
    std::int32_t viewKind = -1;
    // None for a kind that is not known.
    std::unique_ptr<TileViewData> view;
};

class Tile {
public:
    // Takes over one use of the record (what the data manager's lookup gave) and makes the view.
    explicit Tile(TileData& record);
    // Gives the use back.
    ~Tile();
    Tile(const Tile&) = delete;
    Tile& operator=(const Tile&) = delete;

    void update();
    // Centred on (x, y) in a width × height cell.
    void draw(float x, float y, float width, float height);

    TileData* data;
    // None when the record has no view to show.
    std::unique_ptr<TileView> view;
};

} // namespace bramble
