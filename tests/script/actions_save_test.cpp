/*
 * Checks the save and load actions against file bytes built here by hand. A text is a length byte
 * and its characters XOR 0x7F. A variable record is its name, value, child count and children. A
 * file ends in the sum of its bytes, and the main save is a chain of records, each headed by the
 * offset of the next. Main save records are staged during a frame and written by commitSaves,
 * while named files are written at once. The tests also cover paths kept to the user folder,
 * damaged files, failing and full disks, and a process killed mid-save.
 */
#include "content/save.h"
#include "control_support.h"
#include "script/registers.h"
#include "script/var_unicode.h"
#include "support/read_file.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bramble {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::texts;

constexpr std::int32_t kSave = 14;
constexpr std::int32_t kLoad = 43;

// --- The file formats, built independently of the engine's writers ------------------------------
Bytes& scrambled(Bytes& b, const std::string& s) {
    // The length is written as one byte, which holds for the short texts used here.
    b.u8(static_cast<std::uint8_t>(s.size()));
    for (char c : s) b.u8(static_cast<std::uint8_t>(c ^ 0x7F));
    return b;
}

struct Node {
    std::string name, value;
    std::vector<Node> children;
};

// The children follow their parent's child count depth first, each with its own count.
Bytes& record(Bytes& b, const Node& n) {
    scrambled(scrambled(b, n.name), n.value).i32(static_cast<std::int32_t>(n.children.size()));
    for (const Node& c : n.children) record(b, c);
    return b;
}

// A wide record is the scrambled name, the count of UTF-16 units, then the wide text as
// Bytes::wide writes it.
Bytes& wideRecord(Bytes& b, const std::string& name, const std::u16string& value) {
    return scrambled(b, name).i32(static_cast<std::int32_t>(value.size())).wide(value);
}

// Appends the sum of every byte so far, each taken as a signed byte.
Bytes& checksum(Bytes& b) {
    // Bytes of 0x80 and above count as negative, so 0xFF adds -1.
    std::int32_t sum = 0;
    for (std::uint8_t byte : b.data) sum += static_cast<std::int8_t>(byte);
    return b.i32(sum);
}

// One record of the main save file: next, the record, the checksum of everything so far.
Bytes& chained(Bytes& file, const Bytes& body) {
    // The next offset is where this record's checksum ends: the size so far plus the 4-byte offset
    // field, the body and the 4-byte checksum. For a first record with a 20-byte body it is 0 + 4
    // + 20 + 4 = 28, the end of the file. The checksum covers the whole file so far, earlier
    // records included.
    file.i32(static_cast<std::int32_t>(file.data.size() + 4 + body.data.size() + 4));
    file.data.insert(file.data.end(), body.data.begin(), body.data.end());
    return checksum(file);
}

Bytes withChecksum(Bytes b) {
    return std::move(checksum(b));
}

Bytes saveRecord(std::int32_t kind, const std::vector<std::string>& arguments) {
    Bytes b;
    return std::move(texts(b.i32(kSave).i32(kind), arguments));
}

Bytes loadRecord(std::int32_t kind, const std::vector<std::string>& arguments) {
    Bytes b;
    return std::move(texts(b.i32(kLoad).i32(kind), arguments));
}

class SaveTest : public test::ControlTest {
protected:
    SaveTest() {
        startData();
        // "%score" is "12" with a "lives" child of "3"; it is the variable most tests save and
        // load.
        score = &variable(self, "%score", "12");
        score->appendChild("lives", "3");
    }
    std::string user(const std::string& name) const { return manager->userFolder() + name; }
    std::vector<std::uint8_t> bytes(const std::string& path) const { return test::TempFolder::read(path); }
    std::string status() const { return registers().status; }

    Var* score = nullptr;
};

