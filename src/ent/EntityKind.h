// What an entity is (ent.EntityKind) with the enumerations its constructors carry, and the
// graphics era of a time period (ent.RestrictTime). Typed C++ values; `toValue`/`fromValue`
// cross to the registered enumeration values at the dynamic seams (scripts, sound settings).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>

#include "rt/ClassDecl.h"
#include "rt/Enum.h"

namespace ent {

enum class FxKind {
    FxImpact, FxSwordTrail, FxDeath, FxBushCut, FxWarp1, FxWarp2, FxWarp3, FxWarp4, FxWarp5, FxSwordRunner,
    FxVadidPower, FxPotBreak, FxHit, FxBlock, FxTatsu, FxShoryuken, FxHeroPower, FxKickDown, FxDashFront,
    FxDashBack, FxPsycho, FxFreezePlatform
};

enum class MiscKind { ILift, IPike, IFallBlock, IStalactite, IBomb };

// The era of a time period: 0 and 3 (and no period, and any other number) Past, 1 Present,
// 2 Futur. 3D means Futur.
enum class RestrictTime { Past, Present, Futur };
RestrictTime eraOf(std::optional<int32_t> currentTime);

// A projectile kind; only PBullet carries a value (its resource, an hxd.res.Resource).
struct ProjectileKind {
    enum Tag : int32_t {
        PNut, PShuriken, PSpore, PSpore2, PSpore3, PMushBomb, PMushBurst, PMushBombMini, PMushEnergy, PTornado,
        PTornadoIce, PSpiderWeb, PSwordLimit, PSwordLimit2, PFallingRock, PJabbaBall, PJabbaBreathe, PEyeBolt,
        PEyeBoltIce, PPlumBolt, PRenoBolt, PRenoSphere, PEvilBullet, PDragonFire, PRock, PBigRock, PFirebolt,
        PSlashHero, PRockBullet, PEggBolt, PCherryBolt, PRarizaBolt, PShakram, PEyeBatBolt, PCloportePike,
        PPustuleBolt, PShellBolt, PBullet01, PBullet, PWDeza, PWVadid, PWRariza, PDeza, PDezaTactics, PRariza,
        PPirate1, PArrow, PArrow2, PCatapult, PFireball, PHadoken0, PHadoken, PHybridBolt, PHybridMeteor,
        PHybridBoltSmall
    };
    static constexpr int COUNT = PHybridBoltSmall + 1;

    Tag tag = PNut;
    rt::Ref<rt::Object> resource;  // PBullet's

    static rt::EnumInfo& info();
    static const rt::String& nameOf(Tag t);
    rt::Value toValue() const;
    static ProjectileKind fromValue(const rt::Value& v);
    bool operator==(const ProjectileKind& o) const { return tag == o.tag && resource.get() == o.resource.get(); }
};

// A pick-up; Gold and XP carry their amount.
struct DropKind {
    enum Tag : int32_t { Life, Gold, XP, ShootUp };
    Tag tag = Life;
    int32_t amount = 0;

    static rt::EnumInfo& info();
    rt::Value toValue() const;
    static DropKind fromValue(const rt::Value& v);
    bool operator==(const DropKind& o) const { return tag == o.tag && amount == o.amount; }
};

class EntityKind {
public:
    enum Tag : int32_t {
        EHero, EMob, EProjectile, EFx, EMisc, ENpc, EActive, ESprite, EDrop, ESlot, EDamage, EPowerDamage, ENull,
        ESprite3D, EObject
    };
    static constexpr int COUNT = EObject + 1;

    Tag tag = EHero;
    rt::String name;             // EMob, ENpc, EActive (kind name), EPowerDamage (power name)
    int32_t value = 0;           // EDamage (amount), EPowerDamage (level)
    ProjectileKind projectile;   // EProjectile
    FxKind fx = FxKind::FxImpact;       // EFx
    MiscKind misc = MiscKind::ILift;    // EMisc
    DropKind drop;               // EDrop
    rt::Ref<rt::Object> object;  // ESprite (an rt.Array of h2d.Tile), ESprite3D (a resource), EObject

    static EntityKind hero() { return EntityKind(EHero); }
    static EntityKind mob(rt::String n) { return named(EMob, std::move(n)); }
    static EntityKind npc(rt::String n) { return named(ENpc, std::move(n)); }
    static EntityKind active(rt::String n) { return named(EActive, std::move(n)); }
    static EntityKind of(ProjectileKind p);
    static EntityKind of(FxKind f);
    static EntityKind of(MiscKind m);
    static EntityKind of(DropKind d);
    static EntityKind plain(Tag t) { return EntityKind(t); }  // EHero, ESlot, ENull
    static EntityKind damage(int32_t amount);
    static EntityKind powerDamage(rt::String power, int32_t level);
    static EntityKind withObject(Tag t, rt::Ref<rt::Object> o);  // ESprite, ESprite3D, EObject

    static rt::EnumInfo& info();
    static const rt::String& nameOf(Tag t);
    rt::Value toValue() const;
    static EntityKind fromValue(const rt::Value& v);
    // A value of the registered enumeration straight from a constructor and its arguments, as
    // entities keep their kind until they are built on the typed value.
    using Index = Tag;
    static rt::Ref<rt::EnumValue> make(Tag t, std::initializer_list<rt::Value> args = {});
    // The text form: the constructor name, then its arguments in parentheses ("EMob(Bat)").
    rt::String toString() const;
    bool operator==(const EntityKind& o) const;

    EntityKind() = default;

private:
    explicit EntityKind(Tag t) : tag(t) {}
    static EntityKind named(Tag t, rt::String n) {
        EntityKind k(t);
        k.name = std::move(n);
        return k;
    }
};

}  // namespace ent

QV_ENUM(ent::FxKind)
QV_ENUM(ent::MiscKind)
QV_ENUM(ent::RestrictTime)
