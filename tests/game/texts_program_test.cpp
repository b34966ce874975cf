// The program names the file whose contents fail at start-up: a pack with a broken game database,
// mounted from the program's working directory.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <unistd.h>

#include "hxd/fmt/pak/Writer.h"
#include "tool_run.h"

namespace {

TEST(ProgramFiles, BrokenDatabaseNamesItsFile) {
    const char* tools = std::getenv("QV_TOOLS");
    if (!tools) FAIL() << test::kNeedsEnv;
    auto dir = std::filesystem::temp_directory_path() / ("qv-broken-db-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "docs");
    hxd::fmt::pak::Writer w;
    w.add("data.cdb", std::string_view(R"({"customTypes": []})"));
    w.add("sfxConfig.cdb", std::string_view(R"({"sheets": [{"name": "sfxConfig", "columns": [], "lines": []}], "customTypes": []})"));
    w.writeFile((dir / "res.pak").string());
    std::string cmd = "cd " + dir.string() + " && " + std::filesystem::absolute(tools).string() +
                      "/qornval --resources . --documents " + (dir / "docs").string() + " --frames 2 2>&1";
    std::string out;
    FILE* p = ::popen(cmd.c_str(), "r");
    ASSERT_TRUE(p);
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    int status = ::pclose(p);
    EXPECT_NE(status, 0);
    EXPECT_NE(out.find("Missing sheets in data.cdb"), std::string::npos) << out;
    std::filesystem::remove_all(dir);
}

}  // namespace
