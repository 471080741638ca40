// Films: opening by name, converting pictures, the clock with and without sound, pausing, damaged
// files, and the film item with the action that plays, skips and ends a film.
#include "app/console.h"
#include "film.h"
#include "gui/gui_video.h"
#include "gui_fixture.h"
#include "platform/audio.h"
#include "platform/sound_data.h"
#include "platform/video.h"
#include "system/sound.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <map>
#include <ogg/ogg.h>

namespace bramble::test {
namespace {

using Log = std::vector<std::string>;
using tool::encodeFilm;
// The four bytes that begin every Ogg page; the damaged-film test searches for them to find where
// the third page starts.
constexpr std::string_view kCapture = "OggS";
using tool::FilmSpec;

// `frames` pictures of one colour each (red rising from frame to frame), with a tone when
// `sound` is set.
std::vector<std::uint8_t> film(int width, int height, int frames, int fps, bool sound,
                               std::array<std::uint8_t, 3> rgb = {200, 40, 90}) {
    FilmSpec spec;
    spec.width = width;
    spec.height = height;
    spec.framesPerSecond = fps;
    // Every pixel of frame i gets the same RGBA, with red lowered by i, so frame 0 is (200, 40,
    // 90, 255); the pixel checks read this colour back in BGRA order.
    for (int i = 0; i < frames; ++i) {
        std::vector<std::uint8_t> picture;
        for (int p = 0; p < width * height; ++p)
            picture.insert(picture.end(), {static_cast<std::uint8_t>(rgb[0] - i), rgb[1], rgb[2], 255});
        spec.frames.push_back(std::move(picture));
    }
    // The tone is sampleRate × frames / fps samples long, so it lasts as long as the pictures: 10
    // frames at 10 fps give 8000 samples, one second at 8000 Hz.
    if (sound) {
        spec.channels = 1;
        spec.sampleRate = 8000;
        for (int i = 0; i < spec.sampleRate * frames / fps; ++i)
            spec.samples.push_back(0.3f * static_cast<float>(std::sin(i * 0.1)));
    }
    return encodeFilm(spec);
}

// The film again with every packet passed through `change` (serial number, packet number in its
// stream, bytes); pages are rebuilt with valid checksums, so the damage reaches the decoders.
using PacketChange = std::function<void(int serial, int number, std::vector<unsigned char>& bytes)>;
// The whole input goes into the sync state at once. Each page is fed to a per-serial reader
// stream, and its packets are copied, edited and put into a matching writer stream. The writer is
// flushed after every input page, so one page's packets are written before the next page is read.
// Packets keep their flags and granule positions, since only the body pointer and length are
// replaced.
std::vector<std::uint8_t> remux(const std::vector<std::uint8_t>& in, const PacketChange& change) {
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* buffer = ogg_sync_buffer(&sync, static_cast<long>(in.size()));
    std::copy(in.begin(), in.end(), buffer);
    ogg_sync_wrote(&sync, static_cast<long>(in.size()));
    std::map<int, std::pair<ogg_stream_state, ogg_stream_state>> streams; // reader, writer
    // Packet numbers count from 0 separately for each serial, in stream order; the change
    // callbacks use them to pick header or data packets.
    std::map<int, int> counts;
    std::vector<std::uint8_t> out;
    ogg_page page;
    // The loop ends at the first call that yields no page, so it expects a well-formed film; the
    // bad-checksum case edits its bytes directly instead.
    while (ogg_sync_pageout(&sync, &page) > 0) {
        const int serial = ogg_page_serialno(&page);
        if (!streams.count(serial)) {
            ogg_stream_init(&streams[serial].first, serial);
            ogg_stream_init(&streams[serial].second, serial);
        }
        auto& [reader, writer] = streams[serial];
        ogg_stream_pagein(&reader, &page);
        ogg_packet packet;
        while (ogg_stream_packetout(&reader, &packet) > 0) {
            std::vector<unsigned char> bytes(packet.packet, packet.packet + packet.bytes);
            change(serial, counts[serial]++, bytes);
            packet.packet = bytes.data();
            packet.bytes = static_cast<long>(bytes.size());
            ogg_stream_packetin(&writer, &packet);
        }
        ogg_page written;
        while (ogg_stream_flush(&writer, &written) > 0) {
            out.insert(out.end(), written.header, written.header + written.header_len);
            out.insert(out.end(), written.body, written.body + written.body_len);
        }
    }
    // Both stream states of every serial, then the sync state, are cleared so no libogg buffers
    // are left behind.
    for (auto& [serial, pair] : streams) {
        ogg_stream_clear(&pair.first);
        ogg_stream_clear(&pair.second);
    }
    ogg_sync_clear(&sync);
    return out;
}

class VideoTest : public GuiTest {
protected:
    // Logging goes to a file in the test folder so logText can read back what the video code
    // reported, and the console is published through singletons for the code under test.
    VideoTest() {
        game.restartClock();
        console.setLogPath(root() + "video.log");
        singletons().console = &console;
    }
    // The pointer is cleared in the destructor body, before the console member is destroyed, so
    // nothing later reaches a console that is gone.
    ~VideoTest() override { singletons().console = nullptr; }

