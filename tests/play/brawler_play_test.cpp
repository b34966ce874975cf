// Play-tests of the brawler in the real program, from the chapter "Dd" as a player continues it:
// a pilot fights the first screen by keys (punches and kicks lined up with the nearest pirate, then
// the crates), answers the script's wait for the spinning kick and lets the arrow move him on; back
// at the second screen, the ally Vadid is chosen on the HUD and called by holding attack, thrown by
// the attack button into the row of pirates, the screen is won and the rising punch learned; back
// at the captain, the pilot beats him and the script leaves for the north cavern. Another run meets
// the captain weak and loses, reaching the game over. Pictures: a punch among pirates and crates,
// the arrow on the HUD, the captain and his bar.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ent/dd/Hero.h"
#include "ent/dd/Mob.h"
#include "ent/dd/PirateBoss.h"
#include "game/Game.h"
#include "game/GameProps.h"
#include "h2d/Sprite.h"
#include "game/Keys.h"
#include "game/State.h"
#include "logic/Logic.h"
#include "map/Level.h"
#include "play/brawler_pilot.h"
#include "play/harness.h"
#include "ui/SelectMenu.h"
#include "ui/UI.h"

namespace brawler_play_test {

using play::Scenario;

namespace {

using brawler_pilot::fight;
using brawler_pilot::flag;
using brawler_pilot::heroOf;
using brawler_pilot::inHideout;
using brawler_pilot::steer;

int firstWith(const std::vector<std::string>& w, const std::string& part) {
    for (size_t f = 0; f < w.size(); f++)
        if (w[f].find(part) != std::string::npos) return int(f);
    return -1;
}

int numberAfter(const std::string& line, const std::string& key) {
    size_t at = line.find(key + " ");
    return at == std::string::npos ? -99 : std::atoi(line.c_str() + at + key.size() + 1);
}

}  // namespace

TEST(PlayTestBrawler, KeysClearTheFirstScreenAndLearnTheSpinningKick) {
    Scenario s;
    const int N = std::getenv("QV_BRAWL_FRAMES") ? std::atoi(std::getenv("QV_BRAWL_FRAMES")) : 1700;
    s.screen(640, 360).atChapter(Step::Dd).frames(N).watch("fight", fight);
    for (int f = 10; f < N; f++) s.call(f, [] { steer(); });
    // Mid-kick: the third blow of a chain (the frames of the first kick, 541 to 553).
    s.screenshot(547, "fight").screenshot(1075, "arrow");
    auto r = play::play(s);
    auto& w = r.watches["fight"];
    ASSERT_EQ(w.size(), size_t(N)) << r.text();
    if (std::getenv("QV_BRAWL_DUMP"))
        for (int f = std::atoi(std::getenv("QV_BRAWL_DUMP")); f < N && f < std::atoi(std::getenv("QV_BRAWL_DUMP")) + 60; f++)
            std::printf("%d %s\n", f, w[size_t(f)].c_str());
    std::printf("kicks at frames:");
    for (int f = 0; f < N; f++)
        if (w[size_t(f)].find(" kick 1") != std::string::npos) std::printf(" %d", f);
    std::printf("\n");
    int start = firstWith(w, "pirates 2 "), oneBox = firstWith(w, "broken 1"), cleared = firstWith(w, "s1 1");
    int jump = firstWith(w, "jump 1"), arrow = firstWith(w, "x 27.0");
    EXPECT_GE(start, 0) << w[20];
    EXPECT_GT(oneBox, start) << "no box broken";
    EXPECT_GT(cleared, start) << w[size_t(N - 1)];
    EXPECT_GT(jump, cleared) << w[size_t(N - 1)];
    EXPECT_GT(arrow, jump) << w[size_t(N - 1)];
    std::printf("screen 1 cleared at frame %d (life %d), spinning kick at %d, next screen at %d\n", cleared,
                cleared >= 0 ? numberAfter(w[size_t(cleared)], "life") : -1, jump, arrow);
    // The fight's picture: the HUD's frame in the corner, the hold's stone wall across the top and
    // its red carpet under the fighters.
    ASSERT_EQ(r.pictures.size(), 2u) << r.text();
    const auto& p = r.pictures[0];
    EXPECT_TRUE(play::near(p.at(10, 10), 0x3A2416FF, 24)) << std::hex << p.at(10, 10);
    auto grey = [](int red, int green, int blue) {
        return std::abs(red - green) < 24 && std::abs(green - blue) < 24 && std::abs(red - blue) < 30;
    };
    auto reddish = [](int red, int green, int blue) { return red > green + 60 && red > blue + 60; };
    double wall = p.share(p.width / 5, p.height / 9, p.width, p.height * 13 / 36, grey);
    double carpet = p.share(0, p.height * 5 / 12, p.width, p.height * 8 / 9, reddish);
    EXPECT_GT(wall, 0.9) << "the wall's stone";
    EXPECT_GT(carpet, 0.5) << "the carpet's red";
}

namespace {

// The first screen won and the spinning kick learned, as a hero who comes back to the hideout;
// the first screen's pirates fall to the developer's blow (100 hit units): the script then brings
// the second screen.
void atTheSecondScreen() {
    for (const char* f : {"learnedJump", "comboJump", "comboVadid", "vadidHelp"})
        Game::inst->logic->setFlag(rt::String("PirateHideout.") + rt::String(f), rt::Value(true));
    auto* h = heroOf();
    for (auto& f : std::vector<rt::Ref<ent::FighterBase>>(Game::inst->fighters))
        if (auto* m = dynamic_cast<ent::dd::Mob*>(f.get()); m && h && !m->isBox() && m->canBeHit()) m->ddHurt(h, 100);
}

}  // namespace

TEST(PlayTestBrawler, KeysRollVadidIntoTheRowAndLearnTheRisingPunch) {
    Scenario s;
    const int N = std::getenv("QV_ROW_FRAMES") ? std::atoi(std::getenv("QV_ROW_FRAMES")) : 2600;
    s.screen(640, 360).atChapter(Step::Dd).frames(N).watch("fight", fight);
    s.call(20, atTheSecondScreen);
    for (int f = 40; f < N; f++) s.call(f, [] { steer(); });
    s.screenshot(285, "roll");
    auto r = play::play(s);
    auto& w = r.watches["fight"];
    ASSERT_EQ(w.size(), size_t(N)) << r.text();
    if (std::getenv("QV_BRAWL_DUMP"))
        for (int f = std::atoi(std::getenv("QV_BRAWL_DUMP")); f < N && f < std::atoi(std::getenv("QV_BRAWL_DUMP")) + 300; f += 5)
            std::printf("%d %s\n", f, w[size_t(f)].c_str());
    int row = firstWith(w, "pirates 3 down 0"), vadid = firstWith(w, "vadid 1"), s2 = firstWith(w, "s2 1"), punch = firstWith(w, "punch 1");
    EXPECT_GE(row, 0) << w[size_t(N - 1)];
    EXPECT_GT(vadid, row) << w[size_t(N - 1)];
    EXPECT_GT(s2, vadid) << w[size_t(N - 1)];
    EXPECT_GT(punch, s2) << w[size_t(N - 1)];
    // The roll knocks down more than one of the row at once.
    int rolled = -1;
    for (int f = vadid; f >= 0 && f < N && f < vadid + 400; f++)
        if (numberAfter(w[size_t(f)], "down") >= 2) {
            rolled = f;
            break;
        }
    EXPECT_GT(rolled, vadid) << w[size_t(std::min(N - 1, vadid + 200))];
    std::printf("Vadid carried at frame %d, two down at once at %d, second screen cleared at %d (life %d), rising punch at %d\n", vadid, rolled, s2,
                s2 >= 0 ? numberAfter(w[size_t(s2)], "life") : -1, punch);
}

namespace {

// The lessons learned and the second screen won, as a hero who comes back to the hideout; the
// first screen's pirates fall to the developer's blow (100 hit units): the script then skips to
// the captain.
void atTheCaptain() {
    for (const char* f : {"learnedJump", "comboJump", "comboVadid", "vadidHelp", "screen2", "learnedPunch", "comboPunch"})
        Game::inst->logic->setFlag(rt::String("PirateHideout.") + rt::String(f), rt::Value(true));
    auto* h = heroOf();
    for (auto& f : std::vector<rt::Ref<ent::FighterBase>>(Game::inst->fighters))
        if (auto* m = dynamic_cast<ent::dd::Mob*>(f.get()); m && h && !m->isBox() && m->canBeHit()) m->ddHurt(h, 100);
}

}  // namespace

TEST(PlayTestBrawler, KeysBeatTheCaptainAndLeave) {
    Scenario s;
    const int N = std::getenv("QV_BOSS_FRAMES") ? std::atoi(std::getenv("QV_BOSS_FRAMES")) : 3200;
    s.screen(640, 360).atChapter(Step::Dd).frames(N).watch("fight", fight);
    s.call(20, atTheCaptain);
    for (int f = 40; f < N; f++) s.call(f, [] { steer(); });
    // The debug drawing of the attack boxes on (the developer's B key does the same): each box is
    // drawn while its pirate strikes, and goes with it.
    s.call(30, [] { GameProps::Props->set(rt::String("showHit"), true); });
    s.watch("boxes", [] {
        int drawn = 0;
        if (Game::inst && Game::inst->ui && Game::inst->ui->debugLayer)
            for (auto& f : Game::inst->fighters)
                if (auto* m = dynamic_cast<ent::dd::Mob*>(f.get()))
                    if (auto* d = dynamic_cast<h2d::Sprite*>(m->debugAttack.get())) drawn += d->parent == Game::inst->ui->debugLayer.get();
        return std::to_string(drawn);
    });
    s.screenshot(400, "captain").screenshot(432, "attackBox");
    auto r = play::play(s);
    auto& w = r.watches["fight"];
    ASSERT_EQ(w.size(), size_t(N)) << r.text();
    int bar = firstWith(w, "bar 1"), left = firstWith(w, "left NorthCavern beaten");
    EXPECT_GE(bar, 0) << w[size_t(N - 1)];
    EXPECT_GT(left, bar) << w[size_t(N - 1)];
    // The bar leaves with the captain, before the level.
    int gone = -1;
    for (int f = bar; f >= 0 && f < N; f++)
        if (w[size_t(f)].find("bar 0") != std::string::npos) {
            gone = f;
            break;
        }
    EXPECT_GT(gone, bar);
    EXPECT_LT(gone, left);
    EXPECT_EQ(r.facts.level, "NorthCavern");
    int drawn = firstWith(r.watches["boxes"], "1");
    EXPECT_GE(drawn, 0) << "no attack box drawn";
    std::printf("an attack box first drawn at frame %d\n", drawn);
    std::printf("captain beaten, bar gone at frame %d, left at %d with life %d\n", gone, left, r.facts.life ? *r.facts.life : -1);
}

TEST(PlayTestBrawler, LosingToTheCaptainEndsInTheGameOver) {
    Scenario s;
    const int N = 1500;
    s.screen(640, 360).atChapter(Step::Dd).frames(N).watch("fight", fight).watch("menu", [] {
        Game* g = Game::inst.get();
        if (!g || !g->ui) return std::string("-");
        for (auto& w : g->ui->windows)
            if (auto* m = dynamic_cast<ui::SelectMenu*>(w.get())) return std::string("menu ") + std::to_string(m->texts.size());
        return std::string("none");
    });
    // The hero comes back to the captain weak and stands still.
    s.call(20, atTheCaptain);
    for (int f = 30; f < N; f += 10)
        s.call(f, [] {
            auto* h = heroOf();
            if (h && inHideout() && h->life > 3) h->life = 3;
        });
    auto r = play::play(s);
    auto& w = r.watches["fight"];
    ASSERT_EQ(w.size(), size_t(N)) << r.text();
    int bar = firstWith(w, "bar 1"), dead = firstWith(w, "life 0");
    EXPECT_GE(bar, 0) << w[size_t(N - 1)];
    EXPECT_GT(dead, bar) << w[size_t(N - 1)];
    auto& menu = r.watches["menu"];
    EXPECT_GT(firstWith(menu, "menu "), dead) << r.text();
}

}  // namespace brawler_play_test
