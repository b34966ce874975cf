// The script API's group on ambience, level changes and travel between time periods.
#include "cdb/Index.h"
#include "cdb/Parser.h"
#include "ent/FighterBase.h"
#include "ent/HeroApi.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/State.h"
#include "logic/Logic.h"
#include "logic/Script.h"
#include "logic/ScriptApi.h"
#include "logic/ScriptGlobals.h"
#include "ent/FighterBase.h"
#include "ent/HeroApi.h"
#include "game/WaitEvent.h"
#include "h2d/Bitmap.h"
#include "h2d/Scene.h"
#include "h2d/Tile.h"
#include "h3d/mat/Texture.h"
#include "h3d/scene/Scene.h"
#include "h3d/shader/SinusDeform.h"
#include "logic/Logic.h"
#include "logic/Script.h"
#include "map/fx/Composite.h"
#include "map/fx/Env.h"
#include "map/fx/Scene.h"
#include "ui/UI.h"
#include <algorithm>
#include <cmath>
#include <memory>
#include "rt/Class.h"

namespace logic {

using rt::String;
using rt::Value;
using Args = ScriptGlobals::Args;


namespace script_travel {
namespace {

map::fx::Env& envOf(const ScriptGlobals& g, const char* op) {
    if (!g.game || !g.game->env) rt::throwError(Value(String(op) + String(" needs the environment")));
    return *g.game->env;
}
Value levelRow(const String& id) {
    if (!Data::levelEntry) rt::throwError("No sheet levelEntry");
    return Data::levelEntry->resolve(Value(id));
}

Logic& logicOf(const ScriptGlobals& g, const char* op) {
    if (!g.game || !g.game->logic) rt::throwError(Value(String(op) + String(" needs the rules service")));
    return *g.game->logic;
}

// After a level change: the hero is locked and the script's "hero" names the new one (when the
// change left the script running).
void afterChange(ScriptGlobals& g, const rt::Ref<Script>& s) {
    Game& game = *g.game;
    if (game.heroApi) game.heroApi->setLock(true);
    if (s && !s->disposed) s->setEnt(String("hero"), game.hero);
}

}  // namespace
}  // namespace script_travel

Value ScriptGlobals::ambient(Args a) {
    script_travel::envOf(*this, "ambient").goto_(script_api::str(a, 0), 0);
    return Value();
}

Value ScriptGlobals::a_ambient(Args a) {
    Value k = script_api::arg(a, 0);
    script_travel::envOf(*this, "ambient").goto_(script_api::str(a, 1), script_api::num(a, 2, 5), [k] { script_api::callK(k); });
    return Value();
}

Value ScriptGlobals::a_env(Args a) {
    Value k = script_api::arg(a, 0);
    Value change = script_api::arg(a, 1);
    Value bright = change.isNull() ? Value() : rt::getField(change, String("bright"));
    Value sat = change.isNull() ? Value() : rt::getField(change, String("sat"));
    rt::Ref<map::fx::Env> env(&script_travel::envOf(*this, "env"));
    map::fx::Env* e = env.get();
    env->play([e, bright, sat] {
        if (!bright.isNull()) e->brightness += bright.toFloat();
        if (!sat.isNull()) e->saturation += sat.toFloat();
    }, [k] { script_api::callK(k); }, script_api::num(a, 2, 0.5));
    return Value();
}

Value ScriptGlobals::setTargetAmbient(Args a) {
    script_travel::envOf(*this, "setTargetAmbient").setTarget(script_api::str(a, 0));
    return Value();
}

Value ScriptGlobals::isTime(Args a) {
    if (!game) rt::throwError("isTime needs the game");
    return Value(script_api::str(a, 0) == game->getTimeString());
}

// Every argument is checked before anything changes: a bad time name, then a level missing from
// the sheet, fail with the state as it was.
Value ScriptGlobals::goto_(Args a) {
    if (!game || !game->state) rt::throwError("goto needs the game");
    std::optional<int32_t> time;
    if (!script_api::arg(a, 2).isNull()) time = Game::timeFromString(script_api::str(a, 2));
    Value row = script_travel::levelRow(script_api::str(a, 0));
    Logic& l = script_travel::logicOf(*this, "goto");
    if (time) game->state->currentTime = *time;
    rt::Ref<Script> s = script;
    rt::Ref<ScriptGlobals> keep(this);
    l.setLevel(cdb::member(row, "id").asString(), script_api::str(a, 1));
    script_travel::afterChange(*this, s);
    return Value();
}

// The time name is checked before the picture is captured, so a bad one leaves nothing on the HUD.
Value ScriptGlobals::a_teleport(Args a) {
    if (!game || !game->state) rt::throwError("teleport needs the game");
    Value k = script_api::arg(a, 0);
    Value row = script_travel::levelRow(script_api::str(a, 1));
    int32_t time = Game::timeFromString(script_api::str(a, 2));
    Logic& l = script_travel::logicOf(*this, "teleport");
    Game* g = game.get();
    if (!g->ui || !g->ui->s2d) rt::throwError("teleport needs the HUD");
    // The picture holds the world only.
    rt::Ref<h2d::Scene> hud = g->ui->s2d;
    hud->set_visible(false);
    rt::Ref<h2d::Bitmap> pic;
    if (g->state->currentTime == 2) {
        auto* s3d = dynamic_cast<h3d::scene::Scene*>(g->s3d.get());
        auto* comp = s3d ? dynamic_cast<map::fx::Composite*>(s3d->renderer.get()) : nullptr;
        if (comp) pic = comp->captureBitmap();
    } else if (g->sfx) {
        pic = g->sfx->captureBitmap();
    }
    hud->set_visible(true);
    // The level change frees every texture it can re-create, render targets included, which would
    // leave the picture blank: this one is not re-created but kept until the melt disposes it.
    if (pic && pic->tile)
        if (auto* tex = pic->tile->getTexture()) tex->realloc = nullptr;
    if (pic) {
        hud->add(pic, 0);
        hud->under(pic.get());
    }
    g->state->currentTime = time;
    rt::Ref<Script> s = script;
    rt::Ref<ScriptGlobals> keep(this);
    l.setLevel(cdb::member(row, "id").asString(), script_api::str(a, 3));
    script_travel::afterChange(*this, s);
    if (!pic) {
        script_api::callK(k);
        return Value();
    }
    // A HUD wider than the screen (before it follows a resize) has a zoom of 0: the picture keeps
    // its size then rather than growing without bound.
    double z = std::max(1, hud->get_zoom());
    pic->set_scaleX(pic->scaleX / z);
    pic->set_scaleY(pic->scaleY / z);
    auto deform = rt::create<h3d::shader::SinusDeform>(10.0);
    pic->addShader(deform);
    auto t = std::make_shared<double>(0);
    g->event->waitUntil([pic, deform, t, k](double dt) {
        *t += dt;
        pic->alpha += dt * -0.003;
        deform->speed = 1.8;
        deform->frequency = *t * 0.01 + 10;
        double w = pic->tile ? pic->tile->width : 1;
        deform->amplitude = std::sqrt(*t) * 3 / w * std::min(*t * 0.02, 1.0);
        if (pic->alpha >= 0) return false;
        if (pic->tile)
            if (auto* tex = pic->tile->getTexture()) tex->dispose();
        pic->remove();
        script_api::callK(k);
        return true;
    });
    return Value();
}

}  // namespace logic
