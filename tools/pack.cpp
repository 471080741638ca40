// Packing a content project into the engine's files.
#include "content/text.h"
#include "import.h"
#include "project.h"
#include "truetype.h"

#include <algorithm>
#include <tuple>

namespace bramble::tool {

namespace {

// The position in this table is the engine's language code, so "default" is code 0; languageName
// and languageCode below both search it, and a name outside it is carried as its decimal code.
constexpr const char* kLanguageNames[] = {"default", "pl", "ru", "de", "es", "fr", "it",
                                          "nl",      "pt", "sv", "ja", "cs", "ko", "zh"};

// Looks up a member without throwing: a non-object or a missing name yields one shared null value,
// so lookups can be chained, as in at(at(p, "a"), "b"), on any shape of JSON and end in null.
const Json& at(const Json& object, const char* name) {
    static const Json kNull;
    if (!object.is_object()) return kNull;
    auto it = object.find(name);
    return it == object.end() ? kNull : *it;
}

// An absent or null list reads as one shared empty array, so loops over optional tables run zero
// times; only a present value of another kind is an error.
const Json& listAt(const Json& object, const char* name) {
    static const Json kEmpty = Json::array();
    const Json& v = at(object, name);
    if (v.is_null()) return kEmpty;
    if (!v.is_array()) throw ContentError(std::string("\"") + name + "\" must be a list");
    return v;
}

std::string str(const Json& v, const std::string& what) {
    if (!v.is_string()) throw ContentError(what + " must be a text");
    return v.get<std::string>();
}

// An object carrying "hex" or "raw" is passed through as prebuilt bytes instead of being encoded
// from its fields; record, flagged, imageDataBlock and waveDataBlock check this before anything
// else.
bool isRaw(const Json& v) {
    return v.is_object() && (v.contains("hex") || v.contains("raw"));
}

// Builds the file set of one layout from one expanded project; run moves the files out, so an
// instance serves a single run.
class Packer {
public:
    Packer(const Json& project, const ProjectReader& read, Layout layout, const Progress& progress)
        : p_(project), read_(read), layout_(layout), progress_(progress) {
        // resolutionCount goes into the codec context, and pictureBlocks also uses it to fix how
        // many picture blocks each directory entry carries.
        context_.resolutionCount = static_cast<int>(listAt(p_, "resolutions").size());
        // total_ counts the entries that call tick: scripts are ticked in main data, images and
        // waves in the archives or loose files, and levels and guis in main data (packed) or loose
        // files (development), so a run that succeeds reports done equal to total.
        for (const char* table : {"images", "waves", "scripts", "levels", "guis"})
            total_ += listAt(p_, table).size();
    }

    FileSet run() {
        const bool packed = layout_ == Layout::Packed;
        // Main data is built first in both layouts; only its file name differs.
        files_[packed ? paths::kPackedData : paths::kDevData] = mainData();
        // Archives without entries are left out: the engine then looks for loose files.
        if (packed) {
            // directory and sound end with a single zero byte, so an archive of one byte has no
            // entries and is not written.
            if (Bytes g = graphics(); g.size() > 1) files_[paths::kGraphics] = std::move(g);
            if (Bytes s = sound(); s.size() > 1) files_[paths::kSound] = std::move(s);
        } else {
            looseFiles();
        }
        // Localization is written when there is a "texts" object or a separate file in string or
        // list form; a project with neither gets no localization file.
        if (at(localizationJson(), "texts").is_object() || at(localizationJson(), "separate").is_array() ||
            at(localizationJson(), "separate").is_string())
            localization();
        // Films are copied as they are, by name into the video folder (either layout).
        for (const Json& v : listAt(p_, "videos"))
            files_["Content/Video/" + str(at(v, "name"), "video name") + ".ogv"] =
                file(at(v, "file"), "video file");
        return std::move(files_);
    }

private:
    void tick() {
        ++done_;
        if (progress_) progress_(done_, total_);
    }

