/*
 * Runs a boss who swims round the sides of a square arena centred on (ox, oy), throws meteors from
 * the water, climbs ashore to attack and is open to ordinary blows only while stunned. Scripts
 * start his entrance and the fight through scriptSpecial. From then on updateState works through
 * atkList while he swims, set_state hands over to enterTurn, enterAttack or enterStun, and goSwim
 * returns him to the water. Longer actions are steps given to event->waitUntil, which run with a
 * dt until they return true. Several can be active at once, so many of them watch his state or
 * current animation to know when to stop.
 */
#include "ent/z/monsters/Jabba.h"

#include <algorithm>
#include <cmath>

#include "cdb/Parser.h"
#include "ent/fx/FxParticles.h"
#include "ent/z/projectiles/JabbaShots.h"
#include "game/Game.h"
#include "game/Scroll.h"
#include "game/Sfx.h"
#include "game/Sprite3d.h"
#include "game/State.h"
#include "h2d/col/Bounds.h"
#include "h3d/Vector.h"
#include "h3d/scene/Object.h"
#include "hxd/Math.h"
#include "hxd/snd/Channel.h"
#include "logic/Logic.h"
#include "map/Level.h"
#include "map/ZLevel3d.h"
#include "rt/Error.h"
#include "rt/Function.h"
#include "rt/Number.h"
#include "rt/Reflect.h"
#include "ui/UI.h"

