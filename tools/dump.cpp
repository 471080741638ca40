// Dumping a game's content files back into a project.
#include "content/text.h"
#include "project.h"
#include "system/files.h"

#include <algorithm>

namespace fs = std::filesystem;

namespace bramble::tool {

namespace {

// Payloads up to this size stay in project.json as hex; larger ones become files.
constexpr std::size_t kInlineBytes = 64;

// A file name made of the last component of a content name.
std::string baseName(const std::string& contentName) {
    // find_last_of gives npos when there is no slash or backslash, and npos + 1 wraps to 0, so the
    // whole name is kept. For example "Gfx\\Hero Big.png" becomes "Hero Big.png" here.
    std::string name = contentName.substr(contentName.find_last_of("/\\") + 1);
    // Drops the last extension unless the dot is the first character, so "Hero Big.png" becomes
    // "Hero Big" and ".cfg" stays whole.
    if (const auto dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.resize(dot);
    // Every character other than an ASCII letter, digit, '-' or '_' becomes '_', so "Hero Big"
    // ends as "Hero_Big". The cast to unsigned char keeps isalnum defined for bytes above 127.
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') c = '_';
    return name;
}

// Everything from the last dot with the dot included, so "Sfx\\hit.wav" gives ".wav"; a name
// without a dot gives an empty string.
std::string extensionOf(const std::string& path) {
    const auto dot = path.rfind('.');
    return dot == std::string::npos ? std::string() : path.substr(dot);
}

// Used once per game folder: run fills project_.json and project_.files step by step and appends a
// note for each place where the dump loses or alters something.
class Dumper {
public:
    // notes_ is held by reference, so the caller's vector must outlive the Dumper.
    Dumper(const fs::path& game, std::vector<std::string>& notes) : game_(game), notes_(notes) {}

    // The order of steps matters. mainData must come first because the later steps attach pictures
    // and sounds to the image and wave records it creates, and they read context_.resolutionCount,
    // which it sets. verify runs last because it packs the finished project.
    Project run() {
        // When both data files exist, the packed one decides the layout.
        layout_ = exists(paths::kPackedData) ? Layout::Packed : Layout::Development;
        const bool packed = layout_ == Layout::Packed;
        const char* mainName = packed ? paths::kPackedData : paths::kDevData;
        // Only reached for the development layout, because the packed case was established by the
        // same test.
        if (!exists(mainName))
            throw ContentError(game_.string() + ": no Content/Data.gdx nor Content/Data/Data.gd here");
        Json& j = project_.json;
        j["format"] = 1;
        j["layout"] = packed ? "packed" : "development";
        mainData(mainName);
        if (packed) {
            if (exists(paths::kGraphics)) graphics();
            if (exists(paths::kSound)) sound();
            if (exists(paths::kPackedLocalization)) packedLocalization();
            if (exists(paths::kSeparateLocalization)) separateLocalization();
        } else {
            loosePictures();
            looseWaves();
            folder(paths::kDevLevels, "levels", &records::level);
            folder(paths::kDevGui, "guis", &records::gui);
            if (exists(paths::kDevLocalization)) devLocalization();
        }
        // Videos are read in both layouts.
        videos();
        verify();
        // Moves the project out; the Dumper is not meant to be run again.
        return std::move(project_);
    }

private:
    // --- Films: the Ogg files of the video folder, in name order ------------------------------
    void videos() {
        // Only regular files directly in the folder with the exact extension ".ogv" are taken;
        // subfolders are not walked.
        const fs::path folder = onDisk("Content/Video");
        if (!fs::is_directory(folder)) return;
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.is_regular_file() && entry.path().extension() == ".ogv")
                names.push_back(entry.path().stem().string());
        // Sorting the stems makes the order of "videos" stable whatever order the directory
        // listing gives.
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            const std::string file = "video/" + name + ".ogv";
            project_.files[file] = load("Content/Video/" + name + ".ogv");
            project_.json["videos"].push_back(Json{{"name", name}, {"file", file}});
        }
    }

    // --- Files ----------------------------------------------------------------------------------

    std::string onDisk(const std::string& relative) const {
        // Every path is taken relative to the game folder and passed through sys::resolvePath
        // before the disk is touched.
        return sys::resolvePath((game_ / relative).string());
    }
    bool exists(const std::string& relative) const { return fs::is_regular_file(onDisk(relative)); }
    // Caches by relative name and returns a copy. An empty file leaves the cache entry empty, so
    // it is read again on each call.
    Bytes load(const std::string& relative) {
        auto& cached = loaded_[relative];
        if (cached.empty()) cached = readFileBytes(onDisk(relative));
        return cached;
    }

