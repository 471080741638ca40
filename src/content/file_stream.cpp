/*
 * Wraps a C file handle opened through the system layer, noting its size once at open; files over
 * 2 GiB are refused for reading. Reads decode little-endian integers and floats, zero-fill any
 * value cut short and set sticky truncated and end flags, and cap every length read from the file
 * by the bytes left, so a damaged length cannot allocate past the file. Writes produce the same
 * layouts the reads expect. The free functions probe files by opening and closing a stream, and
 * append or verify a trailing 32-bit sum of the file's signed bytes.
 */
#include "content/file_stream.h"

#include "app/console.h"
#include "content/text.h"
#include "system/files.h"
#include "system/os.h"
#include "system/system.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>

namespace bramble {

namespace {

// Byte i lands at bits 8i, so {0x01, 0x02} with n = 2 gives 0x0201 = 513.
std::uint32_t decodeLE(const unsigned char* b, std::size_t n) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < n; ++i) value |= static_cast<std::uint32_t>(b[i]) << (8 * i);
    return value;
}

// ftell reports -1 on failure, which becomes 0 here; anything past INT32_MAX is pinned to
// INT32_MAX.
std::int32_t clampToInt32(long value) {
    return static_cast<std::int32_t>(std::clamp<long>(value, 0, INT32_MAX));
}

// Loaders work in UTF-16 paths; the system layer takes UTF-8.
std::string narrowPath(const std::u16string& path) {
    return utf16ToUtf8(path);
}

// Yields null instead of a closed stream, so callers only have to test the pointer.
std::unique_ptr<FileStream> openIf(const std::string& utf8Path, const char* mode) {
    auto stream = std::make_unique<FileStream>(utf8Path, mode);
    if (!stream->isOpen()) return nullptr;
    return stream;
}

} // namespace

FileStream::FileStream(const std::u16string& path, const char* mode) : FileStream(narrowPath(path), mode) {}

FileStream::FileStream(const std::string& utf8Path, const char* mode) {
    // Cleared first so the EISDIR test below reflects this open and not an earlier failure.
    errno = 0;
    file_ = sys::openFile(utf8Path, mode);
    if (!file_) {
        // A damaged name (an empty one names the game's folder itself) is said, not read.
        if (errno == EISDIR) log("Can't read %s: it is a folder", utf8Path.c_str());
        return;
    }
    long end = 0;
    // If seeking to the end fails, end stays 0 and the stream reports no bytes left, so every
    // bounded read returns nothing.
    if (std::fseek(file_, 0, SEEK_END) == 0) end = std::ftell(file_);
    std::fseek(file_, 0, SEEK_SET);
    // Offsets and lengths in content are 32-bit: a larger file cannot be content, and reading it
    // whole would take gigabytes.
    if (end > INT32_MAX && mode[0] == 'r') {
        log("Can't read %s: it is larger than 2 GiB", utf8Path.c_str());
        std::fclose(file_);
        file_ = nullptr;
        return;
    }
    // size_ is fixed here; bytesLeft keeps measuring against it even after writes lengthen the
    // file.
    size_ = clampToInt32(end);
}

FileStream::~FileStream() {
    if (file_) std::fclose(file_);
}

std::unique_ptr<FileStream> FileStream::openRead(const std::u16string& path) {
    return openRead(narrowPath(path));
}

std::unique_ptr<FileStream> FileStream::openRead(const std::string& utf8Path) {
    return openIf(utf8Path, "rb");
}

std::unique_ptr<FileStream> FileStream::openWrite(const std::u16string& path) {
    return openWrite(narrowPath(path));
}

std::unique_ptr<FileStream> FileStream::openWrite(const std::string& utf8Path) {
    return openIf(utf8Path, "wb");
}

// --- Reading -------------------------------------------------------------------------------------

std::size_t FileStream::readRaw(void* out, std::size_t n) {
    if (n == 0) return 0;
    // A short read raises both flags; seek clears only the end flag, and nothing shown here clears
    // truncated_.
    const std::size_t got = file_ ? std::fread(out, 1, n, file_) : 0;
    if (got < n) {
        truncated_ = true;
        atEnd_ = true;
    }
    return got;
}

