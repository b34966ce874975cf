// Play-tests of the brawler in the real program, from the chapter "Dd" as a player continues it:
// a pilot fights the first screen by keys (punches and kicks lined up with the nearest pirate, then
// the crates), answers the script's wait for the spinning kick and lets the arrow move him on; back
// at the second screen, the ally Vadid is called (as the HUD's charged power calls him), thrown by
// the attack button into the row of pirates, the screen is won and the rising punch learned; back
// at the captain, the pilot beats him and the script leaves for the world map. Another run meets
// the captain weak and loses, reaching the game over. Pictures: a punch among pirates and crates,
// the arrow on the HUD, the captain and his bar.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "ent/dd/Hero.h"
#include "ent/dd/Mob.h"
#include "ent/dd/PirateBoss.h"
#include "game/Game.h"
#include "game/GameProps.h"
#include "game/Keys.h"
#include "game/State.h"
#include "logic/Logic.h"
#include "map/Level.h"
#include "play/harness.h"
#include "ui/SelectMenu.h"
#include "ui/UI.h"

namespace brawler_play_test {

using play::Scenario;

namespace {

ent::dd::Hero* heroOf() {
    Game* g = Game::inst.get();
    return g ? dynamic_cast<ent::dd::Hero*>(g->hero.get()) : nullptr;
}

bool flag(const char* name) { return Game::inst && Game::inst->logic && Game::inst->logic->hasFlag(rt::String(name)); }

bool inHideout() { return Game::inst && Game::inst->level && Game::inst->level->id() == rt::String("PirateHideout"); }

// The fight: flags learned, pirates and boxes standing, the hero's life and state, the boss's bar.
std::string fight() {
    Game* g = Game::inst.get();
    if (!g || !g->level) return "-";
    if (!inHideout()) return "left " + g->level->id().utf8() + (flag("PirateHideout.bossBeaten") ? " beaten" : "");
    auto* h = heroOf();
    if (!h) return "nohero";
    int pirates = 0, boxes = 0, boss = -1, down = 0;
    // Boxes seen: one whose life ran out has broken (a box the hero walked away from only sleeps).
    static std::vector<rt::Ref<ent::dd::Mob>> seen;
    int broken = 0;
    for (auto& b : seen) broken += b->isRemoved() && b->life == 0;
    for (auto& f : g->fighters) {
        auto* m = dynamic_cast<ent::dd::Mob*>(f.get());
        if (!m || m->isRemoved()) continue;
        if (m->isBox()) {
            boxes++;
            if (std::find(seen.begin(), seen.end(), rt::Ref<ent::dd::Mob>(m)) == seen.end()) seen.push_back(rt::Ref<ent::dd::Mob>(m));
        }
        else
            pirates++;
        if (dynamic_cast<ent::dd::PirateBoss*>(m)) boss = m->life;
        down += m->state == ent::dd::MobState::Fall;
    }
    char s[400];
    std::snprintf(s, sizeof s,
                  "pirates %d down %d boxes %d broken %d life %d state %d x %.1f y %.1f lock %d vadid %d boss %d bar %d s1 %d jump %d s2 %d "
                  "punch %d chest %d cj %d wait %s z %.2f sl %d le %d cc %d cf %d pc %d",
                  pirates, down, boxes, broken, h->life, int(h->state), h->sprite->x, h->sprite->y, h->lock, h->hasVadid, boss,
                  g->ui && g->ui->hasBossBar() ? 1 : 0, flag("PirateHideout.screen1"), flag("PirateHideout.learnedJump"),
                  flag("PirateHideout.screen2"), flag("PirateHideout.learnedPunch"), flag("PirateHideout.chest"), flag("PirateHideout.comboJump"),
                  h->waitCombo.isNull() ? "-" : h->waitCombo.utf8().c_str(), h->zAcc, h->scriptLock, g->ui && g->ui->lockEntities, h->canCombo, g->keys->down.confirm, g->keys->pressed.confirm);
    return s;
}

struct Pad {
    bool left = false, right = false, up = false, down = false, attack = false, jump = false;
};
Pad pad;
int tick = 0;

void key(bool& held, bool want, int32_t sym) {
    if (held == want) return;
    held = want;
    SDL_Event e{};
    e.type = want ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = want ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
    SDL_PushEvent(&e);
}

void stick(double dx, double dy) {
    key(pad.left, dx < 0, SDLK_LEFT);
    key(pad.right, dx > 0, SDLK_RIGHT);
    key(pad.up, dy < 0, SDLK_UP);
    key(pad.down, dy > 0, SDLK_DOWN);
}

void buttons(bool attack, bool jump) {
    key(pad.attack, attack, SDLK_f);
    key(pad.jump, jump, SDLK_g);
}

void idle() {
    stick(0, 0);
    buttons(false, false);
}

// The nearest standing pirate (or, with none left, box) of the hero's screen.
ent::dd::Mob* target(ent::dd::Hero& h) {
    ent::dd::Mob* best = nullptr;
    bool bestBox = true;
    double bestD = 1e9;
    int screen = int(h.sprite->x) / 24;
    for (auto& f : Game::inst->fighters) {
        auto* m = dynamic_cast<ent::dd::Mob*>(f.get());
        if (!m || m->isRemoved() || m->life <= 0 || int(m->sprite->x) / 24 != screen) continue;
        bool box = m->isBox();
        double d = std::abs(m->sprite->x - h.sprite->x) + std::abs(m->sprite->y - h.sprite->y);
        if ((bestBox && !box) || (box == bestBox && d < bestD)) best = m, bestBox = box, bestD = d;
    }
    return best;
}

// Lined up with the target at punching distance, facing it; otherwise walks there.
void brawl(ent::dd::Hero& h, ent::dd::Mob& m) {
    double side = h.sprite->x < m.sprite->x ? -1 : 1;
    double reach = m.isBox() ? 1.0 : m.mkind == rt::String("BPirateBoss") ? 1.1 : 0.65;
    double wantX = m.sprite->x + side * reach, dx = wantX - h.sprite->x, dy = m.sprite->y - h.sprite->y;
    bool lined = std::abs(dy) < 0.2 && std::abs(dx) < 0.3;
    if (!lined) {
        stick(std::abs(dx) > 0.1 ? dx : 0, std::abs(dy) > 0.1 ? dy : 0);
        buttons(false, false);
        return;
    }
    // Facing it: a tap towards it turns the hero.
    stick(h.facing() == -side ? 0 : -side, 0);
    buttons(tick % 4 < 2, false);
}

// The spinning kick: a jump, both buttons let go, jump again at the top.
void spin(ent::dd::Hero& h) {
    stick(0, 0);
    if (h.state == ent::dd::State::Stand)
        buttons(false, tick % 6 < 2);
    else if (h.state == ent::dd::State::Jump)
        // Pressed where the next step still finds the top of the arc.
        buttons(false, h.canCombo && std::abs(h.zAcc) < 0.025);
    else
        buttons(false, false);
}

// The rising punch: a jump, then jump again in the landing.
void rise(ent::dd::Hero& h) {
    stick(0, 0);
    if (h.state == ent::dd::State::Stand)
        buttons(false, tick % 6 < 2);
    else if (h.state == ent::dd::State::Land)
        buttons(false, h.canCombo);
    else
        buttons(false, false);
}

bool thrown = false;

void steer() {
    tick++;
    auto* h = heroOf();
    if (!h || !inHideout() || h->isDead() || h->lock) return idle();
    if (flag("PirateHideout.comboJump") && !flag("PirateHideout.learnedJump")) return spin(*h);
    if (flag("PirateHideout.comboPunch") && !flag("PirateHideout.learnedPunch")) return rise(*h);
    // Screen 2: the ally first, then thrown at the row by the attack button.
    if (flag("PirateHideout.comboVadid") && !thrown && h->sprite->x > 25 && h->sprite->x < 48) {
        auto* m = target(*h);
        if (h->hasVadid && m) {
            double dy = m->sprite->y - h->sprite->y;
            if (std::abs(dy) > 0.1) {
                stick(0, dy);
                return buttons(false, false);
            }
            stick(m->sprite->x > h->sprite->x ? 1 : -1, 0);
            buttons(tick % 4 < 2, false);
            if (tick % 4 == 1) thrown = true;
            return;
        }
        stick(0, 0);
        buttons(false, false);
        // The charged power's call, as the HUD's gauge makes it once the ally is chosen.
        if (!h->summunVadid && h->canCharge()) h->unlockSpecial(rt::String("Vadid"), 0);
        return;
    }
    if (auto* m = target(*h)) return brawl(*h, *m);
    // Only the chest is left in the first screen: its action, then nothing to do.
    if (!flag("PirateHideout.chest") && h->sprite->x < 24) {
        double dx = 19.3 - h->sprite->x, dy = 8.5 - h->sprite->y;
        if (std::abs(dx) > 0.1 || std::abs(dy) > 0.1) {
            stick(std::abs(dx) > 0.1 ? dx : 0, std::abs(dy) > 0.1 ? dy : 0);
            return buttons(false, false);
        }
        stick(1, 0);
        return buttons(false, tick % 8 < 2);
    }
    idle();
}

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
    for (int f = 10; f < N; f++) s.call(f, steer);
    s.screenshot(330, "fight").screenshot(1075, "arrow");
    auto r = play::play(s);
    auto& w = r.watches["fight"];
    ASSERT_EQ(w.size(), size_t(N)) << r.text();
    if (std::getenv("QV_BRAWL_DUMP"))
        for (int f = std::atoi(std::getenv("QV_BRAWL_DUMP")); f < N && f < std::atoi(std::getenv("QV_BRAWL_DUMP")) + 60; f++)
            std::printf("%d %s\n", f, w[size_t(f)].c_str());
    int start = firstWith(w, "pirates 2 "), oneBox = firstWith(w, "broken 1"), cleared = firstWith(w, "s1 1");
    int jump = firstWith(w, "jump 1"), arrow = firstWith(w, "x 27.0");
    EXPECT_GE(start, 0) << w[20];
    EXPECT_GT(oneBox, start) << "no box broken";
    EXPECT_GT(cleared, start) << w[size_t(N - 1)];
    EXPECT_GT(jump, cleared) << w[size_t(N - 1)];
    EXPECT_GT(arrow, jump) << w[size_t(N - 1)];
    std::printf("screen 1 cleared at frame %d (life %d), spinning kick at %d, next screen at %d\n", cleared,
                cleared >= 0 ? numberAfter(w[size_t(cleared)], "life") : -1, jump, arrow);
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
    for (int f = 40; f < N; f++) s.call(f, steer);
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
    for (int f = 40; f < N; f++) s.call(f, steer);
    s.screenshot(400, "captain");
    auto r = play::play(s);
    auto& w = r.watches["fight"];
    ASSERT_EQ(w.size(), size_t(N)) << r.text();
    int bar = firstWith(w, "bar 1"), left = firstWith(w, "left WorldMap beaten");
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
    EXPECT_EQ(r.facts.level, "WorldMap");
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
