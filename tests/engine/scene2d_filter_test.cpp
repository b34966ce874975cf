// The colour properties of drawables and the 2D filters, drawn on the GL ES context (Mesa) into a
// 64 x 64 target and read back at chosen pixels; the filter and mask rules and their errors.
#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "scene2d_shot.h"
#include "gpu_fixture.h"
#include "h2d/Bitmap.h"
#include "h2d/Mask.h"
#include "h2d/RenderContext.h"
#include "h2d/Scene.h"
#include "h2d/filter/Ambient.h"
#include "h2d/filter/Bloom.h"
#include "h2d/filter/ColorMatrix.h"
#include "h2d/filter/Glow.h"
#include "h2d/filter/Shader.h"
#include "h3d/Matrix.h"
#include "h3d/impl/MemoryManager.h"
#include "h3d/impl/TextureCache.h"
#include "h3d/pass/ColorMatrixShader.h"
#include "h3d/shader/ColorAdd.h"
#include "h3d/shader/ColorKey.h"
#include "h3d/shader/ColorMatrix.h"
#include "hxd/Pixels.h"
#include "scene2d_fixture.h"

// Its own namespace, so that the file can share a unit with others (unity build).
namespace scene2d_filter_test {

using gputest::errorOf;
using gputest::GpuTest;
using rt::Ref;

namespace {

struct Shot {
    Ref<hxd::Pixels> px;
    uint32_t at(int x, int y) const { return uint32_t(px->getPixel(x, y)) & 0xFFFFFFu; }
    int red(int x, int y) const { return int(at(x, y) >> 16 & 255); }
    int green(int x, int y) const { return int(at(x, y) >> 8 & 255); }
    int blue(int x, int y) const { return int(at(x, y) & 255); }
};

// With QV_PASS_PNG_DIR set, writes the captures side by side there as NAME.png, each pixel made a
// square of `zoom` pixels (to look at what was drawn).
void savePng(const std::vector<const hxd::Pixels*>& shots, const std::string& name, int zoom = 1) {
    const char* dir = std::getenv("QV_PASS_PNG_DIR");
    if (!dir || shots.empty()) return;
    const int gap = 2;
    int w = 0, h = 0;
    for (auto* p : shots) w += (p->width + gap) * zoom, h = std::max(h, p->height * zoom);
    std::vector<uint32_t> rgba(size_t(w) * size_t(h), 0xFF703030u);
    int ox = 0;
    for (auto* p : shots) {
        for (int y = 0; y < p->height * zoom; y++)
            for (int x = 0; x < p->width * zoom; x++) {
                uint32_t c = uint32_t(p->getPixel(x / zoom, y / zoom));
                rgba[size_t(y) * size_t(w) + size_t(ox + x)] = (c >> 16 & 255) | (c & 0xFF00) | (c & 255) << 16 | 0xFF000000u;
            }
        ox += (p->width + gap) * zoom;
    }
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    img.width = uint32_t(w);
    img.height = uint32_t(h);
    img.format = PNG_FORMAT_RGBA;
    png_image_write_to_file(&img, (std::string(dir) + "/" + name + ".png").c_str(), 0, rgba.data(), 0, nullptr);
}
void savePng(const hxd::Pixels& px, const std::string& name) { savePng({&px}, name, 4); }

// One frame of the scene over opaque black into a new target of the given size.
Shot shoot(h3d::Engine& e, h2d::Scene& s, int size = 64) { return Shot{scene2dtest::renderPixels(e, s, size, size)}; }

Ref<h2d::Bitmap> box(int rgb, int w, int h, double x, double y, const Ref<h2d::Sprite>& parent = nullptr) {
    return scene2dtest::colorBox(rgb, w, h, x, y, parent);
}

bool near(uint32_t a, uint32_t b, int tol = 3) {
    for (int s = 0; s < 24; s += 8)
        if (std::abs(int((a >> s) & 255) - int((b >> s) & 255)) > tol) return false;
    return true;
}

#define EXPECT_PIXEL(shot, x, y, rgb) \
    EXPECT_TRUE(near((shot).at(x, y), (rgb))) << "at " << (x) << "," << (y) << ": " << std::hex << (shot).at(x, y)

// A colour matrix (row vector times matrix) that exchanges red and green.
Ref<h3d::Matrix> swapRedGreen() {
    auto m = rt::create<h3d::Matrix>();
    m->zero();
    m->_12 = 1, m->_21 = 1, m->_33 = 1, m->_44 = 1;
    return m;
}

// Turns every colour black, keeping alpha.
Ref<h3d::Matrix> blackOut() {
    auto m = rt::create<h3d::Matrix>();
    m->zero();
    m->_44 = 1;
    return m;
}

template <class F>
int countShaders(const h2d::Drawable& d) {
    int n = 0;
    for (hxsl::ShaderList* l = d.shaders.get(); l; l = l->next.get())
        if (dynamic_cast<F*>(l->s.get())) n++;
    return n;
}

}  // namespace

// The colour properties keep at most one shader each, share the caller's vector or matrix, and
// remove their shader for null.
TEST(Scene2dColorProperties, OneShaderEachSharedValuesNullRemoves) {
    scene2dtest::nullEngine();
    auto d = rt::create<h2d::Drawable>();
    d->set_colorAdd(nullptr);
    EXPECT_EQ(d->shaders, nullptr);
    EXPECT_EQ(d->get_colorAdd(), nullptr);

    auto v1 = rt::create<h3d::Vector>(0.5, 0, 0, 0), v2 = rt::create<h3d::Vector>(0, 0.25, 0, 0);
    d->set_colorAdd(v1);
    d->set_colorAdd(v2);
    EXPECT_EQ(countShaders<h3d::shader::ColorAdd>(*d), 1);
    EXPECT_EQ(d->get_colorAdd().get(), v2.get());

    auto m = rt::create<h3d::Matrix>();
    m->identity();
    d->set_colorMatrix(m);
    EXPECT_EQ(d->get_colorMatrix().get(), m.get());
    EXPECT_EQ(countShaders<h3d::shader::ColorMatrix>(*d), 1);

    for (int i = 0; i < 2; i++) {
        d->set_colorKey(0x00FF00);
        ASSERT_EQ(countShaders<h3d::shader::ColorKey>(*d), 1);
        auto& k = *d->getShader<h3d::shader::ColorKey>()->colorKey;
        EXPECT_EQ(std::vector<double>({k.x, k.y, k.z, k.w}), std::vector<double>({0, 1, 0, 1}));
    }
    EXPECT_EQ(d->colorKey, 0x00FF00);

    d->set_colorAdd(nullptr);
    d->set_colorMatrix(nullptr);
    d->set_colorKey(std::nullopt);
    EXPECT_EQ(d->shaders, nullptr);
    EXPECT_FALSE(d->colorKey.has_value());
    // Scripts reach them by name.
    rt::set(rt::Value(d), rt::String("colorAdd"), rt::Value(v1));
    EXPECT_EQ(d->get_colorAdd().get(), v1.get());
    rt::set(rt::Value(d), rt::String("colorKey"), rt::Value(0x0000FF));
    EXPECT_EQ(d->colorKey, 0x0000FF);
    EXPECT_EQ(countShaders<h3d::shader::ColorKey>(*d), 1);
    rt::set(rt::Value(d), rt::String("colorKey"), rt::Value());
    EXPECT_EQ(countShaders<h3d::shader::ColorKey>(*d), 0);
}

TEST_F(GpuTest, Scene2dColorPropertiesDraw) {
    auto scene = rt::create<h2d::Scene>();
    auto added = box(0xFF0000, 8, 8, 0, 0, scene);
    auto v = rt::create<h3d::Vector>(0, 0.5, 0, 0);
    added->set_colorAdd(v);
    auto swapped = box(0xFF0000, 8, 8, 16, 0, scene);
    swapped->set_colorMatrix(swapRedGreen());
    // A 2 x 1 texture, red then blue; the blue texel keyed out shows the grey below.
    box(0x808080, 16, 8, 32, 0, scene);
    auto px = hxd::Pixels::alloc(2, 1, hxd::PixelFormat::BGRA);
    px->setPixel(0, 0, int(0xFFFF0000));
    px->setPixel(1, 0, int(0xFF0000FF));
    auto keyed = rt::create<h2d::Bitmap>(h2d::Tile::fromPixels(*px), scene);
    keyed->setPos(32, 0);
    keyed->setScale(8);
    keyed->set_colorKey(0x0000FF);

    auto s = shoot(*engine, *scene);
    EXPECT_PIXEL(s, 4, 4, 0xFF8000);
    EXPECT_PIXEL(s, 20, 4, 0x00FF00);
    EXPECT_PIXEL(s, 36, 4, 0xFF0000);
    EXPECT_PIXEL(s, 44, 4, 0x808080);
    // The vector is the shader's parameter: changing it changes the next frame.
    v->y = 0;
    v->z = 1;
    EXPECT_PIXEL(shoot(*engine, *scene), 4, 4, 0xFF00FF);
    scene->dispose();
}

// Every filter on a small node, each read back where its effect shows.
TEST_F(GpuTest, Scene2dFiltersDraw) {
    struct Case {
        const char* name;
        std::function<Ref<h2d::filter::Filter>()> make;
        int rgb;  // the colour of the 12 x 12 box at (26, 26)
        // (x, y, expected) triples; -1 as expected: neither black nor the box's colour (a blend).
        std::vector<std::array<int, 3>> expect;
    };
    using namespace h2d::filter;
    const std::vector<Case> cases = {
        {"plain", [] { return rt::create<Filter>(); }, 0xFF0000, {{{30, 30, 0xFF0000}, {24, 30, 0}}}},
        {"colorMatrix", [] { return rt::create<ColorMatrix>(swapRedGreen()); }, 0xFF0000,
         {{{30, 30, 0x00FF00}, {37, 37, 0x00FF00}, {24, 30, 0}}}},
        // Quality 2, one pass: the area grows by 4 and the edge spreads over about 2 pixels.
        {"blur", [] { return rt::create<Blur>(2, 1, 1.5); }, 0xFFFFFF,
         {{{32, 32, 0xFFFFFF}, {25, 32, -1}, {26, 32, -1}, {38, 32, -1}, {22, 32, 0}, {32, 20, 0}}}},
        {"glow", [] { return rt::create<Glow>(0xFF0000, 1.0, 2, 1, 1.5); }, 0xFFFFFF,
         {{{32, 32, 0xFFFFFF}, {25, 32, 0xFF0000}, {32, 38, 0xFF0000}, {21, 32, 0}}}},
        {"knockout",
         [] {
             auto g = rt::create<Glow>(0x00FF00, 1.0, 2, 1, 1.5);
             g->knockout = true;
             return Ref<Filter>(g);
         },
         0xFFFFFF, {{{32, 32, 0}, {25, 32, 0x00FF00}, {21, 32, 0}}}},
        // Power 1, amount 1: the grey 0.376 gains its own brightness squared, 0.141.
        {"bloom", [] { return rt::create<Bloom>(1.0, 1.0, 2, 1, 1.5); }, 0x606060,
         {{{32, 32, 0x848484}, {21, 32, 0}}}},
        {"shader",
         [] {
             auto sh = rt::create<h3d::pass::ColorMatrixShader>();
             sh->matrix = swapRedGreen();
             return Ref<Filter>(rt::create<h2d::filter::Shader>(sh));
         },
         0xFF0000, {{{30, 30, 0x00FF00}, {24, 30, 0}}}},
        {"hide", [] { return rt::create<Hide>(); }, 0xFF0000, {{{30, 30, 0}}}},
    };
    std::vector<Shot> alone;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto scene = rt::create<h2d::Scene>();
        auto b = box(c.rgb, 12, 12, 26, 26, scene);
        auto f = c.make();
        b->set_filter(f);
        auto s = shoot(*engine, *scene);
        alone.push_back(s);
        for (auto& [x, y, want] : c.expect) {
            if (want >= 0) {
                EXPECT_PIXEL(s, x, y, uint32_t(want));
            } else {
                uint32_t got = s.at(x, y);
                EXPECT_FALSE(near(got, 0, 8) || near(got, uint32_t(c.rgb), 8))
                    << "at " << x << "," << y << ": " << std::hex << got;
            }
        }
        EXPECT_EQ(scene->ctx->targetsStackIndex, 0);
        EXPECT_TRUE(scene->ctx->filterStack.empty());
        scene->dispose();
    }
    std::vector<const hxd::Pixels*> row;
    for (auto& s : alone) row.push_back(s.px.get());
    savePng(row, "filters", 3);

