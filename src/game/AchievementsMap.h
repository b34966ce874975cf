// The game's achievement names and the identifiers the game service knows them by.
#pragma once

#include "rt/Class.h"
#include "rt/Map.h"

#include <vector>

class AchievementsMap : public rt::Object {
    QV_CLASS(AchievementsMap, rt::Object)
public:
    static rt::Ref<rt::StringMap> ID;
    // The names, in the table's order.
    static const std::vector<const char*>& names();
    // The identifier of a name; the empty text, which the game service ignores, for an unknown one.
    static rt::String idOf(const rt::String& name);
};
