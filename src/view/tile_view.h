#pragma once
// Tile views: how a cell of a tile layer looks. The definition (TileViewData) is read once with
// its tile record and shared; every tile makes its runtime view from it. Tile views draw into the
// rectangle the layer gives them, in the game's tile colour, never mirrored.
//
// Kinds by their number in the content: 0 a static frame, 1 a frame animation, 2 named image
// layers of which one shows at a time.

#include "view/object_view_timing.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace bramble {

class FileStream;
class Image;
class TileView;

class TileViewData {
public:
    explicit TileViewData(std::int32_t viewKind) : kind(viewKind) {}
    virtual ~TileViewData() = default;
    TileViewData(const TileViewData&) = delete;
    TileViewData& operator=(const TileViewData&) = delete;

    // None when the definition cannot be shown (an animation without frames).
    virtual std::unique_ptr<TileView> createView() const = 0;
    virtual void load(FileStream& stream) = 0;

    const std::int32_t kind;
};

class TileView {
public:
    virtual ~TileView() = default;
    virtual void update() {}
    // (x, y) is the centre of the cell, width × height its size.
    virtual void draw(float x, float y, float width, float height) = 0;
    virtual bool isAtEnd() const { return false; }
};

// An image the definition holds one use of, given back when it goes.
class HeldImage {
public:
    HeldImage() = default;
    ~HeldImage();
    HeldImage(const HeldImage&) = delete;
    HeldImage& operator=(const HeldImage&) = delete;
    HeldImage(HeldImage&& other) noexcept : image_(other.image_) { other.image_ = nullptr; }
    HeldImage& operator=(HeldImage&&) = delete;

    // Takes a use of the data manager's image of that index (none outside the table).
    void take(std::int32_t index);
    // Gives the use back.
    void release();
    Image* get() const { return image_; }

private:
    Image* image_ = nullptr;
};

class TileViewStaticData : public TileViewData {
public:
    TileViewStaticData() : TileViewData(0) {}
    std::unique_ptr<TileView> createView() const override;
    void load(FileStream& stream) override;

    HeldImage image;
    std::int32_t frame = 0;
};

class TileViewStatic : public TileView {
public:
    explicit TileViewStatic(const TileViewStaticData& definition) : data(definition) {}
    void draw(float x, float y, float width, float height) override;

    const TileViewStaticData& data;
};

class TileViewAnimatedData : public TileViewData {
public:
    TileViewAnimatedData() : TileViewData(1) {}
    std::unique_ptr<TileView> createView() const override;
    void load(FileStream& stream) override;

    HeldImage image;
    FrameTiming timing;
};

class TileViewAnimated : public TileView {
public:
    explicit TileViewAnimated(const TileViewAnimatedData& definition);
    void update() override;
    void draw(float x, float y, float width, float height) override;
    bool isAtEnd() const override;

    const TileViewAnimatedData& data;
    FrameClock clock;
};

struct TileImageLayer {
    std::string name;
    HeldImage image;
    std::int32_t frame = 0;
};

class TileViewLayersData : public TileViewData {
public:
    TileViewLayersData() : TileViewData(2) {}
    std::unique_ptr<TileView> createView() const override;
    void load(FileStream& stream) override;

    std::vector<TileImageLayer> layers;
};

class TileViewLayers : public TileView {
public:
    explicit TileViewLayers(const TileViewLayersData& definition) : data(definition) {}
    void draw(float x, float y, float width, float height) override;
    // The first layer of exactly that name becomes current; no match keeps the current one.
    void selectLayer(std::string_view name);

    const TileViewLayersData& data;
    std::size_t current = 0;
};

// An empty definition of the kind's class, ready to load, or none for a kind that is not known.
std::unique_ptr<TileViewData> createTileViewData(std::int32_t kind);

} // namespace bramble
