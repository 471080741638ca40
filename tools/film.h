#pragma once
// Films for the engine: Ogg files with a Theora picture stream and, when sound is given, a Vorbis
// sound stream, encoded from pictures made by the project (the sample's intro, test and benchmark
// films).

#include <cstdint>
#include <string>
#include <vector>

namespace bramble::tool {

struct FilmSpec {
    int width = 0, height = 0; // the picture; the coded frame is padded to whole 16-pixel blocks
    int framesPerSecond = 25;
    // One RGBA picture per frame, width × height × 4 bytes, top row first.
    std::vector<std::vector<std::uint8_t>> frames;
    // Interleaved samples in −1..1; no sound stream when channels is 0.
    int channels = 0;
    int sampleRate = 22050;
    std::vector<float> samples;
    int quality = 40; // Theora's 0..63
};

// The whole Ogg file.
std::vector<std::uint8_t> encodeFilm(const FilmSpec& spec);

// Reads the PNG pictures (all of one size) as the frames of a film.
FilmSpec filmFromPictures(const std::vector<std::string>& pngPaths, int framesPerSecond);

} // namespace bramble::tool
