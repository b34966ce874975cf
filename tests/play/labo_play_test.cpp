// Play-tests of the laboratory battle in the real program, from the chapter in the present-era
// laboratory: the hero walks into the hall, the level script starts the battle over its electric
// plates, and a player's keys (pushed as the menus ask for them) command attacks, a combo, a spell
// and a power until no robot is left; the tally takes two confirms and the script goes on. In the
// dark west end every blow of the party misses and the battle ends in the death sequence.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "ent/Entity.h"
#include "ent/l/Ally.h"
#include "ent/l/Hero.h"
#include "ent/l/Mob.h"
#include "ent/z/Hero.h"
#include "game/Game.h"
#include "game/State.h"
#include "logic/LaboModeIA.h"
#include "logic/LaboUI.h"
#include "logic/Logic.h"
#include "play/harness.h"
#include "rt/Object.h"
#include "ui/LaboVictory.h"
#include "ui/SelectMenu.h"
#include "ui/UI.h"

namespace labo_play_test {

using play::Scenario;

namespace {

// The key the driver holds this frame, let go the next.
int32_t heldKey = 0;
int cooldown = 0;
std::set<std::string> done;  // commands the driver gave
std::string lastLog;

void press(int32_t sym) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
    SDL_PushEvent(&e);
    heldKey = sym;
}

void release() {
    if (!heldKey) return;
    SDL_Event e{};
    e.type = SDL_KEYUP;
    e.key.state = SDL_RELEASED;
    e.key.keysym.sym = heldKey;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(heldKey);
    SDL_PushEvent(&e);
    heldKey = 0;
}

bool levelFlag(const char* name) {
    auto* g = Game::inst.get();
    return g && g->logic && g->logic->hasFlag(rt::String(name));
}

// The entry the driver wants of the open list, or -1 to wait.
int wanted(logic::LaboUI& ui, ui::SelectMenu& menu) {
    auto& a = *ui.owner;
    auto& c = menu.choices;
    bool spellList = !c.empty() && c.back().isCancel;
    if (spellList) {
        done.insert("spell");
        return 1;  // Deza's heal, Rariza's booster, Vadid's retaliation: an ally as target
    }
    if (a.kind.tag == ent::EntityKind::EHero) {
        if (!done.count("combo")) {
            if (c.size() > 1 && c[1].callb) {
                done.insert("combo");
                return 1;
            }
            return done.count("waited") ? 0 : -1;
        }
        return 0;
    }
    if (a.is("Deza") && !done.count("spell")) return 2;
    if (a.is("Rariza")) {
        if (a.ap >= 1) {
            done.insert("power");
            return 0;
        }
        if (!done.count("power")) return 1;  // charge first
    }
    return 0;
}

// One frame of the player: keys for the open list, the target choice and the tally.
void drive() {
    release();
    if (cooldown > 0) {
        cooldown--;
        return;
    }
    auto* g = Game::inst.get();
    if (!g) return;
    for (auto& w : g->ui ? g->ui->windows : std::vector<rt::Ref<ui::Window>>{})
        if (auto* v = dynamic_cast<ui::LaboVictory*>(w.get())) {
            if (v->get_y() == 6 && !v->finish) {
                press(SDLK_RETURN);
                done.insert(v->phase == 1 ? "tally1" : "tally2");
                cooldown = 10;
            }
            return;
        }
    auto ia = g->laboModeIA;
    if (!ia || !ia->laboUI) return;
    auto& ui = *ia->laboUI;
    if (ui.choiceMode) {
        press(SDLK_RETURN);
        cooldown = 6;
        return;
    }
    auto menu = ui.selectMenu;
    if (!ui.owner || !menu || menu->isRemoved() || menu->isHidding || menu->get_x() < 4) return;
    int want = wanted(ui, *menu);
    if (want < 0) {
        // The hero waits for a partner: the others' bars run meanwhile.
        static int waited = 0;
        if (++waited > 600) done.insert("waited");
        return;
    }
    if (menu->curChoice < want)
        press(SDLK_DOWN);
    else if (menu->curChoice > want)
        press(SDLK_UP);
    else
        press(SDLK_RETURN);
    cooldown = 6;
}

std::string battleState() {
    auto* g = Game::inst.get();
    if (!g) return "-";
    auto ia = g->laboModeIA;
    char b[200];
    if (!ia) {
        std::snprintf(b, sizeof b, "off hero %s", g->hero ? g->hero->getClass()->name().utf8().c_str() : "none");
        return b;
    }
    std::snprintf(b, sizeof b, "on robots %zu allies %zu lock %d running %s waiting %zu electric %d", ia->monsters.size(),
                  ia->allies.size(), ia->lock, ia->isActionRunning ? "yes" : "no", ia->waitingAllies.size(),
                  int(ia->currentElectric));
    return b;
}

}  // namespace

