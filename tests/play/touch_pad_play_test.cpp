// Play-tests of the touch pad in the real program: a finger on the attack button is an attack and a
// confirm in that frame, a key hides the pad and a tap brings it back, the pad as drawn in two
// input states, and the preset files a first start writes.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "game/Game.h"
#include "game/GameProps.h"
#include "game/Input.h"
#include "game/Keys.h"
#include "h2d/Graphics.h"
#include "h2d/Scene.h"
#include "map/fx/Scene.h"
#include "logic/DDR.h"
#include "play/harness.h"
#include "rt/Array.h"
#include "rt/Class.h"

namespace touch_pad_play_test {

using play::Scenario;

namespace {

Input* pad() { return Game::inst && Game::inst->input ? Game::inst->input.get() : nullptr; }

// Where a control's centre is, in window pixels, "x y"; "none" while there is no touch pad.
std::string at(const h2d::Sprite* s) {
    if (!s) return "none";
    char b[64];
    std::snprintf(b, sizeof b, "%.3f %.3f", s->x, s->y);
    return b;
}

struct Point {
    double x = -1, y = -1;
};
Point point(const std::string& s) {
    Point p;
    if (std::sscanf(s.c_str(), "%lf %lf", &p.x, &p.y) != 2) p = Point{};
    return p;
}

// The control centres and the scene's size, read from a short run of the game as it starts.
struct Layout {
    double width = 0, height = 0;
    Point base, attack;
};
Layout layout() {
    auto r = play::play(Scenario()
                            .frames(3)
                            .watch("size", [] {
                                Input* p = pad();
                                return p ? std::to_string(p->s2d->width) + " " + std::to_string(p->s2d->height) : "none";
                            })
                            .watch("base", [] { return at(pad() ? pad()->pad.get() : nullptr); })
                            .watch("attack", [] { return at(pad() ? pad()->attackButton->display.get() : nullptr); }));
    Layout l;
    Point size = point(r.watches["size"].back());
    l.width = size.x, l.height = size.y;
    l.base = point(r.watches["base"].back());
    l.attack = point(r.watches["attack"].back());
    return l;
}

std::string actions() {
    if (!Game::inst || !Game::inst->keys) return "none";
    auto& k = *Game::inst->keys;
    std::string s;
    if (k.pressed.attack) s += "attack ";
    if (k.pressed.confirm) s += "confirm ";
    if (k.down.attack) s += "held";
    return s.empty() ? "-" : s;
}

}  // namespace

// A finger on the attack button of the first level: attack and confirm are pressed in the frame the
// finger lands, held while it stays, gone once it lifts; the first start has written the ten
// preset files.
TEST(PlayTestTouchPad, AFingerOnTheAttackButtonIsAttackAndConfirm) {
    Layout l = layout();
    ASSERT_GT(l.width, 0);
    ASSERT_GE(l.attack.x, 0);
    float fx = float(l.attack.x / l.width), fy = float(l.attack.y / l.height);
    auto r = play::play(Scenario().frames(16).fingerDown(8, fx, fy, 5).fingerUp(12, fx, fy, 5).watch("actions", actions));
    auto& w = r.watches["actions"];
    ASSERT_EQ(w.size(), 16u) << r.text();
    EXPECT_EQ(w[7], "-");
    EXPECT_EQ(w[8], "attack confirm held");
    EXPECT_EQ(w[9], "held");
    EXPECT_EQ(w[11], "held");
    EXPECT_EQ(w[12], "-");
    for (int i = 0; i < 10; i++) {
        auto it = r.documents.find("InputData" + std::to_string(i) + ".sav");
        ASSERT_NE(it, r.documents.end()) << i;
        EXPECT_NE(it->second.find("InputData"), std::string::npos);
    }
}

// The floating joystick: the base jumps under a finger in the lower-left part of the screen, a
// drag to the right past its rim is a full right, and lifting the finger lets go.
TEST(PlayTestTouchPad, DraggingTheJoystickSteers) {
    auto r = play::play(Scenario()
                            .frames(12)
                            .fingerDown(6, 0.15f, 0.8f, 3)
                            .fingerMove(7, 0.25f, 0.8f, 3)
                            .fingerMove(8, 0.16f, 0.8f, 3)
                            .fingerUp(9, 0.16f, 0.8f, 3)
                            .watch("x", [] {
                                if (!Game::inst || !Game::inst->keys) return std::string("none");
                                char b[32];
                                std::snprintf(b, sizeof b, "%.2f %.2f", Game::inst->keys->down.xAxis, Game::inst->keys->down.yAxis);
                                return std::string(b);
                            })
                            .watch("base", [] { return at(pad() ? pad()->pad.get() : nullptr); })
                            .watch("size", [] {
                                return pad() ? std::to_string(pad()->s2d->width) + " " + std::to_string(pad()->s2d->height)
                                             : std::string("none");
                            }));
    auto& w = r.watches["x"];
    ASSERT_EQ(w.size(), 12u) << r.text();
    Point size = point(r.watches["size"][6]);
    EXPECT_EQ(w[5], "0.00 0.00");
    EXPECT_EQ(w[6], "0.00 0.00");  // the push places the base; the drag moves the knob
    EXPECT_EQ(w[7], "1.00 0.00");
    EXPECT_EQ(w[8], "0.00 0.00");  // back inside the dead zone
    EXPECT_EQ(w[10], "0.00 0.00");
    Point before = point(r.watches["base"][5]), under = point(r.watches["base"][6]);
    EXPECT_NE(before.x, under.x);
    EXPECT_NEAR(under.x, 0.15 * size.x, 1);
    EXPECT_NEAR(under.y, 0.8 * size.y, 1);
}

// A key hides the touch pad in the frame it is used; a tap anywhere brings it back.
TEST(PlayTestTouchPad, AKeyHidesThePadAndATapBringsItBack) {
    auto r = play::play(Scenario()
                            .frames(16)
                            .keyDown(4, SDLK_LEFT)
                            .keyUp(6, SDLK_LEFT)
                            .fingerDown(10, 0.5f, 0.3f, 2)
                            .fingerUp(11, 0.5f, 0.3f, 2)
                            .screenshot(14, "back")
                            .watch("touch", [] {
                                Input* p = pad();
                                if (!p) return std::string("none");
                                bool shown = p->attackButton->display && p->attackButton->display->visible;
                                return std::string(p->useTouch ? "on" : "off") + (shown ? " shown" : "");
                            }));
    auto& w = r.watches["touch"];
    ASSERT_EQ(w.size(), 16u) << r.text();
    EXPECT_EQ(w[3], "on shown");
    EXPECT_EQ(w[4], "off");
    EXPECT_EQ(w[9], "off");
    EXPECT_EQ(w[11], "on shown");
    EXPECT_EQ(w[15], "on shown");
}

// The pad as drawn on Mesa: the joystick base and the attack button over the level's colour while
// exploring; the four lane buttons, each with its own arrow, in the rhythm mode with buttons. The
// world scene, which draws the level's tiles, is hidden.
TEST(PlayTestTouchPad, ThePadAsDrawnExploringAndInTheRhythmMode) {
    auto centres = [] {
        Input* p = pad();
        if (!p) return std::string("none");
        std::string s = at(p->pad.get()) + " ";
        for (auto* b : {p->actionButton.get(), p->attackButton.get(), p->ddrUpButton.get(), p->cancelButton.get()})
            s += at(b->display.get()) + " ";
        return s;
    };
    auto r = play::play(Scenario()
                            .frames(10)
                            .call(1, [] { Game::inst->sfx->set_visible(false); })
                            .screenshot(4, "exploration")
                            .call(6,
                                  [] {
                                      rt::setField(GameProps::Props->get(rt::String("gameplayOptions")),
                                                   rt::String("ddrDpadOnly"), rt::Value(false));
                                      pad()->setInputState(InputState::GUITARHERO);
                                  })
                            .screenshot(8, "rhythm")
                            .watch("centres", centres));
    ASSERT_EQ(r.pictures.size(), 2u) << r.text();
    auto& w = r.watches["centres"];
    const uint32_t background = 0x203040FFu;
    std::vector<double> e, g;
    {
        double v[10];
        ASSERT_EQ(std::sscanf(w[4].c_str(), "%lf %lf %lf %lf %lf %lf %lf %lf %lf %lf", &v[0], &v[1], &v[2], &v[3], &v[4],
                              &v[5], &v[6], &v[7], &v[8], &v[9]),
                  10);
        e.assign(v, v + 10);
        ASSERT_EQ(std::sscanf(w[8].c_str(), "%lf %lf %lf %lf %lf %lf %lf %lf %lf %lf", &v[0], &v[1], &v[2], &v[3], &v[4],
                              &v[5], &v[6], &v[7], &v[8], &v[9]),
                  10);
        g.assign(v, v + 10);
    }
    // Exploring: the joystick base (pale over the level) and the attack button's picture.
    auto& explore = r.pictures[0];
    uint32_t base = explore.at(int(e[0]), int(e[1]));
    EXPECT_NE(base, background);
    EXPECT_GT(base >> 24, 0x20u);  // paler than the level's red
    EXPECT_NE(explore.at(int(e[4]) + 20, int(e[5])), background);
    // Rhythm mode: no joystick; four buttons, each drawn in the colour of its lane's notes (the
    // notes' white orb, its rim 0xE8, tinted by the lane), read on its face below right of its
    // white arrow: action the down lane, attack the left, up the up lane, cancel the right.
    auto& rhythm = r.pictures[1];
    EXPECT_EQ(rhythm.at(int(g[0]), int(g[1])), background);
    const int laneOf[4] = {2, 0, 1, 3};
    for (int b = 0; b < 4; b++) {
        uint32_t c = rhythm.at(int(g[2 + 2 * b]) + 28, int(g[3 + 2 * b]) + 28);
        uint32_t tint = uint32_t(logic::MusicBall::colors[laneOf[b]]), note = 0xFF;
        for (int k = 0; k < 3; k++) note |= (((tint >> (16 - 8 * k)) & 255) * 0xE8 / 255) << (24 - 8 * k);
        EXPECT_TRUE(play::near(c, note, 12)) << b << ": " << std::hex << c << " for the notes' " << note;
    }
}

}  // namespace touch_pad_play_test
