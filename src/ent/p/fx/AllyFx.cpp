/*
 * Draws an ally's arrival and departure as steps queued on the game's event queue. The era picks
 * the 2D or the 3D pair, and each queued step holds a counted reference to this object, so it
 * lives while they run. Steps test gone() before touching the figure, and the ways a departure can
 * end meet in removeFigure, which does its work once. The dt they receive counts frames, sixty to
 * the second, so speeds are in cells per frame.
 */
#include "ent/p/fx/AllyFx.h"

#include <algorithm>
#include <cmath>

#include "ent/fx/SpriteFx.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/Sprite.h"
#include "game/Sprite3d.h"
#include "game/WaitEvent.h"
#include "h2d/SpriteBatch.h"
#include "h3d/Vector.h"
#include "h3d/scene/Object.h"
#include "hxd/Math.h"
#include "map/Level.h"
#include "rt/Reflect.h"

namespace ent::p::fx {

QV_REFLECT(ent::p::fx::AllyFx, "ent.p.fx.AllyFx") {}

using hxd::Math;
using z::fx::facingE;
using z::fx::LineFx;

namespace {
// A new vector per call, so no two sprites share one and changing one's light leaves the others
// alone.
rt::Ref<h3d::Vector> white(double k) { return rt::create<h3d::Vector>(k, k, k); }
}  // namespace

void AllyFx::construct(const rt::Ref<Npc>& f, Ally a) {
    game = Game::inst.get();
    level = game ? game->level : nullptr;
    figure = f;
    ally = a;
}

// The last test matters when there is no level at all: two null references compare equal, yet
// there is nothing to draw in.
bool AllyFx::gone() const { return !game || !figure || figure->isRemoved() || game->level != level || !level; }

void AllyFx::removeFigure() {
    // Several queued steps may each find the figure gone and call this; the flag lets the first do
    // the work and count it. Streaks still waiting on their delay read the same flag and do not
    // appear.
    if (removed) return;
    removed = true;
    removals++;
    if (appear) appear->end();
    if (leave) leave->end();
    for (auto& s : streaks) s.s->remove();
    streaks.clear();
    if (figure && !figure->isRemoved()) figure->remove();
    // A removed figure runs no more updates, so a step left on its own queue would hold it (and,
    // through it, itself) until the level changed: its part is over, its queue goes now.
    if (figure && figure->event) figure->event->clear(true);
}

void AllyFx::fxAppear(rt::Callback<void()> play) {
    if (Entity::era() == RestrictTime::Futur) {
        // In 3D the play starts before anything here has tested gone(), so the callback has to
        // make that test itself; appear3D repeats it afterwards.
        if (play) play();
        appear3D();
    } else {
        appear2D(std::move(play));
    }
}

void AllyFx::fxDisappear() {
    // leave2D and leave3D use the figure and the level without testing them, so they rely on this
    // line.
    if (gone()) return removeFigure();
    if (Entity::era() == RestrictTime::Futur)
        leave3D();
    else
        leave2D();
}

// ---- 2D

void AllyFx::appear2D(rt::Callback<void()> play) {
    if (gone()) return;
    auto& sp = *figure->sprite;
    double cell = level->cellSize;
    rt::Ref<AllyFx> self(this);
    if (ally == Ally::Deza) {
        int E = facingE(sp.dir);
        appear = rt::create<LineFx>(figure.get(), sp.x * cell, sp.y * cell, Const::LAYER_HERO, true);
        for (auto& l : appear->lines) {
            // Starts 0.5 to 1.5 cells behind the resting place and closes in at 0.3 to 0.5 cells
            // per frame: a row one cell away at 0.4 arrives in the third frame.
            l.pix->x = l.tx - (Math::random() + 0.5) * cell * E;
            l.spx = (Math::random() * 0.2 + 0.3) * E;
        }
        sp.set_visible(false);
        game->event->waitUntil([self, cell, play](double dt) {
            if (self->gone()) return self->removeFigure(), true;
            auto& fx = *self->appear;
            bool moving = false;
            for (auto& l : fx.lines) {
                auto& p = *l.pix;
                p.x += l.spx * cell * dt;
                // Snapping to the exact target is what lets the next line compare doubles for
                // equality; an overshoot left as it is would count as moving for good.
                if ((l.spx > 0 && p.x >= l.tx) || (l.spx < 0 && p.x <= l.tx)) p.x = l.tx;
                if (p.x != l.tx) moving = true;
            }
            if (moving) return false;
            // The silhouette goes before the real sprite shows, so the two are not seen together.
            // The play comes last because it moves the sprite, while these rows aim at fixed
            // places.
            fx.end();
            self->figure->sprite->set_visible(true);
            if (play) play();
            return true;
        });
        return;
    }
    bool rariza = ally == Ally::Rariza;
    if (rariza && play) play();
    // Rariza comes down by losing z while y stays put, so the silhouette is drawn higher by that
    // z; Vadid comes down by y itself and needs no lift.
    double lift = rariza ? sp.get_z() : 0;
    appear = rt::create<LineFx>(figure.get(), sp.x * cell, (sp.y - lift) * cell,
                                rariza ? Const::LAYER_HERO : Const::LAYER_HERO + 1, false);
    for (auto& l : appear->lines) {
        l.pix->y = l.ty - (Math::random() + 0.5) * cell;
        l.spy = rariza ? Math::random() * 0.2 + 0.3 : Math::random() * 0.1 + 0.15;
    }
    sp.set_visible(false);
    game->event->waitUntil([self, cell, rariza](double dt) {
        if (self->gone()) return self->removeFigure(), true;
        auto& fx = *self->appear;
        bool moving = false;
        for (auto& l : fx.lines) {
            // A column at rest is skipped, so the step ends when the slowest one lands.
            if (l.pix->y >= l.ty) continue;
            l.pix->y += l.spy * cell * dt;
            if (l.pix->y >= l.ty) l.pix->y = l.ty;
            else moving = true;
        }
        auto& s = *self->figure->sprite;
        if (moving) {
            // The figure is already falling while its columns assemble, so the whole batch follows
            // it; the columns' own offsets are relative to the batch.
            if (fx.batch) fx.batch->set_y((rariza ? s.y - s.get_z() : s.y) * cell);
            return false;
        }
        fx.end();
        s.set_visible(true);
        return true;
    });
    if (!rariza && play) play();
}

void AllyFx::leave2D() {
    auto& sp = *figure->sprite;
    double cell = level->cellSize;
    bool rows = ally == Ally::Deza;
    int E = facingE(sp.dir);
    leave = rt::create<LineFx>(figure.get(), sp.x * cell, sp.y * cell, Const::LAYER_HERO, rows);
    for (auto& l : leave->lines) {
        if (rows) {
            // Splits the rows into two groups. With k at -0.5 the speed lies between -0.025 and
            // 0.1, so these hang back and a few drift backwards; with k at 1 it lies between 0.1
            // and 0.35. The spread between them is what tears the picture.
            double k = Math::random() < 0.5 ? -0.5 : 1;
            l.spx = (Math::random() * 0.25 * k + 0.1) * E;
        } else {
            l.spy = ally == Ally::Rariza ? Math::random() * 0.5 + 0.1 : Math::random() * 0.2 + 0.1;
        }
    }
    sp.set_visible(false);
    // Length of the flight in frames. Vadid's lines are the slower ones, at most 0.3 cells per
    // frame against Rariza's 0.6, and get two frames more.
    double limit = ally == Ally::Vadid ? 7 : 5;
    rt::Ref<AllyFx> self(this);
    game->event->wait(0.05, [self, cell, rows, limit] {
        // The figure can be removed or the level changed during the short hold, before the moving
        // step exists to notice it.
        if (self->gone()) return self->removeFigure();
        self->game->event->waitUntil([self, cell, rows, limit](double dt) {
            if (self->gone()) return self->removeFigure(), true;
            auto& fx = *self->leave;
            for (auto& l : fx.lines) {
                if (rows) l.pix->x += l.spx * cell * dt;
                else l.pix->y -= l.spy * cell * dt;
            }
            if (fx.elapsed > limit) {
                self->removeFigure();
                return true;
            }
            fx.elapsed += dt;
            return false;
        });
    });
}

// ---- 3D

void AllyFx::shower(std::function<void(Streak&)> make) {
    rt::Ref<AllyFx> self(this);
    auto one = [self, make] {
        // Tested again per streak because most are made after a delay: one added after
        // removeFigure had emptied the list would have no step left to take it away.
        if (self->gone() || self->removed) return;
        auto& f = *self->figure->sprite;
        Streak st;
        st.s = rt::create<Sprite3d>(::ent::fx::modelKind("futur/fx/particles/TpPart.FBX"));
        st.s->set_x(f.x);
        st.s->set_y(f.y);
        st.s->set_z(f.get_z());
        st.s->set_colorAdd(white(1));
        make(st);
        self->streaks.push_back(std::move(st));
    };
    // The first streak is made at once because the steps queued after this call stop on an empty
    // list. It also outlasts the delays: at the quickest, Rariza's arrival loses 0.1 of its 0.6
    // alpha per frame, which takes six frames, or 0.1 s.
    one();
    for (int i = 0; i < 35; i++) game->event->wait(Math::random() * 0.1, one);
}

bool AllyFx::stepStreaks(double dt, const std::function<void(Streak&, double)>& step) {
    for (size_t i = 0; i < streaks.size();) {
        auto& s = streaks[i];
        step(s, dt);
        // A faded streak is taken out of the scene and the list together. The index stays put
        // after the erase, since the next streak has moved into this slot.
        if (s.s->get_alpha() <= 0) {
            s.s->remove();
            streaks.erase(streaks.begin() + std::ptrdiff_t(i));
            continue;
        }
        i++;
    }
    return !streaks.empty();
}

void AllyFx::appear3D() {
    // The play started just before this may already have ended the power.
    if (gone()) return;
    rt::Ref<AllyFx> self(this);
    auto* m = dynamic_cast<Sprite3d*>(figure->sprite.get());
    int dir = figure->sprite->dir, E = facingE(dir);
    bool deza = ally == Ally::Deza;
    if (m) {
        // Deza arrives stretched and settles to normal size; the others start with no width, twice
        // as tall, and grow in as they come down to height.
        if (deza) {
            m->set_scaleX(1 + std::abs(E));
            m->set_scaleY(1 + std::abs((dir >> 2) - 1));
        } else {
            m->set_scaleX(0);
            m->set_scaleY(0);
        }
        m->set_scaleZ(deza ? 1 : 2);
        m->set_colorAdd(white(1));
        game->event->waitUntil([self, deza](double dt) {
            // Stops without removing the figure; the streak step queued below does that.
            if (self->gone()) return true;
            auto* m = dynamic_cast<Sprite3d*>(self->figure->sprite.get());
            if (deza) {
                if (m->get_scaleX() < 1 || m->get_scaleY() < 1) {
                    m->set_scaleX(1);
                    m->set_scaleY(1);
                    m->set_colorAdd(nullptr);
                    return true;
                }
                if (m->get_scaleX() > 1) m->set_scaleX(m->get_scaleX() - 0.1 * dt);
                if (m->get_scaleY() > 1) m->set_scaleY(m->get_scaleY() - 0.1 * dt);
                m->set_colorAdd(white(std::min(1.0, m->get_scaleX() - 1)));
                return false;
            }
            // Width gains 0.1 per frame and is full after about ten, while height falls from 2 by
            // 0.08 and passes 1 after thirteen. Width is therefore pinned to 1 and the light
            // cleared again in the very step that ends on the height test.
            if (m->get_scaleX() >= 1) {
                m->set_scaleX(1);
                m->set_scaleY(1);
                m->set_colorAdd(nullptr);
            }
            if (m->get_scaleZ() < 1) {
                m->set_scaleZ(1);
                return true;
            }
            m->set_scaleX(m->get_scaleX() + 0.1 * dt);
            m->set_scaleY(m->get_scaleY() + 0.1 * dt);
            m->set_scaleZ(m->get_scaleZ() - 0.08 * dt);
            m->set_colorAdd(white(std::min(1.0, m->get_scaleZ() - 1)));
            return false;
        });
    }
    Ally a = ally;
    double face = figure->get_rotation();
    shower([a, E, face](Streak& st) {
        auto& s = *st.s;
        if (a == Ally::Deza) {
            // Deza's streaks are long and flat and start around half a cell behind the figure,
            // flying the way it faces. The others below are tall and thin and start above it,
            // since y grows downwards.
            s.set_x(s.x + Math::srand(0.4) - 0.5 * E);
            s.set_y(s.y - Math::random() * 1.5);
            s.set_z(s.get_z() + Math::srand(0.4));
            if (s.obj) s.obj->setRotate(0, 0, face);
            s.set_scaleX(5);
            s.set_scaleY(0.1);
            s.set_alpha(0.7);
            st.dx = (Math::random() * 0.15 + 0.05) * E;
            return;
        }
        bool rariza = a == Ally::Rariza;
        s.set_x(s.x + Math::srand(0.4));
        s.set_y(s.y - (rariza ? 3 : 2) + Math::srand(1));
        s.set_z(s.get_z() + Math::srand(0.4));
        s.set_scaleX(0.1);
        s.set_scaleY(5);
        s.set_alpha(0.6);
        st.dy = rariza ? Math::random() * 0.2 + 0.1 : Math::random() * 0.3 + 0.1;
    });
    game->event->waitUntil([self, a](double dt) {
        if (self->gone()) return self->removeFigure(), true;
        return !self->stepStreaks(dt, [a](Streak& st, double dt) {
            auto& s = *st.s;
            s.set_x(s.x + st.dx * dt);
            s.set_y(s.y + st.dy * dt);
            // Drawn anew each step, so streaks made together fade out at different times. Vadid's
            // lose 0.03 per frame on average, about twenty frames from an alpha of 0.6; Rariza's
            // last six to twelve.
            double loss = a == Ally::Deza    ? Math::random() * 0.07 + 0.01
                          : a == Ally::Vadid ? Math::random() * 0.04 + 0.01
                                             : Math::random() * 0.05 + 0.05;
            if (a == Ally::Rariza) s.set_scaleY(s.get_scaleY() - 0.3 * dt);
            s.set_alpha(s.get_alpha() - loss * dt);
        });
    });
}

void AllyFx::leave3D() {
    rt::Ref<AllyFx> self(this);
    auto& sp = *figure->sprite;
    int E = facingE(sp.dir);
    double face = figure->get_rotation();
    Ally a = ally;
    if (a == Ally::Deza) {
        sp.set_blendMode(Sprite::BlendMode::Alpha);
        game->event->waitUntil([self, E](double dt) {
            // Ends without removing anything: the streak step below owns the removal, so a model
            // that fades first simply waits, invisible, for the last streak.
            if (self->gone()) return true;
            auto* m = dynamic_cast<Sprite3d*>(self->figure->sprite.get());
            if (!m || m->get_alpha() <= 0) return true;
            // The fade waits for the stretch: from a scale of 1 the model needs about five frames
            // to pass 1.5, then about seven more to vanish.
            if (m->get_scaleX() > 1.5) m->set_alpha(m->get_alpha() - 0.15 * dt);
            m->set_scaleX(m->get_scaleX() + 0.1 * dt);
            m->set_x(m->x + E * 0.1 * dt);
            m->set_colorAdd(white(m->get_scaleX() * 0.35));
            return false;
        });
        shower([E, face](Streak& st) {
            auto& s = *st.s;
            s.set_x(s.x + Math::srand(0.4) + 0.5 * E);
            s.set_y(s.y - Math::random() * 1.5);
            s.set_z(s.get_z() + Math::srand(0.4) + 0.5);
            if (s.obj) s.obj->setRotate(0, 0, face);
            s.set_scaleX(3);
            s.set_scaleY(0.1);
            s.set_alpha(0.7);
            st.dx = (Math::random() * 0.05 + 0.025) * E;
        });
        game->event->waitUntil([self](double dt) {
            if (self->gone()) return self->removeFigure(), true;
            bool any = self->stepStreaks(dt, [](Streak& st, double dt) {
                auto& s = *st.s;
                s.set_x(s.x + st.dx * dt);
                // Raising the factor to dt makes the slowdown independent of the frame rate: two
                // half frames multiply to the same 0.95 as one whole frame.
                st.dx *= std::pow(0.95, dt);
                s.set_scaleX(s.get_scaleX() - 0.3 * dt);
                s.set_alpha(s.get_alpha() - (Math::random() * 0.07 + 0.01) * dt);
            });
            if (any) return false;
            self->removeFigure();
            return true;
        });
        return;
    }
    bool rariza = a == Ally::Rariza;
    shower([rariza](Streak& st) {
        auto& s = *st.s;
        s.set_x(s.x + Math::srand(0.3));
        s.set_y(s.y - 1 + Math::srand(1));
        s.set_z(s.get_z() + Math::srand(0.3));
        s.set_scaleX(0.1);
        s.set_scaleY(0);
        s.set_alpha(0.8);
        st.dy = rariza ? Math::random() * 0.2 + 0.1 : Math::random() * 0.3 + 0.2;
    });
    // Shared, so the light level carries over from one call of the step to the next. It rises by
    // 0.2 per frame and passes 1 in the sixth, which is when the model begins to fade.
    auto t = std::make_shared<double>(0);
    double shrink = rariza ? 0.06 : 0.1, fade = rariza ? 0.1 : 0.15;
    game->event->waitUntil([self, t, shrink, fade](double dt) {
        // The end is set by the streaks, not by the model. They grow 0.25 per frame, begin to fade
        // past 1.3 in the sixth, and are gone 8 to 16 frames later.
        if (self->gone() || self->streaks.empty()) return self->removeFigure(), true;
        if (auto* m = dynamic_cast<Sprite3d*>(self->figure->sprite.get())) {
            m->set_colorAdd(white(*t));
            // Held at zero, because a negative scale would turn the model inside out and let it
            // grow again.
            m->set_scaleX(std::max(0.0, m->get_scaleX() - shrink * dt));
            m->set_scaleY(std::max(0.0, m->get_scaleY() - shrink * dt));
            m->set_scaleZ(m->get_scaleZ() + 0.15 * dt);
            *t += 0.2 * dt;
            if (*t > 1) m->set_alpha(m->get_alpha() - fade * dt);
        }
        self->stepStreaks(dt, [](Streak& st, double dt) {
            auto& s = *st.s;
            s.set_scaleY(s.get_scaleY() + 0.25 * dt);
            s.set_y(s.y - st.dy * dt);
            if (s.get_scaleY() > 1.3) s.set_alpha(s.get_alpha() - (Math::random() * 0.05 + 0.05) * dt);
        });
        return false;
    });
}

}  // namespace ent::p::fx