namespace ent::z::monsters {

// The strings are the names used for lookup at run time, so they have to stay as they are even if
// a C++ member is renamed.
QV_REFLECT(ent::z::monsters::Jabba, "ent.z.monsters.Jabba") {
    b.field("ray", &Jabba::ray);
    b.field("ox", &Jabba::ox);
    b.field("oy", &Jabba::oy);
    b.field("isVulnerable", &Jabba::isVulnerable);
    b.field("hitTime", &Jabba::hitTime);
    b.field("power", &Jabba::power);
    b.field("dr", &Jabba::dr);
    b.method("setAtkList", &Jabba::setAtkList);
    b.method("swimAttack", &Jabba::swimAttack);
    b.method("goSwim", &Jabba::goSwim);
}

namespace jabba_impl {
namespace {

Sprite::PlayOptions opts(double speed, bool loop, rt::Callback<void()> onEnd = nullptr, bool smooth = true) {
    Sprite::PlayOptions o;
    o.speed = speed;
    o.loop = loop;
    o.onEnd = std::move(onEnd);
    o.smooth = smooth;
    return o;
}

// Falls back on the global game when the entity has none of its own; the result can still be null,
// so callers test it.
Game* gameOf(Entity* e) { return e->game ? e->game : Game::inst.get(); }

// Floor height under the sprite, or 0 without a level. The sprite's present z goes into the query,
// so a caller that moves him vertically takes this value first and keeps it.
double ground(Entity* e) {
    Game* g = gameOf(e);
    return g && g->level ? g->level->getHeight(e->sprite->x, e->sprite->y, e->sprite->get_z()) : 0.0;
}

// Measures whichever animation is current, not a named one: a step that waits for a share of one
// clip has to be started right after that clip is played. With 40 frames and a share of 0.35 it
// turns true once the frame is above 14.
bool past(Entity* e, double share) { return e->sprite->get_currentFrame() > share * e->sprite->get_frameCount(); }

// A missing or removed hero counts as 1e9 away, so every "closer than" test simply fails and needs
// no null check of its own.
double heroDist(Entity* e) {
    Game* g = gameOf(e);
    return g && g->hero && !g->hero->isRemoved() ? e->getDistTo(g->hero.get()) : 1e9;
}

}  // namespace
}  // namespace jabba_impl

// Splits the row's life into thirds: 0 for the top third, 1 for the middle, 2 for the last. With a
// row of 90, life 61 gives 3 - ceil(2.03) = 0, life 60 gives 3 - 2 = 1 and life 30 gives 2. Life 0
// would give 3 and is held at 2. A row of 0 or less returns 0 before the division.
int32_t Jabba::phaseOf(int32_t life, int32_t row) {
    if (row <= 0) return 0;
    // Above the row's life (a monster power factor) the formula goes below 0: kept within the phases.
    return std::clamp(3 - rt::clampToInt(std::ceil(3.0 * life / row)), 0, 2);
}

// The base that phaseOf measures the remaining life against; it is read from the data row, not
// from the life he began with.
int32_t Jabba::rowLife() const { return cdb::member(data, "life").toInt(); }

// Reduces his rotation to one of four axis directions, so that exactly one of dx and dy is ±1. The
// swimming, the landing spots and the box shift all rely on this to pick a side of the arena.
void Jabba::facing(double& dx, double& dy) const {
    double r = get_rotation();
    dx = std::round(std::cos(r));
    dy = std::round(std::sin(r));
    // Near a diagonal both cosine and sine round to ±1 (0.71 becomes 1); the x axis then wins.
    if (dx != 0 && dy != 0) dy = 0;
}

// True only when a game mode is set and equals 0. An unset mode counts as "not 0" and so gets the
// larger meteor counts in volleyOf and patternStart.
bool Jabba::mode0() const {
    Game* g = game ? game : Game::inst.get();
    return g && g->state && g->state->gameMode && *g->state->gameMode == 0;
}

std::vector<double> Jabba::gridLines(double c, double reach, int32_t k, int32_t removed) {
    std::vector<double> v;
    for (int32_t i = 0; i < k; i++) v.push_back(c - reach + i * 2 * reach / (k - 1));
    v.erase(v.begin() + removed);
    return v;
}

// The size of one volley in phase p. Phase 2 outside mode 0 gives 3 points with 6 meteors each, 5
// pairs, and 6 aimed meteors 20 apart; phase 0 in mode 0 gives 1 point with 1 meteor, 1 pair and 1
// aimed meteor.
Jabba::Volley Jabba::volleyOf(int32_t p, bool m0) {
    Volley v;
    v.points = p + 1;
    v.pairs = (m0 ? 1 : 3) + p;
    v.perPoint = m0 ? p + 1 : 2 * p + 2;
    v.aimed = v.perPoint;
    v.gap = 50 - 15 * p;
    return v;
}

void Jabba::construct(const rt::String& k, double x, double y) {
    // Radius of the quarter circle he swims at a corner. updateState starts the turn this far
    // before the end of a side, and enterTurn uses the same value for the arc, so the two have to
    // agree.
    dr = 6;
    atkList.clear();
    power = 0;
    waterZ = 0;
    hitTime = 0;
    ray = ox = oy = 0;
    isVulnerable = false;
    Mob::construct(k, x, y);
    setBoxes(-1.5, -1.5, 1.5, 1.5, -1.5, -1.5, 1.5, 1.5);
    auto* s3 = dynamic_cast<Sprite3d*>(sprite.get());
    // Without a 3D sprite the boss bar and the entity are taken away before the throw, so code
    // that catches the error is not left with a bar for a boss that cannot fight.
    if (!s3) {
        Game* g = game ? game : Game::inst.get();
        if (g && g->ui) g->ui->removeBossBar();
        Mob::remove();
        rt::throwError(rt::Value(rt::String("Jabba lives in 3D levels only")));
    }
    s3->ray = 10;
    s3->set_scaleX(1.25);
    s3->set_scaleY(1.25);
    s3->set_scaleZ(1.25);
    // He stays hidden until the script's "spawn" has put him out at his starting point.
    sprite->set_visible(false);
    play(rt::String("stand"));
    // The place he is created at becomes the centre of the arena. All later positions are worked
    // out from ox and oy, with ray, which "spawn" supplies, as the distance from the centre to a
    // side.
    ox = sprite->x;
    oy = sprite->y;
    set_wkind(WeaponKind::WDefault);
    autoHeroCollide = false;
    Game* g = game ? game : Game::inst.get();
    auto* l3 = g ? dynamic_cast<map::ZLevel3d*>(g->level.get()) : nullptr;
    if (g && g->level) parts = ent::fx::fxParticles(*g, "futur/fx/particles/splash02.png", true);
    setEmitters(rt::String("swim"));
    waterZ = (l3 ? l3->getWaterLevel() : 0) + 1.5;
}

void Jabba::initC() {
    Mob::initC();
    C.speed = 0.13;
    speed = 0.13;
}

// Only the default weapon exists for him; any other kind throws before W or wkind is touched. The
// names are indexed by the enum's value, so their order must follow the order of WeaponKind.
void Jabba::set_wkind(WeaponKind k) {
    static const char* const names[] = {"WDefault", "WSword", "WSwordLimit", "WSwordRunner", "WShield",
                                        "WWeapon1", "WWeapon2", "WBullet01", "WHero"};
    if (k != WeaponKind::WDefault) rt::throwError(rt::Value(rt::String("TODO: set weapon ") + rt::String(names[int(k)])));
    W = weapon(2.5, 2 * M_PI, 80, 0.35, 0.2, 0.25);
    wkind = k;
}

bool Jabba::hit(Entity* attacker, std::optional<double> x, std::optional<double> y, std::optional<double>, std::optional<bool> force) {
    // No blow on him misses for a difference of height.
    return Mob::hit(attacker, x, y, std::nullopt, force);
}

// World position of a named bone. The sprite's own position, raised by 2, is filled in first, so a
// model that is missing, or lacks that bone, still gives a usable starting point for shots.
void Jabba::bone(const char* name, double& x, double& y, double& z) {
    x = sprite->x;
    y = sprite->y;
    z = sprite->get_z() + 2;
    auto* s3 = dynamic_cast<Sprite3d*>(sprite.get());
    if (!s3 || !s3->obj) return;
    auto b = s3->obj->getObjectByName(rt::String(name));
    if (!b) return;
    auto p = b->localToGlobal();
    x = p->x;
    y = p->y;
    z = p->z;
}

// The bone's name is not used: the start comes from bx, by, bz, which callers look up once and
// reuse for a whole series. out gathers the meteors for a caller that wants to change one
// afterwards.
void Jabba::meteor(const char*, double bx, double by, double bz, std::optional<double> sleep, double tx, double ty,
                   std::vector<rt::Ref<Entity>>* out) {
    auto m = rt::create<projectiles::JabbaMeteor>(rt::Ref<Entity>(this), sleep, bx, by, tx, ty);
    m->sprite->set_z(bz + 0.25);
    if (out) out->push_back(m);
}

void Jabba::scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) {
    using namespace jabba_impl;
    // Scripts may pass the argument bare or as the first element of an array.
    rt::Value arg = args.as<rt::Array>() ? args.as<rt::Array>()->get(0) : args;
    rt::Ref<Jabba> self(this);
    Game* g = game ? game : Game::inst.get();
    if (name == rt::String("spawn")) {
        ray = arg.toFloat();
        // The wake's surface: the level's water level counts from the floor of its cell, so it is
        // taken over the circuit's water.
        if (auto* l3 = g ? dynamic_cast<map::ZLevel3d*>(g->level.get()) : nullptr)
            waterZ = l3->getHeight(ox, oy - ray, sprite->get_z()) + l3->getWaterLevel();
        // Starts him 24 beyond the top side. At 0.15 per unit of dt he needs about 160 units to
        // reach y = oy - ray, where the step below takes over.
        sprite->y -= ray + 24;
        sprite->set_z(ground(this) + 2);
        sprite->set_visible(true);
        targetRotation = M_PI / 2;
        set_rotation(targetRotation);
        play(rt::String("swim_front"));
        chanswim = Sfx::playIfPresent(rt::String("sfxBank/mobs/jabba_swim.wav"), nullptr, 1, true);
        event->waitUntil([self, onEnd](double dt) {
            Jabba& j = *self;
            if (j.sprite->y <= j.oy - j.ray) {
                j.sprite->set_y(j.sprite->y + 0.15 * dt);
                return false;
            }
            // The same standing spot, 3.4 inside the side, that enterAttack uses when he climbs
            // out facing down.
            j.sprite->set_y(j.oy - j.ray + 3.4);
            if (j.chanswim) j.chanswim->stop();
            j.chanswim = nullptr;
            sound(&j, "sfxBank/mobs/jabba_enter_leave_water.wav");
            Game* g = gameOf(&j);
            // With the flag set, a roar and a scream replace the cutscene. Both branches call
            // onEnd only after their last clip, so the script waits for the whole entrance.
            if (g && g->logic && g->logic->hasFlag(rt::String("bossDialog"))) {
                j.play(rt::String("swim_front_to_stand"), opts(1, false, [self, onEnd] {
                           self->event->wait(0.3, [self] {
                               sound(self.get(), "sfxBank/mobs/cataboss_roar.wav");
                               Game* g = gameOf(self.get());
                               if (g && g->scroll) g->scroll->shake(rt::Ref<Entity>(self), 0.15, 2);
                           });
                           self->play(rt::String("scream"), opts(1, false, [self, onEnd] {
                                          self->play(rt::String("stand"));
                                          if (onEnd) onEnd();
                                      }));
                       }, false));
            } else {
                // The first meeting: the model's own camera shows him rising.
                if (g && g->hero) g->hero->sprite->set_visible(false);
                j.cutsceneCamera(true);
                // Lowered for the cutscene only; its end callback adds the same 0.1 back, so the
                // two must change together.
                j.sprite->set_z(j.sprite->get_z() - 0.1);
                j.play(rt::String("cutscene"), opts(1, false, [self, onEnd] {
                           Jabba& j = *self;
                           j.sprite->set_z(j.sprite->get_z() + 0.1);
                           Game* g = gameOf(&j);
                           if (g && g->hero) g->hero->sprite->set_visible(true);
                           j.cutsceneCamera(false);
                           j.play(rt::String("stand"));
                           if (onEnd) onEnd();
                       }, false));
                if (auto* s3 = dynamic_cast<Sprite3d*>(j.sprite.get())) {
                    try {
                        s3->setCamera(rt::String("Camera003"));
                    } catch (rt::Error&) {
                        // A model without the camera plays the scene from the game's own view.
                    }
                }
            }
            return true;
        });
        return;
    }
    if (name == rt::String("battle")) {
        goSwim();
        // Taken before he moves: the swimming height at this spot, and a point 0.6 back towards
        // the water. The step below eases him there while the dive plays.
        double h = ground(this) + 2.5, ty = sprite->y - 0.6;
        event->waitUntil([self, h, ty](double dt) {
            Jabba& j = *self;
            // Only while he dives: once in the water he swims at the water's height.
            if (j.sprite->get_currentAnim() != rt::String("stand_to_swim")) return true;
            if (!past(&j, 0.2)) return false;
            if (std::abs(h - j.sprite->get_z()) < 0.01) return true;
            j.sprite->set_y(j.sprite->y + (ty - j.sprite->y) * 0.1 * dt);
            j.sprite->set_z(j.sprite->get_z() + (h - j.sprite->get_z()) * 0.1 * dt);
            return false;
        });
        // Called at once, not at the end of the dive: the script goes on while he is still
        // entering the water.
        if (onEnd) onEnd();
        return;
    }
    if (name == rt::String("scream")) {
        // Only stored here. enterStun calls it when he rises from a stun that cost him a phase;
        // without a function he goes straight back to swimming.
        screamEvent = arg;
        if (onEnd) onEnd();
        return;
    }
    if (name == rt::String("getPower")) {
        rt::Ref<Entity> vadid;
        if (g)
            for (auto& e : g->entities)
                if (e->isKind(EntityKind::ENpc) && e->kind.name == rt::String("Vadid")) {
                    vadid = e;
                    break;
                }
        if (!vadid) {
            // With nobody to receive the power the scene is skipped, but the script still has to
            // be told to go on.
            if (onEnd) onEnd();
            return;
        }
        // The boss glows while his power flows to Vadid as drops; the budget runs down with the
        // drops' flight.
        powerBudget_ = 400;
        powerDrops(vadid);
        auto glow = makeCell<double>(0);
        auto cont = std::make_shared<rt::Callback<void()>>(onEnd);
        event->waitUntil([self, glow, cont](double dt) {
            Jabba& j = *self;
            Game* g = gameOf(&j);
            if (g && g->scroll) g->scroll->shake(rt::Ref<Entity>(self), 0.02, 0.1);
            double v = glow->value;
            j.sprite->set_colorAdd(rt::create<h3d::Vector>(0.4 * v, 0.8 * v, v));
            // The glow climbs by 0.025 per unit of dt up to 0.6, about 24 units, while budget is
            // left, then fades by 0.01, about 60 units. The script resumes as soon as the budget
            // is below 0, without waiting for the fade.
            double budget = j.powerBudget_;
            if (budget > 0)
                glow->value = std::min(glow->value + dt * 0.025, 0.6);
            else
                glow->value = std::max(glow->value - dt * 0.01, 0.0);
            if (budget < 0 && *cont) {
                // Copied out and cleared before the call, because this step keeps running during
                // the fade and would otherwise call the continuation again each time.
                auto c = *cont;
                *cont = nullptr;
                c();
            }
            if (budget < 0 && glow->value <= 0) {
                j.sprite->set_colorAdd(nullptr);
                return true;
            }
            return false;
        });
        return;
    }
    Mob::scriptSpecial(name, args, std::move(onEnd));
}

