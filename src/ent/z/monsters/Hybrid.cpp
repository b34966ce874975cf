/*
 * Drives a boss guarded by three orbiting crystals whose triangle forms a force field. A script
 * first raises crystals and field and plays the entrance; until the script lock is lifted,
 * update() goes no further than the base class. After that each update turns the crystals, draws
 * the beams between them and throws out a hero found inside the triangle. Once no crystal is
 * breakable any more the field drops, blows count, and a timed chain of animations raises it
 * again. Death runs on timers in the game's queue: light ray, teleport, collapse of the room, then
 * the change of level.
 */
#include "ent/z/monsters/Hybrid.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "ent/Damage.h"
#include "ent/HeroApi.h"
#include "ent/z/Hero.h"
#include "ent/z/monsters/Bot.h"
#include "ent/z/objects/Crystal.h"
#include "game/Game.h"
#include "game/GameProps.h"
#include "game/Scroll.h"
#include "game/Sfx.h"
#include "game/Sprite3d.h"
#include "game/State.h"
#include "game/WaitEvent.h"
#include "h3d/Camera.h"
#include "h3d/Matrix.h"
#include "h3d/Vector.h"
#include "h3d/mat/Material.h"
#include "h3d/mat/Pass.h"
#include "h3d/parts/Particles.h"
#include "h3d/scene/Object.h"
#include "h3d/scene/Scene.h"
#include "hxd/Math.h"
#include "hxd/Res.h"
#include "hxd/res/Image.h"
#include "hxd/res/Loader.h"
#include "hxd/res/Resource.h"
#include "hxd/snd/Channel.h"
#include "map/Level.h"
#include "map/ZFinalBoss.h"
#include "map/fx/Composite.h"
#include "map/fx/DeformShader.h"
#include "map/fx/Env.h"
#include "rt/MainLoop.h"
#include "rt/Reflect.h"
#include "rt/Trace.h"

