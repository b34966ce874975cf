/*
 * Builds the brawler's monsters by kind and carries them through a cycle of states driven by
 * callbacks. A blow enters at ddHurt, which lowers life and picks Hurt, Fall or Dead; set_state
 * then starts the animations and timers that lead on: Hurt to Stand, Fall through getting up to
 * Escape, Dead through the blink to die. Those callbacks hold a reference to the monster, so it
 * lives until they have run. Entering a state ends the running attack, and update tests the attack
 * box only while attacking is set.
 */
#include "ent/dd/Mob.h"

#include <cmath>
#include <typeinfo>

#include "cdb/Index.h"
#include "cdb/Parser.h"
#include "ent/dd/Hero.h"
#include "ent/dd/Objects.h"
#include "ent/dd/PirateBoss.h"
#include "ent/dd/Pirates.h"
#include "game/Data.h"
#include "game/MonsterRowCheck.h"
#include "game/Game.h"
#include "game/GameProps.h"
#include "h2d/Bitmap.h"
#include "h2d/col/Bounds.h"
#include "h3d/Vector.h"
#include "logic/Logic.h"
#include "rt/Error.h"
#include "rt/Number.h"
#include "rt/Reflect.h"
#include "rt/ClassCast.h"

QV_ENUM_IMPL(ent::dd::MobState, "ent.dd.MobState", Stand, Patrol, Attack, Fall, Hurt, Dead, Escape, Special, Jump, Stun,
             Charge);

namespace ent::dd {

QV_REFLECT(ent::dd::Mob, "ent.dd.Mob") {
    b.field("mkind", &Mob::mkind);
    b.field("hurtRecover", &Mob::hurtRecover);
    b.field("fallRecover", &Mob::fallRecover);
    b.field("attackValue", &Mob::attackValue);
    b.field("pushBackValue", &Mob::pushBackValue);
    b.field("requiredHits", &Mob::requiredHits);
    b.field("forceFall", &Mob::forceFall);
    b.field("attacking", &Mob::attacking);
}

rt::Ref<Mob> Mob::create(const rt::String& kind, double x, double y, const rt::Value& value) {
    rt::Ref<Mob> m;
    auto is = [&](const char* n) { return kind == rt::String(n); };
    if (is("BBox"))
        m = rt::create<Box>(kind, x, y);
    else if (is("BPirateBig"))
        m = rt::create<PirateBig>(kind, x, y);
    else if (is("BPirateBlack"))
        m = rt::create<PirateBlack>(kind, x, y);
    else if (is("BPirateBoss"))
        m = rt::create<PirateBoss>(kind, x, y);
    else if (is("BPirateGirl"))
        m = rt::create<PirateGirl>(kind, x, y);
    else if (is("BPirateLee"))
        m = rt::create<PirateLee>(kind, x, y);
    else if (is("BPirateRed"))
        m = rt::create<PirateRed>(kind, x, y);
    else
        m = rt::create<Mob>(kind, x, y);
    // Set after construction, so a subclass's construct cannot read it yet.
    m->value = value;
    return m;
}

void Mob::construct(const rt::String& k, double x, double y) {
    // The row first: a kind the sheet lacks fails before anything joins the game's lists.
    rt::Value row = Data::monster ? Data::monster->resolve(rt::Value(k), true) : rt::Value();
    if (row.isNull()) rt::throwError(rt::Value(rt::String("Missing monster.") + k));
    monster_row::check(row);
    hurtRecover = 0.3;
    fallRecover = 0.8;
    requiredHits = 3;
    Fighter::construct(EntityKind::mob(k), x, y);
    mkind = k;
    sprite->set_shadowY(-2);
    life = cdb::member(row, "life").toInt();
    attackValue = cdb::member(row, "attack").toInt();
    created++;
    // A plain monster has no first state of its own: it stands.
    if (typeid(*this) == typeid(Mob)) set_state(MobState::Stand);
}

void Mob::set_attacking(bool v) {
    // Only the change from false to true re-arms the attack: setting true again keeps the marks,
    // so a second strike needs a false, or a set_state, in between.
    if (v && !attacking) hitHero = hitBox = false;
    attacking = v;
}

bool Mob::move(double dx, double dy) {
    if (scriptLock) {
        sprite->set_x(sprite->x + dx);
        sprite->set_y(sprite->y + dy);
        return true;
    }
    return Entity::move(dx, dy);
}

bool Mob::canBeHit() {
    // Fall, Hurt, Dead, Jump and Charge are left out, so a struck monster is refused as a target
    // until it is back in one of these states.
    bool st = state == MobState::Stand || state == MobState::Patrol || state == MobState::Attack ||
              state == MobState::Special || state == MobState::Escape || state == MobState::Stun;
    return FighterBase::canBeHit() && st && !scriptLock;
}

void Mob::die() {
    // The event or remove may drop the last other reference; this one keeps the object alive to
    // the end of the call.
    rt::Ref<Mob> keep(this);
    if (onDieEvent) onDieEvent([] {});
    remove();
}

void Mob::scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) {
    if (name == rt::String("increaseDamage")) {
        attackValue = rt::clampToInt(attackValue * 1.5);
        if (onEnd) onEnd();
        return;
    }
    Fighter::scriptSpecial(name, args, onEnd);
}

