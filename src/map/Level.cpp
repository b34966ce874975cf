/*
 * Holds a level's collision grids and trigger list, and answers what blocks an entity, how far it
 * is pushed back, and what happens when it enters a trigger. Two tag maps share the key x + y *
 * width: the base grid, and an overlay that can replace or qualify it per entity. Moves are
 * corrected by recal, which resolves entities and cells through checkCollide and collideBox. Point
 * probes such as sight, paths and corner checks go through fcollide instead, with shapes of its
 * own. Triggers are built once in construct and fired by checkTriggers, whose actions reach the
 * rest of the game through the game pointer.
 */
#include "map/Level.h"

#include <cmath>

#include "cdb/Parser.h"
#include "ent/Entity.h"
#include "ent/EntityKind.h"
#include "ent/Actionable.h"
#include "ent/Damage.h"
#include "ent/FighterBase.h"
#include "ent/HeroApi.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/Scroll.h"
#include "game/Sfx.h"
#include "game/Sprite.h"
#include "game/State.h"
#include "game/WaitEvent.h"
#include "h2d/col/Bounds.h"
#include "h3d/scene/Object.h"
#include "hxd/impl/FastIO_Int.h"
#include "hxd/impl/PathFind.h"
#include "hxd/Res.h"
#include "hxd/res/Loader.h"
#include "hxd/res/Sound.h"
#include "logic/Logic.h"
#include "logic/Script.h"
#include "map/fx/Env.h"
#include "rt/Error.h"
#include "rt/Function.h"
#include "rt/Reflect.h"
#include "ui/UI.h"

namespace map {

QV_REFLECT(map::Level, "map.Level") {
    b.field("collideTag", &Level::collideTag);
    b.field("extraCollide", &Level::extraCollide);
    b.field("entry", &Level::entry);
    b.field("width", &Level::width);
    b.field("height", &Level::height);
    b.field("root2d", &Level::root2d);
    b.field("cellSize", &Level::cellSize);
    b.field("debugCollide", &Level::debugCollide);
    b.field("reload", &Level::reload);
    b.field("checkColHeight", &Level::checkColHeight);
    b.staticField("SF_XMIN", &Level::SF_XMIN);
    b.staticField("SF_XMAX", &Level::SF_XMAX);
    b.method("set_debugCollide", &Level::set_debugCollide);
    b.method("init", &Level::init);
    b.method("setCollide", &Level::setCollide);
    b.method("setExtraCollide", &Level::setExtraCollide);
    b.method("getCollide", &Level::getCollide);
    b.method("collide", &Level::collide);
    b.method("hasFlag", &Level::hasFlag);
    b.method("setFlag", &Level::setFlag);
    b.method("unsetFlag", &Level::unsetFlag);
    b.method("getAnchor", &Level::getAnchor);
    b.method("dispose", &Level::dispose);
}

namespace level_collision {
namespace {

using ent::EntityKind;
// Gap left between a box and the edge it was pushed from. The overlap tests are strict, so a box
// that far outside no longer counts as touching.
constexpr double E = 0.00001;

// An entity's collision box at its current position.
struct Box {
    double L, T, R, B;
};
// The bounds and the sprite must both be present. The result is a snapshot: after the sprite moves
// it has to be taken again. y grows downward, so T is the smaller value.
Box boxOf(const ent::Entity& e) {
    const h2d::col::Bounds& b = *e.collideBounds;
    double x = e.sprite->x, y = e.sprite->y;
    return {x + b.xMin, y + b.yMin, x + b.xMax, y + b.yMax};
}

// Kinds cut by a diagonal. checkCollide first tries to slide the entity off the diagonal and
// treats the cell as two edges only when that does not apply.
bool isSlope(CollideKind k) {
    return k == CollideKind::BottomLeft || k == CollideKind::BottomRight || k == CollideKind::TopLeft ||
           k == CollideKind::TopRight;
}
// Kinds that checkCollide resolves as one horizontal and one vertical edge rather than as a filled
// box.
bool isTwoEdge(CollideKind k) {
    return isSlope(k) || k == CollideKind::CornerBL || k == CollideKind::CornerBR || k == CollideKind::CornerTL ||
           k == CollideKind::CornerTR;
}
// Two-edge kinds whose horizontal edge is the bottom one, and whose vertical edge is the left one.
bool bottomEdged(CollideKind k) {
    return k == CollideKind::CornerBL || k == CollideKind::CornerBR || k == CollideKind::BottomLeft ||
           k == CollideKind::BottomRight;
}
bool leftEdged(CollideKind k) {
    return k == CollideKind::CornerBL || k == CollideKind::CornerTL || k == CollideKind::BottomLeft ||
           k == CollideKind::TopLeft;
}

}  // namespace
}  // namespace level_collision

void Level::construct(rt::Value e, rt::Ref<rt::Array> triggerRows) {
    debugCollide = false;
    cellSize = 16;
    game = Game::inst.get();
    entry = std::move(e);
    rt::String name = id();
    // id() reads entry and era() reads game, so both must be assigned before this line. Height
    // differences between entities matter only in the Futur era, and not in the two levels named
    // here.
    checkColHeight = era() == Game::Futur && name != rt::String("WorldMap") && name != rt::String("WindvalleyClimb");
    triggers.clear();
    if (!triggerRows) return;
    for (auto& row : triggerRows->items) {
        auto list = cdb::member(row, "action").as<rt::Array>();
        // A row whose action is not a list gives no trigger and no error.
        if (!list) continue;
        rt::Ref<rt::EnumValue> action;
        // A damaged action names the level and the trigger's cell.
        try {
            action = ActionBuilder::build(list);
        } catch (const rt::Error& e) {
            // Only errors carrying a text are given the level and cell; others pass through
            // unchanged.
            if (!e.value().isString()) throw;
            rt::throwError(rt::Value("Level " + name + ", trigger at (" + cdb::member(row, "x").toString() + ", " +
                                     cdb::member(row, "y").toString() + "): " + e.message()));
        }
        // Every trigger stored here has an action, since a row that builds to nothing is dropped.
        if (!action) continue;
        triggers.push_back(rt::create<Trigger>(cdb::member(row, "x").toInt(), cdb::member(row, "y").toInt(),
                                               cdb::member(row, "width").toInt(), cdb::member(row, "height").toInt(),
                                               std::move(action)));
    }
}

Level::Level() = default;
Level::~Level() = default;

rt::String Level::id() const {
    // Asked many times a frame: the name is made once.
    static const rt::String name("id");
    // An entry without a text id gives a default string, which handleCustom checks for before
    // comparing names.
    rt::Value v = cdb::member(entry, name);
    return v.isString() ? v.asString() : rt::String();
}

// Without a game or a state the era counts as Past.
int32_t Level::era() const {
    return game && game->state ? int32_t(Game::eraOf(game->state->currentTime)) : int32_t(Game::Past);
}

bool Level::set_debugCollide(bool on) { return debugCollide = on; }

// Only detaches the two scene roots. The grids and triggers stay in place, so code still holding a
// reference can finish reading them.
void Level::dispose() {
    disposed = true;
    if (root2d) root2d->remove();
    if (root3d) root3d->remove();
}

// ---- cell queries

void Level::setCollide(int32_t x, int32_t y, const rt::String& kind) {
    // Cells outside are ignored, because the flat key would land in another row: with width 10,
    // cell (10, 2) gives key 30, which is cell (0, 3).
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    // The map is created by the first write; until then readers treat each cell as Null.
    if (!collideTag) collideTag = rt::create<CollideTags>(0, CollideKind::Null);
    collideTag->set(x + y * width, collideKindOf(kind));
}

// Writes the overlay, with the same key and range rule as setCollide, and leaves the base kind of
// the cell untouched.
void Level::setExtraCollide(int32_t x, int32_t y, const rt::String& kind) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    if (!extraCollide) extraCollide = rt::create<CollideTags>(0, CollideKind::Null);
    extraCollide->set(x + y * width, collideKindOf(kind));
}

