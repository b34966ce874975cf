/*
 * Converts entity, projectile and drop kinds between plain C++ tagged structs and the runtime's
 * reflected enum values. Each kind type has one enum record, built once by its info(), and a tag's
 * number is its constructor's index in that record. toValue packs the payload that belongs to the
 * tag, and fromValue checks that the value comes from the same record before it unpacks it. An
 * entity kind that holds a projectile or drop kind hands that part to the nested type's own
 * conversion. The name tables and the tags must therefore keep the same order.
 */
#include "ent/EntityKind.h"

#include <vector>

#include "rt/Error.h"
#include "rt/Reflect.h"

QV_ENUM_IMPL(ent::FxKind, "ent.FxKind", FxImpact, FxSwordTrail, FxDeath, FxBushCut, FxWarp1, FxWarp2, FxWarp3, FxWarp4,
             FxWarp5, FxSwordRunner, FxVadidPower, FxPotBreak, FxHit, FxBlock, FxTatsu, FxShoryuken, FxHeroPower,
             FxKickDown, FxDashFront, FxDashBack, FxPsycho, FxFreezePlatform);
QV_ENUM_IMPL(ent::MiscKind, "ent.MiscKind", ILift, IPike, IFallBlock, IStalactite, IBomb);
QV_ENUM_IMPL(ent::RestrictTime, "ent.RestrictTime", Past, Present, Futur);

