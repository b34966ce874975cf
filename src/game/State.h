// The player's progress record: everything a save slot keeps, its defaults and repairs, the
// record-level operations, achievements, the ready-made chapter states and the language choice.
// Saved as the tagged text serialization of the class instance; its sub-records are written as
// anonymous records and checked field by field when read.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "game/OrderedDict.h"
#include "hxd/Save.h"
#include "rt/Class.h"
#include "rt/Map.h"

// Bits of State.heroFlags, from bit 0 up.
enum class EntityFlag { FBox, FServ, FCanJump, FAct2, FAct3, FEnd, FUseRed, FUseGreen };
QV_ENUM(EntityFlag)

// The story's progression steps, in order; State::get builds the state of the start of each.
enum class Step {
    Pre, Intro, Start, Village, Forest, Forest2, MPass, Jail, Col, Sewers, Capital, Ghost, DCamp, Futur,
    Catacombs, FCapital, Library, WClimb, Shoot, SF, MagiIsland, PCapital, Runner, Mine, Reno, Labo, Act2,
    GetVadid, Keys, Dd, NCave, Vq, Sylves, Demonia, Demonia1, Demonia11, Demonia2, Demonia3, Demonia4,
    Demonia5, Demonia6, Demonia7, Demonia8, Demonia9, DemoniaEnd, Wing, Antik, Glitch, GotKeys, Act3,
    BigThing, Final, All, Shoot2, RebossDD, ZBoss, PBoss, SBoss, KillBoss, End,
};
QV_ENUM(Step)

struct HeroLevel {
    int32_t attack = 0, defense = 0, level = 0, life = 0, xp = 0;
};
struct InventoryEntry {
    rt::String kind;
    int32_t qty = 0;
};
struct TeamMember {
    rt::String k;
    int32_t life = 0, mp = 0;  // -1: full
};
struct AllyRecord {
    int32_t unlock = 0;
};
struct Troops {
    int32_t Archer = 0, Catapult = 0, Demon = 0, Fame = 0, Knight = 0, Paladin = 0, Recruit = 0, Soldier = 0;
};
struct SylvesRecord {
    bool danger = false;
    rt::Ref<rt::IntMap> dr;
    std::vector<int32_t> killed;
    bool mush = false;
};
struct AchEntry {
    int32_t count = 0;
    rt::String n;
    bool unlock = false;
};
struct TimeEntry {
    double fpsMin = 0, fpsTime = 0, time = 0;
    rt::String l;
    int32_t t = 0;
};

// The persistent record of one level; shared, since callers keep and change it.
class LevelRecord : public rt::Object {
public:
    rt::Ref<rt::IntMap> actives;
    std::vector<int32_t> check;
    int32_t deathCount = 0;
    rt::Ref<rt::StringMap> flags;
    int32_t minLevel = 0;
    int32_t minLife = 0;  // 10000: none yet
    // A flag counts as true only when it holds the value true.
    bool flag(const char* name) const { return flags && flags->get(rt::String(name)).isTrue(); }
};

class State : public rt::Object {
    QV_CLASS(State, rt::Object)
public:
    // The record's fields, in the order the save file writes them. Containers read as empty when a
    // file holds null for them; records that may be absent are optional.
    std::optional<int32_t> saveIndex;
    rt::String currentLevel;
    std::optional<int32_t> currentTime;
    rt::String startAnchor;
    rt::String mainHero;
    double heroX = 0, heroY = 0, heroZ = 0;
    std::optional<int32_t> heroDir;
    std::optional<int32_t> heroFlags;
    int32_t life = 0;
    rt::Ref<rt::StringMap> playerCharNames;
    rt::Ref<rt::StringMap> doneRtc;
    std::vector<InventoryEntry> inventory;
    std::vector<rt::String> equip;
    std::optional<OrderedDict<AllyRecord>> teamPersist;
    std::vector<TeamMember> team;
    std::vector<rt::String> pendingRtc;
    int32_t gold = 0;
    std::optional<HeroLevel> level;
    int32_t currentAlly = 0;
    rt::Ref<rt::StringMap> globalFlags;
    OrderedDict<rt::Ref<LevelRecord>> levelData;
    std::optional<Troops> tacticsTroups;
    std::optional<SylvesRecord> sylves;
    std::optional<int32_t> sylvesTime;
    double playTime = 0;
    std::optional<int32_t> gameMode;
    rt::String prevSave;
    int32_t menu = 0;
    int32_t sfLostRounds = 0;
    std::vector<rt::String> cards;
    std::vector<AchEntry> ach;
    std::vector<TimeEntry> times;
    double lockedTime = 0;

