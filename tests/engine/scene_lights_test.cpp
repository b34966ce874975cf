// Lights: the reach of a point light, the light order, and the choice of the lights that reach an
// object when more are visible than a draw takes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "h3d/scene/Light.h"
#include "h3d/scene/LightSystem.h"
#include "h3d/shader/PointLight.h"

namespace scene_lights_test {

using h3d::scene::Light;
using h3d::scene::LightSystem;
using h3d::scene::PointLight;
using rt::Ref;

namespace {

struct Spec {
    const char* name;
    int priority;
    double x;
};

// Lights chained in the given order, placed on the x axis and synchronised.
std::vector<Ref<Light>> chain(const std::vector<Spec>& specs) {
    std::vector<Ref<Light>> out;
    for (auto& s : specs) {
        Ref<Light> l = rt::create<PointLight>();
        l->name = s.name;
        l->priority = s.priority;
        l->set_x(s.x);
        l->getAbsPos();
        if (!out.empty()) out.back()->next = l.get();
        out.push_back(l);
    }
    return out;
}

std::string names(Light* head, int max = 100) {
    std::string s;
    for (Light* l = head; l && max > 0; l = l->next, max--) s += (s.empty() ? "" : " ") + l->name.utf8();
    return s;
}

}  // namespace

TEST(SceneLights, PointLightReach) {
    struct Row { double color, c, l, q, want; };
    const Row rows[] = {
        {1, 0, 0, 1, std::sqrt(512.0) / 2},  // inverse square law
        {0.5, 1, 0.5, 0, 126},               // linear: (64 - 1) / 0.5
        {1, 1, 0, 0, 1e10},                  // no attenuation: reaches everywhere, never NaN
        {0.001, 1, 0, 0.001, 1e10},          // too dim to reach the threshold: not culled by a NaN
    };
    for (auto& r : rows) EXPECT_NEAR(PointLight::reach(r.color, r.c, r.l, r.q), r.want, 1e-9) << r.c << r.l << r.q;
}

TEST(SceneLights, OrderAndPerObjectChoice) {
    // Once-sorted order (every distance 0): priority first; among equals the merge takes the
    // right run's element first.
    struct Sort {
        std::vector<Spec> lights;
        const char* want;
    };
    const Sort sorts[] = {
        {{{"p", 0, 1}, {"d", 100, 2}}, "d p"},
        {{{"a", 0, 1}, {"b", 0, 2}, {"c", 0, 3}}, "c b a"},
        {{{"a", 0, 1}, {"d", 100, 0}, {"b", 0, 2}, {"e", 100, 0}}, "e d b a"},
    };
    for (auto& s : sorts) {
        auto ls = chain(s.lights);
        EXPECT_EQ(names(LightSystem::sortLights(ls[0].get())), s.want);
    }

    // 8 visible lights and 6 per object: the highest priority, then the nearest.
    std::vector<Spec> eight = {{"p1", 0, 1}, {"p8", 0, 8}, {"p3", 0, 3}, {"dir", 100, 50}, {"p5", 0, 5},
                               {"p2", 0, 2}, {"p7", 0, 7}, {"p4", 0, 4}};
    struct Choice {
        double objX;
        int max;
        const char* want;  // the chosen ones, in the order computeLight takes them
    };
    const Choice choices[] = {
        {0, 6, "dir p1 p2 p3 p4 p5"},
        {8, 6, "dir p8 p7 p5 p4 p3"},
        {4.4, 3, "dir p4 p5"},
        {0, 8, "p1 p8 p3 dir p5 p2 p7 p4"},  // no more lights than allowed: the given order stays
    };
    for (auto& c : choices) {
        auto ls = chain(eight);
        Light* head = LightSystem::chooseLights(ls[0].get(), 8, c.max, c.objX, 0, 0);
        EXPECT_EQ(names(head, c.max), c.want) << c.objX << " max " << c.max;
    }
}

}  // namespace scene_lights_test
