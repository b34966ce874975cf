// The shader manager: one value written by each type (matrices column by column, arrays and
// structures), and the buffers of a linked program filled from globals, parameters and textures,
// checked value by value at the places the program gives them; an array of Vec3 drawn and read back.
#include "gpu_fixture.h"

#include "h3d/Buffer.h"
#include "h3d/Indexes.h"
#include "h3d/Matrix.h"
#include "h3d/Vector.h"
#include "h3d/impl/MemoryManager.h"
#include "h3d/mat/Pass.h"
#include "h3d/pass/ShaderManager.h"
#include "h3d/shader/Buffers.h"
#include "hxsl/RuntimeShader.h"
#include "hxsl/SharedShader.h"
#include "hxsl/Tools.h"
#include "hxd/Pixels.h"
#include "rt/Array.h"
#include "shaders/ManagerProbe.shader.h"
#include "shaders/Vec3Array.shader.h"

namespace test::shader {

class ManagerProbe : public hxsl::Shader {
    QV_CLASS(ManagerProbe, hxsl::Shader)
    QV_SHADER_test__shader__ManagerProbe
};

class Vec3Array : public hxsl::Shader {
    QV_CLASS(Vec3Array, hxsl::Shader)
    QV_SHADER_test__shader__Vec3Array
};

}  // namespace test::shader

#include "shaders/ManagerProbe.shader.inc"
#include "shaders/Vec3Array.shader.inc"

QV_REFLECT(test::shader::ManagerProbe, "test.shader.ManagerProbe") {
    b.constructor<>();
    test::shader::ManagerProbe::reflectShader(b);
}

QV_REFLECT(test::shader::Vec3Array, "test.shader.Vec3Array") {
    b.constructor<>();
    test::shader::Vec3Array::reflectShader(b);
}

