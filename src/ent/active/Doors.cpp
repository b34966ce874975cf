// The four doors: opening zones, the key lock, grids, brambles and the mine tunnels' doors.
#include "ent/active/Doors.h"

#include <cmath>

#include "ent/FighterBase.h"
#include "ent/HeroApi.h"
#include "ent/active/ObjectSound.h"
#include "hxd/snd/Channel.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/Sprite.h"
#include "game/State.h"
#include "game/Texts.h"
#include "game/WaitEvent.h"
#include "h2d/col/Bounds.h"
#include "logic/Logic.h"
#include "rt/Class.h"
#include "rt/Map.h"
#include "rt/Reflect.h"

namespace ent::active {

namespace doors_impl {
namespace {

bool is(const rt::String& s, const char* t) { return s == rt::String(t); }

// Falls back to the key itself, so a missing text still shows something.
rt::String text(const char* key) {
    rt::Value v = Texts::DATA ? Texts::DATA->get(rt::String(key)) : rt::Value();
    return v.isString() ? v.asString() : rt::String(key);
}

rt::String rowId(const rt::Value& row) {
    rt::Value v = row.isNull() ? rt::Value() : rt::getField(row, rt::String("id"));
    return v.isString() ? v.asString() : rt::String();
}

// Options for an animation that plays a single time, at normal speed unless told otherwise.
Sprite::PlayOptions once(double speed = 1) {
    Sprite::PlayOptions o;
    o.loop = false;
    o.speed = speed;
    return o;
}

// The mine door's animations and offsets by position.
struct MinePlace {
    const char* val;
    // Added to the door's position once, in MineDoor::construct().
    double dx, dy;
    const char *stand, *opening, *closing;
    bool backAmongEntities;  // after the closing starts: the sprite back among the entities, no sound
};

const MinePlace kMinePlaces[] = {
    {"up", 0, 0, "standUp", "openUp", "closeUp", false},
    {"down", 0, 1, "standDown", "openDown", "closeDown", false},
    {"left1", -1, -1, "standLeft1", "open1_left", "close1_left", false},
    {"left2", -1, 0, "standLeft2", "open2_left", "close2_left", true},
    {"right1", 1, -1, "standRight1", "open1_right", "close1_right", false},
    {"right2", 1, 0, "standRight2", "open2_right", "close2_right", true},
};

// Null for a name outside the table. MineDoor::update() uses the result unchecked because
// opensFor() accepts just these six names, so a new place has to be added in both.
const MinePlace* minePlace(const rt::String& v) {
    for (const MinePlace& p : kMinePlaces)
        if (v == rt::String(p.val)) return &p;
    return nullptr;
}

}  // namespace
}  // namespace doors_impl

QV_REFLECT(ent::active::AutoDoor, "ent.active.AutoDoor") {
    b.field("open", &AutoDoor::open);
    b.field("size", &AutoDoor::size);
}
QV_REFLECT(ent::active::UnlockDoor, "ent.active.UnlockDoor") {}
QV_REFLECT(ent::active::NaturalDoor, "ent.active.NaturalDoor") {}
QV_REFLECT(ent::active::MineDoor, "ent.active.MineDoor") { b.field("val", &MineDoor::val); }

// ---- auto door

void AutoDoor::construct(const rt::String& kind, const rt::Value& value, const rt::String& id_, double x, double y) {
    using namespace doors_impl;
    // Half the width of the zone tested by inFront(): 0.5 makes it 1 wide, and the capital doors'
    // 0.75 makes it 1.5 wide.
    size = 0.5;
    Active::construct(kind, x, y, id_);
    if (is(kind, "CapitalDoor") || is(kind, "CapitalDoor2") || is(kind, "CapitalDoor3") || is(kind, "CapitalDoor4")) {
        sprite->set_x(x - 0.5);
        sprite->set_y(y - 1);
        initBounds(2, 2, 2, 2, true);
        size = 0.75;
    } else if (is(kind, "SewersDoor")) {
        boundsFromSprite();
        // Keeps the left half of the box: edges at -1 and 1 become -1 and 0. From here on both
        // pointers share one box, so a change to either shows in both.
        collideBounds->xMax = collideBounds->xMin + (collideBounds->xMax - collideBounds->xMin) / 2;
        hitBounds = collideBounds;
    } else if (is(kind, "SewersDoor02")) {
        boundsFromSprite();
        set_isCollide(false);
    }
    RestrictTime e = era();
    if (e == RestrictTime::Present || (e == RestrictTime::Past && game && game->mode == 0)) sprite->under();
    // A value names the key item. The lock is put on only if the level's record has no true flag
    // of that name and the door is not active yet; an unlocked door falls through and becomes
    // passable.
    if (!value.isNull()) {
        rt::String key = valueText(value);
        itemRow = Data::itemRow(key);
        auto rec = game && game->state ? game->state->getLevel() : nullptr;
        bool flagged = rec && rec->flags && rec->flags->get(key).isTrue();
        if (!flagged && !isActive()) {
            // A plain pointer, since the door owns this script: a counted reference would make the
            // door keep itself alive.
            AutoDoor* self = this;
            script = [self](Continuation next) { self->lockScript(next); };
            set_isCollide(true);
            return;
        }
    }
    set_isCollide(false);
}

void AutoDoor::play(const rt::String& name, std::optional<Sprite::PlayOptions> options) {
    Sprite::PlayOptions o = options.value_or(Sprite::PlayOptions{});
    // Fills in smooth only when the caller left it unset.
    if (!o.smooth) o.smooth = false;
    Entity::play(name, o);
}

// The limits are strict and the era sets how far the zone reaches past the door. For a Present
// door at y = 10, the hero's y must lie between 8 and 11.
bool AutoDoor::inFront(double hx, double hy) const {
    RestrictTime e = era();
    double d = e == RestrictTime::Past ? 0.5 : e == RestrictTime::Present ? 1.0 : 1.5;
    return std::abs(hx - sprite->x) < size && hy > sprite->y - 2 && hy < sprite->y + d;
}

void AutoDoor::openNow() {
    open = true;
    playSound(this, "sfxBank/open_door.wav");
    play(rt::String("active"), doors_impl::once(era() == RestrictTime::Futur ? 1.2 : 1.0));
}

// Runs on each step that finds the hero outside the zone or the door solid, so the sound is tied
// to the open flag and is heard once per closing. In the Futur era the opening animation runs
// backwards instead of a separate one being played.
void AutoDoor::closeNow() {
    if (open) playSound(this, "sfxBank/close_door.wav");
    open = false;
    if (era() == RestrictTime::Futur)
        sprite->set_currentSpeed(-1);
    else
        play(rt::String("move"));
}

void AutoDoor::update(double dt) {
    Active::update(dt);
    // Leaves the door to the script while it holds the lock; otherwise the zone test would undo a
    // "doOpen" on the next step.
    if (scriptLock || !game) return;
    // In this mode the door ignores the hero and just mirrors isCollide: solid shows closed,
    // passable shows open. The open flag keeps the animation from restarting on each step.
    if (game->mode == 1) {
        if (isCollide && open) {
            open = false;
            play(rt::String("move"));
        } else if (!isCollide && !open) {
            open = true;
            play(rt::String("active"), doors_impl::once());
        }
        return;
    }
    if (!game->hero) return;
    // A solid door, such as a locked one, stays shut even with the hero right in front.
    if (inFront(game->hero->sprite->x, game->hero->sprite->y) && !isCollide) {
        if (!open) openNow();
    } else {
        closeNow();
    }
}

void AutoDoor::scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) {
    using namespace doors_impl;
    if (is(name, "doOpen")) {
        if (args.isTrue())
            openNow();
        else
            closeNow();
        if (onEnd) onEnd();
        return;
    }
    if (is(name, "open")) {
        // Unlike "doOpen", this sets the flag without sound or animation. In mode 1, setting it to
        // true on a passable door keeps update() from playing the opening.
        open = args.isTrue();
        if (onEnd) onEnd();
        return;
    }
    Active::scriptSpecial(name, args, onEnd);
}

