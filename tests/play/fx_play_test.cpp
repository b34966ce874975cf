// Play-test of the effects in the real program: the sample effects script's portal takes a
// character and removes itself; the ice guardian's sequence started by the script ends, removes
// the guardian and resumes the script; the hero's sword swings in a 3D level leave nothing alive.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ent/Entity.h"
#include "ent/FighterBase.h"
#include "ent/fx/Warp.h"
#include "game/Game.h"
#include "game/State.h"
#include "hxd/Res.h"
#include "hxd/res/Any.h"
#include "logic/Logic.h"
#include "logic/Script.h"
#include "ent/z/Hero.h"
#include "play/foreland_slot.h"
#include "play/harness.h"
#include "rt/Object.h"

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

namespace {

// The swinging player: taps the attack key whenever the hero stands ready, until `kSwings` swings.
// The first `kWarm` swings fill the caches and the renderer's pools (a trail outlasts a few
// swings: five are drawn at once); the next swing waits until their trails have gone.
constexpr int kWarm = 5, kSwings = kWarm + 50;
struct Swinger {
    play::KeyTaps taps;
    int swings = 0;
    bool attacking = false;
    int settledAfter = 0;  // the swing after whose trail the last count was read
};
Swinger swinger;

ent::z::Hero* hero() { return Game::inst ? dynamic_cast<ent::z::Hero*>(Game::inst->hero.get()) : nullptr; }

void swing() {
    auto* h = hero();
    bool ready = swinger.taps.tick();
    if (!h) return;
    bool attacking = h->state.kind == ent::z::HeroState::Attack;
    if (attacking && !swinger.attacking) swinger.swings++;
    swinger.attacking = attacking;
    bool warming = swinger.swings == kWarm && count("ent.fx.SwordTrail") != "0";
    if (ready && !attacking && !warming && swinger.swings < kSwings) swinger.taps.tap(SDLK_f);
}

}  // namespace

// Fifty swings of the sword in the 3D Foreland by the attack key: each shows its trail, and the
// trail, its model and its wait go with its end. The count is read once the warming swings'
// trails have gone and again after the last one's.
TEST(PlayTestEffects, SwordTrailsOfA3DLevelGoWithTheirSwings) {
    constexpr int kFrames = 2700;
    Scenario s;
    s.screen(480, 270).frames(kFrames).inSlot(0, play::forelandSlot());
    s.call(30, [] {
        Game::inst->state->equip = {rt::String("Sword")};  // the slot's hero has none
        rt::Object::setTracking(true);
    });
    for (int f = 30; f < kFrames - 2; f++) s.call(f, swing);
    s.watch("swings", [] { return std::to_string(swinger.swings); });
    s.watch("trails", [] { return count("ent.fx.SwordTrail"); });
    // The trails the hero's list of effects holds, counted apart: a trail gone from the game must be
    // gone from the list too (the next swing's would clear it, so the live counts alone miss it).
    s.watch("held", [] {
        int n = 0;
        if (auto* h = hero())
            for (auto& f : h->fxs)
                if (f->getClass()->name() == rt::String("ent.fx.SwordTrail")) n++;
        return std::to_string(n);
    });
    // The live objects and entities at the first frame after a swing whose trail has gone and
    // the hero stands again: after the warming swings and after the last.
    s.watch("settled", [] {
        auto* h = hero();
        bool still = h && !swinger.attacking && h->state.kind == ent::z::HeroState::Stand && count("ent.fx.SwordTrail") == "0";
        if (!still || (swinger.swings != kWarm && swinger.swings != kSwings) || swinger.settledAfter == swinger.swings)
            return std::string();
        swinger.settledAfter = swinger.swings;
        return std::to_string(swinger.swings) + " " + std::to_string(play::liveObjects()) + " " +
               std::to_string(ent::Entity::liveCount()) + "; " + play::liveObjectKinds();
    });
    auto r = play::play(std::move(s));
    auto& swings = r.watches["swings"];
    ASSERT_EQ(swings.size(), size_t(kFrames)) << r.text();
    ASSERT_EQ(swings.back(), std::to_string(kSwings));
    int shown = 0;
    for (auto& t : r.watches["trails"]) shown = std::max(shown, std::stoi(t));
    EXPECT_GE(shown, 1);  // a swing shows its trail
    auto& held = r.watches["held"];
    ASSERT_EQ(held.size(), size_t(kFrames));
    int heldGone = -1;
    for (size_t f = 0; f < held.size() && heldGone < 0; f++)
        if (std::stoi(held[f]) > std::stoi(r.watches["trails"][f])) heldGone = int(f);
    EXPECT_EQ(heldGone, -1) << "the hero holds " << held[size_t(std::max(heldGone, 0))] << " trails, the game "
                            << r.watches["trails"][size_t(std::max(heldGone, 0))];
    EXPECT_EQ(held.back(), "0");
    std::vector<std::string> counts;
    for (auto& c : r.watches["settled"])
        if (!c.empty()) counts.push_back(c);
    ASSERT_EQ(counts.size(), 2u) << r.text();
    auto head = [](const std::string& c) { return c.substr(0, c.find(';')); };
    auto kinds = [](const std::string& c) { return c.substr(c.find(';') + 2); };
    EXPECT_EQ(head(counts[1]), std::to_string(kSwings) + head(counts[0]).substr(std::to_string(kWarm).size()))
        << play::kindsDifference(kinds(counts[0]), kinds(counts[1]));
    EXPECT_TRUE(r.errors.empty()) << r.text();
}

}  // namespace fx_play_test
