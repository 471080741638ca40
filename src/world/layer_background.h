#pragma once
// The background layer: a tile grid repeated endlessly in both directions, scrolled with the
// camera by one rule per axis:
//   0 proportional  crosses its own width once while the camera crosses the level;
//   1 relative      follows the camera divided by the parallax, plus its own speed;
//   2 fixed         glued to the camera at an offset;
//   3 drifting      as fixed, the offset moved by its speed and by the camera over the parallax.
// originX/originY of the tile layer hold the scroll position.

#include "world/layer_tile.h"

namespace bramble {

enum class ScrollRule : std::int32_t { Proportional = 0, Relative = 1, Fixed = 2, Drift = 3 };

class LayerBackground : public LayerTile {
public:
    LayerBackground();

    // The tile grid, then the rules, parallax, speeds, offsets and centring; the initial scroll.
    void loadLayer(FileStream& stream) override;
    // While enabled: the range, then (only when a tile is animated) its tiles, wrapped.
    void update() override;
    // While enabled: every cell of the closed range, wrapped into the grid.
    void render() override;
    // Scrolls each axis by its rule, then works out the cells under the camera.
    void computeVisibleRange() override;

    // The grid cell a repeated cell index stands for, also for negative indexes.
    static std::int32_t wrap(std::int32_t index, std::int32_t count);

    std::int32_t modeX = 0, modeY = 0;
    float parallaxX = 1, parallaxY = 1;
    float speedX = 0, speedY = 0;
    float offsetX = 0, offsetY = 0;
    bool centreX = false, centreY = false;
    float drawOriginX = 0, drawOriginY = 0;

private:
    template <class Fn>
    void eachCell(Fn&& fn);
};

} // namespace bramble
