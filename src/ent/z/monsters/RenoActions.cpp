// Reno's actions: each places him, makes him reappear and runs its timed sequence, which ends by
// teleporting out. A sequence checks his state when it runs and stops once he has left it.
#include <algorithm>
#include <cmath>

#include "ent/z/monsters/Reno.h"
#include "ent/z/projectiles/RenoShots.h"
#include "game/Game.h"
#include "game/Sfx.h"
#include "game/State.h"
#include "hxd/Math.h"
#include "hxd/snd/Channel.h"

namespace ent::z::monsters {

namespace reno_actions {
namespace {

Sprite::PlayOptions opts(double speed, bool loop, rt::Callback<void()> onEnd = nullptr) {
    Sprite::PlayOptions o;
    o.speed = speed;
    o.loop = loop;
    o.onEnd = std::move(onEnd);
    return o;
}

void sound(Entity* e, const char* path) { Sfx::playIfPresent(rt::String(path), e); }

// The fallback can be null as well, so callers test the result before they use it.
Game* gameOf(Entity* e) { return e->game ? e->game : Game::inst.get(); }

// A game mode that is not set counts as -1, so it is treated like the modes other than 0.
bool mode0(Entity* e) {
    Game* g = gameOf(e);
    return g && g->state && g->state->gameMode.value_or(-1) == 0;
}

// With no living hero the distance is 1e9. The placement loops then accept their first spot, and
// the tests for a hero coming close stay false.
double heroDist(Entity* e) {
    Game* g = gameOf(e);
    return g && g->hero && !g->hero->isRemoved() ? e->getDistTo(g->hero.get()) : 1e9;
}

}  // namespace
}  // namespace reno_actions


// The bolt takes the phase he is in when it is fired, not the one in which the attack began. It is
// also added to the weapons array, which is created with the first bolt.
rt::Ref<projectiles::RenoBolt> Reno::fireBolt(double x, double y, double da) {
    auto b = rt::create<projectiles::RenoBolt>(rt::Ref<Entity>(this), phase, x, y, da);
    if (!weapons) weapons = rt::create<rt::Array>();
    weapons->push(rt::Value(rt::Ref<Entity>(b)));
    return b;
}

// Places him 1.5 tiles outside the ellipse on one of its four axes, facing the centre. With ray 5,
// cx 1.1 and cy 0.8 that is 7 tiles to the left or right, or 5.5 above or below. A side that
// leaves the hero less than 3 tiles away is drawn again. After 101 tries the last side stands, so
// the loop ends wherever the hero is.
void Reno::enterAttack() {
    for (int i = 0; i <= 100; i++) {
        int32_t side = chooseSide();
        switch (side) {
            case 0: sprite->x = ax + ray * cx + 1.5, sprite->y = ay, targetRotation = M_PI; break;
            case 1: sprite->x = ax, sprite->y = ay + ray * cy + 1.5, targetRotation = -M_PI / 2; break;
            case 2: sprite->x = ax - ray * cx - 1.5, sprite->y = ay, targetRotation = 0; break;
            default: sprite->x = ax, sprite->y = ay - ray * cy - 1.5, targetRotation = M_PI / 2; break;
        }
        set_rotation(targetRotation);
        if (reno_actions::heroDist(this) >= 3) break;
    }
    rt::Ref<Reno> self(this);
    respawn(15, [self] {
        self->play(rt::String("stance"));
        // The short pause gives other events time to move him out of Attack, so the state is read
        // again before the volley is prepared.
        self->event->wait(0.3, [self] {
            if (self->state.kind == MobState::Attack) self->boltAttack();
        });
    });
}

// Starts three steps that run side by side: one collects spheres into `held`, one pulls them to
// the firing point and fires, and one watches for the hero. They are tied together by `held` and
// by his state, so leaving Attack ends all three.
void Reno::boltAttack() {
    // The firing point is fixed here. It lies one tile in front of him when he faces left (4) or
    // right (6), and at his own position when he faces up or down.
    double px = sprite->x, py = sprite->y;
    if (sprite->dir == 4) px -= 1;
    if (sprite->dir == 6) px += 1;
    using List = std::vector<rt::Ref<projectiles::RenoSphere>>;
    auto held = rt::create<rt::Cell<List>>();
    rt::Ref<Reno> self(this);
    // Absorbing: three visible spheres within 3 tiles are drawn in.
    event->waitUntil([self, held](double) {
        Reno& r = *self;
        if (r.state.kind != MobState::Attack) return true;
        for (auto& s : r.bolts) {
            auto& l = held->value;
            // A collected sphere stays in `bolts`, so the search in `held` keeps it from being
            // taken twice. Hidden spheres are passed over.
            if (std::find(l.begin(), l.end(), s) != l.end() || !s->sprite->get_visible() || r.getDistTo(s.get()) >= 3)
                continue;
            reno_actions::sound(&r, "sfxBank/mobs/reno_absorbBalls.wav");
            s->chop = true;
            l.push_back(s);
            if (l.size() == 3) return true;
        }
        return false;
    });
    // Gathering at the firing point, then the volley.
    event->waitUntil([self, held, px, py](double dt) {
        Reno& r = *self;
        auto& l = held->value;
        // If he leaves Attack before the volley, the spheres already collected are hidden here so
        // that they do not stay at the firing point.
        if (r.state.kind != MobState::Attack) {
            for (auto& s : l) s->hide();
            return true;
        }
        bool moved = false;
        for (auto& s : l) {
            auto& sp = *s->sprite;
            // Each step closes a tenth of the gap on both axes, scaled by dt. At dt 1 a sphere 2
            // tiles away needs 29 steps to come within 0.1.
            if (std::abs(px - sp.x) > 0.1 || std::abs(py - sp.y) > 0.1) {
                sp.x += (px - sp.x) * 0.1 * dt;
                sp.y += (py - sp.y) * 0.1 * dt;
                moved = true;
            }
        }
        // Both conditions matter: spheres that have arrived still wait for the third, and three
        // collected spheres wait until the last has arrived.
        if (moved || l.size() < 3) return false;
        for (auto& s : l) {
            s->sprite->set_colorAdd(nullptr);
            s->hide();
        }
        // Game mode 0 gets the middle bolt alone; the other modes add one on each side, which
        // makes three.
        if (!reno_actions::mode0(&r)) {
            r.fireBolt(px, py, -1);
            r.fireBolt(px, py, 1);
        }
        // Fired even when he has left Attack in between.
        r.event->wait(0.04, [self, px, py] { self->fireBolt(px, py, 0); });
        // The phase is read once, so the closing stance matches the attack animation even if the
        // phase changes while it plays.
        bool p2 = r.phase == 2;
        r.play(rt::String(p2 ? "attack2" : "attack"), reno_actions::opts(3, false, [self, p2] {
                   if (self->state.kind == MobState::Attack) self->play(rt::String(p2 ? "stance2" : "stance"));
               }));
        r.event->wait(3, [self] {
            if (self->state.kind == MobState::Attack) self->set_state(MobState::Tp);
        });
        return true;
    });
    // Escape: the hero coming close ends the wait.
    event->waitUntil([self](double) {
        Reno& r = *self;
        if (r.state.kind != MobState::Attack) return true;
        // This also cuts the gathering short: after the change to Tp, the step above finds him out
        // of Attack and hides its spheres.
        if (reno_actions::heroDist(&r) < 2.5) {
            r.set_state(MobState::Tp);
            return true;
        }
        return false;
    });
}

// Unlike the bolt attack, the charge is placed around the hero, exactly 3 tiles away on the chosen
// side, so no distance test is needed. Without a hero he reappears where he was.
void Reno::enterCharge() {
    int32_t side = chooseSide();
    Game* g = reno_actions::gameOf(this);
    if (g && g->hero) {
        auto& h = *g->hero->sprite;
        switch (side) {
            case 0: sprite->x = h.x + 3, sprite->y = h.y; break;
            case 1: sprite->x = h.x, sprite->y = h.y + 3; break;
            case 2: sprite->x = h.x - 3, sprite->y = h.y; break;
            default: sprite->x = h.x, sprite->y = h.y - 3; break;
        }
        orientTo(g->hero.get());
    }
    rt::Ref<Reno> self(this);
    respawn(15, [self] { self->charge(); });
}

// The attack animation is frozen on frame 2 as a warning, then released together with the dash.
// While it is frozen it cannot reach its end, so the callback that leads to Tp has to wait for the
// release.
void Reno::charge() {
    reno_actions::sound(this, "sfxBank/mobs/reno_charge.ogg");
    bool p2 = phase == 2;
    rt::Ref<Reno> self(this);
    play(rt::String(p2 ? "attack2" : "attack"), reno_actions::opts(1, false, [self, p2] {
             if (self->state.kind != MobState::Charge) return;
             self->play(rt::String(p2 ? "stance2" : "stance"));
             self->event->wait(0.25, [self] {
                 if (self->state.kind == MobState::Charge) self->set_state(MobState::Tp);
             });
         }));
    event->waitUntil([self, p2](double) {
        Reno& r = *self;
        if (r.state.kind != MobState::Charge) return true;
        if (r.sprite->get_currentFrame() < 2) return false;
        r.sprite->set_currentFrame(2);
        r.sprite->set_currentSpeed(0);
        // The warning is five times shorter in the second phase, 0.1 instead of 0.5.
        r.event->wait(p2 ? 0.1 : 0.5, [self] {
            Reno& r = *self;
            r.sprite->set_currentSpeed(1.5);
            int32_t d = r.sprite->dir;
            // The direction code holds the column in its low two bits and the row above them, each
            // counted from 0 to 2. Code 4 gives column 0 and row 1, so (-0.5, 0), a dash to the
            // left; code 9 gives column 1 and row 2, so (0, 0.5), a dash downwards.
            auto vx = ent::makeCell<double>(((d & 3) - 1) * 0.5), vy = ent::makeCell<double>(((d >> 2) - 1) * 0.5);
            // The dash ignores walls: the sprite moves directly.
            r.event->waitUntil([self, vx, vy](double dt) {
                Reno& r = *self;
                if (r.state.kind != MobState::Charge) return true;
                // At dt 1 the speed falls from 0.5 to below 0.01 in 38 steps, over about 4.9
                // tiles. Starting 3 tiles away, he runs past the spot where the hero stood, unless
                // the change to Tp ends the dash first.
                if (std::abs(vx->value) < 0.01 && std::abs(vy->value) < 0.01) return true;
                r.sprite->x += vx->value * dt;
                r.sprite->y += vy->value * dt;
                // Raising 0.9 to the power of dt makes the slowdown the same over a given time
                // whatever the frame length.
                double k = std::pow(0.9, dt);
                vx->value *= k;
                vy->value *= k;
                return false;
            });
        });
        return true;
    });
}

void Reno::enterLaugh() {
    for (int i = 0; i <= 100; i++) {
        // A random angle and radius within the inner 60% of the ellipse. The radius is drawn
        // evenly, so spots near the centre come up more often than those near the rim.
        double th = 2 * M_PI * hxd::Math::random(), r = hxd::Math::random() * ray * 0.6;
        sprite->x = ax + r * cx * std::cos(th);
        sprite->y = ay + r * cy * std::sin(th);
        if (reno_actions::heroDist(this) >= 3) break;
    }
    Game* g = reno_actions::gameOf(this);
    if (g && g->hero) orientTo(g->hero.get());
    rt::Ref<Reno> self(this);
    respawn(15, [self] {
        self->play(rt::String("laugh"));
        reno_actions::sound(self.get(), "sfxBank/mobs/reno_laugth.ogg");
        auto cell = ent::makeCell<double>(200);
        self->event->waitUntil([self, cell](double dt) {
            Reno& r = *self;
            if (r.state.kind != MobState::Laugh) return true;
            // He laughs for about 200 steps, or until the hero is within 2.5 tiles. That limit is
            // below the 3 tiles asked for at placement, so a hero who stays put does not end the
            // laugh at once.
            if (cell->value < 0 || reno_actions::heroDist(&r) < 2.5) {
                r.set_state(MobState::Tp);
                return true;
            }
            cell->value -= dt;
            return false;
        });
    });
}

// He is not moved or made to reappear here; the bolt starts from where he floats. A charge ball is
// shown one tile in front of him and then replaced by a single bolt. `held` owns the ball until
// one of two steps takes it: the timed shot, which clears the cell, or the clean-up at the end,
// which fades the ball if he left Bolt first.
void Reno::enterBolt() {
    double bx = sprite->x, by = sprite->y;
    int32_t d = sprite->dir;
    if (d == 4) bx -= 1;
    if (d == 6) bx += 1;
    if (d == 1) by -= 1;
    if (d == 9) by += 1;
    auto ball = rt::create<projectiles::RenoSphere>(area, rt::Ref<Entity>(this), 0, 0);
    ball->sprite->x = bx;
    ball->sprite->y = by;
    ball->chop = true;
    bolts.push_back(ball);
    auto held = rt::create<rt::Cell<rt::Ref<projectiles::RenoSphere>>>();
    held->value = ball;
    rt::Ref<Reno> self(this);
    event->wait(0.3, [self, held, bx, by] {
        Reno& r = *self;
        // The ball is left in `held` on this path, so the clean-up step can still find it.
        if (r.state.kind != MobState::Bolt) return;
        auto b = held->value;
        r.bolts.erase(std::remove(r.bolts.begin(), r.bolts.end(), b), r.bolts.end());
        if (b && !b->isRemoved()) b->remove();
        held->value = nullptr;
        r.event->wait(0.08, [self, bx, by] {
            Reno& r = *self;
            if (r.state.kind != MobState::Bolt) return;
            auto bolt = r.fireBolt(bx, by, 0);
            bolt->vx = bolt->vy = 0;
            bolt->speed *= 1.5;
        });
        r.play(rt::String("attack2"), reno_actions::opts(3, false, [self] {
                   if (self->state.kind == MobState::Bolt) self->play(rt::String("stance2"));
               }));
        r.event->wait(2.5, [self] {
            if (self->state.kind == MobState::Bolt) self->set_state(MobState::Tp);
        });
        r.event->waitUntil([self](double dt) {
            Reno& r = *self;
            if (r.state.kind != MobState::Bolt) return true;
            // He hangs still while the attack animation plays. Once stance2 has replaced it, he
            // turns to the hero and drifts until the state changes. The animation was started just
            // above, so the first check does not find the old one.
            if (r.sprite->get_currentAnim() != rt::String("attack2")) {
                Game* g = reno_actions::gameOf(&r);
                if (g && g->hero) r.orientTo(g->hero.get());
                r.updateFly(dt);
            }
            return false;
        });
    });
    // An empty cell means the shot has used the ball and nothing is left to do. Otherwise the ball
    // has to leave `bolts` too, or it would be counted with the ring.
    event->waitUntil([self, held](double) {
        Reno& r = *self;
        if (!held->value) return true;
        if (r.state.kind == MobState::Bolt) return false;
        auto b = held->value;
        b->fadeOut();
        r.bolts.erase(std::remove(r.bolts.begin(), r.bolts.end(), b), r.bolts.end());
        return true;
    });
}

void Reno::enterSpecial() {
    if (!chanSpecial) chanSpecial = Sfx::playIfPresent(rt::String("sfxBank/mobs/reno_special.wav"), nullptr, 1, true);
    specialMove = false;
    // The state of the ring's excursion: angle A and distance d of its moving centre (Cx, Cy),
    // target ray R, time left T, turning speed s, easing rate k, and the ray to restore at the
    // end.
    struct Ring {
        double A, d, Cx, Cy, R, T, s, k, ray0;
        bool back = false;
    };
    auto ring = rt::create<rt::Cell<Ring>>();
    Ring& g = ring->value;
    g.A = hxd::Math::random() * M_PI;
    // The centre moves out by 45 to 60% of the ray while the ring shrinks towards 40%. The two add
    // up to at most the full ray, so the small ring stays within the original one.
    g.d = ray * 0.45 + hxd::Math::random() * ray * 0.15;
    g.Cx = ax + g.d * cx * std::cos(g.A);
    g.Cy = ay + g.d * cy * std::sin(g.A);
    g.R = ray * 0.4;
    // Doubled for the excursion and halved again when the way back starts.
    for (auto& s : bolts) s->spRef *= 2;
    g.T = 200;
    g.s = hxd::Math::random() < 0.5 ? 0.02 : -0.02;
    g.k = 0.0125;
    g.ray0 = ray;
    rt::Ref<Reno> self(this);
    event->waitUntil([self, ring](double dt) {
        Reno& r = *self;
        Ring& g = ring->value;
        // Moves the centre along its arc and lets ray and spheres follow. At dt 1 a ray of 5
        // heading for 2 is near 2.24 after the 200 steps.
        auto drift = [&] {
            g.A += g.s * dt;
            g.Cx = r.ax + g.d * r.cx * std::cos(g.A);
            g.Cy = r.ay + g.d * r.cy * std::sin(g.A);
            r.ray += (g.R - r.ray) * g.k * dt;
            for (auto& s : r.bolts) {
                s->ox += (g.Cx - s->ox) * 0.01 * dt;
                s->oy += (g.Cy - s->oy) * 0.01 * dt;
                s->dist = r.ray;
            }
            g.T -= dt;
        };
        if (g.T >= 0) {
            drift();
            return false;
        }
        // The flag lets the turn happen once. Otherwise k would grow and spRef would be halved on
        // each step of the way back.
        if (!g.back) {
            g.back = true;
            g.R = g.ray0;
            g.k *= 2.5;
            for (auto& s : r.bolts) s->spRef *= 0.5;
        }
        g.d *= std::pow(0.95, dt);
        // Both the centre and the ray must be nearly home. The exact values are then written back,
        // so small errors do not add up from one special to the next.
        if (g.d < 0.05 && std::abs(g.R - r.ray) < 0.1) {
            r.ray = g.R;
            for (auto& s : r.bolts) {
                s->ox = r.ax;
                s->oy = r.ay;
                s->dist = r.ray;
            }
            r.set_state(MobState::Tp);
            if (r.chanSpecial) r.chanSpecial->stop();
            // Cleared so that the next special starts its sound again.
            r.chanSpecial = nullptr;
            return true;
        }
        drift();
        return false;
    });
    // He appears opposite the side the ring's centre starts on, 1.5 tiles beyond the ray before
    // the ellipse factors are applied.
    sprite->x = ax + (ray + 1.5) * cx * std::cos(g.A + M_PI);
    sprite->y = ay + (ray + 1.5) * cy * std::sin(g.A + M_PI);
    Game* gm = reno_actions::gameOf(this);
    if (gm && gm->hero) orientTo(gm->hero.get());
    respawn(15, [self] {
        self->play(rt::String("special"), reno_actions::opts(1, false, [self] { self->play(rt::String("special_loop")); }));
    });
}

}  // namespace ent::z::monsters
