/*
 * Builds the fighting game's effects and fireballs as entities that take their side and height
 * from a fighter, the ground or the caller. Short effects go through oneShot(), which removes them
 * when their animation ends; the charging fireball waits for release(), which puts a flying one in
 * its place. Lights hang on the level and trails run as queue steps, so neither ends with the
 * sprite: remove() drops the light and sets clear to stop the emitter. Effects that hold fighters
 * let go of them in releaseCallbacks().
 */
#include "ent/sf/Effects.h"

#include <cmath>
#include <memory>

#include "ent/PackPictures.h"
#include "ent/fx/FxParticles.h"
#include "ent/sf/Fighter.h"
#include "ent/sf/Rules.h"
#include "game/Game.h"
#include "game/Sfx.h"
#include "game/Sprite3d.h"
#include "h2d/col/Bounds.h"
#include "h3d/Vector.h"
#include "h3d/mat/Material.h"
#include "h3d/mat/Pass.h"
#include "h3d/mat/Texture.h"
#include "h3d/parts/Particles.h"
#include "h3d/scene/Light.h"
#include "h3d/scene/Mesh.h"
#include "h3d/shader/PointLight.h"
#include "hxd/Math.h"
#include "hxd/Res.h"
#include "hxd/res/Image.h"
#include "hxd/res/Loader.h"
#include "hxd/res/Sound.h"
#include "map/Level.h"
#include "rt/Reflect.h"

QV_REFLECT(ent::sf::Trail, "ent.sf.Trail") {}
QV_REFLECT(ent::sf::KickDownFx, "ent.sf.KickDownFx") {}
QV_REFLECT(ent::sf::Tatsu, "ent.sf.Tatsu") {}
QV_REFLECT(ent::sf::DashBackFx, "ent.sf.DashBackFx") {}
QV_REFLECT(ent::sf::DashFrontFx, "ent.sf.DashFrontFx") {}
QV_REFLECT(ent::sf::Shoryuken, "ent.sf.Shoryuken") {}
QV_REFLECT(ent::sf::HitFx, "ent.sf.HitFx") {}
QV_REFLECT(ent::sf::BlockFx, "ent.sf.BlockFx") {}
QV_REFLECT(ent::sf::Hadoken0, "ent.sf.Hadoken0") { b.method("release", &ent::sf::Hadoken0::release); }
QV_REFLECT(ent::sf::Hadoken, "ent.sf.Hadoken") {
    b.field("speed", &ent::sf::Hadoken::speed);
    b.field("clear", &ent::sf::Hadoken::clear);
}
QV_REFLECT(ent::sf::PsychoFx, "ent.sf.PsychoFx") {}
QV_REFLECT(ent::sf::HeroPower, "ent.sf.HeroPower") {}

