// Shader tree: printing and reading a stored description of a function of ~200 expressions.
#include <benchmark/benchmark.h>

#include "hxsl/Printer.h"
#include "hxsl/Serial.h"

// Its own namespace, so that the file can share a unit with others (unity build).
namespace hxsl_bench {

using namespace hxsl;

namespace {
// 40 statements a = a * b + vec4(c.xyz, 1.0), five expressions each.
rt::Ref<ShaderTree> bigShader() {
    const Type V4 = Type::tvec(4, VecType::VFloat);
    auto a = ShaderVar::make(-1, "a", V4, VarKind::Local), b = ShaderVar::make(-2, "b", V4, VarKind::Param);
    auto c = ShaderVar::make(-3, "c", V4, VarKind::Input);
    std::vector<rt::Ref<ShaderExpr>> body;
    for (int i = 0; i < 40; i++) {
        auto mul = ShaderExpr::binop(BinopKind::OpMult, ShaderExpr::tvar(a), ShaderExpr::tvar(b), V4);
        auto sw = ShaderExpr::swiz(ShaderExpr::tvar(c), {Component::X, Component::Y, Component::Z},
                                   Type::tvec(3, VecType::VFloat));
        auto v = ShaderExpr::call(ShaderExpr::tglobal(TGlobal::Vec4, Type()),
                                  {sw, ShaderExpr::tconst(Const::cfloat(i + 0.5), Type(TypeKind::TFloat))}, V4);
        body.push_back(ShaderExpr::binop(BinopKind::OpAssign, ShaderExpr::tvar(a),
                                         ShaderExpr::binop(BinopKind::OpAdd, mul, v, V4), V4));
    }
    auto f = rt::create<ShaderFunction>();
    f->kind = FunctionKind::Fragment;
    f->ref = ShaderVar::make(-4, "fragment", Type::tfun({FunType{}}), VarKind::Function);
    f->expr = ShaderExpr::block(body);
    auto t = rt::create<ShaderTree>();
    t->name = "bench.Shader";
    t->vars = {b, c};
    t->funs = {f};
    return t;
}

void BM_PrintShader(benchmark::State& state) {
    auto t = bigShader();
    Printer p;
    for (auto _ : state) benchmark::DoNotOptimize(p.shaderString(*t).length());
}
BENCHMARK(BM_PrintShader);

void BM_ReadDescription(benchmark::State& state) {
    auto text = Serial::write(*bigShader());
    for (auto _ : state) benchmark::DoNotOptimize(Serial::read(text).get());
}
BENCHMARK(BM_ReadDescription);
}  // namespace

}  // namespace hxsl_bench