    void store(const std::string& path, const std::vector<std::uint8_t>& bytes) { write(path, bytes); }
    // advance really sleeps: the timing checks below run on wall-clock time, hence their
    // tolerances of a few milliseconds.
    void advance(int ms) { sys::os().sleep(ms); }
    std::string logText() {
        const std::vector<std::uint8_t> bytes = TempFolder::read(root() + "video.log");
        return {bytes.begin(), bytes.end()};
    }

    Console console;
};

TEST_F(VideoTest, AFilmOpensFromThePackedNameBeforeTheVideoFolder) {
    Video video;
    // The first open finds nothing; the loose .ogv then opens 32 wide. Once a packed .gdx of the
    // same name exists, a new Video opens it (48 wide) instead. Each successful open makes that
    // Video the game's current one.
    EXPECT_FALSE(video.open("intro")) << "no file under either name";
    store("Content/Video/intro.ogv", film(32, 16, 2, 10, false));
    ASSERT_TRUE(video.open("intro"));
    EXPECT_EQ(video.pictureWidth(), 32);
    EXPECT_EQ(game.currentVideo, &video);
    store("Content/intro.gdx", film(48, 16, 2, 10, false));
    Video packed;
    ASSERT_TRUE(packed.open("intro"));
    EXPECT_EQ(packed.pictureWidth(), 48);
    EXPECT_EQ(game.currentVideo, &packed);
}

TEST_F(VideoTest, AFilmStillPlayingWhenItsGameGoesLeavesTheGameAlone) {
    // As at shutdown: the game's own part goes first, its processes (and the film) after it, while
    // the engine still points at it. Under ASan any look at the gone game fails the test.
    store("Content/Video/intro.ogv", film(32, 16, 2, 10, false));
    {
        auto going = std::make_unique<Game>();
        singletons().game = going.get();
        Video video;
        ASSERT_TRUE(video.open("intro"));
        EXPECT_EQ(going->currentVideo, &video);
        // Destroys the game while the Video opened for it is still alive and singletons().game
        // still points at it; the Video's destructor then runs at the closing brace.
        going.reset();
    }
    // Restores the fixture's own game for the rest of the test and for teardown.
    singletons().game = &game;
}

TEST_F(VideoTest, PicturesBecomeOpaqueBgraFillingTheViewWidth) {
    store("Content/Video/c.ogv", film(40, 20, 1, 10, false));
    Video video;
    ASSERT_TRUE(video.open("c"));
    EXPECT_EQ((std::array{video.textureWidth(), video.textureHeight()}), (std::array{64, 32}))
        << "powers of two over the coded frame (48 × 32)";
    EXPECT_EQ((std::array{video.displayWidth(), video.displayHeight()}), (std::array{64.0f, 32.0f}));
    const auto& px = video.pixels();
    // Offset 0 is the top-left pixel; (10 × 64 + 39) × 4 is the last picture column (39) on row 10
    // of a 64-wide texture with 4 bytes per pixel. Both hold frame 0's colour, checked within 6 to
    // allow for rounding in the conversion from the coded picture.
    for (std::size_t at : {std::size_t{0}, std::size_t{(10 * 64 + 39) * 4}}) {
        EXPECT_NEAR(px[at + 0], 90, 6) << "blue";
        EXPECT_NEAR(px[at + 1], 40, 6) << "green";
        EXPECT_NEAR(px[at + 2], 200, 6) << "red";
        EXPECT_EQ(px[at + 3], 255);
    }
    // Column 40 on the same row is the first one past the 40-pixel picture width.
    EXPECT_EQ(px[(10 * 64 + 40) * 4 + 3], 0) << "beyond the picture the buffer stays empty";
    video.draw();
    EXPECT_TRUE(matches("video_picture"));
}

TEST_F(VideoTest, ASilentFilmRunsInRealTimeFromItsFirstDrawAndEnds) {
    store("Content/Video/s.ogv", film(16, 16, 5, 10, false));
    Video video;
    ASSERT_TRUE(video.open("s"));
    EXPECT_FALSE(video.hasAudio());
    advance(1000); // before the first draw time does not count
    std::vector<double> shown;
    // Each round draws, records the due time of the picture shown, sleeps 20 ms and updates; the
    // cap of 20 rounds only keeps a film that never ends from looping forever.
    for (int i = 0; i < 20 && video.playing(); ++i) {
        video.draw();
        shown.push_back(video.frameTime());
        advance(20);
        video.update();
    }
    EXPECT_FALSE(video.playing());
    ASSERT_GE(shown.size(), 5u);
    // With 5 frames at 10 fps the pictures are due at 0.1 to 0.5 s. The 1e-9 tolerance means
    // frameTime reports the picture's scheduled time, not the clock when it was drawn.
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_NEAR(shown[i], 0.1 * static_cast<double>(i + 1), 1e-9)
            << "every picture in turn, held until its time";
    // 0.52 is the last picture's 0.5 s plus one 20 ms sleep.
    EXPECT_NEAR(video.clock(), 0.52, 0.001);
}

TEST_F(VideoTest, WithSoundTheRingsPlayPositionIsTheClockAndPausingFreezesIt) {
    Audio audio;
    singletons().audio = &audio;
    store("Content/Video/t.ogv", film(16, 16, 10, 10, true));
    {
        Video video;
        ASSERT_TRUE(video.open("t"));
        EXPECT_TRUE(video.hasAudio());
        video.draw(); // starts the sound and waits for the first picture, due at 0.1 s
        advance(250);
        video.update();
        // The first picture's 0.1 s plus 250 ms of sleep gives 0.35.
        EXPECT_NEAR(video.clock(), 0.35, 0.005);
        video.pause();
        advance(500);
        video.draw();
        EXPECT_NEAR(video.clock(), 0.35, 0.005) << "frozen while paused";
        // After this update the clock runs again: 100 ms more reads 0.45, so the 500 ms spent
        // paused never counts.
        video.update();
        advance(100);
        video.update();
        EXPECT_NEAR(video.clock(), 0.45, 0.005);
        // Draw and update without sleeping, up to 200 rounds, until both the picture and the sound
        // stream are used up.
        for (int i = 0; i < 200 && video.playing(); ++i) {
            video.draw();
            video.update();
        }
        EXPECT_FALSE(video.playing()) << "both streams run out";
    }
    // Cleared after the inner scope has destroyed the Video and before the local Audio is
    // destroyed at the end of the test.
    singletons().audio = nullptr;
}

TEST_F(VideoTest, DamagedFilmsAreRefusedOrEndWithALogLine) {
    // good is 20 frames with sound (2 s) and silent the same pictures without; every damaged input
    // below is a cut or edited copy of one of them.
    const std::vector<std::uint8_t> good = film(32, 16, 20, 10, true);
    const std::vector<std::uint8_t> silent = film(32, 16, 20, 10, false);
    // The remux callbacks treat the stream with serial 1 as the picture stream and any other
    // serial as sound.
    const auto theoraSerial = 1;
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool opens;
    };
    std::vector<std::uint8_t> notOgg(4000, 'x');
    // 200 bytes end inside the header pages, so opening must fail. The 9/10 cut keeps all headers
    // and loses only late data, so that film opens and must still end.
    std::vector<std::uint8_t> truncatedHeaders(good.begin(), good.begin() + 200);
    std::vector<std::uint8_t> truncatedData(good.begin(),
                                            good.begin() + static_cast<long>(good.size() * 9 / 10));
    std::vector<std::uint8_t> flipped = silent;
    // From the third page on (the first two hold the headers).
    std::size_t dataStart = 0;
    // Each search starts one byte past the last match. The first pass starts at 1, skipping the
    // page at offset 0, and finds the second page; the second pass leaves dataStart at the third.
    // A missing match gives end, which the ASSERT below catches.
    for (int page = 0; page < 2; ++page)
        dataStart = static_cast<std::size_t>(std::search(flipped.begin() + static_cast<long>(dataStart) + 1,
                                                         flipped.end(), kCapture.begin(), kCapture.end()) -
                                             flipped.begin());
    ASSERT_LT(dataStart, flipped.size());
    // Every seventh byte from 40 bytes into the third page on is XORed with 0x5a. Those pages fail
    // their checksums while the header pages stay intact, so the film still opens.
    for (std::size_t i = dataStart + 40; i < flipped.size(); i += 7) flipped[i] ^= 0x5a;
    // Packet 0 of the picture stream is the Theora identification header; bytes 14 to 16 become
    // 0x0f 0xff 0xf0, the 24-bit value 1048560 that the log line checked at the end names as the
    // width.
    const auto huge = remux(good, [](int serial, int number, std::vector<unsigned char>& b) {
        if (serial == theoraSerial && number == 0) {
            b[10] = b[11] = 0xff; // 65535 blocks: 1 048 560 wide
            b[14] = 0x0f;
            b[15] = 0xff;
            b[16] = 0xf0;
        }
    });
    const auto noTheora = remux(good, [](int serial, int number, std::vector<unsigned char>& b) {
        // Byte 0 of that header is its type and bytes 1 to 6 the "theora" signature, so changing
        // byte 1 leaves no stream recognized as Theora.
        if (serial == theoraSerial && number == 0) b[1] = 'x';
    });
    const auto garbage = remux(silent, [](int serial, int number, std::vector<unsigned char>& b) {
        // Packets 0 to 3 stay intact, the three headers and the first picture, so the film opens
        // and fails only later. Each later packet becomes the repeating byte pattern i × 37 + 11.
        if (serial == theoraSerial && number >= 4)
            for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<unsigned char>(i * 37 + 11);
    });
    const auto badSound = remux(good, [](int serial, int number, std::vector<unsigned char>& b) {
        // Sound packets from number 3 on, after the three headers, are replaced by 0xa5 bytes, 500
        // more than before.
        if (serial != theoraSerial && number >= 3) b.assign(b.size() + 500, 0xa5);
    });
    Audio audio;
    singletons().audio = &audio;
    // opens says whether open must succeed; every case, opened or not, must stop playing within
    // 300 rounds of draw and update.
    const Case cases[] = {
        {"empty", {}, false},
        {"not Ogg", notOgg, false},
        {"cut in the headers", truncatedHeaders, false},
        {"an absurd picture size", huge, false},
        {"no Theora stream", noTheora, false},
        {"cut in the data", truncatedData, true},
        {"pages with bad checksums", flipped, true},
        {"picture packets of garbage", garbage, true},
        {"sound packets of garbage", badSound, true},
    };
    for (const Case& c : cases) {
        // Every case is written to the same path, so each log line names the video d and the log
        // accumulates across cases.
        store("Content/Video/d.ogv", c.bytes);
        Video video;
        ASSERT_EQ(video.open("d"), c.opens) << c.name;
        for (int i = 0; i < 300 && video.playing(); ++i) {
            video.draw();
            video.update();
        }
        EXPECT_FALSE(video.playing()) << c.name << " ends";
    }
    singletons().audio = nullptr;
    // Both checks search the accumulated log, so they pass whichever case wrote each line.
    EXPECT_NE(logText().find("Video d has a picture of 1048560x"), std::string::npos);
    EXPECT_NE(logText().find("Video d: the picture stream is damaged"), std::string::npos);
}

// --- The film item and its action ----------------------------------------------------------------

ActionRecord playFilm(const std::string& name, const std::string& endEvent) {
    // Builds the record for action code 160: the film name, then the event to fire when the film
    // ends, each written by lengthString.
    Bytes b;
    lengthString(lengthString(b.i32(160), name), endEvent);
    return {b};
}

class FilmActionTest : public VideoTest {
protected:
    FilmActionTest() {
        // Item 1 is built with type 14 and read back as a GuiVideo by item(). Its onPlay plays
        // film f and names onEnd as the end event, whose handler logs "end".
        Item item{.type = 14, .id = 1};
        item.handlers = {{"onPlay", {playFilm("f", "onEnd")}}, {"onEnd", {logAction("end")}}};
        gui = load(guiRecord({}, 2, panel(Item{.id = 0, .width = 64, .height = 64}, 0, 0, {item.head()})));
        singletons().audio = &audio;
        // A loaded wave of 88200 zero bytes is set playing as music, so the tests can read
        // pauseReason as the film pauses and resumes it.
        wave.loaded = wave.pcmLoaded = true;
        wave.pcm.assign(88200, 0);
        wave.waveFormat = WaveFormat{1, 1, 44100, 88200, 2, 16};
        music.loaded = true;
        music.waves = {&wave};
        audio.playMusic(&music);
    }
    ~FilmActionTest() override { singletons().audio = nullptr; }

