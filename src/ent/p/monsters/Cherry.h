// The runner boss Cherry: driven by the level script's special "runner". With "boss" it fills its
// life bar and fights in a room, standing between actions drawn from a bag of eleven leaps, kicks,
// kick jumps and hop runs; with anything else it chases: it drops in beyond the view's right edge,
// runs off right faster and faster, jumps walls, gaps and objects, turns to slash when asked and
// leaves the level two tiles past the edge. Its death freezes it for the script to go on.
#pragma once

#include <vector>

#include "ent/p/Mob.h"

namespace ent::p::monsters {

class Cherry : public Mob {
    QV_CLASS(Cherry, Mob)
public:
    double sleep = 0;
    double roomPivotX = 0;
    std::vector<int32_t> actions;  // the bag not yet drawn
    rt::Callback<void()> onStart;  // the script's continuation, run when the entrance ends
    rt::Value special;             // the argument the chase was started with
    double refill = 0;             // the entrance's life, kept unrounded
    int32_t lastAction = -1;       // the action drawn last, for tests

    void construct(const rt::String& kind, double x, double y);
    void update(double dt) override;
    void scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) override;
    void die() override;
    void hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra = rt::Value()) override;
    void initC() override;
    MobState set_state(MobState s) override;
    void updateState(double dt) override;

    void set_wkind(WeaponKind k);
    void updateRun(double dt);
    void setActions();
    bool objectCollide(double x, double y);

    // The right edge of the view, in tiles.
    double viewRight() const;
    // Steps of rest between actions and bolts of a kick jump, by the game's difficulty.
    int32_t restSteps() const;
    int32_t kickJumpBolts() const;

protected:
    void releaseCallbacks() override;

private:
    double facing() const;
    void facePivot();
    void entrance();
    void draw();
    void leap(bool fromKick);
    void kick();
    void kickJump(bool thenLeap);
    void hopRun();
    void chase();
    void slash();
    void longAttack(int32_t run);
    // Whether the chase started as `run` is still on (a second "runner" starts another).
    bool chasing(int32_t run) const { return state == MobState::Special && chaseRun == run; }
    int32_t chaseRun = 0;
    void obstacleJump();
    bool jumping = false;
};

}  // namespace ent::p::monsters