double Mob::heroX() const { return game && game->hero && game->hero->sprite ? game->hero->sprite->x : sprite->x; }
double Mob::heroY() const { return game && game->hero && game->hero->sprite ? game->hero->sprite->y : sprite->y; }

bool Mob::heroInFront() const { return facing() > 0 ? heroX() >= sprite->x : heroX() < sprite->x; }

void Mob::playOnce(const char* name, double speed, rt::Callback<void()> onEnd) {
    Sprite::PlayOptions o;
    o.loop = false;
    o.speed = speed;
    o.onEnd = std::move(onEnd);
    play(rt::String(name), o);
}

void Mob::playLoop(const char* name, double speed) {
    Sprite::PlayOptions o;
    o.speed = speed;
    play(rt::String(name), o);
}

void Mob::waitIn(double delay, MobState s, rt::Callback<void()> f) {
    rt::Ref<Mob> self(this);
    event->wait(delay, [self, s, f] {
        // Keeps an old timer from acting: a monster knocked down while Hurt is not stood up by
        // Hurt's timer. The state is compared only when the delay ends.
        if (self->state == s && f) f();
    });
}

void Mob::lieDown() {
    auto& b = *collideBounds;
    if (facing() < 0)
        b.xMin = 0, b.xMax = 1.5;
    else
        b.xMin = -1.5, b.xMax = 0;
    sprite->set_debugBounds(nullptr);
}

void Mob::set_state(MobState s) {
    set_attacking(false);
    rt::Ref<Mob> self(this);
    switch (s) {
        case MobState::Stand: play(rt::String("stand")); break;
        case MobState::Patrol:
        case MobState::Escape: play(rt::String("move")); break;
        case MobState::Fall:
            sound("sfxBank/fight/dd_fall.ogg");
            if (sprite->shadow) sprite->shadow->set_visible(false);
            // Must be read before lieDown overwrites them; the last step of getting up puts them
            // back.
            keptXMin = collideBounds->xMin, keptXMax = collideBounds->xMax;
            lieDown();
            playOnce("fall", 1, [self] {
                self->sprite->set_z(0);
                // The steps from here on do not test the state again, so nothing else may change
                // it before Escape is set.
                self->event->wait(self->fallRecover, [self] {
                    if (self->sprite->shadow) self->sprite->shadow->set_visible(true);
                    self->playOnce("standup", 1, [self] {
                        self->collideBounds->xMin = self->keptXMin;
                        self->collideBounds->xMax = self->keptXMax;
                        self->sprite->set_debugBounds(nullptr);
                        self->set_state(MobState::Escape);
                    });
                });
            });
            break;
        case MobState::Hurt:
            sound("sfxBank/mobs/default_hurt.wav");
            playOnce("hurt");
            waitIn(hurtRecover, MobState::Hurt, [self] { self->set_state(MobState::Stand); });
            break;
        case MobState::Dead:
            if (!isBox()) sound("sfxBank/fight/dd_fall.ogg");
            sprite->removeShadow();
            lieDown();
            // The logic hears of the death now, well before die, which runs only after the blink.
            if (game && game->logic) game->logic->kill(mkind, this);
            playOnce("fall", 1, [self] { self->deathBlink(); });
            break;
        default: break;
    }
    // Stored last, so the entry work above still sees the old state, and a state set from within
    // it would be overwritten here.
    state = s;
}

void Mob::deathBlink() {
    bool reboss = game && game->logic && game->logic->hasFlag(rt::String("reboss"));
    double period = reboss ? 5 : 15;
    int toggles = reboss ? 6 : 10;
    auto t = makeCell<double>(0);
    auto n = makeCell<int>(0);
    rt::Ref<Mob> self(this);
    event->waitUntil([self, t, n, period, toggles](double dt) {
        t->value += dt;
        if (t->value >= period) {
            self->sprite->set_visible(!self->sprite->get_visible());
            n->value++;
            t->value -= period;
        }
        // The count must pass toggles, so the body flips 11 times at 15, or 165 units of dt; with
        // the reboss flag 7 times at 5, or 35. Both counts are odd, so a body visible at the start
        // is hidden when it dies.
        if (n->value <= toggles) return false;
        self->die();
        return true;
    });
}