// Runs as the door's script while it is locked. With the key in the inventory the hero picks an
// item: cancelling just continues, the right key is used up and unlocks, and another item brings a
// refusal. Without the key, a solid door says that it is locked. Each path passes next on or calls
// it, so the calling script is not left hanging.
void AutoDoor::lockScript(Continuation next) {
    using namespace doors_impl;
    if (!game || !game->logic) {
        if (next) next();
        return;
    }
    rt::String key = rowId(itemRow);
    rt::Ref<AutoDoor> self(this);
    if (!key.isNull() && game->logic->hasItem(key)) {
        // The choice comes back later, so the callback holds a counted reference to the door.
        game->logic->chooseItem([self, key, next](rt::String chosen) {
            Game* g = self->game;
            if (chosen.isNull()) {
                if (next) next();
            } else if (chosen == key) {
                playSound(self.get(), "sfxBank/unlock_door.wav");
                g->logic->useItem(key);
                g->event->wait(0.25, [self, next] {
                    // An active door passes the test in construct(), so it is built without the
                    // lock as long as it is active. Clearing the script ends the key prompt; next
                    // is a captured copy and is still valid afterwards.
                    self->activate(true);
                    self->set_isCollide(false);
                    self->script = nullptr;
                    if (next) next();
                });
            } else {
                g->logic->dialog(text("cant_open_door"), next, self.get());
            }
        });
    } else if (isCollide) {
        game->logic->dialog(text("door_locked"), next, this);
    } else if (next) {
        next();
    }
}