// Swim, Turn, Attack and Stun are handled here without Mob::set_state; everything else, Dead
// included, goes on to it. The state is stored before each enter method runs, since the steps they
// start end themselves when the state is no longer theirs.
void Jabba::set_state(const MobState& s) {
    using namespace jabba_impl;
    // A request for the state he is already in does nothing. Without this a second Stun would
    // shift the boxes forward again.
    if (s.same(state)) return;
    switch (s.kind) {
        case MobState::Swim: {
            // Has to be read before play replaces the current animation.
            bool fromTurn = sprite->get_currentAnim() == rt::String("swim_turn");
            play(rt::String("swim"), opts(1, true, nullptr, !fromTurn));
            sprite->set_currentSpeed(1.5);
            state = s;
            sprite->set_z(ground(this) + 2.5);
            return;
        }
        case MobState::Turn: state = s; enterTurn(); return;
        case MobState::Attack: state = s; enterAttack(); return;
        case MobState::Hurt: return;  // blows never push him back
        case MobState::Stun: state = s; enterStun(); return;
        default: Mob::set_state(s); return;
    }
}

// True once he has passed the middle of the side he swims along, or is within off before it. With
// ox 20 and off 4 he is ready beyond x = 16 when heading right and below x = 24 when heading left.
bool Jabba::ready(double off) {
    double dx, dy;
    facing(dx, dy);
    if (dx > 0) return sprite->x > ox - off;
    if (dy > 0) return sprite->y > oy - off;
    if (dx < 0) return sprite->x < ox + off;
    return sprite->y < oy + off;
}

