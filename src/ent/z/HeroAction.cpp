// The top-down hero's context action: what the action button would do where the hero stands, in a
// fixed order: interactive entities in front (the nearest), then the level's triggers in front,
// then on the world map the landing or the travel.
#include <cmath>

#include "ent/Actionable.h"
#include "ent/z/Hero.h"
#include "game/Action.h"
#include "game/Game.h"
#include "game/Sfx.h"
#include "game/State.h"
#include "game/Texts.h"
#include "h2d/col/Bounds.h"
#include "hxd/Res.h"
#include "hxd/res/Loader.h"
#include "hxd/res/Sound.h"
#include "cdb/Parser.h"
#include "logic/Logic.h"
#include "logic/Script.h"
#include "map/Level.h"
#include "map/Trigger.h"
#include "rt/ClassCast.h"
#include "rt/Function.h"
#include "rt/Map.h"
#include "rt/Number.h"

namespace ent::z {

namespace hero_action {
namespace {

// Gives an empty string when the text table is not loaded or the entry is not a plain string, so
// callers never have to test for a missing text.
rt::String uiText(const char* key) {
    rt::Value v = Texts::DATA ? Texts::DATA->get(rt::String(key)) : rt::Value();
    return v.isString() ? v.asString() : rt::String();
}

// The interface template "found_gold" applied to {g: amount}.
rt::String goldText(int32_t amount) {
    // The entry may be a function or a plain string. A function gets a record whose field g holds
    // the amount as text; a plain string is returned as it is, without the amount.
    rt::Value v = Texts::DATA ? Texts::DATA->get(rt::String("found_gold")) : rt::Value();
    auto fn = v.as<rt::Function>();
    if (!fn) return v.isString() ? v.asString() : rt::String();
    auto rec = rt::create<rt::Anon>();
    rec->set(rt::String("g"), rt::Value(rt::String(std::to_string(amount))));
    rt::Value arg[1] = {rt::Value(rec)};
    rt::Value out = fn->call(arg);
    return out.isString() ? out.asString() : rt::String();
}

// Compares by constructor index, so the order of Direction must match that of the script enum. A
// value that is no enum matches no direction.
bool isDir(const rt::Value& v, Direction d) {
    auto ev = v.as<rt::EnumValue>();
    return ev && ev->index == int(d);
}

}  // namespace
}  // namespace hero_action

// The 2D facing packs x + 1 in the low two bits and y + 1 above them. With dir 6, (6 & 3) - 1 = 1
// and (6 >> 2) - 1 = 0, so he faces right; a collide box 0.5 wide then puts the point 0.5 from the
// box centre. The 3D hero has a free angle and a fixed reach of 0.75.
Hero::Probe Hero::frontProbe() const {
    auto& b = *collideBounds;
    double fx, fy;
    if (era() == RestrictTime::Futur) {
        fx = 0.75 * std::cos(sprite->rotation);
        fy = 0.75 * std::sin(sprite->rotation);
    } else {
        int d = sprite->dir;
        fx = ((b.xMax - b.xMin) / 2 + 0.25) * ((d & 3) - 1);
        fy = ((b.yMax - b.yMin) / 2 + 0.25) * ((d >> 2) - 1);
    }
    double px = sprite->x + (b.xMin + b.xMax) / 2 + fx, py = sprite->y + (b.yMin + b.yMax) / 2 + fy;
    // The side points lie across the facing, a quarter of the forward step to each side: a step of
    // (0.5, 0) shifts them by 0.125 up and down.
    return {px, py, px - 0.25 * fy, py + 0.25 * fx, px + 0.25 * fy, py - 0.25 * fx};
}

// Only looks up what is on offer; the game changes when the returned callback runs, so this can be
// asked again without effect.
std::optional<HeroAction> Hero::getAction() {
    using hero_action::uiText;
    if (!game || isLocked() || levelId() == rt::String("ZFinalBoss") || state.kind != HeroState::Stand)
        return std::nullopt;
    Probe p = frontProbe();
    double z = sprite->get_z();
    // Facing along an axis (the first two periods), what stands in the tile before the hero: a
    // box reaching a quarter tile past his feet, a tile wide across them. Walking up to a
    // character slides the hero round its corner (the walls' corner sliding), so that he stops
    // beside or half past it: two points straight ahead missed it there.
    bool axial = era() != RestrictTime::Futur;
    double fx0 = 0, fy0 = 0, fx1 = 0, fy1 = 0;
    if (axial) {
        auto& b = *collideBounds;
        int d = sprite->dir, dx = (d & 3) - 1, dy = (d >> 2) - 1;
        double l = sprite->x + b.xMin, r = sprite->x + b.xMax, t = sprite->y + b.yMin, bo = sprite->y + b.yMax;
        double cx = (l + r) / 2, cy = (t + bo) / 2;
        // Facing right with r = 10.3, the box spans x from 10.3 to 10.55 and half a unit either
        // side of the centre in y. An axis he does not face gets the wide span.
        fx0 = dx > 0 ? r : dx < 0 ? l - 0.25 : cx - 0.5;
        fx1 = dx > 0 ? r + 0.25 : dx < 0 ? l : cx + 0.5;
        fy0 = dy > 0 ? bo : dy < 0 ? t - 0.25 : cy - 0.5;
        fy1 = dy > 0 ? bo + 0.25 : dy < 0 ? t : cy + 0.5;
    }
    // Edges that just touch count as meeting. For a 2D entity the height is taken off y, while a
    // 3D one keeps its ground position.
    auto meets = [&](Entity& t, const h2d::col::Bounds& k) {
        double ox = t.sprite->x, oy = t.is3D ? t.sprite->y : t.sprite->y - t.sprite->get_z();
        return ox + k.xMax >= fx0 && ox + k.xMin <= fx1 && oy + k.yMax >= fy0 && oy + k.yMin <= fy1;
    };
    Actionable* best = nullptr;
    double bestDist = 0;
    for (auto& e : game->entities) {
        Entity* t = e.get();
        if (t == this) continue;
        // A cheap cut before the box tests: a target 1 wide is skipped beyond a distance of 4.
        // Wider targets are kept from farther off.
        if (getDistTo(t) > (t->collideBounds->xMax - t->collideBounds->xMin) + 3) continue;
        bool touched = axial ? meets(*t, *t->hitBounds) || (t->isCollide && meets(*t, *t->collideBounds))
                             : t->hit(nullptr, p.x1, p.y1, z) || t->hit(nullptr, p.x2, p.y2, z);
        // A solid entity that collides with the hero counts too, without regard to the front box
        // or the probe points.
        touched = touched || (t->isCollide && t->collide(this));
        if (!touched) continue;
        auto* a = rt::classCast<Actionable>(t);
        // Dropped before the distance is compared, so a script-locked entity cannot hide a usable
        // one farther away.
        if (!a || a->scriptLock) continue;
        // The nearest to the point before the hero, when two stand there.
        double dist = std::hypot(t->sprite->x - p.px, t->sprite->y - p.py);
        // On equal distances the entity earlier in the list stays chosen.
        if (best && dist >= bestDist) continue;
        best = a;
        bestDist = dist;
    }
    if (best) {
        // The callback may run after this call has returned, so it holds its own reference to keep
        // the entity alive.
        rt::Ref<Actionable> keep(best);
        return HeroAction{best->getActionTip(), [keep](rt::Callback<void()> s, rt::Callback<void()> e) {
                              return keep->heroAction(s, e);
                          }};
    }
    Game* g = game;
    Hero* self = this;
    if (game->level) {
        for (auto& tr : game->level->triggers) {
            // Triggers are tested with the middle probe point alone, and the first match in list
            // order wins, not the nearest.
            if (!(tr->is(Action::Gold) || tr->is(Action::Action_)) || !tr->hit(p.px, p.py)) continue;
            rt::Ref<map::Trigger> t = tr;
            if (t->is(Action::Gold))
                return HeroAction{rt::String(), [g, self, t](rt::Callback<void()> onStart, rt::Callback<void()> onEnd) {
                                      if (onStart) onStart();
                                      // One number per tile of the level: in a level 40 wide, x =
                                      // 5 and y = 2 give 85. The same key marks the gold as taken
                                      // below.
                                      int32_t key = t->x + t->y * g->level->width;
                                      auto rec = g->state->getLevel();
                                      if (rec->actives && rec->actives->has(key)) {
                                          g->logic->announce(uiText("empty"), onEnd);
                                          return true;
                                      }
                                      int32_t amount = t->param(0).toInt();
                                      self->sound("sfxBank/pick_gold.wav");
                                      g->state->gold += amount;
                                      // Marked before the announcement, so running the action
                                      // again finds the key and announces the empty text instead
                                      // of paying twice.
                                      if (rec->actives) rec->actives->set(key, rt::Value(true));
                                      g->logic->announce(hero_action::goldText(amount), onEnd);
                                      return true;
                                  }};
            return HeroAction{rt::String(), [g, t](rt::Callback<void()> onStart, rt::Callback<void()> onEnd) {
                                  if (onStart) onStart();
                                  // The first parameter names the script function: "door" calls
                                  // act_door. The end callback is handed to the script call, not
                                  // run here.
                                  g->script->call(rt::String("act_") + t->param(0).asString(), {}, onEnd,
                                                  rt::Value(t));
                                  return true;
                              }};
        }
    }
    if (game->mode != Game::WorldMap || !game->level) return std::nullopt;
    auto& b = *collideBounds;
    double x = sprite->x, y = sprite->y;
    if (onWing) {
        auto flags = game->state ? game->state->heroFlags : std::nullopt;
        bool act3 = flags && (*flags & (1 << int(EntityFlag::FAct3)));
        // All four corners of the collide box must lie over a tile fit for landing. One bad corner
        // ends the search with no action, so a flying hero is never offered travel. Rounding down
        // matters left of or above zero: -0.2 belongs to tile -1, not 0.
        for (auto [cx, cy] : {std::pair{x + b.xMin, y + b.yMin}, std::pair{x + b.xMax, y + b.yMin},
                              std::pair{x + b.xMin, y + b.yMax}, std::pair{x + b.xMax, y + b.yMax}}) {
            rt::String k = game->level->getCollide(rt::clampToInt(std::floor(cx)), rt::clampToInt(std::floor(cy)));
            // "CanDown" tiles accept a landing only once the FAct3 flag is set; without a state or
            // flags it counts as unset.
            bool fit = k == rt::String("MobOnly") || (k == rt::String("CanDown") && act3);
            if (!fit) return std::nullopt;
        }
        return HeroAction{uiText("wing_landing"), [self](rt::Callback<void()> onStart, rt::Callback<void()> onEnd) {
                              if (onStart) onStart();
                              self->wingLand(onEnd);
                              return true;
                          }};
    }
    // Travel is tested at the hero's own position, a quarter unit up, not at the point in front of
    // him.
    double hy = y - 0.25;
    for (auto& t : game->level->triggers) {
        if (!(t->is(Action::Goto) || t->is(Action::Goto2)) || !t->hit(x, hy)) continue;
        rt::Value level = t->param(0);
        rt::String anchor;
        if (t->is(Action::Goto)) {
            rt::Value a = t->param(1);
            anchor = a.isString() ? a.asString() : rt::String();
        } else {
            rt::Value d = t->param(1);
            // A two-way trigger picks its anchor by the half the hero stands in. For Up or Down
            // the halves are split by y: with y = 10 and height 4, hy = 11 takes parameter 2 and
            // hy = 12 takes parameter 3. Any other value splits by x.
            bool first = hero_action::isDir(d, Direction::Up) || hero_action::isDir(d, Direction::Down)
                             ? hy < t->y + t->height / 2.0
                             : x < t->x + t->width / 2.0;
            rt::Value a = t->param(first ? 2 : 3);
            anchor = a.isString() ? a.asString() : rt::String();
        }
        // Destination and anchor are fixed now and copied into the callback, so they match the
        // name shown even if the hero moves before it runs.
        rt::String id = cdb::member(level, "id").asString();
        return HeroAction{game->logic->getName(level), [g, id, anchor](rt::Callback<void()> onStart, rt::Callback<void()>) {
                              if (onStart) onStart();
                              g->logic->goto_(id, anchor);
                              return true;
                          }};
    }
    return std::nullopt;
}

}  // namespace ent::z