    // For example, a 64-byte payload stays inline as 128 hex characters, while a 65-byte one is
    // moved into project_.files under `file`.
    Json rawJson(Bytes bytes, const std::string& file) {
        if (bytes.size() <= kInlineBytes) return Json{{"hex", toHex(bytes)}};
        project_.files[file] = std::move(bytes);
        return Json{{"raw", file}};
    }

    // A record decoded by its description, or its bytes as they are when the description does not
    // reproduce them (a type not described yet, bytes the engine ignores).
    Json structured(const RecordType& type, ByteReader payload, const std::string& what) {
        // Kept only for the note, so the offset names where the record starts.
        const std::size_t start = payload.position();
        // Reads from a copy so that payload still starts at the record when it is decoded; `bytes`
        // is everything left in the payload.
        ByteReader copy = payload;
        const Bytes bytes = copy.raw(copy.left());
        try {
            // A decoded value is accepted only when encoding it again gives exactly the original
            // bytes, so a pack reproduces the record.
            Json value = decodeRecordBytes(type, payload, context_);
            if (encodeRecordBytes(type, value, context_) == bytes) return value;
            notes_.push_back(what + " (offset " + std::to_string(start) +
                             ") does not re-encode; kept as bytes");
        } catch (const ContentError& e) {
            notes_.push_back(what + " kept as bytes: " + e.what());
        }
        // Both failure paths keep the untouched bytes under "raw/<what>.bin", for example
        // "raw/waves_3.bin".
        return rawJson(bytes, "raw/" + what + ".bin");
    }

    // --- Main data file ---------------------------------------------------------------------------

    void mainData(const std::string& name) {
        const Bytes bytes = load(name);
        ByteReader r(bytes, name);
        Json& j = project_.json;
        {
            const ByteReader::Scope s(r, "the header");
            // The header is its own block, so trailing bytes the record type does not read stay
            // inside it and are kept below as "extra".
            ByteReader header = r.block();
            j["header"] = decodeRecord(records::header, header, context_);
            if (!header.atEnd()) j["header"]["extra"] = toHex(header.raw(header.left()));
        }
        j["resolutions"] = Json::array();
        {
            const ByteReader::Scope s(r, "the resolutions");
            const std::int32_t n = r.count(21);
            for (std::int32_t i = 0; i < n; ++i)
                j["resolutions"].push_back(decodeRecord(records::resolution, r, context_));
            // imageDirectory reads this many blocks for each image entry, one per resolution.
            context_.resolutionCount = n;
        }
        j["groups"] = Json::array();
        {
            const ByteReader::Scope s(r, "the group names");
            const std::int32_t n = r.count(1);
            // Group names are converted from the content text encoding to UTF-8, like the other
            // names in the project.
            for (std::int32_t i = 0; i < n; ++i) j["groups"].push_back(contentToUtf8(r.text()));
        }
        // Each table is read from the same reader in the file's own order, so moving or skipping
        // any of these calls misaligns every table after it.
        flagged(r, "images", &records::image);
        {
            const ByteReader::Scope s(r, "the waves");
            const std::int32_t n = r.count(4);
            j["waves"] = Json::array();
            for (std::int32_t i = 0; i < n; ++i)
                j["waves"].push_back(structured(records::wave, r.block(), "waves_" + std::to_string(i)));
        }
        flagged(r, "sounds", &records::sound);
        flagged(r, "fonts", &records::font);
        flagged(r, "cursors", &records::cursor);
        // payloadTableType may give null for a table, in which case flagged keeps every entry as
        // raw bytes.
        for (const char* table : kRawTables) flagged(r, table, payloadTableType(table));
        {
            const ByteReader::Scope s(r, "the input events");
            j["inputEvents"] = structured(records::inputEvents, r.block(), "inputEvents");
        }
        {
            const ByteReader::Scope s(r, "the game script");
            j["gameScript"] = structured(records::script, r.block(), "gameScript");
        }
        named(r, "scripts", &records::script);
        std::int32_t textCount = 0;
        {
            const ByteReader::Scope s(r, "the localized text count");
            textCount = r.i32();
            // fail reports this count with the reader's scope; a count of zero is accepted.
            if (textCount < 0) r.fail("a negative count");
        }
        j["localization"] = Json{{"textCount", textCount}};
        {
            const ByteReader::Scope s(r, "the localized image names");
            const std::int32_t n = r.count(5);
            j["localizedImageNames"] = Json::array();
            for (std::int32_t i = 0; i < n; ++i)
                j["localizedImageNames"].push_back(decodeRecord(records::localizedImageName, r, context_));
        }
        achievements(r);
        // Levels and GUIs are stored in the main file only in the packed layout; the development
        // layout reads them from folders in run.
        if (layout_ == Layout::Packed) {
            named(r, "levels", &records::level);
            named(r, "guis", &records::gui);
        }
        // Trailing bytes are not kept, so verify will later report that packing changes this file.
        if (!r.atEnd())
            notes_.push_back(name + ": " + std::to_string(r.left()) +
                             " bytes after the last table are dropped");
    }

