/*
 * Gives four shooter monsters their stats, state changes, reactions to hits and attacks. Three
 * share one loop: `updateState` calls the virtual `attack` once the monster stands, the hero lives
 * and `attackDelay` is below zero; `attack` then sets a new delay, starts an animation and fires
 * from a callback at a set point of it. Vovuz has no such loop and fires only when hurt or dying.
 * Hits, timers and animation callbacks drive `set_state`, whose overrides handle a few states and
 * pass the rest to the base. The callbacks run later, so they read the monster's position at that
 * moment.
 */
#include "ent/s/monsters/Monsters.h"

#include <cmath>
#include <numbers>
#include <string>

#include "ent/fx/Expand.h"
#include "ent/fx/Explode.h"
#include "ent/s/ShootKit.h"
#include "ent/s/projectiles/Bullets.h"
#include "game/Game.h"
#include "game/Sprite.h"
#include "game/Sprite3d.h"
#include "h2d/col/Bounds.h"
#include "hxd/Math.h"
#include "rt/Reflect.h"

QV_REFLECT(ent::s::monsters::Attacker, "ent.s.monsters.Attacker") {}
QV_REFLECT(ent::s::monsters::Zozodevov, "ent.s.monsters.Zozodevov") { b.field("back", &ent::s::monsters::Zozodevov::back); }
QV_REFLECT(ent::s::monsters::Pumpkin, "ent.s.monsters.Pumpkin") {}
QV_REFLECT(ent::s::monsters::Vedid, "ent.s.monsters.Vedid") {
    b.field("timeHit", &ent::s::monsters::Vedid::timeHit);
    b.field("flipTime", &ent::s::monsters::Vedid::flipTime);
}
QV_REFLECT(ent::s::monsters::Vovuz, "ent.s.monsters.Vovuz") { b.field("scale", &ent::s::monsters::Vovuz::scale); }

namespace ent::s::monsters {

namespace monsters_impl {
namespace {

constexpr double PI = std::numbers::pi;
constexpr const char* ATTACK_SOUND = "sfxBank/mobs/default_attack.wav";

// The values every class sets after the base: mass, following gain, reference speed, boxes,
// model scale and the turn of every mesh about y.
void common(Mob& m, double cx0, double cy0, double cx1, double cy1, double hx0, double hy0, double hx1, double hy1,
            double scale, std::optional<double> meshAngle) {
    m.mass = 0.1;
    m.speed = 0.1;
    m.speedRef = 0.1;
    m.collideBounds->set(cx0, cy0, cx1, cy1);
    m.hitBounds->set(hx0, hy0, hx1, hy1);
    if (m.is3D) {
        m.sprite->setScale(scale);
        // Only 3D models take a turn. Zozodevov passes no angle because its turn depends on the
        // way it faces and is set in `set_state`.
        if (meshAngle) kit::meshRotate(m, 0, *meshAngle, 0);
    }
}

rt::Ref<rt::Anon> bulletRecord(double reload) {
    auto w = Fighter::weaponRecord(WeaponKind::WBullet01, WeaponKind::WBullet01);
    w->set(rt::String("reload"), rt::Value(reload));
    return w;
}

}  // namespace
}  // namespace monsters_impl


// ---- what the attackers share

void Attacker::construct(const rt::String& kind, std::optional<double> z, double x, double y, double reload) {
    Mob::construct(kind, z, x, y);
    W = monsters_impl::bulletRecord(reload);
    wkind = WeaponKind::WBullet01;
}

// The reload lives in the weapon record and is read back at each attack, so writing the record
// changes the pace of later attacks. Without a record it counts as 0.
double Attacker::reload() const { return W ? W->get(rt::String("reload")).toFloat() : 0; }

void Attacker::updateState(double) {
    // The delay must fall below zero, not just reach it. An `attack` that returns early because
    // the monster is off screen leaves the delay expired, so it is tried again at the next update.
    if (state == MobState::Stand && heroAlive() && attackDelay < 0) attack();
}

void Attacker::shoot(double x, double y, double heading, double sp, std::optional<int32_t> picture) {
    weapons.push_back(rt::create<projectiles::SmallBullet>(this, picture.value_or(bulletId), x, y, heading, sp));
}

// ---- Zozodevov

void Zozodevov::construct(const rt::String& kind, std::optional<double> z, double x, double y) {
    back = false;
    Attacker::construct(kind, z, x, y, 150);
    monsters_impl::common(*this, -0.3, -0.3, 0.3, 0.3, -0.4, -0.3, 0.4, 0.3, 0.5, std::nullopt);
}

void Zozodevov::scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) {
    Attacker::scriptSpecial(name, args, onEnd);
    if (name == rt::String("move") && !flagBoss) sprite->setScale(0.5);
}

