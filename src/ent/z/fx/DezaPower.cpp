/*
 * Places an ally figure relative to the caller, holds its animation still while it appears, then
 * moves it along its facing and strikes once. construct sets the figure up, and the end of the
 * appearance effect starts powerPlay2D or powerPlay3D according to the era. Both queue two
 * callbacks: one polled every tick, which moves the figure at a decaying speed and ends with the
 * departure effect, and a timed one for the strike. Level 2 skips all of this and only creates an
 * Invocation.
 */
#include "ent/z/fx/DezaPower.h"

#include <cmath>
#include <memory>

#include "ent/Npc.h"
#include "ent/fx/Invocation.h"
#include "ent/z/projectiles/DezaSlash.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/Sfx.h"
#include "game/Sprite.h"
#include "game/WaitEvent.h"
#include "h2d/col/Bounds.h"
#include "map/Level.h"
#include "rt/Reflect.h"

namespace ent::z::fx {

QV_REFLECT(ent::z::fx::DezaPower, "ent.z.fx.DezaPower") {}

double DezaPower::placement(RestrictTime era, bool brawler) {
    // A negative distance turns "behind" into "ahead": with direction code 6 the figure is placed
    // at x - (-1), one unit in front of the caller.
    if (brawler) return -1;
    switch (era) {
        case RestrictTime::Past: return 0.3;
        case RestrictTime::Present: return 0.5;
        default: return 3.0;
    }
}

void DezaPower::construct(const rt::Ref<Entity>& owner_, int32_t level_, std::optional<bool> tactics,
                          rt::Callback<void()> end, double x, double y, double rotation) {
    game = Game::inst.get();
    owner = owner_;
    level = level_;
    isTactics = tactics.value_or(false);
    onEnd = std::move(end);
    if (level == 2) {
        rt::create<ent::fx::Invocation>(rt::String("Deza"), isTactics, onEnd);
        return;
    }
    deza = makeFigure("Deza", x, y);
    deza->targetRotation = rotation;
    deza->set_rotation(rotation);
    if (owner && owner->sprite) deza->sprite->set_z(owner->sprite->get_z());
    RestrictTime era = Entity::era();
    double d = placement(era, game && game->mode == Game::Brawler);
    auto& sp = *deza->sprite;
    if (era == RestrictTime::Futur) {
        sp.set_x(x - d * std::cos(rotation));
        sp.set_y(y - d * std::sin(rotation));
    } else {
        switch (sp.dir) {
            case 1: sp.set_y(y + d); break;
            case 9: sp.set_y(y - d); break;
            case 4: sp.set_x(x + d); break;
            case 6: sp.set_x(x - d); break;
            default: break;
        }
    }
    Sprite::PlayOptions o;
    o.loop = false;
    o.speed = 0;
    o.smooth = false;
    Sprite* raw = deza->sprite.get();
    // Speed 0 doubles as the end-of-animation mark that powerPlay2D polls for. The callback holds
    // a bare pointer, so it must not run once the sprite is gone.
    o.onEnd = [raw] { raw->set_currentSpeed(0); };
    deza->play(rt::String("power"), o);
    deza->set_isCollide(false);
    // Only the last fifth of the animation is played in this era: with 50 frames it starts at
    // frame 40.
    if (era == RestrictTime::Futur) sp.set_currentFrame(0.8 * sp.get_frameCount());
    fx = rt::create<AllyFx>(deza, true, Const::LAYER_HERO, 5.0);
    rt::Ref<DezaPower> self(this);
    fx->fxAppear([self] {
        if (Entity::era() == RestrictTime::Futur)
            self->powerPlay3D();
        else
            self->powerPlay2D();
    });
}

namespace {
void strike(const rt::Ref<DezaPower>& self, double dy) {
    auto& f = *self->deza;
    // The strike comes from a delayed call, so the figure or the level may have gone since it was
    // queued.
    if (f.isRemoved() || !self->game || !self->game->level) return;
    Sfx::playIfPresent(rt::String("sfxBank/powers/deza.ogg"), &f);
    // In the brawler she strikes directly: a box half a tile wide and one deep, ending at her feet.
    if (self->game->mode == Game::Brawler) {
        auto box = rt::create<h2d::col::Bounds>();
        box->set(-0.25, -1, 0.25, 0);
        double x = f.sprite->x, y = f.sprite->y;
        strikeBrawlers(f, [&](Entity& t) { return t.hitWith(*box, x, y); });
        return;
    }
    rt::create<projectiles::DezaSlash>(self->level, self->deza, f.sprite->x, f.sprite->y + dy);
}
}  // namespace

void DezaPower::powerPlay2D() {
    if (!game || deza->isRemoved()) return;
    auto& sp = *deza->sprite;
    sp.set_currentSpeed(1.3);
    double dx = 0, dy = 0;
    switch (sp.dir) {
        case 6: dx = 1; break;
        case 4: dx = -1; break;
        case 1: dy = -1; break;
        case 9: dy = 1; break;
        default: break;
    }
    // The polled lambda is not mutable, so the speed sits behind a shared pointer that every tick
    // can shrink. At dt 1 a start of 0.3 can carry the figure at most 0.3 / (1 - 0.82), about 1.67
    // units, and a start of 0.2 about 1.11.
    auto speed = std::make_shared<double>(Entity::era() == RestrictTime::Past ? 0.2 : 0.3);
    // A figure without the animation (content lacking it) ends its dash when the dash stops.
    bool animated = sp.hasAnim(rt::String("power"));
    rt::Ref<DezaPower> self(this);
    rt::Ref<map::Level> at = game->level;
    game->event->waitUntil([self, at, dx, dy, speed, animated](double dt) {
        // The captured reference keeps the old level alive, so a new level can never compare equal
        // to it by reusing its address.
        if (self->game->level != at || self->deza->isRemoved()) {
            self->fx->removeFigure();
            return true;
        }
        auto& s = *self->deza->sprite;
        if (animated ? s.get_currentSpeed() < 0.05 : *speed < 0.01) {
            self->fx->fxDisappear();
            return true;
        }
        s.set_x(s.x + dx * *speed * dt);
        s.set_y(s.y + dy * *speed * dt);
        *speed *= std::pow(0.82, dt);
        return false;
    });
    game->event->wait(0.1, [self] { strike(self, -0.7); });
}

void DezaPower::powerPlay3D() {
    if (!game || deza->isRemoved()) return;
    deza->sprite->set_currentSpeed(0.6);
    auto speed = std::make_shared<double>(0.3);
    rt::Ref<DezaPower> self(this);
    rt::Ref<map::Level> at = game->level;
    game->event->waitUntil([self, at, speed](double dt) {
        if (self->game->level != at || self->deza->isRemoved()) {
            self->fx->removeFigure();
            return true;
        }
        // Here the dash speed alone decides the end. At dt 1 it takes 30 ticks to fall from 0.3 to
        // under 0.01 and covers about 2.64 units, so a figure placed 3 behind stops just short of
        // the caller's position.
        if (*speed < 0.01) {
            self->fx->fxDisappear();
            return true;
        }
        auto& s = *self->deza->sprite;
        double a = self->deza->get_rotation();
        s.set_x(s.x + std::cos(a) * *speed * dt);
        s.set_y(s.y + std::sin(a) * *speed * dt);
        *speed *= std::pow(0.89, dt);
        return false;
    });
    game->event->wait(0.1, [self] { strike(self, 0); });
}

}  // namespace ent::z::fx
