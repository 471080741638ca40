#pragma once
// GUI views: how a GUI item or the mouse cursor looks. A static image frame, a frame-list
// animation or a one-line text. Unlike object views, a GUI view is definition and run-time state
// in one object: every owner (item, cursor definition) holds its own views and copies them with
// copyFrom when it is copied.
//
// A view draws around a point its owner gives (the item's or the cursor's position) plus its own
// offset. Colours passed in multiply the view's own per component. Operations a kind has no use
// for draw nothing: text views have no partial, highlight or radial look, animated views no radial.
//
// Stream layout (after the kind, which the owner reads with readInt32 and hands to create/read):
//   id (int32), name (string), per resolution of the data manager width, height, offsetX,
//   offsetY (int32 each; only the current resolution's block is kept), flip (int32), then
//   static:   image index, frame
//   animated: image index, frame count n, n frame indices (none when n <= 0: one frame, 0),
//             frame duration (int32 ms), loop (byte), randomStart (byte)
//   text:     colour (4 floats r, g, b, a), then font index, hAlign, text index (Text::readTextLine)
//
// Image views take a use of their image from the data manager and give it back when destroyed;
// they never load pictures (images load in bulk between frames).

#include "platform/colour.h"
#include "platform/image.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace bramble {

class FileStream;
class Text;

enum class GuiViewKind : std::int32_t { Static = 0, Animated = 1, Text = 2 };

class GuiView {
public:
    virtual ~GuiView() = default;
    GuiView(const GuiView&) = delete;
    GuiView& operator=(const GuiView&) = delete;

    // An empty view of the kind; none for any other number.
    static std::unique_ptr<GuiView> create(std::int32_t kind);
    // The kind (readInt32), then a view of that kind loaded from the stream; none for an unknown
    // kind (nothing after the kind is read then).
    static std::unique_ptr<GuiView> read(FileStream& stream);
    // A new view of the same kind, copied from this one.
    std::unique_ptr<GuiView> clone() const;

    virtual GuiViewKind kind() const = 0;

    // Reads the fields above (after the kind).
    virtual void load(FileStream& stream);
    // Makes this view a copy of `other`. From a view of another kind only the common fields come.
    virtual void copyFrom(const GuiView& other);
    // Restarts an animation (widgets call it when they switch to a view).
    virtual void reset() {}
    // Advances an animation by the game's frame delta; once per owner update.
    virtual void update() {}

    // --- Drawing at (x, y) + the view's offset ---------------------------------------------------
    // Centred on the point, width × height, mirrored by flip.
    virtual void draw(float x, float y, const Colour& colour) = 0;
    // A progress bar of `fraction` (0..1) with (x, y) + offset as the bar's corner; `mode` as
    // Image::drawFramePartial.
    virtual void drawPartial(int mode, float x, float y, float fraction, const Colour& colour);
    // As draw, added on top with the game's guiHighlightColour (1, 1, 1, 0.3 without a game).
    virtual void drawHighlight(float x, float y);
    // As draw, cut to left..right, top..bottom (the same coordinates as x and y).
    virtual void drawClipped(float x, float y, float left, float right, float top, float bottom,
                             const Colour& colour);
    virtual void drawClippedHighlight(float x, float y, float left, float right, float top, float bottom);
    // A pie sweep of `fraction` steps out of 476 for the whole ellipse (Image::drawPie).
    virtual void drawRadial(float x, float y, float fraction, const Colour& colour);

    std::int32_t id = 0;
    std::string name;
    float width = 0, height = 0;
    float offsetX = 0, offsetY = 0;
    std::int32_t flip = kFlipNone;

protected:
    GuiView() = default;
};

// Static and animated views: one image frame at a time.
class GuiViewImage : public GuiView {
public:
    // Gives back the use of the image.
    ~GuiViewImage() override;

    Image* image() const { return image_; }
    // Shows a picture made at run time (Image::loadFromFile), which the view then keeps alive: the
    // picture it showed before is destroyed unless a copy of the view still shows it. None shows
    // nothing.
    void showRuntimeImage(std::unique_ptr<Image> image);
    // The image frame drawn now.
    virtual std::int32_t currentFrame() const = 0;

    void draw(float x, float y, const Colour& colour) override;
    void drawPartial(int mode, float x, float y, float fraction, const Colour& colour) override;
    void drawHighlight(float x, float y) override;
    void drawClipped(float x, float y, float left, float right, float top, float bottom,
                     const Colour& colour) override;
    void drawClippedHighlight(float x, float y, float left, float right, float top, float bottom) override;

protected:
    // Holds `image` (whose use the caller has taken) in place of the current one.
    void holdImage(Image* image);
    // Reads an image index and takes a use of that image.
    void readImage(FileStream& stream);
    // Takes another use of `other`'s image.
    void copyImage(const GuiViewImage& other);

private:
    Image* image_ = nullptr; // holds one use
    // A run-time picture has no owner in the data manager; the views showing it share it.
    std::shared_ptr<Image> runtime_;
};

class GuiViewStatic : public GuiViewImage {
public:
    GuiViewKind kind() const override { return GuiViewKind::Static; }
    void load(FileStream& stream) override;
    void copyFrom(const GuiView& other) override;
    std::int32_t currentFrame() const override { return frame; }
    void drawRadial(float x, float y, float fraction, const Colour& colour) override;

    std::int32_t frame = 0;
};

class GuiViewAnimated : public GuiViewImage {
public:
    GuiViewKind kind() const override { return GuiViewKind::Animated; }
    // Fields, then reset.
    void load(FileStream& stream) override;
    // Everything, the current frame and timer included.
    void copyFrom(const GuiView& other) override;
    // Timer 0; frame 0, or a random frame of the list with randomStart.
    void reset() override;
    // At most one frame per call: once the timer reaches the duration the next frame shows; past
    // the last one the animation starts over with loop, else stays on the last.
    void update() override;
    std::int32_t currentFrame() const override;

    std::vector<std::int32_t> frames{0}; // image frames in order; never empty
    float frameDuration = 0;             // seconds
    bool loop = false;
    bool randomStart = false;
    std::int32_t frame = 0; // index into frames
    float timer = 0;        // seconds into the current frame
};

class GuiViewText : public GuiView {
public:
    GuiViewText();
    ~GuiViewText() override;

    GuiViewKind kind() const override { return GuiViewKind::Text; }
    void load(FileStream& stream) override;
    // Common fields, colour and the text (font, alignment, box, template).
    void copyFrom(const GuiView& other) override;
    // The text's first line with colour × the given colour.
    void draw(float x, float y, const Colour& colour) override;
    void drawClipped(float x, float y, float left, float right, float top, float bottom,
                     const Colour& colour) override;

    Text& text() { return *text_; }
    const Text& text() const { return *text_; }

    Colour colour;

private:
    std::unique_ptr<Text> text_;
};

} // namespace bramble