    // Every path the project names passes checkedRelativePath before the reader sees it, so a name
    // like "../x" fails with the location given in `what`.
    Bytes file(const Json& v, const std::string& what) {
        return read_(checkedRelativePath(str(v, what), what));
    }

    // Payload bytes given as hex or as a file.
    Bytes raw(const Json& v, const std::string& what) {
        // When both keys are given, "hex" wins and "raw" is not read.
        if (v.contains("hex")) return fromHex(str(v["hex"], what + " hex"));
        return file(v["raw"], what + " raw");
    }

    // Encoding errors are rethrown with the location in front, as in "images[3]: ...", so the
    // message points at the entry.
    Bytes record(const RecordType& type, const Json& v, const std::string& what) {
        if (isRaw(v)) return raw(v, what);
        try {
            return encodeRecordBytes(type, v, context_);
        } catch (const ContentError& e) {
            throw ContentError(what + ": " + e.what());
        }
    }

    // A table whose entries are a present flag and a block.
    void flagged(ByteWriter& out, const char* table, const RecordType* type) {
        // Writes the count, then per entry a flag byte: 0 for a null entry with no block, or 1
        // followed by a block. Example: [null, {...}] writes 2, byte 0, byte 1 and one block.
        const Json& list = listAt(p_, table);
        out.i32(static_cast<std::int32_t>(list.size()));
        for (std::size_t i = 0; i < list.size(); ++i) {
            const std::string what = std::string(table) + "[" + std::to_string(i) + "]";
            if (list[i].is_null()) {
                out.u8(0);
                continue;
            }
            // With no record type the table can only carry prebuilt bytes.
            if (!type && !isRaw(list[i]))
                throw ContentError(what + " is carried as \"hex\" or \"raw\" bytes");
            out.u8(1).block(type ? record(*type, list[i], what) : raw(list[i], what));
        }
    }

    // Each entry is its name in the content text encoding followed by its block; a null entry
    // fails because str needs a text name.
    void named(ByteWriter& out, const char* table, const RecordType* type) {
        const Json& list = listAt(p_, table);
        out.i32(static_cast<std::int32_t>(list.size()));
        for (std::size_t i = 0; i < list.size(); ++i) {
            const std::string what = std::string(table) + "[" + std::to_string(i) + "]";
            out.text(utf8ToContent(str(at(list[i], "name"), what + ".name")));
            out.block(type ? record(*type, list[i], what) : raw(list[i], what));
            tick();
        }
    }

    // Writes the list length, then leaves each item's encoding to `each`, which writes into the
    // same writer.
    template <class Each>
    void counted(ByteWriter& out, const char* table, Each each) {
        const Json& list = listAt(p_, table);
        out.i32(static_cast<std::int32_t>(list.size()));
        for (const Json& item : list) each(item);
    }

