#include "game/State.h"

#include <algorithm>
#include <cmath>

#include "game/AchievementsMap.h"
#include "game/CloudSave.h"
#include "game/GameProps.h"
#include "mobile/FS.h"
#include "mobile/Social.h"
#include "rt/Error.h"
#include "rt/StaticInit.h"
#include "rt/Trace.h"

QV_ENUM_IMPL(EntityFlag, "EntityFlag", "FBox, FServ, FCanJump, FAct2, FAct3, FEnd, FUseRed, FUseGreen");
QV_ENUM_IMPL(Step, "Step",
             "Pre, Intro, Start, Village, Forest, Forest2, MPass, Jail, Col, Sewers, Capital, Ghost, DCamp, Futur, "
             "Catacombs, FCapital, Library, WClimb, Shoot, SF, MagiIsland, PCapital, Runner, Mine, Reno, Labo, Act2, "
             "GetVadid, Keys, Dd, NCave, Vq, Sylves, Demonia, Demonia1, Demonia11, Demonia2, Demonia3, Demonia4, "
             "Demonia5, Demonia6, Demonia7, Demonia8, Demonia9, DemoniaEnd, Wing, Antik, Glitch, GotKeys, Act3, "
             "BigThing, Final, All, Shoot2, RebossDD, ZBoss, PBoss, SBoss, KillBoss, End");

using rt::Ref;
using rt::String;
using rt::Value;

std::vector<String> State::LANGS;
String State::SAVE_NAME;
String State::PREFIX_SAVE_PATH;
String State::currentLang;
const hxd::Save::Allowed State::READ_ALLOWED = {"State"};
State::Services State::services;

QV_STATIC_INIT("State") {
    State::LANGS = {"en", "fr", "de", "zhcn", "ja", "es"};
    State::SAVE_NAME = "Qornval2";
    String docs = mobile::FS::getDocumentPath();
    // Without a documents folder the files go to the working folder rather than to "null/".
    if (docs.isNull()) rt::trace("No documents folder: saves go to the working folder");
    State::PREFIX_SAVE_PATH = docs.isNull() ? String("") : docs + String("/");
    State::currentLang = String();
    State::services.nextXPLevel = [](int32_t level) {
        return rt::truncToInt(std::pow(1.25, double(level) - 1.0) * 30.0);
    };
    State::services.itemRow = [](const String&) { return Value(); };
    State::services.npcRow = [](const String&) { return Value(); };
    State::services.levelUp = [](HeroLevel&, const String& who) {
        rt::throwError(Value(who + String(" does not have stats")));
    };
    State::services.deviceLang = [] {
        // The part of the locale before the first ".", "@", "_" or "-".
        const char* env = nullptr;
        for (const char* n : {"LC_ALL", "LC_MESSAGES", "LANG"})
            if (const char* v = std::getenv(n); v && *v) {
                env = v;
                break;
            }
        std::string s = env ? env : "en";
        size_t cut = s.find_first_of(".@_-");
        return String(s.substr(0, cut));
    };
    State::services.resourceExists = [](const String&) { return true; };
}

// ---- reading and writing the record's values

