// Shader programs: linking a list of six shaders into a run-time program the first time (link,
// split, dead code, flattening, printing, signature), and finding the program of a list already
// linked, as every draw does (one trie step per shader).
#include <benchmark/benchmark.h>

#include "hxsl/Cache.h"
#include "hxsl/Shader.h"
#include "hxsl/ShaderList.h"
#include "hxsl/SharedShader.h"
#include "hxsl/Tools.h"

namespace hxsl_program_bench {

using namespace hxsl;
using rt::Ref;

namespace {

const Type BFLOAT(TypeKind::TFloat), BVEC2 = Type::tvec(2, VecType::VFloat), BVEC4 = Type::tvec(4, VecType::VFloat);

// Every call takes a new id, so variables with the same name in different shaders, such as the
// several called "color", remain separate until they are linked.
Ref<ShaderVar> bvar(const char* n, Type t, VarKind k) { return ShaderVar::make(Tools::allocVarId(), n, t, k); }

// The struct's type needs the finished field list, so the fields can be told their parent only
// once the struct variable exists. The type and this loop share the same field objects through
// their references.
Ref<ShaderVar> bstruct(const char* n, VarKind k, std::vector<Ref<ShaderVar>> fields) {
    auto s = bvar(n, Type::tstruct(fields), k);
    for (auto& f : fields) f->parent = s.get();
    return s;
}

// The result type is taken from the caller and not worked out from the arguments, so it has to
// match what the function returns.
Ref<ShaderExpr> bcall(TGlobal g, std::vector<Ref<ShaderExpr>> args, Type t) {
    return ShaderExpr::call(ShaderExpr::tglobal(g, Type()), std::move(args), t);
}

Ref<ShaderFunction> bfn(FunctionKind k, const char* name, std::vector<Ref<ShaderExpr>> body) {
    auto f = rt::create<ShaderFunction>();
    f->kind = k;
    f->ref = bvar(name, Type::tfun({FunType{Type(), {}}}), VarKind::Function);
    f->expr = ShaderExpr::block(std::move(body), Type());
    return f;
}

// Struct fields are not listed in vars on their own; they are reached through the struct variable
// that holds them.
Ref<ShaderTree> btree(const char* name, std::vector<Ref<ShaderVar>> vars, std::vector<Ref<ShaderFunction>> funs) {
    auto t = rt::create<ShaderTree>();
    t->name = name;
    t->vars = std::move(vars);
    t->funs = std::move(funs);
    return t;
}

// A shader made straight from a tree built by hand. It has just enough behaviour to be linked,
// because these benchmarks never draw.
class BenchShader : public Shader {
public:
    static Ref<BenchShader> make(const Ref<ShaderTree>& t) {
        Ref<BenchShader> s(new BenchShader());
        s->shader = rt::create<SharedShader>(rt::String(""));
        s->shader->data = t;
        // Comes after data is set, since it has to work on this tree.
        s->shader->initialize();
        return s;
    }
    // The value getters give blanks for any index: linking needs the parameters' types, not their
    // values.
    rt::Value getParamValue(int) override { return rt::Value(); }
    double getParamFloatValue(int) override { return 0; }
    void updateConstants(Globals& g) override {
        // None of the trees here declares a constant, so the bits stay 0 and each shader has a
        // single variant.
        constBits = 0;
        updateConstantsFinal(g);
    }
};

// Six shaders: position, uv, a colour, a texture, a tint and a fade, each reading a parameter.
Ref<ShaderList> sixShaders() {
    std::vector<Ref<Shader>> s;
    {
        // Two variables named position, told apart by their structs: the input has two components
        // and the output four. The body is output.position = vec4(input.position * scale, 0, 1),
        // where 2 + 1 + 1 components fill the vec4.
        auto pos = bvar("position", BVEC2, VarKind::Input), opos = bvar("position", BVEC4, VarKind::Local);
        auto scale = bvar("scale", BFLOAT, VarKind::Param);
        s.push_back(BenchShader::make(btree("b.Base", {bstruct("input", VarKind::Input, {pos}), bstruct("output", VarKind::Local, {opos}), scale},
                                            {bfn(FunctionKind::Vertex, "vertex",
                                                 {ShaderExpr::binop(BinopKind::OpAssign, ShaderExpr::tvar(opos),
                                                                    bcall(TGlobal::Vec4, {ShaderExpr::binop(BinopKind::OpMult, ShaderExpr::tvar(pos), ShaderExpr::tvar(scale), BVEC2),
                                                                                          ShaderExpr::tconst(Const::cfloat(0), BFLOAT), ShaderExpr::tconst(Const::cfloat(1), BFLOAT)}, BVEC4),
                                                                    BVEC4)})})));
    }
    // Builds a fragment shader of one statement on output.color. With assignOp false it is a plain
    // assignment and op is not used; with true, op is combined with it, so OpMult gives
    // output.color *= color.
    auto colorOp = [&](const char* name, BinopKind op, bool assignOp) {
        auto c = bvar("color", BVEC4, VarKind::Param), oc = bvar("color", BVEC4, VarKind::Local);
        Binop b = assignOp ? Binop::assignOp(op) : Binop(BinopKind::OpAssign);
        return BenchShader::make(btree(name, {c, bstruct("output", VarKind::Local, {oc})},
                                       {bfn(FunctionKind::Fragment, "fragment", {ShaderExpr::binop(b, ShaderExpr::tvar(oc), ShaderExpr::tvar(c), BVEC4)})}));
    };
    s.push_back(colorOp("b.Color", BinopKind::OpAssign, false));
    {
        // calculatedUV is written by the vertex function and read by the fragment function, so
        // this shader also makes the linker carry a value between the two stages.
        auto uv = bvar("uv", BVEC2, VarKind::Input), cuv = bvar("calculatedUV", BVEC2, VarKind::Var);
        auto tex = bvar("texture", Type(TypeKind::TSampler2D), VarKind::Param), oc = bvar("color", BVEC4, VarKind::Local);
        s.push_back(BenchShader::make(btree("b.Tex", {bstruct("input", VarKind::Input, {uv}), tex, cuv, bstruct("output", VarKind::Local, {oc})},
                                            {bfn(FunctionKind::Vertex, "vertex", {ShaderExpr::binop(BinopKind::OpAssign, ShaderExpr::tvar(cuv), ShaderExpr::tvar(uv), BVEC2)}),
                                             bfn(FunctionKind::Fragment, "fragment",
                                                 {ShaderExpr::binop(Binop::assignOp(BinopKind::OpMult), ShaderExpr::tvar(oc),
                                                                    bcall(TGlobal::Texture2D, {ShaderExpr::tvar(tex), ShaderExpr::tvar(cuv)}, BVEC4), BVEC4)})})));
    }
    s.push_back(colorOp("b.Tint", BinopKind::OpMult, true));
    s.push_back(colorOp("b.Add", BinopKind::OpAdd, true));
    s.push_back(colorOp("b.Fade", BinopKind::OpMult, true));
    Globals g;
    Ref<ShaderList> head;
    for (auto& x : s) {
        // Done once for each shader before it joins the list; the benchmarks link the list without
        // updating constants again.
        x->updateConstants(g);
        head = rt::create<ShaderList>(x, head);  // the last made is computed last
    }
    return head;
}

// Puts a shader that asks for output.color in front of the drawn list, making seven entries. It
// comes from this cache, so the list is meant to be linked with the same one.
Ref<ShaderList> withOutput(Cache& c, const Ref<ShaderList>& drawn) {
    return rt::create<ShaderList>(c.getLinkShader({Output::val("output.color")}), drawn);
}

void BM_LinkSixShadersFirstTime(benchmark::State& state) {
    auto drawn = sixShaders();
    Cache c;
    auto head = withOutput(c, drawn);
    for (auto _ : state) {
        // Calls the compile step directly and not link(), which would look for a program already
        // made for this list.
        auto r = c.compileRuntimeShader(head.get());
        benchmark::DoNotOptimize(r.get());
    }
}
BENCHMARK(BM_LinkSixShadersFirstTime)->Unit(benchmark::kMicrosecond);

void BM_FindCachedProgramPerDraw(benchmark::State& state) {
    auto drawn = sixShaders();
    Cache c;
    auto head = withOutput(c, drawn);
    // This first call, outside the timing, makes the program, so the calls in the loop measure
    // only finding it.
    c.link(head.get());
    for (auto _ : state) benchmark::DoNotOptimize(c.link(head.get()));
}
BENCHMARK(BM_FindCachedProgramPerDraw);

}  // namespace

}  // namespace hxsl_program_bench
