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

#include "ent/Npc.h"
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
    s.halfScreen().atChapter(Step::Dd).frames(N).watch("fight", fight);  // the gallery's size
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
    int rim = 0;
    for (int y = 0; y < 80; y++)
        for (int x = 0; x < 40; x++) rim += play::near(p.at(x, y), 0x3A2416FF, 24);
    EXPECT_GT(rim, 10) << "the HUD frame's dark rim in the corner";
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

namespace {

rt::Ref<ent::dd::Mob> pirateOf(const char* kind) {
    for (auto& f : Game::inst->fighters)
        if (auto* m = dynamic_cast<ent::dd::Mob*>(f.get()); m && m->mkind == rt::String(kind)) return rt::Ref<ent::dd::Mob>(m);
    return nullptr;
}

// The pirate held waiting where it stands (it neither acts nor can be struck), or brought the
// given distance ahead of the hero on his depth, free to act.
void standBy(const char* kind, bool waiting, double ahead = 0) {
    auto m = pirateOf(kind);
    auto* h = heroOf();
    if (!m || !h) return;
    m->scriptLock = waiting;
    if (waiting) return;
    m->sprite->set_x(h->sprite->x + ahead * h->facing());
    m->sprite->set_y(h->sprite->y);
}

// The ally's digit on the keyboard: its place in the team.
void chooseAlly(const char* name, bool down) {
    auto& team = Game::inst->state->team;
    for (size_t i = 0; i < team.size(); i++)
        if (team[i].k == rt::String(name)) play::pushKey(down, SDLK_1 + int32_t(i));
}

}  // namespace

// Deza and Rariza called among the pirates as a player calls them: the ally's digit, then attack
// held past the gauge's first level and let go. Each strikes the pirate before the hero: its life
// falls by 3 and it is knocked down. The other pirate waits out of the way meanwhile.
TEST(PlayTestBrawler, DezaAndRarizaCalledByKeysStrikeThePirates) {
    struct Row {
        const char* ally;
        const char* pirate;
        const char* other;
        int start;  // the digit's frame; attack is held from start + 5 to start + 95
    };
    const Row rows[] = {{"Deza", "BPirateRed", "BPirateBlack", 30}, {"Rariza", "BPirateBlack", "BPirateRed", 190}};
    const int N = 340;
    Scenario s;
    s.screen(640, 360).atChapter(Step::Dd).frames(N);
    // The lesson that lets the hero call his allies (the script sets it after the first screen).
    s.call(20, [] { Game::inst->logic->setFlag(rt::String("PirateHideout.comboVadid"), rt::Value(true)); });
    for (const Row& row : rows) {
        s.call(row.start - 5, [row] {
            standBy(row.pirate, true);
            standBy(row.other, true);
            Game::inst->ui->coolDown = 0;  // the first power's cool-down is not waited out
        });
        s.call(row.start, [row] { chooseAlly(row.ally, true); });
        s.call(row.start + 2, [row] { chooseAlly(row.ally, false); });
        s.keyDown(row.start + 5, SDLK_f);
        // The pirate steps in front of the hero as the charge is let go: where Deza's dash ends
        // (her box reaches it from about 2.2 to 3 tiles ahead) and inside Rariza's hit box.
        s.call(row.start + 94, [row] { standBy(row.pirate, false, 2.6); });
        s.keyUp(row.start + 95, SDLK_f);
        s.watch(row.pirate, [row] {
            auto m = pirateOf(row.pirate);
            if (!m) return std::string("-");
            return std::to_string(m->life) + (m->state == ent::dd::MobState::Fall ? " down" : "");
        });
    }
    s.watch("ally", [] {
        auto& st = *Game::inst->state;
        return st.currentAlly >= 0 && size_t(st.currentAlly) < st.team.size() ? st.team[size_t(st.currentAlly)].k.utf8() : std::string("-");
    });
    s.watch("figures", [] {
        int n = 0;
        for (auto& e : Game::inst->entities)
            if (auto* npc = dynamic_cast<ent::Npc*>(e.get()); npc && !npc->isRemoved())
                n += npc->npcKind == rt::String("Deza") || npc->npcKind == rt::String("Rariza");
        return std::to_string(n);
    });
    auto r = play::play(s);
    ASSERT_EQ(r.watches["ally"].size(), size_t(N)) << r.text();
    for (const Row& row : rows) {
        auto& w = r.watches[row.pirate];
        const int released = row.start + 95;
        EXPECT_EQ(r.watches["ally"][size_t(released - 1)], row.ally);
        EXPECT_EQ(r.watches["figures"][size_t(released - 1)], "0") << row.ally;
        EXPECT_EQ(r.watches["figures"][size_t(released + 2)], "1") << row.ally << " comes";
        const std::string before = w[size_t(released - 1)];
        ASSERT_NE(before, "-") << row.pirate;
        int life = std::stoi(before);
        int struck = -1;
        for (int f = released; f < released + 60 && f < N; f++)
            if (w[size_t(f)] != before) {
                struck = f;
                break;
            }
        ASSERT_GT(struck, released) << row.ally << " struck nobody: " << w[size_t(std::min(N - 1, released + 59))];
        EXPECT_EQ(w[size_t(struck)], std::to_string(life - 3) + " down") << row.ally;
        std::printf("%s struck the %s at frame %d (%d frames after the release)\n", row.ally, row.pirate, struck, struck - released);
    }
}

}  // namespace brawler_play_test
