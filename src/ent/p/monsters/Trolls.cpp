/*
 * Drives three mobs whose defence depends on facing, state or phase. The troll patrols, chases and
 * swings an arc sampled along its attack animation, and blocks hits from the front. The rock can
 * be hurt only during its own attack. The king throws rocks on a timer and, in phase 1, leaps
 * between eight fixed points by way of a middle column, bringing down stalactites at each landing.
 * All attacks are chains of callbacks on the event queue that read the weapon record W by field
 * name, and a change of state is what cuts several of them short.
 */
#include "ent/p/monsters/Trolls.h"

#include <cmath>
#include <memory>

#include "ent/Damage.h"
#include "ent/p/monsters/MonsterKit.h"
#include "ent/p/objects/Lift.h"
#include "ent/p/projectiles/MonsterShots.h"
#include "game/Game.h"
#include "game/Scroll.h"
#include "game/WaitEvent.h"
#include "h2d/Bitmap.h"
#include "h2d/Tile.h"
#include "h2d/col/Bounds.h"
#include "h3d/Vector.h"
#include "map/Level.h"
#include "rt/Number.h"
#include "rt/Reflect.h"
#include "ui/UI.h"

namespace ent::p::monsters {

QV_REFLECT(ent::p::monsters::Troll, "ent.p.monsters.Troll") {}
QV_REFLECT(ent::p::monsters::TrollRock, "ent.p.monsters.TrollRock") {}
QV_REFLECT(ent::p::monsters::KingTroll, "ent.p.monsters.KingTroll") {
    b.field("phase", &KingTroll::phase);
    b.field("hits", &KingTroll::hits);
    b.field("index", &KingTroll::index);
    b.field("stopCollide", &KingTroll::stopCollide);
    b.field("timeStay", &KingTroll::timeStay);
    b.field("warmup", &KingTroll::warmup);
}

namespace trolls {
namespace {

// With no weapon record each number reads as 0, so the waits become zero instead of failing.
double num(const rt::Ref<rt::Anon>& w, const char* f) { return w ? w->get(rt::String(f)).toFloat() : 0; }

double sign(const Entity& e) { return e.sprite->dir == 6 ? 1 : -1; }

// Whether the entity stands on the side the monster faces.
bool inFront(const Entity& m, const Entity& other) {
    // Being in the same column is not in front, nor is anything when dir is neither 4 nor 6.
    if (m.sprite->dir == 6) return other.sprite->x > m.sprite->x;
    if (m.sprite->dir == 4) return other.sprite->x < m.sprite->x;
    return false;
}

// The hero can be seen only on the side the monster faces.
bool facesHero(const Entity& m, const Entity& h) {
    // More lenient than inFront: the same column and other values of dir count as facing.
    if (m.sprite->dir == 6 && h.sprite->x < m.sprite->x) return false;
    if (m.sprite->dir == 4 && m.sprite->x < h.sprite->x) return false;
    return true;
}

// A push back at v tiles a step, slowed by 0.9 a step until below 0.01.
void recoil(Mob& m, double v0) {
    // The speed lives in a shared cell, so that it lasts from call to call. A start of 0.1 gives
    // 22 moves at a dt of 1, about 0.9 tiles in all if nothing is in the way.
    auto v = ent::makeCell(v0);
    Mob* self = &m;
    m.event->waitUntil([self, v](double dt) {
        if (std::abs(v->value) < 0.01) return true;
        self->move(v->value * dt, 0);
        v->value *= std::pow(0.9, dt);
        return false;
    });
}

// Limit for loops that draw again until a value fits, so that they end whatever the draws are.
constexpr int kMaxDraws = 1000;

}  // namespace
}  // namespace trolls

// ---------------------------------------------------------------- troll

void Troll::construct(const rt::String& k, double x, double y) {
    Mob::construct(k, x, y);
    collideBounds->set(-0.8, -1.6, 0.8, 0);
    hitBounds->set(-0.8, -1.6, 0.8, 0);
    set_wkind(WeaponKind::WDefault);
}

void Troll::set_wkind(WeaponKind k) { setWeapon(*this, k, weaponRecord(3, 2 * M_PI / 5, 60, 0.2, 0.3, 0.1)); }

void Troll::initC() {
    Mob::initC();
    // C.speed keeps the base value from which set_state derives the pace: 0.12 on patrol, 0.18 in
    // a chase.
    C.speed = speed = 0.12;
    C.aggroDist = 7;
}

bool Troll::canSeeHero(double dist) {
    Entity* h = heroEntity(*this);
    if (!h || !trolls::facesHero(*this, *h)) return false;
    // The hero's ground has to be the troll's own row, so a hero jumping on the same floor is
    // still seen while one on a ledge above is not. A troll at y 12.99 needs ground 12.
    if (getGroundY(h) != rt::clampToInt(std::trunc(sprite->y))) return false;
    if (std::abs(h->sprite->y - sprite->y) > 3) return false;
    return Mob::canSeeHero(dist);
}

void Troll::updateState(double dt) {
    switch (state) {
        case MobState::Stand:
            if (canSeeHero(C.aggroDist)) {
                set_state(MobState::Aggro);
            } else if (chance(*this, 0.02)) {
                // The turn comes before the patrol, or it would set off towards a wall or an edge.
                if (!canWalk(1)) targetRotation += M_PI;
                set_state(MobState::Patrol);
            }
            break;
        case MobState::Patrol:
            if (canSeeHero(C.aggroDist)) {
                set_state(MobState::Aggro);
                break;
            }
            updatePos(dt);
            if (!canWalk(1)) targetRotation += M_PI;
            break;
        case MobState::Aggro: {
            // Sight is kept to 8.4 tiles though gained at 7, so the troll does not flip between
            // chase and patrol at the limit.
            if (!canSeeHero(C.aggroDist * 1.2)) {
                set_state(MobState::Patrol);
                break;
            }
            if (!canWalk(1)) {
                // Turning away at an edge also ends the chase: canSeeHero fails once dir points
                // away from the hero.
                targetRotation += M_PI;
                break;
            }
            if (canAttack(3)) {
                set_state(MobState::Attack);
                break;
            }
            Entity* h = heroEntity(*this);
            // Within 3 tiles but unable to attack, for instance during the reload, it stands and
            // waits.
            if (h && getDistTo(h) > 3) {
                Sprite::PlayOptions o;
                o.speed = 1.8;
                play(rt::String("move"), o);
                updatePos(dt);
            } else {
                play(rt::String("stand"));
            }
            break;
        }
        default: break;
    }
}

MobState Troll::set_state(MobState s) {
    // Death is final: late callbacks of an attack may still ask for a state and are refused here.
    if (state == MobState::Dead) return state;
    Troll* self = this;
    switch (s) {
        case MobState::Stand:
            speed = C.speed;
            play(rt::String("stand"));
            break;
        case MobState::Patrol: {
            speed = C.speed;
            Sprite::PlayOptions o;
            o.speed = 1.3;
            play(rt::String("move"), o);
            break;
        }
        case MobState::Aggro:
            speed = C.speed * 1.5;
            sprite->set_currentSpeed(1.8);
            if (Entity* h = heroEntity(*this)) targetRotation = h->sprite->x < sprite->x ? M_PI : 0;
            break;
        case MobState::Attack:
            play(rt::String("stand"));
            // The attack runs as pause, swing, rest: lateness before the blow, rootTime after it,
            // then chase or patrol depending on sight. The animation has to start before
            // weaponAttack, which reads its progress from the current frame.
            event->wait(trolls::num(W, "lateness"), [self] {
                self->attackDelay = trolls::num(self->W, "reload");
                self->play(rt::String("attack"), once(1.2, [self] {
                    self->play(rt::String("stand"));
                    self->event->wait(trolls::num(self->W, "rootTime"), [self] {
                        self->set_state(self->canSeeHero(7) ? MobState::Aggro : MobState::Patrol);
                    });
                }));
                self->weaponAttack();
            });
            break;
        default: Mob::set_state(s); break;
    }
    state = s;
    return s;
}

void Troll::weaponAttack() {
    sfx(this, "sfxBank/mobs/default_attack.wav");
    struct Swing {
        double t = 0;
        bool done = false;
    };
    auto sw = std::make_shared<Swing>();
    Troll* self = this;
    auto dropMarker = [self] {
        if (self->marker) self->marker->remove();
        self->marker = nullptr;
    };
    event->waitUntil([self, sw, dropMarker](double) {
        // A hit that gets through puts the troll in Aggro or Patrol, which breaks off the swing
        // here.
        if (self->state != MobState::Attack) {
            dropMarker();
            return true;
        }
        int32_t n = self->sprite->get_frameCount();
        double p = n > 0 ? self->sprite->get_currentFrame() / n : 0;
        // A progress of exactly 0, as with an animation of no frames, counts as finished, and the
        // loop below then samples the rest of the arc in this one call.
        if (p == 0) p = 1;
        auto& cb = *self->collideBounds;
        double h = (cb.yMin + cb.yMax) / 2;
        int32_t d = self->sprite->dir;
        // The pivot is the middle of the box, 0.8 above the feet, raised to 1.1 in the side views.
        if (d == 4 || d == 6) h -= 0.3;
        double px = self->sprite->x, py = self->sprite->y + h;
        double range = trolls::num(self->W, "range"), arcW = trolls::num(self->W, "arc");
        // The marker shows this call's points in the HUD's debug layer.
        if (self->marker) self->marker->remove();
        self->marker = nullptr;
        ui::UI* hud = self->game ? self->game->ui.get() : nullptr;
        double cell = cellOf(*self);
        if (hud && hud->debugLayer) {
            self->marker = rt::create<h2d::Sprite>(hud->debugLayer);
            self->marker->setPos(px * cell, py * cell);
        }
        auto dot = [self, cell, px, py](double x, double y) {
            if (!self->marker) return;
            auto b = rt::create<h2d::Bitmap>(h2d::Tile::fromColor(0xFF0000, 1, 1), self->marker);
            b->setPos((x - px) * cell, (y - py) * cell);
        };
        dot(px, py);
        auto sweep = [self, sw, px, py, range, arcW, d, &dot](double t) {
            // Angles grow downwards on screen. With an arc of 72 degrees, a swing to the right
            // goes from 54 degrees above the horizontal to 18 below; the other side is its mirror
            // image.
            double a = d == 6 ? t * arcW - 0.3 * M_PI : -0.7 * M_PI - t * arcW;
            // Five points along the blade are tested, at a range of 3 every 0.6 tiles.
            for (int i = 1; i <= 5; i++) {
                double x = px + range * std::cos(a) * i / 5, y = py + range * std::sin(a) * i / 5;
                dot(x, y);
                // One swing hurts the hero once; later samples only draw their points.
                if (sw->done) continue;
                Entity* hero = heroEntity(*self);
                if (hero && hero->hit(nullptr, x, y)) {
                    // A reference of its own keeps the hero alive through the call, even if the
                    // game lets go of it meanwhile.
                    rt::Ref<FighterBase> hr = self->game->hero;
                    hr->hurt(self, self->W);
                    sw->done = true;
                }
            }
        };
        // Catches up in steps of 0.05, so a slow frame leaves no gap: if progress jumps from 0.2
        // to 0.4, the angles between are tested as well.
        while (p >= sw->t) {
            sweep(sw->t);
            sw->t += 0.05;
        }
        if (sw->t >= 1) {
            sweep(1);
            self->event->wait(0, dropMarker);
            return true;
        }
        return false;
    });
}

void Troll::hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra) {
    rt::Ref<Mob> keep(this);
    // Hits from the front are blocked and push the troll backwards. EDamage attackers and hits
    // without an attacker always go through to the base.
    if (attacker && !attacker->isKind(EntityKind::EDamage) && trolls::inFront(*this, *attacker)) {
        sfx(this, "sfxBank/fight/hit_block.wav");
        trolls::recoil(*this, -0.1 * trolls::sign(*this));
        return;
    }
    Mob::hurt(attacker, weapon, extra);
    // The base call may have killed or removed the troll, so the new state is chosen only after
    // testing both.
    if (state != MobState::Dead && !isRemoved()) set_state(canSeeHero(7) ? MobState::Aggro : MobState::Patrol);
}

