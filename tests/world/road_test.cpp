// Road networks: a hand-made layer of five points (one unnamed, one curve), checked by hop lengths,
// distances and reachability, by the positions and events of a follower walking it at one unit per
// frame, and by what damaged tables leave behind.

#include "road_square_support.h"

#include <cmath>
#include <gtest/gtest.h>

namespace bramble::test {
namespace {

//   A(0,0) --- B(100,0) --- X(200,0) ~~curve~~ E(300,0)
//                  \__ C(120,45)
// Targets A, C, E. X has no name.
RoadSpec network() {
    RoadSpec s;
    s.points = {{"A", 0, 0, 5}, {"B", 100, 0, 5}, {"C", 120, 45, 10}, {"", 200, 0, 5}, {"E", 300, 0, 5}};
    s.targets = {0, 2, 4};
    s.nextHop = {{0, 1, 1}, {0, 2, 3}, {1, 2, 1}, {1, 1, 4}, {3, 3, 4}};
    s.connections = {{0, 1}, {1, 2}, {1, 3}, {3, 4, true, 0, -60, 0, -60}};
    return s;
}

class RoadTest : public RoadSquareTest {
protected:
    RoadTest() : road(loadLayer<LayerRoad>(roadLayerBytes(network()))) {}

    // A walker at one unit per frame whose handlers note its arrivals and the named points it passes.
    Object& walker(std::int32_t offsetX = 0, std::int32_t offsetY = 0) {
        auto record = makeRecord("Walker", {8, 8, 16, 0});
        record->script =
            noteHandlers(files, {{"onRoad", "R b0"}, {"onArrive", "arrive"}, {"onOther", "other"}});
        Object& o = spawn(addRecord(std::move(record)), 0, 0);
        o.maxSpeedX = 60;
        run(o, onSelf(9));
        Bytes b = onSelf(110);
        run(o, str(b.i32(offsetX).i32(offsetY), "onArrive"));
        return o;
    }
    void setMoveRoad(Object& o, std::int32_t operation, const std::vector<std::string>& arguments) {
        Bytes b = onSelf(112);
        run(o, texts(b.i32(operation), arguments));
    }

