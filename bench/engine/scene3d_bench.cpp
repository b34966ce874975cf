// A frame of the 3D scene: 2,000 meshes sharing 200 materials under 3 lights (one directional,
// two point lights), drawn into a 256 x 256 target on the GL ES context: synchronisation,
// emission, grouping, depth sorting, light choice, program lookups and draw calls. Reports the
// GL calls made per mesh.
#include <benchmark/benchmark.h>

#include <vector>

#include "h3d/Camera.h"
#include "h3d/Engine.h"
#include "h3d/impl/GlDriver.h"
#include "h3d/mat/DepthBuffer.h"
#include "h3d/mat/Material.h"
#include "h3d/mat/Texture.h"
#include "h3d/prim/Cube.h"
#include "h3d/scene/Light.h"
#include "h3d/scene/Mesh.h"
#include "h3d/scene/Scene.h"
#include "sdl/GL.h"

namespace scene3d_bench {

using namespace h3d;

struct World {
    rt::Ref<impl::GlDriver> driver;
    rt::Ref<Engine> engine;
    rt::Ref<mat::Texture> target;
    rt::Ref<scene::Scene> s3d;

    World() {
        sdl::GL::makeOffscreenContext();
        driver = rt::create<impl::GlDriver>();
        engine = rt::create<Engine>(driver, 256, 256);
        engine->init();
        target = rt::create<mat::Texture>(256, 256, std::initializer_list<mat::TextureFlags>{mat::TextureFlags::Target});
        target->depthBuffer = rt::create<mat::DepthBuffer>(256, 256);
        s3d = rt::create<scene::Scene>();
        s3d->camera->pos->set(0, -60, 40);
        s3d->camera->target->set(0, 0, 0);
        auto cube = rt::create<prim::Cube>(1.0, 1.0, 1.0, true);
        cube->unindex();
        cube->addNormals();
        cube->addUniformUVs(1);
        std::vector<rt::Ref<mat::Material>> mats;
        for (int i = 0; i < 200; i++) {
            auto m = rt::create<mat::Material>(i % 2 ? mat::Texture::fromColor(0x406080 + i) : nullptr);
            m->mshader->color->set((i % 10) / 10.0, (i / 10 % 10) / 10.0, 0.5, 1);
            mats.push_back(m);
        }
        for (int i = 0; i < 2000; i++) {
            auto mesh = rt::create<scene::Mesh>(cube, mats[size_t(i % 200)], s3d);
            mesh->setPosition((i % 50) - 25, (i / 50) - 20, 0);
        }
        rt::create<scene::DirLight>(rt::create<Vector>(1, 0.5, -1), s3d);
        auto p1 = rt::create<scene::PointLight>(s3d);
        p1->setPosition(-10, 0, 3);
        auto p2 = rt::create<scene::PointLight>(s3d);
        p2->setPosition(10, 0, 3);
    }
    void frame() {
        engine->pushTarget(target);
        engine->clear(int(0xFF000000u), 1.0);
        s3d->render(*engine);
        engine->popTarget();
    }
};

void BM_Scene2000Meshes200Materials3Lights(benchmark::State& st) {
    static World* w = new World();  // one GL context for the run
    w->frame();                     // programs linked and compiled once
    for (auto _ : st) w->frame();
    {
        sdl::GLTrace trace;
        trace.setLogging(false);
        w->frame();
        st.counters["gl_calls_per_mesh"] = double(trace.calls()) / 2000;
    }
    st.SetItemsProcessed(st.iterations() * 2000);
}
BENCHMARK(BM_Scene2000Meshes200Materials3Lights)->Unit(benchmark::kMillisecond);

}  // namespace scene3d_bench
