/*
 * Runs a fighter who chases, attacks, dodges and flees, and a wall that gives way to his power
 * alone. updateState chooses the next state and set_state starts it; the dodge, the charge and the
 * leap then run as chains of waits and polled conditions that share small counted cells. The
 * charge and the leap both end in backToChase(). hurtAllowed opens during parts of an attack and
 * is closed by each change of state, while powerplay keeps a second leap from starting before the
 * first is over.
 */
#include "ent/z/monsters/Vadid.h"

#include <cmath>

#include "ent/HeroApi.h"
#include "ent/PackPictures.h"
#include "ent/z/monsters/Spirits.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/Keys.h"
#include "game/Scroll.h"
#include "game/Sfx.h"
#include "h2d/Bitmap.h"
#include "h2d/Layers.h"
#include "h2d/Tile.h"
#include "h3d/Vector.h"
#include "hxd/Math.h"
#include "hxd/Res.h"
#include "hxd/res/Image.h"
#include "hxd/res/Loader.h"
#include "map/Level.h"
#include "rt/Reflect.h"

namespace ent::z::monsters {

QV_REFLECT(ent::z::monsters::Vadid, "ent.z.monsters.Vadid") {
    b.field("cpt", &Vadid::cpt);
    b.field("hurtAllowed", &Vadid::hurtAllowed);
    b.field("powerplay", &Vadid::powerplay);
}
QV_REFLECT(ent::z::monsters::WallVadid, "ent.z.monsters.WallVadid") {}

namespace vadid_impl {
namespace {

// Reads a numeric field of a weapon by name; without a weapon the answer is 0.
double wnum(const rt::Ref<rt::Anon>& w, const char* f) { return w ? rt::getField(rt::Value(w), rt::String(f)).toFloat() : 0; }

void sound(Entity* on, const char* path) { Sfx::playIfPresent(rt::String(path), on); }

Sprite::PlayOptions opts(double speed, bool loop = true) {
    Sprite::PlayOptions o;
    o.speed = speed;
    if (!loop) o.loop = false;
    return o;
}

}  // namespace
}  // namespace vadid_impl

namespace vi = vadid_impl;

// ---- Vadid

void Vadid::construct(const rt::String& k, double x, double y) {
    cpt = 0;
    hurtAllowed = powerplay = false;
    // His only weapon belongs to the past: elsewhere he fails before joining the game.
    if (era() != RestrictTime::Past) unsupportedWeapon(WeaponKind::WDefault);
    Mob::construct(k, x, y);
    setBoxes(-0.3, -0.5, 0.3, 0, -0.3, -0.7, 0.3, 0);
    set_wkind(WeaponKind::WDefault);
}

void Vadid::set_wkind(WeaponKind k) {
    if (k != WeaponKind::WDefault || era() != RestrictTime::Past) unsupportedWeapon(k);
    // The chase, the charge and the leap read range, reload, lateness and rootTime from W by name.
    W = weapon(5, 0, 120, 0.3, 0.25, 1);
    wkind = k;
}

// The other speeds derive from C.speed. In the past it is 0.03, so the chase runs at 0.06, the
// flight at 1.3 times that, 0.078, the dodge starts at 0.15 and the charge at 0.42.
void Vadid::initC() {
    Mob::initC();
    switch (era()) {
        case RestrictTime::Past: C.speed = 0.03; break;
        case RestrictTime::Present: C.speed = 0.039; break;
        default: C.speed = 0.045; break;
    }
    C.aggroSpeed = 2 * C.speed;
    speed = C.speed;
}

void Vadid::scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) {
    if (name == rt::String("power")) return power(std::move(onEnd));
    Mob::scriptSpecial(name, args, std::move(onEnd));
}

// Replaces the base death without calling it: he stays on the field in his "wounded" pose and
// onDieEvent is told, once.
void Vadid::die() {
    if (diedPlayed) return;
    diedPlayed = true;
    play(rt::String("wounded"));
    if (onDieEvent) onDieEvent([] {});
}

bool Vadid::canBeHit() {
    // Out of reach in the air: while attacking, and through a leap the script ordered in any state
    // (a dodge's hop would otherwise cut the leap short).
    if ((state.kind == MobState::Attack || powerplay) && sprite->get_z() != 0) return false;
    return Mob::canBeHit();
}

