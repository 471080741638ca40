// Wave data: AAC through the decoder, canonical WAV files, and the archive and loose files a wave
// loads from, damaged ones included.
#include "app/console.h"
#include "app/engine.h"
#include "content/data.h"
#include "platform/sound_data.h"
#include "support/bytes.h"
#include "support/headless.h"
#include "support/read_file.h"
#include "support/temp_folder.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace bramble;
using namespace bramble::test;

namespace {

// Reads a fixture from the audio folder under BRAMBLE_TEST_DATA.
std::vector<std::uint8_t> fixture(const std::string& name) {
    return TempFolder::read(std::string(BRAMBLE_TEST_DATA) + "/audio/" + name);
}

// The largest absolute sample of one channel.
int peak(const DecodedWave& wave, int channel) {
    int best = 0;
    const std::size_t step = wave.format.blockAlign;
    // Samples are 16-bit little-endian, so channel c starts at byte 2c of each frame and the loop
    // steps one whole frame (blockAlign). For stereo, channel 1 reads bytes 2-3, 6-7 and so on.
    // The at + 1 < size check stops before a lone trailing byte.
    for (std::size_t at = static_cast<std::size_t>(channel) * 2; at + 1 < wave.pcm.size(); at += step) {
        // Casting the combined bytes to int16 restores the sign, so 0x00 0x80 reads as -32768 and
        // gives 32768 after abs.
        const auto sample = static_cast<std::int16_t>(wave.pcm[at] | wave.pcm[at + 1] << 8);
        best = std::max(best, std::abs(int{sample}));
    }
    return best;
}

// Length from the byte count. Mono at 32000 Hz and 2 bytes per frame is 64000 bytes per second, so
// 32000 bytes make 0.5 s.
double seconds(const DecodedWave& wave) {
    return static_cast<double>(wave.pcm.size()) / wave.format.averageBytesPerSecond;
}

TEST(AacDecoding, FormatAndLengthComeFromTheStream) {
    // The fixtures are sines at half scale; the encoder pads each with a few frames of silence.
    struct Case {
        const char* file;
        std::int32_t rate;
        double seconds;
    } cases[] = {{"tone_mono.aac", 32000, 0.5}, {"tone_stereo.aac", 44100, 0.25}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const DecodedWave wave = decodeAac(fixture(c.file));
        // An empty problem means the decoder reached the stream's end without complaint.
        EXPECT_EQ(wave.problem, "");
        EXPECT_EQ(wave.format.samplesPerSecond, c.rate);
        EXPECT_EQ(wave.format.formatTag, 1);
        EXPECT_EQ(wave.format.bitsPerSample, 16);
        EXPECT_EQ(wave.format.blockAlign, wave.format.channels * 2);
        EXPECT_EQ(wave.format.averageBytesPerSecond, c.rate * wave.format.blockAlign);
        EXPECT_EQ(wave.pcm.size() % wave.format.blockAlign, 0u);
        // The 0.1 s tolerance absorbs the encoder's padding frames, and a half-scale sine peaks
        // near 16384.
        EXPECT_NEAR(seconds(wave), c.seconds, 0.1);
        EXPECT_NEAR(peak(wave, 0), 16384, 4000);
    }
}

TEST(AacDecoding, StereoSamplesAreInterleavedLeftFirst) {
    // Left: the sine; right: silence.
    const DecodedWave wave = decodeAac(fixture("tone_stereo.aac"));
    ASSERT_EQ(wave.format.channels, 2);
    EXPECT_GT(peak(wave, 0), 12000);
    EXPECT_LT(peak(wave, 1), 200);
}

TEST(AacDecoding, DamagedStreamsKeepWhatDecodedBeforeTheDamage) {
    const std::vector<std::uint8_t> good = fixture("tone_stereo.aac");
    const std::size_t whole = decodeAac(good).pcm.size();
    // cut(n) keeps the first n bytes.
    auto cut = [&](std::size_t n) { return std::vector<std::uint8_t>(good.begin(), good.begin() + n); };
    std::vector<std::uint8_t> scrambled = good;
    // XOR corrupts every byte of the second half while the first half still decodes.
    for (std::size_t i = good.size() / 2; i < good.size(); ++i) scrambled[i] ^= 0x5A;
    // 200 bytes with "RIFF" at the start and zeros after: not an AAC stream.
    std::vector<std::uint8_t> wav(200, 0);
    std::copy_n("RIFF", 4, wav.begin());
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        bool somePcm;
    };
    const std::vector<Case> cases{
        {"cut in half", cut(good.size() / 2), true},
        {"cut inside its last frame", cut(good.size() - 50), true},
        {"second half scrambled", scrambled, true},
        {"header only", cut(7), false},
        {"no data", {}, false},
        {"not AAC", wav, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DecodedWave wave = decodeAac(c.bytes);
        // Every damaged input must give less PCM than the whole stream, whole frames only, and a
        // reason in problem.
        EXPECT_LT(wave.pcm.size(), whole);
        EXPECT_EQ(wave.pcm.empty(), !c.somePcm);
        if (c.somePcm) {
            EXPECT_EQ(wave.pcm.size() % wave.format.blockAlign, 0u);
        }
        EXPECT_NE(wave.problem, "") << "a stream that ends early says why";
    }
}

TEST(AacDecoding, AStreamChangingItsFormatStopsAtTheChange) {
    // The stereo stream appended after the mono one changes channels and rate mid-stream. The
    // result must match the mono stream decoded alone, byte for byte.
    std::vector<std::uint8_t> joined = fixture("tone_mono.aac");
    const std::vector<std::uint8_t> stereo = fixture("tone_stereo.aac");
    joined.insert(joined.end(), stereo.begin(), stereo.end());
    const DecodedWave first = decodeAac(fixture("tone_mono.aac"));
    const DecodedWave wave = decodeAac(joined);
    EXPECT_EQ(wave.format.samplesPerSecond, first.format.samplesPerSecond);
    EXPECT_EQ(wave.pcm, first.pcm) << "no frame of the second format is appended";
    EXPECT_NE(wave.problem, "");
}

// A canonical WAV: 44-byte header, then the data; `declared` is the data chunk's size field.
Bytes wavFile(std::uint16_t channels, std::int32_t rate, std::uint16_t bits,
              const std::vector<std::uint8_t>& pcm, std::int32_t declared) {
    // The RIFF size is 36 + declared because it counts everything after its own 8 bytes: the
    // 4-byte WAVE tag, the 24-byte fmt chunk and the 8-byte data header. The PCM is appended
    // whatever `declared` says, so mismatched files can be built.
    Bytes b;
    b.text("RIFF").i32(36 + declared).text("WAVE").text("fmt ").i32(16);
    // Format tag 1, then the derived fields. Stereo 16-bit at 48000 Hz gives 48000*2*2 = 192000
    // bytes per second and a block align of 4.
    b.u16(1).u16(channels).i32(rate).i32(rate * channels * bits / 8).u16(channels * bits / 8).u16(bits);
    b.text("data").i32(declared);
    b.data.insert(b.data.end(), pcm.begin(), pcm.end());
    return b;
}

TEST(WavReading, DataFollowsTheHeaderAndTheFileBoundsIt) {
    const std::vector<std::uint8_t> pcm{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const std::vector<std::uint8_t> none;
    auto size = [](const std::vector<std::uint8_t>& v) { return static_cast<std::int32_t>(v.size()); };
    struct Case {
        const char* what;
        Bytes file;
        std::size_t pcmBytes;
        bool problem;
    } cases[] = {
        {"mono", wavFile(1, 22050, 16, pcm, size(pcm)), 12, false},
        {"stereo", wavFile(2, 48000, 16, pcm, size(pcm)), 12, false},
        {"header says more than the file holds", wavFile(1, 22050, 16, pcm, 1000000), 12, true},
        {"chunks after the data", wavFile(1, 22050, 16, pcm, 6), 6, true},
        {"negative data size", wavFile(1, 22050, 16, pcm, -5), 12, true},
        {"half a stereo frame at the end", wavFile(2, 22050, 16, {1, 2, 3, 4, 5, 6}, 6), 4, false},
        {"8-bit samples", wavFile(1, 22050, 8, pcm, size(pcm)), 0, true},
        {"no channels", wavFile(0, 22050, 16, pcm, size(pcm)), 0, true},
        {"shorter than a header", Bytes().text("RIFF"), 0, true},
    };
    // A declared size larger than the file is held to the 12 bytes present. A smaller one leaves
    // bytes that are read as trailing chunks. Half a stereo frame is dropped: 6 bytes become 4
    // with a blockAlign of 4.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const DecodedWave wave = readWav(c.file.data);
        ASSERT_EQ(wave.pcm.size(), c.pcmBytes);
        // Whatever is kept must be the bytes straight after the header, in order.
        EXPECT_TRUE(std::equal(wave.pcm.begin(), wave.pcm.end(), pcm.begin()))
            << "the bytes after the header";
        EXPECT_EQ(!wave.problem.empty(), c.problem);
    }
    const DecodedWave stereo = readWav(wavFile(2, 48000, 16, pcm, size(pcm)).data);
    EXPECT_EQ(stereo.format.channels, 2);
    EXPECT_EQ(stereo.format.samplesPerSecond, 48000);
    EXPECT_EQ(stereo.format.blockAlign, 4);
    EXPECT_EQ(stereo.format.averageBytesPerSecond, 192000);
}

// --- Waves loaded from the sound archive and from loose files -------------------------------------

class WaveLoadTest : public ::testing::Test {
protected:
    // Log output goes to a file in the temporary folder, so it can be searched through logText.
    WaveLoadTest() {
        console.setLogPath(temp.file("Console.txt"));
        singletons().console = &console;
    }
    ~WaveLoadTest() override { singletons() = Singletons{}; }

