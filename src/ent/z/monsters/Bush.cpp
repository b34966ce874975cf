/*
 * Breakable scenery takes its boxes and look from era(), holds its "move" animation still and
 * gives way to the first blow. isCollide doubles as the "still whole" flag: hurt and die both test
 * it, die clears it and the "reset" script sets it again. A broken bush leaves at once in
 * RestrictTime::Futur, and at the end of an animation in the other eras. Its position goes into
 * sylvesState->killed, which construct searches so that a bush broken earlier is removed as soon
 * as it is built.
 */
#include "ent/z/monsters/Bush.h"

#include <algorithm>

#include "ent/fx/BushCut.h"
#include "game/Game.h"
#include "ent/z/sylves/SMob.h"
#include "game/Sprite.h"
#include "game/State.h"
#include "h2d/col/Bounds.h"
#include "logic/Logic.h"
#include "map/Level.h"
#include "rt/Array.h"
#include "cdb/Parser.h"
#include "rt/Reflect.h"

namespace ent::z::monsters {

QV_REFLECT(ent::z::monsters::Bush, "ent.z.monsters.Bush") { b.field("drop", &Bush::drop); }

namespace bush_impl {
namespace {

bool bushContains(const std::vector<int32_t>& v, int32_t id) { return std::find(v.begin(), v.end(), id) != v.end(); }

// Packs the whole-number cell into one id: a sprite at (12.5, 7.9) gives 12 + 1024 * 7 = 7180. Ids
// stay distinct while x lies in 0 to 1023 and y is not negative. construct and die must both see
// the same position for a broken bush to be recognised.
int32_t bushPosId(Entity* e) { return int32_t(e->sprite->x) + 1024 * int32_t(e->sprite->y); }

}  // namespace
}  // namespace bush_impl

using namespace bush_impl;

void Bush::construct(const rt::String& k, double x, double y) {
    drop = true;
    Mob::construct(k, x, y);
    RestrictTime e = era();
    if (e == RestrictTime::Past) {
        initBounds(0.9, 0.8, 0.8, 0.8);
    } else if (e == RestrictTime::Futur) {
        boundsFromSprite();
        // The forest's bushes wear the level's own leaves.
        if (game && game->level) sylves::SMob::setModelTexture(*this, ent::fx::BushCut::textureFor(game->level->id()));
    } else {
        setBoxes(-0.5, -1, 0.5, 0, -0.45, -1, 0.45, -0.1);
        sprite->setShadow(16, 8);
        sprite->set_shadowY(-3);
    }
    if (k == rt::String("ZLaboDebris")) {
        collideBounds->yMin += 0.1;
        collideBounds->yMax += 0.1;
    }
    set_isCollide(true);
    autoHeroCollide = false;
    sprite->set_outlineColor(-1);
    set_rotation(targetRotation);
    canBeFreeze = false;
    if (game && game->sylvesState) {
        // With a sylvesState, initBounds runs after the era's own setup, so this shape is applied
        // last.
        initBounds(1, 1, 1, 1, e == RestrictTime::Futur);
        if (bushContains(game->sylvesState->killed, bushPosId(this))) remove();
    }
}

void Bush::init() {
    Mob::init();
    // The sprite is the bush's own: a plain pointer, so that the held animation's end handler
    // does not keep the bush alive after its level is gone.
    Bush* self = this;
    Sprite::PlayOptions o;
    o.speed = 0;
    o.loop = false;
    o.onEnd = [self] { self->remove(); };
    // Held on its first frame; breaking lets it play out, and its end takes the bush away.
    if (sprite) sprite->play(rt::String("move"), o);
}

void Bush::scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) {
    if (name == rt::String("drop")) {
        rt::Value v = args;
        // An array stands for its first item, and an empty array for a default Value; other
        // arguments are tested as they come.
        if (auto a = args.as<rt::Array>()) v = a->items.empty() ? rt::Value() : a->items[0];
        drop = v.isTrue();
        if (onEnd) onEnd();
        return;
    }
    if (name == rt::String("reset")) {
        // Undoes what die did. Collision has to come back on, or hurt and die would ignore the
        // next blow.
        FighterBase::add();
        life = 1;
        set_isCollide(true);
        if (onEnd) onEnd();
        return;
    }
    Mob::scriptSpecial(name, args, std::move(onEnd));
}

void Bush::hurt(Entity*, const rt::Ref<rt::Anon>&, const rt::Value&) {
    if (isCollide) die();
}

void Bush::die() {
    // Already broken (a burn after the cut): no second drop, sound or record.
    if (!isCollide) return;
    RestrictTime e = era();
    // The data's "id" wins when it is a string, else the kind's name is used. A name that matches
    // no branch gets no sound or effect, but the bush still breaks and may drop loot.
    rt::String id = cdb::member(data, "id").isString() ? cdb::member(data, "id").asString() : kind.name;
    std::optional<FxKind> fx;
    const char* snd = nullptr;
    if (id == rt::String("ZBush")) {
        fx = FxKind::FxBushCut;
        snd = "sfxBank/break_bush.wav";
        if (game && game->state) {
            game->state->unlockAch(rt::String("trim"), 1, 10);
            game->state->unlockAch(rt::String("weed"), 1, 100);
        }
    } else if (id == rt::String("ZBushIce")) {
        fx = FxKind::FxBushCut;
        snd = "sfxBank/break_bushice.wav";
    } else if (id == rt::String("ZGlitchPot")) {
        fx = FxKind::FxPotBreak;
        snd = "sfxBank/break_jar.wav";
    } else if (id == rt::String("ZLaboDebris")) {
        fx = FxKind::FxBushCut;
        snd = "sfxBank/break_labodebris.wav";
    } else if (id == rt::String("ZPot")) {
        fx = FxKind::FxPotBreak;
        snd = "sfxBank/break_jar.wav";
        if (e != RestrictTime::Futur) {
            // This animation replaces the one started in init, so it needs its own end handler to
            // remove the pot.
            Bush* self = this;
            Sprite::PlayOptions o;
            o.loop = false;
            o.onEnd = [self] { self->remove(); };
            play(rt::String("active"), o);
        }
    }
    if (snd) sound(this, snd);
    life = 0;
    set_isCollide(false);
    if (drop && game && game->logic) {
        // A dropKind that is not a number is passed on as unset. The level handed over is at least
        // 10: a state at level 3 gives 10, one at level 14 gives 14.
        rt::Value dk = cdb::member(data, "dropKind");
        int32_t level = game->state && game->state->level ? game->state->level->level : 0;
        game->logic->drop(dk.isNumber() ? std::optional<int32_t>(dk.toInt()) : std::nullopt, std::max(10, level), 0,
                          sprite->x, sprite->y, sprite->get_z());
    }
    if (e == RestrictTime::Present) sprite->removeShadow();
    int32_t pid = bushPosId(this);
    if (e == RestrictTime::Futur) {
        if (fx) rt::create<ent::fx::BushCut>(EntityKind::of(*fx), sprite->x, sprite->y);
        remove();
    } else {
        // init left the animation at speed 0; giving it a speed lets it run to its end, where the
        // handler removes the bush.
        sprite->set_currentSpeed(2);
    }
    if (game && game->sylvesState) game->sylvesState->killed.push_back(pid);
    if (onDieEvent) onDieEvent([] {});
}

}  // namespace ent::z::monsters
