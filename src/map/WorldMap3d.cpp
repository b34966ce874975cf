/*
 * Keeps groups of clouds and a flock of birds moving over the 3D world map. init fills both lists
 * and runs long time steps on them, so the map does not open with everything at its entry point.
 * update then moves the clouds, replaces a group that has drifted off and brings birds back at the
 * opposite edge. The level removes the entities itself before it clears the lists.
 */
#include "map/WorldMap3d.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "ent/fx/SpriteFx.h"
#include "game/Game.h"
#include "game/Sprite.h"
#include "game/WaitEvent.h"
#include "hxd/Math.h"
#include "rt/Reflect.h"

QV_REFLECT(map::Cloud3d, "map.Cloud3d") {
    b.field("ang", &map::Cloud3d::ang);
    b.field("speed", &map::Cloud3d::speed);
}
QV_REFLECT(map::WorldMap3d, "map.WorldMap3d") { b.field("cloudsRot", &map::WorldMap3d::cloudsRot); }

namespace map {

// ---- a cloud model

rt::String Cloud3d::modelPath(int k) {
    // k counts from 0 and the files from 01: k 8 gives "09" and k 9 gives "10".
    return rt::String("futur/fx/WorldmapClouds/worldmap_cloud") + rt::String(k < 9 ? "0" : "") +
           rt::Value(k + 1).toString() + rt::String(".FBX");
}

void Cloud3d::construct(double x, double y, double sp, double a) {
    // Truncation gives 0 to 10; the min keeps k in range should the random value reach 1.
    int k = std::min(10, int(hxd::Math::random() * 11));
    Entity::construct(ent::fx::modelKind(modelPath(k).utf8().c_str()), x, y);
    sprite->set_x(x);
    sprite->set_y(y);
    sprite->set_z(sprite->get_z() + 1);
    ang = a;
    speed = sp;
    // About half the models are turned round by pi, while ang, which sets the drift, is left
    // alone, so they still move the same way.
    double r = ang + (hxd::Math::random() < 0.5 ? std::numbers::pi : 0);
    targetRotation = r;
    set_rotation(r);
}

void Cloud3d::update(double dt) {
    sprite->set_x(sprite->x + speed * std::cos(ang) * dt);
    sprite->set_y(sprite->y + speed * std::sin(ang) * dt);
}

// ---- the world map

void WorldMap3d::construct(rt::Value e, rt::Value d) {
    cloudsRot = 0.5;
    ZLevel3d::construct(std::move(e), std::move(d));
    clouds.clear();
    birds.clear();
}

void WorldMap3d::init() {
    ZLevel3d::init();
    // A reload keeps the clouds and birds that are already there.
    if (reload) return;
    for (auto& g : clouds)
        for (auto& c : g) c->remove();
    for (auto& b : birds) b->remove();
    clouds.clear();
    birds.clear();
    for (int i = 0; i < GROUPS; i++) {
        clouds.push_back(addCloudGroup());
        // Each pass also moves the groups added before it, so the groups end up at different
        // distances along their way.
        update(1000);
    }
    for (int i = 0; i < BIRDS; i++) {
        auto b = addBird();
        birds.push_back(b);
        b->update(1000);
    }
}

std::vector<rt::Ref<Cloud3d>> WorldMap3d::addCloudGroup() {
    double x0, y0;
    Bird::entryPoint(width, height, x0, y0);
    // Gives 6 to 9 clouds. They share the one random g, so their speed is the same, between 0.004
    // and 0.006, and the group stays together but for small differences in direction.
    int n = int(hxd::Math::random() * 4 + 6);
    double g = hxd::Math::random();
    std::vector<rt::Ref<Cloud3d>> group;
    for (int i = 0; i < n; i++) {
        double a = hxd::Math::srand(1), b = hxd::Math::srand(1);
        group.push_back(rt::create<Cloud3d>(x0 + 4 * a, y0 + 2 * b, g * 0.002 + 0.004, cloudsRot + hxd::Math::srand(0.2)));
    }
    return group;
}

rt::Ref<Bird3d> WorldMap3d::addBird() {
    double x, y;
    Bird::entryPoint(width, height, x, y);
    x += 1.5 * hxd::Math::srand(1);
    y += 1.5 * hxd::Math::srand(1);
    return rt::create<Bird3d>(x, y, 0.02, hxd::Math::random() * 2 * std::numbers::pi);
}

void WorldMap3d::update(double dt) {
    ZLevel3d::update(dt);
    for (size_t i = 0; i < clouds.size(); i++) {
        bool on = false;
        for (auto& c : clouds[i]) {
            c->update(dt);
            // Only the far edges are tested, so a cloud still left of or above the map keeps its
            // group alive.
            if (c->sprite->x < width && c->sprite->y < height) on = true;
        }
        if (on) continue;
        for (auto& c : clouds[i]) c->remove();
        clouds.erase(clouds.begin() + std::ptrdiff_t(i));
        clouds.push_back(addCloudGroup());
        // The erase moved the next group into slot i, so the index steps back. At i 0 the unsigned
        // value wraps round and the loop's increment brings it back to 0.
        i--;
    }
    Game* g = Game::inst.get();
    for (auto& b : birds) {
        // About one update in 200 gives a bird a new heading, after a random delay. The callback
        // holds its own reference, so the bird exists until then.
        if (hxd::Math::random() < 0.005 && g && g->event) {
            double t = b->targetRotation + hxd::Math::srand(3);
            rt::Ref<Bird3d> bird = b;
            g->event->wait(hxd::Math::random(), [bird, t] { bird->targetRotation = t; });
        }
        auto& s = *b->sprite;
        // Birds go 10 cells past an edge before they reappear 10 cells beyond the opposite one.
        if (s.x < -10) s.set_x(width + 10);
        else if (s.x > width + 10) s.set_x(-10);
        if (s.y < -10) s.set_y(height + 10);
        else if (s.y > height + 10) s.set_y(-10);
    }
}

void WorldMap3d::dispose() {
    ZLevel3d::dispose();
    for (auto& g : clouds)
        for (auto& c : g) c->remove();
    for (auto& b : birds) b->remove();
    clouds.clear();
    birds.clear();
}

}  // namespace map
