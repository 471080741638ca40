/*
 * Encodes and decodes the content's little-endian binary fields, and converts texts between the
 * content's Windows-1252 bytes, UTF-8 and hexadecimal digits. ByteWriter appends to its public
 * `out` vector, and every call returns the writer so calls chain. ByteReader walks the window
 * [pos_, end_) of a byte vector it only points to, so that vector must outlive the reader. Every
 * read is checked against the bytes left and ends in a ContentError naming the file, the absolute
 * offset and the names of the open Scopes. Readers made by block() share the file name and the
 * Scope stack with their parent, so a Scope opened on the outer reader also names failures inside
 * the block.
 */
#include "byte_io.h"

#include "content/text.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace bramble::tool {

// --- Writer ------------------------------------------------------------------------------------

ByteWriter& ByteWriter::u8(std::uint8_t v) {
    out.push_back(v);
    return *this;
}

ByteWriter& ByteWriter::u16(std::uint16_t v) {
    // Low byte first: 0x1234 is written as 34 12.
    return u8(static_cast<std::uint8_t>(v)).u8(static_cast<std::uint8_t>(v >> 8));
}

ByteWriter& ByteWriter::i32(std::int32_t v) {
    // Casting to unsigned first keeps the shift well defined for negative values: -2 becomes
    // 0xFFFFFFFE and is written FE FF FF FF.
    const auto u = static_cast<std::uint32_t>(v);
    return u16(static_cast<std::uint16_t>(u)).u16(static_cast<std::uint16_t>(u >> 16));
}

ByteWriter& ByteWriter::f32(float v) {
    // The float's exact bit pattern is written, so negative zero and NaN payloads come back
    // unchanged through ByteReader::f32.
    return i32(std::bit_cast<std::int32_t>(v));
}

ByteWriter& ByteWriter::text(std::string_view bytes) {
    std::size_t n = bytes.size();
    // Seven bits per byte, lowest group first, with the high bit set on every byte but the last. A
    // length of 300 (0x12C) gives 0xAC then 0x02. The do-while writes one byte even for an empty
    // text, so "" becomes a single 0x00.
    do {
        const auto group = static_cast<std::uint8_t>(n & 0x7F);
        n >>= 7;
        u8(n ? (group | 0x80) : group);
    } while (n);
    out.insert(out.end(), bytes.begin(), bytes.end());
    return *this;
}

ByteWriter& ByteWriter::shortText(std::string_view bytes) {
    // A longer text is refused rather than cut, since its length could not fit the single length
    // byte.
    if (bytes.size() > 255)
        throw ContentError("the text \"" + std::string(bytes) + "\" is longer than 255 bytes");
    u8(static_cast<std::uint8_t>(bytes.size()));
    out.insert(out.end(), bytes.begin(), bytes.end());
    return *this;
}

ByteWriter& ByteWriter::wide(std::u16string_view units) {
    // The count is the number of UTF-16 units, not bytes; each unit then takes two bytes, low byte
    // first.
    i32(static_cast<std::int32_t>(units.size()));
    for (char16_t unit : units) u16(unit);
    return *this;
}

ByteWriter& ByteWriter::raw(const Bytes& bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
    return *this;
}

ByteWriter& ByteWriter::block(const Bytes& payload) {
    // The int32 length written first lets ByteReader::block() hand back a reader over exactly this
    // payload.
    return i32(static_cast<std::int32_t>(payload.size())).raw(payload);
}

// --- Reader ------------------------------------------------------------------------------------

ByteReader::ByteReader(const Bytes& data, std::string file, std::size_t begin, std::size_t end)
    : data_(&data), file_(std::make_shared<const std::string>(std::move(file))),
      context_(std::make_shared<std::vector<std::string>>()), pos_(std::min(begin, data.size())),
      end_(std::min(end, data.size())) {
    // Both ends are first clamped to the data's size; an end before the start then becomes an
    // empty window at the start, so left() cannot wrap around. Begin 10 and end 5 read nothing
    // from offset 10.
    if (end_ < pos_) end_ = pos_;
}

