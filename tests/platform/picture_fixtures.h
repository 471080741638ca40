#pragma once
// Small pictures and drawing checks for the image and text tests: PNG and JPEG files encoded in
// memory, frame tables, and a traced headless device whose logical units are its pixels.

#include "app/engine.h"
#include "content/data.h"
#include "support/bytes.h"
#include "support/headless.h"
#include "support/temp_folder.h"
#include "system/graphics.h"
#include "system/matrix.h"
#include "system/window.h"

#include <array>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <png.h>
#include <sstream>
#include <string>
#include <vector>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

namespace bramble::test {

// A PNG of the given colour type and bit depth from packed rows, top row first.
inline std::vector<std::uint8_t> encodePng(int width, int height, int colourType, int bitDepth,
                                           const std::vector<std::uint8_t>& rows,
                                           const std::vector<png_color>& palette = {},
                                           const std::vector<std::uint8_t>& transparency = {}) {
    std::vector<std::uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep bytes, png_size_t n) {
            auto* target = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(p));
            target->insert(target->end(), bytes, bytes + n);
        },
        nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), bitDepth,
                 colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    if (!transparency.empty())
        png_set_tRNS(png, info, transparency.data(), static_cast<int>(transparency.size()), nullptr);
    png_write_info(png, info);
    const std::size_t rowBytes = rows.size() / static_cast<std::size_t>(height);
    for (int y = 0; y < height; ++y) png_write_row(png, rows.data() + static_cast<std::size_t>(y) * rowBytes);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

inline std::vector<std::uint8_t> encodeRgbaPng(int width, int height, const std::vector<std::uint8_t>& rgba) {
    return encodePng(width, height, PNG_COLOR_TYPE_RGBA, 8, rgba);
}

// A PNG of one colour.
inline std::vector<std::uint8_t> solidPng(int width, int height, std::array<std::uint8_t, 4> rgba) {
    std::vector<std::uint8_t> pixels;
    for (int i = 0; i < width * height; ++i) pixels.insert(pixels.end(), rgba.begin(), rgba.end());
    return encodeRgbaPng(width, height, pixels);
}

// A 16 × 16 sprite of four quadrants (red top-left, green top-right, blue bottom-left, white
// bottom-right), so that every cut and mirror shows which part of a frame landed where.
inline std::vector<std::uint8_t> quadrantsPng() {
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const bool right = x >= 8, bottom = y >= 8;
            const std::array<std::uint8_t, 4> p =
                !bottom ? (right ? std::array<std::uint8_t, 4>{0, 255, 0, 255}
                                 : std::array<std::uint8_t, 4>{255, 0, 0, 255})
                        : (right ? std::array<std::uint8_t, 4>{255, 255, 255, 255}
                                 : std::array<std::uint8_t, 4>{0, 0, 255, 255});
            rgba.insert(rgba.end(), p.begin(), p.end());
        }
    return encodeRgbaPng(16, 16, rgba);
}

// A baseline JPEG of 3 components (R, G, B, top row first), best quality.
inline std::vector<std::uint8_t> encodeJpeg(int width, int height, const std::vector<std::uint8_t>& rgb) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row =
            const_cast<std::uint8_t*>(rgb.data()) + static_cast<std::size_t>(info.next_scanline) * width * 3;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    std::vector<std::uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
}

inline std::vector<std::uint8_t> solidJpeg(int width, int height, std::array<std::uint8_t, 3> rgb) {
    std::vector<std::uint8_t> pixels;
    for (int i = 0; i < width * height; ++i) pixels.insert(pixels.end(), rgb.begin(), rgb.end());
    return encodeJpeg(width, height, pixels);
}

struct FrameRect {
    std::int32_t index, left, right, top, bottom;
};

// Frame count, defined count and the defined frames.
inline Bytes& frameTable(Bytes& b, std::int32_t count, const std::vector<FrameRect>& frames) {
    b.i32(count).i32(static_cast<std::int32_t>(frames.size()));
    for (const FrameRect& f : frames) b.i32(f.index).i32(f.left).i32(f.right).i32(f.top).i32(f.bottom);
    return b;
}

inline Bytes& lengthPrefixed(Bytes& b, const std::vector<std::uint8_t>& bytes) {
    b.i32(static_cast<std::int32_t>(bytes.size()));
    b.data.insert(b.data.end(), bytes.begin(), bytes.end());
    return b;
}

// One vertex of a traced draw: back-buffer position, ARGB colour, texture coordinate.
struct TracedVertex {
    float x = 0, y = 0;
    std::uint32_t colour = 0;
    float u = 0, v = 0;
};

struct TracedDraw {
    int primitives = 0;
    std::vector<TracedVertex> vertices;
};

// The draws of a trace with their vertices.
inline std::vector<TracedDraw> tracedDraws(const std::string& trace) {
    std::vector<TracedDraw> draws;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string first;
        words >> first;
        if (first == "draw") {
            std::string strip, start, primitives;
            int startVertex = 0;
            TracedDraw d;
            words >> strip >> start >> startVertex >> primitives >> d.primitives;
            draws.push_back(d);
        } else if (first == "vertex" && !draws.empty()) {
            TracedVertex v;
            float z = 0;
            std::string colour;
            words >> v.x >> v.y >> z >> colour >> v.u >> v.v;
            v.colour = static_cast<std::uint32_t>(std::stoul(colour, nullptr, 16));
            draws.back().vertices.push_back(v);
        }
    }
    return draws;
}

// A traced 64 × 64 headless device showing logical units as pixels, the origin at the centre and
// y down (as the GUI sets up its world), and a data manager over a temporary game folder.
class DrawingTest : public ::testing::Test {
public:
    static constexpr int kSide = 64;

protected:
    static sys::HeadlessConfig traceConfig() {
        sys::HeadlessConfig config;
        config.clientWidth = config.clientHeight = kSide;
        config.trace = true;
        return config;
    }

    DrawingTest() {
        sys::windows().createWindow(u"Test", 0, 0, kSide, kSide);
        sys::graphics().create({});
        sys::graphics().setTransform(sys::TransformKind::Projection, sys::matrixOrthoLH(kSide, kSide, 0, 1));
        sys::graphics().setTransform(sys::TransformKind::World, sys::matrixScaling(1, -1, 1));
    }
    ~DrawingTest() override { singletons() = Singletons{}; }

    // A data manager over the game folder as it stands (the layout follows the files in it).
    Data& startData() {
        data_ = std::make_unique<Data>(root());
        singletons().data = data_.get();
        return *data_;
    }
    std::string root() const { return temp.path().string() + "/"; }
    std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
        return temp.write(name, bytes);
    }

    std::vector<TracedDraw> draws() { return tracedDraws(backend->trace()); }
    void clearTrace() { backend->clearTrace(); }

    HeadlessScope backend = installHeadless(traceConfig());
    TempFolder temp;

private:
    std::unique_ptr<Data> data_;
};

} // namespace bramble::test
