// The effect shaders of particles, lines, atlases, decals, outlines and depth cuts: every
// combination links behind the output shader and compiles (GLSL ES 1.00 and 3.x, on the context
// and through the validator); their parameter order, initial values and constant bits; and each
// drawn on a mesh on the GL ES context, its pixels compared with its formula.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "fx3d_fixture.h"
#include "h3d/col/Bounds.h"
#include "h3d/col/Point.h"
#include "h3d/mat/Data.h"
#include "h3d/mat/Defaults.h"
#include "h3d/mat/Material.h"
#include "h3d/mat/Pass.h"
#include "h3d/prim/Cube.h"
#include "h3d/prim/Polygon.h"
#include "h3d/prim/Sphere.h"
#include "h3d/scene/Mesh.h"
#include "h3d/scene/RenderContext.h"
#include "h3d/shader/AnimatedTexture.h"
#include "h3d/shader/BaseMesh.h"
#include "h3d/shader/LineShader.h"
#include "h3d/shader/Outline.h"
#include "h3d/shader/ParticleShader.h"
#include "h3d/shader/Texture.h"
#include "h3d/shader/VertexColorAlpha.h"
#include "h3d/shader/VolumeDecal.h"
#include "h3d/shader/ZCut.h"
#include "hxd/Pixels.h"
#include "hxsl/Cache.h"
#include "hxsl/SharedShader.h"
#include "hxsl/ShaderList.h"
#include "shared/hxsl_trees.h"
#include "rt/Class.h"
#include "shader_params.h"

