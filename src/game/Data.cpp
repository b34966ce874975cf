#include "game/Data.h"

#include "cdb/Parser.h"
#include "rt/Error.h"
#include "rt/StaticInit.h"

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
    loadUtf8(text.utf8(), origin);
}

void Data::loadUtf8(std::string_view utf8, const rt::String& origin) {
    if (!origin.isNull()) {
        // The failure names the file it comes from.
        try {
            loadUtf8(utf8);
        } catch (const rt::Error& e) {
            rt::throwError(rt::Value(e.message() + rt::String(" in ") + origin));
        }
        return;
    }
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

rt::Value Row::get(const char* name) const { return cdb::member(row_, name); }

rt::String Row::getString(const char* name) const {
    rt::Value v = get(name);
    return v.isString() ? v.asString() : v.isNull() ? rt::String() : v.toString();
}

NpcRow MonsterRow::npcRef() const { return NpcRow(Data::npc->resolve(get("npcRef"))); }

DeckRow CardRow::deck() const { return DeckRow(Data::deck->resolve(get("deck"))); }

MonsterRow DataRefs::monsterKind(const rt::Value& entry) {
    rt::Value kind = cdb::member(entry, "kind");
    return kind.isNull() ? MonsterRow() : MonsterRow(Data::monster->resolve(kind));
}

CardRow DataRefs::cardOf(const rt::Value& entry) {
    rt::Value id = cdb::member(entry, "cardId");
    return id.isNull() ? CardRow() : CardRow(Data::card->resolve(id));
}

rt::Ref<rt::Anon> Const::defaultWeapon(double pushback) {
    auto w = rt::create<rt::Anon>();
    w->set(rt::String("pushback"), rt::Value(pushback));
    for (const char* k : {"range", "arc", "reload", "lateness", "rootTime"}) w->set(rt::String(k), rt::Value(0.0));
    return w;
}
