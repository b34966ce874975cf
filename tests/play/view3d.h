// Play-tests' reading of the 3D camera's framing: where the hero and the boss show in a picture,
// and how far down the boss bar reaches.
#pragma once

#include <cstdio>
#include <string>

#include "ent/Entity.h"
#include "ent/FighterBase.h"
#include "ent/HeroApi.h"
#include "game/Game.h"
#include "game/Sprite.h"
#include "h2d/Scene.h"
#include "h2d/col/Bounds.h"
#include "h3d/Camera.h"
#include "h3d/Matrix.h"
#include "h3d/Vector.h"
#include "h3d/scene/Scene.h"
#include "map/ZLevel3d.h"
#include "map/fx/DeformShader.h"
#include "ui/Bar.h"
#include "ui/UI.h"

namespace play {

// Where the point (x, y, z) of the world shows in a picture w x h pixels wide, bent down with its
// distance from the camera as the level draws it; false without a 3D camera or behind it.
inline bool onScreen3d(double x, double y, double z, int w, int h, double& sx, double& sy) {
    Game* g = Game::inst.get();
    auto* scene = g ? dynamic_cast<h3d::scene::Scene*>(g->s3d.get()) : nullptr;
    if (!scene || !scene->camera || !scene->camera->m) return false;
    const h3d::Matrix& m = *scene->camera->m;
    const h3d::Vector& c = *scene->camera->pos;
    if (auto* level = dynamic_cast<map::ZLevel3d*>(g->level.get()); level && level->deform)
        z += level->deform->bendAt((x - c.x) * (x - c.x) + (y - c.y) * (y - c.y) + (z - c.z) * (z - c.z));
    double cw = x * m._14 + y * m._24 + z * m._34 + m._44;
    if (cw <= 0) return false;
    sx = ((x * m._11 + y * m._21 + z * m._31 + m._41) / cw + 1) / 2 * w;
    sy = (1 - (x * m._12 + y * m._22 + z * m._32 + m._42) / cw) / 2 * h;
    return true;
}

// The hero's framing in a w x h picture: "<feet x> <feet y> <head x> <head y>", and while the
// boss bar shows, " boss <head x> <head y> bar <its bottom y>" for the nearest boss in sight (his
// head taken 2.6 over his feet); "locked" while a script holds the hero (a cutscene's camera), "-"
// without a 3D camera.
inline std::string framing3d(int w, int h) {
    Game* g = Game::inst.get();
    if (!g || !g->hero || !g->hero->sprite) return "-";
    if (g->heroApi && g->heroApi->isLocked()) return "locked";
    auto& hs = *g->hero->sprite;
    double fx, fy, hx, hy;
    if (!onScreen3d(hs.x, hs.y, hs.get_z() + 0.2, w, h, fx, fy) || !onScreen3d(hs.x, hs.y, hs.get_z() + 1.7, w, h, hx, hy)) return "-";
    char b[160];
    std::snprintf(b, sizeof b, "%.0f %.0f %.0f %.0f", fx, fy, hx, hy);
    std::string out = b;
    if (!g->ui || !g->ui->bossBar || !g->ui->bossBar->visible || !g->ui->s2d) return out;
    const ent::Entity* boss = nullptr;
    double best = 1e9;
    for (auto& e : g->entities) {
        auto* f = dynamic_cast<ent::FighterBase*>(e.get());
        if (!f || e->isRemoved() || !f->isBoss() || !e->sprite || !e->sprite->get_visible() || e->sprite->get_alpha() <= 0) continue;
        double dx = e->sprite->x - hs.x, dy = e->sprite->y - hs.y;
        if (dx * dx + dy * dy < best) best = dx * dx + dy * dy, boss = e.get();
    }
    double bx, by;
    if (!boss || !onScreen3d(boss->sprite->x, boss->sprite->y, boss->sprite->get_z() + 2.6, w, h, bx, by)) return out;
    double bar = g->ui->bossBar->getBounds()->yMax * h / g->ui->s2d->height;
    std::snprintf(b, sizeof b, " boss %.0f %.0f bar %.0f", bx, by, bar);
    return out + b;
}

}  // namespace play
