/*
 * Drives a sword wave from its launch beside the hero to its removal. The launch sizes and turns
 * it for the era and the hero's facing; each update then ages it, moves it and tests it against
 * fighters first and interactive objects second. Its age sets a strength k that scales the drift
 * and the glow or alpha, and ends the wave once it drops under 0.1. A block, a hurt fighter or
 * leaving the water ends it sooner, so later steps check for removal again.
 */
#include "ent/p/projectiles/SlashHero.h"

#include <algorithm>
#include <cmath>

#include "ent/Actionable.h"
#include "ent/p/Hero.h"
#include "ent/p/Mob.h"
#include "game/Game.h"
#include "game/Sprite3d.h"
#include "game/WaitEvent.h"
#include "h2d/col/Bounds.h"
#include "h3d/Vector.h"
#include "h3d/mat/Material.h"
#include "h3d/mat/Pass.h"
#include "h3d/scene/Object.h"
#include "h3d/shader/PointLight.h"
#include "map/Level.h"
#include "rt/Reflect.h"

namespace ent::p::projectiles {

QV_REFLECT(ent::p::projectiles::SlashHero, "ent.p.projectiles.SlashHero") {
    b.field("cpt", &SlashHero::cpt);
    b.field("dx", &SlashHero::dx);
}

SlashHero::~SlashHero() { live--; }

void SlashHero::construct(Entity* o, double x, double y) {
    live++;
    underwater = false;
    sp = 0.5;
    impact = false;
    dx = 0;
    cpt = 0;
    Projectile::construct(ProjectileKind::PSlashHero, o, x, y);
    hitted.clear();
    RestrictTime e = era();
    // Half sizes: the full width is 0.6 in Past, 0.8 in Present and 0.4 otherwise.
    double hw = e == RestrictTime::Past ? 0.3 : e == RestrictTime::Present ? 0.4 : 0.2;
    double hh = e == RestrictTime::Futur ? 0.6 : 0.8;
    collideBounds->set(-hw, -hh, hw, hh);
    hitBounds->set(-hw, -hh, hw, hh);
    auto* h = dynamic_cast<Hero*>(o);
    rot = h ? h->lastLR : 6;
    if (rot == 4) {
        sprite->set_rotation2D(M_PI);
        sprite->set_dir(4);
        if (is3D) {
            targetRotation = M_PI;
            set_rotation(M_PI);
        }
    } else {
        sprite->set_rotation2D(0);
        sprite->set_dir(6);
    }
    if (is3D) {
        sp = 0.3;
        if (auto* s3 = dynamic_cast<Sprite3d*>(sprite.get()); s3 && s3->obj) {
            light = rt::create<h3d::scene::PointLight>(s3->obj);
            if (auto c = light->get_color()) c->set(1, 3, 8, 1);
            if (light->pshader && light->pshader->params) light->pshader->params->set(0.1, 0.2, 1, 1);
        }
        sprite->set_visible(false);
        // The captured reference keeps the wave alive until the timer has run, even if it is
        // removed first.
        rt::Ref<SlashHero> self(this);
        event->wait(0.05, [self] { self->sprite->set_visible(true); });
        sprite->set_blendMode(Sprite::BlendMode::Alpha);
        if (auto* s3 = dynamic_cast<Sprite3d*>(sprite.get()); s3 && s3->obj) {
            std::vector<rt::Ref<h3d::mat::Material>> mats;
            s3->obj->getMaterials(mats);
            for (auto& m : mats)
                for (auto* pass = m->mainPass(); pass; pass = pass->nextPass.get()) pass->set_culling(h3d::mat::Face::None);
        }
    } else {
        sprite->set_blendMode(Sprite::BlendMode::Add);
    }
    play(rt::String("move"));
    if (game && game->level)
        underwater = game->level->getCollideKind(rt::truncToInt(x), rt::truncToInt(y), true) == map::CollideKind::UnderWater;
    speed = 0.6;
}

void SlashHero::shieldFx() {
    hitFx();
    remove();
}

void SlashHero::update(double dt) {
    // While time is stopped, dividing by the game speed undoes the slowdown: dt 0.1 at speed 0.1
    // gives s = 1. The animation is moved on by the missing s - dt, capped at its frame count.
    double s = dt;
    if (game && game->stopTime && game->speed > 0) {
        s = dt / game->speed;
        double f = sprite->get_currentFrame() + (s - dt) * sprite->get_currentSpeed() / 60;
        int32_t n = sprite->get_frameCount();
        sprite->set_currentFrame(n > 0 ? std::min(f, double(n)) : f);
    }
    Entity::update(s);
    if (impact || isRemoved() || !game || !game->level) return;
    rt::String id = game->level->id();
    bool pboss = id == rt::String("PFinalBoss"), sboss = id == rt::String("SFinalBoss");
    double T = pboss ? 40 : sboss ? 80 : is3D ? 25 : 30;
    // k stays 1 until the age passes T, then loses 0.08 per unit of age. With T = 30 it falls
    // under 0.1 past age 41.25, about 28 steps at 1.5 each.
    double k = 1 - std::max(0.0, (cpt - T) * 0.08);
    dx += (rot == 6 ? 1 : -1) * k * sp * s;
    // Direction 4 gives -1 and direction 6 gives 1.
    double sigma = (sprite->dir % 4) - 1;
    // In these three levels the wave flies on its own; elsewhere its x is rebuilt from the hero's,
    // so it follows his moves with dx as the growing lead.
    if (sboss || pboss || id == rt::String("BigThing"))
        sprite->set_x(sprite->x + speed * sigma * s);
    else if (game->hero)
        sprite->set_x(game->hero->sprite->x + sigma * 0.4 + dx);
    if (!is3D) {
        if (auto c = sprite->get_color()) {
            c->x = std::sin(cpt) + 1.5;
            c->y = std::sin(cpt) + 1.5;
        }
        sprite->set_alpha(k);
    } else if (light) {
        if (auto c = light->get_color()) c->set(k, 2 * k, 3 * k, 1);
    }
    // Inside a wall the wave ages 7.5 a step instead of 1.5, so it fades early rather than
    // stopping dead.
    if (game->forcePlatform && isStuckInWall()) cpt += 6 * s;
    cpt += 1.5 * s;
    if (k < 0.1) {
        remove();
    } else {
        bool hurtOne = false;
        auto list = game->fighters;
        for (auto& f : list) {
            if (!f || dynamic_cast<Hero*>(f.get())) continue;
            if (auto* m = dynamic_cast<Mob*>(f.get()))
                if (m->kind.name == rt::String("PFlyingMine") || m->kind.name == rt::String("PFan")) continue;
            if (!f->hit(this)) continue;
            // Unchanged life means a block, also when canPowerHit refused the blow. Off screen a
            // block is ignored and the wave goes on.
            int32_t before = f->life;
            if (f->canPowerHit(rt::String("Hero"))) f->hurt(this, wstats);
            if (f->life == before) {
                if (f->intoScreen()) {
                    shieldFx();
                    impact = true;
                }
            } else {
                hurtOne = true;
            }
        }
        // Removal waits for the end of the loop, so one wave can hurt several fighters in the same
        // step.
        if (hurtOne) {
            remove();
        } else if (!isRemoved()) {
            auto all = game->entities;
            for (auto& e : all) {
                auto* a = dynamic_cast<Actionable*>(e.get());
                if (!a || std::find(hitted.begin(), hitted.end(), e) != hitted.end()) continue;
                if (std::abs(e->sprite->get_z() - sprite->get_z()) < 1.3 && e->hit(this)) {
                    a->heroHit();
                    hitted.push_back(e);
                }
            }
        }
    }
    if (underwater && !isRemoved() &&
        game->level->getCollideKind(rt::truncToInt(sprite->x), rt::truncToInt(sprite->y), true) != map::CollideKind::UnderWater)
        remove();
}

}  // namespace ent::p::projectiles
