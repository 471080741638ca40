#pragma once
// A bitmap font: an image whose frame k is the glyph of character code k, with its spacing, line
// height and the glyph metrics computed from the frames.

#include "content/records.h"
#include "platform/colour.h"

#include <cstdint>
#include <vector>

namespace bramble {

class Image;

class Font : public DataBase {
public:
    Image* image = nullptr; // holds one use of it while loaded
    float spacing = 0;      // extra advance after each glyph
    float lineHeight = 0;
    std::vector<float> glyphWidths; // one per frame slot of the image, in pixels
    float glyphHeight = 0;          // pixel height of the first defined frame
    Colour savedColour;
    std::int32_t useCount = 0;

    // Reads the image index and the spacing and line height of the current resolution, loads the
    // image and computes the glyph metrics; idempotent.
    void load();
    // Frees the metrics and gives back the font's use of its image.
    void unload();
};

} // namespace bramble
