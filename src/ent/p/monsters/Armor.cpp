/*
 * Runs two monsters that replace parts of the base life cycle. An armour part's die() starts a
 * timed chain on its own queue that makes the explosions, reports the kill and removes the part,
 * while a second callback on the game's queue looks after the explosion pictures through state
 * shared by both. The amoeba is steered by its current animation, which decides whether it can be
 * hurt, how fast it swims and when it takes a new heading.
 */
#include "ent/p/monsters/Armor.h"

#include <cmath>
#include <memory>

#include "cdb/Index.h"
#include "cdb/Parser.h"
#include "ent/Drop.h"
#include "ent/p/Hero.h"
#include "ent/p/monsters/BossKit.h"
#include "ent/p/monsters/MonsterKit.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/WaitEvent.h"
#include "h2d/Anim.h"
#include "h2d/Layers.h"
#include "h2d/Tile.h"
#include "h2d/col/Bounds.h"
#include "hxd/Res.h"
#include "hxd/res/Image.h"
#include "hxd/res/Loader.h"
#include "logic/Logic.h"
#include "map/Level.h"
#include "rt/Reflect.h"

namespace ent::p::monsters {

QV_REFLECT(ent::p::monsters::Armor, "ent.p.monsters.Armor") {
    b.field("armored", &Armor::armored);
    b.field("dead", &Armor::dead);
}
QV_REFLECT(ent::p::monsters::HybridAmibe, "ent.p.monsters.HybridAmibe") { b.field("moving", &HybridAmibe::moving); }

// ---------------------------------------------------------------- armour part

void Armor::construct(const rt::String& k, double x, double y) {
    hits = 0;
    armored = dead = false;
    explosions = 0;
    Mob::construct(k, x, y);
    hasGravity = false;
    // The row's life as it is: the armour value starts at exactly 1.
    life = cdb::member(data, "life").toInt();
    play(rt::String("stand"));
    targetRotation = M_PI;
}

void Armor::update(double dt) {
    // Keeps the part alive through the step, since the base update may remove it.
    rt::Ref<Mob> keep(this);
    Mob::update(dt);
    if (!isRemoved()) heroCollide();
}

void Armor::hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra) {
    if (armored || dead || sprite->get_currentAnim() == rt::String("closed")) return;
    rt::Ref<Mob> keep(this);
    if (game && game->stopTime) {
        // The count is read before it is raised, so the first four accepted hits see 0 to 3 and
        // pass, and the fifth sees 4, sets the hero's stopCount to -1 and starts the count again.
        // A hit taken while time runs also clears it.
        if (hits++ >= 4) {
            if (auto* h = heroOf(*this)) h->stopCount = -1;
            hits = 0;
        }
    } else {
        hits = 0;
    }
    Mob::hurt(attacker, weapon, extra);
}

