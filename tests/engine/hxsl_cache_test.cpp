// The shader cache: output shaders, the trie of instance ids, a list's program kept on the list,
// one program per printed code, the parameter slots and their numbering, error texts; every linked program is compiled on the GL ES
// context and checked by the validator.
#include <gtest/gtest.h>

#include "hxsl/Cache.h"
#include "hxsl/Linker.h"
#include "hxsl/Printer.h"
#include "hxsl/SharedShader.h"
#include "hxsl/Tools.h"
#include "shared/hxsl_trees.h"

namespace hxsl_cache_test {

using namespace hxsl;
using namespace hxtest;
using rt::Ref;

namespace {

// The base of every test program: the vertex position from a 2-float attribute.
Ref<ShaderTree> baseTree() {
    auto pos = var("position", VEC2, VarKind::Input);
    auto input = tstruct("input", VarKind::Input, {pos});
    auto opos = var("position", VEC4, VarKind::Local);
    auto output = tstruct("output", VarKind::Local, {opos});
    return tree("test.Base", {input, output},
                {fn(FunctionKind::Vertex, "vertex",
                    {assign(read(opos), call(TGlobal::Vec4, {read(pos), num(0), num(1)}, VEC4))})});
}

// output.color = color (a parameter).
Ref<ShaderTree> colorTree(const char* name = "test.Color") {
    auto color = var("color", VEC4, VarKind::Param);
    auto ocolor = var("color", VEC4, VarKind::Local);
    auto output = tstruct("output", VarKind::Local, {ocolor});
    return tree(name, {color, output}, {fn(FunctionKind::Fragment, "fragment", {assign(read(ocolor), read(color))})});
}

// output.color *= texture2D(tex, uv) with the uv attribute passed on by the vertex stage.
Ref<ShaderTree> texTree() {
    auto uv = var("uv", VEC2, VarKind::Input);
    auto input = tstruct("input", VarKind::Input, {uv});
    auto tex = var("texture", SAMPLER, VarKind::Param);
    auto cuv = var("calculatedUV", VEC2, VarKind::Var);
    auto ocolor = var("color", VEC4, VarKind::Local);
    auto output = tstruct("output", VarKind::Local, {ocolor});
    return tree("test.Tex", {input, tex, cuv, output},
                {fn(FunctionKind::Vertex, "vertex", {assign(read(cuv), read(uv))}),
                 fn(FunctionKind::Fragment, "fragment",
                    {assignOp(BinopKind::OpMult, read(ocolor), call(TGlobal::Texture2D, {read(tex), read(cuv)}, VEC4))})});
}

struct Pipeline {
    Ref<Shader> out = Cache::get().getLinkShader({Output::val("output.color")});
    Globals globals;
    // Links the drawn list behind the output shader, as the shader manager does.
    RuntimeShader* link(const Ref<ShaderList>& drawn) {
        for (ShaderList* l = drawn.get(); l; l = l->next.get()) l->s->updateConstants(globals);
        auto head = rt::create<ShaderList>(out, drawn);
        return Cache::get().link(head.get());
    }
};

}  // namespace

TEST(HxslCache, OutputShadersAreBuiltOncePerList) {
    Cache& c = Cache::get();
    auto one = c.getLinkShader({Output::val("output.color")});
    EXPECT_EQ(one, c.getLinkShader({Output::val("output.color")}));
    const ShaderTree& t = *one->shader->data;
    EXPECT_EQ(t.name.utf8().rfind("shaderLinker_", 0), 0u);
    EXPECT_EQ(t.name.length(), 13 + 8);
    EXPECT_EQ(Printer::shaderToString(t).utf8(),
              "@output var OUTPUT0 : Vec4;\nvar output : {var position : Vec4, var color : Vec4};\n@output var OUTPUT1 : Vec4;\n\n"
              "function vertex() : Void {\n\tOUTPUT0 = output.position;\n}\n\n"
              "function fragment() : Void {\n\tOUTPUT1 = output.color;\n}\n\n");
    ASSERT_TRUE(one->instance);
    struct Case {
        std::vector<Output> outputs;
        std::string fragment;
    };
    std::vector<Case> cases = {
        {{Output::val("output.color"), Output::val("output.depth", 1)}, "OUTPUT1 = output.color;\n\tOUTPUT2 = output.depth;"},
        {{Output::vec(4, {Output::val("a.x"), Output::val("a.y")})}, "OUTPUT1 = vec4(a.x, a.y);"},
        {{Output::packFloat(Output::val("output.depth")), Output::packNormal(Output::val("output.normal"))},
         "OUTPUT1 = pack(output.depth);\n\tOUTPUT2 = packNormal(output.normal);"},
        {{Output::swiz(Output::val("output.position"), {Component::Z, Component::Z}), Output::constant(0.5)},
         "OUTPUT1 = output.position.zz;\n\tOUTPUT2 = 0.5;"},
    };
    for (auto& cs : cases) {
        auto s = c.getLinkShader(cs.outputs);
        EXPECT_NE(s, one);
        std::string text = Printer::shaderToString(*s->shader->data).utf8();
        EXPECT_NE(text.find("function fragment() : Void {\n\t" + cs.fragment + "\n}"), std::string::npos) << text;
    }
    // Component counts: of two values without size in a vec4 the first gets 1, the second 3; an
    // explicit size wins; packing takes 1 and 3; the existing output.position keeps its 4.
    auto typeOf = [&](const Ref<Shader>& s, const char* name) {
        std::function<std::string(const std::vector<Ref<ShaderVar>>&)> find = [&](const std::vector<Ref<ShaderVar>>& vs) -> std::string {
            for (auto& v : vs) {
                if (Cache::getPath(*v) == rt::String(name)) return Tools::toString(v->type).utf8();
                if (v->type.kind == TypeKind::TStruct) {
                    auto r = find(v->type.fields());
                    if (!r.empty()) return r;
                }
            }
            return "";
        };
        return find(s->shader->data->vars);
    };
    auto v4 = c.getLinkShader({Output::vec(4, {Output::val("b.x"), Output::val("b.y")})});
    EXPECT_EQ(typeOf(v4, "b.x") + " " + typeOf(v4, "b.y"), "Float Vec3");
    auto v4s = c.getLinkShader({Output::vec(4, {Output::val("d.x", 2), Output::val("d.y")})});
    EXPECT_EQ(typeOf(v4s, "d.x") + " " + typeOf(v4s, "d.y"), "Vec2 Vec3");
    auto packs = c.getLinkShader({Output::packFloat(Output::val("output.depth")), Output::packNormal(Output::val("output.normal")),
                                  Output::val("output.position")});
    EXPECT_EQ(typeOf(packs, "output.depth") + " " + typeOf(packs, "output.normal") + " " + typeOf(packs, "output.position"),
              "Float Vec3 Vec4");
}

TEST(HxslCache, ABasicProgram) {
    Pipeline p;
    auto base = TreeShader::make(baseTree()), color = TreeShader::make(colorTree()), tex = TreeShader::make(texTree());
    auto drawn = list({tex, color, base});
    RuntimeShader* r = p.link(drawn);
    ASSERT_TRUE(r);
    expectCompiles(*r);
    EXPECT_EQ(r->signature.length(), 32);
    // Vertex: no uniforms; fragment: the colour and the texture.
    EXPECT_EQ(r->vertex->paramsSize + r->vertex->globalsSize + r->vertex->textures2DCount, 0);
    EXPECT_TRUE(r->vertex->vertex);
    ASSERT_TRUE(r->fragment->params);
    EXPECT_EQ(r->fragment->paramsSize, 1);
    EXPECT_EQ(r->fragment->textures2DCount, 1);
    const AllocParam& colorSlot = *r->fragment->params;
    // The splitter renamed it: the local output.color took the name first.
    EXPECT_EQ(colorSlot.name.utf8(), "color2");
    EXPECT_EQ(colorSlot.pos, 0);
    // Positions count the linked list, whose position 0 is the output shader: color is at 2.
    EXPECT_EQ(colorSlot.instance, 2);
    EXPECT_EQ(colorSlot.index, 0);
    EXPECT_EQ(AllocParam::shaderAt(drawn.get(), colorSlot.instance), color.get());
    EXPECT_EQ(AllocParam::shaderAt(drawn.get(), r->fragment->textures2D->instance), tex.get());
    EXPECT_EQ(AllocParam::shaderAt(drawn.get(), 3), base.get());
    EXPECT_EQ(AllocParam::shaderAt(drawn.get(), 0), nullptr) << "the output shader supplies nothing";
    EXPECT_EQ(AllocParam::shaderAt(drawn.get(), -1), nullptr) << "a global";
    EXPECT_EQ(AllocParam::shaderAt(drawn.get(), 4), nullptr);
    EXPECT_FALSE(colorSlot.next);
    EXPECT_FALSE(r->fragment->consts);

    // Golden text of both stages for GL ES 3.2 and GL ES 2.
    auto [v3, f3] = glsl(*r, 3.2, 320);
    EXPECT_EQ(v3, "#version 320 es\nprecision highp float;\nin vec2 position;\nvec4 position_2;\nin vec2 uv;\nout vec2 calculatedUV;\n\n\n"
                  "void main(void) {\n\tposition_2 = vec4(position, 0., 1.);\n\tgl_Position = position_2;\n\tcalculatedUV = uv;\n}\n\n");
    EXPECT_EQ(f3, "#version 320 es\nprecision highp float;\n"
                  "vec4 _texture2D( sampler2D t, vec2 v ) { return texture(t,vec2(v.x,0.999999-v.y)); }\n"
                  "vec4 color;\nin vec2 calculatedUV;\nlayout(location=0) out vec4 OUTPUT1;\nuniform vec4 fragmentParams[1];\n"
                  "uniform sampler2D fragmentTextures[1];\n\n\nvoid main(void) {\n\tcolor = fragmentParams[0];\n"
                  "\tcolor *= _texture2D(fragmentTextures[0], calculatedUV);\n\tOUTPUT1 = color;\n}\n\n");
    auto [v2, f2] = glsl(*r, 2.0, 100);
    EXPECT_EQ(v2, "#version 100\nprecision highp float;\nattribute vec2 position;\nvec4 position_2;\nattribute vec2 uv;\n"
                  "varying vec2 calculatedUV;\n\n\nvoid main(void) {\n\tposition_2 = vec4(position, 0., 1.);\n\tgl_Position = position_2;\n"
                  "\tcalculatedUV = uv;\n}\n\n");
    EXPECT_EQ(f2, "#version 100\nprecision highp float;\n"
                  "vec4 _texture2D( sampler2D t, vec2 v ) { return texture2D(t,vec2(v.x,0.999999-v.y)); }\n"
                  "vec4 color;\nvarying vec2 calculatedUV;\nuniform vec4 fragmentParams[1];\nuniform sampler2D fragmentTextures[1];\n\n\n"
                  "void main(void) {\n\tcolor = fragmentParams[0];\n\tcolor *= _texture2D(fragmentTextures[0], calculatedUV);\n"
                  "\tgl_FragColor = color;\n}\n\n");
}

TEST(HxslCache, EqualCodeIsOneProgramAndListsAreFoundAgain) {
    Pipeline p;
    Cache& c = Cache::get();
    auto base = TreeShader::make(baseTree());
    auto a = TreeShader::make(colorTree("test.ColorA")), b = TreeShader::make(colorTree("test.ColorB"));
    RuntimeShader* ra = p.link(list({a, base}));
    size_t programs = c.byID.size();
    // Another description with the same code: another path, one program id.
    RuntimeShader* rb = p.link(list({b, base}));
    EXPECT_NE(ra, rb);
    EXPECT_EQ(ra->id, rb->id);
    EXPECT_EQ(ra->signature, rb->signature);
    EXPECT_EQ(c.byID.size(), programs);
    EXPECT_EQ(AllocParam::shaderAt(list({b, base}).get(), rb->fragment->params->instance)->shader, b->shader);
    // The same list again, and another object of the same description: found in the trie,
    // without linking (no segment is made).
    int segments = Linker::UID;
    EXPECT_EQ(p.link(list({a, base})), ra);
    EXPECT_EQ(p.link(list({a->sibling(), base})), ra);
    EXPECT_EQ(Linker::UID, segments);
    // Another order is another path; the two do not touch the same variables, so the code is equal.
    RuntimeShader* rc = p.link(list({base, a}));
    EXPECT_NE(rc, ra);
    EXPECT_EQ(rc->id, ra->id);
    CompileBatch batch;
    batch.add(*ra, "a, base");
    batch.add(*rc, "base, a");
}

TEST(HxslCache, AListKeepsItsProgramWhileItsInstancesStay) {
    Pipeline p;
    Cache& c = Cache::get();
    auto base = TreeShader::make(baseTree());
    auto a = TreeShader::make(colorTree("test.KeepA")), b = TreeShader::make(colorTree("test.KeepB"));
    auto extra = TreeShader::make(texTree());
    auto drawn = list({a, base});
    auto linkBehind = [&](const Ref<Shader>& out) {
        for (ShaderList* l = drawn.get(); l; l = l->next.get()) l->s->updateConstants(p.globals);
        return c.linkBehind(*out, drawn.get());
    };
    // The program link gives for the list with the output shader's node in front.
    RuntimeShader* r = linkBehind(p.out);
    EXPECT_EQ(r, p.link(list({a, base})));
    // Kept on the list: found again with the trie taken away, without linking anything.
    auto trie = std::move(c.linkCache.next);
    int segments = Linker::UID;
    EXPECT_EQ(linkBehind(p.out), r);
    EXPECT_EQ(Linker::UID, segments);
    EXPECT_FALSE(c.linkCache.next);
    c.linkCache.next = std::move(trie);
    // What the program was linked from changes: another instance in a node, a node more, another
    // output shader. Each is linked as link would, and the first list's program comes back after.
    drawn->s = b;
    EXPECT_EQ(linkBehind(p.out), p.link(list({b, base})));
    drawn->s = a;
    EXPECT_EQ(linkBehind(p.out), r);
    drawn->next->next = list({extra});
    RuntimeShader* longer = linkBehind(p.out);
    EXPECT_NE(longer, r);
    EXPECT_EQ(longer, p.link(list({a, base, extra})));
    drawn->next->next = nullptr;
    EXPECT_EQ(linkBehind(p.out), r);
    auto swizzled = c.getLinkShader({Output::swiz(Output::val("output.color"), {Component::W, Component::X, Component::Y, Component::Z})});
    RuntimeShader* other = linkBehind(swizzled);
    EXPECT_NE(other, r);
    EXPECT_EQ(other, c.link(rt::create<ShaderList>(swizzled, list({a, base})).get()));
    EXPECT_EQ(linkBehind(p.out), r);
    expectCompiles(*other);
}

TEST(HxslCache, TwoShadersOfOneParameterNameAndPriorities) {
    Pipeline p;
    auto base = TreeShader::make(baseTree());
    // Both write output.color from their own "color": the one computed last wins. A higher
    // priority is handed to the linker first, wherever it stands, and so is computed first.
    auto low = TreeShader::make(colorTree("test.Low")), high = TreeShader::make(colorTree("test.High"), 1);
    auto drawn = list({low, high, base});
    RuntimeShader* r = p.link(drawn);
    CompileBatch batch;
    batch.add(*r, "low, high, base");
    ASSERT_TRUE(r->fragment->params);
    EXPECT_FALSE(r->fragment->params->next) << "the overwritten colour is dead code";
    EXPECT_EQ(AllocParam::shaderAt(drawn.get(), r->fragment->params->instance), low.get());
    EXPECT_EQ(r->fragment->params->name.utf8(), "color2");

    // Both read: the second parameter is renamed and each slot names its own shader.
    auto mix = [](const char* name) {
        auto color = var("color", VEC4, VarKind::Param);
        auto ocolor = var("color", VEC4, VarKind::Local);
        auto output = tstruct("output", VarKind::Local, {ocolor});
        return tree(name, {color, output}, {fn(FunctionKind::Fragment, "fragment", {assignOp(BinopKind::OpAdd, read(ocolor), read(color))})});
    };
    auto m1 = TreeShader::make(mix("test.Mix1")), m2 = TreeShader::make(mix("test.Mix2"));
    auto c0 = TreeShader::make(colorTree("test.C0"));
    auto drawn2 = list({m1, m2, c0, base});
    RuntimeShader* r2 = p.link(drawn2);
    batch.add(*r2, "m1, m2, c0, base");
    std::vector<std::string> slots;
    for (AllocParam* a = r2->fragment->params.get(); a; a = a->next.get())
        slots.push_back(a->name.utf8() + "@" + std::to_string(a->pos) + ":" + AllocParam::shaderAt(drawn2.get(), a->instance)->toString().utf8() +
                        "#" + std::to_string(a->index));
    EXPECT_EQ(slots, (std::vector<std::string>{"color2@0:test.C0#0", "color3@4:test.Mix2#0", "color4@8:test.Mix1#0"}));
}

TEST(HxslCache, LinkAndSplitErrorsQuoteTheShaders) {
    Pipeline p;
    auto base = TreeShader::make(baseTree());
    auto clash = [] {
        auto v = var("color", VEC3, VarKind::Local);
        return tree("test.Clash", {tstruct("output", VarKind::Local, {v})}, {fn(FunctionKind::Fragment, "fragment", {assign(read(v), ShaderExpr::tconst(Const::cnull(), VEC3))})});
    };
    auto bad = TreeShader::make(clash());
    auto color = TreeShader::make(colorTree("test.ColorE"));
    auto drawn = list({bad, color, base});
    std::string msg = shaderError([&] { p.link(drawn); });
    std::string want = "'output.color' type does not match : Vec3 should be Vec4\n\nin\n\n";
    EXPECT_EQ(msg.substr(0, want.size()), want);
    // Then each tree in the linker's order, separated by a line of five dashes.
    EXPECT_NE(msg.find("\n\n\n-----\n@local var output : {var color : Vec3};"), std::string::npos) << msg;
    EXPECT_NE(msg.find("OUTPUT0 = output.position"), std::string::npos) << msg;
    // The failure stays: the same list fails again.
    EXPECT_EQ(shaderError([&] { p.link(drawn); }).substr(0, want.size()), want);

    auto uninit = [] {
        auto v = var("acc", VEC4, VarKind::Local);
        auto ocolor = var("color", VEC4, VarKind::Local);
        return tree("test.Uninit", {v, tstruct("output", VarKind::Local, {ocolor})},
                    {fn(FunctionKind::Fragment, "fragment", {assignOp(BinopKind::OpAdd, read(v), read(v)), assign(read(ocolor), read(v))})});
    };
    msg = shaderError([&] { p.link(list({TreeShader::make(uninit()), base})); });
    EXPECT_EQ(msg.rfind("Variable acc is used without being initialized\n\nin\n\n", 0), 0u) << msg;
    EXPECT_NE(msg.find("function fragment() : Void {\n\tacc += acc;"), std::string::npos) << msg;
}

TEST(HxslCache, SupportFunctionsCompileInEveryVersion) {
    Pipeline p;
    auto base = TreeShader::make(baseTree());
    auto f = var("f", FLOAT, VarKind::Param), n = var("n", VEC3, VarKind::Param);
    auto m = var("m", Type(TypeKind::TMat3x4), VarKind::Param), cube = var("cube", Type(TypeKind::TSamplerCube), VarKind::Param);
    auto tex = var("tex", SAMPLER, VarKind::Param), c = var("c", VEC4, VarKind::Local);
    auto ocolor = var("color", VEC4, VarKind::Local);
    auto output = tstruct("output", VarKind::Local, {ocolor});
    auto add = [&](E x) { return assignOp(BinopKind::OpAdd, read(c), x); };
    auto vec4of = [&](E x3, E w) { return call(TGlobal::Vec4, {x3, w}, VEC4); };
    auto t = tree("test.Support", {f, n, m, cube, tex, c, output},
                  {fn(FunctionKind::Fragment, "fragment",
                      {decl(c, call(TGlobal::Pack, {read(f)}, VEC4)),
                       add(call(TGlobal::PackNormal, {call(TGlobal::Normalize, {read(n)}, VEC3)}, VEC4)),
                       add(vec4of(call(TGlobal::UnpackNormal, {read(c)}, VEC3), call(TGlobal::Unpack, {read(c)}, FLOAT))),
                       add(vec4of(op(BinopKind::OpMult, read(n), read(m), VEC3), num(1))),
                       add(vec4of(op(BinopKind::OpMult, call(TGlobal::Mat3, {read(m)}, Type(TypeKind::TMat3)), read(n), VEC3), num(1))),
                       add(call(TGlobal::Saturate, {read(c)}, VEC4)),
                       add(call(TGlobal::TextureCube, {read(cube), read(n)}, VEC4)),
                       add(call(TGlobal::Texture2D, {read(tex), swiz(read(c), "xy")}, VEC4)),
                       add(call(TGlobal::Vec4, {call(TGlobal::DFdx, {read(f)}, FLOAT)}, VEC4)),
                       add(ShaderExpr::swiz(read(f), {Component::X, Component::X, Component::X, Component::X}, VEC4)),
                       add(op(BinopKind::OpLt, read(c), call(TGlobal::Vec4, {num(0.5)}, VEC4), Type::tvec(4, VecType::VBool))),
                       add(call(TGlobal::Vec4, {call(TGlobal::Mod, {read(f), num(2)}, FLOAT)}, VEC4)),
                       assign(read(ocolor), read(c))})});
    RuntimeShader* r = p.link(list({TreeShader::make(t), base}));
    CompileBatch batch;
    batch.add(*r, "test.Support");
    EXPECT_EQ(r->fragment->textures2DCount, 1);
    EXPECT_EQ(r->fragment->texturesCubeCount, 1);
    EXPECT_EQ(r->fragment->paramsSize, 4) << "f with n, then the 3-by-4 matrix";

    // Reads with a level of detail: GL ES 2 needs GL_EXT_shader_texture_lod, which this context
    // does not offer to version 100 shaders; the validator checks that text all the same.
    auto lod = tree("test.Lod", {tex, cube, n, output},
                    {fn(FunctionKind::Fragment, "fragment",
                        {assign(read(ocolor), op(BinopKind::OpAdd, call(TGlobal::Texture2DLod, {read(tex), swiz(read(n), "xy"), num(1)}, VEC4),
                                                 call(TGlobal::TextureCubeLod, {read(cube), read(n), num(2)}, VEC4), VEC4))})});
    RuntimeShader* rl = p.link(list({TreeShader::make(lod), base}));
    batch.add(*rl, "test.Lod", false);
    auto [v3, f3] = glsl(*rl, 3.0, 300);
    EXPECT_NE(f3.find("textureLod(fragmentTexturesCube[0], fragmentParams[0].xyz, 2.)"), std::string::npos) << f3;
    auto [v2, f2] = glsl(*rl, 2.0, 100);
    EXPECT_NE(f2.find("#version 100\n#extension GL_EXT_shader_texture_lod : enable\n"), std::string::npos) << f2;
}

}  // namespace hxsl_cache_test