namespace shader_manager_test {

using namespace gputest;
using h3d::pass::ShaderManager;
using hxsl::Type;
using hxsl::TypeKind;
using hxsl::VecType;

namespace {

rt::Ref<h3d::Vector> vec(double x, double y, double z, double w) { return rt::create<h3d::Vector>(x, y, z, w); }

// Entries 1..16 in row order: _11 = 1, _12 = 2, ..., _44 = 16.
rt::Ref<h3d::Matrix> counting(double base = 0) {
    auto m = rt::create<h3d::Matrix>();
    for (int i = 0; i < 16; i++) m->values()[i] = base + i + 1;
    return m;
}

std::vector<float> fill(const rt::Value& v, const Type& t, int* count, int pos = 0, size_t size = 0) {
    std::vector<float> out(size, -1.f);
    *count = ShaderManager::fillRec(v, t, out, pos);
    return out;
}

Type vec4() { return Type::tvec(4, VecType::VFloat); }

}  // namespace

TEST(ShaderManager, FillRecWritesEachType) {
    auto v = vec(1, 2, 3, 4);
    auto m = counting();
    struct Case {
        const char* what;
        rt::Value value;
        Type type;
        int count;
        std::vector<float> written;
    } cases[] = {
        {"int", rt::Value(7), Type(TypeKind::TInt), 1, {7}},
        {"float", rt::Value(0.5), Type(TypeKind::TFloat), 1, {0.5f}},
        {"vec2", v, Type::tvec(2, VecType::VFloat), 2, {1, 2}},
        {"vec3", v, Type::tvec(3, VecType::VFloat), 3, {1, 2, 3}},
        {"vec4", v, vec4(), 4, {1, 2, 3, 4}},
        // Column by column; a 3x3 pads each column with 0.
        {"mat3", m, Type(TypeKind::TMat3), 12, {1, 5, 9, 0, 2, 6, 10, 0, 3, 7, 11, 0}},
        {"mat4 (translation at 3, 7, 11)", m, Type(TypeKind::TMat4), 16,
         {1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16}},
        {"mat3x4", m, Type(TypeKind::TMat3x4), 12, {1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15}},
        // Arrays: the declared size counts, whatever the value holds.
        {"4 floats from 6", rt::Array::of({1.0, 2.0, 3.0, 4.0, 5.0, 6.0}),
         Type::array(Type(TypeKind::TFloat), hxsl::SizeDecl::sconst(4)), 4, {1, 2, 3, 4}},
        {"4 floats from 2", rt::Array::of({1.0, 2.0}), Type::array(Type(TypeKind::TFloat), hxsl::SizeDecl::sconst(4)), 4, {1, 2}},
        {"8 vec4 from 3", rt::Array::of({rt::Value(vec(1, 2, 3, 4)), rt::Value(vec(5, 6, 7, 8)), rt::Value(vec(9, 10, 11, 12))}),
         Type::array(vec4(), hxsl::SizeDecl::sconst(8)), 32, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"2 mat3x4, stopping at null", rt::Array::of({rt::Value(m), rt::Value()}),
         Type::array(Type(TypeKind::TMat3x4), hxsl::SizeDecl::sconst(2)), 24, {1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15}},
        {"3 vec2", rt::Array::of({rt::Value(vec(1, 2, 0, 0)), rt::Value(vec(3, 4, 0, 0))}),
         Type::array(Type::tvec(2, VecType::VFloat), hxsl::SizeDecl::sconst(3)), 6, {1, 2, 3, 4}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        int count = 0;
        auto out = fill(c.value, c.type, &count, 2);
        EXPECT_EQ(count, c.count);
        ASSERT_GE(out.size(), c.written.size() + 2);
        EXPECT_EQ(std::vector<float>(out.begin() + 2, out.begin() + 2 + long(c.written.size())), c.written);
    }

    // A structure: each field right after the one before, no padding.
    auto a = hxsl::ShaderVar::make(1, "a", Type::tvec(3, VecType::VFloat), hxsl::VarKind::Param);
    auto b = hxsl::ShaderVar::make(2, "b", Type(TypeKind::TFloat), hxsl::VarKind::Param);
    auto rec = rt::create<rt::Anon>();
    rec->set("a", rt::Value(vec(1, 2, 3, 9)));
    rec->set("b", rt::Value(4.0));
    int count = 0;
    EXPECT_EQ(fill(rt::Value(rec), Type::tstruct({a, b}), &count), (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(count, 4);

    // Types without a float form fail with the type's text.
    for (Type t : {Type(TypeKind::TBool), Type(TypeKind::TSampler2D), Type(TypeKind::TString)}) {
        std::vector<float> out;
        EXPECT_EQ(errorOf([&] { ShaderManager::fillRec(rt::Value(true), t, out, 0); }),
                  "assert " + hxsl::Tools::toString(t).utf8());
    }
}

namespace {

const hxsl::AllocGlobal* globalAt(const hxsl::RuntimeShaderData& d, const char* path) {
    for (auto* g = d.globals.get(); g; g = g->next.get())
        if (g->path == path) return g;
    return nullptr;
}

const hxsl::AllocParam* paramAt(const hxsl::RuntimeShaderData& d, const char* name) {
    for (auto* p = d.params.get(); p; p = p->next.get())
        if (p->name == name || (p->perObjectGlobal && p->perObjectGlobal->path == name)) return p;
    return nullptr;
}

// A parameter of the probe by its index (color 0, amount 1, offset 2): names may be renamed.
const hxsl::AllocParam* paramOf(const hxsl::RuntimeShaderData& d, int index) {
    for (auto* p = d.params.get(); p; p = p->next.get())
        if (!p->perObjectGlobal && p->index == index) return p;
    return nullptr;
}

std::vector<float> at(const std::vector<float>& b, int pos, int n) {
    return std::vector<float>(b.begin() + pos, b.begin() + pos + n);
}

}  // namespace

TEST_F(GpuTest, ManagerFillsGlobalsParametersAndTextures) {
    auto probe = rt::create<test::shader::ManagerProbe>();
    auto red = h3d::mat::Texture::fromColor(0xFF0000), green = h3d::mat::Texture::fromColor(0x00FF00);
    probe->color = vec(0.25, 0.5, 0.75, 1);
    probe->amount = 3;
    probe->offset = vec(7, 8, 9, 10);
    probe->tex = red;
    probe->tex2 = green;
    auto cube = h3d::mat::Texture::defaultCubeTexture();
    probe->cube = cube;
    auto list = rt::create<hxsl::ShaderList>(probe, nullptr);

    auto manager = rt::create<ShaderManager>();
    hxsl::RuntimeShader* s = manager->compileShaders(list.get());
    ASSERT_TRUE(s);
    EXPECT_EQ(manager->currentOutput->next, nullptr);
    h3d::shader::Buffers buf(*s);
    EXPECT_EQ(buf.vertex.globals.size(), size_t(s->vertex->globalsSize * 4));
    EXPECT_EQ(buf.fragment.tex.size(), 3u);

    // Missing globals are named; camera.viewProj is the first the vertex stage reads.
    EXPECT_EQ(errorOf([&] { manager->fillGlobals(buf, *s); }).rfind("Missing global value camera.", 0), 0u);
    auto viewProj = counting(), modelView = counting(100);
    manager->globals->set("camera.viewProj", viewProj);
    manager->globals->set("camera.zNear", 0.125);
    manager->fillGlobals(buf, *s);
    auto* g = globalAt(*s->vertex, "camera.viewProj");
    ASSERT_TRUE(g);
    EXPECT_EQ(at(buf.vertex.globals, g->pos, 4), (std::vector<float>{1, 5, 9, 13}));
    EXPECT_EQ(at(buf.vertex.globals, g->pos + 12, 4), (std::vector<float>{4, 8, 12, 16}));
    g = globalAt(*s->fragment, "camera.zNear");
    ASSERT_TRUE(g);
    EXPECT_EQ(buf.fragment.globals[size_t(g->pos)], 0.125f);

    // The per-object matrix travels with the parameters; it too must have a value.
    EXPECT_EQ(errorOf([&] { manager->fillParams(buf, *s, list.get()); }), "Missing global value global.modelView");
    manager->globals->set("global.modelView", modelView);
    manager->fillParams(buf, *s, list.get());
    auto* p = paramAt(*s->vertex, "global.modelView");
    ASSERT_TRUE(p);
    EXPECT_EQ(at(buf.vertex.params, p->pos, 4), (std::vector<float>{101, 105, 109, 113}));
    p = paramOf(*s->vertex, 2);
    ASSERT_TRUE(p);
    EXPECT_EQ(at(buf.vertex.params, p->pos, 3), (std::vector<float>{7, 8, 9}));
    p = paramOf(*s->fragment, 0);
    ASSERT_TRUE(p);
    EXPECT_EQ(at(buf.fragment.params, p->pos, 4), (std::vector<float>{0.25f, 0.5f, 0.75f, 1}));
    p = paramOf(*s->fragment, 1);
    ASSERT_TRUE(p);
    EXPECT_EQ(buf.fragment.params[size_t(p->pos)], 3.f);
    // 2D textures in their slots, the cube after them.
    EXPECT_EQ(buf.fragment.tex[0], red);
    EXPECT_EQ(buf.fragment.tex[1], green);
    EXPECT_EQ(buf.fragment.tex[2], cube);

    // A null texture parameter is an error naming the shader and the parameter; without STRICT it
    // draws magenta.
    probe->tex2 = nullptr;
    EXPECT_EQ(errorOf([&] { manager->fillParams(buf, *s, list.get()); }), "Missing param value test.shader.ManagerProbe.tex2");
    ShaderManager::STRICT = false;
    manager->fillParams(buf, *s, list.get());
    ShaderManager::STRICT = true;
    EXPECT_EQ(buf.fragment.tex[1], h3d::mat::Texture::fromColor(0xFF00FF));

    // A changed parameter reaches the next fill; a grown buffer keeps its larger arrays.
    probe->tex2 = green;
    probe->amount = 5;
    manager->fillParams(buf, *s, list.get());
    EXPECT_EQ(buf.fragment.params[size_t(paramOf(*s->fragment, 1)->pos)], 5.f);
    buf.fragment.params.resize(100);
    buf.grow(*s);
    EXPECT_EQ(buf.fragment.params.size(), 100u);
}

// A probe that gives its parameters only as values, as a shader class written by hand may: the
// manager then reads every parameter through getParamValue.
namespace {
class ValuesOnlyProbe : public test::shader::ManagerProbe {
public:
    bool getParamObject(int, rt::Object*&) override { return false; }
};
}  // namespace

// The fill reads each vector and texture parameter as it stands at that fill: a vector changed in
// place, a vector replaced and a texture replaced between two fills all show in the second, for a
// shader whose parameters are read as objects and for one read through values alike; an emptied
// vector is named as missing.
TEST_F(GpuTest, ManagerFillReadsParametersAsTheyStandAtEachFill) {
    auto manager = rt::create<ShaderManager>();
    manager->globals->set("global.modelView", counting(100));
    auto red = h3d::mat::Texture::fromColor(0xFF0000), green = h3d::mat::Texture::fromColor(0x00FF00);
    auto blue = h3d::mat::Texture::fromColor(0x0000FF);
    rt::Ref<test::shader::ManagerProbe> probes[2] = {rt::create<test::shader::ManagerProbe>(), rt::create<ValuesOnlyProbe>()};
    for (auto& probe : probes) {
        SCOPED_TRACE(probe.get() == probes[0].get() ? "objects" : "values");
        probe->color = vec(0.25, 0.5, 0.75, 1);
        probe->amount = 3;
        probe->offset = vec(7, 8, 9, 10);
        probe->tex = red;
        probe->tex2 = green;
        probe->cube = h3d::mat::Texture::defaultCubeTexture();
        auto list = rt::create<hxsl::ShaderList>(probe, nullptr);
        hxsl::RuntimeShader* s = manager->compileShaders(list.get());
        ASSERT_TRUE(s);
        h3d::shader::Buffers buf(*s);
        const hxsl::AllocParam *color = paramOf(*s->fragment, 0), *offset = paramOf(*s->vertex, 2);
        ASSERT_TRUE(color && offset);
        manager->fillParams(buf, *s, list.get());
        EXPECT_EQ(at(buf.fragment.params, color->pos, 4), (std::vector<float>{0.25f, 0.5f, 0.75f, 1}));
        EXPECT_EQ(at(buf.vertex.params, offset->pos, 3), (std::vector<float>{7, 8, 9}));
        EXPECT_EQ(buf.fragment.tex[0], red);

        probe->color->set(1, 0.5, 0.25, 0.125);
        probe->offset = vec(-1, -2, -3, 0);
        probe->tex = blue;
        manager->fillParams(buf, *s, list.get());
        EXPECT_EQ(at(buf.fragment.params, color->pos, 4), (std::vector<float>{1, 0.5f, 0.25f, 0.125f}));
        EXPECT_EQ(at(buf.vertex.params, offset->pos, 3), (std::vector<float>{-1, -2, -3}));
        EXPECT_EQ(buf.fragment.tex[0], blue);

        probe->offset = nullptr;
        EXPECT_EQ(errorOf([&] { manager->fillParams(buf, *s, list.get()); }), "Missing param value test.shader.ManagerProbe.offset");
    }
}

// Each element of a Vec3[4] parameter drawn as the colour of a quad on the GPU and read back:
// elements 1 and 2 lie across two uploaded vectors.
TEST_F(GpuTest, Vec3ArrayElementsReadBackFromTheGpu) {
    const double colors[4][3] = {{0.2, 0.4, 0.6}, {1, 0.6, 0}, {0, 0.2, 0.8}, {0.4, 1, 0.2}};
    auto probe = rt::create<test::shader::Vec3Array>();
    std::vector<rt::Value> items;
    for (auto& c : colors) items.push_back(rt::Value(vec(c[0], c[1], c[2], 0)));
    probe->colors = rt::Array::of(items);
    auto list = rt::create<hxsl::ShaderList>(probe, nullptr);
    auto manager = rt::create<ShaderManager>();
    const float quad[] = {-1, -1, 0, 0, 0, 1, 0, 0, 1, -1, 0, 0, 0, 1, 1, 0,
                          -1, 1,  0, 0, 0, 1, 0, 1, 1, 1,  0, 0, 0, 1, 1, 1};
    auto vb = h3d::Buffer::ofFloats(quad, 8, {h3d::BufferFlag::Quads});
    auto target = rt::create<h3d::mat::Texture>(4, 4, std::initializer_list<h3d::mat::TextureFlags>{h3d::mat::TextureFlags::Target});
    auto pass = rt::create<h3d::mat::Pass>(rt::String("default"));
    pass->set_culling(h3d::mat::Face::None);
    for (int which = 0; which < 4; which++) {
        probe->set_which(which);
        hxsl::RuntimeShader* s = manager->compileShaders(list.get());
        ASSERT_TRUE(s);
        h3d::shader::Buffers buf(*s);
        manager->fillGlobals(buf, *s);
        manager->fillParams(buf, *s, list.get());
        driver->setRenderTarget(target.get());
        driver->selectMaterial(pass.get());
        driver->selectShader(s);
        for (int kind = 0; kind < 3; kind++) driver->uploadShaderBuffers(buf, kind);
        driver->selectBuffer(vb.get());
        driver->draw(engine->mem->quadIndexes->ibuf, 0, 2);
        driver->setRenderTarget(nullptr);
        uint32_t px = uint32_t(target->capturePixels()->getPixel(1, 1));
        const int got[3] = {int(px >> 16 & 0xFF), int(px >> 8 & 0xFF), int(px & 0xFF)};
        for (int k = 0; k < 3; k++) EXPECT_NEAR(got[k], colors[which][k] * 255, 1) << "element " << which << " component " << k;
    }
    target->dispose();
}

}  // namespace shader_manager_test