    Bytes mainData() {
        ByteWriter out;
        // The header is one block; optional "extra" hex is appended inside it after the encoded
        // fields, so the block length covers both.
        Bytes header = record(records::header, at(p_, "header"), "header");
        if (at(p_, "header").contains("extra")) {
            Bytes extra = fromHex(str(p_["header"]["extra"], "header.extra"));
            header.insert(header.end(), extra.begin(), extra.end());
        }
        out.block(header);
        counted(out, "resolutions",
                [&](const Json& r) { encodeRecord(records::resolution, r, out, context_); });
        counted(out, "groups", [&](const Json& g) { out.text(utf8ToContent(str(g, "a group name"))); });
        flagged(out, "images", &records::image);
        // Unlike flagged tables, waves have no present flag, so every slot must hold a wave; the
        // sound archive refers to waves by this position.
        const Json& waves = listAt(p_, "waves");
        out.i32(static_cast<std::int32_t>(waves.size()));
        for (std::size_t i = 0; i < waves.size(); ++i) {
            if (waves[i].is_null())
                throw ContentError("waves[" + std::to_string(i) + "]: every wave is present");
            out.block(record(records::wave, waves[i], "waves[" + std::to_string(i) + "]"));
        }
        flagged(out, "sounds", &records::sound);
        flagged(out, "fonts", &records::font);
        flagged(out, "cursors", &records::cursor);
        // The payload tables follow in kRawTables order, each carried as raw bytes when
        // payloadTableType gives no type.
        for (const char* table : kRawTables) flagged(out, table, payloadTableType(table));
        out.block(record(records::inputEvents, at(p_, "inputEvents"), "inputEvents"));
        out.block(record(records::script, at(p_, "gameScript"), "gameScript"));
        named(out, "scripts", &records::script);

        // Only the text count goes into main data; the texts themselves go to the localization
        // file, and textCount shows how the number is found.
        out.i32(textCount());
        counted(out, "localizedImageNames",
                [&](const Json& n) { encodeRecord(records::localizedImageName, n, out, context_); });
        // switchB is read first because it also decides, further down, whether the settings record
        // is written; the three bytes still go out as switchA, switchB, reserved, and a missing
        // value writes 0.
        const Json& a = at(p_, "achievements");
        const std::uint8_t switchB =
            static_cast<std::uint8_t>(at(a, "switchB").is_null() ? 0 : a["switchB"].get<int>());
        out.u8(static_cast<std::uint8_t>(at(a, "switchA").is_null() ? 0 : a["switchA"].get<int>()));
        out.u8(switchB);
        out.u8(static_cast<std::uint8_t>(at(a, "reserved").is_null() ? 0 : a["reserved"].get<int>()));
        const Json& achievements = listAt(a, "list");
        out.i32(static_cast<std::int32_t>(achievements.size()));
        for (const Json& item : achievements) encodeRecord(records::achievement, item, out, context_);
        counted(out, "leaderboards",
                [&](const Json& l) { encodeRecord(records::leaderboard, l, out, context_); });
        // One record of five fixed texts, used both for the switchB settings and for each reserved
        // record.
        const RecordType fiveTexts{"Settings", {{"texts", FieldKind::FixedTexts, {}, nullptr, 5}}};
        // With switchB 0 nothing at all is written here, not even an empty record.
        if (switchB != 0) encodeRecord(fiveTexts, Json{{"texts", at(a, "switchBSettings")}}, out, context_);
        const Json& reserved = listAt(a, "reservedRecords");
        out.i32(static_cast<std::int32_t>(reserved.size()));
        for (const Json& item : reserved) encodeRecord(fiveTexts, Json{{"texts", item}}, out, context_);
        // Levels and GUIs go into main data only in the packed layout; the development layout
        // writes them as loose files instead.
        if (layout_ == Layout::Packed) {
            named(out, "levels", &records::level);
            named(out, "guis", &records::gui);
        }
        return std::move(out.out);
    }

    // --- Localization ---------------------------------------------------------------------------

    const Json& localizationJson() const { return at(p_, "localization"); }

    // The "languages" list decides which languages are packed and in what order; without it the
    // keys of "texts" are used.
    std::vector<std::string> languages() const {
        std::vector<std::string> names;
        for (const Json& name : listAt(localizationJson(), "languages"))
            names.push_back(str(name, "a language"));
        if (names.empty())
            for (const auto& [name, unused] : at(localizationJson(), "texts").items()) names.push_back(name);
        return names;
    }

    // An explicit integer "textCount" wins; otherwise the longest language list counts, e.g. lists
    // of 10 and 12 texts give 12.
    std::int32_t textCount() const {
        const Json& l = localizationJson();
        if (at(l, "textCount").is_number_integer()) return l["textCount"].get<std::int32_t>();
        std::size_t longest = 0;
        for (const auto& [name, list] : at(l, "texts").items()) longest = std::max(longest, list.size());
        return static_cast<std::int32_t>(longest);
    }

