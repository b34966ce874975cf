// The gem battle (the Devede quest) in the real program: fresh boards, the board's rules on fixture
// boards, damage, shields, prices and powers, the computer's choices, and battles opened from the
// village's script, played by keys to a win, left by the leave question, and lost.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ent/Entity.h"
#include "ent/FighterBase.h"
#include "ent/z/Hero.h"
#include "game/Sprite.h"
#include "ui/SelectMenu.h"
#include "game/Game.h"
#include "game/Input.h"
#include "game/Keys.h"
#include "game/InputData.h"
#include "game/State.h"
#include "game/WaitEvent.h"
#include "h2d/Anim.h"
#include "h2d/Bitmap.h"
#include "h2d/Interactive.h"
#include "h2d/Scene.h"
#include "h2d/Text.h"
#include "h2d/col/Point.h"
#include "logic/Logic.h"
#include "play/harness.h"
#include "play/sample_picture.h"
#include "rt/Object.h"
#include "ui/Bar.h"
#include "ui/Dialog.h"
#include "ui/UI.h"
#include "ui/vq/Cell.h"
#include "ui/vq/Fighter.h"
#include "ui/vq/Level.h"
#include "ui/vq/Power.h"
#include "ui/vq/VikingQuest.h"

namespace vquest_play_test {

using play::Scenario;
using ui::vq::Cell;
using ui::vq::CellType;
using ui::vq::Level;
using ui::vq::VikingQuest;

namespace {

VikingQuest* vq() { return VikingQuest::inst; }

std::string n(long v) { return std::to_string(v); }

// R Y G B $ (gold) * (snow) S (sword); lower case: frozen.
CellType kindOf(char c) {
    switch (c) {
        case 'R': case 'r': return CellType::RedMana;
        case 'Y': case 'y': return CellType::YellowMana;
        case 'G': case 'g': return CellType::GreenMana;
        case 'B': case 'b': return CellType::BlueMana;
        case '$': return CellType::Gold;
        case '*': return CellType::Snow;
        default: return CellType::Sword;
    }
}

// Rewrites the board's gems in place, row by row from the top.
void setBoard(Level& l, const std::vector<std::string>& rows) {
    for (int y = 0; y < Level::H; y++)
        for (int x = 0; x < Level::W; x++) {
            Cell& c = *l.grid[size_t(x)][size_t(y)];
            char ch = rows[size_t(y)][size_t(x)];
            c.t = kindOf(ch);
            c.id = int32_t(c.t);
            c.freezed = ch >= 'a' && ch <= 'z';
            c.anim->play(Cell::strip(0, (c.freezed ? 496 : 224) + 16 * c.id, c.freezed ? 7 : 13));
            c.anim->speed = 0;
            c.anim->set_scaleX(1);
            c.anim->set_scaleY(1);
        }
}

int empties(const Level& l) {
    int e = 0;
    for (int x = 0; x < Level::W; x++)
        for (int y = 0; y < Level::H; y++)
            if (!l.at(x, y)) e++;
    return e;
}

bool hasRun(const Level& l) {
    for (int y = 0; y < Level::H; y++)
        for (int x = 0; x + 2 < Level::W; x++)
            if (l.at(x, y)->t == l.at(x + 1, y)->t && l.at(x, y)->t == l.at(x + 2, y)->t) return true;
    for (int x = 0; x < Level::W; x++)
        for (int y = 0; y + 2 < Level::H; y++)
            if (l.at(x, y)->t == l.at(x, y + 1)->t && l.at(x, y)->t == l.at(x, y + 2)->t) return true;
    return false;
}

// A battle window opened directly, the previous one closed.
VikingQuest& open(int id, int seed) {
    if (vq()) vq()->remove();
    auto w = rt::create<VikingQuest>(id, [](bool) {}, seed);
    return *w;
}

// The board without a move but one along the top row: (2, 0) with (3, 0) makes three reds.
const std::vector<std::string> TOP_ROW_ONLY = {"RRYRS$RY", "GBS$RYGB", "S$RYGBS$", "RYGBS$RY",
                                               "GBS$RYGB", "S$RYGBS$", "RYGBS$RY", "GBS$RYGB"};

std::string side(VikingQuest& w) { return !w.currPlayer ? "-" : w.currPlayer == w.hero ? "hero" : "mob"; }

std::string residue() {
    auto* g = Game::inst.get();
    if (!g || !g->event) return "-";
    return n(long(g->event->updateList.size())) + " " + n(long(ent::Entity::liveCount()) - long(g->entities.size()));
}


bool windowOf(Game& g, bool (*is)(ui::Window*)) {
    for (auto& w : g.ui->windows)
        if (is(w.get())) return true;
    return false;
}

// A player at the keyboard: talks to the first champion and accepts, swaps a listed move by the
// cursor keys on the first hero turn, then ends the battle the way the case asks.
struct Player : play::KeyTaps {
    enum class Ending { Power, Leave, Lose };
    Ending ending = Ending::Power;
    int heroTurns = 0;
    bool swapped = false, finishing = false, wasHeroTurn = false, talked = false;
    int downs = 0;

