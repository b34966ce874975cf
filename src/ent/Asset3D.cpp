/*
 * Builds a decoration from a 3D model and dresses the model's parts by their names. construct
 * stores the resource, lets the base class call init for the sprite, turns and scales it, measures
 * the culling radius and then walks the parts with initRec. That order matters: initRec reads the
 * stored resource and the sprite's place and rotation, and may overwrite the radius. When initRec
 * turns on customCull, update walks the same tree with cullRec on later steps; otherwise it does
 * no more than the base class.
 */
#include "ent/Asset3D.h"

#include <cmath>
#include <numbers>

#include "game/Game.h"
#include "game/Sprite3d.h"
#include "h3d/Camera.h"
#include "h3d/Vector.h"
#include "h3d/anim/Animation.h"
#include "h3d/col/Bounds.h"
#include "h3d/mat/Material.h"
#include "h3d/mat/Pass.h"
#include "h3d/scene/Mesh.h"
#include "h3d/scene/Object.h"
#include "h3d/scene/Scene.h"
#include "h3d/shader/AnimatedTexture.h"
#include "h3d/shader/Texture.h"
#include "hxd/Math.h"
#include "hxd/Rand.h"
#include "hxd/res/Resource.h"
#include "map/Level.h"
#include "map/ZLevel3d.h"
#include "map/fx/ClothShader.h"
#include "map/fx/DeformShader.h"
#include "rt/Reflect.h"

