/*
 * Moves a hanging mob between two heights found at spawn, yMin near the ceiling and yMax near the
 * floor, with patrolY holding the end it heads for. Stand rests a while and passes to Patrol,
 * which drops by gravity and bounces at yMax or eases back up to yMin. A hero below or a hit leads
 * to Fall, landing leads to Aggro, and no transition here goes back to the thread. Timed steps run
 * as callbacks on the event queue, so they test state again before they act.
 */
#include "ent/p/monsters/Spider.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "ent/p/monsters/BossKit.h"
#include "ent/p/monsters/MonsterKit.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/Sprite3d.h"
#include "game/WaitEvent.h"
#include "h2d/Bitmap.h"
#include "h2d/Layers.h"
#include "h2d/Tile.h"
#include "h2d/col/Bounds.h"
#include "h3d/col/Bounds.h"
#include "hxd/Res.h"
#include "hxd/res/Loader.h"
#include "map/Level.h"
#include "rt/Reflect.h"

namespace ent::p::monsters {

QV_REFLECT(ent::p::monsters::Spider, "ent.p.monsters.Spider") {
    b.field("patrolY", &Spider::patrolY);
    b.field("yMin", &Spider::yMin);
    b.field("yMax", &Spider::yMax);
    b.field("patrolEnd", &Spider::patrolEnd);
}

void Spider::construct(const rt::String& k, double x, double y) {
    patrolEnd = false;
    yarnHeight = 0;
    patrolY = yMin = yMax = 0;
    Mob::construct(k, x, y);
    auto& s = *sprite;
    if (!is3D) {
        collideBounds->set(-0.6, -1, 0.6, 0);
        hitBounds->set(-0.6, -1.4, 0.6, 0);
        yMin = yMax = patrolY = y;
        // Points outside the level count as solid, so both searches end at its edge.
        while (!solid(*this, s.x, yMin - 3)) yMin -= 1;
        while (!solid(*this, s.x, yMax + 3)) yMax += 1;
        yMax -= 0.1;
        s.set_y(yMin);
        targetRotation = M_PI / 2;
        set_rotation(targetRotation);
        double c = cellOf(*this);
        // The bar is one cell high at scale 1, so its y scale is the drop in tiles: 3 tiles below
        // yMin gives a scale of 3.
        rope = rt::create<h2d::Bitmap>(h2d::Tile::fromColor(int(0xFFE6ECED), 1, int(c)));
        rope->set_x((s.x - 0.15) * c);
        rope->set_y((yMin - 1.8) * c);
        rope->set_scaleY(0);
        if (game && game->level && game->level->root2d) game->level->root2d->addChildAt(rope, Const::LAYER_UNDER);
        return;
    }
    collideBounds->set(-0.4, -1.4, 0.4, -0.2);
    hitBounds->set(-0.45, -1.4, 0.45, -0.2);
    // In 3D the ends lie closer to the solid points: one tile from the upper one, then lowered by
    // the box height (1.4 - 0.2 = 1.2), and two tiles from the lower one.
    yMin = yMax = y;
    while (!solid(*this, s.x, yMin - 1)) yMin -= 1;
    while (!solid(*this, s.x, yMax + 2)) yMax += 1;
    double h = collideBounds->yMax - collideBounds->yMin;
    yMin += h;
    s.set_y(yMin);
    patrolY = yMin;
    targetRotation = M_PI / 2;
    set_rotation(targetRotation);
    static const rt::String path("futur/monsters/Spider/spideryarn01.FBX");
    auto loader = hxd::Res::get_loader();
    // Without the model yarn stays null, which update, remove and threadScale all test for.
    if (!loader || !loader->exists(path)) return;
    yarn = rt::create<Sprite3d>(EntityKind::withObject(EntityKind::ESprite3D, loader->load(path)));
    yarn->add();
    yarn->set_x(s.x);
    yarn->set_y(s.y - h - 1);
    auto b = yarn->getBounds();
    yarnHeight = b ? b->yMax - b->yMin : 0;
    // The height is a divisor here and in update, so a model with no bounds or no height counts as
    // 1.
    if (yarnHeight <= 0) yarnHeight = 1;
    // The yarn hangs from h + 1 above the spider down to half its box, so at the start it spans
    // 1.2 + 1 - 0.6 = 1.6 tiles.
    yarn->set_scaleZ((s.y - 0.5 * h - yarn->y) / yarnHeight);
    yarn->set_scaleX(0.7);
}

void Spider::initC() {
    Mob::initC();
    C.speed = speed = is3D ? 0.05 : 0.09;
}

bool Spider::onLift(double x, double y) {
    // While it climbs or drops on the thread, a lift in its way does not count as ground.
    if (state == MobState::Patrol) return false;
    return Mob::onLift(x, y);
}

bool Spider::overHero() {
    Entity* h = heroEntity(*this);
    if (!h || !canSeeHero(8)) return false;
    // y grows downwards, so a larger y means the hero is below; the column is one tile to either
    // side.
    return h->sprite->y > sprite->y && std::abs(h->sprite->x - sprite->x) < 1;
}

MobState Spider::set_state(MobState s) {
    // Asking for the current state does nothing, so a second hit during Fall starts no second
    // landing wait.
    if (s == state) return s;
    Spider* self = this;
    switch (s) {
        case MobState::Stand: {
            bool top = patrolY == yMin;
            if (top && is3D)
                play(rt::String("stand"));
            else if (top)
                playOnce(*this, rt::String("endUp"), once(1, [self] { self->play(rt::String("stand")); }));
            else
                play(rt::String("stance"));
            state = s;
            // The rest has a random length. The spider may have let go meanwhile, hence the state
            // test; at the top in 2D the startDown animation has to end before the drop begins.
            event->wait(1 + rnd(), [self] {
                if (self->state != MobState::Stand) return;
                if (!self->is3D && self->patrolY == self->yMin)
                    playOnce(*self, rt::String("startDown"), once(1, [self] {
                        if (self->state == MobState::Stand) self->set_state(MobState::Patrol);
                    }));
                else
                    self->set_state(MobState::Patrol);
            });
            return s;
        }
        case MobState::Patrol:
            zAcc = 0;
            // Each patrol goes to the other end. patrolEnd is cleared with it, or the next drop
            // would never start its bounce.
            patrolY = patrolY == yMin ? yMax : yMin;
            patrolEnd = false;
            play(rt::String("stance"));
            state = s;
            return s;
        case MobState::Fall:
            play(rt::String("fall"));
            zAcc = 0;
            // The state is set before waitLanding, whose callback gives up as soon as it finds
            // anything but Fall.
            state = s;
            waitLanding();
            return s;
        case MobState::Aggro:
            if (Entity* h = heroEntity(*this)) orientTo(h->sprite->x);
            if (!is3D) set_rotation(targetRotation);
            play(rt::String("move"));
            state = s;
            return s;
        default: return Mob::set_state(s);
    }
}

void Spider::waitLanding() {
    Spider* self = this;
    event->waitUntil([self](double) {
        if (self->state != MobState::Fall) return true;
        auto& s = *self->sprite;
        // A lift, a solid point or a special collision just under the feet ends the fall. The
        // state stays Fall until the landing animation is over, and only then does the walk begin.
        if (self->onLift(s.x, s.y + 0.99) || solid(*self, s.x, s.y + 0.1) || self->specialcollide(s.x, s.y + 0.1)) {
            self->updateBounds();
            playOnce(*self, rt::String("hitground"), once(1, [self] {
                if (self->state == MobState::Fall) self->set_state(MobState::Aggro);
            }));
            return true;
        }
        return false;
    });
}

void Spider::bounce() {
    struct B {
        double p = 0, a = 0;
    };
    // The swing starts with the speed of the drop as its amplitude, below patrolY first, since a
    // positive offset points down.
    auto b = std::make_shared<B>();
    b->a = zAcc;
    double k = is3D ? 0.95 : 0.9;
    Spider* self = this;
    event->waitUntil([self, b, k](double dt) {
        if (self->state != MobState::Patrol) return true;
        // The exact comparison works because std::max below yields 0.03 itself once the swing has
        // died down. From 0.3 in 2D that takes 22 steps (0.9 to the 22nd is just under 0.1). The
        // snap to patrolY then moves the spider 0.03 tiles at most.
        if (b->a == 0.03 && std::sin(b->p) < 0.01) {
            self->sprite->set_y(self->patrolY);
            self->set_state(MobState::Stand);
            return true;
        }
        self->sprite->set_y(self->patrolY + b->a * std::sin(b->p));
        b->p += 0.2 * dt;
        b->a = std::max(b->a * std::pow(k, dt), 0.03);
        return false;
    });
}

void Spider::updateState(double dt) {
    switch (state) {
        case MobState::Stand:
            if (overHero()) set_state(MobState::Fall);
            break;
        case MobState::Patrol: {
            if (overHero()) {
                set_state(MobState::Fall);
                break;
            }
            auto& s = *sprite;
            if (patrolY == yMax) {
                if (patrolEnd) break;
                // The updateZ override skips gravity during Patrol, so the drop calls the base
                // version itself.
                Fighter::updateZ(dt);
                if (s.y >= patrolY) {
                    patrolEnd = true;
                    bounce();
                }
                break;
            }
            if (std::abs(patrolY - s.y) < 0.1) {
                set_state(MobState::Stand);
                break;
            }
            double v = is3D ? 0.05 : 0.1;
            // The climb has constant speed until two tiles remain, then slows with the distance:
            // in 2D 0.2 tiles a step far off, 0.1 with one tile left. It only approaches patrolY,
            // hence the tolerance of 0.1 above.
            s.set_y(s.y + v * std::clamp(patrolY - s.y, -2.0, 2.0) * dt);
            break;
        }
        case MobState::Aggro: {
            // It walks only once the turn is complete. At a wall or an edge the next line but one
            // swaps 0 and pi.
            if (get_rotation() != targetRotation) break;
            if (!canWalk(is3D ? 1.3 : 1)) {
                targetRotation = M_PI - targetRotation;
                updateBounds();
            }
            updatePos(dt);
            break;
        }
        default: break;
    }
}

void Spider::updateZ(double dt) {
    if (state == MobState::Fall || state == MobState::Aggro) Fighter::updateZ(dt);
}

void Spider::updateBounds() {
    // In 3D the walking box reaches twice as far to one side (0.8 against 0.4) and is mirrored by
    // targetRotation, so this must run again after a turn.
    if (!is3D) {
        hitBounds->set(-0.7, -1, 0.7, 0);
    } else if (targetRotation != 0) {
        collideBounds->set(-0.4, -0.8, 0.8, 0);
        hitBounds->set(-0.4, -0.9, 1.0, 0);
    } else {
        collideBounds->set(-0.8, -0.8, 0.4, 0);
        hitBounds->set(-0.8, -0.9, 0.6, 0);
    }
}

double Spider::threadScale() {
    if (yarn) return yarn->get_scaleZ();
    return rope ? rope->scaleY : 0;
}

void Spider::update(double dt) {
    rt::Ref<Mob> keep(this);
    Mob::update(dt);
    if (isRemoved()) return;
    if (state == MobState::Stand || state == MobState::Patrol) {
        if (yarn) {
            double h = collideBounds->yMax - collideBounds->yMin;
            yarn->set_scaleZ((sprite->y - 0.5 * h - yarn->y) / yarnHeight);
        } else if (rope) {
            rope->set_scaleY(sprite->y - yMin);
        }
    } else {
        // Once it lets go, the thread shrinks by a tenth a step and is no longer tied to the
        // spider's height.
        double f = std::pow(0.9, dt);
        if (yarn) yarn->set_scaleZ(yarn->get_scaleZ() * f);
        if (rope) rope->set_scaleY(rope->scaleY * f);
    }
    heroCollide();
}

void Spider::hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra) {
    rt::Ref<Mob> keep(this);
    Mob::hurt(attacker, weapon, extra);
    // The base call may have killed or removed the spider, so both are tested after it.
    if (state != MobState::Dead && state != MobState::Aggro && !isRemoved()) set_state(MobState::Fall);
}

void Spider::remove() {
    // The thread is placed in the level by itself, not under the spider's sprite, and must be
    // taken away separately.
    if (rope) rope->remove();
    if (yarn) yarn->remove();
    Mob::remove();
}

}  // namespace ent::p::monsters
