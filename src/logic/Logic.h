// Stand-in for the rules service until it lands: the level music, flags, items and played
// cutscenes read from the game's state; level changes and cutscenes asked for are only recorded.
#pragma once

#include <optional>
#include <vector>

#include "hxd/res/Sound.h"
#include "rt/Array.h"
#include "rt/Function.h"

namespace ent {
class Entity;
class FighterBase;
}  // namespace ent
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

    Logic();
    ~Logic() override;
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

    // Stand-ins of what the entities ask of the rules service until it lands.
    // The damage of a blow: a damage token's amount, a power token's level, else 1; at least 1.
    int32_t calcDamages(ent::FighterBase* target, ent::Entity* attacker, const rt::Ref<rt::Anon>& weapon);
    rt::Ref<ent::Entity> lastAttacker;  // of the last damage asked for
    // Card duels are open once the capital's introduction was seen, while the hero is free.
    bool canPlayCards() const;
    std::vector<rt::String> ownedCards;
    bool hasCard(const rt::String& id) const;
    // A question to the player: answered at once with `autoAnswer` when set, else kept in
    // `pendingAnswer` for whoever answers.
    std::optional<bool> autoAnswer;
    rt::Callback<void(bool)> pendingAnswer;
    std::vector<rt::String> said;  // every question and line, in order
    void ask(ent::Entity* speaker, const rt::String& text, rt::Callback<void(bool)> answer);
    // A line said by the speaker; ends at once.
    void dialog(ent::Entity* speaker, const rt::String& text, rt::Callback<void()> onEnd);
    // Gives an item or a card (the card joins the owned ones); ends at once.
    void getItem(const rt::Value& item, bool flag, const rt::String& card, rt::Callback<void()> onEnd);
    int32_t xpGiven = 0;
    void giveXP(const rt::String& who, int32_t amount) { xpGiven += amount; }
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
