// Play-tests of what the fights against Jabba and Reno leave behind, in the real program: each
// fight is played twice, each time to the boss's death and out to another level while its effects
// still run (meteors in the air, the wake's splashes, the death's flames and light, the power flowing
// to Vadid; spheres, glows, the grading's fade). Back in the other level the second time, the game
// holds no entity outside the game's list and its queue is as long as before; after Reno it also
// holds exactly as many objects as the first time (the caches were filled by the first fight), and
// after Jabba nobody holds his death's burst model. The lake's effects are watched on the way: the
// meteors' target marks, the wake, the death's light, and the camera of the introduction (near
// plane and near blur set aside, then restored).
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "ent/Entity.h"
#include "ent/z/monsters/Jabba.h"
#include "ent/z/monsters/Reno.h"
#include "ent/z/projectiles/JabbaShots.h"
#include "ent/z/projectiles/RenoShots.h"
#include "game/Game.h"
#include "game/State.h"
#include "game/Sprite.h"
#include "game/Sprite3d.h"
#include "game/WaitEvent.h"
#include "h3d/Vector.h"
#include "hxd/Math.h"
#include "hxd/snd/Manager.h"
#include "h3d/scene/Object.h"
#include "h3d/Camera.h"
#include "h3d/parts/Particles.h"
#include "h3d/scene/Scene.h"
#include "map/Level.h"
#include "map/fx/Composite.h"
#include "play/harness.h"

