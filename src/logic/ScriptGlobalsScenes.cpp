// The script API's 3D interludes: the time-travel tunnel with its travel script, and the animated
// scenes played over a 3D level. Each shows its model in a 3D scene of its own, drawn by a render
// pass list that replaces the game's until the sequence ends.
#include <memory>

#include "game/Data.h"
#include "game/Game.h"
#include "game/GameProps.h"
#include "game/SceneView.h"
#include "game/Scroll.h"
#include "game/Sfx.h"
#include "game/Sprite3d.h"
#include "game/State.h"
#include "game/WaitEvent.h"
#include "h2d/Scene.h"
#include "h3d/Camera.h"
#include "h3d/Vector.h"
#include "h3d/mat/Material.h"
#include "h3d/scene/Light.h"
#include "h3d/scene/Mesh.h"
#include "h3d/scene/Scene.h"
#include "hxd/Res.h"
#include "hxd/res/Any.h"
#include "hxd/res/Sound.h"
#include "hxd/snd/Channel.h"
#include "logic/Script.h"
#include "logic/ScriptApi.h"
#include "logic/ScriptGlobals.h"
#include "map/ZLevel3d.h"
#include "map/fx/Composite.h"
#include "map/fx/DeformShader.h"
#include "map/fx/Env.h"
#include "mobile/Utils.h"
#include "rt/Array.h"
#include "ui/UI.h"

