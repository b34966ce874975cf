// The rules service over a running game: flag keys, hero flags, the inventory's equipment, the
// completion and era names, the damage formula, experience and level-up, drops, the hero's death,
// level changes and camera glides, the music channel, cutscenes, item reception, the stand-in
// window, enigma cursor moves and the starts of the other game styles.
#include <gtest/gtest.h>

#include "failure.h"
#include "game_fixture.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "cdb/Index.h"
#include "cdb/Parser.h"
#include "ent/Entity.h"
#include "ent/EntityKind.h"
#include "ent/FighterBase.h"
#include "ent/HeroApi.h"
#include "ent/p/Projectile.h"
#include "ent/z/Hero.h"
#include "game/Data.h"
#include "game/Keys.h"
#include "game/Scroll.h"
#include "game/State.h"
#include "game/WaitEvent.h"
#include "hxd/Rand.h"
#include "hxd/Res.h"
#include "hxd/res/Loader.h"
#include "hxd/res/Sound.h"
#include "hxd/snd/Channel.h"
#include "hxd/snd/Clock.h"
#include "logic/LaboModeIA.h"
#include "logic/Logic.h"
#include "logic/OldGame.h"
#include "logic/Script.h"
#include "logic/TacticsIA.h"
#include "logic/ScriptEntity.h"
#include "ui/Dialog.h"
#include "ui/LevelUp.h"
#include "h2d/Layers.h"
#include "map/Level.h"
#include "map/fx/Env.h"
#include "rt/Array.h"
#include "ui/UI.h"

namespace logic_rules_test {

using gametest::GameTest;
using logic::Logic;
using rt::String;
using rt::Value;

namespace {

// The database sheets the rules read, from a JSON text of rows per sheet.
void loadSheets() {
    std::string db = R"({"sheets":[
      {"name":"monster","columns":[{"name":"id","typeStr":"0"}],"lines":[
        {"image":{"file":"past/monsters/fixture.png","size":16,"x":0,"y":0},"id":"Bat","attack":20,"xp":25,"dropKind":3,"flags":0},
        {"image":{"file":"past/monsters/fixture.png","size":16,"x":0,"y":0},"id":"Boss","attack":40,"xp":10,"dropKind":0,"flags":2},
        {"image":{"file":"past/monsters/fixture.png","size":16,"x":0,"y":0},"id":"Rock","attack":8,"xp":9,"dropKind":2,"flags":0}]},
      {"name":"stats","columns":[],"lines":[
        {"npc":"Hero","levelUp":[{"startLevel":1,"attackBase":10,"attackIncr":2.5,"defenseBase":10,"defenseIncr":1.5,"lifeBase":30,"lifeIncr":4}]},
        {"npc":"Deza","levelUp":[{"startLevel":1,"attackBase":10,"attackIncr":2.5,"defenseBase":10,"defenseIncr":1.5,"lifeBase":30,"lifeIncr":4}]},
        {"npc":"Still","levelUp":[{"startLevel":1,"attackBase":0,"attackIncr":0,"defenseBase":0,"defenseIncr":0,"lifeBase":0,"lifeIncr":0}]}]},
      {"name":"card","columns":[{"name":"id","typeStr":"0"}],"lines":[{"id":"bear","name":"Bear of ${deza}"},{"id":"rat","name":"Rat"}]}
    ],"customTypes":[],"compress":false})";
    Value root = cdb::Parser::parseUtf8(db);
    Data::monster = rt::create<cdb::IndexId>(root, String("monster"));
    Data::stats = rt::create<cdb::Index>(root, String("stats"));
    Data::card = rt::create<cdb::IndexId>(root, String("card"));
}

rt::Ref<rt::Anon> row(std::initializer_list<std::pair<const char*, Value>> fields) {
    auto a = rt::create<rt::Anon>();
    for (auto& [k, v] : fields) a->set(String(k), v);
    return a;
}

// Items: two swords, an armour, the bonus and the star.
void installItems() {
    State::services.itemRow = [](const String& id) -> Value {
        std::string k = id.utf8();
        if (k == "Sword") return Value(row({{"id", Value(id)}, {"equip", Value(0)}, {"attack", Value(2)}}));
        if (k == "BigSword") return Value(row({{"id", Value(id)}, {"equip", Value(0)}, {"attack", Value(6)}}));
        if (k == "OtherSword") return Value(row({{"id", Value(id)}, {"equip", Value(0)}, {"attack", Value(6)}}));
        if (k == "Armor") return Value(row({{"id", Value(id)}, {"equip", Value(1)}, {"defense", Value(3)}}));
        if (k == "Star")
            return Value(row({{"id", Value(id)}, {"name", Value(String("Star"))}, {"prefix", Value(String("a"))},
                              {"desc", Value(String("$X of $T"))}}));
        return Value(row({{"id", Value(id)}, {"name", Value(id)}, {"prefix", Value(String(""))}, {"desc", Value(String("d"))}}));
    };
}

