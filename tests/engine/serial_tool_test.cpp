// qornval-serial: prints and writes back files whose classes the program does not know, and ends
// with the reader's failure text and status 1 on a bad file.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>  // access

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "tool_run.h"

namespace {

using Result = test::ToolRun;

// The tool in the build's program folder (QV_TOOLS, set by ctest).
std::string toolPath() {
    const char* tools = std::getenv("QV_TOOLS");
    // Without QV_TOOLS the path is relative, so the tool is found only when the tests start in the
    // folder that holds bin.
    return std::string(tools ? tools : "bin") + "/qornval-serial";
}

Result runTool(const std::string& args) { return test::runTool("qornval-serial", args); }

std::string fixture(const char* name, const std::string& text) {
    std::string path = testing::TempDir() + name;
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before a tool run opens it. A second call with the same name overwrites the first file.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

class SerialTool : public testing::Test {
protected:
    void SetUp() override {
        // FAIL returns from SetUp as a fatal failure, so gtest skips the test body and a missing
        // tool is reported once, not as a series of wrong outputs.
        if (access(toolPath().c_str(), X_OK) != 0) FAIL() << "no " << toolPath() << ": " << test::kNeedsEnv;
    }
};

TEST_F(SerialTool, RoundTripAndPrintOfAnUnknownClass) {
    // Strings are numbered from 0 as they first appear, class and field names included: save.Slot
    // 0, slot 1, name 2, the name's value 3, x 4, equip 5, sword 6. R5 inside the array is
    // therefore "equip".
    const std::string text =
        "cy9:save.Sloty4:slotzy4:namey12:Ana%20%C3%A9y1:xd2.5y5:equipay5:swordu3R5h"
        "y6:levelsby1:aoy2:xpi12gy1:bq:3t:-1fhhg";
    std::string path = fixture("slot.sav", text);
    Result back = runTool("roundtrip " + path);
    EXPECT_EQ(back.status, 0);
    // Byte for byte: even a newline added after the text would fail here.
    EXPECT_EQ(back.out, text);

    Result printed = runTool("print " + path);
    EXPECT_EQ(printed.status, 0);
    EXPECT_EQ(printed.out,
              "save.Slot (class unknown to the program) {\n"
              "  slot: 0\n"
              "  name: \"Ana \xC3\xA9\"\n"
              "  x: 2.5\n"
              "  equip: [\n"
              "    \"sword\"\n"
              "    null x 3\n"
              "    \"equip\"\n"
              "  ]\n"
              "  levels: StringMap {\n"
              "    \"a\" => {\n"
              "      xp: 12\n"
              "    }\n"
              "    \"b\" => IntMap {\n"
              "      3 => true\n"
              "      -1 => false\n"
              "    }\n"
              "  }\n"
              "}\n");
}

TEST_F(SerialTool, BadFilesEndWithTheReadersFailure) {
    // One line naming the file and the reason.
    std::string bad = fixture("bad.sav", "oy9:abg");
    Result r = runTool("print " + bad);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "qornval-serial: " + bad + ": Invalid string length\n");
    // Unlike the unknown class above, an unknown enumeration ends the run.
    std::string badEnum = fixture("enum.sav", "wy9:no.Sucheny1:A:0");
    r = runTool("roundtrip " + badEnum);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "qornval-serial: " + badEnum + ": Enum not found no.Suchen\n");
    r = runTool("print /nonexistent/file");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "qornval-serial: /nonexistent/file: No such file or directory\n");
    // A wrong command has its own status, apart from the 1 of a file that can't be read.
    EXPECT_EQ(runTool("frobnicate x").status, 2);
}

}  // namespace
