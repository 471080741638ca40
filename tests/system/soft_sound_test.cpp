/*
 * Drives SoftMixer and its SoundBuffers: buffers are filled through lock and unlock and started
 * with play, and each mix call writes interleaved 16-bit stereo frames that the helpers read back
 * by channel. Buffer cursors count bytes, so a mono frame moves them by 2 and a stereo frame by 4.
 * The fixture tests share one 44100 Hz mixer opened in SetUp. The plain tests build their own
 * mixers, including one that a second thread mixes while buffers are destroyed.
 */
#include "system/soft_sound.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace bramble::sys {
namespace {

constexpr int kRate = 44100;

std::unique_ptr<SoundBuffer> makeBuffer(SoftMixer& mixer, PcmFormat format,
                                        const std::vector<std::int16_t>& samples) {
    // Sizes the buffer at two bytes per sample and copies into the single region that a
    // whole-buffer lock from offset 0 returns; a refused buffer yields nullptr.
    auto buffer = mixer.createBuffer(format, samples.size() * 2);
    if (!buffer) return nullptr;
    const LockedRegions regions = buffer->lock(0, buffer->bytes());
    std::memcpy(regions.first, samples.data(), regions.firstBytes);
    buffer->unlock(regions);
    return buffer;
}

// Mixes `frames` frames and returns the left channel.
std::vector<int> mixLeft(SoftMixer& mixer, std::size_t frames) {
    // The output is prefilled with 12345 so that a mix leaving samples untouched cannot pass for
    // silence; even indexes hold the left channel.
    std::vector<std::int16_t> out(2 * frames, 12345);
    mixer.mix(out.data(), frames);
    std::vector<int> left;
    for (std::size_t i = 0; i < frames; ++i) left.push_back(out[2 * i]);
    return left;
}

std::vector<std::int16_t> ramp(int frames) {
    std::vector<std::int16_t> samples;
    // Frame k holds 100 × (k + 1), so the value heard names the frame: ramp(100) runs from 100 to
    // 10000.
    for (int i = 0; i < frames; ++i) samples.push_back(static_cast<std::int16_t>(100 * (i + 1)));
    return samples;
}

class SoftMixerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(mixer.open()); }
    SoftMixer mixer{kRate};
    const PcmFormat mono{1, kRate};
};

TEST_F(SoftMixerTest, BufferPlayingOnceStopsAtItsEndAndRewinds) {
    auto buffer = makeBuffer(mixer, mono, ramp(100));
    buffer->play(false);
    // 60 frames of 2 bytes put the cursor at byte 120, and frame 59 holds 6000.
    EXPECT_EQ(mixLeft(mixer, 60)[59], 6000);
    EXPECT_EQ(buffer->playCursor(), 120u);
    EXPECT_TRUE(buffer->isPlaying());

    // Only frames 60 to 99 remain, so output frame 39 is 10000 and the rest is silence; the
    // finished buffer stops with its cursor back at 0.
    const auto left = mixLeft(mixer, 60);
    EXPECT_EQ(left[39], 10000); // the last frame
    EXPECT_EQ(left[40], 0);     // then silence
    EXPECT_FALSE(buffer->isPlaying());
    EXPECT_EQ(buffer->playCursor(), 0u);
}

TEST_F(SoftMixerTest, LoopingBufferWrapsToTheStart) {
    auto buffer = makeBuffer(mixer, mono, ramp(100));
    buffer->play(true);
    // After 100 frames the loop restarts at 100. Output frame 249 is buffer frame 49, worth 5000,
    // and 250 frames leave the cursor 50 frames, or 100 bytes, in.
    const auto left = mixLeft(mixer, 250);
    EXPECT_EQ(left[99], 10000);
    EXPECT_EQ(left[100], 100);
    EXPECT_EQ(left[249], 5000);
    EXPECT_TRUE(buffer->isPlaying());
    EXPECT_TRUE(buffer->isLooping());
    EXPECT_EQ(buffer->playCursor(), 100u);
}

