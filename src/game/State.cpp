/*
 * Keeps the player's progress: fills in and repairs its fields, answers questions about levels,
 * team and equipment, writes it to a slot, and picks the game's language. The static initialiser
 * sets the save prefix and the services, which slotPath(), getEquip(), getName() and the language
 * functions rely on. One table per record lists its fields, and State's table serves both the
 * reflection set-up and toString(). init() turns a blank or loaded state into a playable one;
 * load() and read() do not call it themselves. Language choice and total play time live in
 * GameProps, outside the slots.
 */
#include "game/State.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "game/AchievementsMap.h"
#include "game/CloudSave.h"
#include "game/Data.h"
#include "logic/Logic.h"
#include "game/GameProps.h"
#include "game/Texts.h"
#include "hxd/RefusedWrites.h"
#include "hxd/Res.h"
#include "mobile/FS.h"
#include "mobile/Social.h"
#include "rt/Record.h"
#include "rt/Reflect.h"
#include "rt/Error.h"
#include "rt/Log.h"
#include "rt/StaticInit.h"
#include "rt/Trace.h"

// The position of a name in the enum is its bit number in heroFlags, and heroFlags is saved.
// FUseRed is at position 6, so its mask is 64, and FUseGreen at 7 has 128; moving a name would
// change what existing saves mean.
QV_ENUM_IMPL(EntityFlag, "EntityFlag", FBox, FServ, FCanJump, FAct2, FAct3, FEnd, FUseRed, FUseGreen);
QV_ENUM_IMPL(Step, "Step", Pre, Intro, Start, Village, Forest, Forest2, MPass, Jail, Col, Sewers, Capital,
             Ghost, DCamp, Futur, Catacombs, FCapital, Library, WClimb, Shoot, SF, MagiIsland, PCapital,
             Runner, Mine, Reno, Labo, Act2, GetVadid, Keys, Dd, NCave, Vq, Sylves, Demonia, Demonia1,
             Demonia11, Demonia2, Demonia3, Demonia4, Demonia5, Demonia6, Demonia7, Demonia8, Demonia9,
             DemoniaEnd, Wing, Antik, Glitch, GotKeys, Act3, BigThing, Final, All, Shoot2, RebossDD, ZBoss,
             PBoss, SBoss, KillBoss, End);

std::vector<rt::String> State::LANGS;
rt::String State::SAVE_NAME;
rt::String State::PREFIX_SAVE_PATH;
rt::String State::currentLang;
const hxd::Save::Allowed State::READ_ALLOWED = {"State"};
State::Services State::services;

QV_STATIC_INIT("State") {
    State::LANGS = {"en", "fr", "de", "zhcn", "ja", "es"};
    State::SAVE_NAME = "Qornval2";
    rt::String docs = mobile::FS::getDocumentPath();
    // Without a documents folder the files go to the working folder rather than to "null/".
    if (docs.isNull()) rt::trace("No documents folder: saves go to the working folder");
    // The prefix carries its own trailing slash because paths are built from it by plain
    // concatenation. An empty prefix leaves a bare file name, which is relative to the working
    // folder.
    State::PREFIX_SAVE_PATH = docs.isNull() ? rt::String("") : docs + rt::String("/");
    State::currentLang = rt::String();
    State::services = State::programServices();
}

