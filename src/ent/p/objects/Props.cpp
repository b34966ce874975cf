/*
 * Builds the breakable, crushing and scripted scenery of platform levels on top of `Mob`.
 * Constructs call `Mob::construct` before they adjust the sprite and boxes, whose values depend on
 * era, shade or 3D. An update runs `Mob::update`, leaves if that removed the object, then tests
 * the hero and deals huge damage through `crushHero`, which rocks reach by way of `rockContact`.
 * Blows pass through `Mob::hurt`; crates and 2D rocks then step a frozen animation whose frame is
 * the damage stage. Doors and gates act on script names and finish in callbacks that hold a `Ref`
 * to them.
 */
#include "ent/p/objects/Props.h"

#include <cmath>

#include "cdb/Parser.h"
#include "ent/Damage.h"
#include "ent/HeroApi.h"
#include "ent/fx/FanWind.h"
#include "ent/p/Hero.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/Scroll.h"
#include "game/State.h"
#include "game/WaitEvent.h"
#include "h2d/col/Bounds.h"
#include "h2d/col/Point.h"
#include "logic/Logic.h"
#include "map/Level.h"
#include "rt/Number.h"
#include "rt/Reflect.h"

namespace ent::p::objects {

QV_REFLECT(ent::p::objects::BigThingBlock, "ent.p.objects.BigThingBlock") {}
QV_REFLECT(ent::p::objects::BigBox, "ent.p.objects.BigBox") {}
QV_REFLECT(ent::p::objects::Box, "ent.p.objects.Box") {}
QV_REFLECT(ent::p::objects::BigRock, "ent.p.objects.BigRock") {}
QV_REFLECT(ent::p::objects::Rock, "ent.p.objects.Rock") {
    b.field("texId", &Rock::texId);
    b.field("invincible", &Rock::invincible);
}
QV_REFLECT(ent::p::objects::Board, "ent.p.objects.Board") {}
QV_REFLECT(ent::p::objects::Door, "ent.p.objects.Door") { b.field("xClose", &Door::xClose); }
QV_REFLECT(ent::p::objects::SewerGate, "ent.p.objects.SewerGate") {}
QV_REFLECT(ent::p::objects::Fan, "ent.p.objects.Fan") {}

namespace props {
namespace {

// The frame number serves as the damage stage.
void freezeImage(Entity& e) {
    // At speed 0 the image changes only when `nextStage` sets a frame. Playing another animation
    // undoes this, so callers freeze again after each switch of image.
    e.sprite->set_currentSpeed(0);
    e.sprite->set_currentFrame(0);
}

// One blow more: the next frame, kept at the last one (the animation would wrap round to the
// whole crate).
void nextStage(Entity& e) {
    int32_t n = e.sprite->get_frameCount();
    double f = e.sprite->get_currentFrame() + 1;
    // With 4 frames, a blow at frame 2 gives 3; a blow at frame 3 would give 4 and is held at 3.
    if (n > 0 && f > n - 1) f = n - 1;
    e.sprite->set_currentFrame(f);
}

// The casts cut the position down to a cell, so this must be asked after the sprite has its final
// place. An object in 3D or without a level counts as unshaded.
bool shade(Entity& e) {
    if (e.is3D || !e.game || !e.game->level) return false;
    return e.game->level->getCollideKind(int32_t(e.sprite->x), int32_t(e.sprite->y)) == map::CollideKind::Shade;
}

bool futurEra(Entity& e) { return e.game && e.game->state && e.game->state->currentTime == 2; }

// An unset mode counts as 1, so only an explicit 0 is easy.
bool easyMode(Entity& e) { return e.game && e.game->state && e.game->state->gameMode.value_or(1) == 0; }

// Neither `game` nor its hero is tested here, so callers must have checked both. The damage is
// placed at the crushing object, not at the hero.
void crushHero(Entity& by, int32_t amount, const rt::Ref<rt::Anon>& weapon) {
    rt::Ref<FighterBase> hero = by.game->hero;
    auto dmg = rt::create<Damage>(amount, by.sprite->x, by.sprite->y);
    hero->hurt(dmg.get(), weapon);
}

// Also null when the current hero is not the platform `Hero`; rocks then leave that hero alone.
Hero* heroOf(Entity& e) { return e.game ? dynamic_cast<Hero*>(e.game->hero.get()) : nullptr; }

bool onlyVadid(const rt::String& power) { return power == rt::String("Vadid"); }

// The crush, side push and (for rising rocks) lift of the hero by a rock; true when it crushed.
void rockContact(Mob& r, bool needGround, bool rising) {
    Hero* h = heroOf(r);
    if (!h || !Fighter::collides() || !h->canBeHit() || !r.isCollide) return;
    auto& hs = *h->sprite;
    // y grows downwards, so a smaller y means the rock is above. `Rock` asks for a hero on the
    // ground and so spares one in mid-air; `BigRock` crushes either way. A crush returns early,
    // with no push after it.
    if (r.sprite->y < hs.y && r.hit(h) && (!needGround || h->get_onGround())) {
        crushHero(r, 10000, Mob::pushWeapon(0));
        return;
    }
    auto& hb = *h->collideBounds;
    auto& rb = *r.collideBounds;
    double w = hb.xMax - hb.xMin;
    if (hs.y - r.sprite->y > 0.5 && r.collide(h)) {
        // The hero's centre goes half his width beyond the rock's edge, plus a small gap: a rock
        // at x 10 with `xMax` 1 and a hero 0.8 wide give 11.41. He is then right of the rock, so
        // the next test fails; with equal x neither side applies.
        if (r.sprite->x < hs.x) hs.set_x(r.sprite->x + rb.xMax + w / 2 + 0.01);
        if (hs.x < r.sprite->x) hs.set_x(r.sprite->x + rb.xMin - w / 2 - 0.01);
    }
    // Negative `zAcc` is upward motion. Both lower corners of the hero are probed just under his
    // feet, so that he is carried even when only one side rests on the rock; he is then set on its
    // top edge.
    if (rising && r.zAcc < 0) {
        if (r.hit(nullptr, hs.x + hb.xMin, hs.y + 0.01) || r.hit(nullptr, hs.x + hb.xMax, hs.y + 0.01)) {
            hs.set_y(r.sprite->y + rb.yMin);
            if (hs.get_currentAnim().startsWith(rt::String("jump01"))) h->addGravity(r.zAcc);
        }
    }
}

}  // namespace
}  // namespace props
using namespace props;

// ---------------------------------------------------------------- BigThingBlock

void BigThingBlock::construct(const rt::String& k, double x, double y) {
    Mob::construct(k, x, y);
    set_isCollide(true);
    mass = 1000;
    initBounds(2, 5, 2, 5);
    double cell = game && game->level && game->level->cellSize > 0 ? game->level->cellSize : 12;
    // An offset of 3 pixels turned into tiles: with 12-pixel cells it is 0.25. The fallback of 12
    // also keeps a zero cell size from being divided by.
    sprite->set_y(sprite->y + 3 / cell);
}

// Unlike the crates, the block tests the hero's single position point, edges included, against its
// box. He dies only once that point is inside, not when the two boxes merely touch.
void BigThingBlock::update(double dt) {
    Mob::update(dt);
    if (isRemoved() || !game || !game->hero) return;
    auto& b = *collideBounds;
    double hx = game->hero->sprite->x, hy = game->hero->sprite->y;
    if (sprite->x + b.xMin <= hx && hx <= sprite->x + b.xMax && sprite->y + b.yMin <= hy && hy <= sprite->y + b.yMax)
        crushHero(*this, 100000, Entity::defaultWeapon());
}

// This and `powerBlock` are exact opposites: a power either may hurt the block or is stopped by
// it, never both or neither. A new power that should break it must be admitted in `onlyVadid`,
// which `BigRock` shares.
bool BigThingBlock::checkPowerHit(const rt::String& power) { return onlyVadid(power); }
bool BigThingBlock::powerBlock(const rt::String& power) { return !onlyVadid(power); }

void BigThingBlock::hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra) {
    Mob::hurt(attacker, weapon, extra);
    sound(this, "sfxBank/break_box.wav");
}

