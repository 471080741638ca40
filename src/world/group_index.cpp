/*
 * Files group members' boxes under the square grid cells they reach, so a collision query visits
 * only the records near a box. add keeps one record per object, with a sequence-numbered entry for
 * each list entry, and files it once: either in its cells or in always_. Objects report box
 * changes through moved, which re-files a record only when its cell range changes. gather stamps
 * each query so a record under several cells counts once, then sorts what it found by sequence to
 * give list order.
 */
#include "world/group_index.h"

#include "world/object.h"

#include <algorithm>
#include <cmath>

namespace bramble {

namespace {

// Cells about the size of a few sprites: most boxes fall in one to four of them.
constexpr float kCellSize = 128.0f;
// A box reaching more cells than this is a candidate of every query instead.
constexpr std::int64_t kMaxFiledCells = 64;
// A query reaching more cells than this looks at every record instead.
constexpr std::int64_t kMaxQueriedCells = 256;
// Cell coordinates stay well inside 32 bits whatever the positions.
constexpr float kCellLimit = 1.0e9f;

// Cell 0 covers [0, 128), and flooring sends negatives down: -1 gives cell -1 and 300 gives cell
// 2. The clamp keeps the quotient inside the int32 range for huge positions.
std::int32_t cellOf(float v) {
    return static_cast<std::int32_t>(std::floor(std::clamp(v / kCellSize, -kCellLimit, kCellLimit)));
}

// Going through uint32 keeps a negative cx or cy from sign-extending into the other half: (-1, 2)
// gives a high word of all ones and a low word of 2.
std::uint64_t keyOf(std::int32_t cx, std::int32_t cy) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(cx)) << 32) |
           static_cast<std::uint32_t>(cy);
}

// Worked in 64 bits because clamped cell coordinates can lie 2e9 apart. Cells 0..1 by 0..2 give 2
// * 3 = 6.
std::int64_t cellCount(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
    return (static_cast<std::int64_t>(x1) - x0 + 1) * (static_cast<std::int64_t>(y1) - y0 + 1);
}

GroupIndex::Box boxOf(const Object& o) {
    return {o.left, o.right, o.top, o.bottom};
}

} // namespace

GroupIndex::~GroupIndex() {
    clear();
}

// The margin widens every side before the cells are taken, so a box 100..300 wide with margin 0
// spans columns 0..2. A NaN or infinite edge fails, and callers then treat the box as reaching
// everything.
bool GroupIndex::rangeOf(const Box& box, float margin, CellRange& range) {
    const float l = box.left - margin, r = box.right + margin, t = box.top - margin, b = box.bottom + margin;
    if (!std::isfinite(l) || !std::isfinite(r) || !std::isfinite(t) || !std::isfinite(b)) return false;
    // A box given inside out reaches nothing but its corner's cell.
    range = {cellOf(l), cellOf(t), std::max(cellOf(l), cellOf(r)), std::max(cellOf(t), cellOf(b))};
    return true;
}

// operator[] creates an empty record the first time, so a null object marks it new. Each call
// appends an entry, so an object listed twice in a group gets two entries with different sequence
// numbers. Only the first call files the record.
void GroupIndex::add(std::int32_t group, Object& object) {
    Record& record = records_[&object];
    const bool fresh = record.object == nullptr;
    record.object = &object;
    record.entries.emplace_back(group, nextSeq_++);
    if (!fresh) return;
    if (object.groupIndex && object.groupIndex != this) {
        // Filed in another level's index: it reports its moves there, so here it is always near.
        record.foreign = true;
        always_.push_back(&record);
        return;
    }
    // unordered_map keeps element addresses across rehashing, so the Record pointers held here and
    // in cells_ and always_ stay valid until the entry is erased.
    object.groupIndex = this;
    object.groupRecord = &record;
    file(record);
}

// Entries are kept in append order, so find_if takes the oldest entry of the group. An object that
// is not indexed, or not in that group, changes nothing.
void GroupIndex::removeFirst(std::int32_t group, const Object& object) {
    const auto it = records_.find(&object);
    if (it == records_.end()) return;
    auto& entries = it->second.entries;
    const auto entry =
        std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.first == group; });
    if (entry != entries.end()) entries.erase(entry);
    if (entries.empty()) {
        drop(it->second);
        records_.erase(it);
    }
}