    // A language with no text list writes a count of 0. Each text is a flag byte, 0 for null, or 1
    // followed by the text as UTF-16.
    Bytes textsBlock(const std::string& language) const {
        ByteWriter out;
        const Json& texts = at(at(localizationJson(), "texts"), language.c_str());
        out.i32(static_cast<std::int32_t>(texts.is_array() ? texts.size() : 0));
        if (texts.is_array())
            for (const Json& t : texts) {
                if (t.is_null()) {
                    out.u8(0);
                } else {
                    out.u8(1).wide(utf8ToUtf16(str(t, "a localized text")));
                }
            }
        return std::move(out.out);
    }

    void localization() {
        const std::vector<std::string> names = languages();
        if (layout_ == Layout::Development) {
            // The development form has one language: the first.
            files_[paths::kDevLocalization] = textsBlock(names.empty() ? "default" : names.front());
            return;
        }
        ByteWriter out;
        // Only "form": "languages" selects the multi-language form; a single language may use
        // either form.
        const bool several = at(localizationJson(), "form") == "languages";
        if (!several && names.size() > 1)
            throw ContentError("localization: several languages need \"form\": \"languages\"");
        if (several) {
            // Multi-language form: flag 1, the count, the codes in order, then each code again
            // with its texts block, the common pictures directory unframed, then each code with
            // its pictures directory as a block.
            out.u8(1).i32(static_cast<std::int32_t>(names.size()));
            for (const std::string& name : names) out.i32(languageCode(name));
            for (const std::string& name : names) out.i32(languageCode(name)).block(textsBlock(name));
            out.raw(directory("localizedPictures", "common"));
            for (const std::string& name : names)
                out.i32(languageCode(name)).block(directory("localizedPictures", name));
        } else {
            // Single-language form: flag 0, then the texts and the common pictures directory, both
            // unframed.
            out.u8(0)
                .raw(textsBlock(names.empty() ? "default" : names.front()))
                .raw(directory("localizedPictures", "common"));
        }
        files_[paths::kPackedLocalization] = std::move(out.out);
        // The separate file is written whenever the key is present, whatever its packed
        // counterpart holds.
        if (localizationJson().contains("separate")) files_[paths::kSeparateLocalization] = separate();
        // The packed file is built even without texts, because run calls this for a separate file
        // alone; without a "texts" object it is then dropped.
        if (!at(localizationJson(), "texts").is_object()) files_.erase(paths::kPackedLocalization);
    }

    // UTF-16 lines index|field|text after a byte-order mark.
    Bytes separate() const {
        const Json& s = localizationJson()["separate"];
        // The byte-order mark is the first unit and each line ends in CR LF. Example: texts ["Hi",
        // null] in the named language give only the line "0|0|Hi", because non-text entries are
        // skipped.
        std::u16string all = u"\xFEFF";
        auto line = [&](const std::string& index, const std::string& field, const std::string& text) {
            all += utf8ToUtf16(index + "|" + field + "|" + text + "\r\n");
        };
        // A string names a language whose texts become lines with index and field both set to the
        // text's position; a list gives explicit [index, field, text] triples.
        if (s.is_string()) {
            const Json& texts = at(at(localizationJson(), "texts"), s.get<std::string>().c_str());
            for (std::size_t i = 0; i < texts.size(); ++i)
                if (texts[i].is_string())
                    line(std::to_string(i), std::to_string(i), texts[i].get<std::string>());
        } else {
            for (const Json& l : s) {
                if (!l.is_array() || l.size() != 3)
                    throw ContentError("localization.separate: each line is [index, field, text]");
                // A numeric index is written as an integer, so 7 becomes "7"; a text index is used
                // as it stands.
                line(l[0].is_number() ? std::to_string(l[0].get<std::int64_t>()) : str(l[0], "index"),
                     str(l[1], "field"), str(l[2], "text"));
            }
        }
        ByteWriter out;
        for (char16_t unit : all) out.u16(unit);
        return std::move(out.out);
    }

    // --- Archives -------------------------------------------------------------------------------

