/*
 * Holds an image's record (name and source, read once from the main data file) and, separately,
 * its decoded picture as a texture, a quad buffer and a frame table. load() reads the record and
 * then decodes while textureLoaded is false; unload() frees only the decoded part, so the next
 * load decodes again without rereading. Frame queries check bounds and empty slots.
 * createDeviceObjects uploads texels row by row and prepares a zeroed four-vertex buffer.
 */
#include "platform/image.h"

#include "app/engine.h"
#include "content/data.h"
#include "content/file_stream.h"
#include "system/system.h"

#include <algorithm>
#include <cstring>

namespace bramble {

Image::~Image() {
    // Whoever made a run-time image destroys it; the list must not keep pointing at it.
    if (runtime_ && singletons().data) std::erase(data().runtimeImages, this);
}

void Image::readRecord() {
    if (loaded) return;
    if (auto stream = data().openAt(offset)) {
        name = stream->readString();
        source = stream->readInt32();
    }
    // The flag is set even when the stream fails, so the record is not retried and name and source
    // keep their defaults.
    loaded = true;
}

void Image::load() {
    readRecord();
    if (!textureLoaded) decode();
}

void Image::unload() {
    if (!textureLoaded) return;
    // The record fields stay, so a later load() only decodes.
    texture.reset();
    quadBuffer.reset();
    frames.clear();
    textureLoaded = false;
}

const UV* Image::frameAt(int frame) const {
    // A negative index, an index past the table and an empty slot all give null.
    if (frame < 0 || static_cast<std::size_t>(frame) >= frames.size() || !frames[frame]) return nullptr;
    return &*frames[frame];
}

float Image::frameWidth(int frame) const {
    const UV* uv = frameAt(frame);
    // For example, width 256 and a u span of 0.5 give 128 pixels.
    return uv ? static_cast<float>(width) * (uv->u1 - uv->u0) : 0.0f;
}

float Image::frameHeight(int frame) const {
    const UV* uv = frameAt(frame);
    return uv ? static_cast<float>(height) * (uv->vTop - uv->vBottom) : 0.0f;
}

bool Image::canDraw() const {
    // Without an installed system every drawing call returns before touching the device.
    return texture && quadBuffer && sys::installed();
}

void Image::createDeviceObjects(const std::vector<std::uint8_t>& bgra) {
    // Old objects are released first, so a failed creation leaves none behind.
    texture.reset();
    quadBuffer.reset();
    // The bramble tool reads content without a device.
    if (!sys::installed()) return;
    auto& device = sys::graphics();
    texture = device.createTexture(width, height);
    if (texture) {
        const sys::LockedRect locked = texture->lock();
        const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
        // Row by row: the device's pitch may be wider than the picture's rows.
        if (locked.bits && bgra.size() >= rowBytes * static_cast<std::size_t>(height))
            for (int y = 0; y < height; ++y)
                std::memcpy(locked.bits + static_cast<std::ptrdiff_t>(y) * locked.pitch,
                            bgra.data() + y * rowBytes, rowBytes);
        texture->unlock();
    }
    // This makes room for four vertices: one strip of two triangles, or one triangle for pies.
    quadBuffer = device.createVertexBuffer(4 * sizeof(sys::VertexColourTex), sys::VertexFormat::ColourTex);
    if (quadBuffer) {
        // The vertices start zeroed until a draw call fills them.
        if (void* vertices = quadBuffer->lock(false)) std::memset(vertices, 0, quadBuffer->size());
        quadBuffer->unlock();
    }
}

} // namespace bramble
