/*
 * Plays an Ogg file holding a Theora picture stream and an optional Vorbis sound stream. open
 * finds the file, readHeaders identifies the streams and reads their headers, and createPicture
 * and createSound build the texture, the on-screen quad and a ring sound buffer. After that,
 * update decodes the next frame and keeps the ring ahead of the play cursor, while draw waits
 * until that frame is due and uploads it. Both decoders pull pages from the same file through
 * readData. Time comes from the bytes the sound has played when there is sound, otherwise from
 * real time.
 */
#include "platform/video.h"

#include "app/console.h"
#include "app/engine.h"
#include "app/game.h"
#include "content/data.h"
#include "content/file_stream.h"
#include "platform/audio.h"
#include "platform/window.h"
#include "system/files.h"
#include "system/graphics.h"
#include "system/os.h"
#include "system/sound.h"
#include "system/system.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ogg/ogg.h>
#include <theora/theoradec.h>
#include <vorbis/codec.h>

namespace bramble {

namespace {

constexpr std::size_t kReadBlock = 4096;
// kWaitSteps × kWaitStepMs caps the wait in draw at 1 second per call.
constexpr int kWaitSteps = 500;
constexpr int kWaitStepMs = 2;
// Silence is added a little at a time, or up to a whole block once the block is nearly full.
constexpr std::size_t kSilenceStep = 256;
constexpr std::size_t kSilenceTopUp = 7936;
// Sound formats beyond these are damage, not content.
constexpr long kMaxRate = 192000;
constexpr int kMaxChannels = 8;

// The smallest power of two not below n, at least 2: 640 gives 1024 and 1 gives 2. Frame sides
// reach it only after readHeaders has bounded them by kMaxPictureSide.
int powerOfTwoAtLeast(std::uint32_t n) {
    int p = 2;
    while (static_cast<std::uint32_t>(p) < n) p *= 2;
    return p;
}

double realTimeNow() {
    if (singletons().game) return game().readRealTime();
    sys::Os& os = sys::os();
    const std::int64_t frequency = os.performanceFrequency();
    return frequency > 0 ? static_cast<double>(os.performanceCounter()) / static_cast<double>(frequency)
                         : 0.0;
}

} // namespace

// Owns the libogg, libtheora and libvorbis state of one open file. The flags record which parts
// were set up, so the destructor clears only those. It releases the sound block before the
// synthesis state the block was made from.
struct Video::Codec {
    ogg_sync_state sync{};
    ogg_stream_state videoStream{};
    ogg_stream_state audioStream{};
    th_info theoraInfo{};
    th_comment theoraComment{};
    th_setup_info* setup = nullptr;
    th_dec_ctx* decoder = nullptr;
    vorbis_info vorbisInfo{};
    vorbis_comment vorbisComment{};
    vorbis_dsp_state synthesis{};
    vorbis_block block{};
    bool hasVideoStream = false, hasAudioStream = false, synthesisReady = false;
    int theoraHeaders = 0, vorbisHeaders = 0;

