/*
 * Plays one round of a maze chase, from building the sprites to reporting a win or loss through
 * endGame. construct lays the walls before the pellets, then adds the moving sprites. From then on
 * update drives the round: it steers and moves the player, eats what his box touches, settles
 * contact with ghosts and moves the ghosts last. Player and ghosts share the direction codes 1, 4,
 * 6 and 9 and the blocked test, used by moving a sprite, asking, and putting it back. An index
 * must mean the same ghost in fantomes and fantomesDir.
 */
#include "ui/Pacman.h"

#include <cmath>
#include <utility>

#include "game/Game.h"
#include "game/Keys.h"
#include "game/Sfx.h"
#include "h2d/Anim.h"
#include "h2d/Bitmap.h"
#include "h2d/Tile.h"
#include "h3d/Vector.h"
#include "hxd/Math.h"
#include "hxd/snd/Channel.h"
#include "rt/Reflect.h"

namespace ui {

QV_REFLECT(ui::Pacman, "ui.Pacman") {
    b.constructor<>();
    b.field("dir", &Pacman::dir);
    b.field("invincible", &Pacman::invincible);
    b.field("pacman", &Pacman::pacman);
}

namespace pacman_game {
namespace {
// A direction code is a cell of a grid four wide: its column less one is dx, its row less one is
// dy. So 1 is (0, -1) up, 4 is (-1, 0) left, 6 is (1, 0) right and 9 is (0, 1) down.
double dxOf(int32_t d) { return (d % 4) - 1; }
double dyOf(int32_t d) { return (d / 4) - 1; }
void moveBy(h2d::Sprite& s, int32_t d, double dist) { s.setPos(s.x + dxOf(d) * dist, s.y + dyOf(d) * dist); }
minigame::Rect frameBox(const h2d::Anim& a) {
    // Without a first frame the box has no size; otherwise frame 0 stands for all of them, so the
    // box does not vary as the animation plays.
    if (a.frames.empty() || !a.frames[0]) return {a.x, a.y, 0, 0};
    return minigame::boxOf(a.x, a.y, *a.frames[0]);
}
std::vector<rt::Ref<h2d::Tile>> frames(const char* path) {
    auto t = minigame::image(path)->split(4);
    for (auto& f : t) {
        // The shift goes on a clone, so the tiles split returned keep their own offsets. It
        // matches the 3-pixel half-size that blocked uses at the field's edges.
        f = f->clone();
        f->dx -= 3, f->dy -= 3;
    }
    return t;
}
}  // namespace
}  // namespace pacman_game

int32_t Pacman::reverse(int32_t d) {
    switch (d) {
        case 1: return 9;
        case 9: return 1;
        case 4: return 6;
        case 6: return 4;
        default: return d;
    }
}

void Pacman::construct() {
    invincible = 0;
    intro = minigame::INTRO;
    Super::construct();
    // newBalls tests against maze, so the walls must exist first; with an empty maze all 190 grid
    // places would keep their pellet.
    maze = newMaze();
    balls = newBalls();
    pacballs = newPacballs();
    putPacman();
    putFantome();
    minigame::sound("sfxBank/oldGameIntro.ogg");
}

std::vector<rt::Ref<h2d::Bitmap>> Pacman::newMaze() {
    struct W {
        int w, h;
        std::vector<std::pair<int, int>> at;
    };
    static const W walls[] = {
        {4, 32, {{0, 0}, {0, 40}, {0, 48}, {156, 0}, {156, 40}, {156, 48}}},
        {16, 8, {{12, 8}, {12, 24}, {36, 48}, {60, 8}, {60, 24}, {84, 8}, {84, 24}, {108, 48}, {132, 8}, {132, 24}, {12, 64}, {60, 64}, {84, 64}, {132, 64}}},
        {16, 16, {{12, 40}, {36, 0}, {36, 24}, {36, 64}, {68, 40}, {60, 40}, {84, 40}, {108, 0}, {108, 24}, {108, 64}, {132, 40}}},
    };
    std::vector<rt::Ref<h2d::Bitmap>> out;
    for (auto& w : walls) {
        auto tile = h2d::Tile::fromColor(minigame::SHAPE_COLOUR, w.w, w.h);
        for (auto [x, y] : w.at) {
            auto b = rt::create<h2d::Bitmap>(tile, cont);
            b->setPos(x, y);
            out.push_back(b);
        }
    }
    return out;
}

std::vector<rt::Ref<h2d::Bitmap>> Pacman::newBalls() {
    std::vector<rt::Ref<h2d::Bitmap>> out;
    auto tile = h2d::Tile::fromColor(minigame::SHAPE_COLOUR, 2, 2);
    for (int i = 0; i < 19; i++)
        for (int j = 0; j < 10; j++) {
            auto b = rt::create<h2d::Bitmap>(tile, cont);
            b->setPos(8 * i + 7, 8 * j + 3);
            minigame::Rect r = minigame::boxOf(*b);
            bool free = true;
            // Meeting edges count as a touch. Pellet i = 0, j = 0 covers 7..9 by 3..5 and stays; i
            // = 1, j = 1 starts at (15, 11), inside the wall at (12, 8), and is removed.
            for (auto& w : maze) free = free && !r.touches(minigame::boxOf(*w));
            if (free) out.push_back(b);
            else b->remove();
        }
    return out;
}

std::vector<rt::Ref<h2d::Bitmap>> Pacman::newPacballs() {
    std::vector<rt::Ref<h2d::Bitmap>> out;
    auto tile = h2d::Tile::fromColor(minigame::SHAPE_COLOUR, 4, 4);
    static const int at[4][2] = {{6, 2}, {150, 2}, {150, 74}, {6, 74}};
    for (auto [x, y] : at) {
        auto b = rt::create<h2d::Bitmap>(tile, cont);
        b->setPos(x, y);
        out.push_back(b);
        // The flicker ends with its pellet, or with the window.
        minigame::every(game, alive, [b](double) {
            if (!b->parent) return true;
            // Drawn one by one, the last argument's first: a call's arguments have no set order.
            double blue = hxd::Math::random() * 0.5, red = hxd::Math::random() * 0.5;
            b->set_colorAdd(rt::create<h3d::Vector>(red, 1, blue, 1));
            return false;
        });
    }
    return out;
}

void Pacman::putPacman() {
    pacman = rt::create<h2d::Anim>(pacman_game::frames("present/objects/pacman.png"), 30, cont);
    pacman->setPos(80, 4);
    dir = 6;
}

void Pacman::putFantome() {
    auto f = pacman_game::frames("present/objects/fantome.png");
    fantomes.clear(), fantomesDir.clear();
    static const int starts[4][3] = {{152, 20, 6}, {8, 60, 6}, {152, 60, 4}, {8, 20, 4}};
    for (auto [x, y, d] : starts) {
        auto a = rt::create<h2d::Anim>(f, 10, cont);
        a->setPos(x, y);
        fantomes.push_back(a);
        fantomesDir.push_back(d);
    }
}

// Sends a sprite to the corner opposite its quarter of the field: from (20, 10) to (151.5, 70.5).
// The half pixels keep its box clear of the walls on both sides, since a shared edge would already
// block it.
void Pacman::teleporte(h2d::Sprite& s) { s.setPos(s.x < 75 ? 151.5 : 7.5, s.y < 40 ? 70.5 : 7.5); }

bool Pacman::blocked(const h2d::Anim& s) const {
    if (s.x - 3 < 0 || s.x + 3 > minigame::FIELD_W || s.y - 3 < 0 || s.y + 3 > minigame::FIELD_H) return true;
    minigame::Rect r = pacman_game::frameBox(s);
    for (auto& w : maze)
        if (r.touches(minigame::boxOf(*w))) return true;
    return false;
}

// Picks a ghost's next direction from the free ones, with equal chances, and turns back only when
// none is free or on a 1 in 250 draw. The field's edges block ghosts too, so they do not use the
// tunnel.
int32_t Pacman::chooseDir(h2d::Anim& ghost, int32_t d, double dt) {
    bool known = d == 1 || d == 4 || d == 6 || d == 9;
    if (minigame::randInt(250) == 0 && known) return reverse(d);
    int32_t cands[3];
    int n = 0;
    double x = ghost.x, y = ghost.y;
    auto probe = [&](int32_t c, double dist) {
        pacman_game::moveBy(ghost, c, dist);
        bool b = blocked(ghost);
        ghost.setPos(x, y);
        if (!b) cands[n++] = c;
    };
    // Side turns are probed 2 * dt ahead. At dt = 1 that fails inside an 8-pixel corridor, where a
    // 6-pixel sprite has less than 2 pixels of play, so a ghost turns only at a real opening.
    if (d == 1 || d == 9) probe(4, 2 * dt), probe(6, 2 * dt);
    else if (d == 4 || d == 6) probe(1, 2 * dt), probe(9, 2 * dt);
    // Going straight is probed 0.3 * dt ahead, more than the 0.18 * dt update then moves, so the
    // step stays within the tested distance.
    probe(d, 0.3 * dt);
    if (n > 0) return cands[minigame::randInt(n)];
    return reverse(d);
}

void Pacman::stopChan() {
    if (chan) chan->stop();
    chan = nullptr;
}

void Pacman::remove() {
    stopChan();
    Super::remove();
}

void Pacman::tint(double k) {
    // No alpha added: the sprites' clear corners would show as squares.
    auto c = rt::create<h3d::Vector>(k, 1, k, 0);
    pacman->set_colorAdd(c);
    for (auto& f : fantomes) f->set_colorAdd(c);
}

void Pacman::update(double dt) {
    if (!stepHead(dt)) return;
    if (invincible > 0) {
        tint(hxd::Math::random() * 0.5);
        invincible -= dt;
        if (invincible <= 0) {
            stopChan();
            tint(0);
        }
    }
    // Steering: a new direction is probed farther ahead, and refused when blocked there.
    double px = pacman->x, py = pacman->y;
    int32_t old = dir;
    double axisX = 0, axisY = 0;
    if (game && game->keys) axisX = game->keys->down.xAxis, axisY = game->keys->down.yAxis;
    // With a diagonal held, the axis not yet followed gets its turn: moving left with up also
    // held, each update tries up and falls back to left until a gap opens.
    if (axisX < 0 && dir != 4) dir = 4;
    else if (axisX > 0 && dir != 6) dir = 6;
    else if (axisY < 0 && dir != 1) dir = 1;
    else if (axisY > 0 && dir != 9) dir = 9;
    double probe = dir != old ? 2 : 0.4;
    pacman_game::moveBy(*pacman, dir, probe * dt);
    if (blocked(*pacman)) dir = old;
    pacman->setPos(px, py);
    pacman_game::moveBy(*pacman, dir, 0.4 * dt);
    if (blocked(*pacman)) {
        // Only the left and right edges wrap. At dt = 1, going left from x = 3.2 gives 2.8, past
        // the edge, so the player reappears at 157, the last x where his box still fits. The
        // direction is kept.
        if (pacman->x - 3 < 0) pacman->set_x(157);
        else if (pacman->x + 3 > minigame::FIELD_W) pacman->set_x(3);
        else pacman->setPos(px, py);
    }
    pacman->set_scaleX(1);
    pacman->set_rotation(0);
    if (dir == 9) pacman->set_rotation(M_PI / 2);
    else if (dir == 4) pacman->set_scaleX(-1);
    else if (dir == 1) pacman->set_rotation(-M_PI / 2);
    minigame::Rect me = pacman_game::frameBox(*pacman);
    for (size_t i = 0; i < pacballs.size();) {
        // Erasing moves the next pellet into slot i, so i advances only when nothing was eaten.
        if (minigame::boxOf(*pacballs[i]).touches(me)) {
            stopChan();
            chan = Sfx::playIfPresent(rt::String("sfxBank/invincible.ogg"), nullptr, 1, true);
            // A further power pellet restarts the count at 360 instead of adding to what is left.
            // It runs down by dt, so at dt = 1 it lasts 360 updates.
            invincible = 360;
            pacballs[i]->remove();
            pacballs.erase(pacballs.begin() + long(i));
        } else {
            i++;
        }
    }
    for (size_t i = 0; i < balls.size();) {
        if (minigame::boxOf(*balls[i]).touches(me)) {
            minigame::sound("sfxBank/oldGame.ogg");
            balls[i]->remove();
            balls.erase(balls.begin() + long(i));
        } else {
            i++;
        }
    }
    if (balls.empty()) {
        stopChan();
        endGame(true);  // the last pellet wins, even beside a ghost
        return;
    }
    for (auto& f : fantomes) {
        // Contact is measured between centres, not boxes: offsets of 4 and 4 give about 5.7 and
        // count, 5 and 4 give about 6.4 and do not.
        if (std::hypot(f->x - pacman->x, f->y - pacman->y) >= 6) continue;
        if (invincible > 0) {
            minigame::sound("sfxBank/eatGhost.wav");
            teleporte(*f);
        } else {
            stopChan();
            endGame(false);
            return;
        }
    }
    for (size_t i = 0; i < fantomes.size(); i++) {
        fantomesDir[i] = chooseDir(*fantomes[i], fantomesDir[i], dt);
        pacman_game::moveBy(*fantomes[i], fantomesDir[i], 0.18 * dt);
    }
}

}  // namespace ui
