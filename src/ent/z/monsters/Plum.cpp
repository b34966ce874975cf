/*
 * Fights a boss battle in which profil, 1 to 4, selects the moves, the reaction to blows and the
 * use of the shield. Decisions fall in Patrol: updateState draws a move, set_state starts its
 * animation and queues a poll on the event queue that releases the bomb or bolt at a given frame,
 * and the animation's end leads on to Patrol or Jump. Blows pass through hurt to afterHurt, which
 * picks the next state and may change life or profil. Targets come from searchTarget, inside a
 * trigger zone of the level. The level script steers the phases through scriptSpecial.
 */
#include "ent/z/monsters/Plum.h"

#include <algorithm>
#include <cmath>

#include "ent/Damage.h"
#include "ent/z/fx/Bomb.h"
#include "ent/z/monsters/Rocks.h"
#include "ent/z/projectiles/MonsterShots.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/Scroll.h"
#include "game/Sfx.h"
#include "game/State.h"
#include "h2d/Anim.h"
#include "h2d/Layers.h"
#include "h2d/Tile.h"
#include "hxd/Math.h"
#include "hxd/Res.h"
#include "hxd/res/Image.h"
#include "hxd/res/Loader.h"
#include "map/CollideKind.h"
#include "map/Level.h"
#include "map/Trigger.h"
#include "rt/Array.h"
#include "rt/Number.h"
#include "rt/Reflect.h"
#include "ui/Bar.h"
#include "ui/UI.h"