// Three outcomes: in an opening the blow counts and he flees afterwards; in the rest of an attack
// it is ignored; otherwise he dodges. A blow during a dodge changes nothing, as set_state returns
// early for the state he is already in.
void Vadid::hurt(Entity* attacker, const rt::Ref<rt::Anon>& w, const rt::Value&) {
    if (hurtAllowed) {
        rt::Ref<Vadid> self(this);
        return hurtThen(attacker, w, [self] { self->set_state(MobState::Flee); });
    }
    if (state.kind == MobState::Attack) return;
    set_state(MobState::Dodge);
}

void Vadid::getPosFromHero(double dist) { Mob::getPosFromHero(dist); }

bool Vadid::heroWithin(double d) { return game && game->hero && getDistTo(game->hero.get()) < d; }

// Wants the hero in sight within 90% of the weapon's range and, unless the weapon has "diag",
// within 0.5 of him on one axis, because charge() runs along the four main directions.
bool Vadid::canAttack() {
    if (!canSeeHero(0.9 * vi::wnum(W, "range"))) return false;
    if (W && rt::getField(rt::Value(W), rt::String("diag")).isTrue()) return true;
    Entity* h = game->hero.get();
    return std::abs(h->sprite->x - sprite->x) < 0.5 || std::abs(h->sprite->y - sprite->y) < 0.5;
}

void Vadid::backToChase() {
    // Delayed callbacks end here and may arrive after his death, which they must not undo.
    if (state.kind == MobState::Dead) return;
    set_state(heroWithin(3) ? MobState::Flee : MobState::Aggro);
}

void Vadid::set_state(const MobState& s) {
    if (s.same(state)) return;
    // Whatever the old state left behind is reset before the new one starts: the dodge and the
    // charge change speed, and an opening must not outlast its attack.
    cellTarget = nullptr;
    speed = C.speed;
    hurtAllowed = false;
    rt::Ref<Vadid> self(this);
    switch (s.kind) {
        case MobState::Stand: play(rt::String("stand")); break;
        case MobState::Aggro:
            aggrodecal = 3;
            attackDelay = vi::wnum(W, "reload");
            // The animation keeps pace with the ground covered: chasing at twice C.speed plays it
            // at 2. The test avoids a division by zero.
            play(rt::String("move"), vi::opts(C.speed != 0 ? C.aggroSpeed / C.speed : 1));
            break;
        case MobState::Attack:
            // Recorded before the attack starts, as the callbacks of charge() give up when the
            // state is not Attack. The return below skips the common assignment at the end.
            state = s;
            // With the hero in sight he charges about 65% of the time and leaps otherwise; with
            // the hero out of sight he always leaps.
            if (canSeeHero(0.9 * vi::wnum(W, "range")) && hxd::Math::random() >= 0.35)
                charge();
            else
                power(nullptr);
            return;
        case MobState::Dodge: {
            state = s;
            if (game && game->hero) orientTo(game->hero.get());
            set_rotation(targetRotation);
            vi::sound(this, "sfxBank/mobs/vadid_dodge.wav");
            play(rt::String("dodgeA"));
            event->wait(0.1, [self] {
                if (self->state.kind == MobState::Dodge) self->play(rt::String("dodgeB"));
            });
            vi::sound(this, "sfxBank/mobs/vadid_dodge.wav");
            speed = 5 * C.speed;
            auto dodged = makeCell(false);
            // The slide: he faces the hero and moves backwards while the speed decays by 0.9 per
            // unit of dt. From 0.15 it drops below 0.02, where "dodgeC" starts, after about 20
            // units, and below 0.01, where he stops, after about 26. A wall stops him earlier;
            // either way he flees 0.1 seconds later.
            event->waitUntil([self, dodged](double dt) {
                Vadid& v = *self;
                if (v.state.kind != MobState::Dodge) return true;
                double a = v.get_rotation() + M_PI;
                double dx = v.speed * std::cos(a) * dt, dy = v.speed * std::sin(a) * dt;
                if (v.speed < 0.02 && !dodged->value) {
                    dodged->value = true;
                    v.play(rt::String("dodgeC"));
                }
                if (v.speed >= 0.01 && !(v.game && v.game->level && v.game->level->collide(v.sprite->x + dx, v.sprite->y + dy))) {
                    v.move(dx, dy);
                    v.speed *= std::pow(0.9, dt);
                    return false;
                }
                v.event->wait(0.1, [self] {
                    if (self->state.kind == MobState::Dodge) self->set_state(MobState::Flee);
                });
                return true;
            });
            auto h = makeCell(0.0);
            // The hop runs beside the slide: half a sine wave 0.35 high that lasts about 12.6
            // units of dt, until the angle passes pi. Leaving the dodge early puts him straight
            // back on the ground.
            event->waitUntil([self, h](double dt) {
                Vadid& v = *self;
                if (v.sprite->get_z() >= 0 && v.state.kind == MobState::Dodge) {
                    v.sprite->set_z(0.35 * std::sin(h->value));
                    h->value += 0.25 * dt;
                    if (v.sprite->get_z() >= 0) return false;
                }
                v.sprite->set_z(0);
                return true;
            });
            return;
        }
        case MobState::Flee:
            cpt = 0;
            // Away from the hero, up to 1 radian to either side.
            targetRotation = (game && game->hero ? getAngTo(game->hero.get()) : 0) + M_PI + hxd::Math::srand(1);
            play(rt::String("move"), vi::opts(2));
            break;
        default: return Mob::set_state(s);
    }
    state = s;
}

