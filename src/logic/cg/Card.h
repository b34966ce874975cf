// One playing card of the 3D card duel (`logic.cg.Card`): the card model lying in the duel's
// scene with its cost, attack and life digits, ability icon and picture; its owner and current
// life; every card animation of the duel (moves, lifts, flips, blows, recoils, floating numbers,
// the green glow), each a per-frame callback on the game's queue; and the pointer events on its
// picture, reported to `cardEventCallb`.
#pragma once

#include <functional>
#include <unordered_map>

#include "game/Sprite3d.h"
#include "logic/cg/TouchState.h"
#include "rt/Function.h"

namespace h3d {
class Vector;
namespace mat {
class Material;
class Texture;
}  // namespace mat
namespace scene {
class Interactive;
}
namespace shader {
class UVDelta;
}
}  // namespace h3d
namespace hxd {
class Event;
}

namespace logic::cg {

class Player;
class Card;

class Card : public Sprite3d {
    QV_CLASS(Card, Sprite3d)
public:
    // The tint of digits below their printed value, and of costs that cannot be paid.
    static constexpr double RED[3] = {0.828125, 0.515625, 0.48828125};

    rt::String id;
    int32_t type = 0;
    int32_t life = 0;
    bool moving = false;
    Player* owner = nullptr;  // the side owns its cards
    rt::Ref<Sprite3d> sDamage;
    double rx = 0, ry = 0;
    double tx = 0, ty = 0, tz = 0;
    rt::Ref<Sprite3d> border;
    double scale = 0;
    rt::Ref<h3d::scene::Interactive> interactiveCard;
    int64_t interactiveCardTouchId = -1;
    std::function<void(const TouchState&)> cardEventCallb;
    rt::Ref<h3d::shader::UVDelta> lifeDelta;  // the life digits' offset
    rt::Ref<h3d::Vector> costColor;           // the cost digits' own colour

    // Picture textures by card id, loaded once for the program's life.
    static std::unordered_map<rt::String, rt::Ref<h3d::mat::Texture>> texLib;
    static void emptyCallb(const TouchState&) {}
    // A picture of the pack as a texture; null when the pack lacks it (the part keeps its own).
    static rt::Ref<h3d::mat::Texture> texture(const rt::String& path);

    Card();
    ~Card() override;
    void construct(const rt::String& id, Player* owner, double x, double y, double z);
    rt::Value row() const;
    int32_t get_cost() const;
    int32_t get_attack() const;
    int32_t maxLife() const;
    int32_t set_life(double v);
    double set_alpha(double a) override;
    void doDamage(int32_t n);
    void heal(int32_t n);
    void showDamage(int32_t v);
    void reset();
    void light(const rt::String& colour);
    void over(bool glow = true);
    void out();
    void update();
    void toZ(rt::Callback<void()> onEnd, double z);
    void moveTo(double x, double y, double z, std::optional<double> rotation = std::nullopt, double speed = 0.25,
                rt::Callback<void()> onEnd = nullptr);
    void reverse(rt::Callback<void()> onEnd = nullptr);
    void moveSin(double limit, double speed = 0.25, double amplitude = 0.035, rt::Callback<void()> onEnd = nullptr);
    void moveLinear(double x, double speed = 0.25, rt::Callback<void()> onEnd = nullptr);
    void hit(rt::Callback<void()> onEnd);
    void hurt(int32_t n, rt::Callback<void()> onEnd, double homeX);
    void resetCardCallb();
    void releaseInteractive();
    // +1 on the left side, -1 on the right.
    double side() const;

    // A named part of the model and its material (null when the model lacks it).
    h3d::scene::Object* part(const char* name) const;
    h3d::mat::Material* partMaterial(const char* name) const;
    void showPart(const char* name, bool v) const;
    // The cost digits' colour: white, or the red tint.
    void tintCost(bool red);
    // The root's rotation from rx, ry and the sprite's rotation.
    void applyRotation(double rz);

private:
    void pointer(TouchState::Kind kind, hxd::Event& e);
};

// The shortest signed turn from `from` to `to`, in (-pi, pi].
double turnBetween(double to, double from);

}  // namespace logic::cg
