// The tactics ally: construction from its `stats` row, the hero's faster attack, the power table.
#include "ent/t/Ally.h"

#include <cmath>

#include "cdb/Parser.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/State.h"
#include "logic/TacticsIA.h"
#include "rt/Array.h"
#include "rt/Number.h"
#include "rt/Reflect.h"

QV_REFLECT(ent::t::Ally, "ent.t.Ally") {
    b.field("ap", &ent::t::Ally::ap);
    b.field("npcKind", &ent::t::Ally::npcKind);
    b.method("getPowerCost", &ent::t::Ally::getPowerCost);
    b.method("getPowerRange", &ent::t::Ally::getPowerRange);
}

namespace ent::t {

// The rows are compared in table order and the first match wins. A null value comes back both when
// the table is not loaded and when no row matches, so callers test isNull().
rt::Value Ally::statsRow(const char* col, const rt::String& key) {
    if (!Data::stats || !Data::stats->all) return rt::Value();
    for (auto& row : Data::stats->all->items)
        if (cdb::member(row, col).equals(rt::Value(key))) return row;
    return rt::Value();
}

void Ally::readRow(const rt::Value& row) {
    moveDist = cdb::member(row, "moveDist").toInt();
    defenseType = cdb::member(row, "defenseType").toInt();
    // The old weapon is dropped first, so a row without weapons leaves the unit with none; of
    // several listed, only the first is used.
    weapon.reset();
    if (auto list = cdb::member(row, "weapons").as<rt::Array>(); list && !list->items.empty()) {
        auto& w = list->items[0];
        Weapon wp;
        wp.attackType = cdb::member(w, "attackType").toInt();
        wp.criticsChance = cdb::member(w, "criticsChance").toFloat();
        wp.impactRay = cdb::member(w, "impactRay").toFloat();
        wp.rangeMax = cdb::member(w, "rangeMax").toInt();
        wp.rangeMin = cdb::member(w, "rangeMin").toInt();
        weapon = wp;
    }
}

void Ally::construct(const rt::String& kindName, double x, double y) {
    ap = 0;
    pSide = true;
    npcKind = kindName;
    bool hero = kindName == rt::String("Hero");
    Super::construct(hero ? EntityKind::hero() : EntityKind::npc(kindName), x, y);
    if (auto* ia = game ? game->tacticsIA.get() : nullptr) ia->allies.push_back(rt::Ref<Fighter>(this));
    play(rt::String("stand"));
    rt::Value row = statsRow("npc", kindName);
    if (!row.isNull()) readRow(row);
    // The hero stops here: his row gives the move distance, defence type and weapon, while the
    // growth below fills ownStats for companions only.
    if (hero) return;
    int32_t L = game && game->state && game->state->level ? game->state->level->level : 1;
    auto list = row.isNull() ? nullptr : cdb::member(row, "levelUp").as<rt::Array>();
    if (!list || list->items.empty()) return;
    auto& e = list->items[0];
    // The growth counts the levels above the first and drops the fraction: base 20 with 2.5 a
    // level gives 20 + trunc(7.5) = 27 at level 4, and just 20 at level 1.
    auto grow = [&](const char* base, const char* incr) {
        return cdb::member(e, base).toInt() + rt::clampToInt(std::trunc(cdb::member(e, incr).toFloat() * (L - 1)));
    };
    ownStats.level = L;
    ownStats.life = grow("lifeBase", "lifeIncr");
    ownStats.attack = grow("attackBase", "attackIncr");
    ownStats.defense = grow("defenseBase", "defenseIncr");
    ownStats.xp = 0;
    life = ownStats.life;
}

void Ally::remove() {
    Super::remove();
    auto* ia = game ? game->tacticsIA.get() : nullptr;
    if (!ia) return;
    auto& a = ia->allies;
    // Undoes the registration made in construct(), so loops over the allies no longer meet this
    // unit.
    a.erase(std::remove(a.begin(), a.end(), rt::Ref<Fighter>(this)), a.end());
}

void Ally::play(const rt::String& name, std::optional<Sprite::PlayOptions> options) {
    Super::play(name, std::move(options));
    // Set after the base call, so that it applies to the animation just started; other names and
    // other units keep the speed they were given.
    if (kind.tag == EntityKind::EHero && name == rt::String("attack") && sprite) sprite->set_currentSpeed(2.0);
}

int32_t Ally::getPowerCost(int32_t level) const { return logic::tactics::powerCost(level); }

int32_t Ally::getPowerRange(int32_t level) const { return logic::tactics::powerRange(companion(), level); }

logic::tactics::Companion Ally::companion() const {
    // The hero and unnamed kinds count as None, which sends usePower() to its fallback at levels 0
    // and 1.
    if (kind.tag != EntityKind::ENpc || kind.name.isNull()) return logic::tactics::Companion::None;
    return logic::tactics::companionOf(kind.name.utf8().c_str());
}

}  // namespace ent::t