// Each service looks up its source when it is called, not when it is installed. The static
// initialiser can therefore install them before the database is loaded or a resource pack is
// mounted; a character lookup or a file check made too early throws a text naming what is absent.
State::Services State::programServices() {
    Services s;
    s.itemRow = &Data::itemRow;
    s.npcRow = [](const rt::String& id) {
        if (!Data::npc) rt::throwError("Character rows need the game database (data.cdb), which is not loaded");
        return Data::npc->resolve(rt::Value(id), true);
    };
    s.levelUp = [](HeroLevel& lvl, const rt::String& who) { logic::Logic::levelUp(lvl, who); };
    s.nextXPLevel = [](int32_t level) { return logic::Logic::getNextXPLevel(level); };
    s.deviceLang = [] {
        // The part of the locale before the first ".", "@", "_" or "-".
        const char* env = nullptr;
        // The first variable that is set and not empty wins, in the usual locale precedence. With
        // LC_ALL="" and LANG="fr_FR.UTF-8", LC_ALL is passed over and the result is "fr".
        for (const char* n : {"LC_ALL", "LC_MESSAGES", "LANG"})
            if (const char* v = std::getenv(n); v && *v) {
                env = v;
                break;
            }
        std::string code = env ? env : "en";
        // Without a separator find_first_of gives npos and substr keeps the whole text, so plain
        // "en" stays "en".
        return rt::String(code.substr(0, code.find_first_of(".@_-")));
    };
    s.resourceExists = [](const rt::String& path) {
        // The loader is fetched on each call, so a pack mounted later is seen. Having no loader is
        // an error rather than "false", which would read as a translation file that does not
        // exist.
        auto loader = hxd::Res::get_loader();
        if (!loader) rt::throwError(rt::Value(rt::String("Can't look for ") + path + rt::String(": no resource pack is mounted")));
        return loader->exists(path);
    };
    return s;
}

// ---- the record's declared fields

