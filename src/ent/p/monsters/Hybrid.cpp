/*
 * Runs a boss fight as a chain of timed callbacks. set_state() enters a phase, updateState() draws
 * an attack once attackDelay has run out, and the attack hands itself on through animation ends
 * and event waits until its last callback returns to Stand. A callback can fire after the boss has
 * died, so the steps test dead() before they go on, and set_state() never leaves Dead. The star,
 * meteor and laser attacks share cast() and depart(), which are linked by the flag in
 * depart_follow. getLandingPoint() picks both the dash targets and the places where the boss comes
 * back.
 */
#include "ent/p/monsters/Hybrid.h"

#include <cmath>
#include <memory>

#include "ent/p/Hero.h"
#include "ent/p/fx/HybridLaser.h"
#include "ent/p/monsters/BossKit.h"
#include "ent/p/monsters/MonsterKit.h"
#include "ent/p/projectiles/HybridShots.h"
#include "game/Game.h"
#include "game/Scroll.h"
#include "game/Sfx.h"
#include "game/State.h"
#include "game/WaitEvent.h"
#include "h2d/Anim.h"
#include "h2d/Bitmap.h"
#include "h2d/col/Bounds.h"
#include "hxd/snd/Channel.h"
#include "map/Level.h"
#include "map/Trigger.h"
#include "map/fx/Scene.h"
#include "rt/Log.h"
#include "rt/Number.h"
#include "rt/Reflect.h"
#include "ui/UI.h"

