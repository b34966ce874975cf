// The opponent's moves: what it does on entering each state its policy chooses. The state is
// assigned after the action, so the action's own calls (the death filter of `play`) see the old one.
#include <cmath>

#include "ent/sf/Effects.h"
#include "ent/sf/Prophet.h"
#include "game/Game.h"
#include "game/Sprite3d.h"
#include "h3d/scene/Object.h"
#include "hxd/Math.h"
#include "hxd/Res.h"
#include "hxd/res/Loader.h"
#include "logic/Logic.h"
#include "logic/StreetFighter.h"
#include "map/fx/Env.h"
#include "rt/Number.h"

namespace ent::sf {

using rules::clampArena;

namespace {

// An effect model played once where the opponent stands (an entity of kind ESprite3D).
rt::Ref<Entity> modelFx(Fighter& f, const char* path, double dy) {
    auto* loader = hxd::Res::get_loader().get();
    rt::String p(path);
    // Callers must accept null: without a loader or the model, the move goes on and only the
    // effect is absent.
    if (!loader || !loader->exists(p)) return nullptr;
    auto e = rt::create<Entity>(EntityKind::withObject(EntityKind::ESprite3D, loader->load(p)), f.sprite->x,
                                f.sprite->y + dy);
    // The constructor call above takes x and y only, so the height is copied separately.
    e->sprite->set_z(f.sprite->get_z());
    Sprite::PlayOptions o;
    o.loop = false;
    e->play(rt::String(""), o);
    return e;
}

}  // namespace

State Prophet::set_state(State s) {
    // Asking for the current state again changes nothing, so a move in progress isn't restarted
    // and its watchers aren't registered twice.
    if (s == state) return s;
    switch (s) {
    case State::Jump:
    case State::JumpFront:
    case State::JumpBack: enterJump(s); break;
    case State::JumpKick:
    case State::JumpPunch:
    case State::Punch:
    case State::PunchDown:
    case State::Kick:
    case State::KickDown: enterAttack(s); break;
    case State::DashFront:
    case State::DashBack: {
        rt::Ref<Prophet> self(this);
        bool front = s == State::DashFront;
        sound("sfxBank/sf/dash.wav");
        if (front) {
            rt::create<DashFrontFx>(this);
        } else {
            rt::create<DashBackFx>(this);
            face("a", "neutral");
        }
        anim(front ? "dash_front" : "dash_back", {}, false, 2.5, ifStill(s, [self] { self->set_state(State::Stand); }));
        moveLock = true;
        // The predicate ties the slide to this dash: once another move has taken over the state,
        // it answers false.
        drift(front ? 1 : -1, 5, 0.9, 0, [self, s] { return self->state == s; });
        break;
    }
    case State::Down: {
        rt::Ref<Prophet> self(this);
        isDown = true;
        anim("stand_to_kneel", {}, false, {}, ifStill(State::Down, [self] { self->play(rt::String("kneel_loop")); }));
        break;
    }
    // Only the sound differs from the base class here. Its return value is passed on, and the
    // assignment at the end of this method is skipped.
    case State::Hadoken:
        sound("sfxBank/sf/hadoken_boss.ogg");
        return Fighter::set_state(s);
    case State::Crusher: enterCrusher(); break;
    case State::Special: enterSpecial(); break;
    case State::Catch: enterCatch(); break;
    case State::Eagle: enterEagle(); break;
    case State::Victory: enterVictory(); break;
    case State::Parry: enterParry(); break;
    case State::Hurt: enterHurt(); break;
    case State::Fall: enterFall(); break;
    case State::AirFall: enterAirFall(); break;
    case State::Catched: enterCatched(); break;
    default: return Fighter::set_state(s);
    }
    state = s;
    return s;
}

// A jump starts with a take-off clip on the ground. Only when that clip ends does the fighter get
// its upward push, so a hit during take-off must be able to cancel it through the state check.
// JumpBack, for example, plays "jump_back01", then "jump_back02", and hands the suffix "03" to the
// landing check.
void Prophet::enterJump(State s) {
    rt::Ref<Prophet> self(this);
    moveLock = true;
    const char* a1 = s == State::Jump ? "jump01" : s == State::JumpFront ? "jump_front01" : "jump_back01";
    anim(a1, {}, false, {}, ifStill(s, [self, s] {
             self->sound("sfxBank/sf/jumping.wav");
             self->anim(s == State::Jump ? "jump02" : s == State::JumpFront ? "jump_front02" : "jump_back02", false,
                        false);
             // This starting value lies above the 0.3 limit under which rules::decide may start an
             // air attack, so none is chosen at the very moment of take-off.
             self->zAcc = 0.32;
             self->landingCheck(s, "03");
         }));
}

// Air attacks return early: they leave `delay` alone and set no return to Stand. Ground attacks
// share one `strike`, run at once or after kneeling down, and go back to Stand when the strike's
// clip ends.
void Prophet::enterAttack(State s) {
    rt::Ref<Prophet> self(this);
    bool punch = s == State::Punch || s == State::PunchDown || s == State::JumpPunch;
    const char* hit = punch ? "sfxBank/sf/punch_hit.wav" : "sfxBank/sf/kick_hit.wav";
    if (s == State::JumpKick || s == State::JumpPunch) {
        sound(punch ? "sfxBank/sf/punch_swing.wav" : "sfxBank/sf/kick_swing.wav");
        if (!punch) face("a", "neutral");
        moveLock = true;
        anim(punch ? "air_punch01" : "air_kick01", false, false);
        // While life is left the gate answers Test. A fighter without life is sent into AirFall by
        // the gate itself, which then answers End, as this attack's check has no more use.
        hitCheck(
            s, punch ? rhand : lfoot, 0, 0, 5, hit,
            [self] {
                if (self->life >= 1) return int32_t(Gate::Test);
                self->set_state(State::AirFall);
                return int32_t(Gate::End);
            },
            [self] {
                if (self->target) self->target->setScaleX(-self->scaleX());
            });
        return;
    }
    // With the default actionDelay of 30, a punch sets 30 and a kick 60. rules::decide starts most
    // of its moves only once the delay is below zero, so this sets the pause between attacks.
    delay = s == State::Kick || s == State::KickDown ? 2 * actionDelay : actionDelay;
    moveLock = true;
    sound(punch ? "sfxBank/sf/punch_swing.wav" : "sfxBank/sf/kick_swing.wav");
    face("a", "neutral");
    auto toStand = ifStill(s, [self] { self->set_state(State::Stand); });
    // Everything is captured by value because `strike` may run from the end callback of the
    // kneeling clip, long after this method's locals are gone.
    auto strike = [self, s, hit, toStand] {
        switch (s) {
        case State::Punch:
            self->anim("punch01", false, false, {}, toStand);
            self->hitCheck(s, self->rhand, 0, 0, 5, hit);
            break;
        case State::PunchDown:
            self->anim("punch02", false, false, {}, toStand);
            self->hitCheck(s, self->rhand, 0, 0, 5, hit);
            break;
        case State::Kick:
            self->anim("kick01", false, false, {}, toStand);
            self->hitCheck(s, self->lfoot, 0.4, 0, 5, hit);
            break;
        // Only KickDown gets here, the four ground attacks being the only states that reach this
        // switch. It is the one strike that also slides the fighter forward.
        default:
            self->anim("kick02", false, false, {}, toStand);
            self->drift(1, 8, 0.9, 0, [self] { return self->state == State::KickDown; });
            self->hitCheck(s, self->rfoot, 0, 0.1, 5, hit);
            break;
        }
    };
    if (s == State::KickDown) isDown = true;
    bool crouch = s == State::PunchDown || s == State::KickDown;
    if (!crouch || currentAnim() == rt::String("kneel"))
        strike();
    else
        anim("stand_to_kneel", false, false, {}, ifStill(s, strike));
}

// The move winds up, flies, then closes with a third clip. A contact watcher and the flight loop
// run side by side and talk through two cells: `flight` is the time used up and `hitFlag` asks for
// an immediate stop.
void Prophet::enterCrusher() {
    rt::Ref<Prophet> self(this);
    face("i", "neutral");
    delay = 2 * actionDelay;
    moveLock = true;
    auto hitFlag = makeCell(false);
    auto flight = makeCell(0.0);
    // Kept so that the watcher can tell a touch that cost life from one that didn't.
    int32_t lifeAtEntry = target ? target->life : 0;
    anim("psycho_crusher01", false, false);
    // A callback that returns true is finished; false keeps it for the next frame. The first call
    // has to come after set_state has assigned Crusher, or the state test would end the watcher at
    // once.
    everyFrame([self, hitFlag, flight, lifeAtEntry](double) {
        if (self->state != State::Crusher || !self->target) return true;
        auto p = self->bonePoint(self->rhand);
        p.z += 0.1;
        if (!self->target->hitTest(std::nullopt, p.x, p.z)) return false;
        if (self->target->doDamage(15)) {
            // A hit that lands shortens the flight instead of ending it: with 12 used up it jumps
            // to 22, leaving 8 of the 30 instead of 18.
            flight->value += 10;
            rt::create<HitFx>(p.x, p.y, p.z, self->scaleX());
            self->sound("sfxBank/sf/kick_hit.wav");
            self->shakeAt(self, 0.2, 0.25);
        }
        // Life unchanged since entry means the touch had no effect, and the flight stops at once.
        // Either way the watcher ends here, so one crusher strikes at most once.
        if (self->target->life == lifeAtEntry) hitFlag->value = true;
        return true;
    });
    // The state is assigned after this action: the end callback runs later, so it sees Crusher.
    Sprite::PlayOptions o;
    o.smooth = false;
    o.loop = false;
    o.onEnd = [self, hitFlag, flight] {
        if (self->state != State::Crusher) return;
        rt::create<PsychoFx>(self.get(), self->sprite->x, self->sprite->y);
        self->anim("psycho_crusher02", false, {});
        self->everyFrame([self, hitFlag, flight](double dt) {
            if (self->state != State::Crusher) return true;
            double x = self->sprite->x;
            // Exact comparison with the arena bounds works for a clamped position, since
            // clampArena returns the bound itself. The test comes before the step, so a wall
            // reached in this frame ends the flight in the next.
            if (flight->value > 30 || hitFlag->value || x == rules::XLO || x == rules::XHI) {
                self->anim("psycho_crusher03", false, false, {},
                           self->ifStill(State::Crusher, [self] { self->set_state(State::Stand); }));
                return true;
            }
            self->moveX(x + self->speed * self->scaleX() * 6 * dt);
            flight->value += dt;
            return false;
        });
    };
    play(rt::String("psycho_crusher01"), o);
}

// A chain of clips, each started by the end of the one before: two for the wind-up with the target
// locked, a charge, the grab, the beating and the recovery. Any hit may change the state in
// between, so the stages check it again before going on.
void Prophet::enterSpecial() {
    rt::Ref<Prophet> self(this);
    sound("sfxBank/sf/transform.wav");
    // The camera is taken only if nobody holds it, and given back only while this fighter is still
    // the holder, so another entity's claim is never cleared.
    if (sf && !sf->camEntity) sf->camEntity = this;
    moveLock = true;
    // Spent on entry, so a charge that misses costs the full bar too.
    power = 0;
    if (game && game->env) game->env->goto_(rt::String("Pyramid_ultra"), 0.5);
    if (target) target->moveLock = true;
    // Undoes the camera, lock and background as soon as neither wind-up clip is playing, whether
    // the move went on or was interrupted. Its first call must come after "vsuper_combo01" has
    // been started below; otherwise it would release everything straight away.
    everyFrame([self](double) {
        auto a = self->currentAnim();
        if (a == rt::String("vsuper_combo01") || a == rt::String("vsuper_combo02")) return false;
        if (self->sf && self->sf->camEntity.get() == self.get()) self->sf->camEntity = nullptr;
        if (self->target) self->target->moveLock = false;
        if (self->game && self->game->env) self->game->env->goto_(rt::String(), 0.5);
        return true;
    });
    // The charge stops when x equals XLO or XHI, so a fighter starting it exactly on a bound would
    // give up on its first frame.
    sprite->set_x(std::max(rules::XMIN + 0.51, std::min(rules::XMAX - 0.51, sprite->x)));
    auto clearCam = [self] {
        if (self->sf && self->sf->camEntity.get() == self.get()) self->sf->camEntity = nullptr;
    };
    anim("vsuper_combo01", false, false, {}, [self, clearCam] {
        if (self->state != State::Special) {
            clearCam();
            return;
        }
        self->anim("vsuper_combo02", false, false, {}, [self, clearCam] {
            // Done before the state test, so that an interrupted wind-up frees the camera as well.
            clearCam();
            if (self->state != State::Special) return;
            self->anim("vsuper_combo03", {}, true);
            for (double t : {0.0, 0.15, 0.3, 0.45, 0.6})
                self->after(t, [self] {
                    // All five trails are scheduled up front. Checking the clip drops the
                    // remaining ones once the charge has ended or caught the target.
                    if (self->currentAnim() == rt::String("vsuper_combo03")) rt::create<DashFrontFx>(self.get());
                });
            auto charged = makeCell(0.0);
            self->everyFrame([self, charged](double dt) {
                if (self->state != State::Special) return true;
                double x = self->sprite->x;
                // `charged` is distance, not time. With steps of 0.5 it reads 4.5 after nine
                // steps, and the tenth call gives up and returns to Stand.
                if (charged->value > 4 || x == rules::XLO || x == rules::XHI) {
                    self->set_state(State::Stand);
                    return true;
                }
                auto t = self->target;
                if (t && t->get_isGround() && self->getDistTo(t.get()) < 1.1) {
                    // The target is held while the grab clip plays. It is tested again when that
                    // clip ends: if it is off the ground by then, it is unlocked and the move
                    // stops.
                    t->moveLock = true;
                    self->anim("vsuper_combo04", {}, false, {}, [self] {
                        auto t = self->target;
                        if (!t || !t->get_isGround()) {
                            self->set_state(State::Stand);
                            if (t) t->moveLock = false;
                            return;
                        }
                        self->sound("sfxBank/sf/fury_hit.wav");
                        auto fx = modelFx(*self, "futur/fx/sfultraboss01/Model.FBX", 2);
                        // Eighteen hits of 3 ask for 54 damage in all. They fall at 0.1, 0.225 and
                        // so on up to 2.225, so the last four, from 1.85 on, overlap the finishing
                        // clip that starts at 1.8.
                        for (int i = 0; i < 18; i++)
                            self->after(0.1 + 0.125 * i, [self] {
                                // The hits are queued in advance, so each must check for itself
                                // that the move is still on and the target still there.
                                if (self->state != State::Special || !self->target) return;
                                self->sound(hxd::Math::random() < 0.5 ? "sfxBank/sf/punch_hit.wav" : "sfxBank/sf/kick_hit.wav");
                                self->shakeAt(nullptr, 0.05, 0.1);
                                auto t = self->target;
                                t->doDamage(3);
                                // Drawn one by one, the last argument's first: a call's arguments have no set order.
                                double dz = 0.75 * hxd::Math::random(), dx = hxd::Math::random() * self->scaleX();
                                auto f = rt::create<HitFx>(t->sprite->x - dx,
                                                           t->sprite->y + 2.5,
                                                           t->sprite->get_z() + 1 + dz,
                                                           self->scaleX());
                                // Only a 3D sprite whose object exists can be turned about its
                                // axis; any other keeps its orientation.
                                if (auto* s3 = dynamic_cast<Sprite3d*>(f->sprite.get()); s3 && s3->obj)
                                    s3->obj->setRotate(0, hxd::Math::random() * 2 * M_PI, 0);
                                f->sprite->setScale(0.4 + 0.6 * hxd::Math::random());
                            });
                        self->after(0.01, [self] {
                            // One step back from the target: facing right at x = 3 it moves to 2.
                            // The clamp matters when the wall is right behind.
                            self->sprite->set_x(clampArena(self->sprite->x - self->scaleX()));
                        });
                        self->after(1.8, [self, fx] {
                            self->anim("vsuper_combo05", false, false, {}, [self, fx] {
                                auto t = self->target;
                                if (!t) return;
                                t->anim(t->life < 1 ? "death02" : "fall", false, false);
                                // Jumps to the last frame, so the target is shown already lying
                                // down. The clip has to be set first, because the frame count is
                                // read from the current one.
                                t->sprite->set_currentFrame(t->frameCount() - 1);
                                if (t->life >= 1)
                                    t->after(0.5, [t] {
                                        t->anim("standup", false, false, {}, [t] { t->set_state(State::Stand); });
                                    });
                                if (fx) fx->remove();
                            });
                        });
                        // Later than the last hit at 2.225, so returning to Stand doesn't cut the
                        // beating short.
                        self->after(3, [self] {
                            self->anim("vsuper_combo06", false, false, {}, [self] { self->set_state(State::Stand); });
                        });
                        // Removes the effect model when the special is left, which covers a move
                        // broken off before the finishing clip ends.
                        self->everyFrame([self, fx](double) {
                            if (self->state == State::Special) return false;
                            if (fx) fx->remove();
                            return true;
                        });
                    });
                    return true;
                }
                double step = self->speed * self->scaleX() * 2 * dt;
                charged->value += std::abs(step);
                self->moveX(x + step);
                return false;
            });
        });
    });
    // Registered after the first clip was started, since it measures that clip: with 100 frames,
    // the thud and shake come once, on the first frame past 35.
    everyFrame([self](double) {
        if (self->currentFrame() <= 0.35 * self->frameCount()) return false;
        self->sound("sfxBank/sf/hitground.wav");
        self->shakeAt(nullptr, 0.5, 0.2);
        return true;
    });
}

// Both fighters play their half of the throw, and two watchers follow different clips: the visible
// blow comes at 45% of the thrower's clip, the loss of life at 90% of the target's.
void Prophet::enterCatch() {
    rt::Ref<Prophet> self(this);
    if (target) setScaleX(sprite->x <= target->sprite->x ? 1 : -1);
    face("i", "neutral");
    anim("catch", {}, false, {}, ifStill(State::Catch, [self] { self->set_state(State::Stand); }));
    if (target) target->set_state(State::Catched);
    everyFrame([self](double) {
        if (self->state != State::Catch || !self->target) return true;
        auto t = self->target;
        if (t->currentFrame() <= 0.9 * t->frameCount()) return false;
        double mult = self->game && self->game->logic ? self->game->logic->getDamages() : 1.0;
        // Life is lowered directly, not through doDamage, so no block or hit reaction can pull the
        // target out of the throw. With 7 left and a multiplier of 1, the result of -3 is raised
        // to 0.
        t->life = std::max(0, rt::clampToInt(t->life - 10 * mult));
        return true;
    });
    everyFrame([self](double) {
        if (self->state != State::Catch) return true;
        if (self->currentFrame() <= 0.45 * self->frameCount()) return false;
        auto p = self->bonePoint(self->rhand);
        rt::create<HitFx>(p.x, p.y, p.z, self->scaleX());
        self->sound("sfxBank/sf/punch_hit.wav");
        self->shakeAt(nullptr, 0.1, 0.1);
        return true;
    });
}

void Prophet::enterEagle() {
    rt::Ref<Prophet> self(this);
    face("a", "neutral");
    delay = 2 * actionDelay;
    moveLock = true;
    anim("eagle01", false, false, {}, ifStill(State::Eagle, [self] {
             self->anim("eagle02", false, false);
             self->zAcc = 0.27;
             auto v = makeCell(11.0);
             self->everyFrame([self, v](double dt) {
                 if (self->state != State::Eagle) return true;
                 // Landing is read from the ground flag alone, so the push above must have lifted
                 // the fighter before the first call; otherwise the closing clip would start at
                 // once.
                 if (!self->get_isGround()) {
                     self->moveX(self->sprite->x + self->speed * self->scaleX() * v->value * dt);
                     // Raising 0.9 to dt makes two half frames slow the dive as much as one whole
                     // frame. From 11 it goes to 9.9, then 8.91, and reaches the floor of 1.5
                     // after about 19 units of time.
                     v->value = std::max(1.5, v->value * std::pow(0.9, dt));
                     return false;
                 }
                 self->anim("eagle03", false, false, {},
                            self->ifStill(State::Eagle, [self] { self->set_state(State::Stand); }));
                 return true;
             });
         }));
}

void Prophet::enterVictory() {
    rt::Ref<Prophet> self(this);
    anim("victory01", {}, false, {}, [self] { self->play(rt::String("victory02")); });
    sound("sfxBank/sf/dust_whirl.wav");
    auto fx = modelFx(*this, "futur/fx/sfbosswin/Model.FBX", 0);
    if (fx)
        everyFrame([self, fx](double) {
            if (self->state == State::Victory) return false;
            fx->remove();
            return true;
        });
}

}  // namespace ent::sf
