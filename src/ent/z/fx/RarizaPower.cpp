/*
 * Drops an ally figure from a height and makes it attack, either with a fan of bolts or, in the
 * brawler, with its own hit box. construct places the figure with its animation paused, and the
 * end of the appearance effect starts powerPlay2D or powerPlay3D according to the era. The 2D path
 * chains its callbacks: fall, then attack, then a wait for the animation to end. The 3D path runs
 * the fall and the volley on separate timers. Both reach fire, which creates one bolt per angle
 * from fanAngles.
 */
#include "ent/z/fx/RarizaPower.h"

#include <cmath>
#include <memory>

#include "ent/Npc.h"
#include "ent/FighterBase.h"
#include "ent/fx/Invocation.h"
#include "ent/z/projectiles/RarizaBolt.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/Sfx.h"
#include "game/Sprite.h"
#include "game/WaitEvent.h"
#include "h2d/col/Bounds.h"
#include "map/Level.h"
#include "rt/Reflect.h"

namespace ent::z::fx {

QV_REFLECT(ent::z::fx::RarizaPower, "ent.z.fx.RarizaPower") {}

std::vector<double> RarizaPower::fanAngles(int32_t level, double a0) {
    // The loop runs from -n to n, which gives 2n + 1 angles centred on a0. Level 0 around 0 yields
    // -0.6, -0.3, 0, 0.3 and 0.6; level 1 reaches 1.75 radians, about 100 degrees, to either side.
    int n = level == 0 ? 2 : 5;
    double step = level == 0 ? 0.3 : 0.35;
    std::vector<double> out;
    for (int i = -n; i <= n; i++) out.push_back(a0 + i * step);
    return out;
}

// The low two bits of the direction code pick the side: 4 gives 0 and so -0.2, 6 gives 2 and so
// 0.2, while 1 and 9 both give 1 and so no sideways shift.
std::pair<double, double> RarizaPower::fanOffset(int dir) { return {((dir & 3) - 1) * 0.2, -0.2}; }

std::vector<double> RarizaPower::hitBox(int dir) {
    // Code 4 gets the mirror image of the other box; every other code, the vertical ones included,
    // uses the right-hand one.
    if (dir == 4) return {-1.75, -1.5, -0.25, 0};
    return {0.25, -1.5, 1.75, 0};
}

void RarizaPower::construct(const rt::Ref<Entity>& owner_, int32_t level_, std::optional<bool> tactics,
                            rt::Callback<void()> end, double x, double y, double rotation) {
    game = Game::inst.get();
    owner = owner_;
    level = level_;
    isTactics = tactics.value_or(false);
    onEnd = std::move(end);
    if (level == 2) {
        rt::create<ent::fx::Invocation>(rt::String("Rariza"), isTactics, onEnd);
        return;
    }
    RestrictTime era = Entity::era();
    rariza = makeFigure("Rariza", x, y);
    rariza->targetRotation = rotation;
    rariza->set_rotation(rotation);
    auto& sp = *rariza->sprite;
    auto box = hitBox(sp.dir);
    // The brawler branch of powerPlay2D depends on this box, because it passes the figure itself
    // to each target's hit.
    rariza->hitBounds->set(box[0], box[1], box[2], box[3]);
    double d = era == RestrictTime::Past ? 0.7 : 1.0;
    sp.set_x(x + d * std::cos(rotation));
    sp.set_y(y + d * std::sin(rotation));
    if (era == RestrictTime::Futur) {
        rariza->noRecal = false;
        // The ground is probed after the figure has been moved ahead, so the height belongs to the
        // landing spot and not to the caller's.
        double g = game && game->level ? game->level->getHeight(sp.x, sp.y, sp.get_z()) : 0;
        sp.set_z(g + 0.1);
    } else {
        sp.set_z(era == RestrictTime::Past ? 1.5 : 3.0);
    }
    Sprite::PlayOptions o;
    o.loop = false;
    o.speed = 0;
    o.smooth = false;
    Sprite* raw = rariza->sprite.get();
    o.onEnd = [raw] { raw->set_currentSpeed(0); };
    rariza->play(rt::String(era == RestrictTime::Futur ? "special_attack01" : "attack"), o);
    rariza->set_isCollide(false);
    fx = rt::create<AllyFx>(rariza, false, Const::LAYER_HERO, 5.0);
    rt::Ref<RarizaPower> self(this);
    fx->fxAppear([self] {
        if (Entity::era() == RestrictTime::Futur)
            self->powerPlay3D();
        else
            self->powerPlay2D();
    });
}

void RarizaPower::fire(double x, double y, double a0) {
    for (double a : fanAngles(level, a0)) {
        rt::create<projectiles::RarizaBolt>(level, rariza, x, y, a);
        bolts++;
    }
}

void RarizaPower::powerPlay2D() {
    if (!game) return;
    auto fall = std::make_shared<double>(0);
    double acc = Entity::era() == RestrictTime::Past ? 0.05 : 0.08;
    rt::Ref<RarizaPower> self(this);
    rt::Ref<map::Level> at = game->level;
    // The animation was started at speed 0 and begins to move only here, partway through the fall.
    game->event->wait(0.15, [self] {
        if (!self->rariza->isRemoved()) self->rariza->sprite->set_currentSpeed(2);
    });
    game->event->waitUntil([self, at, fall, acc](double dt) {
        auto& f = *self->rariza;
        if (self->game->level != at || f.isRemoved()) {
            self->fx->removeFigure();
            return true;
        }
        auto& s = *f.sprite;
        double h = s.get_z();
        if (h > 0) {
            // Capping the drop at h lands the figure on exactly 0, so the next tick fails the h >
            // 0 test and goes on to the attack. At dt 1 a fall from 1.5 with acceleration 0.05
            // takes 9 ticks, and one from 3.0 with 0.08 takes 10.
            s.set_z(h - std::min(h, *fall * dt));
            *fall += acc * dt;
            return false;
        }
        Sfx::playIfPresent(rt::String("sfxBank/powers/rariza.ogg"), &f);
        // In the brawler she strikes around her with her own hit box instead of firing.
        if (self->game->mode == Game::Brawler) {
            strikeBrawlers(f, [&](Entity& t) { return t.hit(&f); });
        } else {
            double a0 = f.get_rotation();
            auto [ox, oy] = fanOffset(s.dir);
            double x = s.x + ox, y = s.y + oy;
            // Position and angle are fixed at landing, so the volley leaves from that spot
            // whatever the figure does during the delay. Only a change of level cancels it.
            self->game->event->wait(0.15, [self, at, x, y, a0] {
                if (self->game->level == at) self->fire(x, y, a0);
            });
        }
        self->game->event->waitUntil([self, at](double) {
            if (self->game->level != at || self->rariza->isRemoved()) {
                self->fx->removeFigure();
                return true;
            }
            // A figure without the animation (content lacking it) leaves at once.
            auto& s = *self->rariza->sprite;
            // Speed 0 is read as "animation finished", which the play options' end callback sets.
            // The timed call that raises the speed to 2 must therefore have run before this poll
            // starts.
            if (s.hasAnim(rt::String("attack")) && s.get_currentSpeed() != 0) return false;
            self->fx->fxDisappear();
            return true;
        });
        return true;
    });
}

void RarizaPower::powerPlay3D() {
    if (!game) return;
    auto& f = *rariza;
    f.zAcc = 0.01;
    double ground = game->level ? game->level->getHeight(f.sprite->x, f.sprite->y,
                                                         game->hero ? game->hero->sprite->get_z() : 0)
                                : 0;
    rt::Ref<RarizaPower> self(this);
    rt::Ref<map::Level> at = game->level;
    game->event->waitUntil([self, at, ground](double dt) {
        auto& f = *self->rariza;
        if (self->game->level != at || f.isRemoved()) {
            self->fx->removeFigure();
            return true;
        }
        auto& s = *f.sprite;
        s.set_z(s.get_z() - f.zAcc * dt);
        if (s.get_z() <= ground) {
            s.set_z(ground);
            f.noRecal = false;
            self->game->event->wait(0.5, [self] { self->fx->fxDisappear(); });
            return true;
        }
        // This is what starts the paused animation. A figure placed 0.1 above this ground is
        // already within 2.5 of it, so playback begins on the first tick of the fall.
        if (s.get_z() < ground + 2.5) s.set_currentSpeed(1);
        f.zAcc += 0.05 * dt;
        return false;
    });
    // The volley is timed from the start of the fall, not from the landing. The departure waits
    // 0.5 from the landing, so it comes after the volley.
    game->event->wait(0.5, [self, at] {
        auto& f = *self->rariza;
        if (self->game->level != at || f.isRemoved()) return;
        Sfx::playIfPresent(rt::String("sfxBank/powers/rariza.ogg"), &f);
        double a0 = f.get_rotation();
        self->fire(f.sprite->x + 0.2 * std::cos(a0), f.sprite->y + 0.2 * std::sin(a0), a0);
    });
}

}  // namespace ent::z::fx