    void achievements(ByteReader& r) {
        const ByteReader::Scope s(r, "the achievements");
        Json a = Json::object();
        a["switchA"] = r.u8();
        // switchB is kept in a variable because it decides, further on, whether five texts of
        // switchBSettings follow.
        const std::uint8_t switchB = r.u8();
        a["switchB"] = switchB;
        a["reserved"] = r.u8();
        a["list"] = Json::array();
        const std::int32_t n = r.count(12);
        for (std::int32_t i = 0; i < n; ++i)
            a["list"].push_back(decodeRecord(records::achievement, r, context_));
        Json boards = Json::array();
        const std::int32_t boardCount = r.count(4);
        for (std::int32_t i = 0; i < boardCount; ++i)
            boards.push_back(decodeRecord(records::leaderboard, r, context_));
        // Reads `count` texts in a row from the same reader; it is used both for the settings and
        // for each reserved record.
        auto texts = [&](int count) {
            Json list = Json::array();
            for (int i = 0; i < count; ++i) list.push_back(contentToUtf8(r.text()));
            return list;
        };
        if (switchB != 0) a["switchBSettings"] = texts(5);
        a["reservedRecords"] = Json::array();
        const std::int32_t reserved = r.count(5);
        // Each reserved record is five texts, stored as an array of five strings.
        for (std::int32_t i = 0; i < reserved; ++i) a["reservedRecords"].push_back(texts(5));
        project_.json["achievements"] = std::move(a);
        project_.json["leaderboards"] = std::move(boards);
    }

    // Layout of the table: a count, then for each entry a presence byte, and a block only when
    // that byte is not zero.
    void flagged(ByteReader& r, const char* table, const RecordType* type) {
        const ByteReader::Scope s(r, std::string("the ") + table);
        const std::int32_t n = r.count(1);
        Json list = Json::array();
        for (std::int32_t i = 0; i < n; ++i) {
            const ByteReader::Scope entry(r, "entry " + std::to_string(i));
            if (r.u8() == 0) {
                // A null keeps the positions in step, so entry i in the JSON is still index i in
                // the file.
                list.push_back(nullptr);
                continue;
            }
            const std::string what = std::string(table) + "_" + std::to_string(i);
            ByteReader payload = r.block();
            // Entries are named "<table>_<i>", for example "images_3", in notes and raw file
            // names.
            list.push_back(type ? structured(*type, payload, what)
                                : rawJson(payload.raw(payload.left()), "raw/" + what + ".bin"));
        }
        project_.json[table] = std::move(list);
    }

    // Layout of the table: a count, then for each entry a name text followed by a block.
    void named(ByteReader& r, const char* table, const RecordType* type) {
        const ByteReader::Scope s(r, std::string("the ") + table);
        const std::int32_t n = r.count(5);
        Json list = Json::array();
        for (std::int32_t i = 0; i < n; ++i) {
            const ByteReader::Scope entry(r, "entry " + std::to_string(i));
            Json item = {{"name", contentToUtf8(r.text())}};
            const std::string what =
                std::string(table) + "_" + std::to_string(i) + "_" + baseName(item["name"]);
            ByteReader payload = r.block();
            // Without a record type, the bytes go to a file such as "scripts/2_Intro.bin",
            // whatever their size.
            Json body =
                type ? structured(*type, payload, what)
                     : rawJson(payload.raw(payload.left()), std::string(table) + "/" + std::to_string(i) +
                                                                "_" + baseName(item["name"]) + ".bin");
            // update merges the body's keys into the item beside "name".
            item.update(body);
            list.push_back(std::move(item));
        }
        project_.json[table] = std::move(list);
    }