void Vadid::updateState(double dt) {
    if (scriptLock) return;
    switch (state.kind) {
        case MobState::Stand:
            if (sprite->x >= 0) set_state(MobState::Aggro);
            break;
        case MobState::Aggro:
            updateAggro(dt);
            if (!game || !game->heroApi || game->heroApi->isDead()) break;
            // Lined up with the hero, he attacks at once. In sight but off the axis he waits until
            // the reload delay has run out, and out of sight a small chance can bring the attack
            // forward.
            if (canAttack())
                set_state(MobState::Attack);
            else if (canSeeHero(0.9 * vi::wnum(W, "range"))) {
                if (attackDelay < 0) set_state(MobState::Attack);
            } else if (chance(0.05) || attackDelay < 0)
                set_state(MobState::Attack);
            break;
        case MobState::Flee:
            cpt += dt;
            // The flight lasts 30 units of dt, counted in cpt from the entry into Flee.
            if (cpt <= 30)
                updateFlee(dt);
            else
                set_state(MobState::Aggro);
            break;
        default: break;
    }
}

void Vadid::updateAggro(double dt) {
    if (moveLock || !game || !game->hero) return;
    Entity* h = game->hero.get();
    double hx = h->sprite->x, hy = h->sprite->y, dx = hx - sprite->x, dy = hy - sprite->y;
    auto clear = [&](double x, double y) {
        return !game->level || game->level->hasSight(this, sprite->x, sprite->y, sprite->get_z(), x, y, sprite->get_z());
    };
    double tx = hx, ty = hy;
    // Closes the smaller gap first, to line up for a charge. With the hero 2 across and 5 down he
    // walks across until they share a column; with 5 across and 2 down he walks down. When the gap
    // is 0.3 or less, or the way is not clear, the other axis is tried, and then the straight line
    // to the hero.
    if (std::abs(dx) > 0.3 && std::abs(dx) < std::abs(dy) && clear(hx, sprite->y))
        tx = hx, ty = sprite->y;
    else if (std::abs(dy) > 0.3 && clear(sprite->x, hy))
        tx = sprite->x, ty = hy;
    cellTarget = rt::create<h2d::col::Point>(tx, ty);
    orientTo(nullptr, tx, ty);
    double a = getAngTo(nullptr, tx, ty);
    if (move(C.aggroSpeed * dt * std::cos(a), C.aggroSpeed * dt * std::sin(a)))
        play(rt::String("move"), vi::opts(C.speed != 0 ? C.aggroSpeed / C.speed : 1));
    else
        play(rt::String("stand"));
}

void Vadid::updateFlee(double dt) {
    if (moveLock) return;
    double a = get_rotation();
    double v = 1.3 * C.aggroSpeed;
    if (move(v * dt * std::cos(a), v * dt * std::sin(a)))
        play(rt::String("move"), vi::opts(C.speed != 0 ? v / C.speed : 1));
    else
        setRandomDir();
    if (hxd::Math::random() < 0.01)
        targetRotation = (game && game->hero ? getAngTo(game->hero.get()) : 0) + M_PI + hxd::Math::srand(1);
}