namespace ent::p::monsters {

QV_REFLECT(ent::p::monsters::Hybrid, "ent.p.monsters.Hybrid") {
    b.field("hits", &Hybrid::hits);
    b.field("transformed", &Hybrid::transformed);
}

namespace hybrid {
namespace {

const char* const kTp = "sfxBank/mobs/finalBoss/tp.wav";

// The parameter is fetched whatever the trigger's action, so the isString() test must stay in
// front of asString().
bool anchorNamed(const map::Trigger& t, const char* name) {
    rt::Value p = t.param(0);
    return t.is(Action::Anchor) && p.isString() && p.asString() == rt::String(name);
}

}  // namespace
}  // namespace hybrid

void Hybrid::construct(const rt::String& k, double x, double y) {
    S.clear();
    transformed = false;
    hits = 0;
    attack = -1;
    growth = 0, whiteness = 1;
    flashSteps = 0;
    Mob::construct(k, x, y);
    collideBounds->set(-0.6, -1.8, 0.6, 0);
    hitBounds->set(-0.6, -1.8, 0.6, 0);
    targetRotation = M_PI / 2;
    // Sleep hides the sprite at once and leads to Stand by itself after the arrival animation, so
    // the creator has no further state to set.
    set_state(MobState::Sleep);
    set_wkind(WeaponKind::WDefault);
}

void Hybrid::initC() {
    Mob::initC();
    C.speed = speed = 0.12;
}

void Hybrid::set_wkind(WeaponKind k) { setWeapon(*this, k, weaponRecord(0, 0, 0, 0, 0, 0.1)); }

// A full bag holds 0 twice, so two of every five draws are charges. Number 4, the teleport, is
// left out because hurt() asks for it directly.
void Hybrid::setS() { S = {0, 0, 1, 2, 3}; }

// Between "tp" and "untp" the sprite is hidden, and a hit in that gap is refused. hurt() tests
// this first, so such a hit does not count towards the five either.
bool Hybrid::canBeHit() { return sprite->get_visible() && Mob::canBeHit(); }

void Hybrid::faceHero() {
    Entity* h = heroEntity(*this);
    if (!h) return;
    targetRotation = h->sprite->x < sprite->x ? M_PI : 0;
    set_rotation(targetRotation);
}

// The number has to be stored before the state changes, because set_state() reads it at once to
// start the attack.
void Hybrid::special(int32_t n) {
    attack = n;
    set_state(MobState::Special);
}

MobState Hybrid::set_state(MobState s) {
    // Death is final: a late callback that asks for Stand or Special gets Dead back and changes
    // nothing.
    if (state == MobState::Dead) return state;
    Hybrid* self = this;
    switch (s) {
        case MobState::Stand:
            hasGravity = true;
            faceHero();
            play(rt::String("stance"));
            // Gives a pause between 90 and 120, drawn anew at each entry to Stand. updateState()
            // attacks once it has fallen below zero.
            attackDelay = rnd() * 30 + 90;
            break;
        case MobState::Special:
            // The state is stored before the attack starts and the case returns by itself, so a
            // state set by the attack would not be overwritten by the assignment at the end.
            state = s;
            targetRotation = M_PI / 2;
            set_rotation(targetRotation);
            switch (attack) {
                case 0: charge(); break;
                case 1: starBolts(); break;
                case 2: meteors(); break;
                case 3: scrollSpeed(); break;
                case 4: teleport(); break;
                default: rt::log::info("TODO"); break;
            }
            return state;
        case MobState::Sleep:
            hasGravity = false;
            sprite->set_visible(false);
            sfx(this, hybrid::kTp);
            playOnce(*this, rt::String("tp"), once(1.5));
            // The wait runs in seconds beside the hidden animation, and this wait, not the
            // animation's end, brings the boss in.
            event->wait(1.5, [self] {
                if (self->dead()) return;
                self->appear([self] { self->set_state(MobState::Stand); });
            });
            break;
        case MobState::Dead:
            // Dead is stored first, so attack callbacks still pending see dead() and stop. The
            // laser sound is stopped here because the attack that started it may never reach its
            // end.
            state = s;
            if (chanLaser) chanLaser->stop();
            chanLaser = nullptr;
            set_isCollide(false);
            hasGravity = false;
            sfx(this, hybrid::kTp);
            playOnce(*this, rt::String("tp"), once(1.5, [self] {
                self->sprite->set_visible(false);
                self->transform();
            }));
            return s;
        default: return Mob::set_state(s);
    }
    state = s;
    return s;
}

// Shows the boss with "untp"; `then` runs at its end unless the boss died meanwhile.
void Hybrid::appear(rt::Callback<void()> then) {
    sprite->set_visible(true);
    sfx(this, hybrid::kTp);
    Hybrid* self = this;
    playOnce(*this, rt::String("untp"), once(1.5, [self, then] {
        if (!self->dead() && then) then();
    }));
}

void Hybrid::updateState(double) {
    if (state != MobState::Stand) return;
    faceHero();
    if (attackDelay >= 0) return;
    // The bag is refilled only when empty, so five draws in a row from a full bag give each attack
    // its exact share, and the order alone is random.
    if (S.empty()) setS();
    // With five entries and rnd() at 0.5 the index is 2, which draws attack 1 and leaves {0, 0, 2,
    // 3}. The clamp below covers a product that reaches the size.
    size_t i = size_t(rnd() * double(S.size()));
    if (i >= S.size()) i = S.size() - 1;
    int32_t n = S[i];
    S.erase(S.begin() + std::ptrdiff_t(i));
    special(n);
}

void Hybrid::update(double dt) {
    // Mob::update() may remove the boss, and this reference keeps the object valid for the
    // isRemoved() test and the code after it.
    rt::Ref<Mob> keep(this);
    Mob::update(dt);
    if (isRemoved()) return;
    heroCollide();
    // While time is stopped the teleport plays at full speed.
    rt::String a = sprite->get_currentAnim();
    if (game && game->stopTime && game->speed > 0 && sprite->anim && (a == rt::String("tp") || a == rt::String("untp"))) {
        auto& an = *sprite->anim;
        // Mob::update() has already had the slowed dt, so only the missing part is added here.
        // With dt 0.25 at a game speed of 0.25, dt / speed is 1 and the extra is 0.75 of a step,
        // scaled by the animation's own speed.
        double f = an.get_currentFrame() + (dt / game->speed - dt) * an.speed / 60;
        if (f >= sprite->get_frameCount()) {
            // The callback is copied before the call, since it may start another animation that
            // replaces onAnimEnd while the old one is still running.
            if (auto end = an.onAnimEnd) end();
        } else {
            an.set_currentFrame(f);
        }
    }
}

void Hybrid::hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra) {
    if (!canBeHit()) return;
    rt::Ref<Mob> keep(this);
    if (game && game->stopTime) {
        // The test uses the count before the increment: hits 0 to 3 only count up, and the fifth
        // hit finds 4 and sets off the teleport. A hit outside a time stop puts the count back to
        // zero.
        if (hits++ >= 4) {
            if (auto* h = heroOf(*this)) h->stopCount = -1;
            special(4);
            hits = 0;
        }
    } else {
        hits = 0;
    }
    // Damage is passed on in every case, also for the hit that has just started the teleport.
    Mob::hurt(attacker, weapon, extra);
    sfx(this, "sfxBank/mobs/finalBoss/hurt.wav");
}

