// The flying final boss's attacks: the armoured waves (robots, amoebas, laser robots, missiles and
// the chest's beam) and the unarmoured ones (glide and bolt, rear attack, circling volley).
#include <algorithm>
#include <cmath>
#include <memory>

#include "ent/p/monsters/Armor.h"
#include "ent/p/monsters/BossRobots.h"
#include "ent/p/monsters/HybridShoot.h"
#include "ent/p/monsters/BossKit.h"
#include "ent/p/monsters/MonsterKit.h"
#include "ent/p/projectiles/HybridShots.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/Scroll.h"
#include "game/Sfx.h"
#include "game/WaitEvent.h"
#include "h2d/Bitmap.h"
#include "h2d/Layers.h"
#include "h2d/Tile.h"
#include "h2d/col/Bounds.h"
#include "hxd/Res.h"
#include "hxd/res/Image.h"
#include "hxd/res/Loader.h"
#include "hxd/snd/Channel.h"
#include "map/Level.h"
#include "rt/Array.h"

namespace ent::p::monsters {

namespace shoot_attacks {
namespace {

// Runs the attacks of the flying boss as steps queued on its own event object: a method sets up
// what it needs, queues waits or per-step callbacks and returns at once. Values that must outlive
// the call sit in shared pointers captured by those callbacks. The armoured waves spawn fighters
// and missiles from the head and mouth, and the beam follows the chest until its time runs out or
// the chest dies. The unarmoured attacks move the boss through ox and oy, and each of them ends by
// putting it back in the Stand state, two of them by way of backRight.
const char* const kTp = "sfxBank/mobs/finalBoss/tp.wav";

// Takes the fighter out of the list when it dies; the continuation is not called.
template <class T>
void leaveOnDeath(const rt::Ref<T>& m, HybridShoot* boss, std::vector<rt::Ref<T>> HybridShoot::*list) {
    // The handler holds a counted reference to the boss, so the list it edits still exists when a
    // fighter dies late. The fighter itself is kept only as a raw pointer, used for comparing
    // identity.
    rt::Ref<HybridShoot> b(boss);
    T* raw = m.get();
    m->onDieEvent = [b, raw, list](rt::Callback<void()>) {
        auto& l = b.get()->*list;
        for (size_t i = 0; i < l.size(); i++)
            if (l[i].get() == raw) {
                // The loop has to end right after the erase, since the indices behind it have
                // shifted.
                l.erase(l.begin() + std::ptrdiff_t(i));
                return;
            }
    };
}

}  // namespace
}  // namespace shoot_attacks

// ---------------------------------------------------------------- armoured waves

void HybridShoot::launchBots() {
    sfx(this, "sfxBank/mobs/finalBoss/head_attack.ogg");
    HybridShoot* self = this;
    rt::Ref<Armor> h = head;
    playOnce(*head, rt::String("attack"), once(1.5, [self, h] {
        int32_t n = self->low() ? 3 : 5, half = n / 2;
        // The slots form a wedge pointing left. With n = 5, half is 2, so ax runs -6, -7, -8, -7,
        // -6 while ay runs -4.8, -2.4, 0, 2.4, 4.8; with n = 3 it is -6, -7, -6 and -2.4, 0, 2.4.
        for (int32_t i = 0; i < n; i++) {
            double ax = std::abs(i - half) - half - 6, ay = (i - half) * 2.4;
            // Each robot waits its own random time, so the order in the bots list need not match
            // the slots. The slot is captured by value and stays fixed.
            self->event->wait(rnd() * 0.4, [self, ax, ay] {
                auto b = rt::create<HybridBot>(self, ax, ay);
                shoot_attacks::leaveOnDeath(b, self, &HybridShoot::bots);
                self->bots.push_back(b);
            });
        }
        // The head may have been destroyed during its attack animation, and a dead head must not
        // go back to its standing one.
        if (!h->dead) h->play(rt::String("stand"));
    }));
}

void HybridShoot::launchAmibe() {
    int32_t n = low() ? 3 : 5;
    // The callbacks share one list, because each must see which offsets the earlier ones have
    // already taken.
    auto offsets = std::make_shared<std::vector<std::pair<double, double>>>(std::vector<std::pair<double, double>>{
        {-2, -0.5}, {-1.583, -1.5}, {-1.166, -0.75}, {0.416, -1.166}, {1, -2}});
    // A dead mouth adds three offsets and three amoebas. A low() boss then launches 6, which uses
    // the first five offsets and {0.75, 9}; otherwise all 8 are used.
    if (mouth->dead) {
        offsets->insert(offsets->end(), {{0.75, 9}, {0.5, 8}, {-0.5, 9.583}});
        n += 3;
    }
    HybridShoot* self = this;
    rt::Ref<Armor> anchor = head;
    for (int32_t i = 0; i < n; i++)
        event->wait(rnd(), [self, offsets, anchor] {
            std::pair<double, double> o{0, 0};
            // Offsets are handed out in the order the random waits end, not by i. n never exceeds
            // the list's length (5 or 8), so the {0, 0} default is only a guard.
            if (!offsets->empty()) {
                o = offsets->front();
                offsets->erase(offsets->begin());
            }
            auto a = rt::create<HybridAmibe>(anchor.get(), o.first, o.second);
            shoot_attacks::leaveOnDeath(a, self, &HybridShoot::amibes);
            self->amibes.push_back(a);
        });
}

void HybridShoot::launchLasers() {
    // The boss's position is read once, so all targets of a wave lie around the same point even if
    // it moves while the robots are still coming out.
    double x0 = sprite->x, y0 = sprite->y, a0 = srnd(M_PI);
    int32_t n = low() ? 2 : 4;
    HybridShoot* self = this;
    for (int32_t i = 0; i < n; i++) {
        // The targets are spread evenly round a point 12 to the left of the boss, turned by a
        // random a0, each at its own radius from 2 up to 7. With n = 4 they are a quarter turn
        // apart.
        double rho = 5 * rnd() + 2, a = a0 + 2 * M_PI * i / n;
        double tx = x0 - 12 + rho * std::cos(a), ty = y0 + rho * std::sin(a);
        event->wait(i * 0.15, [self, i, tx, ty] {
            // The mouth's position is read when the robot leaves, not when the wave starts, so the
            // robot comes out of the mouth where it is then.
            auto& m = *self->mouth->sprite;
            auto l = rt::create<LaserBot>(2.5 - 0.25 * i, self, tx, ty, m.x - 1.8, m.y + 0.4);
            // No death handler is set here, unlike for the other two lists; forgetLaser is what
            // takes a robot out of this one.
            self->lasers.push_back(l);
        });
    }
}

void HybridShoot::launchMissiles() {
    // One angle drives both halves of the mouth's movement: 0 to a quarter turn tilts it to -0.4,
    // and the closing step carries on from there to half a turn, where the sine is back at 0.
    auto a = std::make_shared<double>(0);
    HybridShoot* self = this;
    event->waitUntil([self, a](double dt) {
        if (*a <= M_PI / 2) {
            self->mouth->sprite->set_rotation2D(-0.4 * std::abs(std::sin(*a)));
            *a += 0.025 * dt;
            return false;
        }
        int32_t n = self->low() ? 3 : 5;
        // With five missiles the last leaves at 0.6, before the mouth starts to close at 1.
        for (int32_t i = 0; i < n; i++)
            self->event->wait(i * 0.15, [self] {
                auto& m = *self->mouth->sprite;
                rt::create<projectiles::HybridMissile>(self, m.x - 1.8, m.y + 0.4);
            });
        self->event->wait(1, [self, a] {
            self->event->waitUntil([self, a](double dt) {
                if (*a > M_PI) {
                    // The last step overshoots half a turn by a little, so the rotation is set to
                    // exactly 0.
                    self->mouth->sprite->set_rotation2D(0);
                    return true;
                }
                self->mouth->sprite->set_rotation2D(-0.4 * std::abs(std::sin(*a)));
                *a += 0.025 * dt;
                return false;
            });
        });
        return true;
    });
}

void HybridShoot::beamStart() {
    beams++;
    chanBeam = Sfx::playIfPresent(rt::String("sfxBank/mobs/finalBoss/beam_firing.wav"), nullptr, 1, true);
    auto loader = hxd::Res::get_loader();
    static const rt::String path("present/fx/hybridBeam.png");
    // The plain fallback is 48 by 64 because the four parts cut out below reach exactly that far.
    rt::Ref<h2d::Tile> t = loader && loader->exists(path) ? loader->loadCache<hxd::res::Image>(path)->toTile()
                                                           : h2d::Tile::fromColor(0xFFFFFF, 48, 64);
    // The body's origin is the middle of its left edge. Turned by half a circle, it stretches to
    // the left as scaleX grows, while its right end stays at the chest.
    auto bodyT = t->sub(16, 0, 16, 32, 0, -16);
    auto tipT = t->sub(0, 0, 16, 32, -16, -16);
    auto sparkT = t->sub(0, 32, 32, 32, -16, -16);
    auto endT = t->sub(32, 0, 16, 32, 0, -16);
    auto* root = game && game->level ? game->level->root2d.get() : nullptr;
    double c = cellOf(*this);
    // Shared by the four callbacks below. The timer sets stop, which ends the firing step; the
    // sparks' step also waits for the body to leave the scene.
    struct Beam {
        rt::Ref<h2d::Bitmap> body, tip, end;
        bool stop = false;
        struct Spark {
            rt::Ref<h2d::Bitmap> b;
            double sp = 0, dy = 0;
        };
        std::vector<Spark> sparks;
        double remaining = 180, travelled = 0;
    };
    auto B = std::make_shared<Beam>();
    B->body = rt::create<h2d::Bitmap>(bodyT);
    B->body->blendMode = h2d::BlendMode::Add;
    B->body->setPos(chest->sprite->x * c - 36, chest->sprite->y * c - 34);
    B->body->set_scaleX(0);
    B->body->set_rotation(M_PI);
    B->tip = rt::create<h2d::Bitmap>(tipT);
    B->tip->blendMode = h2d::BlendMode::Add;
    B->tip->setPos(B->body->x + B->body->scaleX * c, B->body->y);
    if (root) {
        root->addChildAt(B->body, Const::LAYER_HERO + 1);
        root->addChildAt(B->tip, Const::LAYER_HERO + 1);
    }
    // The beam hurts through a record of its own: the boss's, which its later shots copy, keeps
    // its damage.
    auto beamW = weaponRecord(0, 0, 30, 0, 0, 0.1);
    beamW->set(rt::String("damageFactor"), rt::Value(0.05));
    rt::Ref<HybridShoot> self(this);
    rt::Ref<Armor> ch = chest;
    // While firing, the beam is placed again from the chest each step, so it follows the boss. It
    // grows by 1.2 per unit of dt up to scale 20, which is 320 pixels of the 16 pixel tile.
    event->waitUntil([self, B, ch, c, beamW, sparkT, root](double dt) {
        if (B->stop) return true;
        auto& b = *B->body;
        b.setPos(ch->sprite->x * c - 36, ch->sprite->y * c - 34);
        b.set_scaleX(std::min(b.scaleX + 1.2 * dt, 20.0));
        // The tip's origin is its right edge, so this spot, the body's far end, joins the two
        // without a gap.
        B->tip->setPos(b.x - 16 * b.scaleX, b.y);
        double a = 0.95 + 0.05 * rnd();
        b.alpha = B->tip->alpha = a;
        if (chance(*self, 0.1) && root) {
            int k = int(rnd() * 5) - 2;
            auto s = rt::create<h2d::Bitmap>(sparkT);
            s->blendMode = h2d::BlendMode::Add;
            s->setPos(b.x, b.y + k);
            root->addChildAt(s, Const::LAYER_HERO + 1);
            // The spark keeps its height relative to the body, not a fixed y, so that it rides
            // along when the beam moves up or down.
            B->sparks.push_back({s, 5 * rnd() + 12, double(k)});
        }
        Game* g = self->game;
        if (g && g->scroll) g->scroll->shake(rt::Ref<Entity>(self.get()), 0.6, 0.5);
        Entity* h = heroEntity(*self);
        double beamY = b.y / c;
        // Only height is compared, against a band one cell high. With beamY = 8 the band is 7.5 to
        // 8.5, so a hero at y = 9 with yMin = -2 spans 7 to 9 and is hit.
        if (h && h->sprite->y > beamY - 0.5 && h->sprite->y + h->hitBounds->yMin < beamY + 0.5) {
            // Holds the hero for the length of the call, whatever hurt sets off.
            rt::Ref<Entity> keep(h);
            if (auto* f = dynamic_cast<FighterBase*>(h)) f->hurt(self.get(), beamW);
        }
        return false;
    });
    event->waitUntil([B](double dt) {
        // The index moves on only when nothing was erased, as an erase puts the next spark at the
        // same index.
        for (size_t i = 0; i < B->sparks.size();) {
            auto& s = B->sparks[i];
            s.b->setPos(s.b->x - s.sp * dt, B->body->y + s.dy);
            if (s.b->x < -100) {
                s.b->remove();
                B->sparks.erase(B->sparks.begin() + std::ptrdiff_t(i));
            } else {
                i++;
            }
        }
        // Sparks outlive the firing: this step goes on until the beam has stopped, the last spark
        // has left and the body is off the scene.
        return B->stop && B->sparks.empty() && !B->body->parent;
    });
    event->waitUntil([self, B, ch, c, endT, root](double dt) {
        // Either the time runs out or the chest dies; both take the same way out, but only a
        // living chest plays its closing animations.
        if (B->remaining >= 0 && !ch->dead) {
            B->remaining -= dt;
            return false;
        }
        B->stop = true;
        if (self->chanBeam) self->chanBeam->stop();
        self->chanBeam = nullptr;
        if (!ch->dead) {
            Armor* raw = ch.get();
            playOnce(*ch, rt::String("beam_end"), once(1.5, [raw] { playOnce(*raw, rt::String("opened"), once(1)); }));
        }
        B->end = rt::create<h2d::Bitmap>(endT);
        B->end->blendMode = h2d::BlendMode::Add;
        B->end->setPos(B->body->x, B->body->y);
        if (root) root->addChildAt(B->end, Const::LAYER_HERO + 1);
        // The beam now slides off to the left by two cells per unit of dt. The distance covered is
        // added to the chest's position, so it still follows the chest's height.
        self->event->waitUntil([B, ch, c](double dt) {
            auto& b = *B->body;
            b.setPos(ch->sprite->x * c - 36 - B->travelled, ch->sprite->y * c - 34);
            B->travelled += 2 * c * dt;
            B->end->setPos(b.x, b.y);
            B->tip->setPos(b.x - 16 * b.scaleX, b.y);
            if (b.x >= -100) return false;
            // Taking the body off the scene also clears its parent, which the sparks' step is
            // waiting for.
            b.remove(), B->tip->remove(), B->end->remove();
            return true;
        });
        return true;
    });
}

// ---------------------------------------------------------------- unarmoured attacks

void HybridShoot::defaultBolt() {
    double W = viewW(), H = levelH();
    // With W = 20 the target's x lies between 11 and 18, so the boss stays in the right part of
    // the view.
    double tx = W - 2 - 0.35 * W * rnd(), ty = rnd() * (H - 5) + 4;
    HybridShoot* self = this;
    event->waitUntil([self, tx, ty](double dt) {
        // The glide covers a tenth of the remaining way per unit of dt and would never arrive
        // exactly, hence the 0.5 margin. From 10 away at dt = 1 it takes 29 steps.
        if (std::hypot(tx - self->ox, ty - self->oy) < 0.5) {
            playOnce(*self, rt::String("attack"), once(1, [self] { self->set_state(MobState::Stand); }));
            rt::create<projectiles::HybridBolt>(self, 1, self->sprite->x - 1, self->sprite->y - 0.8, 0, -M_PI, 0);
            return true;
        }
        self->ox += (tx - self->ox) * 0.1 * dt;
        self->oy += (ty - self->oy) * 0.1 * dt;
        return false;
    });
}

// The move happens while the sprite is hidden, between the two animations, so the jump is not
// seen. The continuation runs only once the reappearing animation has ended; callers start their
// attack or change state there.
void HybridShoot::tp(double tx, double ty, double facing, rt::Callback<void()> then) {
    sfx(this, shoot_attacks::kTp);
    HybridShoot* self = this;
    playOnce(*this, rt::String("tp"), once(2, [self, tx, ty, facing, then] {
        self->sprite->set_visible(false);
        self->ox = tx, self->oy = ty;
        self->event->wait(0.15, [self, facing, then] {
            self->targetRotation = facing;
            self->sprite->set_visible(true);
            sfx(self, shoot_attacks::kTp);
            playOnce(*self, rt::String("untp"), once(2, then));
        });
    }));
}

void HybridShoot::backRight() {
    double W = viewW(), H = levelH();
    HybridShoot* self = this;
    // Drawn one by one, the last argument's first: a call's arguments have no set order.
    double dy = srnd(2), u = rnd();
    tp(W - 2 - 0.2 * W * u, H / 2 + dy, M_PI, [self] {
        self->play(rt::String("stand"));
        // This is the boss's member, not the view width in the local W. Without it the delay falls
        // back to 30.
        self->attackDelay = self->W ? self->W->get(rt::String("reload")).toFloat() : 30;
        self->set_state(MobState::Stand);
    });
}

void HybridShoot::rearAttack() {
    double H = levelH();
    HybridShoot* self = this;
    // Drawn one by one, the last argument's first: a call's arguments have no set order.
    double dy = srnd(2), u = rnd();
    // The boss reappears at the left edge with facing 0, the opposite of backRight.
    tp(1 + u, H / 2 + dy, 0, [self] {
        self->play(rt::String("rear_attack"));
        self->event->wait(0.15, [self] {
            double W = self->viewW(), H = self->levelH();
            int32_t n = self->low() ? 3 : 5;
            std::vector<double> offsets;
            for (int32_t i = 0; i < n; i++) offsets.push_back(srnd(0.2 * W));
            // Sorting makes the targets advance from left to right as the bolts are fired. With W
            // = 20 they lie between 6 and 14.
            sortOffsets(offsets);
            for (int32_t i = 0; i < n; i++) {
                double tx = W * 0.5 + offsets[size_t(i)], ty = H * 0.5 + srnd(3);
                self->event->wait(0.3 * i, [self, tx, ty] {
                    rt::create<projectiles::HybridBolt>(self, 2, self->sprite->x + 1, self->sprite->y - 0.8, tx, ty, 0);
                });
            }
            // The fifth bolt leaves at 1.2, so the volley is over before the boss teleports back.
            self->event->wait(2, [self] { self->backRight(); });
        });
    });
}

void HybridShoot::rafaleAttack() {
    play(rt::String("rafale_attack"));
    // State of the circling, kept between steps: a drifting centre, a base radius, the radius in
    // use, the strength of the pull towards the circle, a phase and the shot timer.
    struct Volley {
        double cx = 0, cy = 0, duration = 0, rho = 0, R = 0, k = 0, t = 0, timer = 0;
        int32_t count = 0;
    };
    auto v = std::make_shared<Volley>();
    v->duration = low() ? 200 : 300;
    v->rho = v->R = getDistTo(nullptr, 0, 0);
    Entity* h = heroEntity(*this);
    if (h) targetRotation = h->getAngTo(this);
    HybridShoot* self = this;
    event->waitUntil([self, v](double dt) {
        if (v->duration < 0) {
            self->backRight();
            return true;
        }
        Entity* h = heroEntity(*self);
        // The boss takes the angle from the hero to itself as its place on the circle, so it tends
        // to the side away from the hero. Without a hero the angle stays as it is.
        double F = h ? h->getAngTo(self) : self->targetRotation;
        double W = self->viewW(), H = self->levelH();
        v->cx = W * 0.5 + 3 * std::sin(1.5 * v->t);
        v->cy = H * 0.5 + 1 + 2 * std::sin(1.2 * v->t);
        // The turn is proportional to the error: 0.4 off at dt = 1 turns by 0.01. The snap below
        // only matters for a step so long that the turn would overshoot.
        double rate = std::abs(wrapAngle(self->targetRotation - F)) * 0.025;
        double e = wrapAngle(F - self->targetRotation), o = rate * dt;
        if (-o < e && e < o)
            self->targetRotation = F;
        else
            self->targetRotation += e < 0 ? -o : o;
        self->ox += (v->cx + v->R * std::cos(self->targetRotation) - self->ox) * v->k * dt;
        self->oy += (v->cy + v->R * std::sin(self->targetRotation) - self->oy) * v->k * dt;
        // The pull starts at 0 and builds up, reaching 0.15 after 150 units of dt, so the boss
        // eases into the circle instead of darting to it.
        v->k = std::min(v->k + 0.001 * dt, 0.15);
        // The power of dt makes the shrinking independent of step length. Once the base is down to
        // 5, the sine makes the radius swing between 4 and 6.
        v->rho = std::max(v->rho * std::pow(0.95, dt), 5.0);
        v->R = v->rho + std::sin(v->t);
        v->t += 0.04 * dt;
        if (v->timer >= 8) {
            // Every fifth beat is silent, beginning with the first: counts 0, 5 and 10 fire
            // nothing, which gives bursts of four. The count advances even when there is no hero
            // to shoot at.
            if (v->count % 5 != 0 && h)
                rt::create<projectiles::HybridBolt>(self, 3, self->sprite->x, self->sprite->y - 0.8, 0,
                                                    self->getAngTo(h) + srnd(0.2), 0);
            v->timer = 0;
            v->count++;
        }
        v->timer += dt;
        v->duration -= dt;
        return false;
    });
}

}  // namespace ent::p::monsters
