// The game's achievement names and the identifiers the game service knows them by.
#pragma once

#include "rt/Class.h"
#include "rt/Map.h"

class AchievementsMap : public rt::Object {
    QV_CLASS(AchievementsMap, rt::Object)
public:
    static rt::Ref<rt::StringMap> ID;
    // The identifier of a name; the empty text, which the game service ignores, for an unknown one.
    static rt::String idOf(const rt::String& name);
};
