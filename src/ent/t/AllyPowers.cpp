// The companions' powers in a tactics battle: the charge, paying a power, Rariza's fan of five
// bolts that hurt and freeze, Deza's flying sword, Vadid's leap that hurts and pushes away every
// enemy near him with a shockwave, and the level-2 summonings. Each ends through the HUD's fame
// display. Flights and the jump run on the ally's queue, hits, trails and rings on the game's.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "ent/t/Ally.h"
#include "ent/t/Mob.h"
#include "ent/fx/SwordLimit.h"
#include "ent/z/fx/DezaPower.h"
#include "ent/z/fx/RarizaPower.h"
#include "ent/z/fx/VadidPower.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/WaitEvent.h"
#include "h2d/Anim.h"
#include "h2d/Bitmap.h"
#include "h2d/Layers.h"
#include "h2d/SpriteBatch.h"
#include "h2d/Tile.h"
#include "h3d/Vector.h"
#include "hxd/Math.h"
#include "hxd/Res.h"
#include "hxd/res/Image.h"
#include "hxd/res/Loader.h"
#include "logic/TacticsIA.h"
#include "map/Level.h"
#include "rt/ClassCast.h"
#include "rt/Array.h"
#include "rt/Error.h"
#include "ui/UI.h"

namespace ent::t {

namespace tp = logic::tactics;

namespace {

constexpr double PI = std::numbers::pi;

// A picture of the packs (a plain tile of that size when the packs lack it).
rt::Ref<h2d::Tile> image(const char* path, int w, int h) {
    return logic::TacticsIA::picture(path, w, h, 0xFFFFFF);
}

// A free sprite (kind `ESprite`) over the frames, at (x, y) in tiles.
rt::Ref<Sprite> frameSprite(const std::vector<rt::Ref<h2d::Tile>>& frames, double x, double y) {
    std::vector<rt::Value> vals;
    for (auto& f : frames) vals.push_back(rt::Value(f));
    auto s = rt::create<Sprite>(EntityKind::withObject(EntityKind::ESprite, rt::Array::of(std::move(vals))));
    s->set_x(x);
    s->set_y(y);
    return s;
}

// Frames cut from a region, each pivoting at its right middle (the head of a shot pointing right).
std::vector<rt::Ref<h2d::Tile>> shotFrames(const rt::Ref<h2d::Tile>& t, int n) {
    auto frames = t->split(n);
    for (auto& f : frames) {
        f->dx = f->height - f->width;
        f->dy = -(f->height / 2);
    }
    return frames;
}

// Fades a sprite on the ally's queue and removes it.
void fadeOut(Ally& a, const rt::Ref<Sprite>& s) {
    // With dt near 1 a frame, a fully opaque sprite is gone after about 10 frames. The lambda
    // holds its own reference, so the caller may let go of the sprite at once.
    a.event->waitUntil([s](double dt) {
        s->set_alpha(s->get_alpha() - 0.1 * dt);
        if (s->get_alpha() > 0) return false;
        s->remove();
        return true;
    });
}

// Hurts each target after its distance ÷ 20 seconds; `then` runs on each one hurt.
void delayedHits(Ally& a, double coef, std::function<void(Fighter&)> then = nullptr) {
    // The targets are those in hittedMonsters at the moment of launch. The hits run on timers
    // alone and never look at where the bolt or sword is, so changing a flight's speed does not
    // move them.
    auto* ia = a.game->tacticsIA.get();
    if (!ia) return;
    rt::Ref<Ally> self(&a);
    rt::Ref<logic::TacticsIA> keep(ia);
    for (auto& u : ia->hittedMonsters) {
        rt::Ref<Fighter> unit = u;
        // The delay is fixed now from the present distance: 6 gives 0.3 s. The captured references
        // keep the ally, the battle and the unit alive until the timer fires.
        a.game->event->wait(a.getDistTo(unit.get()) / 20, [self, keep, unit, coef, then] {
            // Checked when the timer fires, not when it is set, because the battle may have ended
            // or another blow may have killed the unit in between.
            if (!logic::TacticsIA::running(keep.get()) || unit->isRemoved() || unit->life <= 0) return;
            unit->tHurt(self.get(), coef);
            if (then) then(*unit);
        });
    }
}

// Waits 0.1 s, plays the sound and the animation, then runs `launch` once the animation is past
// its middle (or at once when `atOnce`).
void startPower(Ally& a, const char* sound, const char* anim, std::optional<double> speed, bool atOnce,
                std::function<void()> launch) {
    rt::Ref<Ally> self(&a);
    a.event->wait(0.1, [self, sound, anim, speed, atOnce, launch] {
        sfx(sound, self.get());
        Sprite::PlayOptions o;
        o.loop = false;
        o.speed = speed;
        self->play(rt::String(anim), o);
        if (atOnce) {
            launch();
            return;
        }
        // Elapsed time in frames, 60 to the second, kept in a shared cell because the lambda needs
        // it from one call to the next.
        auto t = makeCell(0.0);
        self->event->waitUntil([self, launch, t](double dt) {
            t->value += dt;
            auto& s = *self->sprite;
            // A sheet without the animation launches after a second.
            if (s.get_currentFrame() <= s.get_frameCount() / 2.0 && t->value < 60) return false;
            launch();
            return true;
        });
    });
}

// The falling pixels of one bolt's trail, all moved by one step on the game's queue.
struct Trail : rt::Object {
    // y0 is the height at which the pixel was born, from which its fall is measured; sp is its
    // falling speed in pixels a frame.
    struct Pix {
        rt::Ref<h2d::Bitmap> b;
        double y0 = 0, sp = 0;
    };
    std::vector<Pix> pixels;
};

}  // namespace

void Ally::addPower(rt::Callback<void()> onDone) {
    sfx("sfxBank/powers/powerUp.ogg", this);
    auto t = image("past/tactics/powerCharge.png", 144, 48);
    auto a = rt::create<h2d::Anim>(t->split(3), 15);
    a->loop = true;
    // Tiles become pixels at 16 each. The frames are 48 wide and high, so -24 centres them on the
    // unit, and the further -8 lifts them half a tile.
    a->setPos(sprite->x * 16 - 24, sprite->y * 16 - 8 - 24);
    if (game->level && game->level->root2d) game->level->root2d->addChildAt(a, Const::LAYER_HERO + 1);
    auto ends = makeCell(0);
    // The animation loops, so this counts finished rounds. Three rounds of three frames at 15 a
    // second last 0.6 s, after which the wait below removes it.
    a->onAnimEnd = [ends] { ends->value++; };
    game->event->waitUntil([a, ends, onDone](double) {
        if (ends->value < 3) return false;
        a->onAnimEnd = nullptr;
        a->remove();
        // The points are untouched here; adding one is left to the callback.
        if (onDone) onDone();
        return true;
    });
}

// The cost is subtracted without being compared with ap, so the caller must offer only a level the
// unit can pay for. onDone is moved into exactly one branch, which then has the duty of running
// it.
void Ally::usePower(int32_t level, rt::Callback<void()> onDone) {
    if (level == 2) {
        ap -= 3;
        tunlockSpecial(std::move(onDone));
        return;
    }
    // These amounts are written out here, so they must agree with what getPowerCost() reports to
    // its callers.
    ap -= level == 1 ? 2 : level == 0 ? 1 : 0;
    switch (companion()) {
        case tp::Companion::Deza: dezaPower(level, std::move(onDone)); return;
        case tp::Companion::Vadid: vadidPower(level, std::move(onDone)); return;
        case tp::Companion::Rariza: rarizaPower(level, std::move(onDone)); return;
        default: break;
    }
    // A unit without a power ends its action, so the battle goes on.
    std::fprintf(stderr, "usePower: %s has no power of level %d\n", toString().utf8().c_str(), level);
    if (game->ui) game->ui->playFame(std::move(onDone), 0);
}

void Ally::tunlockSpecial(rt::Callback<void()> onDone) {
    if (kind.tag != EntityKind::ENpc) return;
    rt::Ref<Entity> self(this);
    double x = sprite->x, y = sprite->y;
    // The effect object receives onDone and the position as it is now; nothing further is done
    // here to end the action.
    switch (companion()) {
        case tp::Companion::Deza: rt::create<ent::z::fx::DezaPower>(self, 2, true, onDone, x, y, 0.0); return;
        case tp::Companion::Vadid: rt::create<ent::z::fx::VadidPower>(self, 2, true, onDone, x, y, 0.0); return;
        case tp::Companion::Rariza: rt::create<ent::z::fx::RarizaPower>(self, 2, true, onDone, x, y, 0.0); return;
        default: break;
    }
    // Reached by a unit of NPC kind that is no known companion. Unlike levels 0 and 1 in
    // usePower(), which end the action quietly, this raises an error.
    rt::throwError(rt::Value(toString() + rt::String(" has no power of level 2")));
}

void Ally::rarizaPower(int32_t level, rt::Callback<void()> onDone) {
    rt::Ref<Ally> self(this);
    startPower(*this, "sfxBank/powers/rariza.ogg", "attack", std::nullopt, false, [self, level, onDone] {
        auto& a = *self;
        // Three frames; a sheet of another shape is cut into square frames.
        auto sheet = image("past/tactics/rarizaBolt.png", 48, 16);
        auto frames = shotFrames(sheet, sheet->width == 3 * sheet->height ? 3 : 0);
        double range = a.getPowerRange(level);
        // Shared by the five flights, whereas each bolt has its own distance counter.
        auto finished = makeCell(0);
        for (int k = -2; k <= 2; k++) {
            // The fan opens in steps of 15 degrees, from 30 degrees on one side of the target
            // direction to 30 on the other.
            double rot = a.targetRotation + k * PI / 12;
            auto bolt = frameSprite(frames, a.sprite->x, a.sprite->y - 0.5);
            bolt->set_rotation2D(rot);
            bolt->play(rt::String("move"));
            // The trail: ten pixels of the bolt's frame fall from it every frame.
            auto trail = rt::create<Trail>();
            Game* g = a.game;
            // The trail runs on the game's queue and so does not depend on the ally's. It outlasts
            // the bolt: new pixels stop when the bolt is removed, and the job ends once the last
            // one has fallen.
            g->event->waitUntil([bolt, trail, g](double dt) {
                bool flying = !bolt->isRemoved();
                auto root = g->level ? g->level->root2d : nullptr;
                if (flying && root)
                    if (auto tile = bolt->getCurrentTile())
                        for (int i = 0; i < 10; i++) {
                            int px = int(hxd::Math::random() * 16), py = int(hxd::Math::random() * 16);
                            // The pixel is cut from the frame now showing, so the trail takes the
                            // bolt's colours. The offsets run from 0 to 15 and are clamped here,
                            // since a smaller tile would otherwise be read outside its bounds.
                            auto b = rt::create<h2d::Bitmap>(tile->sub(std::min(px, std::max(0, tile->width - 1)),
                                                                      std::min(py, std::max(0, tile->height - 1)), 1, 1));
                            b->setPos(bolt->x * 16 + px - 16, bolt->y * 16 + py - 8);
                            root->addChildAt(b, Const::LAYER_HERO + 2);
                            trail->pixels.push_back({b, b->y, 0});
                        }
                auto& ps = trail->pixels;
                for (size_t i = 0; i < ps.size();) {
                    auto& p = ps[i];
                    // The speed grows by 0.02 a frame, so at dt 1 the fall after n frames is 0.01
                    // n (n + 1): 7.56 pixels after 27 and 8.12 after 28, when the pixel is
                    // removed.
                    p.sp += 0.02 * dt;
                    p.b->set_y(p.b->y + p.sp * dt);
                    if (p.b->y - p.y0 > 8) {
                        p.b->remove();
                        // The last pixel fills the gap, which is cheap because their order does
                        // not matter. The index stays where it is so that the moved one gets its
                        // step too; the test avoids moving the last element onto itself.
                        if (&p != &ps.back()) p = std::move(ps.back());
                        ps.pop_back();
                    } else
                        i++;
                }
                return !flying && ps.empty();
            });
            auto flown = makeCell(0.0);
            a.event->waitUntil([self, bolt, rot, range, flown, finished, onDone](double dt) {
                if (flown->value >= range) {
                    fadeOut(*self, bolt);
                    // All five bolts cover the same range, and the third to finish starts the
                    // display. The test is for equality, so the fourth and fifth do not hand
                    // onDone over again.
                    if (++finished->value == 3 && self->game->ui) self->game->ui->playFame(onDone, 0.5);
                    return true;
                }
                // A tenth of a tile a frame along the bolt's own angle: a range of 5 takes about
                // 50 frames.
                bolt->set_x(bolt->x + 0.1 * dt * std::cos(rot));
                bolt->set_y(bolt->y + 0.1 * dt * std::sin(rot));
                flown->value += 0.1 * dt;
                return false;
            });
        }
        // Only a Mob can be frozen; for another kind of fighter the cast gives null and the damage
        // stands alone.
        delayedHits(a, 1.0, [](Fighter& u) {
            if (auto* m = rt::classCast<Mob>(&u)) m->freeze(0.5);
        });
    });
}

void Ally::dezaPower(int32_t level, rt::Callback<void()> onDone) {
    rt::Ref<Ally> self(this);
    startPower(*this, "sfxBank/powers/deza.ogg", "attack", std::nullopt, false, [self, level, onDone] {
        auto& a = *self;
        int rw = level == 0 ? 128 : 256, rh = level == 0 ? 32 : 64;
        auto sheet = image(level == 0 ? "past/fx/swordSpecial.png" : "past/fx/swordSpecial2.png", rw, rh);
        // A sheet smaller than the region is cut into square frames of its height.
        bool whole = sheet->width >= rw && sheet->height >= rh;
        auto region = sheet->sub(0, 0, std::min(rw, sheet->width), std::min(rh, sheet->height));
        auto frames = shotFrames(region, whole ? 4 : 0);
        auto sword = frameSprite(frames, a.sprite->x, a.sprite->y - 0.5);
        sword->set_rotation2D(a.targetRotation);
        int32_t dir = a.sprite->dir;
        // The sword starts behind the ally, against its flight: 1 tile at level 0, 2 at level 1.
        // The range is counted from there, so it ends that much closer to him.
        double back = level + 1;
        switch (dir) {
            case 1: sword->set_y(sword->y + back); break;
            case 4: sword->set_x(sword->x + back); break;
            case 6: sword->set_x(sword->x - back); break;
            case 9: sword->set_y(sword->y - back); break;
        }
        sword->play(rt::String("move"));
        ProjectileKind k;
        k.tag = level == 0 ? ProjectileKind::PSwordLimit : ProjectileKind::PSwordLimit2;
        rt::create<ent::fx::SwordLimit>(sword.get(), dir, k, level);
        double range = a.getPowerRange(level);
        auto flown = makeCell(0.0);
        // The distance is counted even for a direction outside the four cases, where the sword
        // stays in place, so the action still reaches its end. At 0.2 a frame a range of 5 takes
        // about 25 frames.
        a.event->waitUntil([self, sword, dir, range, flown, onDone](double dt) {
            if (flown->value < range) {
                double d = 0.2 * dt;
                switch (dir) {
                    case 1: sword->set_y(sword->y - d); break;
                    case 4: sword->set_x(sword->x - d); break;
                    case 6: sword->set_x(sword->x + d); break;
                    case 9: sword->set_y(sword->y + d); break;
                }
                flown->value += d;
                return false;
            }
            fadeOut(*self, sword);
            if (self->game->ui) self->game->ui->playFame(onDone, 0.5);
            return true;
        });
        delayedHits(a, 2.0);
    });
}

void Ally::vadidPower(int32_t level, rt::Callback<void()> onDone) {
    // Kept in the unit because vadidFx() scales its positions by it, also for the rings that start
    // later.
    size = game->level ? game->level->cellSize : 16;
    rt::Ref<Ally> self(this);
    startPower(*this, "sfxBank/powers/vadid.ogg", "powerJump", 2.0, true, [self, level, onDone] {
        // The phase of the jump in radians: the height is 1.5 sin p, with its top of 1.5 tiles at
        // PI / 2. Rising at 0.1 a frame takes about 16 frames, falling at 0.16 about 10.
        auto p = makeCell(0.0);
        self->event->waitUntil([self, level, onDone, p](double s) {
            auto& a = *self;
            auto& sp = *a.sprite;
            if (p->value <= PI + 0.1) {
                Sprite::PlayOptions o;
                o.loop = false;
                // Testing the current animation makes each change happen once: powerJump gives way
                // to powerFall past the top, and powerFall to power near the ground.
                if (sp.get_currentAnim() == rt::String("powerJump") && p->value > PI / 2) a.play(rt::String("powerFall"), o);
                sp.set_z(1.5 * std::sin(p->value));
                // The height is below 0.2 from about PI - 0.13 until the jump ends at PI + 0.1.
                // That span of 0.23 is wider than a step of 0.16, so at a normal frame rate at
                // least one frame falls in it and the impact is not skipped.
                if (sp.get_currentAnim() == rt::String("powerFall") && sp.get_z() < 0.2) {
                    sfx("sfxBank/fight/vadid_impact.wav", &a);
                    o.speed = 2;
                    a.play(rt::String("power"), o);
                }
                p->value += (p->value > PI / 2 ? 0.16 : 0.1) * s;
                return false;
            }
            // The landing. Each landing starts its own list: the units of an earlier one may be
            // dead or gone.
            sp.set_z(0);
            // vadidFx() clears the pushed flag of the units in this list, so it must hold this
            // landing's victims before the ring is started.
            a.mPushed.clear();
            auto* ia = a.game->tacticsIA.get();
            if (ia) {
                std::vector<tp::Target> foes;
                // foes has the same order as the monsters, so an index from vadidVictims() is
                // valid in foes and in the copy below. The positions are those before any blow.
                for (auto& m : ia->monsters) foes.push_back({{m->get_px(), m->get_py()}, m->sprite->x, m->sprite->y});
                auto victims = tp::vadidVictims({a.get_px(), a.get_py()}, a.getPowerRange(level), foes);
                auto monsters = ia->monsters;  // a copy: a unit killed here leaves the list
                for (size_t i : victims) {
                    auto& m = monsters[i];
                    // Flagged and listed before the blow, so whatever tHurt() sets off already
                    // finds the unit marked as pushed.
                    m->pushed = true;
                    a.mPushed.push_back(m);
                    m->tHurt(&a, 0.75);
                }
                // The victims are put in the order of pushing, and the list is rebuilt to match.
                // The order matters because the units are moved one after another.
                tp::pushOrder(victims, sp.x, sp.y, foes);
                a.mPushed.clear();
                for (size_t i : victims) a.mPushed.push_back(monsters[i]);
                for (auto& m : a.mPushed) {
                    // A unit killed by the blow is not moved but stays listed, so its flag is
                    // still cleared with the others.
                    if (m->isRemoved()) continue;
                    auto dir = tp::pushDir(sp.x, sp.y, m->sprite->x, m->sprite->y);
                    if (auto* mob = rt::classCast<Mob>(m.get())) mob->pushedByVadid(dir);
                }
            }
            // The main ring has scale 1 at level 0 and 1.3 at level 1.
            a.vadidFx(1 + 0.3 * level, sp.x, sp.y);
            if (level == 1) {
                // Five directions 72 degrees apart from a random start. The list is shared by the
                // five timers; each draws one at random and erases it, so no two rings take the
                // same direction and the list is not empty when a timer draws.
                auto angles = std::make_shared<std::vector<double>>();
                double a0 = hxd::Math::srand(PI);
                for (int k = 0; k < 5; k++) angles->push_back(a0 + k * 2 * PI / 5);
                for (int k = 0; k < 5; k++)
                    a.game->event->wait(0.05 + 0.25 * hxd::Math::random(), [self, angles] {
                        double r = hxd::Math::random();
                        size_t i = std::min(angles->size() - 1, size_t(hxd::Math::random() * double(angles->size())));
                        double th = (*angles)[i];
                        angles->erase(angles->begin() + std::ptrdiff_t(i));
                        // The smaller rings open 2 to 2.25 tiles from where the ally stands when
                        // the timer fires, not from where he landed.
                        self->vadidFx(0.8, self->sprite->x + (2 + 0.25 * r) * std::cos(th),
                                      self->sprite->y + (2 + 0.25 * r) * std::sin(th));
                    });
            }
            if (a.game->ui) a.game->ui->playFame(onDone, 1.0);
            return true;
        });
    });
}

namespace {
// Holds the batch and its moving grains for the game's queue. In a part, sp is the speed in tiles
// a frame and a the angle of flight.
struct Burst : rt::Object {
    struct Part {
        rt::Ref<h2d::BatchElement> bmp;
        double sp = 0, a = 0;
    };
    rt::Ref<h2d::SpriteBatch> batch;
    std::vector<Part> parts;
};
}  // namespace

void Ally::vadidFx(double scale, double x, double y) {
    auto* lv = game->level.get();
    if (!lv || !lv->root2d) return;
    double cell = lv->cellSize;
    // size is set by vadidPower(); before that it is 0 and the level's cell size serves instead.
    double sz = size > 0 ? size : cell;
    // The ring: grows to its scale, then fades; its end lets the pushed units go.
    auto ring = rt::create<h2d::Bitmap>(image("past/fx/vadid_power.png", 64, 64)->center());
    ring->setPos(x * sz, (y - 0.5) * cell);
    ring->setScale(0);
    lv->root2d->addChildAt(ring, Const::LAYER_HERO + 1);
    rt::Ref<Ally> self(this);
    auto cur = makeCell(0.0);
    game->event->waitUntil([self, ring, scale, cur](double s) {
        // Each frame closes a fifth of the remaining gap, so the ring opens fast and slows down.
        // At scale 1 it passes 0.9 after 11 frames and then fades over about 12 more while still
        // growing.
        cur->value += (scale - cur->value) * 0.2 * s;
        ring->setScale(cur->value);
        if (cur->value > scale - 0.1) {
            if (!ring->color) ring->color = rt::create<h3d::Vector>(1, 1, 1, 1);
            ring->color->w -= s / 12;
            if (ring->color->w < 0) {
                ring->remove();
                // Whichever ring ends first frees all the listed units; the later ones find the
                // flags already cleared.
                for (auto& m : self->mPushed) m->pushed = false;
                return true;
            }
        }
        return false;
    });
    // The burst of dust: some along three rays, the rest all around.
    auto burst = rt::create<Burst>();
    burst->batch = rt::create<h2d::SpriteBatch>(image("past/fx/color_test.png", 4, 4)->sub(1, 1, 1, 1));
    burst->batch->setPos(16 * x, 16 * y);
    lv->root2d->addChildAt(burst->batch, Const::LAYER_HERO);
    auto pix = image("past/fx/color_test.png", 4, 4)->sub(1, 1, 1, 1);
    double rays[3];
    for (double& r : rays) r = hxd::Math::random() * 2 * PI;
    auto era = Entity::era();
    int n = era == RestrictTime::Past ? 250 : 400;
    for (int i = 0; i < n; i++) {
        double q = hxd::Math::random();
        // The speed grows with the ring's scale: from 0.01 up to 0.19 tiles a frame at scale 1.
        double sp = 0.01 + 0.18 * scale * hxd::Math::random();
        double ang;
        // About a third of the grains gather within 0.05 radians of a ray and fly 1.7 times as
        // fast, which makes the rays stand out from the round cloud.
        if (hxd::Math::random() < 0.35) {
            ang = rays[std::min(2, int(hxd::Math::random() * 3))] + hxd::Math::srand(0.05);
            sp *= 1.7;
        } else
            ang = hxd::Math::random() * 2 * PI;
        auto e = burst->batch->alloc(pix);
        e->x = 0.8 * q * std::cos(ang) * sz;
        e->y = 0.8 * q * std::sin(ang) * sz;
        // The smaller of two rolls favours low values: the green added lies between 0 and 3 and
        // averages 1.
        e->g += std::min(hxd::Math::random() * 3, hxd::Math::random() * 3);
        if (era == RestrictTime::Present) sp *= 1.5;
        burst->parts.push_back({e, sp, ang});
    }
    game->event->waitUntil([burst, sz](double s) {
        auto& ps = burst->parts;
        // The batch leaves the scene only after its last grain has faded.
        if (ps.empty()) {
            burst->batch->h2d::Sprite::remove();
            return true;
        }
        for (size_t i = 0; i < ps.size();) {
            auto& p = ps[i];
            p.bmp->x += p.sp * std::cos(p.a) * sz * s;
            p.bmp->y += p.sp * std::sin(p.a) * sz * s;
            // The power of s makes the drag independent of the frame rate: two half steps slow a
            // grain as much as one whole step.
            p.sp *= std::pow(0.9, s);
            // Fading waits until the grain is slow. One starting at 0.19 drops below 0.05 after 13
            // frames and is gone after about 25; one that starts below 0.05 fades from the first
            // frame.
            if (p.sp < 0.05) p.bmp->a -= 0.08 * s;
            if (p.bmp->a <= 0) {
                p.bmp->remove();
                // Removed by filling the gap with the last grain, as in the bolts' trail, so the
                // index is not advanced here either.
                if (&p != &ps.back()) p = std::move(ps.back());
                ps.pop_back();
            } else
                i++;
        }
        return false;
    });
}

}  // namespace ent::t
