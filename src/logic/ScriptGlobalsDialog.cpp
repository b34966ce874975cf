// The script API's dialogs: in resume mode (a skipped scene) the texts pass and the questions
// answer at once, with no window and no sound; otherwise the rules service opens the HUD's
// windows (speech box, question, item choice, shop).
#include "cdb/Index.h"
#include "ent/Entity.h"
#include "game/Data.h"
#include "game/Game.h"
#include "logic/Logic.h"
#include "logic/Script.h"
#include "logic/ScriptApi.h"
#include "logic/ScriptEntity.h"
#include "logic/ScriptGlobals.h"
#include "rt/Array.h"
#include "game/Input.h"
#include "game/Keys.h"
#include "game/Sfx.h"
#include "game/Texts.h"
#include "game/WaitEvent.h"
#include "hxd/Res.h"
#include "hxd/res/Loader.h"
#include "hxd/res/Sound.h"
#include "rt/Class.h"
#include "rt/Map.h"
#include "ui/Shop.h"
#include "ui/UI.h"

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

// The tutorial banner of key + "_tuto": the path is split at "." and descended field by field
// from the interface texts (a missing field gives null and the descent goes on).
Value ScriptGlobals::a_tuto(Args a) {
    Value k = script_api::arg(a, 0);
    rt::String path = script_api::str(a, 1) + rt::String("_tuto");
    Value v = Texts::DATA ? Value(Texts::DATA) : Value();
    for (auto& part : path.split(rt::String(".")))
        v = v.isNull() ? Value() : rt::getField(v, part);
    auto list = v.as<rt::Array>();
    if (!list) rt::throwError("Null access");
    rt::String title = list->length() > 0 && list->get(0).isString() ? list->get(0).asString() : rt::String();
    rt::String body = list->length() > 1 && list->get(1).isString() ? list->get(1).asString() : rt::String();
    if (!game || !game->logic) rt::throwError("tuto needs the rules service");
    game->logic->tuto(title, body, [k] { script_api::callK(k); });
    return Value();
}

Value ScriptGlobals::a_announce(Args a) {
    Value k = script_api::arg(a, 0);
    if (script && script->hasResume) {
        script_api::callK(k, Value(true));
        return Value();
    }
    if (!game || !game->logic) rt::throwError("announce needs the rules service");
    auto loader = hxd::Res::get_loader();
    if (loader && loader->exists(rt::String("sfxBank/ui/announce.wav")))
        Sfx::play(loader->loadCache<hxd::res::Sound>(rt::String("sfxBank/ui/announce.wav")));
    game->logic->announce(script_api::str(a, 1), [k] { script_api::callK(k, Value(true)); });
    return Value();
}

// Ends on the first update in which confirm reads as pressed; the press is left to the others.
Value ScriptGlobals::a_waitInput(Args a) {
    Value k = script_api::arg(a, 0);
    rt::Ref<Game> g = game;
    if (!g || !g->event) rt::throwError("waitInput needs the game");
    g->event->waitUntil([g, k](double) {
        if (!g->keys || !g->keys->pressed.confirm) return false;
        script_api::callK(k);
        return true;
    });
    return Value();
}

Value ScriptGlobals::removeBossBar(Args) {
    if (game && game->ui) game->ui->removeBossBar();
    return Value();
}

// The boss life bar of a monster the script names, as a boss's arrival shows it: a level whose
// boss waits before its fight hides the bar at first and shows it when the fight begins.
Value ScriptGlobals::showBossBar(Args a) {
    auto h = script_api::arg(a, 0).as<ScriptEntity>();
    if (!h || !h->e || h->e->kind.tag != ent::EntityKind::EMob) rt::throwError("showBossBar: not a monster");
    if (game && game->ui) game->ui->initBossLife(h->e);
    return Value();
}

// The attack button of the touch pad is held down for as long as the mode is on.
Value ScriptGlobals::setTutoMode(Args a) {
    bool on = script_api::arg(a, 0).isTrue();
    activated = on;
    Input* in = game ? game->input.get() : nullptr;
    if (!in) return Value();
    if (in->useTouch) in->setAttackButtonColor(on);
    if (on && in->useTouch && in->attack && game->event) {
        rt::Ref<ScriptGlobals> self(this);
        rt::Ref<Input> input(in);
        game->event->waitUntil([self, input](double) {
            if (input->attack) input->attack->isPressed = self->activated;
            return !self->activated;
        });
    }
    return Value();
}

}  // namespace logic