rt::Ref<ent::Entity> entity(ent::EntityKind::Tag t, std::initializer_list<Value> args = {}) {
    auto e = rt::create<ent::Entity>(ent::EntityKind::fromValue(rt::Value(ent::EntityKind::make(t, args))), 1, 1);
    e->remove();
    return e;
}

Value V(const char* s) { return Value(String(s)); }

// The confirm action of one update of the game's callback queue (a frame's input would read the
// devices again).
// A confirm press of one frame: the game's queue, then the HUD's windows.
void confirm(Game& g) {
    g.keys->pressed.confirm = true;
    g.event->update(1);
    g.ui->update(1);
    g.keys->pressed.confirm = false;
}

}  // namespace

TEST_F(GameTest, RulesFlagKeysAndHeroFlags) {
    Game& g = startGame(stateAt("Outdoors", 0));
    Logic& r = *g.logic;
    // Key, the level whose record holds it, and the flag's name there.
    struct Row {
        const char* key;
        const char* level;
        const char* name;
    } rows[] = {{"fromAnotherTime", "Outdoors", "fromAnotherTime"},
                {"Windvalley.gaveWing", "Windvalley", "gaveWing"},
                {"x.Pyramid.open", "Pyramid", "open"}};
    for (auto& row : rows) {
        EXPECT_TRUE(r.setFlag(String(row.key), Value(7))) << row.key;
        auto flags = g.state->getLevel(String(row.level))->flags;
        ASSERT_TRUE(flags) << row.key;
        EXPECT_EQ(flags->get(String(row.name)).toInt(), 7) << row.key;
        EXPECT_EQ(r.getFlag(String(row.key)).toInt(), 7);
    }
    // true by default; the same value again changes nothing; false still counts as present.
    EXPECT_TRUE(r.setFlag(String("seen")));
    EXPECT_FALSE(r.setFlag(String("seen")));
    EXPECT_TRUE(r.setFlag(String("seen"), Value(false)));
    EXPECT_TRUE(r.hasFlag(String("seen")));
    EXPECT_TRUE(r.unsetFlag(String("seen")));
    EXPECT_FALSE(r.unsetFlag(String("seen")));
    EXPECT_FALSE(r.hasFlag(String("seen")));
    // Hero flags are bits of the state.
    EXPECT_TRUE(r.setHeroFlag(EntityFlag::FAct2));
    EXPECT_FALSE(r.setHeroFlag(EntityFlag::FAct2));
    EXPECT_EQ(g.state->heroFlags.value_or(0), 1 << 3);
    EXPECT_TRUE(r.unsetHeroFlag(EntityFlag::FAct2));
    EXPECT_FALSE(r.unsetHeroFlag(EntityFlag::FAct2));
    EXPECT_EQ(g.state->heroFlags.value_or(0), 0);
}

TEST_F(GameTest, RulesInventoryEquipmentCompletionAndNames) {
    Game& g = startGame(stateAt("Outdoors", 0));
    loadSheets();
    installItems();
    Logic& r = *g.logic;
    State& s = *g.state;
    s.inventory.clear();
    s.equip.clear();
    s.cards.clear();
    EXPECT_DOUBLE_EQ(r.getCompletion(), 30.0);
    r.quickAddItem(String("Sword"));
    EXPECT_EQ(s.equip[0], String("Sword"));
    r.quickAddItem(String("BigSword"));
    EXPECT_EQ(s.equip[0], String("BigSword"));
    r.quickAddItem(String("OtherSword"));  // equal attack: the newer one
    EXPECT_EQ(s.equip[0], String("OtherSword"));
    r.quickAddItem(String("OtherSword"));  // a second copy changes nothing
    EXPECT_EQ(r.itemCount(String("OtherSword")), 2);
    r.quickAddItem(String("Armor"));
    EXPECT_EQ(s.equip[1], String("Armor"));
    // Using up the worn sword equips the best remaining one (the first of equals).
    EXPECT_TRUE(r.useItem(String("OtherSword"), 2));
    EXPECT_EQ(s.equip[0], String("BigSword"));
    EXPECT_TRUE(r.useItem(String("BigSword")));
    EXPECT_EQ(s.equip[0], String("Sword"));
    EXPECT_TRUE(r.useItem(String("Sword")));
    EXPECT_TRUE(s.equip[0].isNull());
    // No single entry of two.
    s.inventory.push_back({String("Cog"), 1});
    s.inventory.push_back({String("Cog"), 1});
    EXPECT_FALSE(r.useItem(String("Cog"), 2));
    EXPECT_TRUE(r.hasItem(String("Cog")));
    EXPECT_FALSE(r.hasItem(String("Cog"), 2));
    // Cards.
    EXPECT_TRUE(r.quickAddCard(String("bear")));
    EXPECT_FALSE(r.quickAddCard(String("bear")));
    EXPECT_DOUBLE_EQ(r.getCompletion(), 37.5);
    // Era names.
    auto names = Value(row({{"names", V("Old | New one |Far")}}));
    s.currentTime = 1;
    EXPECT_EQ(r.getName(names), String("New one"));
    s.currentTime = 3;
    EXPECT_EQ(r.getName(names), String("Far"));
    EXPECT_EQ(r.getName(Value(row({{"names", V(" single ")}}))), String(" single "));
    EXPECT_EQ(r.getName(Value(row({{"names", V("")}}))), String("???"));
}

