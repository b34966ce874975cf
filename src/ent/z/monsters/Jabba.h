// The lake boss Jabba (kind "ZJabba"), of the 3D levels only. He swims clockwise around a
// rounded square in the arena's water, fires meteor volleys from it, climbs onto the shore at the
// middle of a side to attack from there (a meteor rain, his fire breath, a bite), and can only be
// hurt once stunned, which only his own balls struck back at him while he stands on the shore do.
// The fight has three phases, one per third of his life; the level script brings him in
// ("spawn"), puts him in the water ("battle") and answers his scream between phases ("scream").
#pragma once

#include <vector>

#include "ent/z/Mob.h"
#include "h3d/parts/Particles.h"
#include "h3d/scene/Light.h"
#include "hxd/snd/Channel.h"


namespace ent::z::monsters {

class Jabba : public Mob {
    QV_CLASS(Jabba, Mob)
public:
    double ray = 0;  // half-side of the swim circuit
    double ox = 0, oy = 0;  // the arena's centre
    bool isVulnerable = false;
    int32_t hitTime = 0;  // ball hits since the attack plan was made
    rt::Value screamEvent;  // the script's handler of a new phase
    double waterZ = 0;
    rt::Ref<hxd::snd::Channel> chanswim;
    int32_t power = 0;  // the phase, 0 to 2
    std::vector<int32_t> atkList;  // 1 swim attack, 2 shore attack, 0 pause
    int32_t dr = 6;  // corner radius
    // A wake emitter: a bone of the model, an offset in the model's frame and a random radius.
    struct Emitter {
        rt::Ref<h3d::scene::Object> b;
        double dx = 0, dy = 0;
        rt::String name;
        double r = 0;
    };
    std::vector<Emitter> emitters;
    rt::Ref<h3d::parts::Particles> parts;  // the wake's splashes
    rt::Ref<h3d::scene::PointLight> light;  // the death's light
    rt::Ref<Sprite> burst;  // the death's burst model (removed when it has played)

    // Fails when the sprite is not a 3D model: the boss exists only in 3D levels.
    void construct(const rt::String& kind, double x, double y);

    bool hit(Entity* attacker, std::optional<double> x = std::nullopt, std::optional<double> y = std::nullopt,
             std::optional<double> z = std::nullopt, std::optional<bool> force = std::nullopt) override;
    void update(double dt) override;
    void scriptSpecial(const rt::String& name, const rt::Value& args, rt::Callback<void()> onEnd) override;
    void die() override;
    void hurt(Entity* attacker, const rt::Ref<rt::Anon>& weapon, const rt::Value& extra = rt::Value()) override;
    void initC() override;
    void set_state(const MobState& s) override;
    void updateState(double dt) override;

protected:
    // Out of the game's list: the script's scream handler and the model's end handler, which hold
    // him, go too.
    void releaseCallbacks() override;

public:

    void set_wkind(WeaponKind k);
    void setAtkList();
    void swimAttack();
    void attack();
    void goSwim();
    bool ready(double offset);
    void setEmitters(const rt::String& name);
    void addEmitter(const char* bone, double dx, double dy, double r);
    void updateEmitters(double dt);
    // The camera of the introduction: near plane and near blur set aside while the model's own
    // camera films him, and restored after.
    void cutsceneCamera(bool on);

    // The phase of a life against the row's life: 3 − ⌈3 × life ÷ row⌉, kept within 0 to 2.
    static int32_t phaseOf(int32_t life, int32_t rowLife);
    // The unit step of the facing direction (from the rotation): (1, 0) right, (0, 1) down...
    void facing(double& dx, double& dy) const;
    int32_t rowLife() const;
    // The grid pattern's lines: K values around c over the reach, one inner line taken out.
    static std::vector<double> gridLines(double c, double reach, int32_t k, int32_t removed);
    struct Volley {
        int32_t points, pairs, perPoint, aimed;
        double gap;  // steps between aimed meteors
    };
    static Volley volleyOf(int32_t power, bool mode0);

private:
    bool done_ = false;
    void enterTurn();
    void enterAttack();
    void enterStun();
    void volley();
    void patternStart();
    void breath();
    void shiftBoxes(double k);
    // A bone's world position (the sprite's, 2 above the water, when the model lacks it).
    void bone(const char* name, double& x, double& y, double& z);
    void meteor(const char* boneName, double bx, double by, double bz, std::optional<double> sleep, double tx, double ty,
                std::vector<rt::Ref<Entity>>* out = nullptr);
    bool mode0() const;
    double savedNear_ = -1;  // the scene camera's near plane during the introduction
    rt::Ref<h3d::parts::Particles> flames_;  // the death's flames
    void deathFx();
    double powerBudget_ = 0;  // steps of drop flight left before "getPower" continues
    void powerDrops(const rt::Ref<Entity>& vadid);
    void flameBurst(int n);
};

}  // namespace ent::z::monsters
