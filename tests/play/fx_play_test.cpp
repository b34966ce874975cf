// Play-test of the effects in the real program: the sample effects script's portal takes a
// character and removes itself; the ice guardian's sequence started by the script ends, removes
// the guardian and resumes the script.
#include <gtest/gtest.h>

#include <string>

#include "ent/Entity.h"
#include "ent/FighterBase.h"
#include "ent/fx/Warp.h"
#include "game/Game.h"
#include "hxd/Res.h"
#include "hxd/res/Any.h"
#include "logic/Logic.h"
#include "logic/Script.h"
#include "play/harness.h"

namespace fx_play_test {

using play::Scenario;

namespace {

rt::Ref<logic::Script> gallery;
rt::Ref<ent::Entity> taken, ally, guardian;

void load() {
    const char* path = "extra/script/antik/FxGallery.js";
    gallery = rt::create<logic::Script>(rt::String("FxGallery"), rt::String(path));
    gallery->load(hxd::Res::load(rt::String(path))->toText());
}

std::string count(const char* cls) {
    int n = 0;
    if (Game::inst)
        for (auto& e : Game::inst->entities)
            if (e->getClass()->name() == rt::String(cls)) n++;
    return std::to_string(n);
}

std::string flag(const char* f) {
    return Game::inst && Game::inst->logic && Game::inst->logic->hasFlag(rt::String(f)) ? "set" : "-";
}

}  // namespace

TEST(PlayTestEffects, ScriptPortalTakesItsCharacterAndRemovesItself) {
    auto s = Scenario().screen(480, 270).frames(900).call(5, [] {
        auto& h = *Game::inst->hero->sprite;
        taken = rt::create<ent::Entity>(ent::EntityKind::npc(rt::String("Cog")), h.x + 2, h.y);
        load();
        gallery->call(rt::String("portal"), {}, [] {});
    });
    s.watch("portals", [] { return count("ent.fx.Warp"); });
    s.watch("taken", [] { return taken && !taken->isRemoved() ? std::string("here") : std::string("gone"); });
    s.watch("flag", [] { return flag("fx_portal"); });
    auto r = play::play(std::move(s));
    auto& portals = r.watches["portals"];
    ASSERT_EQ(portals.size(), 900u) << r.text();
    EXPECT_EQ(portals[10], "1") << r.text();
    EXPECT_EQ(r.watches["flag"][10], "set");
    // The capture starts 8 s in (frame 5 + 480); the portal is gone a few seconds later.
    EXPECT_EQ(r.watches["taken"][400], "here");
    EXPECT_EQ(r.watches["taken"][600], "gone");
    EXPECT_EQ(portals.back(), "0") << r.text();
    EXPECT_TRUE(r.errors.empty()) << r.text();
}

TEST(PlayTestEffects, GuardianSceneEndsRemovesTheGuardianAndResumesTheScript) {
    auto s = Scenario().screen(480, 270).frames(800).call(5, [] {
        auto& h = *Game::inst->hero->sprite;
        ally = rt::create<ent::Entity>(ent::EntityKind::npc(rt::String("Rariza")), h.x + 1, h.y + 2);
        guardian = rt::create<ent::Entity>(ent::EntityKind::npc(rt::String("IceGardian")), h.x + 3, h.y - 1);
        load();
        gallery->call(rt::String("guardian"), {}, [] {});
    });
    s.watch("guardian", [] { return guardian && !guardian->isRemoved() ? std::string("here") : std::string("gone"); });
    s.watch("flag", [] { return flag("fx_guardian"); });
    auto r = play::play(std::move(s));
    auto& g = r.watches["guardian"];
    ASSERT_EQ(g.size(), 800u) << r.text();
    EXPECT_EQ(g[100], "here");
    EXPECT_EQ(r.watches["flag"][100], "-");  // the script waits for the sequence
    EXPECT_EQ(g.back(), "gone") << r.text();
    EXPECT_EQ(r.watches["flag"].back(), "set") << r.text();
    EXPECT_TRUE(r.errors.empty()) << r.text();
}

}  // namespace fx_play_test