void Troll::update(double dt) {
    rt::Ref<Mob> keep(this);
    Mob::update(dt);
    if (!isRemoved()) heroCollide();
}

void Troll::releaseCallbacks() {
    Mob::releaseCallbacks();
    // The marker belongs to the HUD's layer and would outlive the troll there.
    if (marker) marker->remove();
    marker = nullptr;
}

// ---------------------------------------------------------------- troll rock

void TrollRock::construct(const rt::String& k, double x, double y) {
    Mob::construct(k, x, y);
    collideBounds->set(-0.8, -1.6, 0.8, 0);
    hitBounds->set(-0.8, -1.6, 0.8, 0);
    set_wkind(WeaponKind::WDefault);
}

void TrollRock::set_wkind(WeaponKind k) { setWeapon(*this, k, weaponRecord(0, 0, 120, 0.2, 0.5, 0.1)); }

void TrollRock::initC() {
    Mob::initC();
    C.speed = speed = 0.04;
}

// Ignores distance and obstacles: a living hero is enough, and canAttack sets the actual limits.
bool TrollRock::canSeeHero(double) { return heroEntity(*this) && !heroDead(*this); }

bool TrollRock::canAttack(double dist) {
    Entity* h = heroEntity(*this);
    if (!h || attackDelay > 0 || !trolls::facesHero(*this, *h)) return false;
    double dy = h->sprite->y - sprite->y;
    // The window reaches further down than up: a rock at y 20 attacks a hero between 18 and 28.
    if (dy < -2 || dy > 8 || std::abs(h->sprite->x - sprite->x) > dist) return false;
    return canSeeHero(dist);
}

