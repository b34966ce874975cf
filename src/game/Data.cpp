/*
 * Parses the game database into one shared document, builds the indexes over its sheets and gives
 * out rows as typed views. A load that knows its origin first runs the plain load, then goes
 * through the rows and logs damage without stopping. The kind check walks a sheet's column list
 * recursively: the pass over all rows catches its failure row by row, while a check of a single
 * row lets it reach the caller. The reference lookups read the static indexes, so a load has to
 * come before them.
 */
#include "game/Data.h"
#include "game/MonsterRowCheck.h"

#include <map>
#include <set>
#include <string>

#include "cdb/Parser.h"
#include "rt/Array.h"
#include "rt/Enum.h"
#include "hxd/res/LoadFailure.h"
#include "rt/Error.h"
#include "rt/Excerpt.h"
#include "rt/Log.h"
#include "rt/StaticInit.h"

// The header starts these at 0, so code that reads them before this block has run sees 0 for every
// layer and both depth limits.
QV_STATIC_INIT("Const") {
    Const::SCENE_BG = 0;
    Const::SCENE_LEVEL = 1;
    Const::LAYER_UNDER = 2;
    Const::LAYER_SHADOW = 3;
    Const::LAYER_HERO = 4;
    Const::LAYER_UI = 9;
    Const::SCENE_ZNEAR = 0.2;
    Const::SCENE_ZFAR = 100;
}

static std::vector<rt::String> names(std::initializer_list<const char*> l) {
    std::vector<rt::String> v;
    for (auto* s : l) v.push_back(rt::String(s));
    return v;
}

// The order is part of the data: the column holds a number and the name stands at that position,
// so 4 is "Robot". A new name goes at the end, or existing rows change their meaning.
QV_STATIC_INIT("_Data.Npc_sfx_Impl_") {
    NpcSfx::NAMES = names({"Def", "Girl", "Old", "Child", "Robot", "SDeza", "SVadid", "SRariza", "SCeres"});
}
QV_STATIC_INIT("_Data.LevelEntry_kind_Impl_") {
    LevelEntryKind::NAMES = names({"Zelda", "Platform", "Map", "Shoot", "BeatThem"});
}
QV_STATIC_INIT("_Data.LevelData_flags_Impl_") {
    LevelDataFlags::NAMES = names({"NoAttack", "NoMonsterSlot", "NoSky", "AutoScroll", "WaterHorizon", "NoZSoilDecal",
                                   "HighCamera", "NoOutline", "StreetCamera", "BigThing"});
}

void Data::load(const rt::String& text, const rt::String& origin) {
    if (text.isNull()) rt::throwError("CDB content is null");
    // The temporary UTF-8 string lives until the call returns, which covers the view passed here.
    loadUtf8(text.utf8(), origin);
}

// With an origin this calls itself once without one, so the parsing below runs inside the wrapper
// that adds the path to a failure. The checks come after it because they read the root and columns
// it has just set; a load without an origin gets no checks at all.
void Data::loadUtf8(std::string_view utf8, const rt::String& origin) {
    if (!origin.isNull()) {
        // The failure names the file it comes from.
        hxd::res::namingFile(origin, [&] { loadUtf8(utf8); });
        // Two rows of one id in any sheet with an id column: the later is used, as an index of the
        // sheet says; the file is damaged all the same.
        if (auto sheets = cdb::member(root, "sheets").as<rt::Array>())
            for (auto& sheet : sheets->items) {
                rt::Value name = cdb::member(sheet, "name");
                if (!name.isString()) continue;
                // A throwaway index built only for its list of duplicates. It covers sheets for
                // which Data keeps no index of its own.
                auto index = rt::create<cdb::IndexId>(root, name.asString());
                for (auto& id : index->duplicates)
                    rt::log::warning("Duplicate id " + rt::excerpt(id).utf8() + " in sheet " + index->name.utf8() + " of " +
                                     origin.utf8() + ": the later row is used");
            }
        checkRows(origin);
        return;
    }
    // The root comes first, since each index is built from it.
    root = cdb::Parser::parseUtf8(utf8);
    collide = rt::create<cdb::IndexId>(root, rt::String("collide"));
    stats = rt::create<cdb::Index>(root, rt::String("stats"));
    monster = rt::create<cdb::IndexId>(root, rt::String("monster"));
    npc = rt::create<cdb::IndexId>(root, rt::String("npc"));
    active = rt::create<cdb::IndexId>(root, rt::String("active"));
    item = rt::create<cdb::IndexId>(root, rt::String("item"));
    enigma = rt::create<cdb::IndexId>(root, rt::String("enigma"));
    card = rt::create<cdb::IndexId>(root, rt::String("card"));
    deck = rt::create<cdb::IndexId>(root, rt::String("deck"));
    levelEntry = rt::create<cdb::IndexId>(root, rt::String("levelEntry"));
    levelData = rt::create<cdb::Index>(root, rt::String("levelData"));
}

