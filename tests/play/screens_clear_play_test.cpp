// Play-tests of screens that hid what the player needs, each reached by the keys at the player's
// 1280 x 720 (and at 800 x 600 where the screen's shape changes what shows): the card duel's
// numbers clear of the line that says how the turn ends; the gem quest's arrival before Olaf, its
// power browsed by the arrows though it cannot be paid, and its description's line breaks; the
// laboratory's robots and target marker in the window above the panel; the hero's head at the
// Foreland's north edge; the present forest's corner under the HUD; the capital engineer's name
// and his puzzle's give-up answers; the tactics action menu and Vadid's portrait; the past world
// map's people and chest.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "ent/FighterBase.h"
#include "ent/Npc.h"
#include "game/Game.h"
#include "game/Sprite.h"
#include "game/State.h"
#include "h2d/Scene.h"
#include "h2d/col/Bounds.h"
#include "h3d/scene/Scene.h"
#include "ent/l/Ally.h"
#include "ent/l/Mob.h"
#include "h2d/Anim.h"
#include "h2d/HtmlText.h"
#include "h2d/ScaleGrid.h"
#include "logic/LaboModeIA.h"
#include "logic/LaboUI.h"
#include "game/Sprite3d.h"
#include "ent/active/Active.h"
#include "ent/z/Mob.h"
#include "ent/t/Fighter.h"
#include "ent/t/Hero.h"
#include "logic/TacticsIA.h"
#include "logic/cg/Board.h"
#include "map/fx/Scene.h"
#include "logic/cg/Card.h"
#include "logic/cg/CardGame.h"
#include "logic/cg/CardUI.h"
#include "logic/cg/Player.h"
#include "play/card_pilot.h"
#include "play/harness.h"
#include "play/hud_panels.h"
#include "play/sample_picture.h"
#include "play/scene_rects.h"
#include "play/screen_project.h"
#include "play/tactics_pilot.h"
#include "play/walk_arrow.h"
#include "h2d/Bitmap.h"
#include "h2d/Font.h"
#include "h2d/Text.h"
#include "h2d/Tile.h"
#include "ui/Dialog.h"
#include "ui/SelectMenu.h"
#include "ui/ATB.h"
#include "ui/enigma/Puzzle.h"
#include "ui/UI.h"
#include "ui/vq/Fighter.h"
#include "ui/vq/Power.h"
#include "ui/vq/VikingQuest.h"

