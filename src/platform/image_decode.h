#pragma once
// Picture codecs behind Image: JPEG and PNG files decoded in memory, and the conversions into the
// texel layout of the device (B, G, R, A bytes, colour premultiplied by alpha, bottom row first).
//
// Content may be damaged: a decoder that meets bad data gives nothing back instead of aborting,
// and pictures larger than kMaxPictureSide on a side (or kMaxPicturePixels in all) are refused
// before anything is allocated for them.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace bramble::picture {

inline constexpr int kMaxPictureSide = 16384;
inline constexpr std::int64_t kMaxPicturePixels = std::int64_t{1} << 26;

// 8-bit channels, top row first, `channels` bytes per pixel (3: R, G, B; 4: R, G, B, A).
struct Decoded {
    int width = 0, height = 0, channels = 0;
    std::vector<std::uint8_t> pixels;
};

// Device texels: B, G, R, A, premultiplied, memory row 0 = the picture's bottom row.
struct Texels {
    int width = 0, height = 0;
    std::vector<std::uint8_t> bgra;
};

// True when the bytes start with the 8-byte PNG signature.
bool hasPngSignature(std::span<const std::uint8_t> bytes);

// Any JPEG as 3 components per pixel (greyscale pictures are converted; CMYK ones are refused).
std::optional<Decoded> decodeJpeg(std::span<const std::uint8_t> bytes);
// Any PNG as RGBA: 16-bit channels are cut to 8 bits, a transparency chunk becomes alpha, and grey,
// RGB and palette pictures are converted as well (opaque where they carry no alpha).
std::optional<Decoded> decodePng(std::span<const std::uint8_t> bytes);

// A colour picture and its alpha picture (whose first component is the alpha) combined into
// premultiplied texels. Where the alpha picture has no pixel (it is smaller), the texel stays clear.
Texels combineColourAndAlpha(const Decoded& colour, const Decoded& alpha);
// RGB rows to opaque texels.
Texels opaque(const Decoded& rgb);
// RGBA rows to premultiplied texels.
Texels premultiply(const Decoded& rgba);
// Premultiplication of one channel, truncating: 255 × 128 ÷ 255 = 128.
inline std::uint8_t premultiplied(std::uint8_t channel, std::uint8_t alpha) {
    return static_cast<std::uint8_t>(channel * alpha / 255);
}

} // namespace bramble::picture