TEST_F(SaveTest, MainSaveChainsRecordsAndTheFirstOfANameIsLoaded) {
    // Kind 1 stages a record for the main save; a second save of the same name adds another record
    // and does not replace the first.
    run(saveRecord(1, {"%score"}));
    score->setValue("34");
    run(saveRecord(1, {"%score"}));
    run(saveRecord(1, {"%nothing"})); // no such variable: nothing appended
    EXPECT_TRUE(commitSaves());       // as the engine does after every frame

    Bytes first, second, expected;
    chained(expected, record(first, {"%score", "12", {{"lives", "3", {}}}}));
    chained(expected, record(second, {"%score", "34", {{"lives", "3", {}}}}));
    // Both records are in the chain, in the order they were saved.
    EXPECT_EQ(bytes(manager->saveFilePath()), expected.data);

    score->setValue("0");
    score->clearChildren();
    // Load kind 0 takes the first record with the name, so the older "12" comes back together with
    // its child.
    run(loadRecord(0, {"%score"}));
    EXPECT_EQ(score->value(), "12") << "the first record of the name";
    ASSERT_EQ(score->children().size(), 1u);
    EXPECT_EQ(score->children()[0]->name(), "lives");
    EXPECT_EQ(status(), "Ok");

    variable(self, "%other", "5");
    run(loadRecord(0, {"%other"}));
    EXPECT_EQ(status(), "Failed") << "a save without the record loads nothing";

    // Save kind 0 deletes the main save file, and loads fail after that.
    run(saveRecord(0, {}));
    EXPECT_FALSE(fs::exists(manager->saveFilePath()));
    run(loadRecord(0, {"%score"}));
    EXPECT_EQ(status(), "Failed");
    setValueRegister(kStatusRegister, "kept");
    run(loadRecord(0, {}));
    EXPECT_EQ(status(), "kept") << "too few arguments: nothing at all";
}

// A save of many variables in one frame copies and flushes the file once, and until then the old file
// is there as it was.
TEST_F(SaveTest, TheRecordsOfAFrameReplaceTheMainSaveOnce) {
    run(saveRecord(1, {"%score"}));
    ASSERT_TRUE(commitSaves());
    const auto before = bytes(manager->saveFilePath());
    Bytes expected;
    Bytes first;
    chained(expected, record(first, {"%score", "12", {{"lives", "3", {}}}}));
    ASSERT_EQ(before, expected.data);

    backend->control.syncs = 0;
    for (int i = 0; i < 20; ++i) {
        const std::string name = "%v" + std::to_string(i);
        variable(self, name, std::to_string(i * 7));
        run(saveRecord(1, {name}));
        Bytes body;
        chained(expected, record(body, {name, std::to_string(i * 7), {}}));
    }
    // The twenty staged records are not in the file until the frame's commit.
    EXPECT_EQ(bytes(manager->saveFilePath()), before) << "nothing replaced before the frame ends";
    EXPECT_TRUE(commitSaves());
    EXPECT_EQ(backend->control.syncs, 2) << "the file and its folder, once";
    EXPECT_EQ(bytes(manager->saveFilePath()), expected.data);

    // Reading the file puts the frame's records in place first.
    Var& late = variable(self, "%late", "8");
    run(saveRecord(1, {"%late"}));
    late.setValue("0");
    // The load first commits the staged "%late" record, so it finds the value 8.
    run(loadRecord(0, {"%late"}));
    EXPECT_EQ(status(), "Ok");
    EXPECT_EQ(late.value(), "8");
}

TEST_F(SaveTest, WideVariablesInTheMainSaveAndInANamedFile) {
    manager->wideVariables = {{"player", u"Ann\u0141"}, {"rival", u""}};
    run(saveRecord(2, {}));
    EXPECT_TRUE(commitSaves());
    Bytes expected;
    Bytes body;
    // The wide block is itself a record: a length byte and the raw name "VarUnicode", a count,
    // then one wide record per variable, empty ones included.
    body.u8(10).text("VarUnicode").i32(2);
    wideRecord(wideRecord(body, "player", u"Ann\u0141"), "rival", u"");
    chained(expected, body);
    EXPECT_EQ(bytes(manager->saveFilePath()), expected.data);

    manager->wideVariables.clear();
    // Load kind 1 is run twice, and each load appends both names, so four entries follow.
    run(loadRecord(1, {}));
    run(loadRecord(1, {}));
    ASSERT_EQ(manager->wideVariables.size(), 4u) << "each load appends";
    EXPECT_EQ(manager->wideVariables[0].value, u"Ann\u0141");

    manager->wideVariables = {{"player", u"Bo"}};
    // Kind 4 writes the wide variables to a named file at once: a count, the records, then the
    // checksum.
    run(saveRecord(4, {"names.dat"}));
    Bytes file;
    wideRecord(file.i32(1), "player", u"Bo");
    EXPECT_EQ(bytes(user("names.dat")), withChecksum(file).data);
    manager->wideVariables = {{"player", u"kept"}};
    run(loadRecord(3, {"names.dat"}));
    ASSERT_EQ(manager->wideVariables.size(), 1u) << "a name already there is not loaded again";
    EXPECT_EQ(manager->wideVariables[0].value, u"kept");
}

