/*
 * Drives the breaker, the dark slime, the firebird and a plain obstacle; the first three refuse to
 * be built outside the Futur era. The breaker waits for a target in line with it, charges until
 * something stops it, then creeps back to its start, with `moving` and `back` telling which leg it
 * is on. The dark slime splits when it dies and merges with an equal, handing its end callback
 * along so that it fires only when the last piece is gone. The firebird flies straight along
 * `ang`, turns at walls and deflectors, and carries fire from one pillar to another.
 */
#include "ent/z/monsters/GlitchCreatures.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "cdb/Parser.h"
#include "ent/Damage.h"
#include "ent/HeroApi.h"
#include "ent/Npc.h"
#include "ent/active/Active.h"
#include "ent/fx/SpriteFx.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/Sfx.h"
#include "game/Sprite3d.h"
#include "h2d/col/Bounds.h"
#include "ent/fx/SpriteFx.h"
#include "h3d/mat/Material.h"
#include "h3d/mat/Pass.h"
#include "h3d/Vector.h"
#include "h3d/scene/Light.h"
#include "h3d/scene/Mesh.h"
#include "h3d/scene/Object.h"
#include "h3d/shader/AnimatedTexture.h"
#include "h3d/shader/PointLight.h"
#include "hxd/Math.h"
#include "hxd/Res.h"
#include "hxd/res/Loader.h"
#include "hxd/res/Sound.h"
#include "hxd/snd/Channel.h"
#include "logic/Logic.h"
#include "map/ZLevel3d.h"
#include "rt/Error.h"
#include "rt/Number.h"
#include "rt/Reflect.h"

