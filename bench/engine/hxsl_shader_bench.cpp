// Shader objects: the per-draw constant packing and instance lookup (a cached instance, two
// per-object and two global constants), and making a class's shared shader from its description.
#include <benchmark/benchmark.h>

#include "hxsl/Serial.h"
#include "hxsl/Shader.h"
#include "rt/Reflect.h"

// Its own namespace, so that the file can share a unit with others (unity build).
namespace hxsl_shader_bench {

using namespace hxsl;
using rt::Ref;

namespace {

// The qualifier list replaces whatever the variable had, so each variable made here carries
// exactly one qualifier; hasQualifiers is set together with the list.
Ref<ShaderVar> cvar(int id, const char* name, Type t, VarKind k, VarQualifier q) {
    auto v = ShaderVar::make(id, name, t, k);
    v->hasQualifiers = true;
    v->qualifiers = {q};
    return v;
}

// Builds the variables in memory and serialises them to text, the form SharedShader is made from.
// Ids are negative and distinct: the loop gives p0 to p7 the ids -1 to -8, and the rest start at
// -20.
rt::String description() {
    auto t = rt::create<ShaderTree>();
    t->name = "bench.shader.Packed";
    Type f(TypeKind::TFloat), i(TypeKind::TInt), b(TypeKind::TBool);
    for (int k = 0; k < 8; k++) t->vars.push_back(ShaderVar::make(-1 - k, "p" + rt::String(std::to_string(k)), f, VarKind::Param));
    t->vars.push_back(cvar(-20, "useA", b, VarKind::Param, QualKind::Const));
    t->vars.push_back(cvar(-21, "mode", i, VarKind::Param, VarQualifier::constMax(7)));
    auto flag = cvar(-23, "flag", b, VarKind::Global, QualKind::Const);
    auto level = cvar(-24, "level", i, VarKind::Global, VarQualifier::constMax(3));
    auto g = ShaderVar::make(-22, "global", Type::tstruct({flag, level}), VarKind::Global);
    // The struct type needs its fields first, so they can be linked back to their parent only once
    // g exists.
    flag->parent = level->parent = g.get();
    t->vars.push_back(g);
    return Serial::write(*t);
}

class Packed : public Shader {
    QV_CLASS(Packed, Shader)
public:
    static inline rt::String SRC;
    static inline Ref<SharedShader> _SHADER;
    bool useA = true;
    int mode = 5;
    void updateConstants(Globals& globals) override {
        // Packs the constants as the qualifiers lay them out: useA in bit 0, mode from bit 1. The
        // maximum of 7 keeps mode within three bits. With useA true and mode 5 this gives 1 | 10 =
        // 11.
        constBits = (useA ? 1 : 0) | mode << 1;
        updateConstantsFinal(globals);
    }
};

}  // namespace

QV_REFLECT(Packed, "bench.shader.Packed") {
    b.staticField("SRC", &Packed::SRC);
    b.staticField("_SHADER", &Packed::_SHADER);
}

static void BM_UpdateConstants(benchmark::State& state) {
    Globals::allocID("bench.first");
    // Filled before the instance is created, so the text is already there when the shared shader
    // is made from it.
    Packed::SRC = description();
    auto s = rt::create<Packed>();
    Globals g;
    g.set("global.flag", rt::Value(true));
    g.set("global.level", rt::Value(2));
    for (auto _ : state) {
        // Neither the fields nor the globals change between iterations, so every pass after the
        // first asks for the same constants again.
        s->updateConstants(g);
        benchmark::DoNotOptimize(s->instance.get());
    }
}
BENCHMARK(BM_UpdateConstants);

static void BM_MakeSharedShader(benchmark::State& state) {
    rt::String src = description();
    // The temporary reference ends with the statement, so releasing the shader is timed along with
    // making it.
    for (auto _ : state) benchmark::DoNotOptimize(rt::create<SharedShader>(src).get());
}
BENCHMARK(BM_MakeSharedShader);

}  // namespace hxsl_shader_bench