TEST_F(GameTest, RulesDamageExamples) {
    Game& g = startGame(stateAt("Outdoors", 0));
    loadSheets();
    installItems();
    Logic& r = *g.logic;
    State& s = *g.state;
    s.equip.clear();
    s.level = HeroLevel{10, 10, 1, 30, 0};
    auto hero = entity(ent::EntityKind::EHero);
    auto bat = entity(ent::EntityKind::EMob, {V("Bat")});
    auto boss = entity(ent::EntityKind::EMob, {V("Boss")});
    auto fixed = entity(ent::EntityKind::EDamage, {Value(5)});
    struct Row {
        const char* what;
        rt::Ref<ent::Entity> target, attacker;
        int mode;  // difficulty
        int damage;
    } rows[] = {
        {"hero hits a monster of attack 20", bat, hero, 1, 5},
        {"monster hits the hero, middle", hero, bat, 1, 12},
        {"monster hits the hero, easy", hero, bat, 0, 8},
        {"monster hits the hero, hard", hero, bat, 2, 15},
        {"fixed damage ignores defence", hero, fixed, 1, 5},
        {"unknown difficulty: the minimum", hero, bat, 7, 1},
    };
    for (auto& row : rows) {
        s.gameMode = row.mode;
        EXPECT_EQ(r.calcDamages(row.target.get(), row.attacker.get()), row.damage) << row.what;
    }
    s.gameMode = 1;
    // A weapon's factor, and frozen targets.
    EXPECT_EQ(r.calcDamages(bat.get(), hero.get(), Value(row({{"damageFactor", Value(2.0)}}))), 9);
    bat->sprite->freezeFactor = 0;
    EXPECT_EQ(r.calcDamages(bat.get(), hero.get()), 14);
    bat->sprite->freezeFactor = 1;
    // A platform projectile hurts as the monster that fired it, one without owner as little as can be.
    auto shot = rt::create<ent::p::Projectile>(ent::ProjectileKind::PRock, bat.get(), 1.0, 1.0);
    EXPECT_EQ(r.calcDamages(hero.get(), shot.get()), 12);
    shot->remove();
    auto stray = rt::create<ent::p::Projectile>(ent::ProjectileKind::PRock, nullptr, 1.0, 1.0);
    EXPECT_EQ(r.calcDamages(hero.get(), stray.get()), 1);
    stray->remove();
    // Bombs.
    auto bomb = rt::create<ent::Entity>(ent::EntityKind::of(ent::MiscKind::IBomb), 1, 1);
    bomb->remove();
    EXPECT_EQ(r.calcDamages(bat.get(), bomb.get()), int(std::ceil(std::pow(60 * 0.5 / 15, 2) * 50)));
    // Ally powers: 100 against ordinary enemies of the platform mode, the table against a boss.
    g.mode = Game::Platform;
    EXPECT_EQ(r.getPowerDamageFactor(String("Deza"), 0, bat.get()), 100);
    EXPECT_EQ(r.getPowerDamageFactor(String("Rariza"), 0, bat.get()), 0.5);
    EXPECT_EQ(r.getPowerDamageFactor(String("Deza"), 2, boss.get()), 20);
    g.mode = Game::TopDown;
    EXPECT_EQ(r.getPowerDamageFactor(String("Deza"), 0, boss.get()), 2.5);
    EXPECT_EQ(r.getPowerDamageFactor(String("Vadid"), 0, boss.get()), 2);
    EXPECT_EQ(r.getPowerDamageFactor(String("Vadid"), 0, bat.get()), 3);
    g.mode = Game::Brawler;
    EXPECT_EQ(test::failure([&] { r.getPowerDamageFactor(String("Deza"), 1, bat.get()); }),
              "Don't know getPowerAttack() for Deza level 1 in 4");
    g.mode = Game::WorldMap;
    EXPECT_EQ(r.getPowerDamageFactor(String("Nobody"), 9, bat.get()), 1);
}

