/*
 * Encodes a sequence of RGBA pictures, with optional interleaved float samples, into one Ogg byte
 * stream holding a Theora picture stream and, when there are channels, a Vorbis sound stream.
 * encodeFilm writes both streams' header pages first. Then, for each picture, it converts the
 * picture to 4:2:0 planes with toPlanes, encodes it, feeds SoundEncoder the sound that falls
 * before that picture ends, and appends whatever pages are complete, so the two streams stay
 * interleaved in time. filmFromPictures builds a FilmSpec from PNG files that all share the first
 * picture's size.
 */
#include "film.h"

#include "project.h"
#include "system/png_io.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ogg/ogg.h>
#include <stdexcept>
#include <theora/theoraenc.h>
#include <vorbis/vorbisenc.h>

namespace bramble::tool {

namespace {

// An Ogg page is its header bytes followed by its body bytes. Both are copied out at once because
// the page points into the stream's own buffers.
void appendPage(std::vector<std::uint8_t>& out, const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

// Forces out every buffered packet, including a partly filled page. It is used where a page
// boundary is required: after the first header, after all headers, and at the end.
void flushAll(std::vector<std::uint8_t>& out, ogg_stream_state& stream) {
    ogg_page page;
    while (ogg_stream_flush(&stream, &page) > 0) appendPage(out, page);
}

// Takes only the pages the stream considers full and leaves the rest buffered, so pages between
// pictures stay near their natural size.
void pagesReady(std::vector<std::uint8_t>& out, ogg_stream_state& stream) {
    ogg_page page;
    while (ogg_stream_pageout(&stream, &page) > 0) appendPage(out, page);
}

// Rounds to nearest and clamps to 0..255; for example 235.4 gives 235 and -3 gives 0.
std::uint8_t toByte(double v) {
    return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

// BT.601 studio range, chroma averaged over each 2 × 2 block (4:2:0).
void toPlanes(const FilmSpec& spec, const std::vector<std::uint8_t>& rgba, int frameWidth, int frameHeight,
              std::vector<std::uint8_t>& y, std::vector<std::uint8_t>& cb, std::vector<std::uint8_t>& cr) {
    // The frame uses the 16-aligned size. Pixels beyond the picture come from at, which repeats
    // the last column and row, so the loops overwrite every starting 16 and 128.
    y.assign(static_cast<std::size_t>(frameWidth) * frameHeight, 16);
    cb.assign(static_cast<std::size_t>(frameWidth / 2) * (frameHeight / 2), 128);
    cr.assign(cb.size(), 128);
    const auto at = [&](int px, int py) {
        px = std::min(px, spec.width - 1);
        py = std::min(py, spec.height - 1);
        return rgba.data() + (static_cast<std::size_t>(py) * spec.width + px) * 4;
    };
    for (int py = 0; py < frameHeight; ++py)
        for (int px = 0; px < frameWidth; ++px) {
            const std::uint8_t* p = at(px, py);
            // White (255, 255, 255) gives 16 + 219.859 × 255 / 256 = 235, and black gives 16, the
            // two studio-range ends.
            y[static_cast<std::size_t>(py) * frameWidth + px] =
                toByte(16 + (65.738 * p[0] + 129.057 * p[1] + 25.064 * p[2]) / 256);
        }
    for (int by = 0; by < frameHeight / 2; ++by)
        for (int bx = 0; bx < frameWidth / 2; ++bx) {
            double r = 0, g = 0, b = 0;
            // k walks the 2 × 2 block: k & 1 picks the column and k >> 1 the row, so k = 3 is the
            // lower right pixel.
            for (int k = 0; k < 4; ++k) {
                const std::uint8_t* p = at(bx * 2 + (k & 1), by * 2 + (k >> 1));
                r += p[0] / 4.0;
                g += p[1] / 4.0;
                b += p[2] / 4.0;
            }
            const std::size_t i = static_cast<std::size_t>(by) * (frameWidth / 2) + bx;
            // The Cb and Cr weights each sum to zero, so any grey block averages to 128.
            cb[i] = toByte(128 + (-37.945 * r - 74.494 * g + 112.439 * b) / 256);
            cr[i] = toByte(128 + (112.439 * r - 94.154 * g - 18.285 * b) / 256);
        }
}

// Owns every Vorbis state and the sound's Ogg stream. The destructor clears them in reverse order
// of setup, and copying is removed so the library state cannot be cleared twice. fed counts sample
// frames (one value per channel) already given to the analysis, so each feed call adds only the
// new span.
struct SoundEncoder {
    vorbis_info info{};
    vorbis_comment comment{};
    vorbis_dsp_state dsp{};
    vorbis_block block{};
    ogg_stream_state stream{};
    std::size_t fed = 0; // frames given to the encoder

    SoundEncoder(int channels, int rate, int serial) {
        vorbis_info_init(&info);
        if (vorbis_encode_init_vbr(&info, channels, rate, 0.1f) != 0)
            throw std::runtime_error("the sound format cannot be encoded");
        vorbis_comment_init(&comment);
        vorbis_analysis_init(&dsp, &info);
        vorbis_block_init(&dsp, &block);
        ogg_stream_init(&stream, serial);
    }
    ~SoundEncoder() {
        ogg_stream_clear(&stream);
        vorbis_block_clear(&block);
        vorbis_dsp_clear(&dsp);
        vorbis_comment_clear(&comment);
        vorbis_info_clear(&info);
    }
    SoundEncoder(const SoundEncoder&) = delete;
    SoundEncoder& operator=(const SoundEncoder&) = delete;

    // The sound up to frame `until` (all of it, and the end of the stream, when `last`).
    void feed(const FilmSpec& spec, std::size_t until, bool last) {
        // samples is interleaved, with frame f, channel c at f × channels + c. Clamping until lets
        // the caller pass SIZE_MAX to mean all the sound.
        const std::size_t total = spec.samples.size() / static_cast<std::size_t>(spec.channels);
        until = std::min(until, total);
        if (until > fed) {
            const int n = static_cast<int>(until - fed);
            float** buffer = vorbis_analysis_buffer(&dsp, n);
            for (int i = 0; i < n; ++i)
                for (int c = 0; c < spec.channels; ++c)
                    buffer[c][i] = spec.samples[(fed + static_cast<std::size_t>(i)) * spec.channels + c];
            vorbis_analysis_wrote(&dsp, n);
            fed = until;
        }
        // Writing zero frames tells Vorbis the input has ended, so the final blocks can come out
        // of the loop below.
        if (last) vorbis_analysis_wrote(&dsp, 0);
        ogg_packet packet;
        // Each analysed block may yield any number of packets through the bitrate manager. All of
        // them go into the Ogg stream, where page building decides when they are emitted.
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            while (vorbis_bitrate_flushpacket(&dsp, &packet)) ogg_stream_packetin(&stream, &packet);
        }
    }
};

} // namespace

std::vector<std::uint8_t> encodeFilm(const FilmSpec& spec) {
    if (spec.width <= 0 || spec.height <= 0 || spec.frames.empty() || spec.framesPerSecond <= 0)
        throw std::runtime_error("a film needs a size, a frame rate and pictures");
    // Frame dimensions are rounded up to multiples of 16, so 100 × 75 becomes 112 × 80; pic_width
    // and pic_height keep the visible size.
    const int frameWidth = (spec.width + 15) & ~15, frameHeight = (spec.height + 15) & ~15;
    th_info info;
    th_info_init(&info);
    info.frame_width = static_cast<ogg_uint32_t>(frameWidth);
    info.frame_height = static_cast<ogg_uint32_t>(frameHeight);
    info.pic_width = static_cast<ogg_uint32_t>(spec.width);
    info.pic_height = static_cast<ogg_uint32_t>(spec.height);
    info.fps_numerator = static_cast<ogg_uint32_t>(spec.framesPerSecond);
    info.fps_denominator = 1;
    info.aspect_numerator = info.aspect_denominator = 1;
    info.colorspace = TH_CS_UNSPECIFIED;
    info.pixel_fmt = TH_PF_420;
    info.quality = spec.quality;
    info.keyframe_granule_shift = 6;
    th_enc_ctx* encoder = th_encode_alloc(&info);
    th_info_clear(&info);
    if (!encoder) throw std::runtime_error("the picture format cannot be encoded");

    std::vector<std::uint8_t> out;
    ogg_stream_state video;
    // Serial numbers 1 and 2 tell the picture and sound streams apart inside the single Ogg
    // output.
    ogg_stream_init(&video, 1);
    std::unique_ptr<SoundEncoder> sound;
    if (spec.channels > 0) sound = std::make_unique<SoundEncoder>(spec.channels, spec.sampleRate, 2);

    // Each stream's first header alone on its first page, then the other headers.
    th_comment comment;
    th_comment_init(&comment);
    ogg_packet packet;
    // Only the first Theora header packet is flushed alone. The remaining headers are flushed
    // together later, after the sound's identification page has been written.
    bool first = true;
    while (th_encode_flushheader(encoder, &comment, &packet) > 0) {
        ogg_stream_packetin(&video, &packet);
        if (first) flushAll(out, video);
        first = false;
    }
    th_comment_clear(&comment);
    if (sound) {
        ogg_packet id, commentPacket, codebook;
        vorbis_analysis_headerout(&sound->dsp, &sound->comment, &id, &commentPacket, &codebook);
        ogg_stream_packetin(&sound->stream, &id);
        flushAll(out, sound->stream);
        ogg_stream_packetin(&sound->stream, &commentPacket);
        ogg_stream_packetin(&sound->stream, &codebook);
    }
    flushAll(out, video);
    if (sound) flushAll(out, sound->stream);

    std::vector<std::uint8_t> y, cb, cr;
    for (std::size_t i = 0; i < spec.frames.size(); ++i) {
        if (spec.frames[i].size() != static_cast<std::size_t>(spec.width) * spec.height * 4)
            throw std::runtime_error("film picture " + std::to_string(i) + " has the wrong size");
        toPlanes(spec, spec.frames[i], frameWidth, frameHeight, y, cb, cr);
        th_ycbcr_buffer planes;
        planes[0] = {frameWidth, frameHeight, frameWidth, y.data()};
        planes[1] = {frameWidth / 2, frameHeight / 2, frameWidth / 2, cb.data()};
        planes[2] = {frameWidth / 2, frameHeight / 2, frameWidth / 2, cr.data()};
        th_encode_ycbcr_in(encoder, planes);
        const bool last = i + 1 == spec.frames.size();
        while (th_encode_packetout(encoder, last ? 1 : 0, &packet) > 0) ogg_stream_packetin(&video, &packet);
        if (sound) {
            // Counts the sound frames that belong before the end of picture i. At 44100 Hz and 25
            // pictures per second, after picture 0 that is 1 × 44100 / 25 = 1764.
            const auto until =
                static_cast<std::size_t>(static_cast<double>(i + 1) * spec.sampleRate / spec.framesPerSecond);
            // On the last picture, SIZE_MAX with last set sends all remaining sound and ends the
            // stream, even when the sound runs longer than the pictures.
            sound->feed(spec, last ? SIZE_MAX : until, last);
        }
        if (last) {
            flushAll(out, video);
            if (sound) flushAll(out, sound->stream);
        } else {
            pagesReady(out, video);
            if (sound) pagesReady(out, sound->stream);
        }
    }
    th_encode_free(encoder);
    ogg_stream_clear(&video);
    return out;
}

// Returns pictures only. An empty path list yields a spec with no frames, which encodeFilm
// rejects.
FilmSpec filmFromPictures(const std::vector<std::string>& pngPaths, int framesPerSecond) {
    FilmSpec spec;
    spec.framesPerSecond = framesPerSecond;
    for (const std::string& path : pngPaths) {
        int w = 0, h = 0;
        std::vector<std::uint8_t> bgra;
        if (!sys::readPng(path, w, h, bgra)) throw ContentError("cannot read the picture " + path);
        if (spec.frames.empty()) {
            spec.width = w;
            spec.height = h;
        } else if (w != spec.width || h != spec.height) {
            throw ContentError(path + " differs in size from the first picture");
        }
        // readPng gives BGRA, so swapping bytes 0 and 2 of each pixel gives the RGBA order that
        // toPlanes reads, with p[0] as red.
        for (std::size_t i = 0; i + 3 < bgra.size(); i += 4) std::swap(bgra[i], bgra[i + 2]);
        spec.frames.push_back(std::move(bgra));
    }
    return spec;
}

} // namespace bramble::tool
