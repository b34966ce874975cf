// The pack tool: build, list and extract, and its refusal of bad packs; and the sample pack that
// the build makes.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "hxd/fmt/pak/FileSystem.h"
#include "tool_run.h"

namespace {

using test::ToolRun;

ToolRun run(const std::string& args) { return test::runTool("qornval-pak", args); }

TEST(PakTool, BuildListExtractAndRefuse) {
    if (!std::getenv("QV_TOOLS")) FAIL() << test::kNeedsEnv;
    namespace fs = std::filesystem;
    // The process id keeps test processes running at the same time out of each other's folders.
    fs::path dir = fs::temp_directory_path() / ("qv_paktool_" + std::to_string(::getpid()));
    fs::create_directories(dir / "in/sub");
    // The temporary stream is closed at the end of the statement, so the bytes are on disk before
    // the tool reads them.
    std::ofstream(dir / "in/sub/b.txt") << "bee";
    std::ofstream(dir / "in/a.txt") << "a";
    std::string pack = (dir / "out.pak").string();

    EXPECT_EQ(run("build " + (dir / "in").string() + " " + pack).status, 0);
    ToolRun list = run("list " + pack);
    EXPECT_EQ(list.status, 0);
    // Paths are relative to the packed folder and followed by the size in bytes. "a.txt" comes
    // first although it was written second.
    EXPECT_EQ(list.out, "a.txt 1\nsub/b.txt 3\n");
    ToolRun ex = run("extract " + pack + " sub/b.txt");
    EXPECT_EQ(ex.status, 0);
    // The output is the file's exact bytes, with no newline added.
    EXPECT_EQ(ex.out, "bee");

    ToolRun missing = run("extract " + pack + " nope");
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "qornval-pak: Resource file not found 'nope'\n");
    // Four bytes only, so the file ends before the header can be read in full.
    std::ofstream(dir / "bad.pak") << "PAK\x01";
    ToolRun bad = run("list " + (dir / "bad.pak").string());
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.out, "qornval-pak: Unexpected end of PAK file in " + (dir / "bad.pak").string() + "\n");
    EXPECT_EQ(run("frobnicate").status, 1);
    fs::remove_all(dir);
}

TEST(PakTool, SamplePackHoldsTheSampleFolder) {
    // Made by the build in its own folder, the tests' working directory.
    if (!std::filesystem::exists("res.pak")) FAIL() << test::kNeedsBuildFolder;
    auto fs = rt::create<hxd::fmt::pak::FileSystem>();
    // The relative path resolves against the working directory, which is why the check above comes
    // first.
    fs->loadPak("res.pak");
    EXPECT_TRUE(fs->exists("extra/lang/en.xml"));
    EXPECT_TRUE(fs->exists("extra/font/small.fnt"));
    EXPECT_TRUE(fs->exists("extra/font/small.png"));
}

}  // namespace