    Codec() {
        ogg_sync_init(&sync);
        th_info_init(&theoraInfo);
        th_comment_init(&theoraComment);
        vorbis_info_init(&vorbisInfo);
        vorbis_comment_init(&vorbisComment);
    }
    ~Codec() {
        if (synthesisReady) {
            vorbis_block_clear(&block);
            vorbis_dsp_clear(&synthesis);
        }
        if (hasAudioStream) ogg_stream_clear(&audioStream);
        vorbis_comment_clear(&vorbisComment);
        vorbis_info_clear(&vorbisInfo);
        if (decoder) th_decode_free(decoder);
        if (setup) th_setup_free(setup);
        if (hasVideoStream) ogg_stream_clear(&videoStream);
        th_comment_clear(&theoraComment);
        th_info_clear(&theoraInfo);
        ogg_sync_clear(&sync);
    }
    Codec(const Codec&) = delete;
    Codec& operator=(const Codec&) = delete;
};

// Fixed-point tables scaled by 256, with 128 added for rounding in the chroma ones: yTable_[235] =
// 298 × 219 >> 8 = 254. Sums of these entries range from about -277 to 534. The clamp table
// therefore covers -384 to 639 and is indexed 384 above its start.
Video::Video() {
    for (int k = 0; k < 256; ++k) {
        yTable_[k] = (298 * (k - 16)) >> 8;
        redV_[k] = (409 * (k - 128) + 128) >> 8;
        greenV_[k] = (208 * (k - 128) + 128) >> 8;
        greenU_[k] = (100 * (k - 128) + 128) >> 8;
        blueU_[k] = (516 * (k - 128) + 128) >> 8;
    }
    for (int i = -384; i < 640; ++i) clampTable_[i + 384] = static_cast<std::uint8_t>(std::clamp(i, 0, 255));
}

Video::~Video() {
    close();
}

// Tries the packed .gdx under Content first, then the loose .ogv under Content/Video. name_ is set
// first so that any failure is logged under the given name.
bool Video::open(const std::string& name) {
    const std::string folder = singletons().data ? data().moduleFolder() : sys::os().executableFolder();
    name_ = name;
    const std::string packed = folder + "Content/" + name + ".gdx";
    if (fileExists(packed)) return openFile(packed);
    const std::string loose = folder + "Content/Video/" + name + ".ogv";
    if (fileExists(loose)) return openFile(loose);
    return false;
}

// The order matters. The headers must be read before the decoder can be allocated from them. The
// first frame is decoded and the ring filled once before playing starts, so draw has a picture and
// the sound has data from the start.
bool Video::openFile(const std::string& path) {
    close();
    if (name_.empty()) name_ = path;
    file_ = sys::openFile(path, "rb");
    if (!file_) return false;
    codec_ = std::make_unique<Codec>();
    if (!readHeaders()) {
        close();
        return false;
    }
    codec_->decoder = th_decode_alloc(&codec_->theoraInfo, codec_->setup);
    if (!codec_->decoder) {
        close();
        return false;
    }
    if (singletons().game) {
        shownIn_ = singletons().game;
        shownIn_->currentVideo = this;
    }
    createPicture();
    if (hasAudio_) createSound();
    decodeNextFrame();
    feedAudio(true);
    playing_ = true;
    return true;
}

bool Video::readBlock() {
    char* buffer = ogg_sync_buffer(&codec_->sync, kReadBlock);
    const std::size_t got = buffer ? std::fread(buffer, 1, kReadBlock, file_) : 0;
    ogg_sync_wrote(&codec_->sync, static_cast<long>(got));
    return got > 0;
}

// Each beginning-of-stream page gets a trial stream, whose first packet is offered to Theora and
// then Vorbis. The first stream each decoder accepts is kept; any other is cleared. Header packets
// are then drawn until each kept stream has three. End of file, a gap or a non-header packet fails
// the whole film, even in the sound stream.
bool Video::readHeaders() {
    Codec& c = *codec_;
    ogg_page page;
    ogg_packet packet;
    // Beginning-of-stream pages name the streams; the first other page ends them.
    bool headersDone = false;
    while (!headersDone) {
        if (!readBlock()) return false;
        while (ogg_sync_pageout(&c.sync, &page) > 0) {
            if (!ogg_page_bos(&page)) {
                if (c.hasVideoStream) ogg_stream_pagein(&c.videoStream, &page);
                if (c.hasAudioStream) ogg_stream_pagein(&c.audioStream, &page);
                headersDone = true;
                break;
            }
            ogg_stream_state trial;
            ogg_stream_init(&trial, ogg_page_serialno(&page));
            ogg_stream_pagein(&trial, &page);
            const bool gotPacket = ogg_stream_packetout(&trial, &packet) == 1;
            if (gotPacket && !c.hasVideoStream &&
                th_decode_headerin(&c.theoraInfo, &c.theoraComment, &c.setup, &packet) > 0) {
                // The struct copy takes over the trial's buffers, so trial is not cleared on this
                // path.
                c.videoStream = trial;
                c.hasVideoStream = true;
                c.theoraHeaders = 1;
            } else if (gotPacket && !c.hasAudioStream &&
                       vorbis_synthesis_headerin(&c.vorbisInfo, &c.vorbisComment, &packet) == 0) {
                c.audioStream = trial;
                c.hasAudioStream = true;
                c.vorbisHeaders = 1;
            } else {
                ogg_stream_clear(&trial);
            }
        }
    }
    if (!c.hasVideoStream) return false;
    // The remaining headers: three of each stream.
    while (c.theoraHeaders < 3 || (c.hasAudioStream && c.vorbisHeaders < 3)) {
        while (c.theoraHeaders < 3) {
            const int got = ogg_stream_packetout(&c.videoStream, &packet);
            if (got == 0) break;
            if (got < 0 || th_decode_headerin(&c.theoraInfo, &c.theoraComment, &c.setup, &packet) <= 0)
                return false;
            ++c.theoraHeaders;
        }
        while (c.hasAudioStream && c.vorbisHeaders < 3) {
            const int got = ogg_stream_packetout(&c.audioStream, &packet);
            if (got == 0) break;
            if (got < 0 || vorbis_synthesis_headerin(&c.vorbisInfo, &c.vorbisComment, &packet) != 0)
                return false;
            ++c.vorbisHeaders;
        }
        if (c.theoraHeaders >= 3 && (!c.hasAudioStream || c.vorbisHeaders >= 3)) break;
        if (ogg_sync_pageout(&c.sync, &page) > 0) {
            if (c.hasVideoStream) ogg_stream_pagein(&c.videoStream, &page);
            if (c.hasAudioStream) ogg_stream_pagein(&c.audioStream, &page);
        } else if (!readBlock()) {
            return false;
        }
    }
    const th_info& ti = c.theoraInfo;
    // The decoder checks that the picture lies in the frame; a picture the engine cannot hold is
    // refused here.
    if (ti.pic_width == 0 || ti.pic_height == 0 || ti.frame_width > kMaxPictureSide ||
        ti.frame_height > kMaxPictureSide || ti.pic_x + ti.pic_width > ti.frame_width ||
        ti.pic_y + ti.pic_height > ti.frame_height) {
        log("Video %s has a picture of %ux%u, which is not shown", name_.c_str(), ti.pic_width,
            ti.pic_height);
        return false;
    }
    const vorbis_info& vi = c.vorbisInfo;
    const bool soundFits =
        vi.channels >= 1 && vi.channels <= kMaxChannels && vi.rate >= 1 && vi.rate <= kMaxRate;
    // Sound is used only when the stream exists, its format is within the limits above and an
    // audio device is present. Otherwise the film plays silent on the real-time clock.
    hasAudio_ = c.hasAudioStream && soundFits && singletons().audio && audio().hasDevice();
    return true;
}

// Feeds the next page to each used stream, reading more of the file as needed. Returns false once
// the file is exhausted with no whole page left.
bool Video::readData() {
    Codec& c = *codec_;
    ogg_page page;
    while (ogg_sync_pageout(&c.sync, &page) <= 0)
        if (!readBlock()) return false;
    ogg_stream_pagein(&c.videoStream, &page);
    if (hasAudio_) ogg_stream_pagein(&c.audioStream, &page);
    return true;
}

// The texture is the frame size rounded up to powers of two, but only the picture is shown, so u
// runs to pictureWidth_ / texWidth_. The display fills the view's width and scales the height by
// r, or fills the height if that is too tall. A 640 × 360 picture in a 1280 × 720 view gives r 2
// and a 1280 × 720 quad.
void Video::createPicture() {
    const th_info& ti = codec_->theoraInfo;
    pictureWidth_ = static_cast<int>(ti.pic_width);
    pictureHeight_ = static_cast<int>(ti.pic_height);
    pictureX_ = static_cast<int>(ti.pic_x);
    pictureY_ = static_cast<int>(ti.pic_y);
    texWidth_ = powerOfTwoAtLeast(ti.frame_width);
    texHeight_ = powerOfTwoAtLeast(ti.frame_height);
    if (sys::installed()) {
        texture_ = sys::graphics().createTexture(texWidth_, texHeight_);
        quad_ = sys::graphics().createVertexBuffer(4 * sizeof(sys::VertexTex), sys::VertexFormat::Tex);
    }
    const float pw = static_cast<float>(pictureWidth_), ph = static_cast<float>(pictureHeight_);
    const bool haveWindow = singletons().window != nullptr;
    const float viewWidth = haveWindow ? window().viewWidth() : pw;
    const float viewHeight = haveWindow ? window().viewHeight() : ph;
    float r = viewWidth > pw ? viewWidth / pw : pw / viewWidth;
    displayWidth_ = viewWidth;
    displayHeight_ = std::ceil(ph * r);
    if (displayHeight_ > viewHeight) {
        r = viewHeight > ph ? viewHeight / ph : ph / viewHeight;
        displayWidth_ = std::ceil(r * pw);
        displayHeight_ = viewHeight;
    }
    if (quad_) {
        const float hw = displayWidth_ / 2, hh = displayHeight_ / 2;
        const float uMax = pw / static_cast<float>(texWidth_), vMax = ph / static_cast<float>(texHeight_);
        if (auto* v = static_cast<sys::VertexTex*>(quad_->lock(true))) {
            v[0] = {-hw, hh, 0, 0, vMax};
            v[1] = {hw, hh, 0, uMax, vMax};
            v[2] = {-hw, -hh, 0, 0, 0};
            v[3] = {hw, -hh, 0, uMax, 0};
            quad_->unlock();
        }
    }
    // pixels_ covers the whole texture and starts at zero, so texels outside the picture stay
    // zero.
    pixels_.assign(static_cast<std::size_t>(texWidth_) * static_cast<std::size_t>(texHeight_) * 4, 0);
    videoAlive_ = true;
}

// The ring holds kRingSeconds of 16-bit samples; 44100 Hz stereo needs 176400 bytes per second. If
// the buffer cannot be made, the film plays silent.
void Video::createSound() {
    Codec& c = *codec_;
    vorbis_synthesis_init(&c.synthesis, &c.vorbisInfo);
    vorbis_block_init(&c.synthesis, &c.block);
    c.synthesisReady = true;
    audioAlive_ = true;
    channels_ = c.vorbisInfo.channels;
    rate_ = static_cast<int>(c.vorbisInfo.rate);
    bufferBytes_ = static_cast<std::size_t>(rate_) * static_cast<std::size_t>(channels_) * 2 * kRingSeconds;
    sound_ = sys::sound().createBuffer({channels_, rate_}, bufferBytes_);
    if (!sound_) {
        hasAudio_ = false;
        return;
    }
    sound_->setVolume(deviceVolume(audio().soundVolume()));
    staging_.reserve(kStagingSamples);
}

// Decodes packets until one gives a frame worth keeping, reading pages as needed. End of file ends
// the picture stream, and a decoding error marks the film damaged.
void Video::decodeNextFrame() {
    if (!videoAlive_) return;
    Codec& c = *codec_;
    ogg_packet packet;
    for (;;) {
        const int got = ogg_stream_packetout(&c.videoStream, &packet);
        if (got == 0) {
            if (!readData()) {
                videoAlive_ = false;
                return;
            }
            continue;
        }
        if (got < 0) continue; // a gap in the stream: the next packet follows
        ogg_int64_t granule = 0;
        const int decoded = th_decode_packetin(c.decoder, &packet, &granule);
        if (decoded < 0) {
            damaged("picture");
            return;
        }
        frameTime_ = th_granule_time(c.decoder, granule);
        const double t = currentTime();
        // A frame is kept if it is not yet due, or if it lies at least 1 second after the last
        // shown frame; other frames are skipped. With the clock at 5.0 and the last frame shown at
        // 2.0, a frame at 3.0 is kept even though it is late.
        if (t <= frameTime_ || frameTime_ - lastShownTime_ >= 1.0) {
            convertPicture();
            return;
        }
        feedAudio(false);
    }
}

// Writes the cropped picture to the top-left of pixels_ as blue, green, red and alpha bytes. If
// the decoder gives no frame, the previous pixels stay.
void Video::convertPicture() {
    th_ycbcr_buffer planes;
    if (th_decode_ycbcr_out(codec_->decoder, planes) != 0) return;
    // Chroma planes are subsampled by their size against the luma plane (4:2:0 halves both).
    const int shiftX = planes[1].width < planes[0].width ? 1 : 0;
    const int shiftY = planes[1].height < planes[0].height ? 1 : 0;
    const std::uint8_t* clamp = clampTable_.data() + 384;
    const std::size_t rowBytes = static_cast<std::size_t>(texWidth_) * 4;
    for (int row = 0; row < pictureHeight_; ++row) {
        const int py = pictureY_ + row;
        // Chroma rows and columns are the luma ones shifted down: with 4:2:0, luma row 101 reads
        // chroma row 50.
        const unsigned char* yRow = planes[0].data + static_cast<std::ptrdiff_t>(py) * planes[0].stride;
        const unsigned char* uRow =
            planes[1].data + static_cast<std::ptrdiff_t>(py >> shiftY) * planes[1].stride;
        const unsigned char* vRow =
            planes[2].data + static_cast<std::ptrdiff_t>(py >> shiftY) * planes[2].stride;
        std::uint8_t* out = pixels_.data() + static_cast<std::size_t>(row) * rowBytes;
        for (int column = 0; column < pictureWidth_; ++column) {
            const int px = pictureX_ + column;
            const int luma = yTable_[yRow[px]];
            const int u = uRow[px >> shiftX], v = vRow[px >> shiftX];
            out[0] = clamp[luma + blueU_[u]];
            out[1] = clamp[luma - (greenV_[v] + greenU_[u])];
            out[2] = clamp[luma + redV_[v]];
            out[3] = 255;
            out += 4;
        }
    }
}

// With sound, the clock is the bytes played over bytes per second. It stands still until the sound
// starts and while it is stopped. Without sound, it is real time since the first draw plus the
// time banked by pause.
double Video::currentTime() {
    if (hasAudio_) {
        if (audioStarted_ && sound_) {
            const std::size_t p = sound_->playCursor();
            // A cursor behind the last one has wrapped: in a 1000-byte ring, going from 900 to 100
            // counts 200 bytes. The cursor must move less than one ring between calls.
            const std::size_t moved =
                p >= lastPlayCursor_ ? p - lastPlayCursor_ : bufferBytes_ + p - lastPlayCursor_;
            playedBytes_ += static_cast<std::int64_t>(moved);
            lastPlayCursor_ = p;
            clock_ = static_cast<double>(playedBytes_) / (static_cast<double>(rate_) * channels_ * 2);
        }
    } else if (started_) {
        clock_ = realTimeNow() - startTime_ + timeOffset_;
    }
    return clock_;
}

// Moves decoded sound into staging_ as interleaved 16-bit samples, decoding more packets only when
// none are waiting. Only whole frames that fit under capacity are taken. vorbis_synthesis_read
// releases just those, so the rest waits for the next call. End of file ends the sound stream and
// stages nothing.
void Video::stageDecoded(std::size_t capacity) {
    Codec& c = *codec_;
    float** pcm = nullptr;
    int frames = 0;
    ogg_packet packet;
    while ((frames = vorbis_synthesis_pcmout(&c.synthesis, &pcm)) <= 0) {
        const int got = ogg_stream_packetout(&c.audioStream, &packet);
        if (got == 0) {
            if (!readData()) {
                audioAlive_ = false;
                return;
            }
            continue;
        }
        if (got < 0) continue;
        if (vorbis_synthesis(&c.block, &packet) == 0) vorbis_synthesis_blockin(&c.synthesis, &c.block);
    }
    int used = 0;
    while (used < frames && staging_.size() + static_cast<std::size_t>(channels_) <= capacity) {
        for (int ch = 0; ch < channels_; ++ch) {
            const float sample = pcm[ch][used] * 32767.0f;
            // NaN and out-of-range samples of a damaged block come out clamped, never as UB.
            const float bounded = std::isnan(sample) ? 0.0f : std::clamp(sample, -32768.0f, 32767.0f);
            staging_.push_back(static_cast<std::int16_t>(bounded));
        }
        ++used;
    }
    vorbis_synthesis_read(&c.synthesis, used);
}

// Fill mode writes from the write cursor to the ring's end and stops when the cursor wraps to 0.
// Otherwise it writes while the staged data would not reach the play cursor, and what does not fit
// stays staged. Once the sound stream has ended, silence is staged instead.
void Video::feedAudio(bool fillMode) {
    if (!hasAudio_ || !sound_) return;
    const std::size_t frameSamples = static_cast<std::size_t>(channels_);
    for (;;) {
        // Fill mode writes the ring exactly once: never past its end.
        std::size_t capacity = kStagingSamples - kStagingSamples % frameSamples;
        if (fillMode) capacity = std::min(capacity, (bufferBytes_ - writeCursor_) / 2);
        if (staging_.size() < capacity) {
            if (audioAlive_) {
                stageDecoded(capacity);
            } else {
                // Whole frames of silence; the capacity is a whole number of frames.
                const std::size_t room = capacity - staging_.size();
                std::size_t add = staging_.size() >= kSilenceTopUp ? room : std::min(kSilenceStep, room);
                // Rounded down to whole frames but never below one frame: with 6 channels, 256
                // becomes 252.
                add = std::max(add - add % frameSamples, std::min(frameSamples, room));
                staging_.insert(staging_.end(), add, 0);
            }
        }
        if (!fillMode) {
            const std::size_t p = sound_->playCursor();
            const std::size_t end = writeCursor_ + 2 * staging_.size();
            // Stops if the write would reach p. In a 1000-byte ring with the write cursor at 900,
            // 300 staged bytes end at 1200. That wraps to 200, which passes a play cursor at 150.
            if (p < writeCursor_ ? end > bufferBytes_ && end - bufferBytes_ >= p : end >= p) return;
        }
        writeStaged();
        if (fillMode && writeCursor_ == 0) return;
    }
}

// The lock may return two regions when the write wraps past the ring's end. The first region gets
// the start of the data and the second gets the rest.
void Video::writeStaged() {
    const std::size_t bytes = staging_.size() * 2;
    if (bytes > 0) {
        const sys::LockedRegions regions = sound_->lock(writeCursor_, bytes);
        const auto* from = reinterpret_cast<const std::uint8_t*>(staging_.data());
        if (regions.first) std::memcpy(regions.first, from, std::min(regions.firstBytes, bytes));
        if (regions.second && bytes > regions.firstBytes)
            std::memcpy(regions.second, from + regions.firstBytes,
                        std::min(regions.secondBytes, bytes - regions.firstBytes));
        sound_->unlock(regions);
    }
    writeCursor_ = (writeCursor_ + bytes) % bufferBytes_;
    staging_.clear();
}

// Stops both streams, so update ends playback; the message is logged once per film.
void Video::damaged(const char* what) {
    videoAlive_ = false;
    audioAlive_ = false;
    if (!reportedDamage_) log("Video %s: the %s stream is damaged", name_.c_str(), what);
    reportedDamage_ = true;
}

// Resuming after a pause restarts the sound, or, without sound, resets the real-time base while
// timeOffset_ keeps the time already played. Playback ends once both streams have ended.
void Video::update() {
    if (!playing_) return;
    if (paused_) {
        if (hasAudio_ && sound_)
            sound_->play(true);
        else
            startTime_ = realTimeNow();
        paused_ = false;
    }
    if (videoAlive_ || audioAlive_) {
        decodeNextFrame();
        feedAudio(false);
    } else {
        playing_ = false;
        if (sound_) sound_->stop();
    }
}

// The clock starts at the first draw, not at open, so the film's time counts from when it first
// shows.
void Video::draw() {
    if (!playing_) return;
    if (hasAudio_ && sound_) {
        if (!audioStarted_) {
            sound_->play(true);
            audioStarted_ = true;
        }
    } else if (!started_) {
        startTime_ = realTimeNow();
        started_ = true;
    }
    // Rendering is held back to the film's frame rate while it shows.
    for (int i = 0; i < kWaitSteps && !paused_ && frameTime_ - currentTime() >= 0; ++i)
        sys::os().sleep(kWaitStepMs);
    lastShownTime_ = frameTime_;
    if (!texture_ || !quad_) return;
    const sys::LockedRect locked = texture_->lock();
    if (locked.bits) {
        const std::size_t rowBytes = static_cast<std::size_t>(texWidth_) * 4;
        // Copies row by row because the locked pitch can differ from texWidth_ × 4.
        for (int row = 0; row < texHeight_; ++row)
            std::memcpy(locked.bits + static_cast<std::ptrdiff_t>(row) * locked.pitch,
                        pixels_.data() + static_cast<std::size_t>(row) * rowBytes, rowBytes);
    }
    texture_->unlock();
    sys::GraphicsDevice& device = sys::graphics();
    device.setTexture(texture_.get());
    device.setStreamSource(quad_.get());
    device.drawTriangleStrip(0, 2);
}

// With sound, stopping the buffer halts the clock. Without sound, the clock value is banked in
// timeOffset_, and update continues from it.
void Video::pause() {
    paused_ = true;
    if (hasAudio_ && sound_)
        sound_->stop();
    else
        timeOffset_ = clock_;
}

// Each handle is released and set to null, so a second call finds nothing left to free.
void Video::close() {
    playing_ = false;
    if (file_) std::fclose(file_);
    file_ = nullptr;
    // Not through singletons(): the film may outlive the game's own part while the game goes.
    if (shownIn_ && shownIn_->currentVideo == this) shownIn_->currentVideo = nullptr;
    shownIn_ = nullptr;
    if (sound_) sound_->stop();
    sound_.reset();
    texture_.reset();
    quad_.reset();
    codec_.reset();
    pixels_.clear();
    pixels_.shrink_to_fit();
}

} // namespace bramble