TEST_F(SaveTest, NamedVariableFilesStayInTheUserFolder) {
    // Kind 3 writes one variable record and its checksum to the named file in the user folder.
    run(saveRecord(3, {"%score", "slot.dat"}));
    Bytes expected;
    record(expected, {"%score", "12", {{"lives", "3", {}}}});
    EXPECT_EQ(bytes(user("slot.dat")), withChecksum(expected).data);

    score->setValue("0");
    run(loadRecord(2, {"%score", "slot.dat"}));
    EXPECT_EQ(score->value(), "12");
    EXPECT_EQ(status(), "Ok");

    // A parent-folder name with either kind of slash, "..", an empty name and a drive-relative
    // name are all refused, for saving and for loading.
    for (const std::string name : {"../escape.dat", "..\\escape.dat", "..", "", "C:escape.dat"}) {
        run(saveRecord(3, {"%score", name}));
        run(loadRecord(2, {"%score", name}));
        EXPECT_EQ(status(), "Failed") << name;
    }
    EXPECT_FALSE(fs::exists(fs::path(manager->userFolder()).parent_path().parent_path() / "escape.dat"));
    run(loadRecord(2, {"%score", "missing.dat"}));
    EXPECT_EQ(status(), "Failed");
}

TEST_F(SaveTest, ADamagedSaveIsNotReadAndSaysSoOncePerAttempt) {
    run(saveRecord(3, {"%score", "slot.dat"}));
    run(saveRecord(1, {"%score"}));
    commitSaves();
    for (const std::string& path : {user("slot.dat"), manager->saveFilePath()}) {
        std::vector<std::uint8_t> damaged = bytes(path);
        // Flipping the lowest bit of the last byte, which is part of the checksum, spoils both
        // files.
        damaged.back() ^= 1;
        test::writeFile(path, damaged);
    }
    score->setValue("0");
    const auto& shown = backend->control.messageBoxes;
    run(loadRecord(2, {"%score", "slot.dat"}));
    EXPECT_EQ(status(), "Failed");
    // There is one message box for the failed load of the named file, and one more for the main
    // save.
    EXPECT_EQ(shown.size(), 1u);
    run(loadRecord(0, {"%score"}));
    EXPECT_EQ(status(), "Failed");
    EXPECT_EQ(shown.size(), 2u);
    // The failed loads leave the variable as it was.
    EXPECT_EQ(score->value(), "0");
}

TEST_F(SaveTest, DamagedChainsEndTheSearch) {
    // Each file verifies, but its chain points back, at itself or past the end.
    for (std::int32_t next : {-8, 4, 1 << 30}) {
        Bytes file;
        // An offset of -8 points before the file, 4 points just past the offset field into the
        // file's own record, and 1 << 30 is far past the end; each must end the search with
        // Failed.
        file.i32(next);
        record(file, {"%x", "1", {}});
        test::writeFile(manager->saveFilePath(), withChecksum(file).data);
        run(loadRecord(0, {"%score"}));
        EXPECT_EQ(status(), "Failed") << next;
    }
}

TEST_F(SaveTest, AFailedSaveLeavesThePreviousFileAsItWas) {
    run(saveRecord(1, {"%score"}));
    run(saveRecord(3, {"%score", "slot.dat"}));
    commitSaves();
    const auto mainBefore = bytes(manager->saveFilePath());
    const auto slotBefore = bytes(user("slot.dat"));

    EXPECT_EQ(status(), "Ok");

    score->setValue("99");
    // Syncing fails from here on, for the staged main save and the named file alike.
    backend->control.syncFails = true;
    run(saveRecord(1, {"%score"}));
    // The main save file's records are staged for the frame: the failure shows when they are committed.
    EXPECT_FALSE(commitSaves());
    // The status is set to "Ok" so that the "Failed" checked next can only come from the slot save
    // itself.
    setValueRegister(kStatusRegister, "Ok");
    run(saveRecord(3, {"%score", "slot.dat"}));
    EXPECT_EQ(status(), "Failed") << "a save is never reported as done when it was not";
    EXPECT_EQ(bytes(manager->saveFilePath()), mainBefore);
    EXPECT_EQ(bytes(user("slot.dat")), slotBefore);
    EXPECT_NE(
        test::readFileText(manager->logPath()).find("Failed to save slot.dat: cannot write it to the disk"),
        std::string::npos);

    // A temporary file that cannot be made (a folder is in its way) fails the same way.
    backend->control.syncFails = false;
    // A folder that is not empty takes the temporary file's name, so the temporary file cannot be
    // made.
    fs::create_directory(user("slot.dat.new"));
    fs::create_directory(user("slot.dat.new/x"));
    run(saveRecord(3, {"%score", "slot.dat"}));
    EXPECT_EQ(bytes(user("slot.dat")), slotBefore);

    // No temporary ".new" file is left behind in the user folder.
    for (const auto& entry : fs::directory_iterator(manager->userFolder()))
        EXPECT_FALSE(entry.path().extension() == ".new" && entry.is_regular_file()) << entry.path();
}

