/*
 * Implements the three tile view kinds declared alongside: each definition reads its data from a
 * FileStream once, and createView builds a runtime view that keeps a reference to that definition,
 * so the definition must outlive every view made from it. HeldImage ties a definition to one
 * data-manager image and gives its use back on release, retake or destruction. All drawing goes
 * through drawCell, which skips a missing image and tints with the game's tile colour.
 */
#include "view/tile_view.h"

#include "app/console.h"
#include "app/engine.h"
#include "app/game.h"
#include "content/data.h"
#include "content/file_stream.h"
#include "platform/image.h"

#include <algorithm>

namespace bramble {

namespace {

Colour tileColour() {
    // With no game singleton registered, tiles draw in a default-constructed Colour instead of
    // reading game().
    return singletons().game ? game().tileColour : Colour{};
}

void drawCell(Image* image, std::int32_t frame, float x, float y, float width, float height) {
    if (image) image->drawFrame(frame, x, y, width, height, tileColour(), kFlipNone);
}

} // namespace

HeldImage::~HeldImage() {
    if (image_) --image_->useCount;
}

void HeldImage::release() {
    if (image_) --image_->useCount;
    image_ = nullptr;
}

void HeldImage::take(std::int32_t index) {
    // The previous image's use is given back first, so retaking on one holder never leaves an old
    // count raised; with no data singleton the holder ends up empty.
    if (image_) --image_->useCount;
    image_ = singletons().data ? data().image(index) : nullptr;
}

// --- Static ------------------------------------------------------------------------------------------

std::unique_ptr<TileView> TileViewStaticData::createView() const {
    return std::make_unique<TileViewStatic>(*this);
}

void TileViewStaticData::load(FileStream& stream) {
    image.take(stream.readInt32());
    frame = stream.readInt32();
}

void TileViewStatic::draw(float x, float y, float width, float height) {
    drawCell(data.image.get(), data.frame, x, y, width, height);
}

// --- Animated ----------------------------------------------------------------------------------------

std::unique_ptr<TileView> TileViewAnimatedData::createView() const {
    // A timing without frames yields no view at all, so callers must handle a null result; load
    // has already logged the case.
    if (timing.count() < 1) return nullptr;
    return std::make_unique<TileViewAnimated>(*this);
}

void TileViewAnimatedData::load(FileStream& stream) {
    image.take(stream.readInt32());
    timing.read(stream);
    if (timing.count() < 1) log("Animated tile view has no frames; it is not drawn");
}

TileViewAnimated::TileViewAnimated(const TileViewAnimatedData& definition) : data(definition) {
    clock.start(data.timing);
}

void TileViewAnimated::update() {
    clock.advance(data.timing);
}

void TileViewAnimated::draw(float x, float y, float width, float height) {
    drawCell(data.image.get(), clock.imageFrame(data.timing), x, y, width, height);
}

bool TileViewAnimated::isAtEnd() const {
    return clock.atEnd(data.timing);
}

// --- Layers ------------------------------------------------------------------------------------------

std::unique_ptr<TileView> TileViewLayersData::createView() const {
    return std::make_unique<TileViewLayers>(*this);
}

void TileViewLayersData::load(FileStream& stream) {
    // Name, image and frame: at least nine bytes each.
    const std::int32_t claimed = stream.readInt32();
    // The count is clamped to what the remaining bytes could hold: a claim of 1000 with 90 bytes
    // left reads 10 layers, and a negative claim reads none.
    const std::int32_t n = std::max(0, std::min(claimed, stream.bytesLeft() / 9));
    layers.clear();
    layers.reserve(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) {
        TileImageLayer& layer = layers.emplace_back();
        layer.name = stream.readString();
        layer.image.take(stream.readInt32());
        layer.frame = stream.readInt32();
    }
}

void TileViewLayers::draw(float x, float y, float width, float height) {
    // An empty layer list leaves index 0 out of range, so nothing is drawn.
    if (current >= data.layers.size()) return;
    const TileImageLayer& layer = data.layers[current];
    drawCell(layer.image.get(), layer.frame, x, y, width, height);
}

void TileViewLayers::selectLayer(std::string_view name) {
    for (std::size_t i = 0; i < data.layers.size(); ++i)
        if (data.layers[i].name == name) {
            current = i;
            return;
        }
}

// --- Kinds -------------------------------------------------------------------------------------------

std::unique_ptr<TileViewData> createTileViewData(std::int32_t kind) {
    // The numbers match the kind each definition passes to TileViewData, so a created definition's
    // kind equals the number it was made from.
    switch (kind) {
    case 0:
        return std::make_unique<TileViewStaticData>();
    case 1:
        return std::make_unique<TileViewAnimatedData>();
    case 2:
        return std::make_unique<TileViewLayersData>();
    default:
        return nullptr;
    }
}

} // namespace bramble
