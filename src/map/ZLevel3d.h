// The level of the futur period: built from the same data as the 2D tile level, shown as a 3D
// scene of chunks (blended soils, cliffs, water, merged models, tree tops), with a ground height
// per cell, bridges, ladders, height curves and water answering the height and collision queries.
// The build lives in ZLevel3dBuild.cpp (set-up, layers, terrain) and ZLevel3dWalls.cpp (the cell
// walk of wall, crest and slope pieces); assets, textures and objects in ZLevel3dAssets.cpp.
#pragma once

#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "map/ZLevel2d.h"

class BigTexture;
class BigTextureElement;

namespace h3d {
class Camera;
}
namespace h3d::col {
class Bounds;
}
namespace h3d::mat {
class Material;
class Texture;
}  // namespace h3d::mat
namespace h3d::parts {
class Particles;
}
namespace h3d::scene {
class DirLight;
class Light;
class Mesh;
}  // namespace h3d::scene
namespace hxd {
class Pixels;
class Rand;
}  // namespace hxd
namespace hxd::res {
class Resource;
}
namespace hxd::snd {
class Channel;
}

namespace map {
class Chunk;
namespace fx {
class DeformShader;
class SoilShader;
}  // namespace fx

enum class CurveKind { Flat, Linear, Sinus };

// A height curve laid over a cell by an object.
struct Curve {
    CurveKind curve = CurveKind::Flat;
    double h = 0, height = 0;
    bool inv = false, vert = false;
    double w = 0, x = 0, y = 0;
};

// The placement properties of an object kind (its tile group's value).
struct ObjectProps {
    std::optional<double> x, y, z, r, ray;
    rt::String model;
    std::optional<int32_t> count;
    std::optional<double> light;
    rt::String color;
    std::optional<bool> hard;
    bool water = false;
    std::optional<bool> anim;
    std::optional<double> scale, wind, height;
    rt::String curve;
    std::optional<bool> inverseCurve, shadow, decal;

    static ObjectProps defaults();
    // The value's fields over the defaults of an absent record.
    static ObjectProps read(const rt::Value& v);
};

// A model flattened once: 11 floats a vertex (position, normal, atlas uv, wind), 16-bit indices,
// one atlas element per textured part, the packed part ends and the "ground" material apart.
class Asset : public rt::Object {
    QV_CLASS(Asset, rt::Object)
public:
    rt::String name;
    rt::Ref<h3d::col::Bounds> bounds;
    rt::Ref<hxd::res::Resource> res;
    std::optional<std::vector<float>> buf;
    std::vector<uint16_t> idx;
    std::vector<rt::Ref<BigTextureElement>> textures;
    rt::Ref<Asset> ground;
    std::vector<int32_t> parts;
    rt::Ref<Asset> flip;  // a plain pointer's worth: the mirrored pair is broken by the level's clean

    void construct(const rt::String& name, std::optional<std::vector<float>> buf, std::vector<uint16_t> idx);
};

class ZLevel3d : public ZLevel2d {
    QV_CLASS(ZLevel3d, ZLevel2d)
public:
    static constexpr int32_t ASTRIDE = 11;
    struct SavedTextures {
        std::map<rt::String, rt::Ref<BigTextureElement>> tload;
        std::vector<rt::Ref<BigTexture>> textures;
    };
    static std::optional<SavedTextures> SAVE_TEX;

    std::map<rt::String, rt::Ref<BigTextureElement>> tload;
    std::vector<rt::Ref<BigTexture>> textures;  // the current atlas first
    rt::Ref<BigTextureElement> nullTextureElement;
    std::map<rt::String, std::vector<rt::Ref<Asset>>> assets;
    rt::String tilePath;
    ObjectProps defaultProps;
    std::vector<int32_t> heights, lowHeights;
    std::vector<double> bridgeHeight;
    rt::Ref<h3d::scene::Mesh> collideObj;
    rt::Ref<h3d::scene::DirLight> light;
    std::vector<rt::Ref<h3d::scene::Light>> lights;
    std::vector<std::optional<Curve>> curves;
    std::vector<rt::Ref<Chunk>> chunks;
    rt::Ref<h3d::col::Bounds> sceneBounds;
    double waterLevel = 0;
    std::vector<std::optional<bool>> waterData;
    std::optional<double> collideChange;
    std::vector<rt::Ref<fx::SoilShader>> soilShaders;
    rt::Ref<fx::SoilShader> cliffShader, soilShader;
    rt::String blendPath;
    rt::Ref<hxd::Pixels> blendData, blendMask;
    rt::Ref<h3d::mat::Texture> texBlend;
    rt::Ref<fx::DeformShader> deform;
    // Above 0, the blended soil's flat cells built as rectangles of several cells, at most this many
    // rows high (levels without the bend: the versus street, whose low camera sees the floor far
    // into the distance; the shoot-em-up, whose per-vertex fog keeps them one row high).
    int32_t mergeSoilRows = 0;
    std::optional<std::vector<int32_t>> oldHeight;
    rt::Ref<h3d::parts::Particles> Prain;
    double raincount = 0;
    rt::Ref<hxd::snd::Channel> rainChan;
    double rainCpt = 0;
    // The splash model and its pictures, loaded with the first rain (null when missing: no splash).
    rt::Ref<hxd::res::Resource> splashModel;
    rt::Ref<h3d::mat::Texture> splashTexture;
    // Counters (tests, benchmarks): chunks shown by the last sync, drops spawned, splashes made.
    int32_t shownChunks = 0, rainSpawned = 0, rainSplashes = 0;

    void construct(rt::Value entry, rt::Value data);
    // Out of line: the members' classes are only declared here.
    ZLevel3d();
    ~ZLevel3d() override;

