/*
 * Builds a monster from its kind key in two lookups: the key's row names a class and the form its
 * optional value must take, and the class name then selects the function that constructs it.
 * Mob::create joins the steps in the order find, builderOf, convert, builder, and turns a key
 * without a row into a plain monster held by the script. Mob::createReported wraps it for callers
 * that must carry on after a failure. A new kind therefore needs a row in table, and a new class
 * needs an entry in builderOf as well.
 */
#include "ent/z/MobFactory.h"

#include <cstring>

#include "ent/z/Mob.h"
#include "ent/z/monsters/Bear.h"
#include "ent/z/monsters/Bot.h"
#include "ent/z/monsters/Bush.h"
#include "ent/z/monsters/Chargers.h"
#include "ent/z/monsters/Chicken2.h"
#include "ent/z/monsters/Constructs.h"
#include "ent/z/monsters/DarkZido.h"
#include "ent/z/monsters/EyePlant.h"
#include "ent/z/monsters/GlitchCreatures.h"
#include "ent/z/monsters/Hybrid.h"
#include "ent/z/monsters/Guard.h"
#include "ent/z/monsters/Jabba.h"
#include "ent/z/monsters/MushBoom.h"
#include "ent/z/monsters/Mushroom.h"
#include "ent/z/monsters/Plum.h"
#include "ent/z/monsters/Rat.h"
#include "ent/z/monsters/Reno.h"
#include "ent/z/monsters/Rocks.h"
#include "ent/z/monsters/Slime.h"
#include "ent/z/monsters/Spider.h"
#include "ent/z/monsters/Spirits.h"
#include "ent/z/monsters/Squirrel.h"
#include "ent/z/monsters/TacticsMob.h"
#include "ent/z/monsters/Undead.h"
#include "ent/z/monsters/Vadid.h"
#include "ent/z/sylves/SDragon.h"
#include "ent/z/sylves/SEvil.h"
#include "ent/z/sylves/SMob.h"
#include "game/Game.h"
#include "map/Level.h"
#include "rt/Error.h"
#include "rt/Trace.h"

