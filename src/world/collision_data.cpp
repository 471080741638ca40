/*
 * Loads a collision record's payload once from the main data file at its offset, reading the image
 * and then four integers in stream order; unload releases the image so a later load reads again.
 */
#include "world/collision_data.h"

#include "app/engine.h"
#include "content/data.h"
#include "content/file_stream.h"

namespace bramble {

void CollisionData::load() {
    if (loaded) return;
    // Set before opening, so a missing data file or failed open is not retried until unload.
    loaded = true;
    std::unique_ptr<FileStream> stream = singletons().data ? data().openAt(offset) : nullptr;
    if (stream) read(*stream);
}

void CollisionData::read(FileStream& stream) {
    loaded = true;
    image.take(stream.readInt32());
    frame = stream.readInt32();
    shape = stream.readInt32();
    cellKind = stream.readInt32();
    zoneKey = stream.readInt32();
}

void CollisionData::unload() {
    image.release();
    loaded = false;
}

} // namespace bramble
