// What the allies' powers of the top-down mode share: the ally's figure (a non-colliding `ent.Npc`
// marked with the script value "power") and its arrival and departure. In the 2D eras the figure's
// frame is cut into one-pixel lines drawn white in one sprite batch and moved line by line; in the
// third era its model is stretched and lit while thin light streaks fly past. Two styles: the dash
// (Deza: in from behind, away forwards) and the drop (Vadid, Rariza: down from above, up away).
// Every callback runs on the game's queue and ends by itself, also when the figure or the level
// has gone meanwhile.
#pragma once

#include <functional>
#include <vector>

#include "rt/ClassDecl.h"
#include "rt/Function.h"

#include "ent/Npc.h"
#include "game/Sprite3d.h"
#include "h2d/SpriteBatch.h"

class Game;
namespace map {
class Level;
}

namespace ent::z::fx {

// The facing steps of a direction code: E -1 left, 0, 1 right; H -1 up, 0, 1 down.
inline int facingE(int dir) { return (dir & 3) - 1; }
inline int facingH(int dir) { return (dir >> 2) - 1; }

// The figure of an ally: an `ent.Npc` of that kind at (x, y), script value "power".
rt::Ref<Npc> makeFigure(const char* name, double x, double y);

// An ally's direct strike in the brawler: every brawler fighter but the hero that can be hit,
// within 0.5 of the figure's depth and touched by it (`touches`), takes 3 hits from the hero with
// a push of 0.4 and is knocked down. Answers how many were struck.
int strikeBrawlers(const Npc& figure, const std::function<bool(Entity&)>& touches);

// The figure's frame cut into lines in a sprite batch on the level's 2D root; every element's
// place and speeds in its record.
class LineFx : public rt::Object {
    QV_CLASS(LineFx, rt::Object)
public:
    struct Line {
        rt::Ref<h2d::BatchElement> pix;
        double tx = 0, ty = 0;    // its place in the batch, pixels
        double spx = 0, spy = 0;  // tiles a step (the drop arrival and every departure use spy)
    };
    Game* game = nullptr;
    rt::Ref<map::Level> level;  // the level the batch belongs to
    rt::Ref<h2d::SpriteBatch> batch;
    std::vector<Line> lines;
    bool rows = false;   // rows (one per pixel row) or columns
    double elapsed = 0;  // steps of movement of a departure
    bool ended = false;  // elements and batch taken away

    // Cuts the figure's current frame at (px, py) pixels on the given layer, each line on its place.
    void construct(Npc* figure, double px, double py, int layer, bool rows);
    // Elements and batch taken away (once).
    void end();
    // Whether the level the batch was made in is still the game's.
    bool levelGone() const;
};

// The arrival and departure of one power's figure. `play` starts the power's play sequence.
class AllyFx : public rt::Object {
    QV_CLASS(AllyFx, rt::Object)
public:
    struct Streak {
        rt::Ref<Sprite3d> p;
        double dx = 0, dy = 0, dz = 0;
    };
    Game* game = nullptr;
    rt::Ref<Npc> figure;
    bool dash = false;      // the dash style, else the drop style
    int arriveLayer = 0;    // the drop arrival's layer
    double leaveSteps = 5;  // the 2D drop departure's steps of movement
    rt::Ref<LineFx> appear, leave;  // the 2D batches, while they play
    // Each shower keeps its own list: the departure's may start while the arrival's still fly.
    std::vector<Streak> arriveStreaks, leaveStreaks;
    bool removed = false;   // the figure has been taken away (once)
    static inline int removals = 0;  // figures removed by departures, for tests

    void construct(const rt::Ref<Npc>& figure, bool dash, int arriveLayer, double leaveSteps);
    // The arrival; `play` starts the play sequence at the style's moment.
    void fxAppear(rt::Callback<void()> play);
    void fxDisappear();

    // The figure taken away, once.
    void removeFigure();

private:
    void appear2D(rt::Callback<void()> play);
    void appear3D(rt::Callback<void()> play);
    void leave2D();
    void leave3D();
    // 36 streaks into `list`, one now and 35 after random delays below 0.1 s; make places and
    // starts one.
    void shower(std::vector<Streak> AllyFx::*list, std::function<void(Streak&)> make);
    Streak newStreak(double x, double y, double z);
};

}  // namespace ent::z::fx
