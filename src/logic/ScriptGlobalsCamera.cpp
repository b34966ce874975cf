// The script API's camera group: snapshots of the camera, following, gliding to a point, shakes
// and distances.
#include <cmath>
#include <memory>

#include "ent/Entity.h"

#include "game/Game.h"
#include "game/Scroll.h"
#include "game/State.h"
#include "game/WaitEvent.h"
#include "h2d/Scene.h"
#include "logic/Logic.h"
#include "logic/ScriptApi.h"
#include "logic/ScriptEntity.h"
#include "logic/ScriptGlobals.h"
#include "h3d/Camera.h"
#include "h3d/scene/Object.h"
#include "h3d/scene/Scene.h"
#include "map/Level.h"
#include "map/ZLevel3d.h"
#include "map/fx/DeformShader.h"
#include "map/fx/Scene.h"
#include "rt/Array.h"
#include "rt/Class.h"

namespace logic {

using rt::String;
using rt::Value;
using Args = ScriptGlobals::Args;


namespace script_camera {
namespace {

// Throws a script error that starts with op when the game or its camera is absent, so callers can
// use the result, and game itself, without testing again.
Scroll& scrollOf(const ScriptGlobals& g, const char* op) {
    if (!g.game || !g.game->scroll) rt::throwError(Value(String(op) + String(" needs the camera")));
    return *g.game->scroll;
}
// A missing game, a missing state or an unset time all count as false. Where it is true, the
// glides run at double speed and a shake has a fifth of its power.
bool futur(const ScriptGlobals& g) {
    return g.game && g.game->state && g.game->state->currentTime && *g.game->state->currentTime == 2;
}
// Null stands both for an argument that is no entity handle and for a handle with no entity; the
// callers treat the two alike, as no target.
rt::Ref<ent::Entity> entityArg(Args a, size_t i) {
    auto h = script_api::arg(a, i).as<ScriptEntity>();
    return h ? h->e : nullptr;
}

}  // namespace
}  // namespace script_camera

using script_camera::scrollOf;

Value ScriptGlobals::getScroll(Args) {
    Scroll& s = scrollOf(*this, "getScroll");
    // Divides the view's size into cells: a width of 320 with cells of 16 reads as 20. No level,
    // or a size of zero or less, falls back to 16, which keeps the divisor positive.
    double cell = game->level && game->level->cellSize > 0 ? game->level->cellSize : 16;
    auto out = rt::create<rt::Anon>();
    out->set(String("x"), Value(s.x));
    out->set(String("y"), Value(s.y));
    out->set(String("width"), Value(game->sfx ? game->sfx->width / cell : 0.0));
    out->set(String("height"), Value(game->sfx ? game->sfx->height / cell : 0.0));
    out->set(String("lock"), Value(s.lock));
    return Value(out);
}

Value ScriptGlobals::get_scrollStop(Args) { return Value(scrollOf(*this, "scrollStop").doScrollStop); }
// The script gets back the boolean that was stored, not the argument it passed.
Value ScriptGlobals::set_scrollStop(Args a) { return Value(scrollOf(*this, "scrollStop").doScrollStop = script_api::arg(a, 0).isTrue()); }

Value ScriptGlobals::scrollTo(Args a) {
    Scroll& s = scrollOf(*this, "scrollTo");
    // With no entity the call just ends the following; toTarget runs only once a target is in
    // place.
    s.follow = script_camera::entityArg(a, 0);
    if (s.follow) s.toTarget();
    return Value();
}

Value ScriptGlobals::a_scrollTo(Args a) {
    Scroll& s = scrollOf(*this, "scrollTo");
    Value k = script_api::arg(a, 0);
    auto target = script_camera::entityArg(a, 1);
    // Only an explicit zero means a jump; an omitted or null speed goes on to the default of 1
    // below. This test comes before the one for a missing target, so speed 0 without a target
    // still ends the following and resumes the script here.
    if (a.size() > 2 && !a[2].isNull() && a[2].toFloat() == 0) {
        s.follow = target;
        if (target) s.toTarget();
        script_api::callK(k);
        return Value();
    }
    if (!target) {
        s.follow = nullptr;
        script_api::callK(k);
        return Value();
    }
    if (!game->logic) rt::throwError("scrollTo needs the rules service");
    // A speed of 1.5 becomes 3 when the current time is 2. The continuation goes to the rules
    // service, so this path does not call it directly.
    double speed = script_api::num(a, 2, 1) * (script_camera::futur(*this) ? 2 : 1);
    game->logic->scrollTo(target, [k] { script_api::callK(k); }, speed);
    return Value();
}

Value ScriptGlobals::a_scrollToPos(Args a) {
    Scroll& s = scrollOf(*this, "scrollToPos");
    Value k = script_api::arg(a, 0);
    double x = script_api::coord(a, 1, "scrollToPos"), y = script_api::coord(a, 2, "scrollToPos");
    double speed = script_api::coord(a, 3, "scrollToPos", 1) * (script_camera::futur(*this) ? 2 : 1);
    // An omitted height defaults to the present one, which keeps the glide level.
    double z = script_api::coord(a, 4, "scrollToPos", s.z);
    // The following is dropped before the wait is registered and is not restored on arrival.
    s.follow = nullptr;
    // The first update never counts as held: the kept position starts far away.
    struct Prev {
        double x = -10000, y = -1000, z = -1000;
    };
    // The lambda below cannot change its own captures, so the position remembered between updates
    // sits behind a shared pointer, which also outlives this method.
    auto prev = std::make_shared<Prev>();
    // The wait outlives this call, so it holds a counted reference to the camera instead of the
    // local one.
    rt::Ref<Scroll> sc(&s);
    // Returning false keeps the wait for the next update; returning true ends it.
    game->event->waitUntil([sc, k, x, y, z, speed, prev](double dt) {
        // Recomputed at each update, so a change in what centerRecal gives for the same point is
        // picked up during the glide.
        Scroll::Point t = sc->centerRecal(x, y);
        double dx = t.x - sc->x, dy = t.y - sc->y, dz = z - sc->z;
        // With speed 2 and dt 1 the step is 0.08; for dx 3, dy 4, dz 0 the distance is 5 and the
        // camera moves by 0.048 and 0.064.
        double d = std::sqrt(dx * dx + dy * dy + dz * dz), step = speed * dt * 0.04;
        // With less than one step left, control drops to the exact placement below, so the glide
        // does not overshoot.
        if (d >= step) {
            double moved = std::sqrt((prev->x - sc->x) * (prev->x - sc->x) + (prev->y - sc->y) * (prev->y - sc->y) +
                                     (prev->z - sc->z) * (prev->z - sc->z));
            // Compares the real travel since the last update with a small bound: 0.002 at speed 2,
            // against a free step of 0.08 at dt 1. Below it the glide gives up stepping and
            // finishes, so the script is not left waiting on a held camera.
            if (moved >= speed * 0.001) {
                *prev = Prev{sc->x, sc->y, sc->z};
                sc->set(sc->x + dx * step / d, sc->y + dy * step / d, sc->z + dz * step / d);
                return false;
            }
        }
        // Arrived, or something holds the camera: it is put on the target.
        sc->set(t.x, t.y, z);
        // Called after the final placement, so the script resumes with the camera already set to
        // the target.
        script_api::callK(k);
        return true;
    });
    return Value();
}

Value ScriptGlobals::a_setScrollPos(Args a) {
    // Unlike a_scrollToPos this leaves the follow target as it is and resumes the script in the
    // same call.
    scrollOf(*this, "setScrollPos")
        .set(script_api::coord(a, 1, "setScrollPos"), script_api::coord(a, 2, "setScrollPos"), script_api::coord(a, 3, "setScrollPos"));
    script_api::callK(script_api::arg(a, 0));
    return Value();
}

Value ScriptGlobals::a_shake(Args a) {
    Scroll& s = scrollOf(*this, "shake");
    Value k = script_api::arg(a, 0);
    // The default power of 1 becomes 0.2 when the current time is 2. The length argument, 0.5 by
    // default, is not scaled.
    double power = script_api::num(a, 1, 1) * (script_camera::futur(*this) ? 0.2 : 1);
    s.shake(nullptr, power, script_api::num(a, 2, 0.5), [k] { script_api::callK(k); });
    return Value();
}

Value ScriptGlobals::a_cameraDistance(Args a) {
    Scroll& s = scrollOf(*this, "cameraDistance");
    Value k = script_api::arg(a, 0);
    s.cameraDistance = script_api::num(a, 1);
    rt::Ref<Scroll> sc(&s);
    game->event->waitUntil([sc, k](double) {
        // Ends on exact equality, so curDist has to land on the goal itself and not just near it.
        // The goal is read again at each update: a later zoom call changes what this wait is
        // waiting for.
        if (sc->curDist != sc->cameraDistance) return false;
        script_api::callK(k);
        return true;
    });
    return Value();
}

Value ScriptGlobals::zoom(Args a) {
    // Sets the same goal as a_cameraDistance, but the script goes on without waiting for it to be
    // reached.
    scrollOf(*this, "zoom").cameraDistance = script_api::num(a, 0);
    return Value();
}

Value ScriptGlobals::autoScrollSpeed(Args a) {
    scrollOf(*this, "autoScrollSpeed").autoScrollSpeed = script_api::num(a, 0);
    return Value();
}

Value ScriptGlobals::a_setScrollCamera(Args a) {
    Value k = script_api::arg(a, 0);
    scrollOf(*this, "setScrollCamera").setScrollCamera(script_api::str(a, 1), [k] { script_api::callK(k); });
    return Value();
}

namespace script_camera {
namespace {

// Raises a null access unless the game has a 3D scene of the expected type with a camera, so
// callers may use the camera directly.
h3d::scene::Scene& scene3d(ScriptGlobals& api) {
    auto* s = api.game ? dynamic_cast<h3d::scene::Scene*>(api.game->s3d.get()) : nullptr;
    if (!s || !s->camera) rt::throwNullAccess();
    return *s;
}

}  // namespace
}  // namespace script_camera

// The 3D camera follows a named object of the scene and looks at its ".Target" companion.
Value ScriptGlobals::setCameraFollow(Args a) {
    h3d::scene::Scene& s = script_camera::scene3d(*this);
    Value name = script_api::arg(a, 0);
    // A null name ends the following and needs no lookup.
    if (name.isNull()) {
        s.camera->follow = nullptr;
        return Value();
    }
    String n = name.toString();
    rt::Ref<h3d::scene::Object> pos = s.getObjectByName(n);
    if (!pos) rt::throwError(Value(String("Camera not found ") + n));
    rt::Ref<h3d::scene::Object> target = s.getObjectByName(n + String(".Target"));
    if (!target) rt::throwError(Value(String("Camera not found ") + n + String(".Target")));
    // Assigned after both lookups have succeeded, so a missing object raises its error and leaves
    // the previous following in place.
    s.camera->follow = rt::create<h3d::CameraFollow>(pos, target);
    return Value();
}

// The level's bend and the camera's clip planes, each only when given.
Value ScriptGlobals::setCameraProps(Args a) {
    Value props = script_api::arg(a, 0);
    // Null props read as if each field were absent, so the call then does nothing.
    auto field = [&](const char* f) { return props.isNull() ? Value() : rt::getField(props, String(f)); };
    if (Value d = field("deform"); !d.isNull()) {
        auto* level = game ? dynamic_cast<map::ZLevel3d*>(game->level.get()) : nullptr;
        if (!level || !level->deform) rt::throwNullAccess();
        level->deform->amount = d.toFloat();
        level->deform->set_glitch(false);
    }
    // The 3D scene is fetched only when a clip plane is given, so props with deform alone do not
    // require one. The fields apply in order: an error here leaves a deform already set.
    if (Value v = field("zNear"); !v.isNull()) script_camera::scene3d(*this).camera->zNear = v.toFloat();
    if (Value v = field("zFar"); !v.isNull()) script_camera::scene3d(*this).camera->zFar = v.toFloat();
    return Value();
}

}  // namespace logic
