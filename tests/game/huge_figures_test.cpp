// Figures past the int range in every style's damage and growth: rows whose attack, defence or life
// reach the top of the int range give results held to it (a hit still deals at least 1), NaN gives
// 0, and no conversion to an int goes past the range (the sanitizer build stops at one that does).
// The brawler's are in brawler_test.cpp, the shoot-em-up's blow in the real program in
// shooter_play_test.cpp.
#include <gtest/gtest.h>

#include "game_fixture.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

#include "cdb/Index.h"
#include "cdb/Parser.h"
#include "ent/Entity.h"
#include "ent/EntityKind.h"
#include "ent/FighterBase.h"
#include "ent/l/Fighter.h"
#include "ent/t/Mob.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/State.h"
#include "logic/Logic.h"
#include "logic/TacticsIA.h"
#include "logic/TacticsRules.h"
#include "logic/cg/Player.h"
#include "rt/Object.h"

namespace huge_figures_test {

using gametest::GameTest;
using logic::Logic;
using rt::String;
using rt::Value;

namespace {

constexpr int32_t TOP = INT32_MAX;

// Monsters whose attack is the top of the int range (one a boss) beside an ordinary one, and a
// growth row whose bases are the same.
void loadSheets() {
    std::string db = R"({"sheets":[
      {"name":"monster","columns":[{"name":"id","typeStr":"0"}],"lines":[
        {"image":{"file":"past/monsters/fixture.png","size":16,"x":0,"y":0},"id":"Bat","attack":20,"xp":25,"dropKind":3,"flags":0},
        {"image":{"file":"past/monsters/fixture.png","size":16,"x":0,"y":0},"id":"Giant","attack":2147483647,"xp":1,"dropKind":0,"flags":0},
        {"image":{"file":"past/monsters/fixture.png","size":16,"x":0,"y":0},"id":"GiantBoss","attack":2147483647,"xp":1,"dropKind":0,"flags":2}]},
      {"name":"stats","columns":[],"lines":[
        {"npc":"Huge","levelUp":[{"startLevel":1,"attackBase":2147483647,"attackIncr":1e12,"defenseBase":2147483647,"defenseIncr":1e12,"lifeBase":2147483647,"lifeIncr":1e12}]}]}
    ],"customTypes":[],"compress":false})";
    Value root = cdb::Parser::parseUtf8(db);
    Data::monster = rt::create<cdb::IndexId>(root, String("monster"));
    Data::stats = rt::create<cdb::Index>(root, String("stats"));
}

rt::Ref<rt::Anon> row(std::initializer_list<std::pair<const char*, Value>> fields) {
    auto a = rt::create<rt::Anon>();
    for (auto& [k, v] : fields) a->set(String(k), v);
    return a;
}

// A sword and an armour whose figures are the top of the int range.
void installItems() {
    State::services.itemRow = [](const String& id) -> Value {
        std::string k = id.utf8();
        if (k == "GiantSword") return Value(row({{"id", Value(id)}, {"equip", Value(0)}, {"attack", Value(TOP)}}));
        if (k == "GiantArmor") return Value(row({{"id", Value(id)}, {"equip", Value(1)}, {"defense", Value(TOP)}}));
        return Value();
    };
}

rt::Ref<ent::Entity> entity(ent::EntityKind::Tag t, std::initializer_list<Value> args = {}) {
    auto e = rt::create<ent::Entity>(ent::EntityKind::fromValue(rt::Value(ent::EntityKind::make(t, args))), 1, 1);
    e->remove();
    return e;
}

}  // namespace

