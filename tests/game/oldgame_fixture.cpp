#include "oldgame_fixture.h"

#include "game/Texts.h"
#include "hud_fixture.h"
#include "hxd/Res.h"
#include "hxd/fs/MultiFileSystem.h"
#include "hxd/res/Loader.h"
#include "rt/Array.h"
#include "rt/Bytes.h"
#include "rt/Class.h"

namespace oldgametest {

namespace {
rt::Ref<rt::Bytes> png(int w, int h, uint32_t rgb) { return rt::Bytes::of(gametest::flatPng(w, h, rgb)); }
}  // namespace

void MinigameTest::SetUp() {
    GameTest::SetUp();
    g = &startGame(stateAt("Outdoors", 0));
    files = rt::create<sprite3dtest::ContentFs>();
    const struct {
        const char* path;
        int w, h;
    } pictures[] = {
        {"present/objects/ecranOldgame.png", 180, 100}, {"present/objects/ecranPong.png", 180, 100},
        {"present/objects/snake.png", 8, 8},            {"present/objects/queue.png", 8, 8},
        {"present/objects/pacman.png", 24, 6},          {"present/objects/fantome.png", 24, 6},
        {"present/objects/heroInvader.png", 15, 8},     {"present/objects/monsterInvader.png", 24, 12},
        {"past/objects/millioncards.png", 288, 48},     {"present/fx/deadPuff.png", 64, 16},
        {"extra/enigma/pipes.png", 112, 16},            {"extra/enigma/mozaic.png", 144, 24},
        {"extra/enigma/mirrors.png", 160, 16},          {"extra/enigma/engineer.png", 120, 100},
        {"extra/enigma/peintura.png", 120, 100},        {"extra/enigma/optic.png", 120, 110},
    };
    uint32_t colour = 0x204060;
    // The step is added before each call, so the first picture is 0x234567 and the sixteenth
    // 0x5090D0; no channel overflows, and every picture has its own colour.
    for (auto& p : pictures) files->files[p.path] = png(p.w, p.h, colour += 0x030507);
    // Taken from the old loader before it is disposed and replaced, since the new one must still
    // serve the pack's files.
    auto pack = hxd::Res::get_loader()->fs;
    hxd::Res::get_loader()->dispose();
    auto multi = rt::create<hxd::fs::MultiFileSystem>(std::vector<rt::Ref<hxd::fs::FileSystem>>{files, pack});
    hxd::Res::set_loader(rt::create<hxd::res::Loader>(rt::Ref<hxd::fs::FileSystem>(multi)));
    auto t = rt::create<rt::Anon>();
    auto labo = rt::create<rt::Anon>();
    labo->set(rt::String("win"), rt::Value(rt::String("Won")));
    labo->set(rt::String("lose"), rt::Value(rt::String("Lost")));
    t->set(rt::String("labomode"), rt::Value(labo));
    for (auto [k, v] : {std::pair{"exit_enigma", "Give up?"}, std::pair{"yes", "Yes"}, std::pair{"no", "No"}})
        t->set(rt::String(k), rt::Value(rt::String(v)));
    // Replaces the whole table: only the texts set above can be found during these tests.
    Texts::DATA = t;
}

void MinigameTest::TearDown() {
    files = nullptr;
    GameTest::TearDown();
}

void MinigameTest::frames(int n) {
    for (int i = 0; i < n; i++) frame(1);
}

// Null means no outcome yet, while a loss is a non-null false, so a test for losing needs isNull()
// as well as isTrue().
rt::Value MinigameTest::dataWin() const {
    if (g->scriptData.isNull()) return rt::Value();
    return rt::getField(g->scriptData, rt::String("win"));
}

}  // namespace oldgametest
