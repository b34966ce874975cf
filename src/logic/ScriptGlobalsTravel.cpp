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
#include "map/fx/Env.h"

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

Value ScriptGlobals::a_env(Args) { script_api::notBuilt("env", "map.fx.Env.play"); }
Value ScriptGlobals::setTargetAmbient(Args) { script_api::notBuilt("setTargetAmbient", "map.fx.Env.setTarget"); }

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
    if (!game->logic) rt::throwError("goto needs the rules service");
    Value anchor = script_api::arg(a, 1);
    if (time) game->state->currentTime = time;
    game->logic->setLevel(cdb::member(row, "id").asString(), anchor.isString() ? anchor.asString() : String());
    // The rest of the calling script speaks to the new level's hero, who waits for it.
    if (script && game->hero) script->setEnt(String("hero"), game->hero);
    if (game->heroApi) game->heroApi->setLock(true);
    return Value();
}

// The time name is checked before the picture is captured, so a bad one leaves nothing on the HUD.
Value ScriptGlobals::a_teleport(Args a) {
    if (!game || !game->state) rt::throwError("teleport needs the game");
    script_travel::levelRow(script_api::str(a, 1));
    Game::timeFromString(script_api::str(a, 2));
    script_api::notBuilt("teleport", "the picture capture (map.fx.Scene.captureBitmap) and logic.Logic.setLevel");
}

// With no effect running there is nothing to wait for: the script resumes at once.
Value ScriptGlobals::a_timeFXEnd(Args a) {
    if (!timeObj) {
        script_api::callK(script_api::arg(a, 0));
        return Value();
    }
    script_api::notBuilt("timeFXEnd", "the time-travel effects");
}

}  // namespace logic