// One round of the fight: three or four shots from the water, then a climb ashore. This is the
// only place where power follows his life, so losing a third of it shows in his attacks from the
// next round on. The ball hits counted towards a stun start again from 0 as well.
void Jabba::setAtkList() {
    int n = hxd::Math::random() < 0.5 ? 3 : 4;
    for (int i = 0; i < n; i++) atkList.push_back(1);
    atkList.push_back(2);
    power = phaseOf(life, rowLife());
    hitTime = 0;
}

// Moves him along his side, starts the next entry of atkList once attackDelay has run below 0, and
// begins a turn near the corner. In any other state the steps started by the enter methods move
// him instead.
void Jabba::updateState(double dt) {
    if (state.kind != MobState::Swim) return;
    double dx, dy;
    facing(dx, dy);
    sprite->set_x(sprite->x + speed * dx * dt);
    sprite->set_y(sprite->y + speed * dy * dt);
    bool shore = false;
    if (attackDelay < 0) {
        if (atkList.empty()) setAtkList();
        switch (atkList.front()) {
            case 2:
                if (ready(0)) {
                    // Leaves the corner check out for this step, as he has just begun a shot. The
                    // entry 2 stays at the front of the list, so the climb is tried again after
                    // the reload.
                    shore = true;
                    if (dx < 0) {
                        // Along the bottom he shoots instead, until the corner; the climb waits for the left side.
                        swimAttack();
                    } else {
                        // The delay and the list are settled before the state changes; the list is
                        // then empty, and the next swim fills it anew.
                        attackDelay = W ? W->get(rt::String("reload")).toFloat() : 80;
                        atkList.erase(atkList.begin());
                        set_state(MobState::Attack);
                        return;
                    }
                }
                break;
            case 1:
                if (ready(4)) {
                    // Allowed from 4 before the middle of a side onwards. If that stretch is
                    // already behind him he may still shoot, up to the corner.
                    swimAttack();
                    atkList.erase(atkList.begin());
                }
                break;
            default:
                if (ready(0)) {
                    attackDelay = W ? W->get(rt::String("reload")).toFloat() : 80;
                    atkList.erase(atkList.begin());
                }
        }
    }
    if (shore) return;
    // With ray 12 and dr 6 he turns at 6 from the centre, and the arc carries him the other 6 out
    // to the next side. Setting the position to exactly that limit first keeps an overshoot from
    // shifting the arc.
    double u = ray - dr;
    auto& s = *sprite;
    if (dx > 0 && s.x > ox + u) {
        s.x = ox + u;
        set_state(MobState::Turn);
    } else if (dy > 0 && s.y > oy + u) {
        s.y = oy + u;
        set_state(MobState::Turn);
    } else if (dx < 0 && s.x < ox - u) {
        s.x = ox - u;
        set_state(MobState::Turn);
    } else if (dy < 0 && s.y < oy - u) {
        s.y = oy - u;
        set_state(MobState::Turn);
    }
}

// Swims a quarter circle from the end of one side to the start of the next, always turning by
// +π/2: right, down, left, up.
void Jabba::enterTurn() {
    using namespace jabba_impl;
    rt::Ref<Jabba> self(this);
    play(rt::String("swim_turn"), opts(2.5, false, [self] { self->play(rt::String("swim")); }));
    double dx, dy;
    facing(dx, dy);
    // The arc's centre lies dr to the inner side of his path. Heading right at (x, y) it is (x, y
    // + 6), and the arc ends at (x + 6, y + 6), heading down.
    double px = sprite->x, py = sprite->y;
    if (dy < 0) px += dr;
    else if (dx < 0) py -= dr;
    else if (dx > 0) py += dr;
    else px -= dr;
    double start = get_rotation();
    // The step's lambda cannot change its captured copies, so values that must last from call to
    // call live in shared cells. The same holds for the other cells here.
    auto angle = makeCell<double>(0), w = makeCell<double>(0.035);
    double r = dr;
    event->waitUntil([self, angle, w, px, py, start, r](double dt) {
        Jabba& j = *self;
        if (j.state.kind != MobState::Turn) return true;
        angle->value += w->value * dt;
        // The turn slows from 0.035 per unit of dt at the start to 0.01 at the full quarter.
        w->value = 0.035 - angle->value * 0.025 / (M_PI / 2);
        bool end = angle->value >= M_PI / 2;
        // The last step takes the exact quarter instead of the accumulated angle, so the overshoot
        // of each turn does not add up and he comes out precisely on the next side.
        double rot = end ? start + M_PI / 2 : start + angle->value;
        j.targetRotation = rot;
        j.set_rotation(rot);
        j.sprite->set_x(px + r * std::cos(rot - M_PI / 2));
        j.sprite->set_y(py + r * std::sin(rot - M_PI / 2));
        if (!end) return false;
        j.set_state(MobState::Swim);
        return true;
    });
}