void TrollRock::hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra) {
    // The state stays Attack from waking to the end of the rest after the throw, and that whole
    // span is when it can be hurt.
    if (state == MobState::Attack)
        Mob::hurt(attacker, weapon, extra);
    else
        sfx(this, "sfxBank/fight/hit_block.wav");
}

void TrollRock::updateState(double) {
    if (state != MobState::Stand) return;
    if (canAttack(10)) set_state(MobState::Attack);
    // Turns to the hero on every step of Stand. This is needed because canAttack refuses a hero
    // behind its back.
    if (Entity* h = heroEntity(*this)) targetRotation = sprite->x < h->sprite->x ? 0 : M_PI;
}

MobState TrollRock::set_state(MobState s) {
    TrollRock* self = this;
    switch (s) {
        case MobState::Stand: play(rt::String("stand")); break;
        case MobState::Patrol: play(rt::String("move")); break;
        case MobState::Attack:
            play(rt::String("wake"), once(1, [self] { self->play(rt::String("search")); }));
            if (Entity* h = heroEntity(*this)) targetRotation = sprite->x < h->sprite->x ? 0 : M_PI;
            event->wait(trolls::num(W, "lateness"), [self] {
                // Freezes the animation for the short pause before the throw; the rock appears
                // only if the mob has not died by then.
                self->sprite->set_currentSpeed(0);
                self->attackDelay = trolls::num(self->W, "reload");
                self->event->wait(0.1, [self] {
                    if (self->state == MobState::Dead) return;
                    sfx(self, "sfxBank/mobs/default_attack.wav");
                    rt::create<projectiles::Rock>(self, self->sprite->x + 0.4 * trolls::sign(*self), self->sprite->y - 1.8);
                    self->play(rt::String("attack"), once(1, [self] {
                        self->play(rt::String("stand"));
                        self->event->wait(trolls::num(self->W, "rootTime"), [self] { self->set_state(MobState::Stand); });
                    }));
                });
            });
            break;
        default: Mob::set_state(s); break;
    }
    state = s;
    return s;
}

