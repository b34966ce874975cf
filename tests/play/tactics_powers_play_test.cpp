// Play-tests of the army screen and of the companions' powers and the shots in the real program
// and the sample "TacticsCamp". From the Capital the hero goes through the camp's door; at the
// recruiter's tent the army screen opens and the player (keys through SDL's queue) recruits twice
// and trains a recruit into an archer: Fame and counts land in the state, no figure stays in the
// world. Over the watch line the camp's battle starts with the bought army marched in, Vadid,
// Rariza, Captain Dalkin, and the camp's sorcerer and catapult. Then, in the player's phase,
// Vadid's leap hurts and pushes the two enemies in reach, Rariza charges and fires her fan at the
// soldier (hurt and frozen), Deza's sword hits, the player's archer's arrow lands, the enemy
// archer's arrow is taken by the Dalkin, and the sorcerer's fireball burns the cells around its
// target. Pictures (QV_PICTURES): the army screen, Rariza's fan, Vadid's rings, the fires.
// A second run plays the ambush on the way north: its troops wait while the party stays north of
// the alert post, and come once the hero has passed it.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ent/Entity.h"
#include "ent/HeroApi.h"
#include "ent/t/Ally.h"
#include "ent/t/Hero.h"
#include "ent/t/Mob.h"
#include "game/Game.h"
#include "game/State.h"
#include "logic/Logic.h"
#include "logic/TacticsIA.h"
#include "map/Level.h"
#include "play/harness.h"
#include "rt/ClassCast.h"
#include "ui/Dialog.h"
#include "ui/SelectMenu.h"
#include "ui/TacticsStrategy.h"
#include "ui/UI.h"

namespace tactics_powers_play_test {

using play::Scenario;
using Unit = logic::TacticsIA::Unit;

namespace {

constexpr int START = 10;

std::string name(const ent::Entity& u) { return u.kind.name.isNull() ? "Hero" : u.kind.name.utf8(); }

Unit find(logic::TacticsIA& ia, const char* n) {
    for (auto& u : ia.fighters)
        if (name(*u) == n) return u;
    return nullptr;
}

ui::TacticsStrategy* strategy(Game& g) {
    for (auto& w : g.ui->windows)
        if (auto* s = dynamic_cast<ui::TacticsStrategy*>(w.get())) return s;
    return nullptr;
}

bool otherWindow(Game& g) {
    for (auto& w : g.ui->windows)
        if (!dynamic_cast<ui::TacticsStrategy*>(w.get())) return true;
    return false;
}

// The player: at the camp it steps on the recruiter's spot, buys at the army screen, walks to the
// watch line; in the battle it runs the powers one after the other (each starts once the one
// before has handed its action back), turning and confirming with keys.
struct Player : play::KeyTaps {
    int step = 0;
    bool walking = false;
    std::vector<std::pair<std::string, int>> marks;  // stage → frame
    bool done = true;                                // the last power's action was handed back
    int pendingTurn = 0;                             // the key that turns the ally before confirming

    void mark(const std::string& s) {
        marks.push_back({s, frame});
        if (log.size() < 4000) log += std::to_string(frame) + " " + s + "; ";
    }
    int at(const std::string& s) const {
        for (auto& m : marks)
            if (m.first == s) return m.second;
        return -1;
    }

    // Starts a power order as the menu does: the targeting, then `usePower` on confirm.
    void power(logic::TacticsIA& ia, const Unit& f, int32_t level, int32_t turnKey) {
        auto* a = rt::classCast<ent::t::Ally>(f.get());
        done = false;
        pendingTurn = turnKey;
        ia.isTalking = true;
        ia.specialMove(f, level);
        rt::Ref<logic::TacticsIA> keep(&ia);
        rt::Ref<ent::t::Ally> ally(a);
        Player* self = this;
        ia.action = [keep, ally, level, self](bool go) {
            keep->isTalking = false;
            keep->removePreview();
            keep->action = nullptr;
            if (go) ally->usePower(level, [self] { self->done = true; });
        };
    }

    void step1() {
        bool ready = tick();
        auto* g = Game::inst.get();
        if (!g || !g->ui || !g->level || !ready) return;
        auto* ia = g->tacticsIA.get();
        if (!ia) {
            camp(*g);
            return;
        }
        battle(*g, *ia);
    }

