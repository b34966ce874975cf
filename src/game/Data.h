// The game database "data.cdb": the parsed document and the game's indexes over its sheets, with
// thin typed views of the rows the game reads. Rows are the shared records that scripts and
// translation see; references to other sheets resolve when asked.
#pragma once

#include <string_view>
#include <vector>

#include "cdb/Index.h"

class Data {
public:
    static inline rt::Value root;
    static inline rt::Ref<cdb::IndexId> collide;
    static inline rt::Ref<cdb::Index> stats;
    static inline rt::Ref<cdb::IndexId> monster;
    static inline rt::Ref<cdb::IndexId> npc;
    static inline rt::Ref<cdb::IndexId> active;
    static inline rt::Ref<cdb::IndexId> item;
    static inline rt::Ref<cdb::IndexId> enigma;
    static inline rt::Ref<cdb::IndexId> card;
    static inline rt::Ref<cdb::IndexId> deck;
    static inline rt::Ref<cdb::IndexId> levelEntry;
    static inline rt::Ref<cdb::Index> levelData;

    // Parses the document and builds the indexes in order; a missing sheet stops there. With the
    // origin (the file's path), a failure's text ends with " in " and the path.
    static void load(const rt::String& text, const rt::String& origin = rt::String());
    // The same from the document's UTF-8 bytes as the pack holds them.
    static void loadUtf8(std::string_view utf8, const rt::String& origin = rt::String());

    // Checks a row of a sheet against the sheet's column types, its lists of sub-rows included: a
    // value of another kind (a text in a number column of a damaged database) fails with the
    // conversion's message followed by the sheet, the row (as `rowName` names it) and the column,
    // before any code reads it without telling where it was.
    static void checkRow(const rt::String& sheet, const rt::Value& row, const rt::String& rowName);
    // Every row of the database just read from `origin`: a value of the wrong kind, a reference
    // to a row that does not exist, two rows for one level each give one line naming the file,
    // the sheet, the row and the column. The game goes on with the rest.
    static void checkRows(const rt::String& origin);

    // The item sheet's row of an id, the one lookup every reader of item rows goes through: null
    // for a null id or one without a row; without a loaded database it fails naming it (an item
    // is never taken for unknown because the database is missing).
    static rt::Value itemRow(const rt::String& id);
};

// Value-name lists of the enumerated columns.
struct NpcSfx {
    static inline std::vector<rt::String> NAMES;
};
struct LevelEntryKind {
    static inline std::vector<rt::String> NAMES;
};
struct LevelDataFlags {
    static inline std::vector<rt::String> NAMES;
};

// A typed view of one database row (the row itself stays shared).
class Row {
public:
    Row() = default;
    explicit Row(rt::Value row) : row_(std::move(row)) {}
    explicit operator bool() const { return !row_.isNull(); }
    const rt::Value& value() const { return row_; }

    rt::Value get(const char* name) const;
    int getInt(const char* name) const { return get(name).toInt(); }
    double getFloat(const char* name) const { return get(name).toFloat(); }
    rt::String getString(const char* name) const;
    bool getBool(const char* name) const { return get(name).isTrue(); }
    rt::String id() const { return getString("id"); }

protected:
    rt::Value row_;
};

struct NpcRow : Row {
    using Row::Row;
    rt::String name() const { return getString("name"); }
    int sfx() const { return getInt("sfx"); }
    bool hasPortrait() const { return getBool("hasPortrait"); }
};

struct MonsterRow : Row {
    using Row::Row;
    rt::String name() const { return getString("name"); }
    int life() const { return getInt("life"); }
    int attack() const { return getInt("attack"); }
    int defense() const { return getInt("defense"); }
    int xp() const { return getInt("xp"); }
    int flags() const { return getInt("flags"); }
    double speed() const { return getFloat("speed"); }
    // The character row named by `npcRef`; fails with "Missing npc.<id>" when there is none.
    NpcRow npcRef() const;
};

struct ItemRow : Row {
    using Row::Row;
    rt::String name() const { return getString("name"); }
    rt::String desc() const { return getString("desc"); }
    int index() const { return getInt("index"); }
};

struct DeckRow : Row {
    using Row::Row;
    int index() const { return getInt("index"); }
};

struct CardRow : Row {
    using Row::Row;
    rt::String name() const { return getString("name"); }
    int attack() const { return getInt("attack"); }
    int cost() const { return getInt("cost"); }
    int life() const { return getInt("life"); }
    DeckRow deck() const;
};

struct LevelEntryRow : Row {
    using Row::Row;
    int kind() const { return getInt("kind"); }
    rt::String music() const { return getString("music"); }
};

namespace DataRefs {
// An entry of a level's `monsters`: its monster row, or an empty view when `kind` is null.
MonsterRow monsterKind(const rt::Value& entry);
// An entry of a deck's `list`: its card row, or an empty view when `cardId` is null.
CardRow cardOf(const rt::Value& entry);
}  // namespace DataRefs

// Constants of the game's scenes and the default weapon.
struct Const {
    static inline int SCENE_BG = 0, SCENE_LEVEL = 0, LAYER_UNDER = 0, LAYER_SHADOW = 0, LAYER_HERO = 0, LAYER_UI = 0;
    static inline double SCENE_ZNEAR = 0;
    static inline int SCENE_ZFAR = 0;
    // A weapon record with that pushback and every other setting 0.
    static rt::Ref<rt::Anon> defaultWeapon(double pushback = 0.3);
};