namespace rt {

// A string-keyed map of records: written as a map, read back from one (null reads as empty).
template <class V>
struct Stored<OrderedDict<V>> {
    static rt::Value to(const OrderedDict<V>& d) {
        rt::Ref<StringMap> m(new StringMap());
        for (auto& [k, x] : d) m->set(k, Stored<V>::to(x));
        return rt::Value(m);
    }
    static OrderedDict<V> from(const rt::Value& v, const rt::String& what, ReadFail fail) {
        OrderedDict<V> d;
        // A null map skips the loop and leaves the dictionary empty. Entries are read with the
        // same `what` as the map itself, so a failure is reported under the field's name and not
        // under the entry's key.
        if (auto m = Stored<rt::Ref<StringMap>>::from(v, what, fail))
            m->map.forEach([&](const rt::String& k, const rt::Value& x) { d.set(k, Stored<V>::from(x, what, fail)); });
        return d;
    }
};

// These specialisations are declared ahead of the tables because records refer to one another:
// State's fields hold the others. C++ requires a specialisation to be declared before the first
// use that would instantiate the general template.
template <>
struct RecordOf<HeroLevel> {
    static const Record<HeroLevel>& get();
};
template <>
struct RecordOf<InventoryEntry> {
    static const Record<InventoryEntry>& get();
};
template <>
struct RecordOf<TeamMember> {
    static const Record<TeamMember>& get();
};
template <>
struct RecordOf<AllyRecord> {
    static const Record<AllyRecord>& get();
};
template <>
struct RecordOf<Troops> {
    static const Record<Troops>& get();
};
template <>
struct RecordOf<SylvesRecord> {
    static const Record<SylvesRecord>& get();
};
template <>
struct RecordOf<AchEntry> {
    static const Record<AchEntry>& get();
};
template <>
struct RecordOf<TimeEntry> {
    static const Record<TimeEntry>& get();
};
template <>
struct RecordOf<LevelRecord> {
    static const Record<LevelRecord>& get();
};
template <>
struct RecordOf<State> {
    static const Record<State>& get();
};

// Each record's fields in the order the save file writes them.
const Record<HeroLevel>& RecordOf<HeroLevel>::get() {
    // The table is built on the first call and is not freed, as in the other get() functions
    // below. It can thus be used during static initialisation in any order and stays valid while
    // the program shuts down.
    static const auto* r = &(new Record<HeroLevel>("level"))
                                ->field("attack", &HeroLevel::attack)
                                .field("defense", &HeroLevel::defense)
                                .field("level", &HeroLevel::level)
                                .field("life", &HeroLevel::life)
                                .field("xp", &HeroLevel::xp);
    return *r;
}
const Record<InventoryEntry>& RecordOf<InventoryEntry>::get() {
    static const auto* r =
        &(new Record<InventoryEntry>("inventory"))->field("kind", &InventoryEntry::kind).field("qty", &InventoryEntry::qty);
    return *r;
}
const Record<TeamMember>& RecordOf<TeamMember>::get() {
    static const auto* r = &(new Record<TeamMember>("team"))
                                ->field("k", &TeamMember::k)
                                .field("life", &TeamMember::life)
                                .field("mp", &TeamMember::mp);
    return *r;
}
const Record<AllyRecord>& RecordOf<AllyRecord>::get() {
    static const auto* r = &(new Record<AllyRecord>("teamPersist"))->field("unlock", &AllyRecord::unlock);
    return *r;
}
const Record<Troops>& RecordOf<Troops>::get() {
    static const auto* r = &(new Record<Troops>("tacticsTroups"))
                                ->field("Archer", &Troops::Archer)
                                .field("Catapult", &Troops::Catapult)
                                .field("Demon", &Troops::Demon)
                                .field("Fame", &Troops::Fame)
                                .field("Knight", &Troops::Knight)
                                .field("Paladin", &Troops::Paladin)
                                .field("Recruit", &Troops::Recruit)
                                .field("Soldier", &Troops::Soldier);
    return *r;
}
const Record<SylvesRecord>& RecordOf<SylvesRecord>::get() {
    // `dr` is an IntMap, whose type does not tell what its values are, so mapField names the value
    // type explicitly. playerCharNames in State's table is handled the same way.
    static const auto* r = &(new Record<SylvesRecord>("sylves"))
                                ->field("danger", &SylvesRecord::danger)
                                .mapField<int32_t>("dr", &SylvesRecord::dr)
                                .field("killed", &SylvesRecord::killed)
                                .field("mush", &SylvesRecord::mush);
    return *r;
}
const Record<AchEntry>& RecordOf<AchEntry>::get() {
    static const auto* r = &(new Record<AchEntry>("ach"))
                                ->field("count", &AchEntry::count)
                                .field("n", &AchEntry::n)
                                .field("unlock", &AchEntry::unlock);
    return *r;
}
const Record<TimeEntry>& RecordOf<TimeEntry>::get() {
    static const auto* r = &(new Record<TimeEntry>("times"))
                                ->field("fpsMin", &TimeEntry::fpsMin)
                                .field("fpsTime", &TimeEntry::fpsTime)
                                .field("l", &TimeEntry::l)
                                .field("t", &TimeEntry::t)
                                .field("time", &TimeEntry::time);
    return *r;
}
const Record<LevelRecord>& RecordOf<LevelRecord>::get() {
    static const auto* r = &(new Record<LevelRecord>("levelData"))
                                ->field("actives", &LevelRecord::actives)
                                .field("check", &LevelRecord::check)
                                .field("deathCount", &LevelRecord::deathCount)
                                .field("flags", &LevelRecord::flags)
                                .field("minLevel", &LevelRecord::minLevel)
                                .field("minLife", &LevelRecord::minLife);
    return *r;
}
// The progress record itself: its fields are the class's (bare names in failure texts).
const Record<State>& RecordOf<State>::get() {
    // A field added to the class takes part in reflection and in toString() once it is listed
    // here. The position in the chain is also its position in the file.
    static const auto* r = &(new Record<State>(""))
                                ->field("saveIndex", &State::saveIndex)
                                .field("currentLevel", &State::currentLevel)
                                .field("currentTime", &State::currentTime)
                                .field("startAnchor", &State::startAnchor)
                                .field("mainHero", &State::mainHero)
                                .field("heroX", &State::heroX)
                                .field("heroY", &State::heroY)
                                .field("heroZ", &State::heroZ)
                                .field("heroDir", &State::heroDir)
                                .field("heroFlags", &State::heroFlags)
                                .field("life", &State::life)
                                .mapField<rt::String>("playerCharNames", &State::playerCharNames)
                                .field("doneRtc", &State::doneRtc)
                                .field("inventory", &State::inventory)
                                .field("equip", &State::equip)
                                .field("teamPersist", &State::teamPersist)
                                .field("team", &State::team)
                                .field("pendingRtc", &State::pendingRtc)
                                .field("gold", &State::gold)
                                .field("level", &State::level)
                                .field("currentAlly", &State::currentAlly)
                                .field("globalFlags", &State::globalFlags)
                                .field("levelData", &State::levelData)
                                .field("tacticsTroups", &State::tacticsTroups)
                                .field("sylves", &State::sylves)
                                .field("sylvesTime", &State::sylvesTime)
                                .field("playTime", &State::playTime)
                                .field("gameMode", &State::gameMode)
                                .field("prevSave", &State::prevSave)
                                .field("menu", &State::menu)
                                .field("sfLostRounds", &State::sfLostRounds)
                                .field("cards", &State::cards)
                                .field("ach", &State::ach)
                                .field("times", &State::times)
                                .field("lockedTime", &State::lockedTime);
    return *r;
}

}  // namespace rt

