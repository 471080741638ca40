#pragma once
// The one game window and its graphics device. It decides the logical view size from the content's
// resolution limits and the monitor or window size, switches between a borderless full-screen
// window and an ordinary one, keeps the device usable across loss and reset, sets the fixed render
// state every drawing operation relies on, turns window messages into calls on the input, audio
// and the game, and frames every pass with clear, bars and present.
//
// Logical coordinates: the view is viewWidth × viewHeight units with the origin at its centre and
// x to the right. The projection set here has y up; levels and GUIs draw through a world transform
// that flips y, so everything content sees has y growing downward.

#include "system/graphics.h"
#include "system/window.h"

#include <cstdint>
#include <functional>
#include <string>

namespace bramble {

struct Resolution;

inline constexpr const char* kWindowClassName = "BrambleEngine";

// What activation and deactivation reach beyond the window: audio pausing for the window's reason,
// the video in progress, and whether the cursor is in system-cursor mode. Each subsystem installs
// its own when it starts; a missing one is skipped.
struct WindowHooks {
    std::function<void()> pauseAudio;
    std::function<void()> resumeAudio;
    std::function<void()> pauseVideo;
    std::function<bool()> systemCursorMode;
};

class Window {
public:
    // Reads the primary monitor's rectangle.
    Window();
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Creates the window and the device; every failure ends the process through the fatal path.
    void initialise();

    void setLimits(float minWidth, float minHeight, float maxWidth, float maxHeight);
    void setLimits(const Resolution& resolution);
    // Requests, applied by the next applyMode.
    void setClientSize(int width, int height);
    void setFullScreen(bool flag) { fullScreen_ = flag; }
    void setVsync(bool flag) { vsync_ = flag; }
    // The title is taken from a localized text; it only shows when set before the window exists.
    void setTitle(int localizationIndex);
    void setTitleText(const std::u16string& title);

    void applyMode();
    bool fitsOnMonitor(int width, int height);
    void setActive(bool flag);

    bool beginFrame();
    void clearAndBegin();
    void drawBars();
    void present();
    void setupDevice();

    // The window procedure: true when the message was handled here.
    bool handleMessage(const sys::Message& message);

    // The view size for a requested pixel size (kept inside the limits, aspect ratio kept, odd sizes
    // made even); sets viewWidth/Height and their halves.
    void computeViewSize(float width, float height);

    bool active() const { return active_; }
    bool fullScreen() const { return fullScreen_; }
    bool vsync() const { return vsync_; }
    bool needsReset() const { return needsReset_; }
    const std::u16string& title() const { return title_; }
    float viewWidth() const { return viewWidth_; }
    float viewHeight() const { return viewHeight_; }
    float halfViewWidth() const { return halfViewWidth_; }
    float halfViewHeight() const { return halfViewHeight_; }
    float unitsPerPixelX() const { return unitsPerPixelX_; }
    float unitsPerPixelY() const { return unitsPerPixelY_; }
    int barMode() const { return barMode_; }
    float barWidth() const { return barWidth_; }
    float barHeight() const { return barHeight_; }
    float monitorWidth() const { return monitorWidth_; }
    float monitorHeight() const { return monitorHeight_; }
    int clientWidth() const { return clientWidth_; }
    int clientHeight() const { return clientHeight_; }
    float projectionWidth() const { return projectionWidth_; }
    float projectionHeight() const { return projectionHeight_; }
    WindowHooks& hooks() { return activationHooks_; }

private:
    void readMonitor();
    void goFullScreen();
    void goWindowed();
    sys::PresentParameters presentParameters() const;

    std::u16string title_;
    bool needsReset_ = true;
    bool active_ = true;
    int clientWidth_ = 0, clientHeight_ = 0;
    float viewWidth_ = 0, viewHeight_ = 0;
    float halfViewWidth_ = 0, halfViewHeight_ = 0;
    float minWidth_ = 0, minHeight_ = 0, maxWidth_ = 0, maxHeight_ = 0;
    float monitorWidth_ = 0, monitorHeight_ = 0;
    int monitorLeft_ = 0, monitorTop_ = 0;
    float unitsPerPixelX_ = 1, unitsPerPixelY_ = 1;
    bool fullScreen_ = true;
    bool vsync_ = false;
    int barMode_ = 0;
    float barWidth_ = 0, barHeight_ = 0;
    bool appliedFullScreen_ = false, appliedVsync_ = false;
    int displayOrientation_ = 0;
    float appliedWidth_ = 0, appliedHeight_ = 0;
    float projectionWidth_ = 0, projectionHeight_ = 0;
    WindowHooks activationHooks_;
};

} // namespace bramble