    Bytes imageDataBlock(const Json& picture, const std::string& what) {
        // Prebuilt bytes replace the whole block, frame table included. PNG writes code 1 and one
        // block; JPEG writes code 0, the JPEG block and the alpha block; the frame table then
        // follows unframed.
        if (isRaw(picture)) return raw(picture, what);
        ByteWriter out;
        if (picture.contains("png")) {
            out.i32(1).block(file(picture["png"], what + ".png"));
        } else if (picture.contains("jpeg")) {
            out.i32(0)
                .block(file(picture["jpeg"], what + ".jpeg"))
                .block(file(at(picture, "alpha"), what + ".alpha"));
        } else {
            throw ContentError(what + ": a picture needs \"png\" or \"jpeg\" and \"alpha\"");
        }
        out.raw(frameTable(picture, what));
        return std::move(out.out);
    }

    Bytes frameTable(const Json& picture, const std::string& what) {
        // When "frameCount" is absent it becomes one past the highest frame index, e.g. frames
        // with indexes 0, 4 and 2 give 5; no frames give 0.
        Json table = {{"frameCount", at(picture, "frameCount")}, {"frames", at(picture, "frames")}};
        if (table["frameCount"].is_null()) {
            std::int32_t count = 0;
            for (const Json& f : listAt(picture, "frames"))
                count = std::max(count, at(f, "index").get<std::int32_t>() + 1);
            table["frameCount"] = count;
        }
        return record(records::frameTable, table, what);
    }

    // One block per resolution; a single picture serves every resolution.
    std::vector<Bytes> pictureBlocks(const Json& pictures, const std::string& what) {
        // With three resolutions, one picture is repeated in all three blocks, three pictures go
        // one per resolution, and two pictures are rejected.
        if (!pictures.is_array() ||
            (pictures.size() != 1 && pictures.size() != static_cast<std::size_t>(context_.resolutionCount)))
            throw ContentError(what + ": one picture, or one per resolution");
        std::vector<Bytes> blocks;
        for (int r = 0; r < context_.resolutionCount; ++r)
            blocks.push_back(imageDataBlock(pictures[pictures.size() == 1 ? 0 : r], what));
        return blocks;
    }

    // The directory of the images that have pictures under `key` (in `group` when given), with the
    // stray pictures of indexes that have no image record, in index order.
    Bytes directory(const char* key, const std::string& group = {}) {
        // Each entry holds the image index, the pictures found and a location for error messages.
        std::vector<std::tuple<std::int64_t, const Json*, std::string>> entries;
        auto add = [&](std::int64_t index, const Json& holder, const std::string& what) {
            const Json* pictures = &at(holder, key);
            // With a group, the pictures are that member under `key`, e.g. "common" or a language
            // name under "localizedPictures".
            if (!group.empty()) pictures = &at(*pictures, group.c_str());
            if (!pictures->is_null()) entries.emplace_back(index, pictures, what);
        };
        const Json& images = listAt(p_, "images");
        for (std::size_t i = 0; i < images.size(); ++i)
            add(static_cast<std::int64_t>(i), images[i], "images[" + std::to_string(i) + "]");
        const Json& stray = listAt(p_, "strayPictures");
        for (std::size_t i = 0; i < stray.size(); ++i) {
            const Json& index = at(stray[i], "image");
            if (!index.is_number_integer())
                throw ContentError("strayPictures[" + std::to_string(i) + "].image: an image index");
            add(index.get<std::int64_t>(), stray[i], "strayPictures[" + std::to_string(i) + "]");
        }
        // The stable sort keeps, for equal indexes, an image's pictures before stray pictures and
        // the stray pictures in list order.
        std::stable_sort(entries.begin(), entries.end(),
                         [](const auto& a, const auto& b) { return std::get<0>(a) < std::get<0>(b); });
        ByteWriter out;
        for (const auto& [index, pictures, what] : entries) {
            // Each entry is flag 1, the index and one block per resolution; a single 0 byte ends
            // the directory.
            out.u8(1).i32(static_cast<std::int32_t>(index));
            for (const Bytes& b : pictureBlocks(*pictures, what)) out.block(b);
        }
        out.u8(0);
        return std::move(out.out);
    }

