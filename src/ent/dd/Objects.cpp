/*
 * Runs three small things of the brawler: a box that breaks when struck dead or when a falling
 * fighter touches it, a star that flies at the hero and then tumbles away, and a timed HUD arrow.
 * Box and star are fighters driven through their overrides, with state and speed deciding what
 * happens next. The arrow has no update of its own: its construct builds the sprites, locks the
 * hero and leaves a waiter on the game's event queue that removes it.
 */
#include "ent/dd/Objects.h"

#include <cmath>

#include "ent/dd/Hero.h"
#include "ent/fx/Explode.h"
#include "game/Game.h"
#include "game/Sfx.h"
#include "h2d/Anim.h"
#include "h2d/Scene.h"
#include "h2d/Tile.h"
#include "h2d/col/Bounds.h"
#include "hxd/Direction.h"
#include "hxd/Res.h"
#include "hxd/res/Any.h"
#include "logic/Logic.h"
#include "rt/Reflect.h"
#include "rt/ClassCast.h"
#include "ui/UI.h"

namespace ent::dd {

QV_REFLECT(ent::dd::Box, "ent.dd.Box") {}
QV_REFLECT(ent::dd::Shuriken, "ent.dd.Shuriken") {
    b.field("zAcc", &Shuriken::zAcc);
    b.field("speed", &Shuriken::speed);
    b.field("hitHero", &Shuriken::hitHero);
}
QV_REFLECT(ent::dd::NextIcon, "ent.dd.NextIcon") {}

// ---------------------------------------------------------------- box

void Box::construct(const rt::String& k, double x, double y) { Mob::construct(k, x - 0.5, y); }

void Box::init() {
    // Calls Fighter's setup by name, so the box sets its own bounds and state here instead of
    // going through Mob.
    Fighter::init();
    collideBounds->set(-0.5, -1.0, 1.0, 0);
    hitBounds->set(-0.5, -1.5, 1.0, 0);
    set_isCollide(true);
    set_state(MobState::Stand);
    sprite->removeShadow();
}

bool Box::collideWith(Entity* other) {
    // Both casts may give null, so the kind test and the pointer test are needed before a state is
    // read.
    auto* h = rt::classCast<Hero>(other);
    auto* m = rt::classCast<Mob>(other);
    if ((other->isKind(EntityKind::EHero) && h && h->state == State::Fall) ||
        (other->isKind(EntityKind::EMob) && m && m->state == MobState::Fall))
        set_state(MobState::Dead);
    return Entity::collideWith(other);
}

void Box::ddHurt(Entity* attacker, int32_t hits, double, bool) { Mob::ddHurt(attacker, hits, 0, false); }

void Box::set_state(MobState s) {
    // Holds a reference because the Dead branch removes the box while this method still has to
    // write its state.
    rt::Ref<Box> self(this);
    if (s == MobState::Dead) {
        // A second falling fighter must not repeat the sound, the burst and the kill report.
        if (state == MobState::Dead) return;
        sound("sfxBank/break_box.wav");
        rt::create<ent::fx::Explode>(this, std::nullopt, std::nullopt, nullptr, 0.5);
        if (game && game->logic) game->logic->kill(mkind, this);
        FighterBase::remove();
    } else if (s == MobState::Hurt) {
        rt::create<ent::fx::Explode>(this, std::nullopt, std::nullopt, nullptr, 0.02);
        // The strike state is brief: with no animation to end it, this timer brings the box back
        // to Stand.
        event->wait(0.4, [self] { self->set_state(MobState::Stand); });
    }
    state = s;
}

// ---------------------------------------------------------------- star

void Shuriken::construct(double x, double y) {
    zAcc = 0;
    speed = 0.2;
    hitHero = false;
    Fighter::construct(EntityKind::of(ProjectileKind{ProjectileKind::PShuriken, nullptr}), x, y);
    Sprite::PlayOptions o;
    o.speed = 4;
    play(rt::String("move"), o);
    initBounds(0.1, 0.1, 0.1, 0.1);
    attackBounds->load(*collideBounds);
}

void Shuriken::update(double dt) {
    rt::Ref<Shuriken> self(this);
    FighterBase::update(dt);
    if (isRemoved() || !game) return;
    auto* hero = rt::classCast<Fighter>(game->hero.get());
    // Flight phase: the star keeps its height and a constant speed of 0.2 per unit of dt until it
    // hits, or until it is more than 20 from the hero on x, on either side.
    if (!hitHero) {
        sprite->set_x(sprite->x + speed * facing() * dt);
        if (!hero) return;
        if (std::abs(sprite->x - hero->sprite->x) > 20) {
            remove();
            return;
        }
        // The hit call comes last, so it runs only for a hero who can be hit and is within 0.3 on
        // y. Once hitHero is set, the flight branch is never entered again and the star hurts him
        // once.
        if (hero->canBeHit() && std::abs(sprite->y - hero->sprite->y) < 0.3 && hero->hit(this)) {
            hitHero = true;
            hero->ddHurt(this, 10, 0.2, true);
        }
        return;
    }
    // Raising the factor to dt makes the slowdown independent of the frame rate. From 0.2, speed
    // falls under 0.01 after about 59 steps of dt 1.
    speed *= std::pow(0.95, dt);
    // Ties the spin to the speed: 0.2 gives 4, the rate set in construct, and 0.1 gives 2.
    sprite->set_currentSpeed(speed * 4 / 0.2);
    if (!move(speed * facing() * dt, 0)) face(hxd::Direction::INVERT[size_t(sprite->dir)]);
    zAcc += 0.02 * dt;
    sprite->set_z(sprite->get_z() - zAcc * dt);
    // Bounce: the depth below ground becomes height, and the fall speed turns upward with 80%
    // kept.
    if (sprite->get_z() < 0) {
        sprite->set_z(-sprite->get_z());
        zAcc *= -0.8;
    }
    if (speed < 0.01) {
        sprite->set_alpha(sprite->get_alpha() - 0.05 * dt);
        if (sprite->get_alpha() < 0) remove();
    }
}

// ---------------------------------------------------------------- screen arrow

NextIcon::Place NextIcon::placeOf(const rt::String& d, int32_t w, int32_t h, int32_t frameWidth) {
    // The default is the right edge. On a 320 by 200 HUD with 16-wide frames, x is 299 and y is 5.
    Place p{double(w - frameWidth - 5), 5, 0, 0, 0, 1};
    if (d == rt::String("down")) {
        // A quarter turn about the top left corner swings the 16-pixel arrow out to the left, so
        // it is shifted back by 16. Mirroring for "left" needs the same shift, and the opposite
        // turn for "up" needs it on y.
        p.rotation = M_PI / 2, p.arrowX += 16;
        p.y = h - 37;
    } else if (d == rt::String("left")) {
        p.scaleX = -1, p.arrowX += 16;
        p.x = 5, p.y = (h - 32) >> 1;
    } else if (d == rt::String("up")) {
        p.rotation = -M_PI / 2, p.arrowY += 16;
    }
    return p;
}

void NextIcon::construct(const rt::Value& direction) {
    Game* g = Game::inst.get();
    if (!g || !g->ui || !g->ui->s2d || !g->event) return;
    auto frames = hxd::Res::load(rt::String("ui/nextDDCursor.png"))->toTile().as<h2d::Tile>()->gridFlatten(16);
    std::vector<rt::Ref<h2d::Tile>> arrowFrames, stripFrames;
    // The first six tiles animate the arrow and the next six the strip below it; a shorter sheet
    // just gives fewer frames.
    for (size_t i = 0; i < frames.size() && i < 12; i++) (i < 6 ? arrowFrames : stripFrames).push_back(frames[i]);
    auto cont = rt::create<h2d::Sprite>();
    auto arrow = rt::create<h2d::Anim>(arrowFrames, 15, cont);
    auto strip = rt::create<h2d::Anim>(stripFrames, 15, cont);
    arrow->loop = strip->loop = true;
    strip->setPos(0, 16);
    g->ui->s2d->addChildAt(cont, 2);
    h2d::Tile* f = arrow->getFrame();
    // A null direction becomes an empty string, which matches no case and so points right.
    Place p = placeOf(direction.isNull() ? rt::String() : direction.toString(), g->ui->width, g->ui->height,
                      f ? f->width : 16);
    cont->setPos(p.x, p.y);
    arrow->setPos(p.arrowX, p.arrowY);
    arrow->rotation = p.rotation;
    arrow->set_scaleX(p.scaleX);
    // The stand animation starts before the lock, so the hero does not freeze in mid-stride.
    if (g->hero) g->hero->play(rt::String("stand"));
    if (auto* h = rt::classCast<Hero>(g->hero.get())) {
        h->hasVadid = false;
        h->summunVadid = false;
        h->setLock(true);
    }
    auto t = makeCell<double>(0);
    auto n = makeCell<int>(0);
    auto prev = makeCell<int>(-1);
    g->event->waitUntil([cont, strip, t, n, prev](double dt) {
        int cur = int(strip->get_currentFrame());
        // Fires on the step into frame 3 or later. When the strip loops, prev drops below 3 and
        // the sound is armed again.
        if (cur >= 3 && prev->value < 3) Sfx::playIfPresent(rt::String("sfxBank/fight/dd_next_level.ogg"));
        prev->value = cur;
        t->value -= dt / 60;
        // Counts quarter seconds. The first count falls on the first tick and the tenth removes
        // the icon, so it shows for about 2.25 seconds.
        if (t->value < 0) {
            t->value += 0.25;
            if (++n->value > 9) {
                cont->remove();
                return true;
            }
        }
        return false;
    });
}

}  // namespace ent::dd