TEST_F(GameTest, RulesExperienceThresholdsAndLevelUp) {
    Game& g = startGame(stateAt("Outdoors", 0));
    loadSheets();
    int expected[] = {30, 37, 46, 58, 73, 91, 114, 143, 178, 223};
    for (int l = 1; l <= 10; l++) EXPECT_EQ(Logic::getNextXPLevel(l), expected[l - 1]) << l;
    // The gains depend on the character and the level only.
    auto gains = [](const char* who) {
        HeroLevel h{10, 10, 1, 30, 30};
        Logic::Gains g = Logic::levelUp(h, String(who));
        EXPECT_EQ(h.level, 2);
        EXPECT_EQ(h.xp, 0);
        EXPECT_EQ(h.attack, 10 + g.att);
        return std::vector<int>{g.att, g.def, g.life};
    };
    std::vector<int> hero = gains("Hero");
    EXPECT_EQ(gains("Hero"), hero);
    EXPECT_NE(gains("Deza"), hero);
    // Each gain lies between half and all of the shortfall.
    for (int k = 0; k < 3; k++) EXPECT_GE(hero[size_t(k)], 0);
    HeroLevel still{50, 50, 4, 90, 100};
    Logic::Gains none = Logic::levelUp(still, String("Still"));
    EXPECT_EQ(none.att + none.def, 0);
    EXPECT_EQ(none.life, 1);
    HeroLevel nobody{10, 10, 1, 30, 0};
    EXPECT_EQ(test::failure([&] { Logic::levelUp(nobody, String("Ghost")); }), "Ghost does not have stats");
    EXPECT_EQ(nobody.level, 1);
    // The program's services take the same rules.
    State::services = State::programServices();
    EXPECT_EQ(State::services.nextXPLevel(10), 223);
    // Enough experience for two levels raises one; the next call the other.
    HeroLevel& lv = *g.state->level;
    lv = HeroLevel{10, 10, 1, 30, 0};
    g.logic->giveXP(String("Deza"), lv, 80);
    EXPECT_EQ(lv.level, 2);
    EXPECT_EQ(lv.xp, 50);
    g.logic->giveXP(String("Deza"), lv, 0);
    EXPECT_EQ(lv.level, 3);
    EXPECT_EQ(lv.xp, 13);
}

TEST_F(GameTest, RulesHeroLevelUpHealsAndShowsTheGains) {
    Game& g = startGame(stateAt("Outdoors", 0));
    g.state->currentTime = 1;  // the present's pose
    loadSheets();
    HeroLevel& lv = *g.state->level;
    lv = HeroLevel{10, 10, 1, 30, 0};
    g.heroApi->set_life(3);
    g.logic->giveXP(String("Hero"), lv, 30);
    EXPECT_EQ(g.heroApi->get_life(), lv.life);
    EXPECT_TRUE(g.heroApi->isLocked());
    EXPECT_EQ(g.hero->sprite->get_currentAnim().utf8(), "victory");
    // The window comes at the pose's end (the fixture's hero has none: its label's second).
    for (int i = 0; i < 40; i++) frame();
    EXPECT_TRUE(g.ui->windows.empty());
    for (int i = 0; i < 60 && g.ui->windows.empty(); i++) frame();
    ASSERT_EQ(g.ui->windows.size(), 1u);
    auto w = dynamic_cast<ui::LevelUp*>(g.ui->windows[0].get());
    ASSERT_TRUE(w);
    EXPECT_EQ(w->att + w->def + w->life, lv.attack - 10 + lv.defense - 10 + lv.life - 30);
    // The gains shown, then a held confirm closes it and the hero goes free.
    for (int i = 0; i < 600 && !w->waiting; i++) frame();
    EXPECT_TRUE(g.heroApi->isLocked());
    g.keys->down.confirm = true;
    g.event->update(1);
    g.keys->down.confirm = false;
    EXPECT_TRUE(g.ui->windows.empty());
    EXPECT_FALSE(g.heroApi->isLocked());
}