void Mob::ddHurt(Entity* attacker, int32_t hits, double push, bool fall) {
    sound("sfxBank/mobs/dd_hurt.wav");
    hitCount++;
    life -= hits;
    // Turned before the state is set, because lieDown places the body by the facing: it falls away
    // from the attacker.
    faceTo(attacker);
    if (life <= 0) {
        life = 0;
        set_state(MobState::Dead);
    } else if (requiredHits == 0 || fall || hitCount % requiredHits == 0) {
        // hitCount counts blows, not life lost: with requiredHits 3, the third and the sixth blow
        // knock down. Zero makes every blow that leaves life do so, and is tested first to keep it
        // out of the modulo.
        set_state(MobState::Fall);
        // A fall gets at least 0.15 of push: 0 becomes 0.15, 0.1 becomes 0.25, 0.2 stays.
        if (push < 0.15) push += 0.15;
    } else {
        set_state(MobState::Hurt);
    }
    if (mkind != rt::String("BPirateBoss")) {
        auto pale = rt::create<h3d::Vector>(0.6, 0.6, 0.6, 0);
        sprite->set_colorAdd(pale);
        rt::Ref<Mob> self(this);
        event->wait(0.1, [self, pale] {
            // Compared by object, not by colour: a second blow within the 0.1 sets its own vector,
            // and this timer leaves that one to the later timer.
            if (self->sprite->get_colorAdd().get() == pale.get()) self->sprite->set_colorAdd(nullptr);
        });
    }
    if (push > 0) knockBack(push);
}

void Mob::update(double dt) {
    rt::Ref<Mob> self(this);
    FighterBase::update(dt);
    if (scriptLock || isRemoved() || !game) return;
    drawAttackBox(attacking && GameProps::Props && GameProps::Props->get(rt::String("showHit")).isTrue());
    if (attacking && !isEmpty(*attackBounds)) {
        double x = sprite->x, y = sprite->y, z = sprite->get_z();
        auto* hero = rt::classCast<Fighter>(game->hero.get());
        // hitHero is set only by a blow that lands, so the hero is tested in each update of the
        // attack until then.
        if (!hitHero && hero && hero->canBeHit() && inHitZone(hero) && hero->hitWith(*attackBounds, x, y, z)) {
            hitHero = true;
            hero->ddHurt(this, attackValue, pushBackValue, forceFall);
        }
        if (!hitBox) {
            auto fighters = game->fighters;
            for (auto& f : fighters) {
                auto* b = rt::classCast<Fighter>(f.get());
                if (!b || b == this || !b->isBox() || b->isRemoved()) continue;
                if (inHitZone(b) && b->hitWith(*attackBounds, x, y, z)) b->ddHurt(this, attackValue, pushBackValue, forceFall);
            }
            // Set even when no box was reached: boxes are tested only in the first update of the
            // attack that has a non-empty attack box.
            hitBox = true;
        }
    }
    if (state == MobState::Patrol) {
        for (auto& f : game->fighters) {
            if (f.get() == this || f.get() == game->hero.get()) continue;
            auto* m = rt::classCast<Mob>(f.get());
            if (!m || std::abs(f->sprite->y - sprite->y) >= 0.5 || !collide(f.get())) continue;
            // Of two touching walkers only the one with the higher fid stops: with 3 and 7, 7
            // stands and 3 walks on.
            if (m->state == MobState::Patrol && m->fid < fid) {
                set_state(MobState::Stand);
                break;
            }
        }
    }
    if (sprite->get_z() > 0 && (state == MobState::Fall || state == MobState::Hurt || state == MobState::Stun))
        sprite->set_z(std::max(0.0, sprite->get_z() - 0.1 * dt));
}

void Mob::escapeStep(double k, double dt) {
    double hy = heroY(), y = sprite->y;
    if (std::abs(y - hy) < 0.4) {
        // Steps away from the hero's depth: to smaller y when above him, to larger y when level or
        // below. With no hero, heroY is the monster's own y, so the step repeats until it is
        // blocked or the chance ends it.
        bool ok = move(k * dt * facing(), k * dt * (y < hy ? -1 : 1));
        if (!ok || chance(0.01)) set_state(MobState::Patrol);
    } else {
        set_state(MobState::Patrol);
    }
}

}  // namespace ent::dd
