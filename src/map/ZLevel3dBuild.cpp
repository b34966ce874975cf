// The build of a 3D level: set-up, height tables, blend map, the layer walk (ground layers,
// tree tops, objects), the collision conversion and the finishing steps; the ground layers'
// terrain (blend paint, smoothing, slopes, soil quads) and, after their cell walk, soil textures,
// height overrides and water surfaces. The cell walk itself is in ZLevel3dWalls.cpp.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "cdb/Parser.h"
#include "cdb/TileBuilder.h"
#include "ent/Asset3D.h"
#include "game/BigTexture.h"
#include "game/Game.h"
#include "game/Sprite3d.h"
#include "game/State.h"
#include "h3d/Engine.h"
#include "h3d/Vector.h"
#include "h3d/col/Bounds.h"
#include "h3d/mat/Material.h"
#include "h3d/mat/Pass.h"
#include "h3d/mat/Texture.h"
#include "h3d/prim/BigPrimitive.h"
#include "h3d/scene/Light.h"
#include "h3d/scene/Mesh.h"
#include "h3d/scene/Object.h"
#include "h3d/scene/Scene.h"
#include "h3d/shader/UVDelta.h"
#include "hxd/Pixels.h"
#include "hxd/Rand.h"
#include "hxd/Res.h"
#include "hxd/fs/NotFound.h"
#include "hxd/res/Any.h"
#include "hxd/res/Image.h"
#include "logic/Logic.h"
#include "map/Chunk.h"
#include "map/ZLevel3d.h"
#include "map/ZLevel3dBuild.h"
#include "map/fx/Composite.h"
#include "map/fx/DeformShader.h"
#include "map/fx/SoilShader.h"
#include "rt/Error.h"
#include "rt/Trace.h"

