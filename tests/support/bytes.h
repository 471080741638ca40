/*
 * Appends values to `data` in little-endian order. u16 writes the low byte first, and i32 writes
 * the low half first, so -1 becomes FF FF FF FF. text adds raw bytes with no length. wide adds
 * each UTF-16 unit. Every method returns *this for chaining.
 */
#pragma once
// Builds little-endian test content byte by byte, independently of the engine's writers.

#include <cstdint>
#include <string_view>
#include <vector>

namespace bramble::test {

class Bytes {
public:
    Bytes& u8(std::uint8_t v) {
        data.push_back(v);
        return *this;
    }
    Bytes& u16(std::uint16_t v) {
        return u8(static_cast<std::uint8_t>(v)).u8(static_cast<std::uint8_t>(v >> 8));
    }
    Bytes& i32(std::int32_t v) {
        const auto u = static_cast<std::uint32_t>(v);
        return u16(static_cast<std::uint16_t>(u)).u16(static_cast<std::uint16_t>(u >> 16));
    }
    Bytes& text(std::string_view s) {
        data.insert(data.end(), s.begin(), s.end());
        return *this;
    }
    Bytes& wide(std::u16string_view s) {
        for (char16_t unit : s) u16(unit);
        return *this;
    }
    operator const std::vector<std::uint8_t>&() const { return data; }

    std::vector<std::uint8_t> data;
};

} // namespace bramble::test