namespace fx_shaders_test {

using namespace h3d::shader;
using fx3dtest::rgb;
using rt::Ref;
using FxShaders = std::vector<Ref<hxsl::Shader>>;

namespace {

hxsl::RuntimeShader* linkFx(const FxShaders& shaders, hxsl::Globals& globals) {
    Ref<hxsl::ShaderList> drawn;
    for (auto it = shaders.rbegin(); it != shaders.rend(); ++it) drawn = rt::create<hxsl::ShaderList>(*it, drawn);
    for (auto* l = drawn.get(); l; l = l->next.get()) l->s->updateConstants(globals);
    auto& cache = hxsl::Cache::get();
    auto head = rt::create<hxsl::ShaderList>(cache.getLinkShader({hxsl::Output::val("output.color")}), drawn);
    return cache.link(head.get());
}

Ref<hxsl::Shader> particle(bool is3D, bool isAbsolute) {
    auto p = rt::create<ParticleShader>();
    p->set_is3D(is3D);
    p->set_isAbsolute(isAbsolute);
    return p;
}

Ref<hxsl::Shader> animated(bool loop) {
    auto a = rt::create<AnimatedTexture>(nullptr, 4.0, 2.0);
    a->set_loop(loop);
    return a;
}

}  // namespace

TEST(FxShaders, EveryCombinationCompiles) {
    hxsl::Globals::allocID("test.first");
    struct Row {
        std::string what;
        std::function<FxShaders()> shaders;
    };
    std::vector<Row> rows;
    for (bool is3D : {false, true})
        for (bool abs : {false, true})
            for (bool colour : {false, true})
                rows.push_back({"particles is3D " + std::to_string(is3D) + " absolute " + std::to_string(abs) + " colour " +
                                    std::to_string(colour),
                                [=] {
                                    FxShaders s{rt::create<BaseMesh>(), rt::create<Texture>(), particle(is3D, abs)};
                                    if (colour) s.push_back(rt::create<VertexColorAlpha>());
                                    return s;
                                }});
    rows.push_back({"lines", [] { return FxShaders{rt::create<LineShader>(), rt::create<VertexColorAlpha>(), rt::create<BaseMesh>()}; }});
    for (bool loop : {false, true})
        rows.push_back({"atlas loop " + std::to_string(loop), [=] { return FxShaders{rt::create<BaseMesh>(), animated(loop)}; }});
    rows.push_back({"decal", [] { return FxShaders{rt::create<BaseMesh>(), rt::create<Texture>(), rt::create<VolumeDecal>(1.0, 1.0)}; }});
    rows.push_back({"outline", [] { return FxShaders{rt::create<BaseMesh>(), rt::create<Outline>()}; }});
    rows.push_back({"depth cut", [] { return FxShaders{rt::create<BaseMesh>(), rt::create<ZCut>()}; }});
    rows.push_back({"depth cut over a texture", [] { return FxShaders{rt::create<BaseMesh>(), rt::create<Texture>(), rt::create<ZCut>()}; }});
    hxtest::CompileBatch batch;
    for (auto& row : rows) {
        SCOPED_TRACE(row.what);
        hxsl::Globals g;
        hxsl::RuntimeShader* r = nullptr;
        std::string err = hxtest::shaderError([&] { r = linkFx(row.shaders(), g); });
        ASSERT_EQ(err, "(no failure)");
        batch.add(*r, row.what);
    }
}

TEST(FxShaders, ParametersDefaultsAndConstantBits) {
    struct Params {
        const char* cls;
        std::vector<const char*> names;
    };
    const Params params[] = {
        {"h3d.shader.AnimatedTexture", {"texture", "speed", "frameDivision", "totalFrames", "startTime", "loop"}},
        {"h3d.shader.VolumeDecal", {"scale", "normal"}},
        {"h3d.shader.Outline", {"size", "distance", "color"}},
        {"h3d.shader.ZCut", {"zMin", "zMax"}},
        {"h3d.shader.LineShader", {"lengthScale", "width"}},
        {"h3d.shader.ParticleShader", {"rotationAxis", "size", "is3D", "isAbsolute"}},
    };
    for (auto& p : params) shadertest::expectParamOrder(p.cls, p.names);
    struct Bit {
        const char* what;
        std::function<Ref<hxsl::Shader>()> shader;
        int bits;
    };
    const Bit bits[] = {
        {"particle plain", [] { return particle(false, false); }, 0},
        {"particle is3D", [] { return particle(true, false); }, 1},
        {"particle isAbsolute", [] { return particle(false, true); }, 2},
        {"atlas loops by default", [] { return rt::create<AnimatedTexture>(nullptr, 2.0, 2.0); }, 1},
        {"atlas without loop", [] { return animated(false); }, 0},
    };
    for (auto& b : bits) {
        hxsl::Globals g;
        auto s = b.shader();
        s->updateConstants(g);
        EXPECT_EQ(s->constBits, b.bits) << b.what;
    }

    // Initial values and constructor arguments.
    auto ps = rt::create<ParticleShader>();
    const h3d::Matrix& r = *ps->rotationAxis;  // a quarter turn about x: the xy plane becomes xz
    EXPECT_EQ((std::vector<double>{r._11, r._12, r._13, r._21, r._22, r._23, r._31, r._32, r._33}),
              (std::vector<double>{1, 0, 0, 0, 0, 1, 0, -1, 0}));
    EXPECT_EQ((std::vector<double>{ps->size->x, ps->size->y}), (std::vector<double>{0, 0}));
    auto at8 = rt::create<AnimatedTexture>(nullptr, 4.0, 2.0);
    EXPECT_EQ(at8->totalFrames, 8);
    EXPECT_EQ(at8->speed, 1);
    EXPECT_TRUE(at8->constModified);
    EXPECT_EQ(rt::create<AnimatedTexture>(nullptr, 4.0, 2.0, 5.0, 2.0)->totalFrames, 5);
    auto decal = rt::create<VolumeDecal>(4.0, 0.5);
    EXPECT_EQ((std::vector<double>{decal->scale->x, decal->scale->y, decal->normal->z}), (std::vector<double>{0.25, 2, 1}));
    auto outline = rt::create<Outline>();
    EXPECT_EQ((std::vector<double>{outline->size, outline->distance, outline->color->x, outline->color->w}),
              (std::vector<double>{0, 0, 0, 1}));
    EXPECT_EQ(rt::create<ZCut>()->zMax, 1);
    EXPECT_EQ(rt::create<ZCut>(0.25)->zMax, 1);
    auto line = rt::create<LineShader>();
    EXPECT_EQ((std::vector<double>{line->width, line->lengthScale}), (std::vector<double>{1.5, 1}));
    // The volume decal a model material gets: its bounds' width and height.
    auto b = rt::create<h3d::col::Bounds>();
    b->addPoint(-2, -1, 0);
    b->addPoint(2, 1, 3);
    auto made = h3d::mat::Defaults::makeVolumeDecal(*b).cast<VolumeDecal>();
    ASSERT_TRUE(made);
    EXPECT_EQ((std::vector<double>{made->scale->x, made->scale->y}), (std::vector<double>{0.25, 0.5}));
}

namespace {

// Sets a shader global for every frame, as a renderer publishing a texture would.
class GlobalSource : public h3d::scene::Object {
public:
    int gid = 0;
    rt::Value value;
    void sync(h3d::scene::SceneContext& ctx) override { static_cast<h3d::scene::RenderContext&>(ctx).setGlobalID(gid, value); }
};

class FxDraw : public fx3dtest::SceneShot {
protected:
    // A 2 x 2 square at the origin in the xz plane facing the camera, uv from (0, 0) to (us, vs).
    Ref<h3d::scene::Mesh> square(const Ref<h3d::mat::Texture>& tex, double us, double vs) {
        h3d::prim::Polygon::Points pts, normals;
        for (auto c : {std::pair{-1.0, -1.0}, {1.0, -1.0}, {1.0, 1.0}, {-1.0, 1.0}}) {
            pts.push_back(rt::create<h3d::col::Point>(c.first, 0, c.second));
            normals.push_back(rt::create<h3d::col::Point>(0, -1, 0));
        }
        auto poly = rt::create<h3d::prim::Polygon>(pts, std::vector<uint16_t>{0, 1, 2, 0, 2, 3});
        poly->normals = normals;
        poly->uvs = std::vector<Ref<h3d::prim::UV>>{rt::create<h3d::prim::UV>(0, vs), rt::create<h3d::prim::UV>(us, vs),
                                                    rt::create<h3d::prim::UV>(us, 0), rt::create<h3d::prim::UV>(0, 0)};
        auto m = rt::create<h3d::scene::Mesh>(poly, rt::create<h3d::mat::Material>(tex), s3d);
        m->material->mainPass()->set_culling(h3d::mat::Face::None);
        return m;
    }
    // A texture of w x h pixels in the given colours, row after row, sampled without filtering.
    Ref<h3d::mat::Texture> atlas(int w, int h, const std::vector<int>& colors) {
        auto px = hxd::Pixels::alloc(w, h, hxd::PixelFormat::BGRA);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) px->setPixel(x, y, int(0xFF000000u) | colors[size_t(y * w + x)]);
        auto t = h3d::mat::Texture::fromPixels(*px);
        t->set_filter(h3d::mat::Filter::Nearest);
        return t;
    }
    double projectedDepth(double x, double y, double z) const {
        const h3d::Matrix& m = *s3d->camera->m;
        return (x * m._13 + y * m._23 + z * m._33 + m._43) / (x * m._14 + y * m._24 + z * m._34 + m._44);
    }
    static void expectNear(fx3dtest::Rgb got, fx3dtest::Rgb want, int tol, const std::string& what) {
        EXPECT_TRUE(std::abs(got.r - want.r) <= tol && std::abs(got.g - want.g) <= tol && std::abs(got.b - want.b) <= tol)
            << what << ": " << got << " for " << want;
    }
};

}  // namespace

