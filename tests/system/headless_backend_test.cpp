/*
 * Exercises the headless backend that test::installHeadless builds from a HeadlessConfig. It
 * covers a virtual clock moved only by presented frames and sleeps, and an Os that reports
 * configured machine details or matches LinuxOs. It also covers a sound device mixed as the clock
 * advances, PNG screenshots at scheduled frames, an optional drawing trace, and installing and
 * restoring the global backend. Each test holds its backend through the returned scope and reaches
 * services through the sys:: accessors.
 */
#include "support/headless.h"
#include "support/temp_folder.h"
#include "system/headless/headless_backend.h"
#include "system/linux/linux_os.h"
#include "system/png_io.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace bramble::sys {
namespace {

TEST(HeadlessBackend, VirtualClockMovesOnlyWithPresentsAndSleeps) {
    HeadlessConfig config;
    config.frameStepMicros = 20000;
    auto backend = test::installHeadless(config);
    Os& os = sys::os();
    // A frequency of 1000000 makes the counter read in microseconds.
    EXPECT_EQ(os.performanceFrequency(), 1000000);
    EXPECT_EQ(os.performanceCounter(), 0);
    test::presentFrames(*backend, 3);
    EXPECT_EQ(backend->frame(), 3);
    // Three presents at 20000 µs each give 3 × 20000 = 60000.
    EXPECT_EQ(os.performanceCounter(), 60000);
    os.sleep(5);
    os.sleep(0);
    os.sleep(-7);
    // Only sleep(5) moves the clock, by 5 ms = 5000 µs. Zero and negative sleeps add nothing, and
    // no sleep advances the frame count.
    EXPECT_EQ(os.performanceCounter(), 65000);
    EXPECT_EQ(backend->frame(), 3);

    // A lost device presents nothing, so neither the frame nor the clock moves.
    backend->device().setLost(true);
    sys::graphics().present();
    EXPECT_EQ(backend->frame(), 3);
    EXPECT_EQ(os.performanceCounter(), 65000);
}

TEST(HeadlessBackend, OsReportsTheConfiguredMachine) {
    HeadlessConfig config;
    config.userDataFolder = "/virtual/user";
    config.executableFolder = "/virtual/game/";
    config.executableBaseName = "BrambleEngine";
    config.runningPrograms = std::vector<ProcessInfo>{{7, "BrambleEngine"}, {9, "other"}};
    auto backend = test::installHeadless(config);
    EXPECT_EQ(sys::os().userDataFolder(), "/virtual/user");
    EXPECT_EQ(sys::os().executableFolder(), "/virtual/game/");
    EXPECT_EQ(sys::os().executableBaseName(), "BrambleEngine");
    const auto programs = sys::os().runningPrograms();
    ASSERT_EQ(programs.size(), 2u);
    EXPECT_EQ(programs[0].baseName, "BrambleEngine");
    EXPECT_EQ(programs[1].id, 9);

    sys::os().messageBox("Failed to initialize sound.", "Game", MessageIcon::Information);
    sys::os().messageBox("Fatal", "Game", MessageIcon::Error);
    ASSERT_EQ(backend->messageBoxes().size(), 2u);
    EXPECT_EQ(backend->messageBoxes()[0].text, "Failed to initialize sound.");
    EXPECT_EQ(backend->messageBoxes()[1].icon, MessageIcon::Error);

    // With a default config, the folders and base name match those a real LinuxOs reports on the
    // machine running the test.
    auto plain = test::installHeadless();
    LinuxOs reference;
    EXPECT_EQ(sys::os().userDataFolder(), reference.userDataFolder());
    EXPECT_EQ(sys::os().executableFolder(), reference.executableFolder());
    EXPECT_EQ(sys::os().executableBaseName(), reference.executableBaseName());
}

TEST(HeadlessBackend, SoundPlaysAsTheVirtualClockAdvances) {
    HeadlessConfig config;
    config.frameStepMicros = 16667;
    auto backend = test::installHeadless(config);
    SoundDevice& sound = sys::sound();
    ASSERT_TRUE(sound.open());
    // One channel at 22050 Hz with 2 bytes a frame, so 22050 × 2 bytes hold exactly one second of
    // sound at the constant level 1000.
    auto buffer = sound.createBuffer(PcmFormat{1, 22050}, 22050 * 2);
    const LockedRegions regions = buffer->lock(0, buffer->bytes());
    std::vector<std::int16_t> samples(22050, 1000);
    std::memcpy(regions.first, samples.data(), regions.firstBytes);
    buffer->unlock(regions);
    buffer->play(false);

    test::presentFrames(*backend, 10);
    // 10 presents × 16667 µs = 166670 µs. At 44100 Hz that is 166670 × 44100 / 1000000 = 7350.147,
    // truncated to 7350 output frames.
    const std::int64_t frames = std::int64_t{10} * 16667 * 44100 / 1000000; // output frames at 44100 Hz
    EXPECT_EQ(backend->mixedFrames(), frames);
    // The buffer runs at half the output rate, so 7350 output frames use 3675 buffer frames, or
    // 7350 bytes. The tolerance of 2 allows for rounding.
    EXPECT_NEAR(static_cast<double>(buffer->playCursor()), frames / 2.0 * 2,
                2.0); // 22050 Hz, 2 bytes a frame
    // The peak of a constant 1000 signal at full volume is 1000.
    EXPECT_EQ(backend->lastPeak(), 1000);

    buffer->setVolume(kVolumeMin);
    test::presentFrames(*backend, 1);
    // At kVolumeMin the next present mixes silence, so the peak is 0.
    EXPECT_EQ(backend->lastPeak(), 0);

    sys::os().sleep(1000); // past the end of the one-second sound
    // The 1000 ms sleep carries the clock past the one second of sound, so the non-looping buffer
    // stops without any further present.
    EXPECT_FALSE(buffer->isPlaying());

    // An hour passes without rendering it all; a looping sound ends up where the hour leaves it.
    buffer->setPlayCursor(0);
    buffer->play(true);
    sys::os().sleep(3600 * 1000 + 500);
    EXPECT_TRUE(buffer->isPlaying());
    // 3600500 ms of a looping one-second sound leaves it 500 ms into a pass: 0.5 s × 22050 × 2
    // bytes = 22050 bytes.
    EXPECT_NEAR(static_cast<double>(buffer->playCursor()), 22050.0, 4.0);
}

TEST(HeadlessBackend, SoundOutputCanBeAbsent) {
    HeadlessConfig config;
    config.soundOutput = false;
    auto backend = test::installHeadless(config);
    EXPECT_FALSE(sys::sound().open());
    // With sound output off, open fails and no buffer can be created, whatever the size.
    EXPECT_EQ(sys::sound().createBuffer(PcmFormat{}, 64), nullptr);
}

TEST(HeadlessBackend, WritesScreenshotsOfTheScheduledFrames) {
    test::TempFolder temp;
    HeadlessConfig config;
    config.clientWidth = 32;
    config.clientHeight = 16;
    // Frame 9 is never reached in three presents, so only the frame-2 screenshot is written.
    config.screenshots = {{2, temp.file("second.png")}, {9, temp.file("never.png")}};
    auto backend = test::installHeadless(config);
    backend->windows().createWindow(u"Game", 0, 0, 100, 100);
    GraphicsDevice& device = sys::graphics();
    ASSERT_TRUE(device.create({}));
    for (std::uint32_t colour : {0xFF102030u, 0xFF405060u, 0xFF000000u}) {
        device.clear({}, colour);
        device.present();
    }
    // The first present is frame 1, so frame 2 captures the second clear colour, 0xFF405060.
    ASSERT_EQ(backend->screenshotsWritten(), std::vector<std::string>{temp.file("second.png")});
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
    ASSERT_TRUE(readPng(temp.file("second.png"), width, height, pixels));
    EXPECT_EQ(width, 32);
    EXPECT_EQ(height, 16);
    // The first pixel's bytes 60 50 40 FF are 0xFF405060 laid out with the least significant byte
    // first.
    EXPECT_EQ((std::vector<std::uint8_t>(pixels.begin(), pixels.begin() + 4)),
              (std::vector<std::uint8_t>{0x60, 0x50, 0x40, 0xFF}));
}

TEST(HeadlessBackend, TracesDrawingOnlyWhenAsked) {
    auto plain = test::installHeadless();
    // Without tracing, sys::graphics() is the device itself. With tracing, it is a different
    // object, and presents add lines such as "present frame 2" to the trace text.
    EXPECT_EQ(&sys::graphics(), &plain->device());
    test::presentFrames(*plain, 1);
    EXPECT_EQ(plain->trace(), "");

    HeadlessConfig config;
    config.trace = true;
    auto traced = test::installHeadless(config);
    EXPECT_NE(&sys::graphics(), &traced->device());
    test::presentFrames(*traced, 2);
    EXPECT_NE(traced->trace().find("present frame 2"), std::string::npos) << traced->trace();
    EXPECT_EQ(traced->frame(), 2);
    traced->clearTrace();
    EXPECT_EQ(traced->trace(), "");
}

TEST(HeadlessBackend, ScopeInstallsAndRestores) {
    // Records whether a backend was already installed, so the check after the scope compares
    // against that rather than a fixed false.
    const bool before = sys::installed();
    {
        auto backend = test::installHeadless();
        ASSERT_TRUE(sys::installed());
        EXPECT_EQ(&sys::backend(), &backend.headless());
        EXPECT_EQ(&sys::windows(), &backend->window());
    }
    EXPECT_EQ(sys::installed(), before);
}

} // namespace
} // namespace bramble::sys
