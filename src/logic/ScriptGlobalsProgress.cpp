// The script API's groups on the player's progress (flags, hero flags, items, cards, gold, fame,
// names, achievements, saving) and on sound, the countdown and the game's properties.
#include <string>

#include "cdb/Index.h"
#include "cdb/Parser.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/GameProps.h"
#include "game/Input.h"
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
#include "ui/Banners.h"
#include "ui/Dialog.h"
#include "ui/MenuKit.h"
#include "ui/UI.h"
#include "h2d/Tile.h"
#include "game/Scroll.h"

namespace logic {

using rt::String;
using rt::Value;
using Args = ScriptGlobals::Args;


namespace script_progress {
namespace {

// Checks the state along with the game, so callers may use g.state directly. The op name tells the
// script author which call failed.
Game& gameOf(const ScriptGlobals& g, const char* op) {
    if (!g.game || !g.game->state) rt::throwError(Value(String(op) + String(" needs the game")));
    return *g.game;
}
// Goes through gameOf first, so a caller that has obtained its Logic here may also use game and
// game->state without a further check.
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
// The flags are bits of one number; a state where none was ever stored reads as 0, meaning all are
// off.
int32_t heroFlags(const Game& g) { return g.state->heroFlags.value_or(0); }

// A sound of the packs: the ".ogg" file, else the same path ending in "wav".
rt::Ref<hxd::res::Sound> loadSfx(const String& name) {
    String path = String("sfxBank/") + name + String(".ogg");
    try {
        return hxd::Res::get_loader()->loadCache<hxd::res::Sound>(path);
    } catch (const rt::Error& e) {
        // Just a missing file leads to the second path. Any other failure is passed on, so a
        // broken ".ogg" is not hidden by a search for the "wav".
        if (!e.as<hxd::fs::NotFound>()) throw;
    }
    // Cutting three letters keeps the dot: "sfxBank/hit.ogg" becomes "sfxBank/hit." and then
    // "sfxBank/hit.wav". If this file is missing too, the error reaches the caller.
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

// An explicit null counts as absent, while an explicit false is stored as false. The result is
// true in each case and does not echo the stored value.
Value ScriptGlobals::setFlag(Args a) {
    // An absent value stores true.
    logicOf(*this, "setFlag").setFlag(script_api::str(a, 0), a.size() > 1 && !a[1].isNull() ? a[1] : Value(true));
    return Value(true);
}

Value ScriptGlobals::unsetFlag(Args a) { return Value(logicOf(*this, "unsetFlag").unsetFlag(script_api::str(a, 0))); }

// Maps a script's name for a hero flag to its enum value, whose index is also the flag's bit
// number. The three hero flag methods rely on it to reject unknown names before they touch the
// game. The ending flag is not in the table and is reached through get_ending and set_ending.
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
    // Moves the wanted bit to the lowest place and masks the rest: for bit 2, flags 0b101 give
    // 0b001, so true, and 0b011 give 0, so false.
    return Value(((heroFlags(gameOf(*this, "hasHeroFlag")) >> bit) & 1) != 0);
}
Value ScriptGlobals::setHeroFlag(Args a) {
    // The change goes through Logic and not straight to the state, and the script receives what
    // Logic returns.
    auto f = EntityFlag(convertFlag(a).as<rt::EnumValue>()->index);
    return Value(logicOf(*this, "setHeroFlag").setHeroFlag(f));
}
Value ScriptGlobals::unsetHeroFlag(Args a) {
    auto f = EntityFlag(convertFlag(a).as<rt::EnumValue>()->index);
    return Value(logicOf(*this, "unsetHeroFlag").unsetHeroFlag(f));
}
// The shift binds tighter than &, so this reads (flags >> bit) & 1, the same test as in
// hasHeroFlag.
Value ScriptGlobals::get_act2(Args) { return Value((heroFlags(gameOf(*this, "act2")) >> int(EntityFlag::FAct2) & 1) != 0); }
Value ScriptGlobals::get_act3(Args) { return Value((heroFlags(gameOf(*this, "act3")) >> int(EntityFlag::FAct3) & 1) != 0); }
Value ScriptGlobals::get_ending(Args) { return Value((heroFlags(gameOf(*this, "ending")) >> int(EntityFlag::FEnd) & 1) != 0); }

Value ScriptGlobals::set_ending(Args a) {
    Game& g = gameOf(*this, "ending");
    bool on = script_api::arg(a, 0).isTrue();
    int32_t bit = 1 << int(EntityFlag::FEnd);
    // Writes the state directly, without going through Logic. The other bits are kept: with flags
    // 0b101 and bit 0b010, on gives 0b111 and off leaves 0b101. Afterwards the flags hold a number
    // even if none was stored before.
    g.state->heroFlags = on ? (heroFlags(g) | bit) : (heroFlags(g) & ~bit);
    return Value(on);
}

// ---- items and cards ----

Value ScriptGlobals::hasItem(Args a) {
    // A quantity that is absent or null means at least the default of 1 is asked for.
    return Value(logicOf(*this, "hasItem").hasItem(script_api::str(a, 0), a.size() > 1 && !a[1].isNull() ? a[1].toInt() : 1));
}

Value ScriptGlobals::get_items(Args) {
    Game& g = gameOf(*this, "items");
    auto list = rt::create<rt::Array>();
    // Builds a new record for each inventory entry, with n for the quantity and i for the item's
    // row. Changing n in a script does not change the inventory.
    for (auto& it : g.state->inventory) {
        auto rec = rt::create<rt::Anon>();
        rec->set(String("n"), Value(it.qty));
        rec->set(String("i"), Data::itemRow(it.kind));
        list->push(Value(rec));
    }
    return Value(list);
}

Value ScriptGlobals::itemInfos(Args a) { return script_progress::row(Data::item, script_api::str(a, 0), "item"); }

Value ScriptGlobals::quickAddItem(Args a) {
    // Looks the id up in the sheet first, so a misspelt item fails here and never reaches the
    // inventory.
    String id = cdb::member(script_progress::row(Data::item, script_api::str(a, 0), "item"), "id").asString();
    logicOf(*this, "quickAddItem").quickAddItem(id);
    return Value();
}

Value ScriptGlobals::a_getItem(Args a) {
    Value k = script_api::arg(a, 0);
    String id = cdb::member(script_progress::row(Data::item, script_api::str(a, 1), "item"), "id").asString();
    Logic& l = logicOf(*this, "getItem");
    // game and its state can be used unchecked because logicOf has just tested them, so this line
    // must stay below that call. The camera distance is set before the item is shown.
    if (game->state->currentTime == 2 && game->scroll) game->scroll->cameraDistance = 1.0;
    // The script resumes from the callback with true once Logic is done with the item. The third
    // argument is on unless the script turns it off.
    l.getItem(id, [k] { script_api::callK(k, Value(true)); }, script_api::flag(a, 2, true));
    return Value();
}

// Without the flag in argument 2, the item is used at once and the script gets the result. With
// it, the player has to pick the item first, and the script gets false if it isn't owned or if
// something else was picked.
Value ScriptGlobals::a_useItem(Args a) {
    Value k = script_api::arg(a, 0);
    String id = cdb::member(script_progress::row(Data::item, script_api::str(a, 1), "item"), "id").asString();
    Logic& l = logicOf(*this, "useItem");
    int32_t qty = script_api::intArg(a, 3, 1);
    if (!script_api::flag(a, 2)) {
        script_api::callK(k, Value(l.useItem(id, qty)));
        return Value();
    }
    // Answers before opening the choice, so the player isn't asked for an item that can't be
    // given.
    if (!l.hasItem(id)) {
        script_api::callK(k, Value(false));
        return Value();
    }
    // The choice ends at some later time, so the callback holds a counted reference to Logic.
    rt::Ref<Logic> keep(&l);
    l.chooseItem([keep, k, id, qty](String picked) {
        // Nothing is used unless the picked id is the wanted one; any other choice passes false to
        // the script.
        script_api::callK(k, Value(picked == id ? keep->useItem(id, qty) : false));
    });
    return Value();
}

Value ScriptGlobals::announceItem(Args a) {
    Value row = script_progress::row(Data::item, script_api::str(a, 0), "item");
    Game& g = gameOf(*this, "announceItem");
    if (!g.ui) rt::throwError("announceItem needs the HUD");
    rt::Ref<h2d::Tile> icon;
    // The icon is optional: without a loader or the image file it stays null and the announcement
    // is still made.
    if (hxd::Res::get_loader() && hxd::Res::get_loader()->exists(String("extra/items.png"))) {
        // The first of the row's four frames.
        Value ic = cdb::member(row, "icon");
        // Rows are 16 pixels high, so y = 3 starts at pixel 48. The first cut takes the 64 pixel
        // wide row and the second its leftmost 16 by 16 frame. A row without an icon uses y = 0.
        int32_t y = ic.isNull() ? 0 : cdb::member(ic, "y").toInt();
        icon = hxd::Res::load(String("extra/items.png"))->toTile().as<h2d::Tile>()->sub(0, 16 * y, 64, 16)->sub(0, 0, 16, 16);
    }
    ui::kit::sound("sfxBank/ui/unlock_mode.wav");
    // A prefix is optional. The space is added in the title just when there is one, so an item
    // without a prefix has no stray space before its name.
    String prefix = cdb::member(row, "prefix").isString() ? cdb::member(row, "prefix").asString() : String();
    String title = ui::kit::textWith(nullptr, "got_item",
                                     {{"pre", prefix.isNull() || prefix.length() == 0 ? String("") : prefix + String(" ")},
                                      {"name", String("<font color='#d5341e'>") + cdb::member(row, "name").toString() +
                                                   String("</font>")}});
    Value desc = cdb::member(row, "desc");
    rt::create<ui::Achieve>(icon, title, desc.isNull() ? String("") : desc.toString());
    return Value();
}

Value ScriptGlobals::hideAchieve(Args) {
    Game& g = gameOf(*this, "hideAchieve");
    if (g.ui) g.ui->hideAchieve();
    return Value();
}

Value ScriptGlobals::hasWeapon(Args) { return Value(!gameOf(*this, "hasWeapon").state->getEquip(0).isNull()); }

Value ScriptGlobals::removeSwordItem(Args) {
    Game& g = gameOf(*this, "removeSwordItem");
    // Read before the slot is emptied below, since the id for useItem and for the result comes
    // from it.
    Value item = g.state->getEquip(0);
    // With nothing in slot 0 the call changes nothing and returns null.
    if (item.isNull()) return Value();
    Logic& l = logicOf(*this, "removeSwordItem");
    if (!g.state->equip.empty()) g.state->equip[0] = String();
    Value id = cdb::member(item, "id");
    // The equipped value may be a row or a plain id; when it has no id field and is text, the text
    // itself is the id.
    if (id.isNull() && item.isString()) id = item;
    l.useItem(id.toString());
    // Returns the id so that a script can remember which weapon was taken and give it back later.
    return id;
}

Value ScriptGlobals::a_getCard(Args a) {
    Value k = script_api::arg(a, 0);
    String id = cdb::member(script_progress::row(Data::card, script_api::str(a, 1), "card"), "id").asString();
    // Cards share the getItem route: the item id is left empty and the card's id goes in the
    // fourth argument.
    logicOf(*this, "getCard").getItem(String(), [k] { script_api::callK(k); }, true, id);
    return Value();
}
Value ScriptGlobals::hasCard(Args a) {
    String id = cdb::member(script_progress::row(Data::card, script_api::str(a, 0), "card"), "id").asString();
    return Value(logicOf(*this, "hasCard").hasCard(id));
}
Value ScriptGlobals::quickAddCard(Args a) {
    String id = cdb::member(script_progress::row(Data::card, script_api::str(a, 0), "card"), "id").asString();
    logicOf(*this, "quickAddCard").quickAddCard(id);
    return Value();
}

Value ScriptGlobals::missingCards(Args) {
    Game& g = gameOf(*this, "missingCards");
    int32_t rows = Data::card && Data::card->all ? Data::card->all->length() : 0;
    // Counts entries and does not compare ids: 40 rows and 12 cards held give 28. The result is
    // right as long as the state holds each card once.
    return Value(rows - int32_t(g.state->cards.size()));
}

// ---- gold, fame, names, achievements, saving ----

Value ScriptGlobals::get_gold(Args) { return Value(gameOf(*this, "gold").state->gold); }
// Replaces the amount as given, with no limit applied, and returns it so that an assignment in a
// script has a value.
Value ScriptGlobals::set_gold(Args a) {
    int32_t v = script_api::arg(a, 0).toInt();
    gameOf(*this, "gold").state->gold = v;
    return Value(v);
}

Value ScriptGlobals::a_useGold(Args a) {
    Game& g = gameOf(*this, "useGold");
    Value k = script_api::arg(a, 0);
    int32_t amount = script_api::arg(a, 1).toInt();
    // Having exactly the amount is enough: 50 gold pays 50 and leaves 0. When there is too little,
    // nothing is taken, and the script resumes with false once the message is done.
    if (g.state->gold < amount) {
        logicOf(*this, "useGold").announce(ui::kit::text(nullptr, "not_enough_gold"), [k] { script_api::callK(k, Value(false)); });
        return Value();
    }
    // Paid before the script resumes, so the continuation already sees the new amount.
    g.state->gold -= amount;
    script_api::callK(k, Value(true));
    return Value();
}

Value ScriptGlobals::a_addGold(Args a) {
    Game& g = gameOf(*this, "addGold");
    Value k = script_api::arg(a, 0);
    int32_t amount = script_api::arg(a, 1).toInt();
    g.state->gold += amount;
    Sfx::play(script_progress::loadSfx(String("pick_gold")));
    // The gold has been added by now either way. Passing false just skips the message and resumes
    // the script at once; otherwise it resumes after the message.
    if (!script_api::flag(a, 2, true)) {
        script_api::callK(k);
        return Value();
    }
    logicOf(*this, "addGold").announce(ui::kit::textWith(nullptr, "got_gold", {{"g", String(std::to_string(amount).c_str())}}),
                                       [k] { script_api::callK(k); });
    return Value();
}

Value ScriptGlobals::getFame(Args) {
    Game& g = gameOf(*this, "getFame");
    // A state without a troops record reads as 0, and reading does not create the record.
    return Value(g.state->tacticsTroups ? g.state->tacticsTroups->Fame : 0);
}
Value ScriptGlobals::setFame(Args a) {
    Game& g = gameOf(*this, "setFame");
    // The record is optional and must exist before Fame can be written, so the first call creates
    // it.
    if (!g.state->tacticsTroups) g.state->tacticsTroups.emplace();
    g.state->tacticsTroups->Fame = script_api::arg(a, 0).toInt();
    return Value(g.state->tacticsTroups->Fame);
}

Value ScriptGlobals::setName(Args a) {
    auto& st = *gameOf(*this, "setName").state;
    // The map is made on the first name set; until then getName returns null for any key.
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
    Game& g = gameOf(*this, "unlockDialogs");
    if (!g.ui) return Value();
    for (auto& w : g.ui->windows) {
        auto* d = dynamic_cast<ui::Dialog*>(w.get());
        // Skips windows that are not dialogs and dialogs that are not locked, an absent lock
        // counting as unlocked. An autoEnd set on an unlocked dialog is therefore left alone.
        if (!d || !d->options.lock.value_or(false)) continue;
        d->options.lock = false;
        d->options.autoEnd = 0.0;
    }
    return Value();
}

Value ScriptGlobals::save(Args a) {
    gameOf(*this, "save").save(script_api::flag(a, 0));
    return Value();
}

// ---- sound ----

Value ScriptGlobals::sfx(Args a) {
    // Loaded before the hasResume test, so a wrong sound name fails even when nothing is going to
    // be played.
    auto snd = script_progress::loadSfx(script_api::str(a, 0));
    if (script && script->hasResume) return Value();
    return Value(Sfx::play(snd, nullptr, script_api::volumeArg(a, 1, 1.0, "sfx"), script_api::flag(a, 2)));
}

Value ScriptGlobals::sfxStop(Args a) {
    // loadCache returns the same cached resource for the same path, which is how stop reaches a
    // sound started by an earlier call.
    script_progress::loadSfx(script_api::str(a, 0))->stop();
    return Value();
}

// Picks the music from three cases: the text "null" selects none, another name selects that file,
// and no name falls back to the current level's own music.
Value ScriptGlobals::music(Args a) {
    Logic& l = logicOf(*this, "music");
    // Can be dereferenced because logicOf above throws when there is no game.
    Game& g = *game;
    auto load = [](const String& p) { return hxd::Res::get_loader()->loadCache<hxd::res::Sound>(p); };
    rt::Ref<hxd::res::Sound> snd;
    Value name = script_api::arg(a, 0);
    if (!name.isNull() && name.toString() == String("null")) {
        snd = nullptr;
    } else if (!name.isNull()) {
        try {
            // The theme folder is tried first, so it wins when both folders hold the name. Just a
            // missing file leads to the second path.
            snd = load(String("music/theme/") + name.toString() + String(".ogg"));
        } catch (const rt::Error& e) {
            if (!e.as<hxd::fs::NotFound>()) throw;
            snd = load(String("music/") + name.toString() + String(".ogg"));
        }
    } else if (g.level) {
        Value m = cdb::member(g.level->entry, "music");
        // The length test keeps the cut below from going negative. A level with no music, or a
        // shorter name, leaves snd null.
        if (m.isString() && m.asString().length() >= 4) {
            String f = m.asString();
            // Replaces a four character ending: "town.mp3" has length 8, keeps "town" and loads
            // "music/town.ogg".
            snd = load(String("music/") + f.substr(0, f.length() - 4) + String(".ogg"));
        }
    }
    l.playMusic(snd, script_api::volumeArg(a, 1, 1.0, "music"), script_api::flag(a, 2, true));
    return Value();
}

Value ScriptGlobals::get_volume(Args) { return Value(logicOf(*this, "volume").get_volume()); }
Value ScriptGlobals::set_volume(Args a) { return Value(logicOf(*this, "volume").set_volume(script_api::volumeArg(a, 0, 1.0, "volume"))); }
Value ScriptGlobals::fadeVolume(Args a) {
    // The default here is 0 and not 1, so a call without an argument fades to silence.
    logicOf(*this, "fadeVolume").fadeVolume(script_api::volumeArg(a, 0, 0, "fadeVolume"));
    return Value();
}

// ---- countdown and the HUD ----

Value ScriptGlobals::a_startTimer(Args a) {
    Game& g = gameOf(*this, "startTimer");
    if (!g.ui) rt::throwError("startTimer needs the HUD");
    Value k = script_api::arg(a, 0);
    // The script resumes when the HUD runs this callback, not when the method returns.
    g.ui->startTimer([k] { script_api::callK(k); }, script_api::num(a, 1));
    return Value();
}

Value ScriptGlobals::hasTimer(Args) {
    Game& g = gameOf(*this, "hasTimer");
    // Tests that a countdown exists, not its value, so one standing at 0 still counts.
    return Value(g.ui && g.ui->currentTimer.has_value());
}

Value ScriptGlobals::endTimer(Args) {
    Game& g = gameOf(*this, "endTimer");
    // Sets the time to 0 but keeps the countdown, whereas stopTimer calls removeTip. The test
    // matters: without a countdown, the assignment would create one.
    if (g.ui && g.ui->currentTimer) g.ui->currentTimer = 0.0;
    return Value();
}

Value ScriptGlobals::stopTimer(Args) {
    Game& g = gameOf(*this, "stopTimer");
    // Noted before removeTip, because the result tells whether a countdown was there when the call
    // was made.
    bool ran = g.ui && g.ui->currentTimer.has_value();
    if (g.ui) g.ui->removeTip();
    return Value(ran);
}

Value ScriptGlobals::setTip(Args a) {
    Game& g = gameOf(*this, "setTip");
    if (!g.ui) rt::throwError(Value(String("setTip: the game has no HUD to show the tip on")));
    g.ui->setTip(script_api::str(a, 0));
    return Value();
}

Value ScriptGlobals::get_showUI(Args) {
    Game& g = gameOf(*this, "showUI");
    // Without a HUD this reads as false, while setting the property throws.
    return Value(g.ui && g.ui->visible);
}
Value ScriptGlobals::set_showUI(Args a) {
    Game& g = gameOf(*this, "showUI");
    if (!g.ui) rt::throwError("showUI needs the HUD");
    return Value(g.ui->set_visible(script_api::arg(a, 0).isTrue()));
}
Value ScriptGlobals::showStatus(Args a) {
    Game& g = gameOf(*this, "showStatus");
    // Without a HUD the call is ignored, unlike setTip, which throws.
    if (g.ui) g.ui->showStatus(script_api::arg(a, 0).isTrue());
    return Value();
}

// ---- game properties ----

Value ScriptGlobals::get_data(Args) { return gameOf(*this, "data").scriptData; }
// Stored on the game and not on this object, so scripts that share the game share the value.
Value ScriptGlobals::set_data(Args a) { return gameOf(*this, "data").scriptData = script_api::arg(a, 0); }
Value ScriptGlobals::get_canSave(Args) { return Value(gameOf(*this, "canSave").canSave); }
Value ScriptGlobals::set_canSave(Args a) { return Value(gameOf(*this, "canSave").canSave = script_api::arg(a, 0).isTrue()); }

Value ScriptGlobals::get_level(Args) {
    Game& g = gameOf(*this, "level");
    // Gives null when no level is loaded; it does not throw as the methods that act on a level do.
    return g.level ? Value(g.level->id()) : Value();
}

Value ScriptGlobals::devNoCollide(Args) {
    // Without loaded properties the answer is false.
    return Value(GameProps::Props && !GameProps::Props->get(String("collide")).isTrue());
}

// Whether the player plays on the touch pad (no game controller took it over).
Value ScriptGlobals::gameTouch(Args) {
    return Value(Game::TOUCH && game && game->input && game->input->useTouch);
}

}  // namespace logic
