// A non-player character (`ent.Npc`): townspeople, guards, talking trees, fairies, the allies in
// person. It stands, or patrols along the level's chain of `Patrol` triggers, turns, falls, idles
// and blinks; the hero talks to it with the action button and duels it at cards by striking it; the
// level scripts give it a dozen named actions of its own.
#pragma once

#include <functional>

#include "ent/Actionable.h"
#include "game/Action.h"

namespace h2d {
class Anim;
}
namespace h3d::scene {
class Object;
}
namespace map {
class Trigger;
}

namespace ent {

class Npc : public Actionable {
    QV_CLASS(Npc, Actionable)
public:
    rt::String npcKind;
    rt::Ref<map::Trigger> patrol;  // the trigger being walked; null while standing or waiting
    bool talking = false;
    double zAcc = 0;
    double time = 0;
    bool autoTurn = false;
    bool restoreRot = false;
    bool patrolInv = false;
    double lastDialog = 0;  // wall-clock seconds at which the last talk ended
    rt::Callback<void(Continuation)> patrolEnd;
    rt::Ref<h3d::scene::Object> book;
    bool allowGravity = false;
    bool noRecal = false;
    rt::Ref<h2d::Anim> fx;
    rt::String card;
    rt::Callback<void(rt::Callback<void(bool)>)> cardScript;

    Npc();
    ~Npc() override;
    // At (x, y) in tiles; without an id the kind with its first letter in lower case.
    void construct(const rt::String& kind, const rt::String& id, const rt::String& card, double x, double y);

    void setZ() override;
    bool move(double dx, double dy) override;
    void update(double dt) override;
    void play(const rt::String& name, std::optional<Sprite::PlayOptions> options = std::nullopt) override;
    void scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) override;
    rt::String getActionTip() override;
    void heroHit() override;
    bool heroAction(rt::Callback<void()> onStart, rt::Callback<void()> onEnd) override;

    void nextPatrol(const rt::Ref<map::Trigger>& previous);
    static int32_t toDir(const rt::Value& direction);
    // Runs the action inside a talk that turns both characters towards each other.
    void talkSequence(rt::Callback<void(Continuation)> action, rt::Callback<void()> onEnd);
    void playCards();

    // The wall clock the talk guard reads (seconds); the frame clock's by default.
    static std::function<double()> clock;

protected:
    void releaseCallbacks() override;

private:
    void turn(double dt);
    void patrolStep(double dt);
    void duelChallenge(Continuation end);
};

}  // namespace ent