    // --- Pictures and sounds ----------------------------------------------------------------------

    Json picture(ByteReader block, const std::string& file) {
        // A copy of the whole block is kept so that the fallback can store every byte, including
        // those already read.
        const ByteReader whole = block;
        try {
            Json p = Json::object();
            // Format 1 holds a single PNG block; format 0 holds a JPEG block and then a JPEG alpha
            // block; any other value throws and is caught below.
            const std::int32_t format = block.i32();
            if (format == 1) {
                project_.files[file + ".png"] = block.blockBytes();
                p["png"] = file + ".png";
            } else if (format == 0) {
                project_.files[file + ".jpg"] = block.blockBytes();
                project_.files[file + "_alpha.jpg"] = block.blockBytes();
                p["jpeg"] = file + ".jpg";
                p["alpha"] = file + "_alpha.jpg";
            } else {
                block.fail("image format " + std::to_string(format));
            }
            // The bytes after the image data are the frame table, whose fields are merged into the
            // picture object.
            p.update(decodeRecordBytes(records::frameTable, block, context_));
            return p;
        } catch (const ContentError& e) {
            notes_.push_back(std::string("picture kept as bytes: ") + e.what());
            ByteReader copy = whole;
            return rawJson(copy.raw(copy.left()), file + ".bin");
        }
    }

    // Walks an archive directory, handing each entry's blocks to `entry`; returns the reader after
    // the directory's end tag.
    void directory(ByteReader& r, int blocksPerEntry,
                   const std::function<void(std::int32_t, std::vector<ByteReader>&)>& entry) {
        // A directory is a run of entries, each made of tag 1, an i32 index and blocksPerEntry
        // blocks. Tag 0 ends it. Entries with an index not above the previous one are noted but
        // still handed on.
        std::int32_t previous = -1;
        while (true) {
            // Running out of data before any end tag also ends the walk, with a note.
            if (r.atEnd()) {
                notes_.push_back(r.file() + ": the directory has no end tag; packing adds one");
                return;
            }
            const std::uint8_t tag = r.u8();
            if (tag != 1) {
                // Any tag other than 1 ends the directory; only tags other than 0 are noted.
                if (tag != 0)
                    notes_.push_back(r.file() + ": a directory ends with tag " + std::to_string(tag) +
                                     "; packing writes 0");
                return;
            }
            const std::int32_t index = r.i32();
            const ByteReader::Scope s(r, "the entry of " + std::to_string(index));
            std::vector<ByteReader> blocks;
            for (int b = 0; b < blocksPerEntry; ++b) blocks.push_back(r.block());
            if (index <= previous)
                notes_.push_back(r.file() + ": entries out of order; packing sorts them by index");
            previous = index;
            entry(index, blocks);
        }
    }

    // The image entry that holds pictures of `index`; pictures of an index without an image record
    // (absent, given as bytes or beyond the table) are kept in "strayPictures" so that they pack back.
    Json* imageAt(std::int32_t index, const std::string& file) {
        // An image record can take pictures only when it is in range, not null and decoded,
        // meaning it is neither a "hex" nor a "raw" payload.
        Json& images = project_.json["images"];
        if (index >= 0 && static_cast<std::size_t>(index) < images.size() && !images[index].is_null() &&
            !images[index].contains("hex") && !images[index].contains("raw"))
            return &images[index];
        Json& stray = project_.json["strayPictures"];
        // A later directory for the same stray index reuses that entry, so the common and
        // per-language pictures of one index end up together.
        for (Json& entry : stray)
            if (entry["image"] == index) return &entry;
        notes_.push_back(file + ": pictures of image " + std::to_string(index) +
                         " have no image record; kept in strayPictures");
        // A new stray entry is created, so this function never returns null.
        stray.push_back(Json{{"image", index}});
        return &stray.back();
    }