    void step() {
        bool ready = tick();
        Game* g = Game::inst.get();
        if (!g || !g->ui || !ready) return;
        VikingQuest* w = vq();
        bool dialog = windowOf(*g, [](ui::Window* x) { return dynamic_cast<ui::Dialog*>(x) != nullptr; });
        auto* menu = [&]() -> ui::SelectMenu* {
            for (auto& x : g->ui->windows)
                if (auto* m = dynamic_cast<ui::SelectMenu*>(x.get())) return m;
            return nullptr;
        }();
        if (!w) {
            if (menu) {
                note("answer");
                return tap(SDLK_g);
            }
            if (dialog || !talked) {
                talked = true;
                note(dialog ? "read" : "talk");
                return tap(SDLK_g);
            }
            return;
        }
        if (menu) {
            // The leave question opens on "no": up, then confirm, answers yes.
            if (menu->curChoice != 0) return tap(SDLK_UP);
            note("leave");
            return tap(SDLK_g);
        }
        if (dialog) return tap(SDLK_g);  // the leave question typed out
        bool heroTurn = w->currPlayer == w->hero && !w->lock;
        if (heroTurn && !wasHeroTurn) {
            heroTurns++;
            note("turn " + n(heroTurns));
        }
        wasHeroTurn = heroTurn;
        if (!heroTurn) return;
        if (heroTurns == 1 && !swapped) {
            auto moves = w->level->getMoves();
            if (moves.empty()) return;
            auto& m = moves.front();
            if (w->swapCell) {
                swapped = true;
                note("swap " + n(m.c1->x) + "," + n(m.c1->y));
                return tap(m.c2->x > m.c1->x ? SDLK_RIGHT : SDLK_DOWN);
            }
            if (w->cursorX < m.c1->x) return tap(SDLK_RIGHT);
            if (w->cursorX > m.c1->x) return tap(SDLK_LEFT);
            if (w->cursorY < m.c1->y) return tap(SDLK_DOWN);
            if (w->cursorY > m.c1->y) return tap(SDLK_UP);
            return tap(SDLK_g);
        }
        if (heroTurns < 2 || finishing) return;
        switch (ending) {
            case Ending::Leave:
                finishing = true;
                note("cancel");
                return tap(SDLK_ESCAPE);
            case Ending::Lose:
                break;
            case Ending::Power:
                if (w->modeSelect == 0) {
                    note("power mode");
                    return tap(SDLK_f);
                }
                if (w->modeSelect == 1 && w->powerSelect != 2) {
                    downs++;
                    return tap(SDLK_DOWN);
                }
                finishing = true;
                note("rariza after " + n(downs) + " downs");
                return tap(SDLK_g);
        }
    }
};

std::string questWatch() {
    VikingQuest* w = vq();
    Game* g = Game::inst.get();
    std::string t = w ? "open " + side(*w) + (w->lock ? " locked" : " free") + " mode " + n(w->modeSelect) + " mob " +
                            n(w->mob->life) + " hero " + n(w->hero->life)
                      : "closed";
    if (g && g->input) t += " pad " + n(int(g->input->currentState));
    if (g && g->ui && g->ui->menuButton) t += g->ui->menuButton->visible ? " menu" : " nomenu";
    if (g && g->state) {
        auto lv = g->state->getLevel(rt::String("VikingVillage"));
        t += " flag " + lv->flags->get(rt::String("tournaStart")).toString().utf8() + " gold " + n(g->state->gold);
    }
    return t;
}

Scenario battle(const std::shared_ptr<Player>& p, int frames) {
    Scenario s;
    s.screen(480, 270).frames(frames).atChapter(Step::Vq);
    s.call(3, [] {
        Game& g = *Game::inst;
        g.hero->sprite->set_x(7.5);
        g.hero->sprite->set_y(8.6);
        if (auto* h = dynamic_cast<ent::z::Hero*>(g.hero.get())) h->setDir(1);
    });
    for (int f = 5; f < frames; f++) s.call(f, [p] { p->step(); });
    s.watch("quest", questWatch).watch("residue", residue).watch("log", [p] { return p->log; });
    return s;
}

int firstWith(const std::vector<std::string>& w, const std::string& text, int from = 0) {
    for (size_t i = size_t(from); i < w.size(); i++)
        if (w[i].find(text) != std::string::npos) return int(i);
    return -1;
}

// The gold a quest watch line shows ("... gold N"), or -1.
int goldIn(const std::string& line) {
    size_t at = line.rfind("gold ");
    return at == std::string::npos ? -1 : std::atoi(line.c_str() + at + 5);
}

}  // namespace

// Fresh boards of many seeds: no run, about one gem in ten frozen, gold and no snow, or for the boss
// snow and no gold; the same seed gives the same board.
TEST(PlayTestVikingQuest, FreshBoardsFollowTheirSeed) {
    auto out = std::make_shared<std::string>();
    Scenario s;
    s.screen(480, 270).frames(12).atChapter(Step::Vq);
    s.call(10, [out] {
        int runs = 0, frozen = 0, gold = 0, snow = 0, bossGold = 0, bossSnow = 0, total = 0, snowFrozen = 0;
        for (int seed = 1; seed <= 40; seed++)
            for (int id : {0, 9}) {
                VikingQuest& w = open(id, seed * 7919);
                Level& l = *w.level;
                runs += hasRun(l);
                for (int x = 0; x < 8; x++)
                    for (int y = 0; y < 8; y++) {
                        Cell& c = *l.grid[size_t(x)][size_t(y)];
                        total++;
                        frozen += c.freezed;
                        snowFrozen += c.freezed && c.t == CellType::Snow;
                        (id == 9 ? bossGold : gold) += c.t == CellType::Gold;
                        (id == 9 ? bossSnow : snow) += c.t == CellType::Snow;
                    }
            }
        std::string a, b;
        for (int pass = 0; pass < 2; pass++) {
            VikingQuest& w = open(0, 123456);
            std::string& t = pass ? b : a;
            for (int x = 0; x < 8; x++)
                for (int y = 0; y < 8; y++) t += char('0' + int(w.level->at(x, y)->t)) + std::string(w.level->at(x, y)->freezed ? "f" : "");
        }
        vq()->remove();
        *out = "runs " + n(runs) + " frozen " + n(frozen * 1000 / total) + " gold " + n(gold) + " snow " + n(snow) +
               " bossGold " + n(bossGold) + " bossSnow " + n(bossSnow) + " snowFrozen " + n(snowFrozen) +
               " same " + (a == b ? "yes" : "no");
    });
    s.watch("out", [out] { return *out; });
    auto r = play::play(s);
    ASSERT_FALSE(r.watches["out"].empty());
    *out = r.watches["out"].back();
    std::printf("%s\n", out->c_str());
    int runs, frozen, gold, snow, bossGold, bossSnow, snowFrozen;
    char same[8];
    ASSERT_EQ(std::sscanf(out->c_str(), "runs %d frozen %d gold %d snow %d bossGold %d bossSnow %d snowFrozen %d same %7s", &runs,
                          &frozen, &gold, &snow, &bossGold, &bossSnow, &snowFrozen, same), 8);
    EXPECT_EQ(runs, 0);
    EXPECT_GT(frozen, 60);  // per thousand gems, of 5120
    EXPECT_LT(frozen, 140);
    EXPECT_GT(gold, 200);
    EXPECT_EQ(snow, 0);
    EXPECT_EQ(bossGold, 0);
    EXPECT_GT(bossSnow, 200);
    EXPECT_EQ(snowFrozen, 0);
    EXPECT_STREQ(same, "yes");
}

// The board's rules on fixture boards, each case read at once after its call.
TEST(PlayTestVikingQuest, BoardRulesOnFixtureBoards) {
    auto out = std::make_shared<std::vector<std::string>>();
    Scenario s;
    s.screen(480, 270).frames(12).atChapter(Step::Vq);
    s.call(10, [out] {
        auto& o = *out;
        auto kase = [&](const std::vector<std::string>& rows, int x, int y) {
            VikingQuest& w = open(0, 99);
            setBoard(*w.level, rows);
            w.level->extraTurn = false;
            bool r = w.level->activate(x, y, [](bool) {});
            return std::string(r ? "run" : "none") + " " + n(empties(*w.level)) + (w.level->extraTurn ? " extra" : "");
        };
        // An L of five through the corner gem.
        o.push_back(kase({"GGGRB$YB", "GBS$RYGB", "GRYGBS$R", "RYGBS$RY", "GBS$RYGB", "S$RYGBS$", "RYGBS$RY", "GBS$RYGB"}, 0, 0));
        // A line of three, a line of four.
        o.push_back(kase({"RRRYB$YB", "GBS$RYGB", "S$RYGBS$", "RYGBS$RY", "GBS$RYGB", "S$RYGBS$", "RYGBS$RY", "GBS$RYGB"}, 1, 0));
        o.push_back(kase({"RRRRB$YB", "GBS$RYGB", "S$RYGBS$", "RYGBS$RY", "GBS$RYGB", "S$RYGBS$", "RYGBS$RY", "GBS$RYGB"}, 0, 0));
        // A row of eight activated at an end reaches four.
        o.push_back(kase({"RRRRRRRR", "GBS$RYGB", "S$RYGBS$", "RYGBS$RY", "GBS$RYGB", "S$RYGBS$", "RYGBS$RY", "GBS$RYGB"}, 0, 0));
        // A frozen red cuts the line: two reds either side are no run.
        o.push_back(kase({"RRrRRYGB", "GBS$RYGB", "S$RYGBS$", "RYGBS$RY", "GBS$RYGB", "S$RYGBS$", "RYGBS$RY", "GBS$RYGB"}, 0, 0));
        // Three reds under the frozen gem explode it free: it thaws and waits in toActive.
        {
            VikingQuest& w = open(0, 99);
            setBoard(*w.level, {"RRrYB$YB", "YRRRYBGB", "S$RYGBS$", "RYGBS$RY", "GBS$RYGB", "S$RYGBS$", "RYGBS$RY", "GBS$RYGB"});
            w.level->toActive.clear();
            w.level->activate(1, 1, [](bool) {});
            Cell* c = w.level->at(2, 0);
            o.push_back(std::string("thaw ") + (c && !c->freezed ? "yes" : "no") + " " + n(long(w.level->toActive.size())));
        }
        // Moves: the top-row move is listed, the pattern test misses it.
        {
            VikingQuest& w = open(0, 99);
            setBoard(*w.level, TOP_ROW_ONLY);
            auto m = w.level->getMoves();
            std::string t = "moves " + n(long(m.size()));
            for (auto& mv : m) t += " " + n(mv.c1->x) + "," + n(mv.c1->y) + "-" + n(mv.c2->x) + "," + n(mv.c2->y) + ":" + n(mv.sum1) + "/" + n(mv.sum2);
            t += std::string(" hasMove ") + (w.level->hasMove() ? "yes" : "no");
            // The same red one row lower is seen.
            auto rows = TOP_ROW_ONLY;
            rows[1][1] = 'R';
            rows[1][2] = 'S';
            setBoard(*w.level, rows);
            t += std::string(" lower ") + (w.level->hasMove() ? "yes" : "no");
            o.push_back(t);
        }
        // Damage to the hero by the game mode, and the sword damage of a turn.
        {
            VikingQuest& w = open(0, 99);
            State& st = *Game::inst->state;
            std::string t = "damage";
            for (int mode : {0, 1, 2}) {
                st.gameMode = mode;
                int before = w.hero->life;
                w.doDamage(w.hero.get(), 5);
                t += " " + n(before - w.hero->life);
            }
            st.gameMode = 1;
            o.push_back(t);
        }
        // Prices: the opponents' rise by half in mode 0, the hero's never; the steps between prices.
        {
            State& st = *Game::inst->state;
            st.gameMode = 0;
            VikingQuest& w = open(5, 99);
            std::string t = "prices";
            for (int i : {0, 1}) t += " " + n(w.mob->powers[size_t(i)]->costAt(3)) + "/" + n(w.mob->powers[size_t(i)]->costAt(0));
            t += " deza " + n(w.hero->powers[0]->costAt(2)) + "/" + n(w.hero->powers[0]->costAt(3));
            st.gameMode = std::nullopt;
            VikingQuest& w2 = open(3, 99);
            t += " plain " + n(w2.mob->powers[1]->costAt(0)) + " steps " + n(ui::vq::Power::priceStep(4)) + " " +
                 n(ui::vq::Power::priceStep(3)) + " " + n(ui::vq::Power::priceStep(2)) + " " + n(ui::vq::Power::priceStep(1)) +
                 " icon " + n(ui::vq::Power::iconX(rt::String("mob3_2"))) + " " + n(ui::vq::Power::iconX(rt::String("boss_1")));
            st.gameMode = 1;
            o.push_back(t);
        }
        // An opponent id outside the table is refused with its number.
        try {
            open(10, 1);
            o.push_back("refused no");
        } catch (const rt::Error& e) {
            o.push_back(std::string("refused ") + e.what());
        }
        if (vq()) vq()->remove();
    });
    s.watch("out", [out] {
        std::string t;
        for (auto& l : *out) t += l + "\n";
        return t;
    });
    auto r = play::play(s);
    ASSERT_FALSE(r.watches["out"].empty());
    std::vector<std::string> o;
    std::string all = r.watches["out"].back();
    for (size_t p = 0, q; (q = all.find('\n', p)) != std::string::npos; p = q + 1) o.push_back(all.substr(p, q - p));
    for (auto& l : o) std::printf("%s\n", l.c_str());
    ASSERT_EQ(o.size(), 10u);
    EXPECT_EQ(o[0], "run 5 extra");
    EXPECT_EQ(o[1], "run 3");
    EXPECT_EQ(o[2], "run 4 extra");
    EXPECT_EQ(o[3], "run 4 extra");
    EXPECT_EQ(o[4], "none 0");
    EXPECT_EQ(o[5], "thaw yes 1");
    EXPECT_EQ(o[6], "moves 1 2,0-3,0:0/3 hasMove no lower yes");
    EXPECT_EQ(o[7], "damage 4 5 7");
    EXPECT_EQ(o[8], "prices 15/0 0/8 deza 6/3 plain 6 steps 8 10 15 15 icon 112 288");
    EXPECT_NE(o[9].find("refused"), std::string::npos);
    EXPECT_NE(o[9].find("10"), std::string::npos);
}


// Talked to, the first champion asks; yes opens the battle. The player swaps a listed move by the
// cursor keys, and on the next turn, with the champion nearly beaten and the mana of Rariza's
// frost, chooses it in the power column by keys: the champion falls, the script pays and counts
// the win, the pad goes back to exploring and the menu button shows again.
TEST(PlayTestVikingQuest, WonByASwapAndAPower) {
    auto p = std::make_shared<Player>();
    auto s = battle(p, 1500);
    // The description bar's layout is checked on this screen (below): on 480 x 270 the HUD is
    // another height.
    s.halfScreen();
    // Once the hero's second turn is under way: the champion weakened, Rariza's price held.
    for (int f = 6; f < 1500; f++)
        s.call(f, [p] {
            VikingQuest* w = vq();
            if (w && p->heroTurns >= 2 && !p->finishing && w->mob->life > 10) {
                w->mob->life = 10;
                w->setMana(w->hero.get(), 1, 3);
                w->setMana(w->hero.get(), 3, 5);
                for (auto& pw : w->hero->powers) pw->refresh(w->hero->gems);
            }
        });
    // Mid-cascade after the swap; the power column browsed with its description bar.
    s.screenshot(44, "cursor").screenshot(75, "cascade").screenshot(344, "powers");
    // Rariza's frost on its way: her attack frames.
    for (int f : {380, 400, 420, 440, 460}) s.screenshot(f, "rariza" + std::to_string(f));
    // The description bar on this 960 x 540 screen (a HUD 180 high): its text's last line ends
    // inside the bar, the bar inside the screen, and none of the six power panels nor the board
    // under it (at the screen's bottom edge it covered Rariza's price and the board's last row).
    s.watch("bar", [] {
        VikingQuest* w = vq();
        if (!w || !w->powerInfos || w->powerInfos->numChildren() < 2) return std::string("-");
        auto* t = dynamic_cast<h2d::Text*>(w->powerInfos->getChildAt(1).get());
        if (!t) return std::string("no text");
        auto bar = w->powerInfos->getChildAt(0)->getBounds(w->root.get());
        double textBottom = w->powerInfos->y + t->y + t->get_textHeight();
        int covered = 0;
        std::vector<h2d::Sprite*> under{w->board.get()};
        for (auto* side : {w->hero.get(), w->mob.get()})
            for (auto& pw : side->powers) under.push_back(pw.get());
        for (auto* u : under) {
            auto b = u->getBounds(w->root.get());
            covered += b->xMin < bar->xMax && bar->xMin < b->xMax && b->yMin < bar->yMax && bar->yMin < b->yMax;
        }
        return "bar " + n(std::lround(bar->yMin)) + " " + n(std::lround(bar->yMax)) + " text " + n(std::lround(textBottom)) + " hud " +
               n(Game::inst->ui->height) + " covers " + n(covered) + " of " + n(long(under.size()));
    });
    auto r = play::play(s);
    auto& q = r.watches["quest"];
    ASSERT_FALSE(q.empty());
    ASSERT_EQ(r.pictures.size(), 8u);
    std::printf("%s\n", r.watches["log"].back().c_str());
    int bars = 0;
    for (auto& b : r.watches["bar"]) {
        long top = 0, bottom = 0, textBottom = 0, hud = 0, covered = 0, under = 0;
        if (std::sscanf(b.c_str(), "bar %ld %ld text %ld hud %ld covers %ld of %ld", &top, &bottom, &textBottom, &hud, &covered, &under) != 6)
            continue;
        bars++;
        EXPECT_EQ(hud, 180) << b;
        EXPECT_LE(textBottom, bottom) << b;
        EXPECT_GE(top, 0) << b;
        EXPECT_LE(bottom, hud) << b;
        EXPECT_GE(under, 6) << b;  // the board, the hero's three panels, the champion's two
        EXPECT_EQ(covered, 0) << b;
    }
    EXPECT_GT(bars, 0) << "the description bar was never shown";
    int opened = firstWith(q, "open");
    ASSERT_GE(opened, 0) << r.watches["log"].back();
    EXPECT_NE(q[size_t(opened)].find("pad 4"), std::string::npos) << q[size_t(opened)];  // FULLTOUCH
    EXPECT_NE(q[size_t(opened)].find("nomenu"), std::string::npos);
    int mobFell = firstWith(q, "mob 0 ", opened);
    ASSERT_GE(mobFell, 0) << q.back();
    int closed = firstWith(q, "closed", mobFell);
    ASSERT_GE(closed, 0) << q.back();
    // The report comes 3 s after the end is seen at the change of turn, once Rariza is back.
    EXPECT_GE(closed - mobFell, 180);
    EXPECT_LE(closed - mobFell, 300);
    EXPECT_NE(q.back().find("flag 1"), std::string::npos) << q.back();
    // The win pays 20 gold over what the chapter's hero held.
    EXPECT_EQ(goldIn(q.back()), goldIn(q[size_t(opened)]) + 20) << q.back();
    EXPECT_NE(q.back().find("pad 1"), std::string::npos) << q.back();  // EXPLORATION
    EXPECT_NE(q.back().find(" menu"), std::string::npos) << q.back();
    EXPECT_NE(r.watches["log"].back().find("rariza after 3 downs"), std::string::npos);
    // Live objects: the game's queue runs out and no entity is left over.
    EXPECT_EQ(r.watches["residue"].back().substr(r.watches["residue"].back().find(' ')), " 0");
}

// The boss's board: snow and no gold, the boss and his three powers.
TEST(PlayTestVikingQuest, BossBoardHasSnow) {
    Scenario s;
    s.halfScreen().frames(80).atChapter(Step::Vq);
    s.call(10, [] { Game::inst->logic->quest(9, rt::Value(), [](bool) {}); });
    s.watch("board", [] {
        VikingQuest* w = vq();
        if (!w) return std::string("-");
        return "snow " + n(w->level->typeCount(CellType::Snow)) + " gold " + n(w->level->typeCount(CellType::Gold)) +
               " powers " + n(long(w->mob->powers.size())) + " life " + n(w->mob->life);
    });
    // Where the opponent's prices end against their power's icon (the price digits are centred on
    // their x, three pixels each side), and the status panel's right edge.
    s.watch("layout", [] {
        VikingQuest* w = vq();
        if (!w) return std::string("-");
        std::string t = "status " + n(long(Game::inst->ui->statusBg->x + 57));
        for (auto& p : w->mob->powers) {
            double last = -100;
            for (auto& v : p->values)
                if (v) last = std::max(last, v->x + 3);
            t += " " + n(long(last)) + "<" + n(long(p->icon->x));
        }
        return t;
    });
    s.screenshot(79, "boss");
    auto r = play::play(s);
    auto& b = r.watches["board"].back();
    EXPECT_EQ(b.find("gold 0 powers 3 life 160") != std::string::npos, true) << b;
    EXPECT_EQ(b.find("snow 0"), std::string::npos) << b;
    // The board's frame does not cut the HUD: its status panel has slid off the screen. The
    // opponent's four prices stay left of their icon.
    const std::string& l = r.watches["layout"].back();
    long status = 0;
    ASSERT_EQ(std::sscanf(l.c_str(), "status %ld", &status), 1) << l;
    EXPECT_LE(status, 0) << l;
    size_t at = l.find(' ', 7);
    int powers = 0;
    while (at != std::string::npos) {
        long last = 0, icon = 0;
        ASSERT_EQ(std::sscanf(l.c_str() + at, " %ld<%ld", &last, &icon), 2) << l;
        EXPECT_LT(last, icon) << l;
        powers++;
        at = l.find(' ', at + 1);
    }
    EXPECT_EQ(powers, 3) << l;
    // The board's picture: the snowy sky over the village, the hero's red heart on his panel, the
    // board's dark cells between the panels.
    ASSERT_EQ(r.pictures.size(), 1u) << r.text();
    const auto& p = r.pictures[0];
    auto sky = [](int red, int green, int blue) { return blue > red + 20 && blue >= green; };
    auto dark = [](int red, int green, int blue) { return red < 80 && green < 90 && blue < 110; };
    EXPECT_GT(p.share(100, 0, 860, 100, sky), 0.8) << "the sky";
    EXPECT_TRUE(play::near(p.at(135, 175), 0xE02040FF, 16)) << std::hex << p.at(135, 175);
    EXPECT_GT(p.share(290, 150, 670, 530, dark), 0.4) << "the board";
}


// Which powers the computer may use, its choice between a power and a move, Deza's heal with her
// strike, and a shield taking a meteor.
TEST(PlayTestVikingQuest, PowersAndPolicy) {
    auto out = std::make_shared<std::vector<std::string>>();
    Scenario s;
    s.screen(480, 270).frames(340).atChapter(Step::Vq);
    auto kinds = [](VikingQuest& w) {
        std::string t;
        for (auto& p : w.activePowers(w.mob.get())) t += " " + p->kind.utf8();
        return t.empty() ? std::string(" none") : t;
    };
    s.call(10, [out, kinds] {
        auto& o = *out;
        // The boss's powers by the snow on the board, all three paid for.
        {
            VikingQuest& w = open(9, 5);
            std::string t = "boss";
            for (int snow : {0, 3, 5, 8}) {
                auto rows = TOP_ROW_ONLY;
                for (int i = 0; i < snow; i++) rows[size_t(2 + i / 8)][size_t(i % 8)] = '*';
                setBoard(*w.level, rows);
                for (int c = 0; c < 4; c++) w.setMana(w.mob.get(), c, 9);
                for (auto& p : w.mob->powers) p->refresh(w.mob->gems);
                t += " " + n(snow) + ":" + kinds(w);
            }
            w.set_powerLockMob(true);
            t += " locked:" + kinds(w);
            o.push_back(t);
        }
        // "mob6_2": blue gems against the missing life.
        {
            VikingQuest& w = open(6, 5);
            std::string t = "feast";
            for (auto [blue, missing] : {std::pair{3, 4}, std::pair{4, 4}, std::pair{3, 0}}) {
                auto rows = std::vector<std::string>{"RYGRYGRY", "GRYGRYGR", "YGRYGRYG", "RYGRYGRY",
                                                     "GRYGRYGR", "YGRYGRYG", "RYGRYGRY", "GRYGRYGR"};
                for (int i = 0; i < blue; i++) rows[7][size_t(2 * i)] = 'B';
                setBoard(*w.level, rows);
                w.mob->life = w.mob->maxLife - missing;
                for (int c = 0; c < 4; c++) w.setMana(w.mob.get(), c, 9);
                for (auto& p : w.mob->powers) p->refresh(w.mob->gems);
                t += " " + n(blue) + "/" + n(missing) + ":" + kinds(w);
            }
            o.push_back(t);
        }
        // The computer: a power when no four-match is on the board, a move when there is one.
        {
            VikingQuest& w = open(0, 5);
            setBoard(*w.level, TOP_ROW_ONLY);
            w.currPlayer = w.mob;
            w.setMana(w.mob.get(), 3, 5);
            w.level->breakTip = false;
            w.iaTurn();
            std::string t = "policy no-four: blue " + n(w.mob->mana(3)) + (w.level->breakTip ? " acted" : " idle");
            VikingQuest& w2 = open(0, 5);
            auto rows = TOP_ROW_ONLY;
            rows[0] = "RRYRRS$Y";
            rows[1][2] = 'R';
            setBoard(*w2.level, rows);
            w2.currPlayer = w2.mob;
            w2.setMana(w2.mob.get(), 3, 5);
            w2.level->breakTip = false;
            w2.iaTurn();
            t += " four: blue " + n(w2.mob->mana(3)) + (w2.level->breakTip ? " acted" : " idle");
            o.push_back(t);
        }
        // Deza on a row of three greens: heal 15, strike 6.
        {
            VikingQuest& w = open(0, 5);
            setBoard(*w.level, {"GYGRGYRB", "YRBYRBYR", "RBYRBYRB", "BYRBYRBY", "YRBYRBYR", "RBYRBYRB", "BYRBYRBY", "YRBYRBYR"});
            w.hero->life = 100;
            w.currPlayer = w.hero;  // the first turn is handed over at the window's next update
            w.setMana(w.hero.get(), 2, 6);
            w.setMana(w.hero.get(), 3, 3);
            for (auto& p : w.hero->powers) p->refresh(w.hero->gems);
            w.powerSelect = 0;
            std::vector<rt::Ref<Cell>> row;
            for (int x = 0; x < 8; x++) row.push_back(rt::Ref<Cell>(w.level->at(x, 0)));
            w.useSetPower(row);
            o.push_back("deza paid " + n(w.hero->mana(2)) + "/" + n(w.hero->mana(3)));
        }
    });
    s.call(140, [out] {
        VikingQuest* w = vq();
        out->push_back("deza hero " + n(w->hero->life) + " mob " + n(w->mob->life));
        VikingQuest& w2 = open(3, 5);
        w2.mob->fighters[0]->addShield();
        w2.meteor(w2.mob.get(), 6);
    });
    s.call(330, [out] {
        VikingQuest* w = vq();
        out->push_back("meteor mob " + n(w->mob->life) + (w->mob->fighters[0]->hasShield ? " shield" : " broken"));
        w->remove();
    });
    s.watch("out", [out] {
        std::string t;
        for (auto& l : *out) t += l + "\n";
        return t;
    });
    auto r = play::play(s);
    std::vector<std::string> o;
    std::string all = r.watches["out"].back();
    for (size_t p = 0, q; (q = all.find('\n', p)) != std::string::npos; p = q + 1) o.push_back(all.substr(p, q - p));
    for (auto& l : o) std::printf("%s\n", l.c_str());
    ASSERT_EQ(o.size(), 6u);
    EXPECT_EQ(o[0], "boss 0: boss_1 3: boss_1 boss_3 5: boss_1 boss_2 boss_3 8: boss_2 boss_3 locked: none");
    EXPECT_EQ(o[1], "feast 3/4: mob6_2 mob6_1 4/4: mob6_1 3/0: mob6_1");
    EXPECT_EQ(o[2], "policy no-four: blue 0 acted four: blue 5 acted");
    EXPECT_EQ(o[3], "deza paid 0/0");
    EXPECT_EQ(o[4], "deza hero 115 mob 70");
    EXPECT_EQ(o[5], "meteor mob 48 broken");
}


// A battle closed in the middle of a cascade, twice: the second time, once the game's queue has
// run out its particles and flashes, the live objects are back to their count before it. The level
// under the window lives on: with the same entities its objects move by a few, in threes, from frame
// to frame (on a 640 x 360 screen the two single frames once read happened to match, on 480 x 270
// not), so each count is the lowest of the 40 frames before it.
TEST(PlayTestVikingQuest, NothingLeftAfterTheWindow) {
    constexpr int ROUND = 450, FRAMES = 1000, WINDOW = 40;
    Scenario s;
    s.screen(480, 270).frames(FRAMES).atChapter(Step::Vq);
    for (int round = 0; round < 2; round++) {
        int at = 10 + ROUND * round;
        s.call(at, [] { Game::inst->logic->quest(0, rt::Value(), [](bool) {}); });
        s.call(at + 60, [] {
            auto moves = vq()->level->getMoves();
            if (!moves.empty()) {
                auto& m = moves.front();
                vq()->lock = true;
                vq()->level->swap(m.c1->x, m.c1->y, m.c2->x - m.c1->x, m.c2->y - m.c1->y);
            }
        });
        // Closed as a report would: the rules service removes the window and restores the pad.
        s.call(at + 90, [] {
            auto end = vq()->onGameEnd;
            end(false);
        });
    }
    s.watch("live", [] { return n(long(play::liveObjects())); });
    s.watch("state", [] {
        return std::string(vq() ? "open" : "closed") + " queue " + n(long(Game::inst->event->updateList.size()));
    });
    auto r = play::play(s);
    auto& live = r.watches["live"];
    ASSERT_EQ(live.size(), size_t(FRAMES)) << r.text();
    auto lowest = [&](int before) {
        long m = -1;
        for (int f = before - WINDOW; f < before; f++) {
            long v = std::stol(live[size_t(f)]);
            m = m < 0 ? v : std::min(m, v);
        }
        return m;
    };
    // Before the second window opens (its frame's count is taken before the call), and at the end.
    long before = lowest(10 + ROUND), after = lowest(FRAMES);
    std::printf("%ld then %ld, %s\n", before, after, r.watches["state"].back().c_str());
    EXPECT_EQ(after, before);
    EXPECT_EQ(r.watches["state"].back(), r.watches["state"][size_t(10 + ROUND - 1)]);
    EXPECT_EQ(r.watches["state"].back().substr(0, 6), "closed");
}


// Ten swords at a factor of 1.5: 30 from the hero's fighter, 60 from the opponent's (the game mode
// normal: no factor on the hero's damage).
TEST(PlayTestVikingQuest, SwordsByTurn) {
    auto out = std::make_shared<std::string>();
    Scenario s;
    s.screen(480, 270).frames(320).atChapter(Step::Vq);
    s.call(10, [] {
        Game::inst->state->gameMode = 1;
        VikingQuest& w = open(0, 5);
        w.currPlayer = w.hero;
        w.hero->dmgCoeff = 1.5;
        w.level->swordCount = 10;
        w.level->endTurn();
    });
    s.call(150, [out] {
        *out = "hero strikes " + n(vq()->mob->maxLife - vq()->mob->life);
        VikingQuest& w = open(0, 5);
        w.hero->life = w.hero->maxLife = 200;
        w.currPlayer = w.mob;
        w.mob->dmgCoeff = 1.5;
        w.level->swordCount = 10;
        w.level->endTurn();
    });
    s.call(300, [out] { *out += " mob strikes " + n(200 - vq()->hero->life); });
    s.watch("out", [out] { return *out; });
    auto r = play::play(s);
    EXPECT_EQ(r.watches["out"].back(), "hero strikes 30 mob strikes 60");
}

// Two runs of the opponent's fighter queued at once (a strike of his power, then his swords): the
// second starts once the first is back home, so both strike and he ends at home, the window free
// of running actions. Starting while the first still returned, the two pulled him between them and
// neither ever arrived.
TEST(PlayTestVikingQuest, TwoRunsOfOneFighterEndHome) {
    Scenario s;
    s.screen(480, 270).frames(400).atChapter(Step::Vq);
    s.call(10, [] {
        Game::inst->state->gameMode = 1;  // no factor on the hero's damage
        VikingQuest& w = open(7, 5);
        w.hero->life = w.hero->maxLife = 200;
        w.mob->fighters[0]->attack(10, [] {});
        w.mob->fighters[0]->attack(7, [] {});
    });
    s.watch("runs", [] {
        VikingQuest* w = vq();
        if (!w) return std::string("-");
        auto& f = *w->mob->fighters[0];
        bool home = std::abs(f.x - f.ox) < 0.01 && std::abs(f.y - f.oy) < 0.01;
        return "hero " + n(w->hero->life) + " running " + n(w->runningAction) + (home ? " home" : " away");
    });
    auto r = play::play(s);
    EXPECT_EQ(r.watches["runs"].back(), "hero 183 running 0 home");
}

// The keys in the hero's turn: the power column browsed from no choice (down gives the first, up
// the one before last) and wrapping, Vadid's block cut at the board's edge, Rariza used at once,
// and cancel opening the leave question without the swap asked in the same frame.
TEST(PlayTestVikingQuest, InputModes) {
    auto out = std::make_shared<std::string>();
    Scenario s;
    s.screen(480, 270).frames(80).atChapter(Step::Vq);
    s.call(10, [] { open(0, 5); });
    s.call(40, [out] {
        VikingQuest& w = *vq();
        Keys& k = *Game::inst->keys;
        auto press = [&](auto set) {
            k.pressed = Keys::Actions();
            k.prev = k.next = false;
            set(k.pressed);
            w.update(0);
            k.pressed = Keys::Actions();
        };
        std::string& t = *out;
        t = w.lock ? "locked" : "free";
        press([](Keys::Actions& a) { a.attack = true; });
        t += " mode " + n(w.modeSelect) + " select " + n(w.powerSelect);
        press([](Keys::Actions& a) { a.yAxis = -1; });
        t += " up " + n(w.powerSelect);
        w.powerSelect = -1;
        press([](Keys::Actions& a) { a.yAxis = 1; });
        t += " down " + n(w.powerSelect);
        press([](Keys::Actions& a) { a.yAxis = -1; });
        t += " up " + n(w.powerSelect);
        press([](Keys::Actions& a) { a.yAxis = 1; });
        press([](Keys::Actions& a) { a.yAxis = 1; });
        press([](Keys::Actions& a) { a.yAxis = 1; });
        t += " wrap " + n(w.powerSelect);
        // Vadid's block at the left edge: two columns of three.
        w.modeSelect = 2;
        w.powerSelect = 1;
        w.cursorX = 0;
        w.cursorY = 3;
        press([](Keys::Actions&) {});
        int lit = 0;
        for (auto& c : w.cells) lit += !c->shadow;
        t += " block " + n(lit);
        // Rariza needs no target: confirmed in the power column, it is used at once.
        w.modeSelect = 1;
        w.powerSelect = 2;
        w.powerside = 0;
        w.setMana(w.hero.get(), 1, 3);
        w.setMana(w.hero.get(), 3, 5);
        for (auto& p : w.hero->powers) p->refresh(w.hero->gems);
        press([](Keys::Actions& a) { a.confirm = true; });
        t += " rariza " + n(w.hero->mana(3)) + (w.lock ? " locked" : " free");
        // Cancel with a picked gem and a direction in the same frame: the question, no swap.
        VikingQuest& w2 = open(0, 5);
        w2.currPlayer = w2.hero;
        w2.lock = false;
        w2.modeSelect = 0;
        w2.cursorX = w2.cursorY = 3;
        w2.swapCell = rt::Ref<Cell>(w2.level->at(3, 3));
        w2.level->breakTip = false;
        k.pressed = Keys::Actions();
        k.pressed.cancel = true;
        k.pressed.xAxis = 1;
        w2.update(0);
        k.pressed = Keys::Actions();
        t += std::string(" cancel ") + (w2.level->breakTip ? "swapped" : "still") + (w2.lock ? " locked" : " free");
    });
    s.watch("out", [out] { return *out; });
    auto r = play::play(s);
    EXPECT_EQ(r.watches["out"].back(), "free mode 1 select -1 up 1 down 0 up 2 wrap 2 block 6 rariza 0 locked cancel still locked");
}


// The hint: after 300 idle steps of the hero's turn the only move's gems shine (their glints join
// the board layer), not before.
TEST(PlayTestVikingQuest, HintAfterAnIdleTurn) {
    Scenario s;
    s.screen(480, 270).frames(340).atChapter(Step::Vq);
    s.call(10, [] { setBoard(*open(0, 5).level, TOP_ROW_ONLY); });
    s.watch("board", [] {
        VikingQuest* w = vq();
        return w ? n(w->board->numChildren()) + (w->currPlayer == w->hero && !w->lock ? " hero" : " other") : std::string("-");
    });
    auto r = play::play(s);
    auto& b = r.watches["board"];
    ASSERT_EQ(b.size(), 340u);
    EXPECT_EQ(b[20], b[300]) << "no hint before 300 steps";
    EXPECT_NE(b[20].find("hero"), std::string::npos);
    int before = std::stoi(b[300]), after = std::stoi(b[330]);
    EXPECT_EQ(after, before + 2) << b[330];
}


// "Viking03" whose first power cannot be paid uses its second even with a four-match on the board.
// Rariza's frost locks the opponent's powers for exactly its next turn.
TEST(PlayTestVikingQuest, Viking03AndRarizasLock) {
    auto out = std::make_shared<std::string>();
    Scenario s;
    s.screen(480, 270).frames(900).atChapter(Step::Vq);
    s.call(10, [out] {
        VikingQuest& w = open(2, 5);
        auto rows = TOP_ROW_ONLY;
        rows[7] = "SSYSRYGB";
        rows[6][2] = 'S';
        setBoard(*w.level, rows);
        w.currPlayer = w.mob;
        for (int c = 0; c < 4; c++) w.setMana(w.mob.get(), c, c == 0 ? 0 : 2);
        bool four = false;
        for (auto& m : w.level->getMoves()) four = four || m.sum1 >= 4 || m.sum2 >= 4;
        w.iaTurn();
        *out = std::string(four ? "four" : "no four") + " coeff " + n(long(w.mob->dmgCoeff)) + " yellow " + n(w.mob->mana(1));
        // Rariza in a hero's turn.
        VikingQuest& h = open(0, 5);
        h.currPlayer = h.hero;
        h.setMana(h.hero.get(), 1, 3);
        h.setMana(h.hero.get(), 3, 5);
        for (auto& p : h.hero->powers) p->refresh(h.hero->gems);
        h.usePower(h.hero->powers[2]);
    });
    s.watch("out", [out] { return *out; });
    s.watch("lock", [] {
        VikingQuest* w = vq();
        if (!w || w->id != 0) return std::string("-");
        return side(*w) + (w->powerLockMob ? " locked " : " open ") + n(w->mob->powers[0]->freeze) + n(w->mob->powers[1]->freeze);
    });
    auto r = play::play(s);
    EXPECT_EQ(r.watches["out"].back(), "four coeff 2 yellow 0");
    auto& l = r.watches["lock"];
    int mobTurn = firstWith(l, "mob locked 11");
    ASSERT_GE(mobTurn, 0) << l.back();
    int back = firstWith(l, "hero open 00", mobTurn);
    ASSERT_GE(back, 0) << l.back();
    for (int f = mobTurn; f < back; f++) EXPECT_EQ(l[size_t(f)].find("open"), std::string::npos) << f << " " << l[size_t(f)];
}


// Opponents' powers: "boss_1" turns exactly eight gems to snow, "mob1_2" strikes for 3 per red
// mana plus 8 and empties it, "mob4_2" strikes for 2 per yellow mana and the party walks back to
// where it stood, "mob6_2" heals 1 per blue gem and 2 per frozen one.
TEST(PlayTestVikingQuest, OpponentsPowers) {
    auto out = std::make_shared<std::string>();
    Scenario s;
    s.screen(480, 270).frames(540).atChapter(Step::Vq);
    auto use = [](int id, std::vector<std::pair<int, int>> mana, int power) {
        Game::inst->state->gameMode = 1;
        VikingQuest& w = open(id, 5);
        setBoard(*w.level, TOP_ROW_ONLY);
        w.currPlayer = w.mob;
        for (auto [c, v] : mana) w.setMana(w.mob.get(), c, v);
        return &w;
    };
    s.call(10, [use] {
        VikingQuest* w = use(9, {{2, 6}, {3, 4}}, 0);
        w->usePower(w->mob->powers[0]);
    });
    s.call(50, [out] { *out = "snow " + n(vq()->level->typeCount(CellType::Snow)); });
    s.call(60, [use] {
        VikingQuest* w = use(1, {{0, 4}, {1, 5}}, 0);
        w->usePower(w->mob->powers[0]);
    });
    s.call(200, [out] { *out += " lightning " + n(vq()->hero->maxLife - vq()->hero->life) + " red " + n(vq()->mob->mana(0)); });
    s.call(210, [use] {
        VikingQuest* w = use(4, {{0, 5}, {3, 4}, {1, 7}}, 1);
        w->usePower(w->mob->powers[1]);
    });
    s.call(380, [out] {
        VikingQuest& w = *vq();
        *out += " push " + n(w.hero->maxLife - w.hero->life) + " yellow " + n(w.mob->mana(1)) + " home";
        for (auto& f : w.hero->fighters) *out += " " + n(long(f->x)) + "," + n(long(f->y));
    });
    s.call(390, [] {
        VikingQuest& w = open(6, 5);
        setBoard(*w.level, {"RYGRYGRY", "GRYGRYGR", "YGRYGRYG", "RYGRYGRY", "GRYGRYGR", "YGRYGRYG", "RYGRYGRY", "BRbGBYGR"});
        w.currPlayer = w.mob;
        w.mob->life = w.mob->maxLife - 10;
        w.setMana(w.mob.get(), 2, 6);
        w.setMana(w.mob.get(), 3, 5);
        w.usePower(w.mob->powers[0]);
    });
    s.call(520, [out] { *out += " feast " + n(vq()->mob->maxLife - vq()->mob->life); });
    s.watch("out", [out] { return *out; });
    auto r = play::play(s);
    EXPECT_EQ(r.watches["out"].back(),
              "snow 8 lightning 20 red 0 push 14 yellow 0 home -50,32 -65,38 -80,28 -95,34 feast 6");
}


// Gold matched by the hero counts 3 a gem when its particle lands; matched by the opponent it fades
// away. Two heals in a row: the second lands only once the first one's number has faded.
TEST(PlayTestVikingQuest, GoldAndHeals) {
    auto out = std::make_shared<std::string>();
    auto gold0 = std::make_shared<int>(0);
    Scenario s;
    s.screen(480, 270).frames(420).atChapter(Step::Vq);
    auto golds = [](VikingQuest& w) {
        std::vector<rt::Ref<Cell>> l;
        for (int x = 0; x < 3; x++) {
            Cell* c = w.level->at(x, 7);
            c->t = CellType::Gold;
            c->id = int32_t(CellType::Gold);
            l.push_back(rt::Ref<Cell>(c));
        }
        return l;
    };
    s.call(10, [gold0, golds] {
        *gold0 = Game::inst->state->gold;
        VikingQuest& w = open(0, 5);
        w.currPlayer = w.hero;
        w.level->explode(golds(w));
    });
    s.call(150, [out, gold0, golds] {
        *out = "hero gold +" + n(Game::inst->state->gold - *gold0);
        *gold0 = Game::inst->state->gold;
        VikingQuest& w = open(0, 5);
        w.currPlayer = w.mob;
        w.level->explode(golds(w));
    });
    s.call(290, [out, gold0] {
        *out += " mob gold +" + n(Game::inst->state->gold - *gold0);
        VikingQuest& w = open(0, 5);
        w.hero->life = 100;
        w.healing(w.hero.get(), 10);
        w.healing(w.hero.get(), 10);
    });
    s.watch("out", [out] { return *out; });
    s.watch("life", [] { return vq() ? n(vq()->hero->life) : std::string("-"); });
    auto r = play::play(s);
    EXPECT_EQ(r.watches["out"].back(), "hero gold +9 mob gold +0");
    auto& l = r.watches["life"];
    int first = firstWith(l, "110", 290), second = firstWith(l, "120", 290);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0) << l.back();
    // The first number rises about 30 steps and fades in 10; the second heal then takes 30 more.
    EXPECT_GE(second - first, 60);
}