namespace ent::sf {

namespace {

Sprite3d* s3(Entity& e) { return dynamic_cast<Sprite3d*>(e.sprite.get()); }

// Empty for a sprite that is not 3D or has no object, so the helpers built on it do nothing there.
std::vector<rt::Ref<h3d::mat::Material>> materials(Entity& e) {
    std::vector<rt::Ref<h3d::mat::Material>> mats;
    if (auto* s = s3(e); s && s->obj) s->obj->getMaterials(mats);
    return mats;
}

// Effects copy the fighter's scaleX, whose sign gives the side it faces. A negative scale reverses
// the winding of the triangles, and culling would then hide the faces meant to be seen.
void noCulling(Entity& e) {
    for (auto& m : materials(e))
        if (m->mainPass()) m->mainPass()->set_culling(h3d::mat::Face::None);
}

// Plays the effect once and removes it at the end. The end is kept by the effect's own
// animation, so it holds the effect through a cell that a step of the game's queue empties once
// the effect is removed (by its end or earlier): a lasting hold would keep a removed effect alive.
void oneShot(Entity& e) {
    auto cell = std::make_shared<rt::Ref<Entity>>(&e);
    Sprite::PlayOptions o;
    o.smooth = false;
    o.loop = false;
    o.onEnd = [cell] {
        // The local reference keeps the effect alive through remove(), even if the cell is emptied
        // meanwhile.
        if (rt::Ref<Entity> self = *cell) self->remove();
    };
    e.play(rt::String(""), o);
    if (e.game && e.game->event)
        e.game->event->waitUntil([cell](double) {
            if (*cell && !(*cell)->isRemoved()) return false;
            *cell = nullptr;
            return true;
        });
}

// Without the picture the model keeps its own texture.
void retexture(Entity& e, const char* material, const char* path) {
    auto tex = packTexture(path);
    if (!tex) return;
    for (auto& m : materials(e))
        if (m->name == rt::String(material)) m->set_texture(tex);
}

void playSound(Entity& e, const char* path) {
    auto* loader = hxd::Res::get_loader().get();
    rt::String p(path);
    if (loader && loader->exists(p)) Sfx::play(loader->loadCache<hxd::res::Sound>(p), &e);
}

// The parent test lets a second call do nothing, which matters because a fireball can be removed
// more than once in a frame.
void dropLight(rt::Ref<h3d::scene::PointLight>& l) {
    if (l && l->parent) l->remove();
}

double groundZ(Entity& e) {
    return e.game && e.game->level ? e.game->level->getHeight(e.sprite->x, e.sprite->y, e.sprite->get_z()) : 0;
}

}  // namespace

bool isOpponent(const Fighter* f) { return f && f->kind.tag == EntityKind::EMob; }

// The light is a child of the level's root and only follows the sprite's object, so the effect has
// to keep the reference and pass it to dropLight() when it ends. Opponents get violet, others a
// cyan blue.
rt::Ref<h3d::scene::PointLight> effectLight(Entity& fx, bool opponent, double lx) {
    auto* s = s3(fx);
    auto l = rt::create<h3d::scene::PointLight>(fx.game && fx.game->level ? fx.game->level->root3d : nullptr);
    l->x = lx;
    l->z = 1;
    auto c = l->get_color();
    if (opponent)
        c->x = 2, c->y = 1, c->z = 4;
    else
        c->x = 1, c->y = 3, c->z = 4;
    c->w = 1;
    l->pshader->params = rt::create<h3d::Vector>(0.1, 0.2, 1.5, 1.0);
    if (s && s->obj) l->set_follow(s->obj);
    return l;
}

// clear points into the effect itself; the first step also holds self, so the flag stays valid for
// as long as it is read. Once it turns true that step ends and lets go of the effect, while the
// second step holds only the particles and runs until they have faded.
void particleTrail(Entity& fx, const bool* clear, const char* image, int32_t n, double S, double R, double K) {
    if (!fx.game) return;
    auto P = ent::fx::fxParticles(*fx.game, image);
    rt::Ref<Entity> self(&fx);
    auto c = makeCell(1.0);
    fx.game->event->waitUntil([self, clear, P, c, n, S, R](double dt) {
        if (*clear) return true;
        if (c->value >= 1) {
            double sx = self->sprite->get_scaleX();
            for (int32_t i = 0; i < n; i++) {
                auto* p = P->alloc();
                p->r = p->g = p->b = p->a = 1;
                // Multiplying by sx puts the particles behind the effect on either side: with sx
                // at -1 they start up to 0.2 towards larger x and drift that way.
                p->x = self->sprite->x - hxd::Math::random() * 0.2 * sx;
                p->y = self->sprite->y;
                p->z = self->sprite->get_z() + 1 + hxd::Math::srand(0.2);
                p->size = S + hxd::Math::random() * R;
                p->rotation = hxd::Math::random() * M_PI * 2;
                p->fx = -(0.01 + hxd::Math::random() * 0.02) * sx;
                p->fz = hxd::Math::random() < 0.8 ? 0 : hxd::Math::srand(0.04);
                // dy is a countdown here, not a movement: after 3 to 6 frames the alpha starts to
                // fall by 0.075 per frame, so a particle lasts roughly 16 to 20 frames.
                p->dy = 3 + hxd::Math::random() * 3;
            }
            c->value = 0;
        }
        c->value += 0.5 * dt;
        return false;
    });
    fx.game->event->waitUntil([P, K](double dt) {
        for (auto* p = P->head; p;) {
            auto* next = p->next;
            p->x += p->fx * dt;
            p->z += p->fz * dt;
            p->dy -= dt;
            p->size -= K * dt;
            if (p->dy < 0) {
                p->a -= 0.075 * dt;
                if (p->a <= 0) p->remove();
            }
            p = next;
        }
        if (P->count == 0 && !P->head) {
            P->remove();
            return true;
        }
        return false;
    });
}

// ---- trails

void Trail::construct(FxKind k, Fighter* o) {
    owner = o;
    Entity::construct(EntityKind::of(k), o->sprite->x, o->sprite->y);
    sprite->set_scaleX(o->sprite->get_scaleX());
    sprite->set_z(o->sprite->get_z());
    noCulling(*this);
    oneShot(*this);
}

void Trail::update(double dt) {
    Entity::update(dt);
    if (!owner) return;
    // Only x and z follow the owner; y stays where the trail began.
    sprite->set_x(owner->sprite->x);
    sprite->set_z(owner->sprite->get_z());
}

void Trail::releaseCallbacks() {
    Entity::releaseCallbacks();
    owner = nullptr;
}

// ---- flashes

namespace {
void flash(Entity& e, double z, double scaleX) {
    e.sprite->set_z(z);
    e.sprite->set_scaleX(scaleX);
    // With a depth test that passes regardless, the flash shows even where a fighter stands in
    // front of it.
    for (auto& m : materials(e))
        if (m->mainPass()) m->mainPass()->set_depthTest(h3d::mat::Compare::Always);
    oneShot(e);
}
}  // namespace

void HitFx::construct(double x, double y, double z, double scaleX) {
    Entity::construct(EntityKind::of(FxKind::FxHit), x, y);
    flash(*this, z, scaleX);
}

void BlockFx::construct(double x, double y, double z, double scaleX) {
    Entity::construct(EntityKind::of(FxKind::FxBlock), x, y);
    flash(*this, z, scaleX);
    // Repeat lets texture coordinates beyond 0 to 1 tile instead of stretching the edge. Each
    // lookup may come back null, and the texture then keeps its wrapping.
    if (auto* s = s3(*this); s && s->obj)
        if (auto o = s->obj->getObjectByName(rt::String("shield01")))
            if (auto* m = o->asMesh(); m && m->material)
                if (auto t = m->material->get_texture()) t->set_wrap(h3d::mat::Wrap::Repeat);
}

// ---- the fireball

void Hadoken0::construct(Fighter* o, Fighter* t, double x, double y) {
    Entity::construct(EntityKind::of(ProjectileKind{ProjectileKind::PHadoken0, nullptr}), x, y);
    owner = o;
    target = t;
    sprite->set_scaleX(o->sprite->get_scaleX());
    if (collideBounds) collideBounds->set(-0.5, -0.5, 0.5, 0.5);
    if (hitBounds) hitBounds->set(-0.5, -0.5, 0.5, 0.5);
    sprite->set_z(groundZ(*this));
    noCulling(*this);
    bool opp = isOpponent(o);
    if (opp) {
        retexture(*this, "spark01", "futur/fx/sfhadoken01/sparkB01[ALPHA].png");
        retexture(*this, "Sphere", "futur/fx/sfhadoken01/sphereB01[ALPHA].png");
        sprite->set_z(sprite->get_z() + 0.2);
    }
    light = effectLight(*this, opp, 0.5);
}

void Hadoken0::release() {
    // The flying fireball appears 0.8 ahead on the side faced: from x 5 with scaleX -1 it starts
    // at 4.2. It is made before remove(), while owner and target are still held.
    if (owner) rt::create<Hadoken>(owner.get(), target.get(), sprite->x + 0.8 * sprite->get_scaleX(), sprite->y);
    remove();
}

void Hadoken0::remove() {
    dropLight(light);
    Entity::remove();
}

void Hadoken0::releaseCallbacks() {
    Entity::releaseCallbacks();
    owner = target = nullptr;
}

void Hadoken::construct(Fighter* o, Fighter* t, double x, double y) {
    // clear has to be false before particleTrail() gets its address, or the emitter would end on
    // its first step.
    clear = false;
    speed = 0.12;
    Entity::construct(EntityKind::of(ProjectileKind{ProjectileKind::PHadoken, nullptr}), x, y);
    owner = o;
    target = t;
    sprite->set_scaleX(o->sprite->get_scaleX());
    if (collideBounds) collideBounds->set(-0.5, -0.5, 0.5, 0.5);
    if (hitBounds) hitBounds->set(-0.5, -0.5, 0.5, 0.5);
    sprite->set_z(groundZ(*this));
    noCulling(*this);
    bool opp = isOpponent(o);
    if (opp) {
        retexture(*this, "fireball01", "futur/fx/sfhadoken02/fireballB01[ALPHA].png");
        retexture(*this, "fireball02", "futur/fx/sfhadoken02/fireballB02[ALPHA].png");
        sprite->set_z(sprite->get_z() + 0.2);
    }
    particleTrail(*this, &clear,
                  opp ? "futur/fx/sfhadoken02/fireballB03[ALPHA].png" : "futur/fx/sfhadoken02/fireball03[ALPHA].png", 5,
                  0.8, 0.4, 0.05);
    light = effectLight(*this, opp);
}

void Hadoken::update(double dt) {
    // remove() can run several times below, and the code still reads the sprite after it; keep
    // holds the fireball until the method returns.
    rt::Ref<Hadoken> keep(this);
    Entity::update(dt);
    double sx = sprite->get_scaleX();
    sprite->set_x(sprite->x + speed * sx * dt);
    double x = sprite->x;
    if (x < rules::XLO || x > rules::XHI) remove();
    // The steps after a removal still run: the fireball can land on the frame it leaves.
    if (target && target->state != State::Dead && target->hitTest(0.3, x - 0.2 * sx, sprite->get_z())) {
        if (target->doDamage(12, true)) rt::create<HitFx>(x, sprite->y, sprite->get_z() + 1, sx);
        playSound(*this, "sfxBank/sf/hadoken_hit.wav");
        remove();
    }
    if (!game) return;
    // With the box of -0.5 to 0.5, half is 0.5: fireballs at x 3.0 and 3.4 meet, those at 3.0 and
    // 3.6 do not. Owners are not compared, and both fireballs end, each with its own flash.
    double half = collideBounds ? (collideBounds->xMax - collideBounds->xMin) / 2 : 0.5;
    auto list = game->entities;  // a copy: meeting fireballs leave the list
    for (auto& e : list) {
        auto* other = dynamic_cast<Hadoken*>(e.get());
        if (!other || other == this) continue;
        if (std::abs(other->sprite->x - x) < half) {
            other->remove();
            remove();
            rt::create<BlockFx>(x, sprite->y, sprite->get_z() + 1, sx);
            rt::create<BlockFx>(other->sprite->x, sprite->y, sprite->get_z() + 1, other->sprite->get_scaleX());
            playSound(*this, "sfxBank/sf/hadoken_hit.wav");
        }
    }
}

void Hadoken::remove() {
    clear = true;
    dropLight(light);
    Entity::remove();
}

void Hadoken::releaseCallbacks() {
    Entity::releaseCallbacks();
    owner = target = nullptr;
}

// ---- the charge aura

void PsychoFx::construct(Fighter* o, double x, double y) {
    clear = false;
    Entity::construct(EntityKind::of(FxKind::FxPsycho), x, y);
    owner = o;
    sprite->set_scaleX(o->sprite->get_scaleX());
    sprite->set_z(o->sprite->get_z());
    noCulling(*this);
    particleTrail(*this, &clear, "futur/fx/sfhadoken02/fireballB03[ALPHA].png", 10, 1.5, 0.8, 0.07);
    oneShot(*this);
    light = effectLight(*this, true);
}

void PsychoFx::update(double dt) {
    Entity::update(dt);
    if (!owner) return;
    sprite->set_x(owner->sprite->x);
    sprite->set_z(owner->sprite->get_z());
    // The aura ends with its animation or once its owner has left the Crusher state, whichever
    // comes first, so the owner has to be in that state by the first update().
    if (owner->state != State::Crusher) remove();
}

void PsychoFx::remove() {
    clear = true;
    dropLight(light);
    Entity::remove();
}

void PsychoFx::releaseCallbacks() {
    Entity::releaseCallbacks();
    owner = nullptr;
}

// ---- the super's glow

void HeroPower::construct(Fighter* o) {
    // The glow is placed once, and no step here moves it along with the fighter.
    Entity::construct(EntityKind::of(FxKind::FxHeroPower), o->sprite->x, o->sprite->y);
    owner = o;
    sprite->set_scaleX(o->sprite->get_scaleX());
    sprite->set_z(o->sprite->get_z());
    noCulling(*this);
    oneShot(*this);
    light = effectLight(*this, false);
}

// Covers the animation's end and an earlier removal alike; without it the light would stay on the
// level's root.
void HeroPower::remove() {
    dropLight(light);
    Entity::remove();
}

void HeroPower::releaseCallbacks() {
    Entity::releaseCallbacks();
    owner = nullptr;
}

Trail::Trail() = default;
Trail::~Trail() = default;

Hadoken0::Hadoken0() = default;
Hadoken0::~Hadoken0() = default;

Hadoken::Hadoken() = default;
Hadoken::~Hadoken() = default;

PsychoFx::PsychoFx() = default;
PsychoFx::~PsychoFx() = default;

HeroPower::HeroPower() = default;
HeroPower::~HeroPower() = default;

}  // namespace ent::sf