namespace data_check {
namespace {

// A linear search by name that gives a null value when no sheet matches; callers use that null to
// tell a missing sheet from an empty one.
rt::Value sheetNamed(const rt::String& name) {
    if (auto sheets = cdb::member(Data::root, "sheets").as<rt::Array>())
        for (auto& s : sheets->items)
            if (cdb::member(s, "name").asString() == name) return s;
    return rt::Value();
}

[[noreturn]] void wrongKind(const rt::Value& v, const char* target, const rt::String& sheet, const rt::String& rowName,
                            const std::string& column) {
    rt::throwError(rt::Value(rt::String("Can't cast ") + v.typeName() + rt::String(" to ") + rt::String(target) +
                             rt::String(" in sheet ") + sheet + rt::String(", row ") + rowName +
                             rt::String(", column ") + rt::String(column)));
}

// Compares each filled column of a row with the sheet's declared type and throws at the first
// mismatch. The prefix grows with the nesting: entry 2 of a list column "monsters" in sheet
// "levelData" is checked against sheet "levelData@monsters", and its column "kind" is reported as
// "monsters[2].kind". The row name stays that of the outermost row.
void check(const rt::String& sheetName, const rt::Value& row, const rt::String& rowName, const std::string& prefix,
           int depth) {
    rt::Value sheet = sheetNamed(sheetName);
    auto cols = cdb::member(sheet, "columns").as<rt::Array>();
    // A sheet without a column list has nothing to compare with and passes. The depth limit ends
    // the recursion after nine levels, 0 to 8.
    if (!cols || depth > 8) return;
    for (auto& c : cols->items) {
        rt::String name = cdb::member(c, "name").asString();
        auto type = cdb::member(c, "type").as<rt::EnumValue>();
        if (name.isNull() || !type) continue;
        rt::Value v = cdb::member(row, name);
        // An empty column is allowed whatever its type, so readers still have to deal with null.
        if (v.isNull()) continue;
        std::string column = prefix + name.utf8();
        switch (type->index) {
            case 0: case 1: case 6: case 13:  // id, text, reference, file
                if (!v.isString()) wrongKind(v, "String", sheetName, rowName, column);
                break;
            case 3: case 5: case 10: case 11:  // whole numbers: int, enumeration, flags, colour
                if (!v.isNumber()) wrongKind(v, "Int", sheetName, rowName, column);
                break;
            case 4:
                if (!v.isNumber()) wrongKind(v, "Float", sheetName, rowName, column);
                break;
            case 2:
                if (!v.isBool()) wrongKind(v, "Bool", sheetName, rowName, column);
                break;
            case 8: {  // a list of sub-rows, whose sheet is "<sheet>@<column>"
                auto list = v.as<rt::Array>();
                if (!list) wrongKind(v, "Array", sheetName, rowName, column);
                rt::String sub = sheetName + rt::String("@") + name;
                for (size_t i = 0; i < list->items.size(); i++)
                    check(sub, list->items[i], rowName, column + "[" + std::to_string(i) + "].", depth + 1);
                break;
            }
            // Types not listed, such as the tile (14), pass here; checkRows looks at the tile's
            // size itself.
            default: break;
        }
    }
}

}  // namespace
}  // namespace data_check

