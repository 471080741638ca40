/*
 * Decodes JPEG and PNG bytes in memory and turns decoded rows into device texels. Each decoder
 * first reads the header, checks the size with acceptableSize, and only then allocates and reads
 * rows. Library errors longjmp back to a setjmp in the small helper functions, which hold no C++
 * objects, and the public decoder then destroys the library state on both success and failure
 * paths. texelsOf is the common converter: it flips rows, swaps R and B, and premultiplies, with
 * each public conversion supplying where a pixel's colour and alpha come from.
 */
#include "platform/image_decode.h"

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <png.h>
#include <utility>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

namespace bramble::picture {

namespace {

bool acceptableSize(std::uint64_t width, std::uint64_t height) {
    // Each side is at most 16384, so the 64-bit product cannot overflow. 16384 × 4096 = 2^26 is
    // accepted, and 16384 × 4097 is refused.
    return width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
           width * height <= static_cast<std::uint64_t>(kMaxPicturePixels);
}

// --- JPEG ----------------------------------------------------------------------------------------
// libjpeg reports errors by calling error_exit, which must not return. It jumps back to the
// setjmp in the functions below; those functions and the libjpeg frames between them hold no C++
// objects, so the jump skips no destructor. Everything that outlives a jump lives in the caller.

struct JpegState {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    std::jmp_buf jump{};
};

// This jumps to whichever helper's setjmp ran last, so it never returns into libjpeg.
extern "C" void jpegFailed(j_common_ptr info) {
    auto* state = static_cast<JpegState*>(info->client_data);
    std::longjmp(state->jump, 1);
}

// Damaged content is expected; its warnings have nowhere useful to go.
extern "C" void jpegQuiet(j_common_ptr) {}

bool jpegReadHeader(JpegState& s, const std::uint8_t* bytes, unsigned long size) {
    // setjmp is 0 on the first pass; after a jump it is non-zero and the helper reports failure.
    if (setjmp(s.jump)) return false;
    jpeg_create_decompress(&s.info);
    jpeg_mem_src(&s.info, bytes, size);
    jpeg_read_header(&s.info, TRUE);
    // Requesting RGB and computing output dimensions gives the size check real output sizes before
    // anything is allocated.
    s.info.out_color_space = JCS_RGB;
    jpeg_calc_output_dimensions(&s.info);
    return true;
}

bool jpegReadRows(JpegState& s, std::uint8_t* out, std::size_t rowBytes) {
    if (setjmp(s.jump)) return false;
    jpeg_start_decompress(&s.info);
    // Anything other than three components is refused. The caller still destroys the decompressor.
    if (s.info.output_components != 3) return false;
    while (s.info.output_scanline < s.info.output_height) {
        // Each scanline is written at its own offset: scanline × rowBytes.
        JSAMPROW row = out + static_cast<std::size_t>(s.info.output_scanline) * rowBytes;
        jpeg_read_scanlines(&s.info, &row, 1);
    }
    jpeg_finish_decompress(&s.info);
    return true;
}

// --- PNG -----------------------------------------------------------------------------------------

struct PngSource {
    const std::uint8_t* bytes = nullptr;
    std::size_t size = 0;
    std::size_t position = 0;
};

struct PngState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    PngSource source;
    png_uint_32 width = 0, height = 0;
};

extern "C" void pngFailed(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
extern "C" void pngQuiet(png_structp, png_const_charp) {}

extern "C" void pngRead(png_structp png, png_bytep out, png_size_t length) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    // position never exceeds size, so the subtraction cannot wrap. png_error reaches pngFailed and
    // jumps out of the read.
    if (length > source->size - source->position) png_error(png, "read past the end");
    std::memcpy(out, source->bytes + source->position, length);
    source->position += length;
}

// Reads the header and sets up the conversions to 8-bit RGBA.
bool pngReadHeader(PngState& s) {
    if (setjmp(png_jmpbuf(s.png))) return false;
    png_set_read_fn(s.png, &s.source, pngRead);
    // libpng itself refuses oversize sides while reading the header; the pixel total is checked
    // after it.
    png_set_user_limits(s.png, kMaxPictureSide, kMaxPictureSide);
    png_read_info(s.png, s.info);
    int bitDepth = 0, colourType = 0;
    png_get_IHDR(s.png, s.info, &s.width, &s.height, &bitDepth, &colourType, nullptr, nullptr, nullptr);
    if (!acceptableSize(s.width, s.height)) return false;
    // The two conversions content relies on...
    if (bitDepth == 16) png_set_strip_16(s.png);
    if (png_get_valid(s.png, s.info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(s.png);
    // ...and the rest, so that every PNG arrives as RGBA.
    if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(s.png);
    if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(s.png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(s.png);
    // Pictures without alpha get an opaque 0xff fourth byte after RGB.
    png_set_filler(s.png, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling(s.png);
    png_read_update_info(s.png, s.info);
    // The row length must equal width × 4; otherwise the conversions did not produce 8-bit RGBA
    // and the picture is refused, keeping the row buffers correctly sized.
    return png_get_rowbytes(s.png, s.info) == static_cast<png_size_t>(s.width) * 4;
}

bool pngReadRows(PngState& s, png_bytep* rows) {
    if (setjmp(png_jmpbuf(s.png))) return false;
    png_read_image(s.png, rows);
    return true;
}

} // namespace

bool hasPngSignature(std::span<const std::uint8_t> bytes) {
    // Input shorter than 8 bytes is refused without reading it.
    return bytes.size() >= 8 && png_sig_cmp(bytes.data(), 0, 8) == 0;
}

std::optional<Decoded> decodeJpeg(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return std::nullopt;
    JpegState s;
    // The error handlers are installed before jpeg_create_decompress, so every libjpeg error jumps
    // instead of exiting.
    s.info.err = jpeg_std_error(&s.errors);
    s.errors.error_exit = jpegFailed;
    s.errors.output_message = jpegQuiet;
    s.info.client_data = &s;
    Decoded out;
    // The size is checked after the header and before the buffer is allocated.
    bool ok = jpegReadHeader(s, bytes.data(), static_cast<unsigned long>(bytes.size())) &&
              acceptableSize(s.info.output_width, s.info.output_height);
    if (ok) {
        out.width = static_cast<int>(s.info.output_width);
        out.height = static_cast<int>(s.info.output_height);
        out.channels = 3;
        out.pixels.assign(static_cast<std::size_t>(out.width) * out.height * 3, 0);
        ok = jpegReadRows(s, out.pixels.data(), static_cast<std::size_t>(out.width) * 3);
    }
    // This runs on every path after creation, including after a jump.
    jpeg_destroy_decompress(&s.info);
    if (!ok) return std::nullopt;
    return out;
}

std::optional<Decoded> decodePng(std::span<const std::uint8_t> bytes) {
    // The signature check also refuses empty and short input.
    if (!hasPngSignature(bytes)) return std::nullopt;
    PngState s;
    s.source = {bytes.data(), bytes.size(), 0};
    s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFailed, pngQuiet);
    if (!s.png) return std::nullopt;
    s.info = png_create_info_struct(s.png);
    Decoded out;
    std::vector<png_bytep> rows;
    // A null info struct skips decoding but still reaches the destroy below.
    bool ok = s.info && pngReadHeader(s);
    if (ok) {
        out.width = static_cast<int>(s.width);
        out.height = static_cast<int>(s.height);
        out.channels = 4;
        out.pixels.assign(static_cast<std::size_t>(out.width) * out.height * 4, 0);
        rows.resize(static_cast<std::size_t>(out.height));
        // Row pointers point into pixels, so libpng writes the rows straight into the output.
        for (std::size_t y = 0; y < rows.size(); ++y) rows[y] = out.pixels.data() + y * out.width * 4;
        ok = pngReadRows(s, rows.data());
    }
    // The info pointer is passed only when it was created.
    png_destroy_read_struct(&s.png, s.info ? &s.info : nullptr, nullptr);
    if (!ok) return std::nullopt;
    return out;
}

namespace {

// Premultiplied texels, bottom row first, from `pixel(x, y)`: a pointer to the R, G, B of the
// picture's pixel at (x, y), top row first, and its alpha.
template <typename Pixel>
Texels texelsOf(int width, int height, Pixel pixel) {
    Texels t{width, height, {}};
    // Texels start zeroed, so skipped pixels are fully transparent.
    t.bgra.assign(static_cast<std::size_t>(width) * height * 4, 0);
    for (int y = 0; y < height; ++y) {
        // Source row y goes to memory row height − 1 − y: with height 4, row 0 lands in row 3.
        std::uint8_t* out = t.bgra.data() + static_cast<std::size_t>(height - 1 - y) * width * 4;
        for (int x = 0; x < width; ++x, out += 4) {
            const auto [rgb, level] = pixel(x, y);
            if (level == 0) continue;
            // B and R swap places, and channels are premultiplied with truncation: 200 at alpha
            // 128 gives 25600 / 255 = 100.
            out[0] = premultiplied(rgb[2], level);
            out[1] = premultiplied(rgb[1], level);
            out[2] = premultiplied(rgb[0], level);
            out[3] = level;
        }
    }
    return t;
}

const std::uint8_t* pixelAt(const Decoded& picture, int x, int y) {
    // Offset is (y × width + x) × channels.
    return picture.pixels.data() + (static_cast<std::size_t>(y) * picture.width + x) * picture.channels;
}

} // namespace

Texels combineColourAndAlpha(const Decoded& colour, const Decoded& alpha) {
    return texelsOf(colour.width, colour.height, [&](int x, int y) {
        // Iteration follows the colour picture's size: alpha pixels beyond it are ignored, and
        // colour pixels the alpha picture does not cover get alpha 0.
        const bool covered = x < alpha.width && y < alpha.height;
        return std::pair{pixelAt(colour, x, y), covered ? pixelAt(alpha, x, y)[0] : std::uint8_t{0}};
    });
}

Texels opaque(const Decoded& rgb) {
    return texelsOf(rgb.width, rgb.height, [&](int x, int y) {
        // At alpha 255, premultiplied returns each channel unchanged.
        return std::pair{pixelAt(rgb, x, y), std::uint8_t{255}};
    });
}

Texels premultiply(const Decoded& rgba) {
    return texelsOf(rgba.width, rgba.height, [&](int x, int y) {
        const std::uint8_t* p = pixelAt(rgba, x, y);
        // Alpha is the fourth byte, so this needs four channels.
        return std::pair{p, p[3]};
    });
}

} // namespace bramble::picture