namespace ent {

namespace entity_kind_impl {
namespace {

// Indexed by ProjectileKind::Tag: the position of a name is the constructor index used in both
// directions. Swapping two names would still compile, as the assert below compares only the
// lengths, but values would then carry the wrong name.
const char* const PROJECTILES[] = {
    "PNut", "PShuriken", "PSpore", "PSpore2", "PSpore3", "PMushBomb", "PMushBurst", "PMushBombMini", "PMushEnergy",
    "PTornado", "PTornadoIce", "PSpiderWeb", "PSwordLimit", "PSwordLimit2", "PFallingRock", "PJabbaBall",
    "PJabbaBreathe", "PEyeBolt", "PEyeBoltIce", "PPlumBolt", "PRenoBolt", "PRenoSphere", "PEvilBullet", "PDragonFire",
    "PRock", "PBigRock", "PFirebolt", "PSlashHero", "PRockBullet", "PEggBolt", "PCherryBolt", "PRarizaBolt",
    "PShakram", "PEyeBatBolt", "PCloportePike", "PPustuleBolt", "PShellBolt", "PBullet01", "PBullet", "PWDeza",
    "PWVadid", "PWRariza", "PDeza", "PDezaTactics", "PRariza", "PPirate1", "PArrow", "PArrow2", "PCatapult",
    "PFireball", "PHadoken0", "PHadoken", "PHybridBolt", "PHybridMeteor", "PHybridBoltSmall"};
static_assert(std::size(PROJECTILES) == size_t(ProjectileKind::COUNT));

const char* const KINDS[] = {"EHero",  "EMob",  "EProjectile", "EFx",   "EMisc",        "ENpc",  "EActive", "ESprite",
                             "EDrop",  "ESlot", "EDamage",     "EPowerDamage", "ENull", "ESprite3D", "EObject"};
// Parameter count of each constructor, parallel to KINDS: EPowerDamage, at index 11, takes 2 (name
// and value), while EHero, ESlot and ENull take none. The assert below measures KINDS alone, so a
// new tag needs its count added here by hand.
const int KIND_PARAMS[] = {0, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 2, 0, 1, 1};
static_assert(std::size(KINDS) == size_t(EntityKind::COUNT));

// Unwraps a dynamic value to its enum value, and never returns null: a null input raises the
// null-access error, any other non-enum value a cast error naming its type.
rt::Ref<rt::EnumValue> enumArg(const rt::Value& v) {
    auto e = v.as<rt::EnumValue>();
    if (!e) {
        if (v.isNull()) rt::throwNullAccess();
        rt::throwError(rt::Value(rt::String("Can't cast ") + v.typeName() + rt::String(" to enumeration")));
    }
    return e;
}

// Compares records by address, which works because each info() hands out the same record on every
// call. Without this check, an index from another enum would be read as a tag of this one.
void expectInfo(const rt::EnumValue& e, rt::EnumInfo& info) {
    if (e.info != &info)
        rt::throwError(rt::Value(rt::String("Can't cast ") + e.info->name() + rt::String(" to ") + info.name()));
}

// Constructors without parameters go through the record's constant for that index; the others are
// created with their arguments.
rt::Value make(rt::EnumInfo& info, int index, std::initializer_list<rt::Value> params) {
    if (params.size() == 0) return rt::Value(info.constant(index));
    return rt::Value(info.createIndex(index, std::span<const rt::Value>(params.begin(), params.size())));
}

// Requests the three records during registration; otherwise each would be built only when
// something first called its info().
const rt::detail::Registrar reg{[] {
    ProjectileKind::info();
    DropKind::info();
    EntityKind::info();
}};

}  // namespace
}  // namespace entity_kind_impl

namespace entkind = entity_kind_impl;

RestrictTime eraOf(std::optional<int32_t> currentTime) {
    // No period counts as Past, and so does any number other than 1 and 2: 0, 3 and 7 all reach
    // the default case.
    if (!currentTime) return RestrictTime::Past;
    switch (*currentTime) {
    case 1: return RestrictTime::Present;
    case 2: return RestrictTime::Futur;
    default: return RestrictTime::Past;
    }
}

// ProjectileKind

rt::EnumInfo& ProjectileKind::info() {
    static rt::EnumInfo* e = [] {
        std::vector<rt::EnumInfo::Ctor> c;
        // PBullet is the one projectile with a parameter, its resource; toValue and fromValue test
        // for the same tag.
        for (int i = 0; i < COUNT; i++) c.push_back({rt::String(entkind::PROJECTILES[i]), i == PBullet ? 1 : 0});
        return rt::makeEnumRecord("ent.ProjectileKind", std::move(c));
    }();
    return *e;
}

const rt::String& ProjectileKind::nameOf(Tag t) { return info().ctor(int(t)).name; }

rt::Value ProjectileKind::toValue() const {
    if (tag == PBullet) return entkind::make(info(), tag, {rt::Value(resource)});
    return entkind::make(info(), tag, {});
}

ProjectileKind ProjectileKind::fromValue(const rt::Value& v) {
    auto e = entkind::enumArg(v);
    entkind::expectInfo(*e, info());
    ProjectileKind p;
    p.tag = Tag(e->index);
    if (p.tag == PBullet) p.resource = rt::Ref<rt::Object>(e->params.at(0).object());
    return p;
}

// DropKind

rt::EnumInfo& DropKind::info() {
    static rt::EnumInfo* e =
        rt::makeEnumRecord("ent.DropKind", {{"Life", 0}, {"Gold", 1}, {"XP", 1}, {"ShootUp", 0}});
    return *e;
}

rt::Value DropKind::toValue() const {
    // Gold with amount 5 becomes constructor 1 with the parameter 5. For Life and ShootUp the
    // amount is dropped, so it does not survive a round trip.
    if (tag == Gold || tag == XP) return entkind::make(info(), tag, {rt::Value(amount)});
    return entkind::make(info(), tag, {});
}

DropKind DropKind::fromValue(const rt::Value& v) {
    auto e = entkind::enumArg(v);
    entkind::expectInfo(*e, info());
    DropKind d;
    d.tag = Tag(e->index);
    // Tests the parameters instead of the tag; a drop without any keeps its default amount.
    if (!e->params.empty()) d.amount = e->params[0].toInt();
    return d;
}

// EntityKind

rt::EnumInfo& EntityKind::info() {
    static rt::EnumInfo* e = [] {
        std::vector<rt::EnumInfo::Ctor> c;
        for (int i = 0; i < COUNT; i++) c.push_back({rt::String(entkind::KINDS[i]), entkind::KIND_PARAMS[i]});
        return rt::makeEnumRecord("ent.EntityKind", std::move(c));
    }();
    return *e;
}

const rt::String& EntityKind::nameOf(Tag t) { return info().ctor(int(t)).name; }

// Builds the enum value directly, without an EntityKind in between. Even an empty argument list
// goes through createIndex here, unlike in toValue.
rt::Ref<rt::EnumValue> EntityKind::make(Tag t, std::initializer_list<rt::Value> args) {
    std::vector<rt::Value> v(args);
    return info().createIndex(int(t), v);
}

// This and the factories below set the tag together with the one payload field that toValue and
// operator== read for it, so the two cannot disagree.
EntityKind EntityKind::of(ProjectileKind p) {
    EntityKind k(EProjectile);
    k.projectile = std::move(p);
    return k;
}
EntityKind EntityKind::of(FxKind f) {
    EntityKind k(EFx);
    k.fx = f;
    return k;
}
EntityKind EntityKind::of(MiscKind m) {
    EntityKind k(EMisc);
    k.misc = m;
    return k;
}
EntityKind EntityKind::of(DropKind d) {
    EntityKind k(EDrop);
    k.drop = d;
    return k;
}
EntityKind EntityKind::damage(int32_t amount) {
    EntityKind k(EDamage);
    k.value = amount;
    return k;
}
// Shares its fields with other kinds: name holds the power, as it holds the name of an EMob, and
// value holds the level, as it holds the amount of an EDamage.
EntityKind EntityKind::powerDamage(rt::String power, int32_t level) {
    EntityKind k(EPowerDamage);
    k.name = std::move(power);
    k.value = level;
    return k;
}
// Meant for ESprite, ESprite3D and EObject. The tag is not checked, and with any other one the
// object is stored but ignored by conversion and comparison.
EntityKind EntityKind::withObject(Tag t, rt::Ref<rt::Object> o) {
    EntityKind k(t);
    k.object = std::move(o);
    return k;
}

// The parameter order here must match the indexes read in fromValue: for EPowerDamage, name is 0
// and value is 1. Fields that do not belong to the tag are left out.
rt::Value EntityKind::toValue() const {
    auto& e = info();
    switch (tag) {
    case EMob:
    case ENpc:
    case EActive: return entkind::make(e, tag, {rt::Value(name)});
    case EProjectile: return entkind::make(e, tag, {projectile.toValue()});
    case EFx: return entkind::make(e, tag, {rt::toValue(fx)});
    case EMisc: return entkind::make(e, tag, {rt::toValue(misc)});
    case EDrop: return entkind::make(e, tag, {drop.toValue()});
    case EDamage: return entkind::make(e, tag, {rt::Value(value)});
    case EPowerDamage: return entkind::make(e, tag, {rt::Value(name), rt::Value(value)});
    case ESprite:
    case ESprite3D:
    case EObject: return entkind::make(e, tag, {rt::Value(object)});
    default: return entkind::make(e, tag, {});
    }
}

EntityKind EntityKind::fromValue(const rt::Value& v) {
    auto e = entkind::enumArg(v);
    entkind::expectInfo(*e, info());
    EntityKind k(Tag(e->index));
    // A missing parameter reads as null. The string kinds turn that into an empty name, while
    // EProjectile and EDrop raise the null-access error through enumArg.
    auto arg = [&](size_t i) { return i < e->params.size() ? e->params[i] : rt::Value(); };
    switch (k.tag) {
    case EMob:
    case ENpc:
    case EActive: k.name = arg(0).isNull() ? rt::String() : arg(0).toString(); break;
    case EProjectile: k.projectile = ProjectileKind::fromValue(arg(0)); break;
    case EFx: k.fx = rt::fromValue<FxKind>(arg(0)); break;
    case EMisc: k.misc = rt::fromValue<MiscKind>(arg(0)); break;
    case EDrop: k.drop = DropKind::fromValue(arg(0)); break;
    case EDamage: k.value = arg(0).toInt(); break;
    case EPowerDamage:
        k.name = arg(0).isNull() ? rt::String() : arg(0).toString();
        k.value = arg(1).toInt();
        break;
    case ESprite:
    case ESprite3D:
    case EObject: k.object = rt::Ref<rt::Object>(arg(0).object()); break;
    default: break;
    }
    return k;
}

rt::String EntityKind::toString() const { return toValue().toString(); }

// Only the payload of the shared tag counts, so leftovers in other fields never make two kinds
// differ. Objects are equal only if they are the same instance, and kinds without a payload are
// equal as soon as their tags match.
bool EntityKind::operator==(const EntityKind& o) const {
    if (tag != o.tag) return false;
    switch (tag) {
    case EMob:
    case ENpc:
    case EActive: return name == o.name;
    case EProjectile: return projectile == o.projectile;
    case EFx: return fx == o.fx;
    case EMisc: return misc == o.misc;
    case EDrop: return drop == o.drop;
    case EDamage: return value == o.value;
    case EPowerDamage: return name == o.name && value == o.value;
    case ESprite:
    case ESprite3D:
    case EObject: return object.get() == o.object.get();
    default: return true;
    }
}

}  // namespace ent