bool FileStream::readExact(unsigned char* out, std::size_t n) {
    // A short read zeroes the whole buffer, so readInt32 with two bytes left returns 0, never half
    // a value.
    if (readRaw(out, n) == n) return true;
    std::fill(out, out + n, 0);
    return false;
}

std::size_t FileStream::bounded(std::uint64_t claimed, std::size_t unitSize) {
    // Example: 100 two-byte units claimed with 50 bytes left gives 25, returns 25 and marks the
    // stream truncated.
    const std::uint64_t available = static_cast<std::uint64_t>(bytesLeft()) / unitSize;
    if (claimed <= available) return static_cast<std::size_t>(claimed);
    truncated_ = true;
    atEnd_ = true;
    return static_cast<std::size_t>(available);
}

std::uint8_t FileStream::readByte() {
    unsigned char b[1];
    readExact(b, 1);
    return b[0];
}

std::uint16_t FileStream::readUInt16() {
    unsigned char b[2];
    readExact(b, 2);
    return static_cast<std::uint16_t>(decodeLE(b, 2));
}

std::int32_t FileStream::readInt32() {
    unsigned char b[4];
    readExact(b, 4);
    return static_cast<std::int32_t>(decodeLE(b, 4));
}

float FileStream::readFloat() {
    unsigned char b[4];
    readExact(b, 4);
    return std::bit_cast<float>(decodeLE(b, 4));
}

std::string FileStream::readString() {
    std::uint32_t length = 0;
    // Five groups cover 32 bits; a longer run of continuation bits is damage, not a length.
    for (int i = 0; i < 5; ++i) {
        const std::uint8_t c = readByte();
        length |= static_cast<std::uint32_t>(c & 0x7F) << (7 * i);
        if ((c & 0x80) == 0) break;
    }
    return readChars(static_cast<std::int32_t>(std::min<std::uint32_t>(length, INT32_MAX)));
}

const std::string& FileStream::readShortString() {
    // The returned reference is to a member that the next call overwrites.
    shortString_ = readChars(readByte());
    return shortString_;
}

void FileStream::readShortStringInto(std::string& buffer) {
    const std::uint8_t length = readByte();
    // A zero length leaves the buffer as it was, unlike readShortString, which returns empty.
    if (length > 0) buffer = readChars(length);
}

std::u16string FileStream::readWideString() {
    std::u16string text;
    readWideStringInto(text);
    return text;
}

void FileStream::readWideStringInto(std::u16string& buffer) {
    const std::int32_t count = readInt32();
    // A zero or negative count leaves the buffer unchanged; otherwise the count is capped at half
    // the bytes left.
    if (count <= 0) return;
    buffer = readUnits(bounded(static_cast<std::uint64_t>(count), 2));
}

std::u16string FileStream::readUnits(std::size_t count) {
    std::string bytes(count * 2, '\0');
    bytes.resize(readRaw(bytes.data(), bytes.size()));
    // An odd byte left by a short read is dropped, since only whole pairs become units.
    std::u16string units(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i) {
        units[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                         static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
    }
    return units;
}

std::string FileStream::readChars(std::int32_t n) {
    if (n <= 0) return {};
    std::string text(bounded(static_cast<std::uint64_t>(n), 1), '\0');
    text.resize(readRaw(text.data(), text.size()));
    return text;
}

const std::u16string& FileStream::readAllWide() {
    // size() / 2 units counts from the start of the file; from any later position fewer remain.
    // Only the units really read are returned, so nothing unread trails the text.
    const std::int32_t wanted = size_ / 2;
    const std::int32_t available = bytesLeft() / 2;
    if (wanted > available) atEnd_ = true;
    // Like readShortString, the result lives in a member replaced by the next call.
    wideText_ = readUnits(static_cast<std::size_t>(std::min(wanted, available)));
    return wideText_;
}

std::size_t FileStream::readScrambledShortString(std::string& buffer) {
    const std::uint8_t length = readByte();
    // Only bytes that came from the file are unscrambled; an empty text leaves the buffer alone.
    if (length == 0) return buffer.size();
    buffer = readChars(length);
    std::size_t i = 0;
    // The text ends at the first byte that is zero in the file or zero once unmasked; that byte is
    // cut off by the resize.
    while (i < buffer.size() && buffer[i] != '\0') {
        buffer[i] = static_cast<char>(buffer[i] ^ kScrambleMask);
        if (buffer[i] == '\0') break;
        ++i;
    }
    buffer.resize(i);
    return i;
}

// --- Writing -------------------------------------------------------------------------------------

void FileStream::writeRaw(const void* data, std::size_t n) {
    // Writing to a stream that never opened does nothing.
    if (file_ && n > 0) std::fwrite(data, 1, n, file_);
}

void FileStream::writeByte(std::uint8_t value) {
    writeRaw(&value, 1);
}

void FileStream::writeUInt16(std::uint16_t value) {
    const unsigned char b[2] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8)};
    writeRaw(b, 2);
}

