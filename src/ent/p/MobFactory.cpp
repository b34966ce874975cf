/*
 * Builds a monster or a piece of scenery from its kind key in three steps: find the key's row,
 * convert the loosely typed value to the form that row names, and call the builder registered for
 * the row's class. Two tables drive this, one from key to class and argument form, the other from
 * class name to builder. They meet only through the class name's text, so a new kind needs a row,
 * and a new class needs an entry spelled the same way. Several keys may share one class, as PBat
 * and PBat2 do.
 */
#include "ent/p/MobFactory.h"

#include "ent/p/Mob.h"
#include "ent/p/monsters/BossRobots.h"
#include "ent/p/monsters/Cherry.h"
#include "ent/p/monsters/Critters.h"
#include "ent/p/monsters/Dragoon.h"
#include "ent/p/monsters/Eyes.h"
#include "ent/p/monsters/Flyers.h"
#include "ent/p/monsters/Fungi.h"
#include "ent/p/monsters/Hybrid.h"
#include "ent/p/monsters/HybridShoot.h"
#include "ent/p/monsters/Shells.h"
#include "ent/p/monsters/Slimes.h"
#include "ent/p/monsters/Spider.h"
#include "ent/p/monsters/Totem.h"
#include "ent/p/monsters/Trolls.h"
#include "ent/p/objects/Props.h"
#include "rt/Array.h"
#include "rt/Error.h"