    // Each call replaces the data manager and its singleton, so it is called after the files it
    // should see are written.
    Data& startData() {
        data_ = std::make_unique<Data>(temp.path().string() + "/");
        singletons().data = data_.get();
        return *data_;
    }
    // A packed layout whose sound archive holds the given wave data blocks one after the other;
    // returns where each block's payload starts.
    std::vector<std::int32_t> packedWith(const std::vector<Bytes>& blocks) {
        temp.write("Content/Data.gdx", {0});
        Bytes archive;
        std::vector<std::int32_t> offsets;
        // Offsets are running sums of block sizes: blocks of 60 and 52 bytes start at 0 and 60.
        for (const Bytes& block : blocks) {
            offsets.push_back(static_cast<std::int32_t>(archive.data.size()));
            archive.data.insert(archive.data.end(), block.data.begin(), block.data.end());
        }
        temp.write("Content/Sound.gdx", archive);
        startData();
        return offsets;
    }
    // loaded is set but pcmLoaded is not, so load() still reads the PCM.
    static Wave named(const std::string& name) {
        Wave wave;
        wave.name = name;
        wave.loaded = true;
        return wave;
    }
    std::string logText() const { return readFileText(temp.file("Console.txt")); }

    HeadlessScope backend = installHeadless();
    TempFolder temp;
    Console console;

private:
    std::unique_ptr<Data> data_;
};

// An archive block is a format number, a payload length and the payload. The length may differ
// from the payload's real size.
Bytes waveBlock(std::int32_t format, const std::vector<std::uint8_t>& payload, std::int32_t length) {
    Bytes b;
    b.i32(format).i32(length);
    b.data.insert(b.data.end(), payload.begin(), payload.end());
    return b;
}

Bytes waveBlock(std::int32_t format, const std::vector<std::uint8_t>& payload) {
    return waveBlock(format, payload, static_cast<std::int32_t>(payload.size()));
}

TEST_F(WaveLoadTest, ArchiveBlocksDecodeByTheirFormat) {
    const std::vector<std::uint8_t> aac = fixture("tone_mono.aac");
    const std::vector<std::uint8_t> pcm{9, 0, 8, 0, 7, 0, 6, 0};
    const Bytes wav = wavFile(2, 11025, 16, pcm, 8);
    // A format 0 block holding AAC decodes as AAC, 1 holds WAV, and 9 is unknown and logged. The
    // last block declares 5000 bytes, but the archive ends before that.
    const std::vector<std::int32_t> at = packedWith(
        {waveBlock(0, aac), waveBlock(1, wav.data), waveBlock(9, wav.data), waveBlock(1, wav.data, 5000)});
    struct Case {
        const char* name;
        std::int32_t offset;
        std::vector<std::uint8_t> pcm;
        const char* logged; // "" when nothing is
    } cases[] = {
        {"Sfx\\Tone.aac", at[0], decodeAac(aac).pcm, ""},
        {"Sfx\\Click.wav", at[1], pcm, ""},
        {"Sfx\\Odd.snd", at[2], {}, "Unknown format 9 of the sound Sfx\\Odd.snd"},
        {"Sfx\\Cut.wav", at[3], pcm, "Sound Sfx\\Cut.wav: data cut short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Wave wave = named(c.name);
        wave.inArchive = true;
        wave.archiveOffset = c.offset;
        wave.load();
        EXPECT_TRUE(wave.pcmLoaded) << "not tried again, whatever came of it";
        EXPECT_EQ(wave.pcm, c.pcm);
        // Only cases with a message check the log, which accumulates across cases.
        if (*c.logged) {
            EXPECT_NE(logText().find(c.logged), std::string::npos) << logText();
        }
    }
    // Loading the WAV block again shows the format comes from its header: 2 channels at 11025 Hz.
    Wave wav2 = named("Sfx\\Click.wav");
    wav2.inArchive = true;
    wav2.archiveOffset = at[1];
    wav2.load();
    EXPECT_EQ(wav2.waveFormat.channels, 2);
    EXPECT_EQ(wav2.waveFormat.samplesPerSecond, 11025);
}

TEST_F(WaveLoadTest, LooseFilesAreAacWhateverTheirName) {
    // Both files hold the same AAC stream; a .wav name does not make the loader read WAV.
    temp.write("Sounds/Tone.aac", fixture("tone_stereo.aac"));
    temp.write("Sounds/Tone.wav", fixture("tone_stereo.aac"));
    startData();
    // Content names use backslashes while the files were written with forward slashes, and the
    // load still finds them.
    for (const char* name : {"Sounds\\Tone.aac", "Sounds\\Tone.wav"}) {
        SCOPED_TRACE(name);
        Wave wave = named(name);
        wave.load();
        EXPECT_EQ(wave.pcm, decodeAac(fixture("tone_stereo.aac")).pcm);
        EXPECT_EQ(wave.waveFormat.samplesPerSecond, 44100);
    }
    // A missing file still counts as loaded, with empty PCM and its name in the log.
    Wave missing = named("Sounds\\Missing.aac");
    missing.load();
    EXPECT_TRUE(missing.pcmLoaded);
    EXPECT_TRUE(missing.pcm.empty());
    EXPECT_NE(logText().find("Sounds\\Missing.aac"), std::string::npos);
}

// The development layout writes its sounds as loose WAV files: a RIFF header is a WAV wherever it is.
TEST_F(WaveLoadTest, ARiffHeaderIsReadAsAWavInEitherLayout) {
    const std::vector<std::uint8_t> pcm{9, 0, 8, 0, 7, 0, 6, 0};
    const Bytes wav = wavFile(1, 22050, 16, pcm, 8);
    // The literal is split because a hex escape swallows every following hex digit, and "c" is
    // one: unsplit, \xA4c would be a single escape. On disk the name is UTF-8, while the wave's
    // content name below uses the single Windows-1252 byte.
    temp.write("Sounds/Cl\xC3\xA4"
               "ck.wav",
               wav.data); // the content name is Windows-1252
    // Written after the loose file, so the data manager built by packedWith sees both.
    const std::vector<std::int32_t> at = packedWith({waveBlock(0, wav.data)});
    Wave loose = named("Sounds\\Cl\xE4"
                       "ck.wav");
    loose.load();
    Wave packed = named("Sfx\\Click.wav");
    packed.inArchive = true;
    packed.archiveOffset = at[0];
    packed.load();
    // A format 0 block carrying a RIFF header is read as WAV, just like the loose .wav file.
    for (const Wave* wave : {&loose, &packed}) {
        SCOPED_TRACE(wave->name);
        EXPECT_EQ(wave->pcm, pcm);
        EXPECT_EQ(wave->waveFormat.samplesPerSecond, 22050);
    }
    // No "Sound" in the log means neither load reported a problem.
    EXPECT_EQ(logText().find("Sound"), std::string::npos) << logText();
}

TEST_F(WaveLoadTest, ADamagedStreamIsLoggedWithTheSoundsName) {
    std::vector<std::uint8_t> damaged = fixture("tone_stereo.aac");
    // Overwriting the second half with 0xFF leaves the first half decodable.
    for (std::size_t i = damaged.size() / 2; i < damaged.size(); ++i) damaged[i] = 0xFF;
    temp.write("Sounds/Broken.aac", damaged);
    startData();
    Wave wave = named("Sounds\\Broken.aac");
    wave.load();
    EXPECT_FALSE(wave.pcm.empty()) << "the frames before the damage stay";
    EXPECT_NE(logText().find("Sound Sounds\\Broken.aac: "), std::string::npos) << logText();
}

} // namespace