void Hybrid::teleport() {
    hasGravity = false;
    event->clear(true);
    sfx(this, hybrid::kTp);
    Hybrid* self = this;
    playOnce(*this, rt::String("tp"), once(1.5, [self] {
        if (self->dead()) return;
        // With no landing point the boss comes back where it is.
        if (auto p = self->getLandingPoint(false)) {
            self->sprite->set_x(p->x);
            self->sprite->set_y(p->y);
        }
        self->sprite->set_visible(false);
        self->event->wait(0.2, [self] {
            if (self->dead()) return;
            self->appear([self] { self->set_state(MobState::Stand); });
        });
    }));
}

// Collects the cells in view where the boss could stand and picks one with equal chance. The
// result is empty when game, level or scroll is missing or no cell fits, and every caller has to
// handle that.
std::optional<Hybrid::LandingPoint> Hybrid::getLandingPoint(bool allowNearHero) {
    if (!game || !game->level || !game->scroll) return std::nullopt;
    auto& l = *game->level;
    double w = game->sfx ? game->sfx->width : 0, h = game->sfx ? game->sfx->height : 0;
    double c = cellOf(*this), sx = game->scroll->x, sy = game->scroll->y;
    int32_t i0 = rt::clampToInt(std::trunc(std::max(sx - w / c / 2, 0.0)));
    int32_t i1 = rt::clampToInt(std::trunc(std::min(sx + w / c / 2, double(l.width))));
    // Two rows at the top and six at the bottom of the view are left out. With the camera at row
    // 50 and a view 30 rows high, j runs from 37 to 58.
    int32_t j0 = rt::clampToInt(std::trunc(sy - h / c / 2 + 2)), j1 = rt::clampToInt(std::trunc(sy + h / c / 2 - 6));
    Entity* hero = heroEntity(*this);
    std::vector<LandingPoint> found;
    for (int32_t i = i0; i < i1; i++)
        for (int32_t j = j0; j < j1; j++) {
            // A cell counts when it lies 8 to 20 away from the boss, is solid and has a free cell
            // above it. The hero's surroundings are excluded only when allowNearHero is false.
            double d = getDistTo(nullptr, i, j);
            if (d < 8 || d > 20) continue;
            if (!l.collide(i, j) || l.collide(i, j - 1)) continue;
            if (!allowNearHero && hero && hero->getDistTo(nullptr, i, j) < 2) continue;
            found.push_back({i + 0.5, j});
        }
    if (found.empty()) return std::nullopt;
    size_t k = size_t(rnd() * double(found.size()));
    return found[std::min(k, found.size() - 1)];
}

// Gives the number of rows from the first "End" anchor down to the first "Start" anchor: Start at
// row 90 and End at row 10 give 80. If either is missing the result is 0, and dash() then shifts
// nothing.
double Hybrid::getDY() {
    if (!game || !game->level) return 0;
    const map::Trigger *end = nullptr, *start = nullptr;
    for (auto& t : game->level->triggers)
        if (!end && hybrid::anchorNamed(*t, "End")) end = t.get();
    for (auto& t : game->level->triggers)
        if (!start && hybrid::anchorNamed(*t, "Start")) start = t.get();
    return end && start ? double(start->y - end->y) : 0;
}