// Climbs ashore: he turns to face the centre, eases up while the clip begins, and is then set on
// his standing spot. attack() starts only after one "stand" clip, and only if he is still in the
// Attack state.
void Jabba::enterAttack() {
    using namespace jabba_impl;
    targetRotation = get_rotation() + M_PI / 2;
    set_rotation(targetRotation);
    if (chanswim) chanswim->stop();
    chanswim = nullptr;
    sound(this, "sfxBank/mobs/jabba_enter_leave_water.wav");
    double dx, dy;
    facing(dx, dy);
    double tx = sprite->x, ty = sprite->y + 0.23;
    if (dy > 0) tx -= 0.1, ty += 0.2;
    else if (dx > 0) tx -= 0.18, ty += 0.2;
    else if (dx < 0) tx += 0.18, ty += 0.04;
    double h = ground(this) + 2;
    rt::Ref<Jabba> self(this);
    play(rt::String("swim_to_stand"), opts(2, false, [self, h, dx, dy] {
             Jabba& j = *self;
             // Puts him at the middle of the side, since the component of facing that is 0 leaves
             // that coordinate at the centre. Facing right with ox 20 and ray 12 gives x = 20 -
             // 8.8 = 11.2 and y = oy.
             j.sprite->set_x(j.ox - (j.ray - 3.2) * dx);
             j.sprite->set_y(j.oy - (j.ray - 3.4) * dy);
             j.sprite->set_z(h);
             j.play(rt::String("stand"), opts(1, false, [self] {
                        Jabba& j = *self;
                        if (j.state.kind != MobState::Attack) return;
                        j.attackDelay = j.W->get(rt::String("reload")).toFloat();
                        j.attack();
                    }, false));
         }, false));
    event->waitUntil([self, h, tx, ty](double dt) {
        Jabba& j = *self;
        // Eases a tenth of the remaining way per unit of dt during the first fifth of the clip. It
        // need not arrive, because the clip's end sets the final position.
        if (past(&j, 0.2)) return true;
        j.sprite->set_z(j.sprite->get_z() + (h - j.sprite->get_z()) * 0.1 * dt);
        j.sprite->set_x(j.sprite->x + (tx - j.sprite->x) * 0.1 * dt);
        j.sprite->set_y(j.sprite->y + (ty - j.sprite->y) * 0.1 * dt);
        return false;
    });
}

// Dives back in and resumes swimming. The state changes only when the clip ends, so until then he
// still counts as attacking or stunned; a death during the dive cancels the return.
void Jabba::goSwim() {
    using namespace jabba_impl;
    sound(this, "sfxBank/mobs/jabba_enter_leave_water.wav");
    rt::Ref<Jabba> self(this);
    play(rt::String("stand_to_swim"), opts(1.5, false, [self] {
             Jabba& j = *self;
             if (j.state.kind == MobState::Dead) return;
             j.attackDelay = j.W->get(rt::String("reload")).toFloat();
             // Undoes the quarter turn of enterAttack, so he swims on along the same side in the
             // same direction.
             j.targetRotation = j.get_rotation() - M_PI / 2;
             j.set_rotation(j.targetRotation);
             double dx, dy;
             j.facing(dx, dy);
             // Only the coordinate across the side is set, back onto the swimming line; the one
             // along it keeps what he drifted during the dive.
             if (dy < 0) j.sprite->set_x(j.ox - j.ray);
             else if (dx < 0) j.sprite->set_y(j.oy + j.ray);
             else if (dx > 0) j.sprite->set_y(j.oy - j.ray);
             else j.sprite->set_x(j.ox + j.ray);
             j.chanswim = Sfx::playIfPresent(rt::String("sfxBank/mobs/jabba_swim.wav"), nullptr, 1, true);
             j.play(rt::String("swim"), opts(1, true, nullptr, false));
             j.set_state(MobState::Swim);
         }));
    event->waitUntil([self](double dt) {
        Jabba& j = *self;
        if (j.sprite->get_currentAnim() != rt::String("stand_to_swim")) return true;
        if (!past(&j, 0.5)) return false;
        // His rotation still points at the centre here, so the later swimming direction is worked
        // out ahead. He gathers way in the second half of the clip instead of starting from rest.
        double r = j.get_rotation() - M_PI / 2;
        double dx = std::round(std::cos(r)), dy = std::round(std::sin(r));
        j.sprite->set_x(j.sprite->x + j.speed * dx * dt);
        j.sprite->set_y(j.sprite->y + j.speed * dy * dt);
        return false;
    });
}

void Jabba::swimAttack() {
    using namespace jabba_impl;
    attackDelay = W->get(rt::String("reload")).toFloat();
    sound(this, "sfxBank/mobs/jabba_fire.wav");
    rt::Ref<Jabba> self(this);
    play(rt::String("swim_shoot"), opts(1, false, [self] { self->play(rt::String("swim")); }));
    // The volley leaves at 35% of the clip, to match the throw.
    event->waitUntil([self](double) {
        if (!past(self.get(), 0.35)) return false;
        self->volley();
        return true;
    });
}

