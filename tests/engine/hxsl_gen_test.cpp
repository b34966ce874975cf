// Generated shader classes: the stored description read back into the same tree, the constant bit
// layout and the parameter order of the generated C++, instances per constant bits, the screen and
// copy shaders, dynamic shaders and the qornval-shader tool.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "failure.h"
#include "shared/hxsl_trees.h"
#include "tool_run.h"
#include "h3d/pass/CopyShader.h"
#include "hxsl/DynamicShader.h"
#include "hxsl/Generator.h"
#include "hxsl/Printer.h"
#include "hxsl/Serial.h"
#include "hxsl/Tools.h"
#include "shaders/Sample.shader.h"

namespace test::shader {

// Tests shader classes built from generated code, using a small sample shader declared here and
// the program's own copy shader. A class carries its description as serialised text, which is read
// back into a tree and shared by its objects. Updating an object's constants packs them into one
// integer, and that integer selects the specialised instance, so most checks set fields, call
// updateConstants and then look at the bits or the instance. Dynamic shaders go through the same
// steps with parameters reached by name instead of by member. The last test runs the command line
// tool on files in a temporary folder.
class Sample : public hxsl::Shader {
    QV_CLASS(Sample, hxsl::Shader)
    QV_SHADER_test__shader__Sample
};

}  // namespace test::shader

#include "shaders/Sample.shader.inc"

// The tests below read and set the sample's parameters by name through rt::getField and rt::set,
// which rely on the fields registered here.
QV_REFLECT(test::shader::Sample, "test.shader.Sample") {
    b.constructor<>();
    test::shader::Sample::reflectShader(b);
}

