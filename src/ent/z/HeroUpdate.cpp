// The top-down hero's frame update (time stop, shade, the jail's look-ahead, the boat on the world
// map, armour footsteps, the script's action hook, sheathing), its sword sheathing in 3D levels, and
// its wing flight and boat wake.
#include <algorithm>
#include <cmath>
#include <vector>

#include "ent/fx/SillageBoat.h"
#include "ent/fx/SpriteFx.h"
#include "ent/z/Hero.h"
#include "ent/z/Mob.h"
#include "game/Game.h"
#include "game/Keys.h"
#include "game/Scroll.h"
#include "game/Sfx.h"
#include "game/Sprite3d.h"
#include "game/State.h"
#include "game/WaitEvent.h"
#include "h3d/Vector.h"
#include "h3d/anim/Animation.h"
#include "h3d/mat/Material.h"
#include "h3d/mat/Pass.h"
#include "h3d/scene/Mesh.h"
#include "h3d/scene/Object.h"
#include "hxd/Res.h"
#include "hxd/res/Loader.h"
#include "hxd/res/Sound.h"
#include "logic/Logic.h"
#include "logic/Script.h"
#include "map/Level.h"
#include "rt/Number.h"
#include "ui/UI.h"

namespace ent::z {

namespace hero_update {
namespace {

// The part before the first underscore: "stand_battle" gives "stand", a name without one comes
// back whole, and a null animation gives an empty string.
std::string animPrefix(const Sprite& s) {
    rt::String a = s.get_currentAnim();
    std::string u = a.isNull() ? std::string() : a.utf8();
    return u.substr(0, u.find('_'));
}

bool axisHeld(const Keys* k) { return k && (k->down.xAxis != 0 || k->down.yAxis != 0); }

// Flying height and vertical speed by era.
double hoverHeight(RestrictTime e) { return e == RestrictTime::Futur ? 1.5 : 0.5; }
double wingSpeed(RestrictTime e) { return e == RestrictTime::Futur ? 0.04 : 0.01; }

// The travel music; a pack without the file keeps the music playing (as missing sounds are skipped).
void playMusic(Game* game, const char* path) {
    auto loader = hxd::Res::get_loader();
    rt::String p(path);
    if (!game || !game->logic || !loader || !loader->exists(p)) return;
    game->logic->playMusic(loader->loadCache<hxd::res::Sound>(p));
}

const char* const BOAT_MODEL = "futur/chars/Boat/Model.FBX";
const char* const WINGS_MODEL = "futur/chars/Wings/Model.FBX";
const char* const ROTORS[] = {"wheel03", "wheel01", "helix011", "wheel02"};

// A 3D sprite of a model file (without the file: the red box that marks a missing model).
rt::Ref<Sprite3d> modelSprite(const char* path) { return rt::create<Sprite3d>(::ent::fx::modelKind(path)); }

// The rotor meshes of the flying model, each with a colour of its own so that their opacity
// changes nothing else; blended (or not) and writing depth.
std::vector<h3d::scene::Mesh*> rotors(Sprite3d& s, Sprite::BlendMode mode) {
    std::vector<h3d::scene::Mesh*> out;
    if (!s.obj) return out;
    for (auto* name : ROTORS) {
        auto o = s.obj->getObjectByName(rt::String(name));
        auto* m = o ? o->asMesh() : nullptr;
        // A mesh missing from the model is skipped, so the result may be shorter than the list of
        // names, or empty.
        if (!m || !m->material) continue;
        Sprite3d::initMaterial(*m->material, mode);
        // Set after initMaterial so that this choice has the last word.
        m->material->mainPass()->set_depthWrite(true);
        // A colour the mesh already owns is kept, so the second call at the end of the fade does
        // not reset its opacity. Only a missing colour or the one shared with the whole sprite is
        // replaced.
        if (m->material->mshader && (!m->material->mshader->color || m->material->mshader->color == s.globalColor))
            m->material->mshader->color = rt::create<h3d::Vector>(1.0, 1.0, 1.0, 1.0);
        out.push_back(m);
    }
    return out;
}

// An empty list does nothing, which lets wingLand call this in every era.
void setOpacity(const std::vector<h3d::scene::Mesh*>& ms, double a) {
    for (auto* m : ms)
        if (m->material && m->material->mshader && m->material->mshader->color) m->material->mshader->color->w = a;
}

}  // namespace
}  // namespace hero_update

void Hero::update(double dt) {
    if (scriptLock) return;
    // Under time stop the world's step is scaled by the game's speed; the hero keeps its own pace,
    // and a 3D hero's model animation, which the scene slows with the world, is advanced by the
    // difference. A 2D hero only rescales its step.
    double d = game && game->stopTime && game->speed > 0 ? dt / game->speed : dt;
    // With dt = 1 and a speed of 0.5, d is 2, and the animation gets the missing (2 - 1) / 60 on
    // top of what the scene gives it.
    if (d != dt)
        if (auto* s3 = dynamic_cast<Sprite3d*>(sprite.get()); s3 && s3->obj && s3->obj->currentAnimation) {
            rt::Ref<h3d::anim::Animation> a = s3->obj->currentAnimation;  // its end may replace it
            a->update((d - dt) / 60);
        }
    // At a speed of zero the queue keeps its last rate, which avoids a division by zero.
    if (game && game->speed > 0) event->timeSpeed = 1 / game->speed;
    // Kept from before the step, so that the jail's look-ahead below can tell whether the hero
    // moved.
    double x0 = sprite->x, y0 = sprite->y;
    Fighter::update(d);
    // A callback of this step may have handed the hero to an animation (the 3D landing's
    // "wing_end"): the state step would play over it and its end, which unlocks, would never come.
    if (scriptLock) return;
    // Counted at the hero's own pace; canAttack() refuses until this has fallen below zero.
    attackDelay -= d;
    updateState(d);
    if (game && game->ui) {
        auto a = getAction();
        game->ui->setActionTip(a ? a->text : rt::String());
    }
    updateShade(d);
    if (levelId() == rt::String("Jail") && game && game->scroll) {
        bool weapon = game->state && !game->state->getEquip(0).isNull();
        // Only an unarmed, unlocked hero standing still with attack held looks ahead. Simply
        // letting go of the button changes nothing: the view returns once the hero moves, is
        // locked or has a weapon.
        if (!isLocked() && sprite->x == x0 && sprite->y == y0 && !weapon && K && K->down.attack) {
            int dir = sprite->dir;
            // `dir` packs x + 1 in its low two bits and y + 1 above them. For dir 6 this gives x =
            // 2 * (2 - 1) = 2 and y = 2 * (1 - 1) = 0; for dir 1, x = 0 and y = -2.
            game->scroll->followDecalX = 2 * ((dir & 3) - 1);
            game->scroll->followDecalY = 2 * ((dir >> 2) - 1);
        } else if (isLocked() || sprite->x != x0 || sprite->y != y0 || weapon) {
            game->scroll->followDecalX = game->scroll->followDecalY = 0;
        }
    }
    if (game && game->mode == Game::WorldMap && !isLocked()) updateWorldMap(d);
    armorSteps();
    if (K && (K->pressed.attack || K->pressed.confirm) && !isLocked() && game && game->script &&
        game->script->hasMethod(rt::String("on_action")))
        game->script->call(rt::String("on_action"), {}, nullptr);
    sheatheTime -= d;
    // canSheathe() is more than a test: it may change the stance and it records the run frame, so
    // it should be asked just once per frame.
    if (canSheathe()) set_state(HeroState{HeroState::Sheathe});
}

void Hero::updateShade(double dt) {
    auto c = sprite->get_color();
    if (!c) return;
    // Red stands for all three channels, since they are written together below. In shade the value
    // falls by 0.02 per unit of time, from 1 to the floor of 0.1 in 45 units; outside it climbs
    // back at the same rate, but waits while the hero is locked.
    double r = c->x;
    bool shade = game && game->level &&
                 game->level->getCollide(rt::clampToInt(std::floor(sprite->x)), rt::clampToInt(std::floor(sprite->y))) ==
                     rt::String("Shade");
    if (shade)
        r = std::max(0.1, r - 0.02 * dt);
    else if (r < 1 && !isLocked())
        r = std::min(1.0, r + 0.02 * dt);
    else
        return;
    c->x = c->y = c->z = r;
}

void Hero::updateWorldMap(double dt) {
    // A flying hero skips everything below, so water neither launches the boat nor touches the
    // flying height.
    if (onWing) {
        // The hook's end calls its completion: one that does nothing (the travel changes the level).
        if (K && (K->prev || K->next) && game->logic && game->logic->hasItem(rt::String("WingTravel")) && game->script)
            game->script->call(rt::String("onTravel"), {rt::Value(K->next)}, [] {});
        return;
    }
    bool water = game->level->getCollide(rt::clampToInt(std::floor(sprite->x)), rt::clampToInt(std::floor(sprite->y)), true) ==
                 rt::String("UnderWater");
    // The boat is launched only on the step that enters the water; `onBoat` keeps the sounds, the
    // model and the wake from being started again on each later frame.
    if (water && !onBoat) {
        onBoat = true;
        boatTime = 0;
        sprite->removeShadow();
        sound("sfxBank/sail_boat.ogg");
        sound("sfxBank/boat_loop.ogg", true);
        play(rt::String("stand"));
        // In the third era the boat's model rides on the hero's: it follows every move and turn.
        auto* s3 = dynamic_cast<Sprite3d*>(sprite.get());
        if (era() == RestrictTime::Futur && s3) {
            auto b = hero_update::modelSprite(hero_update::BOAT_MODEL);
            b->play(rt::String("move"));
            if (b->obj && s3->obj) s3->obj->addChild(b->obj);
            boat = b;
        }
        setSillage();
        transitionPush();
    }
    if (water) {
        boatTime += dt;
        // The absolute sine keeps the bobbing between 0 and 0.1, touching the surface about every
        // 105 units of time.
        sprite->set_z(std::abs(std::sin(boatTime * 0.03)) * 0.1);
        return;
    }
    if (onBoat) {
        // Clearing this is also what ends the wake, whose callback removes it on its next step.
        onBoat = false;
        if (boat) boat->remove();
        boat = nullptr;
        // Has to come before the landing sound: it is there for the looping boat sound and must
        // not cut off the new one.
        stopSounds();
        sound("sfxBank/boat_land.ogg");
        sprite->setShadow(8, 3);
        transitionPush();
    }
    double z = sprite->get_z(), h = game->level->getHeight(sprite->x, sprite->y, z);
    // Closes half the gap to the ground on each call: from 1 above it, the hero is at 0.5, then
    // 0.25.
    sprite->set_z(h + (z - h) * 0.5);
}

// A short shove along the facing at the start, used on entering and leaving the water to carry the
// hero over the shore.
void Hero::transitionPush() {
    double r = sprite->rotation;
    auto s = makeCell(0.2);
    Hero* self = this;
    event->waitUntil([self, r, s](double) {
        // The strength starts at 0.2 and shrinks to 0.8 of itself per unit of time, so with steps
        // of 1 the hero is moved 11 times, the first time by 0.06 tiles, before it drops below
        // 0.02.
        if (s->value < 0.02) return true;
        double sp = std::min(s->value, 0.2), t = self->realdt;
        double dx = sp * std::cos(r) * t * 0.3, dy = sp * std::sin(r) * t * 0.3;
        double x0 = self->sprite->x, y0 = self->sprite->y;
        if (!self->move(dx, dy)) return true;
        double ex = self->sprite->x - x0 - dx, ey = self->sprite->y - y0 - dy;
        // The hero ended up too far from where the push should have put it, so something deflected
        // it and the push stops. For the first step with t = 1 the limit is 0.02 squared tiles,
        // about 0.14 tiles.
        if (ex * ex + ey * ey > sp * t * 0.1) return true;
        s->value *= std::pow(0.8, t);
        return false;
    });
}

void Hero::armorSteps() {
    if (!game || !game->state || game->state->mainHero != rt::String("Armor")) return;
    if (sprite->get_currentAnim() != rt::String("run")) {
        prevFrame = -1;
        return;
    }
    double f = sprite->get_currentFrame();
    // A foot lands when the animation crosses frame 8 or 18: going from 17.5 to 18.5 sounds,
    // wrapping from 24 to 1 does not. The reset to -1 outside the run keeps a run first seen past
    // frame 18 from counting as a crossing of 18, while the one of 8 still counts.
    if ((f > 18 && prevFrame > 0 && prevFrame < 18) || (f > 8 && prevFrame < 8))
        sound("sfxBank/armor_walk.ogg");
    prevFrame = f;
}

// ---- sheathing (3D)

bool Hero::canSheathe() {
    auto* s3 = dynamic_cast<Sprite3d*>(sprite.get());
    if (!s3) return false;
    if (game && game->ui && game->ui->hasBossBar()) return false;
    if (state.kind == HeroState::Sheathe || onWing) return false;
    if (!s3->enableWeapon) return false;
    // Below 150 the battle stance already relaxes, although the sword stays in hand until the
    // timer has run out.
    if (sheatheTime < 150 && sprite->get_currentAnim() == rt::String("stand_battle")) play(rt::String("stand"));
    if (sheatheTime > 0) return false;
    if (game) {
        for (auto& f : game->fighters) {
            // A mob closer than 10 tiles keeps the sword out, but only if the level gives a clear
            // line of sight to it.
            if (!dynamic_cast<Mob*>(f.get()) || getDistTo(f.get()) >= 10) continue;
            if (game->level && game->level->hasSight(this, sprite->x, sprite->y, sprite->get_z(), f->sprite->x,
                                                     f->sprite->y, f->sprite->get_z()))
                return false;
        }
    }
    if (hero_update::animPrefix(*sprite) == "run") {
        double prev = runFrame, cur = sprite->get_currentFrame();
        runFrame = cur;
        // A running hero waits for the cycle to wrap, seen as a frame lower than the last one,
        // such as 1 after 20, so that the sheathing run starts with the stride.
        if (cur < prev) {
            runFrame = 0;
            return true;
        }
        return false;
    }
    // Holding attack while not running puts the sheathing off, unless the hero is locked and the
    // button has no say.
    return isLocked() || !(K && K->down.attack);
}

// Asks for the sheathing without the timer, enemy and input checks of canSheathe(). A 2D hero or
// an already hidden sword is left alone.
void Hero::noWeapon() {
    auto* s3 = dynamic_cast<Sprite3d*>(sprite.get());
    if (s3 && s3->enableWeapon) set_state(HeroState{HeroState::Sheathe});
}

void Hero::sheathe() {
    std::string origin = hero_update::animPrefix(*sprite);
    // The sheathing animations only follow on from these stances; from another one nothing is
    // played.
    if (origin != "stand" && origin != "run" && origin != "levelup") return;
    bool run = origin == "run";
    Hero* self = this;
    Sprite::PlayOptions o;
    o.loop = false;
    o.onEnd = [self] {
        // Input is read when the animation ends, not when it starts, so the hero goes on with what
        // the player wants by then.
        bool held = hero_update::axisHeld(self->K.get());
        Sprite::PlayOptions plain;
        plain.smooth = false;
        self->play(rt::String(self->moveLock || self->hurtLock || !held ? "stand" : "move"), plain);
        self->set_state(HeroState{});
    };
    play(rt::String(run ? "sheathe_run" : "sheathe"), o);
    // The share of the animation after which the sword disappears from the hand: over 30 frames,
    // past frame 8.1 when running and past 12 when standing.
    double hide = run ? 0.27 : 0.4;
    event->waitUntil([self, hide, run](double) {
        if (self->state.kind != HeroState::Sheathe) return true;
        if (self->sprite->get_currentFrame() > hide * self->sprite->get_frameCount()) {
            if (auto* s3 = dynamic_cast<Sprite3d*>(self->sprite.get())) s3->enableWeapon = false;
            bool held = hero_update::axisHeld(self->K.get());
            // The input no longer fits the animation: stopped during the running one, or set off
            // during the standing one. The sword is hidden by now, so the rest can be cut.
            if ((!held && run) || (held && !run)) {
                self->set_state(HeroState{});
                return true;
            }
        }
        return false;
    });
}

// ---- wing and boat

void Hero::wingTakeoff(bool silent) {
    if (onWing) return;
    // Granted before the silent check, so a take-off ordered by a script counts too.
    if (game && game->state) game->state->unlockAch(rt::String("flyingm"));
    if (!silent) {
        bool antik = game && game->state && game->state->currentTime == 3;
        hero_update::playMusic(game, antik ? "music/antiquity-airship.ogg" : "music/theme/airship.ogg");
        sound("sfxBank/wingTakeOff.ogg");
    }
    if (game && game->level) game->level->setWingCollide(true);
    // Comes after the switch to flying collision, so that it works with the new rules.
    recalNearest();
    stopSounds();
    // Boarding the wing from the boat has to clear both the flag, which ends the wake, and the
    // model.
    onBoat = false;
    onWing = true;
    if (boat) boat->remove();
    boat = nullptr;
    RestrictTime e = era();
    if (e != RestrictTime::Futur) {
        play(rt::String("stand"));
        sprite->setShadow(6, 6);
        sprite->set_isLevelOver(true);
        wingRise();
        return;
    }
    // The third era: the take-off animation, then the flying model rises.
    scriptLock = true;
    Hero* self = this;
    Sprite::PlayOptions o;
    o.loop = false;
    // Until this runs update() returns at once, so nothing plays over the take-off. The model is
    // swapped before the rise starts, since the rise lifts whatever `sprite` is current.
    o.onEnd = [self] {
        self->scriptLock = false;
        self->swapToWings();
        self->wingRise();
    };
    play(rt::String("wing"), o);
}

void Hero::swapToWings() {
    // Taken from the old sprite before it goes, so the new model appears in the same place and
    // facing.
    double x = sprite->x, y = sprite->y, r = sprite->rotation;
    sprite->remove();
    auto w = hero_update::modelSprite(hero_update::WINGS_MODEL);
    w->setScale(0.5);
    w->set_enableWeapon(false);
    w->set_rotation(r);
    w->play(rt::String("move"));
    sprite = w;
    // The rotors fade in on the game's queue; once opaque they are drawn unblended again.
    auto ms = hero_update::rotors(*w, Sprite::BlendMode::Alpha);
    hero_update::setOpacity(ms, 0);
    auto a = makeCell(0.0);
    // The queue holds the hero: a travel on the wing may replace it while the rotors still fade.
    rt::Ref<Hero> self(this);
    rt::Ref<Sprite3d> model = w;
    if (game && game->event)
        game->event->waitUntil([self, ms, a, model](double dt) {
            // The fade gives up when the hero is removed, has landed or has got another model;
            // otherwise it would go on changing a model no longer in use.
            if (self->isRemoved() || !self->onWing || self->sprite.get() != model.get()) return true;
            a->value = std::min(1.0, a->value + 0.1 * dt);
            hero_update::setOpacity(ms, a->value);
            if (a->value < 1) return false;
            hero_update::rotors(*model, Sprite::BlendMode::None);
            return true;
        });
    w->set_x(x);
    w->set_y(y);
    // The same height at which wingLand() swaps the walking model back in.
    w->set_z(0.45);
}

void Hero::wingRise() {
    Hero* self = this;
    RestrictTime e = era();
    // At 0.01 per unit of time the climb from the ground to 0.5 takes about 50 units; in the third
    // era the one from 0.45 to 1.5 at 0.04 takes about 26.
    double top = hero_update::hoverHeight(e), rise = hero_update::wingSpeed(e);
    event->waitUntil([self, top, rise](double dt) {
        if (!self->onWing) return true;
        double z = self->sprite->get_z() + rise * dt;
        if (z <= top) {
            self->sprite->set_z(z);
            return false;
        }
        self->sprite->set_z(top);
        self->sound("sfxBank/wing_loop.ogg", true);
        auto t = makeCell(0.0);
        // The hover follows the climb in a callback of its own: a sway of 0.05 around the top
        // height, which pauses while the hero is locked and ends with the flight.
        self->event->waitUntil([self, top, t](double dt) {
            if (!self->onWing) return true;
            if (self->isLocked()) return false;
            t->value += 0.05 * dt;
            self->sprite->set_z(top + 0.05 * std::sin(t->value));
            return false;
        });
        return true;
    });
}

void Hero::swapFromWings(rt::Callback<void()> onEnd) {
    double x = sprite->x, y = sprite->y, r = sprite->rotation;
    sprite->remove();
    // Holds update() off until "wing_end" is over; the end handler has to release it before it
    // resets the state and tells the caller.
    scriptLock = true;
    // Built from the hero's own kind, which brings the walking model back.
    auto h = rt::create<Sprite3d>(kind);
    h->set_enableWeapon(false);
    h->setScale(0.5);
    h->set_rotation(r);
    sprite = h;
    h->set_x(x);
    h->set_y(y);
    Hero* self = this;
    Sprite::PlayOptions o;
    o.loop = false;
    o.onEnd = [self, onEnd] {
        self->scriptLock = false;
        self->set_state(HeroState{});
        self->recalNearest();
        if (onEnd) onEnd();
    };
    h->play(rt::String("wing_end"), o);
}

void Hero::wingLand(rt::Callback<void()> onEnd) {
    stopSounds();
    sound("sfxBank/wingLand.ogg");
    // Cleared before the descent is queued: the climb and the hover stop on this flag and would
    // otherwise write the height against it.
    onWing = false;
    RestrictTime e = era();
    if (e != RestrictTime::Futur) sprite->set_isLevelOver(false);
    bool antik = game && game->state && game->state->currentTime == 3;
    hero_update::playMusic(game, antik ? "music/antiquity-worldmap.ogg" : "music/journey.ogg");
    Hero* self = this;
    double speed = hero_update::wingSpeed(e), ground = e == RestrictTime::Futur ? 0.45 : 0;
    bool past = e == RestrictTime::Past;
    std::vector<h3d::scene::Mesh*> ms;
    if (auto* s3 = dynamic_cast<Sprite3d*>(sprite.get()); s3 && e == RestrictTime::Futur)
        ms = hero_update::rotors(*s3, Sprite::BlendMode::Alpha);
    auto a = makeCell(1.0);
    event->waitUntil([self, speed, ground, past, onEnd, ms, a](double dt) {
        double z = self->sprite->get_z() - speed * dt;
        self->sprite->set_z(z);
        // The rotors fade only on the last stretch: from 0.8 down to 0.45 at 0.04 takes about 9
        // units of time, at 0.1 of opacity each, so they are almost gone at the swap.
        if (z < 0.8) a->value -= 0.1 * dt;
        hero_update::setOpacity(ms, a->value);
        if (!(z < ground)) return false;
        self->sprite->set_z(0);
        if (past) self->sprite->removeShadow();
        if (self->era() == RestrictTime::Futur) {
            // The landing is not over yet in this era, so `onEnd` is passed on and called after
            // the "wing_end" animation.
            self->swapFromWings(onEnd);
            return true;
        }
        if (onEnd) onEnd();
        return true;
    });
    // Stands outside the callback, so walking collision returns without waiting for the touchdown.
    if (game && game->level) game->level->setWingCollide(false);
    recalNearest();
}

void Hero::setSillage() {
    auto wake = rt::create<ent::fx::SillageBoat>(this);
    sillage_ = wake;
    auto acc = makeCell(0.0);
    // Particles per unit of time while a direction is held: 4, 2, or one every four units.
    double rate = era() == RestrictTime::Futur ? 4 : era() == RestrictTime::Present ? 2 : 0.25;
    Hero* self = this;
    event->waitUntil([self, wake, acc, rate](double dt) {
        if (!self->onBoat) {
            wake->remove();
            return true;
        }
        if (hero_update::axisHeld(self->K.get())) {
            acc->value += rate * dt;
            // Several particles may fall due in one step, 4 for a rate of 4 and dt = 1. The
            // fraction left over is carried on, so slow rates add up too.
            while (acc->value >= 1) {
                acc->value -= 1;
                wake->addPart();
            }
        }
        // Runs without input as well, so the wake is still updated while the boat lies still.
        wake->update(dt);
        return false;
    });
}

}  // namespace ent::z
