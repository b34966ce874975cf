// The interactive object base: construction, the stored state, activation, free movement, the
// kinds the base class carries itself and the factory by kind name.
#include "ent/active/Active.h"

#include <cmath>

#include "ent/FighterBase.h"
#include "ent/HeroApi.h"
#include "ent/active/BlockingRock.h"
#include "ent/active/Box.h"
#include "ent/active/Breakable.h"
#include "ent/active/CheckPoint.h"
#include "ent/active/Chest.h"
#include "ent/active/Dalle.h"
#include "ent/active/Dynamite.h"
#include "ent/active/MagiDalle.h"
#include "ent/active/Magilith.h"
#include "ent/active/PuzzleLight.h"
#include "ent/active/RockGenerator.h"
#include "ent/active/Rotator.h"
#include "ent/active/MoreKinds.h"
#include "ent/active/MushBump.h"
#include "ent/active/Sound.h"
#include "ent/active/Sparkling.h"
#include "ent/active/TimeSwitch.h"
#include "ent/z/Hero.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/Sfx.h"
#include "game/Sprite.h"
#include "game/Sprite3d.h"
#include "game/State.h"
#include "game/WaitEvent.h"
#include "h2d/col/Bounds.h"
#include "h3d/Vector.h"
#include "h3d/scene/Object.h"
#include "hxd/Math.h"
#include "hxd/Res.h"
#include "hxd/res/Loader.h"
#include "hxd/res/Sound.h"
#include "logic/Script.h"
#include "logic/ScriptEntity.h"
#include "map/Level.h"
#include "game/Scroll.h"
#include "rt/Class.h"
#include "rt/Error.h"
#include "rt/Map.h"
#include "rt/Number.h"
#include "rt/Reflect.h"

