#pragma once
// FileStream: one open content or save file read front to back with the little-endian primitives
// every loader uses, and written with their counterparts.
//
// Content may be damaged or made by hand, so reading never trusts it: a read past the end yields
// zeros (or the bytes that were there, for texts) and marks the stream truncated(), and no length
// or count makes a read allocate more than bytesLeft(). Nothing here reports errors otherwise.
//
// Paths are UTF-16 (as content stores them) or UTF-8; files open through sys::openFile, so '\'
// separators and differences in letter case are fine.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace bramble {

enum class SeekOrigin { Start, Current, End };

// Scrambled short strings in save files are combined with this byte. DEL never occurs in text, so
// no storable character is lost to it; files written with another mask cannot be read back.
inline constexpr std::uint8_t kScrambleMask = 0x7F;

class FileStream {
public:
    // mode is "rb", "wb" (create or empty) or "ab" (append). When the file does not open the stream
    // has no file: reads yield zeros and writes do nothing.
    FileStream(const std::u16string& path, const char* mode);
    FileStream(const std::string& utf8Path, const char* mode);
    ~FileStream();
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    // None when the file cannot be opened ("rb" and "wb" respectively).
    static std::unique_ptr<FileStream> openRead(const std::u16string& path);
    static std::unique_ptr<FileStream> openRead(const std::string& utf8Path);
    static std::unique_ptr<FileStream> openWrite(const std::u16string& path);
    static std::unique_ptr<FileStream> openWrite(const std::string& utf8Path);

    bool isOpen() const { return file_ != nullptr; }

    // --- Reading ---------------------------------------------------------------------------------
    std::uint8_t readByte();
    std::uint16_t readUInt16();
    std::int32_t readInt32();
    float readFloat();
    // Length in 7-bit groups, low group first (at most 5 bytes), then the bytes.
    std::string readString();
    // 1-byte length then the bytes. The result lives in the stream until the next call.
    const std::string& readShortString();
    // As readShortString into the caller's buffer; a length of 0 leaves the buffer as it was.
    void readShortStringInto(std::string& buffer);
    // 4-byte count then that many UTF-16 units.
    std::u16string readWideString();
    // As readWideString into the caller's buffer; a count of 0 leaves the buffer as it was.
    void readWideStringInto(std::u16string& buffer);
    std::string readChars(std::int32_t n);
    // size() / 2 units from the current position, or as many as remain. The result lives in the
    // stream until the next call.
    const std::u16string& readAllWide();
    // As readShortStringInto, then the bytes read are unscrambled up to the first NUL; a byte that
    // unscrambles to NUL ends the text. A length of 0 leaves the buffer as it was.
    // Returns the buffer's resulting length.
    std::size_t readScrambledShortString(std::string& buffer);

    // --- Writing ---------------------------------------------------------------------------------
    void writeByte(std::uint8_t value);
    void writeUInt16(std::uint16_t value);
    void writeInt32(std::int32_t value);
    void writeFloat(float value);
    void writeString(const std::string& s);
    // The length byte holds the length modulo 256 and exactly that many bytes follow, so the
    // file stays readable even when a text was too long.
    void writeShortString(const std::string& s);
    void writeWideString(const std::u16string& s);
    // The bytes alone, no length (the counterpart of readChars).
    void writeChars(const std::string& s);
    // Only the text up to its first NUL or mask character is stored: either scrambles to NUL.
    void writeScrambledShortString(const std::string& s);

    // --- Position --------------------------------------------------------------------------------
    bool seek(std::int32_t offset, SeekOrigin origin);
    std::int32_t tell() const;
    // Moves forward 4 * n bytes; a negative n does not move (content never skips backwards).
    void skipInts(std::int32_t n);
    // True once a read has run into the end of the file; a seek clears it.
    bool atEnd() const;
    // Reads a block's int32 length, moves past its payload and returns where the payload starts.
    // A negative length or a payload beyond the end marks the stream truncated.
    std::int32_t skipBlock();
    // File size in bytes at opening.
    std::int32_t size() const { return size_; }
    // Bytes between the position and the end (0 past the end).
    std::int32_t bytesLeft() const;
    // True once any read went past the end or a block ran beyond it; stays set.
    bool truncated() const { return truncated_; }

private:
    // Reads up to n bytes; a short read marks the stream. Returns the count read.
    std::size_t readRaw(void* out, std::size_t n);
    // Reads exactly n bytes for a number; zeros when they are not all there.
    bool readExact(unsigned char* out, std::size_t n);
    // Reads up to count little-endian UTF-16 units.
    std::u16string readUnits(std::size_t count);
    // Bounds a claimed count of unitSize-byte items by what is left, marking the stream when the
    // claim is larger.
    std::size_t bounded(std::uint64_t claimed, std::size_t unitSize);
    // Moves to the end after a skip beyond it.
    void runOut();
    void writeRaw(const void* data, std::size_t n);

    std::FILE* file_ = nullptr;
    std::int32_t size_ = 0;
    bool truncated_ = false;
    bool atEnd_ = false;
    std::string shortString_;
    std::u16string wideText_;
};

// --- Files -----------------------------------------------------------------------------------
// True when the file opens for reading.
bool fileExists(const std::u16string& path);
bool fileExists(const std::string& utf8Path);
// Creates or empties the file; failure is ignored.
void truncateFile(const std::u16string& path);
void truncateFile(const std::string& utf8Path);
// True when the file cannot be opened for appending.
bool isUnwritable(const std::u16string& path);
bool isUnwritable(const std::string& utf8Path);

// Save files end with a 4-byte little-endian sum of every byte before it, each byte taken as a
// signed 8-bit value, in 32-bit wrap-around arithmetic.
// Appends the sum of the file's bytes; an empty or unreadable file is left alone.
void appendChecksum(const std::u16string& path);
void appendChecksum(const std::string& utf8Path);
// True when the stored sum matches. A file of at most 4 bytes, or one whose stored sum is 0, fails
// quietly (an empty save); any other failure to match also tells the user with a message box.
bool verifyChecksum(const std::u16string& path);
bool verifyChecksum(const std::string& utf8Path);

} // namespace bramble
