#pragma once
// The object view kinds drawn from image frames and texts: static, animated, filler and text.
// (The skeletal kind is in object_view_animation.h.)

#include "platform/text.h"
#include "view/object_view.h"
#include "view/object_view_timing.h"

namespace bramble {

// Kind 0: one frame.
class ObjectViewStaticData : public ObjectViewData {
public:
    ObjectViewStaticData() : ObjectViewData(0) {}
    std::unique_ptr<ObjectView> createView() const override;
    void load(FileStream& stream) override;

    std::int32_t frame = 0;
};

class ObjectViewStatic : public ObjectView {
public:
    explicit ObjectViewStatic(const ObjectViewStaticData& definition) : ObjectView(definition) {}
    void draw() override;
    void drawHighlight() override;
};

// Kind 1: a frame animation. A definition with no frames makes no views (the object shows the
// empty view instead); the load logs it.
class ObjectViewAnimatedData : public ObjectViewData {
public:
    ObjectViewAnimatedData() : ObjectViewData(1) {}
    std::unique_ptr<ObjectView> createView() const override;
    void load(FileStream& stream) override;

    FrameTiming timing;
};

class ObjectViewAnimated : public ObjectView {
public:
    explicit ObjectViewAnimated(const ObjectViewAnimatedData& definition);
    void update() override;
    void draw() override;
    void drawHighlight() override;
    bool isAtEnd() const override;

    FrameClock clock;

private:
    const FrameTiming& timing_;
};

// Kind 3: a frame repeated in segments along a direction, as far as the fill length reaches.
enum class FillDirection : std::int32_t {
    TowardMinusX = 0,
    TowardPlusX = 1,
    TowardMinusY = 2,
    TowardPlusY = 3
};

class ObjectViewFillerData : public ObjectViewData {
public:
    ObjectViewFillerData() : ObjectViewData(3) {}
    std::unique_ptr<ObjectView> createView() const override;
    void load(FileStream& stream) override;

    std::int32_t frame = 0;
    std::int32_t direction = 0; // FillDirection
    float segmentWidth = 0, segmentHeight = 0;
    float fillLength = 0; // what each view starts with
};

class ObjectViewFiller : public ObjectView {
public:
    explicit ObjectViewFiller(const ObjectViewFillerData& definition);
    void draw() override;
    // The base box stretched by the fill length on the side of the direction.
    bool isVisible(float x, float y) const override;

    float fillLength() const { return fillLength_; }
    void setFillLength(float length) { fillLength_ = length; }
    // The centres of the segments drawn, relative to the view offset, in drawing order.
    std::vector<std::pair<float, float>> segments() const;

private:
    const ObjectViewFillerData& filler_;
    float fillLength_;
};

// Kind 4: a text drawn with its own colour.
class ObjectViewTextData : public ObjectViewData {
public:
    // Text views are culled as if 200 units wide, whatever the data gives.
    static constexpr float kCullHalfWidth = 200.0f;

    ObjectViewTextData() : ObjectViewData(4) {}
    std::unique_ptr<ObjectView> createView() const override;
    void load(FileStream& stream) override;

    Colour textColour;
    Text text;
};

class ObjectViewText : public ObjectView {
public:
    explicit ObjectViewText(const ObjectViewTextData& definition) : ObjectView(definition) {}
    void draw() override;
};

} // namespace bramble
