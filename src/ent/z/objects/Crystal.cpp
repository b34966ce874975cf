/*
 * Carries a pillar round a centre and links its breaking to the waking of sleeping robots. Each
 * update derives the position afresh from ox, oy, ray and ang, so a change of centre carries the
 * pillar along. A blow clears breakable, darkens the texture and calls activateMonsters, which
 * picks from the robots sorted by distance through wakePositions. reactivate makes the pillar
 * breakable again after a timed blink, and disable lets its speed run down to a stop.
 */
#include "ent/z/objects/Crystal.h"

#include <algorithm>
#include <cmath>

#include "ent/z/monsters/Bot.h"
#include "game/Game.h"
#include "game/Sfx.h"
#include "game/Sprite3d.h"
#include "h3d/mat/Material.h"
#include "h3d/scene/Object.h"
#include "hxd/Math.h"
#include "hxd/Res.h"
#include "hxd/res/Loader.h"
#include "rt/Reflect.h"

QV_REFLECT(ent::z::objects::Crystal, "ent.z.objects.Crystal") {
    b.field("ang", &ent::z::objects::Crystal::ang);
    b.field("ray", &ent::z::objects::Crystal::ray);
    b.field("ox", &ent::z::objects::Crystal::ox);
    b.field("oy", &ent::z::objects::Crystal::oy);
    b.field("breakable", &ent::z::objects::Crystal::breakable);
    b.field("hits", &ent::z::objects::Crystal::hits);
}

namespace ent::z::objects {

namespace {

void cue(Entity* on, const char* path) { Sfx::playIfPresent(rt::String(path), on); }

// Null when the loader or the picture is absent; setLit then keeps the texture already shown,
// though `lit` has changed.
rt::Ref<h3d::mat::Texture> texture(bool lit) {
    const char* p = lit ? "futur/objects/pillarCristal/texture01.jpg" : "futur/objects/pillarCristal/texture02.jpg";
    auto* loader = hxd::Res::get_loader().get();
    if (!loader || !loader->exists(rt::String(p))) return nullptr;
    return Sprite3d::loadTexture(rt::String(""), rt::String(p));
}

}  // namespace

void Crystal::construct(double cx, double cy, double r, double a, double sp) {
    hits = 0;
    breakable = true;
    lit = true;
    ox = cx;
    oy = cy;
    ray = r;
    ang = a;
    Mob::construct(rt::String("ZCrystal"), cx + r * std::cos(a), cy + r * std::sin(a));
    setBoxes(-0.25, -0.25, 0.25, 0.25, -0.25, -0.25, 0.25, 0.25);
    speed = sp;
    play(rt::String(""));
}

void Crystal::setLit(bool on) {
    lit = on;
    auto* s3 = dynamic_cast<Sprite3d*>(sprite.get());
    if (!s3 || !s3->obj) return;
    auto t = texture(on);
    if (!t) return;
    std::vector<rt::Ref<h3d::mat::Material>> mats;
    s3->obj->getMaterials(mats);
    for (auto& m : mats) m->set_texture(t);
}

void Crystal::update(double dt) {
    Mob::update(dt);
    // Speed 0 freezes the pillar where it stands: it no longer follows ox and oy and wakes nobody
    // by chance.
    if (isRemoved() || speed == 0) return;
    ang += speed * dt;
    sprite->set_rotation(ang + M_PI + M_PI / 6);
    targetRotation = ang + M_PI + M_PI / 6;
    sprite->set_x(ox + ray * std::cos(ang));
    sprite->set_y(oy + ray * std::sin(ang));
    // Dividing by dt makes the chance 0.001 per step whatever the frame length: at dt 2, draws
    // under 0.002 pass. With both arguments 1, half of these calls draw 0 and wake nobody; the
    // rest wake the second nearest sleeper, if there are two.
    if (hxd::Math::random() / (game && game->dt > 0 ? game->dt : 1.0) < 0.001) activateMonsters(1, 1);
}

void Crystal::hurt(Entity*, const rt::Ref<rt::Anon>&, const rt::Value&) {
    if (!breakable) {
        cue(game ? game->hero.get() : nullptr, "sfxBank/fight/hit_block.wav");
        return;
    }
    cue(this, "sfxBank/fight/hit2.wav");
    hits++;
    breakable = false;
    setLit(false);
    activateMonsters(0, 2);
}

std::vector<int32_t> Crystal::wakePositions(int32_t from, int32_t draw, int32_t count) {
    std::vector<int32_t> r;
    int32_t n = std::min(draw, count);
    // Both tests are needed because n may equal count: for from 0, draw 2 and two robots, n is 2
    // and `i < count` ends the list at 0, 1.
    for (int32_t i = from; i <= n && i < count; i++) r.push_back(i);
    return r;
}

int32_t Crystal::activateMonsters(int32_t from, int32_t max) {
    if (!game) return 0;
    struct Candidate {
        monsters::Bot* m;
        double d;
    };
    std::vector<Candidate> c;
    for (auto& e : game->entities)
        if (auto* b = dynamic_cast<monsters::Bot*>(e.get()); b && b->sleeping && !b->isRemoved()) c.push_back({b, getDistTo(b)});
    std::stable_sort(c.begin(), c.end(), [](const Candidate& a, const Candidate& b) { return b.d > a.d; });
    int32_t draw = std::min(max, int32_t(hxd::Math::random() * (max + 1)));
    auto pos = wakePositions(from, draw, int32_t(c.size()));
    for (int32_t i : pos) c[size_t(i)].m->activate();
    return int32_t(pos.size());
}

void Crystal::reactivate() {
    rt::Ref<Crystal> self(this);
    auto total = makeCell(0.0), blink = makeCell(0.0);
    auto toggle = makeCell(false);
    // breakable stays false throughout the blink, so blows are blocked even while the pillar looks
    // lit.
    event->waitUntil([self, total, blink, toggle](double dt) {
        Crystal& c = *self;
        if (total->value > 80) {
            c.breakable = true;
            c.setLit(true);
            c.hits = 0;
            return true;
        }
        if (blink->value > 5) {
            c.setLit(!toggle->value);
            toggle->value = !toggle->value;
            blink->value = 0;
        }
        total->value += dt;
        blink->value += dt;
        return false;
    });
}

void Crystal::disable() {
    // Pending waits go first: a blink left by reactivate would light the pillar again.
    event->clear();
    setLit(false);
    rt::Ref<Crystal> self(this);
    event->waitUntil([self](double dt) {
        // The decay nears 0 without reaching it, so below 0.0001 the speed becomes exactly 0, the
        // value update tests. From 0.02 this takes about 174 steps.
        self->speed *= std::pow(0.97, dt);
        if (self->speed >= 0.0001) return false;
        self->speed = 0;
        return true;
    });
}

}  // namespace ent::z::objects