// From the chapter in the laboratory with Vadid back in the party, the hero walks up into the hall:
// the script starts the battle, the player's keys command a combo, attacks, a spell and a power
// until no robot is left, the tally takes two confirms; then the top-down hero is back, the
// experience and gold are in the state, the party's life and magic are written back and the
// script has gone on. The objects of the battle are gone. Pictures: the battle with its panel and
// a menu, a live plate, the tally.
TEST(PlayTestLabo, TheBattleIsWonAndTallied) {
    constexpr int WALK = 40, FRAMES = 4200;
    Scenario s;
    s.halfScreen().frames(FRAMES).atChapter(Step::Labo);
    s.call(5, [] {
        auto* g = Game::inst.get();
        g->state->addTeam("Vadid");
        done.clear();
    });
    s.keyDown(WALK, SDLK_UP).keyUp(WALK + 60, SDLK_UP);
    for (int f = WALK + 61; f < FRAMES - 1; f++) s.call(f, drive);
    s.watch("battle", battleState);
    s.watch("done", [] {
        std::string d;
        for (auto& x : done) d += x + " ";
        return d;
    });
    s.watch("state", [] {
        auto* g = Game::inst.get();
        if (!g || !g->state) return std::string("-");
        std::string t;
        for (auto& m : g->state->team) t += m.k.utf8() + " " + std::to_string(m.life) + "/" + std::to_string(m.mp) + " ";
        char b[160];
        std::snprintf(b, sizeof b, "xp %d gold %d won %d %s", g->state->level ? g->state->level->xp : -1, g->state->gold,
                      int(levelFlag("won")), t.c_str());
        return std::string(b);
    });
    // Entities before the battle and after it, once the removed ones have dropped their callbacks
    // (as a level change does): the battle leaves none behind.
    static size_t before = 0, after = 0;
    s.call(WALK - 2, [] {
        ent::Entity::releaseRemoved();
        before = ent::Entity::liveCount();
    });
    s.call(FRAMES - 2, [] {
        ent::Entity::releaseRemoved();
        after = ent::Entity::liveCount();
    });
    s.watch("objects", [] { return std::to_string(before) + " " + std::to_string(after); });
    s.screenshot(250, "start").screenshot(400, "menu").screenshot(600, "battle").screenshot(900, "battle2");
    auto r = play::play(s);
    auto& bw = r.watches["battle"];
    auto& dw = r.watches["done"];
    auto& sw = r.watches["state"];
    ASSERT_EQ(bw.size(), size_t(FRAMES)) << r.text();
    int on = -1, off = -1;
    for (int f = 0; f < FRAMES; f++) {
        if (on < 0 && bw[size_t(f)].rfind("on", 0) == 0) on = f;
        if (on >= 0 && off < 0 && bw[size_t(f)].rfind("off", 0) == 0) off = f;
    }
    std::printf("battle from %d to %d\nlast: %s\ndone: %s\nstate: %s -> %s\n", on, off, bw.back().c_str(), dw.back().c_str(),
                sw[size_t(std::max(on, 0))].c_str(), sw.back().c_str());
    ASSERT_GT(on, WALK) << "the battle did not start";
    ASSERT_GT(off, on) << bw.back();
    for (const char* d : {"combo", "spell", "power", "tally1", "tally2"}) EXPECT_NE(dw.back().find(d), std::string::npos) << d;
    EXPECT_NE(bw.back().find("ent.z.Hero"), std::string::npos) << bw.back();
    EXPECT_NE(sw.back().find("won 1"), std::string::npos) << sw.back();
    EXPECT_NE(sw.back(), sw[size_t(on)]);  // experience and gold were added
    size_t b = 0, a = 0;
    ASSERT_EQ(std::sscanf(r.watches["objects"].back().c_str(), "%zu %zu", &b, &a), 2);
    EXPECT_GT(b, 0u);
    EXPECT_EQ(a, b) << "entities left after the battle";
}

// In the dark west end the party's blows all miss: the robots win and the hero's death starts the
// game's death sequence.
TEST(PlayTestLabo, InTheDarkThePartyLoses) {
    constexpr int WALK = 40, FRAMES = 3000;
    Scenario s;
    s.halfScreen().frames(FRAMES).atChapter(Step::Labo);
    s.call(5, [] {
        auto* g = Game::inst.get();
        for (auto& m : g->state->team) m.life = 2;
        g->hero->life = 3;
        done.clear();
    });
    s.keyDown(WALK, SDLK_LEFT).keyUp(WALK + 130, SDLK_LEFT).keyDown(WALK + 131, SDLK_UP).keyUp(WALK + 160, SDLK_UP);
    for (int f = WALK + 161; f < FRAMES - 1; f++) s.call(f, drive);
    s.watch("battle", battleState);
    s.watch("died", [] {
        auto* g = Game::inst.get();
        return std::string(g && g->logic && g->logic->died ? "died" : "-");
    });
    s.screenshot(700, "dark");
    auto r = play::play(s);
    auto& bw = r.watches["battle"];
    ASSERT_EQ(bw.size(), size_t(FRAMES)) << r.text();
    int on = -1;
    for (int f = 0; f < FRAMES && on < 0; f++)
        if (bw[size_t(f)].rfind("on", 0) == 0) on = f;
    std::printf("dark battle from %d, last %s\n", on, bw.back().c_str());
    ASSERT_GT(on, 0);
    EXPECT_EQ(r.watches["died"].back(), "died") << bw.back();
}

}  // namespace labo_play_test
