#pragma once
// A spatial index over the level's object group lists, so that object-to-object collision looks
// only at the members near a mover instead of every member of its groups.
//
// The lists themselves stay the order that counts: every entry gets a sequence number as it is
// appended, so the members a query finds come back in list order. Objects live in a uniform grid
// of square cells (a box is filed under every cell its closed box reaches), re-filed whenever
// their box moves to other cells; boxes too large for the grid (or not finite) are always
// candidates. Queries are exact: every member whose box comes within the margin of the query box
// is found; others may be returned too and are for the caller's own test.

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace bramble {

class Object;

// A rectangle of grid cells, both ends included.
struct GroupCellRange {
    std::int32_t x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    bool operator==(const GroupCellRange&) const = default;
};

// What the index keeps of one object (the object holds a pointer to it to report its moves).
struct GroupIndexRecord {
    Object* object = nullptr;
    std::vector<std::pair<std::int32_t, std::uint64_t>> entries; // group, seq
    GroupCellRange range; // the cells it is filed under (empty when not in the grid)
    bool foreign = false; // filed in another index: always a candidate here
    std::uint64_t stamp = 0;
};

class GroupIndex {
public:
    struct Candidate {
        std::uint64_t seq;
        Object* object;
    };
    struct Box {
        float left, right, top, bottom;
    };

    GroupIndex() = default;
    GroupIndex(const GroupIndex&) = delete;
    GroupIndex& operator=(const GroupIndex&) = delete;
    // The objects still filed stop reporting their moves here.
    ~GroupIndex();

    // An entry appended to the group's list.
    void add(std::int32_t group, Object& object);
    // The first (oldest) entry of the object in the group's list taken out.
    void removeFirst(std::int32_t group, const Object& object);
    // Every entry of the object taken out.
    void forget(const Object& object);
    // The object's box changed (Object calls it for the index it is filed in).
    void moved(const Object& object);
    void clear();

    // The sequence number of the newest entry so far (0 before any).
    std::uint64_t lastSeq() const { return nextSeq_ - 1; }
    // The entries of the group with after < seq <= upTo whose boxes may come within `margin` of
    // the box, appended to `out` in list order.
    void gather(std::int32_t group, const Box& box, float margin, std::uint64_t after, std::uint64_t upTo,
                std::vector<Candidate>& out);

private:
    using CellRange = GroupCellRange;
    using Record = GroupIndexRecord;

    static bool rangeOf(const Box& box, float margin, CellRange& range);
    void file(Record& record);
    void unfile(Record& record);
    void drop(Record& record);
    static void forgetMe(Record& record);
    void collect(Record& record, std::int32_t group, std::uint64_t after, std::uint64_t upTo,
                 std::vector<Candidate>& out);

    std::unordered_map<const Object*, Record> records_;
    std::unordered_map<std::uint64_t, std::vector<Record*>> cells_;
    std::vector<Record*> always_;
    std::uint64_t nextSeq_ = 1, stamp_ = 0;
};

} // namespace bramble
