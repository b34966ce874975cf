/*
 * Lays lightning plates on the cells of height 12 around the hero and puts them out again as he
 * moves away. On each update addSigns creates or wakes plates in the square around him, then
 * updateSigns drops those too far off from the active list. A plate stays in its cell's slot after
 * that, so it is woken, not made again, when the hero returns.
 */
#include "map/ZFinalBoss.h"

#include <cmath>

#include "ent/FighterBase.h"
#include "game/Game.h"
#include "rt/Reflect.h"

QV_REFLECT(map::ZFinalBoss, "map.ZFinalBoss") {
    b.field("ray", &map::ZFinalBoss::ray);
    b.field("highlight", &map::ZFinalBoss::highlight);
}

namespace map {

void ZFinalBoss::construct(rt::Value e, rt::Value d) {
    ray = 3;
    highlight = true;
    doRebuild = false;
    ZLevel3d::construct(std::move(e), std::move(d));
}

void ZFinalBoss::init() {
    ZLevel3d::init();
    // init runs again from rebuild; the flag lets the plates already laid survive that.
    if (!built_) {
        plates.clear();
        active.clear();
        built_ = true;
    }
}

void ZFinalBoss::update(double dt) {
    ZLevel3d::update(dt);
    Game* g = Game::inst.get();
    if (highlight && g && g->hero) {
        addSigns(g->hero.get());
        updateSigns();
    }
}

// Answers false for every name until rebuild has run.
bool ZFinalBoss::forceAnim(const rt::String& name, std::optional<double>) {
    std::string n = name.utf8();
    return doRebuild && (n.rfind("cube", 0) == 0 || n.rfind("pillar", 0) == 0);
}

void ZFinalBoss::removeSigns() {
    // Switched off first of all, since update would otherwise lay the plates again.
    highlight = false;
    for (auto& p : plates)
        if (p) p->remove();
    plates.clear();
    active.clear();
}

void ZFinalBoss::rebuild() {
    // Set before init, so that forceAnim already answers by the new rule while the level is built
    // again.
    doRebuild = true;
    assets.clear();
    init();
}

void ZFinalBoss::addSigns(ent::Entity* e) {
    for (int32_t i = -ray; i <= ray; i++)
        for (int32_t j = -ray; j <= ray; j++) {
            int32_t cx = rt::truncToInt(e->sprite->x + i), cy = rt::truncToInt(e->sprite->y + j);
            if (getHeight(cx, cy, 0) != 12) continue;
            int64_t key = int64_t(cx) + int64_t(cy) * width;
            if (key < 0) continue;
            if (size_t(key) < plates.size() && plates[size_t(key)]) {
                auto& p = plates[size_t(key)];
                if (p->active) continue;
                p->activate();
                active.push_back(p);
                continue;
            }
            // The slots skipped over stay null, which is why the pointer is tested wherever a slot
            // is read.
            if (size_t(key) >= plates.size()) plates.resize(size_t(key) + 1);
            auto p = rt::create<ent::z::objects::LightningPlate>(cx + 0.5, cy + 0.5);
            plates[size_t(key)] = p;
            active.push_back(p);
        }
}

void ZFinalBoss::updateSigns() {
    Game* g = Game::inst.get();
    if (!g || !g->hero) return;
    auto& h = *g->hero->sprite;
    for (size_t i = 0; i < active.size();) {
        auto& p = active[i];
        double dx = p->sprite->x - h.x, dy = p->sprite->y - h.y;
        // With ray 3 a new plate's centre is at most 3.5 cells away on each axis, 4.95 in all. The
        // limit of 5 therefore does not drop a plate in the update that laid it.
        if (std::sqrt(dx * dx + dy * dy) > ray + 2) {
            p->active = false;
            active.erase(active.begin() + long(i));
        } else {
            i++;
        }
    }
}

}  // namespace map
