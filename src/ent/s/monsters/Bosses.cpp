/*
 * Turns two ordinary monsters into bosses with a repeating list of attacks. Each construct() runs
 * its base class first and then boss::init(); attack() takes the next id from boss::next() and
 * starts that pattern, and `attackDelay` sets the pause before another. Long patterns run on the
 * boss's own event queue with a plain pointer to it, while what goes on the game's queue holds
 * shared or counted references instead. At death boss::die() handles explosion and loot, and
 * boss::shake() removes the body at the end.
 */
#include "ent/s/monsters/Bosses.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "ent/Drop.h"
#include "ent/s/Hero.h"
#include "ent/s/ShootKit.h"
#include "ent/s/fx/BossExplode.h"
#include "ent/s/projectiles/Bullets.h"
#include "game/Game.h"
#include "game/Sfx.h"
#include "game/Sprite3d.h"
#include "h2d/col/Bounds.h"
#include "h3d/Quat.h"
#include "h3d/Vector.h"
#include "h3d/scene/Mesh.h"
#include "hxd/Math.h"
#include "hxd/Res.h"
#include "hxd/res/Loader.h"
#include "hxd/res/Sound.h"
#include "hxd/snd/Channel.h"
#include "logic/Logic.h"
#include "map/ShootLevel3d.h"
#include "rt/Array.h"
#include "rt/Reflect.h"
#include "ui/UI.h"

QV_REFLECT(ent::s::monsters::PumpkinBoss, "ent.s.monsters.PumpkinBoss") { b.field("atkId", &ent::s::monsters::PumpkinBoss::atkId); }
QV_REFLECT(ent::s::monsters::ZozodevovBoss, "ent.s.monsters.ZozodevovBoss") {
    b.field("atkId", &ent::s::monsters::ZozodevovBoss::atkId);
    b.field("canMove", &ent::s::monsters::ZozodevovBoss::canMove);
}