    Bytes graphics() {
        Bytes b = directory("pictures");
        // Progress ticks once per image, after the whole directory is built.
        for (std::size_t i = 0; i < listAt(p_, "images").size(); ++i) tick();
        return b;
    }

    Bytes waveDataBlock(const Json& data, const std::string& what) {
        if (isRaw(data)) return raw(data, what);
        const std::string path = str(at(data, "file"), what + ".file");
        // Format code: an integer is used as given; "wav" gives 1 and "aac" 0; with no format the
        // file name decides, ".wav" or ".WAV" giving 1 and anything else 0.
        std::int32_t format = 0;
        const Json& f = at(data, "format");
        if (f.is_number_integer())
            format = f.get<std::int32_t>();
        else if (f.is_string())
            format = f == "wav"   ? 1
                     : f == "aac" ? 0
                                  : throw ContentError(what + ".format: \"aac\" or \"wav\"");
        else
            format = path.ends_with(".wav") || path.ends_with(".WAV") ? 1 : 0;
        ByteWriter out;
        out.i32(format).block(file(data["file"], what + ".file"));
        return std::move(out.out);
    }

    Bytes sound() {
        ByteWriter out;
        const Json& waves = listAt(p_, "waves");
        for (std::size_t i = 0; i < waves.size(); ++i) {
            const std::string what = "waves[" + std::to_string(i) + "]";
            // Only waves with a data object get an entry, keyed by their position in the waves
            // table; every wave still ticks.
            if (at(waves[i], "data").is_object())
                out.u8(1)
                    .i32(static_cast<std::int32_t>(i))
                    .block(waveDataBlock(waves[i]["data"], what + ".data"));
            tick();
        }
        out.u8(0);
        return std::move(out.out);
    }

    // --- Development layout ---------------------------------------------------------------------

    std::string contentFile(const Json& name, const std::string& what) {
        return checkedRelativePath(str(name, what), what);
    }

    // Development layout: pictures, sounds, levels and GUIs become files named after their
    // records, each name checked as a relative path.
    void looseFiles() {
        const Json& images = listAt(p_, "images");
        for (std::size_t i = 0; i < images.size(); ++i) {
            const std::string what = "images[" + std::to_string(i) + "]";
            const Json& pictures = at(images[i], "pictures");
            if (pictures.is_array() && !pictures.empty()) {
                // Only the first picture is written, whatever the resolution count.
                const Json& picture = pictures[0];
                if (!picture.contains("png")) throw ContentError(what + ": loose pictures are PNG files");
                const std::string name = contentFile(at(images[i], "name"), what + ".name");
                files_[name] = file(picture["png"], what + ".png");
                // The side file is three header bytes, zero when "sideHeader" is absent, followed
                // by the frame table; "hero.png" gets the side file "hero.dat".
                Bytes side = at(picture, "sideHeader").is_string()
                                 ? fromHex(picture["sideHeader"].get<std::string>())
                                 : Bytes(3, 0);
                if (side.size() != 3) throw ContentError(what + ".sideHeader: three bytes");
                const Bytes table = frameTable(picture, what);
                side.insert(side.end(), table.begin(), table.end());
                files_[sideFileName(name)] = std::move(side);
            }
            tick();
        }
        const Json& waves = listAt(p_, "waves");
        for (std::size_t i = 0; i < waves.size(); ++i) {
            const std::string what = "waves[" + std::to_string(i) + "]";
            const Json& data = at(waves[i], "data");
            // Waves whose data is prebuilt bytes, or absent, get no loose file.
            if (data.is_object() && !isRaw(data))
                files_[contentFile(at(waves[i], "name"), what + ".name")] =
                    file(data["file"], what + ".file");
            tick();
        }
        for (const auto& [table, folder, type] : {std::tuple{"levels", paths::kDevLevels, &records::level},
                                                  std::tuple{"guis", paths::kDevGui, &records::gui}}) {
            const Json& list = listAt(p_, table);
            for (std::size_t i = 0; i < list.size(); ++i) {
                const std::string what = std::string(table) + "[" + std::to_string(i) + "]";
                files_[folder + contentFile(at(list[i], "name"), what + ".name")] =
                    type ? record(*type, list[i], what) : raw(list[i], what);
                tick();
            }
        }
    }

