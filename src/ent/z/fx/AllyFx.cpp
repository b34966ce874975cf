/*
 * Plays a figure's arrival and departure, and lets a figure strike the brawlers it touches. The
 * era picks the form: in 2D the current frame is cut into white one-pixel strips that slide while
 * the sprite is hidden, in 3D the sprite itself is stretched and coloured amid a shower of
 * streaks. The motion runs in callbacks on the game's event queue, which return true when finished
 * and hold a reference to the effect so that it outlives its caller. They compare the current
 * level with the one they began in and stop when it changes. Departures end in removeFigure,
 * arrivals leave the figure standing.
 */
#include "ent/z/fx/AllyFx.h"

#include <algorithm>
#include <cmath>

#include "ent/Npc.h"
#include "ent/dd/Fighter.h"
#include "ent/fx/SpriteFx.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/Sprite.h"
#include "game/Sprite3d.h"
#include "game/WaitEvent.h"
#include "h2d/Layers.h"
#include "h2d/SpriteBatch.h"
#include "h2d/Tile.h"
#include "h3d/Vector.h"
#include "h3d/scene/Object.h"
#include "hxd/Math.h"
#include "map/Level.h"
#include "rt/ClassCast.h"
#include "rt/Reflect.h"

namespace ent::z::fx {

QV_REFLECT(ent::z::fx::LineFx, "ent.z.fx.LineFx") {}
QV_REFLECT(ent::z::fx::AllyFx, "ent.z.fx.AllyFx") {}

using hxd::Math;

rt::Ref<Npc> makeFigure(const char* name, double x, double y) {
    auto npc = rt::create<Npc>(rt::String(name), rt::String(), rt::String(), x, y);
    npc->scriptValue = rt::Value(rt::String("power"));
    return npc;
}

// Returns how many fighters were struck, 0 without a game. The blow is dealt in the hero's name,
// not the figure's, and the hero is skipped as a target.
int strikeBrawlers(const Npc& figure, const std::function<bool(Entity&)>& touches) {
    Game* game = Game::inst.get();
    if (!game) return 0;
    int struck = 0;
    // A copy: a fighter struck dead may leave the list.
    auto fighters = game->fighters;
    for (auto& f : fighters) {
        auto* t = rt::classCast<ent::dd::Fighter>(f.get());
        if (!t || t == game->hero.get() || t->isRemoved() || !t->canBeHit()) continue;
        // The depth check comes first, so touches is asked only about fighters less than 0.5 away
        // in y: with the figure at 4, one at 4.4 is tested and one at 4.5 is not.
        if (std::abs(t->sprite->y - figure.sprite->y) >= 0.5 || !touches(*t)) continue;
        t->ddHurt(game->hero.get(), 3, 0.4, true);
        struck++;
    }
    return struck;
}

// ---- lines

void LineFx::construct(Npc* figure, double px, double py, int layer, bool rows_) {
    game = Game::inst.get();
    level = game ? game->level : nullptr;
    rows = rows_;
    auto frame = figure && figure->sprite ? figure->sprite->getCurrentTile() : nullptr;
    // Without a frame or a 2D root, batch stays null and lines empty. Callers loop over lines and
    // test batch, so such an effect simply has nothing to move.
    if (!frame || !level || !level->root2d) return;
    batch = rt::create<h2d::SpriteBatch>(frame);
    batch->set_x(px);
    batch->set_y(py);
    batch->set_colorAdd(rt::create<h3d::Vector>(1, 1, 1));
    level->root2d->add(batch, layer);
    // One strip per pixel row or column: a 16 by 24 frame gives 24 rows of 16 by 1, or 16 columns
    // of 1 by 24.
    int w = frame->width, h = frame->height, n = rows ? h : w;
    lines.reserve(size_t(std::max(0, n)));
    for (int i = 0; i < n; i++) {
        auto t = rows ? frame->sub(0, i, w, 1) : frame->sub(i, 0, 1, h);
        Line l;
        l.pix = batch->alloc(t);
        // The rest position within the batch includes the frame's own offset: with dx at -8,
        // column 3 rests at -5. With every strip at tx, ty the picture is whole again, which is
        // what the arrivals steer for.
        l.tx = frame->dx + (rows ? 0 : i);
        l.ty = frame->dy + (rows ? i : 0);
        l.pix->x = l.tx;
        l.pix->y = l.ty;
        lines.push_back(std::move(l));
    }
}

// May be called repeatedly; only the first call acts. Clearing lines drops the references to
// strips that have just left the batch.
void LineFx::end() {
    if (ended) return;
    ended = true;
    for (auto& l : lines) l.pix->remove();
    lines.clear();
    // The qualified name calls the base class's removal directly, without virtual dispatch.
    if (batch) batch->h2d::Sprite::remove();
}

// Compares identity, so a switch to another level and the loss of the level both count as gone.
bool LineFx::levelGone() const { return !game || game->level != level; }

// ---- arrival and departure

void AllyFx::construct(const rt::Ref<Npc>& f, bool dash_, int layer, double steps) {
    // Nothing plays yet. The layer serves only the 2D arrival without dash, and the step limit
    // only the 2D departure without dash; the dash forms use the hero layer and a fixed limit.
    game = Game::inst.get();
    figure = f;
    dash = dash_;
    arriveLayer = layer;
    leaveSteps = steps;
}

// Several endings can lead here, so the flag makes the first one count. The counter rises even if
// something else has already removed the figure.
void AllyFx::removeFigure() {
    if (removed) return;
    removed = true;
    removals++;
    if (figure && !figure->isRemoved()) figure->remove();
}

void AllyFx::fxAppear(rt::Callback<void()> play) {
    if (Entity::era() == RestrictTime::Futur)
        appear3D(std::move(play));
    else
        appear2D(std::move(play));
}

void AllyFx::fxDisappear() {
    if (Entity::era() == RestrictTime::Futur)
        leave3D();
    else
        leave2D();
}

// Without dash, play runs at once and the strips drop onto the moving figure. With dash, play
// waits until the last strip is home, and is not run if the level changes or the figure is removed
// before that.
void AllyFx::appear2D(rt::Callback<void()> play) {
    if (!game || !figure) return;
    auto& sp = *figure->sprite;
    double cell = game->level ? game->level->cellSize : 16;
    int E = facingE(sp.dir), H = facingH(sp.dir);
    rt::Ref<AllyFx> self(this);
    if (!dash) {
        // The play sequence starts in the same step: the lines follow the falling figure.
        if (play) play();
        double height = sp.get_z();
        // The strips are cut before the sprite is hidden, and the batch is placed at the figure's
        // height: y less z, in pixels.
        appear = rt::create<LineFx>(figure.get(), sp.x * cell, (sp.y - height) * cell, arriveLayer, false);
        for (auto& l : appear->lines) {
            // Strips start 0.5 to 1.5 cells above their rest, 8 to 24 pixels for a cell of 16, and
            // fall 0.15 to 0.25 cells per unit of dt. One that starts a cell up at speed 0.2 needs
            // 5 units.
            l.pix->y = l.ty - (Math::random() + 0.5) * cell;
            l.spy = Math::random() * 0.1 + 0.15;
        }
        sp.set_visible(false);
        game->event->waitUntil([self, cell](double dt) {
            auto& fx = *self->appear;
            if (fx.levelGone() || self->figure->isRemoved()) {
                fx.end();
                return true;
            }
            bool moving = false;
            for (auto& l : fx.lines) {
                // Landed strips are skipped and late ones are clamped to their rest, so moving
                // stays false once the last strip is down.
                if (l.pix->y >= l.ty) continue;
                l.pix->y += l.spy * cell * dt;
                if (l.pix->y >= l.ty) l.pix->y = l.ty;
                else moving = true;
            }
            auto& s = *self->figure->sprite;
            if (moving && fx.batch) {
                // The figure may still be falling, so the batch follows its current height while
                // the strips move inside the batch.
                fx.batch->set_y((s.y - s.get_z()) * cell);
                return false;
            }
            fx.end();
            s.set_visible(true);
            return true;
        });
        return;
    }
    appear = rt::create<LineFx>(figure.get(), sp.x * cell, sp.y * cell, Const::LAYER_HERO, E != 0);
    for (auto& l : appear->lines) {
        double v = Math::random() * 0.1 + 0.15;
        if (E != 0) {
            // The sign of E puts the strips behind the direction of travel: with E at 1 and a cell
            // of 16, a row starts 8 to 24 pixels left of its rest and slides right; with E at -1
            // both are mirrored. The vertical case does the same with H.
            l.pix->x = l.tx - (Math::random() + 0.5) * cell * E;
            l.spx = v * E;
        } else {
            l.pix->y = l.ty - (Math::random() + 0.5) * cell * H;
            l.spy = v * H;
        }
    }
    sp.set_visible(false);
    game->event->waitUntil([self, cell, play](double dt) {
        auto& fx = *self->appear;
        if (fx.levelGone() || self->figure->isRemoved()) {
            fx.end();
            return true;
        }
        bool moving = false;
        for (auto& l : fx.lines) {
            auto& p = *l.pix;
            p.x += l.spx * cell * dt;
            p.y += l.spy * cell * dt;
            // Snapping to the exact rest value and zeroing the speed is what makes the plain
            // inequality test below work; an overshoot left in place would count as moving for
            // ever.
            if ((l.spx > 0 && p.x >= l.tx) || (l.spx < 0 && p.x <= l.tx)) p.x = l.tx, l.spx = 0;
            if ((l.spy > 0 && p.y >= l.ty) || (l.spy < 0 && p.y <= l.ty)) p.y = l.ty, l.spy = 0;
            if (p.x != l.tx || p.y != l.ty) moving = true;
        }
        if (moving) return false;
        fx.end();
        self->figure->sprite->set_visible(true);
        if (play) play();
        return true;
    });
}

void AllyFx::leave2D() {
    if (!game || !figure) return;
    // With no level to play in, the figure is removed straight away, so the departure still
    // completes.
    if (figure->isRemoved() || !game->level) return removeFigure();
    auto& sp = *figure->sprite;
    double cell = game->level->cellSize;
    int E = facingE(sp.dir), H = facingH(sp.dir);
    bool rows = dash && E != 0;
    leave = rt::create<LineFx>(figure.get(), sp.x * cell, sp.y * cell, Const::LAYER_HERO, rows);
    for (auto& l : leave->lines) {
        if (dash) {
            // Half the strips on average get the factor -0.5, which makes them lag or drift
            // backwards: a random 0.8 gives 0.17 with factor 1 and -0.01 with -0.5. The speed sits
            // in spy even for rows, where it is applied to x.
            double s = Math::random() < 0.5 ? -0.5 : 1;
            l.spy = (Math::random() * 0.15 * s + 0.05) * (rows ? E : H);
        } else {
            l.spy = Math::random() * 0.2 + 0.1;
        }
    }
    sp.set_visible(false);
    rt::Ref<AllyFx> self(this);
    double limit = dash ? 5 : leaveSteps;
    // During this short wait the strips stand still and show the whole frame in white in place of
    // the hidden sprite.
    game->event->wait(0.05, [self, cell, rows, limit] {
        self->game->event->waitUntil([self, cell, rows, limit](double dt) {
            auto& fx = *self->leave;
            if (fx.levelGone()) {
                fx.end();
                self->removeFigure();
                return true;
            }
            for (auto& l : fx.lines) {
                if (rows) l.pix->x += l.spy * cell * dt;
                else if (self->dash) l.pix->y += l.spy * cell * dt;
                else l.pix->y -= l.spy * cell * dt;
            }
            // Time ends the departure, not position, since the strips have no goal. With dt 1 and
            // a limit of 5, the sixth step gives 6 and finishes.
            fx.elapsed += dt;
            if (fx.elapsed <= limit) return false;
            fx.end();
            self->removeFigure();
            return true;
        });
    });
}

// ---- 3D

AllyFx::Streak AllyFx::newStreak(double x, double y, double z) {
    auto s = rt::create<Sprite3d>(::ent::fx::modelKind("futur/fx/particles/TpPart.FBX"));
    s->set_x(x);
    s->set_y(y);
    s->set_z(z);
    s->set_colorAdd(rt::create<h3d::Vector>(1, 1, 1));
    s->set_blendMode(Sprite::BlendMode::Alpha);
    Streak st;
    st.p = s;
    return st;
}

// Fills the chosen list with up to 36 streaks, one now and 35 after random delays. Each starts at
// the figure's position at that moment, and make then shifts, shapes and speeds it up. Late ones
// are skipped once the level has changed or the figure is removed. Callers must have checked game
// and figure.
void AllyFx::shower(std::vector<Streak> AllyFx::*list, std::function<void(Streak&)> make) {
    rt::Ref<AllyFx> self(this);
    rt::Ref<map::Level> at = game->level;
    auto one = [self, list, make, at] {
        if (self->game->level != at || self->figure->isRemoved()) return;
        auto& s = *self->figure->sprite;
        Streak st = self->newStreak(s.x, s.y, s.get_z());
        make(st);
        ((*self).*list).push_back(std::move(st));
    };
    // The immediate streak keeps the list from being empty when the caller's wait first looks at
    // it; an empty list means the shower is over.
    one();
    for (int i = 0; i < 35; i++) game->event->wait(Math::random() * 0.1, one);
}

void AllyFx::appear3D(rt::Callback<void()> play) {
    // Runs ahead of the checks, so the play sequence starts even when there is nothing to animate.
    if (play) play();
    if (!game || !figure) return;
    auto* m = dynamic_cast<Sprite3d*>(figure->sprite.get());
    rt::Ref<AllyFx> self(this);
    rt::Ref<map::Level> at = game->level;
    int dir = figure->sprite->dir, E = facingE(dir);
    if (m) {
        if (dash) {
            // A sideways dash starts at double length; with E at 0 the scale is already 1 and the
            // wait below finishes on its first step.
            m->set_scaleX(1 + std::abs(E));
            m->set_scaleZ(1);
        } else {
            m->set_scaleX(0);
            m->set_scaleY(0);
            m->set_scaleZ(2);
        }
        m->set_colorAdd(rt::create<h3d::Vector>(1, 1, 1));
        game->event->waitUntil([self, at](double dt) {
            auto* m = dynamic_cast<Sprite3d*>(self->figure->sprite.get());
            if (self->game->level != at || self->figure->isRemoved() || !m) return true;
            if (self->dash) {
                if (m->get_scaleX() <= 1 || m->get_scaleY() < 1) {
                    m->set_scaleX(1);
                    m->set_scaleY(1);
                    m->set_colorAdd(nullptr);
                    return true;
                }
                // From 2 down to 1 at 0.1 per unit of dt takes about 10 units, in which the sprite
                // advances about 2 along its facing. The added colour is the scale left above 1,
                // so it fades out with the stretch.
                m->set_scaleX(m->get_scaleX() - 0.1 * dt);
                double a = self->figure->get_rotation();
                m->set_x(m->x + std::cos(a) * 0.2 * dt);
                m->set_y(m->y + std::sin(a) * 0.2 * dt);
                double k = std::min(1.0, m->get_scaleX() - 1);
                m->set_colorAdd(rt::create<h3d::Vector>(k, k, k));
                return false;
            }
            // Width is settled before height is tested, because the height test ends the wait.
            // Width grows from 0 to 1 in about 10 units, height shrinks from 2 to 1 in 12.5, so
            // width gets there first and is set to exactly 1.
            if (m->get_scaleX() >= 1) {
                m->set_scaleX(1);
                m->set_scaleY(1);
                m->set_colorAdd(nullptr);
            }
            if (m->get_scaleZ() < 1) {
                m->set_scaleZ(1);
                return true;
            }
            if (m->get_scaleX() < 1) {
                m->set_scaleX(m->get_scaleX() + 0.1 * dt);
                m->set_scaleY(m->get_scaleY() + 0.1 * dt);
            }
            m->set_scaleZ(m->get_scaleZ() - 0.08 * dt);
            // The colour was cleared when the width reached 1; this test keeps it from being put
            // back.
            if (m->get_colorAdd()) {
                double k = std::min(1.0, m->get_scaleZ() - 1);
                m->set_colorAdd(rt::create<h3d::Vector>(k, k, k));
            }
            return false;
        });
    }
    double face = figure->get_rotation();
    if (dash)
        shower(&AllyFx::arriveStreaks, [E, face](Streak& st) {
            // Dash streaks are long and thin, scattered around the figure, and drift along its
            // facing. The other form below starts 2 higher and falls.
            st.p->set_x(st.p->x + Math::srand(0.4));
            st.p->set_y(st.p->y + Math::srand(0.4));
            st.p->set_z(st.p->get_z() + Math::srand(1.5));
            if (st.p->obj) st.p->obj->setRotate(M_PI / 2 * E, 0, face);
            st.p->set_scaleY(0.05);
            st.p->set_scaleX(5);
            st.p->set_alpha(0.7);
            double v = Math::random() * 0.15 + 0.1;
            st.dx = v * std::cos(face);
            st.dy = v * std::sin(face);
        });
    else
        shower(&AllyFx::arriveStreaks, [](Streak& st) {
            st.p->set_x(st.p->x + Math::srand(0.4));
            st.p->set_y(st.p->y + Math::srand(0.4));
            st.p->set_z(st.p->get_z() + 2 + Math::srand(1.5));
            if (st.p->obj) st.p->obj->setRotate(M_PI / 2, 0, 0);
            st.p->set_scaleX(0.05);
            st.p->set_scaleY(5);
            st.p->set_alpha(0.6);
            st.dz = -(Math::random() * 0.3 + 0.2);
        });
    game->event->waitUntil([self, at](double dt) {
        auto& list = self->arriveStreaks;
        if (self->game->level != at) {
            for (auto& s : list) s.p->remove();
            list.clear();
        }
        if (list.empty()) return true;
        // The index advances only when a streak survives: after erase, the next one has moved into
        // slot i. The falling streaks fade from 0.6 by 0.01 per unit of dt, so they last about 60
        // units.
        for (size_t i = 0; i < list.size();) {
            auto& s = list[i];
            s.p->set_x(s.p->x + s.dx * dt);
            s.p->set_y(s.p->y + s.dy * dt);
            s.p->set_z(s.p->get_z() + s.dz * dt);
            double a = s.p->get_alpha() - (self->dash ? (Math::random() * 0.07 + 0.01) * dt : 0.01 * dt);
            s.p->set_alpha(a);
            if (a <= 0) {
                s.p->remove();
                list.erase(list.begin() + std::ptrdiff_t(i));
                continue;
            }
            i++;
        }
        return false;
    });
}

void AllyFx::leave3D() {
    if (!game || !figure) return;
    if (figure->isRemoved() || !game->level) return removeFigure();
    rt::Ref<AllyFx> self(this);
    rt::Ref<map::Level> at = game->level;
    auto& sp = *figure->sprite;
    int dir = sp.dir, E = facingE(dir), H = facingH(dir);
    double face = figure->get_rotation();
    if (dash) {
        sp.set_blendMode(Sprite::BlendMode::Alpha);
        // This wait only stretches and fades the sprite; removing the figure is left to the streak
        // wait below. Starting from scale 1, the fade sets in after about 5 units, past 1.5.
        game->event->waitUntil([self, at, face](double dt) {
            auto* m = dynamic_cast<Sprite3d*>(self->figure->sprite.get());
            if (self->game->level != at || self->figure->isRemoved() || !m || m->get_alpha() <= 0) return true;
            if (m->get_scaleX() > 1.5 || m->get_scaleY() > 1.5) m->set_alpha(m->get_alpha() - 0.1 * dt);
            m->set_scaleX(m->get_scaleX() + 0.1 * dt);
            m->set_x(m->x + std::cos(face) * 0.08 * dt);
            m->set_y(m->y + std::sin(face) * 0.08 * dt);
            double k = 0.25 * m->get_scaleX();
            m->set_colorAdd(rt::create<h3d::Vector>(k, k, k));
            return false;
        });
        shower(&AllyFx::leaveStreaks, [E, H, face](Streak& st) {
            st.p->set_x(st.p->x + Math::srand(0.4) + 0.5 * E);
            st.p->set_y(st.p->y + Math::srand(0.4) + 0.5 * H);
            st.p->set_z(st.p->get_z() + Math::srand(1.5));
            if (st.p->obj) st.p->obj->setRotate(M_PI / 2 * E, 0, face);
            st.p->set_scaleY(0.05);
            st.p->set_scaleX(5);
            st.p->set_alpha(0.7);
            double v = Math::random() * 0.1 + 0.05;
            st.dx = v * std::cos(face);
            st.dy = v * std::sin(face);
        });
        game->event->waitUntil([self, at](double dt) {
            auto& list = self->leaveStreaks;
            if (self->game->level != at) {
                for (auto& s : list) s.p->remove();
                list.clear();
            }
            if (list.empty()) {
                self->removeFigure();
                return true;
            }
            for (size_t i = 0; i < list.size();) {
                auto& s = list[i];
                s.p->set_x(s.p->x + s.dx * dt);
                s.p->set_y(s.p->y + s.dy * dt);
                // The power makes the slowing independent of the step size: two half steps
                // multiply by 0.95 in total, just as one full step does. After 10 units about 60
                // percent of the speed is left.
                s.dx *= std::pow(0.95, dt);
                s.dy *= std::pow(0.95, dt);
                double a = s.p->get_alpha() - (Math::random() * 0.07 + 0.01) * dt;
                s.p->set_alpha(a);
                if (a <= 0) {
                    s.p->remove();
                    list.erase(list.begin() + std::ptrdiff_t(i));
                    continue;
                }
                i++;
            }
            return false;
        });
        return;
    }
    shower(&AllyFx::leaveStreaks, [](Streak& st) {
        st.p->set_x(st.p->x + Math::srand(0.3));
        st.p->set_y(st.p->y + Math::srand(0.3));
        st.p->set_z(st.p->get_z() + Math::srand(1.5));
        if (st.p->obj) st.p->obj->setRotate(M_PI / 2, 0, 0);
        st.p->set_scaleX(0.05);
        // Streaks start with no length and grow 0.25 per unit of dt while they rise; past 1.5,
        // after about 6 units, they begin to fade from 0.8.
        st.p->set_scaleY(0);
        st.p->set_alpha(0.8);
        st.dz = Math::random() * 0.3 + 0.2;
    });
    // Held through a shared pointer because the callback's own captures are constant; every copy
    // of the callback sees the same total.
    auto elapsed = std::make_shared<double>(0);
    game->event->waitUntil([self, at, elapsed](double dt) {
        auto& list = self->leaveStreaks;
        if (self->game->level != at) {
            for (auto& s : list) s.p->remove();
            list.clear();
        }
        // Tested after the level check, so a level change clears the streaks and removes the
        // figure in the same step.
        if (list.empty()) {
            self->removeFigure();
            return true;
        }
        if (auto* m = dynamic_cast<Sprite3d*>(self->figure->sprite.get()); m && !self->figure->isRemoved()) {
            double e = *elapsed;
            m->set_colorAdd(rt::create<h3d::Vector>(e, e, e));
            // Clamped at 0, since a negative scale would turn the model inside out. The figure
            // thins while it grows taller, and starts to fade once the total passes 1, after about
            // 5 units.
            m->set_scaleX(std::max(0.0, m->get_scaleX() - 0.06 * dt));
            m->set_scaleY(std::max(0.0, m->get_scaleY() - 0.06 * dt));
            m->set_scaleZ(m->get_scaleZ() + 0.15 * dt);
            *elapsed += 0.2 * dt;
            if (*elapsed > 1) m->set_alpha(m->get_alpha() - 0.1 * dt);
        }
        for (size_t i = 0; i < list.size();) {
            auto& s = list[i];
            s.p->set_scaleY(s.p->get_scaleY() + 0.25 * dt);
            s.p->set_z(s.p->get_z() + s.dz * dt);
            if (s.p->get_scaleY() > 1.5) s.p->set_alpha(s.p->get_alpha() - 0.1 * dt);
            if (s.p->get_alpha() <= 0) {
                s.p->remove();
                list.erase(list.begin() + std::ptrdiff_t(i));
                continue;
            }
            i++;
        }
        return false;
    });
}

}  // namespace ent::z::fx