namespace ent::s::monsters {

namespace bosses_impl {
namespace {

constexpr double PI = std::numbers::pi;
constexpr const char* ATTACK_SOUND = "sfxBank/mobs/default_attack.wav";

// The bullet is listed among the boss's weapons and also returned, so that the caller can still
// set its damage, size and height.
rt::Ref<projectiles::SmallBullet> bullet(Mob& m, int32_t picture, double x, double y, double heading, double speed) {
    auto b = rt::create<projectiles::SmallBullet>(&m, picture, x, y, heading, speed);
    m.weapons.push_back(b);
    return b;
}

void drop(DropKind::Tag tag, int32_t amount, double x, double y) {
    DropKind k;
    k.tag = tag;
    k.amount = amount;
    // Drawn one by one, the last argument's first: a call's arguments have no set order.
    double dy = hxd::Math::srand(0.4), dx = hxd::Math::srand(1);
    rt::create<Drop>(k, x + dx, y + dy);
}

}  // namespace
}  // namespace bosses_impl


// ---- the pattern

void boss::init(Mob& m, const BossLook& look) {
    if (m.is3D) m.sprite->setScale(look.scale);
    m.collideBounds->set(look.cx0, look.cy0, look.cx1, look.cy1);
    m.hitBounds->set(look.hx0, look.hy0, look.hx1, look.hy1);
    // Swaps the model only when it differs. The tilt is copied out first because the old meshes go
    // with the rebuild, and the first mesh's tilt stands for all of them.
    if (auto* s3 = dynamic_cast<Sprite3d*>(m.sprite.get()); s3 && s3->modelId != look.variant) {
        // The new variant's meshes keep the tilt the monster gave its own (rebuilding drops it).
        auto meshes = s3->getMeshes();
        auto tilt = rt::create<h3d::Quat>();
        bool had = !meshes.empty() && meshes[0]->qRot;
        if (had) tilt->load(*meshes[0]->qRot);
        s3->setModelId(look.variant);
        if (had)
            for (auto* mesh : s3->getMeshes()) {
                // One quaternion per mesh, so that turning one later cannot turn the others.
                auto q = rt::create<h3d::Quat>();
                q->load(*tilt);
                mesh->setRotationQuat(q);
            }
    }
    // Must follow the model swap, so that the texture goes on the meshes that stay.
    kit::meshTexture(m, look.texture);
    if (m.game && m.game->ui) m.game->ui->initBossLife(rt::Ref<Entity>(&m));
    if (m.W) m.W->set(rt::String("reload"), rt::Value(0));
    m.bulletId = 1;
}

// Takes the next attack from the boss's own copy of the sequence and refills that copy when it
// runs out, so the pattern repeats without end. The sequence must not be empty, as front() needs
// an element.
int32_t boss::next(std::vector<int32_t>& bossAtk, const std::vector<int32_t>& sequence) {
    if (bossAtk.empty()) bossAtk = sequence;
    int32_t id = bossAtk.front();
    bossAtk.erase(bossAtk.begin());
    return id;
}

// Tops up a weak weapon: level 0 gives 2 upgrades, level 1 gives 1, and from level 2 on none. The
// loot itself passes through unchanged.
BossLoot boss::rebossCounts(const BossLoot& loot, int32_t weaponLevel, int32_t& shootUps) {
    shootUps = weaponLevel <= 1 ? 2 - weaponLevel : 0;
    return loot;
}

// Shared by both bosses. It leaves the boss in place: the caller follows it with shake(), which
// moves the sprite and later removes the boss.
void boss::die(Mob& m, const BossLoot& loot) {
    rt::create<fx::BossExplode>(&m);
    kit::sound(&m, "sfxBank/mobs/default_death.wav");
    double x = m.sprite->x, y = m.sprite->y;
    // With this flag the loot is the fixed amount given by the caller plus the weapon upgrades;
    // otherwise the monster's usual loot drops.
    if (m.game && m.game->logic && m.game->logic->hasFlag(rt::String("reboss"))) {
        int32_t ups = 0;
        boss::rebossCounts(loot, m.heroWeaponLevel(), ups);
        for (int i = 0; i < ups; i++) bosses_impl::drop(DropKind::ShootUp, 0, x, y);
        for (int i = 0; i < loot.life; i++) bosses_impl::drop(DropKind::Life, 0, x, y);
        for (int i = 0; i < loot.gold; i++) bosses_impl::drop(DropKind::Gold, loot.goldValue, x, y);
    } else {
        m.dropLoot();
    }
    if (m.onDieEvent) m.onDieEvent([] {});
}

// Trembles for about 170 units of dt while the body darkens, then removes it. The added colour
// falls by 0.009 per unit and reaches -1, full black, after about 111, so the last third is a
// black shape.
void boss::shake(Mob& m) {
    auto counter = makeCell(170.0), c = makeCell(0.0);
    double x0 = m.sprite->x, y0 = m.sprite->y;
    Mob* self = &m;
    m.event->waitUntil([self, counter, c, x0, y0](double dt) {
        self->sprite->set_colorAdd(rt::create<h3d::Vector>(c->value, c->value, c->value));
        if (counter->value < 0) {
            // The qualified call runs Mob's own remove() and passes over any override.
            self->Mob::remove();
            return true;
        }
        // Measured from the place of death each time, so the jitter never adds up to a drift.
        self->sprite->set_x(x0 + hxd::Math::srand(0.12));
        self->sprite->set_y(y0 + hxd::Math::srand(0.12));
        counter->value -= dt;
        c->value -= 0.009 * dt;
        return false;
    });
}

// ---- the Pumpkin boss

const std::vector<int32_t>& PumpkinBoss::sequence() {
    // Three fans, a sweep, three fans, a spiral.
    static const std::vector<int32_t> s = {0, 0, 0, 2, 0, 0, 0, 1};
    return s;
}

void PumpkinBoss::construct(const rt::String& kind, std::optional<double> z, double x, double y) {
    bossAtk.clear();
    atkId = 1;
    Pumpkin::construct(kind, z, x, y);
    boss::init(*this, {2.5, -1, -0.75, 1, 0.75, -1.4, -1, 1.4, 1, MODEL_VARIANT, "futur/monsters/FlyingPumpkin/texture02.jpg"});
    // Counts from 0, so the first minions come only after more than 400 units of dt, not with the
    // boss. From then on, losses are made good at the same interval.
    auto counter = makeCell(0.0);
    PumpkinBoss* self = this;
    event->waitUntil([self, counter](double dt) {
        if (self->state == MobState::Dead) return true;
        if (counter->value > 400) {
            self->refill();
            counter->value = 0;
        }
        counter->value += dt;
        return false;
    });
}

// Slots 0 to 3 lie at -6.5, -3.5, 3.5 and 6.5 in x, which leaves the middle free for the boss's
// own fire. The outer two are 3 further in y, the inner two 2.
Pt PumpkinBoss::place(int b, double x, double y) {
    double tx = x + 3 * (b - 1.5) + (b < 2 ? -2 : 2);
    double ty = y + 1 + (b == 0 || b == 3 ? 2 : 1);
    return {tx, ty, 0};
}

// Fills only the slots whose minion is missing or has no life left; the living ones stay as they
// are. New ones start at the boss and are sent to their slots by the scripted "move".
void PumpkinBoss::refill() {
    double x = sprite->x, y = sprite->y;
    for (int b = 0; b < 4; b++) {
        if (minions[size_t(b)] && minions[size_t(b)]->life > 0) continue;
        auto m = rt::create<Pumpkin>(rt::String("SPumpkin"), sprite->get_z() - 1, x, y);
        if (auto* l = level()) l->remove(m.get());
        Pt p = place(b, x, y);
        auto args = rt::create<rt::Array>();
        auto pt = [](double a, double c) {
            auto v = rt::create<rt::Array>();
            v->push(rt::Value(a));
            v->push(rt::Value(c));
            return rt::Value(v);
        };
        // For a boss at (10, 20) and slot 0 the list is (10, 20), (10, 20), (3.5, 23), 0.4.
        args->push(pt(x, y));
        args->push(pt(x, y));
        args->push(pt(p.x, p.y));
        args->push(rt::Value(0.4));
        m->scriptSpecial(rt::String("move"), rt::Value(args), nullptr);
        minions[size_t(b)] = m;
    }
}

void PumpkinBoss::scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) {
    Pumpkin::scriptSpecial(name, args, onEnd);
    // After the base call, so that this animation replaces one the base may have started.
    if (name == rt::String("move")) play(rt::String("stand"));
}