void TrollRock::update(double dt) {
    rt::Ref<Mob> keep(this);
    Mob::update(dt);
    if (!isRemoved()) heroCollide();
}

// ---------------------------------------------------------------- king troll

void KingTroll::construct(const rt::String& k, double x, double y) {
    phase = hits = index = 0;
    stopCollide = warmup = false;
    timeStay = 0;
    Mob::construct(k, x, y);
    initBounds(2.8, 2.6, 2.8, 2.6);
    set_wkind(WeaponKind::WDefault);
    // The spawn height picks the phase: at row 30 or above it starts the fight in phase 1, lower
    // down in phase 0, where it takes no damage and never leaps. The script can change the phase
    // later.
    phase = sprite->y <= 30 ? 1 : 0;
    targetRotation = 0;
    set_rotation(0);
    timeStay = 600;
    points.clear();
    midPoints.clear();
    // The order matters to leap and land: an even index is the left column, an odd one the right,
    // and index / 2 is the row. Index 5 is thus the right end of row 24.
    for (double row : {12.0, 18.0, 24.0, 30.0}) {
        points.push_back({523, row});
        points.push_back({548, row});
        midPoints.push_back({535, row});
    }
    if (phase == 1) {
        sprite->set_x(points[0].x);
        sprite->set_y(points[0].y);
    }
}