namespace {
// Given to addFields as the handler for a value that does not fit its field. It does not return:
// the error leaves the assignment, so no unfit value is stored.
[[noreturn]] void badSavedValue(const rt::String& what) {
    rt::throwError(rt::Value(rt::String("Invalid value in saved state: ") + what));
}
}  // namespace

QV_REFLECT(State, "State") {
    b.constructor<rt::Ref<State>>();
    // The instance fields come from the same table that describes the record, so names and types
    // are stated once. The static fields and methods below are not part of that table and are
    // registered by hand.
    rt::addFields(b.record(), rt::RecordOf<State>::get(), badSavedValue);
    b.staticField("SAVE_NAME", &State::SAVE_NAME);
    b.staticField("PREFIX_SAVE_PATH", &State::PREFIX_SAVE_PATH);
    b.staticField("currentLang", &State::currentLang);
    b.method("getLevel", &State::getLevel);
    b.method("addTeam", &State::addTeam);
    b.method("removeTeam", &State::removeTeam);
    b.method("hasTeam", &State::hasTeam);
    b.method("heal", &State::heal);
    b.method("get_maxLife", &State::get_maxLife);
    b.method("getEquip", &State::getEquip);
    b.method("getName", &State::getName);
    b.method("init", &State::init);
}

// ---- construction and repair

void State::construct() { init(); }

// prevSave is emptied for the time of the serialization and put back on both ways out. Without the
// catch, a failed serialization would leave the state without its earlier copy.
rt::String State::serializeWithoutPrevSave() {
    rt::String kept = prevSave;
    prevSave = rt::String();
    rt::String text;
    try {
        text = hxd::Save::serialize(rt::Value(this));
    } catch (...) {
        prevSave = kept;
        throw;
    }
    prevSave = kept;
    return text;
}

