// Play-tests of the allies' powers in platform mode, in the sample's "AlliesRidge" (a past platform
// level whose script puts Rariza, Deza and Vadid in the team): the player holds the attack until the
// HUD's gauge passes its first level and lets go, with each ally chosen in turn. Rariza drops and
// her bolts freeze the rat and the beetle; Deza dashes and her slash cuts the statue (the script's
// power hook sets its flag) and hurts the slime; Vadid falls through the ledge, breaks the crate
// and the rock on his way and his wave kills the slime beyond; each ally is gone afterwards. Then
// the summoning of level 2 hurts every monster on screen. Another run leaves the level while all
// three powers play and comes back to the live count of a run without them.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ent/Drop.h"
#include "ent/Entity.h"
#include "ent/MonsterSlot.h"
#include "ent/Npc.h"
#include "ent/p/Hero.h"
#include "ent/p/Mob.h"
#include "ent/p/objects/Props.h"
#include "game/Game.h"
#include "game/GameProps.h"
#include "game/State.h"
#include "logic/Logic.h"
#include "map/Level.h"
#include "play/harness.h"
#include "ui/UI.h"

namespace allies_ridge_play_test {

using play::Scenario;

namespace {

ent::p::Hero* heroOf() {
    Game* g = Game::inst.get();
    return g ? dynamic_cast<ent::p::Hero*>(g->hero.get()) : nullptr;
}

bool inRidge() {
    Game* g = Game::inst.get();
    return g && g->level && g->level->id() == rt::String("AlliesRidge");
}

// The monster of the level with that id (woken by its spawn point), or null.
ent::Entity* byId(const char* id, bool* asleep = nullptr) {
    Game* g = Game::inst.get();
    if (!g) return nullptr;
    for (auto& e : g->entities) {
        if (auto* m = dynamic_cast<ent::p::Mob*>(e.get()); m && m->id == rt::String(id)) return m;
        if (auto* s = dynamic_cast<ent::MonsterSlot*>(e.get()); s && s->id == rt::String(id)) {
            if (asleep) *asleep = !s->monster;
            return s->monster && !s->monster->isRemoved() ? s->monster.get() : nullptr;
        }
    }
    return nullptr;
}

std::string lifeOf(const char* id) {
    bool asleep = false;
    auto* m = dynamic_cast<ent::p::Mob*>(byId(id, &asleep));
    if (asleep) return "asleep";
    if (!m) return inRidge() ? "gone" : "-";
    char b[48];
    std::snprintf(b, sizeof b, "%d f%.1f", m->life, m->get_freezeFactor());
    return b;
}

int figures(const char* kind) {
    int n = 0;
    Game* g = Game::inst.get();
    if (!g) return 0;
    for (auto& e : g->entities)
        if (auto* npc = dynamic_cast<ent::Npc*>(e.get()); npc && npc->npcKind == rt::String(kind)) n++;
    return n;
}

void choose(const char* ally) {
    auto& st = *Game::inst->state;
    for (size_t i = 0; i < st.team.size(); i++)
        if (st.team[i].k == rt::String(ally)) st.currentAlly = int32_t(i);
    Game::inst->ui->coolDown = 0;
}

void place(double x, double y) {
    auto* h = heroOf();
    if (!h) return;
    h->sprite->set_x(x);
    h->sprite->set_y(y);
    h->lastLR = 6;
    h->sprite->set_dir(6);
}

void lifeTo(const char* id, int life) {
    if (auto* m = dynamic_cast<ent::p::Mob*>(byId(id))) m->life = life;
}

void moveTo(const char* id, double x, double y) {
    if (auto* m = byId(id)) {
        m->sprite->set_x(x);
        m->sprite->set_y(y);
    }
}

std::string flag(const char* f) {
    Game* g = Game::inst.get();
    return g && g->logic && g->logic->getFlag(rt::String(f)).isTrue() ? "set" : "-";
}

}  // namespace

TEST(PlayTestAlliesRidge, EachAllyComesActsOnTheMonstersAndLeaves) {
    constexpr int FRAMES = 2400, SUMMON_DOWN = 1480, SUMMON_UP = 1800;
    Scenario s;
    s.screen(480, 270).frames(FRAMES).atChapter(Step::Sewers);
    s.call(5, [] {
        // The monsters' blows would lock the hero and cancel the charge.
        GameProps::Props->set("godMode", true);
        Game::inst->logic->setLevel(rt::String("AlliesRidge"), rt::String("start"));
    });
    // Rariza: the slime and the rat ahead of the hero.
    s.call(200, [] {
        choose("Rariza");
        place(6.5, 19.9);
        moveTo("beetle", 16.5, 19.9);
        lifeTo("beetle", 500);
        lifeTo("rat", 500);
    });
    s.keyDown(210, SDLK_f).keyUp(285, SDLK_f);
    // Deza: the statue and the beetle ahead.
    s.call(560, [] {
        choose("Deza");
        place(27.5, 19.9);
        moveTo("slime", 33.5, 19.9);
        lifeTo("slime", 500);
    });
    s.keyDown(570, SDLK_f).keyUp(645, SDLK_f);
    // Vadid: falls 4 tiles ahead, through the ledge with the crate, onto the rock; the slime beyond.
    s.call(900, [] {
        choose("Vadid");
        place(43.5, 19.9);
        lifeTo("slime2", 1);
    });
    s.keyDown(910, SDLK_f).keyUp(985, SDLK_f);
    s.screenshot(992, "vadid-falls").screenshot(1004, "vadid-ring").screenshot(SUMMON_UP + 20, "summoning");
    // The summoning of level 2, near the last monsters: Vadid's power raised to its second level
    // (as the guardians' shrines do), then the attack held until the gauge's third segment is full
    // and let go, once the HUD's cool-down after his fall is over.
    s.call(1200, [] {
        place(52.5, 19.9);
        (*Game::inst->state->teamPersist)[rt::String("Vadid")].unlock = 2;
    });
    // The rat set before the hero just ahead of the release (it roams while the gauge fills).
    s.call(SUMMON_UP - 3, [] {
        moveTo("rat2", 55.5, 19.9);
        lifeTo("rat2", 500);
    });
    s.keyDown(SUMMON_DOWN, SDLK_f).keyUp(SUMMON_UP, SDLK_f);
    s.watch("gauge", [] {
        auto* ui = Game::inst ? Game::inst->ui.get() : nullptr;
        if (!ui || !ui->energyBar) return std::string("-");
        char b[64];
        std::snprintf(b, sizeof b, "charge %.0f cool %.2f", ui->energyBar->charge, ui->coolDown);
        return std::string(b);
    });
    s.watch("rat2at", [] {
        auto* m = dynamic_cast<ent::p::Mob*>(byId("rat2"));
        if (!m) return std::string("-");
        char b[64];
        std::snprintf(b, sizeof b, "%.0f screen %d power %d", m->sprite->x, int(m->intoScreen()),
                      int(m->canPowerHit(rt::String("Vadid"))));
        return std::string(b);
    });
    s.watch("locked", [] { return std::string(Game::inst->ui && Game::inst->ui->lockEntities ? "locked" : "-"); });
    s.screenshot(648, "deza-appears").screenshot(662, "deza-dash");
    for (const char* id : {"slime", "rat", "beetle", "crate", "rock", "slime2", "rat2", "blueShell"})
        s.watch(id, [id] { return lifeOf(id); });
    for (const char* k : {"Rariza", "Deza", "Vadid"}) s.watch(k, [k] { return std::to_string(figures(k)); });
    s.watch("statue", [] { return flag("statueCut"); });
    s.watch("xp", [] {
        auto& st = *Game::inst->state;
        return st.level ? std::to_string(st.level->xp) : std::string("-");
    });
    s.watch("drops", [] {
        int n = 0;
        for (auto& e : Game::inst->entities) n += dynamic_cast<ent::Drop*>(e.get()) != nullptr;
        return std::to_string(n);
    });
    s.watch("level", [] { return inRidge() ? std::string("ridge") : std::string("-"); });
    auto r = play::play(s);
    ASSERT_EQ(r.watches["level"].size(), size_t(FRAMES)) << r.text();
    auto& W = r.watches;
    EXPECT_EQ(W["level"][60], "ridge") << r.text();
    // Rariza comes at the release, freezes both monsters, and is gone.
    EXPECT_EQ(W["Rariza"][284], "0");
    EXPECT_EQ(W["Rariza"][290], "1") << r.text();
    bool beetleFrozen = false, ratFrozen = false;
    for (int f = 286; f < 560; f++) {
        beetleFrozen = beetleFrozen || W["beetle"][size_t(f)].find("f0.1") != std::string::npos;
        ratFrozen = ratFrozen || W["rat"][size_t(f)].find("f0.1") != std::string::npos;
    }
    EXPECT_TRUE(beetleFrozen && ratFrozen) << r.text();
    EXPECT_EQ(W["Rariza"][559], "0");
    // Deza's slash cuts the statue and hurts the slime.
    EXPECT_EQ(W["statue"][569], "-");
    EXPECT_EQ(W["Deza"][650], "1");
    EXPECT_EQ(W["statue"][899], "set") << r.text();
    EXPECT_NE(W["slime"][899].substr(0, 3), "500") << r.text();
    EXPECT_EQ(W["Deza"][899], "0");
    // Vadid breaks the crate and the rock and his wave kills the slime; experience rises.
    EXPECT_EQ(W["slime2"][909].substr(0, 1), "1") << r.text();
    EXPECT_EQ(W["crate"][1260], "gone") << r.text();
    EXPECT_EQ(W["rock"][1260], "gone") << r.text();
    EXPECT_EQ(W["slime2"][1260], "gone") << r.text();
    EXPECT_GT(std::stoi(W["drops"][1260]), std::stoi(W["drops"][909])) << r.text();
    EXPECT_EQ(W["Vadid"][1260], "0");
    std::printf("experience %s, drops %s before Vadid; experience %s, drops %s after\n", W["xp"][909].c_str(),
                W["drops"][909].c_str(), W["xp"][1260].c_str(), W["drops"][1260].c_str());
    // The summoning: the gauge full at the release (300 steps: the third level), no Vadid figure,
    // and every monster on screen hurt.
    EXPECT_EQ(W["gauge"][SUMMON_DOWN - 1].substr(0, 8), "charge 0") << W["gauge"][SUMMON_DOWN - 1];
    EXPECT_NE(W["gauge"][SUMMON_DOWN - 1].find("cool 0.00"), std::string::npos) << W["gauge"][SUMMON_DOWN - 1];
    EXPECT_GE(std::stod(W["gauge"][SUMMON_UP - 1].substr(7)), 300) << W["gauge"][SUMMON_UP - 1];
    for (int f = SUMMON_UP; f < FRAMES; f++) EXPECT_EQ(W["Vadid"][size_t(f)], "0") << f;
    EXPECT_EQ(W["rat2"][SUMMON_UP - 1].substr(0, 3), "500") << r.text();
    EXPECT_NE(W["rat2at"][SUMMON_UP - 1].find("screen 1"), std::string::npos) << W["rat2at"][SUMMON_UP - 1];
    EXPECT_TRUE(W["rat2"][FRAMES - 1] == "gone" || std::stoi(W["rat2"][FRAMES - 1]) < 500) << r.text();
}

TEST(PlayTestAlliesRidge, LeavingTheLevelMidPowerComesBackToTheLiveCount) {
    // Both runs enter the ridge, then go back to the sewers; the second calls all three allies a
    // moment before. The counts are taken in the sewers once everything has settled.
    auto run = [](bool powers) {
        constexpr int FRAMES = 700;
        Scenario s;
        s.screen(480, 270).frames(FRAMES).atChapter(Step::Sewers);
        s.call(5, [] { Game::inst->logic->setLevel(rt::String("AlliesRidge"), rt::String("start")); });
        s.call(80, [powers] {
            place(44.5, 19.9);
            if (!powers) return;
            for (const char* k : {"Rariza", "Deza", "Vadid"}) heroOf()->unlockSpecial(rt::String(k), 1);
        });
        s.call(110, [] { Game::inst->logic->setLevel(rt::String("Sewers"), rt::String("start")); });
        // The sewers' own monsters go: each run's random draws move them otherwise, and one may
        // fall where the other does not.
        s.call(120, [] {
            for (auto& e : std::vector<rt::Ref<ent::Entity>>(Game::inst->entities))
                if (dynamic_cast<ent::p::Mob*>(e.get())) e->remove();
        });
        s.watch("live", [] {
            ent::Entity::releaseRemoved();
            return std::to_string(ent::Entity::liveCount());
        });
        s.watch("where", [] {
            Game* g = Game::inst.get();
            return g && g->level ? g->level->id().utf8() : std::string("-");
        });
        auto r = play::play(s);
        EXPECT_EQ(r.watches["live"].size(), size_t(FRAMES)) << r.text();
        return r;
    };
    auto quiet = run(false), busy = run(true);
    ASSERT_EQ(busy.watches["where"].size(), size_t(700));
    EXPECT_EQ(busy.watches["where"][100], "AlliesRidge");
    EXPECT_EQ(busy.watches["where"][699], "Sewers");
    EXPECT_EQ(busy.watches["live"][699], quiet.watches["live"][699]) << busy.text();
}

}  // namespace allies_ridge_play_test