// A swap without a run: the gems slide over in a quarter second, back 0.05 s later, and the hero
// plays again. The HUD's status panel shows before the board opens and is gone from the board's
// first frame on.
TEST(PlayTestVikingQuest, SwapWithoutARunIsUndone) {
    play::SamplePng sheet("ui/HUDsheet.png");
    ASSERT_TRUE(sheet.px) << "run from the build folder after the content generator";
    Scenario s;
    s.screen(480, 270).frames(120).atChapter(Step::Vq);
    s.screenshot(9, "before").screenshot(11, "opened").screenshot(13, "opened2");
    s.watch("hud", [] { return n(Game::inst->ui->width); });
    s.watch("panel", [] {
        auto& ui = *Game::inst->ui;
        return n(ui.statusBg->x) + " " + n(ui.energyBar->root->x) + " " + n(ui.menuIcon->x - ui.statusBg->x);
    });
    s.call(10, [] {
        auto rows = TOP_ROW_ONLY;
        rows[1][1] = 'R';
        rows[1][2] = 'S';
        setBoard(*open(0, 5).level, rows);
    });
    s.call(40, [] {
        vq()->lock = true;
        vq()->level->swap(4, 4, 1, 0);
    });
    s.watch("cell", [] {
        VikingQuest* w = vq();
        if (!w) return std::string("-");
        return n(int(w->level->at(4, 4)->t)) + " " + side(*w) + (w->lock ? " locked" : " free");
    });
    auto r = play::play(s);
    ASSERT_EQ(r.pictures.size(), 3u);
    int hw = std::stoi(r.watches["hud"].back());
    // The panel's pixels (at 0, 5 in the HUD) where the sheet's rectangle (0, 35) has them: most of
    // them before the board, none once it is open (a panel slid by a pixel still shows most).
    auto panelPixels = [&](const play::Report::Picture& p) {
        int same = 0;
        for (int y = 1; y < 20; y += 3)
            for (int x = 2; x < 55; x += 4) same += play::hudPixel(p, hw, x, 5 + y) == sheet.at(x, 35 + y);
        return same;
    };
    EXPECT_GT(panelPixels(r.pictures[0]), 40) << "the panel before the board";
    for (size_t i : {1u, 2u}) EXPECT_LE(panelPixels(r.pictures[i]), 1) << r.pictures[i].label;
    // From the board's first frame on the panel and the power gauge are out, the menu icon at the
    // panel's edge, and they stay there.
    auto& panel = r.watches["panel"];
    ASSERT_EQ(panel.size(), 120u);
    for (size_t f : {10u, 11u, 13u, 119u}) EXPECT_EQ(panel[f], "-80 -80 52") << "frame " << f;
    auto& c = r.watches["cell"];
    ASSERT_EQ(c.size(), 120u);
    EXPECT_EQ(c[39], "0 hero free");
    int over = firstWith(c, "1 hero locked", 40);
    int back = firstWith(c, "0 hero", over);
    int free = firstWith(c, "0 hero free", over);
    ASSERT_GE(over, 0);
    EXPECT_GE(over - 40, 14);
    EXPECT_LE(over - 40, 16);
    EXPECT_GE(back - over, 17);  // 0.05 s, then the quarter second back
    EXPECT_LE(back - over, 20);
    EXPECT_GE(free, back);
    EXPECT_EQ(c.back(), "0 hero free");
}

