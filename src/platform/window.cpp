/*
 * Implements the game window: it reads the monitor, fits the logical view inside the content's
 * limits, switches between full-screen and windowed layouts, and keeps the graphics device reset
 * and configured. Mode changes go through applyMode, which only does anything once the device
 * exists and the window is active. It records a change by setting needsReset_. The next beginFrame
 * then resets the device and calls setupDevice, which rebuilds the projection and the bars from
 * the new view size. Each frame is beginFrame, clearAndBegin, drawing, drawBars, present. Window
 * messages are routed to the input, the game and the installed hooks.
 */
#include "platform/window.h"

#include "app/console.h"
#include "app/engine.h"
#include "app/game.h"
#include "content/data.h"
#include "platform/input.h"
#include "system/keys.h"
#include "system/matrix.h"
#include "system/os.h"
#include "system/system.h"

#include <cmath>

namespace bramble {

namespace {
constexpr std::size_t kTitleUnits = 69;
constexpr std::uint32_t kOpaqueBlack = 0xFF000000u;

// Integer part of a size is odd.
bool oddWhole(float size) {
    // Uses the floored whole part, so 1023.4 counts as odd; negative odd values count too, since
    // their remainder is -1.
    return static_cast<long long>(std::floor(size)) % 2 != 0;
}
} // namespace

Window::Window() {
    readMonitor();
}

Window::~Window() {
    // When the system layer is not installed, the device and window are left alone.
    if (!sys::installed()) return;
    sys::graphics().release();
    if (sys::windows().hasWindow()) sys::windows().destroyWindow();
}

void Window::readMonitor() {
    sys::Rect monitor = sys::windows().monitorRect();
    monitorWidth_ = static_cast<float>(monitor.width());
    monitorHeight_ = static_cast<float>(monitor.height());
    monitorLeft_ = monitor.left;
    monitorTop_ = monitor.top;
}

void Window::setLimits(float minWidth, float minHeight, float maxWidth, float maxHeight) {
    minWidth_ = minWidth;
    minHeight_ = minHeight;
    maxWidth_ = maxWidth;
    maxHeight_ = maxHeight;
}

void Window::setLimits(const Resolution& r) {
    setLimits(static_cast<float>(r.minWidth), static_cast<float>(r.minHeight), static_cast<float>(r.maxWidth),
              static_cast<float>(r.maxHeight));
}

void Window::setClientSize(int width, int height) {
    clientWidth_ = width;
    clientHeight_ = height;
}

void Window::setTitle(int localizationIndex) {
    // An index with no localized text leaves the title unchanged.
    if (const Localization* text = data().localization(localizationIndex)) setTitleText(text->text);
}

void Window::setTitleText(const std::u16string& title) {
    // Longer titles are cut to kTitleUnits UTF-16 code units; shorter ones are kept whole.
    title_ = title.substr(0, kTitleUnits);
}

void Window::initialise() {
    log("Initialization window...");
    auto& windows = sys::windows();
    if (!windows.registerClass(kWindowClassName)) fatal("Failed to register the window class!");
    // The placeholder rectangle is replaced by applyMode below, which positions and sizes the
    // window for the chosen mode.
    if (!windows.createWindow(title_, 0, 0, 100, 100)) fatal("Window creation error!");
    if (!sys::graphics().create(presentParameters())) {
        windows.destroyWindow();
        fatal("Failed to create device!");
    }
    log("Create device successfully");
    // Runs before show: appliedFullScreen_ starts false and fullScreen_ starts true, so by default
    // the first call switches to the full-screen style and layout and sets needsReset_.
    applyMode();
    windows.show();
    // One black frame is presented so the newly shown window starts cleared.
    if (beginFrame()) {
        clearAndBegin();
        present();
    }
    log("Init window successfully");
}

sys::PresentParameters Window::presentParameters() const {
    sys::PresentParameters parameters;
    parameters.vsync = appliedVsync_;
    return parameters;
}

void Window::computeViewSize(float w, float h) {
    // A zero or negative request (a windowed mode asked for before any client size was set) has no
    // aspect ratio to keep: it gets the largest view the limits allow.
    if (!(w > 0) || !(h > 0)) {
        w = maxWidth_;
        h = maxHeight_;
    }
    if (minWidth_ <= w && w <= maxWidth_ && minHeight_ <= h && h <= maxHeight_) {
        viewWidth_ = w;
        viewHeight_ = h;
    } else if (w > maxWidth_ || h > maxHeight_) {
        // Takes the smaller scale so both sides end inside the maxima, rounding down. With a
        // maximum of 1920×1080, a request of 3840×1600 gives a = 0.675 and b = 0.5, so the view
        // becomes 1920×800.
        float a = maxHeight_ / h, b = maxWidth_ / w;
        if (a >= b) {
            viewWidth_ = maxWidth_;
            viewHeight_ = std::floor(h * b);
        } else {
            viewWidth_ = std::floor(w * a);
            viewHeight_ = maxHeight_;
        }
        if (oddWhole(viewWidth_)) viewWidth_ -= 1;
        if (oddWhole(viewHeight_)) viewHeight_ -= 1;
    } else {
        // Takes the larger scale so both sides reach the minima, rounding up. With a minimum of
        // 800×600, a request of 640×480 gives a = b = 1.25, so the view becomes 800×600.
        float a = minHeight_ / h, b = minWidth_ / w;
        if (a <= b) {
            viewWidth_ = minWidth_;
            viewHeight_ = std::ceil(h * b);
        } else {
            viewWidth_ = std::ceil(w * a);
            viewHeight_ = minHeight_;
        }
        if (oddWhole(viewWidth_)) viewWidth_ += 1;
        if (oddWhole(viewHeight_)) viewHeight_ += 1;
    }
    // The halves are kept because the view's origin is its centre.
    halfViewWidth_ = viewWidth_ * 0.5f;
    halfViewHeight_ = viewHeight_ * 0.5f;
}

void Window::goFullScreen() {
    computeViewSize(monitorWidth_, monitorHeight_);
    // Remembers the monitor size this layout was made for, so applyMode can tell when the monitor
    // has changed.
    appliedWidth_ = monitorWidth_;
    appliedHeight_ = monitorHeight_;
    sys::windows().setPosition(monitorLeft_, monitorTop_, static_cast<int>(monitorWidth_),
                               static_cast<int>(monitorHeight_), true);
}

void Window::goWindowed() {
    computeViewSize(static_cast<float>(clientWidth_), static_cast<float>(clientHeight_));
    // The outer rectangle includes the window frame, and it is centred on the monitor. On a
    // 1920-wide monitor at left 0, an outer width of 1296 gives left = 960 − 648 = 312.
    sys::Rect outer =
        sys::windows().outerRectFor(sys::Rect{0, 0, clientWidth_, clientHeight_}, sys::WindowStyle::Ordinary);
    int left = monitorLeft_ + static_cast<int>(monitorWidth_) / 2 - outer.width() / 2;
    int top = monitorTop_ + static_cast<int>(monitorHeight_) / 2 - outer.height() / 2;
    sys::windows().setPosition(left, top, outer.width(), outer.height(), false);
}

void Window::applyMode() {
    auto& windows = sys::windows();
    // A request made while inactive waits here; setActive calls applyMode again on activation.
    if (!sys::graphics().created() || !active_) return;
    readMonitor();
    // Vsync is carried by the present parameters, so a change only takes effect through a device
    // reset.
    if (vsync_ != appliedVsync_) {
        appliedVsync_ = vsync_;
        needsReset_ = true;
    }
    if (fullScreen_ != appliedFullScreen_) {
        appliedFullScreen_ = fullScreen_;
        if (fullScreen_) {
            windows.setStyle(sys::WindowStyle::FullScreen);
            goFullScreen();
        } else {
            windows.setStyle(sys::WindowStyle::Ordinary);
            goWindowed();
        }
    } else if (fullScreen_) {
        // Already full screen: the layout is redone only if the orientation or the monitor size
        // has changed since it was last applied.
        int orientation = windows.displayOrientation();
        if (orientation == displayOrientation_ && monitorWidth_ == appliedWidth_ &&
            monitorHeight_ == appliedHeight_)
            return;
        displayOrientation_ = orientation;
        goFullScreen();
    } else {
        sys::Rect client = windows.clientRect();
        // A zero client dimension is not treated as a mismatch.
        bool widthOff = client.width() != 0 && client.width() != clientWidth_;
        bool heightOff = client.height() != 0 && client.height() != clientHeight_;
        // A window that already has the requested client size still needs its first view size.
        if (!widthOff && !heightOff && viewWidth_ > 0) return;
        goWindowed();
    }
    // Every layout change ends here, so the next beginFrame resets the device and reruns
    // setupDevice with the new view size.
    needsReset_ = true;
}

void Window::setupDevice() {
    auto& device = sys::graphics();
    float projectionWidth = viewWidth_, projectionHeight = viewHeight_;
    barMode_ = 0;
    barWidth_ = barHeight_ = 0;
    if (fullScreen_) {
        // Aspect ratios within 0.001 of each other count as equal.
        float d = std::fabs(monitorWidth_ / monitorHeight_ - viewWidth_ / viewHeight_);
        if (d < 0.001f) {
            // The aspect ratios match: no bars.
        } else if (monitorHeight_ / viewHeight_ < monitorWidth_ / viewWidth_) {
            // The monitor is relatively wider, so the bars go left and right. For a 1920×1080
            // monitor and a 1280×1024 view, projectionWidth = ceil(1820.4) = 1821, and each bar is
            // ceil(541 / 0.9484 × 0.5) = 286 pixels wide.
            barMode_ = 1;
            projectionWidth = std::ceil(monitorWidth_ * viewHeight_ / monitorHeight_);
            barWidth_ = std::ceil((projectionWidth - viewWidth_) / (projectionWidth / monitorWidth_) * 0.5f);
        } else {
            // The monitor is relatively taller, so the bars go above and below, computed the same
            // way along the height.
            barMode_ = 2;
            projectionHeight = std::ceil(monitorHeight_ * viewWidth_ / monitorWidth_);
            barHeight_ =
                std::ceil((projectionHeight - viewHeight_) / (projectionHeight / monitorHeight_) * 0.5f);
        }
        unitsPerPixelX_ = projectionWidth / monitorWidth_;
        unitsPerPixelY_ = projectionHeight / monitorHeight_;
    } else {
        // Windowed, the view is stretched over the client area with no bars, so the x and y ratios
        // may differ.
        unitsPerPixelX_ = viewWidth_ / static_cast<float>(clientWidth_);
        unitsPerPixelY_ = viewHeight_ / static_cast<float>(clientHeight_);
    }
    projectionWidth_ = projectionWidth;
    projectionHeight_ = projectionHeight;
    // The projection is wider or taller than the view by the bar area, so the view keeps its
    // aspect ratio in the middle of the screen.
    device.setTransform(sys::TransformKind::Projection,
                        sys::matrixOrthoLH(projectionWidth, projectionHeight, 0, 1));
    device.setTransform(sys::TransformKind::World, sys::matrixIdentity());
    device.setTransform(sys::TransformKind::View, sys::matrixIdentity());
    device.setAlphaBlend(true);
    device.setDestBlend(sys::DestBlend::InvSrcAlpha);
    device.setLinearFilter(true);
    sys::windows().focus();
}

bool Window::beginFrame() {
    auto& device = sys::graphics();
    // A pending reset from applyMode is tried first; if it fails, the cooperative level decides
    // what happens next.
    if (needsReset_ && device.reset(presentParameters())) {
        needsReset_ = false;
        setupDevice();
    }
    sys::DeviceState state = device.testCooperativeLevel();
    if (state == sys::DeviceState::Ok) return true;
    // Lost: the frame is skipped (after a short sleep) until the device can be reset; asked twice so
    // that a device that became resettable meanwhile is reset in this frame rather than the next.
    if (state == sys::DeviceState::Lost && device.testCooperativeLevel() == sys::DeviceState::Lost) {
        sys::os().sleep(10);
        return false;
    }
    // Any state other than Ok or a still-lost device is treated as ready for a reset; a failed
    // reset skips the frame.
    if (!device.reset(presentParameters())) return false;
    needsReset_ = false;
    setupDevice();
    return true;
}

void Window::clearAndBegin() {
    sys::graphics().clear({}, kOpaqueBlack);
    sys::graphics().beginScene();
}

void Window::drawBars() {
    if (!fullScreen_) return;
    // Bars are cleared in monitor pixels as left, top, right, bottom. In the 286-pixel example,
    // mode 1 clears 0–286 and 1634–1920 across the full height.
    int mw = static_cast<int>(monitorWidth_), mh = static_cast<int>(monitorHeight_);
    int bw = static_cast<int>(barWidth_), bh = static_cast<int>(barHeight_);
    if (barMode_ == 1) {
        sys::Rect bars[] = {{0, 0, bw, mh}, {mw - bw, 0, mw, mh}};
        sys::graphics().clear(bars, kOpaqueBlack);
    } else if (barMode_ == 2) {
        sys::Rect bars[] = {{0, 0, mw, bh}, {0, mh - bh, mw, mh}};
        sys::graphics().clear(bars, kOpaqueBlack);
    }
}

void Window::present() {
    sys::graphics().endScene();
    sys::graphics().present();
}

bool Window::fitsOnMonitor(int width, int height) {
    sys::Rect outer = sys::windows().outerRectFor(sys::Rect{0, 0, width, height}, sys::WindowStyle::Ordinary);
    return monitorWidth_ >= static_cast<float>(outer.width()) &&
           monitorHeight_ >= static_cast<float>(outer.height());
}

void Window::setActive(bool flag) {
    // Repeated reports of the same state are ignored, so each hook fires once per change.
    if (flag == active_) return;
    active_ = flag;
    Singletons& s = singletons();
    if (active_) {
        if (activationHooks_.resumeAudio) activationHooks_.resumeAudio();
        if (s.input) s.input->reset();
        if (s.game) s.game->restartClock();
        // Deactivation minimised a full-screen window, so it is stretched back over the monitor
        // before applyMode runs the check it skipped while inactive.
        if (fullScreen_)
            sys::windows().setPosition(monitorLeft_, monitorTop_, static_cast<int>(monitorWidth_),
                                       static_cast<int>(monitorHeight_), true);
        applyMode();
        if (s.game) s.game->fireEvent("onWindowActivated", s.game);
    } else {
        if (activationHooks_.pauseAudio) activationHooks_.pauseAudio();
        if (activationHooks_.pauseVideo) activationHooks_.pauseVideo();
        if (fullScreen_) sys::windows().minimise();
    }
}

bool Window::handleMessage(const sys::Message& m) {
    Singletons& s = singletons();
    Input* input = s.input;
    using sys::MessageType;
    switch (m.type) {
    case MessageType::Size:
        if (m.sizeKind == sys::SizeKind::Maximised && !fullScreen_) {
            fullScreen_ = true;
            applyMode();
            if (s.game) s.game->fireEvent("onFullscreen", s.game);
        }
        return false;
    case MessageType::Activate:
        // Activation of a minimised window counts as deactivation.
        setActive(m.active && !m.minimised);
        return false;
    case MessageType::SetFocus:
        setActive(true);
        return false;
    case MessageType::KillFocus:
        setActive(false);
        return false;
    case MessageType::Close:
        if (s.game) s.game->quitMode = 0;
        sys::windows().postQuit(0);
        return true;
    case MessageType::EraseBackground:
        // The cursor is marked as shown only when the systemCursorMode hook exists and returns
        // true. Returning true reports the message as handled here.
        if (input && activationHooks_.systemCursorMode && activationHooks_.systemCursorMode())
            input->markEngineCursorShown();
        sys::windows().focus();
        return true;
    case MessageType::DisplayChange:
        applyMode();
        return false;
    case MessageType::KeyDown:
        if (input) {
            input->keyEvent(m.key, true);
            // A key press also asks the input for the character it produces.
            input->requestCharacter(m.key, m.keyData, m.character);
        }
        return false;
    case MessageType::KeyUp:
        if (input) input->keyEvent(m.key, false);
        return false;
    case MessageType::SysKeyDown:
        return m.key == sys::vk::Menu; // Alt alone does not open the system menu
    case MessageType::MouseMove:
        if (input) input->mouseMove(m.x, m.y);
        return false;
    case MessageType::ButtonDown:
        if (input) {
            // The pointer position is updated first, so the press is recorded where the pointer
            // is.
            input->mouseMove(m.x, m.y);
            input->mouseButton(m.button, true);
        }
        return false;
    case MessageType::ButtonUp:
        if (input) input->mouseButton(m.button, false);
        return false;
    case MessageType::MouseWheel:
        // Only the wheel's direction is kept: a negative delta gives -1, and zero or positive
        // gives 1.
        if (input) input->setWheel(m.wheel < 0 ? -1 : 1);
        return false;
    case MessageType::JoystickMove:
        if (input) input->joystickMove(m.x, m.y);
        return false;
    case MessageType::JoystickButtonDown:
        if (input) input->joystickButtons(m.buttons, true);
        return false;
    case MessageType::JoystickButtonUp:
        if (input) input->joystickButtons(m.buttons, false);
        return false;
    case MessageType::Quit:
        return false;
    }
    return false;
}

} // namespace bramble
