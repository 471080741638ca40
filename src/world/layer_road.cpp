/*
 * Reads a road layer from the level file and answers route queries over it. Loading creates every
 * point first, then resolves links, routing targets and the next-hop table against them, cuts hop
 * chains that never reach their target, measures each remaining first hop, and reads connections
 * whose cubic coefficients are derived from their end points. The queries reach nextHop and
 * hopLength through cell(), so they rely on loading having sized both tables as points × targets.
 * Counts from the file are bounded by the bytes left, and indices outside the point list become
 * null or -1.
 */
#include "world/layer_road.h"

#include "app/console.h"
#include "app/engine.h"
#include "content/data.h"
#include "content/file_stream.h"
#include "content/text.h"
#include "platform/font.h"
#include "world/level.h"

#include <algorithm>
#include <cmath>

namespace bramble {

namespace {

// Caps a claimed count at the number of records of at least minRecord bytes that still fit; a zero
// or negative claim gives 0. For example, a claim of 100 with 50 bytes left and 9-byte records
// gives 5.
std::int32_t boundedCount(std::int32_t claimed, std::int32_t bytesLeft, std::int32_t minRecord) {
    if (claimed <= 0) return 0;
    return std::min(claimed, std::max(bytesLeft, 0) / minRecord);
}

} // namespace

std::unique_ptr<Layer> makeRoadLayer() {
    return std::make_unique<LayerRoad>();
}

LayerRoad::LayerRoad() : Layer(LayerKind::Road) {}
LayerRoad::~LayerRoad() = default;

void LayerRoad::loadLayer(FileStream& stream) {
    Layer::loadLayer(stream);
    const float w = static_cast<float>(stream.readInt32());
    const float h = static_cast<float>(stream.readInt32());
    // Emptied first so a reload does not append to what an earlier load left.
    points.clear();
    targets.clear();
    nextHop.clear();
    hopLength.clear();
    connections.clear();

    const std::int32_t resolutions = resolutionBlocks();
    const std::int32_t current = currentResolutionBlock();
    // Positions, an empty name, four extents, the blocked byte and an empty link list.
    const std::int32_t minPointBytes = 8 * resolutions + 1 + 16 + 1 + 4;
    // With two resolution blocks, each point needs at least 16 + 1 + 16 + 1 + 4 = 38 bytes, so 380
    // bytes left admit at most 10 points.
    const std::int32_t claimedPoints = stream.readInt32();
    const std::int32_t pointTotal = boundedCount(claimedPoints, stream.bytesLeft(), minPointBytes);
    if (pointTotal < claimedPoints)
        log("Road layer %s: %d points claimed, room for %d", name.c_str(), claimedPoints, pointTotal);
    for (std::int32_t i = 0; i < pointTotal; ++i) {
        // A point's index is its position in the list, which cell() uses as its row in the
        // next-hop and hop-length tables.
        auto point = std::make_unique<RoadPoint>();
        point->index = i;
        points.push_back(std::move(point));
    }
    // Links may name later points, so they are resolved once every point exists.
    std::vector<std::vector<std::int32_t>> linkIndices(static_cast<std::size_t>(pointTotal));
    std::int32_t badReferences = 0;
    for (std::int32_t i = 0; i < pointTotal; ++i) {
        RoadPoint& p = *points[static_cast<std::size_t>(i)];
        // Every resolution's pair is read to keep the stream in step, but only the current block's
        // pair is kept.
        for (std::int32_t r = 0; r < resolutions; ++r) {
            const float px = static_cast<float>(stream.readInt32());
            const float py = static_cast<float>(stream.readInt32());
            if (r != current) continue;
            p.x = px;
            p.y = py;
        }
        p.name = stream.readString();
        p.extentUp = static_cast<float>(stream.readInt32());
        p.extentDown = static_cast<float>(stream.readInt32());
        p.extentLeft = static_cast<float>(stream.readInt32());
        p.extentRight = static_cast<float>(stream.readInt32());
        p.blocked = stream.readByte() != 0;
        const std::int32_t links = boundedCount(stream.readInt32(), stream.bytesLeft(), 4);
        auto& indices = linkIndices[static_cast<std::size_t>(i)];
        for (std::int32_t k = 0; k < links; ++k) indices.push_back(stream.readInt32());
    }
    // Each out-of-range index is counted as a bad reference and yields null, for links and targets
    // alike.
    const auto pointOf = [&](std::int32_t pointIndex) -> RoadPoint* {
        if (pointIndex >= 0 && pointIndex < pointTotal)
            return points[static_cast<std::size_t>(pointIndex)].get();
        ++badReferences;
        return nullptr;
    };
    for (std::int32_t i = 0; i < pointTotal; ++i)
        for (std::int32_t pointIndex : linkIndices[static_cast<std::size_t>(i)])
            if (RoadPoint* link = pointOf(pointIndex))
                points[static_cast<std::size_t>(i)]->links.push_back(link);

    const std::int32_t claimedTargets = stream.readInt32();
    std::int32_t targetTotal = boundedCount(claimedTargets, stream.bytesLeft(), 4);
    std::vector<std::int32_t> targetIndices;
    for (std::int32_t j = 0; j < targetTotal; ++j) targetIndices.push_back(stream.readInt32());
    // The table must fit in what is left; a column whose target does not exist routes nowhere.
    const std::int64_t tableCells = static_cast<std::int64_t>(pointTotal) * targetTotal;
    // For example, 10 points and 5 targets need 50 entries, or 200 bytes; with 150 bytes left, the
    // layer gets no routes.
    if (tableCells > stream.bytesLeft() / 4) {
        log("Road layer %s: a next-hop table of %d x %d entries does not fit the file; no routes",
            name.c_str(), pointTotal, targetTotal);
        targetIndices.clear();
        targetTotal = 0;
    }
    // A target index naming no point stays as a null entry, so later columns keep their positions;
    // the loop that cuts broken routes then clears every hop in that column.
    for (std::int32_t pointIndex : targetIndices) targets.push_back(pointOf(pointIndex));
    nextHop.assign(static_cast<std::size_t>(pointTotal) * targets.size(), -1);
    for (std::int32_t& hop : nextHop) {
        hop = stream.readInt32();
        // A hop outside the point list becomes -1, so nextPoint never indexes past the points.
        if (hop < 0 || hop >= pointTotal) {
            ++badReferences;
            hop = -1;
        }
    }
    if (badReferences > 0)
        log("Road layer %s: %d references to points that do not exist are ignored", name.c_str(),
            badReferences);
    if (const std::int32_t broken = dropBrokenRoutes(); broken > 0)
        log("Road layer %s: %d next hops lead round in a loop or nowhere; they give no route", name.c_str(),
            broken);
    // Measured only after broken routes are cut, so a hop that gives no route keeps length 0. For
    // example, a hop from (0, 0) to (3, 4) is 5 units long.
    hopLength.assign(nextHop.size(), 0);
    for (const auto& p : points)
        for (std::int32_t j = 0; j < targetCount(); ++j)
            if (const RoadPoint* next = nextPoint(p.get(), j)) {
                const float dx = next->x - p->x, dy = next->y - p->y;
                hopLength[cell(p.get(), j)] = wholePart(std::sqrt(dx * dx + dy * dy));
            }

    const std::int32_t claimedConnections = stream.readInt32();
    // Two ends and the curved byte.
    const std::int32_t connectionTotal = boundedCount(claimedConnections, stream.bytesLeft(), 9);
    std::int32_t dropped = 0;
    // Stops at a truncated file, so a short connection list is kept rather than padded with zeros.
    for (std::int32_t k = 0; k < connectionTotal && !stream.truncated(); ++k) {
        RoadConnection c;
        const std::int32_t fromIndex = stream.readInt32();
        const std::int32_t toIndex = stream.readInt32();
        c.curved = stream.readByte() != 0;
        float offsets[4] = {};
        // A straight connection keeps zero offsets, so both control points sit on its ends.
        if (c.curved)
            for (float& f : offsets) f = stream.readFloat();
        c.from = fromIndex >= 0 && fromIndex < pointTotal ? points[static_cast<std::size_t>(fromIndex)].get()
                                                          : nullptr;
        c.to =
            toIndex >= 0 && toIndex < pointTotal ? points[static_cast<std::size_t>(toIndex)].get() : nullptr;
        if (!c.from || !c.to) {
            ++dropped;
            continue;
        }
        c.c1x = c.from->x + offsets[0];
        c.c1y = c.from->y + offsets[1];
        c.c2x = c.to->x + offsets[2];
        c.c2y = c.to->y + offsets[3];
        // Converts the cubic Bézier (from, c1, c2, to) into power form. For a straight run from x
        // = 0 to x = 10: cx = 0, bx = 30, ax = -20, and at t = 0.5 curveX gives -2.5 + 7.5 = 5.
        c.cx = 3 * (c.c1x - c.from->x);
        c.bx = 3 * (c.c2x - c.c1x) - c.cx;
        c.ax = (c.to->x - c.from->x) - c.cx - c.bx;
        c.cy = 3 * (c.c1y - c.from->y);
        c.by = 3 * (c.c2y - c.c1y) - c.cy;
        c.ay = (c.to->y - c.from->y) - c.cy - c.by;
        connections.push_back(c);
    }
    if (connectionTotal < claimedConnections || dropped > 0)
        log("Road layer %s: %d connections claimed, %d read", name.c_str(), claimedConnections,
            static_cast<std::int32_t>(connections.size()));
    setSize(w, h);
    // When a level has several road layers, the last one loaded is the one the level keeps.
    if (level) level->roadLayer = this;
}

std::int32_t LayerRoad::dropBrokenRoutes() {
    // Per column, each point's chain is followed once: 0 not yet known, 1 on the chain being
    // followed, 2 reaches the target, 3 does not.
    std::int32_t broken = 0;
    std::vector<std::uint8_t> state(points.size());
    std::vector<std::int32_t> chain;
    for (std::int32_t j = 0; j < targetCount(); ++j) {
        const RoadPoint* target = targets[static_cast<std::size_t>(j)];
        std::fill(state.begin(), state.end(), std::uint8_t{0});
        // With a null target, no point starts in state 2, so every chain in the column fails.
        if (target) state[static_cast<std::size_t>(target->index)] = 2;
        for (std::int32_t start = 0; start < pointCount(); ++start) {
            chain.clear();
            std::int32_t at = start;
            // The walk stops at -1, at a point already settled, or at a point already on this
            // chain, which means a loop. For example, with hops 0→1 and 1→0 and target 2, the
            // chain [0, 1] ends back at 0 in state 1, so both points get state 3, both hops are
            // cut, and broken rises by 2.
            while (at >= 0 && state[static_cast<std::size_t>(at)] == 0) {
                state[static_cast<std::size_t>(at)] = 1;
                chain.push_back(at);
                at = nextHop[static_cast<std::size_t>(at) * targets.size() + static_cast<std::size_t>(j)];
            }
            const bool reaches = at >= 0 && state[static_cast<std::size_t>(at)] == 2;
            for (std::int32_t p : chain) {
                state[static_cast<std::size_t>(p)] = reaches ? 2 : 3;
                std::int32_t& hop =
                    nextHop[static_cast<std::size_t>(p) * targets.size() + static_cast<std::size_t>(j)];
                // Only hops that still named a point are counted, so hops already -1 are not
                // counted twice.
                if (!reaches && hop >= 0) {
                    hop = -1;
                    ++broken;
                }
            }
        }
    }
    return broken;
}

void LayerRoad::render() {
    // Draws nothing when there is no console or it has no font.
    if (!enabled || !singletons().console) return;
    const Font* font = console().font();
    if (!font) return;
    for (const auto& p : points) font->drawText8(p->x, p->y, "O", console().debugColour());
}

RoadPoint* LayerRoad::findPoint(std::string_view pointName) const {
    for (const auto& p : points)
        if (p->name == pointName) return p.get();
    return nullptr;
}

RoadPoint* LayerRoad::pointAt(float px, float py) const {
    // A linear scan in index order, so where catchment boxes overlap, the lower index wins.
    for (const auto& p : points)
        if (p->x - p->extentLeft <= px && px <= p->x + p->extentRight && p->y - p->extentUp <= py &&
            py <= p->y + p->extentDown)
            return p.get();
    return nullptr;
}

std::int32_t LayerRoad::targetIndex(const RoadPoint* point) const {
    if (!point) return -1;
    for (std::size_t j = 0; j < targets.size(); ++j)
        if (targets[j] == point) return static_cast<std::int32_t>(j);
    return -1;
}

RoadPoint* LayerRoad::nextPoint(const RoadPoint* point, std::int32_t column) const {
    // A null point or a column outside the target table gives no route instead of indexing past
    // nextHop.
    if (!point || column < 0 || column >= targetCount()) return nullptr;
    const std::int32_t hop = nextHop[cell(point, column)];
    return hop >= 0 ? points[static_cast<std::size_t>(hop)].get() : nullptr;
}

std::int32_t LayerRoad::hopLengthAt(const RoadPoint* point, std::int32_t column) const {
    if (!point || column < 0 || column >= targetCount()) return 0;
    return hopLength[cell(point, column)];
}

RoadConnection* LayerRoad::findConnection(const RoadPoint* a, const RoadPoint* b) const {
    for (const RoadConnection& c : connections)
        if ((c.from == a && c.to == b) || (c.from == b && c.to == a)) return const_cast<RoadConnection*>(&c);
    return nullptr;
}

void LayerRoad::setBlocked(std::string_view pointName, bool flag) {
    if (RoadPoint* p = findPoint(pointName)) p->blocked = flag;
}

bool LayerRoad::isReachable(std::string_view fromName, std::string_view toName, bool checkStart) const {
    const RoadPoint* from = findPoint(fromName);
    const RoadPoint* to = findPoint(toName);
    const std::int32_t column = targetIndex(to);
    if (!from || !to || column < 0) return false;
    if (checkStart && from->blocked) return false;
    if (from == to) return true;
    // Broken chains were cut at load, so every chain ends; the bound only guards the walk.
    const RoadPoint* at = from;
    // With a route A → B → C and B blocked, the first step returns false. The step limit of
    // pointCount is enough for any chain that survived loading.
    for (std::int32_t steps = 0; steps < pointCount(); ++steps) {
        at = nextPoint(at, column);
        if (!at || at->blocked) return false;
        if (at == to) return true;
    }
    return false;
}

std::int32_t LayerRoad::distance(std::string_view fromName, std::string_view toName) const {
    const RoadPoint* from = findPoint(fromName);
    const RoadPoint* to = findPoint(toName);
    const std::int32_t column = targetIndex(to);
    if (!from || !to || from == to || column < 0) return 0;
    std::int64_t sum = 0;
    const RoadPoint* at = from;
    // Unlike isReachable, this ignores blocked points. For example, hops of 5 and 7 give 12. A
    // chain that ends before `to` leaves `at` short of it and gives 0.
    for (std::int32_t steps = 0; steps < pointCount() && at && at != to; ++steps) {
        sum += hopLengthAt(at, column);
        at = nextPoint(at, column);
    }
    if (at != to) return 0;
    // The sum is kept in 64 bits and clamped, so many long hops cannot wrap to a negative
    // distance.
    return static_cast<std::int32_t>(std::min<std::int64_t>(sum, INT32_MAX));
}

float LayerRoad::curveX(const RoadConnection& c, const RoadPoint* start, float t) {
    // Walking from `to`, t is mirrored, so t = 0 evaluates at `to` and t = 1 at `from`; any start
    // other than `to` walks forwards.
    if (start == c.to) t = 1 - t;
    return c.from->x + c.ax * t * t * t + c.bx * t * t + c.cx * t;
}

float LayerRoad::curveY(const RoadConnection& c, const RoadPoint* start, float t) {
    if (start == c.to) t = 1 - t;
    return c.from->y + c.ay * t * t * t + c.by * t * t + c.cy * t;
}

} // namespace bramble
