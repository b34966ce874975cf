// The characters' own named actions: five settings, the path-end hook and the staged effects of
// particular scenes (power flashes, the circling flyer, the mushroom summoning, the teleport).
#include <cmath>
#include <memory>

#include "ent/FighterBase.h"
#include "ent/HeroApi.h"
#include "ent/Npc.h"
#include "ent/fx/GivePower.h"
#include "ent/fx/SpriteFx.h"
#include "ent/z/Hero.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/Scroll.h"
#include "game/Sprite3d.h"
#include "h2d/Anim.h"
#include "h2d/Layers.h"
#include "h2d/Tile.h"
#include "h3d/Vector.h"
#include "h3d/mat/Material.h"
#include "h3d/mat/Pass.h"
#include "h3d/shader/ColorAdd.h"
#include "logic/Script.h"
#include "rt/Array.h"
#include "h3d/scene/Object.h"
#include "hxd/Math.h"
#include "hxd/Res.h"
#include "hxd/res/Image.h"
#include "hxd/res/Loader.h"
#include "map/Level.h"
#include "map/Trigger.h"
#include "rt/Error.h"

namespace ent {

namespace npc_specials {
namespace {

// n frames of w × h in a row of the summoning sheet, each centred on its middle.
std::vector<rt::Ref<h2d::Tile>> summonFrames(int y, int n) {
    // The y argument picks the row: the callers use rows 0, 64 and 128 with 4, 5 and 9 frames.
    // Offsets of -40 and -32 are half the frame size, which puts the tile's origin in its centre.
    auto sheet = hxd::Res::get_loader()->loadCache<hxd::res::Image>(rt::String("present/fx/mushbossSummon.png"));
    auto t = sheet->toTile();
    std::vector<rt::Ref<h2d::Tile>> frames;
    for (int i = 0; i < n; i++) frames.push_back(t->sub(i * 80, y, 80, 64, -40, -32));
    return frames;
}

// A 3D effect sprite of a model file at a place (the red missing-model box when the packs lack the file).
rt::Ref<Sprite3d> effectSprite(const char* model, double x, double y, double z) {
    // The caller has to start the animation and remove the sprite when it ends.
    auto s = rt::create<Sprite3d>(fx::modelKind(model));
    s->set_x(x);
    s->set_y(y);
    s->set_z(z);
    s->isFx = true;
    s->set_blendMode(Sprite::BlendMode::Add);
    return s;
}

// A signed random number between -s and s.
double jitter(double s) { return hxd::Math::srand(s); }

constexpr const char* POWER_MODEL = "futur/fx/getPower/Model.FBX";

// The character's model material "blob" (null without a model or without that material).
rt::Ref<h3d::mat::Material> blobOf(Sprite& s) {
    auto* s3 = dynamic_cast<Sprite3d*>(&s);
    return s3 && s3->obj ? s3->obj->getMaterialByName(rt::String("blob")) : nullptr;
}

// Does nothing without a material, so the power scene keeps its timing on models that have no
// "blob".
void attach(const rt::Ref<h3d::mat::Material>& m, const rt::Ref<h3d::shader::ColorAdd>& c) {
    if (m) m->mainPass()->addShader(c);
}

// The circling flyer's pick-up of the hero on the wing: its flags, and the step that runs each
// update after the flyer has moved.
struct Carry {
    // held: the hero is locked and drawn along. refused: it was let go and must leave the box
    // before it can be taken again. mounted: the script agreed, so it is drawn onto the mount
    // itself.
    bool held = false, refused = false, mounted = false;
};

// Returns the step to run once per update; the flags live in a shared block, so the step and the
// script's delayed answer see the same state. A free hero on the wing who enters the box is
// locked, the script is asked, and the hero is then either kept on the mount or released.
rt::Callback<void(double)> carrier(rt::Ref<Npc> self, rt::Ref<Entity> target) {
    auto st = std::make_shared<Carry>();
    return [self, target, st](double dt) {
        Game* g = self->game;
        auto* s3 = dynamic_cast<Sprite3d*>(self->sprite.get());
        rt::Ref<h3d::scene::Object> mount = s3 && s3->obj ? s3->obj->getObjectByName(rt::String("Dummy010")) : nullptr;
        auto* hero = g ? dynamic_cast<z::Hero*>(g->hero.get()) : nullptr;
        if (!mount || !hero) return;
        auto& hs = *hero->sprite;
        if (!st->held && hero->onWing && !hero->isLocked()) {
            // Measured in the mount's own space, so the box turns with the flyer. It reaches 10
            // along x and 3 along y to either side; height is not tested.
            auto local = mount->globalToLocal(rt::create<h3d::Vector>(hs.x, hs.y, hs.get_z()));
            bool inside = std::abs(local->y) < 3 && std::abs(local->x) < 10;
            if (!inside) {
                // Leaving the box clears the refusal, so the next approach asks again.
                st->refused = false;
            } else if (!st->refused) {
                // Set before the script is called, so that later updates do not ask a second time
                // while the answer is pending.
                st->held = true;
                hero->setLock(true);
                if (g->scroll) g->scroll->follow = target;
                // The script answers by setting "go" on this object before it finishes. It starts
                // as false, so a script that leaves it alone refuses, and so does a game without a
                // script.
                auto ask = rt::create<rt::Anon>();
                ask->set(rt::String("go"), rt::Value(false));
                rt::Ref<z::Hero> h(hero);
                rt::Callback<void()> answered = [g, h, st, ask] {
                    if (ask->get(rt::String("go")).isTrue()) {
                        st->mounted = true;
                        return;
                    }
                    // Let go: the hero sinks back to flying height, then flies on by itself and
                    // is not taken again before it has left the pick-up box.
                    st->held = false;
                    if (g->scroll) g->scroll->follow = rt::Ref<Entity>(h.get());
                    // The pull has stopped by now, otherwise it would lift the hero back towards
                    // 3.5. From that height the descent to 1.5 takes about 67 units of dt. The
                    // lock stays on until then, which also prevents a new pick-up on the way down.
                    g->event->waitUntil([h, st](double s) {
                        auto& sp = *h->sprite;
                        if (sp.get_z() < 1.5) {
                            h->setLock(false);
                            st->refused = true;
                            return true;
                        }
                        sp.set_z(sp.get_z() - 0.03 * s);
                        return false;
                    });
                };
                if (g->script)
                    g->script->call(rt::String("onFollowBigThing"), {rt::Value(ask)}, answered);
                else
                    answered();
            }
        }
        if (!st->held) return;
        // While the answer is pending the hero is held beside the mount, at (4, 8, 0) in its
        // space; once accepted, the hold point is the mount's origin.
        auto hold = mount->localToGlobal(st->mounted ? rt::create<h3d::Vector>(0.0, 0.0, 0.0)
                                                     : rt::create<h3d::Vector>(4.0, 8.0, 0.0));
        double hz = 3.5;
        // The share of the gap that remains after dt. One frame at dt = 1 closes 5%, and one at dt
        // = 2 closes 9.75%, the same as two single frames, so the pull does not depend on the
        // frame rate.
        double k = std::pow(0.95, dt);
        hero->targetRotation = std::atan2(hold->y - hs.y, hold->x - hs.x);
        hs.set_x(k * hs.x + (1 - k) * hold->x);
        hs.set_y(k * hs.y + (1 - k) * hold->y);
        // The height eases to the fixed 3.5, not to the hold point's own height, so the flyer's
        // rise and fall is not passed on.
        hs.set_z(k * hs.get_z() + (1 - k) * hz);
    };
}

}  // namespace
}  // namespace npc_specials

// Each name ends in one of three ways. Settings and effects that need no waiting fall through to
// done() at the bottom; staged scenes return early and call onEnd from their last step; unknown
// names go to the base together with onEnd. A new branch must pick one of these, or the script
// waits forever or is resumed twice.
void Npc::scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) {
    using namespace npc_specials;
    // A null name becomes an empty string, matches no branch and reaches the base.
    std::string n = name.isNull() ? std::string() : name.utf8();
    auto done = [onEnd] {
        if (onEnd) onEnd();
    };
    rt::Ref<Npc> self(this);
    Game* g = game;
    if (n == "autoTurn") {
        autoTurn = args.isTrue();
    } else if (n == "cardScript") {
        cardScript = rt::fromValue<rt::Callback<void(rt::Callback<void(bool)>)>>(args);
    } else if (n == "gravity") {
        allowGravity = args.isTrue();
    } else if (n == "restoreRot") {
        restoreRot = args.isTrue();
    } else if (n == "patrolEnd") {
        // The script's function is called with the continuation; the patrol resumes when it calls it.
        auto fn = rt::fromValue<rt::Ref<rt::Function>>(args);
        // A value that is not a function clears the hook, and the patrol then turns round by
        // itself at a dead end.
        if (fn)
            patrolEnd = [fn](Continuation next) {
                rt::Value a[] = {rt::toValue(next)};
                fn->call(a);
            };
        else
            patrolEnd = nullptr;
    } else if (n == "uncurseManaTree") {
        play(rt::String("stand"));
    } else if (n == "getPower") {
        Sprite::PlayOptions o;
        o.loop = false;
        // The script goes on when the character's gesture ends; the light effect removes itself on
        // its own time.
        o.onEnd = [self, onEnd] {
            self->play(rt::String("stand"));
            if (onEnd) onEnd();
        };
        play(rt::String("emote_threat"), o);
        auto fx3 = effectSprite(POWER_MODEL, sprite->x, sprite->y, sprite->get_z());
        Sprite::PlayOptions f;
        Sprite3d* raw = fx3.get();
        f.onEnd = [fx3] { fx3->remove(); };
        raw->play(rt::String(""), f);
        return;
    } else if (n == "givePower") {
        // A 2D character has neither the glowing material nor a model to send the power from.
        if (!dynamic_cast<Sprite3d*>(sprite.get())) return done();
        auto at = args.as<rt::Array>();
        // The target is checked before the glow starts, so a bad argument leaves the material
        // untouched.
        if (!at || at->length() < 2) rt::throwError(rt::Value(rt::String("givePower needs the point [x, y]")));
        double tx = at->get(0).toFloat(), ty = at->get(1).toFloat();
        auto blob = blobOf(*sprite);
        auto shader = rt::create<h3d::shader::ColorAdd>(0);
        // The shader's own colour vector, shared by the steps below: changing it changes the glow
        // directly.
        auto col = shader->color;
        attach(blob, shader);
        g->event->waitUntil([col](double dt) {
            // The blue part rises by 0.004 per unit of dt and passes 0.15 after 38 units, with red
            // and green at half of that, about 0.076.
            if (col->z > 0.15) return true;
            col->x = col->y = col->y + 0.002 * dt;
            col->z += 0.004 * dt;
            return false;
        });
        // The arrival scene, handed to the flying effect created below. It plays the power model
        // on the ground at the target, then fades the character's glow, and only after that lets
        // the script continue.
        rt::Callback<void()> land = [self, g, tx, ty, blob, shader, col, onEnd] {
            double z = g->level ? g->level->getHeight(tx, ty, self->sprite->get_z()) : 0;
            auto l = effectSprite(POWER_MODEL, tx, ty, z);
            l->isFx = false;
            // Additive blending can only brighten what is behind it, so the dirt meshes are
            // switched to alpha to show their own colour.
            for (auto* m : l->getMeshes())
                if (m->material && (m->name == rt::String("dirt01") || m->name == rt::String("dirt02")))
                    Sprite3d::initMaterial(*m->material, Sprite::BlendMode::Alpha);
            Sprite::PlayOptions o;
            o.loop = false;
            o.onEnd = [l, g, blob, shader, col, onEnd] {
                l->remove();
                attach(blob, shader);
                g->event->waitUntil([blob, shader, col, onEnd](double dt) {
                    // Once the glow has faded the shader is taken off the material, if there is
                    // one, and the script resumes.
                    if (col->z <= 0) {
                        if (blob) blob->mainPass()->removeShader(shader);
                        if (onEnd) onEnd();
                        return true;
                    }
                    col->x = col->y = col->y - 0.002 * dt;
                    col->z -= 0.004 * dt;
                    return false;
                });
            };
            l->play(rt::String(""), o);
        };
        rt::create<fx::GivePower>(this, land, tx, ty);
        return;
    } else if (n == "patrolBigThing") {
        auto area = rt::fromValue<rt::Ref<map::Trigger>>(args);
        // Kept in a shared cell because the angle has to last from one update to the next. A full
        // circle takes 2π / 0.003, about 2094 units of dt.
        auto angle = makeCell<double>(M_PI);
        // The camera's target: an object entity used only for its sprite's place.
        auto target = rt::create<Entity>(EntityKind::withObject(EntityKind::EObject, nullptr), 0.0, 0.0);
        // Taken out of play at once; the references held by the step and the carrier keep its
        // sprite usable as a camera target.
        target->remove();
        auto carry = carrier(self, target);
        event->waitUntil([self, area, angle, target, carry](double dt) {
            angle->value -= 0.003 * dt;
            // With the angle decreasing, the direction of travel is angle - π/2. The extra π/8
            // points the nose 22.5 degrees further, towards the inside of the circle.
            self->targetRotation = angle->value - M_PI / 2 - M_PI / 8;
            // Set directly as well, since turn() would approach the target rotation gradually.
            self->set_rotation(self->targetRotation);
            if (area) {
                self->sprite->set_x(area->x + 15 * std::cos(angle->value));
                self->sprite->set_y(area->y + 15 * std::sin(angle->value));
            }
            self->sprite->set_z(std::cos(angle->value) + 0.5);
            double rot = self->get_rotation();
            // The camera looks 5 tiles ahead of the flyer at a constant height of 2.
            target->sprite->set_x(self->sprite->x + 5 * std::cos(rot));
            target->sprite->set_y(self->sprite->y + 5 * std::sin(rot));
            target->sprite->set_z(2);
            carry(dt);
            // Never finished by its own result, so the flight goes on while the script has already
            // been resumed through done().
            return false;
        });
    } else if (n == "startMushFx") {
        // Sprite places are in tiles and the 2D layer is in pixels, hence the cell size.
        double c = g->level->cellSize;
        auto frames = summonFrames(0, 4);
        // This first row loops until summonMushFx takes the animation over from the field, so the
        // two actions have to come in that order.
        fx = rt::create<h2d::Anim>(frames, 20.0);
        fx->blendMode = h2d::BlendMode::Add;
        fx->set_x(sprite->x * c);
        fx->set_y((sprite->y + 0.6) * c);
        g->level->root2d->addChildAt(fx, Const::LAYER_HERO);
    } else if (n == "summonMushFx") {
        if (!fx) rt::throwError(rt::Value(rt::String("fx is null : startMushFx must be called before")));
        rt::Ref<h2d::Anim> a = fx;
        a->loop = false;
        a->speed = 15;
        a->play(summonFrames(64, 5));
        // The handlers use a plain pointer, since an animation whose own handler held a reference
        // to it would never be freed.
        h2d::Anim* raw = a.get();
        // Each stage replaces the handler that is running: it keeps itself alive until it returns.
        a->onAnimEnd = [raw, onEnd] {
            auto running = raw->onAnimEnd;
            // The last row follows the five frames of the second. At 15 frames a second the 14
            // frames take about 0.93 seconds, then the animation is removed and the script
            // resumes.
            raw->play(summonFrames(128, 9));
            raw->onAnimEnd = [raw, onEnd] {
                auto last = raw->onAnimEnd;
                raw->onAnimEnd = nullptr;
                raw->remove();
                if (onEnd) onEnd();
            };
        };
        return;
    } else if (n == "tp") {
        struct Part {
            rt::Ref<Sprite3d> p;
            double dz;
        };
        auto parts = std::make_shared<std::vector<Part>>();
        auto spawn = [self, parts] {
            auto& s = *self->sprite;
            // Drawn one by one, the last argument's first: a call's arguments have no set order.
            double dz = jitter(1.5), dy = jitter(0.3), dx = jitter(0.3);
            auto p = effectSprite("futur/fx/particles/TpPart.FBX", s.x + dx, s.y + dy, s.get_z() + dz);
            if (p->obj) p->obj->setRotate(M_PI / 2, 0, 0);
            p->set_scaleX(0.05);
            // Starts with no height and is stretched by the loop below.
            p->set_scaleY(0);
            p->set_colorAdd(rt::create<h3d::Vector>(1.0, 1.0, 1.0));
            p->set_alpha(0.8);
            parts->push_back({p, 0.2 + 0.3 * hxd::Math::random()});
        };
        // One particle is made right away because the loop below takes an empty list as the end.
        // If all of them were delayed, the first check could finish the scene before it began.
        spawn();
        for (int i = 0; i < 35; i++) g->event->wait(hxd::Math::random() * 0.1, spawn);
        auto acc = makeCell<double>(0.0);
        // Two things run side by side: the character turns white, shrinks and fades, while the
        // particles stretch, rise and fade. The script resumes when the last particle is gone, and
        // the character's sprite is left in its faded state.
        g->event->waitUntil([self, parts, acc, onEnd](double dt) {
            if (parts->empty()) {
                if (onEnd) onEnd();
                return true;
            }
            auto& s = *self->sprite;
            double a = acc->value;
            s.set_colorAdd(rt::create<h3d::Vector>(a, a, a));
            // Clamped at 0, because a negative scale would show the sprite mirrored and growing
            // again.
            s.set_scaleX(std::max(s.get_scaleX() - 0.06 * dt, 0.0));
            s.set_scaleY(std::max(s.get_scaleY() - 0.06 * dt, 0.0));
            acc->value += 0.2 * dt;
            // The fade waits until the added white has passed full strength, about 6 updates at dt
            // = 1.
            if (acc->value > 1) s.set_alpha(s.get_alpha() - 0.1 * dt);
            for (size_t i = 0; i < parts->size();) {
                auto& p = *(*parts)[i].p;
                p.set_scaleY(p.get_scaleY() + 0.25 * dt);
                p.set_z(p.get_z() + (*parts)[i].dz * dt);
                // At dt = 1 a particle passes 1.5 on its 7th update and then loses its 0.8 of
                // alpha in steps of 0.1, so it lasts about 14 updates.
                if (p.get_scaleY() > 1.5) p.set_alpha(p.get_alpha() - 0.1 * dt);
                if (p.get_alpha() <= 0) {
                    p.remove();
                    // The erase may free the sprite, so p must not be used after it. The index
                    // stays put because the next particle has moved into this slot.
                    parts->erase(parts->begin() + long(i));
                } else {
                    i++;
                }
            }
            return false;
        });
        return;
    } else {
        return Actionable::scriptSpecial(name, args, std::move(onEnd));
    }
    // Reached by the branches that did not return: the script continues in the same call.
    done();
}

}  // namespace ent
