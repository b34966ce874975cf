// Particle systems: the live list and its pool under a fixed-seed simulation, the four drawing
// orders, the merge sorts, quad and trail vertices, per-particle colours, and a system drawn on the
// GL ES context whose quads show where its particles are.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "fx3d_fixture.h"
#include "h2d/Tile.h"
#include "h3d/Matrix.h"
#include "h3d/mat/Material.h"
#include "h3d/mat/Pass.h"
#include "h3d/parts/Particles.h"
#include "h3d/scene/Object.h"
#include "h3d/shader/ParticleShader.h"
#include "h3d/shader/VertexColorAlpha.h"

namespace particles_test {

using h3d::parts::Particle;
using h3d::parts::Particles;
using h3d::parts::SortMode;
using rt::Ref;

namespace {

// A tile of w x h pixels without texture whose coordinates are given.
Ref<h2d::Tile> tile(int w, int h, double u, double v, double u2, double v2) {
    auto t = rt::create<h2d::Tile>(nullptr, 0, 0, w, h);
    t->u = u, t->v = v, t->u2 = u2, t->v2 = v2;
    return t;
}

Ref<Particles> makeSystem(SortMode mode = SortMode::Back) {
    auto ps = rt::create<Particles>();
    ps->frames = {tile(4, 4, 0, 0, 1, 1)};
    ps->sortMode = mode;
    return ps;
}

// The live list from head to tail, checking its links on the way.
std::vector<Particle*> liveList(const Particles& ps) {
    std::vector<Particle*> out;
    Particle* prev = nullptr;
    for (Particle* p = ps.head; p; p = p->next) {
        EXPECT_EQ(p->prev, prev);
        EXPECT_EQ(p->parts, &ps);
        out.push_back(p);
        prev = p;
    }
    EXPECT_EQ(ps.tail, prev);
    EXPECT_EQ(int(out.size()), ps.count);
    return out;
}

int poolSize(const Particles& ps) {
    int n = 0;
    for (Particle* p = ps.pool; p; p = p->next) n++;
    return n;
}

// The floats of vertex i of the last build.
std::vector<float> vertex(const Particles& ps, int i) {
    int st = ps.stride();
    return std::vector<float>(ps.tmpBuf.begin() + i * st, ps.tmpBuf.begin() + (i + 1) * st);
}

}  // namespace

// Effect code's own loop from a fixed seed: each step ages the particles, removes the dead ones
// and emits four new ones living three steps at random places. The pool recycles what dies, so the
// particles made stop growing once the population is steady; sorted draws come out farthest first.
TEST(Particles, FixedSeedRunCountsOrderAndTrails) {
    struct Row {
        int steps;
        int count;  // live after the step
        int made;   // particles ever made
    };
    const Row rows[] = {{1, 4, 4}, {2, 8, 8}, {3, 12, 12}, {4, 12, 12}, {25, 12, 12}};
    auto cam = rt::create<h3d::Matrix>();
    cam->identity();
    cam->_14 = 0.1, cam->_24 = 0.2, cam->_34 = 0.3, cam->_44 = 4;  // a projective w
    for (const Row& row : rows) {
        SCOPED_TRACE("steps " + std::to_string(row.steps));
        for (SortMode mode : {SortMode::Back, SortMode::Sort, SortMode::InvSort}) {
            auto ps = makeSystem(mode);
            std::mt19937 rng(1234);
            std::uniform_real_distribution<double> coord(-5, 5);
            std::vector<Particle*> made;
            for (int s = 0; s < row.steps; s++) {
                for (Particle* p = ps->head; p;) {
                    Particle* n = p->next;
                    p->time -= 1;
                    if (p->time <= 0) p->remove();
                    p = n;
                }
                for (int k = 0; k < 4; k++) {
                    Particle* p = ps->alloc();
                    if (std::find(made.begin(), made.end(), p) == made.end()) made.push_back(p);
                    p->x = coord(rng), p->y = coord(rng), p->z = coord(rng);
                    p->time = 3;
                }
            }
            EXPECT_EQ(ps->count, row.count);
            EXPECT_EQ(int(made.size()), row.made);
            EXPECT_EQ(poolSize(*ps), row.made - row.count);
            int floats = ps->buildVertices(cam.get());
            EXPECT_EQ(floats, row.count * 4 * 10);
            auto live = liveList(*ps);
            for (size_t i = 1; i < live.size(); i++) {
                if (mode == SortMode::Sort) {
                    EXPECT_GE(live[i - 1]->w, live[i]->w);
                } else if (mode == SortMode::InvSort) {
                    EXPECT_LE(live[i - 1]->w, live[i]->w);
                }
            }
            // The same particles as a trail: one ribbon step per particle after the first.
            ps->emitTrail = true;
            EXPECT_EQ(ps->buildVertices(nullptr), (row.count - 1) * 4 * 10);
        }
    }
}

TEST(Particles, DrawingOrderBySortMode) {
    struct Row {
        SortMode mode;
        std::vector<double> depths;  // of A, B, C, allocated in that order
        std::string order;
    };
    const Row rows[] = {
        {SortMode::Back, {0.2, 0.9, 0.5}, "ABC"},
        {SortMode::Front, {0.2, 0.9, 0.5}, "CBA"},
        {SortMode::Sort, {0.2, 0.9, 0.5}, "BCA"},
        {SortMode::InvSort, {0.2, 0.9, 0.5}, "ACB"},
        // Equal keys: Sort keeps the list's order, InvSort puts the later first.
        {SortMode::Sort, {0.5, 0.5, 0.1}, "BAC"},
        {SortMode::InvSort, {0.5, 0.5, 0.9}, "ABC"},
    };
    // Depth = z / w with this matrix: the particle's z is its projected depth.
    auto cam = rt::create<h3d::Matrix>();
    cam->identity();
    cam->_33 = 1, cam->_44 = 1;
    for (const Row& row : rows) {
        auto ps = makeSystem(row.mode);
        for (size_t i = 0; i < 3; i++) {
            Particle* p = ps->alloc();
            p->z = row.depths[i];
            p->time = double('A' + int(i));
        }
        ps->buildVertices(cam.get());
        std::string got;
        for (Particle* p : liveList(*ps)) got += char(p->time);
        EXPECT_EQ(got, row.order) << int(row.mode) << " " << row.depths[0] << " " << row.depths[1];
        EXPECT_EQ(ps->head->prev, nullptr);
    }
    EXPECT_EQ(Particles::sort(nullptr), nullptr);
}

TEST(Particles, AllocRemoveAndRecycle) {
    auto parent = rt::create<h3d::scene::Object>();
    parent->setPosition(1, 0, 0);
    auto ps = makeSystem();
    parent->addChild(ps);
    ps->setPosition(2, 3, 4);
    Particle* a = ps->alloc();
    EXPECT_EQ((std::vector<double>{a->x, a->y, a->z}), (std::vector<double>{3, 3, 4}));
    EXPECT_EQ((std::vector<double>{a->size, a->ratio, a->rotation, a->r, a->a}), (std::vector<double>{1, 1, 0, 1, 1}));
    Ref<Particle> held(ps->alloc());
    held->frame = 2;
    held->time = 7;
    held->size = 5;
    held->remove();
    held->remove();  // harmless
    EXPECT_EQ(ps->count, 1);
    EXPECT_EQ(held->parts, nullptr);
    // The pooled particle comes back with its frame and spare fields, and fresh defaults.
    Particle* again = ps->alloc();
    EXPECT_EQ(again, held.get());
    EXPECT_EQ(again->frame, 2);
    EXPECT_EQ(again->time, 7);
    EXPECT_EQ(again->size, 1);
    EXPECT_EQ(ps->count, 2);
    // A particle held after its system is gone becomes a free object.
    parent = nullptr;
    ps = nullptr;
    held->remove();
    EXPECT_EQ(held->parts, nullptr);
}

TEST(Particles, QuadAndTrailVertices) {
    auto ps = makeSystem();
    ps->frames = {tile(4, 2, 0.25, 0.5, 0.75, 1.0), tile(2, 2, 0, 0, 0.5, 0.5)};
    Particle* p = ps->alloc();
    p->x = 1, p->y = 2, p->z = 3, p->size = 2, p->ratio = 3, p->rotation = 0.5;
    p->frame = 7;  // out of range: the first tile
    ASSERT_EQ(ps->buildVertices(nullptr), 40);
    // Centre, width, height = size x ratio x tile aspect (2 / 4), rotation, corner, uv.
    EXPECT_EQ(vertex(*ps, 0), (std::vector<float>{1, 2, 3, 2, 3, 0.5f, -0.5f, -0.5f, 0.25f, 1.0f}));
    EXPECT_EQ(vertex(*ps, 1), (std::vector<float>{1, 2, 3, 2, 3, 0.5f, -0.5f, 0.5f, 0.25f, 0.5f}));
    EXPECT_EQ(vertex(*ps, 2), (std::vector<float>{1, 2, 3, 2, 3, 0.5f, 0.5f, -0.5f, 0.75f, 1.0f}));
    EXPECT_EQ(vertex(*ps, 3), (std::vector<float>{1, 2, 3, 2, 3, 0.5f, 0.5f, 0.5f, 0.75f, 0.5f}));

    // A frame naming no tile, with a null first entry: the first tile there is.
    ps->frames = {nullptr, tile(2, 2, 0.5, 0.5, 1, 1)};
    ASSERT_EQ(ps->buildVertices(nullptr), 40);
    EXPECT_EQ(vertex(*ps, 3), (std::vector<float>{1, 2, 3, 2, 6, 0.5f, 0.5f, 0.5f, 1, 0.5f}));
    ps->frames = {tile(4, 2, 0.25, 0.5, 0.75, 1.0), tile(2, 2, 0, 0, 0.5, 0.5)};

    // Colours: 14 floats a vertex and exactly one colour shader, however often the flag is set.
    ps->set_hasColor(true);
    ps->set_hasColor(true);
    p->r = 0.5, p->g = 0.25, p->b = 0, p->a = 0.75;
    ASSERT_EQ(ps->buildVertices(nullptr), 56);
    EXPECT_EQ(vertex(*ps, 3).back(), 0.75f);
    int colourShaders = 0;
    for (auto* l = ps->material->mainPass()->shaders.get(); l; l = l->next.get())
        if (dynamic_cast<h3d::shader::VertexColorAlpha*>(l->s.get())) colourShaders++;
    EXPECT_EQ(colourShaders, 1);
    ps->set_hasColor(false);
    EXPECT_EQ(ps->material->mainPass()->getShader<h3d::shader::VertexColorAlpha>(), nullptr);

    // A trail: the head only starts the ribbon; each next particle adds its edge points
    // centre +- size x (s x n), n the unit step (or 10 x a step shorter than 0.1).
    ps->emitTrail = true;
    p->x = p->y = p->z = 0, p->rotation = 0;
    EXPECT_EQ(ps->buildVertices(nullptr), 0);
    struct Step {
        double x, y, z, size;
        float c1y;  // C1 = (x, y + c1y, z) for a step along x with rotation 0
    };
    const Step steps[] = {{2, 0, 0, 0.5f, 0.5f}, {2.05, 0, 0, 1, 0.5f}};
    for (const Step& s : steps) {
        Particle* q = ps->alloc();
        q->x = s.x, q->y = s.y, q->z = s.z, q->size = s.size;
    }
    ASSERT_EQ(ps->buildVertices(nullptr), 2 * 4 * 10);
    // First step: E1 = E2 = the head's centre, C1 = (2, 0.5, 0), C2 = (2, -0.5, 0), corners 0.
    // Height 0.5 x 1 x the first tile's aspect (2 / 4); uv of the first tile.
    EXPECT_EQ(vertex(*ps, 0), (std::vector<float>{0, 0, 0, 0.5f, 0.25f, 0, 0, 0, 0.25f, 1}));
    EXPECT_EQ(vertex(*ps, 2), (std::vector<float>{2, 0.5f, 0, 0.5f, 0.25f, 0, 0, 0, 0.75f, 1}));
    EXPECT_EQ(vertex(*ps, 3), (std::vector<float>{2, -0.5f, 0, 0.5f, 0.25f, 0, 0, 0, 0.75f, 0.5f}));
    // Second step is 0.05 long: n = 10 x step = 0.5, so the edge is 0.5 to each side; it starts
    // from the first step's edge points.
    EXPECT_EQ(vertex(*ps, 4)[1], 0.5f);
    EXPECT_EQ(vertex(*ps, 5)[1], -0.5f);
    EXPECT_NEAR(vertex(*ps, 6)[1], 0.5f, 1e-6);
    EXPECT_NEAR(vertex(*ps, 7)[1], -0.5f, 1e-6);
}

class ParticlesDraw : public fx3dtest::SceneShot {};

// Three camera-facing quads drawn through the scene by a system placed off the origin: each shows
// in its own colour where its particle is, and the space between them keeps the background.
TEST_F(ParticlesDraw, QuadsShowWhereTheParticlesAre) {
    makeScene();
    auto ps = rt::create<Particles>(h3d::mat::Texture::fromColor(0xFFFFFF), s3d);
    ps->setPosition(1.5, 0, 0.5);  // the centres are in world space: the system's place does not move them
    ps->set_hasColor(true);
    ps->globalSize = 0.3;  // clip units before the divide: about 1.5 world units wide here
    struct Row {
        double x, z;
        int color;
    };
    const Row rows[] = {{-2, 0, 0xFF0000}, {0, 2, 0x00FF00}, {2, -1, 0x0000FF}};
    for (const Row& r : rows) {
        Particle* p = ps->alloc();
        p->x = r.x, p->y = 0, p->z = r.z;
        p->r = ((r.color >> 16) & 255) / 255.0, p->g = ((r.color >> 8) & 255) / 255.0, p->b = (r.color & 255) / 255.0;
    }
    render();
    for (const Row& r : rows) EXPECT_EQ(at(r.x, 0, r.z), fx3dtest::rgb(r.color)) << r.x << " " << r.z;
    EXPECT_EQ(at(-1, 0, 1), fx3dtest::rgb(kBackground));
    EXPECT_EQ(at(0, 0, 0), fx3dtest::rgb(kBackground));
    // The same particles in 3D mode: quads in the xz plane, whose front faces +y (the back ones
    // are culled, as for any mesh).
    ps->pshader->set_is3D(true);
    ps->globalSize = 0.5;
    render("-3d-back");
    for (const Row& r : rows) EXPECT_EQ(at(r.x, 0, r.z), fx3dtest::rgb(kBackground)) << r.x << " " << r.z;
    s3d->camera->pos->set(0, 10, 0);
    render("-3d");
    for (const Row& r : rows) EXPECT_EQ(at(r.x, 0, r.z), fx3dtest::rgb(r.color)) << r.x << " " << r.z;
    EXPECT_EQ(at(0, 0, 0), fx3dtest::rgb(kBackground));
}

// Drawn again in the next frame with one particle fewer and one moved, the system refills last
// frame's buffer without new storage: the quads past the new count, still in it, do not show.
TEST_F(ParticlesDraw, FewerParticlesInLastFramesBufferShowOnlyTheLiveOnes) {
    makeScene();
    auto ps = rt::create<Particles>(h3d::mat::Texture::fromColor(0xFFFFFF), s3d);
    ps->set_hasColor(true);
    ps->globalSize = 0.15;
    const double xs[] = {-2, -0.7, 0.7, 2};
    const int colors[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00};
    std::vector<Particle*> live;
    for (int i = 0; i < 4; i++) {
        Particle* p = ps->alloc();
        p->x = xs[i], p->y = 0, p->z = 0;
        p->r = ((colors[i] >> 16) & 255) / 255.0, p->g = ((colors[i] >> 8) & 255) / 255.0, p->b = (colors[i] & 255) / 255.0;
        live.push_back(p);
    }
    render();
    for (int i = 0; i < 4; i++) EXPECT_EQ(at(xs[i], 0, 0), fx3dtest::rgb(colors[i])) << xs[i];
    live[3]->remove();
    live[0]->z = 1.5;
    engine->end();
    engine->begin();
    auto calls = record([&] { render(); });
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("glBufferData(", 0) == 0; }), 0);
    EXPECT_EQ(at(-2, 0, 1.5), fx3dtest::rgb(colors[0]));
    EXPECT_EQ(at(-2, 0, 0), fx3dtest::rgb(kBackground));
    for (int i = 1; i < 3; i++) EXPECT_EQ(at(xs[i], 0, 0), fx3dtest::rgb(colors[i])) << xs[i];
    EXPECT_EQ(at(2, 0, 0), fx3dtest::rgb(kBackground));
}