TEST_F(SaveTest, AFullDiskFailsTheSaveAndKeepsThePreviousFile) {
    run(saveRecord(3, {"%score", "slot.dat"}));
    // The slot file as first saved, small enough for the limit; the three hundred children added
    // next make the new save too big for the 2048 bytes.
    const auto before = bytes(user("slot.dat"));
    // A file size limit below the new save stands in for a full disk; it is set in a child process
    // so nothing else of the test is limited.
    for (int i = 0; i < 300; ++i) score->appendChild("level" + std::to_string(i), "done");
    // Runs in the child process that EXPECT_EXIT makes. SIGXFSZ is ignored so that a write past
    // the limit fails with an error instead of ending the process. The child exits with 0 only if
    // the slot file is unchanged and no main save file exists, and it prints the status for the
    // death test to match.
    const auto saveOnAFullDisk = [&] {
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max = 2048; // room for the log, not for the save
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // Both saves run under the size limit, and the status printed after the second must be
        // Failed.
        run(saveRecord(3, {"%score", "slot.dat"}));
        run(saveRecord(1, {"%score"}));
        std::fprintf(stderr, "status %s\n", status().c_str());
        std::_Exit(bytes(user("slot.dat")) == before && !fs::exists(manager->saveFilePath()) ? 0 : 1);
    };
    EXPECT_EXIT(saveOnAFullDisk(), ::testing::ExitedWithCode(0), "status Failed");
    // The slot save logs that its file was not written whole.
    EXPECT_NE(test::readFileText(manager->logPath())
                  .find("Failed to save slot.dat: the file was not written whole"),
              std::string::npos);
}

TEST_F(SaveTest, AnUnwritableUserFolderSavesNothingAndSaysSoOnce) {
    // A file where the per-user folder should be: nothing can be made below it, as on a read-only
    // or full disk (and unlike permissions, this holds for root too).
    backend->control.appData = (temp.path() / "blocked").string();
    test::writeFile(temp.path() / "blocked", {0});
    // Starting the data again with the blocked folder puts the manager in read-only mode and shows
    // one warning.
    startData();
    EXPECT_TRUE(manager->readOnly());
    ASSERT_EQ(backend->control.messageBoxes.size(), 1u);
    EXPECT_NE(backend->control.messageBoxes[0].text.find("will not be saved"), std::string::npos);
    run(saveRecord(3, {"%score", "slot.dat"}));
    EXPECT_EQ(status(), "Failed");
    run(saveRecord(1, {"%score"}));
    EXPECT_EQ(status(), "Failed");
    // The failed saves add no further message box.
    EXPECT_EQ(backend->control.messageBoxes.size(), 1u);
}

