// The Vedid boss: glides between the middle of the level and six cells beside it, and runs its
// cycle of sprays, minion summons, a roll along computed paths and a roll ending in rings.
#include <cmath>
#include <numbers>

#include "ent/s/ShootKit.h"
#include "ent/s/monsters/Bosses.h"
#include "ent/s/projectiles/Bullets.h"
#include "game/Game.h"
#include "game/Sprite.h"
#include "h3d/Vector.h"
#include "hxd/Math.h"
#include "map/ShootLevel3d.h"
#include "rt/Reflect.h"

QV_REFLECT(ent::s::monsters::VedidBoss, "ent.s.monsters.VedidBoss") {
    b.field("atkId", &ent::s::monsters::VedidBoss::atkId);
    b.field("canMove", &ent::s::monsters::VedidBoss::canMove);
}

namespace ent::s::monsters {

namespace vedid_boss {
namespace {
constexpr double PI = std::numbers::pi;
}  // namespace
}  // namespace vedid_boss


// The ids are those of the switch in `attack`: eight sprays (2), two summons (1), one plain roll
// (0) and one roll with rings (3), with two sprays between one special attack and the next.
const std::vector<int32_t>& VedidBoss::sequence() {
    static const std::vector<int32_t> s = {2, 2, 1, 2, 2, 0, 2, 2, 1, 2, 2, 3};
    return s;
}

void VedidBoss::construct(const rt::String& kind, std::optional<double> z, double x, double y) {
    pos.reset();
    canMove = true;
    bossAtk.clear();
    atkId = 1;
    sleep = 0;
    Vedid::construct(kind, z, x, y);
    // Must follow `Vedid::construct`, which sets the ordinary monster's scale, boxes, model
    // variant and texture and would otherwise overwrite the boss's look.
    boss::init(*this, {2, -1.8, -2, 1.8, 2, -1.4, -1.2, 1.4, 1.2, MODEL_VARIANT, "futur/monsters/Vedid/texture02.jpg"});
}

// Having no target counts as being there. The exact comparison of doubles works because
// `moveToPos` ends by copying the target's coordinates.
bool VedidBoss::onPos() const { return !pos || (sprite->x == pos->x && sprite->y == pos->y); }

void VedidBoss::hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra) {
    // Closed up or rolling, the shell takes nothing.
    rt::String a = sprite->get_currentAnim();
    // The test goes by animation because a roll leaves the state at `Stand`, so the `Flip` check
    // in `Vedid::hurt` wouldn't catch it. Renaming or replaying these animations changes when the
    // boss can be hurt.
    if (a == rt::String("close") || a == rt::String("stand")) return;
    Vedid::hurt(attacker, weapon, extra);
}

void VedidBoss::updateState(double) {
    // Unlike the ordinary rule, this one also waits until the glide has ended, so an attack starts
    // from a settled position.
    if (state == MobState::Stand && heroAlive() && attackDelay < 0 && onPos()) attack();
}

void VedidBoss::update(double dt) {
    Vedid::update(dt);
    if (isRemoved()) return;
    // About a 1% chance per unit of `dt`, drawn only when the boss has rested, is free to move and
    // has arrived.
    if (state != MobState::Sleep && sleep < 0 && canMove && game && hxd::Math::random() < 0.01 * game->dt && onPos()) {
        double W2 = kit::levelWidth(*this) / 2;
        // From anywhere but the middle it returns to the middle; from the middle it goes 6 to
        // either side. On a level 20 wide that means 10, then 4 or 16, then 10 again.
        double nx = sprite->x != W2 ? W2 : (hxd::Math::random() < 0.5 ? W2 - 6 : W2 + 6);
        pos = Pt{nx, sprite->y, sprite->get_z()};
        sleep = 60;
    }
    moveToPos(dt);
    sleep -= dt;
}

