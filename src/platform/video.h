#pragma once
// Films: Ogg files with one Theora picture stream and, optionally, one Vorbis sound stream. A
// Video decodes the pictures one by one, converts each to BGRA in a texture drawn as one quad
// filling the view's width (or height), and streams the sound into a looping three-second ring
// whose play position is the playback clock. Without sound the clock is the game's real time from
// the first draw. Pictures late by the clock are decoded and dropped, but one is shown at least
// every second.
//
//     Video video;
//     if (video.open("intro")) while (video.playing()) { video.update(); video.draw(); }
//
// A file that is missing, not Ogg, or without a Theora stream fails to open; a stream that turns
// out damaged while playing ends the film (with a log line) as if it had run out.

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace bramble {

class Game;

namespace sys {
class SoundBuffer;
class Texture;
class VertexBuffer;
} // namespace sys

class Video {
public:
    // Three seconds of 16-bit sound in the ring; blocks of up to this many samples go in at once.
    static constexpr int kRingSeconds = 3;
    static constexpr int kStagingSamples = 8192;
    // Pictures beyond this size in either direction are refused rather than allocated.
    static constexpr std::uint32_t kMaxPictureSide = 4096;

    Video();
    virtual ~Video();
    Video(const Video&) = delete;
    Video& operator=(const Video&) = delete;

    // Opens "Content/<name>.gdx" or else "Content/Video/<name>.ogv" under the program folder, reads
    // the headers, decodes the first picture and fills the sound ring. The game's currentVideo
    // becomes this video.
    bool open(const std::string& name);
    // Opens a file by its full path (what open does once it has chosen the path).
    bool openFile(const std::string& path);
    // Resumes after a pause, then decodes the next picture and feeds the sound; ends playback once
    // both streams have run out.
    void update();
    // Starts the clock on the first call, holds the frame back until its picture is due (at most
    // a second, in 2 ms sleeps), then draws the picture centred on the current world origin.
    void draw();
    // Stops the sound and freezes the clock until the next update.
    void pause();

    bool playing() const { return playing_; }
    bool hasAudio() const { return hasAudio_; }
    bool paused() const { return paused_; }
    // Presentation time of the decoded picture, and the playback clock, in seconds.
    double frameTime() const { return frameTime_; }
    double clock() const { return clock_; }
    int pictureWidth() const { return pictureWidth_; }
    int pictureHeight() const { return pictureHeight_; }
    // The converted picture: texWidth × texHeight BGRA pixels, row 0 at the top.
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }
    int textureWidth() const { return texWidth_; }
    int textureHeight() const { return texHeight_; }
    // The quad's size in logical units.
    float displayWidth() const { return displayWidth_; }
    float displayHeight() const { return displayHeight_; }

    // The game that holds this film as its current one is going: stop telling it anything.
    void forgetGame() { shownIn_ = nullptr; }

private:
    struct Codec; // the Ogg, Theora and Vorbis states

    bool readHeaders();
    bool readBlock();
    bool readData();
    void createPicture();
    void createSound();
    void decodeNextFrame();
    void convertPicture();
    double currentTime();
    void feedAudio(bool fillMode);
    // Appends decoded sound to the staging block, at most `capacity` samples in all.
    void stageDecoded(std::size_t capacity);
    void writeStaged();
    // A stream that cannot be decoded any further ends playback with a log line.
    void damaged(const char* what);
    void close();

    std::unique_ptr<Codec> codec_;
    std::string name_;
    Game* shownIn_ = nullptr; // the game whose currentVideo this is
    std::FILE* file_ = nullptr;
    bool hasAudio_ = false, audioStarted_ = false, audioAlive_ = false, videoAlive_ = false;
    bool playing_ = false, paused_ = false, started_ = false, reportedDamage_ = false;
    double clock_ = 0, frameTime_ = 0, lastShownTime_ = 0, startTime_ = 0, timeOffset_ = 0;
    std::int64_t playedBytes_ = 0;
    std::size_t lastPlayCursor_ = 0;

    int pictureWidth_ = 0, pictureHeight_ = 0, pictureX_ = 0, pictureY_ = 0;
    int texWidth_ = 0, texHeight_ = 0;
    float displayWidth_ = 0, displayHeight_ = 0;
    std::unique_ptr<sys::Texture> texture_;
    std::unique_ptr<sys::VertexBuffer> quad_;
    std::vector<std::uint8_t> pixels_;

    std::array<std::int32_t, 256> yTable_{}, redV_{}, greenV_{}, greenU_{}, blueU_{};
    std::array<std::uint8_t, 1024> clampTable_{}; // for indexes −384..639

    std::unique_ptr<sys::SoundBuffer> sound_;
    int channels_ = 0, rate_ = 0;
    std::size_t bufferBytes_ = 0, writeCursor_ = 0;
    std::vector<std::int16_t> staging_;
};

} // namespace bramble
