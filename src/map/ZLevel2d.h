// The 2D tile level: it decodes its database rows into tile layers and a collision layer, builds
// one drawable group per layer (hide-the-hero tiles in 8-pixel depth bands, tileset shadows), fills
// the cells' collision and cover tags, creates the level's entities, and dresses the level with
// backgrounds and the pixel grid. Every other concrete level class derives from it.
#pragma once

#include <functional>
#include <map>
#include <vector>

#include "ent/Entity.h"
#include "h2d/Bitmap.h"
#include "h2d/SpriteBatch.h"
#include "h2d/TileGroup.h"
#include "hxd/res/Image.h"
#include "map/Level.h"
#include "map/TileInfos.h"
#include "map/fx/TileGroupAnim.h"

namespace hxd {
class Rand;
}

namespace map {

class ZLevel2d : public Level {
    QV_CLASS(ZLevel2d, Level)
public:
    // A decoded tile layer.
    struct LayerData {
        rt::String name;
        rt::Ref<hxd::res::Image> res;
        std::vector<int> data;  // per cell (objects: a header value, then x, y, tile triples)
        rt::Value props;        // the layer's entry `p` of the level properties
        rt::Value inf;          // the layer row
    };
    struct Background {
        rt::Ref<h2d::Bitmap> s;
        rt::Value data;  // the background row
    };
    struct Ash {
        rt::Ref<h2d::BatchElement> p;
        double a = 0, sp = 0, lt = 0, accX = 0, alpha = 0;
    };
    // The makers of the level's objects: spawn points, monsters (the top-down monster factory),
    // characters, and interactive objects (`Active.create`); tests put their own
    // here. A maker may answer null (nothing is tagged then).
    struct Factories {
        std::function<rt::Ref<ent::Entity>(const rt::Value& row, double x, double y)> monsterSlot, mob, npc, active;
    };
    static Factories factories;
    static Factories defaultFactories();
    // The largest grid a level may have, in cells a side and in all; `decode` refuses a size
    // outside them (and one below 1) naming the level.
    static constexpr int32_t MAX_SIDE = 4096;
    static constexpr int32_t MAX_CELLS = 1 << 22;

    rt::Value data;  // the variant row
    bool past = false;
    std::vector<LayerData> layersData;
    std::map<hxd::res::Image*, rt::Ref<TileInfos>> tiles;
    std::vector<rt::Ref<hxd::res::Image>> tileImages;  // keeps the keys of `tiles` alive
    std::map<int32_t, rt::Ref<ent::Entity>> entityTags;
    std::vector<int32_t> entityOrder;  // the keys of entityTags in the order they were tagged
    std::map<int32_t, double> npcSpeeds;  // the animation speed each character was made with
    rt::Ref<h2d::TileGroup> collideLayer;
    std::vector<std::optional<bool>> coverTag;
    std::map<rt::String, rt::Ref<fx::TileGroupAnim>> layers;
    std::vector<rt::String> layerOrder;  // names of `layers` in build order
    std::vector<int32_t> groundCells;    // the ground layers' auto-tiled cells: x, y, tile, in build order
    std::vector<Background> backgrounds;
    double time = 0;
    int32_t flags = 0;
    rt::Ref<h2d::Bitmap> pixelGrid;
    std::vector<rt::Value> decodedCollide;  // a collision sheet row per cell
    bool danger = false;
    rt::Ref<CollideTags> originalCol, wingCollide, extraOld;
    bool redoCollide = false;
    rt::Ref<h2d::Tile> ash;
    rt::Ref<h2d::SpriteBatch> batch;
    std::vector<Ash> ashes;

    void construct(rt::Value entry, rt::Value data);
    void decode();
    void init() override;
    bool set_debugCollide(bool on) override;
    void setWingCollide(bool on) override;
    void setCollide(int32_t x, int32_t y, const rt::String& kind) override;
    std::optional<StartPoint> getStartPoint(const rt::String& anchor) override;
    void dispose() override;
    bool hasFlag(int32_t bit) const override;
    void setFlag(int32_t bit) override;
    void unsetFlag(int32_t bit) override;
    void onResize() override;
    void update(double step) override;
    void sync(double step) override;
    bool isCovered(int32_t x, int32_t y) override;
    virtual void addEntities();

    rt::Value getProps(hxd::res::Image& image);
    rt::Ref<TileInfos> getTileInfos(const rt::Ref<hxd::res::Image>& image);
    // With the game's zoom and the engine's size.
    void initPixelGrid();
    // zoom: the 2D scene's zoom (0 draws as 1); engine size in screen pixels.
    void initPixelGrid(int zoom, int engineWidth, int engineHeight);
    void initBackgrounds();
    void addSprite(TileInfos& t, int x, int y, int tile, int tag, int depth, int offset = 0);
    void updateAsh(double step);
    // The level row's id.
    rt::String levelId() const;

protected:
    // Whether a monster row of the level makes its monster now (an entity already made for the
    // row stays either way).
    virtual bool makesMonster(const rt::Value&) { return true; }

private:
    struct Build;
    void buildTiles(Build& b, LayerData& l, TileInfos& t, fx::TileGroupAnim& g);
    void buildObjects(Build& b, LayerData& l, TileInfos& t, fx::TileGroupAnim& g);
    void buildGround(Build& b, LayerData& l, TileInfos& t, fx::TileGroupAnim& g);
    rt::Ref<fx::TileGroupAnim> shadeGroup(TileInfos& t);
    void collisionPostPass();
    // The GhostForest and Mine lighting: an ambient filter on the world scene's fx bitmap masked
    // by the lights group, moved every frame while this is the game's level.
    void initLighting(const rt::Ref<fx::TileGroupAnim>& lights);
    void syncBackgrounds(double step);
    void syncPixelGrid();
    [[noreturn]] void buildFailure(const rt::String& layer, int32_t key, const rt::String& what) const;
    rt::Ref<rt::Object> keep_;  // keeps the per-frame callbacks' target alive while queued
};

}  // namespace map
