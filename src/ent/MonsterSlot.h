// A monster spawn point (`ent.MonsterSlot`): an invisible entity where the level places a monster.
// It wakes its monster through the game mode's monster factory when the camera comes near, puts it
// back to sleep when the camera is far and the monster off screen, and ends with its monster. The
// level script's name for the monster follows whichever object stands for it.
#pragma once

#include "ent/FighterBase.h"

namespace ent {

class MonsterSlot : public Entity {
    QV_CLASS(MonsterSlot, Entity)
public:
    using DieHandler = FighterBase::DieHandler;

    rt::String mkind;
    rt::Ref<FighterBase> monster;  // null while asleep
    rt::Value value;
    rt::String oldExtra;  // the spawn tile's overlay before "MobOnly"; null when not marked
    bool allowSleep = false;
    rt::String id;
    DieHandler onDieEvent;

    void construct(const rt::String& mkind, const rt::String& id, const rt::Value& value, double x, double y);
    void init() override;
    void add() override;
    // The wake and sleep rule; the base update does not run.
    void update(double dt) override;
    void remove() override;
    void scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) override;
    // Wakes the monster; with false it will never sleep again.
    void wakeup(bool allow);
    // The handler the monster calls when it dies.
    void onMonsterDie(rt::Callback<void()> next);

    // The wake radius and whether the sleep distance is passed, for the camera at (cx, cy).
    struct Distances {
        bool wake = false, sleep = false;
    };
    Distances distances(double cx, double cy);

protected:
    void releaseCallbacks() override;

private:
    bool blocksTile() const;
    void bindName(const rt::Value& who);
    bool buildFailed_ = false;  // the monster's row failed to build: no more tries in this level
};

}  // namespace ent