void FileStream::writeInt32(std::int32_t value) {
    const auto u = static_cast<std::uint32_t>(value);
    const unsigned char b[4] = {static_cast<unsigned char>(u), static_cast<unsigned char>(u >> 8),
                                static_cast<unsigned char>(u >> 16), static_cast<unsigned char>(u >> 24)};
    writeRaw(b, 4);
}

void FileStream::writeFloat(float value) {
    writeInt32(std::bit_cast<std::int32_t>(value));
}

void FileStream::writeString(const std::string& s) {
    auto length = static_cast<std::uint32_t>(s.size());
    // Inverse of readString: 150 is written as 0x96 0x01, and an empty string as a single 0 byte.
    do {
        std::uint8_t group = length & 0x7F;
        length >>= 7;
        if (length != 0) group |= 0x80;
        writeByte(group);
    } while (length != 0);
    writeChars(s);
}

void FileStream::writeShortString(const std::string& s) {
    // The length is taken modulo 256 and only that many bytes follow: a 300-character string is
    // stored as its first 44, which readShortString reads back the same way.
    const auto length = static_cast<std::uint8_t>(s.size() & 0xFF);
    writeByte(length);
    writeRaw(s.data(), length);
}

void FileStream::writeWideString(const std::u16string& s) {
    writeInt32(static_cast<std::int32_t>(s.size()));
    for (char16_t unit : s) writeUInt16(unit);
}

void FileStream::writeChars(const std::string& s) {
    writeRaw(s.data(), s.size());
}

void FileStream::writeScrambledShortString(const std::string& s) {
    std::string scrambled;
    for (char c : s) {
        const auto code = static_cast<char>(c ^ kScrambleMask);
        // Stopping at a character that is zero or would mask to zero keeps zero bytes out of the
        // output, so readScrambledShortString reads back every character written, up to the 255
        // that writeShortString keeps.
        if (c == '\0' || code == '\0') break;
        scrambled.push_back(code);
    }
    writeShortString(scrambled);
}

// --- Position ------------------------------------------------------------------------------------

bool FileStream::seek(std::int32_t offset, SeekOrigin origin) {
    if (!file_) return false;
    const int whence = origin == SeekOrigin::Start     ? SEEK_SET
                       : origin == SeekOrigin::Current ? SEEK_CUR
                                                       : SEEK_END;
    if (std::fseek(file_, offset, whence) != 0) return false;
    // Only the end flag is reset; truncated_ stays set after a failed read.
    atEnd_ = false;
    return true;
}

std::int32_t FileStream::tell() const {
    return file_ ? clampToInt32(std::ftell(file_)) : 0;
}

std::int32_t FileStream::bytesLeft() const {
    if (!file_) return 0;
    // Never negative, even when the position is past the size noted at open.
    return std::max(size_ - tell(), 0);
}

bool FileStream::atEnd() const {
    return !file_ || atEnd_;
}

void FileStream::runOut() {
    truncated_ = true;
    atEnd_ = true;
    // Moving to the end makes every later read come up short as well.
    if (file_) std::fseek(file_, 0, SEEK_END);
}

void FileStream::skipInts(std::int32_t n) {
    if (n <= 0) return;
    // Done in 64 bits so a large n cannot overflow; a skip past the end runs the stream out
    // instead of seeking beyond it.
    const std::int64_t bytes = 4 * static_cast<std::int64_t>(n);
    if (bytes > bytesLeft()) {
        runOut();
        return;
    }
    std::fseek(file_, static_cast<long>(bytes), SEEK_CUR);
}

