#pragma once
// Reading and writing 8-bit RGBA PNG files for tools and tests (golden images, frame captures).
// In memory the pixels are B, G, R, A bytes, top row first, width × 4 bytes per row; on disk they
// are RGBA. The bytes are copied as they are: no premultiplication is added or removed.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace bramble::sys {

// Writes `bgraTopFirst` (exactly width × height × 4 bytes) to `path`. False on a bad size or a
// write error.
bool writePng(const std::string& path, int width, int height, std::span<const std::uint8_t> bgraTopFirst);

// The same PNG file as writePng writes, in memory; empty on a bad size.
std::vector<std::uint8_t> encodePng(int width, int height, std::span<const std::uint8_t> bgraTopFirst);

// Reads any PNG (palette, grey, 16-bit and transparency chunks are converted) into 8-bit BGRA, top
// row first. False when the file is missing, not a PNG, damaged or larger than 16384 on a side;
// the outputs are then left empty (0 × 0).
bool readPng(const std::string& path, int& width, int& height, std::vector<std::uint8_t>& bgraTopFirst);

} // namespace bramble::sys
