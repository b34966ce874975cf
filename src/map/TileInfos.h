// A level's digest of one tileset: the image cut into tiles, the per-tile properties, the named
// groups (animations, grounds, shadows), the animation table the tile animation shader reads,
// the conditional border collision kinds, the bottom-border marks and the soil-repeat squares.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "map/fx/TileAnim.h"
#include "rt/ClassDecl.h"
#include "rt/String.h"
#include "rt/Value.h"

namespace h2d {
class Tile;
}
namespace h3d {
class Vector;
}
namespace hxd::res {
class Image;
}

namespace map {
namespace fx {
class TileGroupAnim;
}

// One tile's properties; tiles without any share one default record.
struct TileProps {
    rt::String collide;  // a collision kind, or null
    bool cover = false;
    int32_t hideHero = 0;
    bool randomPos = false;
    int32_t soilRepeat = 0;
};

// A rectangle of the tileset ("sets" of the tileset properties): `t` is "border", "ground",
// "group" or "object"; sizes in tiles.
struct TileSet {
    rt::String t;
    int32_t x = 0, y = 0, w = 0, h = 0;
    rt::String borderMode, name;
    rt::Value value;
};

// A named group of tiles; an animated one ("anim..." names) shifts its strip by `delta` tiles.
class TileGroup : public rt::Object {
    QV_CLASS(TileGroup, rt::Object)
public:
    rt::String name;
    int32_t x = 0, y = 0, w = 0, h = 0;
    int32_t delta = 0;
    int32_t anim = 0;  // index in TileGroups::anims, 0: not animated
    double speed = 0;
    double current = 0;  // animation phase, in tiles

    void construct();
};

class TileGroups : public rt::Object {
    QV_CLASS(TileGroups, rt::Object)
public:
    int32_t stride = 0;
    std::vector<rt::String> groups;     // group name per tile index
    std::vector<rt::Value> groupInfos;  // the group's value per tile index
    std::vector<rt::String> grounds;    // ground name per tile index
    std::map<rt::String, rt::Ref<TileGroup>> ginf;
    std::vector<int32_t> animTags;  // animation index per tile index
    std::vector<rt::Ref<TileGroup>> anims;

    void construct(int32_t stride);
    void add(const rt::String& name, int32_t x, int32_t y, int32_t w, int32_t h, const rt::Value& value);
    void addGround(const rt::String& name, int32_t x, int32_t y, int32_t w, int32_t h);
    // The tile at the same place in the group named (this tile's group + suffix), or -1.
    int32_t offset(int32_t k, const rt::String& suffix) const;
    int32_t animTag(int32_t k) const { return k >= 0 && size_t(k) < animTags.size() ? animTags[size_t(k)] : 0; }
};

class TileInfos : public rt::Object {
    QV_CLASS(TileInfos, rt::Object)
public:
    rt::Ref<hxd::res::Image> res;
    rt::Value props;  // the tileset properties {props, sets, stride}
    int32_t stride = 0;
    rt::Ref<h2d::Tile> tile;
    std::vector<rt::Ref<h2d::Tile>> tl;
    // Hide-the-hero bands: per depth, per band (8 pixels), the band's group or null.
    std::map<int, std::vector<rt::Ref<fx::TileGroupAnim>>> sprites;
    std::vector<rt::Ref<fx::TileGroupAnim>> layers;
    rt::Ref<TileGroups> groups;
    rt::Ref<fx::TileGroupAnim> shades;
    std::vector<std::shared_ptr<const TileProps>> tprops;
    std::vector<int32_t> soilRepeats;  // 0, or size | (first tile of the square << 4)
    std::vector<rt::String> condCols;
    std::vector<std::optional<bool>> isBottomBorder;
    std::map<int32_t, TileSet> objects;  // by top-left tile
    std::vector<TileSet> sets;           // the tileset properties' sets, read once
    std::vector<rt::Ref<h3d::Vector>> animFrames;
    rt::Ref<fx::TileAnim> shader;

    ~TileInfos() override;
    // size: tile size in pixels.
    void construct(rt::Ref<hxd::res::Image> image, rt::Value props, int32_t size);
    // The same over a tile already made (tests, tools).
    void constructTile(rt::Ref<h2d::Tile> tile, rt::Value props, int32_t size);
    // Adds the animation shader to every non-water group of `layers`.
    void ready();
    void update(double step);
    void remove();
    void makeCondCols();
    void makeRepeats();
    // The properties of tile t; null past the tileset.
    const TileProps* propsOf(int32_t t) const {
        return t >= 0 && size_t(t) < tprops.size() ? tprops[size_t(t)].get() : nullptr;
    }
    int32_t soilRepeat(int32_t t) const { return t >= 0 && size_t(t) < soilRepeats.size() ? soilRepeats[size_t(t)] : 0; }
    rt::String condCol(int32_t t) const { return t >= 0 && size_t(t) < condCols.size() ? condCols[size_t(t)] : rt::String(); }
    bool bottomBorder(int32_t t) const {
        return t >= 0 && size_t(t) < isBottomBorder.size() && isBottomBorder[size_t(t)].value_or(false);
    }
    static std::shared_ptr<const TileProps> defaultProps();

private:
    void build(int32_t size);
};

}  // namespace map
