#include "platform/font.h"

#include "app/engine.h"
#include "content/data.h"
#include "content/file_stream.h"
#include "platform/image.h"

namespace bramble {

void Font::load() {
    if (loaded) return;
    auto stream = data().openAt(offset);
    if (!stream) return;
    image = data().image(stream->readInt32());
    const int resolutions = static_cast<int>(data().resolutions.size());
    for (int r = 0; r < resolutions; ++r) {
        std::int32_t s = stream->readInt32();
        std::int32_t h = stream->readInt32();
        if (r == data().currentResolution) {
            spacing = static_cast<float>(s) * data().scale;
            lineHeight = static_cast<float>(h) * data().scale;
        }
    }
    glyphWidths.clear();
    glyphHeight = 0;
    if (image) {
        image->load();
        bool haveHeight = false;
        glyphWidths.reserve(image->frames.size());
        for (const auto& frame : image->frames) {
            if (!frame) {
                glyphWidths.push_back(0);
                continue;
            }
            glyphWidths.push_back((frame->u1 - frame->u0) * static_cast<float>(image->width) * data().scale);
            if (!haveHeight) {
                glyphHeight =
                    (frame->vTop - frame->vBottom) * static_cast<float>(image->height) * data().scale;
                haveHeight = true;
            }
        }
    }
    loaded = true;
}

void Font::unload() {
    if (!loaded) return;
    glyphWidths.clear();
    if (image) --image->useCount;
    image = nullptr;
    loaded = false;
}

} // namespace bramble