void VedidBoss::moveToPos(double dt) {
    if (onPos()) return;
    // Each step covers a share of the distance left: with `speed` 0.1 and `dt` 1, a glide from 10
    // to 16 passes 10.6 and 11.14. Such steps alone would only creep closer, hence the snap below
    // 0.05 on both axes.
    double x = sprite->x + (pos->x - sprite->x) * speed * dt, y = sprite->y + (pos->y - sprite->y) * speed * dt;
    if (std::abs(pos->x - x) < 0.05 && std::abs(pos->y - y) < 0.05) x = pos->x, y = pos->y;
    sprite->set_x(x);
    sprite->set_y(y);
}

void VedidBoss::attack() {
    if (outOfScreen()) return;
    // Holds the boss in place and off its next attack while this one runs. Each attack must give
    // back both values itself: the spray at once, the summon when its animation ends, the rolls in
    // `rollEnd`. This has to precede the switch, or it would undo what the spray sets.
    attackDelay = 1000;
    canMove = false;
    atkId = boss::next(bossAtk, sequence());
    switch (atkId) {
        case 0: roll(false); break;
        case 1: summon(); break;
        case 2: spray(); break;
        default: roll(true); break;
    }
}

void VedidBoss::spray() {
    canMove = true;
    attackDelay = 50;
    VedidBoss* self = this;
    // Fourteen bullets leave over 0.65 of wait time, each within 0.8 radian of PI / 2. The boss
    // may glide meanwhile, so each one starts from where the boss is then.
    for (int i = 0; i < 14; i++)
        event->wait(i * 0.05, [self] {
            kit::sound(self, "sfxBank/mobs/default_attack.wav");
            auto b = rt::create<projectiles::SmallBullet>(self, 1, self->sprite->x, self->sprite->y,
                                                          vedid_boss::PI / 2 + hxd::Math::srand(0.8), 0.13);
            self->weapons.push_back(b);
            b->damageFactor(0.7);
            b->sprite->setScale(0.6);
        });
}

void VedidBoss::summon() {
    VedidBoss* self = this;
    kit::play(*this, "attack", std::nullopt, std::nullopt, [self] {
        self->play(rt::String("stand02"));
        self->canMove = true;
        self->attackDelay = 60;
    });
    kit::atFrame(*this, 0.35, [self] {
        kit::sound(self, "sfxBank/mobs/smushiboss_summun.wav");
        double W2 = kit::levelWidth(*self) / 2, bx = self->sprite->x;
        for (int k = 0; k < 2; k++) {
            auto m = rt::create<Vedid>(rt::String("SVedid"), self->sprite->get_z(), bx, self->sprite->y + 1);
            if (auto* l = self->level()) l->remove(m.get());
            m->sprite->setScale(0.7);
            m->play(rt::String("stand"));
            kit::meshTexture(*m, "futur/monsters/Vedid/texture02.jpg");
            // The minion's speed, 0.15 to 0.4, sits in a cell because the callback below lowers it
            // from one call to the next; each minion has its own.
            auto s = makeCell(hxd::Math::random() * 0.25 + 0.15);
            // From the middle the two part, 0.5 radian to the left and to the right. From the left
            // half one goes straight and the other right, and from the right half one goes left
            // and the other straight, so neither heads for the nearer side.
            double a = k == 0 ? (bx < W2 ? vedid_boss::PI / 2 : vedid_boss::PI / 2 + 0.5) : (bx > W2 ? vedid_boss::PI / 2 : vedid_boss::PI / 2 - 0.5);
            rt::Ref<Vedid> minion = m;
            self->event->waitUntil([self, minion, s, a](double dt) {
                // A minion shot down before it stops ends its callback here, without the burst.
                if (minion->life <= 0) return true;
                if (s->value >= 0.005) {
                    // The flag makes the warning blink start once, when the speed drops below
                    // 0.01; at a decay of 0.96 per unit the burst follows about 17 units later.
                    if (!minion->isBlinking && s->value < 0.01) {
                        minion->isBlinking = true;
                        minion->blink();
                    }
                    minion->sprite->set_x(minion->sprite->x + s->value * std::cos(a) * dt);
                    minion->sprite->set_y(minion->sprite->y + s->value * std::sin(a) * dt);
                    s->value *= std::pow(0.96, dt);
                    return false;
                }
                double x = minion->sprite->x, y = minion->sprite->y;
                minion->set_state(MobState::Dead);
                for (int i = 0; i < 8; i++) {
                    // The bullets are created for the boss and kept in its list, not the minion's,
                    // which is already dead.
                    auto b = rt::create<projectiles::SmallBullet>(self, 1, x, y, hxd::Math::random() * 2 * vedid_boss::PI, 0.14);
                    self->weapons.push_back(b);
                    b->damageFactor(0.85);
                    b->sprite->setScale(0.75);
                }
                return true;
            });
        }
    });
}