// The order matters. The copy is taken first, so prevSave shows the state before any default or
// repair. `level` must be set before `life`, boundSaved() and getLevel() use it, and heroFlags
// must hold a value before the potion step reads it.
void State::init() {
    // The copy of the state on entry leaves out its own earlier copy, so that copies never nest.
    prevSave = serializeWithoutPrevSave();
    if (!playerCharNames) playerCharNames = rt::Ref<rt::StringMap>(new rt::StringMap());
    if (!doneRtc) doneRtc = rt::Ref<rt::StringMap>(new rt::StringMap());
    // currentTime, heroDir and the other optional fields are tested for absence, not for zero: a
    // saved 0 stays 0.
    if (!currentTime) currentTime = 1;
    if (!heroDir) heroDir = 9;
    if (!heroFlags) heroFlags = 0;
    // In field order: attack 10, defense 10, level 1, life 30, xp 0.
    if (!level) level = HeroLevel{10, 10, 1, 30, 0};
    // `life` is a plain number, so 0 stands for "not set". A blank record gets 30 here, and a
    // state saved with 0 life resumes at full life without the warning boundSaved() would log.
    if (life == 0) life = level->life;
    boundSaved();
    // A state with a team but no teamPersist gets one entry per current member, which keeps the
    // two in step as addTeam() does for newcomers.
    if (!teamPersist) {
        teamPersist.emplace();
        for (auto& m : team) (*teamPersist)[m.k].unlock = 0;
    }
    if (std::isnan(lockedTime)) lockedTime = 0;
    if (!globalFlags) globalFlags = rt::Ref<rt::StringMap>(new rt::StringMap());
    if (mainHero == "Armor") mainHero = rt::String();
    if (!tacticsTroups) tacticsTroups = Troops{};
    // NaN equals nothing, itself included. Left in playTime, it would make the comparison in
    // updateMainTimePlayed() fail each time and rewrite the settings at every save.
    if (std::isnan(playTime)) playTime = 0;

    // Places where a save could leave the hero stuck.
    if (currentLevel == "BigThing" && heroX < 10 && !getLevel("BigThing")->flag("start")) {
        currentLevel = "WorldMap";
        currentTime = 2;
        startAnchor = "laboExit";
    } else if ((currentLevel == "ZFinalBoss" || currentLevel == "PFinalBoss" || currentLevel == "SFinalBoss") &&
               getLevel("ZFinalBoss")->flag("fightBoss")) {
        currentTime = 2;
        // The flags of all three boss levels are kept in the ZFinalBoss record. With "testing" set
        // the hero gets coordinates and no anchor; otherwise he gets an anchor and -1 for both
        // coordinates.
        if (getLevel("ZFinalBoss")->flag("testing")) {
            currentLevel = "ZFinalBoss";
            heroX = 45;
            heroY = 64;
            startAnchor = rt::String();
        } else {
            currentLevel = "Glitch";
            heroX = heroY = -1;
            startAnchor = "start";
            // The team is emptied first because addTeam() refuses a name already present; this way
            // the three join in this order with full life and mp. teamPersist is not cleared, so
            // earlier allies keep their entries there.
            team.clear();
            addTeam("Deza");
            addTeam("Rariza");
            addTeam("Vadid");
        }
    } else if (currentLevel == "Shooter" && getLevel("Shooter")->flag("reboss")) {
        currentLevel = "Windvalley";
        startAnchor = "shootEnd";
    } else if (currentLevel == "RebossDD") {
        currentLevel = "Capital";
        startAnchor = "exitDD";
    }

    if (!gameMode) gameMode = 1;
    // Potions used but not yet consumed when the state was saved come back.
    int32_t red = 1 << int(EntityFlag::FUseRed), green = 1 << int(EntityFlag::FUseGreen);
    // The bit is cleared as the potion is given back, so a second init() does not add another.
    // With heroFlags 65 (64 + 1), the flags become 1 and one RedPotion is added, as an entry of
    // its own rather than on top of an existing quantity.
    if (*heroFlags & red) {
        *heroFlags &= ~red;
        inventory.push_back({"RedPotion", 1});
    }
    if (*heroFlags & green) {
        *heroFlags &= ~green;
        inventory.push_back({"GreenPotion", 1});
    }
}

// Needs `level` to be set, since the upper limit for life is read from it; init() sees to that
// before the call.
void State::boundSaved() {
    std::string who = saveIndex ? "Slot " + std::to_string(*saveIndex) : std::string("The game's state");
    // A value within both limits is left alone and nothing is logged. `taken` is passed separately
    // from the limits because the replacement need not be the nearest end.
    auto bound = [&who](const char* what, int32_t& v, int32_t low, int32_t high, int32_t taken) {
        if (v >= low && v <= high) return;
        rt::log::warning(who + ": " + what + " " + std::to_string(v) + " is outside " + std::to_string(low) + " to " +
                         std::to_string(high) + ", taken as " + std::to_string(taken));
        v = taken;
    };
    // Play keeps the hero's life from 0 to his level's, and a saved game resumes with full life.
    int32_t full = std::max(level->life, 1);
    // With a level life of 30, a saved 45 and a saved -5 both become 30.
    bound("the hero's life", life, 1, full, full);
    // Gold is never spent below 0, and the HUD's counter holds it at 9,999.
    bound("gold", gold, 0, 9999, gold < 0 ? 0 : 9999);
}

