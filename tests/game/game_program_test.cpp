// The game's entry run as a process (the temporary qornval-gamemain) over a fixture pack: a new
// game enters its first level through the title stand-in, and a slot naming a missing level
// reports it, falls back to the reduced loop and still ends normally.
#include <gtest/gtest.h>

#include "game_fixture.h"

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>

#include "hxd/BitmapData.h"
#include "hxd/Save.h"
#include "hxd/fmt/pak/Writer.h"
#include "hxd/res/Image.h"
#include "program_fixture.h"

namespace game_program_test {

// Runs the built game program as a child process and judges it from outside, by its exit status,
// its printed text and the files it leaves. Each case gets its own temporary folder with a freshly
// written res.pak and a docs folder, which a case may fill with a save before calling run. Without
// QV_TOOLS, or without the program in that folder, the cases are skipped.
struct GameProgram : ::testing::Test {
    std::string dir, docs;
    void SetUp() override {
        const char* tools = std::getenv("QV_TOOLS");
        if (!tools || !std::filesystem::exists(std::string(tools) + "/qornval-gamemain")) GTEST_SKIP();
        char tmpl[] = "/tmp/qv_gamemain_XXXXXX";
        dir = ::mkdtemp(tmpl);
        docs = dir + "/docs";
        std::filesystem::create_directories(docs);
        hxd::fmt::pak::Writer w;
        w.add("data.cdb", gametest::dataCdb());
        w.add("sfxConfig.cdb", gametest::sfxConfigCdb());
        w.add("texts.xml", std::string_view("<?xml version=\"1.0\"?><texts><t id=\"hello\">Hello</t></texts>"));
        w.add("extra/lang/en.csv", std::string_view("hello;;Hello;Hello\n"));
        for (const char* p : {"music/theme/no.ogg", "sfxBank/hitA.wav", "sfxBank/hitB.wav", "sfxBank/hitC.wav",
                              "sfxBank/stepOld.wav", "sfxBank/doorWalls.wav", "sfxBank/batCry.wav"})
            w.add(p, gametest::wavBytes());
        w.writeFile(dir + "/res.pak");
    }
    void TearDown() override {
        std::error_code ec;
        // Teardown also follows a skipped set-up, where dir is still empty and there is nothing to
        // delete.
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }
    progtest::Outcome run(const std::string& args) {
        // No argument names the pack, so the child starts in the folder that holds res.pak.
        // Unsetting the locale variables keeps the machine's language out of the result. A hung
        // run gets a terminate signal after 60 seconds and a kill 5 seconds later, and 2>&1 brings
        // error output into the same pipe.
        std::string cmd = "cd " + dir +
                          " && env -u LC_ALL -u LC_MESSAGES -u LANG SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null "
                          "timeout -k 5 60 " + std::string(std::getenv("QV_TOOLS")) + "/qornval-gamemain --documents " +
                          docs + " " + args + " 2>&1";
        progtest::Outcome o;
        FILE* p = ::popen(cmd.c_str(), "r");
        if (!p) return o;
        std::array<char, 4096> buf;
        while (size_t n = std::fread(buf.data(), 1, buf.size(), p)) o.out.append(buf.data(), n);
        int status = ::pclose(p);
        // A signal death is folded into the shell's convention, so signal 9 gives 137; a timeout
        // normally shows as 124.
        o.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return o;
    }
};

TEST_F(GameProgram, NewGameEntersItsFirstLevel) {
    auto o = run("--frames 5 --screenshot " + dir + "/shot.png");
    EXPECT_EQ(o.status, 0) << o.out;
    EXPECT_NE(o.out.find("level MagiMachines, period 3, hero 4.5 5.9, life 30"), std::string::npos) << o.out;
    // The frame is cleared to the level row's colour.
    std::string png = progtest::contentOf(dir + "/shot.png");
    ASSERT_NE(png, "(none)");
    progtest::writeFile("gamemain_first_level.png", png);  // kept in the build folder to look at
    auto bytes = rt::Bytes::of(std::vector<uint8_t>(png.begin(), png.end()));
    auto info = hxd::res::image::readHeader(*bytes, rt::String("shot.png"));
    auto bmp = hxd::res::image::toBitmap(*bytes, *info, rt::String("shot.png"));
    uint32_t c = uint32_t(bmp->getPixel(info->width / 2, info->height / 2));
    // The mask drops alpha, so 0xFF336699 compares as 0x336699.
    EXPECT_EQ(c & 0xFFFFFF, 0x336699u) << std::hex << c;
}

TEST_F(GameProgram, MissingLevelIsReportedAndTheReducedLoopRuns) {
    auto s = rt::create<State>();
    s->currentLevel = rt::String("Nowhere");
    s->currentTime = 0;
    s->saveIndex = 0;
    // The save must be in the documents folder before the program starts, since the child shares
    // no memory with this test.
    hxd::Save::save(rt::Value(s), rt::String(docs + "/Qornval20"));
    auto o = run("--frames 150");
    EXPECT_EQ(o.status, 0) << o.out;
    EXPECT_NE(o.out.find("Missing level Nowhere"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("reduced loop"), std::string::npos) << o.out;
}

}  // namespace game_program_test
