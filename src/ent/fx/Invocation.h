// An ally's full-screen summon (`ent.fx.Invocation`): construct(kind, isTactics?, onEnd?) locks
// the entities and plays the form of the time period. In the past the HUD's scene is tinted,
// streaks cross it and the ally's black silhouette comes to its centre, where it flashes white,
// pulses and leaves; in the present the ally's sheet animation rises in the middle with its effect
// animation (InvocationPresent.cpp); in the futur the ally's emblem model plays in a 3D scene of
// its own, filmed by the model's camera, then a full-screen emblem flies past the camera
// (InvocationFutur.cpp). The tint fades (2D) and the screen damage ends it. `screenDamage(game, kind)` hurts every monster of the mode on screen that accepts the
// power by the ally's level-2 power damage and shows the damage as a rising number;
// `screenDamageTactics` hurts the enemy units within 5 of the ally's unit (distance of truncated
// differences) and hands back through the fame display. Nothing holds the summon but its
// callbacks on `Game.event`.
#pragma once

#include <optional>
#include <vector>

#include "h2d/Anim.h"
#include "h2d/Bitmap.h"
#include "rt/ClassDecl.h"
#include "rt/Function.h"

class Game;
namespace logic {
class TacticsIA;
}
class SceneView;
class Sprite3d;

namespace ent::fx {

class Invocation : public rt::Object {
    QV_CLASS(Invocation, rt::Object)
public:
    Game* game = nullptr;
    bool isTactics = false;
    rt::Callback<void()> onEnd;
    rt::String kind;
    rt::Ref<h2d::Bitmap> bg;            // the full-screen tint
    rt::Ref<h2d::Bitmap> silhouette;    // the ally's shape, while it shows
    std::vector<rt::Ref<h2d::Bitmap>> streaks;
    std::vector<double> streakSpeeds;  // pixels a step, by streak
    bool damaged = false;               // the screen damage has run (once)

    // The present form: the ally's animation while it shows, its effect animations, the flag that
    // stops the rise, and whether the freeze on the second frame has happened.
    rt::Ref<h2d::Anim> summon;
    std::vector<rt::Ref<h2d::Anim>> effects;
    bool effectStarted = false;
    bool frozen = false;

    // The futur form: the emblem and its scene while they show, the view they replaced, the
    // level's bend kept aside, and the full-screen emblem while it flies.
    rt::Ref<Sprite3d> emblem;
    rt::Ref<SceneView> previousView;
    double keptAmount = 0;
    rt::Ref<Sprite3d> fullscreen;

    Invocation();
    ~Invocation() override;  // out of line: the 3D form's members are only declared here
    void construct(const rt::String& kind, std::optional<bool> isTactics, rt::Callback<void()> onEnd);
    void playInvoc();
    void playDezaPresent();
    void playVadidPresent();
    void playRarizaPresent();
    // The tint fades out; then the screen damage (once), the entities unlock and the tint goes.
    void fadeOut();
    // The damage of the summon's end: the tactics hand-back or the screen damage, once.
    void dealDamage();

    static void screenDamage(Game& g, const rt::String& kind);
    // onEnd is called once, also when the ally has no unit in the battle.
    static void screenDamageTactics(logic::TacticsIA& t, const rt::String& kind, rt::Callback<void()> onEnd);
    // The tactics distance: |trunc(ax − mx)| + |trunc(ay − my)|.
    static int tacticsDistance(double ax, double ay, double mx, double my);

private:
    void playFutur();
    void endFutur();
};

}  // namespace ent::fx