namespace screens_clear_play_test {

using play::Scenario;

namespace {

struct Size {
    int w, h;
};
const Size kScreens[] = {{1280, 720}, {800, 600}};

std::string sizeName(const Size& s) { return std::to_string(s.w) + "x" + std::to_string(s.h); }

// Of a watch that answers "-" while what it reads is absent and "" while that is clear of every
// fault: in how many frames it was there, and the first fault with its frame ("" without one).
struct Faults {
    int frames = 0;
    std::string first;
};
Faults faultsIn(const std::vector<std::string>& w) {
    Faults out;
    for (size_t f = 0; f < w.size(); f++) {
        if (w[f] == "-") continue;
        out.frames++;
        if (out.first.empty() && !w[f].empty()) out.first = "frame " + std::to_string(f) + ":" + w[f];
    }
    return out;
}

// ---- The card duel

// The player of the duel: lines and questions read and answered yes, his turns played by the keys
// the screen asks for.
struct CardPlayer {
    card_pilot::CardKeys keys;
    void operator()() {
        if (!keys.ready()) return;
        Game& g = *Game::inst;
        auto* cg = logic::cg::CardGame::current;
        if (cg && cg->state.tag == logic::cg::State::Hero && !cg->lockKeys && g.ui->windows.empty()) return keys.playTurn(*cg);
        if (!g.ui->windows.empty()) keys.press(SDLK_RETURN);
    }
};

// While the line of the hero's turn shows: each number of a card on the table or in the hand that
// it covers or that lies outside the window (" <side> <card> <number> under the line" or "out");
// "-" while it does not show.
std::string cardNumbersCovered() {
    auto* cg = logic::cg::CardGame::current;
    Game* g = Game::inst.get();
    auto* scene = g ? dynamic_cast<h3d::scene::Scene*>(g->s3d.get()) : nullptr;
    if (!cg || !cg->turnTip || !cg->turnTip->parent || !scene || !scene->camera || !g->ui || !g->ui->s2d) return "-";
    auto [w, h] = screen_project::windowSize();
    double k = double(w) / g->ui->s2d->width;
    auto b = cg->turnTip->getBounds();
    play::Box tip{b->xMin * k, b->yMin * k, b->xMax * k, b->yMax * k};
    std::string out;
    auto check = [&](const std::string& who, logic::cg::Card* c) {
        if (!c || !c->obj || !c->obj->get_visible() || c->moving) return;
        const char* names[3] = {"cost", "attack", "life"};
        const char* parts[3] = {"Plane001", "Plane002", "Plane003"};
        for (int i = 0; i < 3; i++) {
            auto* p = c->part(parts[i]);
            if (!p || !p->get_visible()) continue;
            play::Box n = screen_project::project(*scene->camera, *p);
            if (n.x1 <= n.x0) continue;
            if (n.meets(tip)) out += " " + who + " " + c->id.utf8() + " " + names[i] + " under the line";
            if (!screen_project::inWindow(n)) out += " " + who + " " + c->id.utf8() + " " + names[i] + " out";
        }
    };
    // The sides' life and gold digits on the board.
    if (cg->bg && cg->bg->obj)
        for (const char* n : {"life01", "life02", "gold01", "gold02", "life03", "life04", "gold03", "gold04"})
            if (auto d = cg->bg->obj->getObjectByName(rt::String(n)); d && d->get_visible()) {
                play::Box b = screen_project::project(*scene->camera, *d);
                if (b.x1 > b.x0 && b.meets(tip)) out += std::string(" counter ") + n + " under the line";
            }
    for (auto* side : {cg->hero.get(), cg->ia.get()}) {
        if (!side) continue;
        std::string who = side == cg->hero.get() ? "hero's" : "gambler's";
        for (auto& row : side->board)
            for (auto& c : row) check(who, c.get());
        for (auto& c : side->hand) check(who + " hand", c.get());
    }
    return out;
}

}  // namespace

// The card duel against the gambler's weak deck, by keys: through the hero's first turns, while
// the line that says how his turn ends shows, every number of the cards on the table and in the
// hands is inside the window and clear of the line (it stood over the bottom row's numbers and the
// hand's third card at 1280 x 720).
TEST(PlayTestScreensClear, TheCardDuelsNumbersStayClearOfTheTurnsLine) {
    constexpr int FRAMES = 700;
    for (const Size& size : kScreens) {
        SCOPED_TRACE(sizeName(size));
        Scenario s;
        s.screen(size.w, size.h).frames(FRAMES).atChapter(Step::Labo);
        s.call(5, [] {
            Game& g = *Game::inst;
            for (const char* c : {"bear", "rat", "squirrel"}) g.state->cards.push_back(rt::String(c));
            auto hero = g.hero;
            auto npc = rt::create<ent::Npc>(rt::String("Gambler"), rt::String(), rt::String("mole"), hero->sprite->x + 1, hero->sprite->y);
            npc->heroHit();
        });
        auto player = std::make_shared<CardPlayer>();
        for (int f = 6; f < FRAMES - 2; f++) s.call(f, [player] { (*player)(); });
        s.watch("covered", cardNumbersCovered).screenshot(225, "placing" + sizeName(size));
        auto r = play::play(s);
        const auto& w = r.watches["covered"];
        ASSERT_EQ(w.size(), size_t(FRAMES)) << r.text();
        Faults faults = faultsIn(w);
        EXPECT_EQ(faults.first, "");
        EXPECT_GT(faults.frames, 100) << "the hero's turns' line";
    }
}

namespace {

// ---- The gem quest

using ui::vq::VikingQuest;

template <class W>
W* openWindow() {
    Game* g = Game::inst.get();
    if (g && g->ui)
        for (auto& w : g->ui->windows)
            if (auto* x = dynamic_cast<W*>(w.get())) return x;
    return nullptr;
}

// "<hero's tile x> <y> dir <d> | olaf <tile x> <y>".
std::string heroByOlaf() {
    Game* g = Game::inst.get();
    if (!g || !g->hero) return "-";
    char b[96];
    std::snprintf(b, sizeof b, "%d %d dir %d", int(g->hero->sprite->x), int(g->hero->sprite->y), int(g->hero->sprite->dir));
    std::string out = b;
    for (auto& e : g->entities)
        if (auto* n = dynamic_cast<ent::Npc*>(e.get()); n && n->npcKind == rt::String("Viking01")) {
            std::snprintf(b, sizeof b, " | olaf %d %d", int(n->sprite->x), int(n->sprite->y));
            out += b;
        }
    return out;
}

// The player at the gem board: confirm where the hero lands (no arrow pressed), the lines read
// and yes answered; at his turn the sword (the powers) and then one press of Down, each key some
// frames after the one before.
struct GemPlayer : play::KeyTaps {
    int turnAt = -1, wait = 40;  // the first key some time after the arrival
    bool talked = false;
    void step() {
        if (!tick() || --wait > 0) return;
        wait = 10;
        VikingQuest* w = VikingQuest::inst;
        if (!w) {
            if (openWindow<ui::SelectMenu>() || openWindow<ui::Dialog>()) return tap(SDLK_g);
            if (talked) return;  // the first confirm opened nothing
            talked = true;
            note("confirm");
            return tap(SDLK_g);
        }
        if (w->lock || w->currPlayer != w->hero) return;
        if (turnAt < 0) turnAt = frame;
        if (frame - turnAt < 20) return;
        if (w->modeSelect == 0) {
            note("powers");
            return tap(SDLK_f);
        }
        if (w->powerSelect < 0) {
            note("down");
            return tap(SDLK_DOWN);
        }
    }
};

// The hero's power plates: "<kind> <plate's tile x> <y>" for each, and the browsed one's index;
// then the description's text, whether it wraps, and what its font draws for a line break.
std::string powersWatch() {
    VikingQuest* w = VikingQuest::inst;
    if (!w || !w->hero) return "-";
    std::string out = "browsed " + std::to_string(w->powerSelect) + " mode " + std::to_string(w->modeSelect) + ";";
    for (auto& p : w->hero->powers) {
        if (!p || !p->bg || !p->bg->tile) continue;
        out += " " + p->kind.utf8() + (p->active ? " paid " : " greyed ") + std::to_string(p->bg->tile->x) + " " +
               std::to_string(p->bg->tile->y) + ";";
    }
    if (w->powerInfos)
        for (auto& c : w->powerInfos->children)
            if (auto* t = dynamic_cast<h2d::Text*>(c.get()); t && t->font) {
                h2d::FontChar* br = t->font->getGlyph('\n');
                bool wraps = t->get_textHeight() > t->font->lineHeight;
                out += std::string(" text ") + (wraps ? "wrapped" : "one line") + ", its line break " +
                       (br == t->font->defaultChar.get() || (br->t && br->t->width > 0) ? "drawn as the missing character" : "drawn as nothing");
            }
    return out;
}

}  // namespace

// The gem quest's village, by keys at 1280 x 720: the hero arrives on the tile before Olaf, the
// first champion, facing him (he arrived two tiles below him and half a tile aside), and walks up
// against him. Confirm alone, no arrow pressed (it did nothing: the hero stood beyond its reach),
// and yes open the board; at his first turn the sword turns to the powers and one press of
// Down chooses Deza's, which the board's first turn leaves unpaid: its plate is lit all the same
// (it kept the look of the powers not chosen, and the press seemed to do nothing), and its
// description, wrapped on two lines, breaks them with nothing drawn at the break (a square stood
// at the end of the first line).
TEST(PlayTestScreensClear, TheGemQuestOpensBeforeOlafAndShowsThePowerDownChose) {
    constexpr int FRAMES = 520;
    Scenario s;
    s.screen(1280, 720).frames(FRAMES).atChapter(Step::Vq).watch("hero", heroByOlaf).watch("powers", powersWatch);
    auto player = std::make_shared<GemPlayer>();
    for (int f = 20; f < FRAMES; f++) s.call(f, [player] { player->step(); });
    s.watch("log", [player] { return player->log; });
    s.screenshot(FRAMES - 1, "browsed");
    auto r = play::play(s);
    const auto& hero = r.watches["hero"];
    ASSERT_EQ(hero.size(), size_t(FRAMES)) << r.text();
    // Arrived: Olaf's tile is the one above the hero's, and the hero faces up (1).
    int hx = 0, hy = 0, dir = 0, ox = 0, oy = 0;
    ASSERT_EQ(std::sscanf(hero[10].c_str(), "%d %d dir %d | olaf %d %d", &hx, &hy, &dir, &ox, &oy), 5) << hero[10];
    EXPECT_TRUE(hx == ox && hy == oy + 1 && dir == 1) << "arrived at " << hero[10];
    // The power browsed: its plate is none of the plates of the powers not browsed.
    const std::string& last = r.watches["powers"].back();
    std::printf("%s\n%s\n", r.watches["log"].back().c_str(), last.c_str());
    ASSERT_EQ(last.rfind("browsed 0 mode 1;", 0), 0u) << last;
    auto plateOf = [&](const std::string& kind) {
        size_t at = last.find(" " + kind + " ");
        return at == std::string::npos ? std::string() : last.substr(at + kind.size() + 2, last.find(';', at) - at - kind.size() - 2);
    };
    std::string deza = plateOf("deza"), vadid = plateOf("vadid"), rariza = plateOf("rariza");
    ASSERT_EQ(deza.rfind("greyed ", 0), 0u) << "Deza's power unpaid: " << last;
    for (const std::string& other : {vadid, rariza}) EXPECT_NE(deza.substr(7), other.substr(other.find(' ') + 1)) << last;
    EXPECT_NE(last.find("text wrapped, its line break drawn as nothing"), std::string::npos) << last;
}

namespace {

// ---- The laboratory

// Where the laboratory's robots and their target marker stand in the window: " <robot> out" for a
// figure or a marker not wholly inside the window, " <robot> under the panel" for one the panel or
// the command list covers (the marker only while shown); "-" outside the battle.
std::string robotsFraming() {
    Game* g = Game::inst.get();
    auto ia = g ? g->laboModeIA : nullptr;
    if (!ia || !g->ui || !g->ui->s2d || !g->sfx) return "-";
    int zoom = g->sfx->get_zoom(), hz = g->ui->s2d->get_zoom();
    play::Box window{0, 0, double(g->sfx->width * zoom), double(g->sfx->height * zoom)};
    std::vector<play::Box> panels;
    if (ia->atb && ia->atb->bg && ia->atb->bg->parent) panels.push_back(play::onScreen(*ia->atb->bg, hz));
    if (ia->laboUI && ia->laboUI->selectMenu && ia->laboUI->selectMenu->cont && ia->laboUI->selectMenu->cont->parent)
        panels.push_back(play::onScreen(*ia->laboUI->selectMenu->cont, hz));
    std::string out;
    auto check = [&](const std::string& what, h2d::Anim& s) {
        scene_rects::Rect ink = scene_rects::frameInk(s, nullptr, what);
        if (ink.empty()) return;
        play::Box b{ink.x0 * zoom, ink.y0 * zoom, ink.x1 * zoom, ink.y1 * zoom};
        if (b.x0 < window.x0 || b.y0 < window.y0 || b.x1 > window.x1 || b.y1 > window.y1) out += " " + what + " out";
        for (auto& p : panels)
            if (b.meets(p)) {
                out += " " + what + " under the panel";
                break;
            }
    };
    for (auto& m : ia->monsters) {
        if (!m || m->isRemoved() || m->life <= 0 || !m->sprite->anim) continue;
        std::string name = m->kind.name.utf8();
        check(name, *m->sprite->anim);
        if (m->cursor && m->cursor->visible) check(name + "'s marker", *m->cursor);
    }
    return out;
}

// The hero's life and its maximum as the panel shows them.
std::string heroLifeShown() {
    Game* g = Game::inst.get();
    auto ia = g ? g->laboModeIA : nullptr;
    if (!ia || ia->allies.empty() || !ia->allies[0]->texteLife || !ia->allies[0]->texteLifeMax) return "-";
    return ia->allies[0]->texteLife->text.utf8() + ia->allies[0]->texteLifeMax->text.utf8();
}

}  // namespace

// The laboratory's battle, by keys at 1280 x 720 and 800 x 600: walked into from its door, the
// battle starts; the hero's first command, Attack, opens the choice of its target, and the arrows
// go through every robot. All the while each robot stands wholly in the window above the panel
// and the command list, and so does the marker over the one chosen (the top row of robots stood
// above the screen, feet and shadows shown, and the marker on the top edge). The hero's life, at
// 1, reads "1/156".
TEST(PlayTestScreensClear, TheLaboratorysRobotsAndTheirMarkerStandInTheWindow) {
    constexpr int FRAMES = 560, LIFE = FRAMES - 20;
    for (const Size& size : kScreens) {
        SCOPED_TRACE(sizeName(size));
        Scenario s;
        s.screen(size.w, size.h).frames(FRAMES).atChapter(Step::Labo).watch("robots", robotsFraming).watch("life", heroLifeShown);
        // North from the door into the hall, until the battle starts.
        s.keyDown(10, SDLK_UP);
        auto keys = std::make_shared<play::KeyTaps>();
        auto started = std::make_shared<int>(-1);
        for (int f = 11; f < LIFE; f++)
            s.call(f, [keys, started] {
                Game* g = Game::inst.get();
                bool ready = keys->tick();
                auto ia = g ? g->laboModeIA : nullptr;
                if (!ia) return;
                if (*started < 0) *started = keys->frame, play::pushKey(false, SDLK_UP);
                if (!ready || keys->frame - *started < 30 || keys->frame % 12) return;
                auto& ui = *ia->laboUI;
                // Attack, then its target: each robot in turn, to the right.
                if (ui.choiceMode) return keys->tap(SDLK_RIGHT);
                if (ui.selectMenu && ui.owner && !ui.owner->kind.name.isNull()) return;
                if (ui.selectMenu) keys->tap(SDLK_g);
            });
        s.call(LIFE, [] {
            auto ia = Game::inst->laboModeIA;
            if (!ia || ia->allies.empty()) return;
            ia->allies[0]->life = 1;
            ia->atb->majLife();
        });
        s.screenshot(300, "choice" + sizeName(size));
        auto r = play::play(s);
        const auto& w = r.watches["robots"];
        ASSERT_EQ(w.size(), size_t(FRAMES)) << r.text();
        Faults faults = faultsIn(w);
        EXPECT_GT(faults.frames, 300) << "the battle";
        EXPECT_EQ(faults.first, "");
        EXPECT_EQ(r.watches["life"].back(), "1/156");
    }
}

namespace {

// ---- The Foreland's north edge

// The window x of the hero's place in the 3D view ("-" without one).
std::string heroWindowX() {
    Game* g = Game::inst.get();
    auto* scene = g ? dynamic_cast<h3d::scene::Scene*>(g->s3d.get()) : nullptr;
    if (!scene || !scene->camera || !g->hero) return "-";
    h3d::col::Bounds at;
    at.xMin = at.xMax = g->hero->sprite->x, at.yMin = at.yMax = g->hero->sprite->y, at.zMin = at.zMax = g->hero->sprite->get_z();
    char b[96];
    std::snprintf(b, sizeof b, "%.0f %.2f %.2f", screen_project::project(*scene->camera, at).x0, g->hero->sprite->x, g->hero->sprite->y);
    return b;
}

// The hero's hair in a picture: the topmost row holding its brown within 60 pixels of column x,
// and how many of its pixels there are; -1 rows without any.
std::pair<int, int> hairIn(const play::Report::Picture& p, int x) {
    int top = -1, n = 0;
    for (int y = 0; y < p.height / 2; y++)
        for (int i = std::max(0, x - 60); i < std::min(p.width, x + 60); i++)
            if (play::near(p.at(i, y), 0x441E08FF, 14)) {
                if (top < 0) top = y;
                n++;
            }
    return {top, n};
}

}  // namespace

// The futur's Foreland, by keys at 1280 x 720 and 800 x 600: the hero walks up the meadow's west
// column to its north edge, where the view stops (it keeps the map's height by margins of nine
// cells the level cannot hold): there his head stays wholly in the window, a margin below its top
// edge (his hair touched the top row, the top of his head cut off).
TEST(PlayTestScreensClear, TheForelandsNorthEdgeKeepsTheHerosHeadInView) {
    constexpr int FRAMES = 260, NORTH = 200;
    for (const Size& size : kScreens) {
        SCOPED_TRACE(sizeName(size));
        {
            const double column = 12.5;
            Scenario s;
            s.screen(size.w, size.h).frames(FRAMES).atChapter(Step::Futur).watch("hero", heroWindowX);
            auto keys = std::make_shared<play::HeldKeys>();
            // Along the meadow's west road to the column, then north until stopped.
            for (int f = 10; f < NORTH; f++)
                s.call(f, [keys, column] {
                    Game* g = Game::inst.get();
                    if (!g || !g->hero) return;
                    keys->holdDir(walk_arrow::towards(column - g->hero->sprite->x, -20, false, 0.1));
                });
            s.call(NORTH, [keys] { keys->holdDir(play::HeldKeys::NONE); });
            s.screenshot(FRAMES - 2, "north" + sizeName(size));
            auto r = play::play(s);
            const auto& w = r.watches["hero"];
            ASSERT_EQ(w.size(), size_t(FRAMES)) << r.text();
            EXPECT_EQ(w[NORTH - 40], w[NORTH - 1]) << "still walking north";
            int x = 0;
            ASSERT_EQ(std::sscanf(w[FRAMES - 2].c_str(), "%d", &x), 1) << w[FRAMES - 2];
            ASSERT_EQ(r.pictures.size(), 1u);
            auto [top, n] = hairIn(r.pictures[0], x);
            std::printf("%s at the north edge: %s, hair from row %d (%d pixels)\n", sizeName(size).c_str(), w[FRAMES - 2].c_str(), top, n);
            EXPECT_GT(n, 50) << "his hair in the picture";
            EXPECT_GE(top, r.pictures[0].height / 60) << "his head cut by the window's top edge";
        }
    }
}

namespace {

// ---- The present forest's corner

// "<x> <y>" of the hero, " under <panel>" for each HUD panel his figure meets, " in a wall" while
// his box overlaps a solid cell.
std::string heroInCorner() {
    Game* g = Game::inst.get();
    if (!g || !g->hero || !g->level) return "-";
    char b[64];
    std::snprintf(b, sizeof b, "%.2f %.2f", g->hero->sprite->x, g->hero->sprite->y);
    std::string met = hud_panels::heroMeets();
    return b + (met == "-" || met.empty() ? std::string() : " under" + met) + (g->hero->isStuckInWall() ? " in a wall" : "");
}

}  // namespace

// The present forest, by keys at 1280 x 720 and 800 x 600 (the view stops at the map's top and
// left edges, so the HUD's panels lie over the glade's north-west corner): the hero walks east off
// the village road, north to the glade's top and west into its corner as far as the walls let him; there a
// slime comes at him from the south-east and its blows throw him back towards the corner. All the
// while his figure stays clear of every panel and his box of the walls (the wall layer left the
// corner open: he stood under the status panel).
TEST(PlayTestScreensClear, ThePresentForestsCornerKeepsTheHeroClearOfTheHud) {
    constexpr int FRAMES = 700, CORNER = 300;
    for (const Size& size : kScreens) {
        SCOPED_TRACE(sizeName(size));
        Scenario s;
        s.screen(size.w, size.h).frames(FRAMES).atChapter(Step::Forest).watch("hero", heroInCorner);
        s.keyDown(10, SDLK_RIGHT).keyUp(30, SDLK_RIGHT).keyDown(32, SDLK_UP).keyDown(120, SDLK_LEFT);
        s.keyUp(CORNER, SDLK_UP).keyUp(CORNER, SDLK_LEFT);
        s.call(CORNER + 10, [] {
            auto& h = *Game::inst->hero->sprite;
            ent::z::Mob::create(rt::String("ZSlime"), h.x + 0.9, h.y + 0.9);
        });
        s.screenshot(CORNER - 1, "corner");
        auto r = play::play(s);
        const auto& w = r.watches["hero"];
        ASSERT_EQ(w.size(), size_t(FRAMES)) << r.text();
        EXPECT_EQ(w[CORNER - 40], w[CORNER - 1]) << "still walking into the corner";
        for (size_t f = 10; f < w.size(); f++) ASSERT_EQ(w[f].find(" under"), std::string::npos) << "frame " << f << ": " << w[f];
        for (size_t f = 10; f < w.size(); f++) ASSERT_EQ(w[f].find(" in a wall"), std::string::npos) << "frame " << f << ": " << w[f];
        // Thrown back at least once: he moved while no key was held.
        bool thrown = false;
        for (int f = CORNER + 11; f < FRAMES; f++) thrown = thrown || w[size_t(f)].substr(0, 11) != w[size_t(CORNER + 10)].substr(0, 11);
        EXPECT_TRUE(thrown) << "the slime's blows: " << w.back();
    }
}

namespace {

// ---- The capital's puzzle

// The speakers named on the open speech boxes (the puzzle's own first), and " answers over a box"
// while the choice list meets a speech box other than the question it answers (the last one).
std::string puzzleBoxes() {
    Game* g = Game::inst.get();
    if (!g || !g->ui) return "-";
    std::vector<ui::Dialog*> boxes;
    ui::SelectMenu* list = nullptr;
    for (auto& w : g->ui->windows) {
        if (auto* d = dynamic_cast<ui::Dialog*>(w.get())) boxes.push_back(d);
        if (auto* m = dynamic_cast<ui::SelectMenu*>(w.get())) list = m;
    }
    std::string out;
    for (auto* d : boxes) {
        std::string name = d->speaker.name.isNull() ? std::string("-") : d->speaker.name.utf8();
        out += (dynamic_cast<ui::enigma::Puzzle*>(d) ? "puzzle " : "box ") + name + "; ";
    }
    if (list)
        for (size_t i = 0; i + 1 < boxes.size(); i++) {
            const ui::Window& b = *boxes[i];
            if (list->get_x() < b.get_x() + b.width && b.get_x() < list->get_x() + list->width && list->get_y() < b.get_y() + b.height &&
                b.get_y() < list->get_y() + list->height)
                out += "answers over a box; ";
        }
    return out + (list ? "answers" : "");
}

// The player at the capital's engineer: up to him, every line read; once the puzzle takes the
// keys, cancel, and the question read.
struct PuzzlePlayer : play::KeyTaps {
    play::HeldKeys held;
    bool there = false, faced = false, asked = false;
    int wait = 0;
    void step() {
        if (!tick() || --wait > 0) return;
        wait = 10;
        Game* g = Game::inst.get();
        if (!g || !g->hero) return;
        ui::enigma::Puzzle* puzzle = openWindow<ui::enigma::Puzzle>();
        if (!puzzle && !openWindow<ui::Dialog>()) {
            if (!there) {
                wait = 0;
                auto d = walk_arrow::towards(14.5 - g->hero->sprite->x, 7.5 - g->hero->sprite->y, true, 0.15);
                held.holdDir(d);
                there = d == play::HeldKeys::NONE;
                return;
            }
            // Face him, then the action key.
            faced = !faced;
            return tap(faced ? SDLK_UP : SDLK_g, 4);
        }
        held.holdDir(play::HeldKeys::NONE);
        if (puzzle && puzzle->start && !asked) {
            asked = true;
            note("cancel");
            return tap(SDLK_BACKSPACE);
        }
        if (!openWindow<ui::SelectMenu>()) tap(SDLK_g);
    }
};

}  // namespace

// The capital's engineer and his pipes, by keys at 1280 x 720: walked up to, faced and spoken to,
// he names himself the engineer on his lines (they were labelled "Old Ferro", the workshop's
// machinist, whose character he borrowed). Once the puzzle takes the keys, cancel asks "Give up
// this puzzle?": its yes and no stand clear of the puzzle's instructions (they stood over them, in
// a bubble over the hero, who stands below the instructions' box).
TEST(PlayTestScreensClear, TheEngineerNamesHimselfAndTheGiveUpAnswersLeaveHisInstructionsClear) {
    constexpr int FRAMES = 760;
    Scenario s;
    s.screen(1280, 720).frames(FRAMES).atChapter(Step::Capital).watch("boxes", puzzleBoxes);
    auto player = std::make_shared<PuzzlePlayer>();
    for (int f = 10; f < FRAMES - 2; f++) s.call(f, [player] { player->step(); });
    s.watch("log", [player] { return player->log; });
    s.screenshot(FRAMES - 1, "give up");
    auto r = play::play(s);
    const auto& w = r.watches["boxes"];
    ASSERT_EQ(w.size(), size_t(FRAMES)) << r.text();
    int puzzle = -1, answers = -1;
    for (size_t f = 0; f < w.size(); f++) {
        if (puzzle < 0 && w[f].find("puzzle ") != std::string::npos) puzzle = int(f);
        if (answers < 0 && w[f].find("answers") != std::string::npos) answers = int(f);
    }
    ASSERT_GE(puzzle, 0) << "the puzzle never opened: " << r.watches["log"].back();
    EXPECT_EQ(w[size_t(puzzle)].rfind("puzzle Engineer;", 0), 0u) << w[size_t(puzzle)];
    ASSERT_GE(answers, 0) << "no question: " << r.watches["log"].back();
    for (size_t f = size_t(answers); f < w.size(); f++) ASSERT_EQ(w[f].find("over a box"), std::string::npos) << "frame " << f << ": " << w[f];
}

namespace {

// ---- The tactics battle

ent::t::Fighter* unitNamed(logic::TacticsIA& ia, const char* npc) {
    for (auto& u : ia.allies)
        if (u && u->kind.tag == ent::EntityKind::ENpc && u->kind.name == rt::String(npc)) return u.get();
    return nullptr;
}

// The open action menu: " over <unit>" for each unit whose figure it meets, " out" when it is not
// wholly in the HUD; "-" without it.
std::string actionMenuFraming() {
    Game* g = Game::inst.get();
    auto ia = g ? g->tacticsIA : nullptr;
    if (!ia || !ia->sel || ia->sel->isRemoved() || !g->ui || !g->ui->s2d || !g->sfx) return "-";
    auto& m = *ia->sel;
    // Window pixels a HUD pixel and a world pixel take.
    auto [winW, winH] = screen_project::windowSize();
    double hz = double(winW) / g->ui->s2d->width, zoom = double(winW) / g->sfx->width;
    play::Box menu{m.get_x() * hz, m.get_y() * hz, (m.get_x() + m.width) * hz, (m.get_y() + m.height) * hz};
    std::string out;
    if (menu.x0 < 0 || menu.y0 < 0 || menu.x1 > winW || menu.y1 > winH) out += " out";
    for (auto& u : ia->fighters) {
        if (!u || u == ia->currentFighter || u->isRemoved() || !u->sprite || !u->sprite->anim) continue;
        scene_rects::Rect r = scene_rects::frameInk(*u->sprite->anim, nullptr, "");
        if (r.empty()) continue;
        if (menu.meets(play::Box{r.x0 * zoom, r.y0 * zoom, r.x1 * zoom, r.y1 * zoom}))
            out += " over " + (u->kind.name.isNull() ? std::string("hero") : u->kind.name.utf8());
    }
    return out;
}

// The tip's large portrait in the window, "x0 y0 x1 y1", and whose it is ("-" without).
std::string tipPortrait() {
    Game* g = Game::inst.get();
    auto ia = g ? g->tacticsIA : nullptr;
    if (!ia || !ia->tip || !ia->grosPortrait || !ia->grosPortrait->parent || !ia->target || !g->ui || !g->ui->s2d) return "-";
    scene_rects::Rect r = scene_rects::bitmapRect(*ia->grosPortrait, nullptr, "");
    double hz = double(screen_project::windowSize().first) / g->ui->s2d->width;
    char b[96];
    std::snprintf(b, sizeof b, "%.0f %.0f %.0f %.0f ", r.x0 * hz, r.y0 * hz, r.x1 * hz, r.y1 * hz);
    return b + (ia->target->kind.name.isNull() ? std::string("hero") : ia->target->kind.name.utf8());
}

// The player of the demons' first field: into the field, the cursor on the hero, confirm until
// his action menu opens; then cancel back and the cursor on Vadid, whose tip then shows.
struct TacticsPlayer : play::KeyTaps {
    play::HeldKeys held;
    int stage = 0, at = 0;
    bool waited = false;
    void step() {
        Game* g = Game::inst.get();
        bool ready = tick();
        auto ia = g ? g->tacticsIA : nullptr;
        if (!ia) {
            if (g && g->hero) held.holdDir(walk_arrow::towards(8.5 - g->hero->sprite->x, 6.5 - g->hero->sprite->y, true, 0.15));
            return;
        }
        held.holdDir(play::HeldKeys::NONE);
        if (!ready || frame % 20) return;
        auto h = ia->getHero();
        ent::t::Fighter* vadid = unitNamed(*ia, "Vadid");
        if (!h || !vadid) return;
        if (stage == 0) {
            if (ia->sel) {
                stage = 1, at = frame;
                return note("menu");
            }
            if (tactics_pilot::cursorTo(*this, *ia, h->get_px(), h->get_py())) tap(SDLK_g);
            return;
        }
        if (stage == 1) {
            if (frame - at < 60) return;
            // Wait (the line the menu opens on) ends his action; then to Vadid.
            if (ia->sel && !ia->sel->isRemoved()) {
                if (!waited) waited = true, tap(SDLK_g);
                return;
            }
            if (tactics_pilot::cursorTo(*this, *ia, vadid->get_px(), vadid->get_py())) stage = 2, note("on Vadid");
        }
    }
};

}  // namespace

// The demons' first field, by keys at 1280 x 720 and 800 x 600: the battle starts where the hero
// stands, and confirm on him opens his action menu: it covers none of the units (over him it
// covered the two demons in front of him) and stands in the window. Then, the cursor on Vadid, the
// tip's portrait shows him as his figure does: white hair over a blue robe (it showed dark hair
// over a red armour).
TEST(PlayTestScreensClear, TheTacticsMenuLeavesTheUnitsInViewAndVadidsPortraitIsHisFigure) {
    constexpr int FRAMES = 640;
    // The portrait's foot, its robe: the figure's blue (its sheet's "cloth" and "top").
    {
        play::SamplePng portrait("ui/portrait/vadid.png");
        ASSERT_TRUE(portrait.px) << "run from the build folder after the content generator";
        int blue = 0, n = 0;
        for (int y = 36; y < 42; y++)
            for (int x = 6; x < 16; x++, n++) {
                uint32_t c = portrait.at(x, y);
                int r_ = int(c >> 24), g_ = int((c >> 16) & 255), b_ = int((c >> 8) & 255);
                blue += b_ > r_ + 50 && b_ > g_ + 20;
            }
        EXPECT_GT(blue, n / 2) << "the portrait's robe";
    }
    for (const Size& size : kScreens) {
        SCOPED_TRACE(sizeName(size));
        Scenario s;
        s.screen(size.w, size.h).frames(FRAMES).atChapter(Step::Demonia).watch("menu", actionMenuFraming).watch("tip", tipPortrait);
        auto player = std::make_shared<TacticsPlayer>();
        for (int f = 10; f < FRAMES - 2; f++) s.call(f, [player] { player->step(); });
        s.watch("log", [player] { return player->log; });
        s.screenshot(FRAMES - 1, "vadid" + sizeName(size)).screenshot(280, "m" + sizeName(size));
        auto r = play::play(s);
        const auto& menu = r.watches["menu"];
        ASSERT_EQ(menu.size(), size_t(FRAMES)) << r.text();
        Faults faults = faultsIn(menu);
        EXPECT_EQ(faults.first, "");
        EXPECT_GT(faults.frames, 30) << "the action menu: " << r.watches["log"].back();
        // Vadid's portrait in the last picture: light hair at its top (the tip's box covers its
        // foot).
        const std::string& tip = r.watches["tip"].back();
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        char who[32] = {};
        ASSERT_EQ(std::sscanf(tip.c_str(), "%d %d %d %d %31s", &x0, &y0, &x1, &y1, who), 5) << tip << " " << r.watches["log"].back();
        ASSERT_EQ(std::string(who), "Vadid") << r.watches["log"].back();
        const auto& p = r.pictures.at(0);
        auto share = [&](double fy0, double fy1, auto is) {
            int w = x1 - x0, h = y1 - y0;
            return p.share(x0 + w * 12 / 44, y0 + int(h * fy0), x0 + w * 32 / 44, y0 + int(h * fy1), is);
        };
        double lightHair = share(8.0 / 44, 13.0 / 44, [](int r_, int g_, int b_) { return r_ > 170 && g_ > 170 && b_ > 170; });
        double darkHair = share(8.0 / 44, 13.0 / 44, [](int r_, int g_, int b_) { return r_ < 70 && g_ < 70 && b_ < 70; });
        std::printf("%s: portrait hair %.2f light, %.2f dark\n", sizeName(size).c_str(), lightHair, darkHair);
        EXPECT_GT(lightHair, 0.4);
        EXPECT_LT(darkHair, 0.1);
    }
}

namespace {

// ---- The past world map

// "<id or kind>: <sheet>" of each character, monster and object the map shows, by the picture its
// frame is cut from.
std::string mapFigures() {
    Game* g = Game::inst.get();
    if (!g || !g->level) return "-";
    std::string out;
    for (auto& e : g->entities) {
        if (!e || e->isRemoved() || !e->sprite || !e->sprite->anim || !e->sprite->get_visible()) continue;
        std::string who;
        if (auto* n = dynamic_cast<ent::Npc*>(e.get())) who = n->npcKind.utf8();
        else if (e->kind.tag == ent::EntityKind::EMob || e->kind.tag == ent::EntityKind::EActive) who = e->kind.name.utf8();
        else continue;
        h2d::Tile* t = e->sprite->anim->getFrame();
        auto* tex = t ? t->getTexture() : nullptr;
        out += who + ": " + (tex ? tex->name.utf8() : std::string("?")) + "; ";
    }
    return out;
}

}  // namespace

// The past world map at the demons' camp, as the hero arrives there by the story (1280 x 720): the
// traveller and the smith are drawn as townsmen, the chest as a chest and the rat as a rat, each
// from its own picture (all of them were the map's placeholder, one purple creature, the people
// and the chest reading as monsters).
TEST(PlayTestScreensClear, ThePastWorldMapDrawsItsPeopleAndItsChestAsWhatTheyAre) {
    Scenario s;
    s.screen(1280, 720).frames(60).atChapter(Step::DCamp).watch("figures", mapFigures);
    s.keyDown(20, SDLK_LEFT).keyUp(40, SDLK_LEFT).screenshot(58, "map");
    auto r = play::play(s);
    const std::string& w = r.watches["figures"].back();
    std::printf("%s\n", w.c_str());
    EXPECT_EQ(w.find("none.png"), std::string::npos) << w;
    auto sheetOf = [&](const std::string& who) {
        size_t at = w.find(who + ": ");
        return at == std::string::npos ? std::string() : w.substr(at + who.size() + 2, w.find(';', at) - at - who.size() - 2);
    };
    std::string townsman = sheetOf("Townsman"), chest = sheetOf("Chest"), rat = sheetOf("ZRat");
    ASSERT_FALSE(townsman.empty() || chest.empty() || rat.empty()) << w;
    EXPECT_NE(townsman, chest);
    EXPECT_NE(townsman, rat);
    EXPECT_NE(chest, rat);
}

}  // namespace screens_clear_play_test
