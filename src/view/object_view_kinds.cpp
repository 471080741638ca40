/*
 * Implements the static, animated, filler and text view kinds. Each definition runs the shared
 * base load first and then reads its own fields in stream order. The frame-based views draw image
 * frames at the definition's offset and size with the view's colour and flip, and their highlight
 * draws the same frame again additively in the game's highlight colour. The filler repeats one
 * frame in segments along a direction and culls against a box stretched by its fill length. The
 * text view draws its lines in the definition's own colour.
 */
#include "view/object_view_kinds.h"

#include "app/console.h"
#include "app/engine.h"
#include "app/game.h"
#include "content/file_stream.h"
#include "platform/image.h"
#include "system/graphics.h"
#include "system/system.h"
#include "world/camera.h"

#include <cmath>

namespace bramble {

namespace {

// A fill length far beyond any screen would otherwise ask for segments without end.
constexpr float kMaxSegments = 65536.0f;

// Without a game, the highlight is half-transparent white.
Colour highlightColour() {
    return singletons().game ? game().objectHighlightColour : Colour{1.0f, 1.0f, 1.0f, 0.5f};
}

// The frame once more, added onto what is there.
void drawAdditive(const ObjectView& view, std::int32_t frame) {
    if (!view.data.image) return;
    sys::GraphicsDevice& device = sys::graphics();
    // Destination blend One adds the frame onto what is already drawn; afterwards the blend is set
    // to InvSrcAlpha, whatever it was before.
    device.setDestBlend(sys::DestBlend::One);
    view.data.image->drawFrame(frame, view.data.offsetX, view.data.offsetY, view.data.width, view.data.height,
                               highlightColour(), view.flip);
    device.setDestBlend(sys::DestBlend::InvSrcAlpha);
}

void drawFrame(const ObjectView& view, std::int32_t frame) {
    if (!view.data.image) return;
    view.data.image->drawFrame(frame, view.data.offsetX, view.data.offsetY, view.data.width, view.data.height,
                               view.colour, view.flip);
}

bool meetsCamera(float left, float right, float top, float bottom) {
    const Camera* camera = singletons().currentCamera;
    if (!camera) return true;
    // Every comparison includes its edge, so a box that only touches the camera rectangle counts
    // as visible.
    return camera->left <= right && camera->right >= left && camera->top <= bottom && camera->bottom >= top;
}

} // namespace

// --- Static ------------------------------------------------------------------------------------------

std::unique_ptr<ObjectView> ObjectViewStaticData::createView() const {
    return std::make_unique<ObjectViewStatic>(*this);
}

void ObjectViewStaticData::load(FileStream& stream) {
    ObjectViewData::load(stream);
    frame = stream.readInt32();
}

void ObjectViewStatic::draw() {
    drawFrame(*this, static_cast<const ObjectViewStaticData&>(data).frame);
}

void ObjectViewStatic::drawHighlight() {
    drawAdditive(*this, static_cast<const ObjectViewStaticData&>(data).frame);
}

// --- Animated ----------------------------------------------------------------------------------------

std::unique_ptr<ObjectView> ObjectViewAnimatedData::createView() const {
    // With no frames, createObjectView gives the object the empty view.
    if (timing.count() < 1) return nullptr;
    return std::make_unique<ObjectViewAnimated>(*this);
}

void ObjectViewAnimatedData::load(FileStream& stream) {
    ObjectViewData::load(stream);
    timing.read(stream);
    // The load still completes; only view creation is refused.
    if (timing.count() < 1) log("Animated view %s has no frames; it is not drawn", name.c_str());
}

ObjectViewAnimated::ObjectViewAnimated(const ObjectViewAnimatedData& definition)
    : ObjectView(definition), timing_(definition.timing) {
    // The clock starts when each view is created, so views made at different times run out of step
    // unless the timing shares its frame.
    clock.start(timing_);
}

void ObjectViewAnimated::update() {
    clock.advance(timing_);
}

void ObjectViewAnimated::draw() {
    drawFrame(*this, clock.imageFrame(timing_));
}

void ObjectViewAnimated::drawHighlight() {
    drawAdditive(*this, clock.imageFrame(timing_));
}

bool ObjectViewAnimated::isAtEnd() const {
    return clock.atEnd(timing_);
}

// --- Filler ------------------------------------------------------------------------------------------

std::unique_ptr<ObjectView> ObjectViewFillerData::createView() const {
    return std::make_unique<ObjectViewFiller>(*this);
}

void ObjectViewFillerData::load(FileStream& stream) {
    ObjectViewData::load(stream);
    frame = stream.readInt32();
    direction = stream.readInt32();
    segmentWidth = static_cast<float>(stream.readInt32());
    segmentHeight = static_cast<float>(stream.readInt32());
    fillLength = static_cast<float>(stream.readInt32());
}

ObjectViewFiller::ObjectViewFiller(const ObjectViewFillerData& definition)
    : ObjectView(definition), filler_(definition), fillLength_(definition.fillLength) {}

// The box uses this view's own fill length, which setFillLength may have changed from the
// definition's. With width 8, fill 100 and TowardPlusX, right becomes cx + 108. An unknown
// direction leaves the box unstretched.
bool ObjectViewFiller::isVisible(float x, float y) const {
    const float cx = x + data.offsetX, cy = y + data.offsetY;
    float left = cx - data.width, right = cx + data.width, top = cy - data.height, bottom = cy + data.height;
    switch (static_cast<FillDirection>(filler_.direction)) {
    case FillDirection::TowardMinusX:
        left -= fillLength_;
        break;
    case FillDirection::TowardPlusX:
        right += fillLength_;
        break;
    case FillDirection::TowardMinusY:
        top -= fillLength_;
        break;
    case FillDirection::TowardPlusY:
        bottom += fillLength_;
        break;
    }
    return meetsCamera(left, right, top, bottom);
}

std::vector<std::pair<float, float>> ObjectViewFiller::segments() const {
    std::vector<std::pair<float, float>> out;
    const float f = fillLength_, sw = filler_.segmentWidth, sh = filler_.segmentHeight;
    // Without a segment length there is nothing to count segments in.
    if (!(sw > 0)) return out;
    // With fill 100 and segment 30, ceil(3.33) - 1 gives 3 segments; a fill of 0 or less gives a
    // count of 0 or below, so the list is empty.
    const float count = std::min(std::ceil(f / sw) - 1.0f, kMaxSegments);
    float dx = 0, dy = 0, stepX = 0, stepY = 0;
    switch (static_cast<FillDirection>(filler_.direction)) {
    case FillDirection::TowardMinusX:
        // Segments start at the far end of the fill and step back toward the offset: fill 100 and
        // segment 30 give -70, -40 and -10.
        dx = sw - f;
        stepX = sw;
        break;
    case FillDirection::TowardPlusX:
        dx = f - sw;
        stepX = -sw;
        break;
    case FillDirection::TowardMinusY:
        dy = sh - f;
        stepY = sh;
        break;
    case FillDirection::TowardPlusY:
        dy = f - sh;
        stepY = -sh;
        break;
    default:
        // An unknown direction draws no segments.
        return out;
    }
    for (float i = 0; i < count; ++i) {
        out.emplace_back(dx, dy);
        dx += stepX;
        dy += stepY;
    }
    return out;
}

void ObjectViewFiller::draw() {
    if (!data.image) return;
    // Segments are recomputed on every draw, so a changed fill length shows at once.
    for (const auto& [dx, dy] : segments())
        data.image->drawFrame(filler_.frame, data.offsetX + dx, data.offsetY + dy, data.width, data.height,
                              colour, flip);
}

// --- Text --------------------------------------------------------------------------------------------

std::unique_ptr<ObjectView> ObjectViewTextData::createView() const {
    return std::make_unique<ObjectViewText>(*this);
}

void ObjectViewTextData::load(FileStream& stream) {
    ObjectViewData::load(stream);
    // The text colour is four floats in the order red, green, blue, alpha, read after the shared
    // fields.
    textColour.red = stream.readFloat();
    textColour.green = stream.readFloat();
    textColour.blue = stream.readFloat();
    textColour.alpha = stream.readFloat();
    // The text box takes the loaded width and height before width is replaced for culling, so
    // layout uses the data size while visibility uses kCullHalfWidth; height is left as loaded.
    text.setBox(width, height);
    text.readText(stream);
    width = kCullHalfWidth;
}

void ObjectViewText::draw() {
    const auto& definition = static_cast<const ObjectViewTextData&>(data);
    // The text uses the definition's text colour, not the view colour, and draws at the view
    // offset.
    definition.text.drawLines(data.offsetX, data.offsetY, definition.textColour);
}

} // namespace bramble