namespace ent::z::monsters {

QV_REFLECT(ent::z::monsters::Breaker, "ent.z.monsters.Breaker") {
    b.field("mspeed", &Breaker::mspeed);
    b.field("back", &Breaker::back);
    b.field("mdist", &Breaker::mdist);
    b.field("blockTime", &Breaker::blockTime);
    b.field("glitch", &Breaker::glitch);
    b.field("lockHoriz", &Breaker::lockHoriz);
}
QV_REFLECT(ent::z::monsters::DarkSlime, "ent.z.monsters.DarkSlime") {
    b.field("zAcc", &DarkSlime::zAcc);
    b.field("mergeWait", &DarkSlime::mergeWait);
}
QV_REFLECT(ent::z::monsters::Firebird, "ent.z.monsters.Firebird") {
    b.field("deflectDir", &Firebird::deflectDir);
    b.field("hasRot", &Firebird::hasRot);
    b.field("onFire", &Firebird::onFire);
    b.field("ang", &Firebird::ang);
    b.field("time", &Firebird::time);
}
QV_REFLECT(ent::z::monsters::Blocking, "ent.z.monsters.Blocking") {}

namespace glitch_creatures {
namespace {

bool isKindName(const rt::String& s, const char* t) { return s == rt::String(t); }

// The models of the 3D levels only: in a 2D level the factory reports this, naming the kind.
void needs3d() {
    if (Entity::era() != RestrictTime::Futur) rt::throwError(rt::Value(rt::String("a 3D model, not placed in a 2D level")));
}

// Returns null when the sound does not exist; callers store that as it is, and stopChannel accepts
// it.
rt::Ref<hxd::snd::Channel> loop(const char* path) {
    auto loader = hxd::Res::get_loader();
    if (!loader || !loader->exists(rt::String(path))) return nullptr;
    return Sfx::play(loader->loadCache<hxd::res::Sound>(rt::String(path)), nullptr, 1.0, true);
}

void stopChannel(rt::Ref<hxd::snd::Channel>& c) {
    if (c) c->stop();
    c = nullptr;
}

int opposite(int32_t d) { return 10 - d; }  // 1 ⇄ 9, 4 ⇄ 6

}  // namespace
}  // namespace glitch_creatures

using namespace glitch_creatures;

// ---- the breaker

std::optional<int32_t> Breaker::lineDirection(double bx, double by, double tx, double ty, bool lockHoriz) {
    // The codes are 1 up, 4 left, 6 right and 9 down. From (0, 0), a target at (5, 1) gives 6, one
    // at (1, -4) gives 1, and one at (5, 3) gives nothing. With lockHoriz only 4 and 6 can come
    // out.
    double dx = std::abs(bx - tx), dy = std::abs(by - ty);
    if (dy < 1.15 && (lockHoriz || dy < dx)) return tx < bx ? 4 : 6;
    if (dx < 1.15 && !lockHoriz) return ty < by ? 1 : 9;
    return std::nullopt;
}

Breaker::Breaker() = default;
Breaker::~Breaker() = default;

void Breaker::construct(const rt::String& k, const rt::Value& data, double x, double y) {
    chanBack = chanAttack = nullptr;
    lockHoriz = back = false;
    mdist = blockTime = mspeed = 0;
    moving.reset();
    // Checked before Mob::construct, so a refused breaker has had no base construction.
    needs3d();
    Mob::construct(k, x, y);
    targetRotation = std::numbers::pi / 2;
    set_rotation(targetRotation);
    initBounds(1.7, 1.7, 1.8, 1.8, true);
    set_isCollide(true);
    glitch = game && game->level && game->level->id() == rt::String("Glitch");
    sprite->set_x(sprite->x - 0.5);
    sprite->set_y(sprite->y - 0.6);
    checkFullMove = true;
    // Home is taken after the shift above; endRun measures the way back to this point and snaps to
    // it.
    startX = sprite->x;
    startY = sprite->y;
    if (data.as<rt::Anon>()) {
        lockHoriz = rt::getField(data, rt::String("horiz")).isTrue();
    } else if (data.isBool() && data.isTrue()) {
        // The model number has to be set first, because setBridge does nothing while bridgeForm()
        // is false.
        if (auto* s3 = dynamic_cast<Sprite3d*>(sprite.get())) s3->modelId = 1;
        setBridge(true);
    }
    if (glitch) sprite->set_outlineColor(0);
}

bool Breaker::bridgeForm() const {
    auto* s3 = dynamic_cast<Sprite3d*>(sprite.get());
    return s3 && s3->modelId >= 1;
}

void Breaker::setBridge(bool on) {
    if (!bridgeForm()) return;
    auto* l = game ? dynamic_cast<map::ZLevel3d*>(game->level.get()) : nullptr;
    if (!l) return;
    // The bridge covers two by two tiles: at x = 10.5 it takes columns 10 and 11. The tiles come
    // from the current position, so they must be cleared before the breaker moves off.
    int32_t bx = int32_t(sprite->x - 0.3), by = int32_t(sprite->y - 0.3);
    for (int i = 0; i < 2; i++)
        for (int j = 0; j < 2; j++) {
            if (on) l->setBridge(bx + i, by + j, sprite->get_z() + 2);
            else l->clearBrige(bx + i, by + j);
        }
}

// Blows are dropped, so they never cost the breaker life.
void Breaker::hurt(Entity*, const rt::Ref<rt::Anon>&, const rt::Value&) {}
bool Breaker::powerBlock(const rt::String&) { return true; }

void Breaker::stopSounds() {
    Mob::stopSounds();
    stopChannel(chanAttack);
    stopChannel(chanBack);
}

void Breaker::scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) {
    if (!isKindName(name, "reset")) return Mob::scriptSpecial(name, args, std::move(onEnd));
    // Undoes what heroCollide leaves behind: the movement lock, the running fade and the lowered
    // alpha. The events are cleared before the alpha is restored, or the fade would go on lowering
    // it, and add() brings back a breaker that the fade has already removed.
    moveLock = false;
    event->clear(true);
    sprite->set_alpha(1);
    add();
    if (onEnd) onEnd();
}

void Breaker::update(double dt) {
    Mob::update(dt);
    if (isRemoved()) return;
    if (!intoScreen()) stopSounds();
    // `back` goes false when the return ends, and the looping sound would otherwise play on.
    if (chanBack && !back) stopChannel(chanBack);
    if (scriptLock) return;
    // While the hero is locked a charge is only suspended: direction, speed and distance keep
    // their values.
    if (game && game->heroApi && game->heroApi->isLocked()) return;
    if (moving) charge(dt);
    else watch();
}

