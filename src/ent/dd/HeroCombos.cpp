// The brawler hero's learned combos (the spinning air kick, the rising punch), the scripts'
// wait for a move, and the summoned ally Vadid: carried, thrown, and rolling along the floor.
#include <cmath>

#include "ent/dd/Hero.h"
#include "ent/z/fx/DezaPower.h"
#include "ent/z/fx/RarizaPower.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/Keys.h"
#include "game/Sfx.h"
#include "h2d/Layers.h"
#include "h2d/Tile.h"
#include "h2d/col/Bounds.h"
#include "h3d/Vector.h"
#include "hxd/Res.h"
#include "hxd/res/Image.h"
#include "hxd/res/Loader.h"
#include "hxd/snd/Channel.h"
#include "logic/Logic.h"
#include "map/Level.h"
#include "rt/ClassCast.h"

namespace ent::dd {

namespace dd_combos {
namespace {

bool hasFlag(Game* g, const char* name) { return g && g->logic && g->logic->hasFlag(rt::String(name)); }

Sprite::PlayOptions once(double speed, rt::Callback<void()> onEnd = nullptr) {
    Sprite::PlayOptions o;
    o.loop = false;
    o.speed = speed;
    o.onEnd = std::move(onEnd);
    return o;
}

// The rolling ally: kept by its callbacks on the game's queue alone.
struct Roll : rt::Object {
    rt::Ref<AnimZ> anim;
    double startX = 0;
    int dir = 1;
    // Pixels per unit of dt. A positive vz goes up, so the ally hops before it drops.
    double vz = 2, vx = 1.5;
    std::vector<rt::Ref<Entity>> struck;
    rt::Ref<Hero> hero;
    rt::Ref<hxd::snd::Channel> channel;
    map::Level* level = nullptr;  // the level it rolls in; it ends when the game leaves it
};

// Each way a roll can finish comes through here. Dropping hero and struck lets those entities go
// even if a callback still holds the Roll.
void endRoll(const rt::Ref<Roll>& r) {
    r->anim->remove();
    if (r->channel) r->channel->stop();
    r->channel = nullptr;
    r->hero = nullptr;
    r->struck.clear();
}

bool rollStep(Game* g, const rt::Ref<Roll>& r, double dt) {
    // Only the pointers are compared and r->level is never dereferenced, so it may outlast the
    // level it names.
    if (g->level.get() != r->level) {
        endRoll(r);
        return true;
    }
    AnimZ& a = *r->anim;
    a.set_x(a.x + r->vx * r->dir * dt);
    if (r->vx < 3) r->vx += 0.1 * dt;
    // With dt 1, vz runs 1.5, 1, 0.5, 0 and lifts z from 32 to 35; then it turns negative and z
    // drops faster, up to 3 pixels a step. A z that ends below 0 is set to 0 on the next step.
    r->vz -= 0.5 * dt;
    a.speed = r->vx * 10;
    if (a.z > 0)
        a.z -= std::min(-r->vz * dt, 3.0);
    else
        a.z = 0;
    // Ten tiles either way: from startX 20 the roll ends beyond pixel 480 or before 160. The fade
    // then runs as its own callback and strikes nobody.
    if (a.x > (r->startX + 10) * 16 || a.x < (r->startX - 10) * 16) {
        a.set_colorAdd(rt::create<h3d::Vector>(1, 1, 1, 0));
        g->event->waitUntil([g, r](double dt) {
            AnimZ& a = *r->anim;
            a.alpha -= 0.05 * dt;
            if (a.alpha >= 0.01 && g->level.get() == r->level) return false;
            a.alpha = 0;
            endRoll(r);
            return true;
        });
        return true;
    }
    if (a.z < 16) {
        auto fighters = g->fighters;
        for (auto& f : fighters) {
            auto* t = rt::classCast<Fighter>(f.get());
            if (!t || f->isKind(EntityKind::EHero) || t->isRemoved()) continue;
            if (std::find(r->struck.begin(), r->struck.end(), f) != r->struck.end()) continue;
            // Less than a tile sideways, and less than 24 pixels from a point 8 above the ally. On
            // the floor at y 160 that point is 152, so a fighter at y 129 to 175 is reached. One
            // that cannot be hit is not put in struck and may still be hit later in the roll.
            if (std::abs(t->sprite->x * 16 - a.x) < 16 && std::abs(t->sprite->y * 16 - (a.y - 8 - a.z)) < 24 &&
                t->canBeHit()) {
                r->struck.push_back(f);
                t->ddHurt(r->hero.get(), 3, 0.5, true);
            }
        }
    }
    return false;
}

}  // namespace
}  // namespace dd_combos

void Hero::checkCombo(const rt::String& name) {
    if (waitCombo.isNull() || waitCombo != name) return;
    // Both are cleared before the call, so the callback can start a wait for another move without
    // it being wiped here.
    waitCombo = rt::String();
    auto k = onCombo;
    onCombo = nullptr;
    if (k) k();
}

bool Hero::canCharge() const {
    return dd_combos::hasFlag(game, "PirateHideout.comboVadid") && state == State::Stand && !lock && canAttack;
}

void Hero::unlockSpecial(const rt::String& name, int32_t level) {
    targetRotation = std::atan2(0.0, double(facing()));
    rt::Ref<Entity> self(this);
    if (name == rt::String("Deza"))
        rt::create<z::fx::DezaPower>(self, level, std::nullopt, nullptr, sprite->x, sprite->y, targetRotation);
    else if (name == rt::String("Rariza"))
        rt::create<z::fx::RarizaPower>(self, level, std::nullopt, nullptr, sprite->x, sprite->y, targetRotation);
    else if (name == rt::String("Vadid"))
        summon();
}

bool Hero::tryComboJump() {
    // A zAcc near zero is the top of the jump, so the kick starts only there.
    if (!canCombo || !keysJump() || std::abs(zAcc) >= 0.03 || !dd_combos::hasFlag(game, "PirateHideout.comboJump"))
        return false;
    double z0 = zAcc;
    int32_t d0 = jumpDir;
    set_state(State::ComboJump);
    rt::Ref<Hero> self(this);
    event->wait(0.6, [self, z0, d0] {
        // A hero locked or struck meanwhile stays where the script or the blow put him.
        if (self->state != State::ComboJump) return;
        // The state goes first: the saved direction and zAcc are written after it, so they win
        // over whatever entering Jump sets.
        self->set_state(State::Jump);
        self->jumpDir = d0;
        self->zAcc = z0;
        self->attackBounds->xMax = self->attackBounds->xMin + 1;
    });
    return true;
}

void Hero::enterComboJump() {
    checkCombo(rt::String("helico"));
    sound("sfxBank/fight/dd_combojump.ogg");
    Sprite::PlayOptions o;
    o.speed = 2.5;
    play(rt::String("airkick"), o);
    setAttack(-0.45, 1.05, -1.0, -0.3);
    // Enemies already struck in this jump can be struck again by the kick.
    hitMobs.clear();
}

bool Hero::tryComboPunch() {
    if (!canCombo || !keysJump() || !allowCombo || !dd_combos::hasFlag(game, "PirateHideout.comboPunch")) return false;
    set_state(State::ComboPunch);
    return true;
}

void Hero::enterComboPunch() {
    checkCombo(rt::String("punch"));
    // Negative is upward: stepComboPunch raises z while zAcc is below 0.
    zAcc = -0.25;
    hitMobs.clear();
    sound("sfxBank/fight/dd_combopunch.ogg");
    double top = -1.5 + 1.3;
    if (facing() > 0)
        attackBounds->set(-0.3, -1.5, 0.5, top);
    else
        attackBounds->set(-0.5, -1.5, 0.3, top);
    Sprite::PlayOptions o;
    o.speed = 3;
    // A raw pointer that holds no reference, so this callback must not outlive the sprite.
    Sprite* sp = sprite.get();
    // Each loop skips the first frame (the crouch before the rise).
    o.onEnd = [sp] { sp->set_currentFrame(sp->get_currentFrame() + 1); };
    play(rt::String("airpunch"), o);
}

void Hero::stepComboPunch(double dt) {
    double s = dt * 0.6 * 1.2 / Q;
    // The forward drift is slowest at zAcc -0.2, with a factor of 0.04, and grows through the
    // fall: at 0 it is 0.2 * 0.4 + 0.04 = 0.12, before the halving at the end.
    move(s * (std::abs(zAcc + 0.2) * 0.4 + 0.04) * facing() * 0.5, 0);
    sprite->set_z(sprite->get_z() + s * zAcc * -0.9);
    zAcc += s * 0.03;
    // The punch still strikes in the first part of the fall but not at its end: the arc starts at
    // -0.25 and is back at its starting height near 0.25.
    if (zAcc < 0.2) checkAttack();
    if (zAcc < 0) {
        attackBounds->yMin += s * zAcc * 0.5;
        attackBounds->yMax += s * zAcc * 0.5;
    }
    // By now the first step has already raised z, so a punch begun on the floor does not land at
    // once.
    if (sprite->get_z() < 0) {
        sprite->set_z(0);
        set_state(State::Land);
    }
}

void Hero::summon() {
    if (hasVadid) return;
    lock = true;
    if (state != State::Dead) set_state(State::Stand);
    hasVadid = true;
    summunVadid = true;
    sound("sfxBank/powers/vadid.ogg");
    rt::Ref<Hero> self(this);
    play(rt::String("vadidPowerBegin"), dd_combos::once(3, [self] {
             self->play(rt::String("vadidPowerAppear"), dd_combos::once(3, [self] {
                            // The lock and the flag last through both animations and are released
                            // here.
                            self->summunVadid = false;
                            self->set_state(State::Stand);
                            self->setLock(false);
                        }));
         }));
}

void Hero::vadidThrow() {
    hasVadid = false;
    summunVadid = true;
    rt::Ref<Hero> self(this);
    play(rt::String("vadidPowerThrow"), dd_combos::once(2, [self] {
             self->set_state(State::Stand);
             self->summunVadid = false;
         }));
    sound("sfxBank/powers/vadid.ogg");
    vadidRoll();
}

void Hero::dropVadid() { vadidRoll(); }

void Hero::vadidRoll() {
    // Cleared before the test below, so the ally is let go even where no roll can be shown.
    hasVadid = false;
    if (!game || !game->level || !game->level->root2d || !game->event) return;
    auto img = hxd::Res::get_loader()->loadCache<hxd::res::Image>(rt::String("present/chars/hero_doubledragon.png"));
    auto strip = img->toTile()->sub(0, 704, 192, 48);
    std::vector<rt::Ref<h2d::Tile>> frames;
    // Four 48-pixel frames from a 192-pixel strip, with the origin 24 from the left and 32 from
    // the top. Facing left, their order is reversed so the roll turns the other way.
    for (int i = 0; i < 4; i++) frames.push_back(strip->sub(i * 48, 0, 48, 48, -24, -32));
    if (facing() <= 0) std::reverse(frames.begin(), frames.end());
    auto r = rt::create<dd_combos::Roll>();
    r->anim = rt::create<AnimZ>(std::vector<rt::Ref<h2d::Tile>>{frames[0]});
    game->level->root2d->addChildAt(r->anim, Const::LAYER_HERO);
    r->anim->setPos(sprite->x * 16, sprite->y * 16);
    r->anim->z = 32;
    r->startX = sprite->x;
    r->dir = facing() > 0 ? 1 : -1;
    r->hero = rt::Ref<Hero>(this);
    r->level = game->level.get();
    Game* g = game;
    g->event->wait(0.1, [g, r, frames] {
        // The level may change during the 0.1 wait, before rollStep has had a chance to check.
        if (g->level.get() != r->level) {
            endRoll(r);
            return;
        }
        r->anim->play(frames);
        if (r->hero) r->channel = Sfx::playIfPresent(rt::String("sfxBank/mobs/dd_vadid_roll.ogg"), r->hero.get(), 1, true);
        g->event->waitUntil([g, r](double dt) { return dd_combos::rollStep(g, r, dt); });
    });
}

}  // namespace ent::dd