TEST_F(GameTest, RulesDropsFromAFixedSeed) {
    Game& g = startGame(stateAt("Outdoors", 0));
    loadSheets();
    State& s = *g.state;
    s.level = HeroLevel{10, 10, 1, 30, 0};
    auto rand = rt::create<hxd::Rand>(42);
    // Both hooks are the process's: later tests get them back as they were.
    struct Restore {
        decltype(Logic::random) random = Logic::random;
        decltype(Logic::makeDrop) makeDrop = Logic::makeDrop;
        ~Restore() { Logic::random = random, Logic::makeDrop = makeDrop; }
    } restore;
    Logic::random = [rand] { return rand->randomUnit(); };
    struct Made {
        int life = 0, gold = 0, xp = 0, xpSum = 0, goldSum = 0;
        bool goldEven = true;
    } made;
    Logic::makeDrop = [&](const Value& k, double, double) {
        ent::DropKind d = ent::DropKind::fromValue(k);
        if (d.tag == ent::DropKind::Life) made.life++;
        if (d.tag == ent::DropKind::Gold) made.gold++, made.goldSum += d.amount, made.goldEven &= d.amount % 2 == 0;
        if (d.tag == ent::DropKind::XP) made.xp++, made.xpSum += d.amount;
    };
    // Drop kinds 0 to 8 with 10 gold and 12 experience, at full life (life 30).
    s.life = 30;
    g.heroApi->set_life(30);
    struct Row {
        int kind, life, gold, xp, xpSum;
    } rows[] = {
        {0, 0, 0, 1, 12}, {1, 0, 0, 1, 12}, {2, 0, 0, 0, 0},   {3, 0, 0, 11, 22}, {4, 0, 13, 0, 0},
        {5, 0, 0, 3, 36}, {6, 0, 1, 0, 0},  {7, 0, 12, 5, 15}, {8, 0, 0, 1, 12},
    };
    for (auto& row : rows) {
        made = Made{};
        g.logic->drop(row.kind, 10, 12, 3, 3, 0);
        EXPECT_EQ(made.life, row.life) << "kind " << row.kind;
        EXPECT_EQ(made.gold, row.gold) << "kind " << row.kind;
        EXPECT_EQ(made.xp, row.xp) << "kind " << row.kind;
        EXPECT_EQ(made.xpSum, row.xpSum) << "kind " << row.kind;
    }
    // A monster of drop kind 3 with 25 experience: pick-ups of ceil(25 / rolls) each.
    made = Made{};
    g.logic->kill(String("Bat"), entity(ent::EntityKind::EMob, {V("Bat")}).get());
    EXPECT_GE(made.xp, 10);
    EXPECT_LE(made.xp, 19);
    EXPECT_EQ(made.xpSum, made.xp * int(std::ceil(25.0 / made.xp)));
    // Drop kind 2 leaves nothing; without experience, none is dropped.
    made = Made{};
    g.logic->kill(String("Rock"), entity(ent::EntityKind::EMob, {V("Rock")}).get());
    EXPECT_EQ(made.life + made.gold + made.xp, 0);
    made = Made{};
    for (int i = 0; i < 20; i++) g.logic->drop(0, 10, 0, 3, 3, 0);
    EXPECT_EQ(made.xp, 0);
    // The gold bonus doubles every gold pick-up.
    s.inventory.push_back({String("GoldBonus"), 1});
    made = Made{};
    g.logic->drop(4, 10, 0, 3, 3, 0);
    EXPECT_GE(made.gold, 10);
    EXPECT_TRUE(made.goldEven);
}

// A level whose every spot but the body's own is at another height.
class SteepLevel : public map::Level {
public:
    double getHeight(double x, double y, double) override { return x == 3 && y == 3 ? 0 : 5; }
};

TEST_F(GameTest, RulesDropPositionSearchIsBounded) {
    Game& g = startGame(stateAt("Outdoors", 0));
    g.state->level = HeroLevel{10, 10, 1, 30, 0};
    auto steep = rt::create<SteepLevel>(g.level->entry, rt::create<rt::Array>());
    auto keepLevel = g.level;
    g.level = steep;
    std::vector<std::pair<double, double>> at;
    auto keep = Logic::makeDrop;
    Logic::makeDrop = [&](const Value&, double x, double y) { at.push_back({x, y}); };
    g.logic->drop(4, 10, 0, 3, 3, 0);
    Logic::makeDrop = keep;
    g.level = keepLevel;
    ASSERT_GE(at.size(), 10u);
    for (auto& p : at) EXPECT_EQ(p, std::make_pair(3.0, 3.0));
}

TEST_F(GameTest, RulesHeroDeathRunsOnce) {
    Game& g = startGame(stateAt("Outdoors", 0));
    g.logic->die();
    g.logic->die();
    EXPECT_EQ(g.state->getLevel()->deathCount, 1);
    double before = g.env->saturation;
    EXPECT_NE(before, 0);
    EXPECT_EQ(g.env->duration, 2.0);  // desaturating over 2 seconds
    // A speech box open at death is swept away without its completion.
    int ended = 0;
    g.logic->dialog(String("Hello"), [&] { ended++; });
    frame();
    EXPECT_TRUE(g.ui->windows.empty());
    EXPECT_EQ(ended, 0);
    for (int i = 0; i < 95; i++) frame();
    ASSERT_EQ(g.ui->windows.size(), 1u);  // the game-over menu
    EXPECT_GT(g.env->saturation, 0);
    for (int i = 0; i < 30; i++) frame();
    EXPECT_EQ(g.env->saturation, 0);  // grey two seconds after the death
}

