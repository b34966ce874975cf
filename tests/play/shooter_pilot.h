// What the shoot-em-up's play-tests read of a flight (the craft, the level, the boss, the monster a
// pilot aims at) and the line of the flock's four kinds the looks checks measure.
#pragma once

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "ent/s/Hero.h"
#include "ent/s/Mob.h"
#include "game/Game.h"
#include "game/Sprite3d.h"
#include "h3d/Camera.h"
#include "h3d/Matrix.h"
#include "h3d/col/Bounds.h"
#include "h3d/scene/Scene.h"
#include "map/ShootLevel3d.h"
#include "rt/Error.h"

namespace shooter_pilot {

inline ent::s::Hero* heroOf() {
    Game* g = Game::inst.get();
    return g ? dynamic_cast<ent::s::Hero*>(g->hero.get()) : nullptr;
}

inline map::ShootLevel3d* levelOf() {
    Game* g = Game::inst.get();
    return g ? dynamic_cast<map::ShootLevel3d*>(g->level.get()) : nullptr;
}

inline ent::s::Mob* bossOf() {
    Game* g = Game::inst.get();
    if (!g) return nullptr;
    for (auto& f : g->fighters)
        if (auto* m = dynamic_cast<ent::s::Mob*>(f.get()); m && !m->isRemoved() && m->isBoss()) return m;
    return nullptr;
}

// The boss while one flies, else the monster that can be hit lowest on the screen (the nearest).
inline ent::s::Mob* targetOf() {
    ent::s::Mob* aim = bossOf();
    if (!aim && Game::inst)
        for (auto& f : Game::inst->fighters)
            if (auto* m = dynamic_cast<ent::s::Mob*>(f.get());
                m && !m->isRemoved() && m->canBeHit() && (!aim || m->sprite->y > aim->sprite->y))
                aim = m;
    return aim;
}

// One monster of each of the flock's four kinds in a row `ahead` before the craft, 3 apart, held
// standing by their scripts' lock; kept in `into`.
template <class T>
void lineUpFlock(std::vector<rt::Ref<T>>& into, double ahead) {
    auto* h = heroOf();
    auto* l = levelOf();
    if (!h || !l) rt::throwError(rt::String("No shoot-em-up"));
    const char* kinds[] = {"SVovuz", "SZozodevov", "SVedid", "SPumpkin"};
    for (int i = 0; i < 4; i++) {
        auto m = ent::s::Mob::create(rt::String(kinds[i]), l->getZ() + 6, h->sprite->x - 4.5 + 3 * i, h->sprite->y - ahead);
        m->scriptLock = true;
        m->set_state(ent::s::MobState::Stand);
        into.push_back(m);
    }
}

// The box the 3D model of `e` covers on a screen of w x h, "<name> x0 y0 x1 y1;" in pixels; empty
// without a model or a 3D camera.
inline std::string screenBox(const rt::Ref<ent::Entity>& e, const std::string& name, int w, int h) {
    auto* g = Game::inst.get();
    auto* scene = g ? dynamic_cast<h3d::scene::Scene*>(g->s3d.get()) : nullptr;
    auto* s3 = e && !e->isRemoved() ? dynamic_cast<Sprite3d*>(e->sprite.get()) : nullptr;
    if (!scene || !scene->camera || !scene->camera->m || !s3 || !s3->obj) return "";
    const h3d::Matrix& m = *scene->camera->m;
    auto b = s3->obj->getBounds();
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    for (int k = 0; k < 8; k++) {
        double x = k & 1 ? b->xMax : b->xMin, y = k & 2 ? b->yMax : b->yMin, z = k & 4 ? b->zMax : b->zMin;
        double cw = x * m._14 + y * m._24 + z * m._34 + m._44;
        if (cw <= 0) continue;
        double sx = (x * m._11 + y * m._21 + z * m._31 + m._41) / cw, sy = (x * m._12 + y * m._22 + z * m._32 + m._42) / cw;
        double px = std::clamp((sx + 1) / 2 * w, -1e6, 1e6), py = std::clamp((1 - sy) / 2 * h, -1e6, 1e6);
        x0 = std::min(x0, px), x1 = std::max(x1, px), y0 = std::min(y0, py), y1 = std::max(y1, py);
    }
    char t[120];
    std::snprintf(t, sizeof t, "%s %d %d %d %d;", name.c_str(), int(x0), int(y0), int(x1), int(y1));
    return t;
}

}  // namespace shooter_pilot