// ---- grids and cave doors

void UnlockDoor::construct(const rt::String& kind, const rt::Value&, const rt::String& id_, double x, double y) {
    Active::construct(kind, x, y, id_);
    boundsFromSprite();
    set_isCollide(!isActive());
    // Stays false until the first update(), which lets activate() tell a state set up beforehand
    // from a change during play.
    initDone = false;
}

void UnlockDoor::setAnimOptions(const rt::String& name, Sprite::PlayOptions& options) {
    // The "active" animation plays once unless the caller asks for a loop.
    if (name == rt::String("active") && !options.loop) options.loop = false;
}

void UnlockDoor::update(double dt) {
    // Set before the base update, so an activation made during that very step already counts as
    // one in play and is heard.
    initDone = true;
    Active::update(dt);
}

// Solidity is the opposite of active. During play, opening and closing both sound; before the
// first update the door makes no sound and an active one has its frame moved forward at once.
void UnlockDoor::activate(bool a) {
    Active::activate(a);
    set_isCollide(!a);
    if (initDone) {
        sounds++;
        playSound(this, "sfxBank/grid_open.wav");
    } else if (a) {
        sprite->set_currentFrame(sprite->get_frameCount());
    }
}

void UnlockDoor::scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) {
    if (name == rt::String("rotate")) {
        targetRotation += M_PI / 2;
        set_rotation(targetRotation);
        collideBounds->rotate(M_PI / 2);
        // The two pointers may share one box. Without this test it would turn twice, by 180
        // degrees instead of 90.
        if (hitBounds != collideBounds) hitBounds->rotate(M_PI / 2);
        return;  // never continues
    }
    Active::scriptSpecial(name, args, onEnd);
}

// ---- brambles

void NaturalDoor::construct(const rt::String& kind, const rt::String& id_, const rt::Value& value, double x, double y) {
    Active::construct(kind, x, y, id_, value);
    // Built retracted and passable whatever the active state is; activate(true) grows it.
    set_isCollide(false);
    if (era() != RestrictTime::Futur) {
        play(rt::String("nonActive"));
    } else {
        play(rt::String(""));
        sprite->set_currentSpeed(0);
        sprite->set_loop(false);
    }
}

void NaturalDoor::activate(bool a) {
    // A door stored active is built retracted; `activate(true)` must still grow it then, or a
    // stored door could only come back after being switched off and on again.
    if (a && isActive() && isCollide) return;
    // Until initDone is set, activating a door that is already active does nothing, so it stays
    // retracted.
    if (a && isActive() && !initDone) return;
    Active::activate(a);
    bool futur = era() == RestrictTime::Futur;
    if (a) {
        playSound(this, "sfxBank/BrambleOut.wav");
        if (!futur) {
            play(rt::String("open"), doors_impl::once());
            // Grown brambles are drawn among the entities; retracting puts the sprite back under
            // them.
            sprite->add();
        } else {
            // The Futur door has a single non-looping animation, stopped in construct(): growing
            // lets it run, and retracting jumps back to frame 0 without playing it in reverse.
            sprite->set_currentSpeed(1);
        }
        set_isCollide(true);
    } else {
        if (!futur) {
            play(rt::String("nonActive"));
            sprite->under();
        } else {
            sprite->set_currentSpeed(0);
            sprite->set_currentFrame(0);
        }
        set_isCollide(false);
    }
}