    // All of them in one scene, in cells of 32 x 32: each looks as it does alone (the targets
    // of one frame and the state between filters do not leak into each other).
    auto scene = rt::create<h2d::Scene>();
    scene->setFixedSize(128, 128);
    for (size_t i = 0; i < cases.size(); i++) {
        auto b = box(cases[i].rgb, 12, 12, double(i % 4) * 32 + 10, double(i / 4) * 32 + 10, scene);
        b->set_filter(cases[i].make());
    }
    auto all = shoot(*engine, *scene, 128);
    for (size_t i = 0; i < cases.size(); i++) {
        SCOPED_TRACE(cases[i].name);
        int ox = int(i % 4) * 32 - 16, oy = int(i / 4) * 32 - 16;
        for (auto [x, y] : {std::pair{32, 32}, {25, 32}, {32, 38}, {21, 32}})
            EXPECT_TRUE(near(all.at(x + ox, y + oy), alone[i].at(x, y)))
                << "at " << x << "," << y << ": " << std::hex << all.at(x + ox, y + oy) << " alone " << alone[i].at(x, y);
    }
    scene->dispose();
}

// The blur's reach sets the area; reduceSize blurs a copy of half the size shown stretched back.
TEST_F(GpuTest, Scene2dBlurAreaAndReducedCopy) {
    auto scene = rt::create<h2d::Scene>();
    auto b = box(0xFFFFFF, 40, 20, 8, 20, scene);
    auto blur = rt::create<h2d::filter::Blur>(2, 1, 1.5);
    blur->reduceSize = 1;
    b->set_filter(blur);
    auto s = shoot(*engine, *scene);
    savePng(*s.px, "filter_blur_reduced");
    EXPECT_EQ(blur->boundsExtend, 4);
    // The area is 48 x 28; the copy 24 x 14.
    auto area = scene->ctx->textures->getNamed(rt::String("filterTemp"));
    auto copy = scene->ctx->textures->getNamed(rt::String("blurOut"));
    ASSERT_TRUE(area && copy);
    EXPECT_EQ(std::vector<int>({area->width, area->height, copy->width, copy->height}),
              std::vector<int>({48, 28, 24, 14}));
    EXPECT_PIXEL(s, 28, 30, 0xFFFFFF);
    EXPECT_PIXEL(s, 2, 30, 0);
    EXPECT_GT(s.red(6, 30), 8);  // spread beyond the box's edge at 8
    EXPECT_LT(s.red(6, 30), 250);
    scene->dispose();
}