void Breaker::charge(double dt) {
    // Only the outward run gains speed: from 0.05 it reaches 0.25 in about 29 frames. The return
    // keeps the speed endRun gave it.
    if (!back) mspeed = std::min(mspeed + 0.007 * dt, glitch ? 0.3 : 0.25);
    double x0 = sprite->x, y0 = sprite->y;
    int32_t d = *moving;
    // Unpacks the direction code into a step per axis: 6 gives 6 % 4 - 1 = 1 and 6 / 4 - 1 = 0, a
    // move to the right.
    double sx = (d % 4) - 1, sy = (d / 4) - 1;
    bool done = move(mspeed * sx * dt, mspeed * sy * dt);
    if (!done) blockTime += dt / 60;
    double limit = 0;
    if (back) {
        // The distance really covered is subtracted, so a blocked breaker does not count as nearer
        // home. Outward the limit of 0 ends the run on the first blocked frame; on the way back it
        // takes more than 3 seconds of blocked time in total.
        mdist -= std::hypot(sprite->x - x0, sprite->y - y0);
        limit = 3;
    }
    if (blockTime > limit || mdist < 0) return endRun();
    if (!game) return;
    // A copy, because a blow may change the list while it is being walked.
    auto fighters = game->fighters;
    for (auto& f : fighters) {
        // The hero is left out here; his contact is settled by heroCollide.
        if (f.get() == this || f.get() == game->hero.get() || f->isRemoved() || !f->canBeHit()) continue;
        if (f->kind == kind || !collide(f.get())) continue;
        f->hurt(this, Entity::defaultWeapon());
    }
}

void Breaker::endRun() {
    if (intoScreen()) sound(this, "sfxBank/mobs/breaker_slam.wav");
    // First end of a run: the charge turns into the return. Stopped 5 units from home, it has
    // mdist = 5 and needs about 125 frames at 0.04. Blocked before it moved at all, it has mdist =
    // 0, and its first step back takes that below zero and finishes the return.
    if (!back && mdist >= 0) {
        stopSounds();
        chanBack = loop("sfxBank/mobs/breaker_back.wav");
        back = true;
        mspeed = (bridgeForm() ? 0.06 : 0.04) * (glitch ? 2 : 1);
        moving = opposite(*moving);
        mdist = std::hypot(sprite->x - startX, sprite->y - startY);
        return;
    }
    moving.reset();
    mspeed = 0;
    back = false;
    setBridge(true);
    // Below zero means home was reached and overshot by part of a step, which the snap removes. A
    // return given up as blocked leaves the breaker where it stands.
    if (mdist < 0) {
        sprite->set_x(startX);
        sprite->set_y(startY);
    }
}

void Breaker::watch() {
    if (!game) return;
    std::vector<rt::Ref<Entity>> targets;
    if (game->hero) targets.push_back(game->hero);
    // In the glitch level, figures of kind "Hero" draw the charge as well. The hero comes first in
    // the list, and the first target that qualifies is taken.
    if (glitch)
        for (auto& e : game->entities)
            if (e->kind.tag == EntityKind::ENpc && isKindName(e->kind.name, "Hero")) targets.push_back(e);
    for (auto& t : targets) {
        auto d = lineDirection(sprite->x, sprite->y, t->sprite->x, t->sprite->y, lockHoriz);
        // Sets up the next run: charge starts from this speed, and an mdist of 0 stays untouched
        // on the way out, so it cannot end that leg.
        mspeed = 0.05;
        mdist = 0;
        blockTime = 0;
        if (d) {
            double sx = (*d % 4) - 1, sy = (*d / 4) - 1;
            // Being in line is not enough: the target must stand at the same height and within 15
            // units, and the spot one unit ahead must be free.
            if (std::abs(t->sprite->get_z() - sprite->get_z()) > 1e-9 ||
                (game->level && game->level->fcollide(sprite->x + sx, sprite->y + sy, this)) || getDistTo(t.get()) > 15)
                d.reset();
        }
        if (d) {
            stopSounds();
            chanAttack = loop("sfxBank/mobs/breaker_attack.ogg");
            moving = d;
            // Made solid again, since the bridge form may have been passable while someone stood
            // on it, and the bridge tiles are taken away before the first step.
            set_isCollide(true);
            setBridge(false);
            return;
        }
        // The bridge form blocks a target lower than one unit above its base and lets a higher one
        // walk across.
        if (bridgeForm()) set_isCollide(t->sprite->get_z() < sprite->get_z() + 1);
    }
}

