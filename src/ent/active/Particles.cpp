// The particle fountain: parameters, emission and the particles' motion.
#include "ent/active/Particles.h"

#include <cmath>

#include "game/Game.h"
#include "game/Sprite.h"
#include "game/Sprite3d.h"
#include "game/WaitEvent.h"
#include "h3d/mat/Material.h"
#include "h3d/mat/Pass.h"
#include "h3d/mat/Texture.h"
#include "h3d/parts/Particles.h"
#include "hxd/Math.h"
#include "hxd/Res.h"
#include "hxd/res/Image.h"
#include "hxd/res/Loader.h"
#include "map/Level.h"
#include "rt/Class.h"
#include "rt/Map.h"
#include "rt/Number.h"
#include "rt/Reflect.h"

namespace ent::active {

namespace particles_impl {
namespace {

// The record's number, or the default written into the record when missing.
double param(const rt::Value& rec, const char* name, double dflt) {
    // Only a missing field takes the default: a stored 0 stays 0, so a `fade` of 0 really turns
    // the fading off.
    rt::Value v = rt::getField(rec, rt::String(name));
    if (v.isNull()) {
        rt::setField(rec, rt::String(name), rt::Value(dflt));
        return dflt;
    }
    return v.toFloat();  // a value of another shape fails with the conversion's text
}

// Spreads evenly from -1 to 1: a draw of 0 gives -1, a draw of 0.5 gives 0.
double srand1() { return hxd::Math::random() * 2 - 1; }

}  // namespace
}  // namespace particles_impl

QV_REFLECT(ent::active::Particles, "ent.active.Particles") {
    b.field("params", &Particles::params);
    b.field("emitCount", &Particles::emitCount);
    b.field("doEmit", &Particles::doEmit);
    b.method("stop", &Particles::stop);
}

Particles::Particles() = default;
Particles::~Particles() = default;

void Particles::construct(const rt::String& kind, const rt::String& id_, const rt::Value& value, double x, double y) {
    using particles_impl::param;
    doEmit = true;
    emitCount = 0;
    Active::construct(kind, x, y, id_, value);
    params = value.isNull() ? rt::Value(rt::create<rt::Anon>()) : value;
    p.power = param(params, "power", 1), p.ray = param(params, "ray", 1), p.g = param(params, "g", 1);
    p.size = param(params, "size", 1), p.time = param(params, "time", 1), p.emit = param(params, "emit", 1);
    p.fade = param(params, "fade", 1), p.speed = param(params, "speed", 1), p.angle = param(params, "angle", 0.25);
    // These two flags have no default: when missing they count as false and are not written into
    // the record.
    p.rot = rt::getField(params, rt::String("rot")).isTrue();
    p.water = rt::getField(params, rt::String("water")).isTrue();
    auto opt = [&](const char* n) { return rt::getField(params, rt::String(n)); };
    // The three offsets are added to the placed position, while `cullDist` multiplies the sprite's
    // own radius.
    if (!opt("z").isNull()) sprite->set_z(sprite->get_z() + opt("z").toFloat());
    if (!opt("x").isNull()) sprite->set_x(sprite->x + opt("x").toFloat());
    if (!opt("y").isNull()) sprite->set_y(sprite->y + opt("y").toFloat());
    auto* s3 = dynamic_cast<Sprite3d*>(sprite.get());
    if (s3 && !opt("cullDist").isNull()) s3->ray *= opt("cullDist").toFloat();
    // Stays null for a 2D sprite and for a model that is no particle group; emission then only
    // counts, and nothing moves.
    parts = s3 ? rt::Ref<h3d::parts::Particles>(dynamic_cast<h3d::parts::Particles*>(s3->obj.get())) : nullptr;
    if (parts) {
        rt::Value img = opt("p");
        if (!img.isNull()) {
            auto loader = hxd::Res::get_loader();
            auto res = loader->loadCache<hxd::res::Image>(rt::String("futur/fx/particles/") + img.toString() + rt::String(".png"));
            auto tex = rt::Ref<h3d::mat::Texture>(dynamic_cast<h3d::mat::Texture*>(res->toTexture().get()));
            if (tex && parts->material) parts->material->set_texture(tex);
        }
        parts->set_hasColor(true);
        parts->sortMode = h3d::parts::SortMode::Sort;
        s3->set_blendMode(p.water ? Sprite::BlendMode::Alpha : Sprite::BlendMode::AlphaLight);
        if (parts->material) {
            // Blended particles must not write depth, or one could cut holes into others that
            // overlap it.
            if (auto pass = parts->material->mainPass()) pass->set_depthWrite(false);
            parts->material->set_castShadows(false);
            Sprite3d::Props props;
            props.fog = false;
            Sprite3d::initProps(*parts->material, props);
        }
    }
    set_isCollide(false);
    persist = false;
}

void Particles::emitOne() {
    emitted++;
    if (!parts) return;
    h3d::parts::Particle* q = parts->alloc();
    q->size = p.size * 0.3;
    q->x = sprite->x, q->y = sprite->y, q->z = sprite->get_z();
    q->r = q->g = q->b = q->a = 1;
    q->frame = 0;
    q->ratio = 1;
    q->rotation = p.rot ? hxd::Math::random() * 2 * M_PI : 0;
    // Picks a direction around straight up, with `ray` as the spread, and scales it to the length
    // `power`. With both at 1 and the widest draw (0.3, 0.3, 1) the length is 1.086, so the upward
    // part becomes 0.92.
    double dx = particles_impl::srand1() * p.ray * 0.3, dy = particles_impl::srand1() * p.ray * 0.3, dz = 1;
    double len = std::sqrt(dx * dx + dy * dy + dz * dz);
    dx *= p.power / len, dy *= p.power / len, dz *= p.power / len;
    q->time = p.time * 60;
    // Tilts the direction about the x axis towards +y. For a particle going straight up, an
    // `angle` of 0.25 gives 0.71 along y and 0.71 upwards, and 0.5 lays it flat along y. The
    // locals keep the untilted values, which both lines need.
    double a = -p.angle * M_PI;
    q->dx = dx;
    q->dy = std::cos(a) * dy - std::sin(a) * dz;
    q->dz = std::sin(a) * dy + std::cos(a) * dz;
}

void Particles::moveParticles(double dt) {
    if (!parts) return;
    double f = p.fade * dt * 0.03, m = p.speed * dt * 0.05, fall = p.g * dt * 0.01;
    map::Level* lvl = game ? game->level.get() : nullptr;
    for (h3d::parts::Particle* q = parts->head; q;) {
        // Read before `remove`, which takes the particle out of the list being walked.
        h3d::parts::Particle* next = q->next;
        q->time -= dt;
        bool gone = false;
        // A particle past its time is not dropped at once: it moves on while its alpha runs out,
        // about 34 steps of dt 1 at a `fade` of 1.
        if (q->time < 0) {
            q->a -= f;
            // Without fading the alpha never runs out, so such a particle ends by rising above 50
            // or sinking below the ground instead.
            if (f == 0 && (q->z > 50 || (lvl && q->z < lvl->getHeight(q->x, q->y, q->z)))) gone = true;
            if (q->a < 0) gone = true;
        }
        if (gone) {
            q->remove();
        } else {
            q->x += q->dx * m, q->y += q->dy * m, q->z += q->dz * m;
            q->dz -= fall;
        }
        q = next;
    }
}

void Particles::update(double dt) {
    // `stop` removes the emitter from inside this update, which may drop its last reference.
    rt::Ref<Particles> keep(this);
    Active::update(dt);
    if (scriptLock) return;
    if (doEmit) emitCount += p.emit * dt;
    // The fraction left over carries to the next step, so slow rates work: with `emit` 0.25 and dt
    // 1 the count reaches 1.25 on the fifth step and the first particle appears. The test is
    // strict, so a count of exactly 1 waits.
    while (emitCount > 1) {
        emitCount -= 1;
        emitOne();
    }
    moveParticles(dt);
}

void Particles::stop() {
    doEmit = false;
    rt::Ref<Particles> self(this);
    // The captured reference keeps the emitter alive until its last particle is gone. Without a
    // particle group it is removed on the first check.
    event->waitUntil([self](double) {
        if (self->parts && self->parts->count > 0) return false;
        self->remove();
        return true;
    });
}

void Particles::scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) {
    if (name == rt::String("coldStart")) {
        // The argument is in seconds of 60 steps: 0.5 runs 30 full updates here and now, before
        // `onEnd` is called. Zero or less runs none.
        int n = rt::clampToInt(std::ceil(args.toFloat() * 60));
        for (int i = 0; i < n; i++) update(1);
        if (onEnd) onEnd();
        return;
    }
    Active::scriptSpecial(name, args, onEnd);
}

void Particles::releaseCallbacks() {
    Active::releaseCallbacks();
    parts = nullptr;
}

}  // namespace ent::active