// A filter on a node with children, nested filters, a turned and scaled filtered node and a
// filtered node under a mask.
TEST_F(GpuTest, Scene2dFiltersNestAndFollowTransforms) {
    auto scene = rt::create<h2d::Scene>();
    // Red and blue children through an outer swap (red becomes green, blue stays); the blue one
    // has a glow of its own, which the outer filter then turns from red to green.
    auto group = rt::create<h2d::Sprite>(scene);
    group->setPos(4, 4);
    group->set_filter(rt::create<h2d::filter::ColorMatrix>(swapRedGreen()));
    box(0xFF0000, 8, 8, 0, 0, group);
    auto inner = box(0x0000FF, 8, 8, 16, 0, group);
    inner->set_filter(rt::create<h2d::filter::Glow>(0xFF0000, 1.0, 2, 1, 1.5));
    // Scaled by 2 and turned by a quarter: the 8 x 4 box becomes 8 wide and 16 high, left of x.
    auto turned = rt::create<h2d::Sprite>(scene);
    turned->setPos(56, 32);
    turned->setScale(2);
    turned->set_rotation(std::numbers::pi / 2);
    box(0xFF0000, 8, 4, 0, 0, turned);
    turned->set_filter(rt::create<h2d::filter::ColorMatrix>(swapRedGreen()));
    // Under a mask of 16 x 16 at (0, 40): a 32 x 16 box clipped to its left half.
    auto mask = rt::create<h2d::Mask>(16, 16, scene);
    mask->setPos(0, 40);
    auto masked = box(0xFF0000, 32, 16, 0, 0, mask);
    masked->set_filter(rt::create<h2d::filter::ColorMatrix>(swapRedGreen()));

    // The node's alpha and colour apply once, to what the filter gives back: drawn inside, the
    // node has full colour (a tint applied there too would halve the green as well).
    auto faded = box(0xFF0000, 8, 8, 40, 4, scene);
    faded->alpha = 0.5;
    faded->color->x = 0.5;
    faded->set_filter(rt::create<h2d::filter::ColorMatrix>(swapRedGreen()));

    auto s = shoot(*engine, *scene);
    savePng(*s.px, "filter_nested");
    EXPECT_PIXEL(s, 44, 8, 0x008000);
    EXPECT_PIXEL(s, 8, 8, 0x00FF00);
    EXPECT_PIXEL(s, 24, 8, 0x0000FF);
    EXPECT_PIXEL(s, 18, 8, 0x00FF00);   // the inner glow, swapped by the outer filter
    EXPECT_PIXEL(s, 52, 40, 0x00FF00);  // inside the turned box
    EXPECT_PIXEL(s, 52, 30, 0);         // above it
    EXPECT_PIXEL(s, 60, 40, 0);         // right of the pivot
    EXPECT_PIXEL(s, 8, 48, 0x00FF00);
    EXPECT_PIXEL(s, 24, 48, 0);
    EXPECT_FALSE(scene->ctx->hasRenderZone);
    scene->dispose();
}