namespace ent::z::monsters {

QV_REFLECT(ent::z::monsters::Plum, "ent.z.monsters.Plum") {
    b.field("profil", &Plum::profil);
    b.field("healthLevel", &Plum::healthLevel);
    b.field("maxLife", &Plum::maxLife);
    b.field("timerShield", &Plum::timerShield);
    b.field("blupShield", &Plum::blupShield);
    b.field("blupShieldFactor", &Plum::blupShieldFactor);
}

namespace plum_impl {
namespace {

// Without a loop argument the option keeps its own default; it is written just to turn looping
// off.
Sprite::PlayOptions opts(double speed, bool loop = true, rt::Callback<void()> onEnd = nullptr) {
    Sprite::PlayOptions o;
    o.speed = speed;
    if (!loop) o.loop = false;
    o.onEnd = std::move(onEnd);
    return o;
}

// A random integer in [0, n).
int32_t below(int32_t n) { return std::min(n - 1, int32_t(hxd::Math::random() * n)); }

void sound(Entity* on, const char* path) { Sfx::playIfPresent(rt::String(path), on); }

// Searching backwards from position 0 can match at the very start alone, so this is a prefix test.
// A value that is not a string never matches.
bool startsWith(const rt::Value& v, const char* prefix) {
    if (!v.isString()) return false;
    std::string s = v.asString().utf8();
    return s.rfind(prefix, 0) == 0;
}

// The shield's frames: four of 48 × 64 on the row at y, each with its pivot at (24, 48).
std::vector<rt::Ref<h2d::Tile>> shieldRow(int y) {
    std::vector<rt::Ref<h2d::Tile>> r;
    auto* loader = hxd::Res::get_loader().get();
    rt::String p("present/fx/plumShield.png");
    // Without the image the list stays empty.
    if (!loader || !loader->exists(p)) return r;
    auto t = loader->loadCache<hxd::res::Image>(p)->toTile();
    for (int i = 0; i < 4; i++) r.push_back(t->sub(i * 48, y, 48, 64, -24, -48));
    return r;
}

}  // namespace
}  // namespace plum_impl

namespace pi = plum_impl;

// A null profile means 1. The shield's fields are set before the base constructor runs, while
// maxLife is copied from life after it, as all later thresholds are fractions of maxLife.
void Plum::construct(const rt::String& k, const rt::Value& profile, double x, double y) {
    profil = profile.isNull() ? 1 : profile.toInt();
    healthLevel = 1;
    timerShield = 5;
    blupShield = 1.1;
    blupShieldFactor = -1;
    Mob::construct(k, x, y);
    setBoxes(-0.35, -0.4, 0.35, 0.1, -0.4, -1, 0.4, 0);
    sprite->setShadow(16, 10);
    set_wkind(WeaponKind::WDefault);
    maxLife = life;
    shieldTiles = pi::shieldRow(0);
    shieldEclateTiles = pi::shieldRow(64);
    shield = rt::create<h2d::Anim>(shieldTiles, 15.0);
    shield->loop = true;
    shield->set_visible(false);
    // The shield hangs on the level's root, not on her sprite, so update must move it along and
    // remove must take it away.
    if (game && game->level && game->level->root2d) game->level->root2d->add(shield, Const::LAYER_HERO);
    // Assigned directly so that the state differs from Stand; otherwise set_state could take the
    // call for a repeat and skip the animation.
    state = MobState(MobState::Start);
    set_state(MobState::Stand);
}

void Plum::set_wkind(WeaponKind k) {
    W = weapon(0, 0, 0, 0, 0, 0.1);
    wkind = k;
}

void Plum::initC() {
    Mob::initC();
    C.speed = 0.06;
    speed = C.speed;
}

// An unset game mode counts as -1 and so is not mode 0.
bool Plum::mode0() const { return game && game->state && game->state->gameMode.value_or(-1) == 0; }

// A missing game or hero counts as down too, which lets update, updateState and hurt use this as
// their one guard.
bool Plum::heroDown() const { return !game || !game->hero || game->hero->life < 1; }

// Neither hurt nor heroCollide touches her while this holds. With a jump height of 1, the sine arc
// is above 0.5 for the middle two thirds of the way: on a jump of 6 tiles, from 5 tiles left to 1
// tile left.
bool Plum::inAir() { return state.kind == MobState::Jump && sprite->get_z() > 0.5; }

void Plum::faceHeroX() {
    if (game && game->hero) setDir(game->hero->sprite->x > sprite->x ? 6 : 4);
}

// Profile 1 has a zone of its own and the others share the second. The loop runs to the end, so
// the last matching trigger wins; null means there is no zone.
rt::Ref<map::Trigger> Plum::arena() const {
    if (!game || !game->level) return nullptr;
    const char* prefix = profil == 1 ? "zoneBoss1" : "zoneBoss2";
    rt::Ref<map::Trigger> found;
    for (auto& t : game->level->triggers)
        if (t->is(Action::Anchor) && pi::startsWith(t->param(0), prefix)) found = t;
    return found;
}

// Profile 1 throws more as her health bracket rises: 5 bombs at level 1, 8 at level 4. Mode 0
// halves the number and rounds down, so 5 becomes 2. Profile 2 gets none.
int32_t Plum::volleyCount(int32_t p, int32_t level, bool m0) {
    int32_t n = p == 4 ? 6 : p == 3 ? 4 : p == 1 ? level + 4 : 0;
    return m0 ? n / 2 : n;
}

// The bounds are strict, so a life exactly on a quarter belongs to the healthier bracket: with m =
// 100, 75 gives 1, 74 gives 2, 49 gives 3 and 24 gives 4.
int32_t Plum::bracketOf(double l, double m) {
    if (l < m / 4) return 4;
    if (l < m / 2) return 3;
    if (l < m * 3 / 4) return 2;
    return 1;
}

// Coordinates are compared exactly: a bomb counts by the point it is heading for, a rock by the
// point where it stands, and another point in the same tile does not count.
bool Plum::claimed(double x, double y) const {
    if (!game) return false;
    for (auto& e : game->entities) {
        if (e->isRemoved()) continue;
        if (auto* b = dynamic_cast<fx::Bomb*>(e.get())) {
            if (b->destX == x && b->destY == y) return true;
        } else if (dynamic_cast<BombRock*>(e.get())) {
            if (e->sprite->x == x && e->sprite->y == y) return true;
        }
    }
    return false;
}

bool Plum::freeCell(double x, double y) const {
    if (!game || !game->level) return true;
    // Walls are looked up by whole tile, so the point (12.5, 7.9) tests tile (12, 7).
    if (game->level->getCollideKind(rt::clampToInt(std::floor(x)), rt::clampToInt(std::floor(y))) != map::CollideKind::No) return false;
    return !claimed(x, y);
}

Plum::Point Plum::searchTarget() {
    auto a = arena();
    // An empty zone must leave here, because below(0) would return -1, a cell outside it.
    if (!a || a->width <= 0 || a->height <= 0) return {sprite->x, sprite->y};
    for (int k = 0; k < MAX_DRAWS; k++) {
        // Points lie in the middle of a tile across and at 0.9 of it down. The scan below uses the
        // same offsets, which the exact comparison in claimed relies on.
        double xx = a->x + pi::below(a->width) + 0.5, yy = a->y + pi::below(a->height) + 0.9;
        if (freeCell(xx, yy)) return {xx, yy};
    }
    // An arena crowded beyond luck: the first acceptable cell in reading order, else her own spot.
    for (int32_t j = 0; j < a->height; j++)
        for (int32_t i = 0; i < a->width; i++)
            if (freeCell(a->x + i + 0.5, a->y + j + 0.9)) return {a->x + i + 0.5, a->y + j + 0.9};
    return {sprite->x, sprite->y};
}

// ---- update

void Plum::update(double dt) {
    // With the hero down the whole update stops, shield and base movement included.
    if (heroDown()) return;
    // Hovering with the shield; a jump's flight sets the height again in the base update.
    sprite->set_z(sprite->get_currentAnim() == rt::String("fly") ? 0.5 : 0);
    Mob::update(dt);
    // The base update may have removed her, and remove drops the shield.
    if (isRemoved()) return;
    if ((profil == 3 || profil == 4) && life >= 1 && chance(1.0 / 250)) throwRocks();
    if (!shield) return;
    // Tiles become pixels at 16 each, and her height is taken off y so that the shield rises with
    // her.
    shield->setPos(sprite->x * 16, (sprite->y - sprite->get_z()) * 16);
    blupShield += dt / 100 * blupShieldFactor;
    // Turns the pulse round at either end, so the scale swings between about 1 and 1.1. With dt =
    // 1 it moves 0.01 per update, about ten updates one way.
    if (blupShield < 1 || blupShield > 1.1) blupShieldFactor = -blupShieldFactor;
    shield->setScale(blupShield);
    // Only the shielded profiles raise it, and not once beaten.
    if (timerShield > 0 && (profil == 3 || profil == 4) && life >= 1) {
        timerShield -= dt;
        if (timerShield <= 0) {
            // Zero means no countdown is running, so the shield is raised once; testShield starts
            // the next countdown.
            timerShield = 0;
            pi::sound(this, "sfxBank/shieldUp.ogg");
            shield->play(shieldTiles);
            shield->loop = true;
            shield->visible = true;
            // The handler left by testShield would hide the shield at an animation's end, so it is
            // cleared.
            shield->onAnimEnd = nullptr;
        }
    }
}

// Clearing the pointer makes later calls that test it, such as testShield, leave the shield alone.
void Plum::remove() {
    if (shield) shield->remove();
    shield = nullptr;
    Mob::remove();
}

// For profiles 1 and 2 a bomb is a special contact: the first sets it off, the second jumps away
// from it. Both return false without asking the base, also for a bomb that has already exploded.
bool Plum::collideWith(Entity* other) {
    if ((profil == 1 || profil == 2) && other && other->kind.tag == EntityKind::EMisc &&
        other->kind.misc == MiscKind::IBomb) {
        if (auto* b = dynamic_cast<fx::Bomb*>(other); b && !b->exploded()) {
            if (profil == 1)
                b->doExplode();
            else
                set_state(MobState::Jump);
        }
        return false;
    }
    return Mob::collideWith(other);
}

bool Plum::checkPowerHit(const rt::String& power) { return profil == 1 ? false : Mob::checkPowerHit(power); }

// The hero can pass beneath her while she is high in a jump.
bool Plum::heroCollide() {
    if (inAir()) return false;
    return Mob::heroCollide();
}

// Runs once, however often it is called, and passes the event on to onDieEvent without calling the
// base.
void Plum::die() {
    if (diedPlayed) return;
    diedPlayed = true;
    if (onDieEvent) onDieEvent([] {});
}

// ---- hurt and the shield

void Plum::afterHurt() {
    switch (profil) {
        case 1: set_state(MobState::Special); break;
        case 2:
            // Profile 2 cannot be worn down below two thirds: with maxLife 90, a life of 50 goes
            // back to 60 and the boss bar is set to match.
            if (life < maxLife * 2 / 3) {
                set_state(MobState::Stand);
                life = int32_t(maxLife * 2 / 3);
                if (game && game->ui && game->ui->bossBar) game->ui->bossBar->set_value(std::min(1.0, life / maxLife));
            }
            set_state(MobState::Jump);
            break;
        case 3:
            // The change to profile 4 comes before the jump, which therefore already belongs to
            // the new profile. With maxLife 90 it happens at 29, not at 30.
            if (life < maxLife / 3) profil = 4;
            set_state(MobState::Jump);
            break;
        default: set_state(MobState::Jump); break;
    }
    // The jump has only begun its opening animation here, so resetting the height does not disturb
    // the flight, which sets its own later.
    sprite->set_z(0);
}

void Plum::hurt(Entity* attacker, const rt::Ref<rt::Anon>& w, const rt::Value&) {
    if (heroDown() || inAir()) return;
    rt::Ref<Plum> self(this);
    auto then = [self] { self->afterHurt(); };
    switch (profil) {
        case 1:
            // In profile 1 a blow from the hero does no harm and makes her hop; other attackers
            // get through to hurtThen.
            if (attacker && attacker->isKind(EntityKind::EHero)) {
                set_state(MobState::Jump);
                return;
            }
            hurtThen(attacker, w, then);
            sprite->set_z(0);
            healthLevel = bracketOf(life, maxLife);
            // The gain adds up over the blows: from 0.06, a hurt in bracket 1 gives 0.07 and a
            // following one in bracket 2 gives 0.09.
            C.speed += healthLevel / 100.0;
            speed = C.speed;
            return;
        case 2:
            hurtThen(attacker, w, then);
            // A blow that would end her must not: the hurt's end sets her back to two thirds.
            if (life < 1) life = 1;
            sprite->set_z(0);
            return;
        case 3:
            if (!shieldUp()) {
                sprite->set_z(0);
                hurtThen(attacker, w, then);
            }
            // Called whether or not the blow landed: a raised shield may break, and a lowered one
            // has its countdown started afresh.
            testShield(attacker);
            return;
        default:
            if (!shieldUp()) {
                sprite->set_z(0);
                hurtThen(attacker, w, then);
            }
            // Once beaten she must not start a new countdown, so the shield is hidden and
            // testShield skipped.
            if (life < 1) {
                if (shield) shield->visible = false;
                return;
            }
            testShield(attacker);
            return;
    }
}

// A raised shield gives way to the hero or to the two named powers; other attackers, or none, just
// make the sound. With the shield already down the check is passed over and the countdown
// restarts.
void Plum::testShield(Entity* attacker) {
    if (!shield) return;
    if (shieldUp()) {
        pi::sound(this, "sfxBank/claque.ogg");
        bool breaks = attacker && (attacker->isKind(EntityKind::EHero) ||
                                   (attacker->isKind(EntityKind::EPowerDamage) &&
                                    (attacker->kind.name == rt::String("Deza") || attacker->kind.name == rt::String("Rariza"))));
        if (!breaks) return;
    }
    // The handler is the shield's own: it holds the shield by a plain pointer, not a cycle.
    h2d::Anim* s = shield.get();
    s->play(shieldEclateTiles);
    s->loop = false;
    s->onAnimEnd = [s] { s->visible = false; };
    // update counts this down and raises the shield at zero, so mode 0 leaves a longer opening.
    timerShield = mode0() ? 300 : 180;
}

// ---- states

void Plum::set_state(const MobState& s) {
    if (s.same(state)) return;
    rt::Ref<Plum> self(this);
    switch (s.kind) {
        case MobState::Start: play(rt::String("stand")); break;
        case MobState::Stand:
        case MobState::Patrol:
            // The choice of animation also decides her height: update lets her hover at 0.5 while
            // "fly" is playing.
            play(rt::String(shield && shield->visible ? "fly" : "move"));
            if (s.kind == MobState::Patrol) speed = C.speed;
            break;
        case MobState::Attack:
            // The state is set before anything is queued, because the polls below give up as soon
            // as it is no longer Attack.
            state = s;
            if (profil == 1 || profil == 3) {
                // The target is fixed as the throw begins, while the bomb leaves once the
                // animation passes frame 2. If the state changes before that, no bomb is thrown.
                Point t = searchTarget();
                play(rt::String("throw"), pi::opts(2, false, [self] {
                         self->attackDelay = 30;
                         self->set_state(MobState::Patrol);
                     }));
                event->waitUntil([self, t](double) {
                    Plum& p = *self;
                    if (p.state.kind != MobState::Attack) return true;
                    if (p.sprite->get_currentFrame() <= 2) return false;
                    auto b = rt::create<fx::Bomb>(false, true, p.sprite->x + 0.5, p.sprite->y - 1.5);
                    b->launched(false, t.x, t.y);
                    return true;
                });
            } else if (profil == 2) {
                if (game && game->hero) setDir(getDirTo(game->hero.get()));
                shoot();
            } else if (profil == 4) {
                if (game && game->hero) {
                    double dx = game->hero->sprite->x - sprite->x, dy = game->hero->sprite->y - sprite->y;
                    // Faces along the longer axis, a tie going to the vertical: 6 right, 4 left, 9
                    // down, 1 up. launchMultiBomb turns this number back into a step, so it
                    // settles where the row of bombs goes.
                    setDir(std::abs(dx) > std::abs(dy) ? (dx > 0 ? 6 : 4) : (dy > 0 ? 9 : 1));
                }
                play(rt::String("throw"), pi::opts(2, false, [self] {
                         self->attackDelay = 30;
                         self->set_state(MobState::Jump);
                     }));
                event->waitUntil([self](double) {
                    Plum& p = *self;
                    if (p.state.kind != MobState::Attack) return true;
                    if (p.sprite->get_currentFrame() <= 2) return false;
                    p.launchMultiBomb();
                    return true;
                });
            }
            return;
        case MobState::Jump:
            state = s;
            if (profil >= 2 && profil <= 4) {
                Point t = searchTarget();
                for (int k = 0; k < MAX_DRAWS; k++) {
                    double d2 = (t.x - sprite->x) * (t.x - sprite->x) + (t.y - sprite->y) * (t.y - sprite->y);
                    // Squared distances spare the root: 9 to 36 stands for 3 to 6 tiles.
                    if (d2 >= 9 && d2 <= 36) break;
                    // No cell 3 to 6 tiles away after every draw: the last one drawn serves.
                    if (k + 1 < MAX_DRAWS) t = searchTarget();
                }
                jump(t.x, t.y, 1);
            } else if (profil == 1) {
                faceHeroX();
                // Profile 1 hops on the spot, but the landing point is one tile further up.
                jump(sprite->x, sprite->y - 1, 1);
            } else {
                state = MobState(MobState::Start);
                set_state(MobState::Patrol);
            }
            return;
        case MobState::Special: {
            state = s;
            int32_t count = volleyCount(profil, healthLevel, mode0());
            play(rt::String("throw"), pi::opts(1, false, [self] {
                     self->attackDelay = self->mode0() ? 120 : 30;
                     // profil is read when the animation ends, not when it starts, since it can
                     // change in between.
                     self->set_state(self->profil == 1 ? MobState::Patrol : MobState::Jump);
                 }));
            event->waitUntil([self, count](double) {
                Plum& p = *self;
                if (p.state.kind != MobState::Special) return true;
                if (p.sprite->get_currentFrame() <= 2) return false;
                if (!p.game) return true;
                // The bombs leave 0.1 s apart on the game's queue, which clearing her own events
                // does not empty, hence the check for removal. Drawing each target at its own
                // launch lets claimed rule out points that earlier bombs are heading for.
                for (int32_t i = 0; i < count; i++)
                    p.game->event->wait(i * 0.1, [self] {
                        Plum& q = *self;
                        if (q.isRemoved()) return;
                        Point t = q.searchTarget();
                        auto b = rt::create<fx::Bomb>(false, true, q.sprite->x, q.sprite->y);
                        b->launched(false, t.x, t.y);
                    });
                return true;
            });
            return;
        }
        default: return Mob::set_state(s);
    }
    state = s;
}

// updateState leaves her alone in Stand, so the pause lasts until the wait ends. In mode 0 an
// extra of 0.25 gives 0.25 to 0.75 s; otherwise the delay is 0.
void Plum::pauseThenJump(double extra) {
    set_state(MobState::Stand);
    double delay = mode0() ? hxd::Math::random() * 0.5 + extra : 0;
    rt::Ref<Plum> self(this);
    event->wait(delay, [self] { self->set_state(MobState::Jump); });
}

void Plum::updateState(double dt) {
    if (heroDown()) return;
    switch (state.kind) {
        // These two states are left by callbacks or the script, not from here.
        case MobState::Stand:
        case MobState::Special: return;
        case MobState::Patrol:
            updatePos(dt);
            // Moves are drawn once the delay set by the last attack or landing has run out.
            if (attackDelay > 0) return;
            switch (profil) {
                case 1:
                    if (chance(0.005))
                        set_state(MobState::Special);
                    else if (chance(0.05))
                        set_state(MobState::Attack);
                    return;
                case 2:
                    if (canSeeHero(8) || chance(0.05))
                        set_state(MobState::Attack);
                    else if (chance(0.1))
                        pauseThenJump(0.25);
                    return;
                case 3:
                    if (chance(0.1))
                        pauseThenJump(0.5);
                    else if (chance(0.2))
                        set_state(MobState::Special);
                    return;
                case 4:
                    // The draws are made in turn, so a later move gets its chance just when those
                    // before it fail: three draws of 0.1 come to 0.1, 0.09 and 0.081.
                    if (chance(0.1))
                        set_state(MobState::Attack);
                    else if (chance(0.1))
                        set_state(MobState::Special);
                    else if (chance(0.1))
                        pauseThenJump(0.25);
                    return;
                default: return;
            }
        default: return Mob::updateState(dt);
    }
}

// ---- moves and attacks

void Plum::jump(double x, double y, double height) {
    // Works in two polls that share one timer: the first waits for the take-off animation, the
    // second flies. Leaving the Jump state ends either of them.
    setDir(x > sprite->x ? 6 : 4);
    play(rt::String("jumpin"), pi::opts(2, false));
    if (!game) return;
    rt::Ref<Plum> self(this);
    auto t = makeCell(0.0);
    game->event->waitUntil([self, t, x, y, height](double dt) {
        Plum& p = *self;
        if (p.isRemoved() || p.state.kind != MobState::Jump) return true;
        t->value += dt;
        // The limit of 60 lets her take off even if the animation never reaches frame 2.
        if (p.sprite->get_currentFrame() < 2 && t->value < 60) return false;
        // shoot leaves the speed at 0, so it must be restored before the flight or she would hang
        // in place.
        p.speed = p.C.speed;
        double len = std::hypot(x - p.sprite->x, y - p.sprite->y);
        t->value = 0;
        auto landed = makeCell(false);
        p.event->waitUntil([self, t, x, y, height, len, landed](double dt) {
            Plum& q = *self;
            if (q.state.kind != MobState::Jump) return true;
            double dx = x - q.sprite->x, dy = y - q.sprite->y, d = std::hypot(dx, dy);
            // The landing animation starts within 3 tiles of the target, and the flag keeps it
            // from restarting at the following polls.
            if (d < 3 && q.sprite->get_z() < 1 && !landed->value) {
                landed->value = true;
                q.play(rt::String("jumpout"), pi::opts(1, false));
            }
            // The height follows half a sine wave over the remaining way: 0 at the start, the full
            // height halfway, 0 at the target. A jump of no length would divide by zero and stays
            // on the ground.
            q.sprite->set_z(len > 0 ? std::sin(std::abs(d * M_PI / len)) * height : 0);
            t->value += dt;
            // Close to the target she is put straight onto it. At speed 0.06 a step is 0.12 × dt,
            // shorter than the 0.2 × dt still left, so she does not overshoot. A jump of 6 tiles
            // then takes about 50 of the 60 allowed; after 60 she is set down at the target
            // anyway.
            if (d >= 0.2 * dt && t->value <= 60) {
                q.sprite->set_x(q.sprite->x + dx / d * q.speed * dt * 2);
                q.sprite->set_y(q.sprite->y + dy / d * q.speed * dt * 2);
                return false;
            }
            t->value = 0;
            q.sprite->set_x(x);
            q.sprite->set_y(y);
            q.sprite->set_z(0);
            q.attackDelay = 30;
            q.play(rt::String("jumpend"), pi::opts(0.5, false, [self] { self->set_state(MobState::Patrol); }));
            // A second way into Patrol, for when another animation replaces "jumpend" before its
            // own end handler has run.
            q.event->waitUntil([self](double) {
                Plum& r = *self;
                if (r.sprite->get_currentAnim() == rt::String("jumpend")) return false;
                if (r.state.kind != MobState::Patrol) r.set_state(MobState::Patrol);
                return true;
            });
            return true;
        });
        return true;
    });
}

void Plum::shoot() {
    pi::sound(this, "sfxBank/mobs/plum_attack_boulette.ogg");
    // Stops her for the shot; the jump that follows gives the speed back.
    speed = 0;
    faceHeroX();
    // She stays in Attack through this pause: 0.5 to 1 s in mode 0, none otherwise.
    double pause = mode0() ? hxd::Math::random() * 0.5 + 0.5 : 0;
    rt::Ref<Plum> self(this);
    play(rt::String("shoot"), pi::opts(1, false, [self, pause] {
             self->play(rt::String("stand"));
             self->event->wait(pause, [self] { self->set_state(MobState::Jump); });
         }));
    attackDelay = 15;
    event->waitUntil([self](double) {
        Plum& p = *self;
        if (p.state.kind != MobState::Attack) return true;
        if (p.sprite->get_currentFrame() <= 3) return false;
        rt::Ref<Entity> owner(self);
        rt::create<projectiles::PlumBolt>(owner, p.sprite->x, p.sprite->y - 0.5, 0.0);
        // Mode 0 gets the single bolt above; other modes add two more from the same point.
        if (!p.mode0()) {
            rt::create<projectiles::PlumBolt>(owner, p.sprite->x, p.sprite->y - 0.5, -1.0);
            rt::create<projectiles::PlumBolt>(owner, p.sprite->x, p.sprite->y - 0.5, 1.0);
        }
        return true;
    });
}

void Plum::throwRocks() {
    pi::sound(this, "sfxBank/mobs/plum_attack_rocks.ogg");
    if (!game || !game->scroll) return;
    rt::Ref<Plum> self(this);
    game->scroll->shake(nullptr, 1, 1, [self] {
        Plum& p = *self;
        // This runs as the shake's callback, by which time she may be gone.
        if (p.isRemoved() || !p.game) return;
        // Gives 2 to 4 rocks, or 6 to 8 for profile 4.
        int32_t n = pi::below(3) + (p.profil == 4 ? 4 : 0) + 2;
        for (int32_t i = 0; i < n; i++) {
            Point t = p.searchTarget();
            auto near = [&t](Entity* e) {
                double dx = e->sprite->x - t.x, dy = e->sprite->y - t.y;
                return dx * dx + dy * dy < 4;
            };
            // Points less than 2 tiles from the hero or from her are dropped and not drawn again,
            // so fewer than n rocks may fall.
            if ((p.game->hero && near(p.game->hero.get())) || near(&p)) continue;
            auto r = Mob::createReported(rt::String("ZBombRockPlum"), t.x, t.y, rt::Value());
            if (r) r->sprite->set_z(10);
        }
    });
}

void Plum::launchMultiBomb() {
    int32_t d = sprite->dir;
    // Undoes the direction's numbering, a grid four wide with its centre at 5: 6 gives (1, 0), 4
    // gives (-1, 0), 9 gives (0, 1) and 1 gives (0, -1).
    int32_t dx = (d % 4) - 1, dy = (d / 4) - 1;
    int32_t m = rt::clampToInt(std::floor(sprite->x)), o = rt::clampToInt(std::floor(sprite->y - 0.25));
    int32_t keep = profil;
    profil = 2;  // the row always walks the "zoneBoss2" arena
    auto a = arena();
    // Restored before the early return below, so that she cannot be left in the wrong profile.
    profil = keep;
    if (!a) return;
    map::Level* level = game ? game->level.get() : nullptr;
    auto cells = rowCells(m, o, dx, dy, a->x, a->y, a->width, a->height, mode0(),
                          [level](double x, double y) { return level && level->collide(x, y); });
    rt::Ref<Plum> self(this);
    for (auto c : cells)
        event->wait(hxd::Math::random() * 0.1, [self, c] {
            auto b = rt::create<fx::Bomb>(false, false, self->sprite->x, self->sprite->y);
            b->launched(false, c.x, c.y);
        });
}

// ---- script

void Plum::scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) {
    // The script's callback may be empty. The commands handled here call this once, at once or
    // when their wait is over.
    auto done = [onEnd] {
        if (onEnd) onEnd();
    };
    // Arguments may come as an array or as one bare value; a bare value answers for index 0 and
    // the others are null.
    auto arg = [&args](int i) { return args.as<rt::Array>() ? args.as<rt::Array>()->get(i) : i == 0 ? args : rt::Value(); };
    rt::Ref<Plum> self(this);
    if (name == rt::String("dead") || name == rt::String("vanquished")) {
        // Drops the pending attacks and jumps on her own queue, which could otherwise pull her out
        // of the kneeling pose.
        event->clear();
        set_state(MobState::Stand);
        bool vertical = sprite->dir == 1 || sprite->dir == 9;
        // Turns her sideways before she kneels: always when vanquished, otherwise just when she
        // faces up or down.
        if (name == rt::String("vanquished") || vertical) faceHeroX();
        play(rt::String("kneel"));
        return done();
    }
    if (name == rt::String("incart")) {
        play(rt::String("incart"));
        sprite->set_x(arg(0).toFloat());
        sprite->set_y(arg(1).toFloat());
        return done();
    }
    if (name == rt::String("morphToShape")) {
        profil = arg(0).toInt();
        if (profil == 3 || profil == 4) {
            // Each shape starts with its share of life, rounded down: with maxLife 100, 66 for
            // profile 3, 33 for profile 4 and the full 100 for the others.
            life = profil == 3 ? int32_t(maxLife * 2 / 3) : int32_t(maxLife / 3);
            C.speed = speed = 0.08;
            if (shield) shield->visible = true;
            throwRocks();
        } else {
            life = int32_t(maxLife);
        }
        return done();
    }
    if (name == rt::String("moveWithCart")) {
        speed = 0.1;
        double ty = arg(1).toFloat();
        event->waitUntil([self, ty, done](double dt) {
            Plum& p = *self;
            p.sprite->set_y(p.sprite->y - p.speed * dt);
            // Moving up lowers y, so the ride lasts until she has passed ty, and she is then set
            // exactly on it. From 20 to 15 at 0.1 that takes about 50 of dt.
            if (p.sprite->y >= ty) return false;
            p.sprite->set_y(ty);
            done();
            return true;
        });
        return;
    }
    if (name == rt::String("startPatrol")) {
        set_state(MobState::Patrol);
        return done();
    }
    if (name == rt::String("stop")) {
        set_state(MobState::Stand);
        return done();
    }
    if (name == rt::String("thirdlife") || name == rt::String("twoThirdlife")) {
        bool third = name == rt::String("thirdlife");
        event->waitUntil([self, third, done](double) {
            Plum& p = *self;
            double bound = third ? p.maxLife / 3 : p.maxLife * 2 / 3;
            // The script goes on when life is strictly below the bound and the knock-back is over.
            // With maxLife 90, "thirdlife" fires at 29 and puts life back to 30.
            if (!(p.life < bound) || p.pushingBack != 0) return false;
            if (third) p.life = int32_t(p.maxLife / 3);
            p.set_state(MobState::Stand);
            done();
            return true;
        });
        return;
    }
    Mob::scriptSpecial(name, args, std::move(onEnd));
}

}  // namespace ent::z::monsters