// The first point backs off by 4 before the charge, and the last returns to height `Y`. At `r1`
// below 0.4 the roll is straight down and back from any side. Otherwise a boss at the side crosses
// over: from (4, 5) on a level 20 wide it takes (2, 1), (10, 15.5) and (16, 5). From the middle,
// `r2` picks which way it sweeps the bottom, with four points instead of three.
std::vector<Pt> VedidBoss::rollPath(int side, double X, double Y, double W, double r1, double r2) {
    const double D = 10.5, M = W / 2;
    if (r1 < 0.4) return {{X, Y - 4, vedid_boss::PI / 2}, {X, Y + D, vedid_boss::PI / 2}, {X, Y, vedid_boss::PI / 2}};
    if (side == 2) return {{X + 2, Y - 4, 3 * vedid_boss::PI / 4}, {M, Y + D, 3 * vedid_boss::PI / 4}, {M - 6, Y, vedid_boss::PI / 4}};
    if (side == 0) return {{X - 2, Y - 4, vedid_boss::PI / 4}, {M, Y + D, vedid_boss::PI / 4}, {M + 6, Y, 3 * vedid_boss::PI / 4}};
    if (r2 < 0.5) return {{X + 2, Y - 4, 3 * vedid_boss::PI / 4}, {M - 8, Y + D, 3 * vedid_boss::PI / 4}, {M + 8, Y + D, 0}, {M, Y, vedid_boss::PI / 4}};
    return {{X - 2, Y - 4, vedid_boss::PI / 4}, {M + 8, Y + D, vedid_boss::PI / 4}, {M - 8, Y + D, vedid_boss::PI}, {M, Y, 3 * vedid_boss::PI / 4}};
}

std::vector<Pt> VedidBoss::ringPath(int side, double X, double Y, double W) {
    const double D = 5, M = W / 2;
    // Whatever the side, the second point is where the rings are fired and the last is the middle
    // of the level.
    if (side == 0) return {{X - 2, Y - 4, vedid_boss::PI / 4}, {M, Y + D, vedid_boss::PI / 4}, {M, Y, vedid_boss::PI / 2}};
    if (side == 2) return {{X + 2, Y - 4, 3 * vedid_boss::PI / 4}, {M, Y + D, 3 * vedid_boss::PI / 4}, {M, Y, vedid_boss::PI / 2}};
    return {{X, Y - 4, vedid_boss::PI / 2}, {X, Y + D, vedid_boss::PI / 2}, {M, Y, vedid_boss::PI / 2}};
}

void VedidBoss::takePoint(const Pt& p) {
    // The third number of a path point is a heading, while that of `pos` is a height, so they are
    // split here. The move itself is made by `moveToPos` in the following updates.
    pos = Pt{p.x, p.y, sprite->get_z()};
    targetRotation = p.z;
}

void VedidBoss::rollEnd(const rt::Ref<rt::Cell<bool>>& stop) {
    targetRotation = vedid_boss::PI / 2;
    // Ends the contact damage and the spin-up, which poll this cell. Moving and attacking wait for
    // the opening animation to finish.
    stop->value = true;
    VedidBoss* self = this;
    kit::play(*this, "open", false, std::nullopt, [self] {
        kit::play(*self, "stand02", std::nullopt, std::nullopt, nullptr, false);
        self->canMove = true;
        self->attackDelay = 60;
    });
}

