/*
 * Lays out test main data files with three string and block forms: a length in 7-bit groups
 * followed by the bytes, a one-byte length followed by the bytes, and an i32 byte count followed
 * by a payload. MainData::build writes a header block and then each table in a fixed order that
 * readers must follow. Flag bytes, switches and the packed setting decide which parts appear.
 * textsBlock builds a table of wide texts on its own, and writeFile puts any result on disk.
 */
#pragma once
// Builds small main data files, localization files and archives for tests, byte by byte and
// independently of the engine's readers.

#include "support/bytes.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace bramble::test {

// Writes seven bits per byte, low group first, and sets the high bit when more groups follow. For
// 300, it writes 0x2C|0x80 = 0xAC, then 0x02. The do-while gives an empty string one 0 byte.
inline Bytes& lengthString(Bytes& b, const std::string& s) {
    std::size_t n = s.size();
    do {
        std::uint8_t c = n & 0x7F;
        n >>= 7;
        b.u8(n ? (c | 0x80) : c);
    } while (n);
    return b.text(s);
}

// The length takes a single byte.
inline Bytes& shortString(Bytes& b, const std::string& s) {
    return b.u8(static_cast<std::uint8_t>(s.size())).text(s);
}

// The count covers the payload only, not its own 4 bytes.
inline Bytes& block(Bytes& b, const Bytes& payload) {
    b.i32(static_cast<std::int32_t>(payload.data.size()));
    b.data.insert(b.data.end(), payload.data.begin(), payload.data.end());
    return b;
}

// The same on a temporary, for building payloads in one expression.
inline Bytes lengthString(Bytes&& b, const std::string& s) {
    // Inside, the named parameter is an lvalue, so this calls the Bytes& overload. The result is
    // then moved out, so one expression can chain calls on a temporary.
    return std::move(lengthString(b, s));
}
inline Bytes shortString(Bytes&& b, const std::string& s) {
    return std::move(shortString(b, s));
}

// Creates the parent folders first, so a path into a new folder works.
inline void writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

struct NamedBlock {
    std::string name;
    Bytes payload;
};

// The tables of a main data file. Records are given as their payload bytes; a record that is
// absent (present flag 0) is an empty optional payload.
struct MainData {
    std::string firstFolder = "Studio";
    std::string secondFolder = "Game";
    std::string saveFile = "Save.dat";
    struct Res {
        std::string name;
        std::int32_t maxW, maxH, minW, minH;
    };
    std::vector<Res> resolutions{{"Default", 1024, 768, 800, 600}};
    std::vector<std::string> groups;
    std::vector<std::pair<bool, Bytes>> images, sounds, fonts, cursors, tiles, objects, collisions, particles;
    std::vector<Bytes> waves;
    Bytes inputEvents = Bytes().i32(0);
    Bytes gameScript;
    std::vector<NamedBlock> scripts;
    std::int32_t localizedTexts = 0;
    std::vector<std::pair<std::int32_t, std::string>> localizedImages;
    std::uint8_t switchA = 0, switchB = 0;
    std::vector<std::int32_t> achievementThresholds;
    std::int32_t leaderboards = 0;
    std::vector<NamedBlock> levels, guis; // packed layout only

    std::vector<std::uint8_t> build(bool packed) const {
        Bytes header;
        shortString(header, firstFolder);
        shortString(header, secondFolder);
        shortString(header, saveFile);
        Bytes b;
        block(b, header);
        b.i32(static_cast<std::int32_t>(resolutions.size()));
        for (const Res& r : resolutions) {
            lengthString(b, r.name);
            b.i32(r.maxW).i32(r.maxH).i32(r.minW).i32(r.minH).i32(0x3F800000);
        }
        b.i32(static_cast<std::int32_t>(groups.size()));
        for (const auto& g : groups) lengthString(b, g);
        // Each entry gets a flag byte, and its block follows only when present, so an absent entry
        // takes one byte.
        auto flagged = [&](const std::vector<std::pair<bool, Bytes>>& table) {
            b.i32(static_cast<std::int32_t>(table.size()));
            for (const auto& [present, payload] : table) {
                b.u8(present ? 1 : 0);
                if (present) block(b, payload);
            }
        };
        flagged(images);
        // Waves have no present flag: just the count and one block each.
        b.i32(static_cast<std::int32_t>(waves.size()));
        for (const Bytes& w : waves) block(b, w);
        flagged(sounds);
        flagged(fonts);
        flagged(cursors);
        flagged(tiles);
        flagged(objects);
        flagged(collisions);
        flagged(particles);
        block(b, inputEvents);
        block(b, gameScript);
        auto named = [&](const std::vector<NamedBlock>& table) {
            b.i32(static_cast<std::int32_t>(table.size()));
            for (const NamedBlock& n : table) {
                lengthString(b, n.name);
                block(b, n.payload);
            }
        };
        named(scripts);
        b.i32(localizedTexts);
        b.i32(static_cast<std::int32_t>(localizedImages.size()));
        for (const auto& [index, file] : localizedImages) {
            b.i32(index);
            lengthString(b, file);
        }
        b.u8(switchA).u8(switchB).u8(0);
        b.i32(static_cast<std::int32_t>(achievementThresholds.size()));
        // Each threshold is followed by a zero i32 and the four names "a0" to "a3".
        for (std::int32_t t : achievementThresholds) {
            b.i32(t).i32(0);
            for (int i = 0; i < 4; ++i) lengthString(b, "a" + std::to_string(i));
        }
        b.i32(leaderboards);
        for (int i = 0; i < leaderboards * 4; ++i) lengthString(b, "board");
        // These five strings appear only when switchB is nonzero, so the switch byte written above
        // must agree with them.
        if (switchB)
            for (int i = 0; i < 5; ++i) lengthString(b, "setting");
        b.i32(0); // reserved records
        // Levels and guis are written only in the packed layout, and are left out otherwise even
        // when filled.
        if (packed) {
            named(levels);
            named(guis);
        }
        return b.data;
    }
};

// A texts block: count, then per entry a present flag and a wide string.
inline Bytes textsBlock(const std::vector<std::pair<bool, std::u16string>>& texts) {
    // The length counts UTF-16 units, not bytes. u"hi" becomes 01, then 02 00 00 00, then 68 00 69
    // 00.
    Bytes b;
    b.i32(static_cast<std::int32_t>(texts.size()));
    for (const auto& [present, text] : texts) {
        b.u8(present ? 1 : 0);
        if (present) b.i32(static_cast<std::int32_t>(text.size())).wide(text);
    }
    return b;
}

} // namespace bramble::test