// Marks the part dead at once, so hurt() refuses further hits, but leaves it in the level until
// its chain ends. The base die() is not called; the chain does the reporting and removal itself.
void Armor::die() {
    dead = true;
    std::vector<rt::Ref<h2d::Tile>> frames;
    auto loader = hxd::Res::get_loader();
    static const rt::String path("present/fx/armor_explode.png");
    if (loader && loader->exists(path)) {
        frames = loader->loadCache<hxd::res::Image>(path)->toTile()->split(9);
        // Shifts the frames so that the position, quarter turn and scale set below act around a
        // point 8 pixels inside the picture instead of its corner.
        for (auto& f : frames) f->dx -= 8, f->dy -= 8;
    }
    // Shared by the two callbacks below: explosions still to make, time until the next one, and
    // the pictures still playing.
    struct Chain {
        int32_t remaining = 12;
        double wait = 0;
        std::vector<rt::Ref<h2d::Anim>> running;
    };
    auto c = std::make_shared<Chain>();
    rt::Ref<Armor> self(this);
    Game* g = game;
    event->waitUntil([self, c, frames, g](double dt) {
        // Undoes the slowing of a time stop: a dt of 0.1 at speed 0.1 counts as 1. The test on
        // speed also prevents a division by zero.
        if (g && g->stopTime && g->speed > 0) dt /= g->speed;
        if (c->remaining > 0) {
            if (c->wait <= 0) {
                auto* root = g && g->level ? g->level->root2d.get() : nullptr;
                // Without a scene or picture the sound, blink and countdown still run, so the part
                // dies all the same.
                if (root && !frames.empty()) {
                    auto a = rt::create<h2d::Anim>(frames, 20);
                    a->loop = false;
                    a->set_rotation(int(rnd() * 4) * M_PI / 2);
                    a->setScale(0.5 + rnd());
                    root->addChildAt(a, Const::LAYER_HERO + 1);
                    auto& b = *self->collideBounds;
                    double cs = cellOf(*self);
                    // Drawn one by one, the last argument's first: a call's arguments have no set order.
                    double v = rnd(), u = rnd();
                    // Picks a point in the collision box and turns cells into pixels: sprite x 10,
                    // box -0.5 to 0.5, u 0.25 and 16 pixels a cell give 156.
                    a->setPos((self->sprite->x + b.xMin + u * (b.xMax - b.xMin)) * cs,
                              (self->sprite->y + b.yMin + v * (b.yMax - b.yMin)) * cs);
                    h2d::Anim* raw = a.get();
                    // Weak, because the chain holds the picture and the picture holds this
                    // callback; a strong pointer would close a cycle.
                    std::weak_ptr<Chain> wc = c;
                    a->onAnimEnd = [raw, wc] {
                        rt::Ref<h2d::Anim> keep(raw);
                        raw->remove();
                        raw->onAnimEnd = nullptr;
                        if (auto cc = wc.lock())
                            for (size_t i = 0; i < cc->running.size(); i++)
                                if (cc->running[i].get() == raw) {
                                    cc->running.erase(cc->running.begin() + std::ptrdiff_t(i));
                                    break;
                                }
                    };
                    c->running.push_back(a);
                }
                sfx(self.get(), "sfxBank/mobs/hybridboss_armor_explode.wav");
                self->blink();
                self->explosions++;
                // Read before the decrement, so the gaps shrink from 12 to 11 and so on, and the
                // explosions come faster. At dt 1 the twelfth comes 77 steps after the first.
                c->wait = c->remaining;
                c->remaining--;
            }
            c->wait -= dt;
            return false;
        }
        // Reached on the step after the last explosion, whose own wait of 1 is not served. The
        // event and the kill report come before the removal.
        if (self->onDieEvent) self->onDieEvent([] {});
        if (g && g->logic) g->logic->kill(cdb::member(self->data, "id").asString(), self.get(), self->touchedByHero);
        self->remove();
        return true;
    });
    // The explosions keep their pace while time is stopped.
    if (g && g->event)
        g->event->waitUntil([c, g, self, level = g->level.get()](double dt) {
            // A part removed before its chain ends (its boss died) leaves no step behind, nor do
            // explosions of a level the game has left.
            if ((c->remaining <= 0 || self->isRemoved()) && (c->running.empty() || g->level.get() != level)) return true;
            if (g->stopTime && g->speed > 0) {
                // Walks a copy, because an ending picture erases itself from the running list.
                auto list = c->running;
                for (auto& a : list) {
                    // Adds just the time the slowed animation misses: dt 0.1 at speed 0.1 lacks
                    // 0.9, which at 20 frames a second is 0.3 of a frame.
                    double f = a->get_currentFrame() + (dt / g->speed - dt) * a->speed / 60;
                    if (f >= double(a->frames.size())) {
                        if (auto end = a->onAnimEnd) end();
                    } else {
                        a->set_currentFrame(f);
                    }
                }
            }
            return false;
        });
}

// ---------------------------------------------------------------- amoeba