void KingTroll::set_wkind(WeaponKind k) { setWeapon(*this, k, weaponRecord(0, 0, 120, 0.2, 0.5, 0.1)); }

void KingTroll::initC() {
    Mob::initC();
    C.speed = speed = 0.04;
}

// Half turns are added to targetRotation without wrapping; the cosine gives the right side for any
// multiple of pi.
double KingTroll::facing() const { return std::cos(targetRotation) >= 0 ? 1 : -1; }

bool KingTroll::move(double dx, double dy) {
    // During a leap the arc writes the position itself, so ordinary movement is held off until the
    // last landing.
    if (stopCollide) return true;
    return Mob::move(dx, dy);
}

void KingTroll::update(double dt) {
    rt::Ref<Mob> keep(this);
    timeStay -= dt;
    Mob::update(dt);
    if (!isRemoved()) heroCollide();
}

void KingTroll::updateState(double) {
    if (state != MobState::Stand) return;
    // The leap takes precedence over an attack, and the timer counts on in every state but acts
    // only in Stand.
    if (phase == 1 && timeStay < 0)
        set_state(MobState::Jump);
    else if (attackDelay <= 0)
        set_state(MobState::Attack);
}

void KingTroll::throwRock() {
    sfx(this, "sfxBank/mobs/default_attack.wav");
    rt::create<projectiles::BigRock>(this, phase == 1 ? 200 : 600, sprite->x + facing(), sprite->y - 3);
}

MobState KingTroll::set_state(MobState s) {
    if (state == MobState::Dead) return state;
    KingTroll* self = this;
    switch (s) {
        case MobState::Stand: play(rt::String("stance")); break;
        case MobState::Attack: {
            double reload = trolls::num(W, "reload");
            // With a reload of 120, phase 1 waits 120 to 180 between throws and the other phases
            // 40 to 120.
            attackDelay = phase == 1 ? reload * 1.5 - rnd() * 60 : reload - rnd() * 80;
            // In the warm-up the rock leaves at once, without animation, and the king is back in
            // Stand within the same call.
            if (warmup) {
                throwRock();
                state = MobState::Stand;
                return state;
            }
            play(rt::String("attack"), once(1, [self] { self->set_state(MobState::Stand); }));
            event->waitUntil([self](double) {
                if (self->state != MobState::Attack) return true;
                // The rock leaves past the middle of the animation, with 20 frames after frame 10.
                // A leap or death before that cancels it.
                if (self->sprite->get_currentFrame() <= self->sprite->get_frameCount() / 2.0) return false;
                self->throwRock();
                return true;
            });
            break;
        }
        case MobState::Jump:
            // The state is set before the helper runs, so hurt and set_state already see the new
            // one inside it. Dead does the same.
            state = s;
            leap();
            return s;
        case MobState::Dead:
            state = s;
            deathSequence();
            return s;
        default: Mob::set_state(s); break;
    }
    state = s;
    return s;
}

