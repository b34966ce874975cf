// The fighter base of the versus match (`ent.sf.Fighter`): the fighting state, life and power
// gauges, round wins, gravity over a fixed ground height, the body box blows are tested against,
// the damage rule that fills both power gauges, knock-back slides, the pushing apart of two close
// fighters, and the states both fighters enter the same way (stand, wait, fireball, death, victory).
// Also the helpers of every move: faces, sounds, state-guarded callbacks, drifts and bone points.
#pragma once

#include <optional>

#include "ent/FighterBase.h"
#include "ent/sf/State.h"

class Sprite3d;
namespace h3d::scene {
class Object;
class PointLight;
class Mesh;
}  // namespace h3d::scene
namespace logic {
class StreetFighter;
}

namespace ent::sf {

class Fighter : public FighterBase {
    QV_CLASS(Fighter, FighterBase)
public:
    Fighter();
    ~Fighter() override;
    State state = State::Sleep;
    bool moveLock = false;
    rt::Ref<Fighter> target;
    int32_t maxLife = 150;
    double power = 0;
    int32_t win = 0;
    rt::Ref<logic::StreetFighter> sf;
    rt::Ref<h3d::scene::PointLight> pt;
    double speed = 0, speedRef = 0;
    double zAcc = 0, zMin = 0, zMax = 0, dz = 0;
    bool hitable = true;
    bool isDown = false;
    bool isHadoken = false;
    double hitFreeze = 0;
    rt::String exprSuff;  // null for none
    bool noSuffix() const;
    rt::String suffix() const;  // the face images' suffix, "" for none
    rt::Ref<h3d::scene::Object> lhand, rhand, lfoot, rfoot;
    bool gravity = true;
    double oz = 0;
    rt::Ref<h3d::scene::Mesh> box;

    void construct(const EntityKind& kind, double x, double y, double z);

    void update(double dt) override;
    void remove() override;
    void setAnimOptions(const rt::String& name, Sprite::PlayOptions& options) override;

    // ---- virtual operations added, in slot order
    virtual bool doDamage(int32_t d, std::optional<bool> fireball = std::nullopt);
    virtual void initRound(double x, double y, double z);
    virtual State set_state(State s);
    virtual void updateState(double dt);

    bool get_isGround() const;
    void set_wkind(WeaponKind k);
    void slide(std::optional<double> factor = std::nullopt);
    bool hitTest(std::optional<double> r, double x, double z);
    void updateZBounds();
    void victory();
    void updateZ(double dt);
    // Whether the two fighters' heights meet (neither is over the other's head).
    bool bodiesMeet() const;
    // The x a horizontal move to x may reach: short of the other fighter's body while their
    // heights meet (rules::bodyStop), except while this one throws or is thrown, which carries
    // one over the other.
    double bodyStop(double x) const;
    // A horizontal move: x clamped into the arena, then stopped at the other fighter's body.
    void moveX(double x);

    // ---- helpers of the moves
    Sprite3d* sprite3d() const;
    double scaleX() const;
    void setScaleX(double s);
    void faceTarget();
    // The action of Sleep: "stand" and the resting face.
    void sleepPose();
    void face(const char* mouth, const char* eyes);
    void sound(const char* path);
    void anim(const char* name, std::optional<bool> smooth, std::optional<bool> loop, std::optional<double> speed = {},
              rt::Callback<void()> onEnd = nullptr);
    // An end callback that runs only while the state is still s.
    rt::Callback<void()> ifStill(State s, rt::Callback<void()> f);
    // A per-frame check on the fighter's own queue; it ends when it returns true.
    void everyFrame(rt::Callback<bool(double)> f);
    void after(double seconds, rt::Callback<void()> f);
    // A drift: x moves by sign speed scale v dt, clamped to the arena; v decays, never below floor.
    // It runs while `keep` holds.
    void drift(double sign, double v, double decay, double floor, rt::Callback<bool()> keep);
    // In the air after a jump: the sideways drift of a front or back jump, then the landing's
    // animation ("jump" + step and its front and back kinds, or the air attack's end) and Stand.
    void landingCheck(State jump, const char* step);
    // Thrown in the air: the backward drift from speed v0, then on the ground the death's end or
    // the fall and, 0.5 s later, standing up (`guarded`: only while still in AirFall then).
    void airFallLanding(double v0, bool guarded);
    // A bone's origin in world space (x, y, z).
    struct Point {
        double x = 0, y = 0, z = 0;
    };
    Point bonePoint(const rt::Ref<h3d::scene::Object>& bone) const;
    double currentFrame() const;
    double frameCount() const;
    rt::String currentAnim() const;
    bool isProphetKind() const;
    int32_t phase() const;
    bool isKO() const;
    void shakeAt(rt::Ref<Entity> source, double time, double strength);
    // The hit check of an attack: every frame until the first successful hit test (or the state
    // changed); damage d through doDamage, an impact flash and a sound when accepted. `gate` may
    // skip a frame's test (Skip) or end the check (End); `onTouch` runs on a successful test.
    enum Gate : int32_t { Test, Skip, End };
    void hitCheck(State s, rt::Ref<h3d::scene::Object> bone, double dxForward, double dzUp, int32_t d,
                  const char* hitSound, rt::Callback<int32_t()> gate = nullptr, rt::Callback<void()> onTouch = nullptr);

protected:
    void releaseCallbacks() override;
};

}  // namespace ent::sf
