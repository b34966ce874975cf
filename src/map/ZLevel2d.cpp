/*
 * Builds a 2D level from its variant row and runs it. init decodes the row, draws each layer into
 * tile groups while it notes collision and cover for each cell, lays the collision layer over
 * that, then adds the entities and starts the lighting. Cell tables are indexed by x + y * width,
 * so decode has to set the size before they are made. Layers with the same image share one
 * TileInfos. Each sync advances tile animations, backgrounds and triggers, and dispose detaches
 * what the level put in the scene.
 */
#include "map/ZLevel2d.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "cdb/Index.h"
#include "cdb/Parser.h"
#include "cdb/TileBuilder.h"
#include "cdb/Types.h"
#include "ent/Entity.h"
#include "ent/FighterBase.h"
#include "ent/HeroApi.h"
#include "ent/MonsterSlot.h"
#include "ent/active/Active.h"
#include "ent/Npc.h"
#include "ent/z/Mob.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/Scroll.h"
#include "game/Sprite.h"
#include "game/State.h"
#include "game/WaitEvent.h"
#include "h2d/Bitmap.h"
#include "h2d/filter/Ambient.h"
#include "h3d/Matrix.h"
#include "h3d/pass/ColorMatrix.h"
#include "h3d/pass/ColorMatrixShader.h"
#include "h2d/SpriteBatch.h"
#include "h2d/Tile.h"
#include "h2d/TileGroup.h"
#include "h3d/Engine.h"
#include "h3d/mat/Texture.h"
#include "hxd/BitmapData.h"
#include "hxd/Math.h"
#include "hxd/Rand.h"
#include "hxd/Res.h"
#include "hxd/System.h"
#include "hxd/res/Any.h"
#include "hxd/res/Image.h"
#include "hxd/res/Loader.h"
#include "logic/Logic.h"
#include "map/TileInfos.h"
#include "map/fx/Env.h"
#include "map/fx/Scene.h"
#include "map/fx/TileGroupAnim.h"
#include "rt/Array.h"
#include "rt/Excerpt.h"
#include "rt/Number.h"
#include "rt/Reflect.h"

