/*
 * Converts between the engine's BGRA rows and PNG files through libpng. Writing copies the pixels,
 * swaps red and blue, points a row table into the copy, then writeRows streams it to a FILE or,
 * through appendToMemory, to a vector. Reading checks the 8-byte signature, lets readHeader set
 * conversions to 8-bit RGBA and verify the row size, reads into a buffer sized from the header,
 * then swaps red and blue back. The libpng calls that may longjmp sit in small helpers that each
 * set their own setjmp.
 */
#include "system/png_io.h"

#include <csetjmp>
#include <cstdio>
#include <memory>
#include <png.h>
#include <utility>

namespace bramble::sys {

namespace {

// A picture this large is not one the engine makes; refusing it keeps damaged headers from asking
// for gigabytes.
constexpr png_uint_32 maxSide = 16384;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Damaged files are an expected outcome reported by the return value, not on standard error.
void quietError(png_structp png, png_const_charp) {
    // An error handler must not return to libpng. Jumping back to the setjmp in the calling helper
    // turns any error into a false result.
    png_longjmp(png, 1);
}
void quietWarning(png_structp, png_const_charp) {}

void swapRedBlue(std::uint8_t* p, std::size_t pixels) {
    // Swapping bytes 0 and 2 of each 4-byte pixel turns BGRA into RGBA and back again, so one
    // function serves both directions.
    for (std::size_t i = 0; i < pixels; ++i, p += 4) std::swap(p[0], p[2]);
}

// Appends libpng's output to the std::vector<std::uint8_t> behind the write pointer.
void appendToMemory(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    // libpng may call this many times, and the vector grows until it holds the whole file.
    out->insert(out->end(), data, data + length);
}
void flushNothing(png_structp) {}

// libpng reports errors by longjmp; keeping the setjmp frames in functions without C++ objects
// that need destructors avoids skipping them. Writes to `f`, or to `memory` when it is given.
bool writeRows(std::FILE* f, std::vector<std::uint8_t>* memory, int width, int height, png_bytep* rows) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, quietError, quietWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    if (memory)
        png_set_write_fn(png, memory, appendToMemory, flushNothing);
    else
        png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

struct ReadState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    png_uint_32 width = 0, height = 0;
};

// First half of reading: header and conversions to 8-bit RGBA.
bool readHeader(std::FILE* f, ReadState& s) {
    if (setjmp(png_jmpbuf(s.png))) return false;
    png_init_io(s.png, f);
    // readPng has already consumed the 8 signature bytes, so libpng is told not to expect them.
    png_set_sig_bytes(s.png, 8);
    png_read_info(s.png, s.info);
    int bitDepth = 0, colourType = 0;
    png_get_IHDR(s.png, s.info, &s.width, &s.height, &bitDepth, &colourType, nullptr, nullptr, nullptr);
    // Checked before any row buffer exists, so a header claiming 100000 rows fails here.
    if (s.width == 0 || s.height == 0 || s.width > maxSide || s.height > maxSide) return false;
    if (bitDepth == 16) png_set_strip_16(s.png);
    if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(s.png);
    if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(s.png);
    if (png_get_valid(s.png, s.info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(s.png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(s.png);
    // Adds an opaque alpha byte to rows that have none; images that already carry alpha keep
    // theirs.
    png_set_filler(s.png, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling(s.png);
    png_read_update_info(s.png, s.info);
    // After all conversions a row must hold exactly 4 bytes per pixel, for example 400 for width
    // 100; any other layout is refused.
    return png_get_rowbytes(s.png, s.info) == s.width * 4;
}

bool readRows(ReadState& s, png_bytep* rows) {
    if (setjmp(png_jmpbuf(s.png))) return false;
    png_read_image(s.png, rows);
    png_read_end(s.png, nullptr);
    return true;
}

} // namespace

namespace {

// The rows of a picture as libpng takes them (RGBA), or none for a bad size.
bool rgbaRows(int width, int height, std::span<const std::uint8_t> bgraTopFirst,
              std::vector<std::uint8_t>& rgba, std::vector<png_bytep>& rows) {
    if (width <= 0 || height <= 0 || width > static_cast<int>(maxSide) || height > static_cast<int>(maxSide))
        return false;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    // For example, a 3 × 2 picture needs exactly 24 bytes; any other span size is refused.
    if (bgraTopFirst.size() != rowBytes * static_cast<std::size_t>(height)) return false;
    rgba.assign(bgraTopFirst.begin(), bgraTopFirst.end());
    swapRedBlue(rgba.data(), rgba.size() / 4);
    rows.resize(static_cast<std::size_t>(height));
    for (std::size_t y = 0; y < rows.size(); ++y) rows[y] = rgba.data() + y * rowBytes;
    return true;
}

} // namespace

bool writePng(const std::string& path, int width, int height, std::span<const std::uint8_t> bgraTopFirst) {
    std::vector<std::uint8_t> rgba;
    std::vector<png_bytep> rows;
    if (!rgbaRows(width, height, bgraTopFirst, rgba, rows)) return false;
    File f(std::fopen(path.c_str(), "wb"));
    if (!f) return false;
    const bool written = writeRows(f.get(), nullptr, width, height, rows.data());
    // fclose flushes buffered output, so its result is part of success. release hands the FILE
    // over so the closer does not close it again.
    return std::fclose(f.release()) == 0 && written;
}

std::vector<std::uint8_t> encodePng(int width, int height, std::span<const std::uint8_t> bgraTopFirst) {
    std::vector<std::uint8_t> rgba, out;
    std::vector<png_bytep> rows;
    if (!rgbaRows(width, height, bgraTopFirst, rgba, rows) ||
        !writeRows(nullptr, &out, width, height, rows.data()))
        return {};
    return out;
}

bool readPng(const std::string& path, int& width, int& height, std::vector<std::uint8_t>& bgraTopFirst) {
    width = height = 0;
    bgraTopFirst.clear();
    File f(std::fopen(path.c_str(), "rb"));
    if (!f) return false;
    png_byte signature[8];
    // A file shorter than 8 bytes or with another signature fails before any libpng structure is
    // created.
    if (std::fread(signature, 1, 8, f.get()) != 8 || png_sig_cmp(signature, 0, 8) != 0) return false;

    ReadState s;
    s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, quietError, quietWarning);
    if (!s.png) return false;
    s.info = png_create_info_struct(s.png);
    std::vector<std::uint8_t> pixels;
    std::vector<png_bytep> rows;
    bool ok = s.info && readHeader(f.get(), s);
    if (ok) {
        pixels.resize(static_cast<std::size_t>(s.width) * s.height * 4);
        rows.resize(s.height);
        for (std::size_t y = 0; y < rows.size(); ++y) rows[y] = pixels.data() + y * s.width * 4;
        ok = readRows(s, rows.data());
    }
    // Runs on every path after creation; info is passed only when it was allocated.
    png_destroy_read_struct(&s.png, s.info ? &s.info : nullptr, nullptr);
    // On failure the outputs stay as cleared at the start: 0 × 0 and empty.
    if (!ok) return false;
    swapRedBlue(pixels.data(), pixels.size() / 4);
    width = static_cast<int>(s.width);
    height = static_cast<int>(s.height);
    bgraTopFirst = std::move(pixels);
    return true;
}

} // namespace bramble::sys