void GroupIndex::forget(const Object& object) {
    const auto it = records_.find(&object);
    if (it == records_.end()) return;
    drop(it->second);
    records_.erase(it);
}

// A box that moves within the same cells returns here without touching the grid. A record in
// always_ holds an empty range, which never equals a computed one, so it is re-filed on every
// move.
void GroupIndex::moved(const Object& object) {
    if (!object.groupRecord) return;
    Record& record = *object.groupRecord;
    CellRange range;
    if (rangeOf(boxOf(object), 0.0f, range) && range == record.range) return;
    unfile(record);
    file(record);
}

void GroupIndex::clear() {
    for (auto& [object, record] : records_)
        if (!record.foreign) forgetMe(record);
    records_.clear();
    cells_.clear();
    always_.clear();
}

// Example: a box 0..1000 by 0..100 reaches 8 by 1 cells and is filed under all 8. A box 1100
// square reaches 81 cells, over the limit of 64, so it goes to always_ once.
void GroupIndex::file(Record& record) {
    CellRange range;
    if (!rangeOf(boxOf(*record.object), 0.0f, range) ||
        cellCount(range.x0, range.y0, range.x1, range.y1) > kMaxFiledCells) {
        record.range = {};
        if (std::find(always_.begin(), always_.end(), &record) == always_.end()) always_.push_back(&record);
        return;
    }
    record.range = range;
    for (std::int32_t cy = range.y0; cy <= range.y1; ++cy)
        for (std::int32_t cx = range.x0; cx <= range.x1; ++cx) cells_[keyOf(cx, cy)].push_back(&record);
}

// An empty range loops over nothing. Removal swaps in the last pointer, since order within a cell
// does not matter once gather sorts by sequence. Cells left empty are erased.
void GroupIndex::unfile(Record& record) {
    const CellRange& range = record.range;
    for (std::int32_t cy = range.y0; cy <= range.y1; ++cy)
        for (std::int32_t cx = range.x0; cx <= range.x1; ++cx) {
            const auto cell = cells_.find(keyOf(cx, cy));
            if (cell == cells_.end()) continue;
            auto& list = cell->second;
            if (const auto at = std::find(list.begin(), list.end(), &record); at != list.end()) {
                *at = list.back();
                list.pop_back();
            }
            if (list.empty()) cells_.erase(cell);
        }
    record.range = {};
    if (const auto at = std::find(always_.begin(), always_.end(), &record); at != always_.end())
        always_.erase(at);
}

void GroupIndex::drop(Record& record) {
    unfile(record);
    if (!record.foreign) forgetMe(record);
}

void GroupIndex::forgetMe(Record& record) {
    record.object->groupIndex = nullptr;
    record.object->groupRecord = nullptr;
}

// stamp_ grows before each query and so never matches a stale stamp. A record reached through
// several cells therefore adds its entries once. With after 3 and upTo 7, seqs 4 to 7 qualify.
void GroupIndex::collect(Record& record, std::int32_t group, std::uint64_t after, std::uint64_t upTo,
                         std::vector<Candidate>& out) {
    if (record.stamp == stamp_) return;
    record.stamp = stamp_;
    for (const auto& [g, seq] : record.entries)
        if (g == group && seq > after && seq <= upTo) out.push_back({seq, record.object});
}

// Only the candidates appended by this call are sorted; whatever out already held stays first. A
// non-finite query, or one over 256 cells, scans every record instead of the grid.
void GroupIndex::gather(std::int32_t group, const Box& box, float margin, std::uint64_t after,
                        std::uint64_t upTo, std::vector<Candidate>& out) {
    const std::size_t first = out.size();
    ++stamp_;
    CellRange range;
    if (!rangeOf(box, margin, range) ||
        cellCount(range.x0, range.y0, range.x1, range.y1) > kMaxQueriedCells) {
        for (auto& [object, record] : records_) collect(record, group, after, upTo, out);
    } else {
        for (Record* record : always_) collect(*record, group, after, upTo, out);
        for (std::int32_t cy = range.y0; cy <= range.y1; ++cy)
            for (std::int32_t cx = range.x0; cx <= range.x1; ++cx)
                if (const auto cell = cells_.find(keyOf(cx, cy)); cell != cells_.end())
                    for (Record* record : cell->second) collect(*record, group, after, upTo, out);
    }
    std::sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
              [](const Candidate& a, const Candidate& b) { return a.seq < b.seq; });
}

} // namespace bramble