namespace {

[[noreturn]] void bad(const char* what) {
    rt::throwError(Value(String("Invalid value in saved state: ") + String(what)));
}

int32_t readInt(const Value& v, const char* what) {
    if (v.isNull()) return 0;
    if (v.isInt()) return v.asInt();
    if (v.isFloat()) {
        double f = v.asNumber();
        if (f == std::floor(f) && f >= -2147483648.0 && f <= 2147483647.0) return int32_t(f);
    }
    bad(what);
}
std::optional<int32_t> readOptInt(const Value& v, const char* what) {
    if (v.isNull()) return std::nullopt;
    return readInt(v, what);
}
double readFloat(const Value& v, const char* what) {
    if (v.isNull()) return 0;
    if (v.isNumber()) return v.asNumber();
    bad(what);
}
String readString(const Value& v, const char* what) {
    if (v.isNull()) return String();
    if (v.isString()) return v.asString();
    bad(what);
}
bool readBool(const Value& v, const char* what) {
    if (v.isNull()) return false;
    if (v.isBool()) return v.asBool();
    bad(what);
}
template <class T>
Ref<T> readObject(const Value& v, const char* what) {
    if (v.isNull()) return nullptr;
    Ref<T> r = v.as<T>();
    if (!r) bad(what);
    return r;
}
// The items of an array, none for null.
std::vector<Value> readList(const Value& v, const char* what) {
    auto a = readObject<rt::Array>(v, what);
    return a ? a->items : std::vector<Value>();
}
Ref<rt::Anon> readRecord(const Value& v, const char* what) {
    auto r = readObject<rt::Anon>(v, what);
    if (!r) bad(what);
    return r;
}

Value optInt(const std::optional<int32_t>& v) { return v ? Value(*v) : Value(); }
Ref<rt::Anon> anon() { return Ref<rt::Anon>(new rt::Anon()); }
template <class T, class F>
Value listOf(const std::vector<T>& items, F each) {
    Ref<rt::Array> a(new rt::Array());
    a->items.reserve(items.size());
    for (auto& x : items) a->items.push_back(each(x));
    return Value(a);
}
std::vector<int32_t> readIntList(const Value& v, const char* what) {
    std::vector<int32_t> out;
    for (auto& x : readList(v, what)) out.push_back(readInt(x, what));
    return out;
}
std::vector<String> readStringList(const Value& v, const char* what) {
    std::vector<String> out;
    for (auto& x : readList(v, what)) out.push_back(readString(x, what));
    return out;
}
// A map whose values are all strings (display names).
Ref<rt::StringMap> readNameMap(const Value& v, const char* what) {
    auto m = readObject<rt::StringMap>(v, what);
    if (m) m->map.forEach([&](const String&, const Value& x) { readString(x, what); });
    return m;
}

Value levelValue(const HeroLevel& l) {
    auto a = anon();
    a->set("attack", l.attack);
    a->set("defense", l.defense);
    a->set("level", l.level);
    a->set("life", l.life);
    a->set("xp", l.xp);
    return Value(a);
}
HeroLevel readLevel(const Value& v) {
    auto a = readRecord(v, "level");
    return {readInt(a->get("attack"), "level"), readInt(a->get("defense"), "level"), readInt(a->get("level"), "level"),
            readInt(a->get("life"), "level"), readInt(a->get("xp"), "level")};
}

Value troopsValue(const Troops& t) {
    auto a = anon();
    a->set("Archer", t.Archer);
    a->set("Catapult", t.Catapult);
    a->set("Demon", t.Demon);
    a->set("Fame", t.Fame);
    a->set("Knight", t.Knight);
    a->set("Paladin", t.Paladin);
    a->set("Recruit", t.Recruit);
    a->set("Soldier", t.Soldier);
    return Value(a);
}
Troops readTroops(const Value& v) {
    auto a = readRecord(v, "tacticsTroups");
    auto f = [&](const char* n) { return readInt(a->get(n), "tacticsTroups"); };
    return {f("Archer"), f("Catapult"), f("Demon"), f("Fame"), f("Knight"), f("Paladin"), f("Recruit"), f("Soldier")};
}

Value sylvesValue(const SylvesRecord& s) {
    auto a = anon();
    a->set("danger", s.danger);
    a->set("dr", Value(s.dr));
    a->set("killed", listOf(s.killed, [](int32_t k) { return Value(k); }));
    a->set("mush", s.mush);
    return Value(a);
}
SylvesRecord readSylves(const Value& v) {
    auto a = readRecord(v, "sylves");
    SylvesRecord s;
    s.danger = readBool(a->get("danger"), "sylves");
    s.dr = readObject<rt::IntMap>(a->get("dr"), "sylves.dr");
    if (s.dr) s.dr->map.forEach([](const int32_t&, const Value& x) { readInt(x, "sylves.dr"); });
    s.killed = readIntList(a->get("killed"), "sylves.killed");
    s.mush = readBool(a->get("mush"), "sylves");
    return s;
}

Value levelRecordValue(const LevelRecord& r) {
    auto a = anon();
    a->set("actives", Value(r.actives));
    a->set("check", listOf(r.check, [](int32_t c) { return Value(c); }));
    a->set("deathCount", r.deathCount);
    a->set("flags", Value(r.flags));
    a->set("minLevel", r.minLevel);
    a->set("minLife", r.minLife);
    return Value(a);
}
Ref<LevelRecord> readLevelRecord(const Value& v) {
    auto a = readRecord(v, "levelData");
    Ref<LevelRecord> r(new LevelRecord());
    r->actives = readObject<rt::IntMap>(a->get("actives"), "levelData.actives");
    r->check = readIntList(a->get("check"), "levelData.check");
    r->deathCount = readInt(a->get("deathCount"), "levelData.deathCount");
    r->flags = readObject<rt::StringMap>(a->get("flags"), "levelData.flags");
    r->minLevel = readInt(a->get("minLevel"), "levelData.minLevel");
    r->minLife = readInt(a->get("minLife"), "levelData.minLife");
    return r;
}

// The record's fields by name, with their conversions; the order is the file's.
struct FieldDef {
    const char* name;
    Value (*get)(const State&);
    void (*set)(State&, const Value&);
};

const FieldDef kFields[] = {
    {"saveIndex", [](const State& s) { return optInt(s.saveIndex); },
     [](State& s, const Value& v) { s.saveIndex = readOptInt(v, "saveIndex"); }},
    {"currentLevel", [](const State& s) { return Value(s.currentLevel); },
     [](State& s, const Value& v) { s.currentLevel = readString(v, "currentLevel"); }},
    {"currentTime", [](const State& s) { return optInt(s.currentTime); },
     [](State& s, const Value& v) { s.currentTime = readOptInt(v, "currentTime"); }},
    {"startAnchor", [](const State& s) { return Value(s.startAnchor); },
     [](State& s, const Value& v) { s.startAnchor = readString(v, "startAnchor"); }},
    {"mainHero", [](const State& s) { return Value(s.mainHero); },
     [](State& s, const Value& v) { s.mainHero = readString(v, "mainHero"); }},
    {"heroX", [](const State& s) { return Value(s.heroX); },
     [](State& s, const Value& v) { s.heroX = readFloat(v, "heroX"); }},
    {"heroY", [](const State& s) { return Value(s.heroY); },
     [](State& s, const Value& v) { s.heroY = readFloat(v, "heroY"); }},
    {"heroZ", [](const State& s) { return Value(s.heroZ); },
     [](State& s, const Value& v) { s.heroZ = readFloat(v, "heroZ"); }},
    {"heroDir", [](const State& s) { return optInt(s.heroDir); },
     [](State& s, const Value& v) { s.heroDir = readOptInt(v, "heroDir"); }},
    {"heroFlags", [](const State& s) { return optInt(s.heroFlags); },
     [](State& s, const Value& v) { s.heroFlags = readOptInt(v, "heroFlags"); }},
    {"life", [](const State& s) { return Value(s.life); }, [](State& s, const Value& v) { s.life = readInt(v, "life"); }},
    {"playerCharNames", [](const State& s) { return Value(s.playerCharNames); },
     [](State& s, const Value& v) { s.playerCharNames = readNameMap(v, "playerCharNames"); }},
    {"doneRtc", [](const State& s) { return Value(s.doneRtc); },
     [](State& s, const Value& v) { s.doneRtc = readObject<rt::StringMap>(v, "doneRtc"); }},
    {"inventory",
     [](const State& s) {
         return listOf(s.inventory, [](const InventoryEntry& e) {
             auto a = anon();
             a->set("kind", e.kind);
             a->set("qty", e.qty);
             return Value(a);
         });
     },
     [](State& s, const Value& v) {
         s.inventory.clear();
         for (auto& x : readList(v, "inventory")) {
             auto a = readRecord(x, "inventory");
             s.inventory.push_back({readString(a->get("kind"), "inventory"), readInt(a->get("qty"), "inventory")});
         }
     }},
    {"equip", [](const State& s) { return listOf(s.equip, [](const String& e) { return Value(e); }); },
     [](State& s, const Value& v) { s.equip = readStringList(v, "equip"); }},
    {"teamPersist",
     [](const State& s) {
         if (!s.teamPersist) return Value();
         Ref<rt::StringMap> m(new rt::StringMap());
         for (auto& [k, r] : *s.teamPersist) {
             auto a = anon();
             a->set("unlock", r.unlock);
             m->set(k, Value(a));
         }
         return Value(m);
     },
     [](State& s, const Value& v) {
         auto m = readObject<rt::StringMap>(v, "teamPersist");
         if (!m) {
             s.teamPersist.reset();
             return;
         }
         s.teamPersist.emplace();
         m->map.forEach([&](const String& k, const Value& x) {
             (*s.teamPersist)[k].unlock = readInt(readRecord(x, "teamPersist")->get("unlock"), "teamPersist");
         });
     }},
    {"team",
     [](const State& s) {
         return listOf(s.team, [](const TeamMember& m) {
             auto a = anon();
             a->set("k", m.k);
             a->set("life", m.life);
             a->set("mp", m.mp);
             return Value(a);
         });
     },
     [](State& s, const Value& v) {
         s.team.clear();
         for (auto& x : readList(v, "team")) {
             auto a = readRecord(x, "team");
             s.team.push_back({readString(a->get("k"), "team"), readInt(a->get("life"), "team"), readInt(a->get("mp"), "team")});
         }
     }},
    {"pendingRtc", [](const State& s) { return listOf(s.pendingRtc, [](const String& e) { return Value(e); }); },
     [](State& s, const Value& v) { s.pendingRtc = readStringList(v, "pendingRtc"); }},
    {"gold", [](const State& s) { return Value(s.gold); }, [](State& s, const Value& v) { s.gold = readInt(v, "gold"); }},
    {"level", [](const State& s) { return s.level ? levelValue(*s.level) : Value(); },
     [](State& s, const Value& v) {
         if (v.isNull()) s.level.reset();
         else s.level = readLevel(v);
     }},
    {"currentAlly", [](const State& s) { return Value(s.currentAlly); },
     [](State& s, const Value& v) { s.currentAlly = readInt(v, "currentAlly"); }},
    {"globalFlags", [](const State& s) { return Value(s.globalFlags); },
     [](State& s, const Value& v) { s.globalFlags = readObject<rt::StringMap>(v, "globalFlags"); }},
    {"levelData",
     [](const State& s) {
         Ref<rt::StringMap> m(new rt::StringMap());
         for (auto& [k, r] : s.levelData) m->set(k, r ? levelRecordValue(*r) : Value());
         return Value(m);
     },
     [](State& s, const Value& v) {
         s.levelData.clear();
         if (auto m = readObject<rt::StringMap>(v, "levelData"))
             m->map.forEach([&](const String& k, const Value& x) { s.levelData.set(k, readLevelRecord(x)); });
     }},
    {"tacticsTroups", [](const State& s) { return s.tacticsTroups ? troopsValue(*s.tacticsTroups) : Value(); },
     [](State& s, const Value& v) {
         if (v.isNull()) s.tacticsTroups.reset();
         else s.tacticsTroups = readTroops(v);
     }},
    {"sylves", [](const State& s) { return s.sylves ? sylvesValue(*s.sylves) : Value(); },
     [](State& s, const Value& v) {
         if (v.isNull()) s.sylves.reset();
         else s.sylves = readSylves(v);
     }},
    {"sylvesTime", [](const State& s) { return optInt(s.sylvesTime); },
     [](State& s, const Value& v) { s.sylvesTime = readOptInt(v, "sylvesTime"); }},
    {"playTime", [](const State& s) { return Value(s.playTime); },
     [](State& s, const Value& v) { s.playTime = readFloat(v, "playTime"); }},
    {"gameMode", [](const State& s) { return optInt(s.gameMode); },
     [](State& s, const Value& v) { s.gameMode = readOptInt(v, "gameMode"); }},
    {"prevSave", [](const State& s) { return Value(s.prevSave); },
     [](State& s, const Value& v) { s.prevSave = readString(v, "prevSave"); }},
    {"menu", [](const State& s) { return Value(s.menu); }, [](State& s, const Value& v) { s.menu = readInt(v, "menu"); }},
    {"sfLostRounds", [](const State& s) { return Value(s.sfLostRounds); },
     [](State& s, const Value& v) { s.sfLostRounds = readInt(v, "sfLostRounds"); }},
    {"cards", [](const State& s) { return listOf(s.cards, [](const String& e) { return Value(e); }); },
     [](State& s, const Value& v) { s.cards = readStringList(v, "cards"); }},
    {"ach",
     [](const State& s) {
         return listOf(s.ach, [](const AchEntry& e) {
             auto a = anon();
             a->set("count", e.count);
             a->set("n", e.n);
             a->set("unlock", e.unlock);
             return Value(a);
         });
     },
     [](State& s, const Value& v) {
         s.ach.clear();
         for (auto& x : readList(v, "ach")) {
             auto a = readRecord(x, "ach");
             s.ach.push_back({readInt(a->get("count"), "ach"), readString(a->get("n"), "ach"), readBool(a->get("unlock"), "ach")});
         }
     }},
    {"times",
     [](const State& s) {
         return listOf(s.times, [](const TimeEntry& e) {
             auto a = anon();
             a->set("fpsMin", e.fpsMin);
             a->set("fpsTime", e.fpsTime);
             a->set("l", e.l);
             a->set("t", e.t);
             a->set("time", e.time);
             return Value(a);
         });
     },
     [](State& s, const Value& v) {
         s.times.clear();
         for (auto& x : readList(v, "times")) {
             auto a = readRecord(x, "times");
             s.times.push_back({readFloat(a->get("fpsMin"), "times"), readFloat(a->get("fpsTime"), "times"),
                                readFloat(a->get("time"), "times"), readString(a->get("l"), "times"),
                                readInt(a->get("t"), "times")});
         }
     }},
    {"lockedTime", [](const State& s) { return Value(s.lockedTime); },
     [](State& s, const Value& v) { s.lockedTime = readFloat(v, "lockedTime"); }},
};

}  // namespace