// Throws everything but the aimed meteors at once: pairs spread over the arena and clusters round
// random points. Phase 2 outside mode 0 makes 2 * 5 + 3 * 6 = 28 of them. A step then adds the
// aimed ones, gap apart.
void Jabba::volley() {
    double b1x, b1y, b1z, b3x, b3y, b3z;
    bone("Bone001", b1x, b1y, b1z);
    bone("Bone003", b3x, b3y, b3z);
    double reach = ray - 5;
    auto v = volleyOf(power, mode0());
    std::vector<std::pair<double, double>> points;
    for (int i = 0; i < v.points; i++) points.push_back({ox + hxd::Math::srand(reach), oy + hxd::Math::srand(reach)});
    std::vector<rt::Ref<Entity>> thrown;
    for (int i = 0; i < v.pairs; i++) {
        // Drawn one by one, the last argument's first: a call's arguments have no set order.
        double dy1 = hxd::Math::srand(reach), dx1 = hxd::Math::srand(reach);
        meteor("Bone001", b1x, b1y, b1z, std::nullopt, ox + dx1, oy + dy1, &thrown);
        double dy3 = hxd::Math::srand(reach), dx3 = hxd::Math::srand(reach);
        meteor("Bone003", b3x, b3y, b3z, std::nullopt, ox + dx3, oy + dy3, &thrown);
    }
    for (auto& [px, py] : points)
        for (int i = 0; i < v.perPoint; i++) {
            // Taking the smaller of two random distances crowds the cluster towards its point,
            // with 4 as the limit.
            double a = 2 * M_PI * hxd::Math::random(), d = std::min(hxd::Math::random() * 4, hxd::Math::random() * 4);
            meteor("Bone001", b1x, b1y, b1z, std::nullopt, px + d * std::cos(a), py + d * std::sin(a), &thrown);
        }
    // One meteor of the volley (never an aimed one) leaves a ball.
    if (!thrown.empty())
        if (auto* m = dynamic_cast<projectiles::JabbaMeteor*>(thrown[size_t(hxd::Math::random() * double(thrown.size()))].get()))
            m->canExplode = false;
    rt::Ref<Jabba> self(this);
    auto time = makeCell<double>(0), count = makeCell<double>(0);
    int32_t n = v.aimed, p = power;
    double gap = v.gap;
    event->waitUntil([self, time, count, n, p, gap, b3x, b3y, b3z](double dt) {
        if (count->value >= n) return true;
        if (time->value < 0) {
            Game* g = jabba_impl::gameOf(self.get());
            // The hero's position is read anew for each aimed meteor, so they follow him as he
            // moves; the start stays where the bone was when the volley began. Without a hero they
            // fall on the centre.
            double hx = g && g->hero ? g->hero->sprite->x : self->ox, hy = g && g->hero ? g->hero->sprite->y : self->oy;
            // The scatter round the hero shrinks with the phase: 1, then 0.5, then about 0.33 on
            // either axis.
            double e = 1.0 / (p + 1);
            // Drawn one by one, the last argument's first: a call's arguments have no set order.
            double dy = hxd::Math::srand(e), dx = hxd::Math::srand(e);
            self->meteor("Bone003", b3x, b3y, b3z, 0.0, hx + dx, hy + dy);
            time->value = gap;
            count->value += 1;
        }
        time->value -= dt;
        return false;
    });
}

// His time ashore, counted down from 600. He picks an action only while "stand" plays, so clips
// are never cut short here, and the dive waits for the running one to finish.
void Jabba::attack() {
    using namespace jabba_impl;
    auto time = makeCell<double>(600);
    auto counter = makeCell<int32_t>(0);
    rt::Ref<Jabba> self(this);
    event->waitUntil([self, time, counter](double dt) {
        Jabba& j = *self;
        if (j.state.kind != MobState::Attack) return true;
        time->value -= dt;
        if (j.sprite->get_currentAnim() != rt::String("stand")) return false;
        if (time->value < 0) {
            j.goSwim();
            double dx, dy;
            j.facing(dx, dy);
            double tx = j.sprite->x, ty = j.sprite->y;
            if (dy > 0) tx += 0.1, ty -= 0.6;
            else if (dx > 0) tx -= 0.45, ty -= 0.12;
            else if (dx < 0) tx += 0.4, ty += 0.13;
            double h = ground(&j) + 2.5;
            j.event->waitUntil([self, tx, ty, h](double dt) {
                Jabba& j = *self;
                if (j.sprite->get_currentAnim() != rt::String("stand_to_swim")) return true;
                if (!past(&j, 0.2)) return false;
                if (std::abs(h - j.sprite->get_z()) < 0.01) return true;
                j.sprite->set_x(j.sprite->x + (tx - j.sprite->x) * 0.1 * dt);
                j.sprite->set_y(j.sprite->y + (ty - j.sprite->y) * 0.1 * dt);
                j.sprite->set_z(j.sprite->get_z() + (h - j.sprite->get_z()) * 0.1 * dt);
                return false;
            });
            return true;
        }
        // A hero this close comes before the two larger attacks, which are put off but not lost.
        // If he stays near until 280 are left, the pattern comes first and the breath follows as
        // soon as he stands again.
        if (heroDist(&j) < 3.5) {
            sound(&j, "sfxBank/mobs/jabba_no.ogg");
            j.play(rt::String("attack01"), opts(1, false, [self] { self->play(rt::String("stand")); }));
            j.event->waitUntil([self](double) {
                Jabba& j = *self;
                if (!past(&j, 0.35)) return false;
                Game* g = gameOf(&j);
                // Measured again at the moment of the blow, so a hero who backs away during the
                // swing is not hit.
                if (heroDist(&j) < 3.5 && g && g->hero) {
                    rt::Ref<FighterBase> hero = g->hero;
                    hero->hurt(&j, j.W);
                }
                return true;
            });
        } else if (counter->value == 0 && time->value < 600) {
            counter->value = 1;
            j.play(rt::String("attack03_01"), opts(1, false, [self] { self->patternStart(); }));
        } else if (counter->value == 1 && time->value < 300) {
            counter->value = 2;
            j.breath();
        }
        return false;
    });
}

// From 45% of the clip, 50 puffs leave at intervals of 0.008, the last one 0.392 after the first.
// Each reads the bone and the facing afresh and spreads up to 0.8 radians to either side.
void Jabba::breath() {
    using namespace jabba_impl;
    sound(this, "sfxBank/mobs/jabba_breathe.ogg");
    rt::Ref<Jabba> self(this);
    play(rt::String("attack02"), opts(1, false, [self] { self->play(rt::String("stand")); }));
    event->waitUntil([self](double) {
        if (!past(self.get(), 0.45)) return false;
        for (int i = 0; i < 50; i++)
            self->event->wait(i * 0.008, [self] {
                Jabba& j = *self;
                // The puffs are scheduled in advance, so each must check for itself whether he has
                // been stunned or killed meanwhile.
                if (j.state.kind == MobState::Stun || j.state.kind == MobState::Dead) return;
                double bx, by, bz;
                j.bone("Bip001 Xtra01", bx, by, bz);
                double dx, dy;
                j.facing(dx, dy);
                double a = j.get_rotation() + hxd::Math::srand(0.8);
                auto v = rt::create<h3d::Vector>(std::cos(a), std::sin(a), hxd::Math::srand(0.25));
                rt::create<projectiles::JabbaBreathe>(v, rt::Ref<Entity>(self), bx + 0.5 * dx, by + 0.5 * dy, bz);
            });
        return true;
    });
}

