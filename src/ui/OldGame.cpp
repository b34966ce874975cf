/*
 * Gives the small console games their common frame: the window and its placement, timed callbacks,
 * the pause and intro gate, and the ending. construct() makes the alive flag that callbacks share,
 * and remove() clears it so that they stop. A game asks stepHead() whether it may advance in this
 * update, and calls endGame() once decided. That stores the result in the game's scriptData, and
 * isFinish follows a second later.
 */
#include "ui/OldGame.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/Game.h"
#include "game/Input.h"
#include "game/WaitEvent.h"
#include "h2d/Bitmap.h"
#include "h2d/Scene.h"
#include "h2d/Text.h"
#include "h2d/Tile.h"
#include "hxd/Math.h"
#include "hxd/Res.h"
#include "hxd/Timer.h"
#include "hxd/res/BitmapFont.h"
#include "hxd/res/Loader.h"
#include "rt/Array.h"
#include "rt/Class.h"
#include "rt/Number.h"
#include "rt/Reflect.h"
#include "ui/Bar.h"
#include "ui/MenuKit.h"
#include "ui/UI.h"

namespace ui {

namespace minigame {

// The tile's offset is part of the box: a tile 16 wide with dx -8 drawn at x 100 covers 92 to 108.
// Scale and parents are not counted, so boxes compare only between sprites of the same frame.
Rect boxOf(double x, double y, const h2d::Tile& t) { return {x + t.dx, y + t.dy, double(t.width), double(t.height)}; }
Rect boxOf(const h2d::Bitmap& b) { return b.tile ? boxOf(b.x, b.y, *b.tile) : Rect{b.x, b.y, 0, 0}; }

void every(Game* g, const Alive& alive, rt::Callback<bool(double)> f) {
    if (!g || !g->event) return;
    // A true result ends the wait, so f runs on each update until it returns true or the window
    // goes. The flag is captured by value, since the callback may outlive the window.
    g->event->waitUntil([alive, f](double dt) { return !*alive || f(dt); });
}

void after(Game* g, const Alive& alive, double seconds, rt::Callback<void()> f) {
    if (!g || !g->event) return;
    // Kept as a plain pointer, for the queue that runs the callback is the one it points to; a
    // reference would make the queue hold itself.
    WaitEvent* q = g->event.get();
    g->event->waitUntil([alive, f, q, left = seconds](double) mutable {
        if (!*alive) return true;
        // Counts seconds from the timer, scaled by the queue's speed, and ignores the step it is
        // passed. f runs on the first update that takes the rest below 0, and not at all if the
        // window went earlier.
        left -= hxd::Timer::deltaT * q->timeSpeed;
        if (left >= 0) return false;
        f();
        return true;
    });
}

rt::Ref<h2d::Font> font() {
    return hxd::Res::get_loader()->loadCache<hxd::res::BitmapFont>(rt::String("extra/font/small.fnt"))->toFont();
}

rt::Ref<h2d::Tile> image(const char* path) { return resTile(path); }

rt::Ref<h2d::Text> text(const rt::Ref<h2d::Sprite>& parent, double x, double y, const rt::String& s) {
    auto t = rt::create<h2d::Text>(font(), parent);
    t->set_text(s);
    t->setPos(x, y);
    t->set_textColor(TEXT_COLOUR);
    return t;
}

void sound(const char* path) { kit::sound(path); }

// From 0 to n - 1, as the random number stays below 1: for n = 4, 0.99 gives 3.
int32_t randInt(int32_t n) { return int32_t(hxd::Math::random() * n); }

}  // namespace minigame

QV_REFLECT(ui::OldGame, "ui.OldGame") {
    b.field("isFinish", &OldGame::isFinish);
    b.field("lost", &OldGame::lost);
    b.field("bg", &OldGame::bg);
    b.field("resultat", &OldGame::resultat);
    b.method("endGame", &OldGame::endGame);
    b.method("dispose", &OldGame::dispose);
}

void OldGame::construct() {
    isFinish = false, lost = false;
    // A new flag for each construct(): callbacks from an earlier run keep the old one, which
    // remove() has set to false.
    alive = std::make_shared<bool>(true);
    Super::construct();
    width = minigame::FIELD_W, height = minigame::FIELD_H;
    bg = rt::create<h2d::Bitmap>(minigame::image("present/objects/ecranOldgame.png"), cont);
    // The field's origin lies 10 pixels inside the console's picture; the tens in onResize() are
    // this same border.
    bg->setPos(-10, -10);
    onResize();
}

void OldGame::onResize() {
    UI* hud = game ? game->ui.get() : nullptr;
    if (!hud || !cont) return;
    const int W = int(hud->s2d->width), H = hud->height;
    int x = (W - minigame::FIELD_W) >> 1, y = (H - minigame::FIELD_H) >> 1;
    // The touch pad is drawn over every window: the console keeps clear of its controls, centred
    // between those left and right of it when there is room, else raised above them.
    std::vector<minigame::Rect> pads;
    if (game->input && game->input->s2d && game->input->s2d->width > 0) {
        // Brings the controls from the input scene's scale to the HUD's, with a margin of 2 on
        // each side. At k = 0.5, a control at 100 and 40 wide becomes one at 48 and 24 wide.
        double k = double(W) / game->input->s2d->width;
        for (auto& b : game->input->shownControls()) pads.push_back({b.x * k - 2, b.y * k - 2, b.w * k + 4, b.h * k + 4});
    }
    const double bw = bg && bg->tile ? bg->tile->width : minigame::FIELD_W, bh = bg && bg->tile ? bg->tile->height : minigame::FIELD_H;
    auto clear = [&](int fx, int fy) {
        minigame::Rect console{fx - 10.0, fy - 10.0, bw, bh};
        for (auto& p : pads)
            if (p.touches(console)) return false;
        return true;
    };
    if (!clear(x, y)) {
        double left = 0, right = W;
        // Only controls level with the console narrow the gap; the side of the screen their middle
        // falls on decides which edge they push.
        for (auto& p : pads)
            if (p.y < y - 10 + bh && p.y + p.h > y - 10) {
                if (p.x + p.w / 2 < W / 2.0)
                    left = std::max(left, p.x + p.w);
                else
                    right = std::min(right, p.x);
            }
        if (right - left >= bw) {
            // With left 80, right 400 and a console 200 wide, its edge goes to 140 and the field
            // to 150.
            x = rt::clampToInt(std::floor((left + right - bw) / 2)) + 10;
        } else {
            double top = H;
            for (auto& p : pads)
                if (p.x < x - 10 + bw && p.x + p.w > x - 10) top = std::min(top, p.y);
            // The console's bottom is put at the top of the highest control below or over its
            // columns. It is never placed lower than centred, and y stays at 10 or more so that
            // its top edge stays on the screen, even if that leaves it over a control.
            y = std::max(10, std::min(y, rt::clampToInt(std::floor(top - bh)) + 10));
        }
    }
    cont->setPos(x, y);
}

void OldGame::remove() {
    if (alive) *alive = false;  // every callback of the game ends at the next update
    Super::remove();
}

// Returns true when the game may advance. The step that uses up the intro still returns false, so
// play starts on the next one.
bool OldGame::stepHead(double dt) {
    onResize();  // the touch pad comes and goes with the input in use
    if (game && game->ui && game->ui->isPaused()) return false;
    // The base update is called by name, so a game's own update() can call stepHead() without
    // coming back to itself.
    Window::update(dt);
    if (intro > 0) {
        intro -= dt;
        return false;
    }
    return !lost;
}

void OldGame::endGame(bool win) {
    resultat = minigame::text(cont, 70, 30, kit::text("labomode", win ? "win" : "lose"));
    minigame::sound(win ? "sfxBank/oldGame_win.wav" : "sfxBank/oldGame_lost.wav");
    if (game) {
        // The record is made only when missing, so other fields the script keeps there survive.
        if (game->scriptData.isNull()) game->scriptData = rt::Value(rt::create<rt::Anon>());
        rt::setField(game->scriptData, rt::String("win"), rt::Value(win));
    }
    // Set after a win too: it means the game is over, and makes stepHead() return false from then
    // on. The outcome itself is in the "win" field.
    lost = true;
    // The reference keeps the window in memory until the delayed callback has run or been dropped.
    rt::Ref<OldGame> self(this);
    minigame::after(game, alive, 1, [self] { self->isFinish = true; });
}

void OldGame::dispose() { remove(); }

}  // namespace ui
