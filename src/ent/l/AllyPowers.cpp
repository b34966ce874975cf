// The laboratory allies' charge and powers: Deza's slash, Vadid's leap with its shockwave and
// Rariza's fan of bolts.
#include <cmath>

#include "ent/l/Ally.h"
#include "ent/l/Mob.h"
#include "ent/l/projectiles/RarizaBolt.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/Sfx.h"
#include "game/WaitEvent.h"
#include "h2d/Anim.h"
#include "h2d/Bitmap.h"
#include "h2d/Layers.h"
#include "h2d/Tile.h"
#include "h3d/Buffer.h"
#include "logic/LaboModeIA.h"
#include "map/Level.h"
#include "ui/Bar.h"

namespace ent::l {

namespace {

// Null without a level; the powers then skip adding their pictures but still run their steps.
h2d::Layers* powersRoot(Game* g) { return g && g->level ? g->level->root2d.get() : nullptr; }

}  // namespace

// Levels 0, 1 and 2 cost 1, 2 and 3 points; a level outside that range costs nothing.
int32_t Ally::getPowerCost(int32_t level) const { return level >= 0 && level <= 2 ? level + 1 : 0; }

int32_t Ally::getPowerRange(int32_t level) const {
    // Level 2 reaches as far as level 1: the table gives it no range of its own.
    if (level == 2) level = 1;
    // Out-of-range levels, and allies who are not companions, get a range of 0. The powers read
    // the number differently: Deza's sets how far the slash travels, Vadid's the reach of the
    // landing.
    if (level < 0 || level > 1) return 0;
    if (is("Deza")) return level == 0 ? 4 : 6;
    if (is("Vadid") || is("Rariza")) return level == 0 ? 2 : 3;
    return 0;
}

void Ally::addPower() {
    Sfx::playIfPresent(rt::String("sfxBank/powers/powerUp.ogg"), this);
    auto a = rt::create<h2d::Anim>(ui::resTile("present/fx/powerCharge.png")->split(5), 15.0);
    a->loop = true;
    a->setPos(sprite->x * 16 - 40, sprite->y * 16 - 56);
    if (auto* r = powersRoot(game)) r->add(a, Const::LAYER_HERO + 1);
    auto loops = makeCell<int>(0);
    a->onAnimEnd = [loops] { loops->value++; };
    waitForPower = 0;
    // A bare pointer, because a counted reference held by a step in the ally's own queue would
    // form a cycle.
    Ally* self = this;  // the ally's own queue
    event->waitUntil([self, a, loops](double step) {
        self->waitForPower += step;
        // Ends after three loops of 5 frames at 15 a second, about one second, or after 180 units
        // of step if the animation fails to report its loops.
        if (loops->value <= 2 && self->waitForPower < 180) return false;
        // The point is granted at the end of the charge, just before the turn ends.
        self->ap += 1;
        a->onAnimEnd = nullptr;
        a->remove();
        self->endAction(1);
        return true;
    });
}

void Ally::usePower(int32_t level, const rt::Ref<Fighter>& target) {
    if (!ia) return;
    // Movement stays locked from here until 0.3 seconds after the power has called onEnd, so a
    // power has to call it when it finishes.
    ia->noMove = true;
    if (target) {
        // The direction is stored as well as applied, because Deza's slash reads targetRotation
        // later. Without a target the previous direction stays.
        targetRotation = getAngTo(target.get());
        set_rotation(targetRotation);
    }
    // The points are paid before the power plays, whereas a spell takes its mana after the cast.
    ap -= getPowerCost(level);
    rt::Ref<Ally> self(this);
    rt::Callback<void()> onEnd = [self] {
        self->endAction(1);
        Game* g = self->game;
        // The delayed step keeps the controller itself, so it can lift the lock even if the ally
        // has left the battle by then.
        rt::Ref<logic::LaboModeIA> c = self->ia;
        if (g && g->event && c) g->event->wait(0.3, [c] { c->noMove = false; });
    };
    if (is("Deza"))
        dezaPower(level, onEnd);
    else if (is("Vadid"))
        vadidPower(level, onEnd);
    else if (is("Rariza"))
        rarizaPower(level, onEnd);
    else
        onEnd();  // an ally without a power of its own ends its turn
}

void Ally::dezaPower(int32_t level, rt::Callback<void()> onEnd) {
    Ally* self = this;  // the ally's own queue
    event->wait(0.1, [self, level, onEnd] {
        Sfx::playIfPresent(rt::String("sfxBank/powers/deza.ogg"), self);
        Sprite::PlayOptions o;
        o.loop = false;
        self->play(rt::String("power"), o);
        // Remembers the robots already struck, so that a slash passing over one for several steps
        // hurts it once. The pointers are compared and never followed, so a robot that has gone
        // does no harm here.
        auto hit = std::make_shared<std::vector<Fighter*>>();
        self->event->waitUntil([self, level, onEnd, hit](double) {
            // The slash leaves when the animation is past its middle, for example after frame 4 of
            // 8, or as soon as passedHitFrame reports true.
            if (self->sprite->get_currentFrame() <= self->sprite->get_frameCount() * 0.5 && !self->passedHitFrame(1e9))
                return false;
            auto tiles = ui::resTile("present/fx/dezaSlash.png")->split(4);
            for (auto& t : tiles) t->dy = -(t->height >> 2);
            auto slash = rt::create<h2d::Anim>(tiles, 15.0);
            slash->rotation = self->targetRotation;
            // Starts two cells ahead in the direction of the target and one cell higher than the
            // ally.
            auto pos = std::make_shared<std::pair<double, double>>(self->sprite->x + 2 * std::cos(self->targetRotation),
                                                                   self->sprite->y - 1 + 2 * std::sin(self->targetRotation));
            slash->setPos(pos->first * 16, pos->second * 16);
            if (auto* r = powersRoot(self->game)) r->add(slash, Const::LAYER_HERO + 1);
            int d = self->sprite->dir;
            // Four directions have their own recovery animation; the others fall back to move.
            const char* a = d == 1 ? "unpower_up" : d == 4 ? "unpower_left" : d == 6 ? "unpower_right" : d == 9 ? "unpower_down" : "move";
            Sprite::PlayOptions o;
            o.loop = false;
            o.onEnd = [self] {
                self->play(rt::String("fight"));
                self->isAttaking = false;
            };
            self->play(rt::String(a), o);
            auto travelled = makeCell<double>(0);
            // Distance to travel: Deza's range of 4 at level 0 gives 12, used up at 0.2 per unit
            // of step, so about 60 units.
            double length = 3 * self->getPowerRange(level);
            self->event->waitUntil([self, slash, pos, travelled, length, hit, onEnd](double step) {
                if (travelled->value >= length) {
                    // The fade, about 10 units of step from full opacity, and the half-second wait
                    // before onEnd run side by side; neither waits for the other.
                    self->event->waitUntil([slash](double s) {
                        if (slash->alpha <= 0) {
                            slash->remove();
                            return true;
                        }
                        slash->alpha -= 0.1 * s;
                        return false;
                    });
                    self->event->wait(0.5, [onEnd] { onEnd(); });
                    return true;
                }
                pos->first += 0.2 * std::cos(slash->rotation);
                pos->second += 0.2 * std::sin(slash->rotation);
                slash->setPos(pos->first * 16, pos->second * 16);
                if (self->ia) {
                    // A copy, since hurting a robot may take it out of the controller's list
                    // during the loop.
                    auto robots = self->ia->monsters;
                    for (auto& m : robots) {
                        if (std::find(hit->begin(), hit->end(), m.get()) != hit->end()) continue;
                        double dx = m->sprite->x - pos->first, dy = m->sprite->y - pos->second;
                        // Squared distance, so 4 means within two cells. A robot that canPowerHit
                        // refuses is not remembered and is tested again at the next step.
                        if (dx * dx + dy * dy < 4 && m->canPowerHit(rt::String("Deza"))) {
                            m->tHurt(self, 2.0);
                            hit->push_back(m.get());
                        }
                    }
                }
                travelled->value += 0.2 * step;
                return false;
            });
            return true;
        });
    });
}

void Ally::vadidPower(int32_t level, rt::Callback<void()> onEnd) {
    Ally* self = this;
    event->wait(0.1, [self, level, onEnd] {
        Sprite::PlayOptions o;
        o.loop = false;
        self->play(rt::String("powerFall"), o);
        // The leap is half a sine wave: this angle runs from 0 to pi and the height is 1.5 times
        // its sine.
        auto a = makeCell<double>(0);
        self->event->waitUntil([self, a, level, onEnd](double step) {
            if (a->value <= M_PI) {
                // Past the top the fall changes to the power animation. Testing the current
                // animation makes the switch happen once.
                if (self->sprite->get_currentAnim() == rt::String("powerFall") && a->value > M_PI / 2) {
                    Sprite::PlayOptions p;
                    p.loop = false;
                    self->play(rt::String("power"), p);
                }
                self->sprite->set_z(std::sin(a->value) * 1.5);
                // The fall is quicker than the rise: with steps of size 1, about 16 up at 0.1 and
                // 10 down at 0.16.
                a->value += (a->value <= M_PI / 2 ? 0.1 : 0.16) * step;
                return false;
            }
            // The last height computed is seldom exactly zero, so the landing sets it.
            self->sprite->set_z(0);
            int range = self->getPowerRange(level);
            if (self->ia) {
                auto robots = self->ia->monsters;
                for (auto& m : robots)
                    if (std::abs(m->sprite->x - self->sprite->x) + std::abs(m->sprite->y - self->sprite->y) <= range)
                        m->tHurt(self, 2.0);
            }
            Game* g = self->game;
            auto t = ui::resTile("past/fx/vadid_power.png");
            // The offset of half the size makes the picture grow from its centre.
            auto tile = t->sub(0, 0, t->width, t->height, -t->width / 2, -t->height / 2);
            auto bmp = rt::create<h2d::Bitmap>(tile);
            int c = g && g->level ? g->level->cellSize : 16;
            bmp->setPos(self->sprite->x * c, (self->sprite->y - 0.5) * c);
            bmp->setScale(0);
            if (auto* r = powersRoot(g)) r->add(bmp, Const::LAYER_HERO + 1);
            // The rest runs on the game's queue, which can outlast the ally, so a counted
            // reference replaces the bare pointer.
            rt::Ref<Ally> keep(self);
            auto fading = makeCell<bool>(false);
            if (g && g->event)
                g->event->waitUntil([keep, bmp, fading, onEnd](double s) {
                    if (!fading->value) {
                        // Grows by 0.12 per step until past 1.1, which takes ten steps of size 1
                        // (1.2), then shrinks slowly while fading out over about 12 steps.
                        double sc = bmp->scaleX + 0.12 * s;
                        bmp->setScale(sc);
                        bmp->alpha = std::min(1.0, sc);
                        if (sc > 1.1) fading->value = true;
                        return false;
                    }
                    bmp->setScale(bmp->scaleX - 0.02 * s);
                    bmp->alpha -= s / 12;
                    if (bmp->alpha >= 0) return false;
                    bmp->remove();
                    // The ally may have been removed during the wave. Then onEnd is called
                    // directly instead of through the ally's own queue, so the lock set by
                    // usePower is still lifted.
                    if (!keep->isRemoved())
                        keep->event->wait(0.5, [onEnd] { onEnd(); });
                    else
                        onEnd();
                    return true;
                });
            return true;
        });
    });
}

void Ally::rarizaPower(int32_t level, rt::Callback<void()> onEnd) {
    Sprite::PlayOptions o;
    o.loop = false;
    o.speed = 1;
    play(rt::String("attack"), o);
    rt::Ref<Ally> self(this);
    if (!game || !game->event) return;
    game->event->wait(0.5, [self, level, onEnd] {
        if (!self->inBattle()) return;
        self->set_isCollide(false);
        Sfx::playIfPresent(rt::String("sfxBank/powers/rariza.ogg"), self.get());
        // The heading that usePower turned the ally to, around which the fan is spread.
        double r = self->get_rotation();
        int d = self->sprite->dir;
        // The low two bits of dir give the column and the higher ones the row, each less 1. For 6
        // that is (1, 0), so the bolts start 0.4 to the right and 0.5 up; for 1 it is (0, -1),
        // straight up.
        double x = self->sprite->x + ((d & 3) - 1) * 0.2 + 0.2, y = self->sprite->y + ((d >> 2) - 1) * 0.2 - 0.5;
        auto count = makeCell<int>(0);
        // Five bolts, at -0.4, -0.2, 0, 0.2 and 0.4 radians from the heading. They share the
        // counter, and the last to report its end calls onEnd.
        for (int i = -2; i <= 2; i++) {
            count->value++;
            rt::create<projectiles::RarizaBolt>(level, self, rt::Callback<void()>([count, onEnd] {
                                                    if (--count->value == 0) onEnd();
                                                }),
                                                x, y, r + 0.2 * i);
        }
        self->moveBack(std::nullopt, true, false);
    });
}

}  // namespace ent::l
