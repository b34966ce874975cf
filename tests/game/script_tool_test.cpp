// qornval-script: a plain script run with the runtime's own records alone (values, strings,
// arrays, objects and the tool's globals), its value printed last; --level: a file run as a level
// script on the simulated clock, its trace lines stamped with the clock's time; a failure names
// the file and line with status 1.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace script_tool_test {

namespace {

int runTool(const std::string& args, std::string& out) {
    const char* tools = std::getenv("QV_TOOLS");
    std::string cmd = std::string(tools ? tools : "bin") + "/qornval-script " + args + " 2>&1";
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return -1;
    std::array<char, 256> buf;
    while (size_t n = std::fread(buf.data(), 1, buf.size(), p)) out.append(buf.data(), n);
    int status = ::pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(ScriptTool, RunsAPlainScriptWithTheRuntimeAlone) {
    std::string file = testing::TempDir() + "qv_plain_" + std::to_string(::getpid()) + ".hx";
    std::ofstream(file) << "var a = [3, 1, 2];\n"
                           "a.reverse();\n"
                           "a.push(a.indexOf(3));\n"
                           "trace(a.join(\",\") + \" \" + a.length);\n"
                           "var s = \"abc\".toUpperCase();\n"
                           "trace(s.charAt(1) + s.substr(1, 2).toLowerCase() + s.split(\"B\").length);\n"
                           "trace(Math.floor(2.7) + Math.max(1, 5));\n"
                           "var o = {x: 1, y: [1.5, null]};\n"
                           "o.x += 2;\n"
                           "trace(o);\n"
                           "function f(n) { return n < 2 ? n : f(n - 1) + f(n - 2); }\n"
                           "f(10);\n";
    std::string out;
    EXPECT_EQ(runTool(file, out), 0) << out;
    EXPECT_EQ(out, "2,1,3,2 4\nBbc2\n7\n{x : 3, y : [1.5,null]}\n55\n");
    std::remove(file.c_str());
}

TEST(ScriptLevelTool, RunsALevelScriptOnASimulatedClock) {
    std::string file = testing::TempDir() + "qv_level_" + std::to_string(::getpid()) + ".js";
    std::ofstream(file) << "function init() { trace('init'); }\n"
                           "function main() { wait(0.5); split(walk('a', 1), walk('b', 0.25)); trace('both'); }\n"
                           "function walk(who, t) { wait(t); trace(who); }\n";
    std::string out;
    EXPECT_EQ(runTool("--level " + file, out), 0) << out;
    EXPECT_EQ(out, "[0.000] init\n[0.767] b\n[1.500] a\n[1.500] both\n[1.500] main ended\n");
    std::ofstream(file) << "function main() {\n  wait(0.2);\n  var x = null;\n  x.y = 1;\n}\n";
    out.clear();
    EXPECT_EQ(runTool("--level " + file + " 3", out), 1) << out;
    EXPECT_EQ(out, file + ":4: y of null: what stands before '.y' is null\n");
    std::remove(file.c_str());
}

// Each tool tells a failure at the file's line in words; a byte that is not text is named from the
// file's bytes.
TEST(ScriptTool, FailuresAtTheFilesLineInWords) {
    struct Row {
        const char* args;  // before the file
        std::string src;
        const char* told;  // after "FILE:"
    };
    const Row rows[] = {
        {"", "var a = 1;\nvar b = \xff;\n", "2: a byte that is not text (0xFF)"},
        {"--level ", "var a = 1;\nvar b = \xfe;\n", "2: a byte that is not text (0xFE)"},
        {"", "var a = 1;\nif (a) {\n", "3: the script ends too soon: the '{' of line 2 is never closed"},
        {"", "var Math2 = 1;\nMath.sin(2);\n", "2: Math has no method sin"},
        {"", "var a = [1, 2, 3];\na[2e9] = 1;\n", "2: index 2000000000 is outside the array (length 3)"},
        {"--level ", "function main() {\n  noSuchApi(2);\n}\n", "2: noSuchApi is not a name the level knows"},
    };
    std::string file = testing::TempDir() + "qv_words_" + std::to_string(::getpid()) + ".js";
    for (auto& r : rows) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << r.src;
        std::string out;
        EXPECT_EQ(runTool(r.args + file, out), 1) << out;
        EXPECT_EQ(out, file + ":" + r.told + "\n") << r.src;
    }
    std::remove(file.c_str());
}

}  // namespace script_tool_test