// Off screen it returns before boss::next(), so no entry of the sequence is lost.
void PumpkinBoss::attack() {
    if (outOfScreen()) return;
    // A long hold, so that no second attack starts while a sweep or spiral is still running. Each
    // pattern puts the real pause in its place: the fan at once, the other two when they finish.
    attackDelay = 1000;
    atkId = boss::next(bossAtk, sequence());
    switch (atkId) {
        case 0: fan(); break;
        case 1: spiral(); break;
        default: sweep(); break;
    }
}

// Five bullets 0.25 rad apart, from 0.5 rad on one side of the hero to 0.5 on the other. Without a
// hero the fan points along +y.
void PumpkinBoss::fan() {
    double a = game && game->hero ? getAngTo(game->hero.get()) : bosses_impl::PI / 2;
    for (int i = -2; i <= 2; i++) {
        auto b = bosses_impl::bullet(*this, bulletId, sprite->x, sprite->y + 1, a + 0.25 * i, 0.16);
        kit::sound(this, bosses_impl::ATTACK_SOUND);
        b->damageFactor(0.7);
    }
    attackDelay = 30;
}

// Swings the aim between PI/4 and 3PI/4, starting at PI/4 and crossing five times. The phase gains
// 0.1 per unit of dt, so it lasts about 157 units and fires about 31 bullets, one every 5.
void PumpkinBoss::sweep() {
    auto T = makeCell(0.0), p = makeCell(0.0);
    PumpkinBoss* self = this;
    event->waitUntil([self, T, p](double dt) {
        if (self->state == MobState::Dead) return true;
        if (p->value > 5 * bosses_impl::PI) {
            self->attackDelay = 120;
            return true;
        }
        if (T->value > 5) {
            auto b = bosses_impl::bullet(*self, self->bulletId, self->sprite->x, self->sprite->y + 1,
                                         bosses_impl::PI / 2 - std::cos(p->value) * bosses_impl::PI / 4, 0.15);
            kit::sound(self, bosses_impl::ATTACK_SOUND);
            b->sprite->setScale(0.6);
            b->damageFactor(0.85);
            // Subtracting the interval instead of clearing the timer keeps the remainder, so the
            // rate of fire holds when dt is uneven.
            T->value -= 5;
        }
        T->value += dt;
        p->value += 0.1 * dt;
        return false;
    });
}