TEST_F(SoftMixerTest, StopKeepsThePositionAndPlayResumesFromIt) {
    auto buffer = makeBuffer(mixer, mono, ramp(100));
    buffer->play(false);
    mixLeft(mixer, 30);
    // After 30 frames the cursor is at byte 60; while stopped, the buffer mixes silence without
    // moving, and play resumes at frame 30, worth 3100.
    buffer->stop();
    EXPECT_EQ(mixLeft(mixer, 10), std::vector<int>(10, 0));
    EXPECT_EQ(buffer->playCursor(), 60u);
    buffer->play(false);
    EXPECT_EQ(mixLeft(mixer, 1)[0], 3100);
}

TEST_F(SoftMixerTest, SkippingMovesCursorsAsMixingWould) {
    struct Case {
        int rate;
        bool looping;
        std::size_t frames;
    } cases[] = {{kRate, false, 30}, {kRate, false, 150}, {kRate, true, 250}, {22050, true, 333},
                 {8000, false, 40},  {8000, false, 700},  {48000, true, 1001}};
    // Each case stops the mixed buffer before skip runs, so only the second buffer moves during
    // the skip. At 8000 Hz, 40 output frames use about 7 buffer frames, while 700 use about 127
    // and so run past the 100-frame end.
    for (const auto& c : cases) {
        auto mixed = makeBuffer(mixer, PcmFormat{1, c.rate}, ramp(100));
        auto skipped = makeBuffer(mixer, PcmFormat{1, c.rate}, ramp(100));
        mixed->play(c.looping);
        mixLeft(mixer, c.frames);
        mixed->stop();
        skipped->play(c.looping);
        mixer.skip(c.frames);
        EXPECT_EQ(skipped->playCursor(), mixed->playCursor()) << c.rate << " " << c.frames;
        // A one-shot buffer rewinds to 0 when it finishes, so a zero cursor means it has stopped.
        EXPECT_EQ(skipped->isPlaying(), c.looping || mixed->playCursor() != 0) << c.rate << " " << c.frames;
    }
}

TEST_F(SoftMixerTest, SetPlayCursorRoundsToAFrameAndRefusesThePastEnd) {
    // 200 stereo samples make a 400-byte buffer of 4-byte frames: offset 7 rounds down to 4 and
    // 399 to 396. Offsets at or past 400 leave the cursor at 396, where the previous case put it.
    auto buffer = makeBuffer(mixer, PcmFormat{2, kRate}, std::vector<std::int16_t>(200));
    struct Case {
        std::size_t offset, expected;
    } cases[] = {{0, 0}, {7, 4}, {396, 396}, {399, 396}, {400, 396}, {100000, 396}};
    for (const auto& c : cases) {
        buffer->setPlayCursor(c.offset);
        EXPECT_EQ(buffer->playCursor(), c.expected) << c.offset;
    }
}

TEST_F(SoftMixerTest, VolumeScalesByTenToTheVolumeOverTwoThousand) {
    const std::int16_t sample = 20000;
    auto buffer = makeBuffer(mixer, mono, std::vector<std::int16_t>(64, sample));
    buffer->play(true);
    struct Case {
        int set, stored;
    } cases[] = {{0, 0},           {-600, -600},     {-2000, -2000}, {-9999, -9999},
                 {-10000, -10000}, {-30000, -10000}, {500, 0}};
    // The cases show stored volumes held between -10000 and 0. For -600 the expected sample is
    // 20000 × 10^-0.3, about 10024, and at kVolumeMin it is exact silence. The buffer loops over
    // identical samples, so every one-frame mix reads the same value.
    for (const auto& c : cases) {
        buffer->setVolume(c.set);
        EXPECT_EQ(buffer->volume(), c.stored);
        const double expected = c.stored == kVolumeMin ? 0.0 : sample * std::pow(10.0, c.stored / 2000.0);
        EXPECT_NEAR(mixLeft(mixer, 1)[0], expected, 1.0) << c.set;
    }
}