// Does not check the range, so the caller must know what an outside cell would mean. The key is
// computed in 64 bits, which keeps the product from overflowing.
CollideKind Level::getCollideKind(int32_t x, int32_t y, bool extra) const {
    int64_t key = int64_t(x) + int64_t(y) * width;
    if (extra) {
        CollideKind o = extraCollide ? extraCollide->at(key) : CollideKind::Null;
        // The overlay's answer stands even when it is Null; only No falls through to the base
        // grid.
        if (o != CollideKind::No) return o;
    }
    return collideTag ? collideTag->at(key) : CollideKind::Null;
}

// Coarse test by whole cells: a half or corner kind blocks everywhere in its cell, and so does a
// cell with no tag. The finer fcollide lets untagged cells pass.
bool Level::collide(double x, double y) {
    // Written as a negated condition so that a NaN coordinate also counts as blocked instead of
    // reaching the integer conversion.
    if (!(x >= 0 && y >= 0 && x < width && y < height)) return true;
    CollideKind k = getCollideKind(int32_t(x), int32_t(y));
    return k != CollideKind::No && k != CollideKind::Disable;
}

bool Level::overlayBlocks(CollideKind overlay, ent::Entity* e, bool mobOnlyTakesProjectiles) {
    using ent::EntityKind;
    // Without an entity no overlay of this group blocks: the base kind stands.
    if (!e) return false;
    switch (overlay) {
        case CollideKind::HeroOnly: return e->isKind(EntityKind::EHero);
        case CollideKind::MobOnly:
            // Projectiles are stopped by MobOnly only when the caller asks for it: getCollideAt
            // does for overlays, while fcollide and the base kinds in checkCollide do not.
            return e->isKind(EntityKind::EMob) || (mobOnlyTakesProjectiles && e->isKind(EntityKind::EProjectile));
        case CollideKind::NonActiveOnly: return !e->isKind(EntityKind::EActive);
        // Over and Under split entities by the flag that the Up and Down triggers set. An entity
        // without a sprite is stopped by neither.
        case CollideKind::Over: return e->sprite && e->sprite->get_isLevelOver();
        case CollideKind::Under: return e->sprite && !e->sprite->get_isLevelOver();
        default: return false;
    }
}

// Merges overlay and base into the one kind that checkCollide resolves for this entity. (px, py)
// is where the entity stood before its move. An overlay that does not apply to the entity gives
// way to the base kind, and anything outside the grid is Full.
CollideKind Level::getCollideAt(ent::Entity* e, int32_t cx, int32_t cy, double px, double py) {
    if (cx < 0 || cy < 0 || cx >= width || cy >= height) return CollideKind::Full;
    int64_t key = int64_t(cx) + int64_t(cy) * width;
    CollideKind base = collideTag ? collideTag->at(key) : CollideKind::Null;
    CollideKind o = extraCollide ? extraCollide->at(key) : CollideKind::Null;
    switch (o) {
        case CollideKind::Null: return base;
        case CollideKind::Custom: return handleCustom(e, base);
        case CollideKind::Full: return CollideKind::Full;
        case CollideKind::HeroOnly:
        case CollideKind::MobOnly:
        case CollideKind::NonActiveOnly:
        case CollideKind::Over:
        case CollideKind::Under: return overlayBlocks(o, e, true) ? CollideKind::Full : base;
        case CollideKind::No:
        case CollideKind::UnderWater: {
            // The world map's boat rule: the hero crosses between land and water only through a
            // Custom cell, and only with the boat.
            if (!game || !e || e != game->hero.get() || game->mode != Game::WorldMap) return base;
            // The kind the hero is leaving. Where the overlay is No this query falls through to
            // the base grid, which is how a land cell can report Custom here.
            CollideKind w = getCollideKind(rt::truncToInt(px), rt::truncToInt(py), true);
            bool boat = game->logic && game->logic->hasItem(rt::String("Boat"));
            if (o == CollideKind::No) {
                if (w != CollideKind::UnderWater) return base;
                // Leaving water for land: a Custom base with the boat is returned as it is, and
                // checkCollide lets Custom pass. Any other landing is Full.
                return base == CollideKind::Custom && boat ? base : CollideKind::Full;
            }
            if (w == CollideKind::UnderWater) return base;
            // Entering water from land: allowed only from a Custom cell with the boat. Water to
            // water was already let through above.
            return w == CollideKind::Custom && boat ? base : CollideKind::Full;
        }
        default: return base;
    }
}

