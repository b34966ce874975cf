// The named actions level scripts give any entity (`scriptSpecial`): fades, falls, hops, floats,
// spins, burning, freezing, hiding parts, attaching to another entity. Each runs on the queue its
// row names: the entity's own (slowed by freezing, paused while the entity is not updated) or the
// game's (every frame, also for a removed entity).
#include <cmath>

#include "ent/Entity.h"
#include "game/Game.h"
#include "game/Sfx.h"
#include "game/Sprite3d.h"
#include "h2d/Anim.h"
#include "h2d/filter/ColorMatrix.h"
#include "h3d/Matrix.h"
#include "h3d/Vector.h"
#include "h3d/scene/Object.h"
#include "hxd/Res.h"
#include "hxd/res/Loader.h"
#include "hxd/res/Sound.h"
#include "map/Level.h"
#include "rt/Class.h"
#include "rt/Error.h"

namespace ent {

namespace entity_specials {
namespace {

// A field of a record argument (null when absent or when the argument is no record).
rt::Value field(const rt::Value& args, const char* name) {
    // A script argument that is null, a number or any other non-record yields null here, and `num`
    // turns that into 0, so a left-out numeric field and a left-out record read alike.
    if (!args.isObject()) return rt::Value();
    return rt::get(args, rt::String(name));
}

// A number argument: null reads 0, a non-number fails with the conversion's text.
double num(const rt::Value& v) { return v.toFloat(); }

// The entity behind a script handle: the handle itself when it is an entity, else its `e`.
rt::Ref<Entity> entityOf(const rt::Value& v) {
    if (auto e = v.as<Entity>()) return e;
    // Anonymous records are kept out of the `e` lookup: only a real object wrapping an entity is
    // unwrapped, and everything else goes to the checked conversion at the end.
    if (v.isObject() && !v.as<rt::Anon>()) {
        rt::Value inner = rt::getField(v, rt::String("e"));
        if (inner.as<Entity>()) return inner.as<Entity>();
    }
    return rt::fromValue<rt::Ref<Entity>>(v);
}

// Wraps a value into (-pi, pi].
double wrapAngle(double a) {
    // fmod keeps the sign of its input and leaves a value strictly between -2pi and 2pi, so one
    // correction is enough: 3pi/2 becomes -pi/2, and -pi becomes pi.
    a = std::fmod(a, 2 * M_PI);
    if (a > M_PI) a -= 2 * M_PI;
    if (a <= -M_PI) a += 2 * M_PI;
    return a;
}

// The names accepted by `scriptSpecial`. Each needs its own branch there: a name listed only here
// would pass the check, do nothing and leave the script waiting for `onEnd`.
const char* const NAMES[] = {"appear", "attach",  "burn",  "detach", "disappear", "fall",   "float",
                             "float2", "freeze",  "gotoLastFrame", "grey",  "hide", "jump",  "light",
                             "rotate", "rotateAuto", "show", "under",  "unfreeze",  "waitRemove"};

}  // namespace
}  // namespace entity_specials

// Checks the name, then either acts at once or queues a step that runs until it returns true.
// Effects with an end call `done` when they reach it. Endless ones (float, float2, rotate,
// rotateAuto) call it right after queueing, so a waiting script goes on while they run.
void Entity::scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) {
    using namespace entity_specials;
    int which = -1;
    if (!name.isNull())
        for (int i = 0; i < int(std::size(NAMES)); i++)
            if (name == rt::String(NAMES[i])) which = i;
    if (which < 0) rt::throwError(rt::Value(rt::String("Unknown special action ") + name));
    // Queued steps outlive this call, so they capture this reference and not the bare `this`.
    rt::Ref<Entity> self(this);
    Game* g = game;
    // Scripts may pass no callback, so the branches call `done` without testing `onEnd`
    // themselves.
    auto done = [onEnd] {
        if (onEnd) onEnd();
    };
    std::string n = name.utf8();
    if (n == "appear") {
        // Speed 1 takes 60 units of dt to go from clear to opaque, and speed 2 takes 30.
        double speed = args.isNull() ? 1 : num(args);
        sprite->set_alpha(0);
        g->event->waitUntil([self, speed, done](double dt) {
            double a = self->sprite->get_alpha() + speed * dt / 60;
            if (a >= 1) {
                self->sprite->set_alpha(1);
                done();
                return true;
            }
            self->sprite->set_alpha(a);
            return false;
        });
    } else if (n == "attach") {
        rt::Ref<Entity> to = entityOf(field(args, "to"));
        if (!to) rt::throwError(rt::Value(rt::String("Null access")));
        // Read before anything is changed; an offset that is left out becomes 0.
        double ax = num(field(args, "x")), ay = num(field(args, "y"));
        rt::Ref<Sprite> real = sprite;
        real->follow(to->sprite.get());
        // From here the entity's `sprite` is an undisplayed placeholder that carries its own
        // position, while the real sprite follows the target. The placeholder must copy x and y
        // before the offset overwrites them.
        auto holder = rt::create<Sprite>(EntityKind::plain(EntityKind::ENull));
        holder->set_x(real->x);
        holder->set_y(real->y);
        holder->remove();
        sprite = holder;
        // `detach` takes the real sprite back from `tmp`, so `tmp` has to stay untouched while the
        // entity is attached.
        tmp = real;
        real->set_x(ax);
        real->set_y(ay);
        done();
    } else if (n == "burn") {
        // The counter grows by 0.01 per unit of dt and is subtracted from the three colour
        // channels, so the sprite darkens for about 100 units. The entity is removed before
        // `done`, so the callback finds it gone.
        auto c = makeCell<double>(0.0);
        g->event->waitUntil([self, c, done](double dt) {
            self->sprite->set_colorAdd(rt::create<h3d::Vector>(-c->value, -c->value, -c->value, 1.0));
            c->value += dt * 0.01;
            if (c->value >= 1) {
                self->remove();
                done();
                return true;
            }
            return false;
        });
    } else if (n == "detach") {
        // Needs an earlier `attach`, which fills `tmp`. The real sprite returns to the
        // placeholder's position, not to where the target carried it, so the coordinates are
        // copied before the placeholder is dropped.
        if (!tmp) rt::throwError(rt::Value(rt::String("Null access")));
        tmp->follow(nullptr);
        tmp->set_x(sprite->x);
        tmp->set_y(sprite->y);
        sprite->remove();
        sprite = tmp;
        tmp = nullptr;
        done();
    } else if (n == "disappear") {
        // Fades from the current alpha, unlike `appear`, which resets it first. The entity itself
        // is not removed at the end.
        double speed = args.isNull() ? 1 : num(args);
        g->event->waitUntil([self, speed, done](double dt) {
            double a = self->sprite->get_alpha() - speed * dt / 60;
            self->sprite->set_alpha(a);
            if (a < 0) {
                done();
                return true;
            }
            return false;
        });
    } else if (n == "fall") {
        double acc = num(args);
        // A missing argument reads as 0, so it gets the default acceleration here too.
        if (acc == 0 || std::isnan(acc)) acc = 0.01;
        auto v = makeCell<double>(0.0);
        g->event->waitUntil([self, g, acc, v, done](double dt) {
            auto& s = *self->sprite;
            // The ground is looked up on every step at the sprite's present place, so it stays
            // right if the entity moves while falling. Without a level the ground is 0.
            double h = g->level ? g->level->getHeight(s.x, s.y, s.get_z()) : 0;
            // Height uses the speed from before this step's gain: with acceleration 0.01 and dt 1
            // the drops are 0, 0.01, 0.02. An entity already on the ground therefore ends on the
            // second step, when it first goes below and is put back.
            s.set_z(s.get_z() - v->value * dt);
            v->value += acc * dt;
            if (s.get_z() < h) {
                s.set_z(h);
                done();
                return true;
            }
            return false;
        });
    } else if (n == "float") {
        if (era() == RestrictTime::Futur) {
            auto c = makeCell<double>(0.0);
            // The heading is taken once, at the start; the step adds a small sway on the other two
            // axes and keeps giving the model this same heading.
            double rot = sprite->rotation;
            event->waitUntil([self, c, rot](double dt) {
                c->value += dt * 0.01;
                if (auto* s3 = dynamic_cast<Sprite3d*>(self->sprite.get()); s3 && s3->obj) {
                    double cc = c->value;
                    s3->obj->setRotate(std::cos(2 * cc) * std::sin(3 * cc) * 0.1, std::cos(cc) * 0.05, rot);
                }
                return false;
            });
        } else {
            double a = g->mode == Game::WorldMap ? 0.1 : 0.05;
            double speed = 1;
            auto phase = makeCell<double>(0.0);
            // A number sets the bobbing speed; any other argument that is not null is taken as the
            // entity to keep in step with.
            if (args.isNumber()) {
                speed = num(args);
            } else if (!args.isNull()) {
                // In step with another entity: its height's fraction gives the phase.
                rt::Ref<Entity> other = entityOf(args);
                double zo = other->sprite->get_z();
                // Inverts the bob formula below. With a = 0.05 and a height of 2.025 the fraction
                // is 0.025, the ratio 0.5 and the phase about 17.45, and sin(17.45 * 0.03) gives
                // 0.5 again.
                phase->value = std::asin((zo - std::trunc(zo)) / a) / 0.03;
            }
            event->waitUntil([self, a, speed, phase](double dt) {
                phase->value += speed * dt;
                // `setZ` comes first so that the offset is added to a fresh height and does not
                // pile up from step to step. The absolute sine keeps the offset between 0 and `a`.
                self->setZ();
                self->sprite->set_z(self->sprite->get_z() + std::abs(std::sin(phase->value * 0.03)) * a);
                return false;
            });
        }
        done();
    } else if (n == "float2") {
        auto arr = rt::fromValue<rt::Ref<rt::Array>>(args);
        if (!arr) rt::throwError(rt::Value(rt::String("Null access")));
        // In order: speed, swing and constant lift. With a swing of 0.2 and a lift of 0.5 the
        // offset moves between 0.3 and 0.7.
        double s = num(arr->get(0)), b = num(arr->get(1)), c = num(arr->get(2));
        auto phase = makeCell<double>(0.0);
        event->waitUntil([self, s, b, c, phase](double dt) {
            phase->value += s * dt;
            self->setZ();
            self->sprite->set_z(self->sprite->get_z() + std::sin(phase->value * 0.03) * b + c);
            return false;
        });
        done();
    } else if (n == "freeze") {
        double d = args.isNull() ? 5 : num(args);
        // Left on after the freeze ends. `onEnd` is handed to `freeze` and is not called here.
        canBeFreeze = true;
        freeze(0.1, d, onEnd);
    } else if (n == "gotoLastFrame") {
        // Just under the frame count: 8 frames give 7.999, whose whole part is 7, the last index.
        sprite->set_currentFrame(sprite->get_frameCount() - 0.001);
        done();
    } else if (n == "grey") {
        // A 3D model sprite has no 2D node to filter: nothing to do there.
        if (AnimZ* a = sprite->anim.get()) {
            // Only an explicit false clears the filter; no argument at all means grey.
            if (args.isBool() && !args.isTrue()) {
                a->set_filter(nullptr);
            } else {
                auto m = rt::create<h3d::Matrix>();
                m->identity();
                m->colorSaturation(-1);
                a->set_filter(rt::create<h2d::filter::ColorMatrix>(m));
            }
        }
        done();
    } else if (n == "hide" || n == "show") {
        bool show = n == "show";
        // Without an argument the whole sprite is switched. With one, the sprite must be a loaded
        // 3D model holding a part of that name, otherwise the script gets an error.
        if (args.isNull()) {
            sprite->set_visible(show);
        } else {
            rt::String part = args.toString();
            auto* s3 = dynamic_cast<Sprite3d*>(sprite.get());
            if (!s3 || !s3->obj) rt::throwError(rt::Value(rt::String("Null access")));
            auto o = s3->obj->getObjectByName(part);
            if (!o) rt::throwError(rt::Value(rt::String("Missing ") + part));
            o->set_visible(show);
        }
        done();
    } else if (n == "jump") {
        double x = num(field(args, "x")), y = num(field(args, "y")), z = num(field(args, "z"));
        if (std::isnan(x)) x = 0;
        if (std::isnan(y)) y = 0;
        if (std::isnan(z)) rt::throwError(rt::Value(rt::String("Missing z arg")));
        Sfx::play(hxd::Res::get_loader()->loadCache<hxd::res::Sound>(rt::String("sfxBank/mobs/default_jump.wav")),
                  this);
        // z is the starting speed along y, on top of the constant y, and grows by 0.025 per unit
        // of dt. With y = 0 and z = -0.5 the motion turns round after 20 units.
        auto v = makeCell<double>(z);
        g->event->waitUntil([self, x, y, v, done](double dt) {
            v->value += dt * 0.025;
            // The hop ends when `move` reports false, not after a set time.
            if (!self->move(x * dt, (y + v->value) * dt)) {
                done();
                return true;
            }
            return false;
        });
    } else if (n == "light") {
        double l = 0, s = 1;
        // A record gives level `l` and speed `s`, and a field left out of it reads as 0, not as
        // the defaults above. A bare number is the level alone.
        if (args.isObject() && !args.as<rt::Array>()) {
            l = num(field(args, "l"));
            s = num(field(args, "s"));
        } else if (!args.isNull()) {
            l = num(args);
        }
        if (args.isNull() || std::isnan(l)) l = 1;
        event->waitUntil([self, l, s, done](double dt) {
            auto c = self->sprite->get_color();
            double v = c->x, step = s * 0.01 * dt;
            // Clamped to the target from either side, so the exact comparison below is sure to
            // match: from 0.995 towards 1 with a step of 0.01 the result is 1.
            double nv = v < l ? std::min(v + step, l) : std::max(v - step, l);
            c->x = c->y = c->z = nv;
            if (nv == l) {
                done();
                return true;
            }
            return false;
        });
    } else if (n == "rotate") {
        double speed = args.isNull() ? 0.01 : num(args);
        event->waitUntil([self, speed](double dt) {
            // Moves only the wanted angle; `rotateAuto` is what turns the entity towards it. A
            // second call adds its speed to the first.
            self->targetRotation += speed * dt;
            return false;
        });
        done();
    } else if (n == "rotateAuto") {
        event->waitUntil([self](double dt) {
            double r = self->get_rotation(), t = self->targetRotation;
            double d = wrapAngle(r - t), e = wrapAngle(t - r);
            // The turn is quicker the further it has to go: 0.175 per unit of dt at a half turn,
            // down to 0.025 when nearly aligned.
            double step = (std::abs(d) * 0.3 / M_PI + 0.05) * 0.5 * dt;
            // Within one step of the target it snaps, since a full step would overshoot and swing
            // back and forth.
            if (-step < e && e < step)
                self->set_rotation(t);
            else
                self->set_rotation(r + (e < 0 ? -step : step));
            return false;
        });
        done();
    } else if (n == "under") {
        sprite->under();
        done();
    } else if (n == "unfreeze") {
        sprite->set_freezeFactor(1);
        // At the entity's next update.
        event->wait(0, [done] { done(); });
    } else if (n == "waitRemove") {
        // Has to use the game's queue: the entity's own stops with its updates, so it could not
        // report the removal.
        g->event->waitUntil([self, done](double) {
            if (!self->isRemoved()) return false;
            done();
            return true;
        });
    }
}

}  // namespace ent