namespace ent::active {

namespace active_impl {
namespace {

bool is(const rt::String& s, const char* t) { return s == rt::String(t); }

bool oneOf(const rt::String& s, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (s == rt::String(n)) return true;
    return false;
}

// Changes only an ASCII capital: "Chest" becomes "chest", and a name that starts with any other
// character is returned as it was.
rt::String lowerFirst(const rt::String& s) {
    std::string u = s.utf8();
    if (!u.empty() && u[0] >= 'A' && u[0] <= 'Z') u[0] = char(u[0] - 'A' + 'a');
    return rt::String(u);
}

bool startsWith(const rt::String& s, const char* p) {
    if (s.isNull()) return false;
    std::string u = s.utf8();
    return u.rfind(p, 0) == 0;
}

}  // namespace
}  // namespace active_impl

QV_REFLECT(ent::active::Active, "ent.active.Active") {
    b.field("persist", &Active::persist);
    b.field("tempActiveFlag", &Active::tempActiveFlag);
    b.field("uid", &Active::uid);
    b.field("akind", &Active::akind);
    b.field("initDone", &Active::initDone);
    b.field("fx", &Active::fx);
    b.field("n", &Active::n);
    b.field("sound", &Active::sound);
    b.field("trot", &Active::trot);
    b.method("setActive", &Active::setActive);
    b.method("activate", &Active::activate);
    b.method("isActive", &Active::isActive);
    b.method("canMoveTo", &Active::canMoveTo);
}

Active::Active() = default;
Active::~Active() = default;

rt::String Active::valueText(const rt::Value& v) {
    if (v.isNull()) return rt::String();
    if (v.isString()) return v.asString();
    return v.toString();
}

// Numbers count as true unless zero. Any other non-null value is true whatever it holds, so even
// the text "false" switches a flag on.
bool Active::valueFlag(const rt::Value& v) {
    if (v.isNull()) return false;
    if (v.isBool()) return v.asBool();
    if (v.isNumber()) return v.toFloat() != 0;
    return true;
}

// The order matters. The kind and id are set before constructKind, which branches on them;
// constructKind settles persist before the stored state is read; uid must be known before
// isActive() looks it up; and initDone stays false until the first activate has shown the state.
void Active::construct(const rt::String& kind, double x, double y, const rt::String& id_, const rt::Value& value) {
    using namespace active_impl;
    trot = 0;
    n = 0;
    initDone = false;
    tempActiveFlag = false;
    persist = true;
    Actionable::construct(EntityKind::active(kind), x, y);
    akind = kind;
    // Without an id of its own the object is named after its kind, so several objects of a kind
    // can share one id. The stored state is keyed by uid instead.
    id = id_.isNull() ? lowerFirst(kind) : id_;
    if (startsWith(kind, "Fx")) {
        // Effects start at a random frame and run at 0.875 to 1.125 of normal speed, so that
        // neighbours do not move in step. They are also the kinds that do not get collision
        // switched on here.
        sprite->set_currentFrame(hxd::Math::random() * sprite->get_frameCount());
        sprite->set_currentSpeed(1 + (hxd::Math::random() - 0.5) * 0.25);
    } else {
        set_isCollide(true);
    }
    constructKind(value);
    int32_t w = game && game->level ? game->level->width : 0;
    // Taken from the position passed in, not from the sprite, which constructKind may have
    // shifted. In a level 100 wide, (12.5, 7.9) gives 12 + 100 * 7 = 712. Two persistent objects
    // in the same cell would share one stored state, and a change to the formula or the level's
    // width detaches states already recorded.
    uid = rt::clampToInt(std::trunc(x)) + w * rt::clampToInt(std::trunc(y));
    // Passing the current state changes nothing in the record, but as initDone is still false the
    // call goes on to show the animation and run the kind's effects.
    activate(isActive());
    initDone = true;
}

// The map belongs to the current level's record and is created on first use. Null without a game
// or a progress state, in which case persistent objects read as off and setActive has no effect.
rt::Ref<rt::IntMap> Active::store() {
    if (!game || !game->state) return nullptr;
    auto rec = game->state->getLevel();
    if (!rec->actives) rec->actives = rt::create<rt::IntMap>();
    return rec->actives;
}

bool Active::isActive() {
    if (!persist) return tempActiveFlag;
    auto s = store();
    // Being present is the state: setActive removes the key when switching off instead of storing
    // false.
    return s && s->has(uid);
}

void Active::setActive(bool a) {
    if (!persist) {
        tempActiveFlag = a;
        return;
    }
    auto s = store();
    if (!s) return;
    if (a)
        s->set(uid, rt::Value(true));
    else
        s->remove(uid);
}

// Calls that change nothing stop here once construction is over, so animation, fx removal and
// activateKind run once per change. During construction they run even without a change, which is
// how a restored object gets its look.
void Active::activate(bool a) {
    if (isActive() != a)
        setActive(a);
    else if (initDone)
        return;
    if (fx) {
        fx->remove();
        fx = nullptr;
    }
    // A 3D object has one animation for both states, played once when on and held at speed 0 when
    // off. A 2D object has a separate animation for each.
    if (is3D) {
        Sprite::PlayOptions o;
        o.loop = false;
        o.speed = a ? 1.0 : 0.0;
        play(rt::String("active"), o);
    } else {
        play(rt::String(a ? "active" : "move"));
    }
    activateKind(a);
}

// Collision is honoured only while the hero API asks for it. Otherwise the sprite is shifted
// directly, through anything, and the result only tells whether there was a step at all.
bool Active::move(double dx, double dy) {
    if (game && game->heroApi && game->heroApi->doCollide) return Entity::move(dx, dy);
    if (dx == 0 && dy == 0) return false;
    sprite->set_x(sprite->x + dx);
    sprite->set_y(sprite->y + dy);
    return true;
}

// Makes the move for real, measures how far short of the goal it ended, then puts the sprite back.
// The tolerance of 1e-5 absorbs rounding. A step cut short by an obstacle leaves a larger distance
// and gives false.
bool Active::canMoveTo(double x, double y) {
    double ox = sprite->x, oy = sprite->y;
    move(x - ox, y - oy);
    double d = std::hypot(sprite->x - x, sprite->y - y);
    sprite->set_x(ox);
    sprite->set_y(oy);
    // The trial step may have altered the height, so it is worked out again for the restored
    // position.
    setZ();
    return d < 1e-5;
}

void Active::remove() {
    Entity::remove();
    // The emitter is an entity of its own and would outlive the object if it were not removed
    // along with it.
    if (sound) sound->remove();
}

void Active::releaseCallbacks() {
    Actionable::releaseCallbacks();
    sound = nullptr;
    fx = nullptr;
}

// Smaller y is higher up: the hero's centre is taken 0.5 above its position and the disc's centre
// d above the sprite. With both at the same point and d = 5, dy is -0.5 + 5 = 4.5 and so is the
// distance.
double Active::glitchDistance(Entity* hero, double d) const {
    double dx = hero->sprite->x - sprite->x;
    double dy = (hero->sprite->y - 0.5) - (sprite->y - d);
    return std::sqrt(dx * dx + dy * dy);
}

void Active::update(double dt) {
    Entity::update(dt);
    // Undoes the fade from collideWith once the hero is more than 5 from the disc's centre. The
    // step is 0.01 per update, so from the lowest alpha of 0.2 it takes about 80 updates to become
    // opaque.
    if (akind == rt::String("Glitch") && era() == RestrictTime::Present && sprite->get_alpha() < 1 && game &&
        game->hero && glitchDistance(game->hero.get(), 5) > 5)
        sprite->set_alpha(std::min(1.0, sprite->get_alpha() + 0.01));
}

bool Active::collideWith(Entity* other) {
    if (akind != rt::String("Glitch")) return true;
    if (!other || !other->isKind(EntityKind::EHero)) return true;
    RestrictTime e = era();
    // The collision bounds are boxes, so the corners are ruled out here by a round test of radius
    // 5. The height offset has to match the one constructKind uses for the glitch's sound: 0 in
    // the future, 5 otherwise.
    if (glitchDistance(other, e == RestrictTime::Futur ? 0 : 5) > 5) return false;
    // Entering a glitch of the future runs the level script's hook; the present's fade under the hero.
    if (e == RestrictTime::Futur && game && game->heroApi && !game->heroApi->isLocked() && game->script) {
        rt::Ref<logic::Script> script = game->script;
        script->call(rt::String("onEnterGlitch"), {}, [] {},
                     rt::Value(rt::create<logic::ScriptEntity>(rt::Ref<Entity>(this), script)));
        return true;
    }
    if (e == RestrictTime::Present) {
        double dt = game ? game->dt : 1;
        // Fades by 0.01 per unit of dt and stops at 0.2, so the glitch never vanishes completely.
        // Returning false here, unlike the future case, goes with a glitch that only dims around
        // the hero.
        sprite->set_alpha(std::max(0.2, sprite->get_alpha() - dt * 0.01));
        return false;
    }
    return true;
}

// ---- the kinds the base class carries

void Active::constructKind(const rt::Value& value) {
    using namespace active_impl;
    const rt::String& k = akind;
    RestrictTime e = era();
    if (is(k, "BigCrater")) {
        constructCrater();
    } else if (is(k, "MapBoat")) {
        boatSteering();
    } else if (is(k, "CataDoor")) {
        initBounds(2, 2, 2, 2, true);
    } else if (is(k, "LaboConsole")) {
        // persist has to be cleared before setActive: uid is not computed yet, so a persistent
        // write would land in the record under cell 0. The flag is only stored here, and construct
        // shows it afterwards.
        persist = false;
        if (valueFlag(value)) setActive(true);
        collideBounds->xMin = -1.4, collideBounds->xMax = 1.4, collideBounds->yMin = -1.6, collideBounds->yMax = -0.4;
        hitBounds->xMin = -1, hitBounds->xMax = 0.5, hitBounds->yMin = -1, hitBounds->yMax = -0.2;
    } else if (is(k, "LaboDoor")) {
        persist = true;
        collideBounds->xMin = -1, collideBounds->xMax = 1, collideBounds->yMin = -2, collideBounds->yMax = 0;
        hitBounds->xMin = -1, hitBounds->xMax = 1, hitBounds->yMin = -2, hitBounds->yMax = 0.1;
    } else if (is(k, "PyramidTS")) {
        // Moves the picture only. The uid still comes from the position given to construct, so the
        // stored state is unaffected.
        sprite->set_x(sprite->x + 0.5);
        sprite->set_y(sprite->y - 1);
        initBounds(2, 2, 2, 2, true);
    } else if (is(k, "StoneHole")) {
        boundsFromSprite();
    } else if (is(k, "TacticsBattle")) {
        collideBounds->xMin = -0.1, collideBounds->xMax = 0.1, collideBounds->yMin = -1, collideBounds->yMax = 0;
        // The hit box shrinks to a point, while the collision box stays a strip 0.2 wide and 1
        // high.
        hitBounds->xMin = hitBounds->xMax = hitBounds->yMin = hitBounds->yMax = 0;
        if (oneOf(id, {"demonia7", "demonia8"})) sprite->set_visible(false);
        play(rt::String("move"));
    } else if (oneOf(k, {"Lever", "WaterTurn"})) {
        // As with the console, the state lives in tempActiveFlag and not in the progress record,
        // and it must be made temporary before the starting value is applied.
        persist = false;
        if (valueFlag(value)) setActive(true);
        if (is3D) {
            initBounds(1.2, 0.8, 1.2, 0.8, true);
        } else if (game && game->state && is(game->state->currentLevel, "Mine")) {
            collideBounds->xMin = -0.4, collideBounds->xMax = 0.4, collideBounds->yMin = -0.8, collideBounds->yMax = 0;
            hitBounds->xMin = -0.8, hitBounds->xMax = 0.8, hitBounds->yMin = -1, hitBounds->yMax = 0.6;
        } else {
            initBounds(0.8, 0.8, 0.8, 0.8);
        }
        if (e == RestrictTime::Present) sprite->set_y(sprite->y - 0.2);
    } else if (is(k, "Glitch")) {
        // How far from the sprite the sound sits: 5 above it, at the disc's centre, except for the
        // future glitch, whose disc is centred on the sprite.
        double offset = -5;
        if (e == RestrictTime::Futur) {
            rt::Ref<Active> self(this);
            event->wait(0, [self] {
                Sprite::PlayOptions o;
                o.speed = 1.0;
                self->play(rt::String(""), o);
            });
            initBounds(9, 9, 9, 9, true);
            if (auto* s3 = dynamic_cast<Sprite3d*>(sprite.get())) s3->ray = 15;
            offset = 0;
        } else if (e == RestrictTime::Present) {
            initBounds(10, 10, 10, 10);
            sprite->set_isLevelOver(true);
        } else {
            // The antik glitch lies flat under everything and lets the hero through.
            bool antik = game && game->state && game->state->currentTime == 3;
            // Any era other than present and future gets the swirl. Only the antik one gives up
            // the collision that construct switched on, so collision has to be changed after that
            // point, as it is here.
            glitchSwirl(antik);
            if (antik) {
                set_isCollide(false);
                sprite->under();
            } else {
                initBounds(10, 10, 10, 10);
                sprite->set_isLevelOver(true);
            }
        }
        // Kept in a field so that remove() can take the emitter away with the glitch.
        sound = rt::create<Sound>(rt::String("Sound"), rt::String("glitchLoop"), rt::Value(), sprite->x, sprite->y + offset);
    }
}

void Active::activateKind(bool a) {
    using namespace active_impl;
    const rt::String& k = akind;
    if (is(k, "LaboDoor")) {
        // initDone keeps a door that was already open from shaking the screen and sounding again
        // when the level is entered. The shake happens wherever the door is, the sound only if it
        // is on screen.
        if (a && initDone && game && game->scroll) {
            game->scroll->shake(this, 0.5, 0.5);
            if (intoScreen()) {
                auto loader = hxd::Res::get_loader();
                rt::String p("sfxBank/laboDoor.ogg");
                if (loader && loader->exists(p)) Sfx::play(loader->loadCache<hxd::res::Sound>(p), this);
            }
        }
    } else if (oneOf(k, {"Lever", "MinePanel"})) {
        if (initDone && game && game->level && game->hero && is(game->level->id(), "Mine")) {
            if (is(k, "Lever")) {
                auto loader = hxd::Res::get_loader();
                rt::String p("sfxBank/lever.wav");
                if (loader && loader->exists(p)) Sfx::play(loader->loadCache<hxd::res::Sound>(p), this);
            }
            // The press that switched it must not go on to lay a bomb.
            if (auto* h = dynamic_cast<ent::z::Hero*>(game->hero.get())) h->initPressTime(100);
        }
    } else if (is(k, "PrisonDoor")) {
        // Also runs during construction, so a door stored as open can be walked through from the
        // start. Closing it restores the collision.
        set_isCollide(!a);
    } else if (is(k, "TacticsBattle")) {
        // One way only: switching the marker off again leaves its collision as it is.
        if (a) set_isCollide(false);
    } else if (is(k, "Volcano")) {
        if (a) volcanoSmoke();
    }
}

// ---- script specials

void Active::scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) {
    using namespace active_impl;
    // Names handled here return early; whatever is left goes to Actionable at the end. This test
    // includes the kind, so "disappear" on anything but the crater takes the general path.
    if (is(name, "disappear") && kind == EntityKind::active(rt::String("BigCrater"))) {
        specialDisappear(onEnd);
        return;
    }
    if (is(name, "explode")) {
        specialExplode();
        return;
    }
    // No return here: the boat gets its underwater look and the special then continues to
    // Actionable with the same arguments and callback.
    if (is(name, "float") && is(akind, "Boat") && era() == RestrictTime::Present) boatUnderwater();
    if (is(name, "explodeFinal")) {
        n = 1;
        if (onEnd) onEnd();
        return;
    }
    if (is(name, "persist")) {
        // Switches where isActive() looks, without copying the state across. An object that is on
        // in the record reads as off after becoming temporary, unless its temporary flag is set
        // too.
        persist = valueFlag(args);
        if (onEnd) onEnd();
        return;
    }
    if (is(name, "glow")) {
        specialGlow(args, onEnd);
        return;
    }
    if (is(name, "turn")) {
        specialTurn(args, onEnd);
        return;
    }
    Actionable::scriptSpecial(name, args, onEnd);
}

