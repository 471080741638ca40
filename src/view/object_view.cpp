/*
 * Turns the content's view kind numbers into definition objects, reads the fields that every kind
 * shares, and turns definitions into runtime views. A kind with no table entry yields no
 * definition, and createObjectView falls back to an ObjectViewEmpty whenever there is no
 * definition or createView returns none. Runtime views keep a reference to their definition, so a
 * definition must outlive every view made from it.
 */
#include "view/object_view.h"

#include "app/engine.h"
#include "content/data.h"
#include "content/file_stream.h"
#include "platform/image.h"
#include "platform/input.h"
#include "view/object_view_animation.h"
#include "view/object_view_kinds.h"
#include "world/camera.h"

#include <utility>

namespace bramble {

namespace {

using ViewDataMaker = std::unique_ptr<ObjectViewData> (*)();

// One maker per kind, so that the table can hold plain function pointers.
template <class Definition>
std::unique_ptr<ObjectViewData> make() {
    return std::make_unique<Definition>();
}

// The view kinds by their number in the content.
constexpr std::pair<std::int32_t, ViewDataMaker> kViewKinds[] = {
    {0, make<ObjectViewStaticData>}, {1, make<ObjectViewAnimatedData>}, {2, make<ObjectViewAnimationData>},
    {3, make<ObjectViewFillerData>}, {4, make<ObjectViewTextData>},
};

// A single function-local static of kind -1 with no image and a zero size, shared by every empty
// view; it lasts for the whole program, so the reference each empty view holds cannot outlive it.
const ObjectViewData& emptyDefinition() {
    static const ObjectViewData definition;
    return definition;
}

} // namespace

ObjectViewData::ObjectViewData(std::int32_t viewKind) : kind(viewKind) {}

ObjectViewData::~ObjectViewData() {
    if (image) --image->useCount;
}

std::unique_ptr<ObjectView> ObjectViewData::createView() const {
    return nullptr;
}

void ObjectViewData::load(FileStream& stream) {
    name = stream.readString();
    const std::int32_t imageIndex = stream.readInt32();
    if (image) --image->useCount;
    // With no data singleton the image stays null, and views of this definition then skip drawing
    // image frames.
    image = singletons().data ? data().image(imageIndex) : nullptr;
    const std::int32_t resolutions = resolutionBlocks();
    const std::int32_t current = currentResolutionBlock();
    // All four values of every resolution block are read so that the stream stays aligned, but
    // only the current block is kept: with 3 blocks and current 1, twelve ints are read and the
    // fifth to eighth are used.
    for (std::int32_t r = 0; r < resolutions; ++r) {
        const float w = static_cast<float>(stream.readInt32());
        const float h = static_cast<float>(stream.readInt32());
        const float ox = static_cast<float>(stream.readInt32());
        const float oy = static_cast<float>(stream.readInt32());
        if (r != current) continue;
        width = w;
        height = h;
        offsetX = ox;
        offsetY = oy;
    }
    flip = stream.readInt32();
    // Cleared first so that reloading a record without a shape leaves no earlier mask behind.
    shape.reset();
    if (stream.readByte() != 0) {
        shape = std::make_unique<InputArea>();
        shape->read(stream);
    }
}

// Flip is copied so that mirroring one instance does not change the shared definition or its other
// views.
ObjectView::ObjectView(const ObjectViewData& definition) : data(definition), flip(definition.flip) {}

ObjectView::~ObjectView() = default;

bool ObjectView::isVisible(float x, float y) const {
    const Camera* camera = singletons().currentCamera;
    if (!camera) return true;
    const float cx = x + data.offsetX;
    const float cy = y + data.offsetY;
    // With width 10 and cx 100, the tested horizontal span is 90 to 110; edges that only touch
    // still count as visible.
    return camera->left <= cx + data.width && camera->right >= cx - data.width &&
           camera->top <= cy + data.height && camera->bottom >= cy - data.height;
}

void ObjectView::setMirrored(bool mirrored) {
    // Only the X bit changes; a Y flip from the definition is kept.
    flip = mirrored ? (flip | kFlipX) : (flip & ~kFlipX);
}

void ObjectView::copyAppearance(const ObjectView& from) {
    colour = from.colour;
    flip = from.flip;
}

const InputArea* ObjectView::mask() const {
    return data.shape.get();
}

ObjectViewEmpty::ObjectViewEmpty() : ObjectView(emptyDefinition()) {}

std::unique_ptr<ObjectViewData> createObjectViewData(std::int32_t kind) {
    // The first entry with that number wins; a number such as 5 matches nothing and gives nullptr.
    for (const auto& [number, maker] : kViewKinds)
        if (number == kind && maker) return maker();
    return nullptr;
}

std::unique_ptr<ObjectView> createObjectView(const ObjectViewData* definition) {
    std::unique_ptr<ObjectView> view = definition ? definition->createView() : nullptr;
    if (!view) view = std::make_unique<ObjectViewEmpty>();
    return view;
}

} // namespace bramble