// Fires a star of four bullets, or five for a reboss, and turns it a little after each volley
// until it has gone once round.
void PumpkinBoss::spiral() {
    struct Spiral {
        // The product w * v is the angle turned so far. At a constant 0.05 a full turn would take
        // 126 volleys; w grows slightly with each volley, so it takes fewer.
        double T = 0, w = 0.05, d = 1;
        int v = 0;
        bool firing = true, reversed = false;
        rt::Ref<hxd::snd::Channel> chan;
    };
    auto s = std::make_shared<Spiral>();
    s->d = game && game->hero && game->hero->sprite->x < sprite->x ? 1 : -1;
    rt::String path("sfxBank/mobs/pupmkinboss_spiral.ogg");
    // The channel is kept so that both ways out of the pattern, death and the full turn, can stop
    // the sound.
    if (hxd::Res::get_loader()->exists(path)) s->chan = Sfx::play(hxd::Res::get_loader()->loadCache<hxd::res::Sound>(path), nullptr, 1, true);
    PumpkinBoss* self = this;
    Game* g = game;
    event->waitUntil([self, s, g](double dt) {
        auto stop = [&] {
            if (s->chan) s->chan->stop();
            s->chan = nullptr;
        };
        if (self->state == MobState::Dead) {
            stop();
            return true;
        }
        if (s->w * s->v > 2 * bosses_impl::PI) {
            stop();
            self->attackDelay = 120;
            return true;
        }
        // A reboss turns back once, halfway, after a pause of 0.3 s. At half a turn +PI and -PI
        // are the same heading, so flipping the sign there reverses the spin without a jump in the
        // aim.
        if (!s->reversed && s->w * s->v > bosses_impl::PI && s->T > 3 && self->isReboss) {
            s->d = -s->d;
            s->firing = false;
            s->reversed = true;
            g->event->wait(0.3, [s] { s->firing = true; });
        }
        // The timer does not advance during the pause. It is already above 3, so a volley goes off
        // in the first step after it.
        if (!s->firing) return false;
        if (s->T > 3) {
            int n = self->isReboss ? 5 : 4;
            for (int k = 0; k < n; k++) {
                auto b = bosses_impl::bullet(*self, self->bulletId, self->sprite->x, self->sprite->y + 1,
                                             bosses_impl::PI / 4 + s->w * s->v * s->d + k * 2 * bosses_impl::PI / n, 0.15);
                b->sprite->setScale(0.75);
            }
            s->v += 1;
            s->T -= 3;
            s->w += (self->isReboss ? 0.00012 : 0.00008) * dt;
        }
        s->T += dt;
        return false;
    });
}

void PumpkinBoss::die() {
    boss::die(*this, {3, 3, 50});
    Game* g = game;
    for (auto& m : minions) {
        if (!m || !g) continue;
        // A counted reference of its own, so the minion lasts until its delayed death even if the
        // boss has let go of its array by then.
        rt::Ref<Pumpkin> keep = m;
        g->event->wait(hxd::Math::random() * 0.2 + 0.1, [keep] { keep->set_state(MobState::Dead); });
    }
    boss::shake(*this);
}

void PumpkinBoss::releaseCallbacks() {
    Pumpkin::releaseCallbacks();
    for (auto& m : minions) m = nullptr;
}

// ---- the Zozodevov boss

const std::vector<int32_t>& ZozodevovBoss::sequence() {
    // Four aimed attacks, one missile salvo, one flip.
    static const std::vector<int32_t> s = {0, 0, 0, 0, 1, 2};
    return s;
}

void ZozodevovBoss::construct(const rt::String& kind, std::optional<double> z, double x, double y) {
    pos.reset();
    sz = 0, dz = 0;
    canMove = true;
    bossAtk.clear();
    atkId = 1;
    steering = 0;
    Zozodevov::construct(kind, z, x, y);
    boss::init(*this, {2, -1.8, -2, 1.8, 2, -1.4, -1.2, 1.4, 1.2, MODEL_VARIANT, "futur/monsters/Zozodevov/texture02.jpg"});
    // The resting height, read once the sprite is set up; update() places the boss around it at
    // every step.
    sz = sprite->get_z();
}

void ZozodevovBoss::scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) {
    Zozodevov::scriptSpecial(name, args, onEnd);
    if (name != rt::String("move")) return;
    kit::play(*this, "stand", std::nullopt, std::nullopt, nullptr, false);
    kit::meshRotate(*this, 0, 0.4, 0);
}

// While asleep the boss is turned back to -PI/2 after each base step, whatever heading that step
// chose.
void ZozodevovBoss::moveToTarget(double dt) {
    Zozodevov::moveToTarget(dt);
    if (state == MobState::Sleep) {
        targetRotation = -bosses_impl::PI / 2;
        set_rotation(-bosses_impl::PI / 2);
    }
}

