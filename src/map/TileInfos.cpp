/*
 * Cuts a tileset image into square tiles and turns its property rows into tables indexed by tile
 * number, where the tile in column c and row r has index c + r * stride. Construction ends in
 * build, which fills the groups first, then the animation frames and the per-tile properties, and
 * derives the border kinds and soil squares last. The level then pushes the groups it draws into
 * layers and calls ready to give them the shared shader. Each update writes the animation shifts
 * into the same vectors that the shader's list refers to.
 */
#include "map/TileInfos.h"

#include <cmath>

#include "cdb/Parser.h"
#include "h2d/Tile.h"
#include "h3d/Vector.h"
#include "hxd/res/Image.h"
#include "map/fx/TileAnim.h"
#include "map/fx/TileGroupAnim.h"
#include "rt/Array.h"
#include "rt/Error.h"
#include "rt/Reflect.h"

namespace map {

namespace tile_infos_impl {
namespace {

bool startsWith(const rt::String& s, const char* prefix) {
    rt::String p(prefix);
    return !s.isNull() && s.length() >= p.length() && s.substr(0, p.length()) == p;
}

// Tables grow on demand, so one may be shorter than the tileset; the readers take an index past
// the end as unset. A negative index is ignored.
template <class T>
void setAt(std::vector<T>& v, int32_t k, T value) {
    if (k < 0) return;
    if (size_t(k) >= v.size()) v.resize(size_t(k) + 1);
    v[size_t(k)] = std::move(value);
}

rt::String stringMember(const rt::Value& o, const char* name) {
    rt::Value v = cdb::member(o, name);
    return v.isString() ? v.asString() : rt::String();
}

}  // namespace
}  // namespace tile_infos_impl

// A group steps one tile at a time at speed 1 unless the value given to add says otherwise.
void TileGroup::construct() {
    delta = 1;
    speed = 1.0;
}

// Slot 0 of anims is a 1 x 1 placeholder, so an animation index of 0 can mean "not animated" and
// the first real animation gets index 1.
void TileGroups::construct(int32_t s) {
    stride = s;
    auto g = rt::create<TileGroup>();
    g->w = g->h = 1;
    anims.push_back(g);
}

// Where rectangles overlap, the later one wins in the per-tile tables. A repeated name replaces
// the entry in ginf, but an animated group already in anims stays there and keeps its index.
void TileGroups::add(const rt::String& name, int32_t x, int32_t y, int32_t w, int32_t h, const rt::Value& value) {
    using namespace tile_infos_impl;
    if (name.isNull() || name.length() == 0) return;
    auto g = rt::create<TileGroup>();
    g->name = name;
    g->x = x, g->y = y, g->w = w, g->h = h;
    if (startsWith(name, "anim")) {
        // Taken before the push, so it is the position the group is about to get.
        g->anim = int32_t(anims.size());
        anims.push_back(g);
        // The value is either a bare number, the speed, or an object with an optional step "w" and
        // "speed": an object with only w 2 steps two tiles at speed 1.
        if (value.isNumber()) {
            g->speed = value.toFloat();
        } else if (value.isObject()) {
            rt::Value dw = cdb::member(value, "w"), sp = cdb::member(value, "speed");
            if (!dw.isNull()) g->delta = dw.toInt();
            if (!sp.isNull()) g->speed = sp.toFloat();
        }
        // A step of 0 tiles would divide by zero in the shift: it counts as 1.
        if (g->delta == 0) g->delta = 1;
    }
    ginf[name] = g;
    for (int32_t i = 0; i < w; i++)
        for (int32_t j = 0; j < h; j++) {
            int32_t k = x + i + (y + j) * stride;
            setAt(groups, k, name);
            setAt(groupInfos, k, value);
            // A group that is not animated writes 0 here, which clears the tag an earlier
            // overlapping group left on the tile.
            setAt(animTags, k, g->anim);
        }
}

void TileGroups::addGround(const rt::String& name, int32_t x, int32_t y, int32_t w, int32_t h) {
    for (int32_t i = 0; i < w; i++)
        for (int32_t j = 0; j < h; j++) tile_infos_impl::setAt(grounds, x + i + (y + j) * stride, name);
}

// Moves the index by the distance between the corners of the two groups. With stride 16, a group
// at (2, 0) and its partner at (2, 3), tile 3 gives 3 + 0 + 3 * 16 = 51. The result is not held to
// the partner's rectangle, so callers compare it with the tile count.
int32_t TileGroups::offset(int32_t k, const rt::String& suffix) const {
    if (k < 0 || size_t(k) >= groups.size() || groups[size_t(k)].isNull()) return -1;
    const rt::String& n = groups[size_t(k)];
    auto o = ginf.find(n + suffix);
    auto g = ginf.find(n);
    if (o == ginf.end() || g == ginf.end()) return -1;
    return k + o->second->x - g->second->x + (o->second->y - g->second->y) * stride;
}

TileInfos::~TileInfos() = default;

// One record serves all tiles without properties, which is why it is handed out as const: a change
// would show on every such tile.
std::shared_ptr<const TileProps> TileInfos::defaultProps() {
    static const std::shared_ptr<const TileProps> d = std::make_shared<TileProps>();
    return d;
}

void TileInfos::construct(rt::Ref<hxd::res::Image> image, rt::Value p, int32_t size) {
    res = std::move(image);
    props = std::move(p);
    tile = res->toTile();
    build(size);
}

void TileInfos::constructTile(rt::Ref<h2d::Tile> t, rt::Value p, int32_t size) {
    props = std::move(p);
    tile = std::move(t);
    build(size);
}

void TileInfos::build(int32_t size) {
    using namespace tile_infos_impl;
    if (size <= 0) rt::throwError(rt::Value(rt::String("Invalid tile size ") + rt::Value(size).toString()));
    // Integer division drops a partial column or row: an image 100 pixels wide with tiles of 16
    // has a stride of 6.
    stride = tile->width / size;
    int32_t rows = tile->height / size;
    tl.clear();
    for (int32_t r = 0; r < rows; r++)
        for (int32_t c = 0; c < stride; c++) tl.push_back(tile->sub(c * size, r * size, size, size));
    // Made after stride is known, since the groups compute their tile indexes from it.
    groups = rt::create<TileGroups>(stride);
    sets.clear();
    if (auto list = cdb::member(props, "sets").as<rt::Array>())
        for (auto& s : list->items) {
            TileSet set;
            set.t = stringMember(s, "t");
            set.x = cdb::member(s, "x").toInt();
            set.y = cdb::member(s, "y").toInt();
            set.w = cdb::member(s, "w").toInt();
            set.h = cdb::member(s, "h").toInt();
            rt::Value opts = cdb::member(s, "opts");
            set.borderMode = stringMember(opts, "borderMode");
            set.name = stringMember(opts, "name");
            set.value = cdb::member(opts, "value");
            sets.push_back(set);
        }
    // Sets apply in list order, so a later set overrides an earlier one on the tiles they share.
    for (auto& s : sets) {
        if (s.t.isNull()) continue;
        if (s.t == rt::String("border")) {
            if (s.borderMode == rt::String("bottom")) {
                for (int32_t i = 0; i < s.w; i++)
                    for (int32_t j = 0; j < s.h; j++) setAt(isBottomBorder, s.x + i + (s.y + j) * stride, std::optional<bool>(true));
            } else if (s.borderMode.isNull()) {
                // Without a mode only the two bottom corners are marked: for a 3 x 3 set at (0, 0)
                // and stride 16 these are tiles 32 and 34.
                setAt(isBottomBorder, s.x + (s.y + s.h - 1) * stride, std::optional<bool>(true));
                setAt(isBottomBorder, s.x + s.w - 1 + (s.y + s.h - 1) * stride, std::optional<bool>(true));
            }
        } else if (s.t == rt::String("ground")) {
            if (!s.name.isNull()) groups->addGround(s.name, s.x, s.y, s.w, s.h);
        } else if (s.t == rt::String("group")) {
            if (!s.name.isNull()) groups->add(s.name, s.x, s.y, s.w, s.h, s.value);
        } else if (s.t == rt::String("object")) {
            // The key is the top-left tile, the id an object layer stores, so
            // ZLevel2d::buildObjects finds the whole stamp from one number.
            objects[s.x + s.y * stride] = s;
        }
    }
    animFrames.clear();
    for (auto& g : groups->anims) {
        // Each animation owns two vectors, half a tile left and right of its first column, as
        // fractions of the stride. For x 4, w 8 and stride 16 the x values are 0.21875 and 0.28125
        // and y is 0.5; update fills z later. Animation a thus sits at entries 2a and 2a + 1.
        animFrames.push_back(rt::create<h3d::Vector>((g->x - 0.5) / stride, double(g->w) / stride, 0, 0));
        animFrames.push_back(rt::create<h3d::Vector>((g->x + 0.5) / stride, double(g->w) / stride, 0, 0));
    }
    // These two entries exist even when no group is animated, because anims begins with the
    // placeholder.
    animFrames[0]->y = 2;
    animFrames[1]->y = 2;
    shader = rt::create<fx::TileAnim>();
    shader->set_MaxAnims(int(animFrames.size()));
    auto list = rt::create<rt::Array>();
    for (auto& v : animFrames) list->push(rt::Value(v));
    shader->animFrames = list;
    tprops.clear();
    rt::Ref<rt::Array> plist = cdb::member(props, "props").as<rt::Array>();
    int32_t count = int32_t(tl.size());
    for (int32_t j = 0; j < count; j++) {
        // A missing list, a short list or a null entry all lead to the shared default, so tprops
        // ends up as long as tl and makeRepeats can index it without a check.
        rt::Value e = plist && j < plist->length() ? plist->get(j) : rt::Value();
        if (e.isNull()) {
            tprops.push_back(defaultProps());
            continue;
        }
        auto tp = std::make_shared<TileProps>();
        tp->collide = stringMember(e, "collide");
        tp->cover = cdb::member(e, "cover").isTrue();
        tp->hideHero = cdb::member(e, "hideHero").toInt();
        tp->randomPos = cdb::member(e, "randomPos").isTrue();
        tp->soilRepeat = cdb::member(e, "soilRepeat").toInt();
        tprops.push_back(tp);
    }
    // Both read finished tables: the first the sets, the second tl and tprops.
    makeCondCols();
    makeRepeats();
}

void TileInfos::makeCondCols() {
    using namespace tile_infos_impl;
    condCols.clear();
    for (auto& s : sets) {
        if (s.t != rt::String("border")) continue;
        if (s.borderMode == rt::String("corner")) {
            for (int32_t i = 0; i < s.w; i++)
                for (int32_t j = 0; j < s.h; j++) setAt(condCols, s.x + i + (s.y + j) * stride, rt::String("No"));
        } else if (s.borderMode.isNull()) {
            for (int32_t i = 0; i < s.w; i++)
                for (int32_t j = 0; j < s.h; j++) {
                    const char* k = nullptr;
                    bool first = i == 0, last = i == s.w - 1;
                    // The first test that fits wins, so a set one tile wide counts as left and one
                    // a single tile high as top. A 3 x 3 set names its eight outer tiles and
                    // leaves the middle one unset.
                    if (j == 0) k = first ? "TopLeft" : last ? "TopRight" : "Top";
                    else if (j == s.h - 1) k = first ? "BottomLeft" : last ? "BottomRight" : "Bottom";
                    else k = first ? "Left" : last ? "Right" : nullptr;
                    if (k) setAt(condCols, s.x + i + (s.y + j) * stride, rt::String(k));
                }
        }
    }
}

// Scans row by row. A run of n equal, non-zero soilRepeat values in one row makes an n x n square
// from its first tile, and tiles a square already covers do not start another.
void TileInfos::makeRepeats() {
    using namespace tile_infos_impl;
    soilRepeats.clear();
    int32_t rows = stride > 0 ? int32_t(tl.size()) / stride : 0;
    for (int32_t r = 0; r < rows; r++)
        for (int32_t c = 0; c < stride; c++) {
            int32_t k = c + r * stride;
            int32_t s = tprops[size_t(k)]->soilRepeat;
            if (s == 0 || soilRepeat(k) != 0) continue;
            int32_t n = 1;
            while (c + n < stride && tprops[size_t(k + n)]->soilRepeat == s) n++;
            // The size is packed in 4 bits: a longer run makes a square of 15.
            if (n > 15) n = 15;
            // A run of 3 starting at tile 20 stores 3 | (20 << 4) = 323, from which the reader
            // gets 323 & 15 = 3 and 323 >> 4 = 20. Since n is at least 1, even a square at tile 0
            // differs from the unset 0.
            for (int32_t i = 0; i < n; i++)
                for (int32_t j = 0; j < n; j++) setAt(soilRepeats, k + i + j * stride, n | (k << 4));
        }
}

// Runs after the level has filled layers, as a group pushed later would not get the shader.
void TileInfos::ready() {
    for (auto& l : layers)
        if (!l->isWater) l->addShader(shader);
}

void TileInfos::update(double step) {
    for (size_t a = 0; a < groups->anims.size(); a++) {
        TileGroup& g = *groups->anims[a];
        double period = double(g.w) * g.w;
        // At speed 1 the phase grows by one tile every 12 units of step and wraps at w * w. A
        // group of width 0 has no period and stays at phase 0, since fmod by 0 gives NaN.
        g.current = period != 0 ? std::fmod(g.current + g.speed * step / 12, period) : 0;
        // Truncation holds the strip still until a whole step is reached: with delta 4, phase 9.5
        // and stride 16 the shift is 2 * 4 / 16 = 0.5.
        double shift = double(int32_t(g.current / g.delta) * g.delta) / stride;
        if (2 * a + 1 < animFrames.size()) {
            animFrames[2 * a]->z = shift;
            animFrames[2 * a + 1]->z = shift;
        }
    }
}

void TileInfos::remove() {
    for (auto& l : layers)
        if (l->parent) l->remove();
}

}  // namespace map

QV_REFLECT(map::TileGroup, "map.TileGroup") {
    using T = map::TileGroup;
    b.constructor<>();
    b.field("name", &T::name);
    b.field("x", &T::x);
    b.field("y", &T::y);
    b.field("w", &T::w);
    b.field("h", &T::h);
    b.field("delta", &T::delta);
    b.field("anim", &T::anim);
    b.field("speed", &T::speed);
    b.field("current", &T::current);
}

QV_REFLECT(map::TileGroups, "map.TileGroups") {
    using T = map::TileGroups;
    b.field("stride", &T::stride);
    b.method("offset", &T::offset);
}

QV_REFLECT(map::TileInfos, "map.TileInfos") {
    using T = map::TileInfos;
    b.field("stride", &T::stride);
    b.field("tile", &T::tile);
    b.field("groups", &T::groups);
    b.method("ready", &T::ready);
    b.method("update", &T::update);
    b.method("remove", &T::remove);
}
