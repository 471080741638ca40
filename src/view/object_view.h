#pragma once
// Object views: how an object looks. A definition (ObjectViewData) is read once with its object
// record and shared; each object makes its own runtime view (ObjectView) from it, which carries the
// per-instance state. The view kind number that precedes each definition in the content selects
// its class through createObjectViewData; a kind that is not known gives no definition.
//
// Views draw in object-local coordinates: the object has already put its position, scale and
// rotation into the device's world matrix.

#include "platform/colour.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace bramble {

class FileStream;
class Image;
class ObjectView;
struct InputArea;

class ObjectViewData {
public:
    explicit ObjectViewData(std::int32_t viewKind = -1);
    // Gives back the image use taken at load.
    virtual ~ObjectViewData();
    ObjectViewData(const ObjectViewData&) = delete;
    ObjectViewData& operator=(const ObjectViewData&) = delete;

    // A new runtime view of the matching class; none in the base.
    virtual std::unique_ptr<ObjectView> createView() const;
    // The fields every kind shares: name, image, the current resolution's size and offset, flip
    // and the optional shape. Each kind reads these first, then its own.
    virtual void load(FileStream& stream);

    const std::int32_t kind;
    std::string name;
    Image* image = nullptr;
    float width = 0.0f, height = 0.0f, offsetX = 0.0f, offsetY = 0.0f;
    std::int32_t flip = 0;
    // Polygon in view coordinates relative to the offset: the hit mask of pointer picking and of
    // object collision tests. None when the view has no shape.
    std::unique_ptr<InputArea> shape;
};

class ObjectView {
public:
    explicit ObjectView(const ObjectViewData& definition);
    virtual ~ObjectView();
    ObjectView(const ObjectView&) = delete;
    ObjectView& operator=(const ObjectView&) = delete;

    virtual void update() {}
    virtual void draw() {}
    virtual void drawHighlight() {}
    // Whether the view, at the object position (x, y), meets the current camera's rectangle; the
    // size serves as half-extents, so the tested box is twice the drawn size. True when there is
    // no camera.
    virtual bool isVisible(float x, float y) const;
    virtual bool isAtEnd() const { return true; }
    // Skeletal views play the named animation and answer true; other kinds have none to play.
    virtual bool playAnimation(std::string_view) { return false; }
    // Mirrors the view horizontally (the object faces right) or draws it as authored.
    virtual void setMirrored(bool mirrored);

    // Takes over the colour and flip of the view this one replaces.
    void copyAppearance(const ObjectView& from);
    // The hit mask, or none.
    const InputArea* mask() const;

    const ObjectViewData& data;
    Colour colour;
    std::int32_t flip;
};

// The view of an object whose record lists no views (and of kinds not built): draws nothing.
class ObjectViewEmpty : public ObjectView {
public:
    ObjectViewEmpty();
};

// An empty definition of the kind's class, ready to load, or none for a kind that is not known.
std::unique_ptr<ObjectViewData> createObjectViewData(std::int32_t kind);
// A runtime view of the definition, or the empty view when there is no definition or its kind
// makes none.
std::unique_ptr<ObjectView> createObjectView(const ObjectViewData* definition);

} // namespace bramble
