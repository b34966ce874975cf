// Play-tests of the last chapter steps, from the Glitch entered to the ending: each case loads its
// step's ready-made state through the title and plays, by keys, until the game holds what the next
// step's state gives (`chapters::shortOf`): the weapon hearth's gate and the craft's pad on the
// future map, the shooter's rematch from the valley, the shaft and the sky of the final boss, and
// the ending's credits and slideshow back to the title.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "ent/Entity.h"
#include "ent/FighterBase.h"
#include "ent/p/Hero.h"
#include "ent/p/monsters/Armor.h"
#include "ent/p/monsters/Hybrid.h"
#include "ent/p/monsters/HybridShoot.h"
#include "ent/s/Hero.h"
#include "ent/s/Mob.h"
#include "game/Game.h"
#include "game/State.h"
#include "logic/Logic.h"
#include "map/Level.h"
#include "play/chapter_steps.h"
#include "play/harness.h"
#include "ui/Intro.h"
#include "ui/Title.h"
#include "ui/UI.h"

namespace chapters_final_play_test {

using play::Scenario;
namespace mon = ent::p::monsters;

namespace {

// A key held down, pressed and released only on a change (one table per case: `reset` first).
std::map<int32_t, bool> keysDown;
void hold(int32_t sym, bool want) {
    if (keysDown[sym] == want) return;
    keysDown[sym] = want;
    SDL_Event e{};
    e.type = want ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = want ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
    SDL_PushEvent(&e);
}
void releaseAll() {
    for (auto& [sym, down] : keysDown)
        if (down) hold(sym, false);
}

std::string levelId() {
    Game* g = Game::inst.get();
    return g && g->level ? g->level->id().utf8() : "";
}

template <class T>
T* find() {
    Game* g = Game::inst.get();
    if (!g) return nullptr;
    for (auto& e : g->entities)
        if (auto* t = dynamic_cast<T*>(e.get()); t && !t->isRemoved()) return t;
    return nullptr;
}

ent::p::Hero* platformHero() {
    Game* g = Game::inst.get();
    return g ? dynamic_cast<ent::p::Hero*>(g->hero.get()) : nullptr;
}

ui::Intro* slideshow() {
    Game* g = Game::inst.get();
    if (!g || !g->ui) return nullptr;
    for (auto& w : g->ui->windows)
        if (auto* i = dynamic_cast<ui::Intro*>(w.get())) return i;
    return nullptr;
}

// The first frame whose watch reads `want`, or -1.
int firstFrame(const std::vector<std::string>& w, const std::string& want) {
    for (size_t f = 0; f < w.size(); f++)
        if (w[f] == want) return int(f);
    return -1;
}

// The shoot-em-up's craft flown by keys: under the boss (or the lowest monster), firing.
void steerCraft() {
    Game* g = Game::inst.get();
    auto* h = g ? dynamic_cast<ent::s::Hero*>(g->hero.get()) : nullptr;
    if (!h || h->isDead()) {
        releaseAll();
        return;
    }
    h->isBlinking = true;
    ent::s::Mob* aim = nullptr;
    for (auto& f : g->fighters)
        if (auto* m = dynamic_cast<ent::s::Mob*>(f.get()); m && !m->isRemoved() && m->canBeHit())
            if (!aim || (m->isBoss() && !aim->isBoss()) || (m->isBoss() == aim->isBoss() && m->sprite->y > aim->sprite->y)) aim = m;
    double dx = aim ? aim->sprite->x - h->sprite->x : 0;
    hold(SDLK_LEFT, dx < -0.3);
    hold(SDLK_RIGHT, dx > 0.3);
    hold(SDLK_f, true);
}

// The flying hero in the sky fights by keys: it rises or sinks level with the part of the boss it
// is after (head, mouth, chest, corpse, then the bare boss) and holds the attack key, so that its
// own slashes fly at the part. The hero is kept from harm: the cases check the boss, not a duel.
void flyAndShoot(bool weak) {
    auto* h = platformHero();
    auto* b = find<mon::HybridShoot>();
    if (levelId() != "SFinalBoss" || !h || !b || b->state == ent::p::MobState::Dead) {
        releaseAll();
        return;
    }
    h->isBlinking = true;
    ent::p::Mob* aim = b;
    for (auto* p : {b->head.get(), b->mouth.get(), b->chest.get(), b->corpse.get()})
        if (p && !p->dead) {
            aim = p;
            break;
        }
    // The bare boss takes a few slashes only; with `weak` every part does.
    if (aim == b || weak) aim->life = std::min(aim->life, 3);
    // The middle of the part's hit box, level with the slash's flight, from some tiles to its left.
    double mid = aim->hitBounds ? (aim->hitBounds->yMin + aim->hitBounds->yMax) / 2 : -0.5;
    double dy = aim->sprite->y + mid - (h->sprite->y + (h->collideBounds ? h->collideBounds->yMin * 0.5 : -1));
    double dx = aim->sprite->x - 7 - h->sprite->x;
    hold(SDLK_UP, dy < -0.3);
    hold(SDLK_DOWN, dy > 0.3);
    hold(SDLK_LEFT, dx < -1.5);
    hold(SDLK_RIGHT, dx > 1.5);
    hold(SDLK_f, true);
}

// The sky's fight watched: the boss's state, its armour and which parts are broken.
std::string skyWatch() {
    auto* b = find<mon::HybridShoot>();
    if (levelId() != "SFinalBoss") return levelId();
    if (!b) return "no boss";
    std::string parts;
    for (auto* p : {b->head.get(), b->mouth.get(), b->chest.get(), b->corpse.get()}) parts += p && p->dead ? "x" : "o";
    char t[120];
    std::snprintf(t, sizeof t, "state %d armour %d parts %s life %d", int(b->state), int(b->isArmored), parts.c_str(), b->life);
    return t;
}

}  // namespace

// "Final" → "All": on the future world map, with the Glitch entered, the hero walks north along the
// road to the weapon hearth's gate; the three allies wait there and their guardians' powers awake
// (each announcement read with the action key), then the smith's last pieces are taken.
TEST(PlayTestAdventureChapters, Final) {
    Scenario s;
    const int N = 950;
    keysDown.clear();
    s.frames(N).screen(480, 270);
    s.watch("short", [] { return chapters::shortOf(Step::All); });
    s.watch("level", chapters::levelWatch);
    chapters::loadThroughTitle(s, 5, [] { chapters::writeChapter(Step::Final); });
    const int start = 5 + chapters::TURN;
    // Up the road until the gate's event holds the hero; then each announcement is read.
    for (int f = start; f < N; f++)
        s.call(f, [f] {
            Game* g = Game::inst.get();
            if (!g || !g->hero) return;
            bool there = g->hero->sprite->y < 6.3 && g->heroApi && g->heroApi->isLocked();
            hold(SDLK_UP, g->hero->sprite->y > 5.6 && !there);
            hold(SDLK_g, there && f % 25 < 3);
        });
    auto r = play::play(s);
    auto& w = r.watches["short"];
    ASSERT_EQ(w.size(), size_t(N)) << r.text();
    EXPECT_EQ(w.back(), "") << r.watches["level"].back();
    std::printf("final: all at frame %d\n", firstFrame(w, ""));
}

// "All" → "Shoot2": with the last pieces the hero walks east to the craft's pad and flies the
// shoot-em-up again, as its rematch.
TEST(PlayTestAdventureChapters, All) {
    Scenario s;
    const int N = 540;
    keysDown.clear();
    s.frames(N).screen(480, 270);
    s.watch("short", [] { return chapters::shortOf(Step::Shoot2); });
    s.watch("level", chapters::levelWatch);
    chapters::loadThroughTitle(s, 5, [] { chapters::writeChapter(Step::All); });
    const int start = 5 + chapters::TURN;
    for (int f = start; f < N; f++) s.call(f, [] { hold(SDLK_RIGHT, levelId() == "WorldMap"); });
    auto r = play::play(s);
    auto& w = r.watches["short"];
    ASSERT_EQ(w.size(), size_t(N)) << r.text();
    EXPECT_EQ(w.back(), "") << r.watches["level"].back();
    std::printf("all: the rematch at frame %d\n", firstFrame(w, ""));
}

// "Shoot2" → "RebossDD": a save of the rematch puts the hero back in Windvalley (its form once the
// wing was given, "Windvalley2") by the craft's pad ("shootEnd"); the hero steps onto the pad, flies the shoot-em-up's rematch and brings its three
// bosses down by the craft's own fire; the last one's death takes the hero to the brawler's
// rematch in the present.
TEST(PlayTestAdventureChapters, Shoot2) {
    Scenario s;
    const int N = 1280;
    keysDown.clear();
    s.frames(N).screen(480, 270);
    s.watch("short", [] { return chapters::shortOf(Step::RebossDD); });
    s.watch("level", chapters::levelWatch);
    chapters::loadThroughTitle(s, 5, [] { chapters::writeChapter(Step::Shoot2); });
    const int start = 5 + chapters::TURN;
    s.keyDown(start, SDLK_RIGHT).keyUp(start + 60, SDLK_RIGHT);
    for (int f = start + 70; f < N; f++) s.call(f, steerCraft);
    // The valley by the pad, and the pirates' hold of the brawler's rematch.
    s.screenshot(start + 5, "windvalley").screenshot(N - 5, "hold");
    auto r = play::play(s);
    auto& w = r.watches["short"];
    ASSERT_EQ(w.size(), size_t(N)) << r.text();
    auto& lv = r.watches["level"];
    EXPECT_EQ(lv[size_t(start + 10)], "Windvalley2 2") << "the valley once the wing was given";
    EXPECT_NE(firstFrame(lv, "Shooter 2"), -1) << lv.back();
    EXPECT_EQ(w.back(), "") << lv.back();
    std::printf("shoot2: shooter at %d, the hold at frame %d\n", firstFrame(lv, "Shooter 2"), firstFrame(w, ""));
}

// "PBoss" → "SBoss": in the shaft the boss lands on the ledges; the climb being the journey, the hero
// is set beside it as it stands, and fights by keys (the attack key, facing it) until it falls; its
// transformation plays and the sky starts. Its life is cut to a few blows to keep the run short.
TEST(PlayTestAdventureChapters, PBoss) {
    Scenario s;
    const int N = 940;
    keysDown.clear();
    s.frames(N).screen(480, 270);
    s.watch("short", [] { return chapters::shortOf(Step::SBoss); });
    s.watch("level", chapters::levelWatch);
    chapters::loadThroughTitle(s, 5, [] { chapters::writeChapter(Step::PBoss); });
    for (int f = 5 + chapters::TURN; f < N; f++)
        s.call(f, [f] {
            auto* h = platformHero();
            auto* b = find<mon::Hybrid>();
            if (levelId() != "PFinalBoss" || !h || !b || b->state == ent::p::MobState::Dead) {
                releaseAll();
                return;
            }
            h->isBlinking = true;
            b->life = std::min(b->life, 3);
            if (b->state != ent::p::MobState::Stand || !b->sprite->get_visible()) return;
            double side = b->sprite->x > 24 ? -1.2 : 1.2;
            if (std::abs(h->sprite->x - b->sprite->x - side) > 0.3 || std::abs(h->sprite->y - b->sprite->y) > 0.5) {
                h->sprite->set_x(b->sprite->x + side);
                h->sprite->set_y(b->sprite->y);
                h->zAcc = 0;
            }
            hold(side < 0 ? SDLK_RIGHT : SDLK_LEFT, f % 16 == 0);
            hold(SDLK_f, (f / 6) % 2 == 0 && f % 16 != 0);
        });
    auto r = play::play(s);
    auto& w = r.watches["short"];
    ASSERT_EQ(w.size(), size_t(N)) << r.text();
    EXPECT_EQ(w.back(), "") << r.watches["level"].back();
    std::printf("pboss: the sky at frame %d\n", firstFrame(w, ""));
}

// "SBoss" → "KillBoss": in the sky the hero breaks the flying boss's head, mouth, chest and corpse
// with its own slashes and kills it (its bare form's life cut to a few slashes); as it dies the game is still in the sky, which is all that
// "KillBoss" places (its hero level is experience, not compared).
TEST(PlayTestAdventureChapters, SBoss) {
    Scenario s;
    const int N = 1150;
    keysDown.clear();
    s.frames(N).screen(480, 270);
    s.watch("short", [] { return chapters::shortOf(Step::KillBoss); });
    s.watch("sky", skyWatch);
    chapters::loadThroughTitle(s, 5, [] { chapters::writeChapter(Step::SBoss); });
    for (int f = 5 + chapters::TURN; f < N; f++) s.call(f, [] { flyAndShoot(false); });
    auto r = play::play(s);
    auto& sky = r.watches["sky"];
    ASSERT_EQ(sky.size(), size_t(N)) << r.text();
    // The boss's death runs the script's ending at once: the next frame is in the village.
    int bare = -1, left = firstFrame(sky, "FirstVillage");
    for (int f = 0; f < N && bare < 0; f++)
        if (sky[size_t(f)].find("parts xxxx") != std::string::npos) bare = f;
    ASSERT_GT(bare, 0) << "the parts were not all broken: " << sky.back();
    ASSERT_GT(left, bare) << sky.back();
    EXPECT_EQ(r.watches["short"][size_t(left - 1)], "");
    std::printf("sky: parts broken by frame %d, boss dead at %d\n", bare, left);
}

// "KillBoss" → "End": the same fight at the hero level of the end (the "SBoss" case plays it whole;
// here every part takes a few slashes only); the boss's death sends the hero to the first
// village's square with the ending's flags.
TEST(PlayTestAdventureChapters, KillBoss) {
    Scenario s;
    const int N = 480;
    keysDown.clear();
    s.frames(N).screen(480, 270);
    s.watch("short", [] { return chapters::shortOf(Step::End); });
    s.watch("sky", skyWatch);
    chapters::loadThroughTitle(s, 5, [] { chapters::writeChapter(Step::KillBoss); });
    for (int f = 5 + chapters::TURN; f < N; f++) s.call(f, [] { flyAndShoot(true); });
    auto r = play::play(s);
    auto& w = r.watches["short"];
    ASSERT_EQ(w.size(), size_t(N)) << r.text();
    EXPECT_EQ(w.back(), "") << r.watches["sky"].back();
    std::printf("kill: in the village at frame %d\n", firstFrame(w, ""));
}

// "End": the last step has no next one and asks nothing of the player (the slideshow reads no
// input). In the first village's square the credits roll between the ending's bars, the bars
// close, the ending slideshow plays its four scenes, and the game goes back to the title.
TEST(PlayTestAdventureChapters, End) {
    Scenario s;
    const int N = 1300;
    s.frames(N).screen(480, 270);
    s.watch("where", [] {
        if (Game::inst && Game::inst->level) return chapters::levelWatch() + (slideshow() ? " slideshow" : "");
        if (!Game::inst && ui::Title::current) return std::string("title");
        return std::string("-");
    });
    s.watch("slides", [] {
        auto* i = slideshow();
        return i ? std::to_string(i->step) : std::string("-");
    });
    chapters::loadThroughTitle(s, 5, [] { chapters::writeChapter(Step::End); });
    // The ending runs a minute and more of its own timers: the game's speed factor plays it four
    // times faster, so that the run stays short (its timings are the slideshow's unit tests').
    for (int f = 5 + chapters::TURN; f < N; f++)
        s.call(f, [] {
            if (Game::inst) Game::inst->speed = 4;
        });
    // The credits between the bars, and the ending's first portrait over its stars.
    s.screenshot(160, "ending-credits").screenshot(420, "ending-slideshow");
    auto r = play::play(s);
    auto& w = r.watches["where"];
    ASSERT_EQ(w.size(), size_t(N)) << r.text();
    int village = firstFrame(w, "FirstVillage 1"), show = firstFrame(w, "FirstVillage 1 slideshow"), title = -1;
    for (int f = std::max(show, 0); f < N && title < 0; f++)
        if (w[size_t(f)] == "title") title = f;
    ASSERT_GT(village, 0) << r.text();
    EXPECT_GT(show, village + 60) << "the credits roll first";
    std::string seen;
    for (auto& x : r.watches["slides"])
        if (x != "-" && (seen.empty() || seen.back() != x[0])) seen += x;
    EXPECT_EQ(seen, "12345") << "the ending's four scenes and its white-out";
    EXPECT_GT(title, show) << w.back();
    std::printf("end: village %d, slideshow %d, title %d\n", village, show, title);
}

}  // namespace chapters_final_play_test