QV_REFLECT(State, "State") {
    b.constructor<Ref<State>>();
    for (const FieldDef& f : kFields) {
        auto get = f.get;
        auto set = f.set;
        b.record().addField({String(f.name), [get](rt::Object* o) { return get(*static_cast<State*>(o)); },
                             [set](rt::Object* o, const Value& v) { set(*static_cast<State*>(o), v); }});
    }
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

rt::String State::serializeWithoutPrevSave() {
    String kept = prevSave;
    prevSave = String();
    String text;
    try {
        text = hxd::Save::serialize(Value(this));
    } catch (...) {
        prevSave = kept;
        throw;
    }
    prevSave = kept;
    return text;
}

void State::init() {
    // The copy of the state on entry leaves out its own earlier copy, so that copies never nest.
    prevSave = serializeWithoutPrevSave();
    if (!playerCharNames) playerCharNames = Ref<rt::StringMap>(new rt::StringMap());
    if (!doneRtc) doneRtc = Ref<rt::StringMap>(new rt::StringMap());
    if (!currentTime) currentTime = 1;
    if (!heroDir) heroDir = 9;
    if (!heroFlags) heroFlags = 0;
    if (!level) level = HeroLevel{10, 10, 1, 30, 0};
    if (life == 0) life = level->life;
    if (!teamPersist) {
        teamPersist.emplace();
        for (auto& m : team) (*teamPersist)[m.k].unlock = 0;
    }
    if (std::isnan(lockedTime)) lockedTime = 0;
    if (!globalFlags) globalFlags = Ref<rt::StringMap>(new rt::StringMap());
    if (mainHero == "Armor") mainHero = String();
    if (!tacticsTroups) tacticsTroups = Troops{};
    if (std::isnan(playTime)) playTime = 0;

    // Places where a save could leave the hero stuck.
    if (currentLevel == "BigThing" && heroX < 10 && !getLevel("BigThing")->flag("start")) {
        currentLevel = "WorldMap";
        currentTime = 2;
        startAnchor = "laboExit";
    } else if ((currentLevel == "ZFinalBoss" || currentLevel == "PFinalBoss" || currentLevel == "SFinalBoss") &&
               getLevel("ZFinalBoss")->flag("fightBoss")) {
        currentTime = 2;
        if (getLevel("ZFinalBoss")->flag("testing")) {
            currentLevel = "ZFinalBoss";
            heroX = 45;
            heroY = 64;
            startAnchor = String();
        } else {
            currentLevel = "Glitch";
            heroX = heroY = -1;
            startAnchor = "start";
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
    if (*heroFlags & red) {
        *heroFlags &= ~red;
        inventory.push_back({"RedPotion", 1});
    }
    if (*heroFlags & green) {
        *heroFlags &= ~green;
        inventory.push_back({"GreenPotion", 1});
    }
}

Ref<LevelRecord> State::getLevel(const String& name) {
    String n = name.isNull() ? currentLevel : name;
    int32_t heroLevel = level ? level->level : 0;
    Ref<LevelRecord>* found = levelData.find(n);
    Ref<LevelRecord> r = found ? *found : nullptr;
    if (!r) {
        r = Ref<LevelRecord>(new LevelRecord());
        r->actives = Ref<rt::IntMap>(new rt::IntMap());
        r->flags = Ref<rt::StringMap>(new rt::StringMap());
        r->minLife = 10000;
        r->minLevel = heroLevel;
        levelData.set(n, r);
    } else if (r->minLife == 10000) {
        r->minLevel = heroLevel;
    }
    if (!r->flags) r->flags = Ref<rt::StringMap>(new rt::StringMap());
    return r;
}

bool State::hasTeam(const String& k) const {
    return std::any_of(team.begin(), team.end(), [&](const TeamMember& m) { return m.k == k; });
}

TeamMember* State::getTeam(const String& k) {
    for (auto& m : team)
        if (m.k == k) return &m;
    return nullptr;
}

bool State::addTeam(const String& k) {
    if (hasTeam(k)) return false;
    team.push_back({k, -1, -1});
    if (!teamPersist) teamPersist.emplace();
    if (!teamPersist->has(k)) (*teamPersist)[k].unlock = 0;
    return true;
}

bool State::removeTeam(const String& k) {
    for (auto it = team.begin(); it != team.end(); ++it)
        if (it->k == k) {
            team.erase(it);
            return true;
        }
    return false;
}

void State::heal() {
    life = get_maxLife();
    for (auto& m : team) m.life = m.mp = -1;
}

int32_t State::get_maxLife() const {
    if (!level) rt::throwNullAccess();
    return level->life;
}

Value State::getEquip(int32_t slot) const {
    if (slot < 0 || size_t(slot) >= equip.size() || equip[size_t(slot)].isNull()) return Value();
    return services.itemRow(equip[size_t(slot)]);
}

String State::getName(const String& id) const {
    if (playerCharNames && playerCharNames->has(id)) return playerCharNames->get(id).asString();
    Value row = services.npcRow(id);
    if (row.isNull()) return String("?") + id;
    String name = rt::getField(row, "name").isString() ? rt::getField(row, "name").asString() : String("");
    return name.empty() ? String("???") : name;
}

String State::toString() const {
    std::vector<std::pair<String, Value>> fields;
    for (const FieldDef& f : kFields) fields.emplace_back(String(f.name), f.get(*this));
    std::sort(fields.begin(), fields.end(), [](auto& a, auto& b) { return a.first < b.first; });
    std::vector<String> lines;
    for (auto& [n, v] : fields)
        if (v.type() != rt::Type::Function) lines.push_back(n + String(" : ") + v.toString());
    return String("{\n") + String::join(lines, String(",\n")) + String("\n}");
}

// ---- achievements

void State::unlockAch(const String& name, std::optional<int32_t> increment, std::optional<int32_t> max) {
    AchEntry* e = nullptr;
    for (auto& a : ach)
        if (a.n == name) {
            e = &a;
            break;
        }
    if (!e) {
        ach.push_back({0, name, false});
        e = &ach.back();
    }
    if (increment) e->count += *increment;
    // Earned achievements are not reported again: the game service holds them already.
    if (e->unlock) return;
    int32_t progress = 100;
    if (max && *max > 0 && e->count < *max) progress = std::clamp(int32_t(int64_t(e->count) * 100 / *max), 0, 99);
    mobile::Social::reportAchievement(AchievementsMap::idOf(name), progress);
    if (max && e->count < *max) return;
    e->unlock = true;
}

void State::unlockPrevAch() {
    try {
        for (auto& a : ach)
            if (a.unlock) mobile::Social::reportAchievement(AchievementsMap::idOf(a.n), 100);
    } catch (const rt::Error&) {
    }
}

// ---- saving and loading

String State::slotPath(int32_t n) {
    return PREFIX_SAVE_PATH + SAVE_NAME + String(std::to_string(n));
}

Value State::load(const Value& def, const String& name) {
    return hxd::Save::load(def, PREFIX_SAVE_PATH + name, false, READ_ALLOWED);
}

void State::saveGame(const Ref<State>& s) {
    // A state that belongs to no slot has no file to go to: never "Qornval2null".
    if (!s->saveIndex) {
        rt::trace("Can't save a state without a slot number");
        return;
    }
    String key = SAVE_NAME + String(std::to_string(*s->saveIndex));
    CloudSave::save(key, s);
    hxd::Save::save(Value(s), PREFIX_SAVE_PATH + key, false);
    updateMainTimePlayed(s);
}

void State::saveProps() { GameProps::save(); }

void State::updateMainTimePlayed(const Ref<State>& s) {
    Value cur = GameProps::Props->get("mainTimePlayed");
    if (cur.isNumber() && cur.asNumber() == s->playTime) return;
    GameProps::Props->set("mainTimePlayed", s->playTime);
    saveProps();
}

bool State::hasSave() { return CloudSave::hasSave(); }

// ---- language

String State::getLang() {
    Value l = GameProps::Props->get("lang");
    currentLang = l.isString() ? l.asString() : String();
    if (currentLang.empty()) initLang();
    return currentLang;
}

void State::initLang() {
    Value l = GameProps::Props->get("lang");
    String taken = l.isString() ? l.asString() : String();
    // A language stored before the confirmation flag existed is chosen again, once.
    if (!GameProps::Props->get("fixBugAutoChooseLoc").isTrue()) taken = String();
    GameProps::Props->set("fixBugAutoChooseLoc", true);
    if (!taken.empty()) {
        currentLang = taken;
        return;
    }
    String code = services.deviceLang();
    if (code == "zh") code = "zhcn";
    bool known = std::find(LANGS.begin(), LANGS.end(), code) != LANGS.end();
    currentLang = known && services.resourceExists(String("extra/lang/") + code + String(".csv")) ? code : String("en");
}

bool State::isCN() { return getLang() == "zhcn"; }
bool State::isJA() { return getLang() == "ja"; }
bool State::isAsia() { return isCN() || isJA(); }
