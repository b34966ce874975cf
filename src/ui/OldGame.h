// The frame of the retro minigames (`ui.OldGame`): a HUD window showing the console screen, with a
// 160 x 80 play field centred on the HUD, the shared intro countdown and end, and the outcome left
// in the scripts' `data.win`. Also the small helpers the minigames, the card game and the puzzles
// share: rectangles that touch, and callbacks on the game's queue that end with their window.
#pragma once

#include <cstdint>
#include <memory>

#include "h2d/Bitmap.h"
#include "h2d/Font.h"
#include "h2d/Text.h"
#include "h2d/Tile.h"
#include "rt/Function.h"
#include "ui/Window.h"

class Game;

namespace ui {

namespace minigame {

constexpr int FIELD_W = 160, FIELD_H = 80;
constexpr int SHAPE_COLOUR = 0x86F9B4, TEXT_COLOUR = 0x084320;
constexpr double INTRO = 240;

// An axis-aligned rectangle; edges that meet count as touching.
struct Rect {
    double x = 0, y = 0, w = 0, h = 0;
    bool touches(const Rect& o) const { return x <= o.x + o.w && o.x <= x + w && y <= o.y + o.h && o.y <= y + h; }
};
// The drawn box of a bitmap or animation frame: its tile shifted by the pivot. The minigames' sprites
// are squares centred on their pivot (or not rotated), so turning or mirroring them keeps this box.
Rect boxOf(const h2d::Bitmap& b);
Rect boxOf(double x, double y, const h2d::Tile& t);

// A window's callbacks on the game's queue end with it: each holds the window's `alive` flag.
using Alive = std::shared_ptr<bool>;
// Runs f every update of the game's queue until it answers true or `alive` is cleared.
void every(Game* g, const Alive& alive, rt::Callback<bool(double)> f);
// Runs f once after `seconds` of the frame clock (as the queue's `wait` counts), unless `alive`
// was cleared meanwhile.
void after(Game* g, const Alive& alive, double seconds, rt::Callback<void()> f);

rt::Ref<h2d::Font> font();
rt::Ref<h2d::Tile> image(const char* path);
rt::Ref<h2d::Text> text(const rt::Ref<h2d::Sprite>& parent, double x, double y, const rt::String& s);
void sound(const char* path);
// A whole number in [0, n) from the general random source.
int32_t randInt(int32_t n);

}  // namespace minigame

class OldGame : public Window {
    QV_CLASS(OldGame, Window)
public:
    bool isFinish = false;
    bool lost = false;
    rt::Ref<h2d::Bitmap> bg;
    rt::Ref<h2d::Text> resultat;
    double intro = 0;
    minigame::Alive alive;

    void construct();
    void onResize() override;
    void remove() override;
    virtual void endGame(bool win);
    void dispose();
    // The common head of every minigame's update: true when the game plays a step this frame.
    bool stepHead(double dt);
};

}  // namespace ui
