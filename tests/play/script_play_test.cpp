// Play-tests of the level script runner in the real program: a pack mounted over the sample pack
// carries a broken level script; its failure, raised from the callback that resumed the script,
// is reported naming the script's file and line, and the game keeps running.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "game/Game.h"
#include "hxd/Res.h"
#include "hxd/fmt/pak/FileSystem.h"
#include "hxd/fmt/pak/Writer.h"
#include "hxd/res/Loader.h"
#include "logic/Script.h"
#include "play/harness.h"

namespace script_play_test {

using play::Scenario;

namespace {

// Mounts a pack holding `text` as the first level's script, then enters the level's script again.
void mountBrokenScript(const std::string& text) {
    hxd::fmt::pak::Writer w;
    w.add("extra/script/antik/MagiMachines.js", std::string_view(text));
    std::string path = "/tmp/qv-play-script-" + std::to_string(::getpid()) + ".pak";
    w.writeFile(path);
    auto* fs = dynamic_cast<hxd::fmt::pak::FileSystem*>(hxd::Res::get_loader()->fs.get());
    fs->loadPak(rt::String(path));
    ::unlink(path.c_str());
    Game::inst->initScript();
}

}  // namespace

TEST(PlayTestScript, BrokenLevelScriptIsReportedWhileTheGameGoesOn) {
    const char* text =
        "// A level script that fails after a wait.\n"
        "function init() {\n"
        "\tsync(later);\n"
        "}\n"
        "function later() {\n"
        "\twait(0.1);\n"
        "\tvar lever = null;\n"
        "\tlever.pull = true;\n"
        "}\n";
    auto r = play::play(Scenario()
                            .frames(40)
                            .call(3, [text] { mountBrokenScript(text); })
                            .expectError("extra/script/antik/MagiMachines.js:8: ")
                            .watch("level", [] {
                                return Game::inst && Game::inst->level ? Game::inst->currentLevelId().utf8()
                                                                       : std::string("none");
                            }));
    ASSERT_EQ(r.errors.size(), 1u) << r.text();
    EXPECT_GT(r.errors[0].frame, 3);
    EXPECT_EQ(r.framesRun, 40);
    auto& w = r.watches["level"];
    ASSERT_EQ(w.size(), 40u);
    EXPECT_EQ(w[39], "MagiMachines");
    ASSERT_TRUE(r.facts.hero) << r.text();
}

}  // namespace script_play_test