// The ambient filter: a mask sprite drawn earlier in the frame keeps the picture where it is
// bright; the mask itself is not shown. Drawn after the masked sprite, it masks nothing.
TEST_F(GpuTest, Scene2dAmbientMask) {
    for (bool maskFirst : {true, false}) {
        SCOPED_TRACE(maskFirst);
        auto scene = rt::create<h2d::Scene>();
        auto light = box(0xFFFFFF, 16, 16, 8, 8);
        auto world = box(0xFF8000, 48, 48, 0, 0);
        if (maskFirst) scene->addChild(light);
        scene->addChild(world);
        if (!maskFirst) scene->addChild(light);
        auto amb = rt::create<h2d::filter::Ambient>(light, blackOut());
        EXPECT_EQ(light->filter, nullptr);  // not bound yet
        world->set_filter(amb);
        auto s = shoot(*engine, *scene);
        EXPECT_EQ(light->filter.get(), amb->hide.get());
        // The hidden mask shows nothing, but its filter got its picture in this frame.
        EXPECT_TRUE(amb->hide->input);
        EXPECT_EQ(amb->hide->frame, scene->ctx->frame);
        EXPECT_PIXEL(s, 16, 16, maskFirst ? 0xFF8000 : 0);
        EXPECT_PIXEL(s, 40, 40, 0);
        EXPECT_PIXEL(s, 56, 56, 0);
        if (maskFirst) savePng(*s.px, "filter_ambient");
        world->remove();  // unbound: the mask is a plain sprite again
        EXPECT_EQ(light->filter, nullptr);
        scene->dispose();
    }
    // The masked node turned by a quarter and the mask not, their areas of other shapes
    // (24 x 16 and 10 x 10): the mask still lands where it is drawn.
    auto scene = rt::create<h2d::Scene>();
    auto light = box(0xFFFFFF, 8, 8, 28, 12, scene);
    auto turned = rt::create<h2d::Sprite>(scene);
    turned->setPos(40, 8);
    turned->set_rotation(std::numbers::pi / 2);
    auto world = box(0xFF8000, 24, 16, 0, 0, turned);
    world->set_filter(rt::create<h2d::filter::Ambient>(light, blackOut()));
    auto s = shoot(*engine, *scene);
    savePng(*s.px, "filter_ambient_turned");
    EXPECT_PIXEL(s, 32, 16, 0xFF8000);  // under the light
    EXPECT_PIXEL(s, 30, 18, 0xFF8000);
    EXPECT_PIXEL(s, 35, 13, 0xFF8000);
    EXPECT_PIXEL(s, 32, 28, 0);
    EXPECT_PIXEL(s, 26, 10, 0);
    scene->dispose();
}

