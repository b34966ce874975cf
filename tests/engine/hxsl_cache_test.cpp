// The shader cache: output shaders, the trie of instance ids, one program per printed code, the
// parameter slots and their numbering, error texts; every linked program is compiled on the GL ES
// context and checked by the validator.
#include <gtest/gtest.h>

#include "hxsl/Cache.h"
#include "hxsl/Printer.h"
#include "hxsl/SharedShader.h"
#include "hxsl/Tools.h"
#include "hxsl_trees.h"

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

TEST(HxslCache, ABasicProgramLinksAndCompiles) {
    Pipeline p;
    auto base = TreeShader::make(baseTree()), color = TreeShader::make(colorTree()), tex = TreeShader::make(texTree());
    RuntimeShader* r = p.link(list({tex, color, base}));
    ASSERT_TRUE(r);
    std::cout << Printer::shaderToString(*r->vertex->data).utf8() << "\n" << Printer::shaderToString(*r->fragment->data).utf8() << "\n";
    auto [v, f] = glsl(*r, 3.2, 320);
    std::cout << v << "\n-----\n" << f << "\n";
    auto [v1, f1] = glsl(*r, 2.0, 100);
    std::cout << v1 << "\n-----\n" << f1 << "\n";
    expectCompiles(*r);
}
