/*
 * Once stepHead lets a frame through, Invader::update runs the march, gun, shot, fire and
 * particles in that order, on sprites that all live in cont. A hit shortens timerMax, so the march
 * quickens as the ranks thin. The ball reference doubles as the gun's state: while it is set, no
 * new shot starts. A win or a loss found in update goes through endGame and leaves the frame at
 * once.
 */
#include "ui/Invader.h"

#include <algorithm>

#include "game/Game.h"
#include "game/Keys.h"
#include "h2d/Tile.h"
#include "rt/Reflect.h"
#include "ui/UI.h"

namespace ui {

QV_REFLECT(ui::Part, "ui.Part") {
    b.field("vitX", &Part::vitX);
    b.field("vitY", &Part::vitY);
    b.field("time", &Part::time);
}

QV_REFLECT(ui::Invader, "ui.Invader") {
    b.constructor<>();
    b.field("hero", &Invader::hero);
    b.field("step", &Invader::step);
    b.field("timer", &Invader::timer);
    b.field("timerMax", &Invader::timerMax);
    b.field("ball", &Invader::ball);
    b.field("finish", &Invader::finish);
    b.method("newBall", &Invader::newBall);
}

void Part::construct(double px, double py) {
    Super::construct(h2d::Tile::fromColor(minigame::SHAPE_COLOUR, 1, 1));
    setPos(px + 6, py + 4);
    // Subtracting 5 lets pieces fly both ways, and 10.0 keeps the fraction: a draw of 8 gives 0.3
    // pixels per unit of dt.
    vitX = (minigame::randInt(11) - 5) / 10.0;
    vitY = (minigame::randInt(11) - 5) / 10.0;
    time = 20;
}

void Part::update(double dt) {
    auto& g = Game::inst;
    if (g && g->ui && g->ui->isPaused()) return;
    setPos(x + vitX * dt, y + vitY * dt);
    time -= dt;
    // Invader::update drops its own reference by the same test, time < 0, so the two must agree.
    if (time < 0) remove();
}

void Invader::construct() {
    intro = minigame::INTRO;
    finish = false;
    latence = 10;
    timerMax = 28;
    currentMonsterAnim = 0;
    step = 4;
    Super::construct();
    hero = rt::create<h2d::Bitmap>(minigame::image("present/objects/heroInvader.png"), cont);
    hero->setPos(width * 0.5 - 8, height - 18);
    monsterTile = minigame::image("present/objects/monsterInvader.png")->split();
    for (int c = 0; c < 8; c++)
        for (int r = 0; r < 3; r++) {
            auto m = rt::create<h2d::Bitmap>(monsterTile[0], cont);
            m->setPos(16 * c + 16, 2 + 10 * r);
            monsters.push_back(m);
        }
    timer = timerMax;
    ball = nullptr;
    minigame::sound("sfxBank/oldGameIntro.ogg");
}

void Invader::newBall() {
    // Call this only while ball is null, as update does: the reference is overwritten, and an
    // earlier bitmap would stay in cont.
    ball = rt::create<h2d::Bitmap>(h2d::Tile::fromColor(minigame::SHAPE_COLOUR, 2, 4), cont);
    ball->setPos(hero->x + 7, hero->y + 5);
}

void Invader::update(double dt) {
    if (!stepHead(dt)) return;
    // 1. The march.
    timer -= dt;
    if (timer <= 0) {
        timer = timerMax;
        currentMonsterAnim = 1 - currentMonsterAnim;
        bool edge = false;
        // The clamp lets a sheet with a single frame work: index 1 becomes 0.
        auto& frame = monsterTile[std::min<size_t>(size_t(currentMonsterAnim), monsterTile.size() - 1)];
        for (auto& m : monsters) {
            m->tile = frame;
            m->set_x(m->x + step);
            // Looks one step ahead. With step -4 a monster at 8 may still go on to 4, but at 4 the
            // next x would be 0, so the whole formation turns.
            if (m->x + step + 16 > width || m->x + step < 4) edge = true;
        }
        if (edge) {
            step = -step;
            for (auto& m : monsters) {
                m->set_y(m->y + 4);
                if (m->y > hero->y) {
                    finish = true;
                    endGame(false);
                    return;
                }
            }
        }
    }
    // 2. The gun.
    double axis = game && game->keys ? game->keys->down.xAxis : 0;
    if (axis < 0) hero->set_x(hero->x - 0.3 * dt);
    else if (axis > 0) hero->set_x(hero->x + 0.3 * dt);
    hero->set_x(std::clamp(hero->x, 0.0, double(width - 15)));
    // 3. The shot: one monster at most.
    if (ball) {
        ball->set_y(ball->y - dt);
        minigame::Rect b = minigame::boxOf(*ball);
        for (size_t i = 0; i < monsters.size(); i++) {
            if (!minigame::boxOf(*monsters[i]).touches(b)) continue;
            minigame::sound("sfxBank/oldGameExplosion.ogg");
            // From 28, 23 hits bring the interval down to 5 and the 24th ends the game, so it
            // stays above zero.
            timerMax -= 1;
            ball->remove();
            ball = nullptr;
            auto m = monsters[i];
            for (int k = 0; k < 10; k++) {
                auto p = rt::create<Part>(m->x, m->y);
                cont->addChild(p);
                parts.push_back(p);
            }
            m->remove();
            monsters.erase(monsters.begin() + long(i));
            if (monsters.empty()) {
                finish = true;
                endGame(true);
                return;
            }
            // The erase has shifted the list and ball is null, so the loop must stop here.
            break;
        }
        if (ball && ball->y < 0) {
            ball->remove();
            ball = nullptr;
        }
    }
    // 4. Fire.
    latence -= dt;
    // latence only delays the first shot after the start. Later, a held confirm fires again as
    // soon as the ball is gone.
    if (latence <= 0 && game && game->keys && game->keys->down.confirm && !ball) {
        minigame::sound("sfxBank/oldGame.ogg");
        newBall();
    }
    // 5. Particles.
    for (auto& p : parts) p->update(dt);
    parts.erase(std::remove_if(parts.begin(), parts.end(), [](const rt::Ref<Part>& p) { return p->time < 0; }), parts.end());
}

void Invader::endGame(bool win) {
    finish = true;
    Super::endGame(win);
}

}  // namespace ui
