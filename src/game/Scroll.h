// The camera of the game in progress (`Game.scroll`): a look-at point in tiles moved every frame
// towards what it follows by a rule of the level's game style, then shown by placing the level's 2D
// root or the 3D camera, pushed out of the level's scroll-stop triggers. Shakes and scripted moves
// run on its own callback queue at the end of each update.
#pragma once

#include <optional>
#include <vector>

#include "map/Trigger.h"
#include "rt/ClassDecl.h"
#include "rt/Function.h"

class Game;
class WaitEvent;
namespace ent {
class Entity;
}
namespace h3d {
class Camera;
class Vector;
}  // namespace h3d

class Scroll : public rt::Object {
    QV_CLASS(Scroll, rt::Object)
public:
    // Level flags the camera reads and writes.
    static constexpr int AutoScroll = 3, HighCamera = 6, StreetCamera = 8, BigThing = 9;

    Game* game = nullptr;
    rt::Ref<WaitEvent> event;
    double curDist = 1.0;
    double decalX = 0, decalY = 0;
    rt::Ref<ent::Entity> follow;
    rt::Ref<h3d::Vector> followPos;
    double followLag = 0.8;
    double followDecalX = 0, followDecalY = 0;
    double cameraDistance = 1.0;
    double cameraSpeed = 0.006;
    double cameraDY = 0;
    double x = 0, y = 0, z = 0;
    double autoScrollSpeed = 0.1;
    bool doScrollStop = true;
    bool lock = false;
    std::optional<std::vector<rt::Ref<map::Trigger>>> camPoints;
    int32_t curPoint = 0;
    double tx = 0, ty = 0;
    std::optional<double> lastY;

    // A view rectangle in tiles and the centre it belongs to.
    struct View {
        double left = 0, top = 0, width = 0, height = 0;
        double cx = 0, cy = 0;
    };

    void construct();
    void toTarget();
    void set(double x_, double y_, double z_ = 0) { x = x_, y = y_, z = z_; }
    void reset();
    void update(double dt);
    // Queues a screen shake from `source` (the hero when null), fading over `duration` seconds.
    void shake(rt::Ref<ent::Entity> source, double amplitude, std::optional<double> duration = std::nullopt,
               rt::Callback<void()> onEnd = nullptr);
    struct Point {
        double x = 0, y = 0;
    };
    // The centre the camera would settle on for (px, py).
    Point centerRecal(double px, double py);
    void setScrollCamera(const rt::String& name, rt::Callback<void()> onEnd);
    void camRecal();

    // Pushes the view out of the level's scroll-stop triggers, each visited once in order.
    void scrollStopPush(View& v, bool useDoScrollStop) const;

private:
    enum class Rule { None, Follow, Street, Shooter, Platform };
    // 7 after the ordinary platform camera ran this update, 0 otherwise.
    int minTop_ = 0;
    // The 3D camera's distance factor over `curDist` that frames a boss with the hero, eased.
    double bossZoom_ = 1;
    // The boss the 3D top-down camera frames with the hero it follows: while the boss bar shows,
    // the nearest boss in sight within 16 tiles of him; null otherwise.
    const ent::Entity* framedBoss() const;

    h3d::Camera* camera() const;
    bool futur() const;
    bool collide() const;
    Rule chooseRule() const;
    void followRule(double dt, double aimDy);
    void streetRule(double dt, double lag);
    void shooterRule();
    void platformRule(double dt);
    void ordinaryPlatform(double dt);
    void place2d();
    void place3d(double dt, Rule rule);
    View view2d(double cx, double cy) const;
};