// Decides per level what a Custom overlay means, where kind is the base kind beneath it. A null
// entity fails the cast and is treated as not actionable.
CollideKind Level::handleCustom(ent::Entity* e, CollideKind kind) const {
    rt::String name = id();
    if (name.isNull()) return kind;
    bool actionable = dynamic_cast<ent::Actionable*>(e) != nullptr;
    // Actionable entities are stopped here, while others get the base kind.
    if (name == rt::String("Catacombs")) return actionable ? CollideKind::Full : kind;
    if (name == rt::String("Forest") || name == rt::String("SylvesForest")) {
        if (era() != Game::Past) return kind;
        // The reverse of the Catacombs rule: in the past, actionable entities pass even where the
        // base kind would block.
        return actionable ? CollideKind::No : kind;
    }
    if (name == rt::String("WorldMap")) return CollideKind::No;
    return kind;
}

// ---- fine queries and push-out

bool Level::fineTest(CollideKind k, double fx, double fy) {
    switch (k) {
        case CollideKind::Full: return true;
        case CollideKind::Bottom: return fy > 0.75;
        case CollideKind::Top: return fy < 0.25;
        case CollideKind::Left: return fx < 0.25;
        case CollideKind::Right: return fx > 0.75;
        case CollideKind::BottomLeft: return fx < fy;
        case CollideKind::BottomRight: return fx + fy > 1;
        case CollideKind::TopLeft: return fx + fy < 1;
        case CollideKind::TopRight: return fy < fx;
        case CollideKind::CornerBL: return fx < 0.25 || fy > 0.75;
        case CollideKind::CornerBR: return fx > 0.75 || fy > 0.75;
        case CollideKind::CornerTL: return fx < 0.25 || fy < 0.25;
        case CollideKind::CornerTR: return fx > 0.75 || fy < 0.25;
        case CollideKind::HalfBottom: return fy > 0.5;
        case CollideKind::HalfTop: return fy < 0.5;
        case CollideKind::HalfLeft: return fx < 0.5;
        case CollideKind::HalfRight: return fx > 0.5;
        case CollideKind::Horizontal: return 0.3 < fy && fy < 0.7;
        case CollideKind::Vertical: return 0.3 < fx && fx < 0.7;
        case CollideKind::Small: return 0.2 <= fx && fx < 0.8 && 0.3 <= fy && fy < 0.9;
        case CollideKind::SmallBL: return fx < 0.5 && fy > 0.5;
        case CollideKind::SmallBR: return fx > 0.5 && fy > 0.5;
        case CollideKind::SmallTL: return fx < 0.5 && fy < 0.5;
        case CollideKind::SmallTR: return fx > 0.5 && fy < 0.5;
        default: return false;
    }
}

// Point probe that moves nothing and returns true when the point is blocked for e. It checks, in
// order, the grid limits, the ground height, other entities if asked, and then the cell's shape. A
// given e must have a sprite; without one, heights are ignored and z is 0.
bool Level::fcollide(double x, double y, ent::Entity* e, bool withEntities) {
    using ent::EntityKind;
    if (!(x >= 0 && y >= 0)) return true;
    if (x >= width || y >= height) return true;
    double z = e ? e->sprite->get_z() : 0;
    bool forcePlatform = game && game->forcePlatform;
    // Ground more than 0.5 above or below the entity blocks it, so ledges stop it both ways: at z
    // 2, ground at 2.4 passes, 2.6 and 1.4 do not. With forcePlatform this test waits until the
    // case of standing above the cell has been handled.
    if (e && !forcePlatform && std::abs(getHeight(x, y, z) - z) > 0.5) return true;
    if (withEntities && game) {
        auto& list = game->collides;
        for (size_t i = 0; i < list.size(); i++) {
            ent::Entity* o = list[i].get();
            if (!o || o == e) continue;
            const h2d::col::Bounds& b = *o->collideBounds;
            double ox = o->sprite->x, oy = o->sprite->y;
            // The left, top and bottom edges belong to the box, the right edge does not.
            if (!(b.xMin + ox <= x && x < b.xMax + ox && b.yMin + oy <= y && y <= b.yMax + oy)) continue;
            // With no entity to ask, touching a box is enough; the hooks and the height test need
            // one.
            if (!e) return true;
            if (heightApart(*o, z)) continue;
            // Both sides must agree to collide, so either one can opt out.
            if (o->collideWith(e) && e->collideWith(o)) return true;
        }
    }
    int32_t cx = int32_t(x), cy = int32_t(y);
    int64_t key = int64_t(cx) + int64_t(cy) * width;
    CollideKind base = collideTag ? collideTag->at(key) : CollideKind::Null;
    CollideKind o = extraCollide ? extraCollide->at(key) : CollideKind::Null;
    if (e && forcePlatform) {
        // The entity stands above the cell.
        if (getLowHeight(cx, cy) < std::floor(z) && getHeight(x, y, 1000) <= std::floor(z) && o != CollideKind::HeroOnly)
            return false;
        if (std::abs(getHeight(x, y, z) - z) > 0.5) return true;
    }
    switch (o) {
        case CollideKind::Bridge:
            // Under a bridge, by the entity's own position rather than the probed point.
            if (e && z < getHeight(e->sprite->x, e->sprite->y, 1000) - 1) base = CollideKind::No;
            break;
        case CollideKind::Custom: base = handleCustom(e, base); break;
        case CollideKind::HeroOnly:
        case CollideKind::MobOnly:
        case CollideKind::NonActiveOnly:
        case CollideKind::Over:
        case CollideKind::Under:
            // When the overlay does not apply to this entity, the base kind is still tested below.
            if (overlayBlocks(o, e, false)) base = CollideKind::Full;
            break;
        default: break;
    }
    switch (base) {
        case CollideKind::Null: return false;
        case CollideKind::HeroOnly:
        case CollideKind::MobOnly:
        case CollideKind::NonActiveOnly:
        case CollideKind::Over:
        case CollideKind::Under: return overlayBlocks(base, e, false);
        // Pikes are a barrier only to the hero, and not in Platform mode.
        case CollideKind::Pike: return e && e->isKind(EntityKind::EHero) && !(game && game->mode == Game::Platform);
        default: return fineTest(base, x - cx, y - cy);
    }
}