// The mask filters' rules: what a mask sprite may carry, parents as masks, and the bind count.
TEST(Scene2dFilterRules, MaskBindingAndErrors) {
    scene2dtest::nullEngine();
    auto scene = rt::create<h2d::Scene>();
    scene->render(*h3d::Engine::CURRENT);  // allocates the root
    auto masked = rt::create<h2d::Sprite>(scene);
    auto other = rt::create<h2d::Sprite>(scene);
    auto m = rt::create<h2d::Sprite>(scene);
    m->set_filter(rt::create<h2d::filter::ColorMatrix>());
    auto amb = rt::create<h2d::filter::Ambient>(m);
    EXPECT_EQ(m->filter->getClass()->name().utf8(), "h2d.filter.ColorMatrix");  // unbound: accepted
    EXPECT_EQ(errorOf([&] { masked->set_filter(amb); }), "Can't set mask with filter h2d.filter.ColorMatrix");
    m->set_filter(nullptr);
    amb->set_mask(m);
    EXPECT_EQ(amb->bindCount, 1);
    EXPECT_EQ(m->filter.get(), amb->hide.get());
    auto amb2 = rt::create<h2d::filter::Ambient>(m);
    EXPECT_EQ(errorOf([&] { other->set_filter(amb2); }), "Same mask can't be part of several filters");
    // Replacing the filter unbinds it; the mask loses its hide.
    masked->set_filter(nullptr);
    EXPECT_EQ(amb->bindCount, 0);
    EXPECT_EQ(m->filter, nullptr);
    // A shader filter needs the texture parameter it is told of.
    EXPECT_EQ(errorOf([] { rt::create<h2d::filter::Shader>(rt::create<h3d::pass::ColorMatrixShader>(), rt::String("nope")); }),
              "Shader does not have 'nope' variable");
    scene->dispose();
}

