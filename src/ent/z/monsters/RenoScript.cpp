// Reno's script commands (the fight's start, the transformation, the return for the second phase,
// the end of the colour grading, the split), his clones and the fight's glows.
#include <algorithm>
#include <cmath>

#include "ent/z/monsters/Reno.h"
#include "ent/z/projectiles/RenoShots.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/Scroll.h"
#include "game/Sfx.h"
#include "h2d/Anim.h"
#include "h2d/Layers.h"
#include "h2d/Tile.h"
#include "h3d/Matrix.h"
#include "h3d/Vector.h"
#include "h3d/pass/ColorMatrixShader.h"
#include "hxd/Math.h"
#include "hxd/Res.h"
#include "hxd/res/Image.h"
#include "hxd/res/Loader.h"
#include "hxd/snd/Channel.h"
#include "map/Level.h"
#include "map/fx/Env.h"
#include "map/fx/Scene.h"
#include "ui/UI.h"

namespace ent::z::monsters {

namespace reno_script {
namespace {

Sprite::PlayOptions opts(double speed, bool loop, rt::Callback<void()> onEnd = nullptr) {
    Sprite::PlayOptions o;
    o.speed = speed;
    o.loop = loop;
    o.onEnd = std::move(onEnd);
    return o;
}

void sound(Entity* e, const char* path) { Sfx::playIfPresent(rt::String(path), e); }

Game* gameOf(Entity* e) { return e->game ? e->game : Game::inst.get(); }

// Without a living hero the result is 1e9, so the "hero is near" tests below fail and the
// sequences run on their timers.
double heroDist(Entity* e) {
    Game* g = gameOf(e);
    return g && g->hero && !g->hero->isRemoved() ? e->getDistTo(g->hero.get()) : 1e9;
}

// Gives null when there is no loader or the picture is not found; the effects that use it are then
// left out while the sequence goes on.
rt::Ref<h2d::Tile> image(const char* path) {
    auto loader = hxd::Res::get_loader();
    if (!loader) return nullptr;
    auto img = loader->loadCacheIfExists<hxd::res::Image>(rt::String(path));
    return img ? img->toTile() : nullptr;
}

// A glow in the fight's light layer, centred on its picture, added in.
rt::Ref<h2d::Bitmap> glow(const char* path) {
    // The light layer is created by the "start" command. Until then there is nowhere to put a
    // glow, and the result is null.
    auto t = image(path);
    if (!t || !Reno::lights()) return nullptr;
    auto b = rt::create<h2d::Bitmap>(t->center(), Reno::lights());
    b->blendMode = h2d::BlendMode::Add;
    return b;
}

// The scroll takes the strength before the duration, the reverse of the order used here.
void shake(Entity* from, double duration, double strength) {
    Game* g = gameOf(from);
    if (g && g->scroll) g->scroll->shake(rt::Ref<Entity>(from), strength, duration);
}

}  // namespace
}  // namespace reno_script


// Tile positions are multiplied by cs() because the light layer works in pixels. If the glow
// cannot be made, `energyLight` is null, so code that uses it has to test it.
void Reno::addSmallLight() {
    energyLight = reno_script::glow("present/fx/renoEnergySmall.png");
    if (!energyLight) return;
    energyLight->set_x(sprite->x * cs());
    energyLight->set_y(sprite->y * cs());
}

// Runs one script command by name and hands unknown names to Mob. The script's callback comes at
// different times: after the whole sequence for "transform", on reappearing for "respawn", after
// the fade for "removeAmbient" and at once for "duplicate". "start" does not call it.
void Reno::scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) {
    Game* g = reno_script::gameOf(this);
    rt::Ref<Reno> self(this);
    if (name == rt::String("start")) {
        // The fight runs from here; the script is not told when anything of it ends.
        if (g && g->ui) g->ui->initBossLife(rt::Ref<Entity>(this));
        phase = 1;
        // An existing ring is kept, so this block does not add seven more spheres to it.
        if (bolts.empty()) {
            double b = hxd::Math::random() * M_PI * 2;
            for (int i = 0; i < 7; i++) {
                // The spheres are spread evenly, 2π/7 or about 0.9 radians apart, from a random
                // first angle. Each appears after its own random delay of up to 0.3, by which time
                // he may be gone or dead; that is why the callback checks first.
                double a = b + i * 2 * M_PI / 7;
                event->wait(hxd::Math::random() * 0.3, [self, a] {
                    if (self->isRemoved() || self->state.kind == MobState::Dead) return;
                    self->bolts.push_back(
                        rt::create<projectiles::RenoSphere>(self->area, rt::Ref<Entity>(self), self->ray, a));
                });
            }
        }
        // This channel is kept in `chan` so that "transform" can stop it when the ring is
        // absorbed.
        chan = Sfx::playIfPresent(rt::String("sfxBank/mobs/reno_ballscircle.ogg"), nullptr, 1, true);
        Sfx::playIfPresent(rt::String("sfxBank/mobs/reno_ballscircle.ogg"), nullptr);
        // The layer is shared by all Renos and may be left from an earlier fight, so it is taken
        // down before a new one replaces it.
        if (lights()) lights()->remove();
        lights() = rt::create<h2d::Sprite>();
        if (g && g->level && g->level->root2d) g->level->root2d->add(lights(), Const::LAYER_HERO + 1);
        auto fight = rt::create<map::fx::Env>();
        fight->goto_(rt::String("renoFight"), nullptr, 0);
        // The filter receives the light layer and two colour matrices: the "renoFight" one first
        // and the "renoBolt" one as its second. "removeAmbient" later fades the same pair.
        ambient = rt::create<h2d::filter::Ambient>(lights(), fight->getColorMatrix());
        if (g && g->sfx && g->sfx->fx) g->sfx->fx->set_filter(ambient);
        auto bolt = rt::create<map::fx::Env>();
        bolt->goto_(rt::String("renoBolt"), nullptr, 0);
        auto& sh = ambient->pass->matrixShader();
        sh.set_hasSecondMatrix(true);
        sh.matrix2 = bolt->getColorMatrix();
        sh.constModified = true;
        auto cell = makeCell<double>(0);
        event->waitUntil([self, cell](double dt) {
            // The first teleport starts the cycle of actions. It comes after about 100 steps, or
            // sooner if the hero walks up to him.
            if (cell->value > 100 || reno_script::heroDist(self.get()) < 2.5) {
                self->set_state(MobState::Tp);
                return true;
            }
            cell->value += dt;
            return false;
        });
        return;
    }
    // The spheres leave the ring one by one, fly into him and vanish. When none are left he
    // blinks, bursts into the new form and takes his second stance. scriptLock is held from here
    // until just before the script is called back.
    if (name == rt::String("transform")) {
        scriptLock = true;
        play(rt::String("power"));
        event->wait(0.3, [self] { self->play(rt::String("power_loop"), reno_script::opts(2, true)); });
        struct Absorbed {
            rt::Ref<projectiles::RenoSphere> b;
            double sp = 0;
        };
        auto absorbed = rt::create<rt::Cell<std::vector<Absorbed>>>();
        // A copy, because the delayed callbacks remove spheres from `bolts` while this list is
        // being worked off.
        auto spheres = bolts;
        for (size_t k = 1; k <= spheres.size(); k++) {
            auto s = spheres[k - 1];
            // Counting from 1 puts the first sphere at 0.25 and the seventh at 1.75. Each one
            // passes from `bolts` to `absorbed`, so it is in one of the two lists until it is
            // gone.
            event->wait(0.25 * double(k), [self, s, absorbed] {
                s->chop = true;
                absorbed->value.push_back({s, 0});
                auto& l = self->bolts;
                l.erase(std::remove(l.begin(), l.end(), s), l.end());
                reno_script::sound(self.get(), "sfxBank/mobs/reno_absorbBalls.wav");
            });
        }
        if (chan) chan->stop();
        chan = nullptr;
        event->waitUntil([self, absorbed, onEnd](double dt) {
            Reno& r = *self;
            auto& list = absorbed->value;
            // Both lists are needed. `absorbed` is still empty before the first sphere sets out,
            // and `bolts` is already empty while the last one is in flight. With no ring at all
            // the condition holds at once and the sequence goes on.
            if (r.bolts.empty() && list.empty()) {
                r.play(rt::String("power_blink"), reno_script::opts(1, false, [self, onEnd] {
                           Reno& r = *self;
                           Game* g = reno_script::gameOf(&r);
                           auto puff = r.teleportPuff(false);
                           rt::Ref<h2d::Anim> burst;
                           if (auto t = reno_script::image("present/fx/transfEnergy.png"); t && g && g->level && g->level->root2d) {
                               auto frames = t->split(4);
                               // Moves each frame 24 pixels left and 80 up, so that his position
                               // falls on the point (24, 80) inside the picture.
                               for (auto& f : frames) {
                                   f->dx -= 24;
                                   f->dy -= 80;
                               }
                               burst = rt::create<h2d::Anim>(frames);
                               burst->set_x(r.sprite->x * r.cs());
                               burst->set_y(r.sprite->y * r.cs());
                               g->level->root2d->add(burst, Const::LAYER_HERO - 1);
                           }
                           reno_script::shake(&r, 1.8, 3);
                           r.play(rt::String("power_full"));
                           reno_script::sound(&r, "sfxBank/mobs/super_reno.wav");
                           r.event->wait(2, [self, burst, puff, onEnd] {
                               if (burst) burst->remove();
                               if (puff) puff->remove();
                               self->play(rt::String("stance2"));
                               // Unlocked before the callback, so a command the script gives from
                               // there does not find him still locked.
                               self->scriptLock = false;
                               if (onEnd) onEnd();
                           });
                       }));
                auto big = reno_script::glow("present/fx/renoEnergy.png");
                if (big) {
                    big->set_x(r.sprite->x * r.cs());
                    big->set_y((r.sprite->y - 1) * r.cs());
                    big->alpha = 0;
                    auto t = makeCell<double>(0);
                    // The glow brightens with a random flicker of up to 0.2. At dt 1 it can reach
                    // full strength from step 100 and does so by about step 120. The small light
                    // is added once, when this step ends.
                    r.event->waitUntil([self, big, t](double dt) {
                        if (big->alpha >= 1) {
                            big->alpha = 1;
                            self->addSmallLight();
                            return true;
                        }
                        t->value += 0.01 * dt;
                        big->alpha = (t->value - 0.2 * hxd::Math::random()) * dt;
                        return false;
                    });
                    // Fades once he stands in his second form; ends with the glow (the layer may
                    // outlive it).
                    r.event->waitUntil([self, big](double dt) {
                        if (self->sprite->get_currentAnim() != rt::String("stance2")) return false;
                        // At dt 1 a full glow is gone after 13 steps.
                        big->alpha -= 0.08 * dt;
                        if (big->alpha > 0) return false;
                        big->remove();
                        return true;
                    });
                }
                return true;
            }
            // The index moves on only for a sphere that stays; after an erase the next one has
            // slid into the same place.
            for (size_t i = 0; i < list.size();) {
                auto& e = list[i];
                auto& bs = *e.b->sprite;
                // Within 0.15 tiles on both axes the sphere counts as arrived. It then shrinks and
                // fades by a tenth per step, and its end shakes the screen a little.
                if (std::abs(bs.x - r.sprite->x) < 0.15 && std::abs(bs.y - r.sprite->y) < 0.15) {
                    // Full alpha marks the first step after arrival, so a sphere sets off at most
                    // one white flash. The flash is skipped while an earlier tint is still on.
                    if (bs.get_alpha() == 1 && !r.sprite->get_colorAdd()) {
                        r.sprite->set_colorAdd(rt::create<h3d::Vector>(1, 1, 1));
                        r.event->wait(0.1, [self] { self->sprite->set_colorAdd(nullptr); });
                    }
                    bs.set_scaleX(bs.get_scaleX() - 0.1 * dt);
                    bs.set_alpha(bs.get_alpha() - 0.1 * dt);
                    if (bs.get_alpha() <= 0) {
                        e.b->remove();
                        list.erase(list.begin() + long(i));
                        reno_script::shake(&r, 1, 0.7);
                        continue;
                    }
                }
                bs.x += (r.sprite->x - bs.x) * e.sp * dt;
                bs.y += (r.sprite->y - bs.y) * e.sp * dt;
                // The pull starts at 0 and grows to 0.1, at dt 1 within five steps, so a sphere
                // leaves its orbit gently instead of jerking towards him.
                e.sp = std::min(e.sp + 0.02 * dt, 0.1);
                i++;
            }
            return false;
        });
        return;
    }
    if (name == rt::String("respawn")) {
        // He returns above the area, facing down. With ray 5 and cy 0.8 that is 5.5 tiles over the
        // centre.
        sprite->x = ax;
        sprite->y = ay - ray * cy - 1.5;
        targetRotation = M_PI / 2;
        set_rotation(targetRotation);
        respawn(15, [self, onEnd] {
            // The wider ray and the second phase are set once he is back, so the position above is
            // still worked out with the old ray.
            self->set_state(MobState::Stand);
            self->play(rt::String("stance"));
            self->ray = 8;
            self->phase = 2;
            if (onEnd) onEnd();
        });
        return;
    }
    if (name == rt::String("removeAmbient")) {
        // Two fresh environments start from the profiles the filter was built with, so the fade
        // begins without a jump in colour.
        auto a = makeEnv("renoFight"), b = makeEnv("renoBolt");
        a->goto_(rt::String(), nullptr, 1);
        b->goto_(rt::String(), nullptr, 1);
        rt::Ref<h2d::filter::Ambient> filter = ambient;
        // Without the game's event queue there is no fade, but the script must still be answered
        // or it would go on waiting.
        if (!g || !g->event) {
            if (onEnd) onEnd();
            return;
        }
        auto done = makeCell<bool>(false);
        // The fade runs on the game's events instead of his own, so it does not depend on him. It
        // holds its own reference to the filter, because `ambient` is cleared at the end of this
        // branch.
        g->event->waitUntil([a, b, filter, done](double dt) {
            if (done->value) return true;
            a->update(dt);
            b->update(dt);
            if (filter && filter->pass) {
                auto& sh = filter->pass->matrixShader();
                sh.matrix = a->getColorMatrix();
                sh.matrix2 = b->getColorMatrix();
            }
            return false;
        });
        Game* game = g;
        // 1.1 is a little more than the 1 given to both transitions, so they can finish before the
        // filter goes.
        g->event->wait(1.1, [game, filter, done, onEnd] {
            // The filter leaves the node that holds it, and the fade's step ends with it.
            done->value = true;
            // The comparison leaves a filter alone that something else has put there in the
            // meantime.
            if (game->sfx && game->sfx->fx && game->sfx->fx->filter == filter) game->sfx->fx->set_filter(nullptr);
            if (onEnd) onEnd();
        });
        ambient = nullptr;
        return;
    }
    if (name == rt::String("duplicate")) {
        duplicate();
        if (onEnd) onEnd();
        return;
    }
    Mob::scriptSpecial(name, args, std::move(onEnd));
}

