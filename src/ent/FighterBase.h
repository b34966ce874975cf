// The fighter base (`ent.FighterBase`): an entity with life that can be hit, hurt and killed. It
// keeps itself in the game's fighter list, runs the hit protocol's default answers and holds what
// every game style's fighter shares (weapon record, blink flag, fighter number, death handler).
#pragma once

#include "ent/Entity.h"

namespace ent {

// The kind of weapon a fighter holds.
enum class WeaponKind { WDefault, WSword, WSwordLimit, WSwordRunner, WShield, WWeapon1, WWeapon2, WBullet01, WHero };

class FighterBase : public Entity {
    QV_CLASS(FighterBase, Entity)
public:
    using DieHandler = rt::Callback<void(rt::Callback<void()>)>;

    int32_t life = 0;
    bool forceAggro = false;
    rt::String id;
    rt::Ref<rt::Anon> W;  // the weapon record; null until the game style sets it
    bool isBlinking = false;
    int32_t fid = 0;
    WeaponKind wkind = WeaponKind::WDefault;
    bool combo = false;
    DieHandler onDieEvent;  // called by a dying fighter with its continuation

    static inline int32_t UID = 0;

    void construct(const EntityKind& kind, double x, double y);

    // Forced hits skip `canBeHit`; the geometric test decides the rest.
    bool hit(Entity* attacker, std::optional<double> x = std::nullopt, std::optional<double> y = std::nullopt,
             std::optional<double> z = std::nullopt, std::optional<bool> force = std::nullopt) override;
    void update(double dt) override;
    void add() override;
    void remove() override;

    // ---- virtual operations added, in slot order
    virtual void hitBlock();
    virtual void die() {}
    virtual bool canPowerHit(const rt::String& power);
    virtual bool checkPowerHit(const rt::String&) { return true; }
    virtual bool powerBlock(const rt::String&) { return false; }
    virtual bool canBeHit() { return !isBlinking && life > 0; }
    virtual bool isBoss() { return false; }
    // The base blink ends at once.
    virtual void blink() { isBlinking = false; }
    // Lowers life by the rules service's damage (at least 1, never below 0) and starts the blink.
    virtual void hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra = rt::Value());
    virtual void unlockSpecial(const rt::String&, int32_t) {}

protected:
    void releaseCallbacks() override;
};

}  // namespace ent

QV_ENUM(ent::WeaponKind)
