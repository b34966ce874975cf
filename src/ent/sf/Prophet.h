// The computer-controlled opponent of the versus match (`ent.sf.Prophet`): two phases (the second
// with another texture and a particle aura rising from its bones), the decision policy run every
// frame while it stands (the rule core in Rules.h), its moves (ProphetMoves.cpp), its chance-based
// blocks and reactions, and the scripted commands "fight", "fury" and "transform".
#pragma once

#include <vector>

#include "ent/sf/Fighter.h"
#include "ent/sf/Rules.h"

namespace h3d::parts {
class Particles;
}

namespace ent::sf {

class Prophet : public Fighter {
    QV_CLASS(Prophet, Fighter)
public:
    Prophet();
    ~Prophet() override;
    bool canFight = true;
    std::vector<rt::String> bones;
    rt::Ref<h3d::parts::Particles> parts;
    bool heliBlock = false;
    bool isShoryuken = false;
    double parryBonus = 0;
    bool follow = false;
    double delay = 0;
    int32_t actionDelay = 30;
    // The policy's random source; the general one unless a test replaces it.
    rules::Random random;

    void construct(double x, double y, double z);

    void update(double dt) override;
    void remove() override;
    void play(const rt::String& name, std::optional<Sprite::PlayOptions> options = std::nullopt) override;
    void scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) override;
    void die() override;
    bool doDamage(int32_t d, std::optional<bool> fireball = std::nullopt) override;
    void initRound(double x, double y, double z) override;
    State set_state(State s) override;
    void updateState(double dt) override;

    void updatePos(std::optional<double> dx = std::nullopt, std::optional<double> dy = std::nullopt);
    bool rand(double p);
    // What the policy sees this frame.
    rules::Snapshot snapshot() const;

    // The second phase's texture and face; the aura's particle system; one aura particle.
    void secondLook();
    void auraSetup();
    void emit(double k = 1);
    static void advance(h3d::parts::Particles& P, double dt, double rise);

private:
    void enterJump(State s);
    void enterAttack(State s);
    void enterCrusher();
    void enterSpecial();
    void enterCatch();
    void enterEagle();
    void enterVictory();
    void enterParry();
    void enterHurt();
    void enterFall();
    void enterAirFall();
    void enterCatched();
    void burst();

protected:
    void releaseCallbacks() override;
};

}  // namespace ent::sf
