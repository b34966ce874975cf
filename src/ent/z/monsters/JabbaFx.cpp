// Jabba's effects: the wake's splashes where his bones meet the water, the introduction's camera,
// and his death (the burst model behind him, flames from his body, a light turning blue-white).
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "ent/fx/FxParticles.h"
#include "ent/fx/Pace.h"
#include "ent/fx/SpriteFx.h"
#include "ent/z/monsters/Jabba.h"
#include "game/Game.h"
#include "game/Sprite3d.h"
#include "h3d/Camera.h"
#include "h3d/anim/Animation.h"
#include "h3d/Vector.h"
#include "h3d/parts/Particles.h"
#include "h3d/scene/Light.h"
#include "h3d/scene/Object.h"
#include "h3d/scene/Scene.h"
#include "h3d/shader/PointLight.h"
#include "hxd/Math.h"
#include "h3d/mat/Material.h"
#include "h3d/mat/Pass.h"
#include "map/Level.h"
#include "map/ZLevel3d.h"
#include "map/fx/Composite.h"
#include "map/fx/DeformShader.h"

namespace ent::z::monsters {

namespace jabba_fx {
namespace {

// His own game comes first, and the running instance stands in when he has none. The result can
// still be null, so callers test it.
Game* gameOfJabba(Entity* e) { return e->game ? e->game : Game::inst.get(); }

// The body bones the death's flames leave from.
const char* const FLAME_BONES[] = {
    "Bip001 Spine",      "Bip001 Pelvis",      "Bip001 Spine1",     "Bip001 Neck",        "Bip001 Head",
    "Bip001 L Clavicle", "Bip001 R Clavicle",  "Bip001 L UpperArm", "Bip001 R UpperArm",  "Bip001 LUpArmTwist",
    "Bip001 RUpArmTwist", "Bip001 L Forearm",  "Bip001 R Forearm",  "Bip001 L ForeTwist", "Bip001 R ForeTwist",
    "Bip001 L Hand",     "Bip001 R Hand",      "Bip001 L Finger1",  "Bip001 R Finger1"};

}  // namespace
}  // namespace jabba_fx

void Jabba::update(double dt) {
    Mob::update(dt);
    // The base update can take him out of the game, so the wake is left alone once he is removed.
    if (isRemoved()) return;
    updateEmitters(dt);
}

void Jabba::releaseCallbacks() {
    Mob::releaseCallbacks();
    screamEvent = rt::Value();
    emitters.clear();
    if (auto* s3 = dynamic_cast<Sprite3d*>(sprite.get())) {
        if (s3->obj && s3->obj->currentAnimation) s3->obj->currentAnimation->onAnimEnd = nullptr;
        s3->curBlend.reset();
    }
}

// The list is emptied first, so a second call does not double the wake, and a name other than
// "swim" switches it off. Splashes already made stay and run out in updateEmitters.
void Jabba::setEmitters(const rt::String& name) {
    emitters.clear();
    if (name != rt::String("swim")) return;
    for (const char* b : {"Bip001 Xtra0202", "Bip001 Xtra0203", "Bip001 Xtra0204", "Bip001 Xtra0205", "Bip001 Xtra0206",
                          "Bip001 Xtra0207", "Bip001 Xtra0208", "Bip001 Xtra0209"})
        addEmitter(b, 0, 0, 0.2);
    addEmitter("Bip001 Pelvis", 0, 0, 0.5);
    addEmitter("Bip001 L Clavicle", 0.1, -0.2, 0.2);
    addEmitter("Bip001 R Clavicle", 0.1, 0.2, 0.2);
}

// A bone the model lacks is skipped silently, so every stored emitter has a bone and
// updateEmitters can use it without a test.
void Jabba::addEmitter(const char* bone, double dx, double dy, double r) {
    auto* s3 = dynamic_cast<Sprite3d*>(sprite.get());
    if (!s3 || !s3->obj) return;
    auto b = s3->obj->getObjectByName(rt::String(bone));
    if (!b) return;
    Emitter e;
    e.b = b;
    e.dx = dx;
    e.dy = dy;
    e.name = rt::String(bone);
    e.r = r;
    emitters.push_back(std::move(e));
}

void Jabba::updateEmitters(double dt) {
    if (!parts) return;
    // New splashes continue through the "death" animation and stop when he is dead and it is over.
    // Those already made still move and shrink below.
    bool making = !(state.kind == MobState::Dead && sprite->get_currentAnim() != rt::String("death"));
    if (making && sprite->get_visible()) {
        double rot = get_rotation();
        for (auto& e : emitters) {
            // The chance is per emitter and grows with the step: 99% at dt 1, about half at dt
            // 0.5. A long step still gives one splash at most per emitter.
            if (hxd::Math::random() >= 0.99 * dt) continue;
            // Drawn one by one, the last argument's first: a call's arguments have no set order.
            double oy = hxd::Math::srand(e.r), ox = hxd::Math::srand(e.r);
            auto v = rt::create<h3d::Vector>(e.dx + ox, e.dy + oy, 0.0);
            auto p = e.b->localToGlobal(v);
            // The jittered point must lie within 0.5 of the water's height, above or below, so a
            // bone lifted clear of the surface or sunk deep makes no splash.
            if (std::abs(p->z - waterZ) > 0.5) continue;
            auto* q = parts->alloc();
            q->x = p->x;
            q->y = p->y;
            q->z = waterZ;
            q->rotation = hxd::Math::srand(M_PI);
            q->size = 3 + hxd::Math::srand(0.25);
            // A half turn is drawn here, but the angle is doubled below, so the splashes spread
            // over the full circle. Taking the smaller of two draws favours slow ones, between
            // 0.05 and 0.15.
            double th = hxd::Math::random() * M_PI;
            double s = std::min(hxd::Math::random() * 0.1, hxd::Math::random() * 0.1) + 0.05;
            // The second factor flattens the spread across his facing. Facing right (rot 0), x
            // keeps its full speed and y a quarter of it; the 0.04 adds a drift forwards.
            q->dx = (std::cos(rot) * 0.04 + std::cos(2 * th) * s) * (std::abs(0.75 * std::cos(rot)) + 0.25);
            q->dy = (std::sin(rot) * 0.04 + std::sin(2 * th) * s) * (std::abs(0.75 * std::sin(rot)) + 0.25);
            q->dz = 0.02 + hxd::Math::random() * 0.04;
        }
    }
    // Splashes travel in proportion to his current speed, so they hang back when he slows. A base
    // speed of zero would divide by zero, hence the plain 1.
    double k = C.speed > 0 ? speed / C.speed : 1;
    // Powers of dt make the decay independent of the step's length: two half steps shrink a drop
    // as much as one whole step.
    double decay = std::pow(0.95, dt), shrink = std::pow(0.98, dt);
    for (auto* q = parts->head; q;) {
        auto* next = q->next;
        q->x += q->dx * dt * k;
        q->y += q->dy * dt * k;
        q->z = std::max(waterZ, q->z + q->dz * dt * k);
        q->dx *= decay;
        q->dy *= decay;
        q->dz -= 0.005 * dt;
        // A drop shrinks only once it lies on the water, by 2% a step. From size 3 it takes about
        // 200 steps to reach 0.05, where it is removed.
        if (q->z <= waterZ) {
            q->a -= 0.002 * dt;
            q->size *= shrink;
        }
        if (q->size <= 0.05) q->remove();
        q = next;
    }
}

// Needs a Vadid with a sprite, which is read at every step of the flight. The budget is spent
// here; without a game or level it is set below zero at once, so that nothing waits for drops that
// will not come.
void Jabba::powerDrops(const rt::Ref<Entity>& vadid) {
    Game* g = jabba_fx::gameOfJabba(this);
    if (!g || !g->level) {
        powerBudget_ = -1;
        return;
    }
    // Light drops rise around him, then fly to Vadid and fade there.
    struct Drop {
        h3d::parts::Particle* p;
        double sp, spz;
    };
    auto P = ent::fx::fxParticles(*g, "futur/fx/getPower/drop[ALPHA].png");
    if (auto* l3 = dynamic_cast<map::ZLevel3d*>(g->level.get()); l3 && l3->deform) P->material->mainPass()->addShader(l3->deform);
    // The list is shared because the emitter and the mover both run long after this function has
    // returned. Its raw particle pointers belong to P, so an entry must go when its particle does.
    auto drops = std::make_shared<std::vector<Drop>>();
    rt::Ref<Jabba> self(this);
    auto emit = [self, P, drops] {
        Jabba& j = *self;
        double dx, dy;
        j.facing(dx, dy);
        auto* q = P->alloc();
        double a = hxd::Math::srand(M_PI);
        // Drops start on a ring of radius 0.8 whose centre is two tiles in front of him, not on
        // his body.
        q->x = j.sprite->x + std::cos(a) * 0.8 + 2 * dx;
        q->y = j.sprite->y + std::sin(a) * 0.8 + 2 * dy;
        q->z = j.sprite->get_z() + 3 + hxd::Math::random() * 0.5;
        q->size = hxd::Math::random() + 0.5;
        drops->push_back({q, 0, hxd::Math::random() * 0.015 + 0.02});
    };
    event->wait(1, [self, P, drops, emit, vadid] {
        // One drop is made right away because the mover takes an empty particle list as the end;
        // the other 20 follow at random within 1.5 s.
        emit();
        for (int i = 0; i < 20; i++) self->event->wait(hxd::Math::random() * 1.5, emit);
        self->event->waitUntil([self, P, drops, vadid](double dt) {
            if (!P->head) {
                // Every drop has reached Vadid: the script goes on even if the budget outlived them.
                self->powerBudget_ = std::min(self->powerBudget_, -1.0);
                P->remove();
                return true;
            }
            auto& v = *vadid->sprite;
            for (size_t i = 0; i < drops->size();) {
                auto& d = (*drops)[i];
                auto* q = d.p;
                // Every drop in flight spends the budget, so it runs down faster the more there
                // are: 21 drops at dt 1 take 21 from it in one step.
                self->powerBudget_ -= dt;
                // First stage: the drop rises, losing 2% of its speed a step. From 0.02 it falls
                // to the 0.01 limit in about 35 steps, then homing begins.
                if (d.spz > 0.01) {
                    q->z += d.spz * dt;
                    d.spz *= std::pow(0.98, dt);
                } else if (std::hypot(v.x - q->x, v.y - q->y) >= 0.2 && d.sp <= 0.5) {
                    // The angle is taken anew each step, so the drop follows Vadid if he moves.
                    // Homing ends within 0.2 of him, or once its speed passes 0.5, after about 50
                    // steps; then it fades where it is.
                    double a = std::atan2(v.y - q->y, v.x - q->x);
                    q->x += d.sp * std::cos(a) * dt;
                    q->y += d.sp * std::sin(a) * dt;
                    q->z += (v.get_z() + 1.5 - q->z) * 0.05 * dt;
                    d.sp += dt * 0.01;
                } else {
                    q->size += dt * 0.1;
                    q->a -= dt * 0.05;
                    if (q->a <= 0) {
                        q->remove();
                        // The next entry slides into this index, so the loop continues without
                        // advancing i.
                        drops->erase(drops->begin() + long(i));
                        continue;
                    }
                }
                i++;
            }
            return false;
        });
    });
}

// Calls must come in pairs: a second "on" would save the 1.0 set by the first as the plane to
// restore.
void Jabba::cutsceneCamera(bool on) {
    Game* g = jabba_fx::gameOfJabba(this);
    auto* scene = g ? dynamic_cast<h3d::scene::Scene*>(g->s3d.get()) : nullptr;
    auto cam = scene ? scene->camera : nullptr;
    auto* comp = scene ? dynamic_cast<map::fx::Composite*>(scene->renderer.get()) : nullptr;
    if (on) {
        if (cam) {
            savedNear_ = cam->zNear;
            cam->zNear = 1.0;
        }
        if (comp) comp->nearDof = false;
        return;
    }
    if (comp) comp->nearDof = true;
    if (cam) {
        // A negative value means that no plane was saved, so switching off without a prior "on"
        // leaves the near plane as it is.
        if (savedNear_ >= 0) cam->zNear = savedNear_;
        cam->follow = nullptr;
    }
    savedNear_ = -1;
}

void Jabba::flameBurst(int n) {
    if (!flames_) return;
    auto* s3 = dynamic_cast<Sprite3d*>(sprite.get());
    constexpr int BONES = int(sizeof jabba_fx::FLAME_BONES / sizeof jabba_fx::FLAME_BONES[0]);
    for (int i = 0; i < n; i++) {
        // Fallback for a missing model or bone: the flame starts one unit above the sprite's own
        // position.
        double x = sprite->x, y = sprite->y, z = sprite->get_z() + 1;
        if (s3 && s3->obj) {
            // The index is capped at the last bone, so even a draw of exactly 1 stays inside the
            // array.
            const char* name = jabba_fx::FLAME_BONES[std::min(BONES - 1, int(hxd::Math::random() * BONES))];
            if (auto b = s3->obj->getObjectByName(rt::String(name))) {
                auto p = b->localToGlobal();
                x = p->x, y = p->y, z = p->z;
            }
        }
        auto* q = flames_->alloc();
        q->x = x + hxd::Math::srand(0.2);
        q->y = y + hxd::Math::srand(0.2);
        q->z = z;
        q->size = 0.6 + hxd::Math::random() * 0.5;
        q->rotation = hxd::Math::srand(M_PI);
        q->dx = hxd::Math::srand(0.03);
        q->dy = hxd::Math::srand(0.03);
        q->dz = 0.03 + hxd::Math::random() * 0.05;
    }
}

// Call it once "death" is playing: the first step that finds another animation takes the death as
// over, removes the light and gives the last burst.
void Jabba::deathFx() {
    Game* g = jabba_fx::gameOfJabba(this);
    if (!g || !g->level) return;
    rt::Ref<Jabba> self(this);
    // The burst model one tile behind him, played once.
    double fx, fy;
    facing(fx, fy);
    auto m = rt::create<Sprite3d>(ent::fx::modelKind("futur/fx/jabbadeath/Model.FBX"));
    m->set_x(sprite->x - fx);
    m->set_y(sprite->y - fy);
    m->set_z(sprite->get_z());
    m->set_blendMode(Sprite::BlendMode::Add);
    Sprite::PlayOptions o;
    o.loop = false;
    rt::Ref<Sprite> keep = m;
    burst = m;
    o.onEnd = [keep] { ent::fx::endOnce(*keep); };
    m->play(rt::String(""), o);
    ent::fx::endWithLevel(keep);
    // When no model animation plays, there is no end to wait for, so the burst model is ended at
    // once.
    if (!ent::fx::playsModelAnim(*m)) ent::fx::endOnce(*m);
    // Flames from his body while "death" plays, then one last burst; they rise and fade.
    // Camera-facing flames, bent with the level like its other particles.
    flames_ = ent::fx::fxParticles(*g, "futur/fx/jabbadeath/flame[ALPHA].png");
    if (auto* l3 = dynamic_cast<map::ZLevel3d*>(g->level.get()); l3 && l3->deform) flames_->material->mainPass()->addShader(l3->deform);
    light = ent::fx::fxPointLight(*g, sprite->x, sprite->y, sprite->get_z() + 2);
    light->pshader->params = rt::create<h3d::Vector>(0.05, 0.1, 0.8, 1.0);
    auto flames = flames_;
    // This local hides the member of the same name. It is a flag, 0 until the last burst has been
    // given.
    auto burst = makeCell<int32_t>(0);
    event->waitUntil([self, flames, burst](double dt) {
        Jabba& j = *self;
        bool dying = j.sprite->get_currentAnim() == rt::String("death");
        if (dying) {
            j.flameBurst(8);
            if (j.light) {
                auto c = j.light->get_color();
                // Each channel closes a tenth of its gap to (1, 3, 4) per step, in place on the
                // light's colour: from 1, blue goes to 1.3, then 1.57.
                c->x += (1 - c->x) * 0.1 * dt;
                c->y += (3 - c->y) * 0.1 * dt;
                c->z += (4 - c->z) * 0.1 * dt;
            }
        } else {
            if (j.light) j.light->remove();
            j.light = nullptr;
            // One burst of 150, a millisecond apart: within this step.
            if (burst->value == 0) j.flameBurst(150);
            burst->value = 1;
        }
        for (auto* q = flames->head; q;) {
            auto* next = q->next;
            q->x += q->dx * dt;
            q->y += q->dy * dt;
            q->z += q->dz * dt;
            q->a -= 0.02 * dt;
            q->size *= std::pow(0.98, dt);
            if (q->a <= 0) q->remove();
            q = next;
        }
        // The wait outlasts the animation until the last flame has faded, about 50 steps from full
        // alpha at 0.02 a step.
        if (dying || flames->head) return false;
        flames->remove();
        // The member is cleared only if it still holds this set of flames, so a newer one is not
        // dropped by mistake.
        if (j.flames_ == flames) j.flames_ = nullptr;
        return true;
    });
}

}  // namespace ent::z::monsters
