/*
 * Loads a tile record's view definition from the main data file, and gives each Tile a runtime
 * view made from it. A Tile gives back its use of the record when destroyed, so the record must
 * outlive every tile made from it.
 */
#include "world/tile_data.h"

#include "app/console.h"
#include "app/engine.h"
#include "content/data.h"
#include "content/file_stream.h"
#include "view/tile_view.h"

namespace bramble {

TileData::TileData() = default;
TileData::~TileData() = default;

void TileData::load() {
    if (loaded) return;
    loaded = true;
    std::unique_ptr<FileStream> stream = singletons().data ? data().openAt(offset) : nullptr;
    // Without a data manager or a stream, the view is left as it was.
    if (stream) read(*stream);
}

void TileData::read(FileStream& stream) {
    loaded = true;
    viewKind = stream.readInt32();
    view = createTileViewData(viewKind);
    if (!view) {
        log("Tile view kind %d is not known; the tile shows nothing", viewKind);
        return;
    }
    view->load(stream);
}

void TileData::unload() {
    view.reset();
    loaded = false;
}

Tile::Tile(TileData& record) : data(&record), view(record.view ? record.view->createView() : nullptr) {}

Tile::~Tile() {
    --data->useCount;
}

void Tile::update() {
    if (view) view->update();
}

void Tile::draw(float x, float y, float width, float height) {
    if (view) view->draw(x, y, width, height);
}

} // namespace bramble