// Finds the record of a level or creates it, so the result is not null and can be used directly. A
// null name means the current level. The record is shared with levelData: changes made through the
// returned reference are part of the next save.
rt::Ref<LevelRecord> State::getLevel(const rt::String& name) {
    rt::String n = name.isNull() ? currentLevel : name;
    int32_t heroLevel = level ? level->level : 0;
    rt::Ref<LevelRecord>* found = levelData.find(n);
    // A name stored with a null record counts as not found, and the new record takes its place.
    rt::Ref<LevelRecord> r = found ? *found : nullptr;
    if (!r) {
        r = rt::Ref<LevelRecord>(new LevelRecord());
        r->actives = rt::Ref<rt::IntMap>(new rt::IntMap());
        r->flags = rt::Ref<rt::StringMap>(new rt::StringMap());
        r->minLife = 10000;
        r->minLevel = heroLevel;
        levelData.set(n, r);
    } else if (r->minLife == 10000) {
        r->minLevel = heroLevel;
    }
    // A record read from a file may hold null here; callers that write flags count on a map.
    if (!r->flags) r->flags = rt::Ref<rt::StringMap>(new rt::StringMap());
    return r;
}

bool State::hasTeam(const rt::String& k) const {
    return std::any_of(team.begin(), team.end(), [&](const TeamMember& m) { return m.k == k; });
}

// The pointer leads into the `team` vector, so addTeam(), removeTeam() or clearing the team may
// leave it dangling. Use it at once and don't keep it. Null means the character is not in the
// team.
TeamMember* State::getTeam(const rt::String& k) {
    for (auto& m : team)
        if (m.k == k) return &m;
    return nullptr;
}

bool State::addTeam(const rt::String& k) {
    if (hasTeam(k)) return false;
    team.push_back({k, -1, -1});
    if (!teamPersist) teamPersist.emplace();
    // An entry that exists is left as it is, so an ally who left and comes back keeps his `unlock`
    // value.
    if (!teamPersist->has(k)) (*teamPersist)[k].unlock = 0;
    return true;
}

bool State::removeTeam(const rt::String& k) {
    for (auto it = team.begin(); it != team.end(); ++it)
        if (it->k == k) {
            // erase() makes the iterator invalid, so the loop ends here; one match is enough, as
            // addTeam() admits no duplicates. The teamPersist entry remains.
            team.erase(it);
            return true;
        }
    return false;
}

void State::heal() {
    // get_maxLife() throws when there is no level, and as it runs first the team is then
    // untouched.
    life = get_maxLife();
    for (auto& m : team) m.life = m.mp = -1;
}

int32_t State::get_maxLife() const {
    if (!level) rt::throwNullAccess();
    return level->life;
}

rt::Value State::getEquip(int32_t slot) const {
    // The negative test must come before the cast, which would turn -1 into a huge index. A slot
    // past the end and an empty slot both answer null, without a database lookup.
    if (slot < 0 || size_t(slot) >= equip.size() || equip[size_t(slot)].isNull()) return rt::Value();
    return services.itemRow(equip[size_t(slot)]);
}

rt::String State::getName(const rt::String& id) const {
    if (playerCharNames && playerCharNames->has(id)) return playerCharNames->get(id).asString();
    rt::Value row = services.npcRow(id);
    if (row.isNull()) return rt::String("?") + id;
    rt::String name = rt::getField(row, "name").isString() ? rt::getField(row, "name").asString() : rt::String("");
    return name.empty() ? rt::String("???") : name;
}

rt::String State::toString() const {
    std::vector<std::pair<rt::String, rt::Value>> fields;
    for (auto& f : rt::RecordOf<State>::get().fields()) fields.emplace_back(f.name, f.write(*this));
    // Sorted by name for reading; the table itself is in file order.
    std::sort(fields.begin(), fields.end(), [](auto& a, auto& b) { return a.first < b.first; });
    std::vector<rt::String> lines;
    for (auto& [n, v] : fields)
        if (v.type() != rt::Type::Function) lines.push_back(n + rt::String(" : ") + v.toString());
    return rt::String("{\n") + rt::String::join(lines, rt::String(",\n")) + rt::String("\n}");
}

