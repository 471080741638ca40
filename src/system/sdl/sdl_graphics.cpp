#include "system/sdl/sdl_graphics.h"

#include <SDL2/SDL.h>

namespace bramble::sys {

SdlGraphicsDevice::SdlGraphicsDevice(SdlWindowSystem& windows)
    : SoftwareDevice([&windows] { return windows.clientRect(); }), windows_(windows) {
    setPresentHook([this](std::span<const std::uint8_t> bgra, int width, int height) {
        show(bgra, width, height);
        if (presentObserver_) presentObserver_();
    });
    // A renderer must not outlive its window.
    windows_.setBeforeDestroy([this] { destroyRenderer(); });
}

SdlGraphicsDevice::~SdlGraphicsDevice() {
    windows_.setBeforeDestroy({});
    destroyRenderer();
}

bool SdlGraphicsDevice::makeRenderer(bool vsync) {
    SDL_Window* window = windows_.sdlWindow();
    if (window == nullptr) return false;
    const Uint32 sync = vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
    renderer_ = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | sync);
    // Without a graphics driver, SDL's own software renderer still shows the frames.
    if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE | sync);
    vsync_ = vsync;
    return renderer_ != nullptr;
}

void SdlGraphicsDevice::destroyRenderer() {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    texture_ = nullptr;
    textureWidth_ = textureHeight_ = 0;
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
}

bool SdlGraphicsDevice::create(const PresentParameters& parameters) {
    if (created() || !makeRenderer(parameters.vsync)) return false;
    if (SoftwareDevice::create(parameters)) return true;
    destroyRenderer();
    return false;
}

void SdlGraphicsDevice::release() {
    SoftwareDevice::release();
    destroyRenderer();
}

bool SdlGraphicsDevice::reset(const PresentParameters& parameters) {
    if (!created()) return false;
    // The window may have been made again since the renderer went with the old one.
    if (renderer_ == nullptr && !makeRenderer(parameters.vsync)) return false;
    if (parameters.vsync != vsync_) {
        if (SDL_RenderSetVSync(renderer_, parameters.vsync ? 1 : 0) == 0) {
            vsync_ = parameters.vsync;
        } else {
            // A renderer that cannot switch is made again with the new setting.
            destroyRenderer();
            if (!makeRenderer(parameters.vsync)) return false;
        }
    }
    return SoftwareDevice::reset(parameters);
}

void SdlGraphicsDevice::show(std::span<const std::uint8_t> bgra, int width, int height) {
    if (renderer_ == nullptr || width <= 0 || height <= 0) return;
    if (texture_ == nullptr || width != textureWidth_ || height != textureHeight_) {
        if (texture_ != nullptr) SDL_DestroyTexture(texture_);
        // SDL names formats by byte order with BGRA32 (ARGB8888 on little-endian machines).
        texture_ =
            SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_BGRA32, SDL_TEXTUREACCESS_STREAMING, width, height);
        textureWidth_ = texture_ != nullptr ? width : 0;
        textureHeight_ = texture_ != nullptr ? height : 0;
        if (texture_ == nullptr) return;
    }
    if (bgra.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) return;
    SDL_UpdateTexture(texture_, nullptr, bgra.data(), width * 4);
    SDL_RenderClear(renderer_);
    // Stretched over the whole client area, should it differ from the back buffer until the next reset.
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
}

} // namespace bramble::sys