// ---------------------------------------------------------------- crates

void BigBox::construct(const rt::String& k, bool flag, double x, double y) {
    Mob::construct(k, x, y);
    set_isCollide(true);
    mass = 1000;
    freezeImage(*this);
    if (futurEra(*this)) {
        collideBounds->set(-1, -2, 1, 0);
        hitBounds->set(-1, -2, 1, 0);
        // Snaps to the grid that the whole-tile boxes assume: y 3.2 becomes 4 and x 7.5 becomes 7.
        // This comes before the shade test, which reads the cell from the position.
        sprite->set_y(std::ceil(sprite->y));
        sprite->set_x(std::trunc(sprite->x));
        set_rotation(0);
    } else {
        initBounds(3, 2.95, 3, 3);
    }
    if (shade(*this)) {
        play(rt::String("indoor"));
        // `play` has started a new animation, so it must be stopped at frame 0 again or the damage
        // stages would run by themselves.
        freezeImage(*this);
        if (auto t = sprite->getCurrentTile()) t->dy -= 1;
    }
    // Removal comes last, when the object is fully built; `update` still checks `isRemoved` before
    // it touches the hero.
    if (flag && easyMode(*this)) remove();
}

void BigBox::update(double dt) {
    Mob::update(dt);
    if (isRemoved() || !game || !game->hero) return;
    // The crate must be above the hero, so standing on top of it or leaning on it at equal height
    // does no harm.
    if (collide(game->hero.get()) && sprite->y < game->hero->sprite->y) crushHero(*this, 10000, pushWeapon(0));
}