// The one formula of the top-down, platform and shoot-em-up styles.
TEST_F(GameTest, HugeFiguresInTheDamageFormula) {
    Game& g = startGame(stateAt("Outdoors", 0));
    loadSheets();
    installItems();
    Logic& r = *g.logic;
    State& s = *g.state;
    auto hero = entity(ent::EntityKind::EHero);
    auto bat = entity(ent::EntityKind::EMob, {Value(String("Bat"))});
    auto giant = entity(ent::EntityKind::EMob, {Value(String("Giant"))});
    auto giantBoss = entity(ent::EntityKind::EMob, {Value(String("GiantBoss"))});
    auto fixed = entity(ent::EntityKind::EDamage, {Value(TOP)});
    auto power = entity(ent::EntityKind::EPowerDamage, {Value(String("Deza")), Value(2)});
    const HeroLevel plain{10, 10, 1, 30, 0}, strong{TOP, TOP, 1, 30, 0};
    struct Row {
        const char* what;
        rt::Ref<ent::Entity> target, attacker;
        int mode, difficulty;
        HeroLevel level;
        std::vector<rt::String> equip;
        int32_t damage;
    } rows[] = {
        {"a giant hits the hero, top-down", hero, giant, Game::TopDown, 1, plain, {}, TOP},
        {"a giant hits the hero, platform, hard", hero, giant, Game::Platform, 2, plain, {}, TOP},
        {"a giant hits the hero, shoot-em-up, easy", hero, giant, Game::Shooter, 0, plain, {}, TOP},
        {"the strongest hero with the giant sword hits a bat", bat, hero, Game::TopDown, 1, strong, {"GiantSword"}, TOP},
        {"fixed damage of the int's top, hard", hero, fixed, Game::TopDown, 2, plain, {}, TOP},
        {"the strongest hero's power on a giant boss", giantBoss, power, Game::Shooter, 1, strong, {}, TOP},
        // Defence and armour add up past the int range: a fifth of the blow, not a wrapped sum.
        {"a giant hits the strongest hero in the giant armour", hero, giant, Game::Platform, 1, strong,
         {"", "GiantArmor"}, 429496730},
    };
    for (auto& row : rows) {
        g.mode = row.mode;
        s.gameMode = row.difficulty;
        s.level = row.level;
        s.equip = row.equip;
        EXPECT_EQ(r.calcDamages(row.target.get(), row.attacker.get()), row.damage) << row.what;
    }
    // A weapon factor of NaN still deals the least.
    g.mode = Game::TopDown;
    s.gameMode = 1;
    s.level = plain;
    s.equip.clear();
    EXPECT_EQ(r.calcDamages(hero.get(), giant.get(), Value(row({{"damageFactor", Value(std::nan(""))}}))), 1);
    // A fighter hurt by a giant loses all its life.
    auto f = rt::create<ent::FighterBase>(ent::EntityKind::mob(String("Bat")), 5.0, 5.0);
    f->life = 30;
    f->hurt(giant.get(), rt::Ref<rt::Anon>());
    EXPECT_EQ(f->life, 0);
    f->remove();
}

TEST_F(GameTest, HugeFiguresInExperienceAndGrowth) {
    startGame(stateAt("Outdoors", 0));
    loadSheets();
    EXPECT_EQ(Logic::getNextXPLevel(1000), TOP);
    HeroLevel record{TOP - 5, 10, 1, 30, 30};
    auto gains = Logic::levelUp(record, String("Huge"));
    EXPECT_GE(gains.att, 0);
    EXPECT_GT(gains.def, 0);
    EXPECT_GT(gains.life, 0);
    EXPECT_EQ(record.attack, TOP);
    EXPECT_GT(record.defense, 10);
    EXPECT_GT(record.life, 30);
}

TEST_F(GameTest, HugeFiguresInTheTacticsBlow) {
    Game& g = startGame(stateAt("Outdoors", 0));
    g.logic->startTactics([] {}, 4, 5, false, true);
    for (int i = 0; i < 2000 && !g.tacticsIA; i++) frame();
    ASSERT_TRUE(g.tacticsIA);
    auto giant = rt::create<ent::t::Mob>(String("TSoldier"), 2.5, 4.0);
    auto target = rt::create<ent::t::Mob>(String("TSoldier"), 4.5, 4.0);
    giant->ownStats.attack = TOP;
    target->life = target->ownStats.life = 1000;
    auto blow = target->doDamage(giant.get(), 2);
    EXPECT_GT(blow.dmg, double(TOP));
    EXPECT_EQ(target->life, 0);
    // The fame of such a blow is held to the int range; NaN gives none.
    EXPECT_EQ(logic::tactics::fame(blow.dmg, true, true), TOP);
    EXPECT_EQ(logic::tactics::fame(std::nan(""), false, true), 0);
    for (auto& u : {giant, target}) u->remove();
    g.tacticsIA->onEnd();
    for (int i = 0; i < 600 && g.tacticsIA; i++) frame();
}

TEST(HugeFigures, LaboratoryBlowsAndShares) {
    // The hero's critical blow under fire power at twice the factor, from the int's top attack.
    EXPECT_EQ(ent::l::ruleDamage(TOP, 0, 0.2, true, 2, false, true), TOP);
    EXPECT_EQ(ent::l::ruleDamage(TOP, 10, 0, false, 1, true, false), TOP);
    EXPECT_EQ(ent::l::robotShare(TOP), 214748365);
    EXPECT_EQ(ent::l::partyShare(TOP, 1.3), TOP);
}

TEST(HugeFigures, CardPlayersLifeStaysInItsRange) {
    auto p = rt::createEmpty<logic::cg::Player>();
    p->lifeMax = 20;
    struct Row {
        double v;
        int32_t life;
    } rows[] = {{7.9, 7}, {1e30, 20}, {-1e30, 0}, {std::nan(""), 0}};
    for (auto& r : rows) EXPECT_EQ(p->set_life(r.v), r.life) << r.v;
}

}  // namespace huge_figures_test