    // ---- queries and edits
    double getHeight(double x, double y, double z) override;
    int32_t getLowHeight(int32_t x, int32_t y) override;
    bool isWater(double x, double y) const;
    double getWaterLevel() const { return waterLevel; }
    void setWaterLevel(double v);
    bool collide(double x, double y) override;
    CollideKind getCollideAt(ent::Entity* e, int32_t cx, int32_t cy, double px, double py) override;
    void setCollide(int32_t x, int32_t y, const rt::String& kind) override;
    void setBridge(int32_t x, int32_t y, double h);
    void clearBrige(int32_t x, int32_t y);
    void setWingCollide(bool on) override;
    bool isCovered(int32_t, int32_t) override { return false; }
    virtual bool forceAnim(const rt::String& name, std::optional<double> scale);
    void keepTextures();
    bool set_debugCollide(bool on) override;
    void clean();
    void dispose() override;
    void markCollideChanged() {
        if (!collideChange) collideChange = 0.0;
    }

    // ---- chunks
    int32_t chunkIndex(int32_t column, int32_t row) const;
    rt::Ref<Chunk> getChunk(int32_t column, int32_t row);
    void finalizeChunk(Chunk& c);

    // ---- assets, materials and textures
    rt::Ref<Asset> loadAsset(const rt::Ref<hxd::res::Resource>& res, std::optional<bool> noGeometry = std::nullopt);
    std::vector<rt::Ref<Asset>> loadAssets(const rt::String& name, std::optional<bool> noGeometry = std::nullopt,
                                           std::optional<bool> lowDetail = std::nullopt);
    rt::Ref<Asset> makeFlip(const rt::Ref<Asset>& a);
    void initShaders();
    void initMaterial(const rt::Ref<h3d::mat::Material>& mat);
    rt::Ref<h3d::mat::Texture> loadMaterial(const rt::String& name);
    rt::Ref<BigTextureElement> loadTexture(const rt::String& name, const rt::Ref<hxd::res::Resource>& res = nullptr,
                                           std::optional<bool> allowMissing = std::nullopt);
    void addObject(TileInfos& infos, hxd::Rand& rand, int32_t kind, int32_t quarterTurns, bool flip, double x, double y);

    // ---- build and frame
    void init() override;
    void sync(double dt) override;
    void updateRain(double dt);
    void calcShadowBounds(h3d::Camera& camera);
    // A tree-top border tile by its code (column and row offsets from the canopy's tile, each
    // plus one, in units and tens): the kind it writes (or none), the leaf piece (1 corner,
    // 2 curve, 3 side; -1 none) and its quarter turns.
    struct TreeBorder {
        const char* kind;
        int piece, turns;
    };
    static TreeBorder treeBorder(int code);
    // Shows the chunks whose bent boxes meet the camera's view; sceneBounds holds their union.
    void cullChunks(h3d::Camera& camera);
    // The finishing touches by level id (statues and digits, the hidden fog, the sea fill);
    // completion: the game's when not given.
    void finishTouches(std::optional<double> completion = std::nullopt);
    // The world map's sea: from the top-left cell, every open cell reached becomes "UnderWater".
    void markUnderwater();
    // Paints cell (x, y) of the blend map and its mask with a soil colour, raised with its height.
    void paintBlend(int32_t x, int32_t y, uint32_t color);

    // Cell arrays read by index; outside, the neutral value.
    int32_t heightAt(int64_t i) const { return i >= 0 && uint64_t(i) < heights.size() ? heights[size_t(i)] : 0; }
    int32_t lowAt(int64_t i) const { return i >= 0 && uint64_t(i) < lowHeights.size() ? lowHeights[size_t(i)] : 0; }
    double bridgeAt(int64_t i) const { return i >= 0 && uint64_t(i) < bridgeHeight.size() ? bridgeHeight[size_t(i)] : 0.0; }
    const Curve* curveAt(int64_t i) const {
        return i >= 0 && uint64_t(i) < curves.size() && curves[size_t(i)] ? &*curves[size_t(i)] : nullptr;
    }
    bool waterAt(int64_t i) const {
        return i >= 0 && uint64_t(i) < waterData.size() && waterData[size_t(i)].value_or(false);
    }

    // Bands of rows {first row, rows} drawn end to end, the last row against the first (the
    // shoot-em-up's repeating parts); none by default. The build reads them after decoding.
    virtual std::vector<std::pair<int32_t, int32_t>> repeatingBands() { return {}; }
    // The index of cell (x, y) as a neighbour of a cell of row `from`: a row past either end of
    // `from`'s repeating band is the band's row at the other end, so that walls and slopes at the
    // seam are built as the rows they meet there; -1 outside the map.
    int64_t besideCell(int32_t from, int32_t x, int32_t y) const;

    // The working data of one build (map/ZLevel3dBuild.h) and the cell walk of a ground layer's
    // wall, crest and slope pieces, which the build runs once the terrain is settled; open so
    // that tests can walk hand-made grids with pieces of their own.
    struct Build;
    void cellWalk(Build& b, LayerData& l, TileInfos& t);

private:
    struct Walk;
    // The repeating band of each row (an index into `bands`, -1 outside every band).
    std::vector<std::pair<int32_t, int32_t>> bands;
    std::vector<int32_t> bandOfRow;
    void buildGround(Build& b, LayerData& l, TileInfos& t, int32_t processed);
    void buildTrees(Build& b, LayerData& l, TileInfos& t);
    void afterWalk(Build& b, LayerData& l, TileInfos& t);
    void flashEnd();
    // A drop's splash on the ground at (x, y): a small model playing the splash pictures once,
    // gone 0.2 s later.
    void splash(double x, double y);
};

}  // namespace map
