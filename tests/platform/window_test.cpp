/*
 * Checks Window against a headless backend whose monitor rectangle each fixture chooses. The tests
 * cover the view size chosen from the limits and aspect ratio, full-screen letterbox bars,
 * windowed placement, messages passed to Game and Input, activation and a lost device. The fixture
 * installs the backend and registers its game and input in the singletons. started registers a new
 * window there and sets limits, mode and client size before initialise. The singletons are reset
 * afterwards, so no later test finds pointers to this fixture's destroyed members.
 */
#include "app/engine.h"
#include "app/game.h"
#include "platform/input.h"
#include "platform/window.h"
#include "support/headless.h"
#include "system/keys.h"

#include <gtest/gtest.h>

using namespace bramble;

namespace {

struct Limits {
    float minW, minH, maxW, maxH;
};
constexpr Limits kLimits{800, 600, 1024, 768};

class WindowTest : public ::testing::Test {
protected:
    // The backend is built in the initialiser list, before the body registers game and input, and
    // fixtures for other monitors pass their rectangle here.
    explicit WindowTest(sys::Rect monitor = {0, 0, 1920, 1080})
        : backend(test::installHeadless(config(monitor))) {
        singletons().game = &game;
        singletons().input = &input;
    }
    ~WindowTest() override { singletons() = Singletons{}; }
    static sys::HeadlessConfig config(sys::Rect monitor) {
        sys::HeadlessConfig c;
        c.monitor = monitor;
        return c;
    }
    std::unique_ptr<Window> started(bool fullScreen = true, int clientWidth = 900, int clientHeight = 700) {
        auto window = std::make_unique<Window>();
        singletons().window = window.get();
        window->setLimits(kLimits.minW, kLimits.minH, kLimits.maxW, kLimits.maxH);
        window->setFullScreen(fullScreen);
        window->setClientSize(clientWidth, clientHeight);
        window->initialise();
        return window;
    }
    test::HeadlessScope backend;
    Game game;
    Input input;
};

} // namespace

TEST_F(WindowTest, ViewSizeKeepsTheLimitsAndTheAspectRatio) {
    struct Case {
        float w, h, viewW, viewH;
    } cases[] = {
        {900, 700, 900, 700},                            // inside the limits: as asked
        {1920, 1080, 1024, 576},                         // 576 = floor(1080 × 1024/1920)
        {1280, 1024, 960, 768},  {1366, 768, 1024, 574}, // 575 made even downward
        {640, 480, 800, 600},    {333, 250, 800, 602},   // ceil(250 × 800/333) = 601, made even upward
        {700, 500, 842, 600}, // 700 × (600/500) in single precision is just above 840
        {0, 0, 1024, 768},    // no size asked yet: the largest view
    };
    Window window;
    window.setLimits(kLimits.minW, kLimits.minH, kLimits.maxW, kLimits.maxH);
    // One window serves every case, and each expected view depends only on the asked size and the
    // limits.
    for (const Case& c : cases) {
        window.computeViewSize(c.w, c.h);
        EXPECT_EQ(window.viewWidth(), c.viewW) << c.w << "x" << c.h;
        EXPECT_EQ(window.viewHeight(), c.viewH) << c.w << "x" << c.h;
        EXPECT_EQ(window.halfViewWidth(), c.viewW / 2);
    }
}

class WideMonitorTest : public WindowTest {
protected:
    WideMonitorTest() : WindowTest({0, 0, 1366, 768}) {}
};

TEST_F(WideMonitorTest, FullScreenLetterboxesWhenTheAspectRatiosDiffer) {
    auto window = started();
    // 1366 × 768 is not exactly the 1024 × 576 ratio, so the view is 574 high while the projection
    // keeps 576, leaving a bar of 2 units. Each pixel covers 1024/1366 units across.
    EXPECT_EQ(window->viewWidth(), 1024);
    EXPECT_EQ(window->viewHeight(), 574);
    EXPECT_EQ(window->barMode(), 2);
    EXPECT_EQ(window->projectionWidth(), 1024);
    EXPECT_EQ(window->projectionHeight(), 576);
    EXPECT_EQ(window->barHeight(), 2);
    EXPECT_FLOAT_EQ(window->unitsPerPixelX(), 1024.0f / 1366.0f);

    auto& device = backend->device();
    ASSERT_TRUE(window->beginFrame());
    device.clear({}, 0xFFFFFFFFu);
    window->drawBars();
    auto pixels = device.backBuffer();
    // Reads the first byte of pixel column 600 in row y of the 1366-wide back buffer, at 4 bytes
    // per pixel.
    auto row = [&](int y) { return pixels[static_cast<std::size_t>(y) * 1366 * 4 + 4 * 600]; };
    // Rows 0 and 1 and rows 766 and 767 are bars painted black over the white clear, while rows 2
    // to 765 stay white.
    EXPECT_EQ(row(0), 0);
    EXPECT_EQ(row(1), 0);
    EXPECT_EQ(row(2), 255);
    EXPECT_EQ(row(765), 255);
    EXPECT_EQ(row(766), 0);
    EXPECT_EQ(row(767), 0);
}

TEST_F(WindowTest, MatchingAspectRatioHasNoBars) {
    auto window = started();
    // 1920 × 1080 has the view's own ratio, so there are no bars and the back buffer spans the
    // whole monitor.
    EXPECT_EQ(window->viewWidth(), 1024);
    EXPECT_EQ(window->viewHeight(), 576);
    EXPECT_EQ(window->barMode(), 0);
    EXPECT_EQ(backend->device().backBufferWidth(), 1920);
}