// Two entities at least 1.3 apart in height do not collide, but only in levels where construct
// turned the check on.
bool Level::heightApart(const ent::Entity& o, double z) const {
    return checkColHeight && std::abs(o.sprite->get_z() - z) >= 1.3;
}

bool Level::slopeStep(ent::Entity& e, CollideKind k, int32_t cx, int32_t cy) {
    using level_collision::E;
    level_collision::Box b = level_collision::boxOf(e);
    double u = 0, v = 0, d = 0, sx = 0, sy = 0;
    bool leads = false;
    switch (k) {
        case CollideKind::BottomRight:
            u = b.R - cx, v = cy + 1 - b.B, leads = v - E < u, d = u - v, sx = -1, sy = -1;
            break;
        case CollideKind::BottomLeft:
            u = b.L - cx, v = b.B - cy, leads = u - E < v, d = v - u, sx = 1, sy = -1;
            break;
        case CollideKind::TopLeft:
            u = b.L - cx, v = cy + 1 - b.T, leads = u - E < v, d = v - u, sx = 1, sy = 1;
            break;
        case CollideKind::TopRight:
            u = b.R - cx, v = b.T - cy, leads = v - E < u, d = u - v, sx = -1, sy = 1;
            break;
        default: return false;
    }
    // The corner itself must lie in this cell, give or take E. Otherwise the box only overlaps the
    // slope with a side, and the caller falls back to the two edges.
    if (!(leads && -E < u && u < 1 + E && -E < v && v < 1 + E)) return false;
    // The leads test accepts a corner up to E short of the diagonal, so d can be slightly
    // negative. Adding twice E keeps the push positive and leaves the corner beyond the tolerance,
    // so the same slope does not match again.
    d += 0.00002;
    e.sprite->set_x(e.sprite->x + sx * d);
    e.sprite->set_y(e.sprite->y + sy * d);
    return true;
}

// Resolves one cell against the entity, moving it if needed, and returns whether the cell stopped
// it. (px, py) is the position before the move. part 0 means the whole cell; 1 and 2 are used by
// the recursive calls for the horizontal and the vertical edge.
bool Level::checkCollide(ent::Entity* e, int32_t cx, int32_t cy, double px, double py, int32_t part) {
    using ent::EntityKind;
    using level_collision::isSlope;
    using level_collision::isTwoEdge;
    CollideKind kind = getCollideAt(e, cx, cy, px, py);
    auto box = [&](double x0, double y0, double x1, double y1) {
        return collideBox(e, nullptr, cx + x0, cy + y0, cx + x1, cy + y1, px, py);
    };
    // The kind of a neighbour inside the grid; a half kind beside a Small one narrows.
    auto small = [&](int32_t x, int32_t y) {
        return x >= 0 && y >= 0 && x < width && y < height && getCollideKind(x, y) == CollideKind::Small;
    };
    bool isHero = e && game && e == game->hero.get();
    if (isTwoEdge(kind)) {
        if (part == 0) {
            // A successful slide ends the cell; running the edges as well would push the entity a
            // second time.
            if (isSlope(kind) && e && slopeStep(*e, kind, cx, cy)) return true;
            // Both edges, always both, the horizontal one first.
            bool a = checkCollide(e, cx, cy, px, py, 1);
            // Stored before being combined, because a || between the calls would skip the second
            // edge. It sees the box as the first edge left it.
            bool b = checkCollide(e, cx, cy, px, py, 2);
            return a || b;
        }
        // An edge of zero thickness still catches a box that straddles it, and collideBox then
        // sends the box back to the side it came from.
        if (part == 1) return level_collision::bottomEdged(kind) ? box(0, 1, 1, 1) : box(0, 0, 1, 0);
        if (part == 2) return level_collision::leftEdged(kind) ? box(0, 0, 0, 1) : box(1, 0, 1, 1);
        return box(0, 0, 1, 1);
    }
    switch (kind) {
        case CollideKind::No:
        case CollideKind::Kill:
        case CollideKind::Disable:
        case CollideKind::Grid:
        case CollideKind::Lift:
        case CollideKind::Shade:
        case CollideKind::UnderWater:
        case CollideKind::Bridge:
        case CollideKind::Custom:
        case CollideKind::MobOnly: return false;
        // A thin floor line in the past; in other eras the lowest fifth of the cell is solid.
        case CollideKind::Bottom: return era() == Game::Past ? box(0, 1, 1, 1) : box(0, 0.8, 1, 1);
        case CollideKind::Top: return box(0, 0, 1, 0);
        case CollideKind::Left: return box(0, 0, 0, 1);
        case CollideKind::Right: return box(1, 0, 1, 1);
        // Small is solid from 0.2 to 0.8 across and 0.3 to 0.9 down. A half kind touching one
        // takes the same span, so the joined shape has no step for an entity to catch on.
        case CollideKind::HalfBottom: return small(cx, cy + 1) ? box(0.2, 0.5, 0.8, 1) : box(0, 0.5, 1, 1);
        case CollideKind::HalfTop: return small(cx, cy - 1) ? box(0.2, 0, 0.8, 0.5) : box(0, 0, 1, 0.5);
        case CollideKind::HalfLeft: return small(cx - 1, cy) ? box(0, 0.3, 0.5, 0.9) : box(0, 0, 0.5, 1);
        case CollideKind::HalfRight: return small(cx + 1, cy) ? box(0.5, 0.3, 1, 0.9) : box(0.5, 0, 1, 1);
        case CollideKind::Horizontal: return box(0, 0.4, 1, 0.6);
        case CollideKind::Vertical: return box(0.4, 0, 0.6, 1);
        case CollideKind::Small: return box(0.2, 0.3, 0.8, 0.9);
        case CollideKind::SmallBL: return box(0, 0.5, 0.5, 1);
        case CollideKind::SmallBR: return box(0.5, 0.5, 1, 1);
        case CollideKind::SmallTL: return box(0, 0, 0.5, 0.5);
        case CollideKind::SmallTR: return box(0.5, 0, 1, 0.5);
        case CollideKind::HeroOnly:
        case CollideKind::NonActiveOnly:
        case CollideKind::Over:
        case CollideKind::Under: return overlayBlocks(kind, e, false) ? box(0, 0, 1, 1) : false;
        // Only entities other than the hero are held up here.
        case CollideKind::CanDown: return isHero ? false : box(0, 0, 1, 1);
        case CollideKind::Ladder:
        case CollideKind::VLadder:
            // Another entity passes only along a ladder going on upward.
            if (isHero || getCollideKind(cx, cy - 1) == kind) return false;
            return box(0, 0, 1, 1);
        case CollideKind::Pike: {
            if (game && game->mode == Game::Platform) return box(0, 1, 1, 1);
            if (!isHero) return false;
            // isHero already implies that game and its hero exist, so they are used unchecked from
            // here on. The Armor hero walks through without damage.
            if (game->state && game->state->mainHero == rt::String("Armor")) return false;
            // recal can visit the same cell twice in one move, so canBeHit() is asked on each
            // visit.
            if (game->hero->canBeHit())
                game->hero->hurt(rt::create<ent::Damage>(25, cx + 0.5, cy + 0.5).get(), Const::defaultWeapon());
            return box(0, 0, 1, 1);
        }
        default: return box(0, 0, 1, 1);  // Full, null and texts not listed
    }
}