bool Breaker::heroCollide() {
    if (!glitch) return Mob::heroCollide();
    // moveLock is set by the first strike, so a breaker already fading strikes nobody else.
    if (moveLock || !game) return false;
    auto all = game->entities;
    for (auto& e : all) {
        bool hero = e->kind.tag == EntityKind::EHero;
        bool heroFigure = e->kind.tag == EntityKind::ENpc && isKindName(e->kind.name, "Hero");
        if (!hero && !heroFigure) continue;
        if (auto* f = dynamic_cast<Fighter*>(e.get())) {
            if (!f->canBeHit() || !f->hit(this)) continue;
            RestrictTime era = Entity::era();
            double p = era == RestrictTime::Past ? 0.25 : era == RestrictTime::Present ? 0.3 : 0.35;
            auto blow = rt::create<Damage>(10000, sprite->x, sprite->y);
            f->hurt(blow.get(), weapon(0, 0, 0, p, 0, 0.3));
        } else {
            auto* npc = dynamic_cast<Npc*>(e.get());
            // scriptValue doubles as the mark of a figure already struck: it must be null, and is
            // set to 1 so that the death plays once.
            if (!npc || !e->hit(this) || !npc->scriptValue.isNull()) continue;
            npc->scriptValue = rt::Value(1);
            if (game->hero) sound(game->hero.get(), "sfxBank/fight/hero_hurt.wav");
            Sprite::PlayOptions o;
            o.loop = false;
            npc->play(rt::String("death"), o);
        }
        moveLock = true;
        stopChannel(chanAttack);
        rt::Ref<Breaker> self(this);
        // Alpha falls by 0.01 a frame, so from 1 the breaker is gone after about 100 frames.
        event->add([self](double dt) {
            double a = self->sprite->get_alpha() - 0.01 * dt;
            self->sprite->set_alpha(a);
            if (a < 0) self->FighterBase::remove();
        });
        return true;
    }
    return false;
}

// ---- the dark slime

double DarkSlime::scaleOf(const rt::Value& data) {
    // Missing, non-numeric or NaN data means the normal size.
    if (data.isNull() || !data.isNumber()) return 1;
    double s = data.toFloat();
    return std::isnan(s) ? 1 : s;
}

double DarkSlime::scale() const { return sprite ? sprite->get_scaleX() : 1; }

void DarkSlime::construct(const rt::String& k, const rt::Value& data, double x, double y) {
    // About 3 seconds before it may merge, or fresh pieces would join again at once.
    mergeWait = 180;
    zAcc = 0;
    needs3d();
    Slime::construct(k, x, y);
    double s = scaleOf(data);
    life = rt::clampToInt(s * life);
    sprite->setScale(s);
    // The boxes stop shrinking at 0.4, so a slime of scale 0.25 can still be struck. They are
    // scaled about their own centres, which keeps their offset from the sprite.
    double f = std::max(0.4, s);
    for (auto* b : {collideBounds.get(), hitBounds.get()}) {
        double cx = (b->xMin + b->xMax) / 2, cy = (b->yMin + b->yMax) / 2;
        b->set(cx + (b->xMin - cx) * f, cy + (b->yMin - cy) * f, cx + (b->xMax - cx) * f, cy + (b->yMax - cy) * f);
    }
    sprite->set_blendMode(Sprite::BlendMode::AlphaLight);
}

void DarkSlime::initC() {
    Slime::initC();
    // Doubled after the base has filled C; before that call the change could be overwritten.
    C.speed *= 2;
}