    void camp(Game& g) {
        if (g.level->id().utf8() != "TacticsCamp") return;
        auto* s = strategy(g);
        if (step == 0) {
            // Off the door: onto the recruiter's spot.
            play::pushKey(false, SDLK_UP);
            g.hero->sprite->set_x(10.5);
            g.hero->sprite->set_y(12.9);
            mark("camp");
            step = 1;
            nextTap = frame + 10;
            return;
        }
        if (step == 1) {
            if (s && s->ready && !s->askConfirm && !otherWindow(g)) {
                auto& t = *g.state->tacticsTroups;
                if (at("screen") < 0) mark("screen");
                if (t.Recruit + t.Archer < 2) {
                    if (s->posCursor != 0) return tap(SDLK_LEFT);
                    mark("recruit");
                    return tap(SDLK_SPACE);
                }
                if (t.Archer == 0) {
                    if (s->posCursor < 2) return tap(SDLK_RIGHT);
                    mark("train");
                    return tap(SDLK_SPACE);
                }
                mark("close");
                step = 2;
                return tap(SDLK_BACKSPACE);
            }
            if (!g.ui->windows.empty()) return tap(SDLK_SPACE);
            return;
        }
        if (step == 2 && g.ui->windows.empty()) {
            mark("walk");
            g.hero->sprite->set_x(8.5);
            g.hero->sprite->set_y(12.6);
            play::pushKey(true, SDLK_UP);
            walking = true;
            step = 3;
        }
    }

