// Play-tests of the tactics battle in the real program and the sample "TacticsCamp": from the
// Capital chapter the hero walks through the camp's door and over its watch line, and the level
// script starts the battle. Keys move the cursor, move the hero and strike, heal with Deza, let a
// unit wait; the enemy phase runs; the battle is won (lives, Fame, the fade, a top-down hero at
// the script's cell, the script going on) or, in a second run, the hero falls and the death
// sequence follows. Pictures to look at (QV_PICTURES): the board with a move preview, the cursor
// and the tip, a banner mid-slide and the duel bars.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ent/Entity.h"
#include "ent/HeroApi.h"
#include "ent/fx/Invocation.h"
#include "ent/t/Hero.h"
#include "ent/t/Mob.h"
#include "ent/z/Hero.h"
#include "game/Game.h"
#include "game/State.h"
#include "h2d/Bitmap.h"
#include "h2d/ScaleGrid.h"
#include "h2d/Scene.h"
#include "h2d/Tile.h"
#include "h2d/col/Point.h"
#include "h2d/Text.h"
#include "hxd/snd/Manager.h"
#include "logic/Logic.h"
#include "logic/Script.h"
#include "logic/ScriptEntity.h"
#include "logic/TacticsIA.h"
#include "map/Level.h"
#include "play/harness.h"
#include "play/sample_picture.h"
#include "play/scene_rects.h"
#include "play/tactics_pilot.h"
#include "rt/Class.h"
#include "rt/Object.h"
#include "ui/Bar.h"
#include "ui/SelectMenu.h"
#include "ui/TacticsLifeBar.h"
#include "ui/Dialog.h"
#include "ui/MenuKit.h"
#include "ui/UI.h"

namespace tactics_play_test {

using play::Scenario;
using tactics_cell = logic::tactics::Cell;

namespace {

std::string fmt(const char* f, double a, double b) {
    char s[64];
    std::snprintf(s, sizeof s, f, a, b);
    return s;
}

// The battle's state: phase, cursor, and each unit's kind, cell and life.
std::string battle() {
    auto* g = Game::inst.get();
    if (!g) return "-";
    auto* ia = g->tacticsIA.get();
    if (!ia) return "none";
    std::string s = ia->actifPlayer.isNull() ? "?" : ia->actifPlayer.utf8();
    if (ia->transitionEnCours) s += " banner";
    if (g->heroApi && g->heroApi->isLocked()) s += " locked";
    if (ia->finished) s += " finished";
    s += " c" + std::to_string(ia->cx) + "," + std::to_string(ia->cy);
    if (ia->action) s += " order";
    if (ia->sel && !ia->sel->isRemoved()) s += " menu";
    for (auto& u : ia->fighters) {
        std::string k = u->kind.name.isNull() ? "Hero" : u->kind.name.utf8();
        s += " " + k + "@" + std::to_string(u->get_px()) + "," + std::to_string(u->get_py()) + ":" +
             std::to_string(u->life) + (u->played ? "p" : "");
    }
    return s;
}

std::string hero() {
    auto* g = Game::inst.get();
    if (!g || !g->hero || !g->level) return "-";
    std::string cls = dynamic_cast<ent::t::Hero*>(g->hero.get()) ? "t" : dynamic_cast<ent::z::Hero*>(g->hero.get()) ? "z" : "?";
    return g->level->id().utf8() + " " + cls + fmt(" %.2f %.2f", g->hero->sprite->x, g->hero->sprite->y) + " life " +
           std::to_string(g->hero->life);
}

void place(double x, double y) {
    auto& h = *Game::inst->hero;
    h.sprite->set_x(x);
    h.sprite->set_y(y);
}

constexpr int START = 10;

// A player at the keyboard, run in the program at the end of every frame: it reads the board as a
// player sees it and taps keys through SDL's queue, so every order goes through the game's input.
// `attack` false: every unit only waits (the enemies then come to the hero).
struct Player : play::KeyTaps {
    bool attack = true, heal = true;
    bool healed = false, waited = false, moved = false, struck = false;


    static bool dialogOpen(Game& g) {
        for (auto& w : g.ui->windows)
            if (dynamic_cast<ui::Dialog*>(w.get())) return true;
        return false;
    }

