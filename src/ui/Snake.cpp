/*
 * Plays the game one step per update: test the head where it stands, stamp the trail there, trim
 * the trail, read the keys, then move and look for food. Collisions are thus judged on the
 * position reached in the previous step, before a new stamp can cover it. The trail is a queue of
 * bitmaps, oldest first, whose length is measured in pixels travelled and not in stamps, so it
 * does not depend on the frame rate. A turn is only requested by the keys and takes effect at the
 * next cell centre, which keeps the head on the grid's lines.
 */
#include "ui/Snake.h"

#include <cmath>
#include <string>

#include "game/Game.h"
#include "game/Keys.h"
#include "h2d/Bitmap.h"
#include "h2d/Text.h"
#include "h2d/Tile.h"
#include "rt/Reflect.h"

namespace ui {

QV_REFLECT(ui::Snake, "ui.Snake") {
    b.constructor<>();
    b.field("speed", &Snake::speed);
    b.field("snake", &Snake::snake);
    b.field("dir", &Snake::dir);
    b.field("score", &Snake::score);
    b.field("ball", &Snake::ball);
    b.field("next", &Snake::next);
    b.field("latence", &Snake::latence);
    b.method("newBall", &Snake::newBall);
}

namespace snake_game {
namespace {
// A direction packs both axes as (dx + 1) + 4 * (dy + 1): 1 is up, 4 left, 6 right and 9 down. For
// 9, 9 % 4 - 1 gives dx 0 and 9 / 4 - 1 gives dy 1.
double dxOf(int32_t d) { return (d % 4) - 1; }
double dyOf(int32_t d) { return (d / 4) - 1; }
}  // namespace
}  // namespace snake_game

double Snake::angleOf(int32_t d) {
    switch (d) {
        case 1: return -M_PI / 2;
        case 4: return M_PI;
        case 9: return M_PI / 2;
        default: return 0;
    }
}

// Centres lie at 4, 12, 20 and so on. From x 86, moving right gives 92 and moving left gives 84.
// The border test in update keeps x and y at 4 or more, so trunc never has to round a negative
// number.
double Snake::turnLine(int32_t d, double x, double y) {
    switch (d) {
        case 1: return std::trunc((y - 4) / 8) * 8 + 4;
        case 4: return std::trunc((x - 4) / 8) * 8 + 4;
        case 6: return std::trunc((x - 4) / 8) * 8 + 12;
        default: return std::trunc((y - 4) / 8) * 8 + 12;
    }
}

void Snake::construct() {
    latence = 0;
    intro = minigame::INTRO;
    score = 0;
    queue.clear();
    dir = 6;
    speed = 0.4;
    Super::construct();
    auto head = minigame::image("present/objects/snake.png")->clone();
    // The offset is set on a clone, leaving the tile that image() returned as it was. It makes the
    // sprite's position the middle of a cell and the point it rotates about.
    head->dx = -4, head->dy = -4;
    snake = rt::create<h2d::Bitmap>(head, cont);
    snake->setPos(84, 44);
    dir = next = 6;
    tileQueue = minigame::image("present/objects/queue.png")->clone();
    tileQueue->dx = -4, tileQueue->dy = -4;
    ball = rt::create<h2d::Bitmap>(h2d::Tile::fromColor(minigame::SHAPE_COLOUR, 4, 4), cont);
    // Needs the head, the ball and an emptied queue, since it tests the new place against all of
    // them.
    newBall();
    textScore = minigame::text(cont, 78, 5, rt::String("10"));
    cont->addChild(textScore);
    minigame::sound("sfxBank/oldGameIntro.ogg");
}

void Snake::newBall() {
    for (;;) {
        // Drawn one by one, the last argument's first: a call's arguments have no set order.
        int32_t row = minigame::randInt(10), col = minigame::randInt(20);
        // Puts the 4-pixel ball in the middle of an 8-pixel cell. Column 10, row 5 gives (82, 42),
        // centred on the head's start at (84, 44), so that draw is refused at first and another is
        // made.
        ball->setPos(8 * col + 2, 8 * row + 2);
        minigame::Rect b = minigame::boxOf(*ball);
        bool free = !b.touches(minigame::boxOf(*snake));
        for (size_t i = 0; free && i < queue.size(); i++) free = !b.touches(minigame::boxOf(*queue[i].bitmap));
        cont->addChild(ball);
        if (free) return;
    }
}

void Snake::update(double dt) {
    if (!stepHead(dt)) return;
    using snake_game::dxOf, snake_game::dyOf;
    // 1. Its own body, past the neck that touches the head.
    minigame::Rect head = minigame::boxOf(*snake);
    // Walks back from the newest stamp past the unbroken run that touches the head. Only older
    // stamps can end the game; without this the stamp just left behind would do so at once.
    size_t i = queue.size();
    while (i > 0 && minigame::boxOf(*queue[i - 1].bitmap).touches(head)) i--;
    for (; i > 0; i--) {
        auto& s = *queue[i - 1].bitmap;
        if (std::hypot(s.x - snake->x, s.y - snake->y) < 7) {
            speed = 0;
            endGame(false);
            return;
        }
    }
    // 2. The border.
    if (snake->x < 4 || snake->x + 3 > 160 || snake->y < 4 || snake->y + 3 > 80) {
        speed = 0;
        endGame(false);
        return;
    }
    // 3. A stamp.
    Segment seg;
    seg.bitmap = rt::create<h2d::Bitmap>(tileQueue, cont);
    seg.bitmap->setPos(snake->x, snake->y);
    seg.bitmap->set_rotation(angleOf(dir));
    // The first two stamps keep a distance of 0; from the third on, each holds its distance to the
    // stamp before it.
    if (queue.size() >= 2) {
        auto& last = *queue.back().bitmap;
        seg.distPrec = std::hypot(last.x - snake->x, last.y - snake->y);
    }
    queue.push_back(seg);
    // 4. Trim the trail to less than 32 x (score + 1) pixels.
    double sum = 0, limit = 32.0 * score + 32;
    // Adds up distances from the newest stamp back, and drops the stamp that reaches the limit
    // with all older ones. The limit is 32 pixels, or four cells, at score 0 and 128 at score 3.
    for (size_t k = queue.size(); k > 0; k--) {
        sum += queue[k - 1].distPrec;
        if (sum >= limit) {
            for (size_t j = 0; j < k; j++) queue[j].bitmap->remove();
            queue.erase(queue.begin(), queue.begin() + long(k));
            break;
        }
    }
    // 5. Input, deaf for a while after a turn; never back onto the body.
    latence -= dt;
    if (latence <= 0 && game && game->keys) {
        auto& p = game->keys->pressed;
        // The tests use the current direction and not the requested one, so a waiting turn can
        // still be replaced, or cancelled by pressing the way the head already goes.
        if (p.yAxis > 0 && dir != 1) next = 9;
        else if (p.yAxis < 0 && dir != 9) next = 1;
        else if (p.xAxis > 0 && dir != 4) next = 6;
        else if (p.xAxis < 0 && dir != 6) next = 4;
    }
    // 6. Move, turning at the next cell centre ahead.
    if (next == dir) {
        snake->setPos(snake->x + dxOf(dir) * speed * dt, snake->y + dyOf(dir) * speed * dt);
    } else {
        // Taken before the move: from x 91.8 heading right the line is 92, and a step of 0.4
        // reaches it. Taken after, at 92.2, it would be 100 and the turn would be missed.
        double line = turnLine(dir, snake->x, snake->y);
        snake->setPos(snake->x + dxOf(dir) * speed * dt, snake->y + dyOf(dir) * speed * dt);
        bool reached = false;
        switch (dir) {
            case 1: reached = line >= snake->y; break;
            case 4: reached = line >= snake->x; break;
            case 6: reached = line <= snake->x; break;
            default: reached = line <= snake->y; break;
        }
        if (reached) {
            // Drops the overshoot, so the head leaves the turn exactly on a cell centre.
            if (dir == 1 || dir == 9) snake->set_y(line);
            else snake->set_x(line);
            dir = next;
            latence = 2;
            snake->set_rotation(angleOf(dir));
        }
    }
    cont->addChild(snake);
    // 8. Food.
    if (minigame::boxOf(*snake).touches(minigame::boxOf(*ball))) {
        minigame::sound("sfxBank/oldGame.ogg");
        score++;
        // Shows the foods still to eat, not the score.
        textScore->set_text(rt::String(std::to_string(10 - score).c_str()));
        if (score >= 10) {
            speed = 0;
            endGame(true);
            return;
        }
        newBall();
    }
    cont->addChild(textScore);
}

void Snake::endGame(bool win) {
    speed = 0;
    Super::endGame(win);
}

}  // namespace ui
