// The mushroom bumpers: boxes, glow, the hero's bounce and the flying one's drift and dip.
#include "ent/active/MushBump.h"

#include <cmath>

#include "ent/FighterBase.h"
#include "ent/HeroApi.h"
#include "ent/active/ObjectSound.h"
#include "ent/p/Hero.h"
#include "ent/p/fx/MushBumping.h"
#include "ent/p/monsters/Shells.h"
#include "ent/p/objects/Props.h"
#include "game/Game.h"
#include "game/Sprite.h"
#include "game/Sprite3d.h"
#include "game/WaitEvent.h"
#include "h2d/col/Bounds.h"
#include "h3d/Vector.h"
#include "h3d/scene/Light.h"
#include "h3d/scene/Object.h"
#include "h3d/shader/PointLight.h"
#include "hxd/snd/Channel.h"
#include "rt/Class.h"
#include "rt/Reflect.h"

namespace ent::active {

namespace mush_bump_impl {
namespace {

// The bounce animation once; its end lets the bumper bounce again.
template <class B>
void playBounce(B& b) {
    Sprite::PlayOptions o;
    o.loop = false;
    // The reference held by the callback keeps the bumper alive until the animation ends, when
    // bumping is cleared.
    rt::Ref<B> self(&b);
    o.onEnd = [self] { self->bumping = false; };
    b.play(rt::String(""), o);
}

// A rock or a shell that touches a bumper is thrown up; the bounce plays as for the hero.
template <class B>
void bounceFighter(B& b, p::Fighter& f) {
    // Set before the animation starts, so the bumper counts as busy at once and ignores the hero
    // too.
    b.bumping = true;
    f.zAcc = -0.5;
    playBounce(b);
}

// The platform hero thrown upwards.
void throwHero(Game& g) {
    // A hero of another class is left alone, though the bumper still plays its bounce.
    if (auto* h = dynamic_cast<p::Hero*>(g.hero.get())) {
        h->bumped = true;
        h->zAcc = -0.1;
        h->set_state(p::HeroState::Jump);
    }
}

}  // namespace
}  // namespace mush_bump_impl

QV_REFLECT(ent::active::MushBump, "ent.active.MushBump") { b.field("bumping", &MushBump::bumping); }

QV_REFLECT(ent::active::MushBumpFly, "ent.active.MushBumpFly") {
    b.field("bumping", &MushBumpFly::bumping);
    b.field("cpt", &MushBumpFly::cpt);
    b.field("speed", &MushBumpFly::speed);
    b.field("dist", &MushBumpFly::dist);
    b.field("oy", &MushBumpFly::oy);
    b.field("dy", &MushBumpFly::dy);
    b.field("stopMove", &MushBumpFly::stopMove);
}

MushBump::MushBump() = default;
MushBump::~MushBump() = default;
MushBumpFly::MushBumpFly() = default;
MushBumpFly::~MushBumpFly() = default;

// The light is a child of the model, one unit above its origin, so it follows a bumper that moves.
// Callers must accept null: there is no light in 2D or without a model.
rt::Ref<h3d::scene::PointLight> MushBump::glow(Active& a, double r, double g, double b) {
    auto* s3 = dynamic_cast<Sprite3d*>(a.sprite.get());
    if (!a.is3D || !s3 || !s3->obj) return nullptr;
    auto l = rt::create<h3d::scene::PointLight>(s3->obj);
    l->set_z(1);
    if (auto c = l->get_color()) c->x = r, c->y = g, c->z = b, c->w = 1;
    if (l->pshader && l->pshader->params) l->pshader->params->set(0.2, 0.1, 1.5, 1);
    return l;
}

// ---- the bumper

void MushBump::construct(const rt::String& id_, double x, double y) {
    bumping = false;
    Active::construct(rt::String("MushBump"), x, y, id_);
    // The hit box reaches 0.05 higher than the solid one, so a hero standing on top, kept out of
    // the solid box, still touches the hit box.
    collideBounds->set(-0.5, -0.65, 0.5, 0);
    hitBounds->set(-0.5, -0.7, 0.5, 0);
    light = glow(*this, 5, 2, 1);
    // It blocks nothing until it has been on screen once.
    set_isCollide(false);
}

// False while a bounce runs, so one landing throws the hero once. Being on the ground is part of
// the test: passing through the hit box in the air does not count.
bool MushBump::heroLands() {
    if (!game || !game->hero || !game->heroApi || bumping) return false;
    auto& h = *game->hero;
    auto& api = *game->heroApi;
    return h.life > 0 && !api.isJumping() && h.hit(this, std::nullopt, std::nullopt, std::nullopt, true) &&
           api.get_onGround();
}

void MushBump::update(double dt) {
    Active::update(dt);
    // Once solid, the bumper is not made passable again here when it leaves the screen.
    if (!isCollide && intoScreen()) set_isCollide(true);
    // Works on a copy of the list, so a change to game->fighters during the loop cannot upset it.
    // bumping is tested only before the loop, so several rocks or shells touching at once are all
    // thrown.
    if (!bumping && game)
        for (auto& f : std::vector<rt::Ref<FighterBase>>(game->fighters)) {
            auto* pf = dynamic_cast<p::Fighter*>(f.get());
            if (!pf || !(dynamic_cast<p::objects::Rock*>(pf) || dynamic_cast<p::monsters::BlueShell*>(pf))) continue;
            if (f->hit(this)) mush_bump_impl::bounceFighter(*this, *pf);
        }
    if (!heroLands()) return;
    // Set now although the animation starts 0.05 later; otherwise the updates in between could
    // start a second bounce.
    bumping = true;
    rt::Ref<MushBump> self(this);
    event->wait(0.05, [self] { mush_bump_impl::playBounce(*self); });
    mush_bump_impl::throwHero(*game);
    playSound(this, "sfxBank/mobs/mushbump.wav");
}

// ---- the flying bumper

void MushBumpFly::construct(const rt::Value& value, const rt::String& id_, double x, double y) {
    stopMove = false;
    rocks.clear();
    rocksFound = false;
    dist = 0;
    dy = 0;
    cpt = 0;
    speed = 0.02;
    bumping = false;
    Active::construct(rt::String("MushBumpFly"), x, y, id_);
    // A thin platform rather than a box down to the ground: it is solid from 0.75 to 0.45 above
    // the origin, with the hit box again 0.05 higher.
    collideBounds->set(-0.5, -0.75, 0.5, -0.45);
    hitBounds->set(-0.5, -0.8, 0.5, -0.6);
    if (!value.isNull()) {
        dist = rt::getField(value, rt::String("d")).toFloat();
        // Turns become radians: t 0.25 gives pi/2, so the drift starts at its far end, dist away
        // from oy. With a null value dist stays 0 and the bumper hovers in place.
        cpt = rt::getField(value, rt::String("t")).toFloat() * 2 * M_PI;
    }
    oy = y;
    // The stalk is drawn without fog (a model without that part keeps its materials).
    if (auto* s3 = dynamic_cast<Sprite3d*>(sprite.get()); s3 && s3->obj && s3->obj->getObjectByName(rt::String("Cylinder001"))) {
        Sprite3d::Props p;
        p.fog = false;
        s3->setProps(p, rt::String("Cylinder001"));
    }
    light = MushBump::glow(*this, 2, 5, 1);
}

void MushBumpFly::update(double dt) {
    Active::update(dt);
    // Computed afresh from oy each time, so the drift and the dip never add up to a lasting shift.
    // With oy 10, dist 2, cpt pi/2 and no dip, y is 12.
    sprite->set_y(oy + dist * std::sin(cpt) + std::sin(dy) * 0.5);
    if (!stopMove) cpt += speed * dt;
    if (!bumping && game) {
        // The rocks are collected once, so one created later is not noticed by this bumper.
        if (!rocksFound) {
            rocksFound = true;
            for (auto& e : game->entities)
                if (auto* r = dynamic_cast<p::objects::Rock*>(e.get())) rocks.push_back(rt::Ref<p::objects::Rock>(r));
        }
        for (size_t i = 0; i < rocks.size(); i++) {
            auto& r = *rocks[i];
            if (!r.hit(this)) continue;
            // A rock gone since: dropped, and no other rock is looked at in this update.
            if (r.isRemoved()) {
                rocks.erase(rocks.begin() + long(i));
                break;
            }
            mush_bump_impl::bounceFighter(*this, r);
        }
    }
    if (bumping || !game || !game->hero || !game->heroApi) return;
    auto& h = *game->hero;
    auto& api = *game->heroApi;
    if (!(h.life >= 1 && !api.isJumping() && h.hit(this, std::nullopt, std::nullopt, std::nullopt, true) &&
          api.get_onGround()))
        return;
    bumping = true;
    rt::Ref<MushBumpFly> self(this);
    // The dip: down by up to half a tile and back.
    event->waitUntil([self](double s) {
        if (self->dy <= M_PI) {
            // At dt 1 it takes 32 steps to pass pi. The sine is near zero there, so resetting dy
            // to 0 causes no visible jump.
            self->dy += s * 0.1;
            return false;
        }
        self->dy = 0;
        return true;
    });
    // Freezes the drift phase until the bounce animation starts; the dip has its own phase and
    // goes on meanwhile.
    stopMove = true;
    event->wait(0.05, [self] {
        mush_bump_impl::playBounce(*self);
        self->stopMove = false;
    });
    // Puts the hero exactly on top of the solid box before the throw: with the bumper at y 10 he
    // starts from 9.25, wherever in the hit box he touched it.
    h.sprite->set_y(sprite->y + collideBounds->yMin);
    mush_bump_impl::throwHero(*game);
    playSound(this, "sfxBank/mobs/mushbump.wav");
    p::fx::MushBumping::construct(*this);
}

}  // namespace ent::active