void BigBox::hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra) {
    Mob::hurt(attacker, weapon, extra);
    // `Mob::hurt` may have removed the crate, so only a survivor shows the next stage.
    if (!isRemoved()) nextStage(*this);
}

void Box::construct(const rt::String& k, bool flag, double x, double y) {
    Mob::construct(k, x, y);
    set_isCollide(true);
    mass = 1000;
    freezeImage(*this);
    initBounds(2, 1.95, 2, 2);
    if (shade(*this)) {
        play(rt::String("indoor"));
        freezeImage(*this);
        // `shade` has returned true, which proves that `game` and its level are set. The box then
        // grows by one pixel at the bottom, about 0.083 tile with 12-pixel cells.
        double cell = game->level->cellSize > 0 ? game->level->cellSize : 12;
        collideBounds->yMax += 1 / cell;
    }
    if (flag && easyMode(*this)) remove();
}

void Box::update(double dt) {
    Mob::update(dt);
    if (isRemoved() || !game || !game->hero) return;
    if (collide(game->hero.get()) && game->hero->sprite->y - sprite->y < 1) crushHero(*this, 10000, pushWeapon(0));
}

void Box::hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra) {
    Mob::hurt(attacker, weapon, extra);
    if (!isRemoved()) nextStage(*this);
}

// ---------------------------------------------------------------- rocks

void BigRock::construct(const rt::String& k, double x, double y) {
    Mob::construct(k, x, y);
    set_isCollide(true);
    mass = 1000;
    freezeImage(*this);
    sprite->set_y(std::ceil(sprite->y));
    if (is3D) {
        collideBounds->set(-1, -2, 1, 0);
        hitBounds->set(-0.9, -2, 0.9999999999999999, 0);
        sprite->set_x(std::trunc(sprite->x));
        set_rotation(0);
    } else {
        initBounds(4, 4, 4, 4);
    }
}

