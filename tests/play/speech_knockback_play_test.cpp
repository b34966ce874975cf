// Play-test of the Forest's prophet spoken to among its monsters, from chapter Forest: while his
// lines are open the hero is locked and no blow hurts him (the monsters go on moving: a speech
// does not freeze the level); afterwards the hero walks along the glade's top wall, where the
// slimes' blows knock him about, and his collision box never ends inside a wall.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "ent/FighterBase.h"
#include "ent/HeroApi.h"
#include "game/Game.h"
#include "game/Sprite.h"
#include "game/State.h"
#include "map/Level.h"
#include "play/harness.h"
#include "play/walk_arrow.h"
#include "ui/Dialog.h"
#include "ui/SelectMenu.h"
#include "ui/UI.h"
#include "ui/Window.h"

namespace speech_knockback_play_test {

using play::Scenario;
using Dir = play::HeldKeys::Dir;

namespace {

Game* game() { return Game::inst.get(); }

bool speaking() {
    Game* g = game();
    if (!g || !g->ui) return false;
    for (auto& w : g->ui->windows)
        if (dynamic_cast<ui::Dialog*>(w.get()) || dynamic_cast<ui::SelectMenu*>(w.get())) return true;
    return false;
}

// "<life> <speaking> <corners of the hero's box inside a wall>", "-" without a hero.
std::string heroWatch() {
    Game* g = game();
    auto* h = g && g->hero && g->level ? dynamic_cast<ent::FighterBase*>(g->hero.get()) : nullptr;
    if (!h) return "-";
    auto& b = *h->collideBounds;
    double x = h->sprite->x, y = h->sprite->y;
    int inWall = 0;
    for (double px : {x + b.xMin + 0.02, x + b.xMax - 0.02})
        for (double py : {y + b.yMin + 0.02, y + b.yMax - 0.02})
            if (g->level->fcollide(px, py, h)) inWall++;
    char out[96];
    std::snprintf(out, sizeof out, "%d %d %d %.2f %.2f", int(h->life), int(speaking()), inWall, x, y);
    return out;
}

// The player: to the road below the prophet (12, 3), up to him and confirm; each of his pages read
// slowly (confirm 150 frames after it opens); then round and round by the top wall, east of him,
// where the tiny slime lives.
struct Player {
    play::HeldKeys keys;
    int t = 0, stage = 0, reading = 0, corner = 0, leg = 0;
    void operator()() {
        t++;
        Game* g = game();
        if (!g || !g->hero || !g->heroApi) return;
        if (g->heroApi->isLocked()) {
            keys.holdDir(Dir::NONE);
            // Any other window (the checkpoint's tip) is closed at once.
            reading = speaking() ? reading + 1 : 0;
            return play::holdKey(keys.act, speaking() ? reading % 150 >= 147 : t % 10 < 3, SDLK_g);
        }
        reading = 0;
        play::holdKey(keys.act, false, SDLK_g);
        static const double places[][2] = {{12.5, 5.5}, {12.5, 4.5}};
        if (stage < 2) {
            Dir d = walk_arrow::towards(places[stage][0] - g->hero->sprite->x, places[stage][1] - g->hero->sprite->y, false, 0.15);
            if (d == Dir::NONE) stage++;
            return keys.holdDir(d);
        }
        if (stage == 2) {
            // Spoken to: the talk's lines have come and gone.
            if (g->state && g->state->getLevel() && t > 700) stage = 3;
            keys.holdDir(t % 16 < 3 ? Dir::UP : Dir::NONE);
            return play::holdKey(keys.act, t % 16 >= 6 && t % 16 < 9, SDLK_g);
        }
        static const double round[][2] = {{14.5, 3.5}, {14.5, 1.6}, {16.5, 1.6}, {16.5, 3.5}};
        const double* p = round[corner % 4];
        Dir d = walk_arrow::towards(p[0] - g->hero->sprite->x, p[1] - g->hero->sprite->y, true, 0.15);
        // A corner reached, or one the monsters keep him from: on to the next.
        if (d == Dir::NONE || ++leg > 90) corner++, leg = 0;
        keys.holdDir(d);
    }
};

}  // namespace

TEST(PlayTestSpeech, NoBlowHurtsTheHeroWhileACharacterSpeaksAndNoKnockBackEndsInAWall) {
    const int frames = 1500;
    auto player = std::make_shared<Player>();
    Scenario s;
    s.frames(frames).screen(480, 270).atChapter(Step::Forest).seed(2).watch("hero", heroWatch);
    for (int f = 5; f < frames; f++) s.call(f, [player] { (*player)(); });
    auto r = play::play(s);
    auto& h = r.watches["hero"];
    int spoken = 0, hurt = 0;
    int lastLife = -1;
    bool lastSpeaking = false;
    for (size_t f = 0; f < h.size(); f++) {
        int life = 0, sp = 0, inWall = 0;
        double x = 0, y = 0;
        if (std::sscanf(h[f].c_str(), "%d %d %d %lf %lf", &life, &sp, &inWall, &x, &y) != 5) continue;
        if (sp) spoken++;
        if (lastLife >= 0 && life < lastLife) {
            hurt++;
            EXPECT_FALSE(sp && lastSpeaking) << "frame " << f << ": hurt while spoken to: " << h[f];
        }
        EXPECT_EQ(inWall, 0) << "frame " << f << ": the hero's box is inside a wall: " << h[f];
        if (inWall) break;
        lastLife = life, lastSpeaking = sp;
    }
    EXPECT_GT(spoken, 400) << "the prophet's lines were not read";
    EXPECT_GT(hurt, 0) << "no blow reached the hero";
}

}  // namespace speech_knockback_play_test