void Active::specialGlow(const rt::Value& v, rt::Callback<void()> onEnd) {
    // The phase advances by 0.1 per unit of time at the default speed.
    double speed = (v.isNull() ? 1.0 : v.toFloat()) * 0.1;
    auto t = makeCell(0.0);
    Active* self = this;
    event->waitUntil([self, t, speed, onEnd](double s) {
        t->value += speed * s;
        // Half a sine wave: brightness rises from 1 to 2 and falls back, and the lower half is cut
        // off at 1. At the default speed this lasts about pi / 0.1, or 31 units.
        double c = std::max(std::sin(t->value) + 1, 1.0);
        auto col = self->sprite->get_color();
        // The colour's w is rewritten from the sprite's alpha, so the glow leaves transparency
        // alone. The fx sprite gets the same brightness with its own alpha.
        if (col) col->x = col->y = col->z = c, col->w = self->sprite->get_alpha();
        if (self->fx) {
            auto fc = self->fx->get_color();
            if (fc) fc->x = fc->y = fc->z = c, fc->w = self->fx->get_alpha();
        }
        // The exact comparison works because max() returns the literal 1.0 once the sine is no
        // longer positive, so the colour is also left at precisely 1.
        if (c == 1) {
            if (onEnd) onEnd();
            return true;
        }
        return false;
    });
}