void BigRock::update(double dt) {
    Mob::update(dt);
    if (!isRemoved()) rockContact(*this, false, false);
}

// In 3D the rock waits until its blink is over, then stops colliding, reports the kill and plays
// an animation once before it goes. The captured `self` keeps the rock alive through both waits.
void BigRock::die() {
    if (!is3D) return Mob::die();
    rt::Ref<BigRock> self(this);
    event->waitUntil([self](double) {
        if (self->blinkTime > 0) return false;
        self->set_isCollide(false);
        if (self->game && self->game->logic)
            self->game->logic->kill(cdb::member(self->data, "id").asString(), self.get(), self->touchedByHero);
        if (self->onDieEvent) self->onDieEvent([] {});
        self->sprite->set_colorAdd(nullptr);
        Sprite::PlayOptions o;
        o.speed = 1;
        o.loop = false;
        // The qualified call skips virtual dispatch and goes straight to the base removal.
        o.onEnd = [self] { self->FighterBase::remove(); };
        self->play(rt::String(""), o);
        return true;
    });
}

bool BigRock::checkPowerHit(const rt::String& power) { return onlyVadid(power); }
bool BigRock::powerBlock(const rt::String& power) { return !onlyVadid(power); }

void BigRock::hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra) {
    Mob::hurt(attacker, weapon, extra);
    sound(this, "sfxBank/break_rock.wav");
}

// Zero `zAcc` after the base step means the rock rests, and its y is then rounded to a whole tile.
// Only a real landing shakes the screen: 0.3 before the step does, 0.1 settles silently.
void BigRock::updateZ(double dt) {
    double before = zAcc;
    Fighter::updateZ(dt);
    if (zAcc != 0) return;
    sprite->set_y(std::round(sprite->y));
    if (before > 0.2) {
        if (game && game->scroll) game->scroll->shake(rt::Ref<Entity>(this), 0.15, 0.3);
        sound(this, "sfxBank/mobs/rockbig_fall_impact.wav");
    }
}

void Rock::construct(const rt::String& k, const rt::Value& value, double x, double y) {
    texId = 0;
    // A value of another type, null included, leaves the rock breakable.
    invincible = value.isString() && value.asString() == rt::String("invincible");
    Mob::construct(k, x, y);
    set_isCollide(true);
    mass = 1000;
    freezeImage(*this);
    sprite->set_y(std::ceil(sprite->y));
    if (is3D) {
        collideBounds->set(-0.5, -1, 0.5, 0);
        hitBounds->set(-0.45, -1, 0.45, 0.2);
        set_rotation(0);
    } else {
        collideBounds->set(-1, -2, 1, 0.1);
        hitBounds->set(-0.9, -2, 0.9, 0.2);
    }
}

void Rock::update(double dt) {
    Mob::update(dt);
    if (!isRemoved()) rockContact(*this, true, true);
}

// Unlike `BigRock::die`, the 3D path does not wait for the blink: collision ends and the kill is
// reported at once, and only the removal waits for the animation.
void Rock::die() {
    if (!is3D) return Mob::die();
    set_isCollide(false);
    sound(this, "sfxBank/mobs/default_death.wav");
    if (game && game->logic) game->logic->kill(cdb::member(data, "id").asString(), this, touchedByHero);
    if (onDieEvent) onDieEvent([] {});
    sprite->set_colorAdd(nullptr);
    rt::Ref<Rock> self(this);
    Sprite::PlayOptions o;
    o.speed = 1;
    o.loop = false;
    o.onEnd = [self] { self->FighterBase::remove(); };
    play(rt::String(""), o);
}

void Rock::hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra) {
    if (invincible) return;
    Mob::hurt(attacker, weapon, extra);
    // The blow may have killed the rock without removing it yet, since its death animation can
    // still be playing; a dead rock must not change stage.
    if (isRemoved() || state == MobState::Dead) return;
    // In 3D the model's texture would change per hit; the count is kept for it.
    if (is3D)
        texId++;
    else
        nextStage(*this);
}

