// Play-tests of how the game's screens read in a still picture, each on a 16:9 screen whose HUD is
// 320 x 180: the speech box clear of the touch pad, the item pop-up with the item's own icon and
// text, the versus move list page, the title's mode description, and a small room framed by its
// walls.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "ent/Entity.h"
#include "ent/EntityKind.h"
#include "ent/FighterBase.h"
#include "game/Game.h"
#include "game/Input.h"
#include "game/Sprite.h"
#include "game/State.h"
#include "h2d/Bitmap.h"
#include "h2d/HtmlText.h"
#include "h2d/Scene.h"
#include "h2d/Text.h"
#include "h2d/col/Bounds.h"
#include "logic/Logic.h"
#include "map/Level.h"
#include "play/harness.h"
#include "play/sample_picture.h"
#include "play/style_watch.h"
#include "ui/Banners.h"
#include "ui/Dialog.h"
#include "ui/Menu.h"
#include "ui/Title.h"
#include "ui/UI.h"

namespace looks_screens_play_test {

using play::hudPixel;
using play::SamplePng;
using play::Scenario;

namespace {

using style_watch::windowOf;

std::string hudSize() {
    auto& hud = *Game::inst->ui;
    return std::to_string(hud.width) + " " + std::to_string(hud.height);
}

// The frame pixels of colour c inside the HUD rectangle [x0, x1) x [y0, y1).
int countIn(const play::Report::Picture& p, int hw, double x0, double y0, double x1, double y1, uint32_t c) {
    double k = double(p.width) / hw;
    int n = 0;
    for (int y = std::max(0, int(y0 * k)); y < std::min(p.height, int(y1 * k)); y++)
        for (int x = std::max(0, int(x0 * k)); x < std::min(p.width, int(x1 * k)); x++) n += p.at(x, y) == c;
    return n;
}

}  // namespace

// A speech box of a speaker with a portrait, on the hero's right, while the touch pad shows (no key
// used yet) and after a key took it away: the box's top rim and the portrait's top rows read as
// their pictures draw them, with no button of the pad over them.
TEST(PlayTestLooks, SpeechBoxIsClearOfTheTouchPad) {
    SamplePng speak("ui/speak.png"), portrait("ui/portrait/deza.png");
    ASSERT_TRUE(speak.px && portrait.px) << "run from the build folder after the content generator";
    // At 1280 x 720, the screen: the stick's base keeps its fixed 40 pixels from the corner,
    // which on a screen half as large reaches the box's left end.
    auto r = play::play(Scenario()
                            .screen(1280, 720)
                            .frames(26)
                            .call(4,
                                  [] {
                                      auto& hero = *Game::inst->hero->sprite;
                                      auto who = rt::create<ent::Entity>(ent::EntityKind::npc(rt::String("Deza")), hero.x + 2, hero.y);
                                      who->remove();
                                      rt::create<ui::Dialog>(rt::String("Up already? The elder waits."), nullptr, who);
                                  })
                            .watch("hud", hudSize)
                            .watch("box",
                                   [] {
                                       ui::Dialog* d = windowOf<ui::Dialog>();
                                       if (!d) return std::string("-");
                                       return std::to_string(int(d->cont->x)) + " " + std::to_string(int(d->cont->y)) + " " +
                                              (d->left ? "left" : "right");
                                   })
                            .watch("pad",
                                   [] {
                                       Input* in = Game::inst->input.get();
                                       return std::string(in && in->useTouch ? "touch" : "off");
                                   })
                            .screenshot(14, "touch")
                            .keyDown(16, SDLK_LEFT)
                            .keyUp(18, SDLK_LEFT)
                            .screenshot(24, "keys"));
    ASSERT_TRUE(r.errors.empty()) << r.text();
    ASSERT_EQ(r.pictures.size(), 2u) << r.text();
    EXPECT_EQ(r.watches["pad"][14], "touch");
    EXPECT_EQ(r.watches["pad"][24], "off");
    int hw = 0, hh = 0, bx = 0, by = 0;
    char side[8] = {};
    ASSERT_EQ(std::sscanf(r.watches["hud"][14].c_str(), "%d %d", &hw, &hh), 2);
    ASSERT_EQ(std::sscanf(r.watches["box"][14].c_str(), "%d %d %7s", &bx, &by, side), 3) << r.watches["box"][14];
    ASSERT_EQ(std::string(side), "right");
    // The portrait stands at the box's right end: p = ((66 - w) >> 1) + w + 5 from it, 7 above its bottom.
    int px = ui::Dialog::WIDTH - (((66 - portrait.w) >> 1) + portrait.w + 5), py = ui::Dialog::HEIGHT - portrait.h - 7;
    for (auto& p : r.pictures) {
        SCOPED_TRACE(p.label);
        int rim = 0, face = 0;
        for (int y = 0; y < 3; y++)
            for (int x = 0; x < ui::Dialog::WIDTH; x++) rim += hudPixel(p, hw, bx + x, by + y) != speak.at(x, y);
        for (int y = 0; y < 6; y++)
            for (int x = 0; x < portrait.w; x++) {
                uint32_t want = portrait.at(x, y);
                if ((want & 0xFF) == 0xFF && (want >> 8) != 0xFE29FE) face += hudPixel(p, hw, bx + px + x, by + py + y) != want;
            }
        EXPECT_EQ(rim, 0) << "pixels of the box's top rim covered";
        EXPECT_EQ(face, 0) << "pixels of the portrait's top rows covered";
    }
}

// A green potion received: the pop-up that names it shows the potion's own icon (the colours of its
// row of the item strip, none of the sword's) and its description with nothing left to fill.
TEST(PlayTestLooks, ItemPopUpShowsTheItemsOwnIconAndText) {
    SamplePng items("extra/items.png");
    ASSERT_TRUE(items.px) << "run from the build folder after the content generator";
    // The opaque colours of an icon's first frame; a row is 16 pixels of the strip.
    auto colours = [&](int row) {
        std::set<uint32_t> s;
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 16; x++)
                if ((items.at(x, 16 * row + y) & 0xFF) == 0xFF) s.insert(items.at(x, 16 * row + y));
        return s;
    };
    std::set<uint32_t> potion = colours(2), sword = colours(0), own, swordOnly;
    for (uint32_t c : potion)
        if (!sword.count(c)) own.insert(c);
    for (uint32_t c : sword)
        if (!potion.count(c)) swordOnly.insert(c);
    ASSERT_FALSE(own.empty());
    ASSERT_FALSE(swordOnly.empty());
    // The strip is fully up from frame 124 (the reception's 1.5 s, the hero's animation, the rise).
    constexpr int SHOT = 130;
    auto r = play::play(Scenario()
                            .screen(640, 360)
                            .frames(SHOT + 2)
                            .call(4, [] { Game::inst->logic->getItem(rt::String("GreenPotion"), [] {}); })
                            .watch("hud", hudSize)
                            .watch("popup",
                                   [] {
                                       auto* a = windowOf<ui::Achieve>();
                                       if (!a) return std::string("-");
                                       std::string text;
                                       for (auto& c : a->cont->children)
                                           if (auto* t = dynamic_cast<h2d::Text*>(c.get()); t && !dynamic_cast<h2d::HtmlText*>(c.get()))
                                               text = t->text.utf8();
                                       return std::to_string(int(a->cont->y)) + " " + text;
                                   })
                            .screenshot(SHOT));
    ASSERT_TRUE(r.errors.empty()) << r.text();
    ASSERT_EQ(r.pictures.size(), 1u) << r.text();
    int hw = 0, hh = 0;
    ASSERT_EQ(std::sscanf(r.watches["hud"][SHOT].c_str(), "%d %d", &hw, &hh), 2);
    const std::string& w = r.watches["popup"][SHOT];
    ASSERT_EQ(w.substr(0, w.find(' ')), std::to_string(hh - 30)) << "the strip not fully up: " << w;
    EXPECT_EQ(w.substr(w.find(' ') + 1), "Heals half of your life.");
    const auto& p = r.pictures[0];
    // The icon square: 30 x 30 at the strip's left end.
    int mine = 0, swords = 0;
    for (uint32_t c : own) mine += countIn(p, hw, 0, hh - 30, 30, hh, c);
    for (uint32_t c : swordOnly) swords += countIn(p, hw, 0, hh - 30, 30, hh, c);
    EXPECT_GT(mine, 40) << "the potion's colours in the icon square";
    EXPECT_EQ(swords, 0) << "the sword's colours in the icon square";
}