// Runs as a timed chain: "stanceA" for 0.1 seconds, "stanceB" for the weapon's lateness, the rush
// while the "charge" animation plays, then a daze lasting rootTime. Each stage checks that he is
// still attacking, so a change of state breaks the chain.
void Vadid::charge() {
    attackDelay = vi::wnum(W, "reload");
    if (game && game->hero) orientTo(game->hero.get());
    // Snapped to the nearest of the four directions.
    targetRotation = std::round(targetRotation / (M_PI / 2)) * (M_PI / 2);
    set_rotation(targetRotation);
    play(rt::String("stanceA"));
    rt::Ref<Vadid> self(this);
    auto charging = makeCell(false);
    double late = vi::wnum(W, "lateness"), root = vi::wnum(W, "rootTime");
    event->wait(0.1, [self, charging, late, root] {
        Vadid& v = *self;
        if (v.state.kind != MobState::Attack) return;
        v.play(rt::String("stanceB"));
        v.speed = 14 * v.C.speed;
        charging->value = true;
        v.event->wait(late, [self, charging, root] {
            Vadid& v = *self;
            if (v.state.kind != MobState::Attack) return;
            vi::sound(&v, "sfxBank/mobs/vadid_charge.ogg");
            Sprite::PlayOptions o;
            o.loop = false;
            o.onEnd = [self, charging, root] {
                Vadid& v = *self;
                charging->value = false;
                v.play(rt::String("stand"));
                auto n = makeCell(0);
                auto done = makeCell(false);
                // Dazed: he looks around every eighth update until the rest is over.
                v.event->waitUntil([self, n, done](double) {
                    Vadid& v = *self;
                    if (done->value || v.state.kind != MobState::Attack) return true;
                    if (n->value++ % 8 == 0) {
                        double was = v.targetRotation;
                        // Draws until the direction really differs from the last, but at most 8
                        // times, so that the loop always ends.
                        for (int i = 0; i < 8 && v.targetRotation == was; i++) v.setRandomDir();
                    }
                    return false;
                });
                v.event->wait(root, [self, done] {
                    done->value = true;
                    self->hurtAllowed = false;
                    if (self->state.kind == MobState::Attack) self->backToChase();
                });
            };
            v.play(rt::String("charge"), o);
            v.event->waitUntil([self, charging](double dt) {
                Vadid& v = *self;
                if (v.state.kind != MobState::Attack) return true;
                // The animation has ended: he stands still, and the condition idles until the
                // state changes.
                if (!charging->value) return false;
                // The first 30% of the animation is the rush at full speed, when blows are
                // ignored. From there on he can be hurt and brakes by 0.7 per unit of dt: 0.42
                // falls to about 0.14 in three units.
                if (v.sprite->get_currentFrame() > 0.3 * v.sprite->get_frameCount()) {
                    v.hurtAllowed = true;
                    v.speed *= std::pow(0.7, dt);
                }
                double a = v.get_rotation();
                double dx = v.speed * std::cos(a) * dt, dy = v.speed * std::sin(a) * dt;
                // A wall ends the movement only; the animation plays on and its end still brings
                // the daze.
                if (v.game && v.game->level && v.game->level->collide(v.sprite->x + dx, v.sprite->y + dy)) return true;
                v.move(dx, dy);
                return false;
            });
        });
    });
}

// Picks a point at distance 1 from the hero. While a direction is held it lies beyond him as seen
// from Vadid, bent towards where he is heading; otherwise it lies in front of his face, give or
// take draw. With Vadid at (0, 0), the hero at (3, 0) and the axis (0, 1), the angle is atan2(1,
// 3), about 0.32, and the point about (3.95, 0.32).
void Vadid::landingPoint(double vx, double vy, double hx, double hy, double heroRot, double ax, double ay, double draw,
                         double& lx, double& ly) {
    double a = ax != 0 || ay != 0 ? std::atan2(hy + ay - vy, hx + ax - vx) : heroRot + draw;
    lx = hx + std::cos(a);
    ly = hy + std::sin(a);
}

