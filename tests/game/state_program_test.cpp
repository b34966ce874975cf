// The program with an empty documents folder creates its settings file; a second start reads it
// back instead of writing the defaults again.
#include <cstdlib>
#include <fstream>

#include "state_fixture.h"
#include "tool_run.h"

TEST_F(StateTest, ProgramCreatesAndReadsItsSettingsFile) {
    const char* tools = std::getenv("QV_TOOLS");
    if (!tools) FAIL() << test::kNeedsEnv;
    std::string run = std::string(tools) + "/qornval --documents " + docs() + " --frames 2 > /dev/null";
    ASSERT_EQ(std::system(run.c_str()), 0);
    std::string props = docs() + "/props.sav";
    ASSERT_TRUE(std::filesystem::exists(props));
    auto first = hxd::Save::load(rt::Value(), rt::String(docs() + "/props")).as<rt::Anon>();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->get("version").asInt(), 10);

    // A setting changed between runs survives the second start: the file was read, not replaced.
    first->set("musicVolume", 4);
    hxd::Save::save(rt::Value(first), rt::String(docs() + "/props"));
    std::string before = *hxd::Save::readFile(props);
    ASSERT_EQ(std::system(run.c_str()), 0);
    EXPECT_EQ(*hxd::Save::readFile(props), before);
}
