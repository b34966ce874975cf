/*
 * Drives a flying boss in two phases, first behind four armour parts and then exposed. update()
 * moves the body, places the parts on it and passes protection down a chain: head and mouth shield
 * the chest, the chest shields the corpse, and the corpse shields the boss. updateState() runs the
 * timers that launch the attacks of the armoured phase, and which attack comes depends on the
 * parts still alive. Once the corpse is dead, isArmored turns false for good and set_state() draws
 * attacks from the bag S instead. A star field runs beside all this on the game's own event queue.
 */
#include "ent/p/monsters/HybridShoot.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "cdb/Index.h"
#include "cdb/Parser.h"
#include "ent/p/monsters/Armor.h"
#include "ent/p/monsters/BossRobots.h"
#include "ent/p/monsters/BossKit.h"
#include "ent/p/monsters/MonsterKit.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/WaitEvent.h"
#include "h2d/Layers.h"
#include "h2d/SpriteBatch.h"
#include "h2d/Tile.h"
#include "h2d/col/Bounds.h"
#include "hxd/snd/Channel.h"
#include "map/Level.h"
#include "map/fx/Scene.h"
#include "rt/Reflect.h"
#include "ui/UI.h"

namespace ent::p::monsters {

QV_REFLECT(ent::p::monsters::HybridShoot, "ent.p.monsters.HybridShoot") {
    b.field("isArmored", &HybridShoot::isArmored);
    b.field("botsWait", &HybridShoot::botsWait);
    b.field("lasersWait", &HybridShoot::lasersWait);
    b.field("beamTime", &HybridShoot::beamTime);
    b.method("getArmorValue", &HybridShoot::getArmorValue);
}

void HybridShoot::construct(const rt::String& k, double x, double y) {
    headDead = mouthDead = false;
    dy = 0;
    dx = srnd(M_PI);
    S.clear();
    lasersWait = 300;
    lasers.clear(), amibes.clear(), bots.clear(), parts.clear();
    botsWait = 150;
    star = h2d::Tile::fromColor(0xFFFFFF);
    ox = oy = beamTime = 0;
    diePlayed = false;
    isArmored = true;
    chestArmored = true;
    botsY.reset();
    Mob::construct(k, x, y);
    collideBounds->set(-0.5, -2.2, 0.5, 0);
    hitBounds->set(-0.5, -2.2, 0.5, 0);
    targetRotation = M_PI;
    set_rotation(M_PI);
    set_wkind(WeaponKind::WDefault);
    hasGravity = false;
    set_state(MobState::Stand);
    sprite->set_y(sprite->y - 0.5);
    // The home position is taken after the half-cell lift, because update() sways the boss around
    // ox and oy.
    ox = sprite->x, oy = sprite->y;
    struct Def {
        rt::Ref<Armor>* field;
        const char* key;
        double c[4], h[4];
        bool armored;
    };
    const Def defs[] = {
        {&corpse, "SArmorCorpse", {-2, -6, 4, 6}, {-2, -2, 0, 1}, true},
        {&head, "SArmorHead", {-3, -2, 3, 0}, {-2, -2, 3, 0}, false},
        {&chest, "SArmorChest", {-3, -5, 3, -1}, {-2, -4, 0, -2}, true},
        {&mouth, "SArmorMouth", {-3.5, 0, 0.5, 3}, {-2.5, 0, 0.5, 3}, false},
    };
    for (auto& d : defs) {
        auto p = rt::create<Armor>(rt::String(d.key), sprite->x, sprite->y);
        // The bounds are set after creation so that they replace whatever the part set up for
        // itself.
        p->collideBounds->set(d.c[0], d.c[1], d.c[2], d.c[3]);
        p->hitBounds->set(d.h[0], d.h[1], d.h[2], d.h[3]);
        p->armored = d.armored;
        *d.field = p;
    }
    chest->play(rt::String("closed"));
    updateElements();
    // Runs the field 200 steps ahead so the sky already holds stars on the first frame. The first
    // call also creates the batch, which the loop below needs or it would stop at once.
    for (int i = 0; i < 200; i++) updateStarField(1);
    if (game && game->event) {
        rt::Ref<HybridShoot> self(this);
        // The star field runs for the rest of the fight; it stops with the boss's removal.
        game->event->waitUntil([self](double dt) {
            if (self->isRemoved() || !self->field) return true;
            self->updateStarField(dt);
            return false;
        });
    }
}

void HybridShoot::initC() {
    Mob::initC();
    C.speed = speed = 0.12;
}

void HybridShoot::set_wkind(WeaponKind k) {
    W = weaponRecord(0, 0, 30, 0, 0, 0.1);
    wkind = k;
}

// One round of seven draws holds the rear attack once, the burst once and the plain bolt five
// times.
void HybridShoot::setS() { S = {1, 2, 0, 0, 0, 0, 0}; }

double HybridShoot::viewW() const {
    double w = game && game->sfx ? game->sfx->width : 0;
    return w / cellOf(*this);
}

double HybridShoot::levelH() const { return game && game->level ? game->level->height : 0; }

bool HybridShoot::low() const {
    auto mode = game && game->state ? game->state->gameMode : std::nullopt;
    return mode && *mode == 0;
}

void HybridShoot::updateElements() {
    if (!corpse) return;
    auto& c = *corpse->sprite;
    c.set_x(sprite->x), c.set_y(sprite->y);
    double cs = cellOf(*this);
    if (head) head->sprite->set_x(c.x), head->sprite->set_y(c.y - 4);
    if (chest) chest->sprite->set_x(c.x - 2), chest->sprite->set_y(c.y + 3);
    if (mouth) mouth->sprite->set_x(c.x + 16 / cs), mouth->sprite->set_y(c.y + 46 / cs);
}

void HybridShoot::updateStarField(double dt) {
    double cs = cellOf(*this);
    if (!field) {
        field = rt::create<h2d::SpriteBatch>(star);
        if (game && game->level && game->level->root2d) game->level->root2d->addChildAt(field, Const::LAYER_HERO - 1);
    }
    double r = rnd(), gdt = game && game->dt > 0 ? game->dt : 1;
    // Equals r < 0.5 * gdt, so the number of new stars per unit of time does not depend on the
    // frame rate: a step of 1 has a chance of one half, a step of 0.5 one quarter.
    if (r / gdt < 0.5) {
        auto e = field->alloc(star);
        e->x = (levelW() + 1) * cs;
        e->y = rnd() * levelH() * cs;
        e->b = std::min(e->b + rnd(), 1.0);
        // Speeds run from 0.5 to 4.5 pixels per step and set the opacity too, from 0.1 to 0.9, so
        // slow stars look faint and far away.
        double sp = 4 * rnd() + 0.5;
        e->a = sp / 5;
        parts.push_back({e, sp});
    }
    for (size_t i = 0; i < parts.size();) {
        auto& p = parts[i];
        p.s->x -= p.sp * dt;
        if (p.s->x < 0) {
            p.s->remove();
            parts.erase(parts.begin() + std::ptrdiff_t(i));
        } else {
            i++;
        }
    }
}

double HybridShoot::levelW() const { return game && game->level ? game->level->width : 0; }

// Gives the armour left as a share from 0 to 1. Negative life counts as zero and a missing part is
// left out of both sums. Four parts of 100 with 50, -10, 100 and 100 left give 250 / 400 = 0.625,
// and no parts at all give 1.
double HybridShoot::getArmorValue() {
    double cur = 0, max = 0;
    for (auto* p : {&head, &mouth, &chest, &corpse})
        if (*p) {
            cur += std::max((*p)->life, 0);
            max += cdb::member((*p)->data, "life").toInt();
        }
    return max == 0 ? 1 : cur / max;
}

// The boss itself takes hits only once the corpse part is dead. After releaseCallbacks() there is
// no corpse and the answer is false.
bool HybridShoot::canBeHit() {
    if (!isArmored && !sprite->get_visible()) return false;
    return corpse && corpse->dead && Mob::canBeHit();
}

void HybridShoot::update(double dt) {
    rt::Ref<Mob> keep(this);
    Mob::update(dt);
    if (isRemoved() || scriptLock) return;
    heroCollide();
    auto& s = *sprite;
    // The exposed boss sways wider and faster around its last home position, and the return keeps
    // it away from the armour logic below.
    if (!isArmored) {
        s.set_x(ox + 0.7 * std::sin(dx));
        dx += 0.05 * dt;
        s.set_y(oy + 0.9 * std::sin(dy));
        dy += 0.08 * dt;
        return;
    }
    // Keeps the boss 3.5 cells from the right edge of the view, but never left of column 21: a
    // view of 40 cells gives 36.5, one of 20 gives 21.
    ox = std::max(viewW() - 3.5, 21.0);
    s.set_x(ox + 0.2 * std::sin(dx));
    dx += 0.02 * dt;
    s.set_y(oy + 0.3 * std::sin(dy));
    dy += 0.025 * dt;
    updateElements();
    bool chestArmour = head->life > 0 || mouth->life > 0;
    // True only on the step when the last of head and mouth falls. It starts the beam's first
    // countdown of 240 and opens the chest one second later.
    if (chestArmour != chestArmored) {
        chestArmored = chestArmour;
        beamTime = 240;
        rt::Ref<Armor> c = chest;
        event->wait(1, [c] {
            if (c->dead) return;
            Armor* raw = c.get();
            playOnce(*c, rt::String("open"), once(1, [raw] {
                if (!raw->dead) playOnce(*raw, rt::String("opened"), once(1));
            }));
        });
    }
    chest->armored = chestArmour;
    corpse->armored = chest->life > 0;
    if (corpse->dead) {
        while (!amibes.empty()) {
            auto a = amibes.front();
            // Each entry leaves the list before it is killed, so a kill that changes the same
            // list, as forgetLaser() does, cannot upset the loop.
            amibes.erase(amibes.begin());
            a->kill();
        }
        while (!lasers.empty()) {
            auto l = lasers.front();
            lasers.erase(lasers.begin());
            l->kill();
        }
    }
    // The loss of a part swaps one attack for another, and the timer restarts at 300 so that the
    // new one does not come at once.
    if (mouth->dead != mouthDead) lasersWait = 300, mouthDead = mouth->dead;
    if (head->dead != headDead) botsWait = 300, headDead = head->dead;
    if (corpse->dead) {
        // Ends the armoured phase. The next update() returns before this point, so the life bar is
        // set up only once.
        isArmored = false;
        attackDelay = 140;
        set_state(MobState::Stand);
        if (game && game->ui) game->ui->initBossLife(rt::Ref<Entity>(this), false);
    }
}

void HybridShoot::sortByRow(std::vector<rt::Ref<HybridBot>>& list) {
    // An insertion sort: the comparison by the whole part of the difference is no strict order, so
    // robots less than a tile apart keep their places.
    for (size_t i = 1; i < list.size(); i++)
        for (size_t j = i; j > 0 && std::trunc(list[j]->sprite->y - list[j - 1]->sprite->y) < 0; j--)
            std::swap(list[j], list[j - 1]);
}

void HybridShoot::sortOffsets(std::vector<double>& v) {
    for (size_t i = 1; i < v.size(); i++)
        for (size_t j = i; j > 0 && std::trunc(v[j] - v[j - 1]) < 0; j--) std::swap(v[j], v[j - 1]);
}

// Eases the robots into a column that follows the hero's row. The list must not be empty, since
// both its ends are read.
void HybridShoot::formation(double dt) {
    double H = levelH();
    double half = (bots.back()->oy - bots.front()->oy) * 0.5;
    Entity* h = heroEntity(*this);
    double hy = h ? h->sprite->y : H / 2;
    // Keeps the whole column inside the level. With 40 rows and a half height of 4, a hero at row
    // 38 gives 35.5 and one at row 2 gives 4.5.
    double target = std::min(H - half, std::max(hy, half + 1)) - 0.5;
    botsY = botsY ? *botsY + (target - *botsY) * 0.04 * dt : target;
    sortByRow(bots);
    double n = double(bots.size());
    for (size_t i = 0; i < bots.size(); i++) {
        auto& b = *bots[i];
        // A robot still in Start is not moved, but it keeps its slot, so the others leave room for
        // it.
        if (b.state == MobState::Start) continue;
        // Slots lie two rows apart around the centre: five robots stand at -4, -2, 0, 2 and 4.
        b.oy += ((double(i) - (n - 1) / 2) * 2 + *botsY - b.oy) * 0.025 * dt;
        b.ox += (sprite->x - 8 + std::abs(b.oy - H / 2) * 0.5 - b.ox) * 0.04 * dt;
    }
}

void HybridShoot::updateState(double dt) {
    lasersWait -= dt;
    beamTime -= dt;
    // botsWait stands still while robots are left, so the pause before the next wave begins when
    // the last one is gone.
    if (!bots.empty())
        formation(dt);
    else
        botsWait -= dt;
    if (state != MobState::Stand) return;
    if (!isArmored) {
        if (attackDelay < 0) set_state(MobState::Attack);
        return;
    }
    if (!corpse->dead && botsWait < 0) {
        if (head->dead) {
            launchAmibe();
            botsWait = 400;
        } else {
            launchBots();
            botsWait = 200;
        }
    }
    if (!corpse->dead && lasersWait < 0) {
        if (mouth->dead) {
            launchLasers();
            lasersWait = 500;
        } else {
            launchMissiles();
            lasersWait = 300;
        }
    }
    if (!chest->armored && !chest->dead && beamTime < 0) {
        sfx(this, "sfxBank/mobs/finalBoss/beam_start.wav");
        HybridShoot* self = this;
        playOnce(*chest, rt::String("beam"), once(1.5, [self] { self->event->wait(0.2, [self] { self->beamStart(); }); }));
        beamTime = 600;
    }
}

MobState HybridShoot::set_state(MobState s) {
    if (s == state) return s;
    switch (s) {
        case MobState::Stand: play(rt::String("stand")); break;
        case MobState::Attack: {
            // The state is stored before the attack begins. The boss must return to Stand before
            // it can attack again, since asking for the current state does nothing.
            state = s;
            attackDelay = W ? W->get(rt::String("reload")).toFloat() : 30;
            if (S.empty()) setS();
            size_t d = std::min(size_t(rnd() * double(S.size())), S.size() - 1);
            int32_t a = S[d];
            S.erase(S.begin() + std::ptrdiff_t(d));
            lastAttack = a;
            if (a == 0)
                defaultBolt();
            else if (a == 1)
                rearAttack();
            else
                rafaleAttack();
            return state;
        }
        default: return Mob::set_state(s);
    }
    state = s;
    return s;
}

// Matches by pointer and does nothing if the laser is not listed. The list's reference goes with
// the entry, so a caller that still uses the laser needs its own.
void HybridShoot::forgetLaser(LaserBot* l) {
    for (size_t i = 0; i < lasers.size(); i++)
        if (lasers[i].get() == l) {
            lasers.erase(lasers.begin() + std::ptrdiff_t(i));
            return;
        }
}

// Runs once, and not at all while the hero is dead. The boss is not removed here: scriptLock stops
// its movement and onDieEvent takes over.
void HybridShoot::die() {
    if (diePlayed || heroDead(*this)) return;
    for (auto* p : {&corpse, &head, &chest, &mouth})
        if (*p) (*p)->remove();
    diePlayed = true;
    scriptLock = true;
    event->clear(false);
    if (onDieEvent) onDieEvent([] {});
}

void HybridShoot::remove() {
    rt::Ref<Mob> keep(this);
    for (auto* p : {&corpse, &head, &chest, &mouth})
        if (*p) (*p)->remove();
    if (chanBeam) chanBeam->stop();
    chanBeam = nullptr;
    Mob::remove();
}

// Clearing field also tells the star loop on the game's queue to stop, so it must not be skipped.
// The stars are removed before the batch that holds them.
void HybridShoot::releaseCallbacks() {
    bots.clear(), amibes.clear(), lasers.clear();
    corpse = head = chest = mouth = nullptr;
    for (auto& p : parts) p.s->remove();
    parts.clear();
    if (field) field->h2d::Sprite::remove();
    field = nullptr;
    Mob::releaseCallbacks();
}

}  // namespace ent::p::monsters
