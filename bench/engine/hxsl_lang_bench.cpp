// Shader sources: specialising a 20-variable description with 8 constants (what a new constant
// combination costs at draw time), and the build's generator over every shader source.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "hxsl/Checker.h"
#include "hxsl/Eval.h"
#include "hxsl/Generator.h"

namespace hxsl_lang_bench {

using namespace hxsl;

namespace {

// 12 parameters and 8 constants: branches, a switch, an unrolled loop and a helper with returns.
const char* const SPECIALISE_SOURCE = R"(
@input var input : {var position : Vec2, var uv : Vec2};
@output var output : {var position : Vec4, var color : Vec4};
@param var color : Vec4;
@param var amount : Float;
@param var scale : Vec2;
@param var offset : Vec2;
@param var tint : Vec3;
@param var power : Float;
@param var bias : Float;
@param var matrix : Mat4;
@param var texture : Sampler2D;
@param var mask : Sampler2D;
@param var weights : Float[8];
@param var fog : Vec4;
@const @param var useTexture : Bool;
@const @param var useMask : Bool;
@const @param var useFog : Bool;
@const @param var additive : Bool;
@const(3) @param var mode : Int;
@const @param var taps : Int;
@const @param var killAlpha : Bool;
@const @param var gamma : Bool;
@var var uv : Vec2;

function shade( var c : Vec4, var k : Float ) : Vec4 {
	if( k <= 0 ) return c;
	if( gamma ) return vec4(pow(c.rgb, vec3(k)), c.a);
	return c * k;
}

function vertex() : Void {
	uv = input.uv * scale + offset;
	output.position = vec4(input.position, 0, 1) * matrix;
}

function fragment() : Void {
	var c : Vec4 = color;
	if( useTexture ) c *= texture2D(texture, uv);
	if( useMask ) c.a *= texture2D(mask, uv).r;
	switch( mode) {
	case 0:
		c.rgb *= tint;
	case 1:
		c.rgb += tint;
	case 2:
		c.rgb = mix(c.rgb, tint, amount);
	default:
		c.rgb = tint;
	}
	unroll for( i in 0 ... taps ) c.rgb += texture2D(texture, uv + vec2(toFloat(i) * 0.01, 0)).rgb * weights[i];
	if( useFog ) c.rgb = mix(c.rgb, fog.rgb, fog.a);
	if( killAlpha && c.a < 0.001 ) discard;
	c = shade(c, power + bias);
	if( additive ) c.rgb *= c.a;
	output.color = c;
}
)";

}  // namespace

// Parsing and checking happen once, before the loop; the timed part is setting the constants and
// evaluating the tree.
static void BM_SpecialiseTwentyVariablesEightConstants(benchmark::State& state) {
    auto src = Parser::parse(SPECIALISE_SOURCE, "bench.hxsl");
    Checker::check(src);
    const ShaderTree& tree = *src.tree;
    // Holds plain pointers to variables owned by the tree, so src must outlive the loop. Eval is
    // given these same variables, not their names.
    std::vector<std::pair<const ShaderVar*, Const>> consts;
    for (auto& v : tree.vars) {
        std::string n = v->name.utf8();
        // Constants are picked by name: mode, taps and six booleans, three of them found by the
        // prefix "use". Mode 2 selects the mix() case, and 4 taps stay within the eight weights. A
        // constant added to the source under a name not matched here would go without a value.
        if (n == "mode") consts.push_back({v.get(), Const::cint(2)});
        else if (n == "taps") consts.push_back({v.get(), Const::cint(4)});
        else if (n.rfind("use", 0) == 0 || n == "additive" || n == "killAlpha" || n == "gamma") consts.push_back({v.get(), Const::cbool(true)});
    }
    for (auto _ : state) {
        // A new evaluator each time, so nothing carries over from the previous pass. The inlining
        // flag and the constants are set before eval() uses them.
        Eval ev;
        ev.inlineCalls = true;
        for (auto& [v, c] : consts) ev.setConstant(*v, c);
        benchmark::DoNotOptimize(ev.eval(tree).get());
    }
}
BENCHMARK(BM_SpecialiseTwentyVariablesEightConstants);

// Every .hxsl of the program's sources and of the tests, generated as the build does it.
static void BM_GenerateEveryDescription(benchmark::State& state) {
    namespace fs = std::filesystem;
    // The source tree: QV_SOURCE, else where this file was compiled from (relative to the build folder).
    const char* env = std::getenv("QV_SOURCE");
    // Three steps up from this source file: its folder, then bench, then the root. The environment
    // variable takes precedence when it is set.
    fs::path root = env ? fs::path(env) : fs::path(__FILE__).parent_path().parent_path().parent_path();
    std::vector<std::string> files;
    // With an error code the directory walk does not throw. A folder that is absent or cannot be
    // read just ends its own walk, and the next one still runs.
    std::error_code ec;
    // The paths are gathered before timing starts, so searching the folders is not measured.
    for (auto dir : {root / "src", root / "tests"})
        for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
            if (auto& e = *it; e.path().extension() == Generator::EXTENSION) files.push_back(e.path().string());
    // Without this, an empty list would be reported as a very fast result.
    if (files.empty()) {
        state.SkipWithError("no shader sources found");
        return;
    }
    for (auto _ : state) {
        for (auto& f : files) {
            // A fresh list for each file, so messages do not pile up over files and passes.
            std::vector<std::string> errors;
            auto g = Generator::generate(f, errors);
            benchmark::DoNotOptimize(g.body.size());
        }
    }
    // One iteration covers all the files, so this count is needed to turn its time into a time per
    // file.
    state.counters["files"] = double(files.size());
}
BENCHMARK(BM_GenerateEveryDescription);

}  // namespace hxsl_lang_bench