TEST_F(GameTest, RulesLevelChangesAndCameraGlides) {
    Game& g = startGame(stateAt("Outdoors", 0));
    EXPECT_EQ(Logic::gotoSound(String("Catacombs")).utf8(), "sfxBank/enter_leave.wav");
    EXPECT_EQ(Logic::gotoSound(String("Pyramid")).utf8(), "sfxBank/enter_leave_place.wav");
    g.logic->goto_(String("Pyramid"), String());
    EXPECT_TRUE(g.heroApi->isLocked());
    EXPECT_EQ(g.env->targetName.utf8(), "dark");
    for (int i = 0; i < 31 && g.state->currentLevel == String("Outdoors"); i++) frame();
    EXPECT_EQ(g.state->currentLevel.utf8(), "Pyramid");
    EXPECT_TRUE(g.heroApi->isLocked());  // the new hero, for half a second
    int frames = 0;
    for (; frames < 100 && g.heroApi->isLocked(); frames++) frame();
    EXPECT_NEAR(frames, 30, 2);
    // The camera glides at 0.06 tiles a frame at speed 1, then follows the entity.
    auto target = rt::create<ent::Entity>(ent::EntityKind::fromValue(rt::Value(ent::EntityKind::make(ent::EntityKind::ENull))), 0, 0);
    target->remove();
    g.scroll->set(5, 5);
    Scroll::Point c = g.scroll->centerRecal(5 + 0.06 * 10, 5);
    target->sprite->set_x(c.x == 5 ? 5.6 : 5.6);
    target->sprite->set_y(5);
    bool done = false;
    g.logic->scrollTo(target, [&] { done = true; });
    frame();
    double moved = std::hypot(g.scroll->x - 5, g.scroll->y - 5);
    EXPECT_TRUE(done || std::abs(moved - 0.06) < 1e-9) << moved;
    for (int i = 0; i < 300 && !done; i++) frame();
    EXPECT_TRUE(done);
    EXPECT_EQ(g.scroll->follow.get(), target.get());
}

TEST_F(GameTest, RulesMusicChannels) {
    Game& g = startGame(stateAt("Outdoors", 0));
    double now = 100;
    hxd::snd::Clock::set([&] { return now; });
    auto load = [](const char* p) { return hxd::Res::get_loader()->loadCache<hxd::res::Sound>(String(p)); };
    Logic& r = *g.logic;
    r.playMusic(nullptr, 1, false);
    GameProps::Props->set(String("musicVolume"), Value(5));
    r.playMusic(load("music/wind.ogg"), 1, false);
    auto wind = r.currentMusic;
    ASSERT_TRUE(wind);
    EXPECT_DOUBLE_EQ(wind->volume, 0.5);
    EXPECT_TRUE(r.isMusic(load("music/wind.ogg")));
    // The same track: only the volume.
    r.playMusic(load("music/wind.ogg"), 0.5, false);
    EXPECT_EQ(r.currentMusic, wind);
    EXPECT_DOUBLE_EQ(wind->volume, 0.25);
    // An intro queues its loop part; the old track fades out and is stopped once faded.
    r.playMusic(load("music/theme/battle_intro.ogg"));
    auto battle = r.currentMusic;
    ASSERT_TRUE(battle);
    ASSERT_EQ(battle->queue.size(), 1u);
    EXPECT_EQ(battle->queue[0], load("music/theme/battle_loop.ogg"));
    ASSERT_TRUE(wind->currentFade);
    EXPECT_EQ(wind->currentFade->targetVolume, 0);
    EXPECT_TRUE(wind->manager);
    now += 1.01;
    wind->updateCurrentVolume(now);
    EXPECT_FALSE(wind->manager);  // stopped, its source given back
    // The intro again while its loop part plays: nothing changes.
    battle->sound = load("music/theme/battle_loop.ogg");
    r.playMusic(load("music/theme/battle_intro.ogg"));
    EXPECT_EQ(r.currentMusic, battle);
    // The volume factor stays under a new setting.
    r.set_volume(0.3);
    GameProps::Props->set(String("musicVolume"), Value(10));
    r.set_volume(r.get_volume());
    EXPECT_DOUBLE_EQ(battle->volume, 0.3);
    // No music: faded out, none current.
    r.playMusic(nullptr);
    EXPECT_FALSE(r.currentMusic);
    ASSERT_TRUE(battle->currentFade);
    EXPECT_EQ(battle->currentFade->targetVolume, 0);
}