void ByteReader::fail(const std::string& problem) const {
    std::string where;
    // The names of the open Scopes, innermost last, are joined with ", ": Scopes "level 3" and
    // "layer 1" give "(level 3, layer 1)".
    for (const std::string& what : *context_) where += (where.empty() ? "" : ", ") + what;
    // The offset is pos_ at the moment of failure. It counts from the start of the whole data, not
    // from the window's start, so offsets inside blocks still match the file.
    throw ContentError(*file_ + ": offset " + std::to_string(pos_) +
                       (where.empty() ? "" : " (" + where + ")") + ": " + problem);
}

void ByteReader::need(std::size_t n, const char* what) {
    // left() cannot go negative, because every read first passes through need() and pos_ never
    // moves past end_.
    if (left() < n)
        fail(std::string(what) + " needs " + std::to_string(n) + " bytes, " + std::to_string(left()) +
             " left");
}

std::uint8_t ByteReader::u8() {
    need(1, "a byte");
    return (*data_)[pos_++];
}

std::uint16_t ByteReader::u16() {
    need(2, "a 16-bit number");
    // Two bytes combined low first, matching ByteWriter::u16.
    const auto v = static_cast<std::uint16_t>((*data_)[pos_] | ((*data_)[pos_ + 1] << 8));
    pos_ += 2;
    return v;
}

std::int32_t ByteReader::i32() {
    need(4, "a 32-bit number");
    std::uint32_t v = 0;
    // Four bytes assembled low byte first into an unsigned value, then reinterpreted as signed, so
    // FE FF FF FF reads back as -2.
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>((*data_)[pos_ + i]) << (8 * i);
    pos_ += 4;
    return static_cast<std::int32_t>(v);
}

float ByteReader::f32() {
    return std::bit_cast<float>(i32());
}

std::string ByteReader::text() {
    std::uint64_t length = 0;
    for (int i = 0;; ++i) {
        // At most five groups are read, which is 35 bits of length; a sixth continuation is damage
        // rather than a longer text.
        if (i == 5) fail("a text length runs over five bytes");
        const std::uint8_t c = u8();
        // Groups arrive lowest first: AC 02 gives 0x2C | (2 << 7) = 300.
        length |= static_cast<std::uint64_t>(c & 0x7F) << (7 * i);
        if ((c & 0x80) == 0) break;
    }
    // The length is compared with the bytes left before any string is built, so a damaged length
    // cannot make a huge allocation.
    if (length > left()) fail("a text of " + std::to_string(length) + " bytes runs past the end");
    std::string s(reinterpret_cast<const char*>(data_->data() + pos_), static_cast<std::size_t>(length));
    pos_ += static_cast<std::size_t>(length);
    return s;
}

std::string ByteReader::shortText() {
    const std::uint8_t length = u8();
    // A length byte runs from 0 to 255, and need() refuses one that passes the end of the window.
    need(length, "a short text");
    std::string s(reinterpret_cast<const char*>(data_->data() + pos_), length);
    pos_ += length;
    return s;
}

std::u16string ByteReader::wide() {
    const std::int32_t n = i32();
    // Each unit takes two bytes, so a count above left() / 2 cannot fit. Checking it before
    // reserve() keeps a damaged count from making a huge allocation.
    if (n < 0 || static_cast<std::size_t>(n) > left() / 2)
        fail("a wide text of " + std::to_string(n) + " units runs past the end");
    std::u16string s;
    s.reserve(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) s.push_back(static_cast<char16_t>(u16()));
    return s;
}