void Rock::updateZ(double dt) {
    double before = zAcc;
    Fighter::updateZ(dt);
    // The speed from before the step is needed because landing has already cleared `zAcc`. A
    // smaller rock reacts from 0.1 upwards and keeps its exact y.
    if (zAcc != 0 || before <= 0.1) return;
    if (game && game->scroll) game->scroll->shake(rt::Ref<Entity>(this), 0.05, 0.2);
    sound(this, "sfxBank/mobs/rock_fall_impact.wav");
}

// ---------------------------------------------------------------- Board

void Board::construct(const rt::String& k, const rt::Value& value, double x, double y) {
    Mob::construct(k, x, y);
    set_isCollide(true);
    freezeImage(*this);
    collideBounds->set(-2, 0, 2, 0.5);
    hitBounds->set(-1, -0.1, 1, 0.4);
    sprite->set_x(std::trunc(sprite->x));
    sprite->set_y(std::ceil(sprite->y));
    if (!value.isNull()) {
        play(rt::String("indoor"));
        freezeImage(*this);
    }
}

// Blows and gravity do nothing to a board, as both overrides are empty, so the hero's touch here
// is what breaks it.
void Board::update(double dt) {
    Mob::update(dt);
    if (isRemoved() || !game || !game->hero) return;
    if (!game->hero->canBeHit() || !game->hero->hit(this)) return;
    Hero* h = heroOf(*this);
    rt::Ref<Hero> hero(h);
    // The push on the hero comes 0.1 later through the game's events, not the board's, so it does
    // not depend on the dying board. The lambda is registered only for a non-null hero.
    if (h && game->event)
        game->event->wait(0.1, [hero] {
            if (hero->friction) hero->friction->x -= 0.2;
        });
    set_state(MobState::Dead);
}

// ---------------------------------------------------------------- Door

void Door::construct(const rt::String& k, double x, double y) {
    Mob::construct(k, x, y);
    // A door starts passable; it blocks only once a closing animation has ended.
    set_isCollide(false);
    collideBounds->set(0.1, -7, 1.1, 0);
    sprite->set_x(std::trunc(sprite->x));
    sprite->set_y(std::ceil(sprite->y));
    xClose = sprite->x + 1;
    sprite->under();
}

// `onEnd` is moved into exactly one branch, and unknown names go on to the base class with it.
void Door::scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) {
    if (name == rt::String("open"))
        open(std::move(onEnd));
    else if (name == rt::String("close"))
        close(false, std::move(onEnd));
    else if (name == rt::String("closed"))
        close(true, std::move(onEnd));
    else
        Fighter::scriptSpecial(name, args, std::move(onEnd));
}

namespace {

// The door's sound on its first update and every fifth after, while `going` holds.
void doorSound(Door& d, rt::Callback<bool()> going) {
    // The count is shared through a pointer so that copies of the callback advance the same
    // number. It sounds at counts 0, 5, 10 and so on.
    auto n = std::make_shared<int32_t>(0);
    rt::Ref<Door> self(&d);
    d.event->waitUntil([self, n, going](double) {
        if (!going()) return true;
        if (*n % 5 == 0) Mob::sound(self.get(), "sfxBank/runner_door.wav");
        (*n)++;
        return false;
    });
}

}  // namespace

void Door::open(rt::Callback<void()> onEnd) {
    rt::Ref<Door> self(this);
    Sprite::PlayOptions o;
    o.speed = 0.8;
    o.loop = false;
    o.onEnd = [self, onEnd] {
        // The image stays for a further 0.06 while the script already continues. Hiding it is also
        // what ends the sound started below.
        self->event->wait(0.06, [self] { self->sprite->set_visible(false); });
        // The script goes on once the door has opened.
        if (onEnd) onEnd();
    };
    play(rt::String("open"), o);
    doorSound(*this, [self] { return self->sprite->get_visible(); });
}

