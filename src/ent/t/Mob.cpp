// The tactics troop: side and figures by kind name, and the great priest's charged fireball.
#include "ent/t/Mob.h"

#include <algorithm>
#include <cmath>

#include "cdb/Index.h"
#include "cdb/Parser.h"
#include "ent/t/Ally.h"
#include "ent/t/Hero.h"
#include "ent/t/Projectile.h"
#include "game/Data.h"
#include "game/MonsterRowCheck.h"
#include "game/Game.h"
#include "h2d/Anim.h"
#include "h2d/Layers.h"
#include "h2d/Tile.h"
#include "hxd/Math.h"
#include "hxd/Res.h"
#include "hxd/res/Image.h"
#include "hxd/res/Loader.h"
#include "logic/Script.h"
#include "logic/TacticsIA.h"
#include "map/Level.h"
#include "rt/Number.h"
#include "rt/Reflect.h"

QV_REFLECT(ent::t::Mob, "ent.t.Mob") {
    b.constructor<rt::Ref<ent::t::Mob>, rt::String, double, double>();
    b.field("noAggro", &ent::t::Mob::noAggro);
    b.field("compteurCharge", &ent::t::Mob::compteurCharge);
    b.method("reinitFireball", &ent::t::Mob::reinitFireball);
}

namespace ent::t {

// The match is on the exact name, so a kind that is not in this list, such as "TGreatPriest",
// fights on the enemy side.
bool Mob::playerSide(const rt::String& name) {
    for (const char* n : {"TRecruit", "TSoldier", "TArcher", "TCatapult", "TPaladin", "TKnight", "TDalkin", "TDemonFriend"})
        if (name == rt::String(n)) return true;
    return false;
}

void Mob::construct(const rt::String& name, double x, double y) {
    compteurCharge = 0;
    noAggro = false;
    // A damaged row fails before anything joins the game's lists.
    if (Data::monster) monster_row::check(Data::monster->resolve(rt::Value(name), true));
    Super::construct(EntityKind::mob(name), x, y);
    pSide = playerSide(name);
    // The side picks the list, so `pSide` has to be set first. The controller's lists hold counted
    // references, which is why `remove` has to take the troop out again.
    if (auto* ia = game ? game->tacticsIA.get() : nullptr) (pSide ? ia->allies : ia->monsters).push_back(rt::Ref<Fighter>(this));
    play(rt::String("stand"));
    rt::Value row = Data::monster ? Data::monster->resolve(rt::Value(name), true) : rt::Value();
    // Without a row the unit keeps the statistics it had. With one, the current life starts at the
    // row's full life, so later damage changes `life` and leaves `ownStats.life` as the reference
    // value.
    if (!row.isNull()) {
        ownStats.attack = cdb::member(row, "attack").toInt();
        ownStats.defense = cdb::member(row, "defense").toInt();
        ownStats.level = 0;
        ownStats.life = cdb::member(row, "life").toInt();
        ownStats.xp = cdb::member(row, "xp").toInt();
        life = ownStats.life;
    }
    rt::Value st = Ally::statsRow("monster", name);
    if (!st.isNull()) {
        moveDist = cdb::member(st, "moveDist").toInt();
        defenseType = cdb::member(st, "defenseType").toInt();
        // The first entry of the weapon list is the one used. With no row, no list or an empty
        // list, `weapon` is left as it was.
        if (auto list = cdb::member(st, "weapons").as<rt::Array>(); list && !list->items.empty()) {
            auto& w = list->items[0];
            Weapon wp;
            wp.attackType = cdb::member(w, "attackType").toInt();
            wp.criticsChance = cdb::member(w, "criticsChance").toFloat();
            wp.impactRay = cdb::member(w, "impactRay").toFloat();
            wp.rangeMax = cdb::member(w, "rangeMax").toInt();
            wp.rangeMin = cdb::member(w, "rangeMin").toInt();
            weapon = wp;
        }
    }
}

// `self` holds a reference while the lists drop theirs, so the object can't be destroyed in the
// middle of the erase. Both lists are searched, whichever side the troop was on. The fireball
// marker is a separate scene object and has to be taken away here too.
void Mob::remove() {
    Super::remove();
    reinitFireball();
    auto* ia = game ? game->tacticsIA.get() : nullptr;
    if (!ia) return;
    rt::Ref<Fighter> self(this);
    for (auto* l : {&ia->allies, &ia->monsters}) l->erase(std::remove(l->begin(), l->end(), self), l->end());
}

// Back to the uncharged phase: the next `updateMagus` starts a new charge, and the marker on the
// ground leaves the scene.
void Mob::reinitFireball() {
    compteurCharge = 0;
    if (spawnFireball) spawnFireball->remove();
}

// Works over two calls, told apart by `compteurCharge`. At 0 it charges and places a marker near
// the hero; at 1 it throws at that marker and goes back to 0. In both, `onDone` runs at the end of
// an asynchronous chain, and it is dropped if the battle stops running in between.
void Mob::updateMagus(rt::Callback<void()> onDone) {
    rt::Ref<Mob> self(this);
    rt::Ref<logic::TacticsIA> ia(game->tacticsIA.get());
    if (!ia) return;
    if (compteurCharge == 0) {
        // Set before the animation starts, so the phase has already moved on when the callbacks
        // run.
        compteurCharge = 1;
        sfx("sfxBank/mobs/magus_concentrateTactics.wav", this);
        Sprite::PlayOptions o;
        o.loop = false;
        o.onEnd = [self, ia, onDone] {
            if (!logic::TacticsIA::running(ia.get())) return;
            self->play(rt::String("concentrate"));
            auto hero = ia->getHero();
            // Each draw is scaled by 5 and truncated, so a draw of 0.73 gives 3 and the results
            // run from 0 to 4 for draws below 1. Without a hero the marker is placed around the
            // priest himself.
            int32_t r1 = int32_t(hxd::Math::random() * 5), r2 = int32_t(hxd::Math::random() * 5);
            auto& lv = *self->game->level;
            auto m = logic::tactics::magusMarker(hero ? hero->sprite->x : self->sprite->x,
                                                 hero ? hero->sprite->y : self->sprite->y, r1, r2, lv.width, lv.height);
            auto loader = hxd::Res::get_loader();
            rt::String path("past/tactics/crossBomb.png");
            std::vector<rt::Ref<h2d::Tile>> frames;
            if (loader && loader->exists(path)) frames = loader->loadCache<hxd::res::Image>(path)->toTile()->split(4);
            // The marker is made even when the image is missing and `frames` is empty, because the
            // throw reads its target from the marker's position.
            self->spawnFireball = rt::create<h2d::Anim>(frames, 15);
            self->spawnFireball->loop = true;
            self->spawnFireball->setPos(m.x, m.y);
            if (lv.root2d) lv.root2d->addChildAt(self->spawnFireball, Const::LAYER_HERO + 1);
            // Stays set until `end` runs, which may be well after this callback if the script
            // takes its time.
            ia->isTalking = true;
            auto end = [self, ia, onDone] {
                if (!logic::TacticsIA::running(ia.get())) return;
                ia->isTalking = false;
                ia->reinitScroll();
                Sprite::PlayOptions s;
                s.loop = false;
                self->play(rt::String("stand"), s);
                if (onDone) onDone();
            };
            // The marker is placed in pixels and the script wants cells of 16 pixels: x = 168
            // gives floor(10.5) = 10.
            int32_t fx = rt::clampToInt(std::floor(m.x / 16.0)), fy = rt::clampToInt(std::floor(m.y / 16.0));
            if (self->game->script)
                self->game->script->call(rt::String("magusPrepareFireBall"), {rt::Value(fx), rt::Value(fy)}, end);
            else
                end();
        };
        play(rt::String("concentrate"), o);
        return;
    }
    if (compteurCharge != 1) return;
    // Reset before the throw plays, so the call after this one charges again.
    compteurCharge = 0;
    Sprite::PlayOptions o;
    o.loop = false;
    play(rt::String("fireball"), o);
    // The elapsed time sits in a shared cell because the waiting step is called again every frame
    // and has to find its running total.
    auto steps = makeCell(0.0);
    game->event->waitUntil([self, ia, onDone, steps](double dt) {
        if (!logic::TacticsIA::running(ia.get())) return true;
        steps->value += dt;
        // The throw leaves at the fourth frame (or after two seconds, for a shorter sheet).
        if (self->sprite->get_currentFrame() < 4 && steps->value < 120) return false;
        // Both branches give pixels: the marker already stands in them, while the priest's own
        // position is in cells and is multiplied by 16.
        double mx = self->spawnFireball ? self->spawnFireball->x : self->sprite->x * 16;
        double my = self->spawnFireball ? self->spawnFireball->y : self->sprite->y * 16;
        // The target is the middle of the cell's bottom edge, where units stand: a marker at pixel
        // (160, 96) gives (10.5, 7). Its `ENull` kind tells the projectile that it flies at a
        // point and not at a unit.
        auto spot = rt::create<Entity>(EntityKind::plain(EntityKind::ENull), std::floor(mx / 16) + 0.5,
                                       std::floor(my / 16) + 1);
        if (self->spawnFireball) self->spawnFireball->remove();
        // The spot leaves the game at once, but the projectile keeps a reference to it and reads
        // its sprite's position during the flight.
        spot->remove();
        sfx("sfxBank/tactics/fire.ogg", self.get());
        rt::create<Projectile>(spot, rt::Ref<Fighter>(self), [self, ia, onDone] {
            // A hit may have started deaths. The turn goes on once `tabDeathEnCours` is empty, so
            // the next action does not start over a dying unit.
            self->game->event->waitUntil([ia, onDone](double) {
                if (!logic::TacticsIA::running(ia.get())) return true;
                if (!ia->tabDeathEnCours.empty()) return false;
                ia->reinitScroll();
                if (onDone) onDone();
                return true;
            });
        }, self->sprite->x, self->sprite->y, 0.0);
        return true;
    });
}

}  // namespace ent::t