void HybridAmibe::construct(Entity* anchor, double dx_, double dy_) {
    spRef = ang = 0;
    // Set high so that the first swimming step sees a lower frame and picks a heading at once.
    oldF = 100;
    dx = dy = 0;
    moving = false;
    double ax = anchor ? anchor->sprite->x : 0, ay = anchor ? anchor->sprite->y : 0;
    Mob::construct(rt::String("SHybridAmibe"), ax + dx_, ay + dy_);
    collideBounds->set(-0.2, -0.2, 0.2, 0.2);
    hitBounds->set(-0.2, -0.2, 0.2, 0.2);
    speed = spRef = 0.12 + 0.025 * rnd();
    hasGravity = false;
    spawn = anchor;
    dx = dx_, dy = dy_;
    sfx(this, "sfxBank/mobs/finalBoss/mob_appear.wav");
    HybridAmibe* self = this;
    playOnce(*this, rt::String("appear"), once(1.5, [self] { self->play(rt::String("pulse")); }));
    // This timer, not the end of the "appear" animation, lets go of the anchor; until then
    // update() pins the amoeba to its offset from it.
    event->wait(1 + rnd(), [self] { self->moving = true; });
}

void HybridAmibe::update(double dt) {
    rt::Ref<Mob> keep(this);
    Mob::update(dt);
    if (isRemoved()) return;
    auto& s = *sprite;
    if (s.get_currentAnim() == rt::String("explode")) return;
    if (!moving) {
        // The anchor stays a valid object after its part is removed.
        if (spawn) s.set_x(spawn->sprite->x + dx), s.set_y(spawn->sprite->y + dy);
        return;
    }
    HybridAmibe* self = this;
    if (s.get_currentAnim() != rt::String("move"))
        playOnce(*this, rt::String("move"), once(1, [self] { sfx(self, "sfxBank/mobs/finalBoss/mob_move.wav"); }));
    double frame = s.get_currentFrame();
    // A frame lower than the last means the animation began again, so the heading is chosen once a
    // pulse and held in between, which lets the hero sidestep.
    if (oldF > frame)
        if (Entity* h = heroEntity(*this)) ang = getAngTo(nullptr, h->sprite->x, h->sprite->y - 1);
    double n = s.get_frameCount(), half = n / 2;
    // Gives 1 at both ends of the animation and 0 in its middle. With 10 frames, frame 5 swims at
    // full spRef, frame 2.5 at half and frame 0 not at all. An empty animation gives 1, so the
    // amoeba stays put.
    double f = half > 0 ? std::abs(half - frame) / half : 1;
    s.set_currentSpeed(0.5 + 0.5 * f);
    speed = (1 - f) * spRef;
    s.set_x(s.x + speed * std::cos(ang) * dt);
    s.set_y(s.y + speed * std::sin(ang) * dt);
    oldF = frame;
    s.set_rotation2D(ang + M_PI);
    // Once "explode" plays, the early return above stops both movement and further touches until
    // the animation's end removes the amoeba.
    if (heroCollide()) playOnce(*this, rt::String("explode"), once(2, [self] { self->remove(); }));
}

void HybridAmibe::hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra) {
    if (sprite->get_currentAnim() != rt::String("move")) return;
    Mob::hurt(attacker, weapon, extra);
}

// Bursts without going through die(), so there is no roll for a drop.
void HybridAmibe::kill() {
    HybridAmibe* self = this;
    playOnce(*this, rt::String("explode"), once(2, [self] { self->remove(); }));
}

void HybridAmibe::die() {
    rt::Ref<Mob> keep(this);
    // The place is saved before the base death runs, so the drop does not depend on what that does
    // to the sprite.
    double x = sprite->x, y = sprite->y;
    Mob::die();
    if (rnd() * 5 < 1) {
        DropKind k;
        k.tag = DropKind::Life;
        // Drawn one by one, the last argument's first: a call's arguments have no set order.
        double dy = srnd(0.4), dx = srnd(1);
        rt::create<ent::Drop>(k, x + dx, y + dy);
    }
}

void HybridAmibe::releaseCallbacks() {
    spawn = nullptr;
    Mob::releaseCallbacks();
}

}  // namespace ent::p::monsters