void KingTroll::leap() {
    // The next stay lasts 360 to 660 steps.
    timeStay = (rnd() * 5 + 6) * 60;
    hits = 0;
    int32_t prev = index;
    for (int i = 0; i < trolls::kMaxDraws; i++) {
        // Draws a new point at most 5 indexes away, so from 0 it can reach 1 to 5. If no draw
        // fits, the line after the loop takes a neighbour, which is always inside 0 to 7.
        index = int32_t(rnd() * 8);
        if (index != prev && std::abs(index - prev) <= 5) break;
    }
    if (index == prev) index = prev < 4 ? prev + 1 : prev - 1;
    stopCollide = true;
    int32_t row = rt::clampToInt(std::trunc(sprite->y)), mid;
    double ty = points[size_t(index)].y;
    // Picks the row of the stopover: one row towards the target, or for a target in the same row,
    // row 1 in the upper half and row 2 in the lower. From index 2 (row 18) to index 6 (row 30) it
    // goes by way of row 24.
    if (ty == row)
        mid = index <= 3 ? 1 : 2;
    else if (ty > row)
        mid = prev / 2 + 1;
    else
        mid = prev / 2 - 1;
    mid = std::max(0, std::min(3, mid));
    jumpTo(midPoints[size_t(mid)]);
}

void KingTroll::jumpTo(const Point& p) {
    sfx(this, "sfxBank/mobs/trollking_jump.wav");
    KingTroll* self = this;
    play(rt::String("jumpA"), once(1, [self, p] {
        // This small step off the ground comes before arc, which measures its speeds from the new
        // position.
        self->sprite->set_x(self->sprite->x + 0.6 * self->facing());
        self->sprite->set_y(self->sprite->y - 0.4);
        self->play(rt::String("jumpB"));
        self->arc(p);
    }));
}

void KingTroll::arc(Point target) {
    struct Arc {
        double y0 = 0, vx = 0, vy = 0, d = 0, th = 0;
    };
    auto a = std::make_shared<Arc>();
    a->y0 = sprite->y;
    // The flight is planned for 45 steps: a straight line to the target, with a sine hump lifting
    // it 7 tiles at the middle. From 523.6 to 535 that is about 0.25 tiles a step.
    a->vx = (target.x - sprite->x) / 45;
    a->vy = (target.y + 0.999 - sprite->y) / 45;
    KingTroll* self = this;
    event->waitUntil([self, a, target](double dt) {
        if (self->state == MobState::Dead) return true;
        auto& s = *self->sprite;
        s.set_x(s.x + a->vx * dt);
        a->d += a->vy * dt;
        a->th += M_PI / 45 * dt;
        s.set_y(a->y0 + a->d - 7 * std::sin(a->th));
        // The landing pose starts in the last tenth of the hump, after about 40 steps.
        if (s.get_currentAnim() != rt::String("jumpC") && a->th / M_PI > 0.9)
            self->play(rt::String("jumpC"), once(1));
        // Landing is detected by passing the target's column on the facing side, so targetRotation
        // must point at the target before the jump. Facing away, the test would hold at once.
        bool right = self->facing() > 0;
        // An arc that can pass no point (already on the target's column) lands when it is done.
        if ((right && target.x < s.x) || (!right && s.x < target.x) || a->th >= 2 * M_PI) {
            self->land(target);
            return true;
        }
        return false;
    });
}

void KingTroll::land(Point target) {
    auto& s = *sprite;
    s.set_x(target.x);
    // The feet go to the bottom of the row, and truncating y gives the row back, which the test
    // below and leap both rely on.
    s.set_y(target.y + 0.999);
    s.set_z(0);
    zAcc = 0;
    sfx(this, "sfxBank/mobs/trollking_land.wav");
    sfx(this, "sfxBank/mobs/trollking_rumble.wav");
    if (game && game->scroll) game->scroll->shake(rt::Ref<Entity>(this), 1, 0.5);
    addStalactite(3);
    KingTroll* self = this;
    // A leap has two flights. After the stopover it turns to the side of its goal, left for an
    // even index, and jumps again. At the goal it turns back to the middle and can be pushed and
    // hurt again.
    event->wait(0.3, [self] {
        if (self->state == MobState::Dead) return;
        const Point& dest = self->points[size_t(self->index)];
        if (self->sprite->x == dest.x && dest.y == std::trunc(self->sprite->y)) {
            self->targetRotation += M_PI;
            self->stopCollide = false;
            self->set_state(MobState::Stand);
        } else {
            self->targetRotation = self->index % 2 == 0 ? M_PI : 0;
            self->jumpTo(dest);
        }
    });
}