namespace ent::p {

namespace mob_factory {
namespace {

using Builder = rt::Ref<Mob> (*)(const rt::String& kind, const rt::Value& value, double x, double y);

// For classes built from kind and place alone; the value is dropped. The kind is still passed on,
// since one class can serve several keys and needs it to tell which one it is.
template <class T>
rt::Ref<Mob> kindXY(const rt::String& kind, const rt::Value&, double x, double y) {
    return rt::create<T>(kind, x, y);
}

// For classes with a yes-or-no option. Their rows use Args::Bool, so the value is already a
// boolean when it gets here.
template <class T>
rt::Ref<Mob> kindFlagXY(const rt::String& kind, const rt::Value& value, double x, double y) {
    return rt::create<T>(kind, value.isTrue(), x, y);
}

// Passes the converted value on untouched, so what the class receives depends on its row: a record
// or null for FireSlime, a text or null for Rock, the caller's own value for Board and SewerGate.
template <class T>
rt::Ref<Mob> kindValueXY(const rt::String& kind, const rt::Value& value, double x, double y) {
    return rt::create<T>(kind, value, x, y);
}

// For classes that take a whole number, such as Dragoon; convert has already made the value an
// integer.
template <class T>
rt::Ref<Mob> kindIntXY(const rt::String& kind, const rt::Value& value, double x, double y) {
    return rt::create<T>(kind, value.toInt(), x, y);
}

// Leaves the kind out, so a class built this way has to know its own kind.
template <class T>
rt::Ref<Mob> valueXY(const rt::String&, const rt::Value& value, double x, double y) {
    return rt::create<T>(value, x, y);
}

// The gun robot takes its owner from the value and (x, y) as offsets from it; without an owner
// (a level's placement) the offsets are its place.
rt::Ref<Mob> hybridBot(const rt::String&, const rt::Value& value, double x, double y) {
    // A value that is null or holds something other than a Fighter yields a null owner instead of
    // failing, which is the placed-by-a-level case.
    return rt::create<monsters::HybridBot>(dynamic_cast<Fighter*>(value.as<rt::Object>().get()), x, y);
}

// The classes built so far, by dotted name.
Builder builderOf(const char* cls) {
    struct Entry {
        const char* cls;
        Builder make;
    };
    // Each entry fixes the constructor's shape when compiled, so a class without a matching
    // constructor doesn't build. That the shape suits the row's Args is not checked: a kindValueXY
    // class under an Args::Kind row would compile and receive null every time.
    static const Entry entries[] = {
        {"ent.p.objects.BigBox", &kindFlagXY<objects::BigBox>},
        {"ent.p.objects.Box", &kindFlagXY<objects::Box>},
        {"ent.p.objects.BigRock", &kindXY<objects::BigRock>},
        {"ent.p.objects.BigThingBlock", &kindXY<objects::BigThingBlock>},
        {"ent.p.objects.Board", &kindValueXY<objects::Board>},
        {"ent.p.objects.Door", &kindXY<objects::Door>},
        {"ent.p.objects.Fan", &kindXY<objects::Fan>},
        {"ent.p.objects.Rock", &kindValueXY<objects::Rock>},
        {"ent.p.objects.SewerGate", &kindValueXY<objects::SewerGate>},
        {"ent.p.monsters.GreenSlime", &kindXY<monsters::GreenSlime>},
        {"ent.p.monsters.LavaSlime", &kindXY<monsters::LavaSlime>},
        {"ent.p.monsters.TinySlime", &kindXY<monsters::TinySlime>},
        {"ent.p.monsters.FireSlime", &kindValueXY<monsters::FireSlime>},
        {"ent.p.monsters.Mushroom", &kindXY<monsters::Mushroom>},
        {"ent.p.monsters.Spore", &kindXY<monsters::Spore>},
        {"ent.p.monsters.EggPlant", &kindXY<monsters::EggPlant>},
        {"ent.p.monsters.Pustule", &kindXY<monsters::Pustule>},
        {"ent.p.monsters.Rat", &kindXY<monsters::Rat>},
        {"ent.p.monsters.Beetle", &kindXY<monsters::Beetle>},
        {"ent.p.monsters.Fish", &kindXY<monsters::Fish>},
        {"ent.p.monsters.SeaUrchin", &kindXY<monsters::SeaUrchin>},
        {"ent.p.monsters.Shell", &kindXY<monsters::Shell>},
        {"ent.p.monsters.BlueShell", &kindXY<monsters::BlueShell>},
        {"ent.p.monsters.Cloporte", &kindXY<monsters::Cloporte>},
        {"ent.p.monsters.Bat", &kindXY<monsters::Bat>},
        {"ent.p.monsters.EyeBat", &kindXY<monsters::EyeBat>},
        {"ent.p.monsters.FlyingMine", &kindXY<monsters::FlyingMine>},
        {"ent.p.monsters.EyeBlob", &kindXY<monsters::EyeBlob>},
        {"ent.p.monsters.BigEye", &kindXY<monsters::BigEye>},
        {"ent.p.monsters.Troll", &kindXY<monsters::Troll>},
        {"ent.p.monsters.TrollRock", &kindXY<monsters::TrollRock>},
        {"ent.p.monsters.KingTroll", &kindXY<monsters::KingTroll>},
        {"ent.p.monsters.Totem", &kindXY<monsters::Totem>},
        {"ent.p.monsters.Dragoon", &kindIntXY<monsters::Dragoon>},
        {"ent.p.monsters.Cherry", &kindXY<monsters::Cherry>},
        {"ent.p.monsters.Spider", &kindXY<monsters::Spider>},
        {"ent.p.monsters.Hybrid", &kindXY<monsters::Hybrid>},
        {"ent.p.monsters.HybridShoot", &kindXY<monsters::HybridShoot>},
        {"ent.p.monsters.LaserBot", &valueXY<monsters::LaserBot>},
        {"ent.p.monsters.HybridBot", &hybridBot},
    };
    // The string_view compares the characters, not the pointers, so equal names match wherever
    // their literals are stored. A name without an entry gives null, which built and create both
    // test.
    for (auto& e : entries)
        if (std::string_view(e.cls) == cls) return e.make;
    return nullptr;
}

}  // namespace
}  // namespace mob_factory

// Key and class names need not resemble each other: PSlime builds LavaSlime, PSlimeGreen builds
// GreenSlime and PSewerGrid builds SewerGate. Keys should be unique, because find stops at the
// first match and a second row of the same key would never be used.
const std::vector<MobFactory::Row>& MobFactory::table() {
    using A = Args;
    // Built once on the first call and kept until the program ends. find hands out pointers into
    // this vector, so it has to stay unchanged.
    static const std::vector<Row> rows = {
        {"PBat", "ent.p.monsters.Bat", A::Kind},
        {"PBat2", "ent.p.monsters.Bat", A::Kind},
        {"PBeetle", "ent.p.monsters.Beetle", A::Kind},
        {"PBigBox", "ent.p.objects.BigBox", A::Bool},
        {"PBigEye", "ent.p.monsters.BigEye", A::Kind},
        {"PBigRock", "ent.p.objects.BigRock", A::Kind},
        {"PBigthingBlock", "ent.p.objects.BigThingBlock", A::Kind},
        {"PBlueShell", "ent.p.monsters.BlueShell", A::Kind},
        {"PBoard", "ent.p.objects.Board", A::Value},
        {"PBox", "ent.p.objects.Box", A::Bool},
        {"PCherry", "ent.p.monsters.Cherry", A::Kind},
        {"PCloporte", "ent.p.monsters.Cloporte", A::Kind},
        {"PDoor", "ent.p.objects.Door", A::Kind},
        {"PDragoon", "ent.p.monsters.Dragoon", A::Int},
        {"PEggPlant", "ent.p.monsters.EggPlant", A::Kind},
        {"PEyeBat", "ent.p.monsters.EyeBat", A::Kind},
        {"PEyeBlob", "ent.p.monsters.EyeBlob", A::Kind},
        {"PFan", "ent.p.objects.Fan", A::Kind},
        {"PFireSlime", "ent.p.monsters.FireSlime", A::Record},
        {"PFish", "ent.p.monsters.Fish", A::Kind},
        {"PFlyingMine", "ent.p.monsters.FlyingMine", A::Kind},
        {"PHybrid", "ent.p.monsters.Hybrid", A::Kind},
        {"PKingTroll", "ent.p.monsters.KingTroll", A::Kind},
        {"PMushroom", "ent.p.monsters.Mushroom", A::Kind},
        {"PPustule", "ent.p.monsters.Pustule", A::Kind},
        {"PRat", "ent.p.monsters.Rat", A::Kind},
        {"PRock", "ent.p.objects.Rock", A::Text},
        {"PSeaUrchin", "ent.p.monsters.SeaUrchin", A::Kind},
        {"PSewerGrid", "ent.p.objects.SewerGate", A::Value},
        {"PShell", "ent.p.monsters.Shell", A::Kind},
        {"PSlime", "ent.p.monsters.LavaSlime", A::Kind},
        {"PSlimeGreen", "ent.p.monsters.GreenSlime", A::Kind},
        {"PSpider", "ent.p.monsters.Spider", A::Kind},
        {"PSpider2", "ent.p.monsters.Spider", A::Kind},
        {"PSpore", "ent.p.monsters.Spore", A::Kind},
        {"PTinySlime", "ent.p.monsters.TinySlime", A::Kind},
        {"PTotem", "ent.p.monsters.Totem", A::Kind},
        {"PTroll", "ent.p.monsters.Troll", A::Kind},
        {"PTrollRock", "ent.p.monsters.TrollRock", A::Kind},
        {"SHybrid", "ent.p.monsters.HybridShoot", A::Kind},
        {"SHybridBot", "ent.p.monsters.HybridBot", A::Owner},
        {"SLaserBot", "ent.p.monsters.LaserBot", A::Owner},
    };
    return rows;
}

// The match is exact, letter case included: PBigthingBlock is found, PBigThingBlock is not. A null
// key is turned away before it is converted to text.
const MobFactory::Row* MobFactory::find(const rt::String& key) {
    if (key.isNull()) return nullptr;
    std::string k = key.utf8();
    for (auto& r : table())
        if (k == r.key) return &r;
    return nullptr;
}

// Brings the caller's value into the form the row's builder expects. A Kind row falls to the
// default and gets null, so a stray value never reaches a class that takes none.
rt::Value MobFactory::convert(Args a, const rt::Value& v) {
    switch (a) {
        case Args::Bool: return rt::Value(rt::Conv<bool>::from(v));
        case Args::Int: return rt::Value(v.toInt());
        // Anything but an anonymous record becomes null, so the class has to cope with having no
        // record.
        case Args::Record: return v.as<rt::Anon>() ? v : rt::Value();
        // Null stays null and isn't turned into a text, so the class can still tell a missing
        // value from a given one; the number 3 becomes "3".
        case Args::Text: return v.isNull() ? rt::Value() : rt::Value(v.toString());
        case Args::Value:
        case Args::Owner: return v;
        default: return rt::Value();
    }
}

// Tells whether a row's class has a builder without making a monster, so the whole table can be
// checked cheaply.
bool MobFactory::built(const Row& r) { return mob_factory::builderOf(r.cls) != nullptr; }

// With PDragoon and the value 2, find gives the Dragoon row, convert makes the integer 2, and
// kindIntXY creates Dragoon(kind, 2, x, y).
rt::Ref<Mob> Mob::create(const rt::String& kind, const rt::Value& value, double x, double y) {
    const MobFactory::Row* r = MobFactory::find(kind);
    // An unknown key is an ordinary answer, not an error: callers get null and must test for it.
    if (!r) return nullptr;
    auto make = mob_factory::builderOf(r->cls);
    // Every row's class has a builder (the tests check the table): a row without one is a fault of
    // the table, named.
    if (!make) rt::throwError(rt::Value(rt::String("Monster key ") + kind + rt::String(" names ") + rt::String(r->cls) + rt::String(", which has no builder")));
    // Conversion comes last, after both lookups have succeeded, so a value is never touched for a
    // key that can't be built.
    return make(kind, MobFactory::convert(r->args, value), x, y);
}

}  // namespace ent::p