// ---------------------------------------------------------------- the attacks

void Hybrid::charge() {
    hasGravity = false;
    auto count = std::make_shared<int32_t>(0);
    Hybrid* self = this;
    playOnce(*this, rt::String("chargeA"), once(1.5, [self, count] { self->dash(count); }));
}

// Flies one straight leg and then calls itself again after 0.2 s. The counter is shared by all
// legs of one charge, which is why charge() creates it and each callback passes it on.
void Hybrid::dash(std::shared_ptr<int32_t> count) {
    if (dead()) return;
    Sprite::PlayOptions o;
    o.speed = 1.5;
    play(rt::String("chargeB"), o);
    sfx(this, "sfxBank/mobs/finalBoss/ballAttack.ogg");
    auto target = getLandingPoint(true);
    if (!target) {
        set_state(MobState::Stand);
        return;
    }
    struct Dash {
        double sx = 0, row = 0, tx = 0, ty = 0, p = 0, rate = 0;
    };
    auto d = std::make_shared<Dash>();
    d->sx = sprite->x;
    d->row = std::trunc(sprite->y);
    d->tx = target->x, d->ty = target->y;
    double dist = getDistTo(nullptr, d->tx, d->ty);
    // The progress p gains 1 / distance per step, so the speed is one cell per step whatever the
    // length: a leg of 12 cells takes 12 steps at dt 1.
    d->rate = dist > 0 ? 1 / dist : 1;
    Hybrid* self = this;
    event->waitUntil([self, d, count](double dt) {
        if (self->dead()) return true;
        auto& s = *self->sprite;
        // The arena moved by one period under the dash: head for the same place of it.
        if (std::abs(d->ty - s.y) > 30) {
            double dy = self->getDY();
            d->row += dy;
            d->ty += dy;
        }
        d->p = std::min(d->p + d->rate * dt, 1.0);
        s.set_x(d->sx + (d->tx - d->sx) * d->p);
        s.set_y(d->row + (d->ty - d->row) * d->p);
        if (d->p < 1) return false;
        // The counter is raised on arrival, so legs one to four lead to another dash and the fifth
        // plays "chargeC" and returns to Stand.
        if (++*count >= 5) {
            playOnce(*self, rt::String("chargeC"), once(1.5, [self] {
                if (!self->dead()) self->set_state(MobState::Stand);
            }));
        } else {
            self->event->wait(0.2, [self, count] { self->dash(count); });
        }
        return true;
    });
}

// Gives the casting place relative to the camera. For a camera at row 50 and a view 30 rows high,
// 1 gives row 50.5, 2 gives row 41 and 3 gives row 64.5. Without a scroll the boss's own position
// takes the camera's place.
void Hybrid::anchor(int32_t which, double& x, double& y) {
    double sx = game && game->scroll ? game->scroll->x : sprite->x, sy = game && game->scroll ? game->scroll->y : sprite->y;
    double H = game && game->ui ? game->ui->height : 0, c = cellOf(*this);
    x = sx;
    y = which == 1 ? sy + 0.5 : which == 2 ? sy - H / c / 2 + 6 : sy + H / c / 2 - 0.5;
}

// Vanishes, moves to the anchor while hidden, reappears and then runs `casting`. The casting code
// has to end in depart(), because nothing here returns the boss to Stand.
void Hybrid::cast(int32_t which, rt::Callback<void()> casting) {
    hasGravity = false;
    auto follow = std::make_shared<bool>(true);
    sfx(this, hybrid::kTp);
    Hybrid* self = this;
    playOnce(*this, rt::String("tp"), once(1.5, [self, which, casting, follow] {
        if (self->dead()) return;
        self->sprite->set_visible(false);
        self->event->wait(0.2, [self, which, casting, follow] {
            if (self->dead()) return;
            double x = 0, y = 0;
            self->anchor(which, x, y);
            self->sprite->set_x(x), self->sprite->set_y(y);
            self->appear(casting);
            // It rides with the camera until it departs.
            self->event->waitUntil([self, which, follow](double) {
                if (!*follow || self->state != MobState::Special) return true;
                double x = 0, y = 0;
                self->anchor(which, x, y);
                self->sprite->set_x(x), self->sprite->set_y(y);
                return false;
            });
            // Hands the ride's flag to depart(), which ends the ride through it. Leaving Special
            // ends it as well.
            self->depart_follow = follow;
        });
    }));
}

