// A save at the 3D "Foreland" of the futur period, entered at its "hilltop" anchor, its script's
// first visit already seen: the slot text the play-tests load.
#pragma once

#include <string>

#include "game/State.h"
#include "rt/Map.h"

namespace play {

inline std::string forelandSlot() {
    auto s = rt::create<State>();
    s->currentLevel = rt::String("Foreland");
    s->currentTime = 2;
    s->startAnchor = rt::String("hilltop");
    s->saveIndex = 0;
    auto rec = s->getLevel(rt::String("Foreland"));
    if (!rec->flags) rec->flags = rt::create<rt::StringMap>();
    rec->flags->set(rt::String("futurSeen"), rt::Value(true));
    return s->serializeWithoutPrevSave().utf8();
}

}  // namespace play