// Pushes e out of the box (ax0, ay0)-(ax1, ay1) against its direction of travel and returns true
// if they overlapped. With L at 4.9, ax1 at 5 and a move to the left, cx is 0.10001 and L ends at
// 5.00001. e must not be null; other is null for cells.
bool Level::collideBox(ent::Entity* e, ent::Entity* other, double ax0, double ay0, double ax1, double ay1, double px,
                       double py) {
    using level_collision::E;
    auto [L, T, R, B] = level_collision::boxOf(*e);
    if (!(T < ay1 && L < ax1 && R > ax0 && B > ay0)) return false;
    // Asked only after the overlap is certain, since collideWith is a hook on both entities.
    if (other && !(e->collideWith(other) && other->collideWith(e))) return false;
    Sprite& s = *e->sprite;
    // Net displacement since the move began, including corrections made by earlier obstacles, so
    // it can differ from the step the entity asked for.
    double dx = s.x - px, dy = s.y - py;
    double cy = 0, cx = 0;
    // Only the sign of the travel picks the side to leave by. An axis without travel gets no
    // correction, so an entity at rest is reported as hit but not moved.
    if (T < ay1 && dy < 0)
        cy = ay1 - T + E;
    else if (dy > 0 && B > ay0)
        cy = ay0 - B - E;
    if (L < ax1 && dx < 0)
        cx = ax1 - L + E;
    else if (dx > 0 && R > ax0)
        cx = ax0 - R - E;
    if (cx != 0 && cy != 0) {
        // The smaller correction only; a tie keeps the vertical one.
        if (std::abs(cx) < std::abs(cy))
            cy = 0;
        else
            cx = 0;
    }
    if (game && e == game->hero.get() && game->mode == Game::TopDown && !game->forcePlatform) {
        // Corner sliding: a hero that bumps a corner with one side open slides that way by half
        // its step. A probe is free when nothing blocks it, entities included.
        auto free = [&](double x, double y) { return !fcollide(x, y, e, true); };
        // The axis with more travel is the one being blocked; the slide goes along the other.
        if (std::abs(dy) < std::abs(dx)) {
            double h = std::abs(dx) * 0.5;
            double lead = dx < 0 ? L : R, probe = dx < 0 ? L - 0.1 : R + 0.1, trail = dx < 0 ? R : L;
            // A side is open when the point just ahead of its corner is free and so is the leading
            // corner shifted by h. Moving right by 0.2 with only the top open gives h = 0.1 and a
            // slide of 0.1 upward.
            bool topFree = free(probe, T) && free(lead, T - h);
            bool bottomFree = free(probe, B) && free(lead, B + h);
            // If both sides are open or both shut, there is no slide. The trailing corner is
            // probed too, so the whole box fits where it is sent.
            if (topFree && !bottomFree && free(trail, T - h)) cy -= h;
            if (bottomFree && !topFree && free(trail, B + h)) cy += h;
        } else {
            double h = std::abs(dy) * 0.5;
            double lead = dy < 0 ? T : B, probe = dy < 0 ? T - 0.1 : B + 0.1, trail = dy < 0 ? B : T;
            bool leftFree = free(L, probe) && free(L - h, lead);
            bool rightFree = free(R, probe) && free(R + h, lead);
            if (leftFree && !rightFree && free(L - h, trail)) cx -= h;
            if (rightFree && !leftFree && free(R + h, trail)) cx += h;
        }
    }
    // Applied only now, because the probes above read the entity's position and box as they were
    // before the correction.
    s.set_x(s.x + cx * 1.000000001);
    s.set_y(s.y + cy * 1.000000001);
    return true;
}