// An atlas of 4 x 2 frames, the square's uv spanning one cell: the frame shown follows time x
// speed, wraps with loop, holds the last frame without it, and half-way cross-fades two frames.
TEST_F(FxDraw, AnimatedTextureFramesAndBlend) {
    makeScene();
    const std::vector<int> cells = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF, 0xFF00FF, 0x808080, 0xFFFFFF};
    auto sq = square(nullptr, 0.25, 0.5);
    auto anim = rt::create<AnimatedTexture>(atlas(4, 2, cells), 4.0, 2.0);
    sq->material->mainPass()->addShader(anim);
    struct Row {
        double time, speed;
        bool loop;
        int frame, next;  // the formula's frames; blend = fract(time x speed)
    };
    const Row rows[] = {{2, 1, true, 2, 3}, {9, 1, true, 1, 2}, {9, 1, false, 7, 7}, {2.5, 1, true, 2, 3}, {3, 2, true, 6, 7},
                        {7.5, 1, true, 7, 0}};
    s3d->ctx->elapsedTime = 0;
    for (const Row& r : rows) {
        anim->speed = r.speed;
        anim->set_loop(r.loop);
        s3d->ctx->time = r.time;
        render();
        double blend = r.time * r.speed - std::floor(r.time * r.speed);
        fx3dtest::Rgb a = rgb(cells[size_t(r.frame)]), b = rgb(cells[size_t(r.next)]);
        fx3dtest::Rgb want{int(std::lround(a.r + (b.r - a.r) * blend)), int(std::lround(a.g + (b.g - a.g) * blend)),
                           int(std::lround(a.b + (b.b - a.b) * blend))};
        expectNear(at(0, 0, 0), want, 1, "time " + std::to_string(r.time));
        expectNear(at(0.5, 0, -0.5), want, 1, "time " + std::to_string(r.time));
    }
}