// The leave question during the hero's turn: yes reports a loss and the script says so.
TEST(PlayTestVikingQuest, LeftByTheLeaveQuestion) {
    auto p = std::make_shared<Player>();
    p->ending = Player::Ending::Leave;
    auto r = play::play(battle(p, 1100));
    auto& q = r.watches["quest"];
    int opened = firstWith(q, "open");
    ASSERT_GE(opened, 0);
    int closed = firstWith(q, "closed", opened);
    ASSERT_GE(closed, 0) << q.back() << r.watches["log"].back();
    EXPECT_NE(r.watches["log"].back().find("leave"), std::string::npos);
    EXPECT_NE(q.back().find("flag 0"), std::string::npos) << q.back();
    EXPECT_EQ(goldIn(q.back()), goldIn(q[size_t(opened)])) << q.back();  // leaving pays nothing
    EXPECT_NE(q.back().find("pad 1"), std::string::npos) << q.back();
}

// The hero at one life point hurt in his second turn: the battle is lost once his move is played.
TEST(PlayTestVikingQuest, Lost) {
    auto p = std::make_shared<Player>();
    p->ending = Player::Ending::Lose;
    auto s = battle(p, 1500);
    for (int f = 6; f < 1500; f++)
        s.call(f, [p] {
            VikingQuest* w = vq();
            if (w && p->heroTurns >= 2 && w->hero->life > 0) {
                w->doDamage(w->hero.get(), 100000);
                w->nextPlayer();
            }
        });
    auto r = play::play(s);
    auto& q = r.watches["quest"];
    int opened = firstWith(q, "open");
    ASSERT_GE(opened, 0);
    int closed = firstWith(q, "closed", opened);
    ASSERT_GE(closed, 0) << q.back() << r.watches["log"].back();
    EXPECT_NE(q[size_t(closed - 1)].find("hero 0"), std::string::npos) << q[size_t(closed - 1)];
    EXPECT_NE(q.back().find("flag 0"), std::string::npos) << q.back();
    EXPECT_NE(q.back().find("pad 1"), std::string::npos) << q.back();
}

}  // namespace vquest_play_test