// Corrects a move the sprite has already made: call it after adding (dx, dy). Other entities are
// resolved first, then cells, then both again, followed by two checks that may take the whole step
// back. Returns whether anything was hit, even if the entity ended where it meant to go.
bool Level::recal(ent::Entity& e, double dx, double dy) {
    Sprite& s = *e.sprite;
    auto [L, T, R, B] = level_collision::boxOf(e);
    // The cells under the box where the move ended; later corrections do not change the range.
    int32_t x0 = rt::truncToInt(std::floor(L)), y0 = rt::truncToInt(std::floor(T));
    int32_t x1 = rt::truncToInt(R), y1 = rt::truncToInt(B);
    double px = s.x - dx, py = s.y - dy;
    double z = s.get_z();
    auto entities = [&](bool push) {
        bool hit = false;
        if (!game) return hit;
        auto& list = game->collides;
        // Cached for the quick test in the loop, so it must be refreshed after each hit below.
        level_collision::Box me = level_collision::boxOf(e);
        // Indexed with the size read each time, because the hooks may change the list during the
        // loop.
        for (size_t i = 0; i < list.size(); i++) {
            ent::Entity* o = list[i].get();
            if (!o || o == &e) continue;
            const h2d::col::Bounds& b = *o->collideBounds;
            double ax0 = o->sprite->x + b.xMin, ay0 = o->sprite->y + b.yMin;
            double ax1 = o->sprite->x + b.xMax, ay1 = o->sprite->y + b.yMax;
            // collideBox's own overlap test first, without a call: most entities are far away.
            if (!(me.T < ay1 && me.L < ax1 && me.R > ax0 && me.B > ay0) || heightApart(*o, z)) continue;
            rt::Ref<ent::Entity> keep(o);  // the hooks may take it out of the list
            if (collideBox(&e, o, ax0, ay0, ax1, ay1, px, py)) {
                // Only the first pass reports pushes, so the second one does not notify the same
                // obstacle again.
                if (push) e.push(o);
                hit = true;
                me = level_collision::boxOf(e);
            }
        }
        return hit;
    };
    auto cells = [&] {
        bool hit = false;
        // No early exit: each cell in the range gets its chance to correct the box, even after a
        // hit.
        for (int32_t cx = x0; cx <= x1; cx++)
            for (int32_t cy = y0; cy <= y1; cy++)
                if (checkCollide(&e, cx, cy, px, py)) hit = true;
        return hit;
    };
    bool hit = entities(true);
    // Tells the entity that it pushes nothing this time; hitting a cell does not count as pushing.
    if (!hit) e.push(nullptr);
    if (cells()) hit = true;
    if (!hit) return false;
    // The cells may have moved the box into an entity, or the other way round, so both run once
    // more. Their results are not needed, as a hit is already known.
    entities(false);
    cells();
    double mx = s.x - px, my = s.y - py;
    // Compares squares, hence the 4 for twice the length: a step of 0.1 that ends 0.25 away gives
    // 0.0625 > 0.04 and is undone.
    if (mx * mx + my * my > 4 * (dx * dx + dy * dy)) {
        // Corrections that threw the entity farther than twice its step: the step is undone.
        s.set_x(px);
        s.set_y(py);
    }
    if (!e.isKind(ent::EntityKind::EHero)) return true;
    // The hero never ends a move with a corner blocked when its previous position had none.
    const h2d::col::Bounds& b = *e.collideBounds;
    const double corners[4][2] = {{b.xMin, b.yMin}, {b.xMax, b.yMin}, {b.xMin, b.yMax}, {b.xMax, b.yMax}};
    // A hero already blocked at the start keeps the corrected position; undoing the step would
    // hold it there.
    for (auto& c : corners)
        if (fcollide(px + c[0], py + c[1], &e, true)) return true;
    for (auto& c : corners)
        if (fcollide(s.x + c[0], s.y + c[1], &e, true)) {
            // Goes back to the start, where the loop above has just found the corners free.
            s.set_x(px);
            s.set_y(py);
            break;
        }
    return true;
}

// Walks the line in steps of 0.2 and fails at the first blocked point. Ends more than 1 apart in
// height do not see each other.
bool Level::hasSight(ent::Entity* e, double x1, double y1, double z1, double x2, double y2, double z2) {
    if (std::abs(z1 - z2) > 1) return false;
    double d = std::hypot(x2 - x1, y2 - y1);
    if (!(d > 0)) return true;  // coincident points: no direction to walk, nothing between them
    double ux = (x2 - x1) / d, uy = (y2 - y1) / d;
    double x = x1 + 0.1 * ux, y = y1 + 0.1 * uy;
    // Samples lie at 0.1, 0.3 and so on. For d = 1 there are six, the last at 1.1, slightly past
    // the end point.
    for (double r = d + 0.1; r > 0; r -= 0.2) {
        if (fcollide(x, y, e)) return false;
        x += 0.2 * ux;
        y += 0.2 * uy;
    }
    return true;
}

// ---- triggers

namespace level_triggers {
namespace {

// Whether a trigger holds the point's cell, as the triggers fire: truncated, so -0.5 counts as
// column 0.
bool holds(const Trigger& t, double x, double y) {
    int32_t cx = rt::truncToInt(x), cy = rt::truncToInt(y);
    // Half-open ranges: x = 3 with width 2 holds columns 3 and 4.
    return t.x <= cx && cx < t.x + t.width && t.y <= cy && cy < t.y + t.height;
}

}  // namespace
}  // namespace level_triggers

// Whether firing this trigger would leave the level. Goto kinds do by themselves; for Event and
// Custom the script is asked about the handler named "on_" plus the parameter.
bool Level::isExit(const Trigger& t) const {
    if (t.is(Action::Goto) || t.is(Action::Goto2)) return true;
    logic::Script* script = game ? game->script.get() : nullptr;
    if (!script || !(t.is(Action::Event) || t.is(Action::Custom))) return false;
    rt::String name = t.param(0).asString();
    if (t.is(Action::Event) && !script->getEvent(name)) return false;  // fires nothing until armed again
    return script->changesLevel(rt::String("on_") + name);
}

// Only crossing into an exit counts: a move that starts and ends within the same trigger returns
// false.
bool Level::entersExit(double x0, double y0, double x1, double y1) const {
    for (auto& t : triggers)
        if (t && level_triggers::holds(*t, x1, y1) && !level_triggers::holds(*t, x0, y0) && isExit(*t)) return true;
    return false;
}

// Fires the triggers under each entity's current position. Nothing records who was inside before,
// so an action comes up again on each call while the hero stays; those that must not repeat guard
// themselves in triggerAction and checkpoint.
void Level::checkTriggers() {
    if (!game) return;
    // A trigger's script may change the level: this one is then disposed, and the rest of its
    // triggers are not checked.
    rt::Ref<Level> keep(this);
    Game* g = game;
    auto inside = [](const Trigger& t, const ent::Entity& e) { return level_triggers::holds(t, e.sprite->x, e.sprite->y); };
    for (size_t i = 0; i < triggers.size(); i++) {
        // Compared before each trigger, because the previous one may have replaced the level.
        if (g->level.get() != this) return;
        rt::Ref<Trigger> t = triggers[i];
        // Up and Down apply to all entities, the other actions to the hero alone.
        if (t->is(Action::Up) || t->is(Action::Down)) {
            auto& list = g->entities;
            for (size_t j = 0; j < list.size(); j++) {
                rt::Ref<ent::Entity> e = list[j];
                if (e && e->sprite && inside(*t, *e)) triggerAction(e.get(), *t);
                if (g->level.get() != this) return;
            }
        } else if (rt::Ref<ent::FighterBase> hero = g->hero) {
            if (hero->sprite && inside(*t, *hero)) triggerAction(hero.get(), *t);
        }
    }
}

