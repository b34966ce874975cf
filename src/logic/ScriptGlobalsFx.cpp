/*
 * Creates the visual effects a script asks for by class name and starts the sequence that pairs an
 * ally with its guardian. The name test and the builder keep separate lists of the same five
 * names, so an effect has to be added to or removed from both. Warps and the water flow come back
 * as handles tied to the running script, while puffs give the script null. The guardian sequence
 * is chosen by the ally's kind and receives a callback that resumes the script.
 */
#include "logic/ScriptEffects.h"

#include <optional>
#include <vector>

#include "ent/fx/IggritPower.h"
#include "ent/fx/JailWaterFlow.h"
#include "ent/fx/PazuPower.h"
#include "ent/fx/Puff.h"
#include "ent/fx/SkadiPower.h"
#include "ent/fx/Warp.h"
#include "ent/fx/WarpBoss.h"
#include "game/Game.h"
#include "game/State.h"
#include "hscript/Expr.h"
#include "logic/Script.h"
#include "logic/ScriptApi.h"
#include "logic/ScriptEntity.h"
#include "logic/ScriptGlobals.h"
#include "rt/Array.h"

namespace logic::script_globals {

namespace script_fx {
namespace {

// The entities of a list of handles; anything else in it is an error of the script.
std::vector<rt::Ref<ent::Entity>> entitiesOf(const rt::Value& list) {
    // Null or a value that is not an array gives an empty list, so a warp can be made without
    // entities; only a wrong element inside an array is an error.
    std::vector<rt::Ref<ent::Entity>> out;
    auto arr = list.isNull() ? rt::Ref<rt::Array>() : list.as<rt::Array>();
    if (!arr) return out;
    for (int i = 0; i < arr->length(); i++) {
        auto h = arr->get(i).as<ScriptEntity>();
        if (!h) rt::throwError(rt::Value(rt::String("A portal takes a list of object handles")));
        out.push_back(h->e);
    }
    return out;
}

// Keeps null apart from zero, so the caller picks the default through value_or.
std::optional<double> optNum(const rt::Value& v) {
    if (v.isNull()) return std::nullopt;
    return v.toFloat();
}

}  // namespace
}  // namespace script_fx

// A name accepted here needs its own branch in newEffect, or the script gets null in place of an
// effect.
bool isEffectName(const rt::String& cl) {
    for (const char* n : {"FxWarp", "FxWarpBoss", "JailWater", "Puff", "Puff2"})
        if (hscript::eqAscii(cl, n)) return true;
    return false;
}

rt::Value newEffect(ScriptGlobals& g, const rt::String& cl, std::span<const rt::Value> a) {
    using script_api::arg;
    using script_api::num;
    double x = script_api::coord(a, 1, "new"), y = script_api::coord(a, 2, "new");
    // Its meaning depends on the class: a list of handles for the warps, a flag or a number for
    // the puffs, unread for the water flow.
    rt::Value extra = arg(a, 3);
    auto handle = [&g](const rt::Ref<ent::Entity>& e) { return rt::Value(rt::create<ScriptEntity>(e, g.script)); };
    if (hscript::eqAscii(cl, "FxWarp")) return handle(rt::create<ent::fx::Warp>(x, y, script_fx::entitiesOf(extra)));
    if (hscript::eqAscii(cl, "FxWarpBoss"))
        return handle(rt::create<ent::fx::WarpBoss>(x, y, script_fx::entitiesOf(extra)));
    if (hscript::eqAscii(cl, "JailWater")) return handle(rt::create<ent::fx::JailWaterFlow>(x, y));
    if (hscript::eqAscii(cl, "Puff")) {
        // Decides how extra is read. At time 2 it is a number for the last parameter, so 0.5
        // arrives there as 0.5; otherwise it is a flag for the first parameter, where null stays
        // unset instead of becoming false.
        bool futur = g.game && g.game->state && g.game->state->currentTime == 2;
        if (futur)
            rt::create<ent::fx::Puff>(std::nullopt, std::nullopt, std::nullopt, x, y, script_fx::optNum(extra).value_or(0));
        else
            rt::create<ent::fx::Puff>(extra.isNull() ? std::optional<bool>() : std::optional<bool>(extra.isTrue()),
                                      std::nullopt, std::nullopt, x, y, 0.0);
        return rt::Value();
    }
    if (hscript::eqAscii(cl, "Puff2")) {
        // The first three parameters are fixed whatever the current time, and extra is always read
        // as a number, 0 when null.
        rt::create<ent::fx::Puff>(false, 1.0, false, x, y, script_fx::optNum(extra).value_or(0));
        return rt::Value();
    }
    return rt::Value();
}

}  // namespace logic::script_globals

namespace logic {

rt::Value ScriptGlobals::a_getInvocFX(Args a) {
    using script_api::arg;
    rt::Value k = arg(a, 0);
    auto ally = arg(a, 1).as<ScriptEntity>();
    auto guardian = arg(a, 2).as<ScriptEntity>();
    // Both entities are checked before a sequence starts, since the callback uses the guardian
    // without testing it again.
    if (!ally || !ally->e || !guardian || !guardian->e) rt::throwError(rt::Value(rt::String("Null access")));
    // The text holds the constructor and the name, as in ENpc(Deza), so a bare name would not
    // match below.
    rt::String kind = ally->e->kind.toString();
    // The guardian leaves with the sequence's end, then the script goes on.
    rt::Callback<void()> done = [guardian, k] {
        guardian->e->remove();
        script_api::callK(k);
    };
    if (kind == rt::String("ENpc(Deza)"))
        rt::create<ent::fx::PazuPower>(ally, guardian, done);
    else if (kind == rt::String("ENpc(Rariza)"))
        rt::create<ent::fx::SkadiPower>(ally, guardian, done);
    else if (kind == rt::String("ENpc(Vadid)"))
        rt::create<ent::fx::IggritPower>(ally, guardian, done);
    else
        rt::throwError(rt::Value(rt::String("TODO")));
    return rt::Value();
}

}  // namespace logic