void VedidBoss::roll(bool rings) {
    auto stop = makeCell(false);
    kit::sound(this, "sfxBank/mobs/smushiboss_attackroll.ogg");
    kit::play(*this, "close", false, 0.7);
    VedidBoss* self = this;
    kit::atFrame(*this, 0.4, [self, stop, rings] {
        kit::play(*self, "stand", std::nullopt, 4.0);
        self->event->waitUntil([self, stop](double dt) {
            if (stop->value) return true;
            // The spin animation speeds up by 0.1 per unit of `dt`, up to 12.
            self->sprite->set_currentSpeed(std::min(self->sprite->get_currentSpeed() + 0.1 * dt, 12.0));
            auto* g = self->game;
            if (g && g->hero && self->getDistTo(g->hero.get()) < 2.5) {
                rt::Ref<FighterBase> hero = g->hero;
                hero->hurt(self, self->W);
            }
            return false;
        });
        double W = kit::levelWidth(*self), M = W / 2;
        // Side 1 needs the position to equal the middle exactly, which the snap in `moveToPos`
        // provides.
        int side = self->sprite->x < M ? 0 : self->sprite->x > M ? 2 : 1;
        self->event->wait(0.25, [self, stop, rings, side, W] {
            double X = self->sprite->x, Y = self->sprite->y;
            if (!rings) {
                double r1 = hxd::Math::random(), r2 = hxd::Math::random();
                auto path = VedidBoss::rollPath(side, X, Y, W, r1, r2);
                self->takePoint(path[0]);
                self->event->wait(0.5, [self, stop, path] {
                    self->takePoint(path[1]);
                    // Paths need at least two points. With three, the points are taken at 0, 0.5
                    // and 1 and the roll ends at 1.2; with four, the last is taken at 1.5 and the
                    // roll ends at 1.7.
                    size_t n = path.size() - 2;
                    for (size_t k = 1; k <= n; k++) {
                        Pt p = path[k + 1];
                        self->event->wait(k * 0.5, [self, p] { self->takePoint(p); });
                    }
                    self->event->wait(0.5 * n + 0.2, [self, stop] { self->rollEnd(stop); });
                });
                return;
            }
            auto path = VedidBoss::ringPath(side, X, Y, W);
            self->takePoint(path[0]);
            self->event->wait(0.5, [self, stop, path] {
                self->takePoint(path[1]);
                self->event->wait(0.5, [self, stop, path] {
                    for (int i = 0; i < 5; i++)
                        self->event->wait(i * 0.4, [self, i] {
                            // Every other ring is turned by half a step, 7.5 of 15 degrees, so its
                            // bullets fly through the gaps of the ring before.
                            double o = i % 2 == 0 ? 0.5 : 0;
                            for (int j = 0; j < 24; j++) {
                                kit::sound(self, "sfxBank/mobs/smushiboss_circle.wav");
                                auto b = rt::create<projectiles::SmallBullet>(self, 1, self->sprite->x, self->sprite->y - 0.5,
                                                                              (o + j) * 2 * vedid_boss::PI / 24, 0.12);
                                self->weapons.push_back(b);
                                b->sprite->setScale(0.7);
                            }
                        });
                    // The fifth ring leaves at 1.6, so the boss stays until 2.5 before it heads
                    // for the middle.
                    self->event->wait(2.5, [self, stop, path] {
                        self->takePoint(path[2]);
                        self->event->wait(0.4, [self, stop] { self->rollEnd(stop); });
                    });
                });
            });
        });
    });
}

void VedidBoss::die() {
    // Replaces the ordinary death with the shared boss one; the loot is 4 life and 4 gold with a
    // gold value of 105.
    boss::die(*this, {4, 4, 105});
    boss::shake(*this);
}

}  // namespace ent::s::monsters