void Level::triggerAction(ent::Entity* e, Trigger& t) {
    if (!game || !t.action) return;
    // A locked hero counts as absent for every hero-only action.
    bool heroAbsent = game->heroApi && game->heroApi->isLocked();
    logic::Logic* rules = game->logic.get();
    switch (Action::Index(t.action->index)) {
        // Handled ahead of the lock check, since these two also serve entities other than the hero
        // and must work while it is locked.
        case Action::Up:
            if (e && e->sprite) e->sprite->set_isLevelOver(true);
            return;
        case Action::Down:
            if (e && e->sprite) e->sprite->set_isLevelOver(false);
            return;
        default: break;
    }
    if (heroAbsent) return;
    switch (Action::Index(t.action->index)) {
        case Action::Goto: {
            // Goto does nothing when this level is itself the world map.
            if (cdb::member(entry, "kind").toInt() == Game::WorldMap || !rules) return;
            rt::Value anchor = t.param(1);
            rules->goto_(cdb::member(t.param(0), "id").asString(), anchor.isString() ? anchor.asString() : rt::String(),
                         nullptr);
            return;
        }
        case Action::RTC:
            if (rules) rules->startRtc(t.param(0).asString(), rt::Value(rt::Ref<Trigger>(&t)), nullptr);
            return;
        case Action::Custom: {
            // rules->event doubles as a busy mark: while it is set, neither Custom nor Event
            // starts.
            if (!rules || !rules->event.isNull() || !game->script) return;
            // Set before the call because the script may complete at once. Set afterwards, it
            // would overwrite the cleared value and block later events.
            rules->event = rt::Value(game->script);
            // The game, not the rules service, is captured: the service holds the script that
            // holds this completion.
            Game* g = game;
            game->script->call(rt::String("on_") + t.param(0).asString(), {},
                               [g] {
                                   // May run long after the trigger fired, so logic is looked up
                                   // again.
                                   if (g->logic) g->logic->event = rt::Value();
                               },
                               rt::Value(rt::Ref<Trigger>(&t)));
            return;
        }
        case Action::Event: {
            if (!rules || !rules->event.isNull() || !game->script) return;
            rt::String name = t.param(0).asString();
            rt::Ref<rt::Function> handler = game->script->getEvent(name);
            if (!handler) return;
            // The hero stays locked until the script calls the completion it gets as its second
            // argument.
            if (game->heroApi) game->heroApi->setLock(true);
            // Disarmed before the handler runs, so a handler that arms the event again is not
            // undone. The local reference keeps the function alive meanwhile.
            game->script->setEventHandler(name, nullptr);  // fires once
            Game* g = game;
            rt::Value done = rt::Value(rt::fn([g] {
                if (g->heroApi) g->heroApi->setLock(false);
            }));
            rt::Value args[] = {rt::Value(rt::create<rt::Array>()), done, rt::Value(rt::Ref<Trigger>(&t))};
            handler->call(args);
            return;
        }
        case Action::Checkpoint: checkpoint(t); return;
        case Action::FastPowerRecover:
            if (game->ui) game->ui->powerRecoverSpeed = 2.0;
            return;
        case Action::FastTrip: fastTrip(t.param(0).toFloat(), t.param(1).toFloat(), t.param(2).isTrue()); return;
        default: return;
    }
}

// Saves the game the first time the hero reaches this trigger, using its cell key as the mark in
// the level's record. Later visits return early.
void Level::checkpoint(Trigger& t) {
    if (!game->state || !game->hero) return;
    int32_t key = t.x + t.y * width;
    rt::Ref<LevelRecord> record = game->state->getLevel();
    for (int32_t k : record->check)
        if (k == key) return;
    // Recorded before save(), so the state already lists this checkpoint when it is saved.
    record->check.push_back(key);
    Sprite& s = *game->hero->sprite;
    double y0 = s.y;
    if (cdb::member(entry, "kind").toInt() == Game::Platform) {
        // Saved standing on the ground below the trigger; outside the grid counts as ground.
        Level& level = game->level ? *game->level : *this;
        while (!level.collide(s.x, s.y)) s.set_y(s.y + 1);
        s.set_y(std::floor(s.y) - 0.001);
    }
    game->save();
    // The hero was moved only for the save and goes back to where it was.
    s.set_y(y0);
}