rt::Ref<map::fx::Env> Reno::makeEnv(const char* profile) {
    auto e = rt::create<map::fx::Env>();
    e->goto_(rt::String(profile), nullptr, 0);
    return e;
}

// Makes `nb` faint clones at his own position and lets them glide to their targets while he stands
// still. Each then teleports out on its own account: when the hero comes near it, or shortly after
// it has arrived. The list holds the clones still on their way.
void Reno::duplicate() {
    Game* g = reno_script::gameOf(this);
    if (g && g->hero) targetRotation = g->hero->sprite->y < sprite->y ? -M_PI / 2 : M_PI / 2;
    struct Entry {
        rt::Ref<Reno> c;
        double tx;
    };
    auto list = rt::create<rt::Cell<std::vector<Entry>>>();
    auto targets = cloneTargets(sprite->x, nb);
    for (int32_t i = 0; i < nb; i++) {
        // The last argument makes it a slave. It is created on top of the master and takes over
        // his current rotation, so the split starts out as one figure.
        auto c = rt::create<Reno>(kind.name, sprite->x, sprite->y, true);
        c->targetRotation = get_rotation();
        c->set_rotation(get_rotation());
        c->sprite->set_alpha(0.25);
        c->sprite->removeShadow();
        c->synchronizedAttack = true;
        c->play(rt::String("stance2"));
        c->addSmallLight();
        list->value.push_back({c, targets[size_t(i)]});
    }
    // The step below acts on the master only while he stands, so this has to come first.
    set_state(MobState::Stand);
    synchronizedAttack = true;
    rt::Ref<Reno> self(this);
    event->waitUntil([self, list](double dt) {
        Reno& m = *self;
        auto& l = list->value;
        // A hero within 3 tiles of the master ends the split for all who are still gliding: they
        // become fully visible and teleport together with him. Clones that have arrived are no
        // longer in the list and follow their own timer.
        if (m.state.kind == MobState::Stand && reno_script::heroDist(&m) < 3) {
            for (auto& e : l) {
                e.c->sprite->set_alpha(1);
                e.c->set_state(MobState::Tp);
            }
            m.set_state(MobState::Tp);
            return true;
        }
        // Reached when the last clone has left the list, or at once when `nb` is 0. His wait of
        // 0.55 is slightly longer than the 0.5 of an arrived clone, so he follows just after it.
        if (l.empty()) {
            m.event->wait(0.55, [self] {
                if (self->state.kind == MobState::Stand) self->set_state(MobState::Tp);
            });
            return true;
        }
        for (size_t i = 0; i < l.size();) {
            auto c = l[i].c;
            double tx = l[i].tx;
            // A clone struck down on the way leaves the list here, otherwise the master would wait
            // for it for good.
            if (c->isRemoved()) {
                l.erase(l.begin() + long(i));
                continue;
            }
            // A hero close to one clone sends off that clone alone; the others glide on.
            if (reno_script::heroDist(c.get()) < 3) {
                c->sprite->set_alpha(1);
                c->set_state(MobState::Tp);
                l.erase(l.begin() + long(i));
                continue;
            }
            if (std::abs(tx - c->sprite->x) < 0.1) {
                c->event->wait(0.5, [c] {
                    if (c->state.kind == MobState::Stand) c->set_state(MobState::Tp);
                });
                c->sprite->set_alpha(1);
                l.erase(l.begin() + long(i));
                continue;
            }
            // A tenth of the remaining way per step: at dt 1 a target 3 tiles off is reached after
            // 33 steps. The alpha rises from 0.25 to 1 in about 15, so a clone is solid well
            // before it arrives.
            c->sprite->x += (tx - c->sprite->x) * 0.1 * dt;
            c->sprite->set_alpha(c->sprite->get_alpha() + 0.05 * dt);
            i++;
        }
        return false;
    });
}

}  // namespace ent::z::monsters