// The size follows `t` only from halfway on: at 0.5 it is 0.25, at 0.8 it is 0.4 and at 1 it is
// 0.5, with no jump at the switch.
void Zozodevov::moveToTarget(double dt) {
    Attacker::moveToTarget(dt);
    // It grows from a quarter to a half during its descent.
    if (!flagBoss && state == MobState::Sleep) sprite->setScale(t <= 0.5 ? 0.25 : t / 2);
}

// A monster still flying in ignores hits. A hit during the turn goes to the base as usual but
// starts no second turn, and the state is checked after the base call because that call may have
// killed the monster.
void Zozodevov::hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra) {
    if (state == MobState::Sleep && !flagBoss) return;
    Attacker::hurt(attacker, weapon, extra);
    if (!flagBoss && state != MobState::Flip && state != MobState::Dead) set_state(MobState::Flip);
}

// `back` changes at the start of a turn, not at its end: `Flip` toggles it, and when the animation
// ends `toStand` comes back here, where `Stand` sets the rotation that fits the new value.
void Zozodevov::set_state(MobState s) {
    if (s == state) return;
    MobState old = state;
    Zozodevov* self = this;
    auto toStand = [self] { self->set_state(MobState::Stand); };
    if (s == MobState::Stand) {
        kit::play(*this, "stand", std::nullopt, std::nullopt, nullptr, false);
        if (!flagBoss && old == MobState::Sleep) {
            targetRotation = -monsters_impl::PI / 2;
            // A random part of the reload, 0 to 150, so monsters that arrive together don't fire
            // in step.
            attackDelay = reload() * hxd::Math::random();
            kit::meshRotate(*this, 0, 0.4, 0);
        }
        if (back) {
            targetRotation = monsters_impl::PI / 2;
            set_rotation(monsters_impl::PI / 2);
            kit::meshRotate(*this, 0, -0.4, 0);
        } else if (get_rotation() == targetRotation) {
            targetRotation = -monsters_impl::PI / 2;
            set_rotation(-monsters_impl::PI / 2);
        }
    } else if (s == MobState::Flip) {
        // Turning to the front sets the rotation at once, while turning to the back leaves it
        // until the animation has ended and `Stand` is entered.
        if (back) {
            kit::play(*this, "turn02", false, std::nullopt, toStand, false);
            targetRotation = -monsters_impl::PI / 2;
            set_rotation(-monsters_impl::PI / 2);
            kit::meshRotate(*this, 0, 0.4, 0);
        } else {
            kit::play(*this, "turn", false, std::nullopt, toStand);
        }
        back = !back;
        // With a reload of 150 the next shot comes 30 after the turn began, or 75 to 150 in easy
        // mode.
        attackDelay = easy() ? (0.5 + 0.5 * hxd::Math::random()) * reload() : reload() * 0.2;
    } else {
        Attacker::set_state(s);
        return;
    }
    state = s;
}

void Zozodevov::attack() {
    if (outOfScreen()) return;
    // With a reload of 150 this gives 60 from the back and 90 to 210 from the front, both doubled
    // in easy mode.
    attackDelay = back ? reload() * 0.4 : reload() + (hxd::Math::random() * 120 - 60);
    if (easy()) attackDelay *= 2;
    Zozodevov* self = this;
    kit::play(*this, back ? "attack" : "attack02", std::nullopt, back ? 2.0 : 1.0, [self] {
        // A hit may have started a turn meanwhile, and its animation must not be replaced by
        // `stand`.
        if (self->state == MobState::Stand) self->play(rt::String("stand"));
    });
    // Copied now because a hit before the firing point toggles `back`, while the shots must match
    // the animation already chosen.
    bool b = back;
    kit::atFrame(*this, 0.5, [self, b] {
        kit::sound(self, monsters_impl::ATTACK_SOUND);
        auto shot = [self, b] {
            // Checked for each shot, so a hit in mid-burst cancels the shots still waiting. The
            // angle to the hero is also taken afresh each time; with no hero the shot goes along
            // +y.
            if (self->state == MobState::Dead || self->state == MobState::Flip) return;
            double a = self->game && self->game->hero ? self->getAngTo(self->game->hero.get()) : monsters_impl::PI / 2;
            if (b) a += hxd::Math::random() * 0.2 - 0.1;
            self->shoot(self->sprite->x, self->sprite->y + 0.8, a, 0.12);
        };
        if (b)
            for (double d : {0.0, 0.025, 0.05}) self->event->wait(d, shot);
        else
            shot();
    });
}

// ---- Pumpkin

void Pumpkin::construct(const rt::String& kind, std::optional<double> z, double x, double y) {
    Attacker::construct(kind, z, x, y, 300);
    monsters_impl::common(*this, -0.3, -0.3, 0.3, 0.3, -0.4, -0.3, 0.4, 0.3, 0.7, -0.7);
}