// Moves the hero to cell (x, y) within the level, either through darkness with a rebuild or by a
// camera pan. The hero is locked at the start and released by the last wait of each route.
void Level::fastTrip(double x, double y, bool dark) {
    Game* g = game;
    if (!g->hero || !g->heroApi) return;
    g->heroApi->setStand();
    g->heroApi->setLock(true);
    rt::String sound("sfxBank/enter_leave.wav");
    if (auto loader = hxd::Res::get_loader(); loader && loader->exists(sound))
        Sfx::play(loader->loadCache<hxd::res::Sound>(sound));
    double ax = x + 0.5, ay = y + 0.9;  // where the hero arrives
    if (dark) {
        // Through darkness: the level is built again with the hero placed at the destination.
        double r = g->hero->targetRotation;
        // Captures the game and plain values rather than this level, which changeLevel() may
        // replace while the callback runs.
        g->env->goto_(rt::String("dark"), 0.3, [g, x, y, ax, ay, r] {
            double hx = g->state->heroX, hy = g->state->heroY;
            g->state->heroX = ax, g->state->heroY = ay;
            g->changeLevel();
            // The destination is put into the state only while the level is built; the previous
            // values are then restored.
            g->state->heroX = hx, g->state->heroY = hy;
            if (!g->hero || !g->heroApi) return;
            // Locks again because the rebuild may have brought a new heroApi.
            g->heroApi->setLock(true);
            rt::Ref<ent::FighterBase> hero = g->hero;
            Sprite& s = *hero->sprite;
            // Measured before the hero is placed; it sets the length of the wait below.
            double d = std::hypot(x - s.x, y - s.y);
            s.set_x(ax);
            s.set_y(ay);
            g->scroll->set(ax, ay);
            auto walk = [g, hero](double until, bool sideways) {
                g->env->goto_(rt::String(), 0.3);
                hero->play(rt::String("move"));
                g->event->waitUntil([g, hero, until, sideways](double dt) {
                    Sprite& s = *hero->sprite;
                    if (sideways ? std::abs(s.x - until) > 2 : s.y > until) {
                        if (g->heroApi) g->heroApi->setLock(false);
                        return true;
                    }
                    if (sideways)
                        s.set_x(s.x + ((s.dir & 3) - 1) * 0.1 * dt);
                    else
                        s.set_y(s.y + 0.03 * dt);
                    return false;
                });
            };
            if (g->mode == Game::Platform) {
                // The camera stays on the destination until the wait is over, then follows the
                // hero again.
                g->scroll->follow = nullptr;
                hero->targetRotation = r;
                hero->set_rotation(r);
                g->event->wait(0.3, [g, hero, walk, ax] {
                    g->scroll->follow = hero;
                    walk(ax, true);
                });
            } else {
                hero->targetRotation = M_PI / 2;
                // The wait grows with the distance and is capped at 1: d = 6 waits 0.5. The walk
                // then covers the 0.8 from y + 0.9 to y + 1.7.
                g->event->wait(std::min(d / 12, 1.0), [walk, y] { walk(y + 1.7, false); });
            }
        });
        return;
    }
    // In daylight: the hero fades out, the camera pans to the destination, the hero fades in
    // there and walks out downward.
    auto target = rt::create<ent::Entity>(ent::EntityKind::plain(ent::EntityKind::ENull), x + 0.5, y + 1.7);
    target->remove();  // only a point for the camera
    // Shared by the fade-out and the arrival callback; a plain captured bool would be copied and
    // the two could not communicate.
    auto done = rt::create<rt::Cell<bool>>();
    rt::Ref<ent::FighterBase> hero = g->hero;
    // A sprite without a node (no frames) has no colour to fade.
    g->event->waitUntil([hero, done](double dt) {
        rt::Ref<h3d::Vector> cr = hero->sprite->get_color();
        if (!cr) return done->value;
        h3d::Vector& c = *cr;
        // From full colour, brightness is gone after 12.5 units of dt and opacity after 25, so the
        // hero turns black halfway through fading.
        c.x = c.y = c.z = std::max(0.0, c.x - 0.08 * dt);
        c.w -= 0.04 * dt;
        return c.w < 0 || done->value;
    });
    if (!g->logic) return;
    g->logic->scrollTo(target, [g, hero, done, ax, ay, y] {
        // Stops a fade-out still running, which would otherwise work against the fade-in on the
        // same colour.
        done->value = true;
        hero->targetRotation = M_PI / 2;
        hero->sprite->set_x(ax);
        hero->sprite->set_y(ay);
        hero->play(rt::String("move"));
        g->event->waitUntil([hero](double dt) {
            rt::Ref<h3d::Vector> cr = hero->sprite->get_color();
            if (!cr) return true;
            h3d::Vector& c = *cr;
            c.x = c.y = c.z = std::min(1.0, c.x + 0.06 * dt);
            // Taken before the clamp: once limited to 1, the value could never exceed 1 and the
            // wait would not end.
            bool end = c.w + 0.04 * dt > 1;
            c.w = std::min(1.0, c.w + 0.04 * dt);
            return end;
        });
        // Runs alongside the fade-in. The lock is released when the walk ends, whatever the state
        // of the fade.
        g->event->waitUntil([g, hero, y](double dt) {
            Sprite& s = *hero->sprite;
            if (s.y > y + 1.7) {
                g->scroll->follow = hero;
                if (g->heroApi) g->heroApi->setLock(false);
                return true;
            }
            s.set_y(s.y + 0.03 * dt);
            return false;
        });
    }, 4);
}

// Returns the first match in row order and throws when there is none, so the result is never null.
// A null name finds an anchor without a name.
rt::Ref<Trigger> Level::getAnchor(const rt::String& name) const {
    for (auto& t : triggers) {
        if (!t->is(Action::Anchor)) continue;
        rt::Value n = t->param(0);
        if ((n.isNull() && name.isNull()) || (n.isString() && !name.isNull() && n.asString() == name)) return t;
    }
    rt::throwError(rt::Value(rt::String("Missing anchor ") + name));
}

// ---- paths

std::optional<std::vector<PathPoint>> Level::getQuickPath(int32_t sx, int32_t sy, int32_t tx, int32_t ty,
                                                          ent::Entity* e) {
    auto pf = rt::create<hxd::impl::PathFind>(width, height);
    auto blocked = [&](int32_t cx, int32_t cy) {
        // Two points on the cell's diagonal stand for the whole cell; both must be free.
        return fcollide(cx + 0.25, cy + 0.25, e) || fcollide(cx + 0.75, cy + 0.75, e);
    };
    auto queue = rt::create<hxd::impl::FastIntIO>();
    queue->add(pf->pack(tx, ty));
    for (int32_t d = 0;; d++) {
        // Closes the ring queued by the previous pass, so that d is the number of steps from the
        // target for the cells read next.
        queue->endPass();
        if (!queue->hasNext()) break;
        while (queue->hasNext()) {
            auto [cx, cy] = pf->unpack(queue->next());
            // Neighbours are queued without a range check, so it has to come before the index is
            // formed.
            if (cx < 0 || cy < 0 || cx >= width || cy >= height) continue;
            int32_t& v = pf->t[size_t(cx + cy * width)];
            // Zero means not visited. The first visit has the smallest distance, so later ones are
            // dropped.
            if (v != 0) continue;
            if (blocked(cx, cy)) {
                // Blocked cells get the negated distance, for example -3 at d = 2, which marks
                // them as visited without being walkable.
                v = -(d + 1);
                if (d != 0) continue;  // a blocked target still floods its neighbours
            } else {
                v = d + 1;
            }
            queue->add(pf->pack(cx + 1, cy));
            queue->add(pf->pack(cx - 1, cy));
            queue->add(pf->pack(cx, cy + 1));
            queue->add(pf->pack(cx, cy - 1));
        }
    }
    return pf->getPath(sx, sy);
}

}  // namespace map
