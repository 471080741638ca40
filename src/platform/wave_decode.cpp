// Where a wave's PCM data comes from: an AAC or WAV block of the sound archive, or a loose AAC file.
#include "app/console.h"
#include "app/engine.h"
#include "content/data.h"
#include "content/file_stream.h"
#include "content/text.h"
#include "platform/sound_data.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <neaacdec.h>

namespace bramble {

namespace {

// What the decoder is first shown to find the stream's format: enough for every channel.
constexpr std::size_t kAacProbeBytes = 6144;
// The decoder's bit reader may look a few bytes ahead of what it is given.
constexpr std::size_t kAacPadding = 64;
constexpr std::size_t kWavHeaderBytes = 44;

struct DecoderCloser {
    void operator()(void* decoder) const { NeAACDecClose(static_cast<NeAACDecHandle>(decoder)); }
};

WaveFormat pcmFormat(int channels, std::int32_t rate) {
    WaveFormat f;
    f.formatTag = 1;
    f.channels = static_cast<std::uint16_t>(channels);
    f.samplesPerSecond = rate;
    f.blockAlign = static_cast<std::uint16_t>(channels * 2);
    f.averageBytesPerSecond = rate * channels * 2;
    f.bitsPerSample = 16;
    return f;
}

std::uint16_t u16At(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

std::int32_t i32At(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(u16At(b, at)) |
                                     static_cast<std::uint32_t>(u16At(b, at + 2)) << 16);
}

} // namespace

DecodedWave decodeAac(std::span<const std::uint8_t> stream) {
    DecodedWave out;
    if (stream.empty()) {
        out.problem = "no AAC data";
        return out;
    }
    std::vector<std::uint8_t> input(stream.begin(), stream.end());
    input.resize(stream.size() + kAacPadding, 0);
    const std::unique_ptr<void, DecoderCloser> decoder(NeAACDecOpen());
    if (!decoder) {
        out.problem = "no AAC decoder";
        return out;
    }
    const auto handle = static_cast<NeAACDecHandle>(decoder.get());
    NeAACDecConfigurationPtr config = NeAACDecGetCurrentConfiguration(handle);
    config->outputFormat = FAAD_FMT_16BIT;
    NeAACDecSetConfiguration(handle, config);

    unsigned long rate = 0;
    unsigned char channels = 0;
    const long header =
        NeAACDecInit(handle, input.data(), std::min(stream.size(), kAacProbeBytes), &rate, &channels);
    if (header < 0 || static_cast<std::size_t>(header) > stream.size()) {
        out.problem = "not an AAC stream";
        return out;
    }
    out.format = pcmFormat(channels, static_cast<std::int32_t>(std::min<unsigned long>(rate, 1u << 20)));

    bool formatSeen = false;
    for (std::size_t used = static_cast<std::size_t>(header); used < stream.size();) {
        NeAACDecFrameInfo info{};
        const void* samples = NeAACDecDecode(handle, &info, input.data() + used, stream.size() - used);
        if (info.error != 0) {
            out.problem = std::string("damaged AAC data (") + NeAACDecGetErrorMessage(info.error) + ")";
            break;
        }
        // A frame that uses no input would be decoded for ever.
        if (info.bytesconsumed == 0) {
            out.problem = "AAC data the decoder does not move through";
            break;
        }
        used += info.bytesconsumed;
        if (info.samples == 0 || !samples) continue;
        // Every sample of a sound shares one layout: a frame of another one is damage.
        const int frameChannels = info.channels;
        const auto frameRate = static_cast<std::int32_t>(std::min<unsigned long>(info.samplerate, 1u << 20));
        if (formatSeen &&
            (frameChannels != out.format.channels || frameRate != out.format.samplesPerSecond)) {
            out.problem = "AAC frames of different formats";
            break;
        }
        formatSeen = true;
        out.format = pcmFormat(frameChannels, frameRate);
        const std::size_t bytes = static_cast<std::size_t>(info.samples) * 2;
        if (bytes > kMaxWaveBytes - out.pcm.size()) {
            out.problem = "longer than a sound can be";
            break;
        }
        const auto* first = static_cast<const std::uint8_t*>(samples);
        out.pcm.insert(out.pcm.end(), first, first + bytes);
    }
    return out;
}

DecodedWave readWav(std::span<const std::uint8_t> file) {
    DecodedWave out;
    if (file.size() < kWavHeaderBytes) {
        out.problem = "a WAV shorter than its header";
        return out;
    }
    const std::uint16_t formatTag = u16At(file, 20);
    const std::uint16_t channels = u16At(file, 22);
    const std::int32_t rate = i32At(file, 24);
    const std::uint16_t bits = u16At(file, 34);
    // The sound device takes 16-bit PCM only; anything else would not make a buffer.
    if (formatTag != 1 || bits != 16 || channels == 0 || rate <= 0) {
        out.problem = "a WAV that is not 16-bit PCM";
        return out;
    }
    out.format = pcmFormat(channels, rate);
    std::size_t size = file.size() - kWavHeaderBytes;
    // The data chunk's own size, where the header is canonical enough to have one there, may
    // say less (chunks after the data) or more (a file cut short) than the file holds.
    if (std::memcmp(file.data() + 36, "data", 4) == 0) {
        const std::int32_t declared = i32At(file, 40);
        if (declared < 0 || static_cast<std::size_t>(declared) != size) {
            out.problem = "a WAV whose header does not match its length";
            if (declared >= 0) size = std::min(size, static_cast<std::size_t>(declared));
        }
    }
    size = std::min(size - size % out.format.blockAlign, kMaxWaveBytes);
    out.pcm.assign(file.begin() + kWavHeaderBytes,
                   file.begin() + static_cast<std::ptrdiff_t>(kWavHeaderBytes + size));
    return out;
}

void Wave::decode() {
    pcm.clear();
    pcm.shrink_to_fit();
    pcmLoaded = true;
    std::unique_ptr<FileStream> stream;
    std::int32_t length = 0;
    if (inArchive) {
        stream = data().openSoundAt(archiveOffset);
        if (stream) {
            format = stream->readInt32();
            length = stream->readInt32();
        }
    } else {
        format = 0;
        stream = FileStream::openRead(data().modulePath(name));
        if (stream) length = stream->size();
    }
    if (!stream) {
        log("Can't open the sound %s", name.c_str());
        return;
    }
    if (format != 0 && format != 1) {
        log("Unknown format %d of the sound %s", format, name.c_str());
        return;
    }
    // Never more than the file holds, whatever the block says.
    const std::int32_t available = std::clamp(length, 0, stream->bytesLeft());
    const std::string bytes = stream->readChars(available);
    const std::span<const std::uint8_t> block(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                              bytes.size());
    // A RIFF header marks a WAV whatever the format says (no AAC stream starts that way): the
    // development layout keeps its sounds as loose WAV files.
    const bool riff = block.size() >= 4 && std::memcmp(block.data(), "RIFF", 4) == 0;
    DecodedWave decoded = format == 1 || riff ? readWav(block) : decodeAac(block);
    if (available < length) decoded.problem = "data cut short";
    if (!decoded.problem.empty()) log("Sound %s: %s", name.c_str(), decoded.problem.c_str());
    pcm = std::move(decoded.pcm);
    waveFormat = decoded.format;
}

} // namespace bramble