namespace bosses_live_play_test {

using ent::z::MobState;
using ent::z::monsters::Jabba;
using ent::z::monsters::Reno;
using play::Scenario;

namespace {

const char* const LAKE_SLOT = "cy5:Statey12:currentLevely9:JabbaLakey11:currentTimei2y11:startAnchory5:starty9:saveIndexzg";

std::string levelNow() { return Game::inst && Game::inst->level ? Game::inst->level->id().utf8() : "-"; }

// "objects entities-outside-the-list queue"
std::string liveFacts() {
    Game* g = Game::inst.get();
    if (!g) return "-";
    return std::to_string(play::liveObjects()) + " " + std::to_string(long(ent::Entity::liveCount()) - long(g->entities.size())) +
           " " + std::to_string(g->event ? g->event->updateList.size() : 0);
}

void goTo(const char* level, const char* anchor) {
    Game& g = *Game::inst;
    g.state->currentLevel = rt::String(level);
    g.state->startAnchor = rt::String(anchor);
    g.changeLevel();
}

void clearDone(const char* level) {
    if (auto l = Game::inst->state->getLevel(level); l && l->flags) l->flags->remove(rt::String("done"));
}

template <class T>
rt::Ref<T> fighterOf() {
    if (!Game::inst) return nullptr;
    for (auto& f : Game::inst->fighters)
        if (auto* b = dynamic_cast<T*>(f.get()); b && !b->isRemoved()) return rt::Ref<T>(b);
    return nullptr;
}

// The least counts over 30 frames in `level` from `from` (effects of the level come and go).
std::string settled(const std::vector<std::string>& level, const std::vector<std::string>& live, int from, const char* id) {
    long objects = -1, kept = -1, queue = -1;
    for (int f = from; f < from + 30; f++) {
        if (level[size_t(f)] != id) return std::string("not in ") + id + " at " + std::to_string(f);
        long o = 0, e = 0, q = 0;
        if (std::sscanf(live[size_t(f)].c_str(), "%ld %ld %ld", &o, &e, &q) != 3) return "no count at " + std::to_string(f);
        objects = objects < 0 ? o : std::min(objects, o);
        kept = kept < 0 ? e : std::min(kept, e);
        queue = queue < 0 ? q : std::min(queue, q);
    }
    return std::to_string(objects) + " objects, " + std::to_string(kept) + " kept, " + std::to_string(queue) + " queued";
}

// Jabba's death burst of each fight, held here to see who else holds it once his level is left.
rt::Ref<Sprite> heldBurst[2];

}  // namespace

TEST(PlayTestBossesLive, TheLakeFightTwiceLeavesTheObjectsAsBefore) {
    constexpr int CYCLE = 700, KILL = 420, LEAVE = 520, COUNT = 600, FRAMES = 10 + 2 * CYCLE;
    Scenario s;
    s.screen(480, 270).frames(FRAMES).inSlot(0, LAKE_SLOT);
    s.watch("level", levelNow).watch("live", liveFacts);
    s.watch("jabba", [] {
        auto j = fighterOf<Jabba>();
        return j ? std::string(MobState::name(j->state.kind)) + " " + j->sprite->get_currentAnim().utf8() : std::string("-");
    });
    // The wake's splashes alive, the meteors showing their mark, the death's light.
    s.watch("fx", [] {
        auto j = fighterOf<Jabba>();
        if (!j) return std::string("-");
        int splashes = 0, marks = 0;
        if (j->parts)
            for (auto* p = j->parts->head; p; p = p->next) splashes++;
        for (auto& e : Game::inst->entities)
            if (auto* m = dynamic_cast<ent::z::projectiles::JabbaMeteor*>(e.get()); m && !m->isRemoved() && m->zone) marks++;
        double bz = 0;
        if (auto* s3 = dynamic_cast<Sprite3d*>(j->sprite.get()); s3 && s3->obj)
            if (auto b = s3->obj->getObjectByName(rt::String("Bip001 Xtra0202"))) bz = b->localToGlobal()->z;
        char h[64];
        std::snprintf(h, sizeof h, " [%.2f %.2f %.2f]", j->sprite->get_z(), j->waterZ, bz);
        return std::to_string(splashes) + " " + std::to_string(marks) + h + (j->light ? " light" : " -");
    });
    s.watch("camera", [] {
        auto* sc = Game::inst ? dynamic_cast<h3d::scene::Scene*>(Game::inst->s3d.get()) : nullptr;
        auto* comp = sc ? dynamic_cast<map::fx::Composite*>(sc->renderer.get()) : nullptr;
        if (!sc || !sc->camera || !comp) return std::string("-");
        char b[48];
        std::snprintf(b, sizeof b, "%.2f %s", sc->camera->zNear, comp->nearDof ? "dof" : "sharp");
        return std::string(b);
    });
    for (int k = 0; k < 2; k++) {
        int b = 10 + k * CYCLE;
        s.call(b, [k] {
            Game::inst->canHeroDie = false;
            Game::inst->state->equip = {rt::String("Sword")};
            if (k == 1) {
                clearDone("JabbaLake");
                goTo("JabbaLake", "start");
            }
        });
        s.call(b + KILL, [] {
            auto j = fighterOf<Jabba>();
            if (!j) return;
            j->life = 1;
            j->isVulnerable = true;
            rt::Ref<ent::FighterBase> h = Game::inst->hero;
            j->hurt(h.get(), h->W);
        });
        s.call(b + KILL + 5, [k] {
            if (auto j = fighterOf<Jabba>()) heldBurst[k] = j->burst;
        });
        s.call(b + LEAVE, [] { goTo("Foreland", "west"); });
        s.call(b + COUNT + 1, [k] { heldBurst[k] = nullptr; });
    }
    // Who holds the burst besides this test: its model and handlers while it plays, nobody once
    // it has played and the level is left.
    s.watch("burst", [] {
        std::string out;
        for (auto& b : heldBurst) out += (b ? std::to_string(b->refCount() - 1) : std::string("-")) + " ";
        return out;
    });
    // The hero at the island's right edge, south-west of him as he swims down the right side of
    // his circuit, so that he shows whole.
    auto placeHero = [](double dx, double dy) {
        auto j = fighterOf<Jabba>();
        if (!j) return;
        auto& h = *Game::inst->hero->sprite;
        h.set_x(std::clamp(j->sprite->x + dx, 9.0, 25.0));
        h.set_y(std::clamp(j->sprite->y + dy, 9.0, 25.0));
    };
    s.call(10 + 385, [placeHero] { placeHero(-4, 7.5); });
    s.screenshot(10 + 395, "lake swimming");
    s.screenshot(10 + 330, "lake swim");
    // South-west of him as he dies on the right side of the water: his body shows beside the hero.
    s.call(10 + KILL - 1, [placeHero] { placeHero(-4.5, 5); });
    s.screenshot(10 + KILL + 12, "lake death");
    auto r = play::play(s);
    auto& level = r.watches["level"];
    auto& live = r.watches["live"];
    auto& jabba = r.watches["jabba"];
    auto& fx = r.watches["fx"];
    auto& camera = r.watches["camera"];
    ASSERT_EQ(level.size(), size_t(FRAMES)) << r.text();
    for (int k = 0; k < 2; k++) {
        int b = 10 + k * CYCLE;
        // The introduction: the model's camera films him with a near plane of 1 and no near blur;
        // after it, the game's own near plane and blur again.
        int cut = -1;
        for (int f = b; f < b + KILL && cut < 0; f++)
            if (jabba[size_t(f)] == "Stand cutscene") cut = f;
        ASSERT_GE(cut, 0) << k << "\n" << r.text();
        EXPECT_EQ(camera[size_t(cut + 2)], "1.00 sharp") << k;
        EXPECT_NE(camera[size_t(b + KILL - 1)], "1.00 sharp") << k;
        EXPECT_NE(camera[size_t(b + KILL - 1)].find(" dof"), std::string::npos) << camera[size_t(b + KILL - 1)];
        // Swimming, he leaves splashes in his wake and his volleys mark where they fall.
        int splashes = 0, marks = 0;
        for (int f = cut; f < b + KILL; f++) {
            int sp = 0, mk = 0;
            std::sscanf(fx[size_t(f)].c_str(), "%d %d", &sp, &mk);
            splashes = std::max(splashes, sp);
            marks = std::max(marks, mk);
        }
        EXPECT_GT(splashes, 10) << k;
        EXPECT_GT(marks, 0) << k;
        // Dying, a light burns at him, gone when "death" has played.
        int dying = -1;
        for (int f = b + KILL; f < b + LEAVE && dying < 0; f++)
            if (jabba[size_t(f)] == "Dead death") dying = f;
        ASSERT_GE(dying, 0) << k << "\n" << r.text();
        EXPECT_NE(fx[size_t(dying + 2)].find("light"), std::string::npos) << fx[size_t(dying + 2)];
        EXPECT_EQ(jabba[size_t(b + LEAVE - 1)].substr(0, 10), "Dead stun0") << k;
        EXPECT_EQ(fx[size_t(b + LEAVE - 1)].substr(fx[size_t(b + LEAVE - 1)].size() - 1), "-") << fx[size_t(b + LEAVE - 1)];
    }
    // The burst is held while it plays; back in the other level, by nobody but this test.
    auto& burst = r.watches["burst"];
    EXPECT_NE(burst[size_t(10 + KILL + 5)].substr(0, 2), "- ") << burst[size_t(10 + KILL + 5)];
    EXPECT_NE(burst[size_t(10 + KILL + 5)].substr(0, 2), "0 ") << burst[size_t(10 + KILL + 5)];
    EXPECT_EQ(burst[size_t(10 + COUNT)], "0 - ");
    EXPECT_EQ(burst[size_t(10 + CYCLE + COUNT)], "- 0 ");
    std::string first = settled(level, live, 10 + COUNT, "Foreland"), second = settled(level, live, 10 + CYCLE + COUNT, "Foreland");
    // No entity outside the game's list either time, and the game's queue as long. The objects are
    // printed, not compared: what the second fight draws that the first did not (shader variants,
    // textures, sounds, the render pass pool's high-water mark) stays in the engine's caches.
    EXPECT_NE(first.find(", 0 kept,"), std::string::npos) << first;
    EXPECT_NE(second.find(", 0 kept,"), std::string::npos) << second;
    EXPECT_EQ(second.substr(second.find(" kept,")), first.substr(first.find(" kept,")));
    std::printf("lake: %s, then %s\n", first.c_str(), second.c_str());
    EXPECT_TRUE(r.errors.empty()) << r.text();
}

TEST(PlayTestBossesLive, TheRenoFightTwiceLeavesTheObjectsAsBefore) {
    constexpr int CYCLE = 500, KILL = 250, LEAVE = 380, COUNT = 430, FRAMES = 10 + 2 * CYCLE;
    Scenario s;
    s.screen(480, 270).frames(FRAMES).atChapter(Step::Reno);
    s.watch("level", levelNow).watch("live", liveFacts);
    // The sounds muted: a muted channel is virtual and runs on the frame clock, as the harness's
    // output now plays audible ones (the Labo's turret sound, two objects, was still playing on
    // the real-time device at one count and not the other).
    s.call(1, [] { hxd::snd::Manager::get()->masterChannelGroup->mute = true; });
    s.watch("reno", [] {
        Reno* m = nullptr;
        for (auto& r : Reno::renos())
            if (r && !r->slave) m = r.get();
        if (!m) m = fighterOf<Reno>().get();
        return m ? std::string(MobState::name(m->state.kind)) + " " + m->sprite->get_currentAnim().utf8() + " " +
                       std::to_string(Reno::renos().size())
                 : std::string("-");
    });
    s.watch("spheres", [] {
        int n = 0;
        if (Game::inst)
            for (auto& e : Game::inst->entities)
                n += dynamic_cast<ent::z::projectiles::RenoSphere*>(e.get()) != nullptr && !e->isRemoved();
        return std::to_string(n);
    });
    for (int k = 0; k < 2; k++) {
        int b = 10 + k * CYCLE;
        s.call(b, [k] {
            Game::inst->canHeroDie = false;
            if (k == 1) {
                clearDone("LaboEntrance");
                goTo("LaboEntrance", "start");
            }
        });
        // The hero walks up into the ring, where the fight starts: from the same draws of the
        // random source, so that both fights are the same (a laugh in one fight and not in the
        // other left its sound in the resource cache at one count).
        s.call(b + 1, [] { hxd::Math::seedRandom(1); });
        s.keyDown(b + 1, SDLK_UP).keyUp(b + 75, SDLK_UP);
        // His last blow in his second form.
        s.call(b + KILL, [] {
            auto r = fighterOf<Reno>();
            if (!r) return;
            r->phase = 2;
            r->life = 1;
            r->set_isCollide(true);
            r->state = MobState(MobState::Aggro);
            rt::Ref<ent::FighterBase> h = Game::inst->hero;
            r->hurt(h.get(), h->W);
        });
        s.call(b + LEAVE, [] { goTo("Labo", "start"); });
    }
    auto r = play::play(s);
    auto& level = r.watches["level"];
    auto& live = r.watches["live"];
    auto& reno = r.watches["reno"];
    auto& spheres = r.watches["spheres"];
    ASSERT_EQ(level.size(), size_t(FRAMES)) << r.text();
    for (int k = 0; k < 2; k++) {
        int b = 10 + k * CYCLE;
        EXPECT_EQ(level[size_t(b + 5)], "LaboEntrance") << k;
        EXPECT_EQ(spheres[size_t(b + KILL - 1)], "7") << k << "\n" << r.text();
        EXPECT_EQ(reno[size_t(b + LEAVE - 1)].substr(0, 12), "Dead defeat ") << k << "\n" << r.text();
        EXPECT_EQ(level[size_t(b + LEAVE + 5)], "Labo") << k;
    }
    std::string first = settled(level, live, 10 + COUNT, "Labo"), second = settled(level, live, 10 + CYCLE + COUNT, "Labo");
    EXPECT_NE(first.find(", 0 kept,"), std::string::npos) << first;
    EXPECT_EQ(second, first);
    std::printf("reno: %s, then %s\n", first.c_str(), second.c_str());
    EXPECT_TRUE(r.errors.empty()) << r.text();
}

}  // namespace bosses_live_play_test
