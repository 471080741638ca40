#pragma once
// Golden-image comparison for drawing tests. The expected pictures are PNGs in
// tests/data/golden/<name>.png, compared per channel with a small tolerance.
//
// To (re)write the expected pictures from the current output, run the tests with
// BRAMBLE_UPDATE_GOLDEN=1 in the environment, look at the new files, and commit them. A failing
// comparison writes <name>-Actual.png beside the expected picture (ignored by git).

#include "system/png_io.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <span>
#include <string>
#include <vector>

namespace bramble::test {

inline std::string goldenPath(const std::string& name) {
    return std::string(BRAMBLE_TEST_DATA) + "/golden/" + name;
}

inline bool updatingGolden() {
    const char* flag = std::getenv("BRAMBLE_UPDATE_GOLDEN");
    return flag && std::strcmp(flag, "1") == 0;
}

// `bgra` is B, G, R, A bytes, top row first, width × 4 per row.
inline ::testing::AssertionResult matchesGolden(const std::string& name, int width, int height,
                                                std::span<const std::uint8_t> bgra, int tolerance = 2) {
    const std::string expectedPath = goldenPath(name + ".png");
    const std::string actualPath = goldenPath(name + "-Actual.png");
    if (updatingGolden()) {
        if (!sys::writePng(expectedPath, width, height, bgra))
            return ::testing::AssertionFailure() << "cannot write " << expectedPath;
        return ::testing::AssertionSuccess();
    }
    int ew = 0, eh = 0;
    std::vector<std::uint8_t> expected;
    const auto fail = [&]() {
        sys::writePng(actualPath, width, height, bgra);
        return ::testing::AssertionFailure();
    };
    if (!sys::readPng(expectedPath, ew, eh, expected))
        return fail() << "no expected image " << expectedPath << " (BRAMBLE_UPDATE_GOLDEN=1 writes it)";
    if (ew != width || eh != height)
        return fail() << name << ": expected " << ew << "x" << eh << ", got " << width << "x" << height;
    int differing = 0, worst = 0, firstX = -1, firstY = -1;
    for (std::size_t i = 0; i < expected.size(); i += 4) {
        int pixelWorst = 0;
        for (std::size_t k = 0; k < 4; ++k)
            pixelWorst = std::max(pixelWorst, std::abs(expected[i + k] - bgra[i + k]));
        if (pixelWorst <= tolerance) continue;
        if (differing++ == 0) {
            firstX = static_cast<int>(i / 4) % width;
            firstY = static_cast<int>(i / 4) / width;
        }
        worst = std::max(worst, pixelWorst);
    }
    if (differing == 0) {
        std::remove(actualPath.c_str());
        return ::testing::AssertionSuccess();
    }
    return fail() << name << ": " << differing << " pixels differ by more than " << tolerance << " (worst "
                  << worst << ", first at " << firstX << "," << firstY << "); see " << actualPath;
}

} // namespace bramble::test
