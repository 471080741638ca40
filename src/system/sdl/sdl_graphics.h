#pragma once
// The graphics device of the SDL backend: the software device, each presented frame copied into a
// streaming texture and drawn over the window's client area by an SDL renderer.

#include "system/sdl/sdl_window.h"
#include "system/soft/soft_device.h"

#include <SDL2/SDL_render.h>
#include <functional>

namespace bramble::sys {

class SdlGraphicsDevice final : public SoftwareDevice {
public:
    explicit SdlGraphicsDevice(SdlWindowSystem& windows);
    ~SdlGraphicsDevice() override;

    // Fails without a window or when no renderer can be made for it.
    bool create(const PresentParameters& parameters) override;
    void release() override;
    bool reset(const PresentParameters& parameters) override;

    SDL_Renderer* sdlRenderer() const { return renderer_; }
    // Hears every present, shown or not (a recorded session counts frames by it).
    void setPresentObserver(std::function<void()> observer) { presentObserver_ = std::move(observer); }

private:
    bool makeRenderer(bool vsync);
    void destroyRenderer();
    void show(std::span<const std::uint8_t> bgra, int width, int height);

    SdlWindowSystem& windows_;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int textureWidth_ = 0, textureHeight_ = 0;
    bool vsync_ = false;
    std::function<void()> presentObserver_;
};

} // namespace bramble::sys