TEST_F(SoftMixerTest, MonoFeedsBothChannelsStereoKeepsThemAndSumsSaturate) {
    auto stereo = makeBuffer(mixer, PcmFormat{2, kRate}, {1000, -2000});
    auto loud = makeBuffer(mixer, mono, {32000});
    auto louder = makeBuffer(mixer, mono, {32000});
    std::int16_t out[2];

    stereo->play(true);
    mixer.mix(out, 1);
    EXPECT_EQ(out[0], 1000);
    EXPECT_EQ(out[1], -2000);

    stereo->stop();
    loud->play(true);
    mixer.mix(out, 1);
    EXPECT_EQ(out[0], 32000);
    EXPECT_EQ(out[1], 32000);

    // loud is still playing, so two 32000 samples sum to 64000 and saturate at 32767; two -32000
    // samples likewise saturate at -32768.
    louder->play(true);
    mixer.mix(out, 1);
    EXPECT_EQ(out[0], 32767);

    auto negative = makeBuffer(mixer, mono, {-32000});
    auto negative2 = makeBuffer(mixer, mono, {-32000});
    loud->stop();
    louder->stop();
    negative->play(true);
    negative2->play(true);
    mixer.mix(out, 1);
    EXPECT_EQ(out[1], -32768);
}

TEST_F(SoftMixerTest, ResamplesLinearlyAndPlaysForTheScaledLength) {
    struct Case {
        int bufferRate, outputRate, frames;
    } cases[] = {
        {22050, 44100, 100}, {44100, 22050, 100}, {11025, 48000, 50}, {48000, 44100, 441}, {8000, 8000, 7}};
    // Constant samples make interpolation yield exactly 1000 while a buffer sounds and 0 after it
    // ends. 8 × frames of output outlast the largest stretch here, 48000 / 11025 ≈ 4.35; in that
    // case 50 frames should sound for about 217.7 output frames.
    for (const auto& c : cases) {
        SoftMixer resampling(c.outputRate);
        ASSERT_TRUE(resampling.open());
        auto buffer =
            makeBuffer(resampling, PcmFormat{1, c.bufferRate}, std::vector<std::int16_t>(c.frames, 1000));
        buffer->play(false);
        const auto left = mixLeft(resampling, static_cast<std::size_t>(c.frames) * 8);
        const auto sounding = std::count(left.begin(), left.end(), 1000);
        const double expected = static_cast<double>(c.frames) * c.outputRate / c.bufferRate;
        EXPECT_NEAR(static_cast<double>(sounding), expected, 1.0) << c.bufferRate << " -> " << c.outputRate;
        EXPECT_EQ(std::count(left.begin(), left.end(), 0), static_cast<long>(left.size()) - sounding);
        EXPECT_FALSE(buffer->isPlaying());
    }

    // Halfway between two samples lies their mean.
    SoftMixer doubling(44100);
    ASSERT_TRUE(doubling.open());
    auto buffer = makeBuffer(doubling, PcmFormat{1, 22050}, {0, 1000, -1000});
    buffer->play(false);
    // Each 22050 Hz frame spans two output frames: 500 is the mean of 0 and 1000, and 0 is the
    // mean of 1000 and -1000. The last sample is output twice before silence.
    EXPECT_EQ(mixLeft(doubling, 7), (std::vector<int>{0, 500, 1000, 0, -1000, -1000, 0}));
}

TEST_F(SoftMixerTest, LockWrapsAroundTheEndInTwoRegions) {
    auto buffer = mixer.createBuffer(mono, 100);
    std::uint8_t* const start = buffer->lock(0, 1).first;
    buffer->unlock({start, 1, nullptr, 0});
    // {90, 20} wraps into 10 bytes at the end and 10 at the start, and {90, 500} is cut to the
    // 100-byte buffer as 10 plus 90. An empty count, or an offset at the end, gives two null
    // regions.
    struct Case {
        std::size_t offset, count, first, second;
    } cases[] = {{0, 100, 100, 0}, {90, 20, 10, 10}, {90, 500, 10, 90},
                 {0, 0, 0, 0},     {100, 10, 0, 0},  {99, 1, 1, 0}};
    for (const auto& c : cases) {
        const LockedRegions r = buffer->lock(c.offset, c.count);
        EXPECT_EQ(r.firstBytes, c.first) << c.offset << "+" << c.count;
        EXPECT_EQ(r.secondBytes, c.second) << c.offset << "+" << c.count;
        EXPECT_EQ(r.first, c.first > 0 ? start + c.offset : nullptr);
        EXPECT_EQ(r.second, c.second > 0 ? start : nullptr);
        buffer->unlock(r);
    }
}

