// The script API's dialogs: in resume mode (a skipped scene) the texts pass and the questions
// answer at once, with no window and no sound; otherwise the rules service opens the HUD's
// windows (speech box, question, item choice, shop).
#include "cdb/Index.h"
#include "game/Data.h"
#include "game/Game.h"
#include "logic/Logic.h"
#include "logic/Script.h"
#include "logic/ScriptApi.h"
#include "logic/ScriptGlobals.h"
#include "rt/Array.h"
#include "ui/Shop.h"

namespace logic {

using rt::Value;
using Args = ScriptGlobals::Args;

Value ScriptGlobals::a_talk(Args a) {
    if (script && script->hasResume) {
        script_api::callK(script_api::arg(a, 0));
        return Value();
    }
    Value k = script_api::arg(a, 0);
    game->logic->dialog(script_api::str(a, 1), [k] { script_api::callK(k); });
    return Value();
}

Value ScriptGlobals::a_ask(Args a) {
    if (script && script->hasResume) {
        script_api::callK(script_api::arg(a, 0), Value(true));
        return Value();
    }
    Value k = script_api::arg(a, 0);
    game->logic->ask(script_api::str(a, 1), [k](bool yes) { script_api::callK(k, Value(yes)); });
    return Value();
}

Value ScriptGlobals::a_chooseItem(Args a) {
    Value k = script_api::arg(a, 0);
    game->logic->chooseItem([k](rt::String id) { script_api::callK(k, id.isNull() ? Value() : Value(id)); });
    return Value();
}

Value ScriptGlobals::a_shop(Args a) {
    Value k = script_api::arg(a, 0);
    std::vector<rt::String> ids;
    if (auto list = script_api::arg(a, 1).as<rt::Array>())
        for (auto& v : list->items) {
            if (!Data::item) rt::throwError(Value(rt::String("Missing item.") + v.toString()));
            ids.push_back(rt::get(Data::item->resolve(v), rt::String("id")).toString());
        }
    rt::create<ui::Shop>(std::move(ids), [k] { script_api::callK(k); });
    return Value();
}

}  // namespace logic