Bytes ByteReader::raw(std::size_t n) {
    // Unlike count(), raw() takes n from the caller, and need() is the only bound on it.
    need(n, "a run of bytes");
    Bytes out(data_->begin() + static_cast<std::ptrdiff_t>(pos_),
              data_->begin() + static_cast<std::ptrdiff_t>(pos_ + n));
    pos_ += n;
    return out;
}

std::int32_t ByteReader::count(std::size_t minimumBytes) {
    const std::int32_t n = i32();
    if (n < 0) fail("a negative count " + std::to_string(n));
    // Dividing left() by minimumBytes, rather than multiplying n, avoids overflow. With 100 bytes
    // left and 8 bytes per item, 12 items pass and 13 fail. A minimumBytes of 0 skips this bound.
    if (minimumBytes > 0 && static_cast<std::size_t>(n) > left() / minimumBytes)
        fail("a count of " + std::to_string(n) + " exceeds the " + std::to_string(left()) + " bytes left");
    return n;
}

ByteReader ByteReader::block() {
    const std::int32_t length = i32();
    if (length < 0 || static_cast<std::size_t>(length) > left())
        fail("a block of " + std::to_string(length) + " bytes runs past the end");
    // The copy shares data_, the file name and the Scope stack, and it starts at the payload, so
    // its failures report file offsets and the outer reader's Scopes.
    ByteReader sub = *this;
    sub.end_ = pos_ + static_cast<std::size_t>(length);
    // The outer reader moves past the whole payload at once, whatever the sub-reader later
    // consumes.
    pos_ = sub.end_;
    return sub;
}

Bytes ByteReader::blockBytes() {
    ByteReader sub = block();
    return sub.raw(sub.left());
}

ByteReader::Scope::Scope(ByteReader& reader, std::string what) : context_(*reader.context_) {
    // The Scope keeps a reference to the shared stack and pops it in its destructor, so Scopes
    // must end in the reverse order they were opened. A Scope must also not outlive every reader
    // that shares the stack.
    context_.push_back(std::move(what));
}

ByteReader::Scope::~Scope() {
    context_.pop_back();
}

// --- Texts -------------------------------------------------------------------------------------

std::string contentToUtf8(std::string_view bytes) {
    return utf16ToUtf8(toWide(bytes));
}

std::string utf8ToContent(std::string_view utf8) {
    // The text is converted to Windows-1252 and back. A character that Windows-1252 cannot hold,
    // such as a CJK character, does not survive the round trip, so the mismatch raises the error.
    std::string bytes = toNarrow(utf8ToUtf16(utf8));
    if (contentToUtf8(bytes) != utf8)
        throw ContentError("\"" + std::string(utf8) + "\" has characters that Windows-1252 cannot hold");
    return bytes;
}

std::string toHex(const Bytes& bytes) {
    // Lowercase digits, high nibble first: byte 0xAB gives "ab", and empty bytes give "".
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string s;
    s.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        s.push_back(kDigits[b >> 4]);
        s.push_back(kDigits[b & 15]);
    }
    return s;
}

Bytes fromHex(std::string_view hex) {
    auto digit = [&](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        // The message quotes at most the first 40 characters of the input, not just the bad digit.
        throw ContentError("\"" + std::string(hex.substr(0, 40)) + "\" is not hexadecimal");
    };
    Bytes out;
    // high holds the first digit of a pair, and -1 means no digit is waiting.
    int high = -1;
    for (char c : hex) {
        // Whitespace is skipped wherever it falls, even between the two digits of one byte, so "a
        // b" gives 0xAB.
        if (c == ' ' || c == '\n' || c == '\t') continue;
        const int d = digit(c);
        if (high < 0) {
            high = d;
        } else {
            out.push_back(static_cast<std::uint8_t>(high * 16 + d));
            high = -1;
        }
    }
    // A digit left waiting at the end means half a byte; an empty or all-whitespace input gives no
    // bytes and no error.
    if (high >= 0) throw ContentError("hexadecimal bytes with an odd number of digits");
    return out;
}

} // namespace bramble::tool