TEST_F(SoftMixerTest, LockedBufferIsLeftOutOfTheMix) {
    auto buffer = makeBuffer(mixer, mono, ramp(10));
    buffer->play(true);
    // While a region is locked, the mixer outputs silence for this buffer and its cursor stays at
    // 0; after unlock, the first frame, 100, plays.
    const LockedRegions r = buffer->lock(0, 2);
    EXPECT_EQ(mixLeft(mixer, 3), std::vector<int>(3, 0));
    EXPECT_EQ(buffer->playCursor(), 0u);
    buffer->unlock(r);
    EXPECT_EQ(mixLeft(mixer, 1)[0], 100);
}

TEST(SoftMixer, RefusesBuffersItCannotPlay) {
    SoftMixer closed(kRate);
    EXPECT_EQ(closed.createBuffer(PcmFormat{}, 64), nullptr);
    SoftMixer silent(kRate, false);
    EXPECT_FALSE(silent.open());
    EXPECT_FALSE(silent.isOpen());
    EXPECT_EQ(silent.createBuffer(PcmFormat{}, 64), nullptr);

    SoftMixer mixer(kRate);
    ASSERT_TRUE(mixer.open());
    struct Case {
        PcmFormat format;
        std::size_t bytes;
        bool made;
    } cases[] = {{{2, kRate}, 4, true},      {{1, 8000}, 2, true},
                 {{2, kRate}, 0, false},     {{2, kRate}, 3, false},
                 {{0, kRate}, 64, false},    {{3, kRate}, 64, false},
                 {{1, 0}, 64, false},        {{1, -5}, 64, false},
                 {{1, 10000000}, 64, false}, {{1, kRate}, std::size_t{1} << 40, false}};
    // In these cases a stereo buffer needs a positive byte count that is a multiple of 4, and
    // channels must be 1 or 2. Rates of 0, -5 and 10000000 Hz and a size of 2^40 bytes are
    // refused.
    for (const auto& c : cases) {
        EXPECT_EQ(mixer.createBuffer(c.format, c.bytes) != nullptr, c.made)
            << c.format.channels << " " << c.format.sampleRate << " " << c.bytes;
    }
}

// Buffers come and go on one thread while another mixes; the sanitizers catch any buffer the
// mixer still reads after its destruction, and the mixer may go before its buffers.
TEST(SoftMixer, BuffersMayBeDestroyedWhileAnotherThreadMixes) {
    auto mixer = std::make_unique<SoftMixer>(kRate);
    ASSERT_TRUE(mixer->open());
    std::atomic<bool> done = false;
    std::thread audio([&] {
        std::vector<std::int16_t> out(2 * 64);
        while (!done) mixer->mix(out.data(), 64);
    });
    // Each buffer is destroyed at the end of the loop body while the audio thread may be mixing;
    // looping and one-shot buffers alternate.
    for (int i = 0; i < 300; ++i) {
        auto buffer = makeBuffer(*mixer, PcmFormat{2, 22050}, std::vector<std::int16_t>(256, 7));
        buffer->play(i % 2 == 0);
        buffer->setVolume(-i);
    }
    done = true;
    audio.join();
    auto survivor = makeBuffer(*mixer, PcmFormat{1, kRate}, {1});
    // The mixer goes before survivor, which must still accept play and report itself playing.
    mixer.reset();
    survivor->play(true);
    EXPECT_TRUE(survivor->isPlaying());
}

} // namespace
} // namespace bramble::sys
