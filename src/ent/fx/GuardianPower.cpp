/*
 * Drives the shared course of the 2D guardian powers, while a subclass supplies the look, the
 * animation frames, the glow colour, the fade and the final reception. start stores the
 * participants and, half a second later, setFx creates the bolts and launches the callbacks. From
 * then on bolts are handed over by their phase number: newBolt brings them out, boltUpdater orbits
 * and captures them, and fade releases them once the guardian is invisible. The list of bolts
 * running empty ends the sequence, and clearing invoc ends the glow.
 */
#include "ent/fx/GuardianPower.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "ent/Entity.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/Sfx.h"
#include "game/Sprite.h"
#include "game/WaitEvent.h"
#include "h2d/Anim.h"
#include "h2d/Bitmap.h"
#include "h2d/Layers.h"
#include "h2d/Tile.h"
#include "h3d/Vector.h"
#include "hxd/Math.h"
#include "hxd/Res.h"
#include "hxd/res/Image.h"
#include "hxd/res/Loader.h"
#include "hxd/res/Sound.h"
#include "hxd/snd/Channel.h"
#include "logic/ScriptEntity.h"
#include "map/Level.h"
#include "rt/Reflect.h"

namespace ent::fx {

namespace guardian_power {
namespace {

constexpr double PI = 3.14159265358979323846;

rt::Ref<h2d::Tile> centred(rt::Ref<h2d::Tile> t) {
    // Halves are whole pixels: a width of 33 shifts the tile by 16.
    t->dx -= int(t->width) >> 1;
    t->dy -= int(t->height) >> 1;
    return t;
}

// The follower of a light: it ends when its light has left the scene.
void follow(Game* g, const rt::Ref<h2d::Bitmap>& light, const rt::Ref<h2d::Anim>& a, double dy) {
    g->event->waitUntil([light, a, dy](double) {
        if (!light->parent) return true;
        light->setPos(a->x, a->y - dy);
        return false;
    });
}

}  // namespace
}  // namespace guardian_power

QV_REFLECT(ent::fx::GuardianPower, "ent.fx.GuardianPower") {}

// Constructor and destructor are defined here, where the types that the header only
// forward-declares for its Ref members are complete.
GuardianPower::GuardianPower() = default;
GuardianPower::~GuardianPower() = default;

double GuardianPower::normalise(double a) {
    double r = std::fmod(a, 2 * guardian_power::PI);
    // fmod keeps the sign, so both ends are folded: 2.4π gives 0.4π, −1.7π gives 0.3π, and −π
    // becomes π.
    if (r > guardian_power::PI) r -= 2 * guardian_power::PI;
    else if (r <= -guardian_power::PI) r += 2 * guardian_power::PI;
    return r;
}

bool GuardianPower::inWindow(double a) {
    // Expects a normalised angle: a raw 2.4π would be refused although it points the same way as
    // 0.4π.
    return a > CAPTURE_MIN * guardian_power::PI && a < CAPTURE_MAX * guardian_power::PI;
}

void GuardianPower::start(const Look& l, const rt::Ref<logic::ScriptEntity>& a, const rt::Ref<logic::ScriptEntity>& g,
                          rt::Callback<void()> end) {
    game = Game::inst.get();
    // Only the address is kept, so the Look must outlive this object. The subclass has to fill
    // frames before setFx runs.
    look_ = &l;
    ally = a;
    invoc = g;
    onEnd = std::move(end);
    size = game->level->cellSize;
    rt::Ref<GuardianPower> self(this);
    game->event->wait(0.5, [self] { self->setFx(); });
}

Entity& GuardianPower::allyEntity() const { return *ally->e; }

void GuardianPower::sound(const char* what, Entity* on) {
    // For the look "vent" and "boltAppear" this gives sfxBank/powers/invoc_vent_boltAppear.wav.
    auto path = std::string("sfxBank/powers/invoc_") + look_->name + "_" + what + ".wav";
    Sfx::play(hxd::Res::get_loader()->loadCache<hxd::res::Sound>(rt::String(path)), on);
}

double GuardianPower::distToCentre(const PPart& b) const {
    // Screen y points down, so the height oz is subtracted. placeBolt uses the same centre; the
    // two must agree, since callers read the distance here, adjust it and write it back there.
    return std::hypot(b.p->x - b.ox, b.p->y - (b.oy - b.oz));
}

void GuardianPower::placeBolt(PPart& b, double r) {
    b.p->setPos(b.ox + r * std::cos(b.ang), b.oy - b.oz + r * std::sin(b.ang));
}

void GuardianPower::setFx() {
    using namespace guardian_power;
    rt::Ref<GuardianPower> self(this);
    parts.clear();
    std::vector<double> angles;
    for (int k = 0; k < BOLTS; k++) angles.push_back(2 * PI * k / BOLTS);
    for (int i = 0; i < BOLTS; i++) {
        // Draws the seven evenly spaced angles in random order without repeats, so the bolts
        // appear 0.1 seconds apart at unpredictable places but still fill the ring.
        size_t at = size_t(hxd::Math::random() * double(angles.size()));
        if (at >= angles.size()) at = angles.size() - 1;
        double a = angles[at];
        angles.erase(angles.begin() + long(at));
        newBolt(a, 0.1 * i, 0, look_->radius);
    }
    game->event->wait(1, [self] {
        for (auto& b : self->parts)
            self->game->event->waitUntil([b](double dt) {
                // The min below lands on exactly 0.15, so this equality ends the callback, after
                // about 75 steps at dt 1.
                if (b->sp == 0.15) return true;
                b->sp = std::min(0.15, b->sp + 0.002 * dt);
                return false;
            });
    });
    auto path = std::string("sfxBank/powers/invoc_") + look_->name + "_boltTurn.wav";
    chan = Sfx::play(hxd::Res::get_loader()->loadCache<hxd::res::Sound>(rt::String(path)), nullptr, 1.0, true);
    // Must come after the bolts are created, because an empty list counts as the end of the
    // sequence.
    boltUpdater();
    if (std::string(look_->name) == "vent" && invoc && invoc->e) {
        auto& gs = *invoc->e->sprite;
        // The guardian is only hidden, not removed: the glow and the fade still depend on invoc
        // while the figure stands in its place.
        gs.set_visible(false);
        figure = rt::create<Entity>(EntityKind::npc(rt::String("WindGardian")), gs.x, gs.y);
        rt::Ref<Entity> fig = figure;
        Sprite::PlayOptions o;
        o.loop = false;
        o.onEnd = [fig] { fig->play(rt::String("stand2")); };
        figure->play(rt::String("spell2"), o);
    }
    glow(0.3);
    game->event->wait(4, [self] {
        double grow = 0.04, top = 2;
        self->game->event->waitUntil([self, grow, top](double dt) {
            // The running glow reads this amplitude afresh each step, so its pulses swell. From
            // 0.3 at 0.04 a step it passes 2 after about 43 steps, and the fade begins.
            self->A_ += grow * dt;
            if (self->A_ <= top) return false;
            if (self->invoc && self->invoc->e) self->sound("disappear", self->invoc->e.get());
            self->fade();
            return true;
        });
    });
}

void GuardianPower::newBolt(double ang, double delay, double heightFactor, double radiusFactor) {
    rt::Ref<GuardianPower> self(this);
    Entity& g = *invoc->e;
    sound("boltAppear", &g);
    auto a = rt::create<h2d::Anim>(frames, look_->fps);
    a->loop = false;
    if (!frames2.empty()) {
        // A plain pointer, so that the anim does not own itself through its own callback.
        h2d::Anim* raw = a.get();
        auto loopFrames = frames2;
        a->onAnimEnd = [raw, loopFrames] {
            // Clearing onAnimEnd would destroy the function now running together with its
            // loopFrames; this copy keeps them alive until it returns.
            auto running = raw->onAnimEnd;
            raw->onAnimEnd = nullptr;
            raw->loop = true;
            raw->play(loopFrames);
        };
    }
    game->level->root2d->addChildAt(a, Const::LAYER_HERO);
    auto b = rt::create<PPart>();
    b->p = a;
    b->ox = g.sprite->x * size;
    b->oy = (g.sprite->y - 0.01 + look_->centreDy) * size;
    b->oz = size * heightFactor;
    b->ray = size * radiusFactor;
    b->ang = ang;
    b->size = 1.0;
    a->setPos(b->ox, b->oy - b->oz);
    b->light = addLight(a);
    parts.push_back(b);
    game->event->wait(delay, [self, b] {
        self->game->event->waitUntil([self, b](double dt) {
            double d = self->distToCentre(*b);
            // The bolt starts on the centre and covers 15% of the remaining distance each step.
            // With a radius of 40 and dt 1 the gap goes 40, 34, 28.9, until it is under one pixel.
            self->placeBolt(*b, d + (b->ray - d) * 0.15 * dt);
            if (std::abs(b->ray - d) >= 1) return false;
            self->newFlash(b->p);
            b->flashed = true;
            // Hands the bolt to boltUpdater, which skips phase 0 so that only one callback moves
            // it at a time.
            b->phase = 1;
            return true;
        });
    });
}

void GuardianPower::newFlash(const rt::Ref<h2d::Anim>& src, int factor) {
    auto t = hxd::Res::get_loader()->loadCache<hxd::res::Image>(rt::String(look_->boltImage))->toTile()->sub(0, 0, 16, 16, -8, -8);
    auto bmp = rt::create<h2d::Bitmap>(t);
    bmp->setPos(src->x, src->y - 24);
    bmp->setScale(0);
    game->level->root2d->addChildAt(bmp, Const::LAYER_HERO);
    game->event->waitUntil([bmp, src, factor](double dt) {
        // Growth scales with factor, so a flash of any size passes its full scale after about 7
        // steps at dt 1 and then fades. Holding src lets it stay at the last place of a removed
        // bolt.
        bmp->set_scaleX(bmp->scaleX + 0.15 * factor * dt);
        bmp->set_scaleY(bmp->scaleY + 0.15 * factor * dt);
        bmp->setPos(src->x, src->y - 24);
        if (bmp->scaleX > factor) {
            bmp->alpha -= 0.1 * dt;
            if (bmp->alpha < 0) {
                bmp->remove();
                return true;
            }
        }
        return false;
    });
}

rt::Ref<h2d::Bitmap> GuardianPower::addLight(const rt::Ref<h2d::Anim>& a) {
    auto t = guardian_power::centred(hxd::Res::get_loader()->loadCache<hxd::res::Image>(rt::String(look_->lightImage))->toTile());
    auto light = rt::create<h2d::Bitmap>(t);
    light->blendMode = h2d::BlendMode::Add;
    // One layer below the bolts, so the light is drawn behind them.
    game->level->root2d->addChildAt(light, Const::LAYER_HERO - 1);
    light->setPos(a->x, a->y);
    guardian_power::follow(game, light, a, look_->lightDy);
    return light;
}

void GuardianPower::boltUpdater() {
    rt::Ref<GuardianPower> self(this);
    game->event->waitUntil([self](double dt) {
        auto& s = *self;
        if (s.parts.empty()) {
            s.getPower();
            if (s.chan) s.chan->stop();
            return true;
        }
        // A copy, because collapsing bolts are erased from parts during the loop.
        auto list = s.parts;
        for (auto& b : list) {
            if (b->phase == 0) continue;
            double d = s.distToCentre(*b);
            s.placeBolt(*b, d + (b->ray - d) * 0.05 * dt);
            b->ang += b->sp * dt;
            if (b->phase == 2 && inWindow(normalise(b->ang))) {
                auto& al = *s.allyEntity().sprite;
                b->ox = al.x * s.size;
                b->oy = (al.y + s.look_->captureDy) * s.size;
                b->oz = 0;
                // Distance and angle are taken from the bolt's present place, so the new centre
                // causes no jump. captureRay only changes the target radius, which the bolt eases
                // toward by 5% a step.
                b->ray = std::hypot(b->p->x - b->ox, b->p->y - b->oy) + s.look_->captureRay;
                b->ang = std::atan2(b->p->y - b->oy, b->p->x - b->ox);
                // The spin reverses at 80 to 90%: 0.15 becomes between −0.12 and −0.135.
                b->sp = -b->sp * (0.8 + 0.1 * hxd::Math::random());
                b->lt = 100;
                b->phase = 3;
            }
            if (b->phase == 3) {
                // Over the 100 steps the target radius shrinks to about 61% while the reversed
                // spin gains another 0.1 radians a step.
                b->ray *= std::pow(0.995, dt);
                b->sp -= 0.001 * dt;
                b->lt -= dt;
                if (b->lt < 0) b->phase = 4;
            }
            if (b->phase == 4) {
                b->ray *= std::pow(0.9, dt);
                // Tests the target radius, not the drawn distance, which trails behind it. A
                // target of 60 takes about 61 steps at dt 1.
                if (b->ray < 0.1) {
                    if (s.look_->collapseFlash) s.newFlash(b->p);
                    // Taking the light out of the scene also ends its follower.
                    if (b->light) b->light->remove();
                    b->p->remove();
                    s.parts.erase(std::find(s.parts.begin(), s.parts.end(), b));
                    s.sound("boltAbsorb", &s.allyEntity());
                }
            }
        }
        return false;
    });
}

void GuardianPower::glow(double amplitude) {
    A_ = amplitude;
    rt::Ref<GuardianPower> self(this);
    auto st = std::make_shared<std::array<double, 3>>(std::array<double, 3>{0, 0, 0});  // phase, speed, strength
    game->event->waitUntil([self, st](double dt) {
        if (!self->invoc) return true;
        auto& [phi, w, s] = *st;
        // Shows the strength computed on the previous step, so the first call passes 0.
        self->glowColour(s);
        s = self->A_ * std::abs(std::sin(phi));
        phi += w * dt;
        // The phase speed itself rises, so the pulses quicken: after 100 steps it is 0.1 radians a
        // step, about 31 steps per pulse.
        w += 0.001 * dt;
        return false;
    });
}

void GuardianPower::fade() {
    rt::Ref<GuardianPower> self(this);
    auto first = std::make_shared<bool>(true);
    game->event->waitUntil([self, first](double dt) {
        auto& s = *self;
        if (!s.invoc || !s.invoc->e) return true;
        // The subclass's fadeStep has to bring alpha below 0; reaching exactly 0 does not end the
        // fade.
        if (s.invoc->e->sprite->get_alpha() < 0) {
            s.invoc->e->remove();
            s.invoc = nullptr;
            // Releases the bolts: from now on boltUpdater captures each one as it enters the
            // window.
            for (auto& b : s.parts) b->phase = 2;
            return true;
        }
        s.fadeStep(dt, *first);
        *first = false;
        return false;
    });
}

}  // namespace ent::fx
