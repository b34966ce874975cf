/*
 * Holds the list of achievement names and a map from each name to its identifier, which here is
 * the name itself. The map is filled from the list during static initialization, and idOf then
 * answers from it.
 */
#include "game/AchievementsMap.h"
#include "rt/Reflect.h"
#include "rt/StaticInit.h"

// Null until the static initializer below has run.
rt::Ref<rt::StringMap> AchievementsMap::ID;

QV_REFLECT(AchievementsMap, "AchievementsMap") { b.staticField("ID", &AchievementsMap::ID); }

const std::vector<const char*>& AchievementsMap::names() {
    // Built on the first call, so the initializer can use it whatever the order of static
    // initialization.
    static const std::vector<const char*> all = {
        "lvl",      "worldmap", "cardgame", "pokerface", "collector", "flyingm",   "deza",
        "vadid",    "rariza",   "finap",    "menosp",    "rarizap",   "starp",     "tombr",
        "scholar",  "gold",     "future",   "dual",      "mma",       "bridge",    "dragon",
        "sylves",   "battle",   "antik",    "glitch",    "match",     "fragments", "mgs",
        "hero",     "creeper",  "doubletap", "zelda",    "bioshock",  "sylves2",   "lostviking",
        "chitchat", "trim",     "weed"};
    return all;
}

QV_STATIC_INIT("AchievementsMap") {
    AchievementsMap::ID = rt::Ref<rt::StringMap>(new rt::StringMap());
    for (const char* n : AchievementsMap::names()) AchievementsMap::ID->set(rt::String(n), rt::Value(n));
}

rt::String AchievementsMap::idOf(const rt::String& name) {
    // Before the map exists, the result is the same empty text as for an unknown name.
    rt::Value id = ID ? ID->get(name) : rt::Value();
    return id.isString() ? id.asString() : rt::String("");
}