// A sphere of radius 1 redrawn pushed out by size along its normals, flat in the outline colour.
TEST_F(FxDraw, OutlinePushesAlongNormals) {
    makeScene();
    auto sphere = rt::create<h3d::prim::Sphere>(1.0, 24, 18);
    sphere->addNormals();
    auto mesh = rt::create<h3d::scene::Mesh>(sphere, nullptr, s3d);
    auto outline = rt::create<Outline>();
    outline->color->set(0, 1, 0, 1);
    mesh->material->mainPass()->addShader(outline);
    struct Row {
        double size;
        double x;  // a point beside the centre, on the silhouette's side
        int color;
    };
    const Row rows[] = {{0, 0, 0x00FF00}, {0, 1.15, kBackground}, {0.3, 1.15, 0x00FF00}, {0.3, 1.45, kBackground}};
    for (const Row& r : rows) {
        outline->size = r.size;
        render();
        EXPECT_EQ(at(r.x, 0, 0), rgb(r.color)) << r.size << " " << r.x;
        EXPECT_EQ(at(0, 0, r.x), rgb(r.color)) << r.size << " " << r.x;
    }
}

// A square facing the camera at one projected depth z: kept in grey z between zMin and zMax,
// clipped whole when its depth lies outside.
TEST_F(FxDraw, ZCutKeepsTheDepthRange) {
    makeScene();
    auto sq = square(nullptr, 1, 1);
    auto cut = rt::create<ZCut>();
    sq->material->mainPass()->addShader(cut);
    render();
    const double z = projectedDepth(0, 0, 0);
    const int grey = int(std::lround(z * 255));
    struct Row {
        double zMin, zMax;
        bool kept;
    };
    const Row rows[] = {{0, 1, true}, {z - 0.001, z + 0.001, true}, {z + 0.001, 1, false}, {0, z - 0.001, false}};
    for (const Row& r : rows) {
        cut->zMin = r.zMin, cut->zMax = r.zMax;
        render();
        for (auto p : {std::pair{0.0, 0.0}, {0.7, -0.7}, {-0.7, 0.5}})
            expectNear(at(p.first, 0, p.second), r.kept ? fx3dtest::Rgb{grey, grey, grey} : rgb(kBackground), 1,
                       std::to_string(r.zMin) + ".." + std::to_string(r.zMax));
    }
}