// The pause menu opened during a versus match shows the move list page: the moves' inputs with the
// fist and foot buttons of the match's touch pad and the names in the page's dark text over its
// parchment; the page's highlighted tab, past the tab bar's right end, keeps clear of the swaying
// right arrow.
TEST(PlayTestLooks, VersusMoveListShowsTheMovesAndItsTabTheArrow) {
    SamplePng sheet("ui/HUDsheet.png");
    ASSERT_TRUE(sheet.px) << "run from the build folder after the content generator";
    auto r = play::play(Scenario()
                            .screen(640, 360)
                            .frames(36)
                            .keyDown(5, SDLK_p)
                            .keyUp(7, SDLK_p)
                            // The match's page, turned to as a match opens the menu on it (a match
                            // takes longer to reach); it has slid in by frame 28.
                            .call(10,
                                  [] {
                                      if (auto* m = windowOf<ui::Menu>()) m->switchTo(5, false);
                                  })
                            .watch("hud", hudSize)
                            .watch("menu",
                                   [] {
                                       auto* m = windowOf<ui::Menu>();
                                       if (!m || !m->win) return std::string("-");
                                       char b[96];
                                       std::snprintf(b, sizeof b, "%d %d %d %d %d %d %d", m->curWindow, int(m->win->cont->x),
                                                     int(m->win->cont->y), m->win->width, m->win->height, int(m->menu->x),
                                                     int(m->menu->y));
                                       return std::string(b);
                                   })
                            .screenshot(34));
    ASSERT_TRUE(r.errors.empty()) << r.text();
    ASSERT_EQ(r.pictures.size(), 1u) << r.text();
    int hw = 0, hh = 0, page = -1, wx = 0, wy = 0, ww = 0, wh = 0, tx = 0, ty = 0;
    ASSERT_EQ(std::sscanf(r.watches["hud"][34].c_str(), "%d %d", &hw, &hh), 2);
    ASSERT_EQ(std::sscanf(r.watches["menu"][34].c_str(), "%d %d %d %d %d %d %d", &page, &wx, &wy, &ww, &wh, &tx, &ty), 7)
        << r.watches["menu"][34];
    ASSERT_EQ(page, 5);
    const auto& p = r.pictures[0];
    // The buttons' faces (the touch buttons' purple and orange) and dark text on the parchment.
    int fist = countIn(p, hw, wx, wy, wx + ww, wy + wh, 0xA048C8FF), foot = countIn(p, hw, wx, wy, wx + ww, wy + wh, 0xF08C20FF);
    int ink = countIn(p, hw, wx, wy, wx + ww, wy + wh, 0x3A2416FF), parchment = countIn(p, hw, wx, wy, wx + ww, wy + wh, 0xF4E6C4FF);
    EXPECT_GT(fist, 4 * 6 * 6) << "the fist buttons";
    EXPECT_GT(foot, 4 * 3 * 6) << "the foot buttons";
    EXPECT_GT(ink, 4 * 600) << "the moves' names and arrows";
    EXPECT_GT(parchment, 4 * 4000) << "the page's parchment";
    // The highlight of page 5 stands at (108, 3) of the tab bar; the right arrow at 121 (swaying by
    // less than a pixel). Its columns hold nothing of the highlight's plate or rim.
    ASSERT_EQ(sheet.at(403, 202), 0xF8E8A0FF);
    EXPECT_EQ(countIn(p, hw, tx + 120, ty + 3, tx + 132, ty + 23, 0xF8E8A0FF), 0) << "the highlighted tab under the right arrow";
    EXPECT_GT(countIn(p, hw, tx + 108, ty + 3, tx + 120, ty + 23, 0xF8E8A0FF), 4 * 20) << "the highlighted tab";
}

