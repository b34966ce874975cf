// The default draw pass: ranking and sorting of records by program and texture, and real draws in
// which each record's parameters reach its own draw.
#include "gpu_fixture.h"

#include "h3d/Camera.h"
#include "h3d/mat/Pass.h"
#include "h3d/pass/CopyShader.h"
#include "h3d/pass/Default.h"
#include "h3d/pass/Object.h"
#include "h3d/mat/Material.h"
#include "h3d/prim/Cube.h"
#include "h3d/prim/Plan2D.h"
#include "h3d/scene/Mesh.h"
#include "h3d/scene/RenderContext.h"
#include "hxd/Pixels.h"
#include "hxsl/RuntimeShader.h"

namespace default_pass_test {

using namespace gputest;
using h3d::pass::Object;

namespace {

// Records of the given programs and texture ids, linked in that order; index is the position.
std::vector<rt::Ref<Object>> records(const std::vector<std::pair<hxsl::RuntimeShader*, int>>& spec) {
    std::vector<rt::Ref<Object>> out;
    for (auto& [s, t] : spec) {
        auto p = rt::create<Object>();
        p->shader = s;
        p->texture = t;
        p->index = int(out.size());
        if (!out.empty()) out.back()->next = p.get();
        out.push_back(p);
    }
    return out;
}

std::string order(Object* p) {
    std::string s;
    for (; p; p = p->next) s += std::to_string(p->index);
    return s;
}

}  // namespace

TEST(DefaultPass, RanksProgramsAndTexturesByFirstAppearance) {
    auto a = rt::create<hxsl::RuntimeShader>(), b = rt::create<hxsl::RuntimeShader>();
    hxsl::RuntimeShader *A = a.get(), *B = b.get();
    struct Case {
        const char* what;
        std::vector<std::pair<hxsl::RuntimeShader*, int>> in;
        bool sort;
        const char* drawn;
    } cases[] = {
        {"A(1), B(2), A(3) draws A(1), A(3), B(2)", {{A, 1}, {B, 2}, {A, 3}}, true, "021"},
        {"equal program and texture keep their order", {{B, 4}, {A, 5}, {B, 4}, {A, 5}}, true, "0213"},
        {"without sorting, incoming order", {{B, 2}, {A, 1}}, false, "01"},
        {"no records", {}, true, ""},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new pass for each case: ranks start from 1.
        auto pass = rt::create<h3d::pass::Default>(rt::String("default"));
        pass->sortPasses = c.sort;
        auto recs = records(c.in);
        EXPECT_EQ(order(pass->rankAndSort(recs.empty() ? nullptr : recs[0].get())), c.drawn);
    }

    // Each draw ranks by first appearance again, with counters that keep rising and never reset.
    auto pass = rt::create<h3d::pass::Default>(rt::String("default"));
    auto first = records({{A, 1}, {B, 1}});
    pass->rankAndSort(first[0].get());
    auto second = records({{B, 1}, {A, 1}});
    EXPECT_EQ(order(pass->rankAndSort(second[0].get())), "01");
    EXPECT_EQ(pass->shaderCount, 5);
    EXPECT_EQ(pass->textureCount, 3);
    EXPECT_EQ(pass->shaderIdMap[size_t(B->id)], 3);
}

namespace {

// A scene object that draws the screen quad and notes the order of its draws; with
// dynamicParameters it uploads its own parameters first, as such objects do.
class QuadObject : public h3d::scene::Object {
public:
    std::string* log = nullptr;
    char tag = '?';
    void draw(h3d::scene::SceneContext& c) override {
        auto& ctx = static_cast<h3d::scene::RenderContext&>(c);
        if (log) *log += tag;
        if (ctx.uploadParams && ctx.drawPass->pass->dynamicParameters) ctx.uploadParams();
        h3d::prim::Plan2D::get()->render(*ctx.engine);
    }
};

struct Drawn {
    rt::Ref<QuadObject> obj;
    rt::Ref<h3d::mat::Pass> pass;
    rt::Ref<h3d::pass::CopyShader> shader;
    rt::Ref<Object> rec;
};

// A copy of `color` into the red, green or blue channel only.
Drawn drawn(int color, int channel, std::string* log, char tag) {
    Drawn d;
    d.obj = rt::create<QuadObject>();
    d.obj->log = log;
    d.obj->tag = tag;
    d.shader = rt::create<h3d::pass::CopyShader>();
    d.shader->texture = h3d::mat::Texture::fromColor(color);
    d.pass = rt::create<h3d::mat::Pass>(rt::String("default"));
    d.pass->set_culling(h3d::mat::Face::None);
    d.pass->depth(false, h3d::mat::Compare::Always);
    d.pass->setColorMask(channel == 0, channel == 1, channel == 2, false);
    d.pass->addShader(d.shader);
    d.rec = rt::create<Object>();
    d.rec->pass = d.pass;
    d.rec->obj = d.obj.get();
    return d;
}

}  // namespace

TEST_F(GpuTest, EachRecordDrawsWithItsOwnParameters) {
    auto ctx = rt::create<h3d::scene::RenderContext>();
    ctx->engine = engine;
    auto pass = rt::create<h3d::pass::Default>(rt::String("default"));
    pass->setContext(ctx.get());
    std::string log;
    // One program, two textures: each record writes its own channel from its own texture.
    Drawn r = drawn(0xFF0000, 0, &log, 'r'), g = drawn(0x00FF00, 1, &log, 'g'), b = drawn(0x0000FF, 2, &log, 'b');
    b.pass->dynamicParameters = true;
    r.rec->next = g.rec.get();
    g.rec->next = b.rec.get();

    auto target = rt::create<h3d::mat::Texture>(64, 64, std::initializer_list<h3d::mat::TextureFlags>{h3d::mat::TextureFlags::Target});
    engine->pushTarget(target);
    engine->clear(0xFF000000);
    Object* out = pass->draw(r.rec.get());
    EXPECT_EQ(log, "rgb");
    EXPECT_EQ(out, r.rec.get());
    EXPECT_EQ(r.rec->shader, g.rec->shader);
    EXPECT_NE(r.rec->texture, g.rec->texture);
    EXPECT_EQ(ctx->drawPass, nullptr);
    EXPECT_EQ(uint32_t(target->capturePixels()->getPixel(32, 32)), 0xFFFFFFFFu);

    // A parameter changed between two draws reaches the second.
    g.shader->texture = h3d::mat::Texture::fromColor(0x000000);
    b.shader->texture = h3d::mat::Texture::fromColor(0x000000);
    log.clear();
    pass->draw(r.rec.get());
    EXPECT_EQ(uint32_t(target->capturePixels()->getPixel(32, 32)), 0xFFFF0000u);
    engine->popTarget();
    target->dispose();
}

// Within a run of one program and texture, the opaque records of one mesh primitive are brought
// together (groups in order of first appearance; sub-meshes of one index of a several-material
// mesh likewise) for the instanced draw; a blended record splits
// the run and keeps its place, and so do records whose primitive draws more than once. Programs
// of one id are one program.
TEST_F(GpuTest, GroupsTheOpaqueRecordsOfOnePrimitive) {
    auto cubeP = rt::create<h3d::prim::Cube>(1.0, 1.0, 1.0, true), cubeQ = rt::create<h3d::prim::Cube>(2.0, 1.0, 1.0, true);
    cubeP->alloc(engine.get());
    cubeQ->alloc(engine.get());
    auto shader = rt::create<hxsl::RuntimeShader>();
    // Another material's program of the same code, which the cache gives the same id (as the
    // shadow pass's programs of different materials): "p" is cube P drawn with it.
    auto sameCode = rt::create<hxsl::RuntimeShader>();
    sameCode->id = shader->id;
    std::vector<rt::Ref<h3d::scene::Mesh>> meshes;
    // "P", "Q": an opaque mesh of that cube; "b": of cube P, alpha blended; "0", "1": that sub-mesh
    // of a two-material mesh of cube P (sub-meshes of one index share a draw; of two, or with a
    // plain mesh of the cube, they do not).
    auto records = [&](const char* spec) {
        std::vector<rt::Ref<Object>> out;
        for (const char* c = spec; *c; c++) {
            rt::Ref<h3d::scene::Mesh> m;
            if (*c == '0' || *c == '1')
                m = rt::create<h3d::scene::MultiMaterial>(
                    cubeP, std::vector<rt::Ref<h3d::mat::Material>>{rt::create<h3d::mat::Material>(), rt::create<h3d::mat::Material>()});
            else
                m = rt::create<h3d::scene::Mesh>(*c == 'Q' ? cubeQ : cubeP, rt::create<h3d::mat::Material>());
            if (*c == 'b') m->material->mainPass()->set_blendDst(h3d::mat::Blend::One);
            meshes.push_back(m);
            auto r = rt::create<Object>();
            r->pass = m->material->mainPass();
            r->obj = m.get();
            r->shader = *c == 'p' ? sameCode.get() : shader.get();
            r->texture = 1;
            r->index = *c == '1' ? 1 : 0;
            if (!out.empty()) out.back()->next = r.get();
            out.push_back(r);
        }
        return out;
    };
    const struct {
        const char* layout;
        bool instancing;
        const char* drawn;
    } cases[] = {
        {"PQPQ", true, "0213"}, {"QPPQP", true, "03124"}, {"PQbPQ", true, "01234"}, {"PQPbQPQ", true, "0213465"},
        {"PQPQ", false, "0123"}, {"0101P", true, "02134"}, {"1Q01P", true, "03124"}, {"PQpQP", true, "02413"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.layout);
        auto pass = rt::create<h3d::pass::Default>(rt::String("default"));
        pass->instancing = c.instancing;
        auto recs = records(c.layout);
        std::string drawn;  // each record by its place in the layout
        for (Object* p = pass->rankAndSort(recs[0].get()); p; p = p->next)
            for (size_t k = 0; k < recs.size(); k++)
                if (recs[k].get() == p) drawn += std::to_string(k);
        EXPECT_EQ(drawn, c.drawn);
    }
    cubeP->dispose();
    cubeQ->dispose();
}

}  // namespace default_pass_test