    // The cell the unit walks to: next to the nearest enemy it can reach, else (Deza, for her heal)
    // next to the hero, else where it stands.
    tactics_cell goal(logic::TacticsIA& ia, ent::t::Fighter& u) {
        tactics_pilot::Goal g{ia, u};
        if (u.isNpc("Deza")) {
            // Deza heals once, then waits.
            if (heal && !healed)
                if (auto h = ia.getHero()) g.beside(*h);
            return g.cell;
        }
        if (attack)
            for (auto& m : ia.monsters) g.beside(*m);
        return g.cell;
    }

    void step() {
        bool ready = tick();
        auto* g = Game::inst.get();
        if (!g || !ready || !g->ui) return;
        if (dialogOpen(*g)) {
            tap(SDLK_SPACE);
            return;
        }
        auto* ia = g->tacticsIA.get();
        if (!ia || ia->transitionEnCours || ia->finished || ia->deathEnCours || ia->isTalking) return;
        if (ia->sel && !ia->sel->isRemoved()) {
            auto& menu = *ia->sel;
            if (menu.coolDown > 0) return;
            auto f = ia->currentFighter;
            int want = 1;  // wait
            if (f->isNpc("Deza")) {
                if (heal && !healed && ia->defaultHealTarget(*f)) want = 2;
            } else if (attack && ia->defaultAttackTarget(*f))
                want = 0;
            if (menu.curChoice < want) return tap(SDLK_DOWN);
            if (menu.curChoice > want) return tap(SDLK_UP);
            note(want == 0 ? "attack" : want == 2 ? "heal" : "wait");
            if (want == 2) healed = true;
            if (want == 1) waited = true;
            return tap(SDLK_SPACE);
        }
        if (g->heroApi && g->heroApi->isLocked()) return;
        if (ia->curf || ia->curfheal) {
            if (ia->curf) struck = true;
            return tap(SDLK_SPACE);
        }
        if (ia->action && ia->lastAlly) {
            auto c = goal(*ia, *ia->lastAlly);
            if (tactics_pilot::cursorTo(*this, *ia, c.x, c.y)) {
                moved = moved || c.x != ia->lastAlly->get_px() || c.y != ia->lastAlly->get_py();
                note("move " + std::to_string(c.x) + "," + std::to_string(c.y));
                tap(SDLK_SPACE);
            }
            return;
        }
        if (ia->target && ia->target->pSide && !ia->target->played) {
            // Once Deza has healed, she is the first to act (and wait): the cancel key jumps the
            // cursor from the hero to her.
            bool dezaWaiting = false;
            for (auto& a : ia->allies) dezaWaiting = dezaWaiting || (a->isNpc("Deza") && !a->played);
            if (healed && !waited && dezaWaiting && !ia->target->isNpc("Deza")) {
                note("next");
                return tap(SDLK_BACKSPACE);
            }
            note("select");
            return tap(SDLK_SPACE);
        }
    }
};

// The game's callback queue and the entities alive out of the world's list.
std::string residue() {
    auto* g = Game::inst.get();
    if (!g || !g->event) return "-";
    return std::to_string(g->event->updateList.size()) + " " +
           std::to_string(long(ent::Entity::liveCount()) - long(g->entities.size()));
}

int firstFrame(const std::vector<std::string>& w, const std::string& part, int from = 0) {
    for (size_t f = size_t(from); f < w.size(); f++)
        if (w[f].find(part) != std::string::npos) return int(f);
    return -1;
}

// On 640 x 360. The battle's zoom-out shrinks the level by a fixed 0.6 % a frame down to the
// battle's zoom over the level's; that ratio follows the screen (1/2 on 480 x 270, 2/3 on 640 x 360,
// 3/4 on 960 x 540), so on 480 x 270 the battle starts about 50 frames later than the frames the
// cases read: a transition of the same speed over a larger change of zoom, not a slower battle.
Scenario toTheCamp(int frames, std::shared_ptr<Player> player) {
    Scenario s;
    s.screen(640, 360).frames(frames).atChapter(Step::Capital);
    s.watch("battle", battle).watch("hero", hero).watch("residue", residue);
    s.watch("fame", [] {
        auto* g = Game::inst.get();
        return g && g->state && g->state->tacticsTroups ? std::to_string(g->state->tacticsTroups->Fame) : "0";
    });
    s.watch("player", [player] {
        player->step();
        return player->log;
    });
    s.call(START, [] { place(17.5, 5.5); });
    s.keyDown(START + 1, SDLK_UP).keyUp(START + 160, SDLK_UP);
    return s;
}

}  // namespace

// From the Capital through the camp's door and over its watch line: the script starts the battle;
// the hero moves and strikes, Deza heals and waits, the enemies act, and the battle is won: the
// fade, a top-down hero at the script's cell, the Fame credited, and the script goes on; nothing
// of the battle is left in the game's queue.
TEST(PlayTestTactics, TheCampsBattleIsPlayedAndWon) {
    constexpr int FRAMES = 5200;
    auto player = std::make_shared<Player>();
    auto s = toTheCamp(FRAMES, player);
    // The README's picture of the battle. The residue below is read 60 frames before the battle:
    // here the hero is still walking; on a smaller screen the longer zoom-out (see toTheCamp) is
    // then running and its step is the one callback more in the queue.
    s.halfScreen();
    s.watch("taken", [] {
        auto* g = Game::inst.get();
        return g && g->state && g->state->getLevel()->flag("campTaken") ? "yes" : "no";
    });
    // What the script's handle "priest" names: the level's monster, then the battle's unit.
    s.watch("priest", [] {
        auto* g = Game::inst.get();
        auto h = g && g->script ? g->script->getVar(rt::String("priest")).as<logic::ScriptEntity>() : nullptr;
        return h && h->e ? h->e->getClass()->name().utf8() : std::string("-");
    });
    s.watch("bars", [] {
        auto* g = Game::inst.get();
        auto* ia = g ? g->tacticsIA.get() : nullptr;
        if (!ia || !ia->tacticsLifeBar) return std::string("-");
        auto& b = *ia->tacticsLifeBar;
        return std::string(b.isVisible() ? "shown" : "hidden") + (b.pEnCours || b.eEnCours ? " counting" : "");
    });
    // The colours of the texts on the unit's tip box (its name and its attack and defence).
    s.watch("tipTexts", [] {
        auto* g = Game::inst.get();
        auto* ia = g ? g->tacticsIA.get() : nullptr;
        if (!ia || !ia->tip) return std::string("-");
        std::string t;
        for (auto& c : ia->tip->children)
            if (auto* text = dynamic_cast<h2d::Text*>(c.get())) {
                char b[16];
                std::snprintf(b, sizeof b, " %06X", unsigned(text->textColor) & 0xFFFFFFu);
                t += b;
            }
        return t;
    });
    // The tip box's place on the HUD ("hudW boxX boxY boxW"), then its icons' x and its
    // figures' spans ("i x" and "t x0-x1", in the box).
    s.watch("tipLayout", [] {
        auto* g = Game::inst.get();
        auto* ia = g ? g->tacticsIA.get() : nullptr;
        if (!ia || !ia->tip) return std::string("-");
        auto* grid = dynamic_cast<h2d::ScaleGrid*>(ia->tip.get());
        if (!grid) return std::string("not a box");
        auto& box = *grid;
        std::string t = std::to_string(g->ui->width) + " " + std::to_string(int(box.x)) + " " + std::to_string(int(box.y)) +
                        " " + std::to_string(box.width);
        for (auto& c : box.children) {
            if (c->y < 20) continue;  // the name and the life bar's row
            if (auto* text = dynamic_cast<h2d::Text*>(c.get()))
                t += " t " + std::to_string(int(text->x)) + "-" + std::to_string(int(text->x) + text->get_textWidth());
            else if (dynamic_cast<h2d::Bitmap*>(c.get()))
                t += " i " + std::to_string(int(c->x));
        }
        return t;
    });
    // The duel bars' places on the HUD: "hudW" then each box's bar ("x y"), while shown.
    s.watch("duelBars", [] {
        auto* g = Game::inst.get();
        auto* ia = g ? g->tacticsIA.get() : nullptr;
        if (!ia || !ia->tacticsLifeBar || !ia->tacticsLifeBar->isVisible()) return std::string("-");
        std::string t = std::to_string(g->ui->width);
        for (auto* bar : {ia->tacticsLifeBar->barP.get(), ia->tacticsLifeBar->barE.get()}) {
            auto at = bar->localToGlobal();
            t += " " + std::to_string(int(at->x)) + " " + std::to_string(int(at->y));
        }
        return t;
    });
    // The phase banner and its label, while both are shown whole: "ok" when the label's letters
    // lie on the ribbon (clear of its swallow-tailed ends), else what passes it; "-" otherwise.
    s.watch("ribbon", [] {
        auto* g = Game::inst.get();
        auto* ia = g ? g->tacticsIA.get() : nullptr;
        if (!ia || !ia->transitionEnCours || !g->ui || !g->ui->s2d) return std::string("-");
        h2d::Text* label = nullptr;
        h2d::Bitmap* ribbon = nullptr;
        rt::String name = ui::kit::text("tactics", ia->actifPlayer == rt::String("iaTurn") ? "iaTurn" : "playerTurn");
        for (auto& c : g->ui->s2d->children) {
            if (auto* t = dynamic_cast<h2d::Text*>(c.get()); t && t->alpha >= 1 && t->text == name) label = t;
            if (auto* b = dynamic_cast<h2d::Bitmap*>(c.get()); b && b->tile && b->tile->height == 40 && b->alpha >= 1) ribbon = b;
        }
        if (!label || !ribbon) return std::string("-");
        auto band = scene_rects::bitmapRect(*ribbon, nullptr, "the ribbon");
        band.x0 += 14, band.x1 -= 14, band.y0 += 8, band.y1 -= 8;  // inside its tails and trim
        auto letters = scene_rects::ink(*label, nullptr);
        return scene_rects::inside(letters, band) ? std::string("ok") : scene_rects::show(letters) + " off " + scene_rects::show(band);
    });
    s.screenshot(226, "banner").screenshot(245, "preview").screenshot(252, "moving").screenshot(330, "duel").screenshot(700, "enemyBanner");
    auto r = play::play(s);
    // Both phases' banners held their names on the ribbon.
    {
        int ok = 0;
        for (auto& w : r.watches["ribbon"]) {
            ok += w == "ok";
            if (w != "ok" && w != "-") {
                ADD_FAILURE() << w;
                break;
            }
        }
        EXPECT_GT(ok, 20) << "no banner shown whole";
    }
    // The tip's name and figures read on its cream box: none is white.
    const std::string& tipTexts = r.watches["tipTexts"][245];
    EXPECT_EQ(std::count(tipTexts.begin(), tipTexts.end(), ' '), 3) << tipTexts;
    EXPECT_EQ(tipTexts.find("FFFFFF"), std::string::npos) << tipTexts;
    // The tip box stands whole on the screen: both its side rims show their dark brown on its
    // middle row (the screen's edge used to cut the right one, leaving the cream inside), and
    // no 8-pixel icon covers a figure.
    {
        const std::string& layout = r.watches["tipLayout"][245];
        int hudW = 0, bx = 0, by = 0, bw = 0, used = 0;
        ASSERT_EQ(std::sscanf(layout.c_str(), "%d %d %d %d%n", &hudW, &bx, &by, &bw, &used), 4) << layout;
        EXPECT_GE(bx, 0) << layout;
        EXPECT_LE(bx + bw, hudW) << layout;
        const auto& preview = r.pictures[1];
        ASSERT_EQ(preview.label, "preview");
        double k = double(preview.width) / hudW;
        int row = int((by + 20) * k);
        for (int x : {int(bx * k), std::min(preview.width - 1, int((bx + bw) * k) - 1)})
            EXPECT_TRUE(play::near(preview.at(x, row), 0x3A2416FF, 24)) << "rim at " << x << ": " << std::hex << preview.at(x, row);
        // The life bar at (15, 14) in the box: its number's plate stands above the frame, whose
        // top row reads in its own colour under the number.
        for (int i : {22, 26, 30})
            EXPECT_EQ(play::hudPixel(preview, hudW, bx + 15 + i, by + 14), 0x7A4E2CFFu) << "tip bar's top at " << i;
        std::vector<int> icons;
        std::vector<std::pair<int, int>> figures;
        const char* p = layout.c_str() + used;
        for (int n = 0, a = 0, b = 0; *p;) {
            if (std::sscanf(p, " t %d-%d%n", &a, &b, &n) == 2) figures.push_back({a, b});
            else if (std::sscanf(p, " i %d%n", &a, &n) == 1) icons.push_back(a);
            else break;
            p += n;
        }
        EXPECT_EQ(icons.size(), 2u) << layout;
        EXPECT_EQ(figures.size(), 2u) << layout;
        for (int i : icons)
            for (auto [a, b] : figures) EXPECT_TRUE(i + 8 <= a || b <= i) << "icon at " << i << " over " << a << "-" << b;
    }
    // The duel bars' numbers stand on their plates above the bars' frames: the frames' top row
    // reads in the frame's colour under the numbers (a plate crossing it used to cover it).
    {
        const std::string& bars = r.watches["duelBars"][330];
        int hudW = 0, px = 0, py = 0, ex = 0, ey = 0;
        ASSERT_EQ(std::sscanf(bars.c_str(), "%d %d %d %d %d", &hudW, &px, &py, &ex, &ey), 5) << bars;
        const auto& duel = r.pictures[3];
        ASSERT_EQ(duel.label, "duel");
        for (auto [x, y] : {std::pair{px, py}, std::pair{ex, ey}})
            for (int i : {22, 26, 30})
                EXPECT_EQ(play::hudPixel(duel, hudW, x + i, y), 0x7A4E2CFFu) << "frame's top at " << x + i << "," << y;
    }
    auto& b = r.watches["battle"];
    auto& h = r.watches["hero"];
    ASSERT_EQ(b.size(), size_t(FRAMES)) << r.text();
    for (size_t f = 0; f < b.size(); f += 50) std::printf("%zu %s | %s | %s\n", f, h[f].c_str(), b[f].c_str(), r.watches["residue"][f].c_str());
    auto& log = r.watches["player"].back();
    std::printf("player: %s\n", log.c_str());
    // The script started the battle: the hero's unit, Deza and the camp's four troops.
    int start = firstFrame(b, "playerTurn");
    ASSERT_GE(start, 0);
    EXPECT_NE(b[size_t(start)].find("Deza@7,10"), std::string::npos) << b[size_t(start)];
    EXPECT_NE(b[size_t(start)].find("TGreatPriest@8,3"), std::string::npos) << b[size_t(start)];
    // The priest's id keeps its script handle: the handle names the battle's unit.
    EXPECT_EQ(r.watches["priest"][size_t(start - 60)], "ent.z.Mob");
    EXPECT_EQ(r.watches["priest"][size_t(start)], "ent.t.Mob");
    // Every order went through: move and strike, heal, wait; the enemy phase ran and hurt the hero.
    for (const char* order : {"move", "attack", "heal", "next", "wait"})
        EXPECT_NE(log.find(order), std::string::npos) << order << ": " << log;
    int enemy = firstFrame(b, "iaTurn locked");
    ASSERT_GT(enemy, start);
    int back = firstFrame(b, "playerTurn", enemy);
    ASSERT_GT(back, enemy);
    EXPECT_NE(h[size_t(enemy)], h[size_t(back)]);  // the enemies struck the hero
    // Victory: the fade takes 50 frames, then the top-down hero stands at the script's (8, 12)
    // with the battle's life, the Fame is credited, and the script goes on.
    int won = firstFrame(b, "finished");
    ASSERT_GT(won, back);
    int over = firstFrame(b, "none", won);
    ASSERT_GT(over, won);
    EXPECT_NEAR(over - won, 50, 3);
    std::string lifeBefore = h[size_t(over - 1)].substr(h[size_t(over - 1)].find("life"));
    EXPECT_EQ(h[size_t(over)], "TacticsCamp z 8.00 12.00 " + lifeBefore);
    EXPECT_GT(std::stoi(r.watches["fame"].back()), 0);
    EXPECT_EQ(r.watches["fame"][size_t(start)], "0");
    EXPECT_EQ(r.watches["taken"].back(), "yes");
    EXPECT_EQ(r.watches["taken"][size_t(over - 1)], "no");
    // The duel bars showed and counted down.
    EXPECT_GE(firstFrame(r.watches["bars"], "counting"), 0);
    // Nothing of the battle stays in the game's queue. Out of the world, exactly what the level and
    // the script keep until the level's next build stays alive: the camp's four top-down troops
    // (the level placed them with ids, its tags hold them) and the four battle troops that took
    // those ids (the script's handles name them). The replaced top-down hero and Deza's character
    // are gone.
    auto residue = [&](int f) {
        int queue = 0, removed = 0;
        std::sscanf(r.watches["residue"][size_t(f)].c_str(), "%d %d", &queue, &removed);
        return std::make_pair(queue, removed);
    };
    auto before = residue(start - 60), after = residue(FRAMES - 1);
    EXPECT_EQ(after.first, before.first);
    EXPECT_EQ(before.second, 0);
    EXPECT_EQ(after.second - before.second, 4 + 4);
}

// The hero at 1 life and a party that only waits: the enemies come, the hero falls, and the
// game's death sequence follows.
TEST(PlayTestTactics, TheHeroFallsAndTheDeathSequenceFollows) {
    constexpr int FRAMES = 1400;
    auto player = std::make_shared<Player>();
    player->attack = player->heal = false;
    auto s = toTheCamp(FRAMES, player);
    s.watch("died", [] {
        auto* g = Game::inst.get();
        if (!g || !g->logic) return std::string("-");
        bool set = false;
        if (auto* ia = g->tacticsIA.get(); ia && g->hero && g->hero->life > 1 && ia->actifPlayer == rt::String("playerTurn") &&
                                           !ia->transitionEnCours) {
            g->hero->life = 1;
            set = true;
        }
        return std::string(g->logic->died ? "dead" : "alive") + (set ? " set" : "");
    });
    auto r = play::play(s);
    auto& b = r.watches["battle"];
    auto& d = r.watches["died"];
    ASSERT_EQ(b.size(), size_t(FRAMES)) << r.text();
    for (size_t f = 0; f < b.size(); f += 50) std::printf("%zu %s | %s\n", f, d[f].c_str(), b[f].c_str());
    std::printf("player: %s\n", r.watches["player"].back().c_str());
    int dead = firstFrame(d, "dead");
    ASSERT_GE(dead, 0) << r.watches["player"].back();
    EXPECT_NE(b[size_t(dead)].find("Hero@"), std::string::npos);
    EXPECT_NE(b[size_t(dead)].find(":0"), std::string::npos) << b[size_t(dead)];
    EXPECT_EQ(b[size_t(dead)].find("finished"), std::string::npos);
    EXPECT_NE(r.watches["player"].back().find("wait"), std::string::npos);
}


// A companion's summon in a battle (its level-2 power's blow): the enemy units within 5 cells of
// the companion's unit are hurt, the others not, the companion becomes the last target, and the
// battle gets its completion once, through the fame display.
TEST(PlayTestTactics, ASummonsBlowReachesTheEnemiesNearTheCompanion) {
    constexpr int FRAMES = 700;
    auto player = std::make_shared<Player>();
    player->attack = player->heal = false;
    auto s = toTheCamp(FRAMES, player);
    auto ends = std::make_shared<int>(0);
    s.call(236, [ends] {
        auto* ia = Game::inst->tacticsIA.get();
        if (ia) ent::fx::Invocation::screenDamageTactics(*ia, rt::String("Deza"), [ends] { (*ends)++; });
    });
    s.watch("summon", [ends] {
        auto* ia = Game::inst ? Game::inst->tacticsIA.get() : nullptr;
        std::string last = ia && ia->lastTarget ? (ia->lastTarget->kind.name.isNull() ? "Hero" : ia->lastTarget->kind.name.utf8()) : "-";
        return std::to_string(*ends) + " " + last;
    });
    auto r = play::play(s);
    auto& b = r.watches["battle"];
    ASSERT_EQ(b.size(), size_t(FRAMES)) << r.text();
    // Deza stands at (7, 10): the soldier at (8, 7) is within 5, the others are not.
    EXPECT_NE(b[230].find("TBadSoldier@8,7:60"), std::string::npos) << b[230];
    EXPECT_EQ(b[240].find("TBadSoldier@8,7:60"), std::string::npos) << b[240];
    for (const char* other : {"TBadArcher@12,5:24", "TLieutenant@4,5:48", "TGreatPriest@8,3:32"})
        EXPECT_NE(b[240].find(other), std::string::npos) << other << ": " << b[240];
    EXPECT_EQ(r.watches["summon"][240], "0 Deza");
    EXPECT_EQ(r.watches["summon"].back().substr(0, 2), "1 ");
}

namespace {

// Enters the camp with its battle to fight again: its flags cleared and the hero on the watch
// line facing up, where the level script's event starts the battle.
void enterCampToFight() {
    auto& g = *Game::inst;
    for (const char* flag : {"campWon", "campTaken", "ambushWon", "ambushWaits"}) g.logic->unsetFlag(rt::String(flag));
    g.state->currentLevel = rt::String("TacticsCamp");
    g.state->currentTime = 0;
    g.state->startAnchor = rt::String();
    g.state->heroX = 8.5;
    g.state->heroY = 10.9;
    g.state->heroDir = 1;
    g.changeLevel();
}

// A player who wins each battle at once: at the first rest of the player's phase every enemy unit
// is at 1 life and the hero's blow strikes them all (the developer key's strike, over the whole
// board); it reads every line on. Once a battle's end has run to its close (the script's event
// done, the hero free), it counts the live objects by kind and enters the camp again, up to
// `rounds` battles.
struct Winner : play::KeyTaps {
    int rounds = 2, started = 0, ended = 0;
    bool inBattle = false, struck = false;
    std::vector<std::string> kindsAfter;  // the live objects by kind after each battle's end

