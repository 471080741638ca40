#pragma once
// The road layer: a small graph of named points joined by straight or curved connections, along
// which objects walk from point to point. Routes are not searched at run time: the level file
// gives, for every point and every routing target, the next point to go to, and the layer works
// out the length of each first hop. The level's last road layer answers every road action; it is
// disabled by default and only draws (an "O" at each point, for debugging) once a script enables it.
//
// Damaged tables never send a walker round in circles: a next hop naming no point, or a chain of
// hops that does not reach its target, is read as "no route" (logged once per layer).

#include "world/layer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace bramble {

struct RoadPoint {
    std::int32_t index = 0;
    float x = 0, y = 0;
    std::string name;
    // The point's catchment box around (x, y).
    float extentUp = 0, extentDown = 0, extentLeft = 0, extentRight = 0;
    bool blocked = false;
    // The neighbours as the file lists them; routing does not use them.
    std::vector<RoadPoint*> links;
};

// Used in both directions. A curved one is a cubic from `from` to `to` with control points c1
// (near from) and c2 (near to), kept as the coefficients of from + a t³ + b t² + c t.
struct RoadConnection {
    RoadPoint* from = nullptr;
    RoadPoint* to = nullptr;
    bool curved = false;
    float c1x = 0, c1y = 0, c2x = 0, c2y = 0;
    float ax = 0, ay = 0, bx = 0, by = 0, cx = 0, cy = 0;
};

class LayerRoad : public Layer {
public:
    LayerRoad();
    ~LayerRoad() override;

    // The layer base, the size, the points (the current resolution's position of each), the
    // routing targets, the next-hop table and the connections; works out the hop lengths and makes
    // this the level's road layer. Counts are bounded by the bytes left; references to points that
    // do not exist are dropped, with a log line.
    void loadLayer(FileStream& stream) override;
    // While enabled: "O" at every point with the console's font and debug colour.
    void render() override;

    RoadPoint* findPoint(std::string_view pointName) const;
    // The first point, in index order, whose catchment box holds (px, py), edges included.
    RoadPoint* pointAt(float px, float py) const;
    // The point's column in the target table, or -1.
    std::int32_t targetIndex(const RoadPoint* point) const;
    // The next point from `point` towards target column `column`; none when there is no route.
    RoadPoint* nextPoint(const RoadPoint* point, std::int32_t column) const;
    std::int32_t hopLengthAt(const RoadPoint* point, std::int32_t column) const;
    // The first connection joining a and b, in either order.
    RoadConnection* findConnection(const RoadPoint* a, const RoadPoint* b) const;
    void setBlocked(std::string_view pointName, bool flag);
    // False when `to` is no routing target, either name finds no point, or (with checkStart) the
    // start is blocked; true when they are the same point; otherwise whether the route reaches `to`
    // without meeting a blocked point (`to` included).
    bool isReachable(std::string_view fromName, std::string_view toName, bool checkStart) const;
    // The sum of the hop lengths from `from` to the routing target `to`; 0 when either is missing,
    // they are the same, or there is no route.
    std::int32_t distance(std::string_view fromName, std::string_view toName) const;

    // A position on a connection walked from `start`: from its other end backwards t runs 1 to 0.
    static float curveX(const RoadConnection& c, const RoadPoint* start, float t);
    static float curveY(const RoadConnection& c, const RoadPoint* start, float t);

    std::int32_t pointCount() const { return static_cast<std::int32_t>(points.size()); }
    std::int32_t targetCount() const { return static_cast<std::int32_t>(targets.size()); }

    std::vector<std::unique_ptr<RoadPoint>> points;
    std::vector<RoadPoint*> targets;
    // pointCount × targetCount, row by point: a point index, or -1 for no route.
    std::vector<std::int32_t> nextHop;
    std::vector<std::int32_t> hopLength;
    std::vector<RoadConnection> connections;

private:
    std::size_t cell(const RoadPoint* point, std::int32_t column) const {
        return static_cast<std::size_t>(point->index) * targets.size() + static_cast<std::size_t>(column);
    }
    // Turns next hops whose chain never reaches the target into "no route"; returns how many.
    std::int32_t dropBrokenRoutes();
};

// Defined by the road layer's source: a new, empty road layer.
std::unique_ptr<Layer> makeRoadLayer();

} // namespace bramble