    void imageDirectory(ByteReader& r, const std::string& folder, const std::function<Json&(Json&)>& slot) {
        directory(r, context_.resolutionCount, [&](std::int32_t index, std::vector<ByteReader>& blocks) {
            Json* image = imageAt(index, r.file());
            if (!image) return;
            const std::string base = folder + std::to_string(index) + "_" + baseName(at(*image, "name"));
            // Each block is compared with the first through copies, which keeps the original
            // readers at their start for picture().
            bool same = true;
            for (ByteReader& b : blocks) {
                ByteReader x = b, y = blocks[0];
                same = same && x.raw(x.left()) == y.raw(y.left());
            }
            Json pictures = Json::array();
            // When all blocks match, only one picture is stored under the base name. Otherwise
            // there is one per block; for example, three distinct blocks give base_r0, base_r1 and
            // base_r2.
            for (std::size_t k = 0; k < (same ? 1 : blocks.size()); ++k)
                pictures.push_back(picture(blocks[k], same ? base : base + "_r" + std::to_string(k)));
            // slot picks the key inside the image object: "pictures" for the graphics file, and
            // localizedPictures[group] for localization.
            slot(*image) = std::move(pictures);
        });
    }

    // Returns an empty string when the key is missing or its value is not a string.
    static std::string at(const Json& object, const char* key) {
        return object.contains(key) && object[key].is_string() ? object[key].get<std::string>()
                                                               : std::string();
    }

    void graphics() {
        const Bytes bytes = load(paths::kGraphics);
        ByteReader r(bytes, paths::kGraphics);
        imageDirectory(r, "pictures/", [](Json& image) -> Json& { return image["pictures"]; });
        if (!r.atEnd())
            notes_.push_back(std::string(paths::kGraphics) + ": bytes after the directory are dropped");
    }

    void sound() {
        const Bytes bytes = load(paths::kSound);
        ByteReader r(bytes, paths::kSound);
        // A sound entry has exactly one block and is kept only if a wave record with a "name"
        // exists at its index; otherwise it is dropped with a note.
        Json& waves = project_.json["waves"];
        directory(r, 1, [&](std::int32_t index, std::vector<ByteReader>& blocks) {
            if (index < 0 || static_cast<std::size_t>(index) >= waves.size() ||
                !waves[index].contains("name")) {
                notes_.push_back(r.file() + ": sound of wave " + std::to_string(index) +
                                 " has no wave record; dropped");
                return;
            }
            const std::string base =
                "sounds/" + std::to_string(index) + "_" + baseName(at(waves[index], "name"));
            ByteReader block = blocks[0];
            const ByteReader whole = block;
            // A block is i32 format, then i32 length, then the audio data. It is split into an
            // audio file only when format is 0 or 1 and length equals the bytes left exactly;
            // otherwise the whole block is kept as bytes.
            const std::int32_t format = block.i32();
            const std::int32_t length = block.i32();
            if ((format == 0 || format == 1) && length >= 0 &&
                static_cast<std::size_t>(length) == block.left()) {
                // Format 1 is stored as ".wav" and format 0 as ".aac", and the "data" format field
                // matches.
                const std::string file = base + (format == 1 ? ".wav" : ".aac");
                project_.files[file] = block.raw(block.left());
                waves[index]["data"] = Json{{"format", format == 1 ? "wav" : "aac"}, {"file", file}};
            } else {
                ByteReader copy = whole;
                waves[index]["data"] = rawJson(copy.raw(copy.left()), base + ".bin");
            }
        });
        if (!r.atEnd())
            notes_.push_back(std::string(paths::kSound) + ": bytes after the directory are dropped");
    }

    // --- Localization -----------------------------------------------------------------------------

    Json textsBlock(ByteReader& r) {
        // Layout of the block: a count, then for each text a presence byte and, when that byte is
        // not zero, a wide string converted to UTF-8. Absent texts become null so the indices
        // hold.
        const ByteReader::Scope s(r, "a texts block");
        const std::int32_t n = r.count(1);
        Json texts = Json::array();
        for (std::int32_t i = 0; i < n; ++i) {
            const std::uint8_t present = r.u8();
            if (present == 0) {
                texts.push_back(nullptr);
            } else {
                texts.push_back(utf16ToUtf8(r.wide()));
            }
        }
        return texts;
    }

    // operator[] creates "localization" if it is missing; in practice mainData has already set
    // textCount there.
    Json& localization() { return project_.json["localization"]; }

    void devLocalization() {
        const Bytes bytes = load(paths::kDevLocalization);
        ByteReader r(bytes, paths::kDevLocalization);
        // The development layout has a single text list, stored under the language "default".
        localization()["form"] = "single";
        localization()["languages"] = Json::array({"default"});
        localization()["texts"] = Json{{"default", textsBlock(r)}};
    }

