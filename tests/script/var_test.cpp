/*
 * Checks the script variable: how applyOperation and combineText turn a current text and an
 * operand into a new text for each operation code, how names and values are cut to their capacity,
 * and how children are removed, copied and sorted. It also checks that a register reference is
 * cleared with its variable, and how records are written and read. The record tests compare the
 * engine's writers with layouts built by hand with Bytes, and give hand-made bytes to the readers
 * through files in a TempFolder.
 */
#include "content/file_stream.h"
#include "content/text.h"
#include "script/registers.h"
#include "script/var.h"
#include "script/var_unicode.h"
#include "support/bytes.h"
#include "support/temp_folder.h"

#include <climits>
#include <gtest/gtest.h>
#include <string>

namespace bramble {
namespace {

using test::Bytes;
using test::TempFolder;

// One table row: the text before, the operand text, the operation code, and the text expected
// after a single applyOperation.
struct OperationCase {
    std::string cur;
    std::string op;
    std::int32_t operation;
    std::string expected;
};

TEST(AssignOperation, CombinesLikeTheContentExpects) {
    const std::string intMin = intToText(INT32_MIN);
    // A leading caret is dropped from the operand for set (0) and append (3), and "^^" keeps one
    // caret. Code 5 turns -7 and 2 into -3, rounding toward zero. A zero operand gives "0" under
    // codes 5, 7, 8 and 9.
    const OperationCase cases[] = {
        {"7", "abc", 0, "abc"},
        {"7", "^b1", 0, "b1"},
        {"10", "5", 1, "15"},
        {"10", "12", 2, "-2"},
        {"ab", "cd", 3, "abcd"},
        {"ab", "^^", 3, "ab^"},
        {"-6", "7", 4, "-42"},
        {"-7", "2", 5, "-3"},
        {"7", "0", 5, "0"},
        {"250", "10", 6, "25"},
        {"-7", "5", 7, "-5"},
        {"10", "5", 8, "15"},
        {"-7", "5", 8, "0"},
        {"-7", "5", 9, "-2"},
        {"7", "-5", 9, "2"},
        {"7", "0", 7, "0"},
        {"7", "0", 8, "0"},
        {"7", "0", 9, "0"},
        // 32-bit wrap-around, including the one division that overflows.
        {"2147483647", "1", 1, intMin},
        {"65536", "65536", 4, "0"},
        {intMin, "-1", 5, intMin},
        {intMin, "-1", 9, "0"},
        {"1a", "0", 10, "59"},
    };
    for (const auto& c : cases) {
        Var var("%v", c.cur);
        var.applyOperation(c.op, c.operation);
        EXPECT_EQ(var.value(), c.expected) << c.cur << " op " << c.operation << " " << c.op;
    }
}

TEST(AssignOperation, UnknownOperationNormalisesAVariableButZeroesARegister) {
    // The last argument marks a variable (true) or a register (false). Code -1 with "5" gives the
    // same "59" as code 10 with "0" in the table, so the operand plays no part here. A register
    // gets "0" instead.
    EXPECT_EQ(combineText("1a", "5", -1, false, true), "59");
    EXPECT_EQ(combineText("1a", "5", 10, false, false), "0");
    // The caret rule only strips for set and append.
    EXPECT_EQ(combineText("1", "^5", 1, true, true), intToText(1 + textToInt("^5")));
}

// Names keep at most 31 characters and values at most 63.
TEST(Var, CutsNamesAndValuesToTheirCapacity) {
    const std::string longName(40, 'n');
    const std::string longValue(70, 'v');
    Var var(longName, longValue);
    EXPECT_EQ(var.name(), longName.substr(0, 31));
    EXPECT_EQ(var.value(), longValue.substr(0, 63));

    // Sixty characters plus ten appended would make 70, so only 3 of the "b"s fit under the 63
    // cap.
    var.setValue(std::string(60, 'a'));
    var.applyOperation(std::string(10, 'b'), 3);
    EXPECT_EQ(var.value(), std::string(60, 'a') + "bbb");

    // A long key finds the child it created instead of adding one per lookup.
    Var& child = var.childOrCreate(longName);
    EXPECT_EQ(&var.childOrCreate(longName), &child);
    EXPECT_EQ(child.value(), "0");
    EXPECT_EQ(var.children().size(), 1u);
}

// Values in order, each followed by a comma, so an empty list gives "".
std::string childValues(const Var& var) {
    std::string out;
    for (const auto& child : var.children()) out += child->value() + ",";
    return out;
}

TEST(Var, ChildOperations) {
    Var list;
    for (const char* v : {"a", "b", "a", "c", "a"}) list.appendChild("", v);
    list.removeChildWithValue("a");
    EXPECT_EQ(childValues(list), "b,a,c,a,");
    list.removeChildrenWithValue("a");
    EXPECT_EQ(childValues(list), "b,c,");
    // Indices past the end or below zero leave the list unchanged.
    list.removeChildAt(5);
    list.removeChildAt(-1);
    EXPECT_EQ(childValues(list), "b,c,");
    list.appendChild("k", "1");
    list.removeChildNamed("k");
    list.removeFirstChild();
    EXPECT_EQ(childValues(list), "c,");
    list.removeLastChild();
    list.removeLastChild();
    EXPECT_TRUE(list.children().empty());
}

TEST(Var, AppendCopiesOfItselfCopiesOnlyWhatWasThere) {
    Var tree("%t", "root");
    tree.appendChild("a", "1").appendChild("deep", "2");
    // Only the one child present at the call is copied, so copying from the list being grown does
    // not feed on itself.
    tree.appendCopiesOf(tree);
    ASSERT_EQ(tree.children().size(), 2u);
    EXPECT_EQ(tree.value(), "root");
    const Var& copy = *tree.children()[1];
    EXPECT_EQ(copy.name(), "a");
    ASSERT_EQ(copy.children().size(), 1u);
    EXPECT_EQ(copy.children()[0]->value(), "2");
    EXPECT_NE(copy.children()[0].get(), tree.children()[0]->children()[0].get());
}

TEST(Var, SortChildrenIsStableInsertionSort) {
    struct Case {
        std::int32_t key;
        std::int32_t order;
        std::string expected;
    };
    const Case cases[] = {
        {0, 1, "1x,2,3a,3b,"}, // ascending by value, equal ones keep their order
        {0, 0, "3a,3b,2,1x,"}, // descending
        {1, 1, "2,3a,3b,1x,"}, // by textToInt of the name: "" 0, a 49, b 50, x 72
        {5, 1, "2,3b,1x,3a,"}, // any other key reverses
    };
    for (const auto& c : cases) {
        // The children are appended as 3a, 1x, 3b and 2 with an empty name. The two children
        // valued "3" show whether equal keys keep their order.
        Var l2;
        l2.appendChild("a", "3");
        l2.appendChild("x", "1");
        l2.appendChild("b", "3");
        l2.appendChild("", "2");
        l2.sortChildren(c.key, c.order);
        std::string out;
        for (const auto& child : l2.children()) out += child->value() + child->name() + ",";
        EXPECT_EQ(out, c.expected) << "key " << c.key << " order " << c.order;
    }
}

TEST(Var, AReferenceIsClearedWhenItsVariableGoes) {
    resetRegisters();
    auto var = std::make_unique<Var>("%x", "1");
    setReference(3, var.get());
    EXPECT_EQ(reference(3), var.get());
    // Destroying the variable, with no call on the registers, must empty slot 3.
    var.reset();
    EXPECT_EQ(reference(3), nullptr);
}

class VarRecordTest : public ::testing::Test {
protected:
    std::vector<std::uint8_t> written(const std::function<void(FileStream&)>& write) {
        const std::string path = folder.file("out" + std::to_string(files++));
        {
            // The stream has its own scope, so it is closed and its bytes are on disk before the
            // file is read back.
            FileStream out(path, "wb");
            write(out);
        }
        return TempFolder::read(path);
    }
    // Writes the bytes to a fresh file, named by the counter, and opens it, so readers see exactly
    // the hand-built content.
    std::unique_ptr<FileStream> reading(const std::vector<std::uint8_t>& bytes) {
        return FileStream::openRead(folder.write("in" + std::to_string(files++), bytes));
    }

