/*
 * Runs the life of a pick-up from its hop to its reward. construct sets the first speeds and boxes
 * for the game mode. update then counts down the time, moves the drop by pull, hover, scroll or a
 * fall through updateZ, and ends with the hero's hit test, which leads to loot; loot pays out by
 * kind and finishes with remove. zAcc, power and rot carry the hop from construct to the later
 * steps. A locked hero stops the countdown and the looting, while falling goes on.
 */
#include "ent/Drop.h"

#include <algorithm>
#include <cmath>

#include "ent/FighterBase.h"
#include "ent/HeroApi.h"
#include "ent/s/Hero.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/Scroll.h"
#include "game/Sfx.h"
#include "game/Sprite3d.h"
#include "h2d/Anim.h"
#include "h2d/Layers.h"
#include "h2d/Tile.h"
#include "h3d/Vector.h"
#include "hxd/Math.h"
#include "hxd/Res.h"
#include "hxd/res/Image.h"
#include "hxd/res/Loader.h"
#include "hxd/res/Sound.h"
#include "logic/Logic.h"
#include "map/Level.h"
#include "map/ShootLevel3d.h"
#include "rt/MainLoop.h"
#include "rt/Number.h"
#include "rt/Reflect.h"

namespace ent {

namespace drop {
namespace {

void playSound(Entity& e, const char* path) {
    Sfx::play(hxd::Res::get_loader()->loadCache<hxd::res::Sound>(rt::String(path)), &e);
}

}  // namespace
}  // namespace drop

QV_REFLECT(ent::Drop, "ent.Drop") {
    b.field("zAcc", &Drop::zAcc);
    b.field("time", &Drop::time);
    b.field("rot", &Drop::rot);
    b.field("power", &Drop::power);
    b.field("spawnTime", &Drop::spawnTime);
    b.field("cpt", &Drop::cpt);
    b.method("loot", &Drop::loot);
}

Drop::Drop() = default;
Drop::~Drop() = default;

void Drop::construct(const DropKind& k, double x, double y) {
    cpt = rot = power = zAcc = 0;
    time = 1800;
    // The base construct creates the sprite and the boxes, so initBounds and the colour and height
    // changes below have to follow it.
    Entity::construct(EntityKind::of(k), x, y);
    dropKind = k;
    double s = k.tag == DropKind::XP ? 0.5 : 0.6;
    initBounds(s, s, s, s);
    spawnTime = rt::stamp();
    RestrictTime e = era();
    if (e == RestrictTime::Futur && k.tag == DropKind::XP) {
        sprite->set_colorAdd(rt::create<h3d::Vector>(0.0, 0.0, 0.0, 0.0));
        auto phase = makeCell<double>(hxd::Math::random() * 2 * M_PI);
        // A plain pointer: the pulse runs on the drop's own queue, which dies with it. A counted
        // one would keep every picked-up or timed-out drop alive through its own queue.
        Drop* self = this;
        event->waitUntil([self, phase](double dt) {
            phase->value += 0.15 * dt;
            // The glow shows for the positive half of the sine and is dark for the other; a whole
            // cycle takes 2 pi / 0.15, about 42 steps at dt 1.
            double a = std::max(0.2 * std::sin(phase->value), 0.0);
            self->sprite->set_colorAdd(rt::create<h3d::Vector>(a * 0.5, a, a, 0.0));
            return false;
        });
    }
    int mode = game ? game->mode : 0;
    if (mode == Game::TopDown) {
        if (e != RestrictTime::Futur) sprite->set_z(0.2);
        // A negative speed means up: between -0.1 and -0.3 here, halved in the past era.
        zAcc = -0.1 - 0.2 * hxd::Math::random();
        if (e == RestrictTime::Past) zAcc *= 0.5;
        if (e == RestrictTime::Present && k.tag != DropKind::XP) sprite->setShadow(8, 2);
        rot = hxd::Math::random() * 2 * M_PI;
        power = 0.01 + 0.04 * hxd::Math::random();
    } else if (mode == Game::Platform) {
        // Gravity in updateZ adds 0.025 a step, so the rise is used up after 8 steps at dt 1.
        zAcc = -0.2;
    } else if (mode == Game::Shooter && is3D) {
        // At the height of the level's flying plane.
        if (auto* l = dynamic_cast<map::ShootLevel3d*>(game->level.get())) sprite->set_z(l->getZ());
        // Replaces the boxes set above, which stand on the feet, with centred ones of twice the
        // size: 1 tile for experience, 1.2 for the other kinds.
        initBounds(2 * s, 2 * s, 2 * s, 2 * s, true);
        sprite->setScale(0.6);
        sprite->set_scaleX(sprite->get_scaleX() * 2);
        targetRotation = M_PI / 2;
        set_rotation(M_PI / 2);
    }
    sprite->set_currentFrame(hxd::Math::random() * sprite->get_frameCount());
}

bool Drop::heroLocked() const { return game && game->heroApi && game->heroApi->isLocked(); }

bool Drop::bigThingDropFlying() {
    if (!game || !game->level || game->level->id() != rt::String("BigThing")) return false;
    // Both points, one and two tiles below the drop, must be free; update then hovers, and updateZ
    // refuses to pull it down.
    return !game->level->collide(sprite->x, sprite->y + 1) && !game->level->collide(sprite->x, sprite->y + 2);
}

void Drop::hover(double dt) {
    // The step follows a sine, so from phase 0 the drop sinks about 0.2 tile and comes back within
    // some 63 steps at dt 1.
    sprite->set_y(sprite->y + std::sin(cpt) * 0.01 * dt);
    cpt += 0.1 * dt;
}

void Drop::update(double dt) {
    Entity::update(dt);
    bool locked = heroLocked();
    if (!locked) {
        time -= dt;
        if (time < 0) remove();
    }
    if (!game) return;
    Entity* hero = game->hero.get();
    int mode = game->mode;
    if (mode == Game::TopDown) {
        // Without a hero the huge distance keeps the drop out of the pull range. Within 0.2 the
        // pull stops too, so the drop does not jump back and forth over the hero.
        double d = hero ? getDistTo(hero) : 1e9;
        if (d > 0.2 && d < 0.7 && !locked) {
            double a = getAngTo(hero);
            // Sets the place directly instead of through move, so walls do not hold back the pull.
            sprite->set_x(sprite->x + std::cos(a) * 0.1 * dt);
            sprite->set_y(sprite->y + std::sin(a) * 0.1 * dt);
        } else {
            updateZ(dt);
        }
        // Slides only while off the ground. On landing updateZ sets the height to exactly the
        // ground's, which makes the plain comparison work, and clears power, after which move gets
        // a zero step and returns.
        if (game->level && sprite->get_z() != game->level->getHeight(sprite->x, sprite->y, sprite->get_z()))
            move(power * std::cos(rot) * dt, power * std::sin(rot) * dt);
    } else if (mode == Game::Platform) {
        double d = hero ? getDistTo(hero) : 1e9;
        if (game->level && game->level->id() == rt::String("SFinalBoss")) {
            sprite->set_x(sprite->x - 0.05 * dt);
            hover(dt);
        } else if (bigThingDropFlying()) {
            hover(dt);
        } else if (d > 0.2 && d < 1.5 && !locked) {
            double a = getAngTo(hero);
            sprite->set_x(sprite->x + std::cos(a) * 0.2 * dt);
            sprite->set_y(sprite->y + std::sin(a) * 0.2 * dt);
        } else {
            // y is the drop's feet, so the tile its body fills is one up: resting at 12 it looks
            // at tile 11.
            rt::String c = game->level ? game->level->getCollide(rt::clampToInt(std::trunc(sprite->x)),
                                                                 rt::clampToInt(std::trunc(sprite->y - 1)), true)
                                       : rt::String("No");
            // Drops rest in water and on grids once they no longer rise.
            if (zAcc < 0 || (c != rt::String("UnderWater") && c != rt::String("Grid"))) updateZ(dt);
        }
    } else if (mode == Game::Shooter && era() == RestrictTime::Futur) {
        sprite->set_y(sprite->y + 0.05 * dt);
        if (game->scroll && sprite->y > game->scroll->y + 15) remove();
        // setScale resets both axes on each step, so the doublings after it do not pile up. The
        // pulse follows time and so stands still while the hero is locked.
        sprite->setScale(0.6 + 0.04 * std::sin(time * 0.15));
        sprite->set_scaleX(sprite->get_scaleX() * 2);
        if (dropKind.tag == DropKind::XP && hero) {
            sprite->set_scaleX(sprite->get_scaleX() * 2);
            sprite->set_scaleY(sprite->get_scaleY() * 2);
            double d = getDistTo(hero), a = getAngTo(hero);
            // The pull grows as the hero nears: 3 tiles away gives 5 * 0.06 = 0.3 tile a step, 8
            // or more gives none.
            double k = std::max(0.0, 8 - d) * 0.06 * dt;
            sprite->set_x(sprite->x + std::cos(a) * k);
            sprite->set_y(sprite->y + std::sin(a) * k);
        }
    }
    if (game->hero && game->hero->hit(this, std::nullopt, std::nullopt, std::nullopt, true) && !heroLocked()) loot();
}

void Drop::updateZ(double dt) {
    if (bigThingDropFlying()) return;
    zAcc = std::min(0.7, zAcc + 0.025 * dt);
    if (!game) return;
    if (game->mode == Game::Platform) {
        // A blocked move, by floor or ceiling, clears the speed, so the next step starts again
        // from 0.025 at dt 1.
        if (!move(0, zAcc * dt)) zAcc = 0;
    } else if (game->mode == Game::TopDown) {
        double g = game->level ? game->level->getHeight(sprite->x, sprite->y, sprite->get_z()) : 0;
        sprite->set_z(sprite->get_z() - zAcc * dt);
        if (sprite->get_z() < g) {
            sprite->set_z(g);
            power = 0;
        }
    }
}

void Drop::loot() {
    using drop::playSound;
    // Keeps the drop alive to the end, since remove may let go of the last other reference.
    rt::Ref<Drop> keep(this);
    auto& st = *game->state;
    switch (dropKind.tag) {
        case DropKind::Life: {
            int32_t maxLife = st.get_maxLife();
            // Rounded up: a maximum of 100 gives 6.67, hence 7, and a hero at 98 stops at 100.
            int32_t heal = rt::clampToInt(std::ceil(maxLife * 0.0667));
            if (game->heroApi) game->heroApi->set_life(std::min(game->heroApi->get_life() + heal, maxLife));
            // The team heals without a cap.
            for (auto& m : st.team)
                if (m.life != -1) m.life += heal;
            playSound(*this, "sfxBank/pick_heart.wav");
            break;
        }
        case DropKind::Gold:
            st.gold += dropKind.amount;
            playSound(*this, "sfxBank/pick_gold.wav");
            break;
        case DropKind::XP: {
            if (era() != RestrictTime::Futur && game->level) {
                double c = game->level->cellSize;
                auto img = hxd::Res::get_loader()->loadCache<hxd::res::Image>(rt::String("present/fx/expGlow.png"));
                auto t = img->toTile();
                int w = t->width / 3;
                std::vector<rt::Ref<h2d::Tile>> frames;
                for (int i = 0; i < 3; i++) frames.push_back(t->sub(i * w, 0, w, t->height));
                auto glow = rt::create<h2d::Anim>(frames, 15.0);
                glow->loop = false;
                h2d::Anim* g = glow.get();
                // A plain pointer, since a counted one stored in the animation's own handler would
                // keep the animation alive.
                glow->onAnimEnd = [g] { g->remove(); };
                glow->set_x(sprite->x * c - 8);
                glow->set_y((sprite->y - 0.8) * c - (game->mode == Game::Platform ? c : 0));
                game->level->root2d->addChildAt(glow, Const::LAYER_HERO + 1);
            }
            playSound(*this, "sfxBank/pick_energy.wav");
            if (game->logic && game->state && game->state->level)
                game->logic->giveXP(rt::String("Hero"), *game->state->level, dropKind.amount);
            break;
        }
        case DropKind::ShootUp:
            // The shoot-em-up hero's weapon goes up a level (any other hero takes nothing).
            playSound(*this, "sfxBank/pick_heart.wav");
            if (auto* h = dynamic_cast<ent::s::Hero*>(game->hero.get())) h->set_weaponLevel(h->weaponLevel + 1);
            break;
    }
    remove();
}

void Drop::remove() {
    // Entity::add and Entity::reload also pass through here, so fx goes on a relisting too.
    if (fx) fx->remove();
    Entity::remove();
}

}  // namespace ent
