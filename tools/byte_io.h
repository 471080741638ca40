#pragma once
// Bytes in memory in the content's little-endian encodings: a writer for packing and a reader for
// dumping that never trusts what it reads. Every failure of the reader is a ContentError naming
// the file, the offset and what was being read, so damaged content is reported, never a crash.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace bramble::tool {

using Bytes = std::vector<std::uint8_t>;

// Damaged or unreadable content, or a project that cannot be packed.
class ContentError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ByteWriter {
public:
    ByteWriter& u8(std::uint8_t v);
    ByteWriter& u16(std::uint16_t v);
    ByteWriter& i32(std::int32_t v);
    ByteWriter& f32(float v);
    // Length in 7-bit groups, then the bytes.
    ByteWriter& text(std::string_view bytes);
    // One length byte, then the bytes; longer texts cannot be stored.
    ByteWriter& shortText(std::string_view bytes);
    // Unit count, then the UTF-16 units.
    ByteWriter& wide(std::u16string_view units);
    ByteWriter& raw(const Bytes& bytes);
    // An int32 length, then the payload.
    ByteWriter& block(const Bytes& payload);

    std::size_t size() const { return out.size(); }
    Bytes out;
};

class ByteReader {
public:
    // Reads data[begin, end) of the named file; offsets in messages count from the file's start.
    ByteReader(const Bytes& data, std::string file, std::size_t begin = 0, std::size_t end = SIZE_MAX);

    std::uint8_t u8();
    std::uint16_t u16();
    std::int32_t i32();
    float f32();
    std::string text();
    std::string shortText();
    std::u16string wide();
    Bytes raw(std::size_t n);
    // A count of items of at least minimumBytes each: negative counts and counts beyond the bytes
    // left are damage.
    std::int32_t count(std::size_t minimumBytes);
    // A block's length and a reader over its payload; this reader moves past it.
    ByteReader block();
    // The payload bytes of a block.
    Bytes blockBytes();

    std::size_t left() const { return end_ - pos_; }
    std::size_t position() const { return pos_; }
    bool atEnd() const { return pos_ == end_; }
    const std::string& file() const { return *file_; }

    [[noreturn]] void fail(const std::string& problem) const;

    // Names what is being read while it lives, for the messages of failures.
    class Scope {
    public:
        Scope(ByteReader& reader, std::string what);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        std::vector<std::string>& context_;
    };

private:
    void need(std::size_t n, const char* what);

    const Bytes* data_;
    std::shared_ptr<const std::string> file_;
    std::shared_ptr<std::vector<std::string>> context_;
    std::size_t pos_;
    std::size_t end_;
};

// --- Texts -------------------------------------------------------------------------------------
// Content texts are Windows-1252, project files UTF-8.
std::string contentToUtf8(std::string_view bytes);
std::string utf8ToContent(std::string_view utf8);

std::string toHex(const Bytes& bytes);
// Spaces are allowed between the digit pairs.
Bytes fromHex(std::string_view hex);

} // namespace bramble::tool