    // Class-level fields.
    static std::vector<rt::String> LANGS;
    static rt::String SAVE_NAME;
    static rt::String PREFIX_SAVE_PATH;
    static rt::String currentLang;
    // The classes a save file may hold.
    static const hxd::Save::Allowed READ_ALLOWED;

    // What the record asks of the game database, the rules service and the platform. The data,
    // rules and start-up layers install theirs; until then the defaults answer "not found".
    struct Services {
        std::function<rt::Value(const rt::String& id)> itemRow;   // a row with `equip`, `price`, `name`
        std::function<rt::Value(const rt::String& id)> npcRow;    // a row with `name`
        std::function<void(HeroLevel& lvl, const rt::String& who)> levelUp;
        std::function<int32_t(int32_t level)> nextXPLevel;
        std::function<rt::String()> deviceLang;                   // the platform's language code
        std::function<bool(const rt::String& path)> resourceExists;
    };
    static Services services;
    // What the program installs at start-up: rows from the loaded game database, resource
    // existence through the current loader, the device language from the locale environment;
    // level-up fails with a text naming the missing game rules until they exist.
    static Services programServices();

    // A blank record with its defaults.
    void construct();
    // Completes and repairs a state as a game starts with it (the title's, a slot's).
    void init();
    // What a slot holds past what play can make of it (the hero's life outside 1 to his level's,
    // gold outside 0 to 9,999) is told in one line naming the slot and taken into range: the
    // life as full, gold as its nearest end.
    void boundSaved();

    rt::Ref<LevelRecord> getLevel(const rt::String& name = rt::String());
    bool addTeam(const rt::String& k);
    bool removeTeam(const rt::String& k);
    bool hasTeam(const rt::String& k) const;
    TeamMember* getTeam(const rt::String& k);
    void heal();
    int32_t get_maxLife() const;
    rt::Value getEquip(int32_t slot) const;
    rt::String getName(const rt::String& id) const;
    rt::String toString() const override;

    // Achievements.
    void unlockAch(const rt::String& name, std::optional<int32_t> increment = std::nullopt,
                   std::optional<int32_t> max = std::nullopt);
    void unlockPrevAch();

    // Saving and loading (the files of the documents folder).
    static rt::Value load(const rt::Value& def, const rt::String& name = "save");
    // The same read, telling an absent file from a damaged one (which is set aside).
    static hxd::Save::Read read(const rt::String& name);
    // Saves the state in its slot: the cloud copy, then the slot's file. A state whose text a read
    // would refuse (nested too deep, too large) is not saved at all: one line says so and the
    // slot keeps its last save. False when nothing was saved.
    static bool saveGame(const rt::Ref<State>& s);
    // The line of a save refused for `why`.
    static void refuseSave(const State& s, const rt::String& why);
    static std::string refusalLine(const std::string& slot, const std::string& why);
    static void saveProps();
    static void updateMainTimePlayed(const rt::Ref<State>& s);
    static bool hasSave();
    // The slot file name of slot n, without ".sav".
    static rt::String slotPath(int32_t n);

    // The ready-made state of the start of a chapter.
    static rt::Ref<State> get(Step step);

    // Language choice.
    static rt::String getLang();
    static void initLang();
    // Whether the game has texts for the code: one of LANGS with its translation file.
    static bool hasTexts(const rt::String& code);
    // A language whose texts cannot be used (a damaged file): answered as "en" for the rest of
    // the run, whatever the settings name.
    static void refuseLanguage(const rt::String& code);
    static bool isCN();
    static bool isJA();
    static bool isAsia();

    // The serialized record with its own earlier copy left out, so that copies never nest.
    rt::String serializeWithoutPrevSave();
};