namespace map {

namespace zlevel3d_build {
namespace {

// A null string matches no name, so a layer without a name or a row without an id falls through
// each of these comparisons instead of failing.
bool is(const rt::String& a, const char* b) { return !a.isNull() && a == rt::String(b); }

// Indexed by the height layer's cell value. Value 1 is level ground (0), 2 to 8 climb in steps of
// two up to 14, 9 to 12 sink from -4 to -10; 0, 13 and 14 give -2, 2 and -20.
const int HEIGHTS[15] = {-2, 0, 2, 4, 6, 8, 10, 12, 14, -4, -6, -8, -10, 2, -20};

// Gives a null string when the id is not a string; the collision conversion then treats the cell
// as it does "No".
rt::String kindId(const rt::Value& row) {
    rt::Value v = cdb::member(row, "id");
    return v.isString() ? v.asString() : rt::String();
}

// A quad of `size` x `size` cells from the cell (x, y) at height z into p: corners (x, y),
// (x + size, y), (x, y + size), (x + size, y + size), normal up, texture coordinates from uv when
// the primitive has them.
void soilQuad(Chunk& c, h3d::prim::BigPrimitive& p, int x, int y, double z, const double (*uv)[2], int size = 1) {
    p.begin(4, 6);
    const int corners[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (int k = 0; k < 4; k++) {
        double vx = x + corners[k][0] * size, vy = y + corners[k][1] * size;
        // Vertices are relative to the chunk's origin while the bounds below take map coordinates;
        // mixing the two would shift the quad or spoil the chunk's bounds. Six values make a
        // vertex without texture coordinates, eight one with them, so uv must be given exactly
        // when the primitive was made for eight.
        for (double f : {vx - c.x, vy - c.y, z, 0.0, 0.0, 1.0}) p.pushVertexValue(f);
        if (uv) p.pushVertexValue(uv[k][0]), p.pushVertexValue(uv[k][1]);
        c.bounds->addPoint(vx, vy, z);
    }
    // The two triangles share the diagonal from corner 1 to corner 2 and turn the same way, so
    // culling treats both alike.
    for (int i : {0, 1, 2, 1, 3, 2}) p.pushIndex(i);
}

// The blended soil's cells marked in `flat` drawn as rectangles of up to MERGE x MERGE cells of one
// chunk and height each, in rows from the map's bottom as the cells are. The soil's shaders read
// only the position, so the picture is that of the cells one by one, in far fewer triangles; only
// for a level without the bend, which a large quad would not follow. `rows` caps a rectangle's
// height: a level whose per-vertex fog varies along the map's rows keeps one-row rectangles, whose
// corners stand at depths the cells' own corners have.
void mergeSoilQuads(ZLevel3d& level, std::vector<uint8_t>& flat, int32_t rows) {
    constexpr int32_t MERGE = 4;
    const int32_t w = level.width, h = level.height;
    const auto& heights = level.heights;
    // A chunk covers 64 x 64 cells. A rectangle's vertices go into one chunk's primitive, so it
    // may not cross the border: a run that starts at column 62 ends after column 63, two cells
    // wide.
    auto chunkOf = [](int32_t v) { return v >= 0 ? v / 64 : -1; };
    // Reads the flag and height without a bounds test; both loops below check the column and row
    // first.
    auto same = [&](int32_t x, int32_t y, int32_t x0, int32_t y0) {
        size_t i = size_t(x + y * w);
        return flat[i] && chunkOf(x) == chunkOf(x0) && chunkOf(y) == chunkOf(y0) &&
               heights[i] == heights[size_t(x0 + y0 * w)];
    };
    for (int32_t y = h - 1; y >= 0; y--)
        for (int32_t x = 0; x < w; x++) {
            // Skips unmarked cells and those an earlier rectangle has already taken.
            if (!flat[size_t(x + y * w)]) continue;
            // The run grows to the right first, then upwards as a whole, so the result is a simple
            // greedy cover and not the smallest possible number of rectangles.
            int32_t x1 = x + 1;
            while (x1 < w && x1 - x < MERGE && same(x1, y, x, y)) x1++;
            // Upwards (towards row 0) while the whole run matches.
            int32_t y0 = y;
            // The row y itself counts as the first, so with rows at 1 the test is 1 < 1 and the
            // rectangle stays one row high.
            while (y0 > 0 && y - y0 + 1 < std::min(MERGE, rows)) {
                bool all = true;
                // One cell that differs in flag, chunk or height rejects the whole row above,
                // since the shape must stay a rectangle.
                for (int32_t k = x; k < x1 && all; k++) all = same(k, y0 - 1, x, y);
                if (!all) break;
                y0--;
            }
            // Clearing the flags of the covered cells keeps the later steps of the walk from
            // drawing them a second time.
            for (int32_t r = y0; r <= y; r++)
                for (int32_t k = x; k < x1; k++) flat[size_t(k + r * w)] = 0;
            auto chunk = level.getChunk(x, y);
            double z = heights[size_t(x + y * w)];
            auto& p = *chunk->sprim;
            p.begin(4, 6);
            // The lower edge is y + 1, the far side of the last row. Columns 4 to 7 and rows 2 to
            // 5 give the corners (4, 2), (8, 2), (4, 6) and (8, 6): two triangles where sixteen
            // single cells would take 32.
            const double corners[4][2] = {{double(x), double(y0)}, {double(x1), double(y0)}, {double(x), double(y + 1)},
                                          {double(x1), double(y + 1)}};
            for (auto& c : corners) {
                for (double f : {c[0] - chunk->x, c[1] - chunk->y, z, 0.0, 0.0, 1.0}) p.pushVertexValue(f);
                chunk->bounds->addPoint(c[0], c[1], z);
            }
            for (int k : {0, 1, 2, 1, 3, 2}) p.pushIndex(k);
        }
}

}  // namespace
}  // namespace zlevel3d_build

namespace zlevel3d_build {
namespace {

// A damaged cell of a layer fails the build naming the level, the layer and the cell, as a 2D
// level's build does.
[[noreturn]] void cellFailure(const ZLevel3d& level, const rt::String& layer, size_t key, const rt::String& what) {
    // The width is raised to at least 1 so that the division holds for an empty level. With a
    // width of 100, key 250 is reported as cell (50, 2).
    size_t w = size_t(std::max(1, level.width));
    rt::throwError(rt::Value("Level " + level.levelId() + ", layer " + layer + ", cell (" + rt::Value(int32_t(key % w)).toString() +
                             ", " + rt::Value(int32_t(key / w)).toString() + "): " + what));
}

}  // namespace
}  // namespace zlevel3d_build

// Turns a height layer's value into a height through the table: 5 gives 8. Values outside 0 to 14
// give 0, and on the world map so does 13, which marks a special cell there instead of a height of
// 2.
int32_t heightOfValue(int32_t v, bool worldMap) {
    if (v < 0 || v > 14) return 0;
    if (worldMap && v == 13) return 0;
    return zlevel3d_build::HEIGHTS[v];
}

// The amount afterWalk adds to a water cell's low height to place its surface. Outside the world
// map, a water cell of value 13 starts at 2, is sunk by 2 in buildGround and gets the 2 back here,
// so unless smoothing moves it the surface lies at 2.
int32_t waterOffsetOfValue(int32_t v, bool worldMap) {
    if (v == 13) return worldMap ? 0 : 2;
    if (v == 9 && worldMap) return 4;
    return 0;
}

// Index of the cell (x, y) as seen from row `from`, or -1 when there is none. If `from` belongs to
// a repeating band, a row outside the band wraps around inside it, so the band's first and last
// rows are neighbours and their terrain joins without a seam. Callers must test for a negative
// result before indexing.
int64_t ZLevel3d::besideCell(int32_t from, int32_t x, int32_t y) const {
    if (x < 0 || x >= width) return -1;
    int32_t k = from >= 0 && size_t(from) < bandOfRow.size() ? bandOfRow[size_t(from)] : -1;
    if (k >= 0) {
        auto [first, rows] = bands[size_t(k)];
        // The remainder of a negative number is negative in C++, hence the second `+ rows`. For a
        // band of 20 rows from row 10, row 9 becomes 10 + 19 = 29 and row 30 becomes 10.
        if (y < first || y >= first + rows) y = first + ((y - first) % rows + rows) % rows;
    }
    // Tested after the wrap, because a row above or below the map may have been brought back into
    // it by the band.
    if (y < 0 || y >= height) return -1;
    return int64_t(x) + int64_t(y) * width;
}

// Builds the level, or rebuilds it when `reload` is set. The order matters: height layers are read
// before the others whatever their place in the data, the blend picture exists before ground
// layers paint it, the collision data is converted after the layers so that it overrides the tree
// tops' tags, and the blend texture is uploaded once the painting is over.
void ZLevel3d::init() {
    using namespace zlevel3d_build;
    decode();
    bands = repeatingBands();
    bandOfRow.assign(size_t(std::max(0, height)), -1);
    // Records for each row the band that holds it, the later one where two overlap. Bands without
    // rows are left out, which keeps besideCell from dividing by zero.
    for (size_t k = 0; k < bands.size(); k++)
        for (int32_t r = bands[k].first; r < bands[k].first + bands[k].second; r++)
            if (r >= 0 && r < height && bands[k].second > 0) bandOfRow[size_t(r)] = int32_t(k);
    clean();
    // Textures of the previous build are disposed explicitly before the lists drop their
    // references; the layers load theirs again below.
    if (reload) {
        for (auto& t : textures)
            if (t && t->tex) t->tex->dispose();
        for (auto& [n, e] : tload)
            if (e && e->tex) e->tex->dispose();
        textures.clear();
        tload.clear();
        assets.clear();
    }
    initBackgrounds();
    int32_t cells = std::max(0, width * height);
    collideTag = rt::create<CollideTags>(cells, CollideKind::No);
    extraCollide = rt::create<CollideTags>(cells, CollideKind::No);
    bridgeHeight.assign(size_t(cells), -100.0);
    waterData.assign(size_t(cells), false);
    curves.clear();
    soilShaders.clear();
    tiles.clear();
    tileImages.clear();
    // A rebuild keeps what the game put under the root (the entities' models, effects, clouds): the
    // level's own objects (chunks, lights) went with clean() and are made again.
    std::vector<rt::Ref<h3d::scene::Object>> keptChildren;
    // The list is copied before the old root is dropped; its children join the new root near the
    // end of the build.
    if (reload && root3d) keptChildren = root3d->children;
    if (root3d) root3d->remove();
    root3d = rt::create<h3d::scene::Object>();
    // Without a running game the root is still made but belongs to no scene, so a level can be
    // built apart from the game.
    if (Game* g = Game::inst.get())
        if (auto* s = dynamic_cast<h3d::scene::Scene*>(g->s3d.get())) s->addChild(root3d);
    // The light is a child of the root and therefore leaves the scene together with it.
    light = rt::create<h3d::scene::DirLight>(rt::create<h3d::Vector>(0.4, -0.5, -0.7), root3d);
    // The game's renderer lights the water with the level's light.
    if (Game* g = Game::inst.get())
        if (auto* s = dynamic_cast<h3d::scene::Scene*>(g->s3d.get()))
            if (auto* comp = dynamic_cast<fx::Composite*>(s->renderer.get())) comp->light = light;
    lights.clear();
    lights.push_back(light);
    heights.clear();
    lowHeights.clear();

    Build b;
    rt::String id = levelId();
    bool worldMap = is(id, "WorldMap");
    // Either height layer may create the table, but a "height" layer alone sets `heightLayer`,
    // which the check after the loop demands.
    bool haveHeights = false, heightLayer = false;
    for (auto& l : layersData) {
        if (is(l.name, "height")) {
            // The table starts again from zero here, so the heights of a "specialHeight" layer
            // hold only if that layer comes after "height" in the data.
            heights.assign(size_t(cells), 0);
            b.waterOffset.assign(size_t(cells), 0);
            for (int32_t i = 0; i < cells && size_t(i) < l.data.size(); i++) {
                // A height past the table (65535) would draw its cell flat, as no height does.
                if (l.data[size_t(i)] > 14) cellFailure(*this, l.name, size_t(i), "height " + rt::Value(l.data[size_t(i)]).toString() + " is outside 0 to 14");
                heights[size_t(i)] = heightOfValue(l.data[size_t(i)], worldMap);
                b.waterOffset[size_t(i)] = waterOffsetOfValue(l.data[size_t(i)], worldMap);
            }
            // A pointer into layersData, read later by buildGround: the list of layers must not be
            // resized while the Build is in use.
            b.heightLayerData = &l.data;
            haveHeights = heightLayer = true;
        } else if (is(l.name, "specialHeight")) {
            if (!haveHeights) heights.assign(size_t(cells), 0), haveHeights = true;
            for (size_t i = 0; i < l.data.size() && i < size_t(cells); i++) {
                int v = l.data[i];
                // Values below 1 leave the cell's height as it was. From 1 upwards the heights are
                // 0, 2, 4 and so on: value 4 gives 6.
                if (v < 1) continue;
                heights[i] = 2 * v - 2;
                // The cell is marked together with its direct neighbours, the cells to its left,
                // above, below and to its right.
                b.markSpecial(int64_t(i));
                if (i > 0) b.markSpecial(int64_t(i) - 1);
                if (int64_t(i) >= width) b.markSpecial(int64_t(i) - width);
                b.markSpecial(int64_t(i) + width);
                b.markSpecial(int64_t(i) + 1);
            }
        }
    }
    // A level that lost its height layer among its others would be drawn flat, its cliffs and
    // walls gone: refused. One with no layers at all is a bare flat grid, built as it is.
    if (!heightLayer && !layersData.empty()) rt::throwError(rt::Value("Level " + id + ": no height layer"));
    if (!haveHeights) heights.assign(size_t(cells), 0);
    if (b.waterOffset.empty()) b.waterOffset.assign(size_t(cells), 0);
    // Both tables start equal; they part where buildGround makes slopes, whose lower edge is kept
    // in lowHeights.
    lowHeights = heights;
    initShaders();

    rt::String levelName = cdb::member(data, "level").isString() ? cdb::member(data, "level").asString() : id;
    // Only the first letter is lowered: the name "WorldMap" leads to futur/blends/worldMap.png.
    if (levelName.length() > 0) levelName = levelName.substr(0, 1).toLowerCase() + levelName.substr(1);
    blendPath = rt::String("futur/blends/") + levelName + rt::String(".png");
    try {
        auto img = hxd::Res::load(blendPath)->toImage();
        blendData = dynamic_cast<hxd::res::Image*>(img.get())->getPixels(hxd::PixelFormat::BGRA);
    } catch (rt::Error& e) {
        // A picture that does not exist is no error: the level gets one of 4 x 4 pixels a cell,
        // 400 x 320 for a map of 100 x 80. Other failures, such as an unreadable picture, still
        // stop the build.
        if (!e.as<hxd::fs::NotFound>()) throw;
        blendData = hxd::Pixels::alloc(4 * width, 4 * height, hxd::PixelFormat::BGRA);
    }
    // The mask has the picture's size so that paintBlend can use the same pixel positions for
    // both.
    blendMask = hxd::Pixels::alloc(blendData->width, blendData->height, hxd::PixelFormat::BGRA);
    // The fixed seed gives the same sequence in each build, so objects come out alike after a
    // rebuild as long as the draws are made in the same order. An added or removed draw shifts
    // those that follow.
    b.rand = rt::create<hxd::Rand>(0);

    Game* game = Game::inst.get();
    // With no game or no state the flags count as 0, and the "noarme" layers are the ones built.
    int32_t heroFlags = game && game->state ? game->state->heroFlags.value_or(0) : 0;
    bool act3 = heroFlags & (1 << int(EntityFlag::FAct3));
    // Counts the layers handled so far, objects and tiles included; layers skipped by a `continue`
    // do not count. buildGround compares it with the soil layers a chunk already has.
    int32_t processed = 0;
    for (auto& l : layersData) {
        if (is(l.name, "height") || is(l.name, "specialHeight")) continue;
        rt::Ref<TileInfos> t = getTileInfos(l.res);
        rt::String file = l.res && l.res->entry ? l.res->entry->get_path() : rt::String();
        int slash = file.lastIndexOf(rt::String("/"));
        rt::String base = slash < 0 ? file : file.substr(slash + 1);
        // Cuts at the first dot of the file name: "tiles/forest.min.png" gives futur/maps/forest/,
        // the folder in which this layer's models and textures are looked up.
        int dot = base.indexOf(rt::String("."));
        tilePath = rt::String("futur/maps/") + (dot < 0 ? base : base.substr(0, dot)) + rt::String("/");
        // "arme" and "noarme" exclude each other: one is built with the act 3 flag, the other
        // without it.
        if ((is(l.name, "arme") && act3) || (is(l.name, "noarme") && !act3)) continue;
        rt::Value mode = cdb::member(l.props, "mode");
        // A layer without a mode keeps a null string here and is handled as "tiles" below.
        rt::String m = mode.isString() ? mode.asString() : rt::String();
        // A cell's tile (its value less one) is one of the sheet's, as in a 2D level: past it the
        // cell would show nothing, or another ground's tile.
        if (!is(m, "objects"))
            for (size_t i = 0; i < l.data.size(); i++)
                if (l.data[i] >= 1 && size_t(l.data[i] - 1) >= t->tl.size())
                    cellFailure(*this, l.name, i, "tile " + rt::Value(l.data[i] - 1).toString() + " lies outside the tileset");
        if (is(m, "ground")) {
            if (is(l.name, "_trees"))
                buildTrees(b, l, *t);
            else
                buildGround(b, l, *t, processed);
        } else if (is(m, "objects")) {
            // An objects layer holds one leading value and then three per object, read from the
            // last object to the first. Seven values give the triples at 4 to 6 and 1 to 3, and
            // index 0 is left alone. A length that does not fit this pattern adds no object.
            for (size_t k = l.data.size(); k >= 4 && (k - 1) % 3 == 0; k -= 3) {
                // The low 15 bits of the first two values are the position in sixteenths of a
                // cell, and those of the third the tile. The top bits carry a number from 0 to 3
                // and a flag: a = 0x8028 means x = 40 / 16 = 2.5 and adds 1 to that number.
                int a = l.data[k - 3], bb = l.data[k - 2], c = l.data[k - 1];
                addObject(*t, *b.rand, c & 0x7FFF, ((bb >> 15) & 1) * 2 + ((a >> 15) & 1), (c >> 15) & 1, (a & 0x7FFF) / 16.0,
                          (bb & 0x7FFF) / 16.0);
            }
        } else if (m.isNull() || is(m, "tiles")) {
            // These two messages only warn; the layer is still read as plain tiles.
            if (is(l.name, "ground")) rt::trace(rt::Value(rt::String("Ground should be mode : ground")));
            if (is(l.name, "objects")) rt::trace(rt::Value(rt::String("Objects should be mode : objects")));
            for (int32_t y = height - 1; y >= 0; y--)
                for (int32_t x = 0; x < width; x++) {
                    size_t i = size_t(x + y * width);
                    int v = i < l.data.size() ? l.data[i] : 0;
                    // A tiles layer produces objects alone: a cell whose tile has no entry in the
                    // sheet's objects shows nothing here.
                    if (v >= 1 && t->objects.count(v - 1)) addObject(*t, *b.rand, v - 1, 0, false, x, y);
                }
        }
        processed++;
    }

    // Collision conversion.
    if (!decodedCollide.empty()) {
        // Outside the data the kind is null, so a ladder that reaches the first or last row of the
        // map still finds its end.
        auto kindAt = [&](int64_t i) { return i >= 0 && uint64_t(i) < decodedCollide.size() ? kindId(decodedCollide[size_t(i)]) : rt::String(); };
        for (int32_t y = 0; y < height; y++)
            for (int32_t x = 0; x < width; x++) {
                int32_t i = x + y * width;
                rt::String k = kindAt(i);
                if (k.isNull() || is(k, "No")) continue;
                // These kinds go into extraCollide and leave collideTag as the layers set it, so a
                // bridge over a tree cell keeps the tree's tag.
                if (is(k, "Bridge") || is(k, "Custom") || is(k, "MobOnly") || is(k, "Over") || is(k, "Under")) {
                    extraCollide->set(i, collideKindOf(k));
                } else if (is(k, "Ladder")) {
                    extraCollide->set(i, CollideKind::Ladder);
                    // The ends of a horizontal run are tagged: three cells in a row become Left,
                    // No, Right. A ladder of one cell becomes Left, because that test comes first.
                    // The No in the middle also clears a tag the tree tops left.
                    collideTag->set(i, !is(kindAt(i - 1), "Ladder") ? CollideKind::Left
                                       : !is(kindAt(i + 1), "Ladder") ? CollideKind::Right : CollideKind::No);
                } else if (is(k, "VLadder")) {
                    extraCollide->set(i, CollideKind::VLadder);
                    // The same along a column: the first cell is Top and the last Bottom, and a
                    // single cell is Top.
                    collideTag->set(i, !is(kindAt(i - width), "VLadder") ? CollideKind::Top
                                       : !is(kindAt(i + width), "VLadder") ? CollideKind::Bottom : CollideKind::No);
                } else {
                    collideTag->set(i, collideKindOf(k));
                }
            }
    }
    // Uploaded only now because each ground layer may still have painted into blendData.
    texBlend = rt::create<h3d::mat::Texture>(blendData->width, blendData->height);
    texBlend->setName(rt::String("blendFactors"));
    texBlend->uploadPixels(*blendData);
    // Bit 32 of the level's flags switches the soil decals off.
    bool noDecal = cdb::member(data, "flags").toInt() & 32;
    // The soil shaders of the level's ground layers share one blend texture; bscale turns map
    // coordinates into 0 to 1 over it, 0.01 a cell for a width of 100. An empty map gets 0 instead
    // of a division by zero.
    for (auto& s : soilShaders) {
        s->tblend = texBlend;
        s->bscale->set(width ? 1.0 / width : 0, height ? 1.0 / height : 0, 0, 1);
        s->zSoilDecal = noDecal ? 0 : 0.2;
    }
    for (auto& c : chunks)
        if (c) finalizeChunk(*c);
    for (auto& t : textures) t->done();
    // Applied again because building the world map's ground may have changed the level to 0.5.
    setWaterLevel(waterLevel);
    // Children kept from before a rebuild return here, the entities' models among them, which is
    // why addEntities runs on a first build alone.
    for (auto& c : keptChildren) root3d->addChild(c);
    if (!reload) addEntities();
    // Comes last because it looks for named parts in the finished scene and in the entities'
    // models.
    finishTouches();
}

// Paints one cell's soil into the blend picture, using one colour channel per soil. The area
// reaches one pixel past the cell so that neighbouring soils overlap and fade into each other.
void ZLevel3d::paintBlend(int32_t x, int32_t y, uint32_t color) {
    int64_t cell = x + int64_t(y) * width;
    int32_t BW = blendData->width, BH = blendData->height;
    // The cell moves up by 0.2 rows per unit of height, so a cell of height 10 paints two rows
    // above its own.
    double yp = y - 0.2 * heightAt(cell);
    // In 64 bits, so that the product of column and picture width cannot overflow. With 4 pixels a
    // cell, column 10 gives 40 to 44, and the loop below paints pixels 39 to 44.
    int32_t x0 = int32_t(double(int64_t(x) * BW) / width), x1 = int32_t(double(int64_t(x + 1) * BW) / width);
    int32_t y0 = int32_t(yp * BH / height), y1 = int32_t((yp + 1) * BH / height);
    int32_t w = x1 - x0, t = y1 - y0;
    // The loops start one pixel before x0 and y0, so 1 is the smallest start that stays inside. A
    // cell lifted above the picture paints its first rows instead.
    if (x0 < 2) x0 = 1;
    if (y0 < 2) y0 = 1;
    if (x0 + w >= BW) w = BW - x0 - 1;
    if (y0 + t >= BH) t = BH - y0 - 1;
    // Here the cell starts below the picture's last row, and there is nothing to paint.
    if (t < -1) return;
    // Paint stays inside the picture whatever the cell's height.
    for (int32_t py = std::max(0, y0 - 1); py <= y0 + t && py < BH; py++)
        for (int32_t px = std::max(0, x0 - 1); px <= x0 + w && px < BW; px++) {
            // The picture gathers colours with OR, so a pixel reached by two soils carries both.
            // The mask takes just the colour painted last.
            blendData->setPixel(px, py, int32_t(uint32_t(blendData->getPixel(px, py)) | color));
            blendMask->setPixel(px, py, int32_t(color));
        }
}

// Builds one ground layer. The numbered steps feed each other: water sinks before the smoothing,
// smoothing settles the heights before slopes are cut, and the quads and the cell walk need the
// slope codes. Heights and the layer's own cells are changed in place, so later layers start from
// the heights this one leaves.
void ZLevel3d::buildGround(Build& b, LayerData& l, TileInfos& t, int32_t processed) {
    using namespace zlevel3d_build;
    rt::String id = levelId();
    bool worldMap = is(id, "WorldMap");
    int32_t cells = std::max(0, width * height);
    // Indices outside the data count as empty cells, which covers a layer shorter than the map.
    auto value = [&](int64_t i) { return i >= 0 && uint64_t(i) < l.data.size() ? l.data[size_t(i)] : 0; };
    // The soil number steers the whole layer: 0 is a ground with its own texture, 1 to 4 are
    // blended soils and 5 is water.
    auto soilOf = [&](int v) {
        const TileProps* p = v >= 1 ? t.propsOf(v - 1) : nullptr;
        return p ? p->soilRepeat : 0;
    };
    // 1. A layer after the first opens another soil layer in the chunks.
    if (processed > 0) {
        // initShaders replaces cliffShader, so the former one is held to hand its texture to
        // markSoils, which closes the previous layer in the chunk.
        rt::Ref<fx::SoilShader> prev = cliffShader;
        initShaders();
        for (int32_t y = 0; y < height; y++)
            for (int32_t x = 0; x < width; x++) {
                auto c = getChunk(x, y);
                // soilsObjects counts two entries per layer: with `processed` at 1, a chunk
                // holding two entries gets its second layer.
                if (int32_t(c->soilsObjects.size() / 2) == processed) {
                    c->markSoils(prev->tex1);
                    c->allocSoils(soilShader, cliffShader);
                }
            }
    }
    // 2. Blend paint and sunken water.
    for (int32_t y = 0; y < height; y++)
        for (int32_t x = 0; x < width; x++) {
            int32_t i = x + y * width;
            int v = value(i);
            if (!v) continue;
            int s = soilOf(v);
            // Soils 1 to 3 take a channel each. Soil 4 paints nothing.
            if (s == 1) paintBlend(x, y, 0xFF0000);
            else if (s == 2) paintBlend(x, y, 0x00FF00);
            else if (s == 3) paintBlend(x, y, 0x0000FF);
            else if (s == 5) {
                // Water lies below the ground around it, which gives its shore an edge. The world
                // map uses a shallower step of 1.
                heights[size_t(i)] -= worldMap ? 1 : 2;
                if (worldMap && b.heightLayerData && size_t(i) < b.heightLayerData->size() && (*b.heightLayerData)[size_t(i)] == 13)
                    paintBlend(x, y, 0x0000FF);
            }
        }
    // 3.
    b.waterTile = 0;
    // Kept as a cell value, tile index plus one. A sheet without water leaves 0, so a cell the
    // smoothing sinks below 0 becomes empty.
    for (size_t k = 0; k < t.tprops.size(); k++)
        if (t.tprops[k] && t.tprops[k]->soilRepeat == 5) {
            b.waterTile = int32_t(k) + 1;
            break;
        }
    // Also a cell value, so it names the tile just before that number: the last of the sheet's
    // first row for the two named levels, the last tile with a property slot for the rest.
    b.raisedTile = (is(id, "Pyramid") || is(id, "Windvalley2")) ? t.stride : int32_t(t.tprops.size());
    // 4. Smoothing of single bumps and pits.
    const int dx4[4] = {0, -1, 1, 0}, dy4[4] = {-1, 0, 0, 1};
    // Repeats until a pass changes nothing. The limit ends the loop should cells keep raising and
    // lowering each other.
    for (int pass = 0; pass < 1000; pass++) {
        bool changed = false;
        for (int32_t y = 0; y < height; y++)
            for (int32_t x = 0; x < width; x++) {
                int32_t i = x + y * width;
                // Empty cells are not moved, though their heights still count for their
                // neighbours.
                if (!value(i)) continue;
                int32_t h = heights[size_t(i)];
                int lower = 0, higher = 0;
                for (int k = 0; k < 4; k++) {
                    // A neighbour outside the map counts as neither lower nor higher, so a corner
                    // cell with two neighbours is left alone.
                    int64_t n = besideCell(y, x + dx4[k], y + dy4[k]);
                    if (n < 0) continue;
                    int32_t nh = heights[size_t(n)];
                    if (nh < h) lower++;
                    if (nh > h) higher++;
                }
                // A cell with three lower neighbours drops one step of 2: height 4 among 2, 2, 2
                // and 4 becomes 2. The change is made at once and seen by the cells that follow in
                // the same pass.
                if (lower >= 3) {
                    heights[size_t(i)] -= 2;
                    // Ground that drops from 0 to -2 turns into water.
                    if (h == 0) l.data[size_t(i)] = b.waterTile;
                    changed = true;
                } else if (higher >= 3) {
                    heights[size_t(i)] += 2;
                    // A filled pit takes the raised tile, whatever it was before, water included.
                    l.data[size_t(i)] = b.raisedTile;
                    changed = true;
                }
            }
        if (!changed) break;
    }
    // 5. The layer's cells start level (a later ground layer keeps the low sides of the slopes an
    // earlier one made, as it keeps their walls).
    for (size_t i = 0; i < heights.size() && i < lowHeights.size(); i++)
        if (value(int64_t(i))) lowHeights[i] = heights[i];
    // 6. Slopes.
    b.slopeCodes.assign(size_t(cells), 0);
    auto slopeOf = [&](int64_t n) { return n < 0 ? 0 : b.slopeCodes[size_t(n)]; };
    if (!is(id, "Catacombs")) {
        // A new slope can make its neighbour qualify, so the walk repeats. It ends because a cell
        // that has a code is passed over.
        for (bool changed = true; changed;) {
            changed = false;
            for (int32_t y = 0; y < height; y++)
                for (int32_t x = 0; x < width; x++) {
                    int32_t i = x + y * width;
                    if (!value(i) || b.slopeCodes[size_t(i)]) continue;
                    int32_t h = heights[size_t(i)];
                    int mask = 0;
                    // Column step, row step and mask bit of the eight neighbours, from the upper
                    // left to the lower right.
                    const int nb[8][3] = {{-1, -1, 1}, {0, -1, 2}, {1, -1, 4}, {-1, 0, 8}, {1, 0, 16}, {-1, 1, 32}, {0, 1, 64}, {1, 1, 128}};
                    for (auto& n : nb) {
                        int64_t c = besideCell(y, x + n[0], y + n[1]);
                        if (c < 0) continue;
                        int32_t nh = heights[size_t(c)];
                        bool high = nh >= h;
                        int code = slopeOf(c);
                        // A slope cell already stands at its low height, yet the edge away from
                        // its low sides is still at the top. Such an edge counts as high for the
                        // cell it touches, which lets slopes continue diagonally; corner
                        // neighbours get no such treatment.
                        if (!high && code) {
                            int dir = (code - 1) & 7, top = code >> 4;
                            if (top >= h) {
                                if (n[2] == 2) high = dir == 2 || dir == 3;
                                else if (n[2] == 8) high = dir == 1 || dir == 3;
                                else if (n[2] == 16) high = dir == 0 || dir == 2;
                                else if (n[2] == 64) high = dir == 0 || dir == 1;
                            }
                        }
                        if (high) mask |= n[2];
                    }
                    int dir;
                    // A slope needs two adjoining sides high and the other two low. The masks
                    // ignore the corner between the high sides and the one opposite: 0x0A under
                    // 0x7E means above and left are high, right, below and the two remaining
                    // corners low.
                    if ((mask & 0x7E) == 0x0A) dir = 0;
                    else if ((mask & 0x7E) == 0x50) dir = 3;
                    else if ((mask & 0xDB) == 0x12) dir = 1;
                    else if ((mask & 0xDB) == 0x48) dir = 2;
                    else continue;
                    // Bit 0 of the direction puts the horizontal low side on the left, bit 1 the
                    // vertical one above. Direction 0 falls to the right and downwards.
                    int32_t hx = x + ((dir & 1) ? -1 : 1), vy = y + ((dir & 2) ? -1 : 1);
                    // The slope ends at the higher of its two low neighbours: with 2 on the right
                    // and 4 below, a cell of height 6 falls to 4. If neither neighbour exists the
                    // cell keeps its height.
                    int32_t low = INT32_MIN;
                    int64_t hi = besideCell(y, hx, y), vi = besideCell(y, x, vy);
                    if (hi >= 0) low = std::max(low, heights[size_t(hi)]);
                    if (vi >= 0) low = std::max(low, heights[size_t(vi)]);
                    if (low == INT32_MIN) low = h;
                    // A neighbour sloping the same way meets this cell at its top, not at its
                    // lowered height. If it falls from 4 to 2 and this cell stands at 6, the low
                    // side is raised to 4 so that the two slopes join.
                    if (int hc = slopeOf(hi); hc && (((hc - 1) & 7) & 1) == (dir & 1) && (hc >> 4) < h) low = std::max(low, hc >> 4);
                    if (int vc = slopeOf(vi); vc && (((vc - 1) & 7) & 2) == (dir & 2) && (vc >> 4) < h) low = std::max(low, vc >> 4);
                    rt::String k = size_t(i) < decodedCollide.size() ? kindId(decodedCollide[size_t(i)]) : rt::String();
                    // A ladder cell keeps its full height, but its slope code and low height are
                    // still recorded for the walk and the water.
                    if (!is(k, "Ladder") && !is(k, "VLadder")) heights[size_t(i)] = low;
                    b.slopeCodes[size_t(i)] = (h * 16 + dir) + 1;
                    lowHeights[size_t(i)] = low;
                    changed = true;
                }
        }
    }
    // 7.
    b.underwaterElement = loadTexture(rt::String("underwater01.jpg"), nullptr, true);
    // 8. Soil surface.
    std::vector<uint8_t> flatSoil(mergeSoilRows > 0 ? size_t(cells) : 0);
    // Whether the cell (x, y) shows the water's floor: water, or a cell whose low sides meet water
    // at its own height.
    auto underwater = [&](int32_t x, int32_t y) {
        // The world map draws no water floor; step 12 puts that texture on its cliffs instead.
        if (worldMap) return false;
        int32_t i = x + y * width;
        if (soilOf(value(i)) == 5) return true;
        int code = b.slopeCodes[size_t(i)];
        // A cell without a slope checks the cells to its left and above; a slope checks its two
        // low sides.
        int32_t hx = x - 1, vy = y - 1;
        if (code) {
            int dir = (code - 1) & 7;
            hx = x + ((dir & 1) ? -1 : 1), vy = y + ((dir & 2) ? -1 : 1);
        }
        auto waterSame = [&](int32_t nx, int32_t ny) {
            int64_t n = besideCell(y, nx, ny);
            return n >= 0 && soilOf(value(n)) == 5 && heights[size_t(n)] == heights[size_t(i)];
        };
        return waterSame(hx, y) || waterSame(x, vy);
    };
    // A textured ground's picture spans 2 x 2 cells: in a level without the bend (whose rows may
    // be merged by two or more), a block of those cells on even rows and columns, of one ground and
    // height, is drawn as one quad over the whole picture, which looks the same in a quarter of
    // the triangles. The block is drawn at its first cell in this walk (its lower row's left one).
    auto wholeBlock = [&](int32_t x, int32_t y) {
        if (mergeSoilRows < 2) return false;
        // Clears the lowest bit to find the block's first cell: columns 4 and 5 both give 4. As a
        // chunk's side is even, a block never spans two chunks.
        int32_t x0 = x & ~1, y0 = y & ~1;
        if (x0 + 1 >= width || y0 + 1 >= height) return false;
        int v = value(x + y * width);
        double z = heights[size_t(x + y * width)];
        for (int32_t cy = y0; cy <= y0 + 1; cy++)
            for (int32_t cx = x0; cx <= x0 + 1; cx++) {
                int32_t c = cx + cy * width;
                // A cell showing the water's floor spoils the block, because it is drawn into
                // another primitive with another texture.
                if (value(c) != v || heights[size_t(c)] != z || underwater(cx, cy)) return false;
            }
        return true;
    };
    for (int32_t y = height - 1; y >= 0; y--)
        for (int32_t x = 0; x < width; x++) {
            int32_t i = x + y * width;
            int v = value(i);
            if (!v) continue;
            int s = soilOf(v);
            double z = heights[size_t(i)];
            auto chunk = getChunk(x, y);
            bool under = underwater(x, y);
            if (under) {
                if (!chunk->tprim) {
                    chunk->tprim = rt::create<h3d::prim::BigPrimitive>(8);
                    auto tex = b.underwaterElement ? b.underwaterElement->texture() : nullptr;
                    chunk->meshes.push_back(rt::create<h3d::scene::Mesh>(chunk->tprim, rt::create<h3d::mat::Material>(tex), chunk->root));
                    chunk->meshes.back()->name = rt::String("Underwater");
                }
                const BigTextureElement* e = b.underwaterElement.get();
                double du = e ? e->du : 0, dv = e ? e->dv : 0, su = e ? e->su : 0, sv = e ? e->sv : 0;
                double uv[4][2];
                const int corners[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
                for (int k = 0; k < 4; k++) {
                    // The floor picture spans 4 x 4 cells. Column 6 starts at 0.5 and ends at
                    // 0.7485; the factor 0.2485 stops just short of the quarter, where the next
                    // part or another picture of the atlas begins.
                    uv[k][0] = du + su * (std::fmod(x * 0.25, 1) + 0.2485 * corners[k][0]);
                    uv[k][1] = dv + sv * (std::fmod(y * 0.25, 1) + 0.2485 * corners[k][1]);
                }
                soilQuad(*chunk, *chunk->tprim, x, y, z, uv);
            } else if (s != 0) {
                // When merging, blended cells are only marked here and drawn together after the
                // walk.
                if (mergeSoilRows > 0) flatSoil[size_t(i)] = 1;
                else soilQuad(*chunk, *chunk->sprim, x, y, z, nullptr);
            } else {
                rt::String g = t.groups && size_t(v - 1) < t.groups->groups.size() ? t.groups->groups[size_t(v - 1)] : rt::String();
                // A tile with neither soil nor ground name stays undrawn.
                if (g.isNull()) continue;
                auto e = loadTexture(g + rt::String(".jpg"));
                // The chunk keeps one primitive and mesh per atlas, found by the texture's id, so
                // grounds in one atlas share a draw. An element that did not load falls into slot
                // 0.
                int atlas = e && e->t ? e->t->id : 0;
                if (size_t(atlas) >= chunk->soils.size()) chunk->soils.resize(size_t(atlas) + 1);
                auto& prim = chunk->soils[size_t(atlas)];
                if (!prim) {
                    prim = rt::create<h3d::prim::BigPrimitive>(8);
                    chunk->meshes.push_back(rt::create<h3d::scene::Mesh>(prim, rt::create<h3d::mat::Material>(e ? e->texture() : nullptr), chunk->root));
                    chunk->meshes.back()->name = rt::String("Ground");
                }
                double du = e ? e->du : 0, dv = e ? e->dv : 0, su = e ? e->su : 0, sv = e ? e->sv : 0;
                if (wholeBlock(x, y)) {
                    // The walk goes from the bottom row up, so the block's lower left cell (even
                    // column, odd row) comes first and draws all four; the other three are
                    // skipped. The quad starts at y - 1, the block's upper row.
                    if ((x & 1) || !(y & 1)) continue;
                    double uv[4][2] = {{du, dv}, {du + su, dv}, {du, dv + sv}, {du + su, dv + sv}};
                    soilQuad(*chunk, *prim, x, y - 1, z, uv, 2);
                    continue;
                }
                // Odd columns and rows use the second half of the picture: cell (3, 2) takes its
                // right half and upper half.
                double u0 = du + su * ((x & 1) ? 0.5 : 0), v0 = dv + sv * ((y & 1) ? 0.5 : 0);
                double uv[4][2] = {{u0, v0}, {u0 + su * 0.5, v0}, {u0, v0 + sv * 0.5}, {u0 + su * 0.5, v0 + sv * 0.5}};
                soilQuad(*chunk, *prim, x, y, z, uv);
            }
        }
    if (mergeSoilRows > 0) mergeSoilQuads(*this, flatSoil, mergeSoilRows);
    // 9. Piece sets.
    b.cliffSets.assign(4, {});
    b.deepSame = true;
    b.specialSets.clear();
    b.specialInner.clear();
    b.isCapital = false;
    if (!(is(id, "CapitalInterior") || is(id, "Library") || is(id, "WeaponHearth") || is(id, "WindvalleyInterior"))) {
        const char* names[4] = {"cliff", "cliffcorner", "cliffcurve", "cliffdiagonal"};
        for (int k = 0; k < 4; k++) b.cliffSets[size_t(k)] = loadAssets(rt::String(names[k]));
    }
    if (is(id, "Capital")) {
        b.specialInner = {true, true, true};
        // The fourth entry repeats the corner piece, so these sets have no diagonal of their own.
        const char* sets[3][4] = {{"base", "basecorner", "basecurve", "basecorner"},
                                  {"wall", "wallcorner", "wallcurve", "wallcorner"},
                                  {"crenel", "crenelcorner", "crenelcurve", "crenelcorner"}};
        for (auto& s : sets) {
            std::vector<std::vector<rt::Ref<Asset>>> set;
            for (auto* n : s) set.push_back(loadAssets(rt::String(n)));
            b.specialSets.push_back(std::move(set));
        }
        b.isCapital = true;
    } else if (is(id, "Glitch")) {
        const char* names[4] = {"cliff", "cliffcorner", "cliffcurve", "cliffdiagonal"};
        b.deepCliffSets.assign(4, {});
        for (int k = 0; k < 4; k++) b.deepCliffSets[size_t(k)] = loadAssets(rt::String(names[k]), std::nullopt, true);
        b.deepSame = false;
    }
    b.cliffElement = nullptr;
    // The first texture of the first cliff piece stands for the whole cliff shader, in both
    // picture and scale.
    if (!b.cliffSets[0].empty() && !b.cliffSets[0][0]->textures.empty()) {
        b.cliffElement = b.cliffSets[0][0]->textures[0];
        cliffShader->tex1 = b.cliffElement ? b.cliffElement->texture() : nullptr;
        if (b.cliffElement) cliffShader->tscale->set(b.cliffElement->su * 0.5, b.cliffElement->sv * 0.25, 0, 1);
    }
    b.cliffUvShift = deform->glitch ? 0 : 0.5;
    // 10.
    b.heightOverride.assign(size_t(cells), -100);
    // 11.
    if (!b.cliffSets[0].empty()) cellWalk(b, l, t);
    // Runs without cliff pieces too, since soil textures and water surfaces do not depend on the
    // walk.
    afterWalk(b, l, t);
    // 12.
    if (worldMap) {
        // Must follow the walk and the water, which use the real heights. From here on the world
        // map is flat for whatever reads `heights`, and the cliffs show the underwater picture.
        if (b.underwaterElement) cliffShader->tex1 = b.underwaterElement->texture();
        std::fill(heights.begin(), heights.end(), 0);
        waterLevel = 0.5;
    }
}

void ZLevel3d::afterWalk(Build& b, LayerData& l, TileInfos& t) {
    // Soil textures of the blended soils, the first tile of each soil.
    for (size_t k = 0; k < t.tprops.size(); k++) {
        int v = t.tprops[k] ? t.tprops[k]->soilRepeat : 0;
        if (v < 1 || v > 4) continue;
        rt::Ref<h3d::mat::Texture>* slot[4] = {&soilShader->tex1, &soilShader->tex2, &soilShader->tex3, &soilShader->tex4};
        // A slot already filled keeps its texture, so the first tile of a soil decides.
        if (*slot[v - 1]) continue;
        rt::String g = t.groups && k < t.groups->grounds.size() ? t.groups->grounds[k] : rt::String();
        *slot[v - 1] = loadMaterial(g);
    }
    for (size_t i = 0; i < b.heightOverride.size() && i < heights.size(); i++)
        if (b.heightOverride[i] >= 0) heights[i] = b.heightOverride[i];
    auto value = [&](int64_t i) { return i >= 0 && uint64_t(i) < l.data.size() ? l.data[size_t(i)] : 0; };
    auto soilOf = [&](int v) {
        const TileProps* p = v >= 1 ? t.propsOf(v - 1) : nullptr;
        return p ? p->soilRepeat : 0;
    };
    for (int32_t y = height - 1; y >= 0; y--)
        for (int32_t x = 0; x < width; x++) {
            int32_t i = x + y * width;
            int v = value(i);
            if (!v) continue;
            bool water = soilOf(v) == 5;
            int code = size_t(i) < b.slopeCodes.size() ? b.slopeCodes[size_t(i)] : 0;
            if (!water && !code) continue;
            // The surface follows the low height, not `heights`, into which the overrides above
            // were just written.
            double z = lowAt(i) + (size_t(i) < b.waterOffset.size() ? b.waterOffset[size_t(i)] : 0);
            if (!water) {
                // A slope cell takes the surface of the water beside it on its low sides.
                int dir = (code - 1) & 7;
                int32_t hx = x + ((dir & 1) ? -1 : 1), vy = y + ((dir & 2) ? -1 : 1);
                int64_t hi = besideCell(y, hx, y), vi = besideCell(y, x, vy);
                // The horizontal neighbour is tried first, then the vertical one. A slope touching
                // no water gets no surface.
                if (hi >= 0 && soilOf(value(hi)) == 5) z = lowAt(hi);
                else if (vi >= 0 && soilOf(value(vi)) == 5) z = lowAt(vi);
                else continue;
            } else {
                // Set for real water cells alone: a slope at the shore shows the surface but does
                // not count as water.
                waterData[size_t(i)] = true;
            }
            // However deep the floor, the surface is drawn no lower than -4.
            if (z < -4) z = -4;
            auto c = getChunk(x, y);
            c->wprim->begin(4, 6);
            const int corners[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
            // Five values a vertex: the position relative to the chunk, then the map position. The
            // corner order differs from soilQuad's, and the index order below makes up for it, so
            // the triangles turn the same way.
            for (auto& k : corners)
                for (double f : {double(x + k[0] - c->x), double(y + k[1] - c->y), z, double(x + k[0]), double(y + k[1])})
                    c->wprim->pushVertexValue(f);
            for (int k : {0, 2, 1, 1, 2, 3}) c->wprim->pushIndex(k);
            // The vertices leave out the water level, so the bounds add it.
            c->bounds->addPoint(x, y, z + waterLevel);
            c->bounds->addPoint(x + 1, y + 1, z + waterLevel);
        }
}

// Maps a border tile's place to its collision kind (null for none), the index of its model in
// buildTrees' `leaf` list and its number of quarter turns. The code has the column in its ones and
// the row in its tens. An unknown code gives piece -1, which draws nothing.
ZLevel3d::TreeBorder ZLevel3d::treeBorder(int code) {
    switch (code) {
        case 0: return {"SmallBR", 1, 2};
        case 1: case 2: return {"HalfBottom", 3, 2};
        case 3: return {"SmallBL", 1, 3};
        case 4: return {nullptr, 2, 0};
        case 5: return {nullptr, 2, 1};
        case 10: case 20: return {"HalfRight", 3, 1};
        case 13: case 23: return {"HalfLeft", 3, 3};
        case 14: return {nullptr, 2, 3};
        case 15: return {nullptr, 2, 2};
        case 30: return {"HalfRight", 1, 1};
        case 31: case 32: return {"Full", 3, 0};
        case 33: return {"HalfLeft", 1, 0};
        default: return {nullptr, -1, 0};
    }
}

// Covers the layer's cells with black tops and blocked tags, then sets rim models around them
// where the tile builder finds borders.
void ZLevel3d::buildTrees(Build& b, LayerData& l, TileInfos& t) {
    using namespace zlevel3d_build;
    tilePath = rt::String("futur/maps/sylphforest/");
    std::vector<rt::Ref<Asset>> leaf;
    // The order is fixed by the piece numbers in treeBorder: 1 corner, 2 curve, 3 side. A model
    // not found leaves a null entry, so the list keeps its length and the piece is simply not
    // drawn.
    for (const char* n : {"topleafblack.FBX", "topleafcorner.FBX", "topleafcurve.FBX", "topleafside.FBX"}) {
        rt::Ref<Asset> a;
        try {
            a = loadAsset(hxd::Res::load(tilePath + rt::String(n)));
        } catch (rt::Error& e) {
            if (!e.as<hxd::fs::NotFound>()) throw;
            rt::trace(rt::Value(e.message()));
        }
        leaf.push_back(a);
    }
    auto& black = leaf[0];
    auto ensurePrim = [&](Chunk& c) {
        if (c.tprim) return;
        c.tprim = rt::create<h3d::prim::BigPrimitive>(8);
        rt::Ref<h3d::mat::Texture> tex = black && !black->textures.empty() && black->textures[0] ? black->textures[0]->texture() : nullptr;
        auto mesh = rt::create<h3d::scene::Mesh>(c.tprim, rt::create<h3d::mat::Material>(tex), c.root);
        mesh->setPosition(0.5, 0.75, -0.8);
        mesh->name = rt::String("TreeTops");
        c.meshes.push_back(mesh);
    };
    int g = 0;
    for (int32_t y = 0; y < height; y++)
        for (int32_t x = 0; x < width; x++) {
            int32_t i = x + y * width;
            int v = size_t(i) < l.data.size() ? l.data[size_t(i)] : 0;
            if (!v) continue;
            collideTag->set(i, CollideKind::Full);
            // Ends up as the last tree value met; the border codes below are measured from it, so
            // the layer is expected to hold one kind of tree tile.
            g = v;
            auto c = getChunk(x, y);
            ensurePrim(*c);
            if (black && black->buf) c->tprim->add(*black->buf, black->idx, x, y, 0, 0, 1, ASTRIDE);
            c->bounds->addPoint(x, y, 0);
            c->bounds->addPoint(x + 1, y + 1, 2);
        }
    auto builder = rt::create<cdb::TileBuilder>(t.props, t.stride, int(t.tl.size()));
    std::vector<int> borders = builder->buildGrounds(l.data, width);
    for (size_t k = 0; k + 2 < borders.size(); k += 3) {
        int x = borders[k], y = borders[k + 1], tile = borders[k + 2];
        auto c = getChunk(x, y);
        // Shifts the border tile's distance from the tree tile by one row and one column. With a
        // stride of 8, tree value 20 and border tile 29, kk is 29 - 20 + 10 = 19: column 3, row 2,
        // code 23, a side piece with three turns tagged HalfLeft.
        int kk = tile - g + t.stride + 2;
        int code = (t.stride ? kk % t.stride : 0) + 10 * (t.stride ? kk / t.stride : 0);
        auto border = treeBorder(code);
        const char* kind = border.kind;
        int piece = border.piece, turns = border.turns;
        if (piece >= 0 && leaf[size_t(piece)] && leaf[size_t(piece)]->buf) {
            // A border whose chunk holds no tree cell still gets its primitive.
            ensurePrim(*c);
            c->tprim->add(*leaf[size_t(piece)]->buf, leaf[size_t(piece)]->idx, x, y, 0, turns * std::numbers::pi / 2, 1, ASTRIDE);
        }
        // Borders may lie outside the map; those get a model but no tag, since the index would be
        // wrong.
        if (kind && x >= 0 && y >= 0 && x < width && y < height) collideTag->set(x + y * width, collideKindOf(rt::String(kind)));
    }
}

namespace zlevel3d_build {
namespace {

// Turns culling off for an object and its descendants, so that their faces are drawn from either
// side.
void bothFaces(h3d::scene::Object& o) {
    for (auto& c : o.children) bothFaces(*c);
    if (auto* m = o.asMesh(); m && m->material) m->material->mainPass()->set_culling(h3d::mat::Face::None);
}

}  // namespace
}  // namespace zlevel3d_build

// Adjusts three levels by name; other levels pass through unchanged. `given` replaces the game's
// completion, and without either it counts as 0.
void ZLevel3d::finishTouches(std::optional<double> given) {
    using namespace zlevel3d_build;
    rt::String id = levelId();
    // A named part of the level's scene, or of a model it placed as an entity (an animated object):
    // such a model joins the level's scene only when the level is the game's, and a level built
    // apart (the mip cache tool's, before the level change) keeps it on its chunk alone.
    auto find = [&](const char* n) -> rt::Ref<h3d::scene::Object> {
        rt::String name(n);
        if (root3d)
            if (auto o = root3d->getObjectByName(name)) return o;
        for (auto& c : chunks)
            if (c)
                for (auto& e : c->entities)
                    if (auto* s3 = e ? dynamic_cast<Sprite3d*>(e->sprite.get()) : nullptr; s3 && s3->obj)
                        if (auto o = s3->obj->getObjectByName(name)) return o;
        return nullptr;
    };
    auto notFound = [](const char* n) { rt::trace(rt::Value(rt::String(n) + rt::String(" not found"))); };
    if (is(id, "Allcomplete")) {
        Game* g = Game::inst.get();
        double completion = given ? *given : g && g->logic ? g->logic->getCompletion() : 0;
        if (auto o = find("World")) o->remove();
        else notFound("World");
        // Each statue stays from its completion on: at 85, "ceres" and "prophet" are removed and
        // the first three remain.
        const std::pair<const char*, int> statues[] = {{"deza", 60}, {"rariza", 70}, {"vadid", 80}, {"ceres", 90}, {"prophet", 100}};
        for (auto& [n, need] : statues)
            if (completion < need) {
                if (auto o = find(n)) o->remove();
                else notFound(n);
            }
        // The level is seen through its decorations' camera, and their models from inside as well.
        if (g)
            for (auto& e : std::vector<rt::Ref<ent::Entity>>(g->entities)) {
                if (!dynamic_cast<ent::Asset3D*>(e.get())) continue;
                auto* s3 = dynamic_cast<Sprite3d*>(e->sprite.get());
                if (!s3) continue;
                s3->setCamera(rt::String("Camera006"));
                s3->set_currentSpeed(2.0);
                if (s3->obj) bothFaces(*s3->obj);
            }
        auto digit = [&](const char* n, int d) {
            auto o = find(n);
            auto* m = o ? o->asMesh() : nullptr;
            if (!m || !m->material) return notFound(n);
            // The digits lie side by side, each a sixteenth of the picture wide: digit 7 shifts by
            // 0.4375.
            m->material->mainPass()->addShader(rt::create<h3d::shader::UVDelta>(d * 0.0625, 0.0));
        };
        if (completion < 100) {
            if (auto o = find("number1")) o->remove();
        } else {
            digit("number1", 1);
        }
        // Fractions are cut off: 87.9 shows 8 and 7. At 100 both digits are 0 behind the 1.
        digit("number2", int(completion / 10) % 10);
        digit("number3", int(completion) % 10);
    } else if (is(id, "WeaponHearth")) {
        auto o = find("fog01");
        // Culling both faces hides the fog while its mesh stays in the scene.
        if (auto* m = o ? o->asMesh() : nullptr) m->material->mainPass()->set_culling(h3d::mat::Face::Both);
        else notFound("fog01");
    } else if (is(id, "WorldMap")) {
        // The effect leaves the target's alpha untouched.
        if (auto o = find("weapon_heart_fx03"))
            if (auto* m = o->asMesh()) m->material->mainPass()->setColorMask(true, true, true, false);
        // Runs before the cells of height value 13 become Full, so the fill can still pass through
        // them.
        markUnderwater();
        for (auto& l : layersData)
            if (is(l.name, "height"))
                for (size_t i = 0; i < l.data.size() && i < size_t(std::max(0, width * height)); i++)
                    if (l.data[i] == 13) collideTag->set(int32_t(i), CollideKind::Full);
    }
}

// Flood fill from the map's first cell over cells without collision, marking them UnderWater. An
// entry packs the column into the low 8 bits and the row above them, so the fill reaches columns 0
// to 255.
void ZLevel3d::markUnderwater() {
    std::vector<int32_t> queue = {0};
    while (!queue.empty()) {
        int32_t c = queue.back();
        queue.pop_back();
        int32_t x = c & 0xFF, y = (c >> 8) & 0xFFFFFF;
        // Entries of a column or row outside the map are skipped (the packing holds 8 bits
        // of column: a column past the map never reaches the next row).
        if (c < 0 || x >= width || y >= height) continue;
        int32_t i = x + y * width;
        // Stops at bridges, ladders and the like, and at cells already marked, which is what ends
        // the fill.
        if (extraCollide->at(i) != CollideKind::No) continue;
        CollideKind k = collideTag->at(i);
        if (k == CollideKind::No) {
            extraCollide->set(i, CollideKind::UnderWater);
            int32_t row = y * 256;
            // Column 256 would carry into the row bits, so the step is not taken. The row below
            // needs no test here, as it is checked when its entry is popped.
            if (x + 1 < 256) queue.push_back(row | (x + 1));
            if (x > 0) queue.push_back(row | (x - 1));
            queue.push_back(c + 256);
            if (y > 0) queue.push_back(c - 256);
        } else if (k == CollideKind::CornerBL || k == CollideKind::CornerBR || k == CollideKind::CornerTL || k == CollideKind::CornerTR) {
            // A corner cell is partly open: it is marked, but the fill does not pass through it.
            extraCollide->set(i, CollideKind::UnderWater);
        }
    }
}

}  // namespace map