void Hybrid::depart() {
    if (dead()) return;
    sfx(this, hybrid::kTp);
    Hybrid* self = this;
    playOnce(*this, rt::String("tp"), once(1.5, [self] {
        if (self->dead()) return;
        self->sprite->set_visible(false);
        self->event->wait(0.5, [self] {
            if (self->dead()) return;
            // The ride must end before the new position is set, or its next step would pull the
            // boss back to the anchor.
            if (self->depart_follow) *self->depart_follow = false;
            self->depart_follow = nullptr;
            if (auto p = self->getLandingPoint(false)) {
                self->sprite->set_x(p->x);
                self->sprite->set_y(p->y);
            }
            self->appear([self] { self->set_state(MobState::Stand); });
        });
    }));
}

void Hybrid::starBolts() {
    Hybrid* self = this;
    cast(1, [self] {
        self->play(rt::String("fly"));
        sfx(self, "sfxBank/mobs/finalBoss/concentrate.wav");
        self->event->wait(0.2, [self] {
            if (self->dead()) return;
            playOnce(*self, rt::String("powerA"), once(1.5, [self] {
                if (self->dead()) return;
                self->play(rt::String("fly"));
                auto mode = self->game && self->game->state ? self->game->state->gameMode : std::nullopt;
                // Game mode 0 gets five bolts. Any other mode, and a missing one, gets seven.
                int32_t n = mode && *mode == 0 ? 5 : 7;
                std::vector<double> angles;
                for (int32_t k = 0; k < n; k++) angles.push_back(k * 2 * M_PI / n);
                double f = rnd();
                for (int32_t i = 0; i < n; i++) {
                    // Directions are evenly spaced but drawn in random order, so the value that
                    // grows with i does not sweep round the circle.
                    size_t at = std::min(size_t(rnd() * double(angles.size())), angles.size() - 1);
                    double a = angles[at];
                    angles.erase(angles.begin() + std::ptrdiff_t(at));
                    auto b = rt::create<projectiles::HybridBolt>(self, std::nullopt, self->sprite->x, self->sprite->y,
                                                                 2.5, a, i * 0.03);
                    b->sleep = f * 30 + 30;
                }
                // All bolts share one sleep of 30 to 60 steps, and the wait is the same time in
                // seconds plus 0.1. With f at 0.5 the bolts sleep 45 steps and the boss leaves
                // after 0.85 s.
                self->event->wait((f * 30 + 30) / 60 + 0.1, [self] { self->depart(); });
            }));
        });
    });
}

