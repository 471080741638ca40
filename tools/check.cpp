// Checking a content project before it is packed. The walk follows the record descriptions of
// schema.cpp, so every record kind and action type described there is checked without a word here;
// what the descriptions cannot say (which int fields point into which table, which texts name
// events, processes or input events) is in the tables below, matched by field name.
#include "check.h"

#include "content/text.h"
#include "engine_facts.h"
#include "import.h"
#include "truetype.h"

#include <algorithm>
#include <map>
#include <set>

namespace fs = std::filesystem;

namespace bramble::tool {

namespace {

using K = FieldKind;

// Keys join with dots; an empty where gives the bare name, so "images[2]" and "name" give
// "images[2].name", and "" and "layout" give "layout".
std::string keyOf(const std::string& where, const std::string& name) {
    return where.empty() ? name : where + "." + name;
}

// Appends a list index: "levels" and 3 give "levels[3]".
std::string indexOf(const std::string& where, std::size_t i) {
    return where + "[" + std::to_string(i) + "]";
}

std::string inQuotes(const std::string& s) {
    return "\"" + s + "\"";
}

// A value as a message shows it.
std::string shown(const Json& v) {
    // Numbers are shown as JSON writes them: 3 gives "the number 3".
    if (v.is_string()) return "the text " + inQuotes(v.get<std::string>());
    if (v.is_boolean()) return v.get<bool>() ? "true" : "false";
    if (v.is_number()) return "the number " + v.dump();
    if (v.is_array()) return "a list";
    if (v.is_object()) return "an object";
    return "null";
}

const Json& member(const Json& object, const char* name) {
    // A missing key or a non-object gives this static null, so calls such as member(member(p,
    // "a"), "b") can be chained without checks, and the returned reference stays valid.
    static const Json kNull;
    if (!object.is_object()) return kNull;
    auto it = object.find(name);
    return it == object.end() ? kNull : *it;
}

std::string lowered(std::string s) {
    // Only ASCII letters are folded; other bytes, including those of UTF-8 sequences, stay as they
    // are.
    for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return s;
}

// Letters inserted, removed, changed or swapped with their neighbour.
std::size_t editDistance(const std::string& a, const std::string& b) {
    // d[i][j] is the distance between the first i letters of a and the first j of b; row 0 and
    // column 0 count pure insertions or removals.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i)
        for (std::size_t j = 1; j <= b.size(); ++j) {
            d[i][j] = std::min(
                {d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
            // A swap of two neighbouring letters costs one edit: "Heor" and "Hero" are 1 apart,
            // where plain edits would give 2.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

std::string didYouMean(const std::string& given, const std::vector<std::string>& known) {
    const std::string near = nearestName(given, known);
    // With no close enough name the hint is empty, so messages can always append it.
    return near.empty() ? std::string() : "; did you mean " + inQuotes(near) + "?";
}

// A text the engine resolves when the action runs: a variable (its scope character first) or a
// register ("v0", "b1", "x2", "vs", "mx", ...). Such texts cannot be checked here.
bool resolvedAtRunTime(const std::string& s) {
    // An empty text counts as run-time too, which leaves nothing to check.
    if (s.empty()) return true;
    if (std::string_view("#$%&@").find(s[0]) != std::string_view::npos) return true;
    // Any two-character text starting with v, b, x, m or V counts as a register, so "b1" and "mx"
    // are both left for the engine.
    return s.size() == 2 && std::string_view("vbxmV").find(s[0]) != std::string_view::npos;
}

// --- What int fields point at ----------------------------------------------------------------------

enum class Ref { None, Image, Frame, Frames, Font, Sound, Wave, Text, Object, Particle, Group, View };

struct RefRule {
    const char* owner; // a record or action type name; null: any
    const char* field;
    Ref ref;
};

// Matched by field name so that types described later are checked too.
constexpr RefRule kRefRules[] = {
    {nullptr, "image", Ref::Image},
    {nullptr, "frame", Ref::Frame},
    {nullptr, "frames", Ref::Frames},
    {nullptr, "font", Ref::Font},
    {nullptr, "sound", Ref::Sound},
    {nullptr, "particle", Ref::Particle},
    {nullptr, "text", Ref::Text},
    {"Sound", "waves", Ref::Wave},
    {"PlacedObject", "record", Ref::Object},
    {"Fire", "object", Ref::Object},
    {"Object", "group", Ref::Group},
    {"Cursor", "pressedView", Ref::View},
    {nullptr, "current", Ref::View},
    {nullptr, "normalView", Ref::View},
    {nullptr, "glowView", Ref::View},
    {nullptr, "downView", Ref::View},
    {nullptr, "lockedView", Ref::View},
    {nullptr, "disabledView", Ref::View},
    {nullptr, "normalExtras", Ref::View},
    {nullptr, "overExtras", Ref::View},
    {nullptr, "downExtras", Ref::View},
    {nullptr, "lockedExtras", Ref::View},
    {nullptr, "disabledExtras", Ref::View},
};

// A field matches only when both its name and its kind agree.
bool hasField(std::span<const Field> fields, const char* name, FieldKind kind) {
    return std::any_of(fields.begin(), fields.end(),
                       [&](const Field& f) { return std::string_view(f.name) == name && f.kind == kind; });
}

// Only Int and IntList fields can refer to a table.
Ref refOf(const std::string& owner, const Field& field, std::span<const Field> siblings) {
    if (field.kind != K::Int && field.kind != K::IntList) return Ref::None;
    for (const RefRule& rule : kRefRules) {
        // The first rule whose owner and name match decides, even when one of the tests below then
        // returns None; later rules are not tried.
        if ((rule.owner && owner != rule.owner) || std::string_view(field.name) != rule.field) continue;
        // A frame is a frame of the record's own image; without one it means something else.
        if ((rule.ref == Ref::Frame || rule.ref == Ref::Frames) && !hasField(siblings, "image", K::Int))
            return Ref::None;
        // View rules need a Variants field named "views" beside them, which is where view() counts
        // the item's views.
        if (rule.ref == Ref::View && !hasField(siblings, "views", K::Variants)) return Ref::None;
        // Frames and Wave references must be lists and all others single ints; View references
        // accept either, because normalExtras and the like may be lists. A "frames" field of kind
        // Int gives None.
        if ((rule.ref == Ref::Frames || rule.ref == Ref::Wave) != (field.kind == K::IntList) &&
            rule.ref != Ref::View)
            return Ref::None;
        return rule.ref;
    }
    return Ref::None;
}

// Text fields of actions that name an event the action raises.
bool isEventField(const Field& field) {
    // Event fields are Text fields named "event", ending in "Event" such as "doneEvent", or six
    // letters beginning with "event" such as "event1".
    const std::string_view name = field.name;
    return field.kind == K::Text &&
           (name == "event" || name.ends_with("Event") || (name.starts_with("event") && name.size() == 6));
}

// --- Tables a project defines ---------------------------------------------------------------------

struct Table {
    const char* what; // "image", ...
    // names and present run parallel to the project's list, so an index into the Table is the same
    // index the content uses.
    std::vector<std::string> names;
    // False for a null entry: the index exists but holds nothing, so references to it are reported
    // as absent.
    std::vector<bool> present;
    std::size_t size() const { return present.size(); }
};

std::string stem(const std::string& name) {
    // Backslashes become slashes before the folder is cut, so "Graphics\Hero.png" gives "Hero".
    // Only the last extension goes: "a.b.c" gives "a.b".
    std::string s = name;
    std::replace(s.begin(), s.end(), '\\', '/');
    s = s.substr(s.find_last_of('/') == std::string::npos ? 0 : s.find_last_of('/') + 1);
    const auto dot = s.find_last_of('.');
    return dot == std::string::npos ? s : s.substr(0, dot);
}

std::string textOrEmpty(const Json& v) {
    return v.is_string() ? v.get<std::string>() : std::string();
}

struct Use {
    // name is the text as written, where is the key path that reports it, and context is the
    // suffix added to the message.
    std::string name, where, context;
};

// The picture size a PNG or JPEG file states, if it is one.
struct PictureSize {
    int width = 0, height = 0;
};

bool startsWith(const Bytes& b, std::initializer_list<std::uint8_t> magic) {
    // Too short a buffer simply does not match.
    return b.size() >= magic.size() && std::equal(magic.begin(), magic.end(), b.begin());
}
bool isPng(const Bytes& b) {
    return startsWith(b, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A});
}
bool isJpeg(const Bytes& b) {
    return startsWith(b, {0xFF, 0xD8, 0xFF});
}
// Any RIFF container is taken for a WAV sound here.
bool isRiff(const Bytes& b) {
    return startsWith(b, {'R', 'I', 'F', 'F'});
}
std::string formatOf(const Bytes& b) {
    if (isPng(b)) return "a PNG picture";
    if (isJpeg(b)) return "a JPEG picture";
    if (isRiff(b)) return "a WAV sound";
    if (b.empty()) return "empty";
    return "not a PNG, JPEG or WAV file";
}

std::optional<PictureSize> pictureSize(const Bytes& b) {
    // PNG and JPEG store sizes big-endian. In a PNG the first chunk, IHDR, holds width and height
    // at offsets 16 and 20, which is why 24 bytes are needed.
    auto be16 = [&](std::size_t at) { return (b[at] << 8) | b[at + 1]; };
    auto be32 = [&](std::size_t at) { return static_cast<int>((be16(at) << 16) | be16(at + 2)); };
    if (isPng(b) && b.size() >= 24) return PictureSize{be32(16), be32(20)};
    if (!isJpeg(b)) return std::nullopt;
    std::size_t at = 2;
    // JPEG segments are walked from after the two-byte start marker. Requiring ten bytes past at
    // keeps the reads up to at + 8 inside the buffer; a shorter remainder gives no size.
    while (at + 9 < b.size()) {
        if (b[at] != 0xFF) return std::nullopt;
        const std::uint8_t marker = b[at + 1];
        // Runs of 0xFF are fill bytes before a marker and are skipped one at a time.
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        const bool frameMarker =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        // A frame header holds length (2 bytes), precision (1), height (2) and width (2), so the
        // height sits at at + 5 and the width at at + 7.
        if (frameMarker) return PictureSize{be16(at + 7), be16(at + 5)};
        // Any other segment is skipped using its two-byte length, which counts the length bytes
        // themselves.
        at += 2 + static_cast<std::size_t>(be16(at + 2));
    }
    return std::nullopt;
}

// Checks a project JSON and resolves it in place. report_.resolved is a copy that the walk edits,
// replacing names with indexes, so pack receives numbers. Names used by text are gathered while
// walking and compared only once every record has been seen.
class Checker {
public:
    // read_ is kept by reference, so the caller's reader must outlive the Checker. A reader that
    // is empty skips every check that needs file bytes.
    Checker(const Json& project, const ProjectReader& read, Layout layout) : read_(read), layout_(layout) {
        report_.resolved = project;
    }

    CheckReport run() {
        Json& p = report_.resolved;
        // Nothing else can be walked in a non-object, so the report ends with this one error.
        if (!p.is_object()) {
            error("", "project.json must be an object of tables, not " + shown(p));
            return std::move(report_);
        }
        // Tables are collected before any record is walked, so a reference may name an entry that
        // comes later in the file.
        collectTables(p);
        topLevel(p);
        deferred();
        events();
        screens();
        // Case-folded file clashes matter only when content is written as loose files.
        if (layout_ == Layout::Development) looseFileClashes(p);
        return std::move(report_);
    }

private:
    // --- Findings -------------------------------------------------------------------------------

    void error(const std::string& where, const std::string& message, const std::string& context = {}) {
        // The context, such as " (Create, in handler "onInit")", is appended to the message, while
        // where stays the bare key path.
        report_.findings.push_back({true, where, message + context});
    }
    void warning(const std::string& where, const std::string& message, const std::string& context = {}) {
        report_.findings.push_back({false, where, message + context});
    }

    void unknownKeys(const Json& v, const std::string& where, const std::vector<std::string>& allowed,
                     const std::string& context = {}) {
        // A value that is not an object is skipped here; its type error comes from the check that
        // expected an object.
        if (!v.is_object()) return;
        for (const auto& [key, unused] : v.items())
            if (std::find(allowed.begin(), allowed.end(), key) == allowed.end())
                error(keyOf(where, key), "unknown key" + didYouMean(key, allowed), context);
    }

    // --- Tables ---------------------------------------------------------------------------------

    const Json& list(const Json& p, const char* name) {
        // A missing or non-list table gives this static empty list, so loops over it run zero
        // times; topLevel reports a wrong type once.
        static const Json kEmpty = Json::array();
        const Json& v = member(p, name);
        return v.is_array() ? v : kEmpty;
    }

    Table table(const Json& p, const char* name, const char* what, const char* nameKey = "name") {
        Table t{what, {}, {}};
        for (const Json& entry : list(p, name)) {
            // An entry with no text name gets "", which never matches a name used in a reference.
            t.names.push_back(textOrEmpty(member(entry, nameKey)));
            t.present.push_back(!entry.is_null());
        }
        return t;
    }

    static int frameCountOf(const Json& picture) {
        // -1 means the frame count is unknown, either the picture is given as bytes or it is not
        // an object, and frame checks against it are skipped.
        if (!picture.is_object() || picture.contains("hex") || picture.contains("raw")) return -1;
        if (member(picture, "frameCount").is_number_integer()) return picture["frameCount"].get<int>();
        int count = 0;
        for (const Json& f : member(picture, "frames"))
            if (member(f, "index").is_number_integer()) count = std::max(count, f["index"].get<int>() + 1);
        return count;
    }

    void collectTables(const Json& p) {
        images_ = table(p, "images", "image");
        for (const Json& image : list(p, "images")) {
            // The frames of the picture the engine draws: the graphics picture, else a localized one.
            const Json* pictures = &member(image, "pictures");
            if (!pictures->is_array() || pictures->empty()) {
                const Json& localized = member(image, "localizedPictures");
                // Localized pictures are tried from "common" first, then from the object's first
                // entry in the Json's iteration order.
                pictures = &member(localized, "common");
                if (!pictures->is_array() && localized.is_object() && !localized.empty())
                    pictures = &localized.begin().value();
            }
            // Only the first picture, that of the first resolution, gives the image's frame count.
            imageFrames_.push_back(pictures->is_array() && !pictures->empty() ? frameCountOf((*pictures)[0])
                                                                              : -1);
        }
        fonts_ = table(p, "fonts", "font");
        sounds_ = table(p, "sounds", "sound");
        waves_ = table(p, "waves", "wave");
        objects_ = table(p, "objects", "object record");
        particles_ = table(p, "particles", "particle effect");
        tiles_ = table(p, "tiles", "tile record");
        collisions_ = table(p, "collisions", "collision record");
        levels_ = table(p, "levels", "level");
        guis_ = table(p, "guis", "GUI");
        scripts_ = table(p, "scripts", "script");
        groups_ = Table{"group", {}, {}};
        for (const Json& g : list(p, "groups")) {
            // Groups are plain texts and every one is present, so a null group counts too, with
            // the name "".
            groups_.names.push_back(textOrEmpty(g));
            groups_.present.push_back(true);
        }
        inputs_ = Table{"input event", {}, {}};
        // Input events come from inputEvents.events, each named by its "name".
        for (const Json& e : list(member(p, "inputEvents"), "events")) {
            inputs_.names.push_back(textOrEmpty(member(e, "name")));
            inputs_.present.push_back(true);
        }
        // Localized texts by index; a text may be named by its words in the first language.
        const Json& l = member(p, "localization");
        const Json& texts = member(l, "texts");
        std::size_t longest = 0;
        const Json* first = nullptr;
        if (texts.is_object())
            for (const auto& [language, entries] : texts.items()) {
                if (!first) first = &entries;
                // Without textCount, the table is as long as the longest language list: 3 English
                // and 5 German texts give 5.
                if (entries.is_array()) longest = std::max(longest, entries.size());
            }
        const Json& languages = member(l, "languages");
        // The first listed language supplies the names when it has texts; otherwise the first
        // language found in texts does.
        if (languages.is_array() && !languages.empty() && languages[0].is_string() && texts.is_object() &&
            texts.contains(languages[0].get<std::string>()))
            first = &texts[languages[0].get<std::string>()];
        std::size_t count =
            member(l, "textCount").is_number_integer() ? l["textCount"].get<std::size_t>() : longest;
        // Every localized text index counts as present, and those beyond the naming language's
        // list keep the name "".
        texts_ = Table{"localized text", std::vector<std::string>(count), std::vector<bool>(count, true)};
        if (first && first->is_array())
            for (std::size_t i = 0; i < first->size() && i < count; ++i)
                texts_.names[i] = textOrEmpty((*first)[i]);
    }

    // A reference by index, or by name where the table has names (replaced by the index).
    void reference(Ref ref, Json& v, const std::string& where, const Json& record,
                   const std::string& context) {
        // t stays null for the cases that return inside the switch; the lookups below run only for
        // table references.
        Table* t = nullptr;
        // Waves and object records cannot be -1; every other table accepts -1 as none.
        bool noneAllowed = true; // -1: none
        switch (ref) {
        case Ref::Image:
            t = &images_;
            break;
        case Ref::Font:
            t = &fonts_;
            break;
        case Ref::Sound:
            t = &sounds_;
            break;
        case Ref::Wave:
            t = &waves_;
            noneAllowed = false;
            break;
        case Ref::Text:
            t = &texts_;
            break;
        case Ref::Object:
            t = &objects_;
            noneAllowed = false;
            break;
        case Ref::Particle:
            t = &particles_;
            break;
        case Ref::Group:
            t = &groups_;
            break;
        case Ref::Frame:
        case Ref::Frames:
            frame(v, where, record, context);
            return;
        case Ref::View:
            view(v, where, record, context);
            return;
        case Ref::None:
            return;
        }
        if (v.is_string()) {
            const std::string name = v.get<std::string>();
            std::optional<std::size_t> found;
            // An exact name of a present entry wins first.
            for (std::size_t i = 0; i < t->size() && !found; ++i)
                if (t->present[i] && t->names[i] == name) found = i;
            // Pictures are named by their files; the bare name ("Hero" for "Graphics\Hero.png") does too.
            if (!found && ref == Ref::Image) {
                std::vector<std::size_t> matches;
                for (std::size_t i = 0; i < t->size(); ++i)
                    if (t->present[i] && stem(t->names[i]) == name) matches.push_back(i);
                // A bare name shared by several images, such as "Hero" for two folders' Hero.png,
                // is an error rather than a pick.
                if (matches.size() > 1) {
                    error(where,
                          "several images are named " + inQuotes(name) + "; give the index or the full name",
                          context);
                    return;
                }
                if (!matches.empty()) found = matches.front();
            }
            if (!found) {
                std::vector<std::string> known;
                for (std::size_t i = 0; i < t->size(); ++i)
                    if (t->present[i] && !t->names[i].empty()) {
                        known.push_back(t->names[i]);
                        // Both the full and the bare image names are offered for "did you mean".
                        if (ref == Ref::Image) known.push_back(stem(t->names[i]));
                    }
                error(where,
                      std::string("no ") + t->what + " is named " + inQuotes(name) + didYouMean(name, known),
                      context);
                return;
            }
            // The name is replaced by its index in the report's copy, so pack sees the number.
            v = static_cast<std::int64_t>(*found);
            return;
        }
        if (!v.is_number_integer()) return; // the type check has said so
        const std::int64_t n = v.get<std::int64_t>();
        if (n == -1 && noneAllowed) return;
        // Example: with 3 images, image 5 reads "image 5 does not exist: the project has 3 (-1 for
        // none, 0 to 2)".
        if (n < 0 || static_cast<std::size_t>(n) >= t->size()) {
            error(where,
                  std::string(t->what) + " " + std::to_string(n) + " does not exist: the project has " +
                      std::to_string(t->size()) + " (" + (noneAllowed ? "-1 for none, " : "") + "0 to " +
                      std::to_string(static_cast<std::int64_t>(t->size()) - 1) + ")",
                  context);
            return;
        }
        if (!t->present[n])
            error(where, std::string(t->what) + " " + std::to_string(n) + " is absent (null)", context);
    }

    void frame(const Json& v, const std::string& where, const Json& record, const std::string& context) {
        // record is the same object whose fields are being walked. A name given for "image" has
        // already become an index only if the image field was checked earlier in the description's
        // order; otherwise the frame is not checked.
        const Json& image = member(record, "image");
        if (!image.is_number_integer()) return;
        const std::int64_t i = image.get<std::int64_t>();
        // Out-of-range images have been reported by reference(), and unknown frame counts are -1;
        // neither can bound a frame.
        if (i < 0 || static_cast<std::size_t>(i) >= imageFrames_.size() || imageFrames_[i] < 0) return;
        const int count = imageFrames_[i];
        auto one = [&](const Json& f, const std::string& at) {
            if (!f.is_number_integer()) return;
            const std::int64_t n = f.get<std::int64_t>();
            // With an image of 4 frames, frame 4 is already outside: valid frames are 0 to 3.
            if (n < 0 || n >= count)
                error(at,
                      "frame " + std::to_string(n) + " does not exist: image " + std::to_string(i) + " (" +
                          inQuotes(images_.names[i]) + ") has " + std::to_string(count) + " frames",
                      context);
        };
        if (v.is_array())
            for (std::size_t k = 0; k < v.size(); ++k) one(v[k], indexOf(where, k));
        else
            one(v, where);
    }

    void view(const Json& v, const std::string& where, const Json& record, const std::string& context) {
        const Json& views = member(record, "views");
        // Views are counted in the record's own "views" list; with none, every view other than -1
        // is out of range.
        const std::int64_t count = views.is_array() ? static_cast<std::int64_t>(views.size()) : 0;
        auto one = [&](const Json& f, const std::string& at) {
            if (!f.is_number_integer()) return;
            const std::int64_t n = f.get<std::int64_t>();
            if (n != -1 && (n < 0 || n >= count))
                error(at,
                      "view " + std::to_string(n) + " does not exist: the item has " + std::to_string(count) +
                          " views (-1 for none)",
                      context);
        };
        if (v.is_array())
            for (std::size_t k = 0; k < v.size(); ++k) one(v[k], indexOf(where, k));
        else
            one(v, where);
    }

    // --- Values ---------------------------------------------------------------------------------

    void text(const Json& v, const std::string& where, const std::string& context) {
        // Null is allowed here; a text that is required is enforced elsewhere.
        if (v.is_null()) return;
        if (!v.is_string()) {
            error(where, "expected a text, not " + shown(v), context);
            return;
        }
        try {
            (void)utf8ToContent(v.get<std::string>());
        } catch (const std::exception& e) {
            error(where, e.what(), context);
        }
    }

    void texts(const Json& v, const std::string& where, const std::string& context, bool oneAsText,
               std::size_t most = SIZE_MAX) {
        if (v.is_null()) return;
        // oneAsText lets a single string stand for a one-item list, as Path fields allow.
        if (oneAsText && v.is_string()) return text(v, where, context);
        if (!v.is_array()) {
            error(where,
                  std::string("expected a list of texts") + (oneAsText ? " (or one text)" : "") + ", not " +
                      shown(v),
                  context);
            return;
        }
        // A list that is too long is reported, but each of its texts is still checked.
        if (v.size() > most) error(where, "at most " + std::to_string(most) + " texts", context);
        for (std::size_t i = 0; i < v.size(); ++i) text(v[i], indexOf(where, i), context);
    }

    // An int, a name of the field's named values, or a name of what it refers to.
    void integer(const Field& field, Ref ref, Json& v, const std::string& where, const std::string& context) {
        if (v.is_null()) return;
        if (v.is_number_integer()) {
            const std::int64_t n = v.get<std::int64_t>();
            // The range covers both signed and unsigned 32-bit values, from INT32_MIN to
            // UINT32_MAX.
            if (n < INT32_MIN || n > UINT32_MAX) error(where, "out of range: " + v.dump(), context);
            return;
        }
        if (v.is_string() && !field.names.empty()) {
            std::vector<std::string> known;
            for (const NamedValue& named : field.names) {
                // A field's named values are matched exactly; the names stay as written.
                if (v.get<std::string>() == named.name) return;
                known.push_back(named.name);
            }
            std::string list;
            for (const std::string& k : known) list += (list.empty() ? "" : ", ") + k;
            error(where,
                  "unknown name " + inQuotes(v.get<std::string>()) + " (one of " + list + ")" +
                      didYouMean(v.get<std::string>(), known),
                  context);
            return;
        }
        // A name for a table reference passes here and is resolved by reference(); frames and
        // views have no names, so text there is an error.
        if (v.is_string() && ref != Ref::None && ref != Ref::Frame && ref != Ref::Frames && ref != Ref::View)
            return; // a name, resolved with the reference
        error(where, "expected a whole number, not " + shown(v), context);
    }

    void number(const Json& v, const std::string& where, const std::string& context) {
        if (v.is_null() || v.is_number()) return;
        // {"floatBits": n} gives a float by its exact bits.
        if (v.is_object() && v.size() == 1 && member(v, "floatBits").is_number_integer()) return;
        error(where, "expected a number, not " + shown(v), context);
    }

    // --- Records --------------------------------------------------------------------------------

    void record(const char* type, std::span<const Field> fields, Json& v, const std::string& where,
                const std::string& context, std::vector<std::string> extraKeys = {}) {
        if (v.is_null()) return;
        if (!v.is_object()) {
            error(where, std::string("expected an object (") + type + "), not " + shown(v), context);
            return;
        }
        // Field names join the extra keys the caller allows, such as "kind" for variants.
        for (const Field& f : fields) extraKeys.push_back(f.name);
        unknownKeys(v, where, extraKeys, context);
        // Only fields present are checked, in the order the description lists them, which decides
        // whether an image name has been resolved before its frame field.
        for (const Field& f : fields)
            if (v.contains(f.name)) field(type, f, fields, v[f.name], keyOf(where, f.name), v, context);
    }

    void field(const char* owner, const Field& f, std::span<const Field> siblings, Json& v,
               const std::string& where, const Json& rec, const std::string& context) {
        // The reference kind is worked out from the field's name, owner and siblings, not from its
        // value.
        const Ref ref = refOf(owner, f, siblings);
        switch (f.kind) {
        case K::Text:
        case K::ShortText:
            text(v, where, context);
            if (f.kind == K::ShortText && v.is_string() && v.get<std::string>().size() > 255)
                error(where, "at most 255 characters", context);
            break;
        case K::Path:
            texts(v, where, context, true);
            break;
        case K::TextList:
            texts(v, where, context, false);
            break;
        case K::FixedTexts:
            texts(v, where, context, false, static_cast<std::size_t>(f.fixedCount));
            break;
        case K::Int:
            integer(f, ref, v, where, context);
            reference(ref, v, where, rec, context);
            break;
        case K::Flag:
            // A flag takes true or false, or an integer byte value from 0 to 255.
            if (!v.is_null() && !v.is_boolean() &&
                !(v.is_number_integer() && v.get<std::int64_t>() >= 0 && v.get<std::int64_t>() <= 255))
                error(where, "expected true or false, not " + shown(v), context);
            break;
        case K::Byte:
            if (!v.is_null() &&
                !(v.is_number_integer() && v.get<std::int64_t>() >= 0 && v.get<std::int64_t>() <= 255))
                error(where, "expected a number 0 to 255, not " + shown(v), context);
            break;
        case K::Float:
            number(v, where, context);
            break;
        case K::IntList:
            if (v.is_null()) break;
            if (!v.is_array()) {
                error(where, "expected a list of whole numbers, not " + shown(v), context);
                break;
            }
            for (std::size_t i = 0; i < v.size(); ++i) {
                // Wave lists are checked and resolved item by item; other int lists are checked
                // only as numbers.
                integer(f, ref == Ref::Wave ? ref : Ref::None, v[i], indexOf(where, i), context);
                if (ref == Ref::Wave) reference(ref, v[i], indexOf(where, i), rec, context);
            }
            // Frame and view lists go to reference() whole, where frame() and view() walk their
            // items.
            if (ref == Ref::Frames || ref == Ref::View) reference(ref, v, where, rec, context);
            break;
        case K::ActionList:
            actionList(v, where, context);
            break;
        case K::Records:
            if (v.is_null()) break;
            if (!v.is_array()) {
                error(where,
                      std::string("expected a list of ") + f.record->name + " records, not " + shown(v),
                      context);
                break;
            }
            for (std::size_t i = 0; i < v.size(); ++i) {
                // Handler records get their own check, which also gathers their event names for
                // events().
                if (std::string_view(f.record->name) == "Handler")
                    handler(v[i], indexOf(where, i));
                else
                    record(f.record->name, f.record->fields, v[i], indexOf(where, i), context);
            }
            break;
        case K::PerResolution:
            // A wrong count is reported, but the items of a list are still checked.
            if (!v.is_array() || v.size() != resolutionCount_) {
                error(where,
                      "expected one " + std::string(f.record->name) + " per resolution (" +
                          std::to_string(resolutionCount_) + "), not " +
                          (v.is_array() ? std::to_string(v.size()) : shown(v)),
                      context);
                if (!v.is_array()) break;
            }
            for (std::size_t i = 0; i < v.size(); ++i)
                record(f.record->name, f.record->fields, v[i], indexOf(where, i), context);
            break;
        case K::Optional:
        case K::Record:
            // Optional and Record fields are checked alike; a null value passes record().
            record(f.record->name, f.record->fields, v, where, context);
            break;
        case K::TileGrid:
            grid(v, where, context, false);
            break;
        case K::CollisionGrid:
            grid(v, where, context, true);
            break;
        case K::ParticleCurves:
            curves(v, where, context);
            break;
        case K::RoadNetwork:
            roads(v, where, context);
            break;
        case K::Variants:
            if (v.is_null()) break;
            if (!v.is_array()) {
                error(where, "expected a list, not " + shown(v), context);
                break;
            }
            for (std::size_t i = 0; i < v.size(); ++i) variant(f, v[i], indexOf(where, i), context);
            break;
        case K::Variant:
            variant(f, v, where, context);
            break;
        case K::Layers:
            layers(v, where);
            break;
        }
    }

    void variant(const Field& f, Json& v, const std::string& where, const std::string& context) {
        if (!v.is_object()) {
            error(where, "expected an object with a \"kind\", not " + shown(v), context);
            return;
        }
        const Json& kind = member(v, "kind");
        std::vector<std::string> known;
        for (const Variant& variant : f.variants) {
            known.push_back(variant.name);
            // The kind matches a variant by its name or by its number, and "kind" is then allowed
            // beside the variant's fields.
            if ((kind.is_string() && kind.get<std::string>() == variant.name) ||
                (kind.is_number_integer() && kind.get<std::int64_t>() == variant.kind))
                return record(variant.record->name, variant.record->fields, v, where, context, {"kind"});
        }
        std::string list;
        for (const std::string& k : known) list += (list.empty() ? "" : ", ") + k;
        // A missing kind reads "missing (one of ...)", and an unknown one shows its JSON form.
        error(keyOf(where, "kind"),
              (kind.is_null() ? std::string("missing") : "unknown kind " + kind.dump()) + " (one of " + list +
                  ")" + (kind.is_string() ? didYouMean(kind.get<std::string>(), known) : std::string()),
              context);
    }

    void grid(Json& v, const std::string& where, const std::string& context, bool collision) {
        if (v.is_null()) return;
        if (!v.is_object()) {
            error(where, "expected a grid object, not " + shown(v), context);
            return;
        }
        const char* w = collision ? "cellWidth" : "tileWidth";
        const char* h = collision ? "cellHeight" : "tileHeight";
        unknownKeys(v, where, {w, h, "cols", "rows", "cells"}, context);
        for (const char* k : {w, h, "cols", "rows"})
            if (!member(v, k).is_null() && !member(v, k).is_number_integer())
                error(keyOf(where, k), "expected a whole number, not " + shown(v[k]), context);
        const auto cols = member(v, "cols").is_number_integer() ? v["cols"].get<std::int64_t>() : 0;
        const auto rows = member(v, "rows").is_number_integer() ? v["rows"].get<std::int64_t>() : 0;
        // Cells are expected only when cols and rows are both positive: 3 cols and 2 rows need 6
        // cells, and 0 rows need none.
        const std::int64_t count = cols > 0 && rows > 0 ? cols * rows : 0;
        const Json& cells = member(v, "cells");
        // cells may be absent only when no cells are expected; a value that is not a list is also
        // rejected.
        if ((cells.is_null() && count != 0) || (!cells.is_null() && !cells.is_array()) ||
            (cells.is_array() && static_cast<std::int64_t>(cells.size()) != count)) {
            error(keyOf(where, "cells"),
                  "expected cols x rows = " + std::to_string(count) + " cells, not " +
                      (cells.is_array() ? std::to_string(cells.size()) : shown(cells)),
                  context);
            return;
        }
        if (!cells.is_array()) return;
        const Table& t = collision ? collisions_ : tiles_;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const Json& cell = cells[i];
            const std::string at = indexOf(keyOf(where, "cells"), i);
            const Json* index = &cell;
            // Collision cells may be {"record", "tag"} objects, whose record is the index checked
            // below.
            if (collision && cell.is_object()) {
                unknownKeys(cell, at, {"record", "tag"}, context);
                index = &member(cell, "record");
            }
            // A null cell is an empty cell.
            if (cell.is_null()) continue;
            if (!index->is_number_integer()) {
                error(at,
                      std::string("expected a ") + t.what + " index" +
                          (collision ? ", {\"record\", \"tag\"}" : "") + " or null, not " + shown(cell),
                      context);
                continue;
            }
            const std::int64_t n = index->get<std::int64_t>();
            // A cell has no -1 for none; null is used instead.
            if (n < 0 || static_cast<std::size_t>(n) >= t.size())
                error(at,
                      std::string(t.what) + " " + std::to_string(n) + " does not exist: the project has " +
                          std::to_string(t.size()),
                      context);
        }
    }

    // Points and routing targets as their fields say; the next-hop table one row per point, one
    // point index per target (a hop naming no point is read as no route).
    void roads(Json& v, const std::string& where, const std::string& context) {
        if (v.is_null()) return;
        if (!v.is_object()) {
            error(where, "expected a road network object, not " + shown(v), context);
            return;
        }
        unknownKeys(v, where, {"points", "targets", "nextHop"}, context);
        // Points and targets are checked as their own described fields; the empty sibling list
        // keeps refOf from finding image or views beside them.
        for (const Field* f : {&roadPointsField(), &roadTargetsField()})
            if (v.contains(f->name))
                field("RoadNetwork", *f, {}, v[f->name], keyOf(where, f->name), v, context);
        const Json& points = member(v, "points");
        const Json& targets = member(v, "targets");
        const std::size_t p = points.is_array() ? points.size() : 0,
                          t = targets.is_array() ? targets.size() : 0;
        // A target is the index of one of the points.
        if (targets.is_array())
            for (std::size_t j = 0; j < t; ++j)
                if (targets[j].is_number_integer() &&
                    (targets[j].get<std::int64_t>() < 0 ||
                     targets[j].get<std::int64_t>() >= static_cast<std::int64_t>(p)))
                    error(indexOf(keyOf(where, "targets"), j),
                          "names no point (there are " + std::to_string(p) + ")", context);
        const Json& hops = member(v, "nextHop");
        // A missing nextHop is fine only when there are no points or no targets.
        if (hops.is_null() && p * t == 0) return;
        if (!hops.is_array() || hops.size() != p) {
            error(keyOf(where, "nextHop"),
                  "expected one row per point (" + std::to_string(p) + "), not " +
                      (hops.is_array() ? std::to_string(hops.size()) : shown(hops)),
                  context);
            return;
        }
        // Example: with 3 points and 2 targets, nextHop needs 3 rows of 2 entries.
        for (std::size_t i = 0; i < p; ++i) {
            const std::string row = indexOf(keyOf(where, "nextHop"), i);
            if (!hops[i].is_array() || hops[i].size() != t) {
                error(row, "expected one next point per target (" + std::to_string(t) + ")", context);
                continue;
            }
            for (std::size_t j = 0; j < t; ++j) {
                const Json& hop = hops[i][j];
                if (!hop.is_number_integer())
                    error(indexOf(row, j), "expected a point index, not " + shown(hop), context);
                else if (hop.get<std::int64_t>() < -1 ||
                         hop.get<std::int64_t>() >= static_cast<std::int64_t>(p))
                    warning(indexOf(row, j), "names no point: no route to this target from here", context);
            }
        }
    }

    void curves(const Json& v, const std::string& where, const std::string& context) {
        if (v.is_null()) return;
        if (!v.is_object()) {
            error(where, "expected an object of curves, not " + shown(v), context);
            return;
        }
        // Besides the two key lists, each name from particleCurveNames() is a key; every one of
        // them, when present, must be a list of numbers.
        std::vector<std::string> allowed{"emissionKeys", "lifeKeys"};
        for (const char* name : particleCurveNames()) allowed.push_back(name);
        unknownKeys(v, where, allowed, context);
        for (const std::string& k : allowed) {
            const Json& values = member(v, k.c_str());
            if (values.is_null()) continue;
            if (!values.is_array()) {
                error(keyOf(where, k), "expected a list of numbers, not " + shown(values), context);
                continue;
            }
            for (std::size_t i = 0; i < values.size(); ++i)
                number(values[i], indexOf(keyOf(where, k), i), context);
        }
    }

    void layers(Json& v, const std::string& where) {
        if (v.is_null()) return;
        if (!v.is_array()) {
            error(where, "expected a list of layers, not " + shown(v));
            return;
        }
        std::vector<std::string> kinds;
        for (const NamedValue& named : layerKinds()) kinds.push_back(named.name);
        for (std::size_t i = 0; i < v.size(); ++i) {
            Json& layer = v[i];
            const std::string at = indexOf(where, i);
            if (!layer.is_object()) {
                error(at, "expected a layer object, not " + shown(layer));
                continue;
            }
            const Json& kind = member(layer, "kind");
            std::optional<std::int32_t> number;
            // A numeric kind is used as it is, and a name is looked up among layerKinds().
            if (kind.is_number_integer()) number = kind.get<std::int32_t>();
            for (const NamedValue& named : layerKinds())
                if (kind.is_string() && kind.get<std::string>() == named.name) number = named.value;
            if (!number) {
                std::string list;
                for (const std::string& k : kinds) list += (list.empty() ? "" : ", ") + k;
                error(keyOf(at, "kind"),
                      (kind.is_null() ? std::string("missing") : "unknown layer kind " + kind.dump()) +
                          " (one of " + list + ")" +
                          (kind.is_string() ? didYouMean(kind.get<std::string>(), kinds) : std::string()));
                continue;
            }
            const RecordType* type = layerKindRecord(*number);
            // A described layer kind is checked field by field unless it is given as hex bytes.
            if (type && !layer.contains("hex")) {
                record(type->name, type->fields, layer, at, {}, {"kind"});
                continue;
            }
            if (!layer.contains("hex")) {
                error(at, "layer kind " + kind.dump() + " is not described yet: give its \"hex\" bytes");
                continue;
            }
            // A hex layer is still checked for the fields every layer shares, with "kind", "hex"
            // and "laterLayers" allowed beside them.
            record("Layer", layerSharedFields(), layer, at, {}, {"kind", "hex", "laterLayers"});
        }
    }

    // --- Scripts --------------------------------------------------------------------------------

    void handler(Json& v, const std::string& where) {
        if (!v.is_object()) {
            error(where, "expected a handler {\"event\", \"merge\", \"actions\"}, not " + shown(v));
            return;
        }
        unknownKeys(v, where, {"event", "merge", "actions"});
        const Json& event = member(v, "event");
        const std::string name = textOrEmpty(event);
        if (!event.is_string())
            error(keyOf(where, "event"), "a handler needs its event name, a text");
        else
            handlers_.push_back({name, keyOf(where, "event"), {}});
        static const std::set<std::string> kPointerEvents{"onOver", "onOut", "onDown", "onClick",
                                                          "onUpOutside"};
        // Only the first pointer handler of each GUI is remembered, as the place screens() reports
        // from.
        if (currentGui_ >= 0 && kPointerEvents.contains(name) && !guiPointer_.contains(currentGui_))
            guiPointer_[currentGui_] = keyOf(where, "event");
        const Json& merge = member(v, "merge");
        // merge accepts any integer, or one of the three names.
        if (!merge.is_null() && !merge.is_number_integer() &&
            !(merge.is_string() && (merge == "replace" || merge == "insertBefore" || merge == "append")))
            error(keyOf(where, "merge"),
                  "expected replace, insertBefore or append, not " + shown(merge) +
                      (merge.is_string()
                           ? didYouMean(merge.get<std::string>(), {"replace", "insertBefore", "append"})
                           : std::string()));
        if (v.contains("actions"))
            actionList(v["actions"], keyOf(where, "actions"), " (in handler " + inQuotes(name) + ")");
    }

    void actionList(Json& v, const std::string& where, const std::string& context) {
        if (v.is_null()) return;
        if (!v.is_array()) {
            error(where, "expected a list of actions, not " + shown(v), context);
            return;
        }
        // Each action keeps the list's outer context, to which it adds its own type.
        for (std::size_t i = 0; i < v.size(); ++i) action(v[i], indexOf(where, i), context);
    }

    void action(Json& a, const std::string& where, const std::string& outer) {
        if (!a.is_object()) {
            error(where, "expected an action {\"action\": type, fields...}, not " + shown(a), outer);
            return;
        }
        const Json& kind = member(a, "action");
        const ActionType* type = nullptr;
        std::vector<std::string> names;
        for (const ActionType& t : actionTypes()) names.push_back(t.name);
        if (kind.is_string()) {
            // Names are looked up among the described action types, whose names also feed "did you
            // mean".
            type = findActionType(kind.get<std::string>());
            if (!type) {
                error(keyOf(where, "action"),
                      "unknown action type " + inQuotes(kind.get<std::string>()) +
                          didYouMean(kind.get<std::string>(), names),
                      outer);
                return;
            }
        } else if (kind.is_number_integer()) {
            // A numeric type may be one with no description; it is then accepted only in hex form.
            type = findActionType(kind.get<std::int32_t>());
        } else {
            error(where, "an action needs \"action\": its type name or index", outer);
            return;
        }
        // Hex actions are given as bytes: only "action" and "hex" are allowed, with an even number
        // of hex digits and no spaces.
        if (a.contains("hex")) {
            unknownKeys(a, where, {"action", "hex"}, outer);
            if (!a["hex"].is_string() || a["hex"].get<std::string>().size() % 2 != 0 ||
                a["hex"].get<std::string>().find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
                error(keyOf(where, "hex"), "expected hex digits, two per byte", outer);
            return;
        }
        if (!type) {
            error(where, "action type " + kind.dump() + " is not described: give its \"hex\" bytes", outer);
            return;
        }
        // "in handler ..." stays; the action's own type is named first.
        const std::string context =
            " (" + std::string(type->name) + (outer.empty() ? ")" : ", " + outer.substr(2));
        std::vector<std::string> allowed{"action"};
        for (const Field& f : type->fields) allowed.push_back(f.name);
        unknownKeys(a, where, allowed, context);
        for (const Field& f : type->fields)
            if (a.contains(f.name))
                field(type->name, f, type->fields, a[f.name], keyOf(where, f.name), a, context);
        // Names used by text are gathered after the fields are checked, and compared once all
        // records have been walked.
        uses(*type, a, where, context);
        if (std::string_view(type->name) == "Create" && a.contains("object"))
            objectText(a["object"], keyOf(where, "object"), context);
    }

    // Create names the object record by its index as a text; the record's name is written as that.
    void objectText(Json& v, const std::string& where, const std::string& context) {
        // Texts resolved at run time, such as variables, are left alone.
        if (!v.is_string() || resolvedAtRunTime(v.get<std::string>())) return;
        const std::string text = v.get<std::string>();
        const bool number = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
        if (number) {
            // The length test comes first, so stoul only sees at most nine digits and cannot
            // overflow.
            if (text.size() > 9 || std::stoul(text) >= objects_.size())
                error(where,
                      "object record " + text + " does not exist: the project has " +
                          std::to_string(objects_.size()),
                      context);
            return;
        }
        for (std::size_t i = 0; i < objects_.size(); ++i)
            if (objects_.present[i] && objects_.names[i] == text) {
                // The name becomes the index written as text, so the content keeps a text field.
                v = std::to_string(i);
                return;
            }
        error(where, "no object record is named " + inQuotes(text) + didYouMean(text, objects_.names),
              context);
    }

    // What an action names by text: events, processes, levels and GUIs, input events, timers.
    void uses(const ActionType& type, const Json& a, const std::string& where, const std::string& context) {
        const std::string name = type.name;
        auto textAt = [&](const char* field) { return textOrEmpty(member(a, field)); };
        // The kind matches by number or by name, and a missing kind counts as kind 0.
        auto kindIs = [&](const char* field, std::int64_t value, const char* valueName) {
            const Json& k = member(a, field);
            return (k.is_number_integer() && k.get<std::int64_t>() == value) ||
                   (k.is_string() && k == valueName) || (k.is_null() && value == 0);
        };
        auto use = [&](std::vector<Use>& into, const std::string& value, const char* field) {
            // Texts resolved at run time are not gathered, since their targets are unknown until
            // the game runs.
            if (!resolvedAtRunTime(value)) into.push_back({value, keyOf(where, field), context});
        };
        for (const Field& f : type.fields) {
            if (isEventField(f)) {
                const std::string event = textAt(f.name);
                // Every non-empty event field counts as raised, even one that looks like a
                // variable.
                if (!event.empty()) calls_.push_back({event, keyOf(where, f.name), context});
            }
            if (f.kind == K::TextList && std::string_view(f.name) == "call") {
                const Json& call = member(a, "call");
                if (call.is_array() && !call.empty() && call[0].is_string() &&
                    !call[0].get<std::string>().empty()) {
                    // A switch ends the event name with its selector's value.
                    if (name.ends_with("Switch"))
                        callPrefixes_.push_back(call[0].get<std::string>());
                    else
                        calls_.push_back(
                            {call[0].get<std::string>(), indexOf(keyOf(where, "call"), 0), context});
                }
            }
        }
        if (name == "Process") {
            const std::string resource = textAt("resource");
            if (!resolvedAtRunTime(resource)) {
                // Kind 1 or "gui" opens a GUI, and kind 0, "level" or no kind opens a level.
                const bool gui = kindIs("kind", 1, "gui");
                const bool level = kindIs("kind", 0, "level");
                if (level || gui)
                    (gui ? guiUses_ : levelUses_).push_back({resource, keyOf(where, "resource"), context});
            }
            // Every Process name is known as a process, even an empty one, which SetProcess and
            // ProcessExecute must name.
            processes_.insert(textAt("name"));
        }
        if (name == "SetProcess" || name == "ProcessExecute") use(processUses_, textAt("name"), "name");
        // SetProcess of kind 4 ("load") names a level or GUI in its value.
        if (name == "SetProcess" && kindIs("kind", 4, "load")) use(resourceUses_, textAt("value"), "value");
        if (name == "GuiExecute" || name == "GuiExecuteSwitch") {
            const std::string target = textAt("target");
            // A GuiExecute target of more than one character starting with 'G' is checked as a
            // process name.
            if (target.size() > 1 && target[0] == 'G')
                processUses_.push_back({target, keyOf(where, "target"), context});
        }
        // A bind GuiPressInput counts only for the GUI being walked, which entries() tracks in
        // currentGui_.
        if (name == "GuiPressInput" && currentGui_ >= 0 && kindIs("mode", 0, "bind"))
            guiPress_.insert(currentGui_);
        if (name == "SetCursor" && kindIs("kind", 2, "enable")) cursorEnabled_ = true;
        if (name == "LoadingData") loadingData_ = true;
        // The first Process action found is where screens() reports a missing LoadingData.
        if (name == "Process" && firstProcess_.empty()) firstProcess_ = where;
        if ((name == "Create" || name == "SetLayer" || name == "ShowParticleLayer") &&
            !textAt("layer").empty())
            use(layerUses_, textAt("layer"), "layer");
        if (name == "Input" || name == "GuiMouseDown" || name == "GuiPressInput")
            use(inputUses_, textAt("input"), "input");
        if (name == "LevelInput") use(inputUses_, textAt("binding"), "binding");
        if (name == "Timer" && member(a, "identifier").is_number_integer())
            timers_.insert(a["identifier"].get<std::int64_t>());
        if (name == "SetTimer" && member(a, "identifier").is_number_integer())
            timerUses_.push_back(
                {std::to_string(a["identifier"].get<std::int64_t>()), keyOf(where, "identifier"), context});
        // A SetTimer of kind 4 ("event") raises the event named in its value.
        if (name == "SetTimer" && kindIs("kind", 4, "event") && !textAt("value").empty())
            calls_.push_back({textAt("value"), keyOf(where, "value"), context});
        // The level's GUI is named by SetLevel kind 4.
        if (name == "SetLevel" && kindIs("kind", 4, "") && member(a, "arguments").is_array() &&
            !a["arguments"].empty() && a["arguments"][0].is_string())
            use(guiUses_, a["arguments"][0].get<std::string>(), "arguments[0]");
    }

    void named(const std::vector<Use>& uses, const Table& t, const std::string& hint = {}) {
        for (const Use& u : uses) {
            // Names match exactly; whether the entry is present is not considered here.
            if (std::find(t.names.begin(), t.names.end(), u.name) != t.names.end()) continue;
            error(u.where,
                  std::string("no ") + t.what + " is named " + inQuotes(u.name) +
                      didYouMean(u.name, t.names) + hint,
                  u.context);
        }
    }

    void deferred() {
        named(levelUses_, levels_);
        named(guiUses_, guis_);
        // levelUses_ are checked against levels alone, but a SetProcess load may name either a
        // level or a GUI.
        Table both{"level or GUI", levels_.names, {}};
        both.names.insert(both.names.end(), guis_.names.begin(), guis_.names.end());
        named(resourceUses_, both);
        Table processes{"process", {processes_.begin(), processes_.end()}, {}};
        // Processes are known only from Process actions, so the hint says when there are none at
        // all.
        named(processUses_, processes, processes_.empty() ? " (no Process action opens one)" : "");
        named(inputUses_, inputs_, " (inputEvents.events)");
        // Layers are found by name in the current level: a name no level has is a slip.
        Table layers{"layer of any level", {}, {}};
        for (const Json& level : list(report_.resolved, "levels"))
            for (const Json& layer : list(level, "layers"))
                layers.names.push_back(textOrEmpty(member(layer, "name")));
        // When no level names a layer, layer uses are not checked.
        if (!layers.names.empty()) named(layerUses_, layers);
        for (const Use& u : timerUses_)
            if (!timers_.contains(std::stoll(u.name)))
                error(u.where, "no Timer action starts a timer with identifier " + u.name, u.context);
    }

    // What a screen needs before it shows or takes a click, which nothing in its own records says.
    void screens() {
        // Only a warning, and once for the whole project, at the first Process action.
        if (!firstProcess_.empty() && !loadingData_)
            warning(firstProcess_,
                    "no LoadingData action loads the pictures of the levels and GUIs that Process "
                    "opens: they show nothing until it has run (open, LoadingData, then SetProcess "
                    "active in its done event)");
        // A GUI with pointer handlers needs both a bind GuiPressInput of its own and a cursor
        // enabled somewhere.
        for (const auto& [gui, where] : guiPointer_) {
            if (!guiPress_.contains(gui))
                warning(where,
                        "GUI " + inQuotes(guis_.names[gui]) +
                            " never runs GuiPressInput (mode bind) to get a pointer button, so its items are "
                            "never over, down or clicked");
            else if (!cursorEnabled_)
                warning(where,
                        "no SetCursor (kind enable, \"true\") enables the cursor, and while it is off no "
                        "pointer event reaches a GUI");
        }
    }

    // Events that nothing handles, and handlers that nothing raises, are only warnings: a handler
    // may be meant for content still to come.
    void events() {
        std::set<std::string> handled, called;
        for (const Use& h : handlers_) handled.insert(h.name);
        for (const Use& c : calls_) called.insert(c.name);
        // warned keeps each event name to one warning, however many actions raise it.
        std::set<std::string> warned;
        for (const Use& c : calls_)
            if (!handled.contains(c.name) && warned.insert(c.name).second)
                warning(c.where,
                        "no handler anywhere handles the event " + inQuotes(c.name) +
                            didYouMean(c.name, {handled.begin(), handled.end()}),
                        c.context);
        warned.clear();
        for (const Use& h : handlers_) {
            // Engine events are raised by the engine itself, so their handlers are not reported.
            if (called.contains(h.name) || isBuiltinEvent(h.name) || !warned.insert(h.name).second) continue;
            if (std::any_of(callPrefixes_.begin(), callPrefixes_.end(),
                            [&](const std::string& p) { return h.name.starts_with(p); }))
                continue;
            // Suggestions come from the raised events and the engine's own events.
            std::vector<std::string> known{called.begin(), called.end()};
            for (const BuiltinEvent& b : builtinEvents()) known.push_back(b.name);
            warning(h.where,
                    "no action or engine event raises " + inQuotes(h.name) + didYouMean(h.name, known));
        }
    }

    // --- Project tables -------------------------------------------------------------------------

    void topLevel(Json& p) {
        static const std::vector<std::string> kTopKeys{"format",
                                                       "layout",
                                                       "header",
                                                       "resolutions",
                                                       "groups",
                                                       "images",
                                                       "waves",
                                                       "sounds",
                                                       "fonts",
                                                       "cursors",
                                                       "objects",
                                                       "tiles",
                                                       "collisions",
                                                       "particles",
                                                       "inputEvents",
                                                       "gameScript",
                                                       "scripts",
                                                       "localization",
                                                       "localizedImageNames",
                                                       "achievements",
                                                       "leaderboards",
                                                       "levels",
                                                       "guis",
                                                       "strayPictures",
                                                       "videos"};
        // Top-level keys are checked against this fixed list.
        unknownKeys(p, "", kTopKeys);
        const Json& layout = member(p, "layout");
        if (!layout.is_null() && layout != "packed" && layout != "development")
            error("layout", "expected \"development\" or \"packed\", not " + shown(layout));
        for (const char* name : {"resolutions", "groups", "images", "waves", "sounds", "fonts", "cursors",
                                 "objects", "tiles", "collisions", "particles", "scripts",
                                 "localizedImageNames", "leaderboards", "levels", "guis", "videos"})
            if (!member(p, name).is_null() && !member(p, name).is_array())
                error(name, "expected a list, not " + shown(p[name]));
        // Pictures and per-resolution fields below are counted against this number, so it is set
        // before any record is walked.
        resolutionCount_ = list(p, "resolutions").size();

        if (p.contains("header")) {
            record(records::header.name, records::header.fields, p["header"], "header", {}, {"extra"});
            // header.extra is checked as hex bytes, not as a described field.
            hex(member(p["header"], "extra"), "header.extra");
        }
        entries(p, "resolutions", records::resolution, false, {});
        for (std::size_t i = 0; i < list(p, "groups").size(); ++i)
            text(p["groups"][i], indexOf("groups", i), {});
        images(p);
        waves(p);
        videos(p);
        entries(p, "sounds", records::sound, true, {"name"});
        // TrueType fonts are skipped here and checked by trueTypeFonts().
        entries(p, "fonts", records::font, true, {"name"}, false, isTrueTypeFont);
        trueTypeFonts(p);
        entries(p, "cursors", records::cursor, true, {"name"});
        // A table with a payload description is checked record by record; any other table must
        // give each non-null entry as hex or raw bytes.
        for (const char* t : kRawTables) {
            const RecordType* type = payloadTableType(t);
            if (type) {
                entries(p, t, *type, true,
                        std::string_view(t) == "objects" ? std::vector<std::string>{}
                                                         : std::vector<std::string>{"name"});
            } else {
                for (std::size_t i = 0; i < list(p, t).size(); ++i)
                    if (!p[t][i].is_null() && !raw(p[t][i], indexOf(t, i), {}))
                        error(indexOf(t, i),
                              "these records are carried as {\"hex\": ...} or {\"raw\": file}");
            }
        }
        // Input events and the game script may also be given as raw or hex bytes.
        if (p.contains("inputEvents") && !raw(p["inputEvents"], "inputEvents", {}))
            record(records::inputEvents.name, records::inputEvents.fields, p["inputEvents"], "inputEvents",
                   {});
        if (p.contains("gameScript") && !raw(p["gameScript"], "gameScript", {}))
            record(records::script.name, records::script.fields, p["gameScript"], "gameScript", {});
        entries(p, "scripts", records::script, false, {"name"}, true);
        for (std::size_t i = 0; i < list(p, "localizedImageNames").size(); ++i)
            record(records::localizedImageName.name, records::localizedImageName.fields,
                   p["localizedImageNames"][i], indexOf("localizedImageNames", i), {});
        localization(p);
        achievements(p);
        entries(p, "leaderboards", records::leaderboard, false, {});
        // Levels and GUIs come last, after scripts have been collected.
        entries(p, "levels", records::level, false, {"name"}, true);
        entries(p, "guis", records::gui, false, {"name"}, true);
        // Level scripts are matched only by their names as written, with empty names skipped.
        for (const Use& s : levelScripts_)
            if (!s.name.empty() &&
                std::find(scripts_.names.begin(), scripts_.names.end(), s.name) == scripts_.names.end())
                error(s.where, "no script is named " + inQuotes(s.name) + didYouMean(s.name, scripts_.names));
    }

    // A record given as its bytes: {"hex"} or {"raw": file}. Returns whether it is one.
    bool raw(const Json& v, const std::string& where, const std::string& owner) {
        // Returns false for anything not in byte form, so the caller checks it as a record
        // instead.
        if (!v.is_object() || !(v.contains("hex") || v.contains("raw"))) return false;
        if (v.contains("hex")) hex(v["hex"], keyOf(where, "hex"));
        if (v.contains("raw")) file(v["raw"], keyOf(where, "raw"), owner);
        return true;
    }

    void hex(const Json& v, const std::string& where) {
        if (v.is_null()) return;
        // Unlike fromHex, this accepts no spaces: only an even number of hex digits.
        if (!v.is_string() || v.get<std::string>().size() % 2 != 0 ||
            v.get<std::string>().find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            error(where, "expected hex digits, two per byte");
    }

    // A table of records; `flagged` tables take null for an absent entry; `mustName` ones need a name.
    void entries(Json& p, const char* name, const RecordType& type, bool flagged,
                 std::vector<std::string> extra, bool mustName = false,
                 bool (*checkedElsewhere)(const Json&) = nullptr) {
        for (std::size_t i = 0; i < list(p, name).size(); ++i) {
            Json& entry = p[name][i];
            const std::string where = indexOf(name, i);
            // flagged tables take null for an absent entry; in other tables null goes on and is
            // reported, for example as a missing name.
            if (entry.is_null() && flagged) continue;
            // Entries checked elsewhere skip even the name check.
            if (checkedElsewhere && checkedElsewhere(entry)) continue;
            if (mustName && !member(entry, "name").is_string())
                error(keyOf(where, "name"), "every entry of " + std::string(name) + " needs a name");
            // A byte-form entry keeps only its extra keys beside "hex" and "raw"; it has no fields
            // to check.
            if (raw(entry, where, {})) {
                std::vector<std::string> allowed = extra;
                allowed.insert(allowed.end(), {"hex", "raw"});
                unknownKeys(entry, where, allowed);
                continue;
            }
            // currentGui_ names the GUI being walked, so handler() and uses() can tie pointer
            // handlers and GuiPressInput to it.
            currentGui_ = std::string_view(name) == "guis" ? static_cast<int>(i) : -1;
            if (std::string_view(name) == "levels" && member(entry, "script").is_string())
                levelScripts_.push_back({entry["script"].get<std::string>(), keyOf(where, "script"), {}});
            record(type.name, type.fields, entry, where, {}, extra);
        }
        // Reset after the loop, so records walked later belong to no GUI.
        currentGui_ = -1;
    }

    // TrueType fonts (truetype.h) are rendered as pack will render them; characters the font
    // lacks, or that no font of the engine can index, are warnings.
    void trueTypeFonts(const Json& p) {
        const std::vector<char32_t>* outsideShown = nullptr;
        std::vector<char32_t> outside;
        std::vector<char16_t> chars;
        for (std::size_t i = 0; i < list(p, "fonts").size(); ++i) {
            const Json& font = p["fonts"][i];
            if (!isTrueTypeFont(font)) continue;
            const std::string where = indexOf("fonts", i);
            unknownKeys(font, where, {"name", "ttf", "size", "spacing", "lineHeight"});
            // The packed atlas gets this name, so an image with the same name would clash.
            const std::string atlas = "Graphics\\TrueType\\Font" + std::to_string(i) + ".png";
            for (const Json& image : list(p, "images"))
                if (member(image, "name") == atlas)
                    error(where, "its atlas is named " + inQuotes(atlas) + ", which an image already is");
            // Rendering needs the font file, so without a reader only the keys and the atlas name
            // are checked.
            if (!read_) continue;
            // The texts' characters are gathered once and reused for every TrueType font.
            if (chars.empty()) chars = projectCharacters(p, &outside);
            try {
                const TrueTypeAtlas rendered = renderTrueTypeFont(font, read_, chars, where);
                if (!rendered.missing.empty()) {
                    std::string list;
                    // At most the first 12 missing characters are listed, with " ..." when there
                    // are more.
                    for (std::size_t k = 0; k < rendered.missing.size() && k < 12; ++k)
                        list += (k ? " " : "") + utf16ToUtf8(std::u16string(1, rendered.missing[k]));
                    warning(where, "the font has no glyph for " + std::to_string(rendered.missing.size()) +
                                       " character(s) the texts use (" + list +
                                       (rendered.missing.size() > 12 ? " ..." : "") +
                                       "); they show as its missing-glyph box");
                }
            } catch (const ContentError& e) {
                // The message names the record and often its key: report it there.
                std::string message = e.what(), at = where;
                if (message.starts_with(where)) {
                    // The location is cut from the message: where "fonts[2]" and message
                    // "fonts[2].ttf: cannot read" give the place "fonts[2].ttf" and the message
                    // "cannot read".
                    const std::size_t colon = message.find(": ", where.size());
                    if (colon != std::string::npos) {
                        at = message.substr(0, colon);
                        message = message.substr(colon + 2);
                    }
                }
                error(at, message);
            }
            if (!outside.empty() && !outsideShown) {
                // outsideShown only marks that the warning has been given, so it appears once for
                // the project.
                outsideShown = &outside;
                warning(where, std::to_string(outside.size()) +
                                   " character(s) of the texts lie beyond U+FFFF, which fonts do not index; "
                                   "they are left out of the atlas");
            }
        }
    }

    void images(Json& p) {
        for (std::size_t i = 0; i < list(p, "images").size(); ++i) {
            Json& image = p["images"][i];
            const std::string where = indexOf("images", i);
            // Null images are absent entries and have no pictures to check.
            if (image.is_null()) continue;
            const std::string owner = " (image " + inQuotes(textOrEmpty(member(image, "name"))) + ")";
            if (raw(image, where, owner)) {
                // Images in byte form may still list their pictures, which are checked below.
                unknownKeys(image, where, {"hex", "raw", "pictures", "localizedPictures"});
            } else {
                record(records::image.name, records::image.fields, image, where, {},
                       {"pictures", "localizedPictures"});
            }
            picturesOf(image, where, owner);
        }
        // Pictures of indexes without an image record, as dump keeps them.
        for (std::size_t i = 0; i < list(p, "strayPictures").size(); ++i) {
            const Json& stray = p["strayPictures"][i];
            const std::string where = indexOf("strayPictures", i);
            unknownKeys(stray, where, {"image", "pictures", "localizedPictures"});
            // A stray picture set is identified only by the image index it belongs to.
            if (!member(stray, "image").is_number_integer())
                error(keyOf(where, "image"), "expected an image index");
            picturesOf(stray, where, {});
        }
    }

    void picturesOf(const Json& image, const std::string& where, const std::string& owner) {
        if (image.contains("pictures")) pictures(image["pictures"], keyOf(where, "pictures"), owner);
        const Json& localized = member(image, "localizedPictures");
        if (localized.is_null()) return;
        if (!localized.is_object()) {
            error(keyOf(where, "localizedPictures"), "expected {\"common\" or a language: pictures}");
            return;
        }
        for (auto& [language, list] : localized.items()) {
            // Keys other than "common" must be language codes that languageCode accepts.
            if (language != "common") {
                try {
                    (void)languageCode(language);
                } catch (const ContentError& e) {
                    error(keyOf(keyOf(where, "localizedPictures"), language), e.what());
                }
            }
            pictures(list, keyOf(keyOf(where, "localizedPictures"), language), owner);
        }
    }

    void pictures(const Json& v, const std::string& where, const std::string& owner) {
        // One picture stands for every resolution. With 3 resolutions, lists of 1 or 3 pass and a
        // list of 2 fails; a bad count still has its items checked.
        if (!v.is_array() || (v.size() != 1 && v.size() != resolutionCount_)) {
            error(where, "expected one picture, or one per resolution (" + std::to_string(resolutionCount_) +
                             ")" + owner);
            if (!v.is_array()) return;
        }
        for (std::size_t i = 0; i < v.size(); ++i) picture(v[i], indexOf(where, i), owner);
        // Only plain pictures, not localized ones, need their first picture to be a PNG in the
        // development layout.
        if (layout_ == Layout::Development && where.ends_with(".pictures") && !v.empty() &&
            !member(v[0], "png").is_string())
            error(where, "loose pictures of the development layout are PNG files" + owner);
    }

    void picture(const Json& v, const std::string& where, const std::string& owner) {
        if (raw(v, where, owner)) return;
        if (!v.is_object()) {
            error(where, "expected a picture {\"png\": file, \"frames\": [...]}, not " + shown(v) + owner);
            return;
        }
        unknownKeys(v, where, {"png", "jpeg", "alpha", "frameCount", "frames", "sideHeader"});
        const Json& frameCount = member(v, "frameCount");
        if (!frameCount.is_null() && !frameCount.is_number_integer())
            error(keyOf(where, "frameCount"), "expected a whole number, not " + shown(frameCount));
        const Json& frames = member(v, "frames");
        if (!frames.is_null() && !frames.is_array())
            error(keyOf(where, "frames"), "expected a list of frames");
        static const RecordType kFrame{
            "Frame",
            {{"index", K::Int}, {"left", K::Int}, {"right", K::Int}, {"top", K::Int}, {"bottom", K::Int}}};
        // record() needs a mutable value and v is const, so the frames are checked on a copy;
        // nothing in them is resolved into the report.
        Json copy = frames.is_array() ? frames : Json::array();
        for (std::size_t i = 0; i < copy.size(); ++i)
            record("Frame", kFrame.fields, copy[i], indexOf(keyOf(where, "frames"), i), {});
        // A side header is three bytes, written as six hex digits.
        if (member(v, "sideHeader").is_string() && v["sideHeader"].get<std::string>().size() != 6)
            error(keyOf(where, "sideHeader"), "three bytes: six hex digits");

        std::optional<PictureSize> size;
        if (v.contains("png")) {
            const Bytes b = file(v["png"], keyOf(where, "png"), owner);
            if (!b.empty() && !isPng(b))
                error(keyOf(where, "png"),
                      inQuotes(textOrEmpty(v["png"])) + " is " + formatOf(b) + ", not a PNG picture" + owner);
            else if (!b.empty())
                size = pictureSize(b);
        } else if (v.contains("jpeg")) {
            const Bytes b = file(v["jpeg"], keyOf(where, "jpeg"), owner);
            if (!b.empty() && !isJpeg(b))
                error(keyOf(where, "jpeg"), inQuotes(textOrEmpty(v["jpeg"])) + " is " + formatOf(b) +
                                                ", not a JPEG picture" + owner);
            else if (!b.empty())
                size = pictureSize(b);
            // A JPEG carries no alpha, so its transparency comes from a second JPEG.
            if (!v.contains("alpha")) {
                error(where, "a JPEG picture needs its \"alpha\" picture too" + owner);
            } else {
                const Bytes a = file(v["alpha"], keyOf(where, "alpha"), owner);
                if (!a.empty() && !isJpeg(a))
                    error(keyOf(where, "alpha"), inQuotes(textOrEmpty(v["alpha"])) + " is " + formatOf(a) +
                                                     ", not a JPEG picture" + owner);
            }
        } else {
            error(where, "a picture needs \"png\", or \"jpeg\" and \"alpha\"" + owner);
        }
        // Frames are compared with the picture only when its size could be read.
        if (!size || !frames.is_array()) return;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            const Json& f = frames[i];
            auto n = [&](const char* k) {
                return member(f, k).is_number_integer() ? f[k].get<std::int64_t>() : 0;
            };
            const std::int64_t left = n("left"), right = n("right"), top = n("top"), bottom = n("bottom");
            // Coordinates are inclusive pixel positions, and a missing one counts as 0. In a 64 x
            // 32 picture right may be 0 to 63, so 64 lies outside.
            auto inside = [](std::int64_t x, int extent) { return x >= 0 && x < extent; };
            if (!inside(left, size->width) || !inside(right, size->width) || !inside(top, size->height) ||
                !inside(bottom, size->height))
                error(indexOf(keyOf(where, "frames"), i),
                      "frame " + std::to_string(n("index")) + " (left " + std::to_string(left) + ", right " +
                          std::to_string(right) + ", top " + std::to_string(top) + ", bottom " +
                          std::to_string(bottom) + ") lies outside the " + std::to_string(size->width) +
                          " x " + std::to_string(size->height) +
                          " picture; right and bottom are the last pixel inside" + owner);
        }
    }

    // A file the project names: it must stay inside the project and exist. Returns its bytes
    // (empty when unread).
    Bytes file(const Json& v, const std::string& where, const std::string& owner) {
        if (!v.is_string()) {
            error(where, "expected a file path relative to the project folder, not " + shown(v) + owner);
            return {};
        }
        std::string path;
        try {
            // checkedRelativePath keeps the path inside the project folder.
            path = checkedRelativePath(v.get<std::string>(), where);
        } catch (const ContentError& e) {
            // The thrown message starts with where and ": ", which is cut before the owner is
            // added.
            error(where, std::string(e.what()).substr(where.size() + 2) + owner);
            return {};
        }
        // Without a reader, empty bytes skip every content test that follows.
        if (!read_) return {};
        try {
            // Any failure to read is reported as the file missing.
            return read_(path);
        } catch (const std::exception&) {
            error(where, "the file " + inQuotes(path) + " is missing from the project folder" + owner);
            return {};
        }
    }

    void waves(Json& p) {
        for (std::size_t i = 0; i < list(p, "waves").size(); ++i) {
            Json& wave = p["waves"][i];
            const std::string where = indexOf("waves", i);
            if (wave.is_null()) {
                // Unlike other tables, waves have no absent entries.
                error(where, "every wave is present: null is not allowed here");
                continue;
            }
            const std::string owner = " (wave " + inQuotes(textOrEmpty(member(wave, "name"))) + ")";
            if (raw(wave, where, owner)) {
                unknownKeys(wave, where, {"hex", "raw", "data"});
            } else {
                record(records::wave.name, records::wave.fields, wave, where, {}, {"data"});
            }
            const Json& data = member(wave, "data");
            if (data.is_null() || raw(data, keyOf(where, "data"), owner)) continue;
            const std::string at = keyOf(where, "data");
            if (!data.is_object()) {
                error(at, "expected {\"file\": ..., \"format\": \"wav\" or \"aac\"}, not " + shown(data));
                continue;
            }
            unknownKeys(data, at, {"file", "format"});
            const Json& format = member(data, "format");
            if (!format.is_null() && !format.is_number_integer() && format != "wav" && format != "aac")
                error(keyOf(at, "format"), "expected \"wav\" or \"aac\", not " + shown(format));
            const std::string path = textOrEmpty(member(data, "file"));
            // Format 1 or "wav" means WAV. Without a format, a .wav or .WAV file name does, and
            // anything else is taken for AAC.
            const bool wav = format == "wav" || (format.is_number_integer() && format == 1) ||
                             (format.is_null() && (path.ends_with(".wav") || path.ends_with(".WAV")));
            const Bytes b = file(member(data, "file"), keyOf(at, "file"), owner);
            // Empty bytes mean the file was not read or is empty, so there is nothing to test.
            if (b.empty()) continue;
            if (wav && !isRiff(b))
                error(keyOf(at, "file"), inQuotes(path) + " is " + formatOf(b) + ", not a WAV sound" + owner);
            else if (!wav && (isPng(b) || isJpeg(b)))
                error(keyOf(at, "file"),
                      inQuotes(path) + " is " + formatOf(b) + ", not an AAC sound" + owner);
            else if (!wav && isRiff(b))
                warning(keyOf(at, "format"),
                        inQuotes(path) + " is a WAV sound; give \"format\": \"wav\"" + owner);
        }
    }

    // Films are copied as they are: a name to play them by and an Ogg file.
    void videos(Json& p) {
        std::set<std::string> names;
        for (std::size_t i = 0; i < list(p, "videos").size(); ++i) {
            Json& video = p["videos"][i];
            const std::string where = indexOf("videos", i);
            if (!video.is_object()) {
                error(where, "expected {\"name\": ..., \"file\": ...}, not " + shown(video));
                continue;
            }
            unknownKeys(video, where, {"name", "file"});
            const Json& name = member(video, "name");
            if (!name.is_string() || name.get<std::string>().empty()) {
                error(keyOf(where, "name"), "expected the film's name, not " + shown(name));
                continue;
            }
            // Film names must be unique, because films are played by name.
            if (!names.insert(name.get<std::string>()).second)
                error(keyOf(where, "name"), "a second film named " + inQuotes(name.get<std::string>()));
            const std::string owner = " (film " + inQuotes(name.get<std::string>()) + ")";
            const Bytes b = file(member(video, "file"), keyOf(where, "file"), owner);
            // "OggS" begins every Ogg page, so a file without it is not an Ogg film.
            if (!b.empty() && !startsWith(b, {'O', 'g', 'g', 'S'}))
                error(keyOf(where, "file"), inQuotes(textOrEmpty(member(video, "file"))) + " is " +
                                                formatOf(b) + ", not an Ogg film" + owner);
        }
    }

    void localization(Json& p) {
        if (!p.contains("localization")) return;
        const Json& l = p["localization"];
        if (!l.is_object()) {
            error("localization", "expected an object, not " + shown(l));
            return;
        }
        unknownKeys(l, "localization", {"form", "languages", "textCount", "texts", "separate"});
        const Json& form = member(l, "form");
        if (!form.is_null() && form != "single" && form != "languages")
            error("localization.form", "expected \"single\" or \"languages\", not " + shown(form));
        // Each language name must be a code that languageCode accepts.
        for (std::size_t i = 0; i < list(l, "languages").size(); ++i) {
            const Json& name = l["languages"][i];
            try {
                (void)languageCode(textOrEmpty(name));
            } catch (const ContentError& e) {
                error(indexOf("localization.languages", i), e.what());
            }
        }
        const Json& texts = member(l, "texts");
        if (!texts.is_null() && !texts.is_object())
            error("localization.texts", "expected {language: [texts]}, not " + shown(texts));
        if (texts.is_object())
            for (const auto& [language, entries] : texts.items()) {
                const std::string where = keyOf("localization.texts", language);
                try {
                    (void)languageCode(language);
                } catch (const ContentError& e) {
                    error(where, e.what());
                }
                if (!entries.is_array()) {
                    error(where, "expected a list of texts (null for none), not " + shown(entries));
                    continue;
                }
                // null is allowed in a language's list, as a text with no words.
                for (std::size_t i = 0; i < entries.size(); ++i)
                    if (!entries[i].is_null() && !entries[i].is_string())
                        error(indexOf(where, i), "expected a text or null, not " + shown(entries[i]));
            }
        const std::size_t languages = texts.is_object() ? texts.size() : 0;
        // Only the packed layout needs form "languages" for more than one language.
        if (form != "languages" && languages > 1 && layout_ == Layout::Packed)
            error("localization", "several languages need \"form\": \"languages\"");
    }

    void achievements(Json& p) {
        if (!p.contains("achievements")) return;
        Json& a = p["achievements"];
        if (!a.is_object()) {
            error("achievements", "expected an object, not " + shown(a));
            return;
        }
        unknownKeys(a, "achievements",
                    {"switchA", "switchB", "reserved", "list", "switchBSettings", "reservedRecords"});
        // These three settings are single bytes, from 0 to 255.
        for (const char* k : {"switchA", "switchB", "reserved"})
            if (!member(a, k).is_null() && !(a[k].is_number_integer() && a[k].get<std::int64_t>() >= 0 &&
                                             a[k].get<std::int64_t>() <= 255))
                error(keyOf("achievements", k), "expected a number 0 to 255, not " + shown(a[k]));
        for (std::size_t i = 0; i < list(a, "list").size(); ++i)
            record(records::achievement.name, records::achievement.fields, a["list"][i],
                   indexOf("achievements.list", i), {});
        // At most five texts each for switchBSettings and every reserved record.
        texts(member(a, "switchBSettings"), "achievements.switchBSettings", {}, false, 5);
        for (std::size_t i = 0; i < list(a, "reservedRecords").size(); ++i)
            texts(a["reservedRecords"][i], indexOf("achievements.reservedRecords", i), {}, false, 5);
    }

    // Files the development layout writes, by the content name that makes each: two names that
    // land on one file (the engine's file names ignore case) would overwrite each other.
    void looseFileClashes(const Json& p) {
        // The key is the lowered path with forward slashes, so names differing only in case or
        // slash direction land on one entry.
        std::map<std::string, std::pair<std::string, std::string>> written; // folded path: where, path
        auto add = [&](const std::string& path, const std::string& where) {
            std::string normal = path;
            std::replace(normal.begin(), normal.end(), '\\', '/');
            // emplace fails on a second name for the same folded path, and that name is reported
            // against the first.
            const auto [it, fresh] = written.emplace(lowered(normal), std::pair{where, normal});
            if (!fresh)
                error(where, "writes the file " + inQuotes(normal) + ", as " + it->second.first + " does (" +
                                 inQuotes(it->second.second) + "): one would overwrite the other");
        };
        // The two main files are added first, so a content name landing on either is reported as a
        // clash with it.
        add(paths::kDevData, "the main data file");
        add(paths::kDevLocalization, "the localization file");
        const Json& images = list(p, "images");
        for (std::size_t i = 0; i < images.size(); ++i) {
            const Json& pics = member(images[i], "pictures");
            const std::string name = textOrEmpty(member(images[i], "name"));
            // Only images with plain pictures and a name become loose files.
            if (!pics.is_array() || pics.empty() || name.empty()) continue;
            const std::string where = indexOf("images", i) + ".name";
            add(name, where);
            const std::string side = sideFileName(name);
            const auto dot = name.find_last_of('.');
            // size() - dot counts the dot, so "Hero.png" gives 4 and passes, while "Hero.jpeg"
            // gives 5 and warns.
            if (dot == std::string::npos || name.size() - dot != 4)
                warning(where, inQuotes(name) +
                                   " has no three-letter extension, so its frame table is written as " +
                                   inQuotes(side));
            add(side, where + " (its frame table)");
        }
        const Json& waves = list(p, "waves");
        for (std::size_t i = 0; i < waves.size(); ++i) {
            const Json& data = member(waves[i], "data");
            const std::string name = textOrEmpty(member(waves[i], "name"));
            // Waves whose data is a file, not bytes, are written under their own name.
            if (data.is_object() && !data.contains("hex") && !data.contains("raw") && !name.empty())
                add(name, indexOf("waves", i) + ".name");
        }
        for (const auto& [table, folder] :
             {std::pair{"levels", paths::kDevLevels}, std::pair{"guis", paths::kDevGui}}) {
            const Json& entries = list(p, table);
            for (std::size_t i = 0; i < entries.size(); ++i) {
                const std::string name = textOrEmpty(member(entries[i], "name"));
                // Levels and GUIs are written under their folders, so a level and a GUI may share
                // a name without clashing.
                if (!name.empty()) add(folder + name, indexOf(table, i) + ".name");
            }
        }
    }

    const ProjectReader& read_;
    Layout layout_;
    CheckReport report_;
    std::size_t resolutionCount_ = 0;
    Table images_, fonts_, sounds_, waves_, objects_, particles_, tiles_, collisions_, levels_, guis_,
        scripts_, groups_, inputs_, texts_;
    // Runs parallel to images_: one frame count per image, -1 when unknown.
    std::vector<int> imageFrames_;
    std::vector<Use> layerUses_;
    // Names used by text, gathered during the walk and compared in deferred() and events() once
    // all tables are seen.
    std::vector<Use> handlers_, calls_, levelUses_, guiUses_, resourceUses_, processUses_, inputUses_,
        timerUses_, levelScripts_;
    // Prefixes from Switch actions; a handler beginning with one counts as raised.
    std::vector<std::string> callPrefixes_;
    std::set<std::string> processes_;
    std::set<std::int64_t> timers_;
    // -1 outside the guis table; otherwise the index of the GUI being walked.
    int currentGui_ = -1;
    std::map<int, std::string> guiPointer_; // GUIs with pointer handlers: the first one
    std::set<int> guiPress_;                // GUIs that bind a pointer button
    bool cursorEnabled_ = false, loadingData_ = false;
    std::string firstProcess_;
};

} // namespace

// Describes a field's reference using the same refOf rules the checker uses, so the description
// matches the checks. Returns null for fields that refer to nothing.
const char* referencedTable(const std::string& owner, const Field& field, std::span<const Field> siblings) {
    switch (refOf(owner, field, siblings)) {
    case Ref::None:
        return nullptr;
    case Ref::Image:
        return "image (index or name)";
    case Ref::Frame:
        return "frame of the record's image";
    case Ref::Frames:
        return "frames of the record's image";
    case Ref::Font:
        return "font (index or name)";
    case Ref::Sound:
        return "sound (index or name)";
    case Ref::Wave:
        return "waves (indexes or names)";
    case Ref::Text:
        return "localized text (index, or its words in the first language)";
    case Ref::Object:
        return "object record (index or name)";
    case Ref::Particle:
        return "particle effect (index or name)";
    case Ref::Group:
        return "group (index or name, -1 none)";
    case Ref::View:
        return "view of the item's views (-1 none)";
    }
    return nullptr;
}

std::string Finding::text() const {
    // Example: "error: images[0].png: the file "a.png" is missing from the project folder".
    return std::string(error ? "error: " : "warning: ") + (where.empty() ? "" : where + ": ") + message;
}

std::size_t CheckReport::errors() const {
    return static_cast<std::size_t>(
        std::count_if(findings.begin(), findings.end(), [](const Finding& f) { return f.error; }));
}

std::size_t CheckReport::warnings() const {
    // Every finding that is not an error is a warning.
    return findings.size() - errors();
}

std::string nearestName(const std::string& given, const std::vector<std::string>& known) {
    std::string best;
    std::size_t bestDistance = SIZE_MAX;
    const std::string folded = lowered(given);
    for (const std::string& name : known) {
        // The name already given is no suggestion, and neither is an empty name.
        if (name.empty() || name == given) continue;
        // A difference of case only counts as distance 0, so it beats any spelling slip.
        const std::size_t d = lowered(name) == folded ? 0 : editDistance(folded, lowered(name));
        if (d < bestDistance) {
            bestDistance = d;
            best = name;
        }
    }
    // A slip: case, or about a letter in three.
    const std::size_t allowed = std::max<std::size_t>(1, given.size() / 3);
    return bestDistance <= allowed ? best : std::string();
}

CheckReport checkProject(const Json& project, const ProjectReader& read, Layout layout) {
    // Imports are checked as the records they become; an import that fails is reported first.
    std::vector<ImportProblem> problems;
    // Imports are expanded into records first; the checker walks the expanded project.
    const Json expanded = expandImports(project, read, problems);
    CheckReport report = Checker(expanded, read, layout).run();
    std::vector<Finding> findings;
    for (const ImportProblem& p : problems) findings.push_back({true, p.where, p.message});
    // Import problems go first, as errors, before the checker's own findings.
    report.findings.insert(report.findings.begin(), findings.begin(), findings.end());
    return report;
}

FileSet checkedPack(const Json& project, const ProjectReader& read, Layout layout,
                    std::vector<Finding>& warnings, const Progress& progress) {
    CheckReport report = checkProject(project, read, layout);
    std::string errors;
    for (const Finding& f : report.findings) {
        // Each error becomes an indented line of one ContentError, and warnings go back to the
        // caller.
        if (f.error)
            errors += "\n  " + f.text();
        else
            warnings.push_back(f);
    }
    if (!errors.empty())
        throw ContentError("the project has " + std::to_string(report.errors()) + " error" +
                           (report.errors() == 1 ? "" : "s") + ":" + errors);
    // The resolved project is packed, with names already replaced by indexes.
    return pack(report.resolved, read, layout, progress);
}

std::vector<std::string> otherLayoutFiles(const fs::path& gameDir, Layout layout) {
    std::vector<std::string> found;
    const std::vector<std::string> packed{paths::kPackedData, paths::kGraphics, paths::kSound,
                                          paths::kPackedLocalization, paths::kSeparateLocalization};
    const std::vector<std::string> development{paths::kDevData, paths::kDevLocalization, paths::kDevGui,
                                               paths::kDevLevels};
    std::error_code error;
    // Only the other layout's names are looked for: packing Packed looks for development files,
    // and the reverse. With the error_code overload, an entry that cannot be checked counts as
    // absent.
    for (const std::string& name : layout == Layout::Packed ? development : packed)
        if (fs::exists(gameDir / name, error)) found.push_back(name);
    return found;
}

} // namespace bramble::tool
