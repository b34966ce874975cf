// Play-test of the brawler hero's blows as a player sees them, from the chapter "Dd": three quick
// presses of the sword key give a punch, a punch and a kick, and his frames show them: bare-handed
// (no blade anywhere in his pictures), the fist thrust out in front for a punch, the foot kicked
// up in front for a kick. The digit keys choose the ally the gauge under the status panel shows.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "ent/dd/Hero.h"
#include "game/Game.h"
#include "game/State.h"
#include "h2d/Tile.h"
#include "play/brawler_pilot.h"
#include "play/harness.h"
#include "play/sample_picture.h"
#include "h2d/Bitmap.h"
#include "h2d/Sprite.h"
#include "ui/UI.h"

namespace brawler_blows_play_test {

using play::Scenario;

namespace {

// "<animation> <tile x> <tile y> <width> <height> <facing>" of the hero's frame in his sheet, then
// " ally <index shown by the gauge> <team size>"; "-" without the brawler's hero.
std::string frameWatch() {
    auto* h = brawler_pilot::heroOf();
    if (!h || !h->sprite || !h->sprite->anim) return "-";
    auto* t = h->sprite->anim->getFrame();
    if (!t) return "-";
    char b[160];
    Game* g = Game::inst.get();
    auto* e = g && g->ui && g->ui->energyBar ? &*g->ui->energyBar : nullptr;
    int cur = e ? e->cur : -9;
    int team = g && g->state ? int(g->state->team.size()) : 0;
    // The icon the gauge shows: where its tile lies in the HUD's sheet, and whether the gauge shows.
    int icoX = e && e->ico && e->ico->tile ? e->ico->tile->x : -1, icoY = e && e->ico && e->ico->tile ? e->ico->tile->y : -1;
    bool shown = e && e->root && e->root->visible;
    std::snprintf(b, sizeof b, "%s %d %d %d %d %d ally %d %d icon %d %d %d", h->sprite->get_currentAnim().utf8().c_str(), t->x, t->y,
                  t->width, t->height, h->sprite->dir, cur, team, icoX, icoY, shown ? 1 : 0);
    return b;
}

struct Frame {
    std::string anim;
    int x = 0, y = 0, w = 0, h = 0, dir = 0, ally = -9, team = 0, icoX = -1, icoY = -1, gauge = 0;
};

Frame frameOf(const std::string& line) {
    Frame f;
    char anim[48] = "";
    if (std::sscanf(line.c_str(), "%47s %d %d %d %d %d ally %d %d icon %d %d %d", anim, &f.x, &f.y, &f.w, &f.h, &f.dir, &f.ally,
                    &f.team, &f.icoX, &f.icoY, &f.gauge) == 11)
        f.anim = anim;
    return f;
}

// The sheet's pixel is opaque / of a sword's blade: pale steel, bluer than it is red (the thin
// blade blends with its outline; nothing else the hero wears is pale and bluish).
bool opaque(uint32_t c) { return (c & 0xFF) > 128; }
bool blade(uint32_t c) {
    int r = int(c >> 24), g = int(c >> 16 & 0xFF), b = int(c >> 8 & 0xFF);
    return opaque(c) && r > 110 && g > 100 && b > r + 6;
}

}  // namespace

TEST(PlayTestBrawlerBlows, ThreePressesPunchPunchAndKickBareHanded) {
    play::SamplePng sheet("present/chars/hero_doubledragon.png");
    ASSERT_TRUE(sheet.px) << "run from the build folder after the content generator";
    constexpr int FRAMES = 130;
    Scenario s;
    s.screen(640, 360).atChapter(Step::Dd).frames(FRAMES).watch("frame", frameWatch);
    // Three presses within a second, then the digit of the team's second member.
    for (int at : {40, 56, 72}) s.keyDown(at, SDLK_f).keyUp(at + 2, SDLK_f);
    s.screenshot(44, "punch").screenshot(78, "kick").screenshot(FRAMES - 1, "ally");
    s.keyDown(110, SDLK_2).keyUp(112, SDLK_2);
    auto r = play::play(s);
    ASSERT_TRUE(r.errors.empty()) << r.text();
    auto& w = r.watches["frame"];
    ASSERT_EQ(w.size(), size_t(FRAMES)) << r.text();
    // The frames he showed, by animation, facing right as he starts.
    std::map<std::string, std::vector<Frame>> shown;
    for (int f = 10; f < FRAMES; f++) {
        Frame fr = frameOf(w[size_t(f)]);
        ASSERT_FALSE(fr.anim.empty()) << "frame " << f << ": " << w[size_t(f)];
        if (fr.dir == 6) shown[fr.anim].push_back(fr);
    }
    for (const char* a : {"stand", "punch", "kick"}) ASSERT_FALSE(shown[a].empty()) << a << " never shown: " << r.text();
    // How far in front of where he stands (the pivot, 8 pixels into his cell) each frame reaches:
    // its right-most opaque pixel, over the whole frame and in its lower half (the legs).
    auto reach = [&](const Frame& fr, bool legs) {
        int most = -99;
        for (int y = legs ? fr.h / 2 : 0; y < fr.h; y++)
            for (int x = 0; x < fr.w; x++)
                if (opaque(sheet.at(fr.x + x, fr.y + y))) most = std::max(most, x - 8);
        return most;
    };
    int blades = 0;
    for (auto& [anim, frames] : shown)
        for (const Frame& fr : frames)
            for (int y = 0; y < fr.h; y++)
                for (int x = 0; x < fr.w; x++) blades += blade(sheet.at(fr.x + x, fr.y + y));
    EXPECT_EQ(blades, 0) << "the brawler's hero fights bare-handed";
    const Frame& stand = shown["stand"].front();
    int standReach = reach(stand, false), standLegs = reach(stand, true);
    int punchReach = -99, kickLegs = -99;
    for (const Frame& fr : shown["punch"]) punchReach = std::max(punchReach, reach(fr, false));
    for (const Frame& fr : shown["kick"]) kickLegs = std::max(kickLegs, reach(fr, true));
    EXPECT_GE(punchReach, standReach + 3) << "the fist thrust out in front";
    EXPECT_GE(kickLegs, standLegs + 4) << "the foot kicked up in front";
    // The digit chose the team's second member: the gauge, shown under the status panel, turns to
    // its icon (greyed until the hideout's lesson makes the ally's power his to call).
    Frame before = frameOf(w[100]), last = frameOf(w[FRAMES - 1]);
    ASSERT_GE(last.team, 2) << w[FRAMES - 1];
    EXPECT_EQ(before.ally, 0) << w[100];
    EXPECT_EQ(last.ally, 1) << w[FRAMES - 1];
    EXPECT_EQ(before.gauge, 1) << w[100];
    EXPECT_EQ(last.gauge, 1) << w[FRAMES - 1];
    EXPECT_TRUE(last.icoX != before.icoX || last.icoY != before.icoY) << w[100] << " then " << w[FRAMES - 1];
}

}  // namespace brawler_blows_play_test