// ---- achievements

void State::unlockAch(const rt::String& name, std::optional<int32_t> increment, std::optional<int32_t> max) {
    AchEntry* e = nullptr;
    for (auto& a : ach)
        if (a.n == name) {
            e = &a;
            break;
        }
    if (!e) {
        ach.push_back({0, name, false});
        // The pointer is taken after push_back, which may move the whole vector.
        e = &ach.back();
    }
    // The count goes on growing after the achievement is earned.
    if (increment) e->count += *increment;
    // Reported on every call, also once earned: a report lost while offline goes out again with
    // the next one (the game service skips what it holds at 100 % already).
    int32_t progress = 100;
    // Count 3 of 10 reports 30, and 199 of 200 reports 99, so 100 is kept for a reached goal. The
    // product is made in 64 bits because count * 100 could overflow 32, and a negative count
    // reports 0. Without a positive max the progress stays 100.
    if (max && *max > 0 && e->count < *max) progress = std::clamp(int32_t(int64_t(e->count) * 100 / *max), 0, 99);
    // An earned achievement stays at 100 even if this call passes a max above the count.
    if (e->unlock) progress = 100;
    mobile::Social::reportAchievement(AchievementsMap::idOf(name), progress);
    if (e->unlock) return;
    if (max && e->count < *max) return;
    e->unlock = true;
}

void State::unlockPrevAch() {
    try {
        // The first rt::Error ends the loop, so the achievements after it are not reported in this
        // call. Nothing in the state changes, and a later call starts again from the first.
        for (auto& a : ach)
            if (a.unlock) mobile::Social::reportAchievement(AchievementsMap::idOf(a.n), 100);
    } catch (const rt::Error&) {
    }
}

// ---- saving and loading

rt::String State::slotPath(int32_t n) {
    // The number follows the name directly, and the name itself ends in a digit: slot 1 is
    // "Qornval21" and slot 2 is "Qornval22".
    return PREFIX_SAVE_PATH + SAVE_NAME + rt::String(std::to_string(n));
}

rt::Value State::load(const rt::Value& def, const rt::String& name) {
    return hxd::Save::load(def, PREFIX_SAVE_PATH + name, false, READ_ALLOWED);
}

hxd::Save::Read State::read(const rt::String& name) { return hxd::Save::read(PREFIX_SAVE_PATH + name, false, READ_ALLOWED); }

// The steps run in a fixed order: slot number, text, cloud copy, file, total play time. A failed
// step returns false and leaves out those after it, so the result is true only once the slot's
// file is written.
bool State::saveGame(const rt::Ref<State>& s) {
    // A state that belongs to no slot has no file to go to: never "Qornval2null".
    if (!s->saveIndex) {
        rt::trace("Can't save a state without a slot number");
        return false;
    }
    rt::String key = SAVE_NAME + rt::String(std::to_string(*s->saveIndex));
    // The text is made, and checked against what a read takes, before anything is written.
    std::string text;
    // An rt::Error from the serialization becomes one logged line and a false result, so play is
    // not interrupted. Other exceptions pass through to the caller.
    try {
        text = hxd::Save::saveData(rt::Value(s)).utf8();
    } catch (const rt::Error& e) {
        refuseSave(*s, e.message());
        return false;
    }
    CloudSave::save(key, s);
    // A disk that refuses the file (read-only, full) is told; the slot keeps its last save and
    // play goes on.
    auto written = hxd::Save::trySaveText(text, PREFIX_SAVE_PATH + key);
    if (!written.refused.empty()) {
        std::string path = hxd::Save::savePath(PREFIX_SAVE_PATH + key).utf8();
        hxd::RefusedWrites::tell(path, refusalLine(std::to_string(*s->saveIndex), written.refused), true);
        return false;
    }
    updateMainTimePlayed(s);
    return true;
}