// The title's mode choice, each mode's description on the line under the entries: the line is no
// button, so no button frame shows on it, and it reads on the meadow, its ink in contrast with what
// lies under it (at least 4.5 to 1 in relative luminance, as for any text).
TEST(PlayTestLooks, ModeDescriptionReadsUnderTheTitlesEntries) {
    SamplePng button("ui/btnMenu.png");
    ASSERT_TRUE(button.px) << "run from the build folder after the content generator";
    // The title without its logos: a hundred frames, then the flash fades into the sky and the main
    // menu (frame 205); the mode choice for the third slot, as its empty line's entry opens it.
    constexpr int SHOT = 226;
    Scenario s;
    for (int f = 190; f < SHOT - 10; f++)
        s.call(f, [] {
            static bool opened = false;
            ui::Title* t = ui::Title::current;
            if (!opened && t && t->inMainMenu) {
                opened = true;
                t->chooseMode(2);
            }
        });
    auto r = play::play(s
                            .screen(640, 360)
                            .frames(SHOT + 2)
                            .call(4,
                                  [] {
                                      ui::Title::quickStart.reset();
                                      Game::gotoTitle(true);
                                  })
                            .watch("desc",
                                   [] {
                                       ui::Title* t = ui::Title::current;
                                       auto* scene = t ? dynamic_cast<h2d::Scene*>(t->s2d.get()) : nullptr;
                                       if (!scene || t->texts.empty()) return std::string("-");
                                       auto& d = *t->texts.back().t;
                                       auto b = d.getBounds();
                                       char s[160];
                                       std::snprintf(s, sizeof s, "%d %d %d %d %d %d %06X ", scene->width, scene->height,
                                                     int(b->xMin), int(b->yMin), int(b->xMax), int(b->yMax), d.textColor & 0xFFFFFF);
                                       return std::string(s) + d.text.utf8();
                                   })
                            .screenshot(SHOT));
    ASSERT_TRUE(r.errors.empty()) << r.text();
    ASSERT_EQ(r.pictures.size(), 1u) << r.text();
    int sw = 0, sh = 0, x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    unsigned ink = 0;
    const std::string& w = r.watches["desc"][SHOT];
    ASSERT_EQ(std::sscanf(w.c_str(), "%d %d %d %d %d %d %X", &sw, &sh, &x0, &y0, &x1, &y1, &ink), 7) << w;
    EXPECT_NE(w.find("relaxed"), std::string::npos) << w;
    const auto& p = r.pictures[0];
    double k = double(p.width) / sw;
    // The line's band, a few pixels round its text.
    int px0 = int((x0 - 4) * k), px1 = int((x1 + 4) * k), py0 = int((y0 - 2) * k), py1 = int((y1 + 2) * k);
    uint32_t plate = button.at(button.w / 2, button.h / 2);
    int plates = 0, inked = 0;
    std::map<uint32_t, int> others;
    for (int y = std::max(0, py0); y < std::min(p.height, py1); y++)
        for (int x = std::max(0, px0); x < std::min(p.width, px1); x++) {
            uint32_t c = p.at(x, y);
            plates += c == plate;
            if (c >> 8 == ink) inked++;
            else others[c]++;
        }
    EXPECT_EQ(plates, 0) << "a button's plate on the description";
    ASSERT_GT(inked, 100) << "the description's ink";
    // The ground under the text: the commonest other colour of the band.
    uint32_t ground = 0;
    int most = 0;
    for (auto [c, n] : others)
        if (n > most) ground = c, most = n;
    auto lum = [](uint32_t rgb) {
        double l = 0;
        const double weight[] = {0.2126, 0.7152, 0.0722};
        for (int i = 0; i < 3; i++) {
            double v = ((rgb >> (16 - 8 * i)) & 0xFF) / 255.0;
            l += weight[i] * (v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
        }
        return l;
    };
    double a = lum(ink), b = lum(ground >> 8);
    EXPECT_GE((std::max(a, b) + 0.05) / (std::min(a, b) + 0.05), 4.5) << std::hex << "ink " << ink << " on " << (ground >> 8);
}

// The hero's house, a room smaller than the view, at its start: walls show on both sides of the
// room (the view is not held at the map's left edge with the rest of the screen wall).
TEST(PlayTestLooks, SmallRoomIsFramedByItsWalls) {
    auto r = play::play(Scenario()
                            .atChapter(Step::Start)
                            .screen(640, 360)
                            .frames(44)
                            .keyDown(4, SDLK_f)  // a key: the touch pad goes
                            .keyUp(6, SDLK_f)
                            .watch("level", [] { return Game::inst && Game::inst->level ? Game::inst->level->id().utf8() : "-"; })
                            .screenshot(42));
    ASSERT_TRUE(r.errors.empty()) << r.text();
    ASSERT_EQ(r.pictures.size(), 1u) << r.text();
    ASSERT_EQ(r.watches["level"][42], "FirstVillageInterior");
    const auto& p = r.pictures[0];
    // The wall's colours, from the picture's bottom-right corner (wall in the room's south-east).
    std::set<uint32_t> wall;
    for (int y = p.height - 32; y < p.height; y++)
        for (int x = p.width - 32; x < p.width; x++) wall.insert(p.at(x, y));
    // Columns of wall alone, below the HUD's panels.
    auto wallOnly = [&](int x) {
        for (int y = 60; y < p.height; y++)
            if (!wall.count(p.at(x, y))) return false;
        return true;
    };
    int left = 0, right = 0;
    while (left < p.width && wallOnly(left)) left++;
    while (right < p.width && wallOnly(p.width - 1 - right)) right++;
    ASSERT_LT(left + right, p.width) << "no room in the picture";
    // A cell is 16 pixels, twice over at this screen's zoom.
    EXPECT_GE(left, 2 * 32) << "wall left of the room";
    EXPECT_GE(right, 2 * 32) << "wall right of the room";
}

}  // namespace looks_screens_play_test