// Without texture and frames, the quads are magenta.
TEST_F(ParticlesDraw, WithoutTextureTheQuadsAreMagenta) {
    makeScene();
    auto ps = rt::create<Particles>(nullptr, s3d);
    ps->globalSize = 0.3;
    ps->alloc();
    render();
    EXPECT_EQ(at(0, 0, 0), fx3dtest::rgb(0xFF00FF));
    EXPECT_EQ(at(1, 0, 1), fx3dtest::rgb(kBackground));
}

// A trail through the scene, seen from above: a ribbon between the particles, nothing beside it.
TEST_F(ParticlesDraw, TrailDrawsARibbon) {
    makeScene();
    s3d->camera->pos->set(0, -6, 8);  // from above: a ribbon along x widens along y
    auto ps = rt::create<Particles>(h3d::mat::Texture::fromColor(0xFFFF00), s3d);
    ps->emitTrail = true;
    for (double x : {-1.5, -0.5, 0.5, 1.5}) {
        Particle* p = ps->alloc();
        p->x = x, p->size = 0.4;
    }
    render();
    for (double x : {-1.2, -0.5, 0.0, 1.4}) EXPECT_EQ(at(x, 0, 0), fx3dtest::rgb(0xFFFF00)) << x;
    // 0.4 to each side of the particles' line; nothing before the first particle.
    EXPECT_EQ(at(0, 0.3, 0), fx3dtest::rgb(0xFFFF00));
    EXPECT_EQ(at(0, -0.3, 0), fx3dtest::rgb(0xFFFF00));
    EXPECT_EQ(at(0, 0.6, 0), fx3dtest::rgb(kBackground));
    EXPECT_EQ(at(0, -0.6, 0), fx3dtest::rgb(kBackground));
    EXPECT_EQ(at(-1.7, 0, 0), fx3dtest::rgb(kBackground));
    EXPECT_EQ(at(1.7, 0, 0), fx3dtest::rgb(kBackground));
}

}  // namespace particles_test
