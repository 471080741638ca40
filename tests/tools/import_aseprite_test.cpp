// Aseprite sheets as pictures with frames and as animated views named by their tags; damaged sheets
// are errors naming the file and the place.
#include "import.h"

#include <gtest/gtest.h>

namespace {

using namespace bramble::tool;

// Copies each character of the sheet text into a byte, so the in-memory reader serves it as the
// contents of art/bee.json.
Bytes bytesOf(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// Four 24 x 16 frames side by side; in the hash form the names would sort differently from the
// file's order ("bee 10" before "bee 2"), which is the frame order.
const char* kArraySheet = R"({"frames": [
  {"filename": "bee 0", "frame": {"x": 0, "y": 0, "w": 24, "h": 16}, "duration": 100},
  {"filename": "bee 1", "frame": {"x": 24, "y": 0, "w": 24, "h": 16}, "duration": 100},
  {"filename": "bee 2", "frame": {"x": 48, "y": 0, "w": 24, "h": 16}, "duration": 200},
  {"filename": "bee 10", "frame": {"x": 72, "y": 0, "w": 24, "h": 16}, "duration": 300}],
 "meta": {"image": "bee.png", "size": {"w": 96, "h": 16}, "frameTags": [
  {"name": "Fly", "from": 0, "to": 3, "direction": "forward"},
  {"name": "Back", "from": 0, "to": 2, "direction": "reverse"},
  {"name": "Bob", "from": 0, "to": 3, "direction": "pingpong"},
  {"name": "BobBack", "from": 1, "to": 3, "direction": "pingpong_reverse"},
  {"name": "Once", "from": 0, "to": 1, "repeat": "2"},
  {"name": "Still", "from": 3, "to": 3}]}})";

// The same frames and tags keyed by frame name and without meta.size; the test expects it to give
// exactly the views of kArraySheet, so frame order must come from the file, not from the keys.
const char* kHashSheet = R"({"frames": {
  "bee 0": {"frame": {"x": 0, "y": 0, "w": 24, "h": 16}, "duration": 100},
  "bee 1": {"frame": {"x": 24, "y": 0, "w": 24, "h": 16}, "duration": 100},
  "bee 2": {"frame": {"x": 48, "y": 0, "w": 24, "h": 16}, "duration": 200},
  "bee 10": {"frame": {"x": 72, "y": 0, "w": 24, "h": 16}, "duration": 300}},
 "meta": {"image": "bee.png", "frameTags": [
  {"name": "Fly", "from": 0, "to": 3, "direction": "forward"},
  {"name": "Back", "from": 0, "to": 2, "direction": "reverse"},
  {"name": "Bob", "from": 0, "to": 3, "direction": "pingpong"},
  {"name": "BobBack", "from": 1, "to": 3, "direction": "pingpong_reverse"},
  {"name": "Once", "from": 0, "to": 1, "repeat": "2"},
  {"name": "Still", "from": 3, "to": 3}]}})";

// What one expansion gave: the rewritten project and every problem reported on the way; an empty
// list means the import went through.
struct Imported {
    Json project;
    std::vector<ImportProblem> problems;
};

// Expands a project holding one empty resolution, two images and one object, with the sheet stored
// at art/bee.json; the default object names the sheet's image by the bare name "Bee".
Imported import(const std::string& sheet,
                Json object = Json::parse(R"({"name": "Bee", "aseprite": "Bee"})")) {
    const FileSet files = {{"art/bee.json", bytesOf(sheet)}};
    // The unrelated first image puts the sheet's image at index 1, so views that pointed at image
    // 0 by default would fail the checks.
    const Json project = {
        {"resolutions", Json::array({Json::object()})},
        {"images",
         Json::parse(R"([{"name": "Art\\Other"}, {"name": "Art\\Bee.png", "aseprite": "art/bee.json"}])")},
        {"objects", Json::array({object})}};
    Imported out;
    // The reader knows only the one sheet file; problems land in out.problems, which each test
    // checks before looking at the project.
    out.project = expandImports(project, memoryReader(files), out.problems);
    return out;
}