namespace logic {

using rt::String;
using rt::Value;
using Args = ScriptGlobals::Args;

namespace script_scenes {
namespace {

using script_api::gameOf;

// A scene of its own with the renderer of every 3D picture of the game, shown by a new render
// pass list; the old list is returned.
rt::Ref<SceneView> showScene(Game& g, const rt::Ref<h3d::scene::Scene>& scene) {
    rt::Ref<SceneView> old = g.view;
    g.set_view(rt::create<SceneView>(hxd::IRef<hxd::AppScene>(scene.get())));
    scene->set_renderer(rt::create<map::fx::Composite>());
    return old;
}

// The old render pass list back, and with it the level's 3D scene.
void restoreView(Game& g, const rt::Ref<SceneView>& old) {
    if (old) g.set_view(old);
}

bool haptics() {
    return mobile::Utils::hasHaptic() && GameProps::Props && GameProps::Props->get(String("isHapticEnabled")).isTrue();
}

// A scene model ("futur/" + name + ".FBX") as a sprite of kind ESprite3D.
rt::Ref<hxd::res::Resource> sceneModel(const String& name) {
    return hxd::Res::load(String("futur/") + name + String(".FBX")).cast<hxd::res::Resource>();
}

}  // namespace
}  // namespace script_scenes

// The scene's meshes in the model cache, then the script goes on at the next update.
Value ScriptGlobals::a_preloadScene(Args a) {
    Value k = script_api::arg(a, 0);
    Game& g = script_scenes::gameOf(*this, "preloadScene");
    Sprite3d::loadMesh(String("futur/") + script_api::str(a, 1) + String(".FBX"));
    g.event->wait(0, [k] { script_api::callK(k); });
    return Value();
}

Value ScriptGlobals::a_playScene(Args a) {
    Value k = script_api::arg(a, 0);
    Game& g = script_scenes::gameOf(*this, "playScene");
    String name = script_api::str(a, 1);
    Value camera = script_api::arg(a, 2), z = script_api::arg(a, 3);
    // The scene plays over a 3D level, whose bend is set aside meanwhile; checked before anything
    // changes.
    auto* level = dynamic_cast<map::ZLevel3d*>(g.level.get());
    if (!level || !level->deform) rt::throwNullAccess();
    auto model = script_scenes::sceneModel(name);
    auto scene = rt::create<h3d::scene::Scene>();
    rt::Ref<SceneView> old = script_scenes::showScene(g, scene);
    if (g.scroll) g.scroll->lock = true;
    if (g.ui) g.ui->lockEntities = true;
    if (!z.isNull()) {
        auto planes = z.as<rt::Array>();
        int n = planes ? planes->length() : 0;
        scene->camera->zNear = n > 0 ? planes->get(0).toFloat() : 0;
        scene->camera->zFar = n > 1 ? planes->get(1).toFloat() : 0;
    } else {
        scene->camera->zNear = Const::SCENE_ZNEAR;
        scene->camera->zFar = Const::SCENE_ZFAR;
    }
    rt::Ref<map::fx::DeformShader> deform = level->deform;
    double amount = deform->amount;
    deform->amount = 0;
    auto sprite = rt::create<Sprite3d>(ent::EntityKind::withObject(ent::EntityKind::ESprite3D, model));
    sceneObj = sprite;
    scene->camera->fovY = 68.03;
    scene->addChild(sprite->obj);
    auto dir = level->light && level->light->direction ? level->light->direction : rt::create<h3d::Vector>(0.0, 0.0, -1.0);
    rt::create<h3d::scene::DirLight>(rt::create<h3d::Vector>(dir->x, dir->y, dir->z), rt::Ref<h3d::scene::Object>(scene));
    if (!camera.isNull()) sprite->setCamera(camera.toString());
    rt::Ref<Game> game(&g);
    rt::Ref<ScriptGlobals> self(this);
    auto ended = std::make_shared<bool>(false);
    Sprite::PlayOptions o;
    o.loop = false;
    o.onEnd = [game, self, scene, sprite, deform, amount, old, k, ended] {
        if (*ended) return;
        *ended = true;
        game->event->wait(0, [game, self, scene, sprite, deform, amount, old, k] {
            sprite->remove();
            if (self->sceneObj == sprite) self->sceneObj = nullptr;
            scene->dispose();
            deform->amount = amount;
            script_scenes::restoreView(*game, old);
            if (game->ui) game->ui->lockEntities = false;
            if (game->scroll) game->scroll->lock = false;
            script_api::callK(k);
        });
    };
    sprite->play(String(""), o);
    return Value();
}

Value ScriptGlobals::a_timeFXStart(Args a) {
    Value k = script_api::arg(a, 0);
    Game& g = script_scenes::gameOf(*this, "timeFXStart");
    auto model = hxd::Res::load(String("futur/fx/timewrap/Model.FBX")).cast<hxd::res::Resource>();
    auto scene = rt::create<h3d::scene::Scene>();
    rt::Ref<SceneView> old = g.view;
    g.force3D = true;
    scene->camera->zNear = Const::SCENE_ZNEAR;
    scene->camera->zFar = Const::SCENE_ZFAR;
    g.set_view(rt::create<SceneView>(hxd::IRef<hxd::AppScene>(scene.get())));
    auto tunnel = rt::create<Sprite3d>(ent::EntityKind::withObject(ent::EntityKind::ESprite3D, model));
    timeObj = tunnel;
    scene->addChild(tunnel->obj);
    scene->camera->up = rt::create<h3d::Vector>(0.0, -1.0, 0.0, 1.0);
    tunnel->set_blendMode(Sprite::BlendMode::None);
    if (g.ui) {
        g.ui->showStatus(false);
        if (g.ui->s2d) g.view->addPass(hxd::IRef<hxd::AppScene>(g.ui->s2d.get()));
    }
    rt::Ref<hxd::snd::Channel> sound;
    if (auto res = hxd::Res::load(String("sfxBank/rtc/timewrap.wav")).cast<hxd::res::Sound>()) {
        sound = Sfx::play(res, nullptr, 0, true);
        double vol = GameProps::Props ? GameProps::Props->get(String("sfxVolume")).toFloat() : 10;
        if (sound) sound->fadeTo(vol * 2 / 10, 0.2);
    }
    if (auto square = tunnel->obj->getMaterialByName(String("square"))) Sprite3d::initMaterial(*square, Sprite::BlendMode::Add);
    for (auto* m : tunnel->getMeshes())
        if (m->material && (m->material->name == String("spark01") || m->material->name == String("impact")))
            Sprite3d::initMaterial(*m->material, Sprite::BlendMode::Add);
    auto composite = rt::create<map::fx::Composite>();
    scene->set_renderer(composite);
    if (g.scroll) g.scroll->lock = true;
    tunnel->play(String(""));
    if (script_scenes::haptics()) mobile::Utils::startVibration({100}, {150}, 0);
    Value camArgs[] = {Value(String("Camera003"))};
    setCameraFollow(camArgs);
    auto light = rt::create<h3d::scene::DirLight>(rt::create<h3d::Vector>(-0.5, 0.5, -0.7), rt::Ref<h3d::scene::Object>(scene));
    composite->light = light;

    rt::Ref<Game> game(&g);
    // The clean-up lives in this object's field only (the runner's dispose drops it): no strong
    // reference back.
    ScriptGlobals* self = this;
    _timeFXEnd = rt::fn([game, self, scene, sound, old] {
        if (script_scenes::haptics()) mobile::Utils::stopVibration();
        if (sound) sound->stop();
        scene->dispose();
        if (game->ui) game->ui->showStatus(true);
        script_scenes::restoreView(*game, old);
        game->force3D = false;
        if (game->scroll) game->scroll->lock = false;
        self->_timeFXEnd = nullptr;
    });
    // The tunnel's light, then the destination's travel script; the script goes on when its
    // "on_travel" has run.
    if (!g.env) rt::throwError("timeFXStart needs the environment");
    g.env->goto_(String("time"), 0.5, [k] {
        const char* path = "extra/script/futur/WeaponHearth.js";
        auto travel = rt::create<Script>(String("WeaponHearth"), String(path));
        travel->initialize = false;
        travel->load(hxd::Res::load(String(path))->toText());
        travel->call(String("on_travel"), {}, [k, travel] {
            travel->dispose();
            script_api::callK(k);
        });
    });
    return Value();
}

// With no effect running there is nothing to wait for: the script resumes at once. Otherwise the
// tunnel brightens to white, ends, and the ambience turns bright at once.
Value ScriptGlobals::a_timeFXEnd(Args a) {
    Value k = script_api::arg(a, 0);
    if (!_timeFXEnd) {
        script_api::callK(k);
        return Value();
    }
    Game& g = script_scenes::gameOf(*this, "timeFXEnd");
    rt::Ref<ScriptGlobals> self(this);
    auto f = std::make_shared<double>(1);
    g.event->waitUntil([self, f, k](double dt) {
        if (!self->_timeFXEnd) return true;
        *f += 0.03 * dt;
        if (auto* tunnel = dynamic_cast<Sprite3d*>(self->timeObj.get())) tunnel->get_color()->set(*f, *f, *f, 1);
        if (*f <= 3) return false;
        rt::Ref<rt::Function> end = self->_timeFXEnd;
        end->call({});
        if (self->game && self->game->env) self->game->env->goto_(String("bright"), 0, nullptr);
        script_api::callK(k);
        return true;
    });
    return Value();
}

}  // namespace logic