void ZozodevovBoss::update(double dt) {
    Zozodevov::update(dt);
    // The base update may have removed the boss, so nothing below may run then.
    if (isRemoved()) return;
    bool onPos = !pos || (sprite->x == pos->x && sprite->y == pos->y);
    // Picks a new goal only when the last one is reached, on average once in 100 units of dt. The
    // goal keeps the current y, so the boss drifts sideways, up to 6 from the level's middle.
    if (state != MobState::Sleep && canMove && game && hxd::Math::random() < 0.01 * game->dt && onPos)
        pos = Pt{kit::levelWidth(*this) / 2 + hxd::Math::srand(6), sprite->y, sprite->get_z()};
    moveToPos(dt);
    // Set from the fixed height, not added to the current one, so the hover stays within 0.5 of
    // it. One cycle takes about 31 units of dt.
    sprite->set_z(sz + 0.5 * std::sin(dz));
    dz += 0.2 * dt;
}

// Goes at a steady pace while more than 1 away on an axis, then covers a share of the remaining
// distance per step, which slows it down softly.
void ZozodevovBoss::moveToPos(double dt) {
    if (!pos || (sprite->x == pos->x && sprite->y == pos->y)) return;
    double a = getAngTo(nullptr, pos->x, pos->y);
    double x = sprite->x, y = sprite->y;
    if (std::abs(pos->x - x) > 1) x += tspeed.y * std::cos(a) * dt;
    else x += (pos->x - x) * speed * dt;
    if (std::abs(pos->y - y) > 1) y += tspeed.y * std::sin(a) * dt;
    else y += (pos->y - y) * speed * dt;
    // Easing alone would only creep closer. Landing exactly on the goal is what lets the equality
    // tests here and in update() see it as reached.
    if (std::abs(pos->x - x) < 0.01 && std::abs(pos->y - y) < 0.01) x = pos->x, y = pos->y;
    sprite->set_x(x);
    sprite->set_y(y);
}

bool ZozodevovBoss::canAttack() const { return heroAlive() && !(attackDelay > 0); }

void ZozodevovBoss::updateState(double) {
    if (state == MobState::Stand && canAttack()) attack();
}

// Allows new goals again after an attack. attack() picks delays longer than its volleys: 0.6 s
// against 0.44, or 0.3 against 0.22 for a reboss, and 2 s against the salvo's 1.52.
void ZozodevovBoss::giveMove(double after) {
    ZozodevovBoss* self = this;
    event->wait(after, [self] { self->canMove = true; });
}

void ZozodevovBoss::attack() {
    if (outOfScreen()) return;
    attackDelay = 1000;
    // Only stops the choice of a new goal; a move already begun is carried on by moveToPos().
    canMove = false;
    atkId = boss::next(bossAtk, sequence());
    if (atkId == 0 && !back) {
        volley();
        attackDelay = isReboss ? 25 : 50;
        giveMove(isReboss ? 0.3 : 0.6);
    } else if (atkId == 0) {
        backAttack();
        attackDelay = 60;
        giveMove(0.4);
    } else if (atkId == 1) {
        salvo();
        attackDelay = 120;
        giveMove(2);
    } else {
        set_state(MobState::Flip);
        attackDelay = 60;
        giveMove(1.5);
    }
}

// Twelve shots, each aimed afresh when it leaves, so the stream follows a moving hero. They go
// 0.05 rad to either side in turn, which makes two close lines.
void ZozodevovBoss::volley() {
    ZozodevovBoss* self = this;
    for (int i = 0; i < 12; i++)
        event->wait(i * (isReboss ? 0.02 : 0.04), [self, i] {
            if (i % 2 == 0) kit::sound(self, bosses_impl::ATTACK_SOUND);
            if (self->state == MobState::Dead) return;
            double a = self->game && self->game->hero ? self->getAngTo(self->game->hero.get()) : bosses_impl::PI / 2;
            auto b = bosses_impl::bullet(*self, self->bulletId, self->sprite->x, self->sprite->y + 1,
                                         a + (i % 2 ? 0.05 : -0.05), 0.16);
            b->sprite->set_z(b->sprite->get_z() + 0.35);
            b->damageFactor(0.85);
            b->sprite->setScale(0.7);
        });
}