namespace ent {

namespace asset3d_impl {
namespace {

bool is(const rt::String& s, const char* t) { return s == rt::String(t); }

rt::String levelId(Game* g) { return g && g->level ? g->level->id() : rt::String(); }

h3d::scene::Scene* scene3d(Game* g) { return g ? dynamic_cast<h3d::scene::Scene*>(g->s3d.get()) : nullptr; }

}  // namespace
}  // namespace asset3d_impl

void Asset3D::construct(const rt::Ref<hxd::res::Resource>& r, double x, double y, double rotation, double scale) {
    customCull = false;
    res = r;
    Super::construct(EntityKind::withObject(EntityKind::ESprite3D, r), x, y);
    set_rotation(rotation);
    sprite->setScale(scale);
    auto* s = dynamic_cast<Sprite3d*>(sprite.get());
    if (!s || !s->obj) return;
    // The culling sphere reaches the farthest corner of the model from the entity's place.
    auto b = s->obj->getBounds();
    if (!b->isEmpty()) {
        double dx = b->xMax - b->xMin, dy = b->yMax - b->yMin, dz = b->zMax - b->zMin;
        double cx = (b->xMin + b->xMax) * 0.5 - sprite->x, cy = (b->yMin + b->yMax) * 0.5 - sprite->y,
               cz = (b->zMin + b->zMax) * 0.5 - sprite->get_z();
        // The full diagonal plus the offset of the box's centre errs on the large side: a 2 by 2
        // by 1 box centred 0.5 from the sprite gives 3 + 0.5 = 3.5. The bounds must be read after
        // rotation and scale are set.
        s->ray = std::sqrt(dx * dx + dy * dy + dz * dz) + std::sqrt(cx * cx + cy * cy + cz * cz);
    }
    initRec(*s->obj);
    // Copies of one model do not move in step.
    if (s->obj->currentAnimation) s->set_currentFrame(hxd::Math::random() * s->get_frameCount());
}

void Asset3D::init() {
    sprite = rt::create<Sprite3d>(kind);
    sprite->play(rt::String("move"));
}

bool Asset3D::dropsFlame(double x, double y, const rt::String& modelPath) {
    // The key is the whole-number place, so one spot gives the same answer each time: (12.7, 5.2)
    // hashes 12 + 5 * 3000 = 15012.
    int32_t h = hxd::Rand::hash(int32_t(x) + int32_t(y) * 3000);
    // Candles are told by their model file's name; the folders above it say nothing.
    rt::String file = modelPath.substr(modelPath.lastIndexOf(rt::String("/")) + 1);
    return h % 3 == 0 && file.startsWith(rt::String("candle"));
}

void Asset3D::initRec(h3d::scene::Object& obj) {
    using namespace asset3d_impl;
    // Walks a copy of the child list, because a flame part may remove itself from its parent
    // during the call.
    for (auto& c : std::vector<rt::Ref<h3d::scene::Object>>(obj.children)) initRec(*c);
    auto* s = dynamic_cast<Sprite3d*>(sprite.get());
    if (!s) return;
    const rt::String& n = obj.name;
    if (n.isNull()) return;
    rt::String level = levelId(game);
    if (is(level, "Capital") && (n.startsWith(rt::String("house")) || is(n, "shop01") || is(n, "library01"))) {
        // Drops the radius construct has just computed; update then tests the parts one by one.
        s->ray = 0;
        customCull = true;
    }
    if (is(n, "portal02")) {
        // The portal rests in its last pose.
        Sprite::PlayOptions o;
        o.loop = false;
        o.smooth = false;
        s->play(rt::String("move"), o);
        s->set_currentFrame(s->get_frameCount());
    } else if (is(n, "flame01") || is(n, "flame02") || is(n, "flame03")) {
        rt::String path = res && res->entry ? res->entry->get_path() : rt::String("");
        if (dropsFlame(sprite->x, sprite->y, path)) {
            obj.remove();
            return;
        }
        // Cancels the entity's own turn, so that flames face the same way however the model is
        // placed.
        obj.setRotate(0, 0, -get_rotation());
        auto* mesh = obj.asMesh();
        if (!mesh || !mesh->material) return;
        h3d::mat::Material& m = *mesh->material;
        // The plain texture shader leaves the pass before the animated one, built on the same
        // texture, goes in. The random start time keeps neighbouring flames out of step.
        if (m.textureShader) m.mainPass()->removeShader(m.textureShader);
        auto anim = rt::create<h3d::shader::AnimatedTexture>(m.get_texture(), 4, 4, 16, 20);
        anim->startTime += hxd::Math::random() * 10;
        m.mainPass()->addShader(anim);
    } else if (is(n, "streetlight01") || is(n, "flag01") || is(n, "flag02")) {
        if (auto* mesh = obj.asMesh(); mesh && mesh->material) mesh->material->mainPass()->addShader(rt::create<map::fx::ClothShader>());
    } else if (is(n, "clouds01") || is(n, "clouds02") || is(n, "clouds03") || is(n, "clouds04")) {
        if (is(level, "WeaponHearth"))
            if (auto* mesh = obj.asMesh(); mesh && mesh->material) {
                Sprite3d::Props p;
                p.shadows = false;
                Sprite3d::initMaterial(*mesh->material, Sprite::BlendMode::AlphaLight, &p);
            }
    } else if (is(n, "bark01")) {
        // The whole model sways slowly, for the entity's life.
        auto t = makeCell(0.0);
        rt::Ref<h3d::scene::Object> root = s->obj;
        // Holds the model root and the clock cell but not the entity, so the queue does not keep
        // its owner alive. Returning false keeps the wait running. The tilt stays within 0.1 and
        // 0.05 radians and repeats after about 628 steps at dt 1.
        event->waitUntil(rt::Callback<bool(double)>([t, root](double dt) {
            t->value += dt * 0.01;
            double v = t->value;
            root->setRotate(std::cos(2 * v) * std::sin(3 * v) * 0.1, std::cos(v) * 0.05, std::numbers::pi * 0.5);
            return false;
        }));
    }
}

void Asset3D::update(double dt) {
    Super::update(dt);
    if (!customCull) return;
    auto* s = dynamic_cast<Sprite3d*>(sprite.get());
    if (!s || !s->obj) return;
    if (!bounds) bounds.emplace();
    if (!tmpVect) tmpVect = rt::create<h3d::Vector>();
    cullRec(*s->obj);
}

void Asset3D::cullRec(h3d::scene::Object& obj) {
    using namespace asset3d_impl;
    h3d::scene::Scene* s3d = scene3d(game);
    auto* level = game ? dynamic_cast<map::ZLevel3d*>(game->level.get()) : nullptr;
    if (!obj.name.isNull() && s3d && s3d->camera && level && level->deform) {
        if (!bounds) bounds.emplace();
        auto& box = (*bounds)[obj.name];
        // Measured once, on the first test, and kept by name; a part that moved later would still
        // be tested against its old box.
        if (!box) {
            box = obj.getBounds();
            box->xMin -= 1, box->xMax += 2, box->yMin -= 1, box->yMax += 3, box->zMin -= 1, box->zMax += 1;
        }
        h3d::Camera& cam = *s3d->camera;
        const h3d::Vector& c = *cam.pos;
        double cx = (box->xMin + box->xMax) * 0.5, cy = (box->yMin + box->yMax) * 0.5;
        // bendAt takes a squared distance, from the camera to the box's centre at height 0: camera
        // (0, 0, 10) and centre (3, 4) give 9 + 16 + 100 = 125.
        double bend = level->deform->bendAt((cx - c.x) * (cx - c.x) + (cy - c.y) * (cy - c.y) + c.z * c.z);
        // The cached box is shifted only for the test and moved back after it, or the bend would
        // add up from step to step.
        box->zMin += bend, box->zMax += bend;
        obj.set_cullSelf(!box->inFrustum(*cam.m));
        box->zMin -= bend, box->zMax -= bend;
    }
    // The children are tested whether or not this part was culled or has a name.
    for (auto& ch : std::vector<rt::Ref<h3d::scene::Object>>(obj.children)) cullRec(*ch);
}

}  // namespace ent

QV_REFLECT(ent::Asset3D, "ent.Asset3D") {
    using T = ent::Asset3D;
    b.field("customCull", &T::customCull);
}