void Active::specialTurn(const rt::Value& v, rt::Callback<void()> onEnd) {
    auto* s3 = dynamic_cast<Sprite3d*>(sprite.get());
    rt::String name = valueText(rt::getField(v, rt::String("name")));
    rt::Ref<h3d::scene::Object> part = s3 && s3->obj ? s3->obj->getObjectByName(name) : nullptr;
    // In a 2D level there is no model: the turn only counts its angle and ends at once.
    if (s3 && !part) rt::throwError(rt::Value(name + rt::String(" not found")));
    auto a = makeCell(trot);
    // trot takes the final angle at once, while the cell keeps the old one for the animation. A
    // second turn started early therefore still aims a full quarter further.
    trot -= M_PI / 2;
    rt::Value sp = rt::getField(v, rt::String("speed"));
    // Writes the default into the caller's own argument object, which therefore comes back with a
    // speed of 1.
    if (sp.isNull() && v.isObject()) rt::setField(v, rt::String("speed"), rt::Value(1));
    double speed = sp.isNull() ? 1.0 : sp.toFloat();
    if (!part) {
        if (onEnd) onEnd();
        return;
    }
    double target = trot;
    event->waitUntil([a, target, speed, part, onEnd](double s) {
        // Turns by 0.01 per unit of time at speed 1, so a quarter turn of about 1.571 takes some
        // 157 units. max() stops it exactly on the target, which the test below relies on.
        a->value = std::max(target, a->value - s * 0.01 * speed);
        part->setRotate(0, 0, a->value);
        if (a->value <= target) {
            if (onEnd) onEnd();
            return true;
        }
        return false;
    });
}

