#pragma once
// An image: one picture uploaded as one texture and cut into numbered frames. The record part is
// read from the main data file (name and source); the picture comes from an archive entry or a
// loose file the first time it is drawn.

#include "content/records.h"
#include "platform/colour.h"
#include "system/graphics.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace bramble {

// Texture coordinates of one frame. v grows from the picture's bottom (0) to its top (1).
struct UV {
    float u0 = 0, u1 = 0;
    float vTop = 0, vBottom = 0;
};

enum class ImageSource : std::int32_t { Graphics = 0, Localization = 1 };

class FileStream;

// How a frame is mirrored by drawFrame.
enum Flip : std::int32_t { kFlipNone = 0, kFlipX = 1, kFlipY = 2, kFlipBoth = 3 };

// Frame slots beyond this count are never made, whatever a frame table claims.
inline constexpr std::int32_t kMaxFrames = 65536;

class Image : public DataBase {
public:
    Image() = default;
    // A run-time image takes itself out of the data manager's list.
    ~Image() override;
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    std::string name;        // loose file name relative to the module folder
    std::int32_t source = 0; // ImageSource
    std::int32_t format = 0; // format of the image data block
    std::vector<std::optional<UV>> frames;
    std::unique_ptr<sys::Texture> texture;
    std::unique_ptr<sys::VertexBuffer> quadBuffer;
    std::int32_t width = 0, height = 0;
    bool inArchive = false;
    std::int32_t useCount = 0;
    bool textureLoaded = false;
    std::int32_t archiveOffset = 0;

    // Reads name and source from the main data file unless already read.
    void readRecord();
    // The record, then the picture and frames; idempotent.
    void load();
    // Frees texture, quad buffer and frames; the record part stays.
    void unload();
    // Makes this image a picture read now from moduleFolder + path, chosen by the third character
    // from the end: 'b' BMP, 'g' or 'j' JPEG, 'p' PNG. The texture is padded to powers of two and
    // frame 0 covers the picture. The image joins the data manager's run-time images.
    void loadFromFile(const std::string& path);

    // Pixel size of a frame (0 for a frame the image does not have).
    float frameWidth(int frame) const;
    float frameHeight(int frame) const;
    // The frame's texture coordinates, or none for an index outside the table or an empty slot.
    const UV* frameAt(int frame) const;

    // --- Drawing: one quad per call in logical units, tinted and faded by `colour`. Frames the
    // image does not have, and images without a texture, draw nothing. ------------------------
    // Centred on (cx, cy); `flip` is a Flip.
    void drawFrame(int frame, float cx, float cy, float w, float h, const Colour& colour,
                   int flip = kFlipNone);
    // Top-left corner at (x, y).
    void drawFrameAt(int frame, float x, float y, float w, float h, const Colour& colour);
    // Around the current origin.
    void drawFrameCentred(int frame, float w, float h, const Colour& colour);
    void drawFrameHalf(int frame, float halfWidth, float halfHeight, const Colour& colour);
    // Progress bars, `fraction` from 0 to 1 of the frame: mode 0 the left part from x, 1 the right
    // part beyond the fraction, 2 the bottom part growing upward from y (the bar's bottom edge),
    // 3 the top part growing downward from y (the bar's top edge).
    void drawFramePartial(int mode, int frame, float x, float y, float w, float h, float fraction,
                          const Colour& colour);
    // As drawFrameAt, cut to the rectangle left..right, top..bottom.
    void drawFrameClippedAt(int frame, float x, float y, float w, float h, float left, float right, float top,
                            float bottom, const Colour& colour);
    // As drawFrame without flip, cut to the rectangle.
    void drawFrameClipped(int frame, float cx, float cy, float w, float h, float left, float right, float top,
                          float bottom, const Colour& colour);
    // An elliptic sector of radii w/2 and h/2 from the top, turning toward +x: `steps` thin
    // triangles of 476 for the whole ellipse (119 per quarter).
    void drawPie(int frame, float cx, float cy, float w, float h, int steps, const Colour& colour);

private:
    // Decodes the picture from its archive entry or loose file into texture and frames.
    void decode();
    void decodeFromArchive();
    void decodeLooseFiles();
    // Reads frame count, defined count and the defined frames for the picture's size.
    void readFrameTable(FileStream& stream);
    // Texture and quad buffer for the texels (device work is skipped without a backend).
    void createDeviceObjects(const std::vector<std::uint8_t>& bgra);
    // The primitive of every drawing operation: (x0, y0) gets (u0, vAtY0), (x1, y1) (u1, vAtY1).
    void drawQuad(float x0, float x1, float y0, float y1, float u0, float u1, float vAtY0, float vAtY1,
                  const Colour& colour);
    // A texture, a quad buffer and a device to draw them with.
    bool canDraw() const;

    bool runtime_ = false; // loaded with loadFromFile
};

} // namespace bramble