    void packedLocalization() {
        const Bytes bytes = load(paths::kPackedLocalization);
        ByteReader r(bytes, paths::kPackedLocalization);
        // Each call builds a slot for imageDirectory. The group is captured by value, so the slot
        // does not depend on the caller's string still existing.
        auto localized = [](const std::string& group) {
            return [group](Json& image) -> Json& { return image["localizedPictures"][group]; };
        };
        const std::uint8_t form = r.u8();
        Json& l = localization();
        l["texts"] = Json::object();
        // Form 1 holds one section per language; every other value is read as the single form, and
        // values other than 0 are noted because they pack back as 0.
        if (form != 1) {
            if (form != 0)
                notes_.push_back(r.file() + ": form byte " + std::to_string(form) + " is written as 0");
            l["form"] = "single";
            l["languages"] = Json::array({"default"});
            l["texts"]["default"] = textsBlock(r);
            imageDirectory(r, "pictures/common/", localized("common"));
        } else {
            l["form"] = "languages";
            const ByteReader::Scope s(r, "the language list");
            const std::int32_t n = r.count(4);
            std::vector<std::string> names;
            // The language list comes first. Then each text section repeats its language id before
            // its block, and that id, not the list position, names the texts.
            for (std::int32_t i = 0; i < n; ++i) names.push_back(languageName(r.i32()));
            l["languages"] = names;
            for (std::int32_t i = 0; i < n; ++i) {
                const std::string name = languageName(r.i32());
                ByteReader section = r.block();
                l["texts"][name] = textsBlock(section);
                if (!section.atEnd())
                    notes_.push_back(r.file() + ": bytes after the texts of " + name + " are dropped");
            }
            // The common pictures follow the texts directly; after them come one block per
            // language, each holding its own picture directory.
            imageDirectory(r, "pictures/common/", localized("common"));
            for (std::int32_t i = 0; i < n; ++i) {
                const std::string name = languageName(r.i32());
                ByteReader section = r.block();
                imageDirectory(section, "pictures/" + name + "/", localized(name));
            }
        }
        if (!r.atEnd()) notes_.push_back(r.file() + ": bytes after the last directory are dropped");
    }

    void separateLocalization() {
        const Bytes bytes = load(paths::kSeparateLocalization);
        std::u16string all;
        // Bytes are read as little-endian 16-bit units; a trailing odd byte is ignored.
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
            all.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
        Json lines = Json::array();
        // The first code unit is skipped whenever the text is not empty.
        std::size_t pos = all.empty() ? 0 : 1;
        while (pos < all.size()) {
            // Lines are split at CRLF, and the last line runs to the end when it has no CRLF.
            const std::size_t end = all.find(u"\r\n", pos);
            const std::u16string line =
                all.substr(pos, end == std::u16string::npos ? std::u16string::npos : end - pos);
            // The line is split at its first two '|' into three strings, and any further '|' stay
            // in the third; for example "a|b|c|d" gives ["a", "b", "c|d"].
            const std::size_t a = line.find(u'|');
            const std::size_t b = a == std::u16string::npos ? a : line.find(u'|', a + 1);
            if (b == std::u16string::npos) {
                notes_.push_back(std::string(paths::kSeparateLocalization) +
                                 ": a line without two '|' is dropped");
            } else {
                lines.push_back(
                    Json::array({utf16ToUtf8(line.substr(0, a)), utf16ToUtf8(line.substr(a + 1, b - a - 1)),
                                 utf16ToUtf8(line.substr(b + 1))}));
            }
            if (end == std::u16string::npos) break;
            pos = end + 2;
        }
        localization()["separate"] = std::move(lines);
    }

    // --- Development layout -----------------------------------------------------------------------

    std::string contentName(const Json& record, const std::string& what) {
        try {
            // On a rejected name, the error becomes a note and the empty result makes the caller
            // skip the record.
            return checkedRelativePath(at(record, "name"), what);
        } catch (const ContentError& e) {
            notes_.push_back(e.what());
            return {};
        }
    }

