// Ghost rocks: the timetable, the fades and the solidity rule.
#include "ent/active/GhostRock.h"

#include <cmath>

#include "ent/FighterBase.h"
#include "ent/active/ObjectSound.h"
#include "game/Game.h"
#include "game/Sprite.h"
#include "game/Sprite3d.h"
#include "game/State.h"
#include "game/WaitEvent.h"
#include "h2d/col/Bounds.h"
#include "h3d/Vector.h"
#include "h3d/mat/Material.h"
#include "h3d/scene/Light.h"
#include "h3d/scene/Object.h"
#include "h3d/shader/PointLight.h"
#include "hxd/snd/Channel.h"
#include "map/Level.h"
#include "rt/Class.h"
#include "rt/Reflect.h"

namespace ent::active {

namespace ghost_rock_impl {
namespace {

// A null value and an absent field both give the default, or 0 when none is passed.
double num(const rt::Value& v, const char* f, std::optional<double> dflt = std::nullopt) {
    rt::Value x = v.isNull() ? rt::Value() : rt::getField(v, rt::String(f));
    if (x.isNull()) return dflt.value_or(0);
    return x.toFloat();  // a value of another shape fails with the conversion's text
}

void setColor(const rt::Ref<h3d::Vector>& c, double r, double g, double b, double a) {
    if (c) c->x = r, c->y = g, c->z = b, c->w = a;
}

}  // namespace
}  // namespace ghost_rock_impl

QV_REFLECT(ent::active::GhostRock, "ent.active.GhostRock") {
    b.field("time", &GhostRock::time);
    b.field("hidding", &GhostRock::hidding);
    b.field("values", &GhostRock::values);
    b.field("t1Ref", &GhostRock::t1Ref);
    b.field("t2Ref", &GhostRock::t2Ref);
    b.field("gameMode", &GhostRock::gameMode);
}

GhostRock::GhostRock() = default;
GhostRock::~GhostRock() = default;

// Turns the seconds of the level value into phase lengths in sixtieths. In mode 0, t = 2, t2 = 3
// and delay = 1 give 2.4 and 2.6 seconds, then lengths of 172.8 and 187.2 with 72 already spent.
GhostRock::Timetable GhostRock::timetable(const rt::Value& values, int32_t mode) {
    using ghost_rock_impl::num;
    Timetable tt;
    double t = num(values, "t");
    rt::Value t2v = values.isNull() ? rt::Value() : rt::getField(values, rt::String("t2"));
    // Without t2 the hidden phase is as long as the shown one.
    double t2 = t2v.isNull() ? t : t2v.toFloat();
    double k = 1;
    if (mode == 0) {
        // In modes 0 and 1 the fraction of t2 is dropped before the subtraction, so 2.7 becomes
        // 1.6 here. A t2 below 1 turns negative and ends in the non-cycling case.
        k = 1.2, tt.t1Ref = t + 0.4, tt.t2Ref = std::trunc(t2) - 0.4;
    } else if (mode == 1) {
        k = 1.1, tt.t1Ref = t + 0.2, tt.t2Ref = std::trunc(t2) - 0.2;
    } else {
        tt.t1Ref = t, tt.t2Ref = t2;
    }
    tt.time = k * num(values, "delay") * 60;
    tt.tmax = k * tt.t1Ref * 60;
    tt.tmax2 = k * tt.t2Ref * 60;
    // A phase of 0 or less would never end (the offset below looped forever): such a rock stays
    // shown and does not cycle.
    if (!(*tt.tmax > 0) || !(*tt.tmax2 > 0)) {
        // The negated comparisons above also catch NaN, which a plain "<= 0" would let through.
        tt.time = 0;
        tt.tmax.reset(), tt.tmax2.reset();
        return tt;
    }
    tt.maxRef = tt.tmax;
    // Spends the offset phase by phase. With lengths 60 shown and 120 hidden, an offset of 90 ends
    // 30 into the hidden phase.
    while (tt.time >= *tt.maxRef) {
        tt.hidden = !tt.hidden;
        tt.time -= *tt.maxRef;
        tt.maxRef = tt.hidden ? tt.tmax2 : tt.tmax;
    }
    return tt;
}

void GhostRock::construct(const rt::String& kind, const rt::Value& value, const rt::String& id_, double x, double y) {
    hidding = false;
    time = 0;
    Active::construct(kind, x, y, id_);
    sprite->set_y(std::ceil(y));
    // In 2D values stays null and maxRef empty, so setParams stops early and update never cycles
    // the rock.
    if (!is3D) return;
    double w = kind == rt::String("GhostRock02") ? 2 : kind == rt::String("GhostRock03") ? 3 : 1;
    if (kind == rt::String("GhostRock02")) sprite->set_x(std::trunc(x));
    // The box is centred on x and reaches one unit up from y. For the two-wide kind x was
    // truncated, so 5.5 becomes 5 and the box covers 4 to 6.
    collideBounds->set(-w / 2, -1, w / 2, 0);
    hitBounds->set(-w / 2, -1, w / 2, 0);
    auto* s3 = dynamic_cast<Sprite3d*>(sprite.get());
    if (game && game->level && game->level->root3d && s3 && s3->obj) {
        pt = rt::create<h3d::scene::PointLight>(game->level->root3d);
        pt->z = 1;
        pt->set_follow(s3->obj);
        if (pt->pshader && pt->pshader->params) pt->pshader->params->set(0.1, 0.2, 1.5, 1);
    }
    values = value;
    // Has to come after the light is created and the value stored, since it colours the one and
    // reads the other.
    setParams();
    if (s3 && s3->obj) {
        std::vector<rt::Ref<h3d::mat::Material>> mats;
        s3->obj->getMaterials(mats);
        for (auto& m : mats) m->set_castShadows(false);
    }
}

void GhostRock::setParams() {
    gameMode = game && game->state ? game->state->gameMode.value_or(0) : 0;
    if (values.isNull()) return;
    sprite->set_visible(true);
    hidding = false;
    if (pt) ghost_rock_impl::setColor(pt->get_color(), 1, 4, 4, 1);
    ghost_rock_impl::setColor(sprite->get_color(), 1, 1, 1, 1);
    // A change of mode also lands here and restarts the cycle from its start offset, losing the
    // progress of the current phase.
    Timetable tt = timetable(values, gameMode);
    t1Ref = tt.t1Ref, t2Ref = tt.t2Ref;
    time = tt.time, maxRef = tt.maxRef, tmax = tt.tmax, tmax2 = tt.tmax2;
    if (tt.hidden) {
        sprite->set_visible(false);
        hidding = true;
    }
}

bool GhostRock::overlapsHero() {
    if (!game || !game->hero) return false;
    const Sprite& h = *game->hero->sprite;
    const h2d::col::Bounds& H = *game->hero->collideBounds;
    const h2d::col::Bounds& R = *collideBounds;
    double rx = sprite->x, ry = sprite->y;
    // The hero's vertical extent runs from his yMin up to his y; yMax plays no part. The sides use
    // strict comparisons, so boxes that merely touch there do not overlap.
    return h.x + H.xMax > rx + R.xMin && h.x + H.xMin < rx + R.xMax && ry + R.yMin < h.y && h.y + H.yMin <= ry;
}

void GhostRock::fadeOut(double dt) {
    // Raising to the power dt makes the fade independent of the frame length: two steps of 1
    // darken as much as one step of 2. Alpha is left alone.
    double f = std::pow(0.87, dt);
    auto c = sprite->get_color();
    if (c) c->x *= f, c->y *= f, c->z *= f;
}

void GhostRock::hide() {
    // The flag flips before the fade begins, so update makes the rock passable while it is still
    // dimming.
    hidding = true;
    rt::Ref<GhostRock> self(this);
    event->waitUntil([self](double s) {
        // A show during the fade clears the flag and ends this waiter, so the two fades never work
        // against each other.
        if (!self->hidding) return true;
        auto lc = self->pt ? self->pt->get_color() : nullptr;
        // Without a glow (2D) the rock's own colour tells the fade.
        double level = lc ? lc->z : self->sprite->get_color() ? self->sprite->get_color()->z : 0;
        // From a glow of 4, eleven steps of s = 1 bring the level to about 0.08, and the next call
        // hides the rock.
        if (level >= 0.1) {
            double f = std::pow(0.7, s);
            if (lc) lc->x *= f, lc->y *= f, lc->z *= f;
            self->fadeOut(s);
            return false;
        }
        if (lc) ghost_rock_impl::setColor(lc, 0, 0, 0, 1);
        self->sprite->set_visible(false);
        return true;
    });
}

void GhostRock::show() {
    if (intoScreen()) playSound(this, "sfxBank/mobs/ghostrock_appear.wav");
    sprite->set_visible(true);
    hidding = false;
    rt::Ref<GhostRock> self(this);
    event->waitUntil([self](double s) {
        if (self->hidding) return true;
        auto lc = self->pt ? self->pt->get_color() : nullptr;
        auto sc = self->sprite->get_color();
        double red = lc ? lc->x : sc ? sc->x : 1;
        if (1 - red >= 0.1) {
            // Covers a tenth of the remaining distance per unit of time, which never quite
            // arrives; once red is within 0.1 of 1 the final colours are set outright.
            double k = 0.1 * s;
            if (lc) lc->x += (1 - lc->x) * k, lc->y += (4 - lc->y) * k, lc->z += (4 - lc->z) * k;
            if (sc) sc->x += (1 - sc->x) * k, sc->y += (1 - sc->y) * k, sc->z += (1 - sc->z) * k;
            return false;
        }
        if (lc) ghost_rock_impl::setColor(lc, 1, 4, 4, 1);
        ghost_rock_impl::setColor(sc, 1, 1, 1, 1);
        return true;
    });
}

void GhostRock::update(double dt) {
    Active::update(dt);
    // Checked on each update, so a rock that reappears over the hero turns solid as soon as he has
    // left its box.
    bool solid = !hidding && !overlapsHero();
    if (solid != isCollide) set_isCollide(solid);
    int32_t mode = game && game->state ? game->state->gameMode.value_or(0) : 0;
    if (mode != gameMode) setParams();
    if (!maxRef) return;
    time += dt;
    // The rock's own colour starts to dim in the last 10 sixtieths of the shown phase, before hide
    // is called.
    if (time >= *maxRef - 10 && !hidding) fadeOut(dt);
    if (time >= *maxRef) {
        if (hidding)
            show();
        else
            hide();
        // Subtracting instead of zeroing carries the overshoot over: 61.5 in a phase of 60 leaves
        // 1.5. By now show or hide has flipped the flag, so the next line picks the new phase's
        // length.
        time -= *maxRef;
        maxRef = hidding ? tmax2 : tmax;
    }
}

void GhostRock::scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) {
    // The timer is not touched, so on a cycling rock the end of the running phase finds it hidden
    // and shows it again.
    if (name == rt::String("hide")) {
        hide();  // never continues
        return;
    }
    Active::scriptSpecial(name, args, onEnd);
}

void GhostRock::remove() {
    Active::remove();
    // The light was attached to the level's root, not to the rock's model, so it has to be taken
    // out separately.
    if (pt) pt->remove();
}

void GhostRock::releaseCallbacks() {
    Active::releaseCallbacks();
    pt = nullptr;
}

}  // namespace ent::active