// The leap has three stages, each starting the next: a rise to height 10, a glide to the landing
// point, and a fall that ends in the wave. None of them tests the state, so a leap once begun
// comes down whatever happens to the state meanwhile.
void Vadid::power(rt::Callback<void()> onEnd) {
    // A second order while a leap runs is refused; its completion runs at once, so that a script
    // waiting on it goes on.
    if (powerplay) {
        if (onEnd) onEnd();
        return;
    }
    powerplay = true;
    play(rt::String("dodgeA"));
    doRecal = false;
    sprite->setShadow(12, 8);
    sprite->set_shadowY(0);
    vi::sound(this, "sfxBank/mobs/vadid_jump.wav");
    // The rise starts at speed 0, so without this nudge he would still be at height 0, and open to
    // blows, at the start of the leap.
    sprite->set_z(sprite->get_z() + 0.001);
    rt::Ref<Vadid> self(this);
    auto v = makeCell(0.0);
    auto target = rt::create<h2d::col::Point>(0, 0);
    // Kept as a lambda because it starts from inside the glide's condition. It carries onEnd
    // along, which runs at touchdown, before the wave.
    auto fall = [self, onEnd] {
        auto u = makeCell(0.0);
        self->event->waitUntil([self, u, onEnd](double dt) {
            Vadid& m = *self;
            double z = m.sprite->get_z();
            if (z > 0) {
                // The drop is capped at the remaining height, so he never sinks below the ground.
                m.sprite->set_z(z - std::min(u->value * dt, z));
                u->value += 0.05 * dt;
                return false;
            }
            m.sprite->set_z(0);
            m.hurtAllowed = true;
            m.sprite->removeShadow();
            m.play(rt::String("power"), vi::opts(2, false));
            if (onEnd) onEnd();
            m.doRecal = true;
            m.recalNearest();
            if (m.game && m.game->scroll) m.game->scroll->shake(self, 0.5, 0.5);
            m.event->wait(0.1, [self] { self->powerFx(); });
            m.attackDelay = vi::wnum(m.W, "reload");
            // For 1.5 seconds after landing he can be hurt, and another leap is refused until
            // powerplay is cleared here.
            m.event->wait(1.5, [self] {
                self->hurtAllowed = false;
                self->powerplay = false;
                self->backToChase();
            });
            return true;
        });
    };
    event->waitUntil([self, v, target, fall](double dt) {
        Vadid& m = *self;
        // The rise gathers speed by 0.05 per unit of dt. With dt = 1 he is about 9.5 high after 20
        // updates and 10.5 after 21, and is then set to exactly 10.
        if (m.sprite->get_z() < 10) {
            m.sprite->set_z(m.sprite->get_z() + v->value * dt);
            v->value += 0.05 * dt;
            return false;
        }
        m.sprite->set_z(10);
        m.targetRotation = M_PI / 2;
        m.set_rotation(M_PI / 2);
        double ax = 0, ay = 0, hx = m.sprite->x, hy = m.sprite->y, hr = 0;
        if (m.game && m.game->keys) ax = m.game->keys->down.xAxis, ay = m.game->keys->down.yAxis;
        if (m.game && m.game->hero) hx = m.game->hero->sprite->x, hy = m.game->hero->sprite->y, hr = m.game->hero->get_rotation();
        double lx, ly;
        landingPoint(m.sprite->x, m.sprite->y, hx, hy, hr, ax, ay, hxd::Math::srand(0.2), lx, ly);
        double ox = m.sprite->x, oy = m.sprite->y;
        // Tries the landing out with his own sprite: it is set on the ground at the chosen point,
        // recalNearest() may shift it, the result is stored in target, and he is put back in the
        // air. All this happens within one update.
        m.sprite->set_z(0);
        m.sprite->set_x(lx);
        m.sprite->set_y(ly);
        m.recalNearest();
        target->set(m.sprite->x, m.sprite->y);
        m.sprite->set_x(ox);
        m.sprite->set_y(oy);
        m.sprite->set_z(10);
        // The glide to the landing point, then the fall.
        m.event->waitUntil([self, target, fall](double dt) {
            Vadid& m = *self;
            if (std::hypot(m.sprite->x - target->x, m.sprite->y - target->y) < 0.3) {
                fall();
                return true;
            }
            // Covers a tenth of the remaining distance per unit of dt, so he slows as he nears.
            // From 5 away he comes within 0.3 after about 27 updates at dt = 1.
            m.sprite->set_x(m.sprite->x + (target->x - m.sprite->x) * 0.1 * dt);
            m.sprite->set_y(m.sprite->y + (target->y - m.sprite->y) * 0.1 * dt);
            return false;
        });
        return true;
    });
}