void Data::checkRow(const rt::String& sheet, const rt::Value& row, const rt::String& rowName) {
    data_check::check(sheet, row, rowName, std::string(), 0);
}

void Data::checkRows(const rt::String& origin) {
    auto sheets = cdb::member(root, "sheets").as<rt::Array>();
    if (!sheets) return;
    auto damaged = [&origin](const rt::String& what) { rt::log::warning(what.utf8() + " of " + origin.utf8()); };
    // The ids of each sheet a reference column names, made on first use.
    std::map<std::string, std::set<std::string>> ids;
    // Returns the ids of a sheet, or null when the sheet does not exist. The pointer stays valid
    // while other sheets are added, because a std::map does not move its elements.
    auto idsOf = [&](const rt::String& name) -> const std::set<std::string>* {
        auto [it, made] = ids.try_emplace(name.utf8());
        if (made) {
            rt::Value sheet = data_check::sheetNamed(name);
            if (sheet.isNull()) return nullptr;
            if (auto lines = cdb::member(sheet, "lines").as<rt::Array>())
                for (auto& row : lines->items)
                    if (rt::Value id = cdb::member(row, "id"); id.isString()) it->second.insert(id.asString().utf8());
        }
        // A missing sheet leaves an empty set in the map after its first request. Without this
        // second lookup, the next request would take it for a sheet with no rows and report each
        // reference to it.
        return data_check::sheetNamed(name).isNull() ? nullptr : &it->second;
    };
    for (auto& sheet : sheets->items) {
        rt::String name = cdb::member(sheet, "name").asString();
        auto lines = cdb::member(sheet, "lines").as<rt::Array>();
        auto cols = cdb::member(sheet, "columns").as<rt::Array>();
        // A name with "@" belongs to the sub-rows of a list column, which the check reaches
        // through their parent row.
        if (name.isNull() || name.indexOf(rt::String("@")) >= 0 || !lines || !cols) continue;
        bool levels = name == rt::String("levelData");
        std::map<std::string, size_t> levelRows;
        for (size_t i = 0; i < lines->items.size(); i++) {
            const rt::Value& row = lines->items[i];
            rt::Value id = cdb::member(row, "id");
            // A row without a text id is named by its position from 0, so the fourth row is "#3".
            rt::String rowName = id.isString() ? id.asString() : rt::String("#" + std::to_string(i));
            // Level rows are told apart by level and time together: the same level may appear once
            // for each time.
            if (levels) {
                rowName = cdb::member(row, "level").toString() + rt::String(" (time ") + cdb::member(row, "time").toString() +
                          rt::String(")");
                // try_emplace keeps the first position, so three equal rows at 2, 5 and 7 give "#2
                // and #5" and then "#2 and #7".
                if (auto [at, fresh] = levelRows.try_emplace(rowName.utf8(), i); !fresh)
                    damaged(rt::String("Two rows for level " + rowName.utf8() + " (#" + std::to_string(at->second) + " and #" +
                                       std::to_string(i) + ") in sheet levelData"));
            }
            try {
                data_check::check(name, row, rowName, std::string(), 0);
            } catch (const rt::Error& e) {
                damaged(e.message());
                // The check stops at the first wrong value, so such a row gives one line of this
                // sort and its tiles and references are not looked at.
                continue;
            }
            for (auto& c : cols->items) {
                auto type = cdb::member(c, "type").as<rt::EnumValue>();
                rt::String column = cdb::member(c, "name").asString();
                rt::Value v = cdb::member(row, column);
                // A tile's picture cut in cells of no size draws nothing.
                if (type && type->index == 14 && !v.isNull()) {
                    rt::Value size = cdb::member(v, "size");
                    // A missing size is accepted. A text, 0 or 0.5 is reported, while 1 is the
                    // smallest number that passes.
                    if (!size.isNull() && !(size.isNumber() && size.asNumber() >= 1))
                        damaged(rt::String("Tile size ") + rt::excerpt(size.toString()) + rt::String(" in sheet ") + name +
                                rt::String(", row ") + rowName + rt::String(", column ") + column);
                }
                // Type 6 is a reference, and its first parameter names the sheet it points into.
                if (!type || type->index != 6 || type->params.empty()) continue;
                if (!v.isString() || v.asString().length() == 0) continue;
                const std::set<std::string>* target = idsOf(type->params[0].toString());
                // Only an unknown id in an existing sheet is reported; a null target, meaning that
                // the sheet itself is missing, gives no line.
                if (target && !target->count(v.asString().utf8()))
                    damaged(rt::String("No row ") + rt::excerpt(v.asString()) + rt::String(" in sheet ") + type->params[0].toString() +
                            rt::String(" for sheet ") + name + rt::String(", row ") + rowName + rt::String(", column ") + column);
            }
        }
    }
}

