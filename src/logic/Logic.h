// Stand-in for the rules service until it lands: the level music, flags, items and played
// cutscenes read from the game's state; level changes and cutscenes asked for are only recorded.
#pragma once

#include <vector>

#include "hxd/res/Sound.h"
#include "rt/Function.h"

namespace ent {
class Entity;
}
namespace map {
class Trigger;
}

namespace logic {

class Logic : public rt::Object {
    QV_CLASS(Logic, rt::Object)
public:
    rt::Ref<hxd::snd::Channel> currentMusic;  // null when no music plays
    rt::Ref<hxd::res::Sound> currentSound;
    rt::Value event;  // the running event script (none in the stand-in)
    double appliedVolume = 0;  // the music volume last applied

    void construct() {}
    void dispose();
    int32_t get_volume() const;
    // Re-applies the music volume from the settings.
    int32_t set_volume(int32_t v);
    // The same sound keeps playing; another replaces it; null stops the music.
    void playMusic(const rt::Ref<hxd::res::Sound>& s);
    bool hasFlag(const rt::String& name) const;
    rt::Value getFlag(const rt::String& name) const;
    void setFlag(const rt::String& name, rt::Value v = rt::Value(true));
    bool hasRTC(const rt::String& name) const;
    // Whether the state's inventory holds at least `count` of the item.
    bool hasItem(const rt::String& name, int32_t count = 1) const;
    // Level changes and cutscenes asked for by the level's triggers: the stand-in records them.
    struct Request {
        rt::String name, anchor;  // the level and anchor, or the cutscene
        rt::Ref<map::Trigger> trigger;
    };
    std::vector<Request> gotos, rtcs;
    void goto_(const rt::String& level, const rt::String& anchor, rt::Callback<void()> onEnd, bool sound);
    void startRtc(const rt::String& name, rt::Ref<map::Trigger> t, rt::Callback<void()> onEnd);
    // Pans the camera to the entity: the stand-in arrives at once.
    void scrollTo(rt::Ref<ent::Entity> target, rt::Callback<void()> onEnd, double speed);
};

}  // namespace logic