// ---- mine doors

void MineDoor::construct(const rt::String& kind, const rt::String& id_, const rt::Value& value, double x, double y) {
    Active::construct(kind, x, y, id_, value);
    set_isCollide(false);
    val = valueText(value);
    // With an unknown place the sprite stays where it is, and opensFor() then keeps update() from
    // opening the door.
    if (auto* p = doors_impl::minePlace(val)) {
        sprite->set_x(sprite->x + p->dx);
        sprite->set_y(sprite->y + p->dy);
        play(rt::String(p->stand));
    }
}

// The direction must fit the tunnel and the distance be below a limit. For "up" at distance 4.5,
// direction 9 opens but direction 1 does not, as its limit is 4.
bool MineDoor::opensFor(const rt::String& val, int32_t dir, double dist) {
    using namespace doors_impl;
    if (is(val, "up") || is(val, "down")) return (dir == 1 && dist < 4) || (dir == 9 && dist < 5);
    if (is(val, "left1") || is(val, "left2") || is(val, "right1") || is(val, "right2"))
        return (dir == 4 || dir == 6) && dist < 5;
    return false;
}

void MineDoor::update(double dt) {
    Active::update(dt);
    if (!game || !game->hero || val.isNull()) return;
    Sprite& hs = *game->hero->sprite;
    // Only a hero riding in the cart opens the door; one on foot is ignored.
    if (hs.get_currentAnim() != rt::String("incart")) return;
    if (!opensFor(val, hs.dir, getDistTo(game->hero.get()))) return;
    // The hero stays in range for many steps, and without this test the opening would restart on
    // each of them. A door in the Close state may open again.
    if (state == StateDoorMine::Open) return;
    auto* p = doors_impl::minePlace(val);
    playSound(this, "sfxBank/openDoorMine.ogg");
    state = StateDoorMine::Open;
    Sprite::PlayOptions o = doors_impl::once(2);
    MineDoor* self = this;
    o.onEnd = [self] {
        // The wait for closing begins once the opening animation has ended, and closeDoor() is
        // asked again until it returns true.
        self->event->waitUntil([self](double) { return self->closeDoor(); });
    };
    play(rt::String(p->opening), o);
}

bool MineDoor::closeDoor() {
    if (state != StateDoorMine::Open) return false;
    // False means keep waiting: the door stays open while a locked hero is within 5, the limit
    // included. It closes once the hero is unlocked, farther away or gone.
    if (game && game->heroApi && game->hero && game->heroApi->isLocked() && getDistTo(game->hero.get()) <= 5) return false;
    state = StateDoorMine::Close;
    auto* p = doors_impl::minePlace(val);
    if (!p) return true;
    Sprite::PlayOptions o = doors_impl::once();
    MineDoor* self = this;
    rt::String stand(p->stand);
    // The closing animation plays once, then the door returns to its standing one.
    o.onEnd = [self, stand] { self->play(stand); };
    play(rt::String(p->closing), o);
    if (p->backAmongEntities)
        sprite->add();
    else
        playSound(this, "sfxBank/openDoorMine.ogg");
    return true;
}

void MineDoor::scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) {
    // Script commands play the "up" animations whatever the door's place, leave state as it is and
    // continue at once without waiting for the animation.
    if (name == rt::String("open")) {
        play(rt::String("openUp"), doors_impl::once(2));
        if (onEnd) onEnd();
        return;
    }
    if (name == rt::String("close")) {
        play(rt::String("closeUp"), doors_impl::once());
        if (onEnd) onEnd();
        return;
    }
    Active::scriptSpecial(name, args, onEnd);
}

}  // namespace ent::active