namespace vquest_play_test {

namespace {

// A finger's touch on the gem at (x, y) of the board, in the window's 0..1 coordinates.
void touchGem(uint32_t type, int x, int y) {
    VikingQuest* w = vq();
    Game* g = Game::inst.get();
    if (!w || !g || !g->ui || !g->ui->s2d) return;
    auto p = w->level->at(x, y)->anim->localToGlobal();
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = 3;
    e.tfinger.x = float(p->x / g->ui->s2d->width);
    e.tfinger.y = float(p->y / g->ui->s2d->height);
    e.tfinger.pressure = type == SDL_FINGERUP ? 0 : 1;
    SDL_PushEvent(&e);
}

}  // namespace

// Swapping by finger: a tap on a gem selects it, a tap on its neighbour swaps them. On the board
// whose only move is along the top row, the yellow (2, 0) tapped and then the red (3, 0): the reds
// line up, the run explodes and the turn goes on locked; a second tap of the selected gem would
// have dropped the selection (the first tap of the case, repeated, shows it).
TEST(PlayTestVikingQuest, GemsSwappedByFinger) {
    Scenario s;
    s.screen(480, 270).frames(110).atChapter(Step::Vq);
    s.call(10, [] { setBoard(*open(0, 5).level, TOP_ROW_ONLY); });
    // Selected, then dropped by a second tap of the same gem, then selected again.
    s.call(30, [] { touchGem(SDL_FINGERDOWN, 2, 0); }).call(32, [] { touchGem(SDL_FINGERUP, 2, 0); });
    s.call(40, [] { touchGem(SDL_FINGERDOWN, 2, 0); }).call(42, [] { touchGem(SDL_FINGERUP, 2, 0); });
    s.call(50, [] { touchGem(SDL_FINGERDOWN, 2, 0); }).call(52, [] { touchGem(SDL_FINGERUP, 2, 0); });
    // The neighbour: the swap.
    s.call(60, [] { touchGem(SDL_FINGERDOWN, 3, 0); }).call(62, [] { touchGem(SDL_FINGERUP, 3, 0); });
    s.watch("board", [] {
        VikingQuest* w = vq();
        if (!w) return std::string("-");
        std::string row;
        for (int x = 0; x < 8; x++) row += w->level->at(x, 0) ? char('0' + int(w->level->at(x, 0)->t)) : '.';
        std::string sel = w->swapCell ? n(w->swapCell->x) + "," + n(w->swapCell->y) : "-";
        return "sel " + sel + " " + (w->lock ? "locked" : "free") + " row " + row;
    });
    auto r = play::play(s);
    auto& b = r.watches["board"];
    ASSERT_EQ(b.size(), 110u) << r.text();
    std::string before = b[29].substr(b[29].find("row "));
    EXPECT_EQ(b[29].substr(0, 10), "sel - free");
    EXPECT_EQ(b[35].substr(0, 12), "sel 2,0 free") << b[35];
    EXPECT_EQ(b[45].substr(0, 10), "sel - free") << b[45];
    EXPECT_EQ(b[55].substr(0, 12), "sel 2,0 free") << b[55];
    // The swap under way locks the board, and the run leaves the top row changed.
    int locked = firstWith(b, "locked", 60);
    EXPECT_GE(locked, 60) << b.back();
    EXPECT_LE(locked, 70) << b[70];
    EXPECT_NE(b.back().substr(b.back().find("row ")), before) << b.back();
}

}  // namespace vquest_play_test