TEST(AsepriteImport, ArrayAndHashSheetsGiveTheFramesAndOneViewPerTag) {
    for (const char* sheet : {kArraySheet, kHashSheet}) {
        SCOPED_TRACE(sheet == kArraySheet ? "array" : "hash");
        const Imported got = import(sheet);
        // The message is streamed only when the assertion fails, that is when problems is
        // non-empty, so element 0 exists.
        ASSERT_TRUE(got.problems.empty()) << got.problems[0].message;
        const Json& image = got.project["images"][1];
        EXPECT_FALSE(image.contains("aseprite"));
        // meta.image "bee.png" is taken relative to the sheet's folder art/, and the image's
        // "aseprite" key is replaced by this picture.
        EXPECT_EQ(image["pictures"][0]["png"], "art/bee.png");
        ASSERT_EQ(image["pictures"][0]["frames"].size(), 4u);
        // Edges are inclusive: x 72 and w 24 give left 72 and right 72 + 24 - 1 = 95; h 16 gives
        // bottom 15.
        EXPECT_EQ(image["pictures"][0]["frames"][3],
                  Json::parse(R"({"index": 3, "left": 72, "right": 95, "top": 0, "bottom": 15})"));

        const Json& views = got.project["objects"][0]["views"];
        ASSERT_EQ(views.size(), 6u);
        // A frame repeats once per 100 ms step of its duration: in Fly frame 2 (200 ms) appears
        // twice and frame 3 (300 ms) three times; BobBack walks 3 down to 1 and back up without
        // repeating either end, giving 3,3,3,2,2,1,2,2.
        struct {
            const char* name;
            const char* frames;
            int duration;
            bool loop;
        } expected[] = {
            // 100, 100, 200, 300 ms: a step of 100.
            {"Fly", "[0, 1, 2, 2, 3, 3, 3]", 100, true},
            {"Back", "[2, 2, 1, 0]", 100, true},
            // There and back, neither end twice in a row.
            {"Bob", "[0, 1, 2, 2, 3, 3, 3, 2, 2, 1]", 100, true},
            {"BobBack", "[3, 3, 3, 2, 2, 1, 2, 2]", 100, true},
            // Twice, then it stays on its last frame.
            {"Once", "[0, 1, 0, 1]", 100, false},
        };
        // Only the five animated tags are checked here; Still, whose tag covers a single frame,
        // becomes a static view checked whole below.
        for (std::size_t i = 0; i < std::size(expected); ++i) {
            SCOPED_TRACE(expected[i].name);
            EXPECT_EQ(views[i]["kind"], "animated");
            EXPECT_EQ(views[i]["name"], expected[i].name);
            EXPECT_EQ(views[i]["image"], 1) << "the bare name finds the image";
            EXPECT_EQ(views[i]["frames"], Json::parse(expected[i].frames));
            EXPECT_EQ(views[i]["duration"], expected[i].duration);
            EXPECT_EQ(views[i]["loop"], expected[i].loop);
            // With no options on the object, every view is sized to its 24 x 16 frames with no
            // offset.
            EXPECT_EQ(views[i]["sizes"],
                      Json::parse(R"([{"width": 24, "height": 16, "offsetX": 0, "offsetY": 0}])"));
        }
        // A tag from frame 3 to frame 3 gives a static view on frame 3 with flip "none" and a null
        // shape.
        EXPECT_EQ(views[5], Json::parse(R"({"kind": "static", "name": "Still", "image": 1,
            "sizes": [{"width": 24, "height": 16, "offsetX": 0, "offsetY": 0}], "flip": "none", "shape": null,
            "frame": 3})"));
    }
}