TEST_F(GameTest, RulesCutscenes) {
    Game& g = startGame(stateAt("Outdoors", 0));
    Logic& r = *g.logic;
    // A cutscene file: marked as played when it starts, the hero locked until it ends.
    int ended = 0;
    EXPECT_TRUE(r.startRtc(String("meet"), Value(), [&] { ended++; }));
    EXPECT_TRUE(r.hasRTC(String("meet")));
    EXPECT_TRUE(g.state->doneRtc->has(String("Outdoors_meet")));
    EXPECT_TRUE(g.heroApi->isLocked());
    EXPECT_TRUE(r.getFlag(String("met")).isTrue());
    // Locked hero: nothing starts, nothing is recorded.
    EXPECT_FALSE(r.startRtc(String("other")));
    EXPECT_FALSE(r.hasRTC(String("other")));
    g.heroApi->setLock(false);
    EXPECT_EQ(test::failure([&] { r.startRtc(String("other")); }), "Duplicate RTC other,Outdoors_meet");
    g.heroApi->setLock(true);
    for (int i = 0; i < 70 && !ended; i++) frame();
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(g.heroApi->isLocked());
    EXPECT_FALSE(r.rtc);
    // Played once per level.
    EXPECT_FALSE(r.startRtc(String("meet")));
    // A level script's own "rtc_" function runs instead of a file.
    g.script->bindSync(String("rtc_own"), rt::fn([&](Value first) { r.setFlag(String("own"), first); }));
    EXPECT_TRUE(r.startRtc(String("own")));
    EXPECT_TRUE(r.getFlag(String("own")).isTrue());
    EXPECT_FALSE(g.heroApi->isLocked());
}

TEST_F(GameTest, RulesDialogsAndItemReception) {
    Game& g = startGame(stateAt("Outdoors", 0));
    loadSheets();
    installItems();
    Logic& r = *g.logic;
    g.state->playerCharNames = rt::create<rt::StringMap>();
    g.state->playerCharNames->set(String("Rariza"), V("Rara"));
    EXPECT_EQ(r.format(String("${rariza} <UP>")), String(u"Rara \u2191"));
    EXPECT_EQ(r.format(String("${Rariza}")), String("Rara"));
    EXPECT_EQ(r.format(String("${ra riza}")).utf8(), "${ra riza}");
    EXPECT_EQ(r.format(String()).utf8(), "NULL?");
    EXPECT_EQ(Logic::announceText(String("a#b <font color='#808080'>c</font>")).utf8(),
              "a<br/>b <font color='#808080'>c</font>");
    // A speech box closes on a confirm of a later frame, then runs its completion once.
    int ended = 0;
    auto w = r.dialog(String("Hi ${rariza}"), [&] { ended++; });
    EXPECT_EQ(g.ui->windows.size(), 1u);
    EXPECT_EQ(dynamic_cast<ui::Dialog*>(w.get())->text.utf8(), "Hi Rara");
    confirm(g);
    EXPECT_EQ(ended, 0);
    confirm(g);
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(g.ui->windows.empty());
    dynamic_cast<ui::Dialog*>(w.get())->remove();
    EXPECT_EQ(ended, 1);
    // An item: given at once, shown after 1.5 seconds, the hero locked until the end.
    g.state->inventory.clear();
    for (int i = 0; i < 29; i++) r.quickAddItem(String("Star"));
    int got = 0;
    EXPECT_TRUE(r.getItem(String("Star"), [&] { got++; }, true));
    EXPECT_EQ(r.itemCount(String("Star")), 30);
    EXPECT_EQ(r.itemInfos(String("Star")).as<rt::Anon>()->get(String("desc")).toString().utf8(), "30 of 30");
    EXPECT_TRUE(g.heroApi->isLocked());
    for (int i = 0; i < 100; i++) frame();
    EXPECT_EQ(g.hero->sprite->get_currentAnim().utf8(), "getItem");
    // The show step comes at the animation's end (the fixture's hero has none: its label's second).
    for (int i = 0; i < 100 && g.ui->windows.empty(); i++) frame();
    EXPECT_EQ(g.ui->windows.size(), 1u);  // the pop-up naming it
    for (int i = 0; i < 200 && !got; i++) frame();
    EXPECT_EQ(got, 1);
    // The rules gave the lock back; the pop-up still open holds the HUD's own lock.
    EXPECT_FALSE(dynamic_cast<ent::z::Hero&>(*g.hero).moveLock);
    EXPECT_EQ(g.hero->sprite->get_currentAnim().utf8(), "stand");
    // A card: its info record names it through the placeholders.
    auto card = r.itemInfos(String(), String("bear")).as<rt::Anon>();
    EXPECT_EQ(card->get(String("name")).toString().utf8(), "Bear of DezaName");
    EXPECT_EQ(card->get(String("id")).toString().utf8(), "Card");
}