// Failures and refusals leave the context balanced: a mask that is a parent of the masked sprite,
// a refused filter, a negative extension, a filter outside the target.
TEST_F(GpuTest, Scene2dFilterRefusalsAndFailures) {
    auto scene = rt::create<h2d::Scene>();
    auto parent = box(0xFFFFFF, 8, 8, 0, 0, scene);
    auto child = box(0xFF0000, 8, 8, 0, 0, parent);
    child->set_filter(rt::create<h2d::filter::Ambient>(parent));
    auto t = rt::create<h3d::mat::Texture>(64, 64, std::initializer_list<h3d::mat::TextureFlags>{h3d::mat::TextureFlags::Target});
    engine->pushTarget(t);
    EXPECT_EQ(errorOf([&] { scene->render(*engine); }), "You can't mask with one of the sprite parents");
    engine->popTarget();
    t->dispose();
    EXPECT_EQ(scene->ctx->targetsStackIndex, 0);
    EXPECT_TRUE(scene->ctx->filterStack.empty());
    child->set_filter(nullptr);  // the filter holds its mask, here the child's own parent
    parent->remove();

    auto b = box(0xFF0000, 8, 8, 4, 4, scene);
    auto f = rt::create<h2d::filter::Filter>();
    b->set_filter(f);
    int entered = 0;
    scene->ctx->onEnterFilter = [&](rt::Ref<h2d::Sprite>) { return ++entered > 1; };
    EXPECT_PIXEL(shoot(*engine, *scene), 8, 8, 0);  // refused once
    EXPECT_PIXEL(shoot(*engine, *scene), 8, 8, 0xFF0000);
    scene->ctx->onEnterFilter = nullptr;
    f->boundsExtend = -1;
    EXPECT_PIXEL(shoot(*engine, *scene), 8, 8, 0);
    f->boundsExtend = 0;
    // Without autoBounds the filter's own bounds (grown by 2) give the area.
    f->autoBounds = false;
    f->boundsExtend = 2;
    shoot(*engine, *scene);
    auto area = scene->ctx->textures->getNamed(rt::String("filterTemp"));
    ASSERT_TRUE(area);
    EXPECT_EQ(std::vector<int>({area->width, area->height}), std::vector<int>({12, 12}));
    b->setPos(100, 4);  // wholly outside: no target at all
    shoot(*engine, *scene);
    EXPECT_EQ(scene->ctx->textures->getNamed(rt::String("filterTemp")), nullptr);
    EXPECT_TRUE(scene->ctx->filterStack.empty());
    scene->dispose();
}

