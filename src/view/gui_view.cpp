/*
 * Implements the three GUI view kinds behind a common base that reads and copies the shared
 * fields. GuiView::read takes a kind number from the stream and passes it to create, then has the
 * new view load the rest, so stream layout and class layout stay together. Image views keep a use
 * count on the data manager's image and may also share ownership of a run-time picture through
 * runtime_. Highlight drawing wraps an ordinary draw in an additive blend with the game's
 * highlight colour.
 */
#include "view/gui_view.h"

#include "app/engine.h"
#include "app/game.h"
#include "content/data.h"
#include "content/file_stream.h"
#include "content/text.h"
#include "platform/text.h"
#include "system/graphics.h"
#include "system/system.h"

#include <algorithm>
#include <cmath>

namespace bramble {

namespace {

// Multiplies component by component: (1, 0.5, 1, 1) × (0.5, 1, 1, 0.8) gives (0.5, 0.5, 1, 0.8).
Colour times(const Colour& a, const Colour& b) {
    return {a.red * b.red, a.green * b.green, a.blue * b.blue, a.alpha * b.alpha};
}

Colour highlightColour() {
    const Game* game = singletons().game;
    return game ? game->guiHighlightColour : Colour{1, 1, 1, 0.3f};
}

// Draws with the destination blend switched to one, so the colour adds to what is there.
template <typename Draw>
void additive(Draw draw) {
    // With no backend, sys::graphics() would abort, so a highlight draws nothing instead.
    if (!sys::installed()) return;
    auto& device = sys::graphics();
    device.setDestBlend(sys::DestBlend::One);
    draw(highlightColour());
    // Always sets the blend back to InvSrcAlpha, not to whatever was set before the call.
    device.setDestBlend(sys::DestBlend::InvSrcAlpha);
}

// A pie of 476 steps is the whole ellipse; a sweep is never longer, and a value that is no
// number draws nothing (instead of an undefined conversion).
int pieSteps(float fraction) {
    // The negated test also catches NaN. A positive value is truncated, so 120.7 gives 120, and
    // the result is capped at Data::kTrigLastOffset.
    if (!(fraction > 0)) return 0;
    return static_cast<int>(std::min(fraction, static_cast<float>(Data::kTrigLastOffset)));
}

} // namespace

// --- GuiView -------------------------------------------------------------------------------------

std::unique_ptr<GuiView> GuiView::create(std::int32_t kind) {
    switch (kind) {
    case static_cast<std::int32_t>(GuiViewKind::Static):
        return std::make_unique<GuiViewStatic>();
    case static_cast<std::int32_t>(GuiViewKind::Animated):
        return std::make_unique<GuiViewAnimated>();
    case static_cast<std::int32_t>(GuiViewKind::Text):
        return std::make_unique<GuiViewText>();
    default:
        return nullptr;
    }
}

std::unique_ptr<GuiView> GuiView::read(FileStream& stream) {
    // For an unknown kind, only the kind is read and null is returned.
    auto view = create(stream.readInt32());
    if (view) view->load(stream);
    return view;
}

std::unique_ptr<GuiView> GuiView::clone() const {
    // create maps each class's kind() back to that class, so the copy has the same dynamic type
    // and copyFrom takes its same-kind branch.
    auto copy = create(static_cast<std::int32_t>(kind()));
    copy->copyFrom(*this);
    return copy;
}

void GuiView::load(FileStream& stream) {
    id = stream.readInt32();
    name = stream.readString();
    // Each resolution block is four ints, and all blocks are consumed. With 3 blocks and current
    // 1, it skips 4 ints, reads 4 and skips 4. If current is outside the range, the sizes and
    // offsets keep their old values.
    const std::int32_t resolutions = resolutionBlocks();
    const std::int32_t current = currentResolutionBlock();
    for (std::int32_t r = 0; r < resolutions; ++r) {
        if (r != current) {
            stream.skipInts(4);
            continue;
        }
        width = static_cast<float>(stream.readInt32());
        height = static_cast<float>(stream.readInt32());
        offsetX = static_cast<float>(stream.readInt32());
        offsetY = static_cast<float>(stream.readInt32());
    }
    flip = stream.readInt32();
}

void GuiView::copyFrom(const GuiView& other) {
    id = other.id;
    name = other.name;
    width = other.width;
    height = other.height;
    offsetX = other.offsetX;
    offsetY = other.offsetY;
    flip = other.flip;
}

void GuiView::drawPartial(int, float, float, float, const Colour&) {}
void GuiView::drawHighlight(float, float) {}
void GuiView::drawClipped(float, float, float, float, float, float, const Colour&) {}
void GuiView::drawClippedHighlight(float, float, float, float, float, float) {}
void GuiView::drawRadial(float, float, float, const Colour&) {}

// --- GuiViewImage --------------------------------------------------------------------------------

GuiViewImage::~GuiViewImage() {
    // Giving back the use also drops this view's share of any run-time picture.
    holdImage(nullptr);
}

void GuiViewImage::holdImage(Image* image) {
    // The new image's use was already taken by the caller, so only the old one is released here.
    if (image_) --image_->useCount;
    image_ = image;
    // Keeps the run-time share only when the new image is that same picture.
    if (runtime_.get() != image) runtime_.reset();
}

void GuiViewImage::showRuntimeImage(std::unique_ptr<Image> image) {
    // Releases the previous image and run-time share before taking ownership of the new one.
    holdImage(nullptr);
    runtime_ = std::move(image);
    // Takes a use so that a later holdImage call, which gives one back, stays balanced.
    if (runtime_) ++runtime_->useCount;
    image_ = runtime_.get();
}

void GuiViewImage::readImage(FileStream& stream) {
    const std::int32_t index = stream.readInt32();
    // The index is read even without a data manager, so the stream stays aligned.
    holdImage(singletons().data ? data().image(index) : nullptr);
}

void GuiViewImage::copyImage(const GuiViewImage& other) {
    // The use is taken before holdImage gives back the old one, so copying between views on the
    // same image never lowers its count midway.
    if (other.image_) ++other.image_->useCount;
    holdImage(other.image_);
    // Both views now share the run-time picture, and it lives until the last of them lets go.
    runtime_ = other.runtime_;
}

void GuiViewImage::draw(float x, float y, const Colour& colour) {
    if (image_) image_->drawFrame(currentFrame(), offsetX + x, offsetY + y, width, height, colour, flip);
}

void GuiViewImage::drawPartial(int mode, float x, float y, float fraction, const Colour& colour) {
    if (image_)
        image_->drawFramePartial(mode, currentFrame(), offsetX + x, offsetY + y, width, height, fraction,
                                 colour);
}

void GuiViewImage::drawHighlight(float x, float y) {
    // The highlight colour replaces any colour the caller would pass.
    if (image_) additive([&](const Colour& c) { draw(x, y, c); });
}

void GuiViewImage::drawClipped(float x, float y, float left, float right, float top, float bottom,
                               const Colour& colour) {
    if (image_)
        image_->drawFrameClipped(currentFrame(), offsetX + x, offsetY + y, width, height, left, right, top,
                                 bottom, colour);
}

void GuiViewImage::drawClippedHighlight(float x, float y, float left, float right, float top, float bottom) {
    if (image_) additive([&](const Colour& c) { drawClipped(x, y, left, right, top, bottom, c); });
}

// --- GuiViewStatic -------------------------------------------------------------------------------

void GuiViewStatic::load(FileStream& stream) {
    GuiView::load(stream);
    readImage(stream);
    frame = stream.readInt32();
}

void GuiViewStatic::copyFrom(const GuiView& other) {
    GuiView::copyFrom(other);
    // From another kind, only the common fields are copied, and the image and frame stay as they
    // were.
    if (const auto* same = dynamic_cast<const GuiViewStatic*>(&other)) {
        copyImage(*same);
        frame = same->frame;
    }
}

void GuiViewStatic::drawRadial(float x, float y, float fraction, const Colour& colour) {
    // Requires the data manager as well as an image.
    if (image() && singletons().data)
        image()->drawPie(frame, offsetX + x, offsetY + y, width, height, pieSteps(fraction), colour);
}

// --- GuiViewAnimated -----------------------------------------------------------------------------

void GuiViewAnimated::load(FileStream& stream) {
    GuiView::load(stream);
    readImage(stream);
    const std::int32_t n = stream.readInt32();
    frames.clear();
    if (n <= 0) {
        frames.push_back(0);
    } else {
        // A count is never trusted beyond the bytes that could hold it.
        const std::int32_t stored = std::min(n, stream.bytesLeft() / 4);
        frames.reserve(static_cast<std::size_t>(std::max(stored, 1)));
        for (std::int32_t i = 0; i < stored; ++i) frames.push_back(stream.readInt32());
        // A list cut short by the end of the stream shows frame 0 rather than nothing.
        if (frames.empty()) frames.push_back(0);
    }
    // The duration is stored in milliseconds, so 250 becomes 0.25 seconds.
    frameDuration = static_cast<float>(stream.readInt32()) / 1000.0f;
    loop = stream.readByte() != 0;
    randomStart = stream.readByte() != 0;
    // Runs last because it depends on both randomStart and the frame list just read.
    reset();
}

void GuiViewAnimated::copyFrom(const GuiView& other) {
    GuiView::copyFrom(other);
    if (const auto* same = dynamic_cast<const GuiViewAnimated*>(&other)) {
        copyImage(*same);
        frames = same->frames;
        frameDuration = same->frameDuration;
        loop = same->loop;
        randomStart = same->randomStart;
        frame = same->frame;
        timer = same->timer;
    }
}

void GuiViewAnimated::reset() {
    timer = 0;
    // With a single frame, the random bound is 0.
    frame = randomStart ? randomUpTo(static_cast<int>(frames.size()) - 1) : 0;
}

void GuiViewAnimated::update() {
    // The leftover time carries over. With a duration of 0.1, a timer of 0.08 and a delta of 0.05,
    // the timer becomes 0.03 and the frame advances once, even when several durations have passed.
    // A duration of 0 advances the frame on every call.
    timer += frameDelta();
    if (frameDuration > timer) return;
    timer -= frameDuration;
    const auto n = static_cast<std::int32_t>(frames.size());
    // With 4 frames, frame 3 steps to 4, which becomes 0 with loop or stays at 3 without it.
    if (++frame >= n) frame = loop ? 0 : n - 1;
}

std::int32_t GuiViewAnimated::currentFrame() const {
    // The list is never empty; the index stays inside it even if a widget set it by hand.
    if (frame < 0 || static_cast<std::size_t>(frame) >= frames.size()) return frames.empty() ? 0 : frames[0];
    return frames[static_cast<std::size_t>(frame)];
}

// --- GuiViewText ---------------------------------------------------------------------------------

GuiViewText::GuiViewText() : text_(std::make_unique<Text>()) {}

GuiViewText::~GuiViewText() = default;

void GuiViewText::load(FileStream& stream) {
    GuiView::load(stream);
    // Runs after the base load, so the box uses the current resolution's size.
    text_->setBox(width, height);
    colour.red = stream.readFloat();
    colour.green = stream.readFloat();
    colour.blue = stream.readFloat();
    colour.alpha = stream.readFloat();
    text_->readTextLine(stream);
}

void GuiViewText::copyFrom(const GuiView& other) {
    GuiView::copyFrom(other);
    if (const auto* same = dynamic_cast<const GuiViewText*>(&other)) {
        colour = same->colour;
        // Copies into this view's own Text object, so the two views never share text state.
        text_->copyFrom(*same->text_);
    }
}

void GuiViewText::draw(float x, float y, const Colour& given) {
    text_->draw(offsetX + x, offsetY + y, times(colour, given));
}

void GuiViewText::drawClipped(float x, float y, float left, float right, float top, float bottom,
                              const Colour& given) {
    text_->drawClipped(offsetX + x, offsetY + y, left, right, top, bottom, times(colour, given));
}

} // namespace bramble
