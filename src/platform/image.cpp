#include "platform/image.h"

#include "app/engine.h"
#include "content/data.h"
#include "content/file_stream.h"

namespace bramble {

void Image::readRecord() {
    if (loaded) return;
    if (auto stream = data().openAt(offset)) {
        name = stream->readString();
        source = stream->readInt32();
    }
    loaded = true;
}

void Image::load() {
    readRecord();
    if (!textureLoaded) decode();
}

void Image::unload() {
    if (!textureLoaded) return;
    texture.reset();
    quadBuffer.reset();
    frames.clear();
    textureLoaded = false;
}

} // namespace bramble