// The filters' targets come from the scene's texture cache, are reused frame after frame, and
// nothing of a filtered scene outlives its dispose.
TEST_F(GpuTest, Scene2dFilterTargetsAreReusedAndFreed) {
    auto build = [](h2d::Scene& scene) {
        Ref<h2d::Sprite> root(&scene);
        auto a = box(0xFF0000, 8, 8, 4, 4, root);
        a->set_filter(rt::create<h2d::filter::Glow>(0xFFFFFF, 1.0, 1, 1, 1.0));
        auto b = box(0xFF0000, 8, 8, 24, 4, root);
        b->set_filter(rt::create<h2d::filter::Bloom>());
        auto l = box(0xFFFFFF, 8, 8, 40, 4, root);
        auto c = box(0xFF0000, 16, 16, 40, 4, root);
        c->set_filter(rt::create<h2d::filter::Ambient>(l, blackOut()));
    };
    {
        auto warm = rt::create<h2d::Scene>();
        build(*warm);
        shoot(*engine, *warm);
        warm->dispose();
    }
    const long before = rt::Object::liveObjects();
    const size_t texturesBefore = engine->mem->textures.size();
    {
        auto scene = rt::create<h2d::Scene>();
        build(*scene);
        shoot(*engine, *scene);
        size_t afterOne = engine->mem->textures.size();
        for (int i = 0; i < 3; i++) shoot(*engine, *scene);
        EXPECT_EQ(engine->mem->textures.size(), afterOne);  // nothing new after the first frame
        scene->dispose();
    }
    EXPECT_EQ(engine->mem->textures.size(), texturesBefore);
    EXPECT_EQ(rt::Object::liveObjects(), before);
}

}  // namespace scene2d_filter_test

#undef EXPECT_PIXEL