namespace vquest_play_test {

namespace {

// A board of `counts` gems of the kinds given, in order from the top left, the rest swords and
// gold in turn.
std::vector<std::string> boardOf(const std::vector<std::pair<char, int>>& counts) {
    std::string all;
    for (auto [k, c] : counts) all += std::string(size_t(c), k);
    while (all.size() < 64) all += all.size() % 2 ? '$' : 'S';
    std::vector<std::string> rows;
    for (int y = 0; y < 8; y++) rows.push_back(all.substr(size_t(y) * 8, 8));
    return rows;
}

std::string counts(Level& l) {
    return "red " + n(l.typeCount(CellType::RedMana)) + " yellow " + n(l.typeCount(CellType::YellowMana)) + " green " +
           n(l.typeCount(CellType::GreenMana)) + " blue " + n(l.typeCount(CellType::BlueMana));
}

}  // namespace

// The board's refills and the transmutation, each read at its moment:
// - a good swap refills twice at once: the gem above a gap of three falls two rows in the first
//   refill (its row 2, then 4), the third row when the falls have landed;
// - a board without a move is reshuffled, and the side that had earned an extra turn plays again;
//   without it the turn passes;
// - "mob5_1" turns every gem of a plentiful colour into a colour its second power lacks; when the
//   only plentiful colour is the one lacking, nothing converts.
TEST(PlayTestVikingQuest, RefillsReshuffleAndTransmutation) {
    auto out = std::make_shared<std::vector<std::string>>();
    auto marker = std::make_shared<rt::Ref<Cell>>();
    auto path = std::make_shared<std::string>();
    Scenario s;
    s.screen(480, 270).frames(800).atChapter(Step::Vq);
    s.call(10, [marker] {
        VikingQuest& w = open(0, 99);
        // Reds at (0, 3) and (0, 4); the red at (1, 5) swapped left makes the column's run of three.
        setBoard(*w.level, {"RRYRS$RY", "GBS$RYGB", "S$RYGBS$", "RYGBS$RY", "RBS$RYGB", "SRRYGBS$", "YYGBS$RY", "GBS$RYGB"});
        w.lock = true;
        *marker = rt::Ref<Cell>(w.level->at(0, 2));
        w.level->swap(0, 5, 1, 0);
    });
    for (int f = 11; f < 200; f++)
        s.call(f, [marker, path] {
            std::string y = n((*marker)->y);
            if (path->empty() || path->substr(path->size() - y.size()) != y) *path += (path->empty() ? "" : " ") + y;
        });
    s.call(200, [out, path] {
        out->push_back("fall " + *path);
        VikingQuest& w = open(0, 5);
        setBoard(*w.level, TOP_ROW_ONLY);
        w.lock = true;
        w.level->extraTurn = true;
        w.level->endTurn();
    });
    s.call(400, [out] {
        out->push_back("extra " + side(*vq()));
        VikingQuest& w = open(0, 5);
        setBoard(*w.level, TOP_ROW_ONLY);
        w.lock = true;
        w.level->extraTurn = false;
        w.level->endTurn();
    });
    s.call(600, [out] {
        out->push_back("plain " + side(*vq()));
        Game::inst->state->gameMode = 1;
        VikingQuest& w = open(5, 5);
        setBoard(*w.level, boardOf({{'R', 6}, {'Y', 2}, {'G', 5}, {'B', 9}}));
        w.currPlayer = w.mob;
        w.setMana(w.mob.get(), 0, 3);
        w.setMana(w.mob.get(), 1, 5);
        w.setMana(w.mob.get(), 2, 0);
        w.setMana(w.mob.get(), 3, 10);  // the power's own price
        w.usePower(w.mob->powers[0]);
    });
    s.call(645, [out] { out->push_back("lacking " + counts(*vq()->level)); });
    s.call(700, [out] {
        Game::inst->state->gameMode = 1;
        VikingQuest& w = open(5, 5);
        setBoard(*w.level, boardOf({{'R', 5}, {'Y', 2}, {'G', 2}, {'B', 2}}));
        w.currPlayer = w.mob;
        w.setMana(w.mob.get(), 0, 0);
        w.setMana(w.mob.get(), 1, 5);
        w.setMana(w.mob.get(), 2, 5);
        w.setMana(w.mob.get(), 3, 10);
        w.usePower(w.mob->powers[0]);
    });
    s.call(745, [out] { out->push_back("only " + counts(*vq()->level)); });
    s.call(790, [] { vq()->remove(); });
    s.watch("out", [out] {
        std::string t;
        for (auto& l : *out) t += l + "\n";
        return t;
    });
    auto r = play::play(s);
    ASSERT_FALSE(r.watches["out"].empty()) << r.text();
    std::string all = r.watches["out"].back();
    std::printf("%s", all.c_str());
    std::vector<std::string> o;
    for (size_t p = 0, q; (q = all.find('\n', p)) != std::string::npos; p = q + 1) o.push_back(all.substr(p, q - p));
    ASSERT_EQ(o.size(), 5u) << all;
    EXPECT_EQ(o[0], "fall 2 4 5");
    EXPECT_EQ(o[1], "extra hero");
    EXPECT_EQ(o[2], "plain mob");
    // Red (3 of 5) and green (0 of 5) lacking; red and green plentiful: one becomes the other.
    EXPECT_TRUE(o[3] == "lacking red 11 yellow 2 green 0 blue 9" || o[3] == "lacking red 0 yellow 2 green 11 blue 9") << o[3];
    EXPECT_EQ(o[4], "only red 5 yellow 2 green 2 blue 2");
}

}  // namespace vquest_play_test
