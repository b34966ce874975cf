// The futur form of the ally summon: the ally's emblem model plays in a 3D scene of its own that
// becomes the game's view, filmed by the model's own camera; then the level comes back with the
// ally's ambience, the screen damage lands, and a full-screen emblem flies up between the hero and
// the camera before the level's own ambience returns.
#include "ent/fx/Invocation.h"

#include <cmath>

#include "ent/FighterBase.h"
#include "ent/fx/Pace.h"
#include "ent/fx/SpriteFx.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/SceneView.h"
#include "game/Scroll.h"
#include "game/Sfx.h"
#include "game/Sprite3d.h"
#include "game/WaitEvent.h"
#include "h3d/Camera.h"
#include "h3d/Vector.h"
#include "h3d/mat/Material.h"
#include "h3d/mat/Pass.h"
#include "h3d/scene/Light.h"
#include "h3d/scene/Mesh.h"
#include "h3d/scene/Scene.h"
#include "map/ZLevel3d.h"
#include "map/fx/Composite.h"
#include "map/fx/DeformShader.h"
#include "map/fx/Env.h"
#include "ui/UI.h"

namespace ent::fx {

namespace invocation_futur {
namespace {

// What the 3D form uses of each ally.
struct Emblem {
    const char* name;
    const char* model;
    const char* camera;
    const char* profile;
    const char* fullscreen;
    double share;  // of the way from the hero to the camera
};
const Emblem EMBLEMS[] = {
    {"Deza", "futur/fx/windEmblem/Model.FBX", "Camera003", "Deza_futur", "futur/fx/windEmblem/Fullscreen.FBX", 0.25},
    {"Vadid", "futur/fx/fireEmblem/Model.FBX", "Camera003", "Vadid_futur", "futur/fx/fireEmblem/Fullscreen.FBX", 0.2},
    {"Rariza", "futur/fx/iceEmblem/Model.FBX", "Camera007", "Rariza_futur", "futur/fx/iceEmblem/Fullscreen.FBX", 0.25},
};

const Emblem& emblemOf(const rt::String& kind) {
    for (auto& e : EMBLEMS)
        if (kind == rt::String(e.name)) return e;
    return EMBLEMS[0];
}

rt::Ref<Sprite3d> modelSprite(const char* path) { return rt::create<Sprite3d>(modelKind(path)); }

map::ZLevel3d* level3d(Game& g) { return dynamic_cast<map::ZLevel3d*>(g.level.get()); }
h3d::scene::Scene* scene3d(Game& g) { return dynamic_cast<h3d::scene::Scene*>(g.s3d.get()); }

// Plays the model's own animation once; `end` runs at its end, or at once when it has none.
void playOnce(Sprite3d& s, rt::Callback<void()> end) {
    Sprite::PlayOptions o;
    o.loop = false;
    o.onEnd = end;
    s.play(rt::String(""), o);
    if (!playsModelAnim(s)) end();
}

}  // namespace
}  // namespace invocation_futur

void Invocation::playFutur() {
    namespace iv = invocation_futur;
    Game& g = *game;
    const auto& em = iv::emblemOf(kind);
    if (g.env) g.env->goto_(rt::String("Invoc_futur"), nullptr, 0);
    auto* l3 = iv::level3d(g);
    if (l3 && l3->deform) {
        keptAmount = l3->deform->amount;
        l3->deform->amount = 0;
        l3->deform->set_glitch(false);
    }
    auto scene = rt::create<h3d::scene::Scene>();
    scene->camera->zNear = 2 * Const::SCENE_ZNEAR;
    scene->camera->zFar = 2 * Const::SCENE_ZFAR;
    previousView = g.view;
    g.set_view(rt::create<SceneView>(hxd::IRef<hxd::AppScene>(scene.get())));
    auto composite = rt::create<map::fx::Composite>();
    scene->set_renderer(composite);
    if (g.scroll) g.scroll->lock = true;
    emblem = iv::modelSprite(em.model);
    scene->addChild(emblem->obj);
    if (g.mode == Game::Platform) {
        scene->camera->up->x = 0;
        scene->camera->up->y = -1;
        scene->camera->up->z = 0;
    }
    scene->camera->fovY = 68.03;
    auto dir = rt::create<h3d::Vector>(0, 0, -1);
    if (l3 && l3->light && l3->light->direction) {
        auto& d = *l3->light->direction;
        dir = rt::create<h3d::Vector>(d.x, d.y, d.z);
    }
    composite->light = rt::create<h3d::scene::DirLight>(dir, scene);
    rt::Ref<Invocation> self(this);
    iv::playOnce(*emblem, [self] {
        // On the next update of the queue, out of the sprite's own handler.
        self->game->event->waitUntil([self](double) {
            self->endFutur();
            return true;
        });
    });
    rt::String cam(em.camera);
    auto pos = emblem->obj->getObjectByName(cam);
    auto target = emblem->obj->getObjectByName(cam + rt::String(".Target"));
    if (pos && target) scene->camera->follow = rt::create<h3d::CameraFollow>(pos, target);
}

void Invocation::endFutur() {
    namespace iv = invocation_futur;
    if (!emblem) return;  // ended already
    Game& g = *game;
    const auto& em = iv::emblemOf(kind);
    rt::Ref<h3d::scene::Scene> shown(iv::scene3d(g));  // the view held it until now
    endOnce(*emblem);
    emblem = nullptr;
    if (previousView) g.set_view(previousView);
    previousView = nullptr;
    if (shown) shown->dispose();
    auto* l3 = iv::level3d(g);
    if (l3 && l3->deform) {
        l3->deform->amount = keptAmount;
        rt::String id = l3->id();
        l3->deform->set_glitch(id == rt::String("Glitch") || id == rt::String("RebossHub"));
    }
    if (g.ui) g.ui->lockEntities = false;
    if (g.scroll) g.scroll->lock = false;
    auto* s3 = iv::scene3d(g);
    if (l3 && l3->deform && s3 && s3->camera) l3->deform->update(*s3->camera);
    if (g.env) g.env->goto_(rt::String(em.profile), nullptr, 0);
    dealDamage();
    if (kind == rt::String("Deza")) {
        Entity* hero = g.hero.get();
        rt::String thunder("sfxBank/rtc/Model_thunder.wav");
        Sfx::playIfPresent(thunder, hero);
        rt::Ref<Entity> h = g.hero;
        for (double d : {0.05, 0.2}) g.event->wait(d, [thunder, h] { Sfx::playIfPresent(thunder, h.get()); });
    }
    // The full-screen emblem, between the hero and the camera, facing the camera.
    fullscreen = iv::modelSprite(em.fullscreen);
    for (auto* m : fullscreen->getMeshes())
        if (auto* p = m->material ? m->material->mainPass() : nullptr)
            if (auto* d = p->getShader<map::fx::DeformShader>()) p->removeShader(rt::Ref<hxsl::Shader>(d));
    double hx = 0, hy = 0, hz = 0;
    if (g.hero && g.hero->sprite) hx = g.hero->sprite->x, hy = g.hero->sprite->y, hz = g.hero->sprite->get_z();
    double cx = hx, cy = hy, cz = hz;
    if (s3 && s3->camera && s3->camera->pos) cx = s3->camera->pos->x, cy = s3->camera->pos->y, cz = s3->camera->pos->z;
    fullscreen->set_x(hx + em.share * (cx - hx));
    fullscreen->set_y(hy + em.share * (cy - hy));
    fullscreen->set_z(hz + em.share * (cz - hz));
    fullscreen->obj->setRotate(-std::atan2(cy - hy, cz - hz), 0, 0);
    rt::Ref<Invocation> self(this);
    iv::playOnce(*fullscreen, [self] {
        if (!self->fullscreen) return;
        if (self->game->env) self->game->env->goto_(rt::String(), nullptr, 0.2);
        endOnce(*self->fullscreen);
        self->fullscreen = nullptr;
    });
}

}  // namespace ent::fx
