#pragma once
// An image: one picture uploaded as one texture and cut into numbered frames. The record part is
// read from the main data file (name and source); the picture comes from an archive entry or a
// loose file the first time it is drawn.

#include "content/records.h"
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

class Image : public DataBase {
public:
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

private:
    // Decodes the picture from its archive entry or loose file into texture and frames.
    void decode();
};

} // namespace bramble