// Here the object has a view of its own and gives "aseprite" as an object: the image by index 1
// and the view's size and offset.
TEST(AsepriteImport, TheObjectsOwnViewsComeFirstAndOptionsSizeTheViews) {
    // A sheet with no filenames, no durations and no tags; its meta.image "../pics/bee.png" climbs
    // out of art/ to pics/bee.png, still inside the project.
    const Imported got = import(
        R"({"frames": [{"frame": {"x": 0, "y": 0, "w": 8, "h": 8}}, {"frame": {"x": 8, "y": 0, "w": 8, "h": 8}}],
            "meta": {"image": "../pics/bee.png"}})",
        Json::parse(R"({"name": "Bee", "views": [{"kind": "static", "name": "Hand"}],
                        "aseprite": {"image": 1, "width": 32, "height": 30, "offsetY": -4}})"));
    ASSERT_TRUE(got.problems.empty()) << got.problems[0].message;
    EXPECT_EQ(got.project["images"][1]["pictures"][0]["png"], "pics/bee.png");
    const Json& views = got.project["objects"][0]["views"];
    // Hand plus the one untagged view: imported views are appended after the object's own.
    ASSERT_EQ(views.size(), 2u);
    EXPECT_EQ(views[0]["name"], "Hand");
    // Without tags the whole sheet is one view; frames without a duration show for 100 ms.
    EXPECT_EQ(views[1]["name"], "Default");
    EXPECT_EQ(views[1]["frames"], Json::parse("[0, 1]"));
    EXPECT_EQ(views[1]["duration"], 100);
    // width, height and offsetY come from the options; the missing offsetX is 0, and the 8 x 8
    // frames do not set the size.
    EXPECT_EQ(views[1]["sizes"][0],
              Json::parse(R"({"width": 32, "height": 30, "offsetX": 0, "offsetY": -4})"));
}

TEST(AsepriteImport, DamagedSheetsAreErrorsNamingTheFileAndPlace) {
    // One valid 8 x 8 frame, used to build sheets whose only problem is in the tags or the image
    // path.
    const std::string frame = R"({"frame": {"x": 0, "y": 0, "w": 8, "h": 8}})";
    // Each sheet is paired with text the first problem's message must contain, so a case checks
    // the place inside the sheet as well as the reason.
    const struct {
        std::string sheet, expected;
    } cases[] = {
        {"{\"frames\": [", "art/bee.json: not readable JSON"},
        {R"({"frames": [], "meta": {"image": "b.png"}})", "art/bee.json: frames: the sheet has no frames"},
        {R"({"frames": [{"frame": {"x": 0, "y": 0, "w": 0, "h": 8}}], "meta": {"image": "b.png"}})",
         "art/bee.json: frames[0].frame.w: 0 is outside 1..1048576"},
        {R"({"frames": [{"frame": {"x": 0, "y": 0, "w": 8, "h": 8}, "rotated": true}], "meta": {"image": "b.png"}})",
         "frames[0]: rotated frames cannot be drawn"},
        {R"({"frames": {"a": {"frame": {"x": 0, "y": 0, "w": 8, "h": 8}, "trimmed": true,
             "spriteSourceSize": {"x": 2, "y": 0, "w": 8, "h": 8}, "sourceSize": {"w": 12, "h": 8}}},
             "meta": {"image": "b.png"}})",
         "frames.a: trimmed frames would be stretched"},
        {R"({"frames": [)" + frame +
             R"(], "meta": {"image": "b.png", "frameTags": [{"name": "X", "from": 0, "to": 5}]}})",
         "meta.frameTags[0].to: 5 is outside 0..0"},
        {R"({"frames": [)" + frame +
             R"(], "meta": {"image": "b.png", "frameTags": [{"name": "X", "from": 0, "to": 0, "direction": "sideways"}]}})",
         "meta.frameTags[0].direction: \"sideways\""},
        {R"({"frames": [)" + frame + R"(], "meta": {"image": "../../secret.png"}})",
         "leaves the project folder"},
        {R"({"frames": [{"frame": {"x": 0, "y": 0, "w": 8, "h": 8}, "duration": 1},
                        {"frame": {"x": 0, "y": 0, "w": 8, "h": 8}, "duration": 3600000}], "meta": {"image": "b.png"}})",
         "art/bee.json: tag \"Default\": the frame times have no common step"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        const Imported got = import(c.sheet);
        // Whatever the place inside the sheet, the problem is filed at the object's "aseprite"
        // entry that named it.
        ASSERT_FALSE(got.problems.empty());
        EXPECT_EQ(got.problems[0].where, "objects[0].aseprite");
        EXPECT_NE(got.problems[0].message.find(c.expected), std::string::npos) << got.problems[0].message;
    }
    // An object with no name whose "aseprite" names no image gives exactly one problem, with
    // .image added to its place.
    const Imported unknown = import(kArraySheet, Json::parse(R"({"aseprite": "Wasp"})"));
    ASSERT_EQ(unknown.problems.size(), 1u);
    EXPECT_EQ(unknown.problems[0].message, "objects[0].aseprite.image: no image is named \"Wasp\"");
}

} // namespace
