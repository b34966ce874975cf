// Play-test of the 3D hero's facing: in the Foreland (top-down in 3D), the 3D world map and the
// 3D climb (side view), each arrow held walks him that way, and his model's front (where his face
// is: the model's own camera stands before it) turns the way he walks; the Catacombs' spiders and
// the lake boss face the way they go.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "ent/FighterBase.h"
#include "game/Game.h"
#include "game/Sprite3d.h"
#include "h3d/Matrix.h"
#include "h3d/col/Bounds.h"
#include "h3d/prim/HMDModel.h"
#include "h3d/scene/Mesh.h"
#include "h3d/scene/Object.h"
#include "hxd/fmt/hmd/Library.h"
#include "map/ZLevel3d.h"
#include "play/harness.h"

namespace hero3d_facing_play_test {

using play::Scenario;

namespace {

// "<x> <y> <front x> <front y> <front z>": the hero's place in tiles and the unit direction, in
// the world, from his model's origin to its camera "Cam" (set before the figure's face); "-"
// while the hero is not a 3D model in a 3D level.
std::string facingWatch() {
    Game* g = Game::inst.get();
    if (!g || !g->hero || !dynamic_cast<map::ZLevel3d*>(g->level.get())) return "-";
    auto* s3 = dynamic_cast<Sprite3d*>(g->hero->sprite.get());
    if (!s3 || !s3->obj) return "-";
    auto cam = s3->obj->getObjectByName("Cam");
    if (!cam) return "-";
    const auto& o = s3->obj->getAbsPos();
    const auto& c = cam->getAbsPos();
    double d[3] = {c->_41 - o->_41, c->_42 - o->_42, c->_43 - o->_43};
    double l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (l <= 0) return "-";
    char b[96];
    std::snprintf(b, sizeof b, "%.2f %.2f %.2f %.2f %.2f", s3->x, s3->y, d[0] / l, d[1] / l, d[2] / l);
    return b;
}

struct Walk {
    const char* name;
    int32_t key;
    double dx, dy;  // the way he walks, in the level's x (east) and y (south)
};

struct Case {
    Step chapter;
    const char* label;
    bool sideView;  // the climb: only east and west walk, seen from the side
};

}  // namespace

// Each arrow held for half a second; at its end the hero has walked that way and his front
// points the same way: in the side view east or west along x, top-down along the floor's x and y.
TEST(PlayTestHero3dFacing, TheHeroFacesTheWayHeWalksInEach3DStyle) {
    const Walk walks[] = {{"east", SDLK_RIGHT, 1, 0}, {"south", SDLK_DOWN, 0, 1}, {"west", SDLK_LEFT, -1, 0}, {"north", SDLK_UP, 0, -1}};
    const Case cases[] = {{Step::Futur, "foreland", false}, {Step::Act3, "worldmap3d", false}, {Step::WClimb, "climb", true}};
    constexpr int START = 40, HOLD = 30;
    for (const auto& c : cases) {
        std::vector<const Walk*> done;
        for (const auto& w : walks)
            if (!c.sideView || w.dy == 0) done.push_back(&w);
        const int frames = START + HOLD * int(done.size()) + 2;
        Scenario s;
        s.screen(480, 270).atChapter(c.chapter).frames(frames).watch("facing", facingWatch);
        for (size_t i = 0; i < done.size(); i++) {
            int at = START + HOLD * int(i);
            s.keyDown(at, done[i]->key).keyUp(at + HOLD - 1, done[i]->key);
            s.screenshot(at + HOLD - 2, std::string(c.label) + "_" + done[i]->name);
        }
        auto r = play::play(s);
        ASSERT_TRUE(r.errors.empty()) << c.label << ": " << r.text();
        auto& f = r.watches["facing"];
        ASSERT_EQ(f.size(), size_t(frames)) << c.label << ": " << r.text();
        EXPECT_EQ(r.pictures.size(), done.size()) << c.label;
        for (size_t i = 0; i < done.size(); i++) {
            const Walk& w = *done[i];
            int from = START + HOLD * int(i), to = from + HOLD - 2;
            double x0, y0, x1, y1, fx, fy, fz, gx, gy, gz;
            ASSERT_EQ(std::sscanf(f[size_t(from)].c_str(), "%lf %lf %lf %lf %lf", &x0, &y0, &gx, &gy, &gz), 5)
                << c.label << " " << w.name << ": " << f[size_t(from)];
            ASSERT_EQ(std::sscanf(f[size_t(to)].c_str(), "%lf %lf %lf %lf %lf", &x1, &y1, &fx, &fy, &fz), 5)
                << c.label << " " << w.name << ": " << f[size_t(to)];
            // He walked that way (the keys reach him) ...
            double walked = (x1 - x0) * w.dx + (y1 - y0) * w.dy;
            EXPECT_GT(walked, 0.3) << c.label << " " << w.name << ": from " << f[size_t(from)] << " to " << f[size_t(to)];
            // ... and his face looks that way: in the side view along x alone, top-down along the
            // floor (x, y), the height left aside.
            if (c.sideView) {
                EXPECT_GT(fx * w.dx, 0.9) << c.label << " " << w.name << ": front " << f[size_t(to)];
            } else {
                double along = fx * w.dx + fy * w.dy, across = std::abs(fx * w.dy - fy * w.dx);
                EXPECT_GT(along, 3 * across) << c.label << " " << w.name << ": front " << f[size_t(to)];
                EXPECT_GT(along, 0.5) << c.label << " " << w.name << ": front " << f[size_t(to)];
            }
        }
    }
}

namespace {

// "<x> <y> <head x> <head y>;" for each spider and skeleton of the level: its place and the way
// from its model's root to the middle of its head (the spider's "head01", the skeleton's
// "skull01"), in tiles along the floor.
std::string creaturesWatch() {
    Game* g = Game::inst.get();
    if (!g || !dynamic_cast<map::ZLevel3d*>(g->level.get())) return "-";
    std::string out;
    for (auto& e : g->entities) {
        auto* s3 = dynamic_cast<Sprite3d*>(e->sprite.get());
        if (!s3 || !s3->obj || e->kind.tag != ent::EntityKind::EMob) continue;
        auto head = s3->obj->getObjectByName(rt::String(e->kind.name == rt::String("ZSkeleton") ? "skull01" : "head01"));
        if (!head) continue;
        auto b = head->getBounds();
        const auto& o = s3->obj->getAbsPos();
        char buf[96];
        std::snprintf(buf, sizeof buf, "%.3f %.3f %.3f %.3f;", s3->x, s3->y, (b->xMin + b->xMax) / 2 - o->_41,
                      (b->yMin + b->yMax) / 2 - o->_42);
        out += buf;
    }
    return out;
}

}  // namespace

// The Catacombs' spiders walk about on their own: whenever one walks a step, its head is ahead
// of it, the way it goes.
TEST(PlayTestHero3dFacing, TheCatacombsSpidersFaceTheWayTheyWalk) {
    constexpr int FRAMES = 160;
    Scenario s;
    s.screen(480, 270).atChapter(Step::Catacombs).frames(FRAMES).watch("creatures", creaturesWatch);
    s.screenshot(FRAMES - 1, "spiders");
    auto r = play::play(s);
    ASSERT_TRUE(r.errors.empty()) << r.text();
    auto& w = r.watches["creatures"];
    ASSERT_EQ(w.size(), size_t(FRAMES)) << r.text();
    auto parse = [](const std::string& line) {
        std::vector<std::array<double, 4>> v;
        size_t at = 0;
        for (size_t end; (end = line.find(';', at)) != std::string::npos; at = end + 1) {
            std::array<double, 4> c{};
            if (std::sscanf(line.c_str() + at, "%lf %lf %lf %lf", &c[0], &c[1], &c[2], &c[3]) == 4) v.push_back(c);
        }
        return v;
    };
    int steps = 0;
    for (int f = 20; f + 4 < FRAMES; f += 4) {
        auto a = parse(w[size_t(f)]), b = parse(w[size_t(f + 4)]);
        if (a.size() != b.size()) continue;
        for (size_t i = 0; i < a.size(); i++) {
            double dx = b[i][0] - a[i][0], dy = b[i][1] - a[i][1], d = std::hypot(dx, dy);
            double hx = b[i][2], hy = b[i][3], h = std::hypot(hx, hy);
            if (d < 0.05 || h < 0.05) continue;
            steps++;
            EXPECT_GT((dx * hx + dy * hy) / (d * h), 0.7)
                << "frame " << f + 4 << ", creature " << i << ": walks (" << dx << ", " << dy << "), head at (" << hx << ", " << hy << ")";
        }
    }
    EXPECT_GT(steps, 5) << "the spiders walked: " << w[FRAMES - 1];
}

namespace {

// The way the lake boss's body faces along the floor: away from the vertex of his body's mesh
// furthest from his middle, the tip of his tail's fin (read once from the model's data block, as
// drawn at rest), turned as the mesh is drawn. {0, 0} without the body's mesh.
std::array<double, 2> bodyFront(Sprite3d& s3) {
    static const void* readFor = nullptr;
    static std::array<double, 2> back{0, 0};
    for (auto* m : s3.getMeshes()) {
        auto* p = dynamic_cast<h3d::prim::HMDModel*>(m->primitive.get());
        if (!p || !p->lib || p->lib->header->geometries.empty() || p->data != &p->lib->header->geometries[0]) continue;
        if (readFor != p->data) {
            auto buf = p->lib->getBuffers(*p->data, {{"position", 3}});
            double far = 0;
            for (size_t k = 0; k + 2 < buf.vertexes.size(); k += 3) {
                double x = buf.vertexes[k], y = buf.vertexes[k + 1], d = std::hypot(x, y);
                if (d > far) far = d, back = {x / d, y / d};
            }
            readFor = p->data;
        }
        const auto& a = m->getAbsPos();
        return {-(back[0] * a->_11 + back[1] * a->_21), -(back[0] * a->_12 + back[1] * a->_22)};
    }
    return {0, 0};
}

// "<x> <y> <mouth x> <mouth y> <body x> <body y> <animation>": the lake boss's place, the way from
// his model's root to his mouth (the joint his breath leaves from) in tiles along the floor, the
// way his body faces (bodyFront turned as his mesh is drawn), and what he plays; "-" before he is
// there.
std::string lakeBossWatch() {
    Game* g = Game::inst.get();
    if (!g || !dynamic_cast<map::ZLevel3d*>(g->level.get())) return "-";
    for (auto& f : g->fighters) {
        auto* s3 = dynamic_cast<Sprite3d*>(f->sprite.get());
        if (!s3 || !s3->obj || f->isRemoved() || f->kind.name != rt::String("ZJabba")) continue;
        auto mouth = s3->obj->getObjectByName(rt::String("Bip001 Xtra01"));
        if (!mouth) return "-";
        auto p = mouth->localToGlobal();
        const auto& o = s3->obj->getAbsPos();
        auto [bx, by] = bodyFront(*s3);
        char b[160];
        std::snprintf(b, sizeof b, "%.3f %.3f %.3f %.3f %.3f %.3f", s3->x, s3->y, p->x - o->_41, p->y - o->_42, bx, by);
        return std::string(b) + " " + s3->get_currentAnim().utf8();
    }
    return "-";
}

}  // namespace

// The lake boss swims up to the island, then, as his fight begins, his circuit round it: whenever
// he swims a step, his mouth and his body are ahead of him, the way he goes (his dive, which
// carries him backwards into the lake, aside).
TEST(PlayTestHero3dFacing, TheLakeBossFacesTheWayHeSwims) {
    constexpr int FRAMES = 420;
    Scenario s;
    s.screen(480, 270).frames(FRAMES).inSlot(0, "cy5:Statey12:currentLevely9:JabbaLakey11:currentTimei2y11:startAnchory5:starty9:saveIndexzg");
    s.watch("boss", lakeBossWatch);
    s.screenshot(195, "his rise");
    auto r = play::play(s);
    ASSERT_TRUE(r.errors.empty()) << r.text();
    auto& w = r.watches["boss"];
    ASSERT_EQ(w.size(), size_t(FRAMES)) << r.text();
    int steps = 0;
    for (int f = 4; f < FRAMES; f += 4) {
        double x0, y0, x1, y1, mx, my, nx, ny, bx, by, cx, cy;
        char a0[32], a1[32];
        if (std::sscanf(w[size_t(f - 4)].c_str(), "%lf %lf %lf %lf %lf %lf %31s", &x0, &y0, &nx, &ny, &cx, &cy, a0) != 7 ||
            std::sscanf(w[size_t(f)].c_str(), "%lf %lf %lf %lf %lf %lf %31s", &x1, &y1, &mx, &my, &bx, &by, a1) != 7)
            continue;
        auto swimming = [](const char* a) { return std::string(a).rfind("swim", 0) == 0; };
        if (!swimming(a0) || !swimming(a1)) continue;
        double dx = x1 - x0, dy = y1 - y0, d = std::hypot(dx, dy), m = std::hypot(mx, my), b = std::hypot(bx, by);
        if (d < 0.1 || m < 0.3) continue;
        steps++;
        EXPECT_GT((dx * mx + dy * my) / (d * m), 0.7)
            << "frame " << f << ": swims (" << dx << ", " << dy << "), mouth at (" << mx << ", " << my << ")";
        ASSERT_GT(b, 0.5) << w[size_t(f)];
        EXPECT_GT((dx * bx + dy * by) / (d * b), 0.7)
            << "frame " << f << ": swims (" << dx << ", " << dy << "), body facing (" << bx << ", " << by << ")";
    }
    EXPECT_GT(steps, 60) << "he swam: " << w[FRAMES - 1];
}

}  // namespace hero3d_facing_play_test