    // p_ and read_ are references, so the project JSON and reader given to the constructor must
    // outlive the Packer.
    const Json& p_;
    const ProjectReader& read_;
    Layout layout_;
    Progress progress_;
    CodecContext context_;
    FileSet files_;
    std::size_t done_ = 0;
    std::size_t total_ = 0;
};

} // namespace

std::string languageName(std::int32_t code) {
    // A code inside the table gives its name; any other code, e.g. 42 or -1, gives its decimal
    // text, which languageCode reads back.
    if (code >= 0 && static_cast<std::size_t>(code) < std::size(kLanguageNames)) return kLanguageNames[code];
    return std::to_string(code);
}

std::int32_t languageCode(const std::string& name) {
    for (std::size_t i = 0; i < std::size(kLanguageNames); ++i)
        if (name == kLanguageNames[i]) return static_cast<std::int32_t>(i);
    // A name made of digits and '-' is parsed as a number, so "42" gives 42; any other unknown
    // name is an error.
    if (!name.empty() &&
        std::all_of(name.begin(), name.end(), [](char c) { return (c >= '0' && c <= '9') || c == '-'; }))
        return static_cast<std::int32_t>(std::stol(name));
    throw ContentError("unknown language \"" + name + "\"");
}

std::string sideFileName(const std::string& pictureName) {
    // Example: "hero.png" gives "hero.dat"; a name shorter than three characters becomes just
    // "dat".
    return pictureName.substr(0, pictureName.size() < 3 ? 0 : pictureName.size() - 3) + "dat";
}

std::string checkedRelativePath(const std::string& path, const std::string& what) {
    std::string p = path;
    std::replace(p.begin(), p.end(), '\\', '/');
    // Absolute forms are rejected: a leading '/' and a second character ':' as in "C:/x".
    if (p.empty() || p.front() == '/' || (p.size() > 1 && p[1] == ':'))
        throw ContentError(what + ": \"" + path + "\" is not a relative path");
    std::size_t start = 0;
    // The loop runs once per component, the last included. Example: "a/b" checks "a" and "b" and
    // passes; "a/", "a//b" and "./a" fail.
    while (start <= p.size()) {
        const std::size_t end = std::min(p.find('/', start), p.size());
        const std::string part = p.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            throw ContentError(what + ": \"" + path + "\" must stay inside its folder");
        start = end + 1;
    }
    return p;
}

Layout projectLayout(const Json& project) {
    // Only the exact text "packed" selects the packed layout.
    return at(project, "layout") == "packed" ? Layout::Packed : Layout::Development;
}

FileSet pack(const Json& project, const ProjectReader& read, Layout layout, const Progress& progress) {
    // Imports become the records they stand for (a checked project has them expanded already), then
    // TrueType fonts become atlas images, whose pictures are read from memory.
    const Json imported = expandImports(project, read);
    FileSet atlases;
    // Fonts are rendered into atlas images whose files land in `atlases`.
    const Json expanded = expandTrueTypeFonts(imported, read, atlases);
    // Atlas paths are served from memory first and any other path goes to the caller's reader;
    // `atlases` outlives the Packer because both live in this call.
    const ProjectReader readBoth = [&](const std::string& path) {
        auto it = atlases.find(path);
        return it != atlases.end() ? it->second : read(path);
    };
    return Packer(expanded, readBoth, layout, progress).run();
}

} // namespace bramble::tool