// ---- the factory

namespace active_impl {
namespace {

rt::Ref<Active> createOfKind(const rt::String& kind, const rt::Value& value, double x, double y, const rt::String& id) {
    const rt::String& k = kind;
    // Asked first, so a kind that createMoreKinds builds never reaches the rows below.
    if (auto more = createMoreKinds(k, value, x, y, id)) return more;
    if (oneOf(k, {"Chest", "FalseChest"})) return rt::create<Chest>(k, Active::valueText(value), id, x, y);
    if (is(k, "Checkpoint")) return rt::create<CheckPoint>(id, x, y);
    if (is(k, "TimeSwitch")) return rt::create<TimeSwitch>(k, id, value, x, y);
    // The shifted position is the one passed to construct, so it also determines the uid: x = 12
    // counts as column 11. Changing the shift would lose stored states.
    if (is(k, "DungeonGrid")) return rt::create<Active>(k, x - 0.5, y - 1, id, value);
    if (is(k, "GlitchDalle")) {
        auto d = rt::create<Dalle>(k, x - 0.5, y, id);
        // Only the hero, or a character of the kind "Hero" standing in for it, passes this plate's
        // filter.
        d->allow = [](rt::Ref<Entity> e) {
            return e->isKind(EntityKind::EHero) || e->kind == EntityKind::npc(rt::String("Hero"));
        };
        return d;
    }
    if (is(k, "MamutDalle")) {
        auto d = rt::create<Dalle>(k, x - 0.5, y, id);
        d->allow = [](rt::Ref<Entity> e) { return e->kind == EntityKind::mob(rt::String("ZMamut")); };
        return d;
    }
    if (is(k, "Magilith")) return rt::create<Magilith>(k, id, value, x, y);
    if (is(k, "Sound")) return rt::create<Sound>(k, id, value, x, y);
    if (is(k, "Sparkling")) return rt::create<Sparkling>(k, id, value, x, y);
    if (is(k, "MushBump")) return rt::create<MushBump>(id, x, y);
    if (is(k, "MushBumpFly")) return rt::create<MushBumpFly>(value, id, x, y);
    // Breakables, explosives and the box.
    if (is(k, "BlockingBush")) return rt::create<Breakable>(k, id, x, y);
    if (oneOf(k, {"BlockingRock", "MagiChest"})) return rt::create<BlockingRock>(k, id, value, x, y);
    if (is(k, "Box")) return rt::create<Box>(Active::valueText(value), id, x, y);
    if (is(k, "Dynamite")) return rt::create<Dynamite>(k, id, x, y);
    if (is(k, "RockGenerator")) return rt::create<RockGenerator>(k, value, id, x, y);
    // Light plates, the light-walk puzzle and the rotator.
    if (is(k, "MagiDalle")) return rt::create<MagiDalle>(k, id, value, x, y);
    if (is(k, "PuzzleLight")) return rt::create<PuzzleLight>(k, id, value, x, y);
    if (is(k, "Rotator")) return rt::create<Rotator>(k, id, value, x, y);
    if (is(k, "FxSmoke")) {
        auto a = rt::create<Active>(k, x, y, id, rt::Value());
        a->sprite->set_isLevelOver(true);
        return a;
    }
    // The level's value is dropped for these kinds and construct receives null, so valueFlag reads
    // it as off.
    if (oneOf(k, {"LaboLever", "Lever", "AutoPlatform", "BlockingBush", "Dynamite", "MineCart", "NewRail", "Planch"}))
        return rt::create<Active>(k, x, y, id, rt::Value());
    if (oneOf(k, {"Box", "MarioBlock", "MissingRail", "SewersGem", "SewersStele"}))
        return rt::create<Active>(k, x, y, id, rt::Value());
    // Any other name becomes a plain Active whose behaviour, if it has any, comes from
    // constructKind and activateKind.
    return rt::create<Active>(k, x, y, id, value);
}

}  // namespace
}  // namespace active_impl

// The database is consulted only after a failure, so normal creation pays nothing for the clearer
// message. If the kind does have a row, the original error is passed on unchanged.
rt::Ref<Active> Active::create(const rt::String& kind, const rt::Value& value, double x, double y, const rt::String& id) {
    try {
        return active_impl::createOfKind(kind, value, x, y, id);
    } catch (const rt::Error&) {
        // A kind without a database row (a damaged level) fails where its picture is looked up,
        // with that look-up's null: the failure says what is wrong instead.
        if (Data::active && Data::active->resolve(rt::Value(kind), true).isNull())
            rt::throwError(rt::Value(rt::String("Unknown interactive object kind ") + (kind.isNull() ? rt::String("null") : kind)));
        throw;
    }
}

}  // namespace ent::active