    static bool atRest(Game& g, logic::TacticsIA& ia) {
        return ia.actifPlayer == rt::String("playerTurn") && !ia.transitionEnCours && !ia.deathEnCours &&
               ia.tabDeathEnCours.empty() && !ia.action && !(ia.sel && !ia.sel->isRemoved()) && !ia.isTalking &&
               !(g.heroApi && g.heroApi->isLocked());
    }

    void step() {
        bool ready = tick();
        auto* g = Game::inst.get();
        if (!g || !g->ui || !g->level || !ready) return;
        if (Player::dialogOpen(*g)) return tap(SDLK_SPACE);
        if (auto* ia = g->tacticsIA.get()) {
            if (!inBattle) inBattle = true, struck = false, started++, note("battle " + std::to_string(started));
            if (!struck && atRest(*g, *ia)) {
                for (auto& m : ia->monsters) m->life = 1;
                note("struck " + std::to_string(ia->devHurtEnemiesOnScreen(1 << 20, 1 << 20)));
                struck = true;
            }
            return;
        }
        if (!inBattle) return;
        if (!g->logic->event.isNull() || !g->heroApi || g->heroApi->isLocked()) return;
        inBattle = false;
        ended++;
        note("ended " + std::to_string(ended));
        // The sounds still playing end now: a short one's channel lasts by the wall clock.
        if (auto& sound = hxd::snd::Manager::instance) sound->stopAll();
        kindsAfter.push_back(play::liveObjectKinds());
        if (started < rounds) enterCampToFight();
    }
};

}  // namespace

// The camp's battle won, then fought again as the bench's long run fights it (the camp entered
// again with its flags cleared): the second battle starts and ends like the first, and after it
// the live objects are back to their count after the first, kind by kind: nothing of a battle is
// kept for the next.
TEST(PlayTestTactics, TheCampsBattleFoughtAgainStartsEndsAndKeepsNothing) {
    constexpr int FRAMES = 900;
    auto player = std::make_shared<Winner>();
    Scenario s;
    s.screen(480, 270).frames(FRAMES).atChapter(Step::Capital);
    s.call(START, [] {
        rt::Object::setTracking(true);
        enterCampToFight();
    });
    s.call(FRAMES - 1, [] { rt::Object::setTracking(false); });
    s.watch("battle", battle).watch("hero", hero);
    s.watch("player", [player] {
        player->step();
        return player->log;
    });
    s.watch("rounds", [player] { return std::to_string(player->started) + " " + std::to_string(player->ended); });
    s.watch("kinds", [player] {
        std::string all;
        if (player->kindsAfter.size() < 2) return all;
        for (auto& k : player->kindsAfter) all += k + "|";
        return all;
    });
    auto r = play::play(s);
    auto& b = r.watches["battle"];
    ASSERT_EQ(b.size(), size_t(FRAMES)) << r.text();
    const std::string& log = r.watches["player"].back();
    std::printf("player: %s\n", log.c_str());
    for (size_t f = 0; f < b.size(); f += 50) std::printf("%zu %s | %s\n", f, r.watches["hero"][f].c_str(), b[f].c_str());
    ASSERT_EQ(r.watches["rounds"].back(), "2 2") << log;
    const std::string& kinds = r.watches["kinds"].back();
    size_t cut = kinds.find('|');
    ASSERT_NE(cut, std::string::npos);
    // No kind grows (one of the first battle's textures may go by the second's end).
    std::string grown = play::kindsDifference(kinds.substr(0, cut), kinds.substr(cut + 1, kinds.size() - cut - 2));
    EXPECT_EQ(grown.find(" +"), std::string::npos) << grown << "\n" << log;
}

}  // namespace tactics_play_test