void KingTroll::addStalactite(int32_t count) {
    double a = points[0].x, b = points[1].x, top = points[0].y;
    lastStalactites.clear();
    for (int i = 0; i < trolls::kMaxDraws && int32_t(lastStalactites.size()) < count; i++) {
        // Takes every second column from the left end: with ends 523 and 548 the choices are 523,
        // 525 and so on to 547. A draw of 0.5 gives 523 + 2 * 6 = 535.
        int32_t x = rt::clampToInt(std::trunc(a + 2 * std::trunc((b - a) * rnd() * 0.5)));
        bool used = false;
        for (int32_t u : lastStalactites) used = used || u == x;
        // Columns already taken are drawn again, so no two of one batch fall in the same place.
        if (used) continue;
        rt::create<objects::Stalactite>(x, top - 12, rnd() * 60);
        lastStalactites.push_back(x);
    }
}

void KingTroll::hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra) {
    if (phase == 0 || (phase == 1 && state == MobState::Jump)) return;
    rt::Ref<Mob> keep(this);
    int32_t before = life;
    Mob::hurt(attacker, weapon, extra);
    // Only hits that cost life count. The sixth since the last leap drives it off early, as had is
    // the count before this hit; leap sets it back to 0.
    if (phase == 1 && life != before && life > 0) {
        int32_t had = hits++;
        if (had >= 5) set_state(MobState::Jump);
    }
}

void KingTroll::deathSequence() {
    play(rt::String("stand"));
    // Without the game's event queue there is nothing to time the show, so it dies at once.
    if (!game || !game->event) {
        Mob::die();
        return;
    }
    struct Count {
        double countdown = 20, timer = 0;
    };
    auto c = std::make_shared<Count>();
    // The sequence runs on the game's queue and not on the king's own, so it holds a reference
    // that keeps the king alive until the end.
    rt::Ref<KingTroll> self(this);
    game->event->waitUntil([self, c](double dt) {
        if (self->isRemoved()) return true;
        if (c->countdown <= 0) {
            self->Mob::die();
            return true;
        }
        // Ten blasts follow each other faster and faster, the wait shrinking from 20 steps to 2.
        // When countdown reaches 0, the real death follows.
        if (c->timer > c->countdown) {
            self->sprite->set_colorAdd(rt::create<h3d::Vector>(1, 1, 1, 1));
            KingTroll* raw = self.get();
            self->game->event->wait(0.05, [raw, self] {
                // The king may be removed before the flash is over.
                if (!raw->isRemoved()) raw->sprite->set_colorAdd(nullptr);
            });
            if (self->game->scroll) self->game->scroll->shake(rt::Ref<Entity>(self.get()), 0.5, 0.25);
            sfx(self.get(), "sfxBank/mobs/mushboss_explode.wav");
            c->countdown -= 2;
            c->timer = 0;
        }
        c->timer += dt;
        return false;
    });
}

void KingTroll::scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) {
    if (name == rt::String("phase")) {
        phase = args.toInt();
        if (onEnd) onEnd();
        return;
    }
    if (name == rt::String("warmup")) {
        rt::Ref<Mob> keep(this);
        warmup = true;
        std::vector<rt::Ref<Entity>> rocks;
        // Plays 500 steps within this one call, so that rocks are already under way when it
        // returns. It repeats what update does, including the timer, which falls from 600 to 100.
        for (int i = 0; i < 500 && !isRemoved(); i++) {
            timeStay -= 1;
            Mob::update(1);
            if (isRemoved()) break;
            heroCollide();
            // A snapshot of the rocks: a rock that stops removes itself from the list.
            rocks.clear();
            if (game)
                for (auto& e : game->entities)
                    if (e && e->isKind(EntityKind::EProjectile) && e->kind.projectile.tag == ProjectileKind::PBigRock)
                        rocks.push_back(e);
            for (auto& r : rocks)
                if (!r->isRemoved()) r->update(1);
        }
        // Cleared before onEnd, so whatever the callback starts sees normal attacks again.
        warmup = false;
        if (onEnd) onEnd();
        return;
    }
    Mob::scriptSpecial(name, args, onEnd);
}

}  // namespace ent::p::monsters