    TempFolder folder;
    int files = 0;
};

// The length byte is left unmasked, and each character after it is XORed with kScrambleMask.
std::vector<std::uint8_t> scrambled(std::string_view s) {
    Bytes b;
    b.u8(static_cast<std::uint8_t>(s.size()));
    for (char c : s) b.u8(static_cast<std::uint8_t>(c ^ kScrambleMask));
    return b.data;
}

TEST_F(VarRecordTest, PlainAndScrambledForms) {
    Var var("%inv", "2");
    var.appendChild("apple", "3");
    Bytes plain;
    // The layout nests per child. Each record holds a name length byte and the name, then a value
    // length byte and the value, then an i32 child count and the children's records.
    plain.u8(4).text("%inv").u8(1).text("2").i32(1).u8(5).text("apple").u8(1).text("3").i32(0);
    EXPECT_EQ(written([&](FileStream& s) { writeVariable(s, var, false); }), plain.data);

    // The same order and counts as the plain form, but each string goes through scrambled() while
    // the counts stay plain.
    const auto bytes = written([&](FileStream& s) { writeVariable(s, var, true); });
    Bytes expected;
    for (auto part : {scrambled("%inv"), scrambled("2")})
        expected.data.insert(expected.data.end(), part.begin(), part.end());
    expected.i32(1);
    for (auto part : {scrambled("apple"), scrambled("3")})
        expected.data.insert(expected.data.end(), part.begin(), part.end());
    expected.i32(0);
    EXPECT_EQ(bytes, expected.data);
    EXPECT_EQ(recordSize(var), static_cast<std::int32_t>(bytes.size()));

    // Starting with another name, another value and a stale child shows that reading replaces all
    // three.
    Var back("%old", "9");
    back.appendChild("stale", "1");
    auto in = reading(bytes);
    readVariable(*in, back);
    EXPECT_EQ(back.name(), "%inv");
    EXPECT_EQ(back.value(), "2");
    ASSERT_EQ(back.children().size(), 1u);
    EXPECT_EQ(back.children()[0]->name(), "apple");
    EXPECT_EQ(back.children()[0]->value(), "3");
}

TEST_F(VarRecordTest, EmptyStoredFieldsKeepWhatTheVariableHad) {
    Var var("%keep", "5");
    auto in = reading(Bytes().u8(0).u8(0).i32(0));
    readVariable(*in, var);
    EXPECT_EQ(var.name(), "%keep");
    EXPECT_EQ(var.value(), "5");
}

TEST_F(VarRecordTest, DamagedRecordsStayBounded) {
    // A child count far beyond the bytes present.
    Var var;
    // The record claims INT32_MAX children, but only one record follows, so the reader must stop
    // with that one.
    auto in = reading(Bytes().u8(1).text("a").u8(0).i32(INT32_MAX).u8(1).text("b").u8(0).i32(0));
    readVariable(*in, var);
    EXPECT_EQ(var.children().size(), 1u);

    // A chain nested deeper than the limit: the deep records are read past and dropped, and the
    // stream ends where the record ends.
    Bytes chain;
    const int depth = kMaxVarReadDepth + 10;
    for (int i = 0; i < depth; ++i) chain.u8(1).text("n").u8(0).i32(1);
    chain.u8(1).text("n").u8(0).i32(0);
    // A marker after the record: reading it back shows the reader consumed every nested record,
    // dropped ones included.
    chain.i32(0x1234);
    Var root;
    auto deep = reading(chain);
    readVariable(*deep, root);
    int levels = 0;
    for (const Var* v = &root; !v->children().empty(); v = v->children()[0].get()) ++levels;
    EXPECT_EQ(levels, kMaxVarReadDepth);
    EXPECT_EQ(deep->readInt32(), 0x1234);
}

TEST_F(VarRecordTest, WideRecordsRoundTripAndSizeMatchesTheWriter) {
    VarUnicode var{"player", u"Zo\u00eb"};
    const auto bytes = written([&](FileStream& s) { writeWideVariable(s, var); });
    EXPECT_EQ(wideRecordSize(var), static_cast<std::int32_t>(bytes.size()));
    auto in = reading(bytes);
    const VarUnicode back = readWideVariable(*in);
    EXPECT_EQ(back.name, "player");
    EXPECT_EQ(back.value, var.value);

    auto empty = reading(Bytes().u8(0).i32(0));
    const VarUnicode none = readWideVariable(*empty);
    EXPECT_TRUE(none.name.empty());
    EXPECT_TRUE(none.value.empty());
}

} // namespace
} // namespace bramble
