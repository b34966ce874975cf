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
#include "ui/UI.h"

namespace logic {

using rt::String;
using rt::Value;
using Args = ScriptGlobals::Args;

namespace script_hero {
namespace {

Game& gameOf(const ScriptGlobals& g, const char* op) {
    if (!g.game || !g.game->state) rt::throwError(Value(String(op) + String(" needs the game")));
    return *g.game;
}
ent::HeroApi& heroOf(const ScriptGlobals& g, const char* op) {
    Game& game = gameOf(g, op);
    if (!game.heroApi) rt::throwError(Value(String(op) + String(" needs a hero")));
    return *game.heroApi;
}
Value handle(ScriptGlobals& g, const rt::Ref<ent::Entity>& e) {
    return Value(rt::create<ScriptEntity>(e, g.script));
}
bool isKind(const ent::Entity& e, int tag) { return e.kind.tag == tag; }

}  // namespace
}  // namespace script_hero

Value ScriptGlobals::getEntities(Args a) {
    Game& g = script_hero::gameOf(*this, "getEntities");
    auto out = rt::create<rt::Array>();
    Value kind = script_api::arg(a, 0);
    if (kind.isNull()) return Value(out);
    String k = kind.toString();
    std::vector<rt::Ref<ent::Entity>> list = g.entities;
    for (auto& e : list)
        if (e->kind.toString() == k) out->push(script_hero::handle(*this, e));
    return Value(out);
}

Value ScriptGlobals::getMonsters(Args a) {
    Game& g = script_hero::gameOf(*this, "getMonsters");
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
        rt::Ref<ent::Entity> e = g.entities[i];
        if (!e->sprite) continue;
        double px = e->sprite->x, py = e->sprite->y;
        if (!(px >= x && py >= y && px < x + w && py < y + h)) continue;
        if (script_hero::isKind(*e, ent::EntityKind::EMob)) {
            out->push(script_hero::handle(*this, e));
        } else if (script_hero::isKind(*e, ent::EntityKind::ESlot)) {
            if (wake) script_api::notBuilt("getMonstersRect", "ent.MonsterSlot.wakeup");
            if (slots) out->push(script_hero::handle(*this, e));
        }
    }
    return Value(out);
}

Value ScriptGlobals::clearDrops(Args) {
    Game& g = script_hero::gameOf(*this, "clearDrops");
    std::vector<rt::Ref<ent::Entity>> list = g.entities;
    for (auto& e : list)
        if (script_hero::isKind(*e, ent::EntityKind::EDrop)) e->remove();
    return Value();
}

Value ScriptGlobals::get_hero(Args) {
    State& s = *script_hero::gameOf(*this, "hero").state;
    return Value(s.mainHero.isNull() ? String("Hero") : s.mainHero);
}

Value ScriptGlobals::getHero(Args) {
    State& s = *script_hero::gameOf(*this, "getHero").state;
    return s.mainHero.isNull() ? Value() : Value(s.mainHero);
}

// The factor of the life of top-down monsters made from now on (the damage formula reads it too).
Value ScriptGlobals::setMobPower(Args a) {
    Logic::mobPower = script_api::intArg(a, 0);
    return Value();
}

Value ScriptGlobals::heal(Args) {
    Game& g = script_hero::gameOf(*this, "heal");
    g.state->heal();
    if (g.heroApi) g.heroApi->set_life(g.state->life);
    if (g.ui) g.ui->coolDown = 0;
    return Value();
}

Value ScriptGlobals::recoverSpecialPower(Args) {
    Game& g = script_hero::gameOf(*this, "recoverSpecialPower");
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
    return Value(g.forcePlatform || script_hero::heroOf(*this, "getForcePlateform").isLocked());
}

Value ScriptGlobals::hasTeam(Args a) { return Value(script_hero::gameOf(*this, "hasTeam").state->hasTeam(script_api::str(a, 0))); }

Value ScriptGlobals::getPowerLevel2(Args a) {
    State& s = *script_hero::gameOf(*this, "getPowerLevel2").state;
    const AllyRecord* r = s.teamPersist ? s.teamPersist->find(script_api::str(a, 0)) : nullptr;
    return Value(r ? r->unlock : -1);
}

}  // namespace logic
