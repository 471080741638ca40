// Where an image's picture comes from: an archive entry, a loose development file with its side
// file of frames, or a file read at run time.
#include "app/console.h"
#include "app/engine.h"
#include "content/data.h"
#include "content/file_stream.h"
#include "platform/image.h"
#include "platform/image_decode.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace bramble {

namespace {

using picture::Texels;

// The span views the string's own storage without copying, so it is valid only while `s` lives
// unchanged.
std::span<const std::uint8_t> asBytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// A length-prefixed block; none when the length is negative or runs past the end (the stream is
// then of no further use).
std::optional<std::string> readBlock(FileStream& stream) {
    const std::int32_t length = stream.readInt32();
    // A length equal to bytesLeft is accepted: the block then ends exactly at the end of the
    // stream.
    if (length < 0 || length > stream.bytesLeft()) return std::nullopt;
    return stream.readChars(length);
}

// None only when the file cannot be opened; otherwise all stream->size() characters are read from
// the start.
std::optional<std::string> readWholeFile(const std::string& path) {
    auto stream = FileStream::openRead(path);
    if (!stream) return std::nullopt;
    return stream->readChars(stream->size());
}

// A PNG of content. Anything else where a PNG belongs is a broken installation.
std::optional<Texels> decodeContentPng(const std::string& bytes, const std::string& imageName) {
    if (!picture::hasPngSignature(asBytes(bytes))) fatal("This is not a PNG file: %s!", imageName.c_str());
    auto rgba = picture::decodePng(asBytes(bytes));
    // A file with a PNG signature that still fails to decode is not fatal: it yields none, which
    // the callers log.
    if (!rgba) return std::nullopt;
    // Content PNGs are premultiplied by their alpha before they reach the device.
    return picture::premultiply(*rgba);
}

// Both JPEGs are decoded before either result is checked; a failure of either gives none.
std::optional<Texels> decodeJpegPair(const std::string& colourBytes, const std::string& alphaBytes) {
    auto colour = picture::decodeJpeg(asBytes(colourBytes));
    auto alpha = picture::decodeJpeg(asBytes(alphaBytes));
    if (!colour || !alpha) return std::nullopt;
    return picture::combineColourAndAlpha(*colour, *alpha);
}

// A BMP of 32 bits per pixel (copied as it is) or 24 (made opaque), bottom-up as BMPs store it.
std::optional<Texels> readBmp(const std::string& path) {
    auto stream = FileStream::openRead(path);
    if (!stream) return std::nullopt;
    const std::uint16_t signature = stream->readUInt16();
    // The BMP file header keeps the offset of the pixel rows at byte 10.
    stream->seek(10, SeekOrigin::Start);
    const std::int32_t pixelOffset = stream->readInt32();
    // The info header's width and height start at byte 18; the 16-bit field after them (planes) is
    // skipped at 64.
    stream->seek(18, SeekOrigin::Start);
    const std::int32_t width = stream->readInt32();
    const std::int32_t storedHeight = stream->readInt32();
    stream->readUInt16();
    const std::uint16_t bitsPerPixel = stream->readUInt16();
    // The negation is done in 64 bits so that a stored height of INT32_MIN cannot overflow.
    const bool topDown = storedHeight < 0;
    const std::int64_t height = topDown ? -static_cast<std::int64_t>(storedHeight) : storedHeight;
    // 0x4D42 is the little-endian "BM" signature; a header cut short shows up through truncated().
    if (signature != 0x4D42 || stream->truncated() || (bitsPerPixel != 32 && bitsPerPixel != 24) ||
        width <= 0 || height <= 0 || width > picture::kMaxPictureSide || height > picture::kMaxPictureSide)
        return std::nullopt;
    const std::size_t bytesPerPixel = bitsPerPixel / 8;
    // Rows are padded to a multiple of four bytes: width 3 at 24 bits gives 9 bytes, rounded to
    // 12.
    const std::size_t rowBytes = (static_cast<std::size_t>(width) * bytesPerPixel + 3) & ~std::size_t{3};
    // The rows must all fit in what is left, which also keeps the int32 cast at 76 in range.
    if (pixelOffset < 0 || !stream->seek(pixelOffset, SeekOrigin::Start) ||
        rowBytes * static_cast<std::size_t>(height) > static_cast<std::size_t>(stream->bytesLeft()))
        return std::nullopt;
    const std::string pixels = stream->readChars(static_cast<std::int32_t>(rowBytes * height));
    Texels t{width, static_cast<int>(height), {}};
    t.bgra.resize(static_cast<std::size_t>(width) * t.height * 4);
    // Output row 0 is always the picture's bottom: a bottom-up file is copied in order, and a
    // top-down one is read from its last stored row.
    for (int y = 0; y < t.height; ++y) {
        const auto* in = reinterpret_cast<const std::uint8_t*>(pixels.data()) +
                         (topDown ? t.height - 1 - y : y) * rowBytes;
        std::uint8_t* out = t.bgra.data() + static_cast<std::size_t>(y) * width * 4;
        for (int x = 0; x < width; ++x, in += bytesPerPixel, out += 4) {
            // Bytes are copied in stored order; 32-bit pixels keep their fourth byte as alpha, and
            // 24-bit ones get 255.
            std::memcpy(out, in, bytesPerPixel);
            if (bytesPerPixel == 3) out[3] = 255;
        }
    }
    return t;
}

// The side file of a loose picture: its name with the last three characters replaced.
std::string sideFileName(const std::string& name, bool packedLocalization) {
    // Example: "menu.png" becomes "menu.dat", or "menu.gdx" with packed localization; a name
    // shorter than three characters is replaced whole.
    const std::size_t keep = name.size() - std::min<std::size_t>(3, name.size());
    return name.substr(0, keep) + (packedLocalization ? "gdx" : "dat");
}

// The smallest power of two not below `side`, never under 2: 100 gives 128, 128 stays 128, 1 gives
// 2.
int paddedSide(int side) {
    int padded = 2;
    while (padded < side) padded *= 2;
    return padded;
}

} // namespace

