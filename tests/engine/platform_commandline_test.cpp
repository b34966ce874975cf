// The command line: the document folder and the frame limit.
#include <gtest/gtest.h>

#include <unistd.h>  // getpid()

#include <filesystem>

#include "hxd/CommandLine.h"
#include "rt/Error.h"

namespace fs = std::filesystem;

TEST(PlatformCommandLine, DocumentFolderIsMadeWhenMissing) {
    fs::path dir = fs::temp_directory_path() / ("qv-docs-" + std::to_string(::getpid())) / "nested";
    fs::remove_all(dir.parent_path());
    hxd::CommandLine::parse({"--frames", "12", "--documents", dir.string() + "/"});
    EXPECT_EQ(hxd::CommandLine::frameLimit(), 12);
    EXPECT_EQ(hxd::CommandLine::documentFolder(), dir.string());
    EXPECT_TRUE(fs::is_directory(dir));
    fs::remove_all(dir.parent_path());
}

TEST(PlatformCommandLine, BadOptionsAreNamed) {
    struct Row {
        std::vector<std::string> args;
        const char* message;
    };
    const Row rows[] = {
        {{"--frames", "x"}, "Invalid value for --frames: x"},
        {{"--frames", "-1"}, "Invalid value for --frames: -1"},
        {{"--frames"}, "Missing value for --frames"},
        {{"--documents", ""}, "Missing value for --documents"},
        {{"--fast"}, "Unknown option: --fast"},
    };
    for (auto& r : rows) {
        try {
            hxd::CommandLine::parse(r.args);
            ADD_FAILURE() << r.message;
        } catch (const rt::Error& e) {
            EXPECT_EQ(e.message().utf8(), r.message);
        }
    }
}