// Throws at the first bad figure of a monster row, while a null row passes. The kinds are checked
// first, so the conversions to a number below meet only numbers or null.
void monster_row::check(const rt::Value& row) {
    if (row.isNull()) return;
    rt::String id = cdb::member(row, "id").toString();
    Data::checkRow(rt::String("monster"), row, id);
    auto outside = [&](const char* column, double v, double most) {
        // Both limits are included. Written as a test for what is allowed, it also refuses NaN,
        // for which both comparisons are false.
        if (v >= 0 && v <= most) return;
        rt::throwError(rt::Value(rt::String("Figure ") + cdb::member(row, column).toString() + rt::String(" outside 0 to ") +
                                 rt::Value(most).toString() + rt::String(" in sheet monster, row ") + id +
                                 rt::String(", column ") + rt::String(column)));
    };
    for (const char* c : {"life", "attack", "defense", "xp"}) {
        rt::Value v = cdb::member(row, c);
        if (!v.isNull()) outside(c, v.toFloat(), monster_row::MAX_FIGURE);
    }
    rt::Value speed = cdb::member(row, "speed");
    if (!speed.isNull()) outside("speed", speed.toFloat(), monster_row::MAX_SPEED);
}

rt::Value Data::itemRow(const rt::String& id) {
    // Tested before the database, so a null id gives null even when nothing is loaded.
    if (id.isNull()) return rt::Value();
    if (!item) rt::throwError("Item rows need the game database (data.cdb), which is not loaded");
    // With the second argument an unknown id gives null; the one-argument form used for npcRef
    // fails instead.
    return item->resolve(rt::Value(id), true);
}

rt::Value Row::get(const char* name) const { return cdb::member(row_, name); }

// Null stays a null string, and a value of another kind is turned into text, so a number 12 reads
// as "12".
rt::String Row::getString(const char* name) const {
    rt::Value v = get(name);
    return v.isString() ? v.asString() : v.isNull() ? rt::String() : v.toString();
}

NpcRow MonsterRow::npcRef() const { return NpcRow(Data::npc->resolve(get("npcRef"))); }

DeckRow CardRow::deck() const { return DeckRow(Data::deck->resolve(get("deck"))); }

// An entry without a kind never touches the monster index. Callers test the view as a bool before
// reading fields from it.
MonsterRow DataRefs::monsterKind(const rt::Value& entry) {
    rt::Value kind = cdb::member(entry, "kind");
    return kind.isNull() ? MonsterRow() : MonsterRow(Data::monster->resolve(kind));
}

CardRow DataRefs::cardOf(const rt::Value& entry) {
    rt::Value id = cdb::member(entry, "cardId");
    return id.isNull() ? CardRow() : CardRow(Data::card->resolve(id));
}

// Builds a new record on each call, so a caller can change its weapon without altering the default
// for others.
rt::Ref<rt::Anon> Const::defaultWeapon(double pushback) {
    auto w = rt::create<rt::Anon>();
    w->set(rt::String("pushback"), rt::Value(pushback));
    for (const char* k : {"range", "arc", "reload", "lateness", "rootTime"}) w->set(rt::String(k), rt::Value(0.0));
    return w;
}