void Pumpkin::update(double dt) {
    Attacker::update(dt);
    // Whatever turn the base update made is overridden here, so the Pumpkin keeps facing PI / 2.
    targetRotation = monsters_impl::PI / 2;
    set_rotation(monsters_impl::PI / 2);
}

void Pumpkin::hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra) {
    // The flinch starts before the damage is applied, so an animation set by a state change in the
    // base call comes after it. There is no flinch during an attack, whose animation it would cut
    // short.
    if (state != MobState::Sleep && sprite->get_currentAnim() != rt::String("attack") && !flagBoss) {
        Pumpkin* self = this;
        kit::play(*this, "hurt", false, std::nullopt, [self] { self->play(rt::String("stand")); });
    }
    Attacker::hurt(attacker, weapon, extra);
}

void Pumpkin::set_state(MobState s) {
    if (s == state) return;
    if (s != MobState::Stand) return Attacker::set_state(s);
    // Only arrival draws a random delay, 0 to 300; other ways into `Stand` keep the delay that is
    // running.
    if (state == MobState::Sleep) attackDelay = hxd::Math::random() * reload();
    play(rt::String("stand"));
    state = s;
}

void Pumpkin::attack() {
    if (outOfScreen()) return;
    attackDelay = reload() * (easy() ? 2 : 1);
    Pumpkin* self = this;
    kit::play(*this, "attack", std::nullopt, 1.5, [self] { self->play(rt::String("stand")); });
    kit::atFrame(*this, 0.4, [self] {
        if (self->state == MobState::Dead) return;
        kit::sound(self, monsters_impl::ATTACK_SOUND);
        for (int k = -1; k <= 1; k++) {
            // Easy mode drops the middle bullet, leaving headings of PI / 2 - 0.1 and PI / 2 + 0.1
            // with a gap straight ahead.
            if (k == 0 && self->easy()) continue;
            self->shoot(self->sprite->x, self->sprite->y + 1, monsters_impl::PI / 2 + 0.1 * k, 0.12);
        }
    });
}

// ---- Vedid

void Vedid::construct(const rt::String& kind, std::optional<double> z, double x, double y) {
    timeHit = flipTime = 0;
    Attacker::construct(kind, z, x, y, 240);
    monsters_impl::common(*this, -0.5, -0.4, 0.3, 0.4, -0.5, -0.4, 0.3, 0.4, 0.5, -0.7);
    // `MODEL_VARIANT` is this class's own constant, so a derived class that redefines it must
    // apply its value after this call.
    if (auto* s3 = dynamic_cast<Sprite3d*>(sprite.get())) s3->setModelId(MODEL_VARIANT);
    if (is3D) kit::meshRotate(*this, 0, -0.7, 0);
    kit::meshTexture(*this, "futur/monsters/Vedid/texture02.jpg");
}

void Vedid::scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) {
    Attacker::scriptSpecial(name, args, onEnd);
    // In this class `stand02` is the open pose and `stand` the closed shell, so the two can't be
    // swapped.
    if (name == rt::String("move")) play(rt::String("stand02"));
}

void Vedid::hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra) {
    // The closed shell shows a small explosion, but the hit does no damage and isn't counted.
    if (state == MobState::Flip) {
        rt::create<ent::fx::Explode>(this, std::nullopt, std::nullopt, nullptr, 0.2);
        return;
    }
    if (!flagBoss && state != MobState::Sleep && sprite->get_currentAnim() != rt::String("attack")) {
        Vedid* self = this;
        rt::String prev = sprite->get_currentAnim();
        kit::play(*this, "hurt", false, std::nullopt, [self, prev] { self->play(prev); });
    }
    int32_t before = life;
    Attacker::hurt(attacker, weapon, extra);
    timeHit += 1;
    if (flagBoss || state == MobState::Sleep || state == MobState::Dead) return;
    // The loss is measured across the base call. With `lifeOfRow()` at 40, a single hit that takes
    // 11 closes the shell at once, while one that takes 10 only counts towards the two.
    if (timeHit == 2 || before - life > lifeOfRow() * 0.25) {
        timeHit = 0;
        set_state(MobState::Flip);
    }
}

void Vedid::set_state(MobState s) {
    if (s == state) return;
    Vedid* self = this;
    if (s == MobState::Stand) {
        if (state == MobState::Sleep) {
            targetRotation = monsters_impl::PI / 2;
            sprite->set_z(sprite->get_z() - 0.5);
        } else if (state == MobState::Flip) {
            kit::play(*this, "open", false, std::nullopt,
                      [self] { kit::play(*self, "stand02", std::nullopt, std::nullopt, nullptr, false); });
        } else {
            play(rt::String("stand02"));
        }
    } else if (s == MobState::Flip) {
        flipTime = 0;
        kit::play(*this, "close", false, 0.5, [self] { self->play(rt::String("stand")); });
    } else {
        return Attacker::set_state(s);
    }
    state = s;
}