    // Each named image whose file exists gets a single picture: the file is copied as PNG and,
    // when a side file is present, the side file supplies the frame table.
    void loosePictures() {
        Json& images = project_.json["images"];
        for (std::size_t i = 0; i < images.size(); ++i) {
            if (images[i].is_null() || !images[i].contains("name")) continue;
            const std::string name = contentName(images[i], "images[" + std::to_string(i) + "].name");
            if (name.empty() || !exists(name)) continue;
            const std::string file = "pictures/" + std::to_string(i) + "_" + baseName(name);
            Json p = {{"png", file + ".png"}};
            project_.files[file + ".png"] = load(name);
            if (exists(sideFileName(name))) {
                const Bytes side = load(sideFileName(name));
                ByteReader r(side, sideFileName(name));
                // At most three leading bytes are taken, so a short side file does not throw here.
                // They are kept as "sideHeader" unless they are exactly three zero bytes, which
                // means a side file shorter than three bytes keeps its header too.
                const Bytes head = r.raw(std::min<std::size_t>(3, r.left()));
                if (head != Bytes(3, 0)) p["sideHeader"] = toHex(head);
                p.update(decodeRecordBytes(records::frameTable, r, context_));
            }
            images[i]["pictures"] = Json::array({p});
        }
    }

    // Each file keeps its own extension. Only ".wav" and ".WAV" are marked as wav; any other
    // extension, including mixed case such as ".Wav", is marked as aac.
    void looseWaves() {
        Json& waves = project_.json["waves"];
        for (std::size_t i = 0; i < waves.size(); ++i) {
            if (!waves[i].contains("name")) continue;
            const std::string name = contentName(waves[i], "waves[" + std::to_string(i) + "].name");
            if (name.empty() || !exists(name)) continue;
            const std::string ext = extensionOf(name);
            const std::string file = "sounds/" + std::to_string(i) + "_" + baseName(name) + ext;
            project_.files[file] = load(name);
            waves[i]["data"] =
                Json{{"format", ext == ".wav" || ext == ".WAV" ? "wav" : "aac"}, {"file", file}};
        }
    }

    // Regular files are found by a recursive walk and stored as sorted relative paths with '/'
    // separators. Content names use backslashes instead, so "town/a.lvl" becomes the name
    // "town\\a.lvl".
    void folder(const char* relative, const char* table, const RecordType* type) {
        Json list = Json::array();
        const fs::path root = onDisk(relative);
        std::vector<std::string> names;
        if (fs::is_directory(root))
            for (const auto& e : fs::recursive_directory_iterator(root))
                if (e.is_regular_file()) names.push_back(fs::relative(e.path(), root).generic_string());
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            std::string contentName = name;
            std::replace(contentName.begin(), contentName.end(), '/', '\\');
            Json item = {{"name", contentName}};
            // The reference is bound to the copy that load returns, which lives as long as `bytes`
            // does.
            const Bytes& bytes = load(relative + name);
            item.update(
                type ? structured(*type, ByteReader(bytes, relative + name), std::string(table) + "_" + name)
                     : rawJson(bytes, std::string(table) + "/" + name));
            list.push_back(std::move(item));
        }
        project_.json[table] = std::move(list);
    }

    // --- Checking ---------------------------------------------------------------------------------

    // Packs the project again and names every file that would not come back byte for byte.
    void verify() {
        FileSet again;
        try {
            // Packs from the dumped files held in memory, so the check needs nothing beyond the
            // project itself.
            again = pack(project_.json, memoryReader(project_.files), layout_);
        } catch (const ContentError& e) {
            notes_.push_back(std::string("the dump does not pack again: ") + e.what());
            return;
        }
        // Only files that the pack writes are compared; files on disk that the pack does not
        // produce are not reported.
        for (const auto& [name, bytes] : again) {
            if (!exists(name)) {
                notes_.push_back("packing adds " + name);
                continue;
            }
            const Bytes original = load(name);
            if (original == bytes) continue;
            // The offset is the first byte that differs, or the shorter length when one file is a
            // prefix of the other.
            const auto diff = std::mismatch(original.begin(), original.end(), bytes.begin(), bytes.end());
            notes_.push_back("packing changes " + name + " from offset " +
                             std::to_string(diff.first - original.begin()));
        }
    }

    fs::path game_;
    std::vector<std::string>& notes_;
    Project project_;
    Layout layout_ = Layout::Development;
    // Shared by every decode and encode call; it carries resolutionCount from the resolutions
    // table to the picture directories.
    CodecContext context_;
    // Keyed by the relative name, so verify compares against the same bytes the dump read.
    std::map<std::string, Bytes> loaded_;
};

} // namespace

Project dump(const fs::path& gameDir, std::vector<std::string>& notes) {
    // A fresh Dumper for each call, so no cache or context carries over between games.
    return Dumper(gameDir, notes).run();
}

} // namespace bramble::tool