TEST_F(WindowTest, WindowedModeCentresTheClientAreaAndUndoesDragging) {
    auto window = started(false);
    // 900 × 700 lies inside the limits, so the client and the view keep that size and a unit is
    // one pixel.
    EXPECT_EQ(window->viewWidth(), 900);
    sys::Rect client = sys::windows().clientRect();
    EXPECT_EQ(client.width(), 900);
    EXPECT_EQ(client.height(), 700);
    EXPECT_TRUE(window->beginFrame());
    EXPECT_FLOAT_EQ(window->unitsPerPixelX(), 1.0f);

    sys::windows().setPosition(0, 0, 500, 500, false); // the user drags the border
    // applyMode puts the 900-wide client back and flags the device for a reset after the drag.
    window->applyMode();
    EXPECT_TRUE(window->needsReset());
    EXPECT_EQ(sys::windows().clientRect().width(), 900);
}

// The headless window is created at 1024x768 whatever is asked: a windowed game asking for exactly
// that size must still get its view (and so a finite projection).
TEST_F(WindowTest, WindowedAtTheCreatedSizeStillGetsItsView) {
    auto window = started(false, 1024, 768);
    EXPECT_EQ(window->viewWidth(), 1024);
    EXPECT_EQ(window->viewHeight(), 768);
    EXPECT_TRUE(window->beginFrame());
    EXPECT_FLOAT_EQ(window->unitsPerPixelX(), 1.0f);
}

TEST_F(WindowTest, FitsOnMonitorCountsTheDecorations) {
    auto window = started();
    sys::Rect outer = sys::windows().outerRectFor({0, 0, 100, 100}, sys::WindowStyle::Ordinary);
    // The decoration size is measured on a 100 × 100 client. A client fits while it plus the
    // decorations stays within 1920 × 1080, and one pixel more in either direction fails.
    int extraW = outer.width() - 100, extraH = outer.height() - 100;
    EXPECT_TRUE(window->fitsOnMonitor(1920 - extraW, 1080 - extraH));
    EXPECT_FALSE(window->fitsOnMonitor(1921 - extraW, 1080 - extraH));
    EXPECT_FALSE(window->fitsOnMonitor(1920 - extraW, 1081 - extraH));
}

TEST_F(WindowTest, MessagesReachTheGameAndTheInput) {
    auto window = started(false);
    // Empties the queue left by startup, so the next peek finds the Quit that Close posts.
    test::drainMessages(sys::windows());

    // Set to 2 first, so the 0 afterwards shows that Close reset it.
    game.quitMode = 2;
    EXPECT_TRUE(window->handleMessage({.type = sys::MessageType::Close}));
    EXPECT_EQ(game.quitMode, 0) << "closing the window always ends the program";
    auto quit = sys::windows().peekMessage();
    ASSERT_TRUE(quit);
    EXPECT_EQ(quit->type, sys::MessageType::Quit);

    // The menu key sent as a system key is handled, while 'F' sent as a system key is not.
    EXPECT_TRUE(window->handleMessage({.type = sys::MessageType::SysKeyDown, .key = sys::vk::Menu}));
    EXPECT_FALSE(window->handleMessage({.type = sys::MessageType::SysKeyDown, .key = 'F'}));

    window->handleMessage({.type = sys::MessageType::KeyDown, .key = 'A', .character = u'a'});
    EXPECT_TRUE(input.isKeyDown('A'));
    EXPECT_EQ(input.translateCharacter(), u'a');
    window->handleMessage({.type = sys::MessageType::ButtonDown, .x = 450, .y = 350, .button = 1});
    EXPECT_TRUE(input.mouseButtonHeld(1));
    EXPECT_FLOAT_EQ(input.mouseX(), 0.0f) << "the client centre is the view's origin";
    EXPECT_FLOAT_EQ(input.mouseY(), 0.0f);

    window->handleMessage({.type = sys::MessageType::Size, .sizeKind = sys::SizeKind::Maximised});
    EXPECT_TRUE(window->fullScreen()) << "the maximise box switches to full screen";
}

TEST_F(WindowTest, DeactivationStopsPassesAndActivationResetsInput) {
    auto window = started();
    int paused = 0, resumed = 0;
    window->hooks().pauseAudio = [&] { ++paused; };
    window->hooks().resumeAudio = [&] { ++resumed; };
    window->handleMessage({.type = sys::MessageType::KeyDown, .key = 'A'});

    // Leaving pauses audio once and marks the window inactive.
    window->handleMessage({.type = sys::MessageType::Activate, .active = false, .minimised = true});
    EXPECT_FALSE(window->active());
    EXPECT_EQ(paused, 1);
    EXPECT_TRUE(sys::windows().isMinimised()) << "a full-screen window minimises when left";
    window->handleMessage({.type = sys::MessageType::KillFocus});
    EXPECT_EQ(paused, 1) << "already inactive";

    // SetFocus reactivates the window, resumes audio once and releases 'A', which was pressed
    // before leaving.
    window->handleMessage({.type = sys::MessageType::SetFocus});
    EXPECT_TRUE(window->active());
    EXPECT_EQ(resumed, 1);
    EXPECT_FALSE(input.isKeyDown('A')) << "keys held while away count as released";
}

TEST_F(WindowTest, LostDeviceSkipsFramesUntilItCanBeReset) {
    auto window = started();
    ASSERT_TRUE(window->beginFrame());
    backend->device().setLost(true);
    // Reading the performance counter before and after shows that time passed inside the failed
    // beginFrame.
    std::int64_t before = sys::os().performanceCounter();
    EXPECT_FALSE(window->beginFrame());
    EXPECT_GT(sys::os().performanceCounter(), before) << "a lost frame sleeps";
    backend->device().setLost(false);
    EXPECT_TRUE(window->beginFrame()) << "reset as soon as the device allows";
}
