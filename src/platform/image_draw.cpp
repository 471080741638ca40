// Sprite drawing: every operation ends in one textured quad (or, for pies, one triangle per call)
// on the image's own four-vertex buffer. Nothing is batched.
#include "app/engine.h"
#include "content/data.h"
#include "platform/image.h"
#include "system/system.h"

#include <utility>

namespace bramble {

void Image::drawQuad(float x0, float x1, float y0, float y1, float u0, float u1, float vAtY0, float vAtY1,
                     const Colour& colour) {
    // Nothing is drawn without a texture, a quad buffer and a device.
    if (!canDraw()) return;
    const std::uint32_t c = colour.toDeviceColour();
    auto* v = static_cast<sys::VertexColourTex*>(quadBuffer->lock(true));
    if (!v) return;
    // Strip order is (x0, y1), (x1, y1), (x0, y0), (x1, y0), making two triangles that share the
    // diagonal. Each y edge carries its own v.
    v[0] = {x0, y1, 0.0f, c, u0, vAtY1};
    v[1] = {x1, y1, 0.0f, c, u1, vAtY1};
    v[2] = {x0, y0, 0.0f, c, u0, vAtY0};
    v[3] = {x1, y0, 0.0f, c, u1, vAtY0};
    quadBuffer->unlock();
    auto& device = sys::graphics();
    device.setTexture(texture.get());
    device.setStreamSource(quadBuffer.get());
    device.drawTriangleStrip(0, 2);
}

void Image::drawFrame(int frame, float cx, float cy, float w, float h, const Colour& colour, int flip) {
    const UV* uv = frameAt(frame);
    if (!uv) return;
    // Flipping swaps the edges while the texture coordinates stay put. With kFlipX, x0 becomes cx
    // + w/2, so u0 lands on the right.
    float x0 = cx - w / 2, x1 = cx + w / 2, y0 = cy - h / 2, y1 = cy + h / 2;
    if (flip & kFlipX) std::swap(x0, x1);
    if (flip & kFlipY) std::swap(y0, y1);
    // vTop goes with y0 and vBottom with y1, so the frame's top is at the smaller y.
    drawQuad(x0, x1, y0, y1, uv->u0, uv->u1, uv->vTop, uv->vBottom, colour);
}

void Image::drawFrameAt(int frame, float x, float y, float w, float h, const Colour& colour) {
    if (const UV* uv = frameAt(frame))
        drawQuad(x, x + w, y, y + h, uv->u0, uv->u1, uv->vTop, uv->vBottom, colour);
}

void Image::drawFrameCentred(int frame, float w, float h, const Colour& colour) {
    // The full size is halved here; drawFrameHalf spans −half..half around (0, 0).
    drawFrameHalf(frame, w / 2, h / 2, colour);
}

void Image::drawFrameHalf(int frame, float halfWidth, float halfHeight, const Colour& colour) {
    if (const UV* uv = frameAt(frame))
        drawQuad(-halfWidth, halfWidth, -halfHeight, halfHeight, uv->u0, uv->u1, uv->vTop, uv->vBottom,
                 colour);
}

void Image::drawFramePartial(int mode, int frame, float x, float y, float w, float h, float f,
                             const Colour& colour) {
    const UV* uv = frameAt(frame);
    if (!uv) return;
    // For example, u0 0.2, u1 0.6 and fraction 0.25 give 0.3.
    const float uSplit = uv->u0 + f * (uv->u1 - uv->u0);
    switch (mode) {
    case 0:
        drawQuad(x, x + f * w, y, y + h, uv->u0, uSplit, uv->vTop, uv->vBottom, colour);
        break;
    case 1:
        drawQuad(x + f * w, x + w, y, y + h, uSplit, uv->u1, uv->vTop, uv->vBottom, colour);
        break;
    case 2:
        // The quad runs from y up to y − f × h, and v runs from vBottom toward vTop by the same
        // share. At f 0.5 it shows the lower half of the frame.
        drawQuad(x, x + w, y, y - f * h, uv->u0, uv->u1, uv->vBottom,
                 uv->vBottom - f * (uv->vBottom - uv->vTop), colour);
        break;
    case 3:
        // The counterpart of mode 2: y is the bar's top edge and the frame's top part grows down from
        // it, so a bar filling downwards stays inside its item (the quad the formula gives would sit
        // a whole bar below it).
        drawQuad(x, x + w, y, y + f * h, uv->u0, uv->u1, uv->vTop, uv->vTop + f * (uv->vBottom - uv->vTop),
                 colour);
        break;
    default:
        break;
    }
}

void Image::drawFrameClippedAt(int frame, float x, float y, float w, float h, float left, float right,
                               float top, float bottom, const Colour& colour) {
    const UV* uv = frameAt(frame);
    if (!uv) return;
    float x0 = x, x1 = x + w, y0 = y, y1 = y + h;
    // Only a frame entirely outside the rectangle is skipped; one touching an edge is still drawn.
    if (x0 > right || left > x1 || top > y1 || bottom < y0) return;
    // Every cut is a share of the full frame, so a frame cut on both sides keeps its scale.
    const float uSpan = uv->u1 - uv->u0, vSpan = uv->vBottom - uv->vTop;
    float u0 = uv->u0, u1 = uv->u1, vAtY0 = uv->vTop, vAtY1 = uv->vBottom;
    if (x0 < left) {
        // Each cut moves the texture edge by the same share of the frame. For x 0, w 100, left 25
        // and a u span of 0.5, u0 grows by 0.125.
        u0 += (left - x0) / w * uSpan;
        x0 = left;
    }
    if (x1 > right) {
        // right − x1 is negative here, so u1 moves left.
        u1 += uSpan * (right - x1) / w;
        x1 = right;
    }
    if (y0 < top) {
        // vSpan runs from vTop to vBottom, so cutting the top moves vAtY0 toward vBottom.
        vAtY0 += (top - y0) / h * vSpan;
        y0 = top;
    }
    if (y1 > bottom) {
        vAtY1 -= (y1 - bottom) / h * vSpan;
        y1 = bottom;
    }
    drawQuad(x0, x1, y0, y1, u0, u1, vAtY0, vAtY1, colour);
}

void Image::drawFrameClipped(int frame, float cx, float cy, float w, float h, float left, float right,
                             float top, float bottom, const Colour& colour) {
    // The centre is converted to the top-left corner.
    drawFrameClippedAt(frame, cx - w / 2, cy - h / 2, w, h, left, right, top, bottom, colour);
}

void Image::drawPie(int frame, float cx, float cy, float w, float h, int steps, const Colour& colour) {
    const UV* uv = frameAt(frame);
    // Zero or negative steps draw nothing.
    if (!uv || !canDraw() || steps <= 0) return;
    const auto& sine = data().sine;
    const auto& cosine = data().cosine;
    const float rx = w / 2, ry = h / 2;
    const float uCentre = (uv->u0 + uv->u1) / 2, uHalf = (uv->u1 - uv->u0) / 2;
    // vHalf is positive because v grows upward while screen y grows downward; this is why the
    // vertex lambda subtracts it.
    const float vCentre = (uv->vTop + uv->vBottom) / 2, vHalf = (uv->vTop - uv->vBottom) / 2;
    const std::uint32_t c = colour.toDeviceColour();
    // A rim point (dx, dy) on the unit circle, y down, with its texture coordinate at the same
    // relative place in the frame.
    const auto vertex = [&](float dx, float dy) {
        return sys::VertexColourTex{cx + rx * dx,         cy + ry * dy,        0.0f, c,
                                    uCentre + uHalf * dx, vCentre - vHalf * dy};
    };
    const sys::VertexColourTex centre{cx, cy, 0.0f, c, uCentre, vCentre};
    // The sector starts at the top of the ellipse.
    sys::VertexColourTex previous = vertex(0.0f, -1.0f);
    auto& device = sys::graphics();
    int drawn = 0;
    for (int quarter = 0; quarter < 4; ++quarter) {
        // Each quarter is the first rotated by 90° — (dx, dy) becomes (−dy, dx) — so the rim runs
        // on from the top through the right, bottom and left. Entry 0 is skipped; the previous rim
        // point stands in for it.
        for (std::size_t k = 1; k < sine.size(); ++k) {
            // Drawing stops after steps triangles; a larger count draws the whole ellipse.
            if (drawn == steps) return;
            const float s = sine[k], co = cosine[k];
            sys::VertexColourTex rim{};
            switch (quarter) {
            case 0:
                rim = vertex(s, -co);
                break;
            case 1:
                rim = vertex(co, s);
                break;
            case 2:
                rim = vertex(-s, co);
                break;
            default:
                rim = vertex(-co, -s);
                break;
            }
            // Each triangle rewrites the first three vertices of the buffer and is drawn on its
            // own.
            auto* v = static_cast<sys::VertexColourTex*>(quadBuffer->lock(true));
            if (!v) return;
            v[0] = centre;
            v[1] = previous;
            v[2] = rim;
            quadBuffer->unlock();
            device.setTexture(texture.get());
            device.setStreamSource(quadBuffer.get());
            device.drawTriangleStrip(0, 1);
            // The new rim point starts the next triangle, so neighbouring triangles share an edge.
            previous = rim;
            ++drawn;
        }
    }
}

} // namespace bramble