// A decal box over a depth map of one depth d: each pixel's scene point is rebuilt at depth d and
// moved into the box's space; its xy, scaled by 1 / size, give the texture coordinates (four
// coloured quadrants here), and points beyond the box are discarded.
TEST_F(FxDraw, VolumeDecalProjectsOntoTheDepthMap) {
    makeScene();
    // A short depth range, so that the 8-bit steps of the packed depth are small in distance.
    s3d->camera->zNear = 5;
    s3d->camera->zFar = 20;
    s3d->camera->update();
    // The depth map: one depth, packed as unpack reads it (r + g / 255), the plane y = 0.4.
    const double want = projectedDepth(0, 0.4, 0);
    const int rb = int(want * 255), gb = int((want * 255 - rb) * 255);
    const double d = rb / 255.0 + gb / 65025.0;
    auto source = rt::create<GlobalSource>();
    source->gid = hxsl::Globals::allocID("depthMap");
    source->value = rt::Value(h3d::mat::Texture::fromColor((rb << 16) | (gb << 8), 0.0));
    s3d->addChild(source);
    // The box: 4 wide (x), 2 high (its local y, turned to world z), seen from the front; the decal
    // spans 2 x 2 of it, so the box's sides are discarded.
    auto cube = rt::create<h3d::prim::Cube>(4.0, 2.0, 2.0, true);
    cube->unindex();
    cube->addNormals();
    cube->addUniformUVs(1);
    auto quadrants = atlas(2, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00});
    auto box = rt::create<h3d::scene::Mesh>(cube, rt::create<h3d::mat::Material>(quadrants), s3d);
    box->material->mainPass()->set_culling(h3d::mat::Face::Front);  // the far faces: drawn wherever the box covers
    box->material->mainPass()->addShader(rt::create<VolumeDecal>(2.0, 2.0));  // narrower than the box
    box->setRotate(-std::numbers::pi / 2, 0, 0);  // local y becomes world z
    render();
    auto invBox = box->getInvPos();
    int checked = 0, discarded = 0;
    for (int py = 2; py < H; py += 5)
        for (int px = 2; px < W; px += 5) {
            // The formula, at the pixel's centre.
            double sx = (px + 0.5) / W * 2 - 1, sy = 1 - (py + 0.5) / H * 2;
            auto world = s3d->camera->unproject(sx, sy, d);
            const h3d::Matrix& m = *invBox;
            double lx = world->x * m._11 + world->y * m._21 + world->z * m._31 + m._41;
            double ly = world->x * m._12 + world->y * m._22 + world->z * m._32 + m._42;
            double u = lx / 2 + 0.5, v = ly / 2 + 0.5;
            fx3dtest::Rgb got = pixel(px, py);
            if (std::abs(u - 0.5) < 0.03 || std::abs(v - 0.5) < 0.03 || std::abs(u) < 0.03 || std::abs(v) < 0.03 ||
                std::abs(u - 1) < 0.03 || std::abs(v - 1) < 0.03)
                continue;  // too near a quadrant's edge to tell
            const bool inside = u > 0 && u < 1 && v > 0 && v < 1;
            if (!inside) {
                EXPECT_EQ(got, rgb(kBackground)) << px << ", " << py << " uv " << u << ", " << v;
                if (std::abs(lx) < 1.8 && std::abs(ly) < 0.9) discarded++;  // the box covers it
                continue;
            }
            // Inside the decal's square: its quadrant's colour wherever the box covers the pixel.
            if (got == rgb(kBackground)) continue;
            EXPECT_EQ(got, rgb(std::vector<int>{0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00}[size_t((v < 0.5 ? 0 : 2) + (u < 0.5 ? 0 : 1))]))
                << px << ", " << py << " uv " << u << ", " << v;
            checked++;
        }
    EXPECT_GT(checked, 30);
    EXPECT_GT(discarded, 10);
}

}  // namespace fx_shaders_test