std::int32_t FileStream::skipBlock() {
    const std::int32_t length = readInt32();
    // Returns where the payload starts, after the length: a length of 8 read at offset 10 returns
    // 14 and leaves the position at 22; a bad length still returns 14 but runs the stream out.
    const std::int32_t payload = tell();
    if (length < 0 || length > bytesLeft()) {
        runOut();
    } else {
        std::fseek(file_, length, SEEK_CUR);
    }
    return payload;
}

// --- Files ---------------------------------------------------------------------------------------

bool fileExists(const std::u16string& path) {
    return fileExists(narrowPath(path));
}
bool fileExists(const std::string& utf8Path) {
    // Means readable as a file: a folder fails here, and the constructor logs it.
    return FileStream(utf8Path, "rb").isOpen();
}

void truncateFile(const std::u16string& path) {
    truncateFile(narrowPath(path));
}
void truncateFile(const std::string& utf8Path) {
    // The temporary opens in write mode and closes at the end of the statement, leaving the file
    // empty or newly created.
    FileStream(utf8Path, "wb");
}

bool isUnwritable(const std::u16string& path) {
    return isUnwritable(narrowPath(path));
}
bool isUnwritable(const std::string& utf8Path) {
    // Append mode keeps existing content, though it creates the file if absent.
    return !FileStream(utf8Path, "ab").isOpen();
}

namespace {

// Sum of the next `count` bytes, each taken as signed; unsigned arithmetic wraps without overflow.
std::int32_t signedByteSum(FileStream& stream, std::int32_t count) {
    // Reading in chunks of 64 KiB bounds memory; bytes 0x01 and 0xFF sum to 1 + (-1) = 0.
    constexpr std::int32_t kChunk = 1 << 16;
    std::uint32_t sum = 0;
    while (count > 0 && !stream.truncated()) {
        const std::string chunk = stream.readChars(std::min(count, kChunk));
        for (char c : chunk)
            sum += static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int8_t>(c)));
        count -= std::min(count, kChunk);
    }
    return static_cast<std::int32_t>(sum);
}

void reportDamagedProfile() {
    static const std::string kText = "Can't load some of profile data file!";
    // Without an installed system layer the message goes to standard error.
    if (!sys::installed()) {
        std::fprintf(stderr, "%s\n", kText.c_str());
        return;
    }
    // Told without waiting: a box nobody sees or closes must not hold the game.
    sys::os().notify(kText, "Kettle Street Stories", sys::MessageIcon::Error);
}

} // namespace

void appendChecksum(const std::u16string& path) {
    appendChecksum(narrowPath(path));
}

void appendChecksum(const std::string& utf8Path) {
    std::int32_t sum = 0;
    {
        auto in = FileStream::openRead(utf8Path);
        if (!in || in->size() == 0) return;
        sum = signedByteSum(*in, in->size());
    }
    FileStream out(utf8Path, "ab");
    out.writeInt32(sum);
}

bool verifyChecksum(const std::u16string& path) {
    return verifyChecksum(narrowPath(path));
}

bool verifyChecksum(const std::string& utf8Path) {
    auto in = FileStream::openRead(utf8Path);
    if (!in) return false;
    // The layout is content followed by a 4-byte sum: a 10-byte file holds 6 bytes of content and
    // its sum at offset 6, while files of 4 bytes or fewer count as empty.
    const std::int32_t contentSize = std::max(in->size() - 4, 0);
    // Nothing before the sum: an empty save, not a damaged one.
    if (contentSize == 0) return false;
    // A file of 5 to 7 bytes cannot be a valid save and falls through to the report.
    if (contentSize >= 4) {
        in->seek(contentSize, SeekOrigin::Start);
        const std::int32_t stored = in->readInt32();
        // A zero-filled or never-finished file holds 0 here: no save to speak of, so say nothing.
        if (stored == 0) return false;
        in->seek(0, SeekOrigin::Start);
        if (signedByteSum(*in, contentSize) == stored) return true;
    }
    // Reached when the sums differ or the content is too short to carry one.
    reportDamagedProfile();
    return false;
}

} // namespace bramble
