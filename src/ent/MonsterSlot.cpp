/*
 * Stands in for a monster until the centre of the view comes near, then builds it. `update`
 * measures the distance, calls `wakeup` when close, and discards the monster once it is far away
 * and off screen. `monster` is null while the slot sleeps, and `oldExtra` holds the tile's earlier
 * collision value while the slot reserves it. When the monster dies or is removed, the slot goes
 * too.
 */
#include "ent/MonsterSlot.h"

#include <cmath>

#include "cdb/Parser.h"
#include "ent/dd/Mob.h"
#include "ent/p/Mob.h"
#include "ent/z/Mob.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/Scroll.h"
#include "h3d/Vector.h"
#include "logic/Script.h"
#include "map/Level.h"
#include "map/fx/Scene.h"
#include "rt/Error.h"
#include "rt/Number.h"
#include "rt/Reflect.h"
#include "rt/Trace.h"

namespace ent {

QV_REFLECT(ent::MonsterSlot, "ent.MonsterSlot") {
    b.field("mkind", &MonsterSlot::mkind);
    b.field("monster", &MonsterSlot::monster);
    b.field("value", &MonsterSlot::value);
    b.field("allowSleep", &MonsterSlot::allowSleep);
    b.field("id", &MonsterSlot::id);
    b.field("onDieEvent", &MonsterSlot::onDieEvent);
    b.method("wakeup", &MonsterSlot::wakeup);
}

void MonsterSlot::construct(const rt::String& k, const rt::String& i, const rt::Value& v, double x, double y) {
    allowSleep = true;
    Entity::construct(EntityKind::plain(EntityKind::ESlot), x, y);
    mkind = k;
    id = i;
    value = v;
    // `blocksTile` looks the kind up, so `mkind` must be set by now. The tile is marked while the
    // monster is absent, and `wakeup` puts the saved value back.
    if (blocksTile() && game && game->level) {
        int32_t cx = rt::clampToInt(std::trunc(x)), cy = rt::clampToInt(std::trunc(y));
        oldExtra = game->level->getCollide(cx, cy, true);
        game->level->setExtraCollide(cx, cy, rt::String("MobOnly"));
    }
}

bool MonsterSlot::blocksTile() const {
    rt::Value row = Data::monster ? Data::monster->resolve(rt::Value(mkind), true) : rt::Value();
    return (cdb::member(row, "flags").toInt() & 16) != 0;
}

void MonsterSlot::init() {
    Entity::init();
    sprite->remove();
}

void MonsterSlot::add() {
    Entity::add();
    // The base `add` shows the sprite again, so it is taken off once more; it still holds the
    // slot's position. Updating at once lets a nearby monster appear without waiting a frame.
    sprite->remove();
    update(0);
}

// The script name follows whoever is present: the monster while awake, the slot while asleep.
void MonsterSlot::bindName(const rt::Value& who) {
    if (id.isNull() || !game || !game->script) return;
    if (auto e = who.as<Entity>()) game->script->setEnt(id, e);
    else game->script->setVar(id, who);
}

MonsterSlot::Distances MonsterSlot::distances(double cx, double cy) {
    double x = sprite->x, y = sprite->y;
    if (era() == RestrictTime::Futur) {
        // Depth counts a quarter, measured from 10 above the centre: an offset of 40 there counts
        // as 10 and still wakes the slot.
        double d = std::hypot(cx - x, (cy - 10 - y) * 0.25);
        return {d < 16, d > 30};
    }
    double d = std::hypot(cx - x, cy - y);
    double r = era() == RestrictTime::Past ? 13 : 15;
    // 13 becomes 32 and 15 becomes 37.
    if (game->mode == Game::Platform) r = std::floor(r * 2.5);
    if (game->mode == Game::TopDown && game->level) {
        rt::String lid = game->level->id();
        if (lid == rt::String("Jail") || lid == rt::String("Sewers") || game->get_inTactics()) r = 10000;
    }
    // The gap between the limits stops a monster from being built and dropped in turn at the edge:
    // with r = 13 it wakes under 13 and may sleep only beyond 26.
    return {d < r, d > 2 * r};
}

void MonsterSlot::update(double) {
    if (!game || !game->scroll) return;
    // Covers a monster taken away without its death handler having run.
    if (monster && monster->isRemoved()) {
        remove();
        monster = nullptr;
        return;
    }
    Distances d = distances(game->scroll->x, game->scroll->y);
    if (d.wake) {
        wakeup(true);
        return;
    }
    if (!d.sleep || !monster || !allowSleep) return;
    auto p = monster->sprite->getScreenPos();
    double w = game->sfx ? game->sfx->width : 0, h = game->sfx ? game->sfx->height : 0;
    // Far is not enough: the monster must also be over 50 outside the screen. At a width of 400, x
    // = 440 keeps it and 460 lets it go.
    if (!(p->x < -50 || p->y < -50 || p->x > w + 50 || p->y > h + 50)) return;
    // The monster is discarded, not stored, so the next `wakeup` builds a new one at the slot's
    // own position.
    rt::Ref<FighterBase> m = monster;
    monster = nullptr;
    m->remove();
    bindName(rt::Value(rt::Ref<Entity>(this)));
    if (blocksTile() && game->level) {
        int32_t cx = rt::clampToInt(std::trunc(sprite->x)), cy = rt::clampToInt(std::trunc(sprite->y));
        // Read again because the tile may have changed while the monster was awake.
        oldExtra = game->level->getCollide(cx, cy, true);
        game->level->setExtraCollide(cx, cy, rt::String("MobOnly"));
    }
}

void MonsterSlot::wakeup(bool allow) {
    // Comes before the early return, so a call with false also pins a monster that already exists.
    if (!allow) allowSleep = false;
    if (monster || buildFailed_) return;
    double x = sprite->x, y = sprite->y;
    int32_t mode = game ? game->mode : -1;
    if (mode != Game::TopDown && mode != Game::WorldMap && mode != Game::Platform && mode != Game::Brawler)
        rt::throwError(rt::Value(rt::String("TODO")));
    try {
        if (mode == Game::Platform)
            monster = p::Mob::create(mkind, value, x, y);
        else if (mode == Game::Brawler)
            monster = dd::Mob::create(mkind, x, y, value);
        else
            monster = z::Mob::create(mkind, x, y, value);
    } catch (const rt::Error& e) {
        // A row that fails to build fails again on every later try: the spawn point stays empty,
        // and the failure is reported once per kind and level, not every frame.
        buildFailed_ = true;
        // `game` cannot be null here: without it the mode is -1 and the check above has already
        // thrown.
        if (!game->level || game->level->firstReport("monster " + mkind.utf8()))
            rt::trace(rt::Value(mkind + rt::String(": ") + e.message()));
        return;
    }
    if (!id.isNull()) bindName(rt::Value(monster));
    if (!monster) return;
    monster->scriptLock = scriptLock;
    // Replaces the monster's own handler so that its death reaches the slot first.
    monster->onDieEvent = FighterBase::DieHandler(rt::bind(this, &MonsterSlot::onMonsterDie));
    if (!oldExtra.isNull() && game->level) {
        game->level->setExtraCollide(rt::clampToInt(std::trunc(x)), rt::clampToInt(std::trunc(y)), oldExtra);
        oldExtra = rt::String();
    }
}

void MonsterSlot::onMonsterDie(rt::Callback<void()> next) {
    // Keeps the slot alive through `remove`. `monster` is cleared before that call so that the
    // dying monster is not removed with the slot, and the handler is taken out first so it runs
    // once.
    rt::Ref<MonsterSlot> keep(this);
    DieHandler h = onDieEvent;
    onDieEvent = nullptr;
    monster = nullptr;
    remove();
    if (h) h(next);
}

void MonsterSlot::remove() {
    Entity::remove();
    if (monster) {
        rt::Ref<FighterBase> m = monster;
        monster = nullptr;
        m->remove();
    }
}

void MonsterSlot::scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) {
    if (name != rt::String("spawn")) return Entity::scriptSpecial(name, args, std::move(onEnd));
    // Also takes away a monster already built, so the spawn does not leave two.
    remove();
    // A free monster: the top-down factory whatever the mode, and no spawn point to manage it.
    auto m = z::Mob::create(mkind, sprite->x, sprite->y, value);
    if (!id.isNull()) bindName(rt::Value(m));
    if (onEnd) onEnd();
}

void MonsterSlot::releaseCallbacks() {
    Entity::releaseCallbacks();
    onDieEvent = nullptr;
    // The monster's death handler is bound to this slot, so the link back is dropped as well.
    monster = nullptr;
}

}  // namespace ent