void DarkSlime::releaseCallbacks() {
    // A second copy of the end callback: what it captures would stay held if only the base's
    // callbacks were released.
    realDieEvent = nullptr;
    Slime::releaseCallbacks();
}

void DarkSlime::update(double dt) {
    Slime::update(dt);
    mergeWait -= dt;
}

void DarkSlime::set_state(const MobState& s) { Slime::set_state(s); }

void DarkSlime::die() {
    // A second death would copy the empty stub below into realDieEvent and lose the real callback.
    if (diedPlayed) return;
    // Only the smallest pieces pay out, as the larger ones go on living in their halves.
    if (scale() < 0.5 && game && game->logic) {
        int xp = cdb::member(data, "xp").toInt();
        game->logic->drop(0, xp, xp, sprite->x, sprite->y, sprite->get_z());
    }
    // The real callback is set aside and an empty one put in its place, so the base's death does
    // not report the end too early. spawn() reports it, or passes it to the pieces.
    realDieEvent = onDieEvent;
    onDieEvent = [](rt::Callback<void()>) {};
    Slime::die();
}

void DarkSlime::spawn() {
    if (scale() < 0.5) {
        if (auto f = realDieEvent) f([] {});
        return;
    }
    // Pieces have half the scale. Size 1 leaves two of 0.5, these leave four of 0.25, and those
    // end there; a size of 4 first breaks into three.
    int n = scale() > 2 ? 3 : 2;
    double a = hxd::Math::random() * 2 * std::numbers::pi;
    // Shared by the siblings' callbacks. The pointers are only compared, never followed, so an
    // entry stays valid as a mark even after its slime has been merged away.
    auto group = rt::create<rt::Cell<std::vector<DarkSlime*>>>();
    auto parentEnd = realDieEvent;
    rt::String k = cdb::member(data, "id").isNull() ? kind.name : cdb::member(data, "id").toString();
    for (int i = 0; i < n; i++) {
        auto c = rt::create<DarkSlime>(k, rt::Value(scale() * 0.5), sprite->x, sprite->y);
        c->setStart(a);
        group->value.push_back(c.get());
        DarkSlime* self = c.get();
        // Strikes one piece off the list, and the last one calls the parent's end. A repeated call
        // finds no entry and does nothing. As a piece passes this callback on to its own pieces,
        // the first slime's end waits for the whole tree.
        c->onDieEvent = [group, self, parentEnd](rt::Callback<void()>) {
            auto& g = group->value;
            auto it = std::find(g.begin(), g.end(), self);
            if (it == g.end()) return;
            g.erase(it);
            if (g.empty() && parentEnd) parentEnd([] {});
        };
        // Spread evenly around the circle, with some jitter.
        a += 2 * std::numbers::pi / n + hxd::Math::srand(0.8);
    }
}

void DarkSlime::growUp() {
    // Fixed before growing starts; read again in each step, it would keep running away. From 0.5
    // to 1 takes about 10 frames.
    double target = 2 * scale();
    rt::Ref<DarkSlime> self(this);
    event->waitUntil([self, target](double dt) {
        double s = self->scale();
        if (s < target) {
            self->sprite->setScale(s + 0.05 * dt);
            if (self->scale() < target) return false;
        }
        // The last step may overshoot, and scale() reads this value. It has to be exact because
        // nearest() accepts only partners of equal scale.
        self->sprite->set_scaleX(target);
        return true;
    }, false);
}

rt::Ref<DarkSlime> DarkSlime::nearest(double maxDist) {
    if (!game) return nullptr;
    rt::Ref<DarkSlime> best;
    double bestD = 100000;
    for (auto& f : game->fighters) {
        auto* d = dynamic_cast<DarkSlime*>(f.get());
        if (!d || d == this || d->isRemoved() || d->scale() != scale()) continue;
        // Jumping, sleeping or dying slimes are passed over.
        if (d->state.kind != MobState::Stand && d->state.kind != MobState::Patrol) continue;
        double dist = getDistTo(d);
        if (dist > maxDist || !(dist < bestD)) continue;
        bestD = dist;
        best = d;
    }
    return best;
}