// The slot is text, not a number, so that refuseSave() can pass "-" for a state without one. `why`
// is put in mid-sentence and should not end with a full stop.
std::string State::refusalLine(const std::string& slot, const std::string& why) {
    std::string path = hxd::Save::savePath(PREFIX_SAVE_PATH + SAVE_NAME + rt::String(slot)).utf8();
    return "Can't save slot " + slot + " (" + path + "): " + why + "; the slot keeps its last save";
}

void State::refuseSave(const State& s, const rt::String& why) {
    rt::log::warning(refusalLine(s.saveIndex ? std::to_string(*s.saveIndex) : std::string("-"), why.utf8()));
}

void State::saveProps() { GameProps::save(); }

void State::updateMainTimePlayed(const rt::Ref<State>& s) {
    rt::Value cur = GameProps::Props->get("mainTimePlayed");
    // An unchanged time returns early and spares a write of the settings file.
    if (cur.isNumber() && cur.asNumber() == s->playTime) return;
    GameProps::Props->set("mainTimePlayed", s->playTime);
    saveProps();
}

bool State::hasSave() { return CloudSave::hasSave(); }

// ---- language

rt::String State::getLang() {
    // The settings are read again on each call, so a change of "lang" takes effect at the next
    // question; currentLang holds the latest answer.
    rt::Value l = GameProps::Props->get("lang");
    currentLang = l.isString() ? l.asString() : rt::String();
    // A stored language without its translation file (an unknown code, another pack) would stop
    // every start: the settings drop it and the language is chosen as when none is stored.
    if (!currentLang.empty() && !hasTexts(currentLang)) {
        rt::trace(rt::Value(rt::String("No translation file for the language \"") + currentLang +
                        rt::String("\" of the settings: choosing the language again")));
        // initLang() reads "lang" again, so the unusable code has to be removed first or it could
        // be picked straight back. Saving at once keeps the next start from repeating the repair.
        GameProps::Props->set("lang", rt::Value());
        saveProps();
        currentLang = rt::String();
    }
    if (currentLang.empty()) initLang();
    // Tested last, so that it covers a stored language as well as one chosen from the device.
    if (Texts::refusedLanguages.count(currentLang.utf8())) currentLang = rt::String("en");
    return currentLang;
}

void State::refuseLanguage(const rt::String& code) { Texts::refusedLanguages.insert(code.utf8()); }

// The list is checked first, so a code outside it is answered without touching the resources. For
// "fr" the file looked for is "extra/lang/fr.csv".
bool State::hasTexts(const rt::String& code) {
    return std::find(LANGS.begin(), LANGS.end(), code) != LANGS.end() &&
           services.resourceExists(rt::String("extra/lang/") + code + rt::String(".csv"));
}

void State::initLang() {
    rt::Value l = GameProps::Props->get("lang");
    rt::String taken = l.isString() ? l.asString() : rt::String();
    // A language stored before the confirmation flag existed is chosen again, once.
    if (!GameProps::Props->get("fixBugAutoChooseLoc").isTrue()) taken = rt::String();
    // Set after the test above, which needs the old value. It is changed in memory here, with no
    // saveProps() call.
    GameProps::Props->set("fixBugAutoChooseLoc", true);
    if (!taken.empty()) {
        currentLang = taken;
        return;
    }
    rt::String code = services.deviceLang();
    if (code == "zh") code = "zhcn";
    // The choice goes into currentLang and not into the settings, so without a stored language the
    // device is asked each time. "zh_TW" arrives as "zh" and becomes "zhcn"; "pt_BR" arrives as
    // "pt", is not in LANGS and becomes "en".
    currentLang = hasTexts(code) ? code : rt::String("en");
}

// These three go through getLang(), so they see the current settings and may also trigger its
// repair of a stored language.
bool State::isCN() { return getLang() == "zhcn"; }
bool State::isJA() { return getLang() == "ja"; }
bool State::isAsia() { return isCN() || isJA(); }