namespace hxsl_gen_test {

using namespace hxsl;
using test::failure;

namespace {

// A file of the source tree, found through QV_SOURCE (whatever the working folder); "" when it is not set.
std::string sourcePath(const std::string& rel) {
    // With the variable set, the result holds at least a slash even for an empty rel, so tests
    // call sourcePath("") to ask whether it is set.
    const char* root = std::getenv("QV_SOURCE");
    return root ? std::string(root) + "/" + rel : "";
}

// Every variable reached from a tree (declarations, function arguments, reads), by id.
void collectVars(const ShaderTree& t, std::multimap<int, const ShaderVar*>& out) {
    // Keyed by object, not by id: an object reached twice is recorded once, while two objects with
    // one id leave two entries in out. The caller's count check depends on that. The mark is set
    // before the fields are visited, so a repeated visit ends at once.
    std::map<const ShaderVar*, bool> seen;
    std::function<void(const ShaderVar&)> var = [&](const ShaderVar& v) {
        if (seen[&v]) return;
        seen[&v] = true;
        out.emplace(v.id, &v);
        for (auto& f : v.type.fields()) var(*f);
    };
    std::function<void(const rt::Ref<ShaderExpr>&)> expr = [&](const rt::Ref<ShaderExpr>& e) {
        if (e->v) var(*e->v);
        // Passing expr itself as the callback makes the walk recursive over the whole expression.
        Tools::iter(*e, expr);
    };
    for (auto& v : t.vars) var(*v);
    for (auto& f : t.funs) {
        var(*f->ref);
        for (auto& a : f->args) var(*a);
        expr(f->expr);
    }
}

}  // namespace

TEST(HxslGenerated, DescriptionReadsBackIntoTheSameTree) {
    // A missing environment fails the test instead of skipping it, so a wrongly configured run is
    // noticed.
    if (sourcePath("").empty()) FAIL() << test::kNeedsEnv;
    rt::String src = test::shader::Sample::SRC;
    ASSERT_FALSE(src.isNull());
    // In the serialised form y18: announces a string of 18 characters, the length of
    // test.shader.Sample. Renaming the shader changes both the number and the name.
    EXPECT_TRUE(src.startsWith("oy4:namey18:test.shader.Sample")) << src.substr(0, 40).utf8();
    std::vector<std::string> errors;
    auto loaded = Generator::load(sourcePath("tests/engine/shaders/Sample.hxsl"), errors);
    // Stops here on errors, since the source tree is used below; errors[0] is evaluated only when
    // the list has an entry.
    ASSERT_TRUE(errors.empty()) << errors[0];
    auto tree = Serial::read(src);
    EXPECT_EQ(Printer::shaderToString(*tree, true).utf8(), Printer::shaderToString(*loaded.source.tree, true).utf8());
    // One object per variable: every id reached in the tree is one object, and ids are negative.
    std::multimap<int, const ShaderVar*> vars;
    collectVars(*tree, vars);
    for (auto& [id, v] : vars) {
        EXPECT_LT(id, 0) << v->name.utf8();
        EXPECT_EQ(vars.count(id), 1u) << v->name.utf8();
    }
    // Positions name the source file.
    EXPECT_EQ(tree->funs[0]->expr->p.file.utf8(), "Sample.hxsl");
}

TEST(HxslGenerated, SubclassRepeatsItsBase) {
    rt::String src = h3d::pass::CopyShader::SRC;
    EXPECT_TRUE(src.startsWith("oy4:namey25:h3d.pass._Copy.CopyShader"));
    auto tree = Serial::read(src);
    std::vector<std::string> vars, funs;
    for (auto& v : tree->vars) vars.push_back(v->name.utf8());
    for (auto& f : tree->funs) funs.push_back(f->ref->name.utf8());
    // Inherited variables come first and the class's own texture last. The fragment is the class's
    // own, while __init__ and vertex come from the base, and each function's positions keep naming
    // the file it was written in.
    EXPECT_EQ(vars, (std::vector<std::string>{"input", "output", "pixelColor", "calculatedUV", "texture"}));
    EXPECT_EQ(funs, (std::vector<std::string>{"__init__", "vertex", "fragment"}));
    EXPECT_EQ(tree->funs[1]->expr->p.file.utf8(), "h3d/shader/ScreenShader.hxsl");
    EXPECT_EQ(tree->funs[2]->expr->p.file.utf8(), "h3d/pass/CopyShader.hxsl");
    // The objects: a copy shader shares one description; the screen shader base has its own.
    auto a = rt::create<h3d::pass::CopyShader>(), b = rt::create<h3d::pass::CopyShader>();
    EXPECT_EQ(a->shader, b->shader);
    EXPECT_NE(a->shader, rt::create<h3d::shader::ScreenShader>()->shader);
    EXPECT_TRUE(a->getParamValue(0).isNull());  // no texture yet
    // The copy shader has one parameter, so index 1 is past the end and reads as null instead of
    // failing.
    EXPECT_TRUE(a->getParamValue(1).isNull());
    Globals g;
    a->updateConstants(g);
    ASSERT_TRUE(a->instance);
    EXPECT_EQ(Printer::toString(*a->instance->shader->funs[2]->expr).utf8(), "pixelColor = texture2D(texture, calculatedUV)");
}

TEST(HxslGenerated, ConstantBitLayout) {
    Globals::allocID("test.first");  // id 0 means "not a global"
    // Each row holds name, first bit, width and whether it is a global. The ranges adjoin without
    // gaps: flag takes bit 0, shadowMap 1 to 6, useTex 7, mode 8 to 10 and count 11 to 18.
    auto s = rt::create<test::shader::Sample>();
    // Declaration order from bit 0, globals included; the head of the list is the last one.
    hxtest::expectConsts(s->shader->consts.get(), {{"count", 11, 8, false}, {"mode", 8, 3, false}, {"useTex", 7, 1, false},
                                                   {"shadowMap", 1, 6, true}, {"flag", 0, 1, true}});

    Globals g;
    s->useTex = true;
    s->mode = 5;
    s->count = 3;
    s->updateConstants(g);
    // 128 + 1280 + 6144 = 7552. The globals' bits are still 0 because g holds no values yet.
    EXPECT_EQ(s->constBits, 1 << 7 | 5 << 8 | 3 << 11);
    g.set("global.flag", rt::Value(true));
    s->updateConstants(g);
    // Setting the global only changes g; the object's bits follow at the next updateConstants,
    // here by adding bit 0.
    EXPECT_EQ(s->constBits, 1 | 1 << 7 | 5 << 8 | 3 << 11);
    struct Bad { int mode, count; const char* text; };
    // The limit follows from the width: three bits hold up to 7 and eight up to 255. A negative
    // value is refused with the same message, as it would otherwise spill into other bits. Each
    // row breaks one constant only, so the message is certain to be about that one.
    for (Bad b : {Bad{8, 0, "mode is out of range 8>7"}, Bad{0, 256, "count is out of range 256>255"},
                  Bad{0, -1, "count is out of range -1>255"}}) {
        s->mode = b.mode;
        s->count = b.count;
        EXPECT_EQ(failure([&] { s->updateConstants(g); }), b.text);
    }
    // Setting a constant by name marks the object for a new instance.
    s->constModified = false;
    EXPECT_TRUE(rt::set(rt::Value(s), "useTex", rt::Value(false)));
    EXPECT_TRUE(s->constModified);
    EXPECT_FALSE(s->useTex);
}

TEST(HxslGenerated, ParametersInDeclarationOrder) {
    auto s = rt::create<test::shader::Sample>();
    // Initial values from the source.
    EXPECT_EQ(s->color->x, 1);
    EXPECT_EQ(s->color->y, 0.5);
    EXPECT_EQ(s->color->z, 0.25);
    EXPECT_EQ(s->amount, 0.5);
    EXPECT_EQ(s->count, 2);
    EXPECT_EQ(s->transform->_11, 1);
    // Parameters and constants share one numbering in declaration order. The globals flag and
    // shadowMap take constant bits but have no index here.
    const char* names[] = {"color", "amount", "useTex", "mode", "count", "texture", "weights", "transform"};
    for (int i = 0; i < 8; i++) {
        rt::Value byIndex = s->getParamValue(i), byName = rt::getField(rt::Value(s), names[i]);
        // Either test may hold: two references to one object are the same, while plain numbers and
        // flags compare by value.
        EXPECT_TRUE(byIndex.same(byName) || byIndex.equals(byName)) << names[i];
    }
    EXPECT_TRUE(s->getParamValue(8).isNull());
    EXPECT_EQ(s->getParamFloatValue(1), 0.5);
    // color is a vector, so asking for it as a float gives 0.
    EXPECT_EQ(s->getParamFloatValue(0), 0);
    // The instance numbers its parameters the same way.
    Globals g;
    s->updateConstants(g);
    auto& inst = *s->instance;
    std::map<std::string, int> index;
    // The instance maps variable ids to parameter indices. The loop turns this into a map by name
    // and passes over variables that have no parameter index.
    for (auto& v : inst.shader->vars)
        if (inst.params.count(v->id)) index[v->name.utf8()] = inst.params.at(v->id);
    for (int i = 0; i < 8; i++) EXPECT_EQ(index[names[i]], i) << names[i];
}

TEST(HxslGenerated, InstancesPerConstantBits) {
    // Takes an id before the sample's globals need theirs, so the result does not depend on which
    // test runs first.
    Globals::allocID("test.first");
    auto a = rt::create<test::shader::Sample>(), b = rt::create<test::shader::Sample>();
    Globals g;
    a->count = 3;
    a->mode = 2;
    b->count = 3;
    b->mode = 2;
    a->updateConstants(g);
    b->updateConstants(g);
    // Two objects with equal constants must share one instance, compared here by pointer. Changing
    // only mode on b then gives b another, while a keeps its own.
    EXPECT_EQ(a->instance, b->instance);
    b->mode = 1;
    b->updateConstants(g);
    EXPECT_NE(a->instance, b->instance);
    EXPECT_NE(a->instance->id, b->instance->id);
    // The instance: the switch chose its case, the loop unrolled three times, the array took its
    // size, the helper was expanded, the channel (unset: selection Unknown) read as 0.
    auto fragment = Printer::toString(*a->instance->shader->funs[1]->expr).utf8();
    EXPECT_NE(fragment.find("c.w = 1;"), std::string::npos) << fragment;
    EXPECT_EQ(fragment.find("switch"), std::string::npos) << fragment;
    // A count of 3 unrolls the loop to the indices 0, 1 and 2, so weights[2] is the last read and
    // weights[3] must not occur.
    EXPECT_NE(fragment.find("c.x += weights[2];"), std::string::npos) << fragment;
    EXPECT_EQ(fragment.find("weights[3]"), std::string::npos) << fragment;
    EXPECT_NE(fragment.find("c.w *= 0;"), std::string::npos) << fragment;
    EXPECT_EQ(fragment.find("shade"), std::string::npos) << fragment;
    for (auto& v : a->instance->shader->vars)
        if (v->name == "weights") { EXPECT_EQ(Tools::toString(v->type).utf8(), "Float[3]"); }
}

// The access table of a dynamic shader: a Float f, a structure s of a Vec4 a and a Bool b.
TEST(HxslDynamic, AccessTableAndScriptFields) {
    auto src = Parser::parse("@param var f : Float;\n@param var s : {var a : Vec4, var b : Bool};\n@input var i : Vec2;\n"
                             "@const @param var on : Bool;\n@const(3) @param var lvl : Int;\n",
                             "dyn.hxsl");
    // The name has to be set before the tree is serialised, because the shared shader is built
    // from that text and later messages show the name.
    src.tree->name = "test.Dyn";
    auto shared = rt::create<SharedShader>(Serial::write(*src.tree));
    auto d = rt::create<DynamicShader>(shared);
    // Five variables are declared but four values are kept: i is an input, not a parameter.
    ASSERT_EQ(d->values.size(), 4u);
    EXPECT_EQ(d->values[0].toFloat(), 0);
    ASSERT_EQ(d->accesses.size(), 5u);
    struct Row { int index; std::vector<std::string> fields; bool hasFields; };
    // A structure takes one row per field, all with the structure's own index. So s at index 1 has
    // a row for a and one for b, and on moves to row 3 although its value index is 2.
    const Row want[] = {{0, {}, false}, {1, {"a"}, true}, {1, {"b"}, true}, {2, {}, false}, {3, {}, false}};
    for (size_t i = 0; i < 5; i++) {
        EXPECT_EQ(d->accesses[i].index, want[i].index) << i;
        EXPECT_EQ(d->accesses[i].hasFields, want[i].hasFields) << i;
        std::vector<std::string> fields;
        for (auto& f : d->accesses[i].fields) fields.push_back(f.utf8());
        EXPECT_EQ(fields, want[i].fields) << i;
    }
    // Scripts address whole parameters: neither the field a nor the input i is a name of its own.
    EXPECT_EQ(d->varNames.size(), 4u);
    EXPECT_TRUE(d->varNames.count("s"));
    EXPECT_FALSE(d->varNames.count("a"));
    EXPECT_FALSE(d->varNames.count("i"));
    EXPECT_TRUE(d->getParamValue(2).isBool());
    // Parameter numbers count the rows of the access table, not the values: 1 is the field a of s,
    // a Vec4, and 2 is its field b.
    EXPECT_TRUE(d->getParamValue(1).as<h3d::Vector>());

    d->hscriptSet("f", rt::Value(2.5));
    EXPECT_EQ(d->getParamFloatValue(0), 2.5);
    EXPECT_EQ(d->hscriptGet("f").toFloat(), 2.5);
    // Some of the object's own fields can be reached by the same calls, priority for writing and
    // constBits for reading, but shader is refused like an unknown parameter.
    d->hscriptSet("priority", rt::Value(3));
    EXPECT_EQ(d->priority, 3);
    EXPECT_EQ(d->hscriptGet("constBits").toInt(), 0);
    EXPECT_EQ(failure([&] { d->hscriptSet("shader", rt::Value()); }), "DynamicShader<test.Dyn> has no parameter shader");

    Globals g;
    d->hscriptSet("on", rt::Value(true));
    d->hscriptSet("lvl", rt::Value(2));
    d->updateConstants(g);
    // on takes bit 0 and lvl starts at bit 1, so true and 2 give 1 + 4 = 5.
    EXPECT_EQ(d->constBits, 1 | 2 << 1);
    ASSERT_TRUE(d->instance);
    // @const(3) makes 3 the largest value, so 4 is refused. Storing it succeeds; the range is
    // checked when the constants are updated.
    d->hscriptSet("lvl", rt::Value(4));
    EXPECT_EQ(failure([&] { d->updateConstants(g); }), "Constant outside range");
    EXPECT_EQ(d->toString().utf8(), "DynamicShader<test.Dyn>");
}

namespace {

test::ToolRun runShaderTool(const std::string& args) { return test::runTool("qornval-shader", args); }

}  // namespace

TEST(HxslShaderTool, CheckPrintDescribe) {
    const char* tools = std::getenv("QV_TOOLS");
    if (!tools || !std::filesystem::exists(std::string(tools) + "/qornval-shader")) FAIL() << test::kNeedsEnv << ", and qornval-shader built";
    if (sourcePath("").empty()) FAIL() << test::kNeedsEnv;
    namespace fs = std::filesystem;
    // The process id keeps test runs at the same time from sharing a folder.
    fs::path dir = fs::temp_directory_path() / ("qv_shadertool_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // The unnamed stream is destroyed at the end of the statement, which closes the file, so its
    // text is complete before the tool reads it.
    std::ofstream(dir / "Bad.hxsl") << "@param var a : Float;\n\nfunction fragment() : Void {\n\ta = 1;\n\tvar b : Vec2 = a;\n}\n";
    std::ofstream(dir / "Good.hxsl") << "@param var a : Float;\n@local var b : Float;\n\nfunction fragment() : Void {\n"
                                        "  b = a*2; // comment\n}\n";

    auto bad = runShaderTool("check " + (dir / "Good.hxsl").string() + " " + (dir / "Bad.hxsl").string());
    EXPECT_EQ(bad.status, 1);
    // Both errors of the bad file are reported, so checking goes on after the first. The good file
    // adds no output, and files are named without their folder. A tab counts as one column, which
    // puts a at column 2.
    EXPECT_EQ(bad.out, "Bad.hxsl:4:2: Cannot write to parameter a\nBad.hxsl:5:17: Float should be Vec2\n");
    EXPECT_EQ(runShaderTool("check " + (dir / "Good.hxsl").string()).status, 0);
    auto printed = runShaderTool("print " + (dir / "Good.hxsl").string());
    EXPECT_EQ(printed.status, 0);
    // Printing normalises the text: the comment goes, a*2 gets its spaces and the indent becomes a
    // tab.
    EXPECT_EQ(printed.out, "@param var a : Float;\n@local var b : Float;\n\nfunction fragment() : Void {\n\tb = a * 2;\n}\n\n");
    // The sources of the program are canonical text: printing one gives it back, comments aside.
    auto copy = runShaderTool("print " + sourcePath("src/h3d/pass/CopyShader.hxsl"));
    EXPECT_EQ(copy.out,
              "class h3d.pass._Copy.CopyShader extends h3d.shader.ScreenShader;\n\n@param var texture : Sampler2D;\n\n"
              "function fragment() : Void {\n\tpixelColor = texture2D(texture, calculatedUV);\n}\n\n");
    auto described = runShaderTool("describe h3d.pass._Copy.CopyShader");
    EXPECT_EQ(described.status, 0);
    // describe takes a class name and shows the full description, inherited variables first,
    // whereas print shows only what the source file itself declares.
    EXPECT_EQ(described.out.substr(0, 57), "@input var input : {var position : Vec2, var uv : Vec2};\n");
    EXPECT_NE(described.out.find("pixelColor = texture2D(texture, calculatedUV);"), std::string::npos);
    EXPECT_EQ(runShaderTool("describe no.such.Shader").status, 1);
    // The checks made after the folder is created are all EXPECT, so a mismatch does not leave the
    // test early and the folder is still removed.
    fs::remove_all(dir);
}

}  // namespace hxsl_gen_test