void DarkSlime::merge() {
    // Slimes up to scale 1 may merge, so the largest result is 2.
    if (mergeWait > 0 || scale() > 1) return;
    auto p = nearest(3);
    if (!p) return;
    // Within 3 units it only turns toward the partner; walking closes the gap, and the merge
    // happens below 1.
    targetRotation = getAngTo(p.get());
    if (getDistTo(p.get()) >= 1) return;
    rt::String k = cdb::member(data, "id").isNull() ? kind.name : cdb::member(data, "id").toString();
    // Built at the present size, halfway between the two, and then grown to double.
    auto m = rt::create<DarkSlime>(k, rt::Value(scale()), (sprite->x + p->sprite->x) / 2, (sprite->y + p->sprite->y) / 2);
    m->set_state(MobState::Stand);
    m->growUp();
    // The merged slime answers for this one, while the partner's callback is called at once so
    // that its group stops waiting for it. Both are copied before the removals, so they do not
    // depend on what those release.
    m->onDieEvent = onDieEvent;
    auto partnerEnd = p->onDieEvent;
    p->FighterBase::remove();
    if (partnerEnd) partnerEnd([] {});
    FighterBase::remove();
}

void DarkSlime::updateState(double dt) {
    auto ground = [this](double dz) { return game && game->level ? game->level->getHeight(sprite->x, sprite->y, sprite->get_z() + dz) : 0.0; };
    switch (state.kind) {
        case MobState::Stand: {
            double g = ground(1);
            if (g < sprite->get_z()) {
                sprite->set_z(sprite->get_z() + zAcc * 0.15 * dt);
                zAcc += -0.05 * dt;
            } else {
                sprite->set_z(g);
            }
            if (chance(0.05)) set_state(MobState::Patrol);
            break;
        }
        case MobState::Patrol:
            if (chance(0.01)) {
                set_state(MobState::Jump);
                break;
            }
            merge();
            // After a merge this slime is gone and must not run the base step.
            if (isRemoved()) return;
            Slime::updateState(dt);
            break;
        case MobState::Jump: {
            // setZ may put the slime on the ground, so the height of the jump is saved and
            // restored around the horizontal move.
            double step = C.speed * dt, h0 = sprite->get_z();
            setZ();
            double a = get_rotation();
            if (!move(step * std::cos(a), step * std::sin(a))) setRandomDir();
            sprite->set_z(h0);
            sprite->set_z(sprite->get_z() + zAcc * 0.15 * dt);
            zAcc += -0.05 * dt;
            double g = ground(1);
            if (g > sprite->get_z()) {
                sprite->set_z(g);
                // Landing turns the fall into a small rebound: -1 becomes 0.3. Below 5 the jump is
                // over; the state is then written directly, without set_state, and the end of
                // "jump02" starts the patrol.
                zAcc *= -0.3;
                if (std::abs(zAcc) < 5) {
                    state = MobState::Stand;
                    rt::Ref<DarkSlime> self(this);
                    Sprite::PlayOptions o;
                    o.loop = false;
                    o.onEnd = [self] { self->set_state(MobState::Patrol); };
                    play(rt::String("jump02"), o);
                }
            }
            double f = sprite->get_currentFrame(), n = sprite->get_frameCount();
            // Lift comes from the animation, between 25% and 90% of its frames, and fades as it
            // plays: at scale 1, halfway through, it is 0.075 a frame.
            if (n > 0 && f > 0.25 * n && f < 0.9 * n) sprite->set_z(sprite->get_z() + scale() * 0.15 * (1 - f / n) * dt);
            break;
        }
        case MobState::Sleep: {
            double g = ground(0);
            if (g < sprite->get_z()) {
                sprite->set_z(sprite->get_z() + zAcc * 0.15 * dt);
                zAcc += -0.075 * dt;
            } else {
                sprite->set_z(g);
            }
            break;
        }
        default: Slime::updateState(dt); break;
    }
}

// ---- the firebird