// Holds "attack03_02" until the pattern chosen by power sets done, then plays the closing clip.
// power has to stay within 0 to 2: another value would start no pattern, and done would never be
// set. A stun or death ends both steps without the closing clip.
void Jabba::patternStart() {
    if (state.kind == MobState::Stun || state.kind == MobState::Dead) return;
    auto done = makeCell<bool>(false);
    rt::Ref<Jabba> self(this);
    play(rt::String("attack03_02"));
    event->waitUntil([self, done](double) {
        Jabba& j = *self;
        if (j.state.kind == MobState::Stun || j.state.kind == MobState::Dead) return true;
        if (!done->value) return false;
        j.play(rt::String("attack03_03"), jabba_impl::opts(1, false, [self] { self->play(rt::String("stand")); }));
        return true;
    });
    double b1x, b1y, b1z, b3x, b3y, b3z;
    bone("Bone001", b1x, b1y, b1z);
    bone("Bone003", b3x, b3y, b3z);
    double reach = ray - 5;
    bool m0 = mode0();
    auto stop = [self] { return self->state.kind == MobState::Stun || self->state.kind == MobState::Dead; };
    if (power == 0) {
        // An outward spiral of meteor pairs.
        auto radius = makeCell<double>(0), step = makeCell<double>(1.2), time = makeCell<double>(0), count = makeCell<double>(0);
        int n = m0 ? 8 : 14;
        event->waitUntil([self, done, radius, step, time, count, n, stop, b1x, b1y, b1z, b3x, b3y, b3z](double dt) {
            if (stop()) return true;
            Jabba& j = *self;
            if (count->value >= n) {
                done->value = true;
                return true;
            }
            if (time->value < 0) {
                // Only the distance follows a sequence, the directions are random. It grows 0,
                // 1.2, 2.22, 3.09 and so on by steps shrinking to 85%, and so never reaches 1.2 /
                // 0.15 = 8.
                double u1 = 2 * M_PI * hxd::Math::random(), u2 = 2 * M_PI * hxd::Math::random(), r = radius->value;
                j.meteor("Bone001", b1x, b1y, b1z, 0.0, j.ox + r * std::cos(u1), j.oy + r * std::sin(u1));
                j.meteor("Bone003", b3x, b3y, b3z, 2.5, j.ox + r * std::cos(u2), j.oy + r * std::sin(u2));
                radius->value += step->value;
                step->value *= 0.85;
                time->value = 5;
                count->value += 1;
            }
            time->value -= dt;
            return false;
        });
    } else if (power == 1) {
        // Two meteor lines sweeping across the arena.
        double s = hxd::Math::random() < 0.5 ? 1 : -1, t = hxd::Math::random() < 0.5 ? 1 : -1;
        // The first line runs from a random spot on one horizontal edge to the middle of the
        // opposite edge; the second does the same between the vertical edges.
        double ax0 = ox + hxd::Math::srand(reach), ay0 = oy + s * reach, ax1 = ox, ay1 = oy - s * reach;
        double bx0 = ox + t * reach, by0 = oy + hxd::Math::srand(reach), bx1 = ox - t * reach, by1 = oy;
        auto p = makeCell<double>(0), time = makeCell<double>(0);
        event->waitUntil([=](double dt) {
            if (stop()) return true;
            Jabba& j = *self;
            if (p->value > 1) {
                done->value = true;
                return true;
            }
            if (time->value < 0) {
                int m = m0 ? 1 : 3;
                double k = p->value;
                bool one = hxd::Math::random() < 0.5;
                double bz = b1z;
                double px = ax0 + (ax1 - ax0) * k, py = ay0 + (ay1 - ay0) * k;
                j.meteor("", one ? b1x : b3x, one ? b1y : b3y, bz, 0.0, px, py);
                // The extra meteors fan out as the line advances: at k 0.4 with m 3 they land at
                // -2, 0 and 2 from the line's point. With m 1 only the one at -2 is thrown.
                for (int q = 0; q < m; q++) j.meteor("", one ? b1x : b3x, one ? b1y : b3y, bz, 0.0, px + 5 * k * (q - 1), py);
                one = hxd::Math::random() < 0.5;
                double qx = bx0 + (bx1 - bx0) * k, qy = by0 + (by1 - by0) * k;
                j.meteor("", one ? b1x : b3x, one ? b1y : b3y, bz, 0.0, qx, qy);
                for (int q = 0; q < m; q++) j.meteor("", one ? b1x : b3x, one ? b1y : b3y, bz, 0.0, qx, qy + 5 * k * (q - 1));
                time->value = 5;
                // Gives 7 waves in mode 0 (0 to 0.9) and 11 otherwise.
                p->value += m0 ? 0.15 : 0.1;
            }
            time->value -= dt;
            return false;
        });
    } else if (power == 2) {
        // Rows or columns of a grid, one lane left free each way; the waves run over the K - 1
        // lines the grid keeps.
        int k = m0 ? 6 : 8;
        // The dropped index runs from 1 to k - 2, so the free lane is never an outer line.
        auto xs = gridLines(ox, reach, k, int32_t(hxd::Math::random() * (k - 2)) + 1);
        auto ys = gridLines(oy, reach, k, int32_t(hxd::Math::random() * (k - 2)) + 1);
        int c = int(hxd::Math::random() * 4);
        auto time = makeCell<double>(0);
        auto w = makeCell<int32_t>(0);
        int lines = k - 1;
        event->waitUntil([=](double dt) {
            if (stop()) return true;
            Jabba& j = *self;
            if (w->value >= lines) {
                done->value = true;
                return true;
            }
            if (time->value < 0) {
                for (int i = 0; i < lines; i++) {
                    int wv = w->value, a = 0, b = 0;
                    // c sets the direction of the waves: 0 and 1 send rows, in rising or falling
                    // y, 2 and 3 columns. With 7 lines, case 1 begins at row 6 and ends at row 0.
                    switch (c) {
                        case 0: a = i, b = wv; break;
                        case 1: a = i, b = lines - 1 - wv; break;
                        case 2: a = wv, b = i; break;
                        default: a = lines - 1 - wv, b = i; break;
                    }
                    // The growing delay makes the meteors of one wave come down one after another
                    // along the line.
                    j.meteor("Bone001", b1x, b1y, b1z, 5.0 * i, xs[size_t(a)], ys[size_t(b)]);
                }
                time->value = 8;
                w->value += 1;
            }
            time->value -= dt;
            return false;
        });
    }
}

