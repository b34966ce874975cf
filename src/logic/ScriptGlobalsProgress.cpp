// The script API's groups on the player's progress (flags, hero flags, items, cards, gold, fame,
// names, achievements, saving) and on sound, the countdown and the game's properties.
#include <string>

#include "cdb/Index.h"
#include "cdb/Parser.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/GameProps.h"
#include "game/Sfx.h"
#include "game/State.h"
#include "hxd/Res.h"
#include "hxd/fs/NotFound.h"
#include "hxd/res/Loader.h"
#include "hxd/res/Sound.h"
#include "logic/Logic.h"
#include "logic/Script.h"
#include "logic/ScriptApi.h"
#include "logic/ScriptGlobals.h"
#include "map/Level.h"
#include "rt/Array.h"
#include "rt/Dynamic.h"
#include "rt/Enum.h"
#include "rt/Map.h"
#include "ui/UI.h"

namespace logic {

using rt::String;
using rt::Value;
using Args = ScriptGlobals::Args;


namespace script_progress {
namespace {

Game& gameOf(const ScriptGlobals& g, const char* op) {
    if (!g.game || !g.game->state) rt::throwError(Value(String(op) + String(" needs the game")));
    return *g.game;
}
Logic& logicOf(const ScriptGlobals& g, const char* op) {
    Game& game = gameOf(g, op);
    if (!game.logic) rt::throwError(Value(String(op) + String(" needs the rules service")));
    return *game.logic;
}
// The row of the id in the sheet; a missing id fails as the sheet's resolution does.
Value row(const rt::Ref<cdb::IndexId>& sheet, const String& id, const char* sheetName) {
    if (!sheet) rt::throwError(Value(String("No sheet ") + String(sheetName)));
    return sheet->resolve(Value(id));
}
int32_t heroFlags(const Game& g) { return g.state->heroFlags.value_or(0); }

// A sound of the packs: the ".ogg" file, else the same path ending in "wav".
rt::Ref<hxd::res::Sound> loadSfx(const String& name) {
    String path = String("sfxBank/") + name + String(".ogg");
    try {
        return hxd::Res::get_loader()->loadCache<hxd::res::Sound>(path);
    } catch (const rt::Error& e) {
        if (!e.as<hxd::fs::NotFound>()) throw;
    }
    return hxd::Res::get_loader()->loadCache<hxd::res::Sound>(path.substr(0, path.length() - 3) + String("wav"));
}

}  // namespace
}  // namespace script_progress

using script_progress::gameOf;
using script_progress::logicOf;
using script_progress::heroFlags;

// ---- flags ----

Value ScriptGlobals::hasFlag(Args a) { return Value(logicOf(*this, "hasFlag").hasFlag(script_api::str(a, 0))); }
Value ScriptGlobals::getFlag(Args a) { return logicOf(*this, "getFlag").getFlag(script_api::str(a, 0)); }

Value ScriptGlobals::setFlag(Args a) {
    // An absent value stores true.
    logicOf(*this, "setFlag").setFlag(script_api::str(a, 0), a.size() > 1 && !a[1].isNull() ? a[1] : Value(true));
    return Value(true);
}

Value ScriptGlobals::unsetFlag(Args) { script_api::notBuilt("unsetFlag", "logic.Logic.unsetFlag"); }

Value ScriptGlobals::convertFlag(Args a) {
    String n = script_api::str(a, 0);
    static const std::pair<const char*, EntityFlag> names[] = {{"act2", EntityFlag::FAct2},
                                                               {"act3", EntityFlag::FAct3},
                                                               {"box", EntityFlag::FBox},
                                                               {"canJump", EntityFlag::FCanJump},
                                                               {"serv", EntityFlag::FServ}};
    for (auto& [text, f] : names)
        if (n == String(text)) return Value(rt::EnumLink<EntityFlag>::info().constant(int(f)));
    rt::throwError(Value(String("Unknown hero flag : ") + n));
}

Value ScriptGlobals::hasHeroFlag(Args a) {
    int bit = convertFlag(a).as<rt::EnumValue>()->index;
    return Value(((heroFlags(gameOf(*this, "hasHeroFlag")) >> bit) & 1) != 0);
}
Value ScriptGlobals::setHeroFlag(Args a) {
    convertFlag(a);
    script_api::notBuilt("setHeroFlag", "logic.Logic.setHeroFlag");
}
Value ScriptGlobals::unsetHeroFlag(Args a) {
    convertFlag(a);
    script_api::notBuilt("unsetHeroFlag", "logic.Logic.unsetHeroFlag");
}
Value ScriptGlobals::get_act2(Args) { return Value((heroFlags(gameOf(*this, "act2")) >> int(EntityFlag::FAct2) & 1) != 0); }
Value ScriptGlobals::get_act3(Args) { return Value((heroFlags(gameOf(*this, "act3")) >> int(EntityFlag::FAct3) & 1) != 0); }
Value ScriptGlobals::get_ending(Args) { return Value((heroFlags(gameOf(*this, "ending")) >> int(EntityFlag::FEnd) & 1) != 0); }

Value ScriptGlobals::set_ending(Args a) {
    Game& g = gameOf(*this, "ending");
    bool on = script_api::arg(a, 0).isTrue();
    int32_t bit = 1 << int(EntityFlag::FEnd);
    g.state->heroFlags = on ? (heroFlags(g) | bit) : (heroFlags(g) & ~bit);
    return Value(on);
}

// ---- items and cards ----

Value ScriptGlobals::hasItem(Args a) {
    return Value(logicOf(*this, "hasItem").hasItem(script_api::str(a, 0), a.size() > 1 && !a[1].isNull() ? a[1].toInt() : 1));
}

Value ScriptGlobals::get_items(Args) {
    Game& g = gameOf(*this, "items");
    auto list = rt::create<rt::Array>();
    for (auto& it : g.state->inventory) {
        auto rec = rt::create<rt::Anon>();
        rec->set(String("n"), Value(it.qty));
        rec->set(String("i"), Data::item ? Data::item->resolve(Value(it.kind), true) : Value());
        list->push(Value(rec));
    }
    return Value(list);
}

Value ScriptGlobals::itemInfos(Args a) { return script_progress::row(Data::item, script_api::str(a, 0), "item"); }

Value ScriptGlobals::quickAddItem(Args a) {
    script_progress::row(Data::item, script_api::str(a, 0), "item");
    script_api::notBuilt("quickAddItem", "logic.Logic.quickAddItem");
}
Value ScriptGlobals::a_getItem(Args a) {
    script_progress::row(Data::item, script_api::str(a, 1), "item");
    script_api::notBuilt("getItem", "logic.Logic.getItem");
}
Value ScriptGlobals::a_useItem(Args a) {
    script_progress::row(Data::item, script_api::str(a, 1), "item");
    script_api::notBuilt("useItem", "logic.Logic.useItem");
}
Value ScriptGlobals::announceItem(Args a) {
    script_progress::row(Data::item, script_api::str(a, 0), "item");
    script_api::notBuilt("announceItem", "ui.Achieve");
}
Value ScriptGlobals::hideAchieve(Args) { script_api::notBuilt("hideAchieve", "ui.UI.hideAchieve"); }

Value ScriptGlobals::hasWeapon(Args) { return Value(!gameOf(*this, "hasWeapon").state->getEquip(0).isNull()); }

Value ScriptGlobals::removeSwordItem(Args) {
    Game& g = gameOf(*this, "removeSwordItem");
    if (g.state->getEquip(0).isNull()) return Value();
    script_api::notBuilt("removeSwordItem", "logic.Logic.useItem");
}

Value ScriptGlobals::a_getCard(Args a) {
    script_progress::row(Data::card, script_api::str(a, 1), "card");
    script_api::notBuilt("getCard", "logic.Logic.getItem");
}
Value ScriptGlobals::hasCard(Args a) {
    script_progress::row(Data::card, script_api::str(a, 0), "card");
    script_api::notBuilt("hasCard", "logic.Logic.hasCard");
}
Value ScriptGlobals::quickAddCard(Args a) {
    script_progress::row(Data::card, script_api::str(a, 0), "card");
    script_api::notBuilt("quickAddCard", "logic.Logic.quickAddCard");
}

Value ScriptGlobals::missingCards(Args) {
    Game& g = gameOf(*this, "missingCards");
    int32_t rows = Data::card && Data::card->all ? Data::card->all->length() : 0;
    return Value(rows - int32_t(g.state->cards.size()));
}

// ---- gold, fame, names, achievements, saving ----

Value ScriptGlobals::get_gold(Args) { return Value(gameOf(*this, "gold").state->gold); }
Value ScriptGlobals::set_gold(Args a) {
    int32_t v = script_api::arg(a, 0).toInt();
    gameOf(*this, "gold").state->gold = v;
    return Value(v);
}

Value ScriptGlobals::a_useGold(Args a) {
    Game& g = gameOf(*this, "useGold");
    Value k = script_api::arg(a, 0);
    int32_t amount = script_api::arg(a, 1).toInt();
    if (g.state->gold < amount) script_api::notBuilt("useGold", "logic.Logic.announce (the \"not_enough_gold\" text)");
    g.state->gold -= amount;
    script_api::callK(k, Value(true));
    return Value();
}

Value ScriptGlobals::a_addGold(Args a) {
    Game& g = gameOf(*this, "addGold");
    Value k = script_api::arg(a, 0);
    int32_t amount = script_api::arg(a, 1).toInt();
    // The announcement is missing: the call fails before anything changes.
    if (script_api::flag(a, 2, true)) script_api::notBuilt("addGold", "logic.Logic.announce (the \"got_gold\" text)");
    g.state->gold += amount;
    Sfx::play(script_progress::loadSfx(String("pick_gold")));
    script_api::callK(k);
    return Value();
}

Value ScriptGlobals::getFame(Args) {
    Game& g = gameOf(*this, "getFame");
    return Value(g.state->tacticsTroups ? g.state->tacticsTroups->Fame : 0);
}
Value ScriptGlobals::setFame(Args a) {
    Game& g = gameOf(*this, "setFame");
    if (!g.state->tacticsTroups) g.state->tacticsTroups.emplace();
    g.state->tacticsTroups->Fame = script_api::arg(a, 0).toInt();
    return Value(g.state->tacticsTroups->Fame);
}

Value ScriptGlobals::setName(Args a) {
    auto& st = *gameOf(*this, "setName").state;
    if (!st.playerCharNames) st.playerCharNames = rt::create<rt::StringMap>();
    st.playerCharNames->set(script_api::str(a, 0), script_api::arg(a, 1));
    return Value();
}
Value ScriptGlobals::getName(Args a) {
    auto& st = *gameOf(*this, "getName").state;
    return st.playerCharNames ? st.playerCharNames->get(script_api::str(a, 0)) : Value();
}

Value ScriptGlobals::unlockAch(Args a) {
    gameOf(*this, "unlockAch").state->unlockAch(script_api::str(a, 0));
    return Value();
}

Value ScriptGlobals::unlockDialogs(Args) {
    // Speech boxes are not built yet: no open window can be one.
    return Value();
}

Value ScriptGlobals::save(Args a) {
    gameOf(*this, "save").save(script_api::flag(a, 0));
    return Value();
}

// ---- sound ----

Value ScriptGlobals::sfx(Args a) {
    auto snd = script_progress::loadSfx(script_api::str(a, 0));
    if (script && script->hasResume) return Value();
    return Value(Sfx::play(snd, nullptr, script_api::num(a, 1, 1.0), script_api::flag(a, 2)));
}

Value ScriptGlobals::sfxStop(Args a) {
    script_progress::loadSfx(script_api::str(a, 0))->stop();
    return Value();
}

Value ScriptGlobals::music(Args a) {
    Logic& l = logicOf(*this, "music");
    Game& g = *game;
    auto load = [](const String& p) { return hxd::Res::get_loader()->loadCache<hxd::res::Sound>(p); };
    rt::Ref<hxd::res::Sound> snd;
    Value name = script_api::arg(a, 0);
    if (!name.isNull() && name.toString() == String("null")) {
        snd = nullptr;
    } else if (!name.isNull()) {
        try {
            snd = load(String("music/theme/") + name.toString() + String(".ogg"));
        } catch (const rt::Error& e) {
            if (!e.as<hxd::fs::NotFound>()) throw;
            snd = load(String("music/") + name.toString() + String(".ogg"));
        }
    } else if (g.level) {
        Value m = cdb::member(g.level->entry, "music");
        if (m.isString() && m.asString().length() >= 4) {
            String f = m.asString();
            snd = load(String("music/") + f.substr(0, f.length() - 4) + String(".ogg"));
        }
    }
    // The stand-in rules service neither fades nor sets a volume per track.
    l.playMusic(snd);
    return Value();
}

Value ScriptGlobals::get_volume(Args) { return Value(logicOf(*this, "volume").get_volume()); }
Value ScriptGlobals::set_volume(Args a) { return Value(logicOf(*this, "volume").set_volume(script_api::arg(a, 0).toInt())); }
Value ScriptGlobals::fadeVolume(Args) { script_api::notBuilt("fadeVolume", "logic.Logic.fadeVolume"); }

// ---- countdown and the HUD ----

Value ScriptGlobals::a_startTimer(Args) { script_api::notBuilt("startTimer", "ui.UI.startTimer"); }

Value ScriptGlobals::hasTimer(Args) {
    Game& g = gameOf(*this, "hasTimer");
    return Value(g.ui && g.ui->currentTimer.has_value());
}

Value ScriptGlobals::endTimer(Args) {
    Game& g = gameOf(*this, "endTimer");
    if (g.ui && g.ui->currentTimer) g.ui->currentTimer = 0.0;
    return Value();
}

Value ScriptGlobals::stopTimer(Args) {
    Game& g = gameOf(*this, "stopTimer");
    bool ran = g.ui && g.ui->currentTimer.has_value();
    if (g.ui) {
        g.ui->currentTimer.reset();
        g.ui->setTip(String());
    }
    return Value(ran);
}

Value ScriptGlobals::setTip(Args a) {
    Game& g = gameOf(*this, "setTip");
    if (!g.ui) script_api::notBuilt("setTip", "ui.UI");
    g.ui->setTip(script_api::str(a, 0));
    return Value();
}

Value ScriptGlobals::get_showUI(Args) { script_api::notBuilt("showUI", "ui.UI.visible"); }
Value ScriptGlobals::set_showUI(Args) { script_api::notBuilt("showUI", "ui.UI.set_visible"); }
Value ScriptGlobals::showStatus(Args) { script_api::notBuilt("showStatus", "ui.UI.showStatus"); }

// ---- game properties ----

Value ScriptGlobals::get_data(Args) { return gameOf(*this, "data").scriptData; }
Value ScriptGlobals::set_data(Args a) { return gameOf(*this, "data").scriptData = script_api::arg(a, 0); }
Value ScriptGlobals::get_canSave(Args) { return Value(gameOf(*this, "canSave").canSave); }
Value ScriptGlobals::set_canSave(Args a) { return Value(gameOf(*this, "canSave").canSave = script_api::arg(a, 0).isTrue()); }

Value ScriptGlobals::get_level(Args) {
    Game& g = gameOf(*this, "level");
    return g.level ? Value(g.level->id()) : Value();
}

Value ScriptGlobals::devNoCollide(Args) {
    return Value(GameProps::Props && !GameProps::Props->get(String("collide")).isTrue());
}

}  // namespace logic