double Firebird::deflected(double a, double r) {
    // A quarter turn, as off a diagonal mirror. With r at 45 degrees, flying at 0 turns to -90 and
    // flying at 90 turns to 180; with r at -45, flying at 0 turns to 90.
    bool left = (std::cos(r) * std::sin(r) >= 0) != (std::abs(std::cos(a)) > 0.5);
    return a + (left ? std::numbers::pi / 2 : -std::numbers::pi / 2);
}

Firebird::Firebird() = default;
Firebird::~Firebird() = default;

void Firebird::construct(const rt::String& k, const rt::Value& data, double x, double y) {
    time = 0;
    needs3d();
    Mob::construct(k, x, y);
    sprite->set_blendMode(Sprite::BlendMode::Add);
    // The data counts quarter turns: 0 flies along +x, 1 along +y, and missing data means 0.
    ang = (data.isNull() ? 0 : data.toInt()) * std::numbers::pi / 2;
    targetRotation = std::numbers::pi / 2;
    set_rotation(targetRotation);
    Mob::set_state(MobState::Patrol);
    initBounds(0.5, 0.5, 0.7, 0.7, true);
    checkFullMove = true;
    setFire(false);
    C.speed *= 0.7;
    auto* s3 = dynamic_cast<Sprite3d*>(sprite.get());
    if (!s3 || !s3->obj) return;
    shadow = rt::create<Sprite3d>(ent::fx::modelKind("futur/monsters/Firebird/shadow.FBX"));
    if (shadow->obj) s3->obj->addChild(shadow->obj);
    shadow->setScale(0.2);
    shadow->set_blendMode(Sprite::BlendMode::Alpha);
    shadow->set_alpha(0.4);
}

void Firebird::setZ() {
    double g = game && game->level ? game->level->getHeight(sprite->x, sprite->y, sprite->get_z()) : 0;
    double z = g + 1 + std::abs(std::sin(0.15 * time)) * 0.3;
    sprite->set_z(z);
    // The shadow lies on the ground, lifted a little off it so that the two do not fight over
    // depth: its height is relative to the bird's model, whose scale (1.2 at rest, 1 burning)
    // scales it too.
    if (shadow && shadow->obj && shadow->obj->parent) {
        // With g = 0, z = 1 and a scale of 1.2 this gives -1.45 / 1.2, about -1.21. Following the
        // bobbing z keeps the shadow still while the bird rises and falls.
        double scale = shadow->obj->parent->scaleZ;
        shadow->obj->set_z((g - z - 0.5 + 0.05) / (scale > 0 ? scale : 1));
    }
}

// A blow adds a point of life instead of taking any.
void Firebird::hurt(Entity*, const rt::Ref<rt::Anon>&, const rt::Value&) { life += 1; }

void Firebird::setFire(bool on) {
    if (!on) {
        onFire = false;
    } else {
        // Touching a lit pillar calls this repeatedly; without the test the sound and the
        // materials would start over each time.
        if (onFire) return;
        onFire = true;
        sound(this, "sfxBank/burn.wav");
    }
    glowMaterials(rt::String(on ? "futur/monsters/Firebird/texture02[ADD].jpg" : "futur/monsters/Firebird/texture01[ADD].jpg"));
    auto* s3 = dynamic_cast<Sprite3d*>(sprite.get());
    // The light hangs on the model and so follows the bird; it is made on the first ignition only.
    if (on && !light && s3 && s3->obj) {
        light = rt::create<h3d::scene::PointLight>(s3->obj);
        if (auto c = light->get_color()) c->x = 82.0 / 255 * 3, c->y = 196.0 / 255 * 3, c->z = 3, c->w = 1;
        if (light->pshader && light->pshader->params) light->pshader->params->set(0.5, 0, 2, 1);
    }
    sprite->setScale(on ? 1.0 : 1.2);
}