// Moves both boxes k along his facing. The shift is undone by calling it with -k, which works only
// if he has not turned in between.
void Jabba::shiftBoxes(double k) {
    double dx, dy;
    facing(dx, dy);
    for (auto* b : {collideBounds.get(), hitBounds.get()}) {
        b->xMin += k * dx;
        b->xMax += k * dx;
        b->yMin += k * dy;
        b->yMax += k * dy;
    }
}

// Opens him to ordinary blows for up to 180 units of dt, with his boxes moved 2 forward towards
// the arena.
void Jabba::enterStun() {
    using namespace jabba_impl;
    isVulnerable = true;
    shiftBoxes(2);
    rt::Ref<Jabba> self(this);
    play(rt::String("stun01"), opts(1, false, [self] { self->play(rt::String("stun02")); }));
    auto time = makeCell<double>(0);
    event->waitUntil([self, time](double dt) {
        Jabba& j = *self;
        if (j.state.kind == MobState::Dead) return true;
        // power still holds the phase from the start of the round, so the stun also ends as soon
        // as blows bring him into the next one. With a row life of 90 and power 0, falling to 60
        // is enough.
        if (time->value <= 180 && j.power >= phaseOf(j.life, j.rowLife())) {
            time->value += dt;
            return false;
        }
        // Has to come before goSwim, which turns him: the shift back uses his present facing.
        j.shiftBoxes(-2);
        j.isVulnerable = false;
        j.play(rt::String("stun03"), opts(1, false, [self] {
                   Jabba& j = *self;
                   if (j.state.kind == MobState::Dead) return;
                   // No phase was lost, so there is nothing for the script to show.
                   if (j.power >= phaseOf(j.life, j.rowLife())) {
                       j.goSwim();
                       return;
                   }
                   auto f = j.screamEvent.as<rt::Function>();
                   if (!f) {
                       j.goSwim();
                       return;
                   }
                   rt::Value done(rt::fn([](rt::Value) {}));
                   // The script decides when he dives again by calling this second function; it
                   // may pass a function of its own, which runs right after the dive has begun.
                   rt::Value resume(rt::fn([self](rt::Value k) {
                       self->goSwim();
                       if (auto c = k.as<rt::Function>()) c->call({});
                   }));
                   rt::Value args[2] = {done, resume};
                   f->call(args);
               }));
        return true;
    });
}

// Two ways to harm him: a JabbaBall while he is ashore and done climbing, or any blow while
// isVulnerable is set. Everything else is ignored.
void Jabba::hurt(Entity* attacker, const rt::Ref<rt::Anon>& w, const rt::Value&) {
    using namespace jabba_impl;
    if (state.kind == MobState::Attack && dynamic_cast<projectiles::JabbaBall*>(attacker) &&
        sprite->get_currentAnim() != rt::String("swim_to_stand")) {
        int32_t before = hitTime;
        hurtThen(attacker, w, nullptr);
        hitTime++;
        if (life < 1)
            set_state(MobState::Dead);
        else if (before >= power)
            set_state(MobState::Stun);
        return;
    }
    if (!isVulnerable) return;
    hurtThen(attacker, w, nullptr);
    rt::Ref<Jabba> self(this);
    play(rt::String("hurt"), opts(1, false, [self] { self->play(rt::String("stun02")); }));
    if (life < 1) set_state(MobState::Dead);
}

// Runs once, guarded by done_, and does not call Mob::die: the kill is reported and onDieEvent
// called here, after the "death" clip. The body then stays, lying in "stun02".
void Jabba::die() {
    using namespace jabba_impl;
    if (done_) return;
    done_ = true;
    Game* g = game ? game : Game::inst.get();
    if (g && g->ui) g->ui->removeBossBar();
    if (chanswim) chanswim->stop();
    chanswim = nullptr;
    rt::Ref<Jabba> self(this);
    event->wait(0.4, [self] { sound(self.get(), "sfxBank/mobs/cataboss_roar.wav"); });
    auto phase = makeCell<double>(0);
    play(rt::String("death"), opts(1, false, [self] {
             Jabba& j = *self;
             j.sprite->set_colorAdd(nullptr);
             Game* g = gameOf(&j);
             if (g && g->logic) g->logic->kill(j.kind.name, &j);
             if (j.onDieEvent) j.onDieEvent([] {});
             j.play(rt::String("stun01"), opts(1, false, [self] { self->play(rt::String("stun02")); }));
             sound(&j, "sfxBank/mobs/default_death.wav");
         }));
    deathFx();
    // The pulsing tint of his burning body while "death" plays.
    event->waitUntil([self, phase](double dt) {
        Jabba& j = *self;
        // The clip's end clears the tint and plays "stun01", which stops this step, so the colour
        // is not set again on the body.
        if (j.sprite->get_currentAnim() != rt::String("death")) return true;
        // Pulses between 0 and 0.2; at the peak the added colour is (-0.4, 0.3, 0.6).
        double a = 0.2 * std::abs(std::sin(phase->value));
        j.sprite->set_colorAdd(rt::create<h3d::Vector>(-2 * a, 1.5 * a, 3 * a));
        phase->value += dt * 0.5;
        return false;
    });
}

}  // namespace ent::z::monsters
