// Play-test of the futur's characters side by side on the Foreland's sand, turned to the camera:
// the hero, his three allies, the apprentice, a villager and the final boss each stand in a
// figure of their own (its body's shape, not only its colours, differs from every other's), with
// arms and legs on joints of their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "ent/Entity.h"
#include "ent/Npc.h"
#include "ent/z/Fighter.h"
#include "game/Game.h"
#include "game/Sprite3d.h"
#include "h3d/prim/HMDModel.h"
#include "hxd/fmt/hmd/Data.h"
#include "hxd/fmt/hmd/Library.h"
#include "h3d/scene/Mesh.h"
#include "h3d/scene/Object.h"
#include "play/harness.h"

namespace figures3d_play_test {

using play::Scenario;

namespace {

// The characters beside the hero, by the names the game gives them.
const char* const CAST[] = {"Hybrid", "Deza", "Vadid", "Rariza", "Apprentice", "Prophet"};

std::vector<rt::Ref<ent::Entity>> cast;

// "<model> <triangles> <depth> <width> <height> <sum of heights> <limbs 1/0>" of a character's
// body as its model stores it (its corners' extents and the sum of their heights, which tells two
// shapes apart), "-" without one.
std::string bodyOf(const rt::Ref<ent::Entity>& e) {
    auto* s3 = e ? dynamic_cast<Sprite3d*>(e->sprite.get()) : nullptr;
    if (!s3 || !s3->obj) return "-";
    auto* body = dynamic_cast<h3d::scene::Mesh*>(s3->obj->getObjectByName(rt::String("Body")).get());
    auto* model = body ? dynamic_cast<h3d::prim::HMDModel*>(body->primitive.get()) : nullptr;
    if (!model || !model->lib || !model->data) return "-";
    auto corners = model->lib->getBuffers(*model->data, {{"position", 3}}).vertexes;
    double lo[3] = {1e9, 1e9, 1e9}, hi[3] = {-1e9, -1e9, -1e9}, heights = 0;
    for (size_t i = 0; i + 2 < corners.size(); i += 3) {
        for (size_t k = 0; k < 3; k++) lo[k] = std::min(lo[k], double(corners[i + k])), hi[k] = std::max(hi[k], double(corners[i + k]));
        heights += corners[i + 2];
    }
    bool limbs = true;
    for (const char* j : {"Arm01", "Arm02", "Leg01", "Leg02"}) limbs = limbs && s3->obj->getObjectByName(rt::String(j));
    char d[200];
    std::snprintf(d, sizeof d, "%s %d %.2f %.2f %.2f %.1f %d", s3->modelPath.utf8().c_str(), model->triCount(), hi[0] - lo[0], hi[1] - lo[1],
                  hi[2] - lo[2], heights, limbs ? 1 : 0);
    return d;
}

}  // namespace

TEST(PlayTestFigures3d, EachCharacterStandsInAFigureOfItsOwn) {
    Scenario s;
    s.halfScreen().atChapter(Step::Futur).frames(40);
    s.call(5, [] {
        // In a row on the open sand, the hero in the middle (the fourth place).
        play::placeHero(19.3 + 0.9 * 3, 5.6, 9);
        cast.clear();
        for (size_t i = 0; i < std::size(CAST); i++)
            cast.push_back(rt::create<ent::Npc>(rt::String(CAST[i]), rt::String(), rt::String(), 19.3 + 0.9 * double(i < 3 ? i : i + 1), 5.6));
    });
    // All turned to the camera.
    s.call(6, [] {
        double a = ent::z::Fighter::angleOfDir(9);
        Game::inst->hero->targetRotation = a, Game::inst->hero->set_rotation(a);
        for (auto& e : cast) e->targetRotation = a, e->set_rotation(a);
    });
    s.watch("bodies", [] {
        std::string all = bodyOf(Game::inst ? Game::inst->hero : nullptr);
        for (auto& e : cast) all += "|" + bodyOf(e);
        return all;
    });
    s.screenshot(30, "lineup");
    s.call(39, [] { cast.clear(); });
    auto r = play::play(s);
    ASSERT_TRUE(r.errors.empty()) << r.text();
    ASSERT_EQ(r.pictures.size(), 1u);
    const std::string& w = r.watches["bodies"][30];
    std::vector<std::string> bodies;
    for (size_t at = 0, bar; at <= w.size(); at = bar + 1) {
        bar = w.find('|', at);
        if (bar == std::string::npos) bar = w.size();
        bodies.push_back(w.substr(at, bar - at));
    }
    ASSERT_EQ(bodies.size(), std::size(CAST) + 1) << w;
    std::set<std::string> models, shapes;
    for (auto& b : bodies) {
        ASSERT_NE(b, "-") << w;
        models.insert(b.substr(0, b.find(' ')));
        shapes.insert(b.substr(b.find(' ') + 1));
        EXPECT_EQ(b.back(), '1') << "no arm and leg joints: " << b;
    }
    EXPECT_EQ(models.size(), bodies.size()) << "two characters share one model: " << w;
    EXPECT_EQ(shapes.size(), bodies.size()) << "two characters share one body: " << w;
}

}  // namespace figures3d_play_test
