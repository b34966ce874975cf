// The script API's group on the world's objects, the hero and the allies.
#include "ent/Entity.h"
#include "ent/EntityKind.h"
#include "ent/FighterBase.h"
#include "ent/HeroApi.h"
#include "game/Game.h"
#include "game/Sprite.h"
#include "game/State.h"
#include "logic/Logic.h"
#include "logic/Script.h"
#include "logic/ScriptApi.h"
#include "logic/ScriptEntity.h"
#include "logic/ScriptGlobals.h"
#include "rt/Array.h"
#include "cdb/Index.h"
#include "cdb/Parser.h"
#include "ent/MonsterSlot.h"
#include "ent/z/Hero.h"
#include "game/Data.h"
#include "game/Scroll.h"
#include "game/Sfx.h"
#include "game/Texts.h"
#include "h2d/col/Bounds.h"
#include "hxd/Res.h"
#include "hxd/res/Loader.h"
#include "hxd/res/Sound.h"
#include "rt/Class.h"
#include "hxd/res/Image.h"
#include "ui/Dialog.h"
#include "ui/UI.h"

namespace logic {

using rt::String;
using rt::Value;
using Args = ScriptGlobals::Args;

namespace script_hero {
namespace {

// Guarantees both the game and its state, so callers use the state unchecked; op opens the error
// text, which tells the script's writer which call failed.
Game& gameOf(const ScriptGlobals& g, const char* op) {
    if (!g.game || !g.game->state) rt::throwError(Value(String(op) + String(" needs the game")));
    return *g.game;
}
// Goes through gameOf first, so a missing game is reported as such and not as a missing hero.
ent::HeroApi& heroOf(const ScriptGlobals& g, const char* op) {
    Game& game = gameOf(g, op);
    if (!game.heroApi) rt::throwError(Value(String(op) + String(" needs a hero")));
    return *game.heroApi;
}
// Makes a new handle at each call, so two queries that find the same entity return two separate
// handle objects around it.
Value handle(ScriptGlobals& g, const rt::Ref<ent::Entity>& e) {
    return Value(rt::create<ScriptEntity>(e, g.script));
}
bool isKind(const ent::Entity& e, int tag) { return e.kind.tag == tag; }
// The pointer does not own the entity and suits use within one call; a_allyJoin, which needs the
// object for longer, keeps the handle itself.
ent::Entity* entityArg(Args a, size_t i) {
    auto h = script_api::arg(a, i).as<ScriptEntity>();
    return h ? h->e.get() : nullptr;
}
// The character's name when the object is one (ENpc with a name), else null.
String npcName(const ent::Entity* e) {
    // Callers test the result with isNull, which covers a missing entity, another kind and a
    // character without a name in one check.
    return e && e->kind.tag == ent::EntityKind::ENpc ? e->kind.name : String();
}
// Kept apart from gameOf because some methods need the rules service on only one of their paths.
Logic& logicOf(const ScriptGlobals& g, const char* op) {
    Game& game = gameOf(g, op);
    if (!game.logic) rt::throwError(Value(String(op) + String(" needs the rules service")));
    return *game.logic;
}
void levelUpSound() {
    auto loader = hxd::Res::get_loader();
    String p("sfxBank/levelup.ogg");
    // A missing loader or file means silence, not an error, so the power level can still rise
    // without the sound.
    if (loader && loader->exists(p)) Sfx::play(loader->loadCache<hxd::res::Sound>(p));
}
Value textOf(const char* key) { return Texts::DATA ? Texts::DATA->get(String(key)) : Value(); }
// Element i of a text list, or null.
String element(const Value& list, int i) {
    // A value that is no array, a list that is too short and an element that is no string all give
    // null. Only the upper end is checked, so i must not be negative.
    auto l = list.as<rt::Array>();
    return l && l->length() > i && l->get(i).isString() ? l->get(i).asString() : String();
}
// A text with fields: a template is called with the record; a plain text stays as it is.
String filled(const Value& text, const char* field, const String& v) {
    if (auto f = text.as<rt::Function>()) {
        // For field "name" and value "X" the template receives a record whose name is "X". A text
        // that is neither function nor string gives null.
        auto rec = rt::create<rt::Anon>();
        rec->set(String(field), Value(v));
        Value r = Value(rec);
        return f->call(std::span<const Value>(&r, 1)).toString();
    }
    return text.isString() ? text.asString() : String();
}

}  // namespace
}  // namespace script_hero

Value ScriptGlobals::getEntities(Args a) {
    Game& g = script_hero::gameOf(*this, "getEntities");
    auto out = rt::create<rt::Array>();
    Value kind = script_api::arg(a, 0);
    // No kind gives an empty list, not the whole world.
    if (kind.isNull()) return Value(out);
    String k = kind.toString();
    // Scans a copy, so a change to the game's list during the loop cannot disturb the iteration,
    // and the references keep the entities alive meanwhile. The kind is compared as its full text,
    // name included.
    std::vector<rt::Ref<ent::Entity>> list = g.entities;
    for (auto& e : list)
        if (e->kind.toString() == k) out->push(script_hero::handle(*this, e));
    return Value(out);
}

Value ScriptGlobals::getMonsters(Args a) {
    Game& g = script_hero::gameOf(*this, "getMonsters");
    // Slots count as monsters unless the script passes false.
    bool slots = script_api::flag(a, 0, true);
    auto out = rt::create<rt::Array>();
    std::vector<rt::Ref<ent::Entity>> list = g.entities;
    for (auto& e : list)
        if (script_hero::isKind(*e, ent::EntityKind::EMob) || (slots && script_hero::isKind(*e, ent::EntityKind::ESlot)))
            out->push(script_hero::handle(*this, e));
    return Value(out);
}

Value ScriptGlobals::getMonstersRect(Args a) {
    Game& g = script_hero::gameOf(*this, "getMonstersRect");
    Value r = script_api::arg(a, 0);
    double x = rt::getField(r, String("x")).toFloat(), y = rt::getField(r, String("y")).toFloat();
    double w = rt::getField(r, String("width")).toFloat(), h = rt::getField(r, String("height")).toFloat();
    bool slots = script_api::flag(a, 1, true), wake = script_api::flag(a, 2);
    auto out = rt::create<rt::Array>();
    // The length is read at every step: monsters that waking creates join the end of the list
    // and are visited in the same scan.
    for (size_t i = 0; i < g.entities.size(); i++) {
        // Copied out of the vector as a counted reference: waking a slot can grow the list and
        // move its storage, which would invalidate a reference into it.
        rt::Ref<ent::Entity> e = g.entities[i];
        if (!e->sprite) continue;
        double px = e->sprite->x, py = e->sprite->y;
        // The left and top edges are inside, the right and bottom ones outside: with x 10 and
        // width 5 a sprite at 10 counts and one at 15 does not. Adjoining rectangles therefore do
        // not report the same monster twice.
        if (!(px >= x && py >= y && px < x + w && py < y + h)) continue;
        if (script_hero::isKind(*e, ent::EntityKind::EMob)) {
            out->push(script_hero::handle(*this, e));
        } else if (script_hero::isKind(*e, ent::EntityKind::ESlot)) {
            // Waking and listing are independent: a slot can be woken without being returned, or
            // returned while still asleep. Monsters added by waking must pass the same rectangle
            // test when the scan reaches them.
            if (wake)
                if (auto* slot = dynamic_cast<ent::MonsterSlot*>(e.get())) slot->wakeup(false);
            if (slots) out->push(script_hero::handle(*this, e));
        }
    }
    return Value(out);
}

Value ScriptGlobals::clearDrops(Args) {
    Game& g = script_hero::gameOf(*this, "clearDrops");
    // Iterates over a copy so that removing a drop cannot make the loop skip the next one.
    std::vector<rt::Ref<ent::Entity>> list = g.entities;
    for (auto& e : list)
        if (script_hero::isKind(*e, ent::EntityKind::EDrop)) e->remove();
    return Value();
}

Value ScriptGlobals::get_hero(Args) {
    State& s = *script_hero::gameOf(*this, "hero").state;
    // Gives the default character the name "Hero", whereas getHero below returns null for it, so a
    // script can tell the default apart only through getHero.
    return Value(s.mainHero.isNull() ? String("Hero") : s.mainHero);
}

Value ScriptGlobals::getHero(Args) {
    State& s = *script_hero::gameOf(*this, "getHero").state;
    return s.mainHero.isNull() ? Value() : Value(s.mainHero);
}

// The factor of the life of top-down monsters made from now on (the damage formula reads it too).
Value ScriptGlobals::setMobPower(Args a) {
    // A static member, so setting it needs no running game.
    Logic::mobPower = script_api::intArg(a, 0);
    return Value();
}

Value ScriptGlobals::heal(Args) {
    Game& g = script_hero::gameOf(*this, "heal");
    g.state->heal();
    // The state is healed first and its life then copied to the hero; in the other order the hero
    // would receive the old value.
    if (g.heroApi) g.heroApi->set_life(g.state->life);
    if (g.ui) g.ui->coolDown = 0;
    return Value();
}

Value ScriptGlobals::recoverSpecialPower(Args) {
    Game& g = script_hero::gameOf(*this, "recoverSpecialPower");
    // Resets the same cooldown as heal but leaves the life alone.
    if (g.ui) g.ui->coolDown = 0;
    return Value();
}

Value ScriptGlobals::state(Args) { return Value(script_hero::gameOf(*this, "state").state); }

Value ScriptGlobals::get_lock(Args) { return Value(script_hero::heroOf(*this, "lock").isLocked()); }
Value ScriptGlobals::set_lock(Args a) {
    bool v = script_api::arg(a, 0).isTrue();
    script_hero::heroOf(*this, "lock").setLock(v);
    return Value(v);
}

Value ScriptGlobals::getForcePlateform(Args) {
    Game& g = script_hero::gameOf(*this, "getForcePlateform");
    // When the game's flag is set the hero is not consulted, so none is needed; otherwise a
    // missing hero is an error.
    return Value(g.forcePlatform || script_hero::heroOf(*this, "getForcePlateform").isLocked());
}

Value ScriptGlobals::hasTeam(Args a) { return Value(script_hero::gameOf(*this, "hasTeam").state->hasTeam(script_api::str(a, 0))); }

Value ScriptGlobals::getPowerLevel2(Args a) {
    State& s = *script_hero::gameOf(*this, "getPowerLevel2").state;
    const AllyRecord* r = s.teamPersist ? s.teamPersist->find(script_api::str(a, 0)) : nullptr;
    // An ally without a record gives -1, where getPowerLevel raises an error; this one takes a
    // name, the other an object handle.
    return Value(r ? r->unlock : -1);
}

// The first object whose hit box holds the point (right and bottom edges outside).
Value ScriptGlobals::getEntity(Args a) {
    Game& g = script_hero::gameOf(*this, "getEntity");
    double x = script_api::num(a, 0), y = script_api::num(a, 1);
    Value kind = script_api::arg(a, 2);
    std::vector<rt::Ref<ent::Entity>> list = g.entities;
    for (auto& e : list) {
        if (!e->sprite || !e->hitBounds) continue;
        const auto& b = *e->hitBounds;
        // The hit box is relative to the sprite: at x 10 with bounds from -0.5 to 0.5 it covers
        // 9.5 up to, but not including, 10.5.
        double sx = e->sprite->x, sy = e->sprite->y;
        if (x < sx + b.xMin || x >= sx + b.xMax || y < sy + b.yMin || y >= sy + b.yMax) continue;
        // An object of another kind is passed over and the search goes on, so one that overlaps it
        // can still be found.
        if (!kind.isNull() && e->kind.toString() != kind.toString()) continue;
        return script_hero::handle(*this, e);
    }
    return Value();
}

// The hero becomes another character (or the default one), in the same place, direction and life.
Value ScriptGlobals::setHero(Args a) {
    Game& g = script_hero::gameOf(*this, "setHero");
    Value name = script_api::arg(a, 0);
    // Stays null when no name is given, which selects the default character; the npc table is
    // needed only for a named one.
    String id;
    if (!name.isNull()) {
        if (!Data::npc) rt::throwError(Value(String("Missing npc.") + name.toString()));
        id = cdb::member(Data::npc->resolve(name), "id").asString();
    }
    if (!g.hero || !g.hero->sprite) rt::throwError("setHero needs a hero");
    // Life, place and direction are read before the old hero is removed, because initHero takes
    // them for the new one and g.hero is looked up again afterwards.
    int32_t life = g.heroApi ? g.heroApi->get_life() : 0;
    double x = g.hero->sprite->x, y = g.hero->sprite->y;
    int32_t dir = g.hero->sprite->dir;
    g.state->mainHero = id;
    // This reference keeps the old hero alive through its own removal, whatever happens to g.hero.
    rt::Ref<ent::FighterBase> old = g.hero;
    old->remove();
    g.initHero(dir, x, y);
    // The camera and the script's "hero" variable are pointed at the new object, since both would
    // otherwise keep referring to the removed one. The saved life is put back only after initHero.
    if (g.scroll) g.scroll->follow = g.hero;
    if (g.heroApi) g.heroApi->set_life(life);
    if (script) script->setEnt(String("hero"), g.hero);
    return Value();
}

Value ScriptGlobals::useEnergy(Args) { return Value(script_hero::logicOf(*this, "useEnergy").useItem(String("Energy"), 3)); }

Value ScriptGlobals::get_collide(Args) { return Value(script_hero::heroOf(*this, "collide").doCollide); }
Value ScriptGlobals::set_collide(Args a) {
    bool v = script_api::arg(a, 0).isTrue();
    script_hero::heroOf(*this, "collide").doCollide = v;
    return Value(v);
}

Value ScriptGlobals::isFlying(Args) {
    Game& g = script_hero::gameOf(*this, "isFlying");
    // The wing state is read from the top-down hero's class, so another type of hero, or none,
    // raises the error.
    auto* h = dynamic_cast<ent::z::Hero*>(g.hero.get());
    if (!h) rt::throwError("isFlying needs the top-down hero");
    return Value(h->onWing);
}

Value ScriptGlobals::allyLeave(Args a) {
    Game& g = script_hero::gameOf(*this, "allyLeave");
    String n = script_hero::npcName(script_hero::entityArg(a, 0));
    // An object that is not a named character cannot leave the team: the answer is false and the
    // energy bar is untouched.
    if (n.isNull()) return Value(false);
    // Done before the removal and whatever its result, so the bar is changed even when removeTeam
    // returns false.
    if (g.ui && g.ui->energyBar) g.ui->energyBar->cur = -1;
    return Value(g.state->removeTeam(n));
}

Value ScriptGlobals::a_allyJoin(Args a) {
    Game& g = script_hero::gameOf(*this, "allyJoin");
    Value k = script_api::arg(a, 0);
    auto h = script_api::arg(a, 1).as<ScriptEntity>();
    String n = script_hero::npcName(h ? h->e.get() : nullptr);
    // addTeam is tried only with a name. On either failure the script resumes with false and the
    // object stays in the world.
    if (n.isNull() || !g.state->addTeam(n)) {
        script_api::callK(k, Value(false));
        return Value();
    }
    // The object leaves the world only after the team has accepted it.
    h->e->remove();
    // The callback may run after this method has returned, so it holds the state by counted
    // reference.
    rt::Ref<State> st = g.state;
    auto select = [st, k] {
        // Selects the last entry of the team, index 2 for a team of three. The size is read when
        // the callback runs, not when the ally joins.
        st->currentAlly = int32_t(st->team.size()) - 1;
        script_api::callK(k, Value(true));
    };
    // The flag or resume mode skips the presentation and selects at once; the rules service is
    // required only when the presentation is shown.
    if (!script_api::flag(a, 2) && !(script && script->hasResume))
        script_hero::logicOf(*this, "allyJoin").allyJoin(n, select);
    else
        select();
    return Value();
}

Value ScriptGlobals::getPowerLevel(Args a) {
    Game& g = script_hero::gameOf(*this, "getPowerLevel");
    String n = script_hero::npcName(script_hero::entityArg(a, 0));
    // Expects a named character that already has a record; either one missing is an error, not a
    // level of its own.
    if (n.isNull()) rt::throwError("assert");
    const AllyRecord* r = g.state->teamPersist ? g.state->teamPersist->find(n) : nullptr;
    if (!r) rt::throwError("Null access");
    return Value(r->unlock);
}

// Raises an ally's power level (to 2 at most) and announces it; the hero joins the team instead.
Value ScriptGlobals::a_increasePowerLevel(Args a) {
    Game& g = script_hero::gameOf(*this, "increasePowerLevel");
    Value k = script_api::arg(a, 0);
    ent::Entity* e = script_hero::entityArg(a, 1);
    // Each path that ends without an error either calls this or hands it to the banner, so a new
    // branch must do one of the two or the script stays waiting.
    auto done = [k] { script_api::callK(k); };
    Value power2 = script_hero::textOf("power2_tuto");
    if (e && e->kind.tag == ent::EntityKind::EHero) {
        g.state->addTeam(String("Hero"));
        // In resume mode the team change above still takes place; only the sound and the banner
        // are skipped.
        if (script && script->hasResume) {
            done();
            return Value();
        }
        script_hero::levelUpSound();
        script_hero::logicOf(*this, "increasePowerLevel").tuto(script_hero::element(power2, 0),
                             script_hero::textOf("zido_power_tuto").toString(), done);
        return Value();
    }
    String n = script_hero::npcName(e);
    // There is no level to raise here, so the script simply goes on.
    if (n.isNull()) {
        done();
        return Value();
    }
    if (!g.state->teamPersist) g.state->teamPersist.emplace();
    AllyRecord* r = g.state->teamPersist->find(n);
    if (!r) rt::throwError("Null access");
    // Level 0 becomes 1 and 1 becomes 2. At 2 nothing changes, but the call still goes through the
    // announcement for level 2.
    if (r->unlock <= 1) r->unlock++;
    script_hero::levelUpSound();
    Logic& l = script_hero::logicOf(*this, "increasePowerLevel");
    if (r->unlock == 2) {
        static const char* const table[][3] = {
            {"Deza", "finap", "WindGardian"}, {"Vadid", "menosp", "FireGardian"}, {"Rariza", "rarizap", "IceGardian"}};
        // Each row holds the ally's name, the achievement to unlock and the npc entry whose name
        // fills the text: Deza unlocks "finap" and takes the name stored under "WindGardian".
        String guardianName;
        for (auto& row : table)
            if (n == String(row[0])) {
                g.state->unlockAch(String(row[1]));
                Value gn = Data::npc ? cdb::member(Data::npc->resolve(Value(String(row[2])), true), "name") : Value();
                if (!gn.isNull()) guardianName = gn.toString();
            }
        // Outside the table there is no guardian to name: the name is left empty.
        if (guardianName.isNull()) guardianName = String("");
        // The title is still the first element of power2_tuto; only the body comes from
        // power3_tuto.
        l.tuto(script_hero::element(power2, 0),
                             script_hero::filled(script_hero::textOf("power3_tuto"), "name", guardianName), done);
    } else if (r->unlock == 1) {
        // Vadid's body is the second element of power2_tuto itself, while the other allies share a
        // template filled with their displayed name.
        if (n == String("Vadid"))
            l.tuto(script_hero::element(power2, 0), script_hero::element(power2, 1), done);
        else
            l.tuto(script_hero::element(power2, 0),
                                 script_hero::filled(script_hero::textOf("power2_tuto_other"), "npc", ui::Dialog::getNpcInfos(e).name),
                                 done);
    } else {
        // No banner exists for other levels, so the continuation is called directly.
        done();
    }
    return Value();
}

}  // namespace logic