namespace ent::z {

namespace mob_factory {
namespace {

using Builder = rt::Ref<Mob> (*)(const rt::String& kind, const rt::Value& value, double x, double y);

// Serves all the rows that use TacticsMob, so the kind is what tells the units apart. convert has
// already made the value text or null, and null becomes a default string because the constructor
// is given a string, not a Value.
rt::Ref<Mob> tacticsUnit(const rt::String& kind, const rt::Value& value, double x, double y) {
    return rt::create<monsters::TacticsMob>(kind, value.isNull() ? rt::String() : value.toString(), x, y);
}

// The island chicken: the value read as a boolean is its calm flag.
rt::Ref<Mob> chicken2(const rt::String& kind, const rt::Value& value, double x, double y) {
    // The row of ZChicken2 asks for Args::Bool, so the value is already a boolean here. The flag
    // goes before the position, which is why kindXY would not fit.
    return rt::create<monsters::Chicken2>(kind, value.isTrue(), x, y);
}

// Hands the value over untouched, as its row uses Args::Value; the call has the same shape as in
// kindValueXY.
rt::Ref<Mob> blueFlame(const rt::String& kind, const rt::Value& value, double x, double y) {
    return rt::create<monsters::BlueFlame>(kind, value, x, y);
}

// Reno: the optional value is the clone flag.
rt::Ref<Mob> reno(const rt::String& kind, const rt::Value& value, double x, double y) {
    // Three cases reach the class: null gives an empty optional, while false and true give a
    // filled one. That is why convert keeps null for Args::OptBool instead of making it false. The
    // flag comes after the position here, unlike in the other builders that pass a value.
    return rt::create<monsters::Reno>(kind, x, y, value.isNull() ? std::nullopt : std::optional<bool>(value.isTrue()));
}

// For classes that take the value between kind and position. They receive whatever convert made
// for their row: an integer for ZPlum, text or null for WFlyRock, and null for ZHybrid, whose row
// passes no value on. A class used here must cope with null wherever its row can yield it.
template <class T>
rt::Ref<Mob> kindValueXY(const rt::String& kind, const rt::Value& value, double x, double y) {
    return rt::create<T>(kind, value, x, y);
}

// The falling rock placed by a level: no generator owns it, so it lies still.
rt::Ref<Mob> stillRock(const rt::String&, const rt::Value&, double x, double y) {
    // Kind and value are both ignored, which matches the row's Args::NoKind.
    return rt::create<monsters::FallingRock>(nullptr, x, y);
}

// For classes built from kind and position alone. The value is dropped here, and convert has
// already made it null for rows with Args::Kind or Args::Guard, so a level that supplies one has
// no effect on these monsters.
template <class T>
rt::Ref<Mob> kindXY(const rt::String& kind, const rt::Value&, double x, double y) {
    return rt::create<T>(kind, x, y);
}

// The classes built so far, by dotted name.
Builder builderOf(const char* cls) {
    // Joins a dotted class name to a function of the common Builder shape. Constructors with
    // different parameters can share one list because each function adapts its own call.
    struct Entry {
        const char* cls;
        Builder make;
    };
    // Built once, on the first call. A class is listed once however many keys use it: the single
    // Bush entry serves ZBush, ZBushIce, ZLaboDebris, ZPot and ZGlitchPot. The function chosen
    // must suit the Args of the class's rows, since a value sent to kindXY is lost.
    static const Entry entries[] = {
        {"ent.z.monsters.Slime", &kindXY<monsters::Slime>},
        {"ent.z.monsters.Slime2", &kindXY<monsters::Slime2>},
        {"ent.z.monsters.TinySlime", &kindXY<monsters::TinySlime>},
        {"ent.z.monsters.Rat", &kindXY<monsters::Rat>},
        {"ent.z.monsters.RatBomb", &kindXY<monsters::RatBomb>},
        {"ent.z.monsters.Chicken", &kindXY<monsters::Chicken>},
        {"ent.z.monsters.TacticsMob", &tacticsUnit},
        {"ent.z.monsters.Chicken2", &chicken2},
        {"ent.z.monsters.Spider", &kindXY<monsters::Spider>},
        {"ent.z.monsters.Creeper", &kindXY<monsters::Creeper>},
        {"ent.z.monsters.Mole", &kindXY<monsters::Mole>},
        {"ent.z.monsters.Shell", &kindXY<monsters::Shell>},
        {"ent.z.monsters.Mamut", &kindXY<monsters::Mamut>},
        {"ent.z.monsters.Bear", &kindXY<monsters::Bear>},
        {"ent.z.monsters.BearCol", &kindXY<monsters::BearCol>},
        {"ent.z.monsters.TotemWood", &kindXY<monsters::TotemWood>},
        {"ent.z.monsters.Skeleton", &kindXY<monsters::Skeleton>},
        {"ent.z.monsters.Zombie", &kindXY<monsters::Zombie>},
        {"ent.z.monsters.Ectoplasm", &kindXY<monsters::Ectoplasm>},
        {"ent.z.monsters.Ghost", &kindXY<monsters::Ghost>},
        {"ent.z.monsters.Spirit", &kindXY<monsters::Spirit>},
        {"ent.z.monsters.BlueFlame", &blueFlame},
        {"ent.z.monsters.EyePlant", &kindXY<monsters::EyePlant>},
        {"ent.z.monsters.JumpingFish", &kindXY<monsters::JumpingFish>},
        {"ent.z.monsters.Bush", &kindXY<monsters::Bush>},
        {"ent.z.monsters.Squirrel", &kindValueXY<monsters::Squirrel>},
        {"ent.z.monsters.Squirrel2", &kindValueXY<monsters::Squirrel2>},
        {"ent.z.monsters.Butterfly", &kindXY<monsters::Butterfly>},
        {"ent.z.monsters.Mushroom", &kindXY<monsters::Mushroom>},
        {"ent.z.monsters.Mushroom2", &kindXY<monsters::Mushroom2>},
        // The rocks, the constructs and the glitch level's creatures.
        {"ent.z.monsters.Rock", &kindXY<monsters::Rock>},
        {"ent.z.monsters.BigRock", &kindXY<monsters::BigRock>},
        {"ent.z.monsters.BombRock", &kindXY<monsters::BombRock>},
        {"ent.z.monsters.DynamiteRock", &kindXY<monsters::DynamiteRock>},
        {"ent.z.monsters.FallingRock", &stillRock},
        {"ent.z.monsters.FlyRock", &kindValueXY<monsters::FlyRock>},
        {"ent.z.monsters.StoneSentinel", &kindValueXY<monsters::StoneSentinel>},
        {"ent.z.monsters.Top", &kindXY<monsters::Top>},
        {"ent.z.monsters.Turret", &kindXY<monsters::Turret>},
        {"ent.z.monsters.SpiderBot", &kindXY<monsters::SpiderBot>},
        {"ent.z.monsters.SoldierBot", &kindXY<monsters::SoldierBot>},
        {"ent.z.monsters.TankBot", &kindXY<monsters::TankBot>},
        {"ent.z.monsters.MotherBrain", &kindXY<monsters::MotherBrain>},
        {"ent.z.monsters.AntikBot", &kindXY<monsters::AntikBot>},
        {"ent.z.monsters.Breaker", &kindValueXY<monsters::Breaker>},
        {"ent.z.monsters.DarkSlime", &kindValueXY<monsters::DarkSlime>},
        {"ent.z.monsters.Firebird", &kindValueXY<monsters::Firebird>},
        {"ent.z.monsters.Blocking", &kindXY<monsters::Blocking>},
        {"ent.z.sylves.SRunner", &kindXY<sylves::SRunner>},
        {"ent.z.sylves.SBlocker", &kindXY<sylves::SBlocker>},
        {"ent.z.sylves.SDragon", &kindValueXY<sylves::SDragon>},
        {"ent.z.sylves.SEvil", &kindXY<sylves::SEvil>},
        {"ent.z.sylves.SMush", &kindValueXY<sylves::SMush>},
        // The bosses Reno and Jabba.
        {"ent.z.monsters.Reno", &reno},
        {"ent.z.monsters.Jabba", &kindXY<monsters::Jabba>},
        // The guards of the stealth levels and the duels.
        {"ent.z.monsters.Guard", &kindXY<monsters::Guard>},
        {"ent.z.monsters.GuardSleep", &kindXY<monsters::GuardSleep>},
        {"ent.z.monsters.Captain", &kindXY<monsters::Captain>},
        {"ent.z.monsters.Vadid", &kindXY<monsters::Vadid>},
        {"ent.z.monsters.WallVadid", &kindXY<monsters::WallVadid>},
        {"ent.z.monsters.DarkZido", &kindValueXY<monsters::DarkZido>},
        {"ent.z.monsters.DarkZidoContainer", &kindValueXY<monsters::DarkZidoContainer>},
        // The bosses Plum and the mushroom boss.
        {"ent.z.monsters.Plum", &kindValueXY<monsters::Plum>},
        {"ent.z.monsters.MushBoom", &kindXY<monsters::MushBoom>},
        // The final boss and the robots of his room.
        {"ent.z.monsters.Hybrid", &kindValueXY<monsters::Hybrid>},
        {"ent.z.monsters.Bot", &kindXY<monsters::Bot>},
        {"ent.z.monsters.Bot2", &kindXY<monsters::Bot2>},
    };
    // Compares the text, not the pointers, because the names here and in the rows are separate
    // literals. The match is exact, so a difference in case or package finds nothing.
    for (auto& e : entries)
        if (std::strcmp(e.cls, cls) == 0) return e.make;
    // Null is an answer, not an error, at this level: built turns it into false, and create raises
    // an error that names the key and the class.
    return nullptr;
}

}  // namespace
}  // namespace mob_factory

// The rows live in a function-local static, filled on first use and kept for the rest of the
// program. That lets find hand out plain pointers to them.
const std::vector<MobFactory::Row>& MobFactory::table() {
    // Each row gives the key, the class and the form of the value. A key need not resemble its
    // class: ZMushBoss leads to MushBoom, ZDeadTree to Blocking and ZWindSpiritIce to Spirit. Keys
    // should stay unique, because find stops at the first match and a later duplicate would never
    // be reached.
    static const std::vector<Row> rows = {
        {"SBlocker", "ent.z.sylves.SBlocker", Args::Kind},
        {"SDragon", "ent.z.sylves.SDragon", Args::Value},
        {"SEvil", "ent.z.sylves.SEvil", Args::Kind},
        {"SMushBlue", "ent.z.sylves.SMush", Args::Value},
        {"SMushRed", "ent.z.sylves.SMush", Args::Value},
        {"SRunner", "ent.z.sylves.SRunner", Args::Kind},
        {"TBadArcher", "ent.z.monsters.TacticsMob", Args::Text},
        {"TBadCatapult", "ent.z.monsters.TacticsMob", Args::Text},
        {"TBadKnight", "ent.z.monsters.TacticsMob", Args::Text},
        {"TBadPaladin", "ent.z.monsters.TacticsMob", Args::Text},
        {"TBadRecruit", "ent.z.monsters.TacticsMob", Args::Text},
        {"TBadSoldier", "ent.z.monsters.TacticsMob", Args::Text},
        {"TMagi", "ent.z.monsters.TacticsMob", Args::Text},
        {"TBadDemonFriend", "ent.z.monsters.TacticsMob", Args::Text},
        {"TDemonArcher", "ent.z.monsters.TacticsMob", Args::Text},
        {"TDemonFriend", "ent.z.monsters.TacticsMob", Args::Text},
        {"TDemonSoldier", "ent.z.monsters.TacticsMob", Args::Text},
        {"TArcher", "ent.z.monsters.TacticsMob", Args::Text},
        {"TCatapult", "ent.z.monsters.TacticsMob", Args::Text},
        {"TKnight", "ent.z.monsters.TacticsMob", Args::Text},
        {"TPaladin", "ent.z.monsters.TacticsMob", Args::Text},
        {"TRecruit", "ent.z.monsters.TacticsMob", Args::Text},
        {"TSoldier", "ent.z.monsters.TacticsMob", Args::Text},
        {"WFlyRock", "ent.z.monsters.FlyRock", Args::Text},
        {"WFlyRockSmall", "ent.z.monsters.FlyRock", Args::Text},
        {"ZAntikBot", "ent.z.monsters.AntikBot", Args::Kind},
        {"ZBear", "ent.z.monsters.Bear", Args::Kind},
        {"ZBearCol", "ent.z.monsters.BearCol", Args::Kind},
        {"ZBigRock", "ent.z.monsters.BigRock", Args::Kind},
        {"ZBlueFlame", "ent.z.monsters.BlueFlame", Args::Value},
        {"ZBombRock", "ent.z.monsters.BombRock", Args::Kind},
        {"ZBombRockPlum", "ent.z.monsters.BombRock", Args::Kind},
        {"ZBot", "ent.z.monsters.Bot", Args::Kind},
        {"ZBot2", "ent.z.monsters.Bot2", Args::Kind},
        {"ZBreaker", "ent.z.monsters.Breaker", Args::Value},
        {"ZBush", "ent.z.monsters.Bush", Args::Kind},
        {"ZBushIce", "ent.z.monsters.Bush", Args::Kind},
        {"ZLaboDebris", "ent.z.monsters.Bush", Args::Kind},
        {"ZPot", "ent.z.monsters.Bush", Args::Kind},
        {"ZButterfly", "ent.z.monsters.Butterfly", Args::Kind},
        {"ZCaptain", "ent.z.monsters.Captain", Args::Kind},
        {"ZChicken", "ent.z.monsters.Chicken", Args::Kind},
        {"ZChicken2", "ent.z.monsters.Chicken2", Args::Bool},
        {"ZCreeper", "ent.z.monsters.Creeper", Args::Kind},
        {"ZDarkZido", "ent.z.monsters.DarkZido", Args::Value},
        {"ZDarkZidoContainer", "ent.z.monsters.DarkZidoContainer", Args::Value},
        {"ZDarkSlime", "ent.z.monsters.DarkSlime", Args::Value},
        {"ZDeadTree", "ent.z.monsters.Blocking", Args::Kind},
        {"ZDynamiteRock", "ent.z.monsters.DynamiteRock", Args::Kind},
        {"ZEctoplasm", "ent.z.monsters.Ectoplasm", Args::Kind},
        {"ZEctoplasmIce", "ent.z.monsters.Ectoplasm", Args::Kind},
        {"ZEyePlant", "ent.z.monsters.EyePlant", Args::Kind},
        {"ZEyePlantIce", "ent.z.monsters.EyePlant", Args::Kind},
        {"ZFallingRock", "ent.z.monsters.FallingRock", Args::NoKind},
        {"ZFirebird", "ent.z.monsters.Firebird", Args::Value},
        {"ZGhost", "ent.z.monsters.Ghost", Args::Kind},
        {"ZGlitchPot", "ent.z.monsters.Bush", Args::Kind},
        {"ZGuard", "ent.z.monsters.Guard", Args::Kind},
        {"ZGuardSleep", "ent.z.monsters.GuardSleep", Args::Guard},
        {"ZHybrid", "ent.z.monsters.Hybrid", Args::PosOnly},
        {"ZJabba", "ent.z.monsters.Jabba", Args::Kind},
        {"ZJumpingFish", "ent.z.monsters.JumpingFish", Args::Kind},
        {"ZMamut", "ent.z.monsters.Mamut", Args::Kind},
        {"ZVadid", "ent.z.monsters.Vadid", Args::Kind},
        {"ZMole", "ent.z.monsters.Mole", Args::Kind},
        {"ZMotherBrain", "ent.z.monsters.MotherBrain", Args::Kind},
        {"ZMushBoss", "ent.z.monsters.MushBoom", Args::Kind},
        {"ZMushroom", "ent.z.monsters.Mushroom", Args::Kind},
        {"ZMushroom2", "ent.z.monsters.Mushroom2", Args::Kind},
        {"ZPlum", "ent.z.monsters.Plum", Args::Int},
        {"ZPlum2", "ent.z.monsters.Plum", Args::Int},
        {"ZRat", "ent.z.monsters.Rat", Args::Kind},
        {"ZRatBomb", "ent.z.monsters.RatBomb", Args::Kind},
        {"ZReno", "ent.z.monsters.Reno", Args::OptBool},
        {"ZRock", "ent.z.monsters.Rock", Args::Kind},
        {"ZShell", "ent.z.monsters.Shell", Args::Kind},
        {"ZSkeleton", "ent.z.monsters.Skeleton", Args::Kind},
        {"ZSlime", "ent.z.monsters.Slime", Args::Kind},
        {"ZSlime2", "ent.z.monsters.Slime2", Args::Kind},
        {"ZSoldierBot", "ent.z.monsters.SoldierBot", Args::Kind},
        {"ZSpider", "ent.z.monsters.Spider", Args::Kind},
        {"ZSpiderBot", "ent.z.monsters.SpiderBot", Args::Kind},
        {"ZSpirit", "ent.z.monsters.Spirit", Args::Kind},
        {"ZWindSpiritIce", "ent.z.monsters.Spirit", Args::Kind},
        {"ZSquirrel", "ent.z.monsters.Squirrel", Args::Value},
        {"ZSquirrel2", "ent.z.monsters.Squirrel2", Args::Value},
        {"ZStoneSentinel", "ent.z.monsters.StoneSentinel", Args::Value},
        {"ZTankBot", "ent.z.monsters.TankBot", Args::Kind},
        {"ZTinySlime", "ent.z.monsters.TinySlime", Args::Kind},
        {"ZTop", "ent.z.monsters.Top", Args::Kind},
        {"ZTotemWood", "ent.z.monsters.TotemWood", Args::Kind},
        {"ZTurret", "ent.z.monsters.Turret", Args::Kind},
        {"ZWallVadid", "ent.z.monsters.WallVadid", Args::Kind},
        {"ZWallVadidJail", "ent.z.monsters.WallVadid", Args::Kind},
        {"ZZombie", "ent.z.monsters.Zombie", Args::Kind},
    };
    return rows;
}

// Gives a pointer into the static table, which the caller must not free, or null for a null or
// unlisted key. Null is an ordinary result: create answers it with the generic monster.
const MobFactory::Row* MobFactory::find(const rt::String& key) {
    if (key.isNull()) return nullptr;
    // Converted once before the loop, so that each row costs only a comparison.
    std::string k = key.utf8();
    // The reference matters: the address returned must be that of the table's own row, not of a
    // copy that ends with the loop.
    for (auto& r : table())
        if (k == r.key) return &r;
    return nullptr;
}

// Brings a loosely typed value into the form the row's builder expects, so the builders need no
// type checks. With Args::Text an integer 3 becomes "3"; with Args::Value it passes as it is.
rt::Value MobFactory::convert(Args a, const rt::Value& v) {
    switch (a) {
        // Null is kept rather than turned into text, so a builder can still tell a missing value
        // from a given one.
        case Args::Text: return v.isNull() ? rt::Value() : rt::Value(v.toString());
        case Args::Bool: return rt::Value(rt::Conv<bool>::from(v));
        case Args::Int: return rt::Value(v.toInt());
        // Differs from Args::Bool only for null, which survives here so that the Reno builder can
        // pass an empty optional.
        case Args::OptBool: return v.isNull() ? rt::Value() : rt::Value(rt::Conv<bool>::from(v));
        case Args::Value: return v;
        // Covers Kind, NoKind, PosOnly and Guard: these rows take no value, so one that was
        // supplied is discarded.
        default: return rt::Value();
    }
}

// Only looks the class up and constructs nothing, so the whole table can be checked for gaps
// without a running game.
bool MobFactory::built(const Row& r) { return mob_factory::builderOf(r.cls) != nullptr; }

// Errors from the builder or the constructor pass straight through to the caller, for instance
// when the database has no row for the kind. Callers that cannot handle them use createReported.
rt::Ref<Mob> Mob::create(const rt::String& kind, double x, double y, const rt::Value& value) {
    const MobFactory::Row* r = MobFactory::find(kind);
    if (r) {
        auto make = mob_factory::builderOf(r->cls);
        // Every row's class has a builder (the tests check the table): a row without one is a
        // fault of the table, named.
        if (!make) rt::throwError(rt::Value(rt::String("Monster key ") + kind + rt::String(" names ") + rt::String(r->cls) + rt::String(", which has no builder")));
        // The kind given to the class is not always the key. ZGuardSleep builds a GuardSleep under
        // the kind ZGuard; ZFallingRock and ZHybrid pass a default string, as their rows withhold
        // the kind; the rest pass the key itself.
        rt::String k = r->args == MobFactory::Args::Guard ? rt::String("ZGuard")
                       : r->args == MobFactory::Args::NoKind || r->args == MobFactory::Args::PosOnly
                           ? rt::String()
                           : kind;
        // Builders take the value before the position, while create takes it last.
        return make(k, MobFactory::convert(r->args, value), x, y);
    }
    // A kind the table does not list (a boss the script plays, say): the generic monster of its
    // sheet row, held by the script.
    auto m = rt::create<Mob>(kind, x, y);
    // From here on update goes straight to the base fighter, without timers, state machine or
    // contact damage, and canBeHit answers false. The lock is set after construction, so the
    // starting direction has already been chosen by the normal, unlocked probing.
    m->scriptLock = true;
    // Needed although construct has already entered the Stand state: set_state only records that
    // state and starts no animation for it.
    m->play(rt::String("stand"));
    return m;
}

// Callers must expect null. Only rt::Error is caught, so an exception of another type still leaves
// this method.
rt::Ref<Mob> Mob::createReported(const rt::String& kind, double x, double y, const rt::Value& value) {
    try {
        return create(kind, x, y, value);
    } catch (rt::Error& e) {
        // Once per kind and level: the level's spawn points would repeat it every frame.
        Game* g = Game::inst.get();
        // Without a game or a level there is nowhere to remember earlier reports, so each failure
        // is then traced. Otherwise the key combines the word "monster" with the kind, which gives
        // two different bad kinds in one level a line each.
        if (!g || !g->level || g->level->firstReport("monster " + kind.utf8()))
            rt::trace(rt::Value(kind + rt::String(": ") + e.message()));
        // Reached whether or not the message was traced, so a repeated failure gives the same
        // result as the first.
        return nullptr;
    }
}

}  // namespace ent::z