void Image::decode() {
    // Everything is cleared first, so a decode that fails leaves width 0, and the test at 115
    // depends on that.
    frames.clear();
    texture.reset();
    quadBuffer.reset();
    width = height = 0;
    if (inArchive)
        decodeFromArchive();
    else
        decodeLooseFiles();
    // A picture that decoded has a size; anything else (missing, cut short, refused) is told once.
    if (width == 0) log("Can't decode image %s", name.c_str());
    // Marked even when the picture could not be decoded: loading is not tried again every frame.
    textureLoaded = true;
    resyncGameClock();
}

void Image::decodeFromArchive() {
    // The record's source picks the localization archive or the graphics archive, both opened at
    // the same offset field.
    auto stream = source == static_cast<std::int32_t>(ImageSource::Localization)
                      ? data().openLocalizationAt(archiveOffset)
                      : data().openGraphicsAt(archiveOffset);
    if (!stream) return;
    // Format 0 is a colour JPEG plus an alpha JPEG, 1 is a PNG; any other value leaves texels
    // empty, which is then logged.
    format = stream->readInt32();
    std::optional<Texels> texels;
    if (format == 0) {
        auto colour = readBlock(*stream);
        // The alpha block is read only after a colour block was read.
        auto alpha = colour ? readBlock(*stream) : std::nullopt;
        if (!alpha) return;
        texels = decodeJpegPair(*colour, *alpha);
    } else if (format == 1) {
        auto png = readBlock(*stream);
        if (!png) return;
        texels = decodeContentPng(*png, name);
    }
    if (!texels) return;
    // The size must be set before readFrameTable, which divides frame edges by it.
    width = texels->width;
    height = texels->height;
    readFrameTable(*stream);
    createDeviceObjects(texels->bgra);
}

void Image::decodeLooseFiles() {
    // A loose picture is always read as PNG; its frames come from the optional side file, and
    // without one `frames` stays empty.
    auto bytes = readWholeFile(data().modulePath(name));
    if (!bytes) return;
    auto texels = decodeContentPng(*bytes, name);
    if (!texels) return;
    width = texels->width;
    height = texels->height;
    createDeviceObjects(texels->bgra);
    if (auto side =
            FileStream::openRead(data().modulePath(sideFileName(name, data().separateLocalization())))) {
        // The side file's first three bytes come before its frame table and are skipped.
        side->seek(3, SeekOrigin::Start);
        readFrameTable(*side);
    }
}

