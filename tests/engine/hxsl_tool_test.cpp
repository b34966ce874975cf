// The glsl command of the shader tool, over shader classes registered by name.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "hxsl/GlslTool.h"
#include "hxsl/Serial.h"
#include "shared/hxsl_trees.h"
#include "tool_run.h"
#include "rt/Reflect.h"

namespace hxsl_tool_test {

using namespace hxsl;
using namespace hxtest;

namespace {

// test.tool.Base: the position; test.tool.Tint: output.color = color * amount.
class ToolBase : public Shader {
    QV_CLASS(ToolBase, Shader)
public:
    // toolSetUp must fill this before the tool creates an object of the class.
    static inline rt::String SRC;
    static inline rt::Ref<SharedShader> _SHADER;
    // ToolTint inherits these stubs. Its amount is set through its reflected name, and no method
    // here reads it back.
    rt::Value getParamValue(int) override { return rt::Value(); }
    double getParamFloatValue(int) override { return 0; }
    void updateConstants(Globals& g) override {
        // Neither class has constants of its own, so the bits start at 0 and only
        // updateConstantsFinal can add to them.
        constBits = 0;
        updateConstantsFinal(g);
    }
};

class ToolTint : public ToolBase {
    QV_CLASS(ToolTint, ToolBase)
public:
    // Unlike a subclass that shares its parent's description, this one hides both statics with its
    // own and so is a second shader beside ToolBase.
    static inline rt::String SRC;
    static inline rt::Ref<SharedShader> _SHADER;
    double amount = 1;
};

void toolSetUp() {
    static bool done = false;
    if (done) return;
    done = true;
    // The input position has two components and the output four, so the vertex function fills in 0
    // and 1. Both descriptions use a structure named output, and the fragment side relies on
    // ToolBase for output.position.
    auto pos = var("position", VEC2, VarKind::Input);
    auto opos = var("position", VEC4, VarKind::Local);
    ToolBase::SRC = Serial::write(*tree("test.tool.Base", {tstruct("input", VarKind::Input, {pos}), tstruct("output", VarKind::Local, {opos})},
                                        {fn(FunctionKind::Vertex, "vertex", {assign(read(opos), call(TGlobal::Vec4, {read(pos), num(0), num(1)}, VEC4))})}));
    // The order decides the places in the generated text: color becomes fragmentParams[0] and
    // amount fragmentParams[1].x.
    auto color = var("color", VEC4, VarKind::Param), amount = var("amount", FLOAT, VarKind::Param);
    auto ocolor = var("color", VEC4, VarKind::Local);
    ToolTint::SRC = Serial::write(*tree("test.tool.Tint", {color, amount, tstruct("output", VarKind::Local, {ocolor})},
                                        {fn(FunctionKind::Fragment, "fragment", {assign(read(ocolor), op(BinopKind::OpMult, read(color), read(amount), VEC4))})}));
}

// Runs the command inside the test process. out and err are replaced on each call, so the same
// strings can be used again.
int runTool(std::vector<std::string> args, std::string& out, std::string& err) {
    toolSetUp();
    std::ostringstream o, e;
    int rc = glslCommand(args, o, e);
    out = o.str();
    err = e.str();
    return rc;
}

}  // namespace

QV_REFLECT(ToolBase, "test.tool.Base") {
    // The tool knows classes only by name, so it needs a registered constructor to make the
    // object.
    b.constructor<>();
    b.staticField("SRC", &ToolBase::SRC);
    b.staticField("_SHADER", &ToolBase::_SHADER);
}
QV_REFLECT(ToolTint, "test.tool.Tint") {
    b.constructor<>();
    // This entry is what amount=0.5 on the command line resolves to. There is none for depth,
    // hence the "has no field" case below.
    b.field("amount", &ToolTint::amount);
    b.staticField("SRC", &ToolTint::SRC);
    b.staticField("_SHADER", &ToolTint::_SHADER);
}

TEST(HxslTool, PrintsOrWritesTheLinkedProgram) {
    std::string out, err;
    ASSERT_EQ(runTool({"test.tool.Tint(amount=0.5)", "test.tool.Base"}, out, err), 0) << err;
    // rfind with position 0 matches only at the start of the text, so it tests a prefix. No
    // version is given here, and 320 es is the default.
    EXPECT_EQ(out.rfind("// shader.vert\n#version 320 es\n", 0), 0u) << out;
    EXPECT_NE(out.find("// shader.frag\n#version 320 es\n"), std::string::npos) << out;
    EXPECT_NE(out.find("color = fragmentParams[0] * fragmentParams[1].x;"), std::string::npos) << out;

    auto dir = std::filesystem::temp_directory_path() / "qv_shader_tool";
    std::filesystem::create_directories(dir);
    ASSERT_EQ(runTool({"--version", "100", "--out", dir.string(), "test.tool.Tint", "test.tool.Base"}, out, err), 0) << err;
    // With --out the program goes to the two files and nothing is printed.
    EXPECT_EQ(out, "");
    std::ifstream vf(dir / "shader.vert"), ff(dir / "shader.frag");
    std::string v((std::istreambuf_iterator<char>(vf)), {}), f((std::istreambuf_iterator<char>(ff)), {});
    EXPECT_EQ(v.rfind("#version 100\n", 0), 0u) << v;
    EXPECT_NE(f.find("gl_FragColor = color;"), std::string::npos) << f;
    std::filesystem::remove_all(dir);

    // The return code is 2 for a wrong command line and 1 for a class, field, value or link that
    // fails. An empty err marks the case whose text is only searched for a part.
    struct Case {
        std::vector<std::string> args;
        int rc;
        std::string err;
    };
    for (const Case& c : std::vector<Case>{
             {{}, 2, "usage: qornval-shader glsl [--version 100|300|320] [--out DIR] CLASS[(const=value,...)] ...\n"},
             {{"--version", "200", "test.tool.Base"}, 2, "usage: qornval-shader glsl [--version 100|300|320] [--out DIR] CLASS[(const=value,...)] ...\n"},
             {{"test.tool.Nothing"}, 1, "Unknown shader class test.tool.Nothing\n"},
             {{"test.tool.Tint(depth=1)", "test.tool.Base"}, 1, "test.tool.Tint has no field depth\n"},
             {{"test.tool.Tint(amount=x)", "test.tool.Base"}, 1, "Invalid value 'x'\n"},
             {{"test.tool.Tint"}, 1, ""},  // no vertex position: the link fails, with its text
         }) {
        EXPECT_EQ(runTool(c.args, out, err), c.rc);
        if (!c.err.empty()) { EXPECT_EQ(err, c.err); }
        else EXPECT_NE(err.find("Variable output.position required by"), std::string::npos) << err;
    }
}

// The installed tool itself: its command line reaches the same command.
TEST(HxslTool, TheProgramRunsTheCommand) {
    // Without QV_TOOLS the test fails instead of being skipped.
    if (!std::getenv("QV_TOOLS")) FAIL() << test::kNeedsEnv;
    auto run = [](const std::string& args, int& status) {
        test::ToolRun r = test::runTool("qornval-shader", args);
        status = r.status;
        return r.out;
    };
    int st = 0;
    // The program without a class prints the usage of all its commands, while glslCommand alone
    // prints just its own line.
    EXPECT_EQ(run("glsl", st),
              "usage: qornval-shader check FILE... | print FILE | describe CLASS\n"
              "       qornval-shader glsl [--version 100|300|320] [--out DIR] CLASS[(const=value,...)] ...\n");
    EXPECT_EQ(st, 2);
    EXPECT_EQ(run("glsl test.tool.Nothing", st), "Unknown shader class test.tool.Nothing\n");
    EXPECT_EQ(st, 1);
}

}  // namespace hxsl_tool_test
