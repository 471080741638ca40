// The group index against the plain lists it stands for: after any mix of joins, leaves, moves
// and resizes, every member near a box is found, in list order.

#include "world/group_index.h"
#include "world/object.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace bramble {
namespace {

// Checks GroupIndex against plain per-group lists of Entry records, each holding the sequence
// number lastSeq reports right after an add. A seeded 3000-step random walk joins, removes,
// forgets and moves 40 objects across three groups. After each step it gathers one group for a
// random box and compares the candidates that really are near the box with the reference list,
// filtered the same way. The gathered sequence numbers must also rise strictly. Teardown is then
// checked with one object destroyed before the index and the rest outliving its clear.
struct Entry {
    std::uint64_t seq;
    Object* object;
};

// Edges count as touching, and the margin widens the box on every side. Any NaN coordinate makes
// each comparison false, so an object placed at a NaN y is never near.
bool near(const Object& o, const GroupIndex::Box& box, float margin) {
    return o.left <= box.right + margin && box.left <= o.right + margin && o.top <= box.bottom + margin &&
           box.top <= o.bottom + margin;
}

TEST(GroupIndexTest, FindsEveryNearMemberInListOrderWhateverHappened) {
    std::mt19937 random(7);
    const auto uniform = [&](float lo, float hi) {
        return std::uniform_real_distribution<float>(lo, hi)(random);
    };
    const auto pick = [&](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
    };

    std::vector<std::unique_ptr<Object>> objects;
    for (int i = 0; i < 40; ++i) objects.push_back(std::make_unique<Object>());
    const auto place = [&](Object& o) {
        // Values 0 to 3 each pick one odd shape, so about one placement in five is odd.
        const int shape = static_cast<int>(pick(20));
        // Mostly sprites; now and then a huge box, one far away or one not finite.
        const float w = shape == 0 ? uniform(2000, 9000) : uniform(0, 150);
        const float h = shape == 1 ? uniform(2000, 9000) : uniform(0, 150);
        const float x = shape == 2 ? 1e20f : uniform(-600, 1400);
        const float y = shape == 3 ? std::numeric_limits<float>::quiet_NaN() : uniform(-600, 1400);
        o.setBox(static_cast<std::int32_t>(w / 2), static_cast<std::int32_t>(w / 2),
                 static_cast<std::int32_t>(h), 0);
        o.setX(x);
        o.setY(y);
    };
    for (auto& o : objects) place(*o);

    GroupIndex index;
    std::vector<std::vector<Entry>> lists(3);
    for (int step = 0; step < 3000; ++step) {
        Object& o = *objects[pick(objects.size())];
        const auto group = static_cast<std::int32_t>(pick(lists.size()));
        auto& list = lists[static_cast<std::size_t>(group)];
        // Two outcomes in six add, one removes, one rarely forgets, and the last two move the
        // object.
        switch (pick(6)) {
        case 0:
        case 1:
            index.add(group, o);
            list.push_back({index.lastSeq(), &o});
            break;
        case 2:
            // Only the first matching entry goes, so an object that joined a group twice is still
            // listed once.
            index.removeFirst(group, o);
            for (auto it = list.begin(); it != list.end(); ++it)
                if (it->object == &o) {
                    list.erase(it);
                    break;
                }
            break;
        case 3:
            if (pick(8) == 0) {
                index.forget(o);
                for (auto& l : lists) std::erase_if(l, [&](const Entry& e) { return e.object == &o; });
            }
            break;
        default:
            if (pick(3) == 0)
                place(o);
            else
                o.setX(o.x + uniform(-200, 200));
            break;
        }

        const GroupIndex::Box box{uniform(-700, 1400), 0, uniform(-700, 1400), 0};
        const GroupIndex::Box query{box.left, box.left + uniform(0, pick(10) == 0 ? 5000.0f : 200.0f),
                                    box.top, box.top + uniform(0, 200)};
        const float margin = pick(2) ? 0.0f : 0.001f;
        // In a quarter of the queries, only entries added after half the current sequence number
        // are expected.
        const std::uint64_t after = pick(4) == 0 ? index.lastSeq() / 2 : 0;
        std::vector<GroupIndex::Candidate> found;
        index.gather(group, query, margin, after, index.lastSeq(), found);
        std::vector<Object*> got, expected;
        // Candidates that are not near the box may come back; only the near ones must match the
        // reference.
        for (const auto& c : found)
            if (near(*c.object, query, margin)) got.push_back(c.object);
        for (std::size_t i = 1; i < found.size(); ++i) ASSERT_LT(found[i - 1].seq, found[i].seq);
        for (const Entry& e : list)
            if (e.seq > after && near(*e.object, query, margin)) expected.push_back(e.object);
        ASSERT_EQ(got, expected) << "step " << step;
    }
    // Objects that go first stop reporting to the index; an index that goes first lets them go.
    objects.front().reset();
    index.clear();
    for (std::size_t i = 1; i < objects.size(); ++i) EXPECT_EQ(objects[i]->groupIndex, nullptr);
}

} // namespace
} // namespace bramble