void Image::readFrameTable(FileStream& stream) {
    // Frames without a record stay empty (nullopt).
    const std::int32_t count = std::clamp(stream.readInt32(), 0, kMaxFrames);
    // Each defined frame takes 20 bytes; a count claiming more than the stream holds is cut.
    const std::int32_t defined = std::clamp(stream.readInt32(), 0, stream.bytesLeft() / 20);
    frames.assign(static_cast<std::size_t>(count), std::nullopt);
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    for (std::int32_t i = 0; i < defined; ++i) {
        const std::int32_t index = stream.readInt32();
        const float left = static_cast<float>(stream.readInt32()),
                    right = static_cast<float>(stream.readInt32());
        const float top = static_cast<float>(stream.readInt32()),
                    bottom = static_cast<float>(stream.readInt32());
        // An out-of-range index is dropped only after its 20 bytes were read, so the following
        // records stay aligned.
        if (index < 0 || index >= count) continue;
        // Edges become pixel centres over the size, with v flipped: left 0 on width 64 gives
        // 0.5/64 ≈ 0.0078, and top 0 on height 64 gives about 0.992.
        frames[index] =
            UV{(left + 0.5f) / w, (right + 0.5f) / w, 1.0f - (top + 0.5f) / h, 1.0f - (bottom + 0.5f) / h};
    }
}

void Image::loadFromFile(const std::string& path) {
    // Unloading first drops any previous texture; the flags after it mark the image as in use and
    // loaded, so it is not decoded again.
    unload();
    name = path;
    loaded = true;
    textureLoaded = true;
    useCount = std::max(useCount, 1);
    width = height = 0;
    // The image is entered in the runtime list once; the search guards against a second entry.
    if (!runtime_) {
        runtime_ = true;
        auto& list = data().runtimeImages;
        if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
    }

    const std::string file = data().modulePath(path);
    // The format is chosen from the third-last character, lowercased: "a.JPG" gives 'j' and
    // "a.png" gives 'p'; other names are not decoded and are logged.
    const char kind = path.size() >= 3
                          ? static_cast<char>(std::tolower(static_cast<unsigned char>(path[path.size() - 3])))
                          : '\0';
    std::optional<Texels> texels;
    if (kind == 'b') {
        texels = readBmp(file);
    } else if (kind == 'g' || kind == 'j') {
        if (auto bytes = readWholeFile(file))
            if (auto rgb = picture::decodeJpeg(asBytes(*bytes))) texels = picture::opaque(*rgb);
    } else if (kind == 'p') {
        // A file that lacks the PNG signature here is fatal, through decodeContentPng.
        if (auto bytes = readWholeFile(file)) texels = decodeContentPng(*bytes, name);
    }
    if (texels) {
        // Textures of the original device had power-of-two sides; frame 0 covers the picture.
        width = paddedSide(texels->width);
        height = paddedSide(texels->height);
        // The padding is zero bytes, so the area outside the picture is transparent black.
        std::vector<std::uint8_t> padded(static_cast<std::size_t>(width) * height * 4, 0);
        const std::size_t rowBytes = static_cast<std::size_t>(texels->width) * 4;
        for (int y = 0; y < texels->height; ++y)
            std::memcpy(padded.data() + static_cast<std::size_t>(y) * width * 4,
                        texels->bgra.data() + y * rowBytes, rowBytes);
        // Frame 0 spans u 0 to 100/128 and v from 60/64 down to 0, with no half-pixel offset,
        // unlike readFrameTable.
        frames.assign(1, UV{0.0f, static_cast<float>(texels->width) / static_cast<float>(width),
                            static_cast<float>(texels->height) / static_cast<float>(height), 0.0f});
        createDeviceObjects(padded);
    } else {
        // This path does not pass through decode(), so it does its own logging.
        log("Can't decode image %s", name.c_str());
    }
    resyncGameClock();
}

} // namespace bramble