namespace ent::z::monsters {

QV_REFLECT(ent::z::monsters::Hybrid, "ent.z.monsters.Hybrid") {
    b.field("ang", &Hybrid::ang);
    b.field("ray", &Hybrid::ray);
    b.field("breakable", &Hybrid::breakable);
    b.field("aspeed", &Hybrid::aspeed);
}

namespace hybrid_impl {
namespace {

void sound(Entity* on, const char* path) { Sfx::playIfPresent(rt::String(path), on); }

// The developer's switch that lets the hero walk through everything also lets him through the field.
bool hybridDevNoCollide() {
    auto& p = GameProps::Props;
    // Both conditions are needed: "dev" must be true and "collide" must be present and not true. A
    // "collide" that is simply missing reads as null and leaves the field solid.
    if (!p || !p->get(rt::String("dev")).isTrue()) return false;
    rt::Value c = p->get(rt::String("collide"));
    return !c.isNull() && !c.isTrue();
}

// A missing loader or file still gives an ESprite3D kind, only with a null model, so the callers
// can create their entity whatever resources are there.
EntityKind modelKind(const char* path) {
    auto* loader = hxd::Res::get_loader().get();
    rt::Ref<rt::Object> model;
    if (loader && loader->exists(rt::String(path))) model = loader->load(rt::String(path));
    return EntityKind::withObject(EntityKind::ESprite3D, model);
}

// The file name of the model an ESprite3D entity shows ("laserall.FBX").
std::string modelName(Entity& e) {
    // The empty name stands for "shows no model"; collapse() relies on it to leave such entities
    // alone.
    if (!e.isKind(EntityKind::ESprite3D) || !e.kind.object) return {};
    std::string p = e.kind.object->toString().utf8();
    size_t at = p.find_last_of('/');
    return at == std::string::npos ? p : p.substr(at + 1);
}

// With a start position of 0, rfind can match only at the front, so it does not search the rest of
// the string.
bool startsWith(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

Sprite::PlayOptions opts(bool loop, rt::Callback<void()> onEnd = nullptr, bool smooth = true) {
    Sprite::PlayOptions o;
    o.loop = loop;
    o.smooth = smooth;
    o.onEnd = std::move(onEnd);
    return o;
}

rt::Ref<h3d::mat::Texture> particleTexture() {
    auto* loader = hxd::Res::get_loader().get();
    rt::String p("futur/fx/particles/cristalEnergy[ALPHA].png");
    // Null is a valid answer here: both callers hand it on and build their particle system without
    // a texture.
    if (!loader || !loader->exists(p)) return nullptr;
    return Sprite3d::loadTexture(rt::String(""), p);
}

// A burst of crystal energy where the field threw the hero out: its sparks fly, bounce and fade;
// its flight ends with its last spark.
struct Spark {
    // The particle belongs to its system; the rest is this spark's motion: speed, heading,
    // vertical speed, and the time left before it starts to fade.
    h3d::parts::Particle* p;
    double sp, da, dz, lt;
};

// The angle on screen, as a camera-facing particle turns (clockwise in clip space), of the line
// from a to b at height z; the world angle when there is no camera.
double beamScreenAngle(const h3d::Camera* cam, double ax, double ay, double bx, double by, double z) {
    if (!cam || !cam->m) return std::atan2(by - ay, bx - ax);
    const h3d::Matrix& m = *cam->m;
    auto ndc = [&](double x, double y, double& sx, double& sy) {
        double w = x * m._14 + y * m._24 + z * m._34 + m._44;
        if (std::abs(w) < 1e-9) w = 1e-9;
        sx = (x * m._11 + y * m._21 + z * m._31 + m._41) / w;
        sy = (x * m._12 + y * m._22 + z * m._32 + m._42) / w;
    };
    double x1, y1, x2, y2;
    ndc(ax, ay, x1, y1);
    ndc(bx, by, x2, y2);
    // Clip space has y pointing up and its angles grow counter-clockwise, hence the sign change
    // for a clockwise rotation.
    return -std::atan2(y2 - y1, x2 - x1);
}

}  // namespace
}  // namespace hybrid_impl

namespace hy = hybrid_impl;

void Hybrid::construct(const rt::String&, const rt::Value&, double x, double y) {
    pi = 0;
    ddt = 0;
    parts.clear();
    // In radians per unit of dt: a full turn of the three crystals takes about 2 * pi / 0.034 =
    // 185 units. die() wears this value down to 0, so it has to be set anew here.
    aspeed = 0.034;
    breakable = false;
    Mob::construct(rt::String("ZHybrid"), x + 0.5, y + 0.5);
    // While scriptLock is set, update() stops after the base class: no orbit, no field test, no
    // repulse.
    scriptLock = moveLock = true;
    setBoxes(-1, -1, 1, 1, -1, -1, 1, 1);
    sprite->set_alpha(0.8);
    if (game && game->level && game->level->id() == rt::String("ZFinalBoss")) targetRotation = -M_PI / 2;
}

// Stopping the old channel first means that repeated calls with true leave a single hum, and that
// calling with false twice does no harm.
void Hybrid::hum(bool on) {
    if (chanCrystal) chanCrystal->stop();
    chanCrystal = on ? Sfx::playIfPresent(rt::String("sfxBank/mobs/finalBoss/crystals.wav"), nullptr, 1, true) : nullptr;
}

// The sign tells on which side of the line a-b the point h lies: negative is left of the direction
// a to b. For a = (0,0), b = (1,0), h = (0,1) it gives 0 * 0 - 1 * 1 = -1. On the line it is 0.
double Hybrid::side(double ax, double ay, double bx, double by, double hx, double hy) {
    return (by - ay) * (hx - ax) - (bx - ax) * (hy - ay);
}

// Holds only for corners listed counter-clockwise, where an inner point is left of each edge.
// initCrystals() creates them at growing angles, which gives that order. A point exactly on an
// edge counts as outside.
bool Hybrid::inside(const double xs[3], const double ys[3], double hx, double hy) {
    for (int i = 0; i < 3; i++) {
        int j = (i + 1) % 3;
        if (!(side(xs[i], ys[i], xs[j], ys[j], hx, hy) < 0)) return false;
    }
    return true;
}

double Hybrid::pushAngle(double x1, double y1, double x2, double y2, int32_t i1, int32_t i2) {
    // Tells whether i2 comes right after i1 around the triangle (0-1, 1-2, 2-0). The outward
    // normal is a quarter turn clockwise from the edge when walked in that order, and
    // counter-clockwise when walked backwards. With corner 0 at (0,0), corner 1 at (1,0) and the
    // triangle above them, 0 to 1 gives 0 - pi/2 and 1 to 0 gives pi + pi/2: both point down.
    bool follows = i2 - i1 == 1 || (i2 == 0 && i1 == 2);
    return std::atan2(y2 - y1, x2 - x1) + (follows ? -M_PI / 2 : M_PI / 2);
}

// ---- script

void Hybrid::scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) {
    // This command reports its end at once, while the crystals are still spreading; "levitate"
    // keeps onEnd until its cutscene is over.
    if (name == rt::String("initCrystals")) {
        initCrystals();
        if (onEnd) onEnd();
        return;
    }
    if (name == rt::String("levitate")) return levitate(std::move(onEnd));
    Mob::scriptSpecial(name, args, std::move(onEnd));
}

void Hybrid::initCrystals() {
    // With ray at 0 the crystals circle the boss himself; as ray grows, their centre moves away
    // from him along ang (see update()).
    ang = ray = 0;
    hum(true);
    // A second "initCrystals" replaces the old set; inside() and the pairing of beams count on
    // exactly three.
    for (auto& c : crystals) c->remove();
    crystals.clear();
    for (int i = 1; i <= 3; i++)
        crystals.push_back(rt::create<objects::Crystal>(sprite->x, sprite->y, 1.0, i * 2 * M_PI / 3, 0.007));
    rt::Ref<Hybrid> self(this);
    event->waitUntil([self](double dt) {
        Hybrid& h = *self;
        bool full = false;
        for (auto& c : h.crystals) {
            // Two stages: first the crystals' own circle widens to 9, and only then does its
            // centre drift out to 2.5, which takes about 2.5 / 0.04 = 63 units of dt. The cap at 9
            // is passed again on each later step, so full stays true from call to call.
            c->ray += dt * 0.035;
            if (c->ray > 9) c->ray = 9, full = true;
        }
        if (full) h.ray += dt * 0.04;
        if (h.ray <= 2.5) return false;
        h.ray = 2.5;
        return true;
    });
    if (field) field->remove();
    field = rt::create<Entity>(hy::modelKind("futur/objects/bossField/Model.FBX"), sprite->x, sprite->y);
    field->sprite->set_z(sprite->get_z() - 1);
    field->play(rt::String(""));
    // Starts invisible; update() eases the alpha up once the script lock is gone.
    field->sprite->set_alpha(0);
    // Runs the beams ahead so that they are already filled when first seen: 0.5 per call makes a
    // batch every second call, so about 75 batches of six streaks.
    for (int i = 0; i < 150; i++) updateParts(1);
}

void Hybrid::levitate(rt::Callback<void()> onEnd) {
    Game* g = game;
    if (g && g->hero) g->hero->sprite->set_visible(false);
    double z0 = sprite->get_z();
    sprite->set_z(z0 + 0.6);
    // The cutscene is filmed close up through the model's own camera, without the near blur.
    auto* scene = g ? dynamic_cast<h3d::scene::Scene*>(g->s3d.get()) : nullptr;
    rt::Ref<h3d::Camera> cam(scene ? scene->camera.get() : nullptr);
    rt::Ref<map::fx::Composite> comp(scene ? dynamic_cast<map::fx::Composite*>(scene->renderer.get()) : nullptr);
    // Kept so that the end of the scene can put the near plane back; the 0 of the case without a
    // camera is not used.
    double zNear = cam ? cam->zNear : 0;
    if (cam) cam->zNear = 0.5;
    sprite->set_outlineColor(0);
    if (comp) comp->nearDof = false;
    Hybrid* raw = this;  // the cutscene's handler is his own sprite's
    auto end = [raw, z0, onEnd, cam, comp, zNear] {
        Hybrid& h = *raw;
        if (!h.game) return;
        rt::Ref<Hybrid> self(raw);
        // The clean-up runs from the game's queue, not inside the animation's end handler, and
        // holds a reference so that the boss lives until then.
        h.game->event->wait(0, [self, z0, onEnd, cam, comp, zNear] {
            Hybrid& k = *self;
            if (comp) comp->nearDof = true;
            if (cam) {
                cam->zNear = zNear;
                cam->follow = nullptr;
            }
            if (k.game && k.game->hero) k.game->hero->sprite->set_visible(true);
            k.play(rt::String("floating"));
            // Measured from the height before the scene, so the 0.6 added for the cutscene does
            // not pile up with it.
            k.sprite->set_z(z0 + 1);
            if (onEnd) onEnd();
        });
    };
    // Without the animation no end handler would ever fire, so the end is called directly: the
    // hero reappears and the script goes on.
    if (!sprite->hasAnim(rt::String("cutscene01"))) return end();
    play(rt::String("cutscene01"), hy::opts(false, end, false));
    if (auto* s3 = dynamic_cast<Sprite3d*>(sprite.get()); s3 && s3->obj && scene && scene->camera) {
        try {
            s3->setCamera(rt::String("Camera005"));
        } catch (rt::Error& e) {
            // A model without the camera plays the scene from the game's own view.
            rt::trace(rt::Value(e.message()));
        }
    }
}

// ---- update

void Hybrid::update(double dt) {
    Mob::update(dt);
    if (isRemoved() || scriptLock) return;
    // The orbit's centre keeps moving in death too, since this comes before the Dead test; that is
    // how the slowing spin of die() becomes visible.
    ang -= aspeed * dt;
    for (auto& c : crystals) {
        c->ox = sprite->x + ray * std::cos(ang);
        c->oy = sprite->y + ray * std::sin(ang);
    }
    updateParts(dt);
    // A dead boss only lets the field fade, by 5% per unit of dt; skipping the rest means no more
    // pushes and no new field cycle.
    if (state.kind == MobState::Dead) {
        if (field) field->sprite->set_alpha(field->sprite->get_alpha() * std::pow(0.95, dt));
        return;
    }
    if (state.kind == MobState::Stand && game && game->hero) orientTo(game->hero.get());
    // Before "initCrystals" there is no field to test, drop or raise.
    if (!fieldReady()) return;
    // True when not one crystal can still be broken, so a single remaining one keeps the field up.
    // On an empty list none_of is true as well, which is why the fieldReady() test has to come
    // first.
    bool now = std::none_of(crystals.begin(), crystals.end(), [](const rt::Ref<objects::Crystal>& c) { return c->breakable; });
    // Compares with the value of the last update, so the drop is handled once and not on each
    // frame the field is down.
    if (now && !breakable) {
        hy::sound(this, "sfxBank/mobs/finalBoss/hy_drop_field.wav");
        hum(false);
        rt::Ref<Hybrid> self(this);
        // The hero gets this delay to strike before the Special state begins to bring the field
        // back. The boss may die meanwhile, so the state is checked again.
        event->wait(2, [self] {
            if (self->state.kind != MobState::Dead) self->set_state(MobState::Special);
        });
    }
    breakable = now;
    if (!breakable) repulse();
    if (field) {
        // Closes 5% of the gap per unit of dt: from 1 towards 0 it goes 1, 0.95, 0.9025.
        double a = field->sprite->get_alpha(), target = breakable ? 0 : 1;
        field->sprite->set_alpha(a + (target - a) * 0.05 * dt);
    }
}

void Hybrid::repulse() {
    // Called on each update while the field is up, so every condition that rules out a push is
    // settled before any sound or damage.
    if (!game || !game->hero || !game->heroApi || game->heroApi->isDead() || !fieldReady()) return;
    if (hy::hybridDevNoCollide()) return;
    auto& h = *game->hero->sprite;
    double xs[3], ys[3];
    for (int i = 0; i < 3; i++) xs[i] = crystals[size_t(i)]->sprite->x, ys[i] = crystals[size_t(i)]->sprite->y;
    if (!inside(xs, ys, h.x, h.y)) return;
    hy::sound(this, "sfxBank/mobs/finalBoss/hy_hero_in_wall.wav");
    int32_t order[3] = {0, 1, 2};
    auto d2 = [&](int i) { return (xs[i] - h.x) * (xs[i] - h.x) + (ys[i] - h.y) * (ys[i] - h.y); };
    // The two crystals nearest the hero give the edge he is closest to leaving by. On equal
    // distances the stable sort keeps the lower index first.
    std::stable_sort(order, order + 3, [&](int a, int b) { return d2(a) < d2(b); });
    int32_t i1 = order[0], i2 = order[1];
    double H = pushAngle(xs[i1], ys[i1], xs[i2], ys[i2], i1, i2);
    // The damage is placed one unit from the hero on the inner side, opposite the outward angle H,
    // so that its origin lies behind him as seen from the edge.
    double px = h.x + std::cos(H + M_PI), py = h.y + std::sin(H + M_PI);
    auto hero = game->hero;
    bool hittable = hero->canBeHit();
    auto dmg = rt::create<ent::Damage>(hittable ? 15 : 0, px, py);
    if (hittable) {
        hero->hurt(dmg.get(), Entity::defaultWeapon(0.5));
    } else if (auto* zh = dynamic_cast<ent::z::Hero*>(hero.get())) {
        // A hero who cannot be hit (blinking, in god mode) is pushed out all the same, unharmed: a
        // hurt deals at least 1 whatever the damage, so the push of 0 is no hurt.
        zh->thrownBack(dmg.get(), Entity::defaultWeapon(0.5));
    }
    dmg->remove();
    // Counted before the test for a 3D scene, so pushes without a spray count as well.
    repulses++;
    // The spray of crystal energy, when there is a 3D scene to draw it in.
    if (!game->level || !game->level->root3d) return;
    auto P2 = rt::create<h3d::parts::Particles>(hy::particleTexture(), game->level->root3d);
    P2->set_hasColor(true);
    P2->sortMode = h3d::parts::SortMode::Sort;
    Sprite3d::initMaterial(*P2->material, Sprite::BlendMode::Alpha);
    auto sparks = std::make_shared<std::vector<hy::Spark>>();
    double hz = h.get_z();
    // Keeps the place and height of the moment of the push, so late sparks still start there
    // although the hero has moved on. The shared list and the system stay alive as long as a
    // callback holds them.
    auto emit = [P2, sparks, px, py, hz, H] {
        auto* p = P2->alloc();
        p->x = px;
        p->y = py;
        p->z = hz + 0.5 + hxd::Math::random() * 1.5;
        p->size = hxd::Math::random() * 0.2 + 0.1;
        p->rotation = H + hxd::Math::srand(0.5);
        // Flies along its drawn rotation, up to 0.5 either side of H, at a speed of 0.1 to 0.35;
        // it keeps full alpha for 10 to 20 units of dt.
        sparks->push_back({p, hxd::Math::random() * 0.25 + 0.1, p->rotation, hxd::Math::srand(0.05) + 0.01,
                           hxd::Math::random() * 10 + 10});
    };
    emit();
    for (int i = 0; i < 35; i++) game->event->wait(hxd::Math::random() * 0.1, emit);
    Game* g = game;
    auto elapsed = makeCell(0.0);
    game->event->waitUntil([P2, sparks, g, elapsed](double dt) {
        elapsed->value += dt;
        // The index moves on only when nothing was erased, because erasing shifts the next spark
        // into the same slot.
        for (size_t i = 0; i < sparks->size();) {
            auto& s = (*sparks)[i];
            s.p->x += std::cos(s.da) * s.sp * dt;
            s.p->y += std::sin(s.da) * s.sp * dt;
            s.sp *= std::pow(0.95, dt);
            s.p->z += s.dz * dt;
            s.dz -= dt * 0.005;
            // Below the ground the vertical speed turns round and is halved, so each bounce is
            // lower.
            if (g->level && s.p->z < g->level->getHeight(s.p->x, s.p->y, 0)) s.dz *= -0.5;
            s.lt -= dt;
            // From here alpha drops by 0.1 per unit of dt, so full alpha is gone after about 10
            // units.
            if (s.lt < 0) s.p->a -= dt * 0.1;
            if (s.p->a <= 0) {
                s.p->remove();
                sparks->erase(sparks->begin() + long(i));
            } else {
                i++;
            }
        }
        // Done once every spark has been emitted (within 0.1 s) and has faded.
        if (!sparks->empty() || elapsed->value < 10) return false;
        P2->remove();
        return true;
    });
}

void Hybrid::updateParts(double dt) {
    if (!fieldReady()) return;
    if (!P && game && game->level && game->level->root3d) {
        P = rt::create<h3d::parts::Particles>(hy::particleTexture(), game->level->root3d);
        P->sortMode = h3d::parts::SortMode::Back;
        // Not bent with the level: the level's bend reads a mesh's own vertices, and on the
        // particles' (absolute, offset on screen) it threw the beams out of view.
        Sprite3d::initMaterial(*P->material, Sprite::BlendMode::Alpha);
    }
    // At a dt of 1 a batch leaves on every second call. At most one batch leaves per call, and the
    // remainder is carried over by the subtraction below.
    ddt += 0.5 * dt;
    if (ddt >= 1 && state.kind != MobState::Dead) {
        // The index advances twice per streak, giving the pairs 0-1, 2-0, 1-2 and the same again:
        // each edge gets two streaks and pi is back where it began.
        for (int i = 0; i < 6; i++) {
            HPart hp;
            hp.c1 = crystals[size_t(pi)];
            pi = (pi + 1) % 3;
            hp.c2 = crystals[size_t(pi)];
            pi = (pi + 1) % 3;
            double m = hxd::Math::random();
            hp.sp = hxd::Math::random() * 0.005 + 0.0025;
            // Thick at the rims and thin in the middle of the beam: m = 0 gives 0.75 * 0.4 + 0.3 =
            // 0.6, m = 0.5 gives 0.3. The same m sets the height below, so size and place belong
            // together.
            hp.size = std::abs(1.5 * m - 0.75) * 0.4 + 0.3;
            if (P) {
                hp.p = P->alloc();
                hp.p->x = hp.c1->sprite->x;
                hp.p->y = hp.c1->sprite->y;
                hp.p->z = hp.c1->sprite->get_z() + 1 + 1.5 * m;
                // While the field is down streaks are still made, but at size 0; they swell to
                // hp.size when it returns, so the beams need no refilling.
                hp.p->size = breakable ? 0 : hp.size;
                hp.p->ratio = 0.25;
            }
            parts.push_back(hp);
        }
        ddt -= 1;
    }
    // The streaks face the camera: each lies along its beam as the beam shows on screen (the
    // beam's world angle would turn them across the beams seen from the side).
    auto* scene = game ? dynamic_cast<h3d::scene::Scene*>(game->s3d.get()) : nullptr;
    const h3d::Camera* cam = scene ? scene->camera.get() : nullptr;
    // Finished streaks leave in one pass that keeps the others' order (erasing each one moved
    // the hundreds behind it).
    size_t kept = 0;
    for (size_t i = 0; i < parts.size(); i++) {
        auto& hp = parts[i];
        // The fraction of the way from c1 to c2. It advances even without a particle, so that the
        // list also empties when there is no 3D scene. At 0.0025 to 0.0075 per unit of dt a full
        // crossing takes 133 to 400 units.
        hp.k += hp.sp * dt;
        if (hp.p) {
            auto& a = *hp.c1->sprite;
            auto& b = *hp.c2->sprite;
            // Placed anew from both crystals' present positions, since the ends of the beam move
            // while the streak travels.
            hp.p->x = a.x + (b.x - a.x) * hp.k;
            hp.p->y = a.y + (b.y - a.y) * hp.k;
            hp.p->rotation = hy::beamScreenAngle(cam, a.x, a.y, b.x, b.y, hp.p->z);
            if (breakable)
                hp.p->size *= std::pow(0.9, dt);
            else
                hp.p->size += (hp.size - hp.p->size) * 0.05 * dt;
        }
        if (hp.k > 0.98) {
            if (hp.p) hp.p->remove();
            continue;
        }
        // The test spares a streak that has not shifted from being moved onto itself.
        if (kept != i) parts[kept] = std::move(hp);
        kept++;
    }
    parts.erase(parts.begin() + long(kept), parts.end());
}

// ---- blows and states

void Hybrid::hurt(Entity* attacker, const rt::Ref<rt::Anon>& w, const rt::Value&) {
    // With the field up, blows have no effect at all, and a dead boss takes no more.
    if (!breakable || state.kind == MobState::Dead) return;
    // Only the first blow of a round starts the "hurt" animation; later ones find another
    // animation running and just do their damage.
    if (sprite->get_currentAnim() == rt::String("controlling")) {
        Hybrid* self = this;  // a handler of his own sprite: no reference back to him
        play(rt::String("hurt"), hy::opts(false, [self] {
                 if (self->state.kind == MobState::Dead) return;
                 // The Special state waits for this loop before it restores the field.
                 self->play(rt::String("hurt_loop"));
                 self->sprite->expr(rt::String("neutral"), rt::String("neutral"), rt::String());
             }));
        sprite->expr(rt::String("i"), rt::String("hurt"), rt::String());
    }
    hurtThen(attacker, w, nullptr);
    if (life <= 0) set_state(MobState::Dead);
}

void Hybrid::set_state(const MobState& s) {
    // Setting the present state again must not restart its animations or queue a second restore.
    if (s.same(state)) return;
    rt::Ref<Hybrid> self(this);
    switch (s.kind) {
        case MobState::Stand:
            play(rt::String("controlling"));
            sprite->expr(rt::String("neutral"), rt::String("neutral"), rt::String());
            break;
        case MobState::Hurt: break;
        case MobState::Special:
            // Stored here because this case returns before the common assignment at the end.
            state = s;
            // Not hurt (standing, or still floating after his entrance): he turns to face down.
            // Waiting for "hurt_loop" when no blow started "hurt" would wait for ever.
            if (sprite->get_currentAnim() != rt::String("hurt") && sprite->get_currentAnim() != rt::String("hurt_loop")) {
                play(rt::String("floating"));
                targetRotation = M_PI / 2;
                event->waitUntil([self](double) {
                    Hybrid& h = *self;
                    if (h.state.kind == MobState::Dead) return true;
                    // wrapAngle makes differences of a whole turn count as none. If he already
                    // faces down, the first check passes and the restore starts at once.
                    if (std::abs(wrapAngle(h.get_rotation() - h.targetRotation)) > 1e-6) return false;
                    h.restoreField();
                    return true;
                });
            } else {
                event->waitUntil([self](double) {
                    Hybrid& h = *self;
                    if (h.state.kind == MobState::Dead) return true;
                    // A loop the model lacks counts as reached: the restore must not hang.
                    if (h.sprite->get_currentAnim() != rt::String("hurt_loop") && h.sprite->hasAnim(rt::String("hurt_loop")))
                        return false;
                    h.restoreField();
                    return true;
                });
            }
            return;
        default: return Mob::set_state(s);
    }
    state = s;
}

void Hybrid::restoreField() {
    // Handlers of his own sprite and callbacks of his own queue, which go with him: plain pointers.
    Hybrid* self = this;
    // From the end of "hurt_end" three timers run side by side: shockwave at once, the hum at 1,
    // the return to Stand at 2. The delays set their order, not their place in the code. Each step
    // looks for Dead again because the boss may die between any two of them.
    play(rt::String("hurt_end"), hy::opts(false, [self] {
             Hybrid& h = *self;
             if (h.state.kind == MobState::Dead) return;
             // Once a crystal is breakable again, the next update() clears breakable, closes the
             // boss to blows and resumes the repulse.
             for (auto& c : h.crystals) c->reactivate();
             h.targetRotation = M_PI / 2;
             hy::sound(&h, "sfxBank/mobs/finalBoss/hy_put_field.ogg");
             // Leaves the end handler of "hurt_end" before the next animation is started.
             h.event->wait(0, [self] {
                 Hybrid& k = *self;
                 if (k.state.kind == MobState::Dead) return;
                 k.play(rt::String("shockwave"), hy::opts(false, [self] {
                            if (self->state.kind != MobState::Dead) self->play(rt::String("floating"));
                        }));
                 k.sprite->expr(rt::String("a"), rt::String("anger"), rt::String());
             });
             h.event->wait(2, [self] {
                 Hybrid& k = *self;
                 if (k.state.kind == MobState::Dead) return;
                 k.play(rt::String("floating_to_controlling"), hy::opts(false, [self] {
                            if (self->state.kind != MobState::Dead) self->set_state(MobState::Stand);
                        }));
                 k.sprite->expr(rt::String("neutral"), rt::String("neutral"), rt::String());
             });
             h.event->wait(1, [self] {
                 if (self->state.kind == MobState::Dead) return;
                 hy::sound(self, "sfxBank/mobs/finalBoss/hy_drop_field.wav");
                 self->hum(true);
             });
         }));
}

// ---- death

void Hybrid::bright() {
    if (!game || !game->env) return;
    rt::Ref<map::fx::Env> env = game->env;
    // Goes to "bright" with a time of 0; the way back, with a time of 0.5, is started by the
    // completion.
    env->goto_(rt::String("bright"), [env] { env->goto_(rt::String(), nullptr, 0.5); }, 0);
}

void Hybrid::die() {
    // The sequence sets several timers and ends in a level change, so it may run only once per
    // boss.
    if (diedPlayed) return;
    diedPlayed = true;
    play(rt::String("floating"));
    if (game)
        for (auto& e : std::vector<rt::Ref<Entity>>(game->entities))
            if (hy::modelName(*e) == "laserall.FBX") {
                e->remove();
                break;
            }
    for (auto& c : crystals) c->disable();
    hum(false);
    hy::sound(this, "sfxBank/mobs/finalBoss/first_explosion.wav");
    rt::Ref<Hybrid> self(this);
    event->waitUntil([self](double dt) {
        // From 0.034 the spin falls below 0.0001 after about 191 units of dt; the cut to 0 is
        // needed because the decay alone would go on endlessly.
        self->aspeed *= std::pow(0.97, dt);
        if (self->aspeed >= 0.0001) return false;
        self->aspeed = 0;
        return true;
    });
    auto t = makeCell(0.0), rumble = makeCell(0.0);
    auto left = makeCell(4);
    event->waitUntil([self, t, rumble, left](double dt) {
        Hybrid& h = *self;
        // The test is below 0, so the first flash comes on the second call; four flashes follow
        // each other about 60 units of dt apart.
        if (t->value < 0 && left->value > 0) {
            hy::sound(&h, "sfxBank/mobs/finalBoss/blight.ogg");
            h.bright();
            t->value = 60;
            left->value--;
        }
        t->value -= dt;
        if (h.game && h.game->scroll) h.game->scroll->shake(rt::Ref<Entity>(self), rumble->value, 0.1);
        // The shaking grows slowly and reaches its limit of 0.1 after 500 units of dt. The task
        // has no end of its own and runs on the boss's queue.
        rumble->value = std::min(0.1, rumble->value + dt * 0.0002);
        return false;
    });
    if (!game) return;
    // These steps build on each other: the ray stands before he vanishes in it, collapse() takes
    // the ray away, and the flash covers the change of level. The references keep the boss alive
    // until the last one.
    game->event->wait(1, [self] { self->rayAndLift(); });
    game->event->wait(5, [self] { self->tp(); });
    game->event->wait(6, [self] { self->collapse(); });
    game->event->wait(9, [self] { self->lastFlash(); });
}

void Hybrid::rayAndLift() {
    if (!game) return;
    Game* g = game;
    auto beam = rt::create<Entity>(hy::modelKind("futur/fx/ray/Model.FBX"), sprite->x, sprite->y);
    beam->sprite->set_z(g->level ? g->level->getHeight(sprite->x, sprite->y, 0) : 0);
    beam->play(rt::String(""));
    auto* b3 = dynamic_cast<Sprite3d*>(beam->sprite.get());
    auto scaleZ = [b3]() -> double { return b3 && b3->obj ? b3->obj->scaleZ : 1; };
    if (b3 && b3->obj) b3->obj->set_scaleZ(0);
    event->waitUntil([b3, scaleZ](double dt) {
        if (!b3 || !b3->obj) return true;
        double z = scaleZ();
        z += (1 - z) * 0.05 * dt;
        // Easing only comes nearer to 1, so it is snapped there after about 90 units of dt;
        // otherwise the task would not end.
        if (z > 0.99) z = 1;
        b3->obj->set_scaleZ(z);
        return z == 1;
    });
    struct Lift {
        rt::Ref<Entity> m;
        double sp, rx, ry;
    };
    auto lifts = std::make_shared<std::vector<Lift>>();
    auto lift = [lifts](const rt::Ref<Entity>& e) {
        lifts->push_back({e, 0, hxd::Math::srand(0.1), hxd::Math::srand(0.1)});
    };
    for (auto& f : std::vector<rt::Ref<FighterBase>>(g->fighters)) {
        auto* bot = dynamic_cast<Bot*>(f.get());
        if (!bot) continue;
        rt::Ref<Bot> r(bot);
        // Each bot starts to rise at its own moment, 0.5 to 2.5 after the ray. Collision goes
        // first, so that it no longer blocks anything in the air.
        event->wait(hxd::Math::random() * 2 + 0.5, [r, lift] {
            r->set_isCollide(false);
            if (!r->sleeping) r->set_state(MobState::Stand);
            lift(rt::Ref<Entity>(r));
        });
    }
    for (auto& c : crystals) {
        rt::Ref<Entity> e(c);
        event->wait(hxd::Math::random() + 1, [e, lift] { lift(e); });
    }
    int32_t mode = g->mode;
    g->event->waitUntil([g, lifts, mode](double dt) {
        // The task does not end when the list is empty, as more things may still be added; a
        // change of the game's mode stops it.
        if (g->mode != mode) return true;
        for (size_t i = 0; i < lifts->size();) {
            auto& l = (*lifts)[i];
            l.m->sprite->set_z(l.m->sprite->get_z() + l.sp * dt);
            if (auto* s3 = dynamic_cast<Sprite3d*>(l.m->sprite.get()); s3 && s3->obj) s3->obj->rotate(l.rx * dt, l.ry * dt, 0);
            // Speed starts at 0 and gains 0.0025 per call on average, so a thing is removed after
            // about 400 calls, while still rising faster.
            l.sp += hxd::Math::random() * 0.005;
            if (l.sp > 1) {
                l.m->remove();
                lifts->erase(lifts->begin() + long(i));
            } else {
                i++;
            }
        }
        return false;
    });
    // Kept for collapse(), which removes the ray.
    rayModel_ = beam;
}

void Hybrid::tp() {
    if (!game) return;
    hy::sound(this, "sfxBank/mobs/finalBoss/tp.wav");
    struct Beam {
        rt::Ref<Entity> p;
        double dz;
    };
    auto beams = std::make_shared<std::vector<Beam>>();
    rt::Ref<Hybrid> self(this);
    auto emit = [self, beams] {
        Hybrid& h = *self;
        // Drawn one by one, the last argument's first: a call's arguments have no set order.
        double dy = hxd::Math::srand(0.3), dx = hxd::Math::srand(0.3);
        auto p = rt::create<Entity>(hy::modelKind("futur/fx/particles/TpPart.FBX"), h.sprite->x + dx, h.sprite->y + dy);
        p->sprite->set_z(h.sprite->get_z() + hxd::Math::srand(1.5));
        if (auto* s3 = dynamic_cast<Sprite3d*>(p->sprite.get()); s3 && s3->obj) s3->obj->setRotate(M_PI / 2, 0, 0);
        p->sprite->set_scaleX(0.05);
        p->sprite->set_scaleY(0);
        p->sprite->set_colorAdd(rt::create<h3d::Vector>(1, 1, 1, 0));
        p->sprite->set_alpha(0.8);
        beams->push_back({p, hxd::Math::random() * 0.3 + 0.2});
    };
    // The first beam must exist before the task below is queued, because an empty list is its sign
    // to stop.
    emit();
    for (int i = 0; i < 35; i++) game->event->wait(hxd::Math::random() * 0.1, emit);
    auto t = makeCell(0.0);
    game->event->waitUntil([self, beams, t](double dt) {
        if (beams->empty()) return true;
        Hybrid& h = *self;
        auto& s = *h.sprite;
        s.set_colorAdd(rt::create<h3d::Vector>(t->value, t->value, t->value, 0));
        s.set_scaleX(std::max(0.0, s.get_scaleX() - dt * 0.06));
        s.set_scaleY(std::max(0.0, s.get_scaleY() - dt * 0.06));
        if (auto* s3 = dynamic_cast<Sprite3d*>(&s); s3 && s3->obj) s3->obj->set_scaleZ(s3->obj->scaleZ + dt * 0.15);
        t->value += dt * 0.2;
        // The boss whitens first, over about 5 units of dt, and only then fades.
        if (t->value > 1) s.set_alpha(s.get_alpha() - dt * 0.1);
        for (size_t i = 0; i < beams->size();) {
            auto& b = (*beams)[i];
            auto& ps = *b.p->sprite;
            ps.set_scaleY(ps.get_scaleY() + dt * 0.25);
            ps.set_z(ps.get_z() + b.dz * dt);
            // A beam stretches for about 6 units of dt before it fades from 0.8, so it lasts about
            // 14 in all.
            if (ps.get_scaleY() > 1.5) ps.set_alpha(ps.get_alpha() - dt * 0.1);
            if (ps.get_alpha() <= 0) {
                b.p->remove();
                beams->erase(beams->begin() + long(i));
            } else {
                i++;
            }
        }
        return false;
    });
}

void Hybrid::collapse() {
    if (!game) return;
    Game* g = game;
    hy::sound(this, "sfxBank/mobs/finalBoss/everything_falling.wav");
    // The hero is locked, so the player cannot steer him while the floor falls away.
    if (g->heroApi) g->heroApi->setLock(true);
    if (g->hero) g->hero->play(rt::String("jump02_sword"));
    if (auto* room = dynamic_cast<map::ZFinalBoss*>(g->level.get())) {
        // Done before the entities are sorted below, so that the sorting sees the room as rebuilt.
        room->rebuild();
        room->removeSigns();
    }
    if (rayModel_) rayModel_->remove();
    rayModel_ = nullptr;
    if (field) field->remove();
    field = nullptr;
    struct Fall {
        rt::Ref<Entity> e;
        double sp, coeff;
    };
    auto falls = std::make_shared<std::vector<Fall>>();
    for (auto& e : std::vector<rt::Ref<Entity>>(g->entities)) {
        if (e->isKind(EntityKind::EDrop)) {
            e->remove();
            continue;
        }
        std::string n = hy::modelName(*e);
        // Entities without a model name stay as they are, and so does the laser model; whatever
        // shows another model either moves below or is removed.
        if (n.empty() || n == "laserall.FBX") continue;
        // Taking the smaller of two random numbers favours low values: the factor lies between 1
        // and 21, so many pieces drop slowly and a few plunge. The "matrix" pieces get -1, which
        // makes them rise instead, and they do not reach the speed at which pieces are removed.
        if (hy::startsWith(n, "cube") || hy::startsWith(n, "pillar") || hy::startsWith(n, "central"))
            falls->push_back({e, 0, std::min(hxd::Math::random(), hxd::Math::random()) * 20 + 1});
        else if (hy::startsWith(n, "matrix"))
            falls->push_back({e, 0, -1});
        else
            e->remove();
    }
    struct Debris {
        rt::Ref<Entity> p;
        double sp, life;
    };
    auto debris = std::make_shared<std::vector<Debris>>();
    auto rate = makeCell(0.0);
    int32_t mode = g->mode;
    g->event->waitUntil([g, falls, debris, rate, mode](double dt) {
        if (g->mode != mode) return true;
        if (g->hero) g->hero->targetRotation += dt * 0.01;
        for (size_t i = 0; i < falls->size();) {
            auto& f = (*falls)[i];
            f.e->sprite->set_z(f.e->sprite->get_z() - f.sp * dt);
            f.sp += hxd::Math::random() * 0.001 * f.coeff;
            if (f.sp > 2) {
                f.e->remove();
                falls->erase(falls->begin() + long(i));
            } else {
                i++;
            }
        }
        // Dividing by dt makes the chance per call rate * dt, so the density does not depend on
        // the frame rate: at a rate of 0.1 and a dt of 2, one call in five adds debris. A dt of 0
        // counts as 1 to avoid dividing by it.
        if (g->hero && hxd::Math::random() / (g->dt > 0 ? g->dt : 1) < rate->value) {
            const char* m = hxd::Math::random() < 0.5 ? "futur/fx/parallax01/Model01.FBX" : "futur/fx/parallax01/Model02.FBX";
            // Drawn one by one, the last argument's first: a call's arguments have no set order.
            double dy = hxd::Math::srand(6), dx = hxd::Math::srand(12);
            auto p = rt::create<Entity>(hy::modelKind(m), g->hero->sprite->x + dx, g->hero->sprite->y + dy);
            p->sprite->set_z(-5);
            p->sprite->set_blendMode(Sprite::BlendMode::Add);
            p->sprite->setScale(hxd::Math::random() * 0.2 + 0.8);
            // Starts below the floor and rises at 1 to 1.5 per unit of dt for 180 units, which
            // gives the impression of falling past it.
            debris->push_back({p, hxd::Math::random() * 0.5 + 1, 180});
        }
        rate->value += dt * 0.005;
        for (size_t i = 0; i < debris->size();) {
            auto& d = (*debris)[i];
            d.p->sprite->set_z(d.p->sprite->get_z() + d.sp * dt);
            d.life -= dt;
            if (d.life < 0) {
                d.p->remove();
                debris->erase(debris->begin() + long(i));
            } else {
                i++;
            }
        }
        return false;
    });
}

void Hybrid::lastFlash() {
    if (!game) return;
    Game* g = game;
    // The ambience keeps its last completion: the boss is held only until it runs.
    auto held = std::make_shared<rt::Ref<Hybrid>>(this);
    auto next = [held, g] {
        // Takes the reference out of the shared holder, so a second run finds it empty and
        // returns, and the boss is freed after this one.
        rt::Ref<Hybrid> self = std::move(*held);
        *held = nullptr;
        if (!self) return;
        self->remove();
        g->event->wait(1, [g] {
            // The work leaves the game's queue first, because it clears that very queue.
            rt::MainLoop::delay(
                [g] {
                    // The game may have been replaced or closed during the delay; only the pointer
                    // is compared, before g is used.
                    if (Game::inst.get() != g) return;
                    g->event->clear(true);
                    g->speed = 1.0;
                    // Read before the level changes and written back afterwards, so the hero keeps
                    // the life he finished the fight with.
                    int32_t life = g->hero ? g->hero->life : 0;
                    // The room's own 3D objects go first; the new level's scene is its own.
                    if (g->level && g->level->root3d)
                        while (g->level->root3d->numChildren() > 0) g->level->root3d->getChildAt(0)->remove();
                    g->state->currentTime = 0;
                    // The target has to be named before changeLevel() is called.
                    g->state->currentLevel = rt::String("PFinalBoss");
                    g->changeLevel();
                    if (g->hero) {
                        g->hero->life = life;
                        g->hero->sprite->set_x(24);
                        g->hero->sprite->set_y(30);
                    }
                    // The view starts on the hero's new place rather than scrolling there from the
                    // old one.
                    if (g->scroll) g->scroll->x = 24, g->scroll->y = 30;
                },
                0);
        });
    };
    if (g->env)
        g->env->goto_(rt::String("bright"), next, 0.5);
    else
        next();
}

void Hybrid::remove() {
    // Clearing the lists and the base removal may drop the last reference to him; this one keeps
    // him alive to the end of the method.
    rt::Ref<Hybrid> keep(this);
    // The streaks go before the system that holds them. All members are emptied, so a second call
    // finds nothing left to remove here.
    for (auto& hp : parts)
        if (hp.p) hp.p->remove();
    parts.clear();
    if (P) P->remove();
    P = nullptr;
    for (auto& c : crystals) c->remove();
    crystals.clear();
    if (field) field->remove();
    field = nullptr;
    hum(false);
    Mob::remove();
}

}  // namespace ent::z::monsters
