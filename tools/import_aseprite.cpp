// Aseprite sprite sheets (File > Export Sprite Sheet, JSON data, frames as an array or a hash):
// the picture with its frame rectangles, and one animated view per tag.
#include "import.h"

#include <algorithm>
#include <optional>

namespace bramble::tool::imports {

namespace {

// Bounds far beyond any real sheet, so that a hostile one cannot make the packer work for ever.
constexpr std::int64_t kMaxFrames = 65536;
// Bounds each frame's x, y, w and h, so the inclusive right and bottom edges worked out when the
// image is imported (x + w - 1, at most 2^21) still fit an int.
constexpr std::int64_t kMaxCoordinate = 1 << 20;
// Caps a tag's repeat count; a view's frame list grows by one whole pass per repeat.
constexpr std::int64_t kMaxRepeat = 64;

// One sheet frame: its rectangle in the sheet's picture, in pixels, and how long it shows;
// durationMs stays 100 when the sheet gives no "duration".
struct SheetFrame {
    int x = 0, y = 0, w = 0, h = 0, durationMs = 100;
};

// A tag's frames run from `from` to `to` inclusive, as indices into Sheet::frames; readSheet
// checks that from <= to and both lie inside the frame list.
struct SheetTag {
    std::string name;
    int from = 0, to = 0, repeat = 0; // repeat 0: for ever
    std::string direction;
};

// A sheet as read by readSheet, with every frame rectangle and tag range already checked against
// the bounds above.
struct Sheet {
    std::string file;  // the sheet's project path
    std::string image; // the picture's project path
    std::vector<SheetFrame> frames;
    std::vector<SheetTag> tags;
};

// Messages read "file: where: message", with the middle part left out when `where` is empty, e.g.
// "hero.json: frames[3].frame: w: missing".
[[noreturn]] void fail(const Sheet& sheet, const std::string& where, const std::string& message) {
    throw ContentError(sheet.file + ": " + (where.empty() ? "" : where + ": ") + message);
}

// An integer value with inclusive bounds. A non-object `object` counts as lacking the key, so an
// absent sub-object reports its first key as missing. When `otherwise` is given, a missing key
// yields it. Non-integer numbers such as 2.5 fail.
std::int64_t number(const Sheet& sheet, const Json& object, const char* key, const std::string& where,
                    std::int64_t low, std::int64_t high, std::optional<std::int64_t> otherwise = {}) {
    const std::string at = where + "." + key;
    if (!object.is_object() || !object.contains(key)) {
        if (otherwise) return *otherwise;
        fail(sheet, at, "missing");
    }
    const Json& v = object[key];
    if (!v.is_number_integer()) fail(sheet, at, "must be a whole number");
    const std::int64_t n = v.get<std::int64_t>();
    if (n < low || n > high)
        fail(sheet, at,
             std::to_string(n) + " is outside " + std::to_string(low) + ".." + std::to_string(high));
    return n;
}

// One entry of "frames": its "frame" rectangle plus its "duration", which defaults to 100 ms and
// must lie between 1 ms and one hour.
SheetFrame frameOf(const Sheet& sheet, const Json& entry, const std::string& where) {
    if (!entry.is_object()) fail(sheet, where, "a frame must be an object");
    if (entry.value("rotated", false))
        fail(sheet, where, "rotated frames cannot be drawn: export the sheet without rotation");
    // With no "frame" the rectangle is null, so number() reports "x" as missing rather than
    // reading garbage.
    const Json& rect = entry.contains("frame") ? entry["frame"] : Json();
    SheetFrame f;
    f.x = static_cast<int>(number(sheet, rect, "x", where + ".frame", 0, kMaxCoordinate));
    f.y = static_cast<int>(number(sheet, rect, "y", where + ".frame", 0, kMaxCoordinate));
    // Width and height start at 1, so the right and bottom edges written for the image are never
    // left of or above the left and top ones.
    f.w = static_cast<int>(number(sheet, rect, "w", where + ".frame", 1, kMaxCoordinate));
    f.h = static_cast<int>(number(sheet, rect, "h", where + ".frame", 1, kMaxCoordinate));
    f.durationMs = static_cast<int>(number(sheet, entry, "duration", where, 1, 3600000, 100));
    // A trimmed frame is smaller than the sprite and placed inside it; views draw every frame at one
    // size, so it would be stretched.
    if (entry.value("trimmed", false)) {
        // A trimmed frame is accepted only when the trim removed nothing: placed at 0,0 inside a
        // source of exactly the frame's size.
        const Json& source = entry.contains("spriteSourceSize") ? entry["spriteSourceSize"] : Json();
        if (number(sheet, source, "x", where + ".spriteSourceSize", 0, kMaxCoordinate) != 0 ||
            number(sheet, source, "y", where + ".spriteSourceSize", 0, kMaxCoordinate) != 0 ||
            number(sheet, entry.value("sourceSize", Json()), "w", where + ".sourceSize", 0, kMaxCoordinate) !=
                f.w ||
            number(sheet, entry.value("sourceSize", Json()), "h", where + ".sourceSize", 0, kMaxCoordinate) !=
                f.h)
            fail(sheet, where, "trimmed frames would be stretched: export the sheet without Trim");
    }
    return f;
}

// Reads the whole sheet. Frames are read in file order, so index n is the n-th frame. The picture
// path is resolved against the sheet's own folder. Tag ranges are checked against the frame count.
Sheet readSheet(const std::string& path, const ProjectReader& read) {
    Sheet sheet;
    sheet.file = path;
    const Json json = parseToolJson(read(path), path);
    if (!json.is_object() || !json.contains("frames") || !json.contains("meta") || !json["meta"].is_object())
        fail(sheet, "", "an Aseprite sheet has \"frames\" and \"meta\"");
    const Json& frames = json["frames"];
    if (!frames.is_array() && !frames.is_object())
        fail(sheet, "frames", "a list, or an object of frames by name");
    // The count is checked before any frame is read, so an oversized sheet fails without a frameOf
    // call per entry.
    if (static_cast<std::int64_t>(frames.size()) > kMaxFrames)
        fail(sheet, "frames", std::to_string(frames.size()) + " frames are too many");
    // A sheet needs at least one frame: with none, `last` below would be -1 and no tag range could
    // be valid.
    if (frames.empty()) fail(sheet, "frames", "the sheet has no frames");
    // A hash keeps the file's order (the project's JSON keeps keys in order): that is frame order.
    std::size_t i = 0;
    for (const auto& [key, entry] : frames.items()) {
        sheet.frames.push_back(
            frameOf(sheet, entry, frames.is_array() ? "frames[" + std::to_string(i) + "]" : "frames." + key));
        ++i;
    }
    const Json& meta = json["meta"];
    if (!meta.contains("image") || !meta["image"].is_string())
        fail(sheet, "meta.image", "the picture's file");
    // `meta.image` is written relative to the sheet, so "img/hero.png" in "art/hero.json" becomes
    // a path under "art/".
    sheet.image = joinPath(path, meta["image"].get<std::string>(), path + ": meta.image");
    // "frameTags" is optional; with none, importAsepriteViews makes one tag over every frame.
    const Json& tags = meta.value("frameTags", Json::array());
    if (!tags.is_array()) fail(sheet, "meta.frameTags", "must be a list");
    // `from` must lie in 0..last and `to` in from..last, so every tag covers at least one frame.
    const auto last = static_cast<std::int64_t>(sheet.frames.size()) - 1;
    for (std::size_t t = 0; t < tags.size(); ++t) {
        const std::string where = "meta.frameTags[" + std::to_string(t) + "]";
        SheetTag tag;
        if (!tags[t].is_object() || !tags[t].contains("name") || !tags[t]["name"].is_string())
            fail(sheet, where, "a tag has a name");
        tag.name = tags[t]["name"].get<std::string>();
        tag.from = static_cast<int>(number(sheet, tags[t], "from", where, 0, last));
        tag.to = static_cast<int>(number(sheet, tags[t], "to", where, tag.from, last));
        tag.direction = tags[t].value("direction", std::string("forward"));
        if (tag.direction != "forward" && tag.direction != "reverse" && tag.direction != "pingpong" &&
            tag.direction != "pingpong_reverse")
            fail(sheet, where + ".direction",
                 "\"" + tag.direction + "\": forward, reverse, pingpong or pingpong_reverse");
        // Newer versions write the repeat count as a text; absent or 0 is for ever.
        if (tags[t].contains("repeat")) {
            const Json& r = tags[t]["repeat"];
            // Starting at -1 makes any value that is neither an integer nor a digit text fail the
            // range check below.
            std::int64_t n = -1;
            if (r.is_number_integer()) n = r.get<std::int64_t>();
            const std::string text = r.is_string() ? r.get<std::string>() : std::string();
            // At most five digits, so stoll cannot overflow: "3" gives 3, while "" or "x" leave -1
            // and fail.
            if (!text.empty() && text.size() < 6 &&
                std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
                n = std::stoll(text);
            if (n < 0 || n > kMaxRepeat)
                fail(sheet, where + ".repeat", "a count from 0 (for ever) to " + std::to_string(kMaxRepeat));
            tag.repeat = static_cast<int>(n);
        }
        sheet.tags.push_back(tag);
    }
    return sheet;
}

// The frames of one pass through a tag in its direction.
std::vector<int> passOf(const SheetTag& tag) {
    // forward holds from..to in order; backward holds the same frames reversed.
    std::vector<int> forward;
    for (int f = tag.from; f <= tag.to; ++f) forward.push_back(f);
    std::vector<int> backward(forward.rbegin(), forward.rend());
    // For from 2 to 5, a pingpong pass is 2,3,4,5 then the inner part of the way back, 4,3.
    // Looping then returns to 2 without repeating 5 or 2. A tag of one or two frames adds nothing
    // on the way back.
    auto bounce = [](std::vector<int> there, const std::vector<int>& back) {
        // There and back without showing either end twice in a row.
        if (back.size() > 2) there.insert(there.end(), back.begin() + 1, back.end() - 1);
        return there;
    };
    if (tag.direction == "reverse") return backward;
    if (tag.direction == "pingpong") return bounce(forward, backward);
    // Starts at the far end: for 2..5 it gives 5,4,3,2,3,4.
    if (tag.direction == "pingpong_reverse") return bounce(backward, forward);
    return forward;
}

// The image entry an object's import names: its index, or its name (the full name, or the bare
// file name when only one image has it).
std::size_t imageIndex(const Json& project, const Json& ref, const std::string& where) {
    const Json& images = project.contains("images") ? project["images"] : Json::array();
    if (ref.is_number_integer()) {
        const auto i = ref.get<std::int64_t>();
        if (i < 0 || i >= static_cast<std::int64_t>(images.size()))
            throw ContentError(where + ": image " + std::to_string(i) + " is not in the images table");
        return static_cast<std::size_t>(i);
    }
    if (!ref.is_string()) throw ContentError(where + ": the image (its name or index) that holds the sheet");
    const std::string name = ref.get<std::string>();
    // Drops the folder, by either kind of slash, and the last extension: "art\\hero.png" becomes
    // "hero", and "hero" stays "hero".
    auto stem = [](std::string s) {
        std::replace(s.begin(), s.end(), '\\', '/');
        s = s.substr(s.find_last_of('/') == std::string::npos ? 0 : s.find_last_of('/') + 1);
        return s.substr(0, s.find_last_of('.'));
    };
    std::vector<std::size_t> exact, bare;
    for (std::size_t i = 0; i < images.size(); ++i) {
        if (!images[i].is_object() || !images[i].contains("name") || !images[i]["name"].is_string()) continue;
        const std::string given = images[i]["name"].get<std::string>();
        if (given == name) exact.push_back(i);
        // An image can land in both lists when its full name has no folder or extension.
        if (stem(given) == name) bare.push_back(i);
    }
    // An exact name wins even when several images share its bare name. A bare name must match
    // exactly one image.
    if (!exact.empty()) return exact.front();
    if (bare.size() == 1) return bare.front();
    throw ContentError(where + ": " +
                       (bare.empty() ? "no image is named \"" : "several images are named \"") + name + "\"");
}

} // namespace

// Replaces the image's "aseprite" key with one picture whose frames are the sheet's rectangles,
// frame n at index n. That numbering is what the views from importAsepriteViews refer to.
void importAsepriteImage(Json& image, const ProjectReader& read, const std::string& where) {
    if (!image["aseprite"].is_string()) throw ContentError("the sheet's JSON file");
    if (image.contains("pictures"))
        throw ContentError("an image takes its picture from the sheet or from \"pictures\", not both");
    const Sheet sheet = readSheet(checkedRelativePath(image["aseprite"].get<std::string>(), where), read);
    Json frames = Json::array();
    for (std::size_t i = 0; i < sheet.frames.size(); ++i) {
        const SheetFrame& f = sheet.frames[i];
        frames.push_back(
            {{"index", i}, {"left", f.x}, {"right", f.x + f.w - 1}, {"top", f.y}, {"bottom", f.y + f.h - 1}});
    }
    image.erase("aseprite");
    image["pictures"] = Json::array({Json{{"png", sheet.image}, {"frames", std::move(frames)}}});
}

// Appends one view per sheet tag to the object's views. The sheet is found through the "aseprite"
// key of the image the options name, looked up in `project`. That key must therefore still be
// there in `project`, not yet replaced by importAsepriteImage.
void importAsepriteViews(Json& object, const Json& project, const ProjectReader& read,
                         const std::string& where) {
    Json options = object["aseprite"];
    // A bare value in place of the options object is taken as the image's name or index.
    if (!options.is_object()) options = Json{{"image", options}};
    for (const auto& [key, unused] : options.items())
        if (key != "image" && key != "width" && key != "height" && key != "offsetX" && key != "offsetY")
            throw ContentError("unknown option \"" + key + "\" (image, width, height, offsetX, offsetY)");
    const std::size_t image = imageIndex(project, options.value("image", Json()), where + ".image");
    const Json& entry = project["images"][image];
    if (!entry.contains("aseprite") || !entry["aseprite"].is_string())
        throw ContentError("image " + std::to_string(image) + " is not imported from an Aseprite sheet");
    const Sheet sheet = readSheet(checkedRelativePath(entry["aseprite"].get<std::string>(), where), read);

    std::vector<SheetTag> tags = sheet.tags;
    // A sheet without tags gets one forward, looping "Default" tag over all of its frames.
    if (tags.empty()) tags.push_back({"Default", 0, static_cast<int>(sheet.frames.size()) - 1, 0, "forward"});
    // Each view needs one size per entry of the project's "resolutions", and at least one when the
    // list is absent or empty.
    const std::size_t resolutions =
        std::max<std::size_t>(1, project.contains("resolutions") ? project["resolutions"].size() : 0);
    auto option = [&](const char* key, int otherwise) {
        if (!options.contains(key)) return otherwise;
        if (!options[key].is_number_integer())
            throw ContentError(std::string(key) + " must be a whole number");
        return options[key].get<int>();
    };
    Json views = object.contains("views") && object["views"].is_array() ? object["views"] : Json::array();
    for (const SheetTag& tag : tags) {
        // Width and height default to the size of the tag's first frame, and offsets default to 0.
        // The same size is used for every resolution.
        const SheetFrame& first = sheet.frames[static_cast<std::size_t>(tag.from)];
        const Json size = {{"width", option("width", first.w)},
                           {"height", option("height", first.h)},
                           {"offsetX", option("offsetX", 0)},
                           {"offsetY", option("offsetY", 0)}};
        std::vector<std::pair<int, int>> shown;
        const std::vector<int> pass = passOf(tag);
        // Repeat 0 means one pass that loops; repeat 3 means three passes without looping. A
        // pingpong tag over 2..5 with repeat 2 shows 12 frames.
        for (int n = 0; n < std::max(1, tag.repeat); ++n)
            for (int f : pass) shown.emplace_back(f, sheet.frames[static_cast<std::size_t>(f)].durationMs);
        Json view = {{"kind", "animated"},     {"name", tag.name}, {"image", image},
                     {"sizes", Json::array()}, {"flip", "none"},   {"shape", nullptr}};
        for (std::size_t r = 0; r < resolutions; ++r) view["sizes"].push_back(size);
        // A single shown frame, such as a one-frame tag with repeat 0 or 1, becomes a static view.
        if (shown.size() == 1) {
            view["kind"] = "static";
            view["frame"] = shown.front().first;
        } else {
            // Per-frame times become one frame time for the view, with each frame repeated for its
            // share of the common step.
            const TimedFrames timed = timedFrames(shown, sheet.file + ": tag \"" + tag.name + "\"");
            view["frames"] = timed.frames;
            view["duration"] = timed.durationMs;
            // Only a tag that repeats for ever loops; a counted one stops after its passes.
            view["loop"] = tag.repeat == 0;
            view["randomStart"] = false;
            view["timing"] = "own";
        }
        views.push_back(std::move(view));
    }
    // With the key gone, the object reads as if its views had been written by hand.
    object.erase("aseprite");
    object["views"] = std::move(views);
}

} // namespace bramble::tool::imports