    // dynamic_cast to a reference throws std::bad_cast if item 1 is not a GuiVideo.
    GuiVideo& item() { return dynamic_cast<GuiVideo&>(*gui->item(1)); }
    void play() { item().fireEvent("onPlay", &item()); }
    // One GUI frame, then a real 20 ms sleep, so the film's wall-clock time moves on between
    // frames.
    void step() {
        gui->update();
        gui->render();
        advance(20);
    }

    // The factory is built once in a function-local static and handed out by const reference, so
    // every test instance shares the same registrations: LabelData under 30, plus the film
    // actions.
    ScopedActionFactory scope{[] {
        static const ActionFactory factory = [] {
            ActionFactory f;
            f.add<LabelData>(30);
            registerGuiVideoActions(f);
            return f;
        }();
        return std::cref(factory);
    }()};
    Audio audio;
    Wave wave;
    SoundData music;
    std::unique_ptr<Gui> gui;
};

TEST_F(FilmActionTest, AMissingFilmEndsAtOnce) {
    play();
    // With no file named f, the end event fires within play itself.
    EXPECT_EQ(takeLog(), Log{"end"});
    EXPECT_EQ(audio.music()->pauseReason, 0) << "the music never paused";
}

TEST_F(FilmActionTest, AFilmPausesTheMusicUntilItsEndAndAnyKeySkipsIt) {
    store("Content/Video/f.ogv", film(16, 16, 50, 10, false));
    play();
    // A 50-frame film at 10 fps runs for 5 s, so right after play nothing has ended.
    EXPECT_TRUE(takeLog().empty());
    EXPECT_EQ(audio.music()->pauseReason, kPauseVideo);
    ASSERT_NE(item().video.lock(), nullptr);
    step();
    step();
    // Two frames in, a mouse button counts as a skip. The next step ends the film and fires onEnd;
    // it also drops the item's weak reference and the game's current video and clears the music's
    // pause reason.
    input.mouseButton(0, true); // any button
    step();
    EXPECT_EQ(takeLog(), Log{"end"});
    EXPECT_EQ(item().video.lock(), nullptr);
    EXPECT_EQ(game.currentVideo, nullptr);
    EXPECT_EQ(audio.music()->pauseReason, 0);
    step();
    EXPECT_TRUE(takeLog().empty()) << "the end fires once";
}

TEST_F(FilmActionTest, AFilmThatRunsOutEndsWithoutResumingMusicPausedForAnotherReason) {
    store("Content/Video/f.ogv", film(16, 16, 3, 10, false));
    audio.pauseMusic(kPauseWindow);
    play();
    // A 3-frame film lasts 0.3 s, and each step sleeps 20 ms, so 40 steps give it at least 0.8 s;
    // takeLog in the condition consumes the "end" line when it comes.
    for (int i = 0; i < 40 && takeLog().empty(); ++i) step();
    EXPECT_EQ(item().video.lock(), nullptr) << "ended";
    // The music was paused for kPauseWindow before the film started and must keep that reason
    // after the film ends.
    EXPECT_EQ(audio.music()->pauseReason, kPauseWindow);
}

} // namespace
} // namespace bramble::test