void Vadid::powerFx() {
    vi::sound(this, "sfxBank/powers/vadid.ogg");
    Game* g = game;
    if (!g || !g->level || !g->level->root2d) return;
    bool past = era() == RestrictTime::Past;
    auto tile = packTile(past ? "past/fx/vadid_power.png" : "present/fx/vadid_power.png");
    // Without the picture there is no wave and no damage either, since the hit test below measures
    // the bitmap's scale.
    if (!tile) return;
    tile = tile->center();
    auto bmp = rt::create<h2d::Bitmap>(tile);
    double cell = 16;
    // Positions are in cells and the bitmap's in pixels, 16 to a cell: standing at (10, 8) puts
    // the wave's centre at (160, 124).
    double cx = sprite->x, cy = sprite->y - 0.25;
    bmp->set_x(cx * cell);
    bmp->set_y(cy * cell);
    bmp->set_scaleX(0);
    bmp->set_scaleY(0);
    g->level->root2d->addChildAt(bmp, Const::LAYER_HERO + 1);
    auto color = rt::create<h3d::Vector>(0, 0, 0, 0);
    bmp->color = color;
    // The full reach in cells: a picture 96 pixels high gives 3.
    double radius = tile->height / 2 / cell;
    // Growth with a bright flash that settles, then the fade.
    g->event->waitUntil([g, bmp, color](double dt) {
        double s = bmp->scaleX;
        // Closes a fifth of the gap to full size per unit of dt, which takes about 14 updates at
        // dt = 1 to pass 0.95. The scale only approaches 1, so the end must be tested below it.
        s += (1 - s) * 0.2 * dt;
        bmp->set_scaleX(s);
        bmp->set_scaleY(s);
        color->set(300 * s / 255, 300 * s / 255, 300 * s / 255, s);  // components of 0-255: a flash that settles
        if (s <= 0.95) return false;
        g->event->waitUntil([bmp, color](double dt) {
            bmp->set_scaleX(bmp->scaleX - 0.02 * dt);
            bmp->set_scaleY(bmp->scaleY - 0.02 * dt);
            // The opacity runs out in about 12 units of dt, after which the bitmap leaves the
            // scene.
            color->w -= dt / 12;
            if (color->w >= 0) return false;
            bmp->remove();
            return true;
        });
        return true;
    });
    // The wave's hit test: once per wave, while it grows.
    rt::Ref<Vadid> self(this);
    g->event->waitUntil([self, g, bmp, cx, cy, radius](double) {
        // The test ends with the bitmap, as its removal clears the parent.
        if (!bmp->parent || bmp->scaleX >= 1) return true;
        if (!g->hero) return true;
        Entity& h = *g->hero;
        double r = radius * bmp->scaleX;
        auto& b = *h.hitBounds;
        double hx = h.sprite->x, hy = h.sprite->y;
        // The wave hits when a corner of the hero's hit box lies within its present radius.
        for (double x : {hx + b.xMin, hx + b.xMax})
            for (double y : {hy + b.yMin, hy + b.yMax})
                if (std::hypot(x - cx, y - cy) < r) {
                    // The blow lands 0.05 seconds later, so the hero is looked up again at that
                    // moment. Returning true ends the test, which keeps it to one blow.
                    g->event->wait(0.05, [self, g] {
                        if (g->hero) g->hero->hurt(self.get(), Entity::defaultWeapon(0.2));
                    });
                    return true;
                }
        return false;
    });
}

// ---- the wall only Vadid breaks

void WallVadid::construct(const rt::String& k, double x, double y) {
    Mob::construct(k, x, y);
    set_isCollide(true);
    targetRotation = 0;
    set_rotation(0);
    mass = 1000;
    initBounds(3, 3, 3, 3);
    sprite->removeShadow();
}

bool WallVadid::checkPowerHit(const rt::String& power) { return power == rt::String("Vadid"); }
// The counterpart of checkPowerHit: Vadid's power passes and hits, while others are stopped
// without effect.
bool WallVadid::powerBlock(const rt::String& power) { return power != rt::String("Vadid"); }

// Does not call Mob::hurt, so ordinary blows make a sound and wear nothing down. Vadid's power
// plays the explosion and turns collision off; the wall stays in the game but no longer bars the
// way.
void WallVadid::hurt(Entity* attacker, const rt::Ref<rt::Anon>&, const rt::Value&) {
    if (attacker && attacker->kind.tag == EntityKind::EPowerDamage && attacker->kind.name == rt::String("Vadid")) {
        vi::sound(this, "sfxBank/fight/wall_explode.wav");
        play(rt::String("explosed"));
        set_isCollide(false);
        return;
    }
    vi::sound(this, "sfxBank/fight/hit_block.wav");
}

}  // namespace ent::z::monsters