void Firebird::glowMaterials(const rt::String& path) {
    auto* s3 = dynamic_cast<Sprite3d*>(sprite.get());
    if (!s3 || !s3->obj) return;
    rt::Ref<h3d::mat::Texture> tex;
    if (hxd::Res::get_loader()->exists(path)) tex = Sprite3d::loadTexture(rt::String(""), path);
    h3d::scene::Object* shade = shadow ? shadow->obj.get() : nullptr;
    // The shadow is a child of the bird's model, so its meshes turn up in the walk below and must
    // keep their own look. Without a shadow the answer is false.
    auto inShadow = [shade](h3d::scene::Object* o) {
        for (; o && shade; o = o->parent)
            if (o == shade) return true;
        return false;
    };
    for (auto* mesh : s3->getMeshes()) {
        if (!mesh->material || inShadow(mesh)) continue;
        h3d::mat::Material& m = *mesh->material;
        auto* pass = m.mainPass();
        // The previous flame has to go first, or the shaders would pile up on the pass. If the
        // texture is missing, none replaces it.
        if (auto old = pass->getShader<h3d::shader::AnimatedTexture>()) pass->removeShader(rt::Ref<hxsl::Shader>(old));
        if (tex) {
            auto anim = rt::create<h3d::shader::AnimatedTexture>(tex, 4, 4, 16, 40);
            // A random start keeps birds from flickering in step.
            anim->startTime += hxd::Math::random() * 10;
            pass->addShader(anim);
            m.set_texture(nullptr);  // the shader draws it
        }
        pass->enableLights = false;
    }
}

bool Firebird::collideWith(Entity* e) {
    if (!e || e->kind.tag != EntityKind::EActive) return true;
    if (isKindName(e->kind.name, "Deflector")) {
        // One turn per visit: further contact is ignored until updateState sees the bird more than
        // 2 units away.
        if (hasRot) return false;
        int32_t d = getDirTo(e);
        // The first contact only notes on which side the deflector lies. The turn waits until that
        // side changes, which happens as the bird passes over it, so it leaves from about the
        // middle and not from the edge.
        if (!deflect) {
            deflect = e;
            deflectDir = d;
        } else if (d != deflectDir) {
            deflectDir = d;
            ang = deflected(ang, e->targetRotation);
            set_state(MobState::Stand);
            hasRot = true;
        }
        return false;
    }
    if (isKindName(e->kind.name, "LightPilar")) {
        if (auto* a = dynamic_cast<active::Active*>(e)) {
            // Fire passes both ways: an active pillar ignites the bird, and a burning bird
            // activates an inactive one.
            if (a->isActive()) {
                setFire(true);
            } else if (onFire) {
                sound(this, "sfxBank/burn.wav");
                a->activate(true);
            }
        }
        return false;
    }
    return true;
}

void Firebird::updateState(double dt) {
    time += dt;
    switch (state.kind) {
        case MobState::Stand:
            // After a turn the bird pauses here until its model faces targetRotation, then flies
            // on along the new `ang`.
            if (get_rotation() == targetRotation) Mob::set_state(MobState::Patrol);
            break;
        case MobState::Patrol: {
            double s = C.speed;
            // A step of no length (the game's first update has dt 0) is not a wall: without the
            // test the bird turned back before its first step.
            if (dt > 0 && !move(std::cos(ang) * dt * s, std::sin(ang) * dt * s)) {
                set_state(MobState::Stand);
                // Straight back, kept within one turn: 0 becomes pi, and the next wall makes it 0
                // again.
                ang = std::fmod(ang + std::numbers::pi, 2 * std::numbers::pi);
            }
            // Forgetting the deflector once it is left behind lets it turn the bird again on a
            // later pass.
            if (deflect && getDistTo(deflect.get()) > 2) {
                hasRot = false;
                deflect = nullptr;
            }
            break;
        }
        default: Mob::updateState(dt); break;
    }
}

// ---- the dead tree

void Blocking::construct(const rt::String& k, double x, double y) {
    Mob::construct(k, x, y);
    mass = 1000;
    set_isCollide(true);
    // The tree gets fixed boxes one unit wide, reaching 1.5 up from its foot; other kinds take
    // theirs from the sprite.
    if (k == rt::String("ZDeadTree")) setBoxes(-0.5, -1.5, 0.5, 0, -0.5, -1.5, 0.5, 0);
    else boundsFromSprite();
}

}  // namespace ent::z::monsters