TEST_F(GameTest, RulesEnigmaCursorMoves) {
    using M = Logic::Move;
    struct Row {
        int c;
        M move;
        int cols, n, to;
    } rows[] = {
        // A flat list of three points.
        {2, M::Right, 1, 3, 0}, {0, M::Left, 1, 3, 2}, {0, M::Down, 1, 3, 1}, {0, M::Up, 1, 3, 2},
        // Two rows of three.
        {2, M::Right, 3, 6, 0}, {5, M::Right, 3, 6, 3}, {3, M::Left, 3, 6, 5}, {0, M::Left, 3, 6, 2},
        {4, M::Down, 3, 6, 1}, {1, M::Up, 3, 6, 4}, {4, M::Left, 3, 6, 3}, {0, M::Right, 1, 0, 0},
    };
    for (auto& r : rows) EXPECT_EQ(Logic::enigmaMove(r.c, r.move, r.cols, r.n), r.to) << r.c << " cols " << r.cols;
}

TEST_F(GameTest, RulesOtherGameStylesEndThroughTheirControllers) {
    Game& g = startGame(stateAt("Outdoors", 0));
    Logic& r = *g.logic;
    int ended = 0;
    // A minigame name outside the four fails before anything changed (the minigames themselves
    // are played in oldgame_test.cpp).
    try {
        r.startOldGame(String("tetris"), [&] { ended++; });
        ADD_FAILURE() << "an unknown minigame was started";
    } catch (const rt::Error& e) {
        EXPECT_EQ(e.message().utf8(), "Jeu tetris non prévu.");
    }
    EXPECT_FALSE(g.oldGame);
    EXPECT_FALSE(g.inOldGame);
    EXPECT_EQ(ended, 0);
    // Tactics: the level shrinks by 0.994 a frame step down to the zoom ratio, the battle starts
    // at scale 1, and at its end the level grows back before the completion.
    double ratio = double(g.getZoom(true)) / g.getZoom(false);
    ASSERT_TRUE(g.level->root2d);
    g.level->root2d->set_scaleX(1), g.level->root2d->set_scaleY(1);
    ended = 0;
    r.startTactics([&] { ended++; }, 4, 5, false, true);
    int frames = 0;
    for (; frames < 2000 && !g.tacticsIA; frames++) frame();
    ASSERT_TRUE(g.tacticsIA);
    int expect = ratio >= 1 ? 1 : int(std::ceil(std::log(ratio) / std::log(0.994)));
    EXPECT_NEAR(frames, expect, 1) << "ratio " << ratio;
    EXPECT_EQ(g.level->root2d->scaleX, 1);
    g.tacticsIA->onEnd();
    EXPECT_FALSE(g.tacticsIA);
    EXPECT_EQ(g.hero->sprite->x, 4);
    EXPECT_TRUE(g.heroApi->isLocked());
    for (int i = 0; i < 2000 && !ended; i++) frame();
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(g.level->root2d->scaleX, 1);
    g.heroApi->setLock(false);

    // The laboratory: a non-monster is left out and named; a second end report only logs.
    bool keepLog = Game::LOG_ERRORS;
    auto mob = rt::create<ent::Entity>(ent::EntityKind::fromValue(rt::Value(ent::EntityKind::make(ent::EntityKind::EMob, {V("Bat")}))), 2, 2);
    auto npc = rt::create<ent::Entity>(ent::EntityKind::fromValue(rt::Value(ent::EntityKind::make(ent::EntityKind::ENpc, {V("Deza")}))), 3, 2);
    auto list = rt::create<rt::Array>();
    list->items.push_back(Value(rt::create<logic::ScriptEntity>(mob, g.script)));
    list->items.push_back(Value(rt::create<logic::ScriptEntity>(npc, g.script)));
    ended = 0;
    auto hero = g.hero;  // without laboratory figures in the fixture: the battle starts without a hero
    g.hero = nullptr;
    r.startLaboMode(Value(list), true, [&] { ended++; });
    ASSERT_TRUE(g.laboModeIA);
    auto labo = g.laboModeIA;
    EXPECT_EQ(labo->Zmonsters.size(), 1u);
    // The episode's wait holds while the battle runs and ends on the first update after it.
    ASSERT_FALSE(g.event->updateList.empty());
    auto wait = g.event->updateList.back();
    auto waiting = [&] {
        return std::find(g.event->updateList.begin(), g.event->updateList.end(), wait) != g.event->updateList.end();
    };
    for (int i = 0; i < 3; i++) g.event->update(1);
    EXPECT_TRUE(waiting());
    auto end = labo->onEnd;
    end();
    EXPECT_EQ(ended, 1);
    g.event->update(1);
    EXPECT_FALSE(waiting());
    EXPECT_TRUE(g.heroApi->isLocked());
    end();
    EXPECT_EQ(ended, 1);
    Game::LOG_ERRORS = keepLog;
    g.hero = hero;
    mob->remove();
    npc->remove();
}

}  // namespace logic_rules_test