void Hybrid::meteors() {
    Hybrid* self = this;
    cast(2, [self] {
        sfx(self, "sfxBank/mobs/finalBoss/concentrate.wav");
        self->play(rt::String("fly"));
        self->event->wait(0.2, [self] {
            if (self->dead()) return;
            playOnce(*self, rt::String("powerB"), once(1.5, [self] {
                if (self->dead()) return;
                self->play(rt::String("fly"));
                auto mode = self->game && self->game->state ? self->game->state->gameMode : std::nullopt;
                int32_t n = mode && *mode == 0 ? 9 : 15;
                std::vector<const char*> sizes;
                for (int32_t k = 0; k < n; k++) {
                    double q = double(k) / n;
                    // Nine meteors make four small, four medium and one large; fifteen make seven,
                    // six and two. The sizes are then dealt out in random order.
                    sizes.push_back(q > 0.8 ? "large" : q > 0.4 ? "medium" : "small");
                }
                Entity* h = heroEntity(*self);
                double hx = h ? h->sprite->x : self->sprite->x, hy = h ? h->sprite->y : self->sprite->y;
                double camX = self->game && self->game->scroll ? self->game->scroll->x : 0;
                // The meteors come in from the camera's side of the hero. With the camera to the
                // left, phi is 0.3 pi and each starts about 23.5 cells left of its target and 32.4
                // above it.
                double phi = camX < hx ? 0.3 * M_PI : 0.7 * M_PI;
                for (int32_t i = 0; i < n; i++) {
                    // Taking the smaller of two draws gathers the targets near the hero. The
                    // spread stays within 6.3 cells for nine meteors and 10.5 for fifteen.
                    double r = std::min(rnd(), rnd()) * n * 0.7;
                    double a = srnd(M_PI);
                    double tx = hx + r * std::cos(a), ty = hy + r * std::sin(a);
                    size_t at = std::min(size_t(rnd() * double(sizes.size())), sizes.size() - 1);
                    rt::String size(sizes[at]);
                    sizes.erase(sizes.begin() + std::ptrdiff_t(at));
                    rt::create<projectiles::HybridMeteor>(size, self, tx - 40 * std::cos(phi), ty - 40 * std::sin(phi), phi,
                                                          tx, ty);
                }
                self->event->wait(1, [self] { self->depart(); });
            }));
        });
    });
}

void Hybrid::scrollSpeed() {
    Hybrid* self = this;
    cast(3, [self] {
        sfx(self, "sfxBank/mobs/finalBoss/concentrate.wav");
        self->play(rt::String("fly"));
        self->event->wait(0.2, [self] {
            if (self->dead()) return;
            self->chanLaser = Sfx::playIfPresent(rt::String("sfxBank/mobs/finalBoss/laser.ogg"), nullptr, 1, true);
            playOnce(*self, rt::String("powerC"), once(1.5, [self] {
                if (self->dead()) return;
                self->play(rt::String("fly"));
                auto laser = rt::create<fx::HybridLaser>(self, self->chanLaser, self->sprite->x, self->sprite->y);
                self->cameraSpeed = 0;
                Game* g = self->game;
                if (g && g->event) {
                    auto elapsed = std::make_shared<double>(0);
                    // The climb runs on the game's event queue, not the boss's, so its callbacks
                    // hold their own reference to keep the boss alive until the camera has
                    // stopped.
                    rt::Ref<Hybrid> keep(self);
                    g->event->waitUntil([keep, laser, elapsed, g](double dt) {
                        Hybrid* b = keep.get();
                        // Death jumps past the four seconds, so the laser ends and the camera
                        // slows down through the same path as usual.
                        if (b->state == MobState::Dead) *elapsed = 5;
                        if (*elapsed > 4) {
                            laser->end = true;
                            g->event->waitUntil([keep, g](double dt) {
                                Hybrid* b = keep.get();
                                if (g->scroll) g->scroll->y -= b->cameraSpeed * dt;
                                // The exact comparison works because the slowdown is clamped to
                                // 0.0 and so reaches zero itself.
                                if (b->cameraSpeed == 0) return true;
                                b->cameraSpeed = std::max(b->cameraSpeed - 0.002 * dt, 0.0);
                                return false;
                            });
                            return true;
                        }
                        if (g->scroll) g->scroll->y -= b->cameraSpeed * dt;
                        // At dt 1 the camera needs 50 steps to reach its top speed of 0.1 and 50
                        // more to stop.
                        b->cameraSpeed = std::min(b->cameraSpeed + 0.002 * dt, 0.1);
                        *elapsed += dt / 60;
                        return false;
                    });
                }
                // Four seconds of climbing and under one second of slowing down fit into these
                // five at normal speed, so the landing point is sought with the camera at rest.
                self->event->wait(5, [self] { self->depart(); });
            }));
        });
    });
}

// Only the boss's share of the flag is dropped. Its value does not change, and it lives on while a
// ride callback still holds it.
void Hybrid::releaseCallbacks() {
    depart_follow = nullptr;
    Mob::releaseCallbacks();
}

}  // namespace ent::p::monsters