TEST_F(SaveTest, AKillAtAnyMomentOfASaveLeavesTheOldOrTheNewFile) {
    // A child saves two values in turn for ever; it is killed after a varying delay, many times, and
    // each time the file holds one of the two saves whole.
    Var first("%score", "1111");
    Var second("%score", "2222");
    // Five hundred children make the two versions easy to tell apart by their child count.
    for (int i = 0; i < 500; ++i) second.appendChild("level" + std::to_string(i), "done");
    Var later("%score", "3");
    const std::string slot = user("slot.dat");
    const std::string chain = manager->saveFilePath();
    // Before any kill, the slot holds the first version, and the chain's first "%score" record is
    // the first version too.
    ASSERT_TRUE(writeVariableFile(slot, first));
    ASSERT_TRUE(appendVariableRecord(chain, first));
    // chainSize is the chain's size after the last round; each round may grow it but must not
    // shrink it.
    std::int32_t chainSize = 1;
    for (int kill = 0; kill < 40; ++kill) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int n = 0;; ++n) {
                // n starts at 0, so the child writes the second version first and then alternates;
                // each round also appends "%score" = "3" to the chain.
                writeVariableFile(slot, n % 2 ? first : second);
                appendVariableRecord(chain, later);
            }
        }
        ::usleep(static_cast<useconds_t>(500 + (kill * 997) % 6000));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);

        // The kill comes after 500 + (kill × 997) mod 6000 microseconds, for example 1497 for kill
        // 1. The slot file must then read back as one of the two versions, whole.
        Var read;
        ASSERT_TRUE(readVariableFile(slot, read)) << "kill " << kill;
        const bool old = read.value() == "1111" && read.children().empty();
        const bool whole = read.value() == "2222" && read.children().size() == 500;
        EXPECT_TRUE(old || whole) << "kill " << kill << ": " << read.value() << ", "
                                  << read.children().size();
        Var head;
        // Later appends never change the first "%score" record, so the head is still "1111".
        ASSERT_TRUE(loadVariableRecord(chain, "%score", head)) << "kill " << kill;
        EXPECT_EQ(head.value(), first.value());
        const auto size = static_cast<std::int32_t>(fs::file_size(chain));
        EXPECT_GE(size, chainSize) << "an append never loses what was there";
        chainSize = size;
    }
}

TEST_F(SaveTest, ProfilesAreWrittenOnePerChildAndReadBack) {
    // "%profiles" is "2" with three children named 1 to 3, whose values name their players' wide
    // variables; "nobody" has no wide variable.
    Var& list = variable(self, "%profiles", "2");
    list.appendChild("1", "ann");
    list.appendChild("2", "bo").appendChild("level", "7");
    list.appendChild("3", "nobody");
    manager->wideVariables = {{"ann", u"Ann"}, {"bo", u"Bo"}};
    // Old profile files 4 and 5 hold three arbitrary bytes.
    for (int n : {4, 5}) test::writeFile(user("Profile_" + std::to_string(n) + ".dat"), {1, 2, 3});

    // Kind 5 writes the list file, then one profile file for each child.
    run(saveRecord(5, {"%profiles", "list.dat", "5"}));
    Bytes listFile;
    // The list file holds "%profiles" alone: its value "2" and zero children.
    scrambled(scrambled(listFile, "%profiles"), "2").i32(0);
    EXPECT_EQ(bytes(user("list.dat")), withChecksum(listFile).data);
    Bytes second;
    wideRecord(second, "bo", u"Bo");
    // A profile file is the player's wide record followed by the child's own record, here "2" =
    // "bo" with its "level" child.
    record(second, {"2", "bo", {{"level", "7", {}}}});
    EXPECT_EQ(bytes(user("Profile_2.dat")), withChecksum(second).data);
    Bytes third;
    // No wide variable is named "nobody", so an empty name and an empty text take the place of the
    // wide record.
    wideRecord(third, "", u"");
    record(third, {"3", "nobody", {}});
    EXPECT_EQ(bytes(user("Profile_3.dat")), withChecksum(third).data) << "no player: an empty stand-in";
    // Files 4 and 5, numbers past the children but within the count 5, are removed.
    EXPECT_FALSE(fs::exists(user("Profile_4.dat")));
    EXPECT_FALSE(fs::exists(user("Profile_5.dat")));

    list.setValue("0");
    list.clearChildren();
    // Only "bo" is present before loading, holding "kept". The two loads that follow use a huge
    // count and must read the list file and profiles 1 to 3.
    manager->wideVariables = {{"bo", u"kept"}};
    // An absurd count is bounded; the missing numbers are skipped.
    for (int attempt = 0; attempt < 2; ++attempt) run(loadRecord(4, {"%profiles", "list.dat", "2000000000"}));
    EXPECT_EQ(list.value(), "2");
    ASSERT_EQ(list.children().size(), 3u) << "the list file replaces the children each time";
    EXPECT_EQ(list.children()[1]->value(), "bo");
    ASSERT_EQ(list.children()[1]->children().size(), 1u);
    ASSERT_EQ(manager->wideVariables.size(), 2u) << "one per name, the stand-in none";
    // "bo" was already there, so its loaded value does not replace "kept", and "ann" is added
    // after it.
    EXPECT_EQ(manager->wideVariables[0].value, u"kept");
    EXPECT_EQ(manager->wideVariables[1].name, "ann");
}

} // namespace
} // namespace bramble
