// The game executable. Until the game shell exists it runs what there is: the window, full screen
// on its monitor, and the graphics device drawing a slowly turning textured square, so that a
// build can be seen to work. The game shell replaces the loop below.
//
//   BrambleEngine [--windowed] [--frames N]
//     --windowed  an ordinary 800 × 600 window instead of full screen
//     --frames N  exit after N frames (scripted runs without a display)

#include "system/graphics.h"
#include "system/matrix.h"
#include "system/os.h"
#include "system/sdl/sdl_backend.h"
#include "system/system.h"
#include "system/window.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

namespace sys = bramble::sys;

namespace {

constexpr char kClassName[] = "BrambleEngine";

struct Options {
    long frames = -1; // no limit
    bool windowed = false;
};

bool parseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--windowed") == 0) {
            options.windowed = true;
        } else if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            char* end = nullptr;
            options.frames = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || options.frames < 1) return false;
        } else {
            return false;
        }
    }
    return true;
}

// A checkerboard with a light frame, premultiplied B, G, R, A texels.
std::unique_ptr<sys::Texture> makeTexture(sys::GraphicsDevice& device) {
    constexpr int kSide = 64;
    std::unique_ptr<sys::Texture> texture = device.createTexture(kSide, kSide);
    if (!texture) return nullptr;
    const sys::LockedRect locked = texture->lock();
    for (int y = 0; y < kSide; ++y) {
        std::uint8_t* row = locked.bits + static_cast<std::ptrdiff_t>(y) * locked.pitch;
        for (int x = 0; x < kSide; ++x) {
            const bool frame = x < 2 || y < 2 || x >= kSide - 2 || y >= kSide - 2;
            const bool dark = ((x / 8) + (y / 8)) % 2 == 0;
            const std::uint32_t argb = frame ? 0xFFF0F0E0u : dark ? 0xFF1E6E78u : 0xFFE08A2Cu;
            row[x * 4 + 0] = static_cast<std::uint8_t>(argb);
            row[x * 4 + 1] = static_cast<std::uint8_t>(argb >> 8);
            row[x * 4 + 2] = static_cast<std::uint8_t>(argb >> 16);
            row[x * 4 + 3] = static_cast<std::uint8_t>(argb >> 24);
        }
    }
    texture->unlock();
    return texture;
}

std::unique_ptr<sys::VertexBuffer> makeQuad(sys::GraphicsDevice& device) {
    const sys::VertexColourTex corners[4] = {
        {-1, -1, 0.5f, 0xFFFFFFFFu, 0, 0},
        {-1, 1, 0.5f, 0xFFFFFFFFu, 0, 1},
        {1, -1, 0.5f, 0xFFFFFFFFu, 1, 0},
        {1, 1, 0.5f, 0xFFFFFFFFu, 1, 1},
    };
    std::unique_ptr<sys::VertexBuffer> quad =
        device.createVertexBuffer(sizeof corners, sys::VertexFormat::ColourTex);
    if (!quad) return nullptr;
    std::memcpy(quad->lock(true), corners, sizeof corners);
    quad->unlock();
    return quad;
}

void placeWindow(sys::WindowSystem& windows, bool windowed) {
    const sys::Rect monitor = windows.monitorRect();
    if (!windowed) {
        windows.setStyle(sys::WindowStyle::FullScreen);
        windows.setPosition(monitor.left, monitor.top, monitor.width(), monitor.height(), true);
        return;
    }
    const sys::Rect outer = windows.outerRectFor({0, 0, 800, 600}, sys::WindowStyle::Ordinary);
    windows.setPosition(monitor.left + monitor.width() / 2 - outer.width() / 2,
                        monitor.top + monitor.height() / 2 - outer.height() / 2, outer.width(),
                        outer.height(), false);
}

void drawFrame(sys::GraphicsDevice& device, sys::Texture& texture, sys::VertexBuffer& quad, double seconds) {
    const float width = static_cast<float>(device.backBufferWidth());
    const float height = static_cast<float>(device.backBufferHeight());
    const float side = 0.25f * (width < height ? width : height);
    device.setTransform(sys::TransformKind::Projection, sys::matrixOrthoLH(width, height, 0, 1));
    device.setTransform(sys::TransformKind::World,
                        sys::matrixMultiply(sys::matrixScaling(side, side, 1),
                                            sys::matrixRotationZ(static_cast<float>(seconds * 0.5))));
    device.setAlphaBlend(true);
    device.setLinearFilter(true);
    device.clear({}, 0xFF101820u);
    device.beginScene();
    device.setTexture(&texture);
    device.setStreamSource(&quad);
    device.drawTriangleStrip(0, 2);
    device.endScene();
    device.present();
}

int run(const Options& options) {
    sys::WindowSystem& windows = sys::windows();
    sys::Os& os = sys::os();
    if (!windows.registerClass(kClassName)) {
        os.messageBox("Failed to register the window class!", kClassName, sys::MessageIcon::Error);
        return 1;
    }
    // Another copy is running: it has been brought to the front instead.
    if (windows.activateWindowOfClass(kClassName)) return 0;
    if (!windows.createWindow(u"BrambleEngine", 0, 0, 100, 100)) {
        os.messageBox("Window creation error!", kClassName, sys::MessageIcon::Error);
        return 1;
    }
    placeWindow(windows, options.windowed);
    windows.show();

    sys::GraphicsDevice& device = sys::graphics();
    const sys::PresentParameters parameters{.vsync = true};
    if (!device.create(parameters)) {
        os.messageBox("Failed to create device!", kClassName, sys::MessageIcon::Error);
        return 1;
    }
    std::unique_ptr<sys::Texture> texture = makeTexture(device);
    std::unique_ptr<sys::VertexBuffer> quad = makeQuad(device);
    if (!texture || !quad) return 1;

    const std::int64_t start = os.performanceCounter();
    bool needsReset = false;
    for (long frame = 0; options.frames < 0 || frame < options.frames;) {
        bool running = true;
        while (std::optional<sys::Message> message = windows.peekMessage()) {
            if (message->type == sys::MessageType::Quit || message->type == sys::MessageType::Close)
                running = false;
            if (message->type == sys::MessageType::Size) needsReset = true;
        }
        if (!running) break;
        if (windows.isMinimised()) {
            os.sleep(10);
            continue;
        }
        if (needsReset || device.testCooperativeLevel() != sys::DeviceState::Ok) {
            if (!device.reset(parameters)) {
                os.sleep(10);
                continue;
            }
            needsReset = false;
        }
        const double seconds = static_cast<double>(os.performanceCounter() - start) /
                               static_cast<double>(os.performanceFrequency());
        drawFrame(device, *texture, *quad, seconds);
        ++frame;
    }
    texture.reset();
    quad.reset();
    device.release();
    windows.destroyWindow();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parseOptions(argc, argv, options)) {
        std::fputs("usage: BrambleEngine [--windowed] [--frames N]\n", stderr);
        return 2;
    }
    sys::install(sys::makeSdlBackend());
    const int code = run(options);
    sys::install(nullptr);
    return code;
}