    void battle(Game& g, logic::TacticsIA& ia) {
        if (walking) {
            play::pushKey(false, SDLK_UP);
            walking = false;
        }
        for (auto& w : g.ui->windows)
            if (dynamic_cast<ui::Dialog*>(w.get())) return tap(SDLK_SPACE);
        if (ia.actifPlayer != rt::String("playerTurn") || ia.transitionEnCours) return;
        // A targeting is open: turn, then confirm.
        if (ia.movePreview && ia.action) {
            if (pendingTurn) {
                int32_t k = pendingTurn;
                pendingTurn = 0;
                tap(k, 3);
                nextTap = frame + 25;  // the marks blink a while before the confirmation
                return;
            }
            mark("confirm");
            return tap(SDLK_SPACE);
        }
        if (!done) return;
        auto v = find(ia, "Vadid"), r = find(ia, "Rariza"), d = find(ia, "Deza");
        switch (step) {
            case 3:
                mark("battle");
                // The enemies are made sturdy so that every power's effect stays in view.
                for (auto& m : ia.monsters) m->life = m->ownStats.life = 500;
                step = 4;
                nextTap = frame + 20;
                return;
            case 4:
                mark("vadid");
                rt::classCast<ent::t::Ally>(v.get())->ap = 2;
                power(ia, v, 1, 0);
                step = 5;
                return;
            case 5: {
                mark("charge");
                auto* a = rt::classCast<ent::t::Ally>(r.get());
                done = false;
                rt::Ref<ent::t::Ally> keep(a);
                Player* self = this;
                a->addPower([keep, self] {
                    keep->ap += 1;
                    self->done = true;
                });
                step = 6;
                return;
            }
            case 6:
                mark("rariza");
                power(ia, r, 0, SDLK_UP);
                step = 7;
                return;
            case 7:
                mark("deza");
                rt::classCast<ent::t::Ally>(d.get())->ap = 2;
                power(ia, d, 1, SDLK_UP);
                step = 8;
                return;
            case 8: {
                mark("arrow");
                done = false;
                Player* self = this;
                find(ia, "TArcher")->distAttack(find(ia, "TBadArcher"), [self] { self->done = true; });
                step = 9;
                return;
            }
            case 9: {
                mark("shield");
                done = false;
                ia.dalkinProtect = true;
                Player* self = this;
                find(ia, "TBadArcher")->distAttack(ia.getHero(), [self] { self->done = true; });
                step = 10;
                return;
            }
            case 10: {
                mark("fireball");
                done = false;
                ia.dalkinProtect = false;
                Player* self = this;
                find(ia, "TMagi")->distAttack(find(ia, "TRecruit"), [self] { self->done = true; });
                step = 11;
                return;
            }
            case 11:
                mark("end");
                step = 12;
                return;
        }
    }
};

std::string board() {
    auto* g = Game::inst.get();
    auto* ia = g ? g->tacticsIA.get() : nullptr;
    if (!ia) return "-";
    std::string s;
    for (auto& u : ia->fighters) {
        s += " " + name(*u) + "@" + std::to_string(u->get_px()) + "," + std::to_string(u->get_py()) + ":" + std::to_string(u->life);
        if (u->stillFreezing) s += "F";
        if (auto* a = rt::classCast<ent::t::Ally>(u.get()); a && a->ap) s += "ap" + std::to_string(a->ap);
    }
    return s;
}

std::string army() {
    auto* g = Game::inst.get();
    if (!g || !g->state || !g->state->tacticsTroups) return "-";
    auto& t = *g->state->tacticsTroups;
    int figures = 0;
    for (auto& e : g->entities)
        if (rt::classCast<ent::t::Mob>(e.get()) && !g->tacticsIA) figures++;
    return "Fame " + std::to_string(t.Fame) + " R" + std::to_string(t.Recruit) + " A" + std::to_string(t.Archer) + " figures " +
           std::to_string(figures);
}

int first(const std::vector<std::string>& w, const std::string& part, int from = 0) {
    for (size_t f = size_t(std::max(0, from)); f < w.size(); f++)
        if (w[f].find(part) != std::string::npos) return int(f);
    return -1;
}

// The unit's cell and life in a board line.
std::string unitIn(const std::string& line, const std::string& n) {
    auto i = line.find(" " + n + "@");
    if (i == std::string::npos) return "";
    auto j = line.find(' ', i + 1);
    return line.substr(i + 1, j == std::string::npos ? std::string::npos : j - i - 1);
}

int lifeOf(const std::string& unit) {
    auto c = unit.find(':');
    return c == std::string::npos ? -1 : std::atoi(unit.c_str() + c + 1);
}

}  // namespace

TEST(PlayTestTacticsPowers, TheArmyIsBoughtThenTheCompanionsPowersAndTheShotsPlayInTheCampsBattle) {
    constexpr int FRAMES = 2600;
    auto player = std::make_shared<Player>();
    Scenario s;
    s.screen(480, 270).frames(FRAMES).atChapter(Step::Capital);
    s.call(START, [] {
        auto& g = *Game::inst;
        auto& st = *g.state;
        if (!st.tacticsTroups) st.tacticsTroups.emplace();
        st.tacticsTroups->Fame = 1000;
        st.addTeam(rt::String("Rariza"));
        if (!st.teamPersist) st.teamPersist.emplace();
        for (const char* c : {"Deza", "Vadid", "Rariza"}) (*st.teamPersist)[c].unlock = 2;
        g.hero->sprite->set_x(17.5);
        g.hero->sprite->set_y(5.5);
    });
    s.keyDown(START + 1, SDLK_UP);
    s.watch("player", [player] {
        player->step1();
        return player->log;
    });
    s.watch("board", board).watch("army", army);
    s.screenshot(140, "armyScreen").screenshot(241, "armyScreenTrained").screenshot(540, "vadidRings").screenshot(552, "vadidRings2")
        .screenshot(680, "rarizaFan").screenshot(682, "rarizaFan2").screenshot(684, "rarizaFan3").screenshot(686, "rarizaFan4").screenshot(725, "rarizaBolts").screenshot(862, "dezaSword").screenshot(870, "dezaSword2")
        .screenshot(1515, "fires");
    s.watch("live", [] {
        auto* g = Game::inst.get();
        return g ? std::to_string(long(ent::Entity::liveCount()) - long(g->entities.size())) + " " +
                       std::to_string(g->entities.size())
                 : "-";
    });
    auto r = play::play(s);
    auto& b = r.watches["board"];
    auto& a = r.watches["army"];
    ASSERT_EQ(b.size(), size_t(FRAMES)) << r.text();
    // The battle's view (30 by 17 cells here) is wider and taller than the camp: the wood round it
    // fills the frame's right edge and its bottom, never the level's bare background colour.
    int battlePictures = 0;
    for (auto& p : r.pictures) {
        if (p.label.rfind("army", 0) == 0) continue;
        battlePictures++;
        auto bare = [&](int x, int y) { return (p.at(x, y) >> 8) == 0x506040u; };
        for (int y = p.height / 4; y < p.height * 2 / 3; y += 4)
            EXPECT_FALSE(bare(p.width - 2, y)) << p.label << " at the right edge, " << y;
        for (int x = 0; x < p.width * 3 / 4; x += 4) EXPECT_FALSE(bare(x, p.height - 2)) << p.label << " at the bottom, " << x;
    }
    EXPECT_EQ(battlePictures, 10);
    std::printf("player: %s\n", r.watches["player"].back().c_str());
    for (size_t f = 0; f < b.size(); f += 50) std::printf("%zu %s |%s\n", f, a[f].c_str(), b[f].c_str());
    // The program runs apart: the player's stages come back in its log ("frame stage; ...").
    struct Marks {
        std::string log;
        int at(const std::string& stage) const {
            auto i = log.find(" " + stage + ";");
            if (i == std::string::npos) return -1;
            auto j = log.rfind(' ', i - 1);
            return std::atoi(log.c_str() + (j == std::string::npos ? 0 : j + 1));
        }
    } p{r.watches["player"].back()};
    // The army screen: two recruits (100, 125), one trained into an archer (300); closed, it
    // leaves no figure in the world.
    ASSERT_GE(p.at("screen"), 0) << p.log;
    ASSERT_GE(p.at("close"), 0) << p.log;
    int walk = p.at("walk");
    ASSERT_GT(walk, 0);
    EXPECT_EQ(a[size_t(walk)], "Fame 475 R1 A1 figures 0");
    EXPECT_NE(a[size_t(p.at("train"))].find("figures 2"), std::string::npos) << a[size_t(p.at("train"))];
    // The battle: the army marched in, the party, the Dalkin, the sorcerer and the catapult.
    int battle = p.at("battle");
    ASSERT_GT(battle, walk) << p.log;
    const std::string& start = b[size_t(battle)];
    for (const char* u : {"TArcher@11,11", "TRecruit@12,11", "Vadid@9,10", "Rariza@6,10", "Deza@7,10", "TDalkin@9,11", "TMagi@10,7",
                          "TBadCatapult@5,2", "TBadSoldier@8,7"})
        EXPECT_NE(start.find(u), std::string::npos) << u << ": " << start;
    // Vadid's leap: both enemies in reach are hurt and pushed one cell away, diagonally.
    int rariza = p.at("charge");
    ASSERT_GT(rariza, p.at("vadid")) << p.log;
    const std::string& afterLeap = b[size_t(rariza)];
    EXPECT_EQ(unitIn(afterLeap, "TBadSoldier").substr(0, 16), "TBadSoldier@7,6:");
    EXPECT_EQ(unitIn(afterLeap, "TMagi").substr(0, 11), "TMagi@11,6:");
    EXPECT_LT(lifeOf(unitIn(afterLeap, "TBadSoldier")), 500);
    EXPECT_LT(lifeOf(unitIn(afterLeap, "TMagi")), 500);
    // Rariza's charge gives her a point; her fan hurts and freezes the soldier.
    int deza = p.at("deza");
    ASSERT_GT(deza, p.at("rariza")) << p.log;
    EXPECT_NE(b[size_t(p.at("rariza"))].find("Rariza@6,10:"), std::string::npos);
    EXPECT_NE(unitIn(b[size_t(p.at("rariza"))], "Rariza").find("ap1"), std::string::npos) << b[size_t(p.at("rariza"))];
    std::string soldierAfterFan = unitIn(b[size_t(deza)], "TBadSoldier");
    EXPECT_LT(lifeOf(soldierAfterFan), lifeOf(unitIn(afterLeap, "TBadSoldier")));
    EXPECT_NE(soldierAfterFan.find('F'), std::string::npos) << soldierAfterFan;
    EXPECT_EQ(unitIn(b[size_t(deza)], "Rariza").find("ap"), std::string::npos);  // the use spent her point
    // Deza's sword hits the soldier above her.
    int arrow = p.at("arrow");
    ASSERT_GT(arrow, deza) << p.log;
    EXPECT_LT(lifeOf(unitIn(b[size_t(arrow)], "TBadSoldier")), lifeOf(soldierAfterFan));
    // The player's archer's arrow lands on the enemy archer.
    int shield = p.at("shield");
    ASSERT_GT(shield, arrow) << p.log;
    EXPECT_LT(lifeOf(unitIn(b[size_t(shield)], "TBadArcher")), lifeOf(unitIn(b[size_t(arrow)], "TBadArcher")));
    // The enemy archer's arrow at the hero is taken by the Dalkin.
    int fire = p.at("fireball");
    ASSERT_GT(fire, shield) << p.log;
    EXPECT_EQ(lifeOf(unitIn(b[size_t(fire)], "Hero")), lifeOf(unitIn(b[size_t(shield)], "Hero")));
    EXPECT_LT(lifeOf(unitIn(b[size_t(fire)], "TDalkin")), lifeOf(unitIn(b[size_t(shield)], "TDalkin")));
    // The sorcerer's fireball hurts the recruit, and its fires burn the archer beside it.
    int end = p.at("end");
    ASSERT_GT(end, fire) << p.log;
    EXPECT_LT(lifeOf(unitIn(b[size_t(end)], "TRecruit")), lifeOf(unitIn(b[size_t(fire)], "TRecruit")));
    EXPECT_LT(lifeOf(unitIn(b[size_t(end)], "TArcher")), lifeOf(unitIn(b[size_t(fire)], "TArcher")));
}

}  // namespace tactics_powers_play_test

