// The scene's per-frame walks without drawing: which objects emit (visibility flags, the meshes a
// renderer sees), how draw requests are grouped by pass and sorted by depth, the render context's
// pooled requests and shared globals, the meshes' requests and bounds, and the renderer rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "failure.h"
#include "gpu_fixture.h"
#include "h3d/Camera.h"
#include "h3d/col/Bounds.h"
#include "h3d/mat/Material.h"
#include "h3d/mat/Pass.h"
#include "h3d/pass/Object.h"
#include "h3d/prim/Cube.h"
#include "h3d/scene/Mesh.h"
#include "h3d/scene/RenderContext.h"
#include "h3d/scene/Renderer.h"
#include "h3d/scene/Scene.h"
#include "hxd/EngineApi.h"
#include "hxsl/RuntimeShader.h"
#include "hxsl/ShaderList.h"

namespace scene_walks_test {

using namespace h3d;
using rt::Ref;

namespace {

// A mesh with a material of the given pass names (the first is the main pass).
Ref<scene::Mesh> meshWith(const std::vector<const char*>& passes, const char* name, const Ref<scene::Object>& parent) {
    auto m = rt::create<scene::Mesh>(rt::create<prim::Cube>(), nullptr, parent);
    m->name = name;
    m->material->mainPass()->setPassName(passes[0]);
    mat::Pass* last = m->material->mainPass();
    for (size_t i = 1; i < passes.size(); i++) {
        last->nextPass = rt::create<mat::Pass>(rt::String(passes[i]));
        last = last->nextPass.get();
    }
    return m;
}

std::string chain(pass::Object* p) {
    std::string s;
    for (; p; p = p->next) s += (s.empty() ? "" : " ") + p->obj->name.utf8() + (p->index ? "#" + std::to_string(p->index) : "");
    return s;
}

// Emits the tree like a frame does and returns the requests in their frame order.
std::string emitted(scene::Object& root, scene::RenderContext& ctx) {
    ctx.start();
    root.syncRec(ctx);
    root.emitRec(ctx);
    std::string s = chain(ctx.passes);
    ctx.done();
    return s;
}

// Render contexts and scenes take the current engine's default depth buffer.
class SceneWalks : public gputest::GpuTest {};

}  // namespace

TEST_F(SceneWalks, VisibilityFlagsDecideWhoEmits) {
    auto root = rt::create<scene::Object>();
    auto ctx = rt::create<scene::RenderContext>();
    auto a = meshWith({"default"}, "a", root);
    auto group = rt::create<scene::Object>(root);
    auto b = meshWith({"default"}, "b", group);
    auto c = meshWith({"default"}, "c", b);
    struct Row {
        const char* what;
        std::function<void()> set;
        const char* want;  // requests, the last emitted first
        const char* meshes;  // iterVisibleMeshes order
    };
    const Row rows[] = {
        {"everything visible", [] {}, "c b a", "a b c"},
        {"an invisible group hides its subtree", [&] { group->set_visible(false); }, "a", "a"},
        {"cullSelf skips the mesh, not its children", [&] { b->set_cullSelf(true); }, "c a", "a c"},
        {"cullSelf with cullChildren skips the subtree", [&] {
             b->set_cullSelf(true);
             b->set_cullChildren(true);
         }, "a", "a"},
        {"cullChildren alone changes nothing", [&] { b->set_cullChildren(true); }, "c b a", "a b c"},
    };
    for (auto& r : rows) {
        for (auto* o : {(scene::Object*)a.get(), group.get(), (scene::Object*)b.get(), (scene::Object*)c.get()}) {
            o->set_visible(true);
            o->set_cullSelf(false);
            o->set_cullChildren(false);
        }
        r.set();
        EXPECT_EQ(emitted(*root, *ctx), r.want) << r.what;
        std::string seen;
        root->iterVisibleMeshes([&](scene::Mesh& m) { seen += (seen.empty() ? "" : " ") + m.name.utf8(); });
        EXPECT_EQ(seen, r.meshes) << r.what;
    }
}

TEST_F(SceneWalks, GroupsByPassInPassIdOrder) {
    auto root = rt::create<scene::Object>();
    auto ctx = rt::create<scene::RenderContext>();
    // Pass ids follow the first use of a name: "walks.low" is named first. The meshes emit
    // into the passes high, low, high.
    rt::create<mat::Pass>(rt::String("walks.low"));
    auto m1 = meshWith({"walks.high"}, "m1", root);
    auto m2 = meshWith({"walks.low"}, "m2", root);
    auto m3 = meshWith({"walks.high"}, "m3", root);
    ASSERT_LT(m2->material->mainPass()->passId, m1->material->mainPass()->passId);
    ctx->start();
    root->syncRec(*ctx);
    root->emitRec(*ctx);
    std::vector<Ref<scene::PassObjects>> pool;
    size_t n = 0;
    scene::Scene::groupByPass(ctx->passes, pool, n);
    ASSERT_EQ(n, 2u);
    EXPECT_EQ(pool[0]->name.utf8(), "walks.low");
    EXPECT_EQ(chain(pool[0]->passes), "m2");
    EXPECT_EQ(pool[1]->name.utf8(), "walks.high");
    EXPECT_EQ(chain(pool[1]->passes), "m3 m1");  // a pass's requests keep reverse emission order
    ctx->done();

    // Requests are pooled: the next frame reuses them, and a quiet frame gives no group.
    pass::Object* first = ctx->firstAlloc;
    ctx->start();
    root->emitRec(*ctx);
    EXPECT_EQ(ctx->firstAlloc, first);
    ctx->done();
    ctx->start();
    scene::Scene::groupByPass(ctx->passes, pool, n);
    EXPECT_EQ(n, 0u);
    ctx->done();
}

// Frames of changing size: after each, every request ever made is back in the pool holding
// nothing (no pass, object, shader list or program), whichever requests that frame took, and the
// pool grows only to the largest frame.
TEST_F(SceneWalks, DoneClearsEveryRequestOfFramesOfAnySize) {
    auto ctx = rt::create<scene::RenderContext>();
    auto pass = rt::create<mat::Pass>(rt::String("walks.pool"));
    auto obj = rt::create<scene::Object>();
    auto list = rt::create<hxsl::ShaderList>(nullptr, nullptr);
    auto program = rt::create<hxsl::RuntimeShader>();
    int32_t passRefs = pass->refCount();
    size_t largest = 0;
    for (size_t n : {3u, 1u, 5u, 2u, 5u, 0u, 6u}) {
        SCOPED_TRACE(n);
        largest = std::max(largest, n);
        ctx->start();
        for (size_t i = 0; i < n; i++) {
            pass::Object* o = ctx->emitPass(pass.get(), obj.get());
            o->shaders = list.get();
            o->shader = program.get();
            o->index = int(i) + 1;
            o->texture = 7;
        }
        ctx->done();
        size_t made = 0;
        for (pass::Object* o = ctx->firstAlloc; o; o = o->nextAlloc, made++)
            EXPECT_TRUE(!o->pass && !o->obj && !o->next && !o->shaders && !o->shader && o->index == 0 && o->texture == 0);
        EXPECT_EQ(made, largest);
        EXPECT_EQ(ctx->pool, ctx->firstAlloc);
        EXPECT_EQ(pass->refCount(), passRefs);
    }
}

TEST_F(SceneWalks, MultiMaterialAndSharedGlobals) {
    auto root = rt::create<scene::Object>();
    auto ctx = rt::create<scene::RenderContext>();
    auto a = rt::create<mat::Material>(), b = rt::create<mat::Material>();
    auto mm = rt::create<scene::MultiMaterial>(rt::create<prim::Cube>(),
                                               std::vector<Ref<mat::Material>>{a, nullptr, b}, root);
    mm->name = "mm";
    EXPECT_EQ(emitted(*root, *ctx), "mm#2 mm");
    auto single = rt::create<scene::Mesh>(rt::create<prim::Cube>(), a, root);
    std::vector<Ref<mat::Material>> mats;
    root->getMaterials(mats);
    EXPECT_EQ(mats.size(), 2u) << "a shared material is listed once";

    ctx->start();
    ctx->setGlobalID(7, rt::Value(1));
    ctx->setGlobalID(7, rt::Value(2));
    ASSERT_EQ(ctx->sharedGlobals.size(), 1u);
    EXPECT_EQ(ctx->sharedGlobals[0].value.toInt(), 2);
    ctx->done();
    ctx->start();
    EXPECT_TRUE(ctx->sharedGlobals.empty());
    ctx->done();
}

TEST_F(SceneWalks, DepthSortAndRendererRules) {
    auto scene = rt::create<scene::Scene>();
    auto& ctx = *scene->ctx;
    scene->camera->pos->set(0, -10, 0);
    scene->camera->target->set(0, 0, 0);
    scene->camera->update();
    ctx.camera = scene->camera;
    // Objects at y 0 (far) and y -5 (near), emitted far first.
    auto far = meshWith({"default"}, "far", scene), nearer = meshWith({"default"}, "near", scene);
    nearer->set_y(-5);
    auto mid = meshWith({"default"}, "mid", scene);
    mid->set_y(-5);  // same depth as near
    ctx.start();
    scene->syncRec(ctx);
    scene->emitRec(ctx);
    pass::Object* emittedChain = ctx.passes;  // mid near far
    auto& r = *scene->renderer;
    EXPECT_EQ(chain(emittedChain), "mid near far");
    pass::Object* f2b = r.depthSort(emittedChain, true);
    EXPECT_EQ(chain(f2b), "mid near far");  // ascending, equal depths keep their order
    pass::Object* b2f = r.depthSort(f2b, false);
    EXPECT_EQ(chain(b2f), "far near mid");  // descending, equal depths: the right run's first
    EXPECT_EQ(r.depthSort(nullptr), nullptr);
    ctx.done();

    // The base renderer cannot draw; after dispose the scene holds one.
    auto base = rt::create<scene::Renderer>();
    EXPECT_EQ(test::failure([&] { base->render(); }), "Not implemented");
    scene->dispose();
    EXPECT_FALSE(dynamic_cast<scene::DefaultRenderer*>(scene->renderer.get()));
    EXPECT_EQ(scene->renderer->ctx, scene->ctx.get());
}

TEST_F(SceneWalks, MeshBoundsAndClones) {
    auto root = rt::create<scene::Object>();
    auto m = rt::create<scene::Mesh>(rt::create<prim::Cube>(2.0, 2.0, 2.0, true), nullptr, root);
    m->set_x(10);
    auto child = rt::create<scene::Mesh>(rt::create<prim::Cube>(), nullptr, m);
    auto b = root->getBounds();
    EXPECT_EQ(b->xMin, 9);
    EXPECT_EQ(b->xMax, 11);
    m->set_excludeFromBounds(true);
    auto b2 = root->getBounds();
    EXPECT_EQ(b2->xMin, 10);  // only the child's unit cube at x 10..11
    EXPECT_EQ(b2->xMax, 11);

    auto c1 = m->clone().cast<scene::Mesh>(), c2 = m->clone().cast<scene::Mesh>();
    EXPECT_EQ(c1->primitive, m->primitive);
    EXPECT_EQ(c2->primitive, m->primitive);
    EXPECT_NE(c1->material, m->material);
    EXPECT_NE(c1->material, c2->material);
    EXPECT_EQ(m->toString().utf8(), "Mesh");
    m->name = "door";
    EXPECT_EQ(m->toString().utf8(), "Mesh(door)");
    EXPECT_EQ(test::failure([&] { root->toMesh(); }), "Object is not a Mesh");
}

TEST_F(SceneWalks, TheProgramsThreeDSceneIsThisScene) {
    // What the application object calls at set-up, as the start-up installs it.
    ASSERT_TRUE(hxd::AppScene::make3d);
    hxd::IRef<hxd::AppScene> s = hxd::AppScene::make3d();
    auto* scene = dynamic_cast<scene::Scene*>(s.get());
    ASSERT_TRUE(scene);
    EXPECT_EQ(scene->refCount(), 1) << "the application's handle is the only one";
    auto m = meshWith({"default"}, "m", scene);
    s->setElapsedTime(0.5);
    s->render(*engine);
    EXPECT_TRUE(scene->get_allocated());
    EXPECT_EQ(scene->ctx->frame, 1);
    EXPECT_DOUBLE_EQ(scene->ctx->time, 0.5);
    s->dispose();
}

}  // namespace scene_walks_test
