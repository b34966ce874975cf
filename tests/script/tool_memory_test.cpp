// qornval-script on a script that exhausts the memory it may use: an error with status 1, not an
// abort.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "sanitizer.h"
#include "tool_run.h"

TEST(ScriptTool, ExhaustedMemoryIsAnErrorWithStatusOne) {
    if (test::kAddressSanitizer)
        GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
    const char* tools = std::getenv("QV_TOOLS");
    if (!tools) FAIL() << test::kNeedsEnv;
    std::string script = testing::TempDir() + "qv_oom_script.hx";
    std::ofstream(script) << "var s = \"xxxxxxxxxxxxxxxx\";\nwhile (true) s = s + s;\n";
    // At most 400 MB of address space for the tool, so that the doubling text fails soon.
    std::string cmd = "ulimit -v 400000; " + std::string(tools) + "/qornval-script " + script + " 2>&1";
    FILE* p = ::popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    std::array<char, 256> buf;
    while (size_t n = std::fread(buf.data(), 1, buf.size(), p)) out.append(buf.data(), n);
    int status = ::pclose(p);
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(WEXITSTATUS(status), 1) << out;
    EXPECT_NE(out.find("qornval-script: Out of memory"), std::string::npos) << out;
    std::remove(script.c_str());
}
