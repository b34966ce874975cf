// The command line: the document folder and the frame limit.
#include <gtest/gtest.h>

#include <unistd.h>  // getpid()

#include <filesystem>

#include "hxd/CommandLine.h"
#include "rt/Error.h"

namespace fs = std::filesystem;

// The process id in the path keeps test runs in parallel apart, and the extra level makes parse
// create a parent as well as the folder itself.
TEST(PlatformCommandLine, DocumentFolderIsMadeWhenMissing) {
    fs::path dir = fs::temp_directory_path() / ("qv-docs-" + std::to_string(::getpid())) / "nested";
    fs::remove_all(dir.parent_path());
    hxd::CommandLine::parse({"--frames", "12", "--documents", dir.string() + "/"});
    EXPECT_EQ(hxd::CommandLine::frameLimit(), 12);
    // The slash added to the argument is gone from the stored folder.
    EXPECT_EQ(hxd::CommandLine::documentFolder(), dir.string());
    EXPECT_TRUE(fs::is_directory(dir));
    fs::remove_all(dir.parent_path());
}

TEST(PlatformCommandLine, BadOptionsAreNamed) {
    struct Row {
        std::vector<std::string> args;
        const char* message;
    };
    // An empty value counts as missing, just like an option at the end of the list. -1 is refused
    // as a value although frameLimit() answers -1 when no limit is given, and 99999999999 does not
    // fit a 32-bit int.
    const Row rows[] = {
        {{"--frames", "x"}, "Invalid value for --frames: x"},
        {{"--frames", "-1"}, "Invalid value for --frames: -1"},
        {{"--frames"}, "Missing value for --frames"},
        {{"--documents", ""}, "Missing value for --documents"},
        {{"--fast"}, "Unknown option: --fast"},
        {{"--screen", "2"}, "Invalid value for --screen: 2"},
        {{"--signin", "maybe"}, "Invalid value for --signin: maybe"},
        {{"--account", "2"}, "Invalid value for --account: 2"},
        {{"--device", ""}, "Missing value for --device"},
        {{"--frames", "99999999999"}, "Invalid value for --frames: 99999999999"},
    };
    for (auto& r : rows) {
        try {
            hxd::CommandLine::parse(r.args);
            // Reached only when parse accepts the bad arguments; without it such a row would pass
            // unnoticed.
            ADD_FAILURE() << r.message;
        } catch (const rt::Error& e) {
            EXPECT_EQ(e.message().utf8(), r.message);
        }
    }
}

TEST(PlatformCommandLine, OptionsAreReadByName) {
    // Only --frames sets the frame count; the other options keep their own values.
    hxd::CommandLine::parse({"--screen", "800x600", "--device", "iPhone6,1", "--account", "off"});
    // Each parse starts afresh: a limit set by an earlier call in the same process does not carry
    // over.
    EXPECT_EQ(hxd::CommandLine::frameLimit(), -1);
    // Names are asked for without the dashes, and value_or turns an absent option into a failed
    // comparison instead of an exception.
    EXPECT_EQ(hxd::CommandLine::option("screen").value_or(""), "800x600");
    EXPECT_EQ(hxd::CommandLine::option("device").value_or(""), "iPhone6,1");
    EXPECT_FALSE(hxd::CommandLine::helpAsked());
    hxd::CommandLine::parse({"--frames", "3", "--help"});
    EXPECT_EQ(hxd::CommandLine::frameLimit(), 3);
    EXPECT_TRUE(hxd::CommandLine::helpAsked());
    std::string help = hxd::CommandLine::help("qornval");
    // Only the presence of each text is checked, so the help's order and layout may change freely.
    for (const char* o : {"--documents DIR", "--frames N", "--screen WxH", "--signin ok|fail|never", "--help"})
        EXPECT_NE(help.find(o), std::string::npos) << o;
}