void Door::close(bool instant, rt::Callback<void()> onEnd) {
    rt::Ref<Door> self(this);
    // An earlier `open` left the sprite hidden, so it must be shown before the closing animation.
    sprite->set_visible(true);
    Sprite::PlayOptions o;
    o.speed = 0.8;
    o.loop = false;
    o.onEnd = [self, onEnd] {
        if (self->game && self->game->level) {
            // Fills the door's column from its own row up through seven more: a door at y 12
            // blocks rows 12 to 5.
            int32_t cx = rt::clampToInt(std::floor(self->sprite->x)), cy = rt::clampToInt(std::floor(self->sprite->y));
            for (int32_t r = 0; r < 8; r++) self->game->level->setCollide(cx, cy - r, rt::String("Full"));
        }
        self->set_isCollide(true);
        if (onEnd) onEnd();
    };
    play(rt::String("close"), o);
    if (instant) {
        // The instant form still relies on the end callback to block the cells. That callback
        // reads its column from x, so x is set before the jump to the last frame; `max` covers an
        // empty animation.
        sprite->set_x(xClose);
        sprite->set_currentFrame(std::max(0, sprite->get_frameCount() - 1));
    } else {
        doorSound(*this, [self] { return !self->isCollide; });
    }
}

// ---------------------------------------------------------------- SewerGate

void SewerGate::construct(const rt::String& k, const rt::Value& value, double x, double y) {
    Mob::construct(k, x, y);
    set_isCollide(true);
    collideBounds->set(-1, -4, 1, -1);
    hitBounds->set(-1, -4, 1, -1);
    sprite->set_x(std::trunc(sprite->x));
    // Any non-null value mirrors the gate, which also reverses the direction it slides in.
    if (!value.isNull()) sprite->set_scaleX(-1);
}

void SewerGate::scriptSpecial(const rt::String& name, const rt::Value&, rt::Callback<void()> onEnd) {
    if (name == rt::String("open")) {
        rt::Ref<SewerGate> self(this);
        auto slid = std::make_shared<double>(0);
        event->waitUntil([self, slid](double dt) {
            // At scale 1 the gate moves left by 0.02 per unit of `dt`, so the 2 tiles take about
            // 100 units. The `abs` in the end test serves mirrored gates, which move right.
            double d = self->sprite->get_scaleX() * -0.02 * dt;
            self->sprite->set_x(self->sprite->x + d);
            *slid += d;
            return std::abs(*slid) > 2;
        });
    } else if (name == rt::String("opened")) {
        // The same 2 tiles in the same direction, without the slide.
        sprite->set_x(sprite->x - 2 * sprite->get_scaleX());
    }
    // The script continues at once for every name, even while the gate is still sliding.
    if (onEnd) onEnd();
}

// ---------------------------------------------------------------- Fan

void Fan::construct(const rt::String& k, double x, double y) {
    Mob::construct(k, x, y);
    set_isCollide(true);
    freezeImage(*this);
    collideBounds->set(-1.5, -0.9, 1.5, 0.1);
    // The hit box reaches 5 tiles up and is the column of wind, while the low collide box is the
    // body of the fan.
    hitBounds->set(-1.4, -5, 1.4, 0);
    rt::create<ent::fx::FanWind>(this);
}

void Fan::update(double dt) {
    Mob::update(dt);
    if (isRemoved() || !game || !game->hero || !game->heroApi) return;
    // A negative amount pulls upwards, scaled by `dt`. A hero standing on the ground is not
    // lifted; he has to jump into the wind.
    if (hit(game->hero.get()) && !game->heroApi->get_onGround()) game->heroApi->addGravity(-0.06 * dt);
}

}  // namespace ent::p::objects