namespace map {

namespace zlevel2d_impl {
namespace {

// The cache is keyed by the address of the text, not by its characters, so callers must pass
// string literals, whose addresses stay valid and keep their content. The returned reference
// lasts, since std::map does not move its entries when it grows.
const rt::String& S(const char* text) {
    // Interned texts of the names the build compares against.
    static std::map<const char*, rt::String> cache;
    auto it = cache.find(text);
    if (it == cache.end()) it = cache.emplace(text, rt::String(text)).first;
    return it->second;
}

bool is(const rt::String& a, const char* b) { return !a.isNull() && a == S(b); }

rt::String str(const rt::Value& v) { return v.isString() ? v.asString() : rt::String(); }

// Without a game, a state or stored flags this gives 0, so the act tests below answer false.
int32_t heroFlags() {
    Game* g = Game::inst.get();
    return g && g->state ? g->state->heroFlags.value_or(0) : 0;
}

bool globalFlag(const char* name) {
    Game* g = Game::inst.get();
    return g && g->logic && g->logic->hasFlag(S(name));
}

// True from the moment FAct2 is set until FAct3 is set as well. The enum values are bit positions,
// not masks.
bool act2Only() {
    int32_t f = heroFlags();
    return (f & (1 << int(EntityFlag::FAct2))) && !(f & (1 << int(EntityFlag::FAct3)));
}

bool act3() { return heroFlags() & (1 << int(EntityFlag::FAct3)); }

rt::Ref<hxd::res::Image> loadImage(const rt::String& path) {
    rt::Ref<hxd::res::Resource> r = hxd::Res::load(path)->toImage();
    return rt::Ref<hxd::res::Image>(dynamic_cast<hxd::res::Image*>(r.get()));
}

// Rows keep the order of the sheet, because layers refer to a row by its position.
std::vector<rt::Value> collideRows() {
    std::vector<rt::Value> rows;
    if (Data::collide && Data::collide->all)
        for (auto& r : Data::collide->all->items) rows.push_back(r);
    return rows;
}

rt::Value collideRow(const char* id) {
    return Data::collide ? Data::collide->resolve(rt::Value(S(id)), true) : rt::Value();
}

// A value that is not text gives an empty list, which decode accepts as a layer without content.
std::vector<int> decodeTiles(const rt::Value& text) { return text.isString() ? cdb::Types::decodeTileLayer(text.asString()) : std::vector<int>(); }

// x modulo m with the remainder's sign taken from x (as the platform's % does).
double fmodSigned(double x, double m) { return m != 0 ? std::fmod(x, m) : 0; }

}  // namespace
}  // namespace zlevel2d_impl

ZLevel2d::Factories ZLevel2d::factories = ZLevel2d::defaultFactories();

// The makers addEntities uses for monsters, people and objects. They sit in a static member, so
// replacing one changes it for all levels, and a maker that answers null leaves its cell without a
// tagged entity.
ZLevel2d::Factories ZLevel2d::defaultFactories() {
    using namespace zlevel2d_impl;
    auto slot = [](const rt::Value& m, double x, double y) -> rt::Ref<ent::Entity> {
        return rt::create<ent::MonsterSlot>(str(cdb::member(m, "kind")), str(cdb::member(m, "id")), cdb::member(m, "value"), x, y);
    };
    auto mob = [](const rt::Value& m, double x, double y) -> rt::Ref<ent::Entity> {
        auto e = ent::z::Mob::createReported(str(cdb::member(m, "kind")), x, y, cdb::member(m, "value"));
        // Its row's id names it to the level's script, as a spawn point names what it makes.
        if (e && e->id.isNull()) e->id = str(cdb::member(m, "id"));
        return e;
    };
    auto npc = [](const rt::Value& c, double x, double y) -> rt::Ref<ent::Entity> {
        auto n = rt::create<ent::Npc>(str(cdb::member(c, "kind")), str(cdb::member(c, "id")), str(cdb::member(c, "card")), x, y);
        // A missing row or speed plays at 1.0, the same rule addEntities applies when it compares
        // speeds.
        rt::Value k = Data::npc ? Data::npc->resolve(cdb::member(c, "kind"), true) : rt::Value();
        rt::Value speed = cdb::member(k, "animSpeed");
        n->sprite->set_globalSpeed(speed.isNumber() ? speed.toFloat() : 1.0);
        return n;
    };
    auto active = [](const rt::Value& a, double x, double y) -> rt::Ref<ent::Entity> {
        return ent::active::Active::create(str(cdb::member(a, "type")), cdb::member(a, "value"), x, y,
                                           str(cdb::member(a, "id")));
    };
    return Factories{slot, mob, npc, active};
}

// What one layer hands to the next during a single init. The depth stays in force until a layer's
// name changes it, so the order of the layers decides where the unnamed ones are drawn.
struct ZLevel2d::Build {
    int depth = 1;
    rt::Ref<fx::TileGroupAnim> lights, water, prev;
    rt::Ref<hxd::Rand> rnd;
};

// Prepares an empty level attached to the scene; size, layers and entities come with init.
void ZLevel2d::construct(rt::Value e, rt::Value d) {
    using namespace zlevel2d_impl;
    ash = h2d::Tile::fromColor(0x424B52);
    redoCollide = danger = false;
    time = 0;
    data = d;
    Super::construct(e, cdb::member(d, "triggers").as<rt::Array>());
    hxd::System::lockFPS(60);
    flags = cdb::member(data, "flags").toInt();
    // Time 0 is the past, in which buildGround leaves the border collision kinds out.
    past = cdb::member(data, "time").toInt() == 0;
    root2d = rt::create<h2d::Layers>();
    if (Game* g = Game::inst.get())
        if (g->sfx) g->sfx->addChildAt(root2d, Const::SCENE_LEVEL);
    // Tables of size 0 keep both pointers set until init makes tables of the level's size.
    collideTag = rt::create<CollideTags>(0, CollideKind::No);
    extraCollide = rt::create<CollideTags>(0, CollideKind::No);
}

rt::String ZLevel2d::levelId() const { return zlevel2d_impl::str(cdb::member(entry, "id")); }

// Turns a cell key back into coordinates: with width 40, key 85 is cell (5, 2). While the width is
// still unknown the key itself is shown as x. Callers go on to use the value they have just
// tested, so this must not return.
void ZLevel2d::buildFailure(const rt::String& layer, int32_t key, const rt::String& what) const {
    using namespace zlevel2d_impl;
    int32_t x = width > 0 ? key % width : key, y = width > 0 ? key / width : 0;
    rt::throwError(rt::Value("Level " + levelId() + ", layer " + layer + ", cell (" + rt::Value(x).toString() + ", " +
                             rt::Value(y).toString() + "): " + what));
}

// Reads the variant row into layersData and decodedCollide, refusing damaged data with an error
// that names the place, and then applies the changes that depend on level, period and act. It
// starts from the row each time, so running it again does not apply a change twice.
void ZLevel2d::decode() {
    using namespace zlevel2d_impl;
    // A layer's text that does not decode names the level and the layer.
    auto layerNamed = [this](const rt::String& layer, auto read) -> decltype(read()) {
        try {
            return read();
        } catch (const rt::Error& e) {
            // Only an error that carries a text is wrapped with the level and layer; other thrown
            // values pass on as they are.
            if (!e.value().isString()) throw;
            rt::throwError(rt::Value("Level " + levelId() + ", layer " + layer + ": " + e.message()));
        }
    };
    // The size comes first: a grid past the bounds would make every per-cell table (and a loop
    // over them) without limit, and cell keys overflow an int.
    int32_t w = cdb::member(data, "width").toInt(), h = cdb::member(data, "height").toInt();
    // The sides are tested first and the product is taken in 64 bits, so the cell limit is
    // compared with the true number of cells.
    if (w < 1 || h < 1 || w > MAX_SIDE || h > MAX_SIDE || int64_t(w) * h > MAX_CELLS)
        rt::throwError(rt::Value("Level " + levelId() + ": size " + rt::Value(w).toString() + " x " + rt::Value(h).toString() +
                                 " is outside 1 to " + rt::Value(MAX_SIDE).toString() + " cells a side and " +
                                 rt::Value(MAX_CELLS).toString() + " cells in all"));
    // Triggers, monsters, people and objects stand on a cell of the grid: one placed past it
    // (1e308) was nowhere to be met, and its cell's key past the int range.
    auto inside = [](const rt::Value& v, int32_t side) { return rt::isWholeInt(v) && v.asNumber() >= 0 && v.asNumber() < side; };
    // Each pair is the column of the row and the words that name its entries in the error text.
    const std::pair<const char*, const char*> placed[] = {{"triggers", "a trigger"}, {"monsters", "a monster"}, {"npcs", "a person"}, {"actives", "an object"}};
    for (auto& [column, what] : placed)
        if (auto list = cdb::member(data, column).as<rt::Array>())
            for (auto& row : list->items) {
                rt::Value x = cdb::member(row, "x"), y = cdb::member(row, "y"), kind = cdb::member(row, "kind");
                if (inside(x, w) && inside(y, h)) continue;
                rt::throwError(rt::Value("Level " + levelId() + ": " + what + (kind.isString() ? " " + rt::excerpt(kind.asString()) : rt::String("")) +
                                         " at (" + rt::excerpt(x.toString()) + ", " + rt::excerpt(y.toString()) + ") is not a cell of the level's " +
                                         rt::Value(w).toString() + " x " + rt::Value(h).toString()));
            }
    layersData.clear();
    rt::Value props = cdb::member(data, "props");
    if (auto list = cdb::member(data, "layers").as<rt::Array>())
        for (auto& row : list->items) {
            LayerData l;
            l.name = str(cdb::member(row, "name"));
            rt::Value d = cdb::member(row, "data");
            rt::Value file = cdb::member(d, "file");
            if (!file.isString())
                rt::throwError(rt::Value("Level " + levelId() + ", layer " + l.name + ": no tile sheet in " + rt::excerpt(d.toString())));
            l.res = loadImage(file.asString());
            l.data = layerNamed(l.name, [&] { return decodeTiles(cdb::member(d, "data")); });
            l.props = cdb::Types::getLayer(props, l.name);
            l.inf = row;
            layersData.push_back(std::move(l));
        }
    width = w;
    height = h;
    int32_t cells = std::max(0, width * height);
    // A tile layer is one value a cell, as the collision layer; an object layer a mark and three
    // values an object. Any other length is damage, not a smaller map.
    for (auto& l : layersData) {
        // A layer without a mode is held to the rule for tiles, one value a cell.
        rt::Value mode = cdb::member(l.props, "mode");
        bool objects = is(str(mode), "objects");
        if (!mode.isNull() && !objects && !is(str(mode), "ground") && !is(str(mode), "tiles"))
            rt::throwError(rt::Value("Level " + levelId() + ", layer " + l.name + ": unknown layer mode " + rt::excerpt(mode.toString())));
        // An empty layer is accepted and kept: it draws nothing, but its name still takes part in
        // the choices init makes.
        if (l.data.empty()) continue;
        // Object data has 1 + 3n values: 7 is a mark and two objects, since 7 % 3 is 1, while 6 or
        // 8 is refused.
        if (objects ? l.data.size() % 3 != 1 : l.data.size() != size_t(cells))
            rt::throwError(rt::Value("Level " + levelId() + ": layer " + l.name + " holds " + rt::Value(int32_t(l.data.size())).toString() +
                                     (objects ? " values, not a mark and three an object" : " cells, not " + rt::Value(width).toString() +
                                                                                            " x " + rt::Value(height).toString())));
    }
    // With fill set, an empty text becomes a grid of "No" rows. Without it the result may stay
    // empty, and collisionPostPass then has nothing to lay over the tiles.
    auto decodeCollide = [&](const rt::Value& text, bool fill) {
        std::vector<rt::Value> rows = collideRows();
        std::vector<rt::Value> out;
        if (text.isString() && text.asString().length() > 0)
            out = layerNamed(S("collide"), [&] { return cdb::Types::decodeLayer(text.asString(), rows); });
        // A collision layer is one value a cell: any other length is damage, not a smaller map.
        if (!out.empty() && out.size() != size_t(cells))
            rt::throwError(rt::Value("Level " + levelId() + ": layer collide holds " + rt::Value(int32_t(out.size())).toString() +
                                     " cells, not " + rt::Value(width).toString() + " x " + rt::Value(height).toString()));
        if (out.empty() && fill) out.assign(size_t(cells), collideRow("No"));
        // This runs after the fill too, so a sheet without a "No" row is reported here and does
        // not leave null rows for the later steps.
        for (size_t k = 0; k < out.size(); k++)
            if (out[k].isNull()) buildFailure(S("collide"), int32_t(k), S("a collision value outside the collision sheet"));
        return out;
    };
    decodedCollide = decodeCollide(cdb::member(data, "collide"), true);
    rt::String id = levelId();
    int e = era();
    // Outside the present this level takes its collision from its own present row, the one with
    // time 1, while its layers are changed to suit the period.
    if (is(id, "SylvesForest") && e != int(Game::Present)) {
        rt::Value present;
        if (Data::levelData && Data::levelData->all)
            for (auto& r : Data::levelData->all->items)
                if (is(str(cdb::member(r, "level")), "SylvesForest") && cdb::member(r, "time").toInt() == 1) {
                    present = r;
                    break;
                }
        if (present.isNull()) rt::throwError(rt::Value("Level " + id + ": no variant row of the present period"));
        if (e == int(Game::Futur)) {
            std::vector<int>* ground = nullptr;
            for (auto& l : layersData) {
                // The pointer is set when the loop passes the ground layer, so "_water" has an
                // effect only if it comes later in the list.
                if (is(l.name, "ground")) ground = &l.data;
                if (is(l.name, "_water") && ground)
                    for (size_t k = 0; k < l.data.size() && k < ground->size(); k++)
                        if (l.data[k] != 0) (*ground)[k] = 9;
            }
        } else {
            for (auto& l : layersData)
                if (is(l.name, "over2")) {
                    l.res = loadImage(S("past/maps/sylphForest.png"));
                    // Layer values are the tile index plus one, so each filled cell draws tile 129
                    // of the sheet loaded above; empty cells stay empty.
                    for (auto& v : l.data)
                        if (v != 0) v = 130;
                }
        }
        // The text is checked against this level's width and height, so both rows must have the
        // same size.
        decodedCollide = decodeCollide(cdb::member(present, "collide"), false);
    }
    if (is(id, "Glitch")) {
        Game* g = Game::inst.get();
        auto rec = g && g->state ? g->state->getLevel(S("WorldMap")) : nullptr;
        if (rec && rec->flag("glitch"))
            for (auto& t : triggers) {
                // Here an Anchor called "exitHeight" marks an area, and its rectangle says which
                // cells of the height layer drop by one. That happens only when the record of
                // "WorldMap" carries the "glitch" flag.
                if (!t->is(Action::Anchor) || !is(str(t->param(0)), "exitHeight")) continue;
                for (auto& l : layersData) {
                    if (!is(l.name, "height")) continue;
                    // Only cells of the grid that the layer holds are lowered.
                    for (int32_t y = std::max(0, t->y); y < std::min(height, t->y + t->height); y++)
                        for (int32_t x = std::max(0, t->x); x < std::min(width, t->x + t->width); x++) {
                            size_t k = size_t(x + y * width);
                            if (k < l.data.size()) l.data[k]--;
                        }
                }
            }
    } else if (is(id, "WorldMap")) {
        std::vector<rt::Value> rows = collideRows();
        // In these layers a value is a row position counted from 0, unlike a tile layer, where 0
        // means an empty cell.
        auto rowAt = [&](int v) { return v >= 0 && size_t(v) < rows.size() ? rows[size_t(v)] : rt::Value(); };
        bool a3 = act3(), futur = e == int(Game::Futur);
        for (auto& l : layersData) {
            if (is(l.name, "_altCollide") && a3) {
                for (size_t k = 0; k < l.data.size() && k < decodedCollide.size(); k++) {
                    rt::Value r = rowAt(l.data[k]);
                    if (r.isNull()) buildFailure(l.name, int32_t(k), S("a collision value outside the collision sheet"));
                    rt::String rid = str(cdb::member(r, "id"));
                    // "Disable" clears what the collision layer holds, "No" leaves it as it is,
                    // and any other kind replaces it.
                    if (is(rid, "Disable")) decodedCollide[k] = collideRow("No");
                    else if (!is(rid, "No")) decodedCollide[k] = r;
                }
            } else if (is(l.name, "_wing")) {
                // Kept apart from the normal collision until setWingCollide swaps it in.
                // "_wing_NOarme" only writes over this table, so it must follow "_wing" in the
                // list.
                wingCollide = rt::create<CollideTags>(0, CollideKind::No);
                for (size_t k = 0; k < l.data.size(); k++) {
                    rt::Value r = rowAt(l.data[k]);
                    if (r.isNull()) buildFailure(l.name, int32_t(k), S("a collision value outside the collision sheet"));
                    wingCollide->set(int32_t(k), collideKindOf(str(cdb::member(r, "id"))));
                }
            } else if (is(l.name, "_wing_NOarme") && a3 && wingCollide) {
                for (size_t k = 0; k < l.data.size(); k++) {
                    rt::String rid = str(cdb::member(rowAt(l.data[k]), "id"));
                    if (!rid.isNull() && !is(rid, "No")) wingCollide->set(int32_t(k), collideKindOf(rid));
                }
            } else if (is(l.name, "height") && futur && a3) {
                for (auto& v : l.data)
                    if (v == 0) v = 1;
            } else if (is(l.name, "water") && futur && a3) {
                // Every cell takes the value of cell 0, which makes the water uniform over the
                // whole map.
                int first = l.data.empty() ? 0 : l.data[0];
                for (auto& v : l.data) v = first;
            }
        }
    }
}

rt::Value ZLevel2d::getProps(hxd::res::Image& image) {
    using namespace zlevel2d_impl;
    return cdb::Types::getTileset(cdb::member(data, "props"), *Data::levelData, image.entry->get_path());
}

// The cache is keyed by the image's address. tileImages holds a reference to each image, so that
// an address cannot be freed and reused by another image while it is still a key.
rt::Ref<TileInfos> ZLevel2d::getTileInfos(const rt::Ref<hxd::res::Image>& image) {
    using namespace zlevel2d_impl;
    auto it = tiles.find(image.get());
    if (it != tiles.end()) return it->second;
    auto t = rt::create<TileInfos>(image, getProps(*image), cellSize);
    tiles[image.get()] = t;
    tileImages.push_back(image);
    return t;
}

// coverTag reaches only as far as the last cell that was marked, so a key past its end counts as
// uncovered.
bool ZLevel2d::isCovered(int32_t x, int32_t y) {
    using namespace zlevel2d_impl;
    int64_t k = int64_t(x) + int64_t(y) * width;
    return k >= 0 && uint64_t(k) < coverTag.size() && coverTag[size_t(k)].value_or(false);
}

// Masking with 31 keeps the shift within the word, so bit 33 acts as bit 1. The work is done
// unsigned so that bit 31 does not meet the sign.
bool ZLevel2d::hasFlag(int32_t bit) const { return (uint32_t(flags) >> (uint32_t(bit) & 31)) & 1; }
void ZLevel2d::setFlag(int32_t bit) { flags = int32_t(uint32_t(flags) | (1u << (uint32_t(bit) & 31))); }
void ZLevel2d::unsetFlag(int32_t bit) { flags = int32_t(uint32_t(flags) & ~(1u << (uint32_t(bit) & 31))); }

// The order matters: decode sets the size, the tables are made for it, the layers write into them,
// the collision layer is laid on top, and ready comes after the last group has been added to its
// TileInfos.
void ZLevel2d::init() {
    using namespace zlevel2d_impl;
    decode();
    // Takes the groups of an earlier run off the scene while tiles still lists them; on the first
    // run the map is empty.
    for (auto& [img, t] : tiles) t->remove();
    initBackgrounds();
    Game* game = Game::inst.get();
    if (game && game->state && game->state->currentTime == 3) initPixelGrid();
    int32_t cells = std::max(0, width * height);
    collideTag = rt::create<CollideTags>(cells, CollideKind::No);
    extraCollide = rt::create<CollideTags>(cells, CollideKind::No);
    coverTag.clear();
    tiles.clear();
    tileImages.clear();
    layers.clear();
    layerOrder.clear();
    Build b;
    b.rnd = rt::create<hxd::Rand>(0);
    rt::String id = levelId();
    int kind = cdb::member(entry, "kind").toInt();
    for (auto& l : layersData) {
        rt::Ref<TileInfos> t = getTileInfos(l.res);
        auto g = rt::create<fx::TileGroupAnim>(t->tile, nullptr);
        const rt::String& n = l.name;
        bool skip = false;
        // The name decides whether a layer is drawn, at what depth and how. A skipped layer gets
        // no entry in layers and does not become the previous layer that buildGround looks at.
        if (is(n, "armePreview")) {
            if (!game || !game->state || game->state->currentTime != 2) skip = true;
            else b.depth = Const::LAYER_HERO + 1;
        } else if ((is(n, "lake") || is(n, "lakeGround")) && is(id, "GhostForest") && globalFlag("water")) {
            skip = true;
        } else if (is(n, "lights")) {
            g->blendMode = h2d::BlendMode::Add;
            b.lights = g;
        } else if (is(n, "g_NOarme") || is(n, "o_NOarme")) {
            // The "_NOarme" layers disappear during act 2, but only while the game can be saved;
            // the "_arme" layers appear in act 2 alone.
            skip = act2Only() && game && game->canSave;
        } else if (is(n, "g_arme") || is(n, "o_arme")) {
            skip = !act2Only();
        } else if (is(n, "g_pirate1") || is(n, "o_pirate1") || is(n, "g_pirate2") || is(n, "o_pirate2")) {
            // The last character tells the pair apart: names ending in 2 are drawn once
            // "pirateDestroy" is set, those ending in 1 until then.
            bool two = n.charCodeAt(n.length() - 1) == '2';
            skip = two != globalFlag("pirateDestroy");
        } else if (is(n, "objects")) {
            b.depth = Const::LAYER_UNDER;
        } else if (is(n, "over")) {
            b.depth = Const::LAYER_HERO + 1;
        } else if (is(n, "over2")) {
            b.depth = Const::LAYER_HERO + 2;
        } else if (is(n, "water")) {
            // In these two levels the water appears with the "water" flag, whereas the lake layers
            // of "GhostForest" go away with it.
            if ((is(id, "GhostForestCave") || is(id, "Jail")) && !globalFlag("water")) {
                skip = true;
            } else if (is(id, "Sewers") || is(id, "GhostForestCave")) {
                g->set_y(2);
            } else {
                g->set_isWater(true);
                // Remembered for buildGround, which slips bottom borders in just beneath this
                // group.
                b.water = g;
                if (kind == 0 && !is(id, "MagiIsland") && !is(id, "WorldMap")) g->set_y(-4);
            }
        } else if (n.isNull() || n.startsWith(S("_"))) {
            skip = true;
        }
        if (skip) continue;
        rt::Value blending = cdb::member(l.inf, "blending");
        // A blending number in the row overrides the mode chosen by name; numbers other than 0, 1
        // and 2 leave it alone.
        if (blending.isNumber()) {
            int bl = blending.toInt();
            if (bl == 0) g->blendMode = h2d::BlendMode::Add;
            else if (bl == 1) g->blendMode = h2d::BlendMode::Multiply;
            else if (bl == 2) g->blendMode = h2d::BlendMode::Erase;
        }
        rt::String mode = str(cdb::member(l.props, "mode"));
        if (is(mode, "objects")) buildObjects(b, l, *t, *g);
        else buildTiles(b, l, *t, *g);
        // A ground layer goes through both steps: buildTiles draws its own tiles, then buildGround
        // adds those the tile builder derives from them.
        if (is(mode, "ground")) buildGround(b, l, *t, *g);
        // An empty group stays out of the scene but is still entered in layers below.
        if (g->count() >= 1) {
            root2d->addChildAt(g, b.depth);
            t->layers.push_back(g);
        }
        // A repeated name is listed once, at its first position, while the map keeps the group
        // built last.
        if (!layers.count(n)) layerOrder.push_back(n);
        layers[n] = g;
        b.prev = g;
    }
    collisionPostPass();
    // On a reload the entities in the level stay as they are.
    if (!reload) addEntities();
    for (auto& [img, t] : tiles) t->ready();
    if (game && game->sfx && game->sfx->fx) game->sfx->fx->set_filter(nullptr);
    // "Mine" gets its lighting only if a lights layer was drawn; "GhostForest" gets it in any
    // case, so initLighting has to cope with null lights there.
    if (is(id, "GhostForest") || (is(id, "Mine") && b.lights)) initLighting(b.lights);
    // Settles cells that tiles marked as under water while the collision layer says "No" or
    // "Horizontal". If the main table says UnderWater too, the cell is opened there and the extra
    // mark stays; if it holds another kind, that kind stays and the extra mark goes. Cells already
    // open in the main table are left alone.
    if (is(id, "WorldMap"))
        for (int32_t k = 0; k < cells; k++) {
            if (extraCollide->at(k) != CollideKind::UnderWater || collideTag->at(k) == CollideKind::No) continue;
            rt::String d = str(cdb::member(decodedCollide[size_t(k)], "id"));
            if (!is(d, "No") && !is(d, "Horizontal")) continue;
            if (collideTag->at(k) == CollideKind::UnderWater) collideTag->set(k, CollideKind::No);
            else extraCollide->set(k, CollideKind::No);
        }
}

// Puts an ambient filter on the scene's effects sprite, masked by the lights group, and leaves a
// waiting function behind that moves the light and varies the mask until the level is replaced.
void ZLevel2d::initLighting(const rt::Ref<fx::TileGroupAnim>& lights) {
    using namespace zlevel2d_impl;
    Game* game = Game::inst.get();
    if (!game || !game->sfx || !game->sfx->fx || !game->event) return;
    bool ghost = is(levelId(), "GhostForest");
    rt::Ref<h2d::Sprite> lit;
    auto env = rt::create<fx::Env>();
    env->goto_(S(ghost ? "phantomFog" : "mineDark"), nullptr, 0);
    rt::Ref<h2d::filter::Ambient> filter;
    if (ghost) {
        if (lights) root2d->under(lights.get());
        filter = rt::create<h2d::filter::Ambient>(rt::Ref<h2d::Sprite>(lights), env->getColorMatrix());
        filter->pass->matrixShader().set_maskInvert(true);
        lit = lights;
    } else {
        rt::Ref<h2d::Tile> dark = hxd::Res::load(S("present/fx/mineDark.png"))->toTile().as<h2d::Tile>();
        // The bitmap becomes a child of the lights group, so it is part of the mask the filter
        // draws from.
        auto bmp = rt::create<h2d::Bitmap>(dark, rt::Ref<h2d::Sprite>(lights));
        bmp->blendMode = h2d::BlendMode::Add;
        filter = rt::create<h2d::filter::Ambient>(rt::Ref<h2d::Sprite>(lights), env->getColorMatrix());
        lit = bmp;
    }
    rt::Ref<fx::Scene> sfx = game->sfx;
    sfx->fx->set_filter(filter);
    // The callback outlives this method and needs its total between calls, hence a shared cell and
    // not a local variable.
    auto running = rt::create<rt::Cell<double>>();
    ZLevel2d* self = this;
    game->event->waitUntil([self, game, sfx, lit, filter, running, ghost](double dt) {
        // The level is held as a bare pointer and compared with the current level before it is
        // used. Once they differ, the filter is taken off only if it is still the one in place,
        // and true ends the wait.
        if (Game::inst.get() != game || game->level.get() != self) {
            if (sfx->fx && sfx->fx->filter == filter) sfx->fx->set_filter(nullptr);
            return true;
        }
        running->value += dt;
        if (ghost && lit && game->scroll) {
            double tx = (game->scroll->x - self->width * 0.5) * 0.5, ty = (game->scroll->y - self->height * 0.5) * 0.5;
            // A position of exactly (0, 0) counts as not placed yet, so the light jumps to its
            // target the first time and does not glide there.
            if (lit->x == 0 && lit->y == 0) {
                lit->setPos(tx, ty);
            } else {
                // Each unit of dt keeps 95 percent of the remaining distance. The power makes the
                // pace independent of the frame rate: two steps of 1 keep 0.95 * 0.95 = 0.9025, as
                // one step of 2 does.
                double k = std::pow(0.95, dt);
                lit->setPos(tx * (1 - k) + k * lit->x, ty * (1 - k) + k * lit->y);
            }
        } else if (!ghost && lit && game->hero && game->hero->sprite) {
            // Outside "GhostForest" lit is the bitmap made above, so the static cast holds.
            auto* b = static_cast<h2d::Bitmap*>(lit.get());
            double w = b->tile ? b->tile->width : 0, h = b->tile ? b->tile->height : 0;
            // The hero's position is in cells and the bitmap's in pixels; half the scaled size is
            // taken off to centre the light on him.
            lit->setPos(game->hero->sprite->x * self->cellSize - w * 0.5 * lit->scaleX,
                        game->hero->sprite->y * self->cellSize - h * 0.5 * lit->scaleY);
        }
        // The power swings between 0.65 and 1.05, once in about 209 units of dt.
        filter->pass->matrixShader().maskPower = std::sin(running->value * 0.03) * 0.2 + 0.85;
        return false;
    });
}

// Draws one layer of cell values and notes each tile's collision and cover on the way. A value is
// the tile index plus one, so 0 stands for an empty cell.
void ZLevel2d::buildTiles(Build& b, LayerData& l, TileInfos& t, fx::TileGroupAnim& g) {
    using namespace zlevel2d_impl;
    for (int32_t y = 0; y < height; y++)
        for (int32_t x = 0; x < width; x++) {
            int32_t key = x + y * width;
            // Seeding with the cell key gives a cell the same random shift at every build,
            // whatever was drawn before it.
            b.rnd->init(key);
            if (size_t(key) >= l.data.size()) continue;
            int v = l.data[size_t(key)];
            if (v < 1) continue;
            int32_t tile = v - 1;
            const TileProps* p = t.propsOf(tile);
            if (!p) buildFailure(l.name, key, "tile " + rt::Value(tile).toString() + " of " + t.res->toString() + " has no properties");
            if (!p->collide.isNull()) {
                // These two kinds go to the second table, so a cell can hold one of them beside a
                // kind from the main table. Within a table a later layer overwrites an earlier
                // one.
                if (is(p->collide, "Grid") || is(p->collide, "UnderWater")) extraCollide->set(key, collideKindOf(p->collide));
                else collideTag->set(key, collideKindOf(p->collide));
            }
            // Once this or an earlier layer has tagged the cell as Lift, the tile is not drawn
            // here, though its collision has been noted.
            if (collideTag->at(key) == CollideKind::Lift) continue;
            int px = cellSize * x, py = cellSize * y;
            if (p->randomPos) {
                // Shifts the tile by -2 to 2 pixels across and by 0 or 1 pixel up.
                px += b.rnd->randomBelow(5) - 2;
                py -= b.rnd->randomBelow(2);
            }
            int tag = t.groups->animTag(tile);
            if (p->cover) {
                if (coverTag.size() <= size_t(key)) coverTag.resize(size_t(key) + 1);
                coverTag[size_t(key)] = true;
            }
            // A tile that can hide the hero must be sorted against him, so it goes into a band
            // through addSprite and not into the layer's flat group. Its partner in the "_shade"
            // group, if there is one, goes into the shared shadow group.
            if (p->hideHero != 0) {
                addSprite(t, px, py, tile, tag, b.depth);
                int32_t s = t.groups->offset(tile, S("_shade"));
                if (s >= 0 && size_t(s) < t.tl.size()) shadeGroup(t)->content->add(px, py, *t.tl[size_t(s)], 0);
                continue;
            }
            int32_t r = t.soilRepeat(tile), drawn = tile;
            if (r != 0) {
                // The square's size is the low 4 bits, its first tile the rest.
                int32_t n = r & 15, base = r >> 4;
                // The pattern follows the cell's place on the map, so neighbouring cells join up.
                // For a square of 3 at tile 20 and stride 16, cell (4, 5) draws 20 + 4 % 3 + 16 *
                // (5 % 3) = 53.
                drawn = n == 0 ? base : base + x % n + t.stride * (y % n);
            }
            if (drawn < 0 || size_t(drawn) >= t.tl.size())
                buildFailure(l.name, key, "tile " + rt::Value(drawn).toString() + " lies outside the tileset");
            g.content->add(px, py, *t.tl[size_t(drawn)], tag);
        }
}

// Draws a layer of freely placed objects, whose positions are in pixels. An id that is the corner
// of an "object" set stamps the whole set with its collision and shadow; any other id is drawn as
// a single sprite and sets no collision.
void ZLevel2d::buildObjects(Build& b, LayerData& l, TileInfos& t, fx::TileGroupAnim& g) {
    using namespace zlevel2d_impl;
    std::map<int32_t, const TileSet*> groupSets;
    // emplace keeps the first of two group sets that share a corner.
    for (auto& s : t.sets)
        if (is(s.t, "group")) groupSets.emplace(s.x + s.y * t.stride, &s);
    Game* game = Game::inst.get();
    bool bP = is(l.name, "o_NOarme") && !(game && game->canSave);
    // Index 0 is the mark, so triples of x, y and tile start at 1. Only the low 15 bits of each
    // value are used.
    for (size_t i = 1; i + 2 < l.data.size(); i += 3) {
        int x = l.data[i] & 0x7FFF, y = l.data[i + 1] & 0x7FFF, id = l.data[i + 2] & 0x7FFF;
        int32_t key = (x / std::max(1, cellSize)) + (y / std::max(1, cellSize)) * width;
        int tag = t.groups->animTag(id);
        const TileProps* p = t.propsOf(id);
        if (!p) buildFailure(l.name, key, "object tile " + rt::Value(id).toString() + " of " + t.res->toString() + " has no properties");
        if (p->randomPos) {
            // The seed comes from the pixel position before the shift, so an object keeps its
            // shift from one build to the next.
            b.rnd->init(x + y * width * cellSize);
            x += b.rnd->randomBelow(5) - 2;
            y -= b.rnd->randomBelow(2);
        }
        auto obj = t.objects.find(id);
        if (obj == t.objects.end()) {
            addSprite(t, x, y, id, tag, b.depth);
            continue;
        }
        const TileSet& o = obj->second;
        // Rounds to the nearest cell for the collision: with cells of 16, x 23 falls in column 1
        // and x 24 in column 2. The drawing keeps the exact pixels.
        int cx = rt::clampToInt(std::floor(double(x) / cellSize + 0.5)), cy = rt::clampToInt(std::floor(double(y) / cellSize + 0.5));
        for (int k = 0; k < o.w; k++)
            for (int j = 0; j < o.h; j++) {
                int32_t c = id + k + j * t.stride;
                const TileProps* q = t.propsOf(c);
                if (!q) buildFailure(l.name, key, "object tile " + rt::Value(c).toString() + " of " + t.res->toString() + " has no properties");
                // A stamp reaching past the grid's edge marks only the cells inside it.
                if (!q->collide.isNull() && cx + k >= 0 && cx + k < width && cy + j >= 0 && cy + j < height)
                    collideTag->set(cx + k + width * (cy + j), collideKindOf(q->collide));
                // The last argument makes up for the row's own height, so the whole stamp sorts by
                // its bottom row: with three rows of 16 pixels the offsets are 32, 16 and 0, and
                // every row arrives at y + 32. In an "o_NOarme" layer without saving, these tiles
                // are drawn in the flat group instead.
                if (q->hideHero != 0 && !bP) addSprite(t, x + cellSize * k, y + cellSize * j, c, tag, b.depth, cellSize * (o.h - 1 - j));
                else if (size_t(c) < t.tl.size()) g.content->add(x + cellSize * k, y + cellSize * j, *t.tl[size_t(c)], tag);
            }
        int32_t s = t.groups->offset(id, S("_shade"));
        if (s < 0) continue;
        // offset gives the shadow tile matching the object's corner; the whole shadow is drawn
        // only if a group set starts at exactly that tile.
        auto gs = groupSets.find(s);
        auto shades = shadeGroup(t);
        if (gs == groupSets.end()) continue;
        const TileSet& G = *gs->second;
        for (int k = 0; k < G.w; k++)
            for (int j = 0; j < G.h; j++) {
                int32_t c = s + k + t.stride * j;
                if (size_t(c) < t.tl.size())
                    shades->content->add(x + cellSize * k, y - cellSize * (G.h - o.h) + cellSize * j, *t.tl[size_t(c)], 0);
            }
    }
}

// Adds the tiles the tile builder derives from a ground layer, which arrive as a flat list of x, y
// and tile. It runs after buildTiles, because the border collision refines the kinds that step has
// written.
void ZLevel2d::buildGround(Build& b, LayerData& l, TileInfos& t, fx::TileGroupAnim& g) {
    using namespace zlevel2d_impl;
    auto builder = rt::create<cdb::TileBuilder>(t.props, t.stride, int(t.tl.size()));
    std::vector<int> out = builder->buildGrounds(l.data, width);
    // Without a previous layer no bottom border is split off, so on this map they all go into the
    // ground's own group.
    if (is(levelId(), "WorldMap")) b.prev = nullptr;
    rt::Ref<fx::TileGroupAnim> bottom;
    for (size_t i = 0; i + 2 < out.size(); i += 3) {
        int x = out[i], y = out[i + 1], tile = out[i + 2];
        // Derived tiles that fall outside the grid are dropped, since their key would belong to
        // another cell or to none.
        if (x < 0 || y < 0 || x >= width || y >= height) continue;
        int32_t key = x + y * width;
        rt::String cc = t.condCol(tile);
        // A border narrows a cell only if it is Full so far, and not in the past. The tile's own
        // collision on the next line then overrides either result.
        if (!cc.isNull() && !past && collideTag->at(key) == CollideKind::Full) collideTag->set(key, collideKindOf(cc));
        if (const TileProps* p = t.propsOf(tile); p && !p->collide.isNull()) collideTag->set(key, collideKindOf(p->collide));
        int tag = t.groups->animTag(tile);
        if (tile < 0 || size_t(tile) >= t.tl.size()) buildFailure(l.name, key, "ground tile outside the tileset");
        groundCells.insert(groundCells.end(), {x, y, tile});
        fx::TileGroupAnim* target = &g;
        // init updates the previous layer only after this call, so it is still the one drawn
        // before this ground. Bottom borders are split off only when that layer was water.
        if (b.prev && b.prev->isWater && t.bottomBorder(tile)) {
            if (!bottom) {
                bottom = rt::create<fx::TileGroupAnim>(t.tile, nullptr);
                t.layers.push_back(bottom);
                root2d->addChildAt(bottom, 1);
                root2d->under(bottom.get());
                int i = root2d->getChildIndex(b.water.get());
                // Turns the order round until the new group lies right beneath the water and the
                // others keep their order. Where all share one depth, bottom, a, b, water becomes
                // b, bottom, a, water and then a, b, bottom, water.
                for (int n = 0; n < i - 1; n++) root2d->under(root2d->children[size_t(i - 1)].get());
            }
            target = bottom.get();
        }
        target->content->add(cellSize * x, cellSize * y, *t.tl[size_t(tile)], tag);
    }
}

// One half-transparent group per tileset, made when first needed. It joins the tileset's layers,
// so that ready gives it the animation shader and remove takes it off the scene.
rt::Ref<fx::TileGroupAnim> ZLevel2d::shadeGroup(TileInfos& t) {
    using namespace zlevel2d_impl;
    if (!t.shades) {
        t.shades = rt::create<fx::TileGroupAnim>(t.tile, nullptr);
        t.shades->alpha = 0.5;
        root2d->addChildAt(t.shades, Const::LAYER_SHADOW);
        t.layers.push_back(t.shades);
    }
    return t.shades;
}

// Puts a tile into a group that covers a band of 8 pixels at the given depth. sync sorts these
// groups by y, which decides whether the hero is drawn in front of or behind them; offset moves
// the sorting line without moving the picture.
void ZLevel2d::addSprite(TileInfos& t, int x, int y, int tile, int tag, int depth, int offset) {
    using namespace zlevel2d_impl;
    const TileProps* p = t.propsOf(tile);
    if (!p || tile < 0 || size_t(tile) >= t.tl.size())
        rt::throwError(rt::Value("Level " + levelId() + ": tile " + rt::Value(tile).toString() + " of " + t.res->toString() + " has no properties"));
    // The hideHero value moves the sorting line down by 7, 15 or 16 pixels, so the tile still
    // covers a hero standing slightly below its top. Other values add nothing.
    int lift = p->hideHero == 1 ? 7 : p->hideHero == 2 ? 15 : p->hideHero == 3 ? 16 : 0;
    // Tiles of the "objects" layer are sorted together with the hero, not drawn beneath him.
    if (depth == Const::LAYER_UNDER) depth = Const::LAYER_HERO;
    if (depth >= Const::LAYER_HERO && p->cover) {
        int32_t key = int32_t(x / cellSize) + int32_t(y / cellSize) * width;
        if (key >= 0) {
            if (coverTag.size() <= size_t(key)) coverTag.resize(size_t(key) + 1);
            coverTag[size_t(key)] = true;
        }
    }
    // With y 40, lift 15 and offset 0 the band is 55 / 8 = 6. Its group stands at y 8 * 6 + 8 =
    // 56, and the tile is added at 40 - 56 = -16 so that it still shows at 40. Anything above the
    // level's top falls into band 0.
    int band = (lift + y + offset) / 8;
    if (lift + y + offset < 0 || band < 0) band = 0;
    auto& bands = t.sprites[depth];
    if (bands.size() <= size_t(band)) bands.resize(size_t(band) + 1);
    rt::Ref<fx::TileGroupAnim>& g = bands[size_t(band)];
    if (!g) {
        g = rt::create<fx::TileGroupAnim>(t.tile, nullptr);
        root2d->addChildAt(g, depth);
        g->set_y(8 * band + 8);
        t.layers.push_back(g);
    }
    g->content->add(x, y - int(g->y), *t.tl[size_t(tile)], tag);
}

// Lays the level's own collision layer over what the tiles gave. A "No" there does not open a
// cell; it leaves the tile's kind in force.
void ZLevel2d::collisionPostPass() {
    using namespace zlevel2d_impl;
    Game* game = Game::inst.get();
    bool platform = game && game->mode == Game::Platform;
    for (size_t k = 0; k < decodedCollide.size() && k < size_t(std::max(0, width * height)); k++) {
        rt::String id = str(cdb::member(decodedCollide[k], "id"));
        int32_t key = int32_t(k);
        if (is(id, "Custom") || is(id, "MobOnly") || is(id, "Over") || is(id, "Under")) extraCollide->set(key, collideKindOf(id));
        else if (is(id, "Grid") || is(id, "Shade") || is(id, "UnderWater")) {
            // In platform mode these three kinds go to the extra table, so they do not replace a
            // kind the tiles put in the main one; in the other modes they do replace it.
            if (platform) extraCollide->set(key, collideKindOf(id));
            else collideTag->set(key, collideKindOf(id));
        } else if (!is(id, "No")) {
            collideTag->set(key, collideKindOf(id));
        }
    }
}

// Brings the entities in line with the rows, and may run more than once. Cells that already hold
// an entity start out as stale; a row on such a cell claims it and keeps the entity, and whatever
// is unclaimed at the end is removed. On the first run nothing is stale, so the rows make their
// entities afresh.
void ZLevel2d::addEntities() {
    using namespace zlevel2d_impl;
    Game* game = Game::inst.get();
    std::vector<int32_t> stale;
    for (int32_t k : entityOrder)
        if (entityTags.count(k)) stale.push_back(k);
    // Claims a cell once. A second row on the same cell gets false and goes on to make an entity
    // of its own.
    auto takeStale = [&](int32_t key) {
        auto it = std::find(stale.begin(), stale.end(), key);
        if (it == stale.end()) return false;
        stale.erase(it);
        return true;
    };
    auto tag = [&](int32_t key, const rt::Ref<ent::Entity>& e) {
        if (!e) return;
        entityTags[key] = e;
        // Removing the key before adding it again keeps it in the list once, at the position of
        // the latest entity.
        entityOrder.erase(std::remove(entityOrder.begin(), entityOrder.end(), key), entityOrder.end());
        entityOrder.push_back(key);
    };
    double dy = 0.9;
    if (game && game->mode == Game::TopDown && era() == int(Game::Futur)) dy = 0.5;
    if (auto list = cdb::member(data, "monsters").as<rt::Array>())
        for (auto& m : list->items) {
            int32_t mx = cdb::member(m, "x").toInt(), my = cdb::member(m, "y").toInt();
            int32_t key = mx + my * width;
            // Claimed before makesMonster is asked, so a monster already standing there stays even
            // if the answer would now be no.
            if (takeStale(key)) continue;
            if (!makesMonster(m)) continue;
            // The mob itself is made if the level has bit 2 set or the monster's row has bit 1;
            // otherwise the cell gets a slot.
            bool direct = (flags & 2) != 0;
            if (!direct) {
                rt::Value row = Data::monster ? Data::monster->resolve(cdb::member(m, "kind")) : rt::Value();
                direct = (cdb::member(row, "flags").toInt() & 1) != 0;
            }
            if (!direct) tag(key, factories.monsterSlot ? factories.monsterSlot(m, mx + 0.5, my + dy) : nullptr);
            else tag(key, factories.mob ? factories.mob(m, mx + 0.5, my + dy) : nullptr);
        }
    int levelKind = cdb::member(entry, "kind").toInt();
    if (auto list = cdb::member(data, "npcs").as<rt::Array>())
        for (auto& c : list->items) {
            int32_t cx = cdb::member(c, "x").toInt(), cy = cdb::member(c, "y").toInt();
            int32_t key = cx + cy * width;
            rt::String kind = str(cdb::member(c, "kind"));
            rt::Value k = Data::npc ? Data::npc->resolve(rt::Value(kind), true) : rt::Value();
            if (k.isNull() && !is(kind, "Hero"))
                rt::throwError(rt::Value("Level " + levelId() + ": no character row " + kind));
            // Someone already in the team is not placed a second time, except in levels of kind 4.
            // The cell is not claimed either, so an entity left there from before is removed at
            // the end.
            if (game && game->state && game->state->hasTeam(kind) && levelKind != 4) continue;
            rt::Value as = cdb::member(k, "animSpeed");
            double speed = as.isNumber() ? as.toFloat() : 1.0;
            if (takeStale(key)) {
                auto it = npcSpeeds.find(key);
                if (it == npcSpeeds.end()) continue;  // not a character's entity
                // An unchanged speed keeps the character. A changed one removes it here and lets
                // the lines below make it anew with the new speed.
                if (it->second == speed) continue;
                rt::Ref<ent::Entity> old = entityTags[key];
                entityTags.erase(key);
                npcSpeeds.erase(key);
                if (old) old->remove();
            }
            // The "Hero" row makes no entity; getStartPoint reads it as the place where the hero
            // begins.
            if (is(kind, "Hero")) continue;
            rt::Ref<ent::Entity> e = factories.npc ? factories.npc(c, cx + 0.5, cy + 0.9) : nullptr;
            if (e) npcSpeeds[key] = speed;
            tag(key, e);
        }
    if (auto list = cdb::member(data, "actives").as<rt::Array>())
        for (auto& a : list->items) {
            int32_t ax = cdb::member(a, "x").toInt(), ay = cdb::member(a, "y").toInt();
            int32_t key = ax + ay * width;
            if (takeStale(key)) continue;
            // Just short of the next row, so the object stands at the bottom of its cell while its
            // y still truncates to ay.
            tag(key, factories.active ? factories.active(a, ax + 0.5, ay + 0.9999) : nullptr);
        }
    for (int32_t key : stale) {
        auto it = entityTags.find(key);
        if (it == entityTags.end()) continue;
        // The copy keeps the entity alive between the erase and the call to remove.
        rt::Ref<ent::Entity> e = it->second;
        entityTags.erase(it);
        npcSpeeds.erase(key);
        entityOrder.erase(std::remove(entityOrder.begin(), entityOrder.end(), key), entityOrder.end());
        if (e) e->remove();
    }
}

// Finds where the hero appears. With a name, an Anchor of that name wins over a Goto carrying it,
// wherever they stand in the list, and no match gives nothing. Without a name the "Hero" row is
// taken, then the first Anchor of any name.
std::optional<StartPoint> ZLevel2d::getStartPoint(const rt::String& name) {
    using namespace zlevel2d_impl;
    auto rows = cdb::member(data, "triggers").as<rt::Array>();
    auto actionOf = [](const rt::Value& row) -> rt::Ref<rt::EnumValue> {
        auto a = cdb::member(row, "action").as<rt::Array>();
        return a ? ActionBuilder::build(a) : nullptr;
    };
    // Gives the centre in cell coordinates, with a single cell at its own coordinates: x 4 with
    // width 3 gives 5, and with width 2 it gives 4.5.
    auto centre = [](const rt::Value& row, double& x, double& y) {
        x = cdb::member(row, "x").toInt() + (cdb::member(row, "width").toInt() - 1) * 0.5;
        y = cdb::member(row, "y").toInt() + (cdb::member(row, "height").toInt() - 1) * 0.5;
    };
    // The direction is the optional second parameter, so an Anchor with a name alone leaves it
    // open.
    auto dirOf = [](const rt::Ref<rt::EnumValue>& a) -> std::optional<Direction> {
        if (a->params.size() < 2 || a->params[1].isNull()) return std::nullopt;
        return rt::fromValue<Direction>(a->params[1]);
    };
    if (!name.isNull()) {
        if (!rows) return std::nullopt;
        for (auto& r : rows->items) {
            auto a = actionOf(r);
            if (!a || a->index != int(Action::Anchor) || a->params.empty() || str(a->params[0]) != name) continue;
            StartPoint p;
            centre(r, p.x, p.y);
            p.d = dirOf(a);
            return p;
        }
        for (auto& r : rows->items) {
            auto a = actionOf(r);
            if (!a || a->index != int(Action::Goto) || a->params.size() < 2 || str(a->params[1]) != name) continue;
            StartPoint p;
            double cx, cy;
            centre(r, cx, cy);
            p.x = cx;
            // Puts the hero beside the exit and not on it: one row below its centre, or one row
            // above if the row below is blocked. The direction stays open.
            p.y = collide(cx, cy + 1) ? cy - 1 : cy + 1;
            return p;
        }
        return std::nullopt;
    }
    if (auto npcs = cdb::member(data, "npcs").as<rt::Array>())
        for (auto& c : npcs->items)
            if (is(str(cdb::member(c, "kind")), "Hero"))
                return StartPoint{double(cdb::member(c, "x").toInt()), double(cdb::member(c, "y").toInt()), std::nullopt};
    if (rows)
        for (auto& r : rows->items) {
            auto a = actionOf(r);
            if (!a || a->index != int(Action::Anchor)) continue;
            StartPoint p;
            centre(r, p.x, p.y);
            p.d = dirOf(a);
            return p;
        }
    return std::nullopt;
}

// Replaces the background images with those of the row. Each is a bitmap with a second copy to its
// right as a child, so the pair moves as one and the seam stays covered while syncBackgrounds
// shifts it.
void ZLevel2d::initBackgrounds() {
    using namespace zlevel2d_impl;
    for (auto& b : backgrounds)
        if (b.s) b.s->remove();
    backgrounds.clear();
    Game* game = Game::inst.get();
    auto list = cdb::member(data, "backgrounds").as<rt::Array>();
    if (!list) return;
    for (auto& row : list->items) {
        // The clone is resized below, so the change stays with this background.
        rt::Ref<h2d::Tile> tile = hxd::Res::load(str(cdb::member(row, "image")))->toTile().as<h2d::Tile>()->clone();
        auto bmp = rt::create<h2d::Bitmap>(tile, nullptr);
        bool repeat = era() == int(Game::Futur) || (tile->width <= 128 && tile->height <= 128);
        if (repeat && tile->width > 0 && tile->height > 0) {
            int lw = width * cellSize, lh = height * cellSize;
            // Rounds up to whole images, so the pattern covers the level: 400 pixels with an image
            // of 128 needs (400 + 127) / 128 = 4 of them, 512 pixels in all.
            int nw = std::max(1, (lw + tile->width - 1) / tile->width), nh = std::max(1, (lh + tile->height - 1) / tile->height);
            tile->setSize(nw * tile->width, nh * tile->height);
            bmp->set_tileWrap(true);
        }
        auto second = rt::create<h2d::Bitmap>(tile, rt::Ref<h2d::Sprite>(bmp));
        second->set_x(tile->width);
        if (bmp->tileWrap) second->set_tileWrap(true);
        if (game && game->sfx)
            game->sfx->addChildAt(bmp, cdb::member(row, "onTop").isTrue() ? Const::SCENE_LEVEL + 1 : Const::SCENE_BG);
        backgrounds.push_back({bmp, row});
    }
}

// Reads zoom and window size from the running game. Without a scene the zoom is 1, and without an
// engine the size is 0.
void ZLevel2d::initPixelGrid() {
    using namespace zlevel2d_impl;
    Game* game = Game::inst.get();
    h3d::Engine* engine = game ? dynamic_cast<h3d::Engine*>(game->engine) : nullptr;
    initPixelGrid(game && game->sfx ? game->sfx->get_zoom() : 1, engine ? engine->width : 0, engine ? engine->height : 0);
}

// Draws a mesh of one line every z texture pixels. The bitmap is scaled by 1 / z, so the lines end
// up one scene unit apart.
void ZLevel2d::initPixelGrid(int z, int ew, int eh) {
    using namespace zlevel2d_impl;
    if (pixelGrid) {
        // The texture was made for this grid alone, so it is disposed before the bitmap that shows
        // it is dropped.
        if (pixelGrid->tile && pixelGrid->tile->getTexture()) pixelGrid->tile->getTexture()->dispose();
        pixelGrid->remove();
        pixelGrid = nullptr;
    }
    // A zoom of 0 would divide by zero: it draws as zoom 1.
    if (z < 1) z = 1;
    // After scaling, the added z * z pixels are a margin of z scene units, enough for the snapping
    // in syncPixelGrid, which moves the grid by less than z.
    int W = ew + z * z, H = eh + z * z;
    int size = 0;
    if (W > 2)
        for (int n = 2; n < W; n *= 2)
            if (n % z == 0) {
                size = n;
                break;
            }
    int bw = size ? size : W, bh = size ? size : H;
    auto bmp = rt::create<hxd::BitmapData>(bw, bh);
    for (int y = 0; y < bh; y++)
        for (int x = 0; x < bw; x++) {
            bool a = x % z == 0, b = y % z == 0;
            bmp->setPixel(x, y, a && b ? 0x60000000 : (a || b) ? 0x20000000 : 0);
        }
    pixelGrid = rt::create<h2d::Bitmap>(h2d::Tile::fromBitmap(*bmp), nullptr);
    bmp->dispose();
    if (size) {
        pixelGrid->set_tileWrap(true);
        pixelGrid->tile->setSize(W, H);
    }
    pixelGrid->setScale(1.0 / z);
    root2d->addChildAt(pixelGrid, 10);
}

void ZLevel2d::onResize() {
    using namespace zlevel2d_impl;
    Super::onResize();
    // The grid's size comes from the window, so a resize builds it anew; a level without a grid
    // stays without one.
    if (pixelGrid) initPixelGrid();
}

// Moves the backgrounds, either by parallax from the scroll position or by a steady drift, and
// then applies the rules of single levels on top. Those rules come last because they change or
// replace the position set in the loop.
void ZLevel2d::syncBackgrounds(double step) {
    using namespace zlevel2d_impl;
    if (backgrounds.empty()) return;
    rt::String id = levelId();
    double H0 = backgrounds[0].s->tile ? backgrounds[0].s->tile->height : 0;
    for (auto& b : backgrounds) {
        h2d::Bitmap& s = *b.s;
        double tw = s.tile ? s.tile->width : 0, th = s.tile ? s.tile->height : 0;
        double dx = cdb::member(b.data, "dx").toFloat(), dy = cdb::member(b.data, "dy").toFloat();
        if (cdb::member(b.data, "isParralax").isTrue()) {
            // Taking the remainder by the image's width lets the picture repeat as the level
            // scrolls; fmodSigned gives 0 for a width of 0.
            s.set_x(fmodSigned(root2d->x * dx, tw));
            double lh = double(height) * cellSize;
            // Scales the scroll by the first image's height over the level's: with the root at
            // -100, a level 400 pixels high, a first image of 200 and dy 1, y is -50.
            s.set_y(lh != 0 ? root2d->y * H0 / lh * dy : 0);
        } else {
            if (is(id, "WindvalleyClimb")) s.blendMode = h2d::BlendMode::Add;
            double x = s.x + dx * step, y = s.y + dy * step;
            int hw = int(tw) / 2, hh = int(th) / 2;
            // Keeps the drift between minus half the image and 0: with a half of 64, x 3 becomes
            // -61 and x -70 becomes -6. The jump goes unseen only if the picture repeats after
            // half its size.
            if (x > 0) x -= hw;
            if (y > 0) y -= hh;
            if (x < -hw) x += hw;
            if (y < -hh) y += hh;
            s.setPos(x, y);
        }
    }
    int e = era();
    if (is(id, "BigThing") && e == int(Game::Present)) {
        // Stacks the images upwards 32 pixels apart: -32, -64, -96 and so on.
        for (size_t j = 0; j < backgrounds.size(); j++) backgrounds[j].s->set_y(-32.0 * double(j) - 32);
    } else if (is(id, "Foreland") && e == int(Game::Present)) {
        auto& s = *backgrounds[0].s;
        s.setPos(s.x + 20, s.y + 40);
    } else if (is(id, "Foreland") && e == int(Game::Past) && backgrounds.size() > 1) {
        auto& s = *backgrounds[1].s;
        double th = s.tile ? s.tile->height : 0;
        double y = std::min(0.0, root2d->y * 0.5 + 75);
        // Steps through four quarters of the image, four steps for each unit of time: at time 1.3,
        // 5 % 4 = 1 moves the picture up by one quarter of its height.
        y -= double(int64_t(std::trunc(time * 4)) % 4) * (th / 4);
        s.setPos(root2d->x + 48, y);
    } else if (is(id, "PFinalBoss") && e == int(Game::Past)) {
        for (auto& b : backgrounds) {
            b.s->set_y(b.s->y + cdb::member(b.data, "dy").toFloat());
            b.s->alpha = 0.5;
        }
    }
}

void ZLevel2d::syncPixelGrid() {
    using namespace zlevel2d_impl;
    if (!pixelGrid) return;
    // A disposed tile cannot be drawn any more, so the grid is made again before it is placed.
    if (!pixelGrid->tile || pixelGrid->tile->isDisposed()) initPixelGrid();
    Game* game = Game::inst.get();
    int z = game && game->sfx ? std::max(1, game->sfx->get_zoom()) : 1;
    // Undoes the scroll of the root, so the grid stays with the view, and then drops the remainder
    // so that it moves in steps of the zoom: with the root at -13 and zoom 4, 13 becomes 12.
    double x = -root2d->x, y = -root2d->y;
    x -= fmodSigned(x, z);
    y -= fmodSigned(y, z);
    pixelGrid->setPos(x, y);
}

void ZLevel2d::sync(double step) {
    using namespace zlevel2d_impl;
    // step counts sixtieths of a second, so time is in seconds.
    time += step / 60;
    int kind = cdb::member(entry, "kind").toInt();
    if (kind == 0 || kind == 2 || kind == 4) {
        // Sorting by y each step is what puts the hero in front of or behind the bands addSprite
        // made.
        root2d->ysort(Const::LAYER_HERO);
        root2d->ysort(Const::LAYER_HERO + 1);
    }
    for (auto& [img, t] : tiles) t->update(step);
    syncBackgrounds(step);
    Game* game = Game::inst.get();
    if (game && is(levelId(), "SylvesForest") && era() != int(Game::Futur) && game->heroApi && !game->heroApi->isDead()) {
        if (game->sylvesState && game->sylvesState->danger) {
            // The request is used up here, so it has to be raised again to keep the danger on. The
            // level's own flag limits the change of surroundings to the first step of a spell of
            // danger.
            game->sylvesState->danger = false;
            if (!danger) {
                danger = true;
                if (game->env) game->env->goto_(S("sylvesDanger"), nullptr, 0.5);
            }
        } else if (danger && !game->heroApi->isLocked()) {
            // The surroundings return only on a step without a new request and while the hero is
            // not locked.
            danger = false;
            if (game->env) game->env->goto_(rt::String(), nullptr, 0.2);
        }
    }
    checkTriggers();
    if (disposed) return;  // a trigger's script changed the level
    syncPixelGrid();
}

void ZLevel2d::update(double step) {
    using namespace zlevel2d_impl;
    Game* game = Game::inst.get();
    if (game && game->state && is(game->currentLevelId(), "Capital") && era() == int(Game::Present) && act2Only()) updateAsh(step);
    Super::update(step);
}

// Drops ash around the hero: each call adds one flake, whatever the step, and then moves or fades
// those in the air.
void ZLevel2d::updateAsh(double step) {
    using namespace zlevel2d_impl;
    Game* game = Game::inst.get();
    if (!game) return;
    if (!batch) {
        batch = rt::create<h2d::SpriteBatch>(ash, nullptr);
        batch->blendMode = h2d::BlendMode::Alpha;
        if (game->level && game->level->root2d) game->level->root2d->addChildAt(batch, Const::LAYER_HERO + 1);
        // The batch is set by now, so these inner calls skip this block and the recursion ends one
        // level down. They run 200 steps ahead, so the first picture already has ash in the air.
        for (int i = 0; i < 200; i++) updateAsh(1);
    }
    double hx = game->hero && game->hero->sprite ? game->hero->sprite->x : 0;
    double hy = game->hero && game->hero->sprite ? game->hero->sprite->y : 0;
    double sw = game->sfx ? game->sfx->width : 0, sh = game->sfx ? game->sfx->height : 0;
    rt::Ref<h2d::BatchElement> e = batch->alloc(ash);
    e->r += hxd::Math::srand(0.2);
    e->g += hxd::Math::srand(0.2);
    e->b += hxd::Math::srand(0.2);
    e->x = hx * cellSize + hxd::Math::srand(sw);
    e->y = hy * cellSize - sh * 0.25 + hxd::Math::srand(sh);
    Ash a;
    a.p = e;
    // The angle is about 63 degrees, give or take 14, and y grows downwards, so flakes fall to the
    // lower right.
    a.a = std::numbers::pi * (0.35 + 0.08 * hxd::Math::srand(1));
    double s0 = 0.15 + 0.45 * hxd::Math::random();
    // Speeds lie between 0.15 and 0.6, and one flake in ten is half as fast again, up to 0.9.
    a.sp = hxd::Math::random() < 0.1 ? s0 * 1.5 : s0;
    a.lt = 200 + 200 * hxd::Math::random();
    a.accX = 0;
    a.alpha = 0.5 + 0.3 * hxd::Math::random();
    ashes.push_back(a);
    for (size_t i = 0; i < ashes.size();) {
        Ash& r = ashes[i];
        h2d::BatchElement& p = *r.p;
        r.lt -= step;
        // A flake past its lifetime stops where it is and loses 0.01 of its alpha for each unit of
        // step; once that falls below 0 it is taken out.
        if (r.lt < 0) {
            p.a -= step * 0.01;
            if (p.a < 0) {
                // The batch lets go of the element first, because the erase drops the reference
                // that p is read through. The index then stays put, as the next flake has moved
                // into this slot.
                batch->remove(&p);
                ashes.erase(ashes.begin() + std::ptrdiff_t(i));
                continue;
            }
            i++;
            continue;
        }
        p.x += (r.accX + r.sp * std::cos(r.a)) * step;
        p.y += r.sp * std::sin(r.a) * step;
        p.a += (r.alpha - p.a) * 0.02 * step;
        // Dividing by dt makes the chance of a gust grow with the length of the frame: 1 in 100 at
        // dt 1, 2 in 100 at dt 2. A dt of 0 is left out, as it cannot divide.
        if (game->dt != 0 && hxd::Math::random() / game->dt < 0.01) r.accX += hxd::Math::random() * 0.2 + 0.1;
        // A gust loses 4 percent of its strength for each unit of step.
        r.accX *= std::pow(0.96, step);
        i++;
    }
}

// While the collision overlay is shown, a change has to redraw it. The flag gathers all changes
// made before the delayed call runs into one redraw.
void ZLevel2d::setCollide(int32_t x, int32_t y, const rt::String& kind) {
    using namespace zlevel2d_impl;
    Super::setCollide(x, y, kind);
    if (!debugCollide || redoCollide) return;
    Game* game = Game::inst.get();
    if (!game || !game->event) return;
    redoCollide = true;
    // A counted reference, so the level still exists when the delayed call runs.
    rt::Ref<ZLevel2d> self(this);
    game->event->wait(0, [self] {
        self->redoCollide = false;
        self->set_debugCollide(self->debugCollide);
    });
}

// Swaps whole tables by reference, without copying cells. originalCol doubles as the mark that the
// swap is on, so asking twice for the same state does nothing, and a level without a "_wing" layer
// stays as it is.
void ZLevel2d::setWingCollide(bool on) {
    using namespace zlevel2d_impl;
    if (on) {
        if (originalCol || !wingCollide) return;
        originalCol = collideTag;
        extraOld = extraCollide;
        collideTag = wingCollide;
        // The extra table starts blank; what is written to it is dropped when the old one returns.
        extraCollide = rt::create<CollideTags>(std::max(0, width * height), CollideKind::No);
    } else if (originalCol) {
        collideTag = originalCol;
        extraCollide = extraOld;
        originalCol = nullptr;
        extraOld = nullptr;
    }
}

// Removes the old overlay before anything else, so a call with the present value is a refresh, as
// setCollide uses it.
bool ZLevel2d::set_debugCollide(bool on) {
    using namespace zlevel2d_impl;
    if (collideLayer) {
        collideLayer->remove();
        collideLayer = nullptr;
    }
    if (on) {
        rt::Ref<h2d::Tile> icons = hxd::Res::load(S("extra/icons.png"))->toTile().as<h2d::Tile>();
        std::vector<rt::Ref<h2d::Tile>> cut;
        for (int y = 0; y < icons->height / 16; y++)
            for (int x = 0; x < icons->width / 16; x++) cut.push_back(icons->sub(x * 16, y * 16, 16, 16));
        // The icons are cut at 16 pixels and then scaled, so that one icon fills one cell whatever
        // the cell size.
        if (cellSize != 16)
            for (auto& t : cut) t->scaleToSize(cellSize, cellSize);
        collideLayer = rt::create<h2d::TileGroup>(icons, nullptr);
        Game* game = Game::inst.get();
        h2d::Layers* root = game && game->level ? game->level->root2d.get() : root2d.get();
        if (root) root->addChildAt(collideLayer, Const::LAYER_HERO + 3);
        collideLayer->alpha = 0.5;
        collideLayer->set_colorKey(-1);
        int perRow = icons->width / 16;
        auto show = [&](CollideTags& tags) {
            for (int32_t y = 0; y < height; y++)
                for (int32_t x = 0; x < width; x++) {
                    CollideKind k = tags.at(x + y * width);
                    if (k == CollideKind::No) continue;
                    const rt::String& name = collideKindName(k);
                    rt::Value row = Data::collide ? Data::collide->resolve(rt::Value(name), true) : rt::Value();
                    if (row.isNull())
                        rt::throwError(rt::Value("Level " + levelId() + ": the collision kind " + (name.isNull() ? S("null") : name) +
                                                 " of cell (" + rt::Value(x).toString() + ", " + rt::Value(y).toString() +
                                                 ") has no row in the collision sheet"));
                    rt::Value icon = cdb::member(row, "icon");
                    // Turns a place in the icon sheet into an index of cut, which was filled row
                    // by row: with 8 icons a row, icon (3, 2) is 3 + 8 * 2 = 19. An index past the
                    // end draws nothing.
                    size_t n = size_t(cdb::member(icon, "x").toInt() + perRow * cdb::member(icon, "y").toInt());
                    if (n < cut.size()) collideLayer->add(x * cellSize, y * cellSize, *cut[n]);
                }
        };
        show(*collideTag);
        // Drawn second, so a cell with a kind in both tables shows the extra one on top.
        show(*extraCollide);
    }
    debugCollide = on;
    return on;
}

void ZLevel2d::dispose() {
    using namespace zlevel2d_impl;
    Super::dispose();
    for (auto& [name, g] : layers) g->reset();
    // Backgrounds hang on the game's scene and not on root2d, so taking root2d off would leave
    // them behind.
    for (auto& b : backgrounds)
        if (b.s) b.s->remove();
    if (pixelGrid) {
        // The grid's texture was made by this level from a bitmap, so the level disposes it too.
        if (pixelGrid->tile && pixelGrid->tile->getTexture()) pixelGrid->tile->getTexture()->dispose();
        pixelGrid->remove();
    }
    if (root2d && root2d->parent) root2d->remove();
}

}  // namespace map

QV_REFLECT(map::ZLevel2d, "map.ZLevel2d") {
    using T = map::ZLevel2d;
    b.field("past", &T::past);
    b.field("time", &T::time);
    b.field("flags", &T::flags);
    b.field("danger", &T::danger);
    b.method("addEntities", &T::addEntities);
    // The method is overloaded, and the cast picks the form without arguments.
    b.method("initPixelGrid", static_cast<void (T::*)()>(&T::initPixelGrid));
    b.method("initBackgrounds", &T::initBackgrounds);
    b.method("decode", &T::decode);
}
