// The script API's dialogs: in resume mode (a skipped scene) the texts pass and the questions
// answer at once, with no window and no sound; otherwise they need the HUD's windows.
#include "logic/Script.h"
#include "logic/ScriptApi.h"
#include "logic/ScriptGlobals.h"

namespace logic {

using rt::Value;
using Args = ScriptGlobals::Args;

Value ScriptGlobals::a_talk(Args a) {
    if (script && script->hasResume) {
        script_api::callK(script_api::arg(a, 0));
        return Value();
    }
    script_api::notBuilt("talk", "logic.Logic.dialog (ui.Dialog)");
}

Value ScriptGlobals::a_ask(Args a) {
    if (script && script->hasResume) {
        script_api::callK(script_api::arg(a, 0), Value(true));
        return Value();
    }
    script_api::notBuilt("ask", "logic.Logic.ask (ui.Dialog)");
}

}  // namespace logic
