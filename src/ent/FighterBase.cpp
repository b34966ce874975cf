/*
 * Gives an entity life and the default answers to being hit, and keeps it in the game's fighter
 * list from construction or `add` until `remove`. A blow passes `hit`, which asks `canBeHit`
 * unless forced, while `hurt` lowers life and starts the blink. The blink flag links the two:
 * while it is set, `canBeHit` refuses further unforced hits.
 */
#include "ent/FighterBase.h"

#include <algorithm>

#include "game/Game.h"
#include "game/Sfx.h"
#include "hxd/Res.h"
#include "hxd/res/Loader.h"
#include "hxd/res/Sound.h"
#include "logic/Logic.h"
#include "rt/Error.h"
#include "rt/Reflect.h"

QV_ENUM_IMPL(ent::WeaponKind, "ent.WeaponKind", WDefault, WSword, WSwordLimit, WSwordRunner, WShield, WWeapon1,
             WWeapon2, WBullet01, WHero);

namespace ent {

QV_REFLECT(ent::FighterBase, "ent.FighterBase") {
    b.field("life", &FighterBase::life);
    b.field("forceAggro", &FighterBase::forceAggro);
    b.field("id", &FighterBase::id);
    b.field("W", &FighterBase::W);
    b.field("isBlinking", &FighterBase::isBlinking);
    b.field("fid", &FighterBase::fid);
    b.field("combo", &FighterBase::combo);
    b.field("onDieEvent", &FighterBase::onDieEvent);
    b.method("canBeHit", &FighterBase::canBeHit);
    b.method("isBoss", &FighterBase::isBoss);
    b.method("blink", &FighterBase::blink);
    b.method("die", &FighterBase::die);
}

// The fields are reset before the base constructor because `init` runs inside it and may set them.
// `fid` is given afterwards, so `init` must not rely on it.
void FighterBase::construct(const EntityKind& k, double x, double y) {
    // In place before the base constructor calls the virtual init.
    if (!onDieEvent) onDieEvent = [](rt::Callback<void()> next) {
        if (next) next();
    };
    combo = isBlinking = forceAggro = false;
    life = 1;
    Entity::construct(k, x, y);
    fid = UID++;
    if (game) game->fighters.push_back(rt::Ref<FighterBase>(this));
    canBeFreeze = true;
}

void FighterBase::add() {
    Entity::add();
    if (game) game->fighters.push_back(rt::Ref<FighterBase>(this));
}

void FighterBase::remove() {
    // Holds the fighter while the list, perhaps its last owner, lets go of it.
    rt::Ref<FighterBase> keep(this);
    Entity::remove();
    if (game) {
        auto& l = game->fighters;
        auto it = std::find(l.begin(), l.end(), keep);
        if (it != l.end()) l.erase(it);
    }
}

bool FighterBase::hit(Entity* attacker, std::optional<double> x, std::optional<double> y, std::optional<double> z,
                      std::optional<bool> force) {
    if (!(force && *force) && !canBeHit()) return false;
    return Entity::hit(attacker, x, y, z, force);
}

void FighterBase::update(double dt) { Entity::update(dt); }

bool FighterBase::canPowerHit(const rt::String& power) { return canBeHit() && checkPowerHit(power); }

void FighterBase::hitBlock() {
    Sfx::play(hxd::Res::get_loader()->loadCache<hxd::res::Sound>(rt::String("sfxBank/fight/hit_block.wav")),
              game ? game->hero.get() : nullptr);
}

// Does not call `die` when life reaches 0, and ignores the extra argument. Without a rules service
// the damage is 1.
void FighterBase::hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value&) {
    int32_t d = game && game->logic ? game->logic->calcDamages(this, attacker, weapon) : 1;
    // Damage 5 on life 3 gives 0, and damage 2 gives 1.
    life = d >= life ? 0 : life - d;
    if (d >= 1 && !isBlinking) {
        // Set before `blink`, because the base version clears it at once and an override may keep
        // it for a while.
        isBlinking = true;
        blink();
    }
}

void FighterBase::releaseCallbacks() {
    Entity::releaseCallbacks();
    onDieEvent = nullptr;
}

}  // namespace ent