namespace tactics_powers_play_test {

namespace {

// A player that lets every unit wait; once `down` is set, the hero first walks down to row 7,
// past the alert post.
struct Waiter : play::KeyTaps {
    bool down = false, walked = false, released = false;
    int enemyPhases = 0;
    bool inEnemy = false;

    void step() {
        bool ready = tick();
        auto* g = Game::inst.get();
        if (!g || !g->ui || !ready) return;
        auto* ia = g->tacticsIA.get();
        if (!ia) return;
        if (ia->actifPlayer == rt::String("iaTurn") && !inEnemy) {
            inEnemy = true;
            enemyPhases++;
            note("enemy phase");
        }
        if (ia->actifPlayer == rt::String("playerTurn")) inEnemy = false;
        for (auto& w : g->ui->windows)
            if (dynamic_cast<ui::Dialog*>(w.get())) return tap(SDLK_SPACE);
        if (ia->transitionEnCours || ia->finished || ia->deathEnCours || ia->isTalking) return;
        if (ia->sel && !ia->sel->isRemoved()) {
            if (ia->sel->coolDown > 0) return;
            if (ia->sel->curChoice < 1) return tap(SDLK_DOWN);
            if (ia->sel->curChoice > 1) return tap(SDLK_UP);
            note("wait");
            return tap(SDLK_SPACE);
        }
        if (g->heroApi && g->heroApi->isLocked()) return;
        if (ia->action && ia->lastAlly) {
            auto& u = *ia->lastAlly;
            int32_t gx = u.get_px(), gy = u.get_py();
            if (down && !walked && name(u) == "Hero") gy = 7;
            if (ia->cy < gy) return tap(SDLK_DOWN);
            if (ia->cx != gx || ia->cy != gy) return tap(ia->cy > gy ? SDLK_UP : ia->cx < gx ? SDLK_RIGHT : SDLK_LEFT);
            if (gy == 7 && !walked) {
                walked = true;
                note("walk down");
            }
            return tap(SDLK_SPACE);
        }
        if (ia->target && ia->target->pSide && !ia->target->played) return tap(SDLK_SPACE);
    }
};

}  // namespace

// The ambush on the way north: its troops wait by the south wall while the party stays north of
// the alert post, phase after phase; once the hero comes down past it, "alerte" runs (the hero's
// line) and the troops come for the party.
TEST(PlayTestTacticsPowers, TheAmbushWaitsUntilThePartyPassesTheAlertPost) {
    constexpr int FRAMES = 2400;
    auto player = std::make_shared<Waiter>();
    Scenario s;
    s.screen(480, 270).frames(FRAMES).atChapter(Step::Capital);
    s.call(START, [] {
        auto& g = *Game::inst;
        auto camp = g.state->getLevel(rt::String("TacticsCamp"));
        if (!camp->flags) camp->flags = rt::Ref<rt::StringMap>(new rt::StringMap());
        camp->flags->set(rt::String("campWon"), rt::Value(true));
        g.hero->sprite->set_x(17.5);
        g.hero->sprite->set_y(5.5);
    });
    s.keyDown(START + 1, SDLK_UP);
    s.watch("player", [player] {
        auto* g = Game::inst.get();
        // The walk north ends where the ambush starts.
        if (g && g->tacticsIA && !player->released) {
            play::pushKey(false, SDLK_UP);
            player->released = true;
        }
        // The second player's phase: the hero goes down.
        if (player->enemyPhases >= 1) player->down = true;
        player->step();
        return player->log;
    });
    s.watch("board", board);
    s.watch("passive", [] {
        auto* g = Game::inst.get();
        auto* ia = g ? g->tacticsIA.get() : nullptr;
        return ia ? std::string(ia->noAggro ? "waiting" : "alerted") : std::string("-");
    });
    // The enemy phases the troops waited through, as the script's "waitingForBattle" counts them
    // in a level flag.
    s.watch("waits", [] {
        auto* g = Game::inst.get();
        if (!g || !g->logic) return std::string("-");
        rt::Value n = g->logic->getFlag(rt::String("ambushWaits"));
        return n.isNull() ? std::string("0") : std::to_string(n.toInt());
    });
    auto r = play::play(s);
    auto& b = r.watches["board"];
    auto& w = r.watches["passive"];
    ASSERT_EQ(b.size(), size_t(FRAMES)) << r.text();
    std::printf("player: %s\n", r.watches["player"].back().c_str());
    for (size_t f = 0; f < b.size(); f += 100) std::printf("%zu %s |%s\n", f, w[f].c_str(), b[f].c_str());
    int start = first(r.watches["player"], "wait;");  // the first order, the troops on the board
    ASSERT_GE(start, 0);
    EXPECT_EQ(w[size_t(start)], "waiting");
    std::string soldier = unitIn(b[size_t(start)], "TBadSoldier"), archer = unitIn(b[size_t(start)], "TBadArcher");
    ASSERT_FALSE(soldier.empty()) << b[size_t(start)];
    // Through the first enemy phase the troops keep their cells and wait.
    const std::string& log = r.watches["player"].back();
    auto phase = log.find("enemy phase");
    ASSERT_NE(phase, std::string::npos) << log;
    int walked = first(r.watches["player"], "walk down");
    ASSERT_GT(walked, start) << log;
    EXPECT_EQ(w[size_t(walked)], "waiting");
    EXPECT_EQ(unitIn(b[size_t(walked)], "TBadSoldier").substr(0, soldier.find(':')), soldier.substr(0, soldier.find(':')));
    EXPECT_EQ(unitIn(b[size_t(walked)], "TBadArcher").substr(0, archer.find(':')), archer.substr(0, archer.find(':')));
    // Past the post: the alert, once, and the troops move.
    int alerted = first(w, "alerted", walked);
    ASSERT_GT(alerted, walked);
    EXPECT_EQ(first(w, "waiting", alerted), -1);
    // "waitingForBattle" ran in the enemy phases before the alert, and not once after it.
    auto& waits = r.watches["waits"];
    EXPECT_GE(std::stoi(waits[size_t(walked)]), 1) << waits[size_t(walked)];
    EXPECT_EQ(waits.back(), waits[size_t(alerted)]);
    bool moved = false;
    for (size_t f = size_t(alerted); f < b.size() && !moved; f++) {
        std::string so = unitIn(b[f], "TBadSoldier"), ar = unitIn(b[f], "TBadArcher");
        moved = (!so.empty() && so.substr(0, so.find(':')) != soldier.substr(0, soldier.find(':'))) ||
                (!ar.empty() && ar.substr(0, ar.find(':')) != archer.substr(0, archer.find(':')));
    }
    EXPECT_TRUE(moved);
}

}  // namespace tactics_powers_play_test