void Vedid::updateState(double dt) {
    // While closed, the attack rule isn't run at all. Once more than 90 units of `dt` have added
    // up, `set_state` plays the opening and attacks can resume.
    if (state == MobState::Flip) {
        flipTime += dt;
        if (flipTime > 90) set_state(MobState::Stand);
    } else {
        Attacker::updateState(dt);
    }
}

void Vedid::attack() {
    if (outOfScreen()) return;
    attackDelay = reload() * (easy() ? 2 : 1);
    kit::sound(this, monsters_impl::ATTACK_SOUND);
    Vedid* self = this;
    kit::play(*this, "attack", std::nullopt, 1.5, [self] { self->play(rt::String("stand02")); });
    kit::atFrame(*this, 0.4, [self] {
        if (self->state == MobState::Dead) return;
        double a = self->game && self->game->hero ? self->getAngTo(self->game->hero.get()) : monsters_impl::PI / 2;
        self->shoot(self->sprite->x, self->sprite->y + 1, a, 0.12);
    });
}

// ---- Vovuz

void Vovuz::construct(const rt::String& kind, std::optional<double> z, double x, double y) {
    scale = 0.7;
    Mob::construct(kind, z, x, y);
    W = monsters_impl::bulletRecord(120);
    wkind = WeaponKind::WBullet01;
    monsters_impl::common(*this, -0.3, -0.3, 0.3, 0.3, -0.4, -0.3, 0.4, 0.3, scale, -0.6);
    if (isReboss) W->set(rt::String("damageFactor"), rt::Value(8.0));
}

void Vovuz::set_state(MobState s) {
    if (s == state) return;
    if (s != MobState::Stand) return Mob::set_state(s);
    play(rt::String("stand"));
    // The remainder picks the quarter turn: 0 gives -PI / 2, 1 gives none, 2 gives PI / 2 and 3
    // gives PI. It is added to the current target, so it must run only on leaving `Sleep`.
    if (state == MobState::Sleep) targetRotation += ((sprite->dir % 4) - 1) * monsters_impl::PI / 2;
    state = s;
}

// The integer division drops the fraction, so the level rises with the first point lost and
// reaches 6 before life runs out: of 10 points, 10 gives 0, 9 gives 1, 5 gives 3 and 1 gives 6.
int32_t Vovuz::woundLevel(int32_t life, int32_t maxLife) { return maxLife > 0 ? 6 - life * 6 / maxLife : 6; }

void Vovuz::hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra) {
    // Keeps this object alive through the base call, which may kill and remove it, since the lines
    // below still read its members.
    rt::Ref<Vovuz> keep(this);
    Mob::hurt(attacker, weapon, extra);
    if (isRemoved() || outOfScreen()) return;
    int32_t k = woundLevel(life, maxLife);
    std::string tex = "futur/monsters/Vovuz/texture01_0" + std::to_string(k) + ".jpg";
    kit::meshTexture(*this, tex.c_str());
    // The monster swells as it weakens: 0.7 at level 0, 0.82 at level 3 and 0.94 at level 6.
    sprite->setScale(k / 25.0 + scale);
    if (state == MobState::Sleep) return;
    kit::sound(this, monsters_impl::ATTACK_SOUND);
    Vovuz* self = this;
    kit::play(*this, "attack", false, 1.5, [self] { self->play(rt::String("stand")); });
    // `k` is copied, so a hit that leaves level 3 is answered with five bullets even if more hits
    // land before the wait ends.
    event->wait(0.3, [self, k] {
        for (int i = 0; i < k + 2; i++)
            self->weapons.push_back(rt::create<projectiles::SmallBullet>(self, self->bulletId, self->sprite->x,
                                                                         self->sprite->y + 0.5 * self->collideBounds->yMin,
                                                                         hxd::Math::random() * 2 * monsters_impl::PI, 0.15));
    });
}

void Vovuz::die() {
    Mob::die();
    if (!is3D) rt::create<ent::fx::Expand>(sprite->x, sprite->y);
    // Both counts must be even, because the step is PI over `n / 2` in integers: 24 bullets stand
    // 15 degrees apart and 16 stand 22.5 apart, a full circle either way.
    int n = easy() ? 16 : 24;
    double y = sprite->y + 0.5 * collideBounds->yMin;
    for (int i = 0; i < n; i++)
        weapons.push_back(rt::create<projectiles::BulletVovuz>(this, sprite->x, y, i * monsters_impl::PI / (n / 2), 0.1));
}

}  // namespace ent::s::monsters
