// The top-down hero's sword: whether it may attack, the card-game characters that take the blow,
// and the sweep of test points along the arc that strikes each entity once per swing.
#include <algorithm>
#include <cmath>
#include <memory>

#include "ent/Actionable.h"
#include "ent/Drop.h"
#include "ent/Npc.h"
#include "ent/z/Hero.h"
#include "ent/fx/Explode.h"
#include "ent/fx/Impact.h"
#include "game/Game.h"
#include "game/Sfx.h"
#include "game/State.h"
#include "h2d/Bitmap.h"
#include "h2d/Sprite.h"
#include "h2d/Tile.h"
#include "h2d/col/Bounds.h"
#include "hxd/Res.h"
#include "hxd/res/Loader.h"
#include "hxd/res/Sound.h"
#include "map/Level.h"
#include "rt/ClassCast.h"
#include "rt/MainLoop.h"
#include "ui/UI.h"

namespace ent::z {

namespace hero_attack {
namespace {

// What one swing keeps while it sweeps.
struct Swing : rt::Object {
    double start = 0;
    std::vector<rt::Ref<Entity>> hitList;
    double yOff = 0;
    double acc = 0;
    void construct() {}
    bool struck(Entity* e) const {
        for (auto& h : hitList)
            if (h.get() == e) return true;
        return false;
    }
};

double num(const rt::Ref<rt::Anon>& w, const char* f) { return w ? w->get(rt::String(f)).toFloat() : 0.0; }

// The burst of a blocked blow in 3D: at the test point, at height z, turned like the target.
void blockBurst(Entity& target, double x, double y, double z) { ent::fx::Explode::sparksAt(x, y, z, target.get_rotation()); }

}  // namespace
}  // namespace hero_attack

bool Hero::canAttack() const {
    if (!game || !game->state) return false;
    if (game->state->getEquip(0).isNull()) return false;
    if (!(attackDelay < 0)) return false;
    if (game->level && game->level->hasFlag(0)) return false;
    if (state.kind == HeroState::Dead) return false;
    auto flags = game->state->heroFlags;
    return !(flags && (*flags & (1 << int(EntityFlag::FServ))));
}

bool Hero::canCharge() const { return canAttack(); }

bool Hero::checkBeforeAttack() {
    if (levelId() == rt::String("ZFinalBoss") || !game) return false;
    Probe p = frontProbe();
    auto list = game->entities;
    for (auto& e : list) {
        auto* npc = rt::classCast<Npc>(e.get());
        if (!npc || npc->card.isNull() || npc->card.length() == 0) continue;
        double z = sprite->get_z();
        if (npc->hit(nullptr, p.x1, p.y1, z) || npc->hit(nullptr, p.x2, p.y2, z)) {
            npc->heroHit();
            return true;
        }
    }
    return false;
}

void Hero::weaponAttack() {
    using hero_attack::Swing;
    sound("sfxBank/fight/hero_sword.wav");
    set_wkind(WeaponKind::WSword);
    auto sw = rt::create<Swing>();
    sw->start = rt::stamp();
    RestrictTime e = era();
    int d = sprite->dir;
    if (!is3D) {
        double mid = (collideBounds->yMin + collideBounds->yMax) / 2;
        if (e == RestrictTime::Past)
            sw->yOff = mid - 0.25;
        else
            sw->yOff = mid - (d == 1 || d == 9 ? 0.7 : d == 4 || d == 6 ? 0.3 : 0.5);
    } else {
        sw->yOff = d == 1 ? -0.3 : d == 9 ? 0.3 : 0;
    }
    Hero* self = this;
    auto detachMarker = [self] {
        if (self->swingMarker_) self->swingMarker_->remove();
        self->swingMarker_ = nullptr;
    };
    // The entities a sample may strike, gathered once per step: those whose hit box reaches the
    // square around the sweep (with a tile to spare), with their boxes. A reaction (a blow, a
    // pick-up, a hit object) may move, add or remove entities, so the list is gathered again after
    // one; results are those of testing every entity at every point.
    struct Cand {
        rt::Ref<Entity> e;
        double x0, y0, x1, y1;
    };
    struct Near {
        std::vector<Cand> list;
        bool stale = true;
    };
    auto near = std::make_shared<Near>();
    auto gather = [self, sw, near](double ox, double oy, double range, bool finalBoss) {
        near->list.clear();
        near->stale = false;
        double m = range + 1;
        auto consider = [&](Entity* t) {
            if (t == self || sw->struck(t)) return;
            auto& b = *t->hitBounds;
            double ex = t->sprite->x, ey = t->is3D ? t->sprite->y : t->sprite->y - t->sprite->get_z();
            if (ex + b.xMax < ox - m || ex + b.xMin > ox + m || ey + b.yMax < oy - m || ey + b.yMin > oy + m) return;
            near->list.push_back({rt::Ref<Entity>(t), ex + b.xMin, ey + b.yMin, ex + b.xMax, ey + b.yMax});
        };
        if (finalBoss)
            for (auto& f : self->game->fighters) consider(f.get());
        else
            for (auto& e : self->game->entities) consider(e.get());
    };
    // One sample of the arc at the swing's position acc: eight points along the radius.
    auto sample = [self, sw, near, gather](double acc) {
        double arc = hero_attack::num(self->W, "arc"), range = hero_attack::num(self->W, "range");
        double a = self->targetRotation + arc / 2 - acc * arc;
        if (self->era() == RestrictTime::Present && self->sprite->dir == 6) a = acc * arc - (self->targetRotation + arc / 2);
        bool finalBoss = self->levelId() == rt::String("ZFinalBoss");
        double z = self->sprite->get_z();
        double ca = std::cos(a), sa = std::sin(a);
        double ox = self->sprite->x, oy = self->sprite->y + sw->yOff;
        if (near->stale) gather(ox, oy, range, finalBoss);
        // Every point of this sample lies on the segment from the origin to full range: only the
        // boxes that meet the segment's bounding box can hold one.
        double ex = ox + range * ca, ey = oy + range * sa, eps = 1e-9;
        double sx0 = std::min(ox, ex) - eps, sx1 = std::max(ox, ex) + eps;
        double sy0 = std::min(oy, ey) - eps, sy1 = std::max(oy, ey) + eps;
        std::vector<rt::Ref<Entity>> cands;
        for (auto& c : near->list)
            if (c.x1 >= sx0 && c.x0 <= sx1 && c.y1 >= sy0 && c.y0 <= sy1) cands.push_back(c.e);
        for (int k = 1; k <= 8 && !cands.empty(); k++) {
            double px = ox + range * ca * k / 8, py = oy + range * sa * k / 8;
            for (auto& c : cands) {
                Entity* t = c.get();
                if (sw->struck(t)) continue;
                if (!t->hit(nullptr, px, py, z)) continue;
                if (auto* f = rt::classCast<Fighter>(t)) {
                    near->stale = true;
                    int32_t before = f->life;
                    f->hurt(self, self->W);
                    if (f->life == before) {
                        f->hitBlock();
                        if (self->pushingBack == 0) {
                            double m = f->mass < 100 ? f->mass : 1;
                            self->pushBack(f, std::sqrt(m) * (self->era() == RestrictTime::Futur ? 0.15 : 0.125));
                            if (self->is3D) hero_attack::blockBurst(*f, px, py, z + 1.3);
                        }
                    } else if (self->is3D) {
                        double dist = self->getDistTo(f);
                        double w = f->collideBounds->xMax - f->collideBounds->xMin;
                        double r = dist > 0 ? 1 - w * 0.3 / dist : 0;
                        self->addFx(rt::create<ent::fx::Impact>(self->sprite->x + (f->sprite->x - self->sprite->x) * r,
                                                           self->sprite->y + (f->sprite->y - self->sprite->y) * r,
                                                           self));
                    }
                    sw->hitList.push_back(c);
                    continue;
                }
                static const rt::String jabbaBall("ent.z.projectiles.JabbaBall"), renoBolt("ent.z.projectiles.RenoBolt");
                const rt::String& cls = t->getClass()->name();
                if (cls == jabbaBall || cls == renoBolt) {
                    near->stale = true;
                    rt::Value out, arg[1] = {rt::Value(rt::Ref<Entity>(self))};
                    rt::call(rt::Value(c), rt::String("hurtBy"), arg, out);
                    sw->hitList.push_back(c);
                    continue;
                }
                if (auto* drop = rt::classCast<Drop>(t))
                    if (drop->spawnTime < sw->start) {
                        near->stale = true;
                        drop->loot();
                    }
                if (auto* act = rt::classCast<Actionable>(t)) {
                    near->stale = true;
                    act->heroHit();
                    sw->hitList.push_back(c);
                }
            }
        }
    };
    event->waitUntil([self, sw, detachMarker, sample, near](double) {
        near->stale = true;  // the world moved since the last step
        if (self->state.kind != HeroState::Attack) {
            near->list.clear();
            detachMarker();
            return true;
        }
        detachMarker();
        // The marker shows only on the debugging layer, which is hidden unless hits are shown.
        if (self->game && self->game->ui && self->game->ui->debugLayer && self->game->ui->debugLayer->visible) {
            auto m = rt::create<h2d::Sprite>(self->game->ui->debugLayer);
            m->set_x(self->sprite->x * 16);
            m->set_y((self->sprite->y + sw->yOff) * 16);
            rt::create<h2d::Bitmap>(h2d::Tile::fromColor(0xFF0000), m);
            self->swingMarker_ = m;
        }
        double g = self->is3D && self->wkind == WeaponKind::WSword ? 0.3 : 1;
        int32_t n = self->sprite->get_frameCount();
        double p = n > 0 ? std::min(1.0, self->sprite->get_currentFrame() / (g * n)) : 1.0;
        if (p == 0) p = 1;
        while (p >= sw->acc) {
            sample(sw->acc);
            sw->acc += 0.05;
        }
        if (sw->acc >= 1) {
            sample(1);
            near->list.clear();
            self->event->wait(0, detachMarker);
            return true;
        }
        near->list.clear();
        return false;
    });
}

}  // namespace ent::z