    LayerRoad& road;
};

TEST_F(RoadTest, LoadsTheCurrentResolutionsPointsHopLengthsAndCurves) {
    EXPECT_EQ(level->roadLayer, &road);
    EXPECT_FALSE(road.enabled);
    ASSERT_EQ(road.pointCount(), 5);
    EXPECT_EQ(road.points[2]->x, 120);
    EXPECT_EQ(road.points[2]->y, 45);
    EXPECT_EQ(road.findPoint("C"), road.points[2].get());
    EXPECT_EQ(road.findPoint("c"), nullptr);
    // Hop lengths are the truncated straight distance of the first hop: B to C is 49.24.
    const std::int32_t c = road.targetIndex(road.findPoint("C"));
    EXPECT_EQ(c, 1);
    EXPECT_EQ(road.hopLengthAt(road.points[1].get(), c), 49);
    EXPECT_EQ(road.hopLengthAt(road.points[0].get(), c), 100);
    EXPECT_EQ(road.targetIndex(road.points[1].get()), -1);
    // Catchment boxes are inclusive; the first point in index order wins.
    EXPECT_EQ(road.pointAt(130, 55), road.points[2].get());
    EXPECT_EQ(road.pointAt(131, 45), nullptr);
    // The curve starts and ends on its points, whichever end it is walked from, and bends by its
    // control points: halfway from X it is at (250, -45).
    const RoadConnection* curve = road.findConnection(road.points[4].get(), road.points[3].get());
    ASSERT_NE(curve, nullptr);
    EXPECT_TRUE(curve->curved);
    EXPECT_FLOAT_EQ(LayerRoad::curveX(*curve, curve->from, 0.5f), 250);
    EXPECT_FLOAT_EQ(LayerRoad::curveY(*curve, curve->from, 0.5f), -45);
    EXPECT_FLOAT_EQ(LayerRoad::curveX(*curve, curve->to, 0.0f), 300);
    EXPECT_FLOAT_EQ(LayerRoad::curveX(*curve, curve->to, 1.0f), 200);
    EXPECT_EQ(road.findConnection(road.points[0].get(), road.points[2].get()), nullptr);
}

TEST_F(RoadTest, DistancesAndReachabilityFollowTheTablesAndBlockedPoints) {
    struct Case {
        const char *from, *to;
        std::int32_t distance;
        bool reachable;
    };
    const Case cases[] = {
        {"A", "E", 300, true}, {"C", "E", 249, true}, {"E", "C", 249, true},
        {"A", "A", 0, true},   {"A", "B", 0, false}, // B is no routing target
        {"Z", "E", 0, false},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(road.distance(k.from, k.to), k.distance) << k.from << k.to;
        EXPECT_EQ(road.isReachable(k.from, k.to, true), k.reachable) << k.from << k.to;
    }
    road.setBlocked("B", true);
    EXPECT_FALSE(road.isReachable("A", "E", true)) << "a blocked point on the way";
    EXPECT_TRUE(road.isReachable("C", "C", true));
    EXPECT_EQ(road.distance("A", "E"), 300) << "distances ignore blocks";
    road.setBlocked("B", false);
    road.setBlocked("A", true);
    EXPECT_FALSE(road.isReachable("A", "E", true));
    EXPECT_TRUE(road.isReachable("A", "E", false)) << "checkStart false ignores a blocked start";
    EXPECT_FALSE(road.isReachable("C", "A", false)) << "but not a blocked end";

    // The same through the actions, with outputs in registers; the flag is taken as written.
    Bytes block;
    runOnLevel(texts(block.i32(143).i32(0), {"A", "false"}));
    EXPECT_FALSE(road.findPoint("A")->blocked);
    Bytes blockAgain;
    runOnLevel(texts(blockAgain.i32(143).i32(0), {"E", "true"}));
    Bytes reach;
    runOnLevel(texts(reach.i32(143).i32(1), {"x0", "A", "E"}));
    EXPECT_EQ(extra(0), "0");
    Bytes reachFrom;
    runOnLevel(texts(reachFrom.i32(143).i32(2), {"x1", "E", "E"}));
    EXPECT_EQ(extra(1), "1");
    Bytes distance;
    runOnLevel(str(texts(distance.i32(145).i32(0), {"C", "A"}), "x2"));
    EXPECT_EQ(extra(2), "149");
}

TEST_F(RoadTest, AFollowerWalksHopByHopAlongCurvesWithOnRoadAtNamedPoints) {
    Object& o = walker();
    setMoveRoad(o, 1, {"E"});
    frames(5);
    EXPECT_EQ(o.x, 0) << "nothing moves before the follower is placed";
    setMoveRoad(o, 0, {"A"});
    setMoveRoad(o, 1, {"E"});
    frames(50);
    EXPECT_NEAR(o.x, 50, 0.01);
    EXPECT_TRUE(events().empty());
    frames(51);
    EXPECT_EQ(events(), std::vector<std::string>{"R B"});
    frames(149); // X (unnamed) is passed in silence; then half the curve
    EXPECT_TRUE(events().empty());
    EXPECT_NEAR(o.x, 250, 0.5);
    EXPECT_NEAR(o.y, -45, 0.5);
    frames(60);
    EXPECT_EQ(events(), (std::vector<std::string>{"arrive", "R E"}));
    EXPECT_EQ(o.x, 300);
    EXPECT_EQ(o.y, 0);
    frames(10);
    EXPECT_TRUE(events().empty()) << "it stays at its destination";

    // Going to the point it stands on arrives on the next frame.
    setMoveRoad(o, 1, {"E"});
    frames(1);
    EXPECT_EQ(events(), (std::vector<std::string>{"arrive", "R E"}));
    // A new arrival event name; a point chosen by position (C's catchment box).
    setMoveRoad(o, 3, {"onOther"});
    setMoveRoad(o, 2, {"125", "50"});
    frames(400);
    EXPECT_EQ(events(), (std::vector<std::string>{"R B", "other", "R C"}));
    EXPECT_EQ(o.x, 120);
    EXPECT_EQ(o.y, 45);
}

TEST_F(RoadTest, TurningBackKeepsTheDistanceCoveredAndOtherTargetsAreWalkedToDirectly) {
    Object& o = walker();
    setMoveRoad(o, 0, {"A"});
    setMoveRoad(o, 1, {"E"});
    frames(30);
    setMoveRoad(o, 1, {"C"}); // the same first hop: keeps going
    frames(10);
    EXPECT_NEAR(o.x, 40, 0.01);
    setMoveRoad(o, 1, {"A"}); // back the way it came: turns round where it is
    frames(39);
    EXPECT_TRUE(events().empty());
    EXPECT_NEAR(o.x, 1, 0.01);
    frames(2);
    EXPECT_EQ(events(), (std::vector<std::string>{"arrive", "R A"}));
    EXPECT_EQ(o.x, 0);

    // X is no routing target: walked to straight from A, past B without "onRoad".
    ActionMoveRoad* follower = roadFollowerOf(o);
    ASSERT_NE(follower, nullptr);
    follower->goTo(road.points[3].get());
    frames(150);
    EXPECT_TRUE(events().empty());
    frames(60);
    EXPECT_EQ(events(), std::vector<std::string>{"arrive"});
    EXPECT_EQ(o.x, 200);
}

TEST_F(RoadTest, AFreeWalkEndsAtItsGoalAndARoadDestinationFirstLeadsBackToTheRoad) {
    Object& o = walker(0, -8);
    setMoveRoad(o, 0, {"B"});
    EXPECT_EQ(o.y, -8) << "placed with the offsets";
    setMoveRoad(o, 4, {"100", "50"}); // the goal takes the offsets too: 50 units down to 42
    frames(47);
    EXPECT_TRUE(events().empty());
    EXPECT_NEAR(o.y, 39, 0.01);
    frames(4);
    EXPECT_EQ(events(), std::vector<std::string>{"arrive"});
    EXPECT_EQ(o.y, 42);
    // Going to C leads back to B first (the point the walk left the road at), then on to C.
    setMoveRoad(o, 1, {"C"});
    frames(49);
    EXPECT_TRUE(events().empty());
    frames(1);
    EXPECT_EQ(events(), std::vector<std::string>{"R B"});
    EXPECT_EQ(o.x, 100);
    EXPECT_EQ(o.y, -8);
    frames(70);
    EXPECT_EQ(events(), (std::vector<std::string>{"arrive", "R C"}));
    EXPECT_EQ(o.x, 120);
    EXPECT_EQ(o.y, 37);

    // Asked while its controller is off, the follower does nothing.
    o.controllerActive = false;
    setMoveRoad(o, 0, {"A"});
    EXPECT_EQ(o.x, 120);
}

// --- Damaged tables --------------------------------------------------------------------------------

class DamagedRoadTest : public RoadSquareTest {};

TEST_F(DamagedRoadTest, BadHopsAndLoopsGiveNoRouteAndFollowersStillArrive) {
    struct Case {
        const char* what;
        RoadSpec spec;
        std::size_t cut = 0; // bytes taken off the end
    };
    RoadSpec missing = network();
    missing.nextHop[0] = {0, 9, 1}; // A towards C names a point that does not exist
    RoadSpec loop = network();
    loop.nextHop[1][1] = 0; // B towards C goes back to A, which goes to B
    RoadSpec badTarget = network();
    badTarget.targets[1] = 42;
    RoadSpec huge = network();
    huge.claimedPoints = 1 << 30;
    const Case cases[] = {{"missing point", missing},
                          {"loop", loop},
                          {"bad target", badTarget},
                          {"cut in the next-hop table", network(), 90},
                          {"a billion points", huge}};
    for (const Case& k : cases) {
        Bytes bytes = roadLayerBytes(k.spec);
        bytes.data.resize(bytes.data.size() - k.cut);
        LayerRoad& road = loadLayer<LayerRoad>(bytes);
        EXPECT_NE(logged().find("Road layer road"), std::string::npos) << k.what;
        EXPECT_EQ(road.distance("A", "C"), 0) << k.what;
        EXPECT_FALSE(road.isReachable("A", "C", true)) << k.what;
    }
    // Points as far apart as the file can place them: lengths and sums stay at the largest number.
    RoadSpec far = network();
    far.points[0].x = -INT32_MAX;
    LayerRoad& wide = loadLayer<LayerRoad>(roadLayerBytes(far));
    EXPECT_EQ(wide.hopLengthAt(wide.points[0].get(), 0), 0);
    EXPECT_EQ(wide.hopLengthAt(wide.points[1].get(), 0), INT32_MAX);
    EXPECT_EQ(wide.distance("E", "A"), INT32_MAX);

    // A follower told to go where the tables give no route walks there straight.
    auto record = makeRecord("Walker", {8, 8, 16, 0});
    record->script = noteHandlers(files, {{"onArrive", "arrive"}});
    Object& o = spawn(addRecord(std::move(record)), 0, 0);
    o.maxSpeedX = 600;
    run(o, onSelf(9));
    Bytes b = onSelf(110);
    run(o, str(b.i32(0).i32(0), "onArrive"));
    loadLayer<LayerRoad>(roadLayerBytes(loop));
    ActionMoveRoad* follower = roadFollowerOf(o);
    ASSERT_NE(follower, nullptr);
    follower->place("A");
    follower->goTo(level->roadLayer->findPoint("C"));
    frames(30);
    EXPECT_EQ(events(), std::vector<std::string>{"arrive"});
    EXPECT_EQ(o.x, 120);
}

} // namespace
} // namespace bramble::test