// Three bursts of five, scattered up to 0.7 rad around +y instead of aimed. Their speeds are 0.08,
// 0.11 and 0.14, so later bursts close up on earlier ones.
void ZozodevovBoss::backAttack() {
    ZozodevovBoss* self = this;
    for (int i = 0; i < 3; i++)
        event->wait(i * 0.1, [self, i] {
            kit::sound(self, bosses_impl::ATTACK_SOUND);
            if (self->state == MobState::Dead) return;
            for (int k = 0; k < 5; k++) {
                auto b = bosses_impl::bullet(*self, self->bulletId, self->sprite->x, self->sprite->y + 1,
                                             bosses_impl::PI / 2 + 0.7 * hxd::Math::srand(1), 0.08 + 0.03 * i);
                b->sprite->set_z(b->sprite->get_z() + 0.35);
                b->damageFactor(0.7);
            }
        });
}

// One step of a missile in two phases. Without a lock it brakes and curls away from -PI/2; from
// 0.35 it takes about 21 units of dt to fall to 0.04. Then it locks a heading and speeds up to at
// most 0.3.
void ZozodevovBoss::steer(double& sp, double& ang, std::optional<double>& lock, double toHero, double dt, double jl, double ja) {
    if (sp > 0.04 && !lock) {
        sp *= std::pow(0.9, dt);
        ang += ang < -bosses_impl::PI / 2 ? -0.05 * dt : 0.05 * dt;
        return;
    }
    // Taken once, so the missile heads for where the hero was at that moment and does not follow
    // later moves. Hence jl counts only in the locking step, while ja, drawn anew each time, makes
    // the course waver.
    if (!lock) lock = toHero + jl;
    sp = std::min(sp + 0.015 * dt, 0.3);
    double aim = *lock + ja;
    double d = Fighter::angleDiff(aim, ang);
    // Within one step's turn the heading is set exactly; turning by the full 0.15 per unit of dt
    // would swing it back and forth across the aim.
    if (-0.15 * dt < d && d < 0.15 * dt) ang = aim;
    else ang += d < 0 ? -0.15 * dt : 0.15 * dt;
}

// Twenty missiles, 0.08 s apart, leave in two streams 0.35 rad to either side of -PI/2, and one
// callback steers them all.
void ZozodevovBoss::salvo() {
    struct Missile {
        rt::Ref<projectiles::SmallBullet> b;
        std::optional<double> lock;
    };
    struct Salvo {
        std::vector<Missile> list;
        int fired = 0;
    };
    auto s = std::make_shared<Salvo>();
    ZozodevovBoss* self = this;
    for (int i = 0; i < 20; i++)
        event->wait(i * 0.08, [self, s, i] {
            // Counted before the test for death: it counts launch times, not missiles, so it still
            // reaches 20 when the boss dies midway and the steering can end.
            s->fired++;
            if (self->state == MobState::Dead) return;
            if (i % 2 == 0) kit::sound(self, bosses_impl::ATTACK_SOUND);
            auto b = bosses_impl::bullet(*self, self->bulletId, self->sprite->x, self->sprite->y + 1,
                                         -bosses_impl::PI / 2 + (i % 2 ? 0.35 : -0.35), 0.35);
            b->sprite->set_z(b->sprite->get_z() - 0.2);
            b->sprite->setScale(1);
            s->list.push_back({b, std::nullopt});
            self->steering++;
        });
    event->waitUntil([self, s](double dt) {
        Game* g = self->game;
        for (size_t k = 0; k < s->list.size();) {
            auto& m = s->list[k];
            // A missile gone (hit, out of range) leaves the steering with it.
            if (m.b->isRemoved()) {
                s->list.erase(s->list.begin() + std::ptrdiff_t(k));
                self->steering--;
                continue;
            }
            double toHero = g && g->hero ? m.b->getAngTo(g->hero.get()) : bosses_impl::PI / 2;
            // Drawn one by one, the last argument's first: a call's arguments have no set order.
            double turn = hxd::Math::srand(0.1), pace = hxd::Math::srand(0.15);
            ZozodevovBoss::steer(m.b->speed, m.b->ang, m.lock, toHero, dt, pace, turn);
            k++;
        }
        // An empty list alone is not the end: it is also empty before the first launch, or when
        // every missile so far is gone.
        return s->fired >= 20 && s->list.empty();
    });
}

void ZozodevovBoss::die() {
    // Comes before shake(), so that the loot falls around the place of death and not around a
    // shifted position.
    boss::die(*this, {8, 3, 120});
    boss::shake(*this);
}

}  // namespace ent::s::monsters
