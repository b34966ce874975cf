// Play-tests of the laboratory battle in the real program, from the chapter in the present-era
// laboratory: the hero walks into the hall, the level script starts the battle over its electric
// plates, and a player's keys (pushed as the menus ask for them) command attacks, a combo, a spell
// and a power, their blows on the Mother Brain, until no robot is left; the tally takes two
// confirms and the script goes on. In the dark west end every blow of the party misses and the
// battle ends in the death sequence.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "ent/Entity.h"
#include "ent/l/Ally.h"
#include "ent/l/Hero.h"
#include "ent/l/Mob.h"
#include "ent/l/Projectile.h"
#include "ent/z/Hero.h"
#include "game/Game.h"
#include "game/GameProps.h"
#include "game/Scroll.h"
#include "game/State.h"
#include "h2d/Anim.h"
#include "h2d/HtmlText.h"
#include "h2d/Tile.h"
#include "h2d/Scene.h"
#include "logic/LaboModeIA.h"
#include "logic/LaboUI.h"
#include "logic/Logic.h"
#include "map/fx/Env.h"
#include "play/harness.h"
#include "play/sample_picture.h"
#include "play/scene_rects.h"
#include "rt/Object.h"
#include "ui/ATB.h"
#include "ui/LaboVictory.h"
#include "ui/Cursor.h"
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
    play::pushKey(true, sym);
    heldKey = sym;
}

void release() {
    if (!heldKey) return;
    play::pushKey(false, heldKey);
    heldKey = 0;
}

bool levelFlag(const char* name) {
    auto* g = Game::inst.get();
    return g && g->logic && g->logic->hasFlag(rt::String(name));
}

// The entry the driver wants of the open list, or -1 to wait.
bool dark = false;  // the driver only attacks

int wanted(logic::LaboUI& ui, ui::SelectMenu& menu) {
    auto& a = *ui.owner;
    if (dark) return a.kind.tag == ent::EntityKind::EHero ? 0 : (a.ap == 0 ? 0 : 3);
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

ent::l::Ally* allyNamed(logic::LaboModeIA& ia, const char* n);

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
            if (v->get_y() == ui::LaboVictory::REST_Y && !v->finish) {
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
        // A robot's blow goes to the Mother Brain, whose death takes the other robots with it.
        bool toRight = false;
        if (!dark && !ui.chosingAllyTarget) {
            bool brainLeft = false;
            for (auto& m : ia->monsters) brainLeft = brainLeft || m->kind.name == rt::String("ZMotherBrain");
            auto cur = size_t(ui.curMonster);
            toRight = brainLeft && (cur >= ia->monsters.size() || ia->monsters[cur]->kind.name != rt::String("ZMotherBrain"));
        }
        press(toRight ? SDLK_RIGHT : SDLK_RETURN);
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
// script has gone on; Vadid, fallen at the start, stands again with 1 life. The objects of the
// battle are gone. Pictures: the battle with its panel and
// a menu, a live plate, the tally.
TEST(PlayTestLabo, TheBattleIsWonAndTallied) {
    constexpr int WALK = 40, FRAMES = 2900;
    Scenario s;
    s.halfScreen().frames(FRAMES).atChapter(Step::Labo);
    s.call(5, [] {
        auto* g = Game::inst.get();
        g->state->addTeam("Vadid");
        done.clear();
        dark = false;
    });
    s.keyDown(WALK, SDLK_UP).keyUp(WALK + 60, SDLK_UP);
    for (int f = WALK + 61; f < FRAMES - 1; f++) s.call(f, drive);
    // Vadid falls to a robot's thousandfold blow as soon as the battle runs: with no battle to
    // follow, the victory raises him with 1 life, which is written back to his party record.
    s.call(WALK + 61, [] {
        if (auto ia = Game::inst->laboModeIA)
            if (auto* v = allyNamed(*ia, "Vadid"); v && !ia->monsters.empty()) {
                v->tHurt(ia->monsters.front().get(), 1000);
                if (ia->atb) ia->atb->majLife();
            }
    });
    s.watch("battle", battleState);
    // The pointer of a settled action menu: the leftmost column of its arrow's ink on the HUD
    // (the frame's pixels read from the pointer's picture), "-" without such a menu.
    s.watch("pointer", [] {
        static play::SamplePng pointer("ui/cursor.png");
        auto* g = Game::inst.get();
        if (!g || !g->ui || !pointer.px) return std::string("-");
        for (auto& w : g->ui->windows) {
            auto* m = dynamic_cast<ui::SelectMenu*>(w.get());
            if (!m || !m->inLaboMode || m->isHidding || m->get_x() < 4 || !m->cursor || !m->cursor->sub) continue;
            h2d::Tile* t = m->cursor->sub->getFrame();
            if (!t) continue;
            int inkLeft = -1;
            for (int x = 0; x < t->width && inkLeft < 0; x++)
                for (int y = 0; y < t->height && inkLeft < 0; y++)
                    if ((pointer.at(t->x + x, t->y + y) & 0xFF) > 0x80) inkLeft = x;
            auto r = scene_rects::inBox(m->cursor->sub.get(), nullptr, t->dx + inkLeft, t->dy, t->dx + t->width, t->dy + t->height, "");
            return std::to_string(int(std::floor(r.x0)));
        }
        return std::string("-");
    });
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
    // Entities alive out of the world's list before the battle and after it, once the removed ones
    // have dropped their callbacks (as a level change does); and whether the camera follows the
    // game's hero.
    static size_t before = 0, after = 0;
    s.call(WALK - 2, [] {
        ent::Entity::releaseRemoved();
        before = ent::Entity::liveCount() - Game::inst->entities.size();
    });
    s.call(FRAMES - 2, [] {
        ent::Entity::releaseRemoved();
        after = ent::Entity::liveCount() - Game::inst->entities.size();
    });
    s.watch("objects", [] {
        auto* g = Game::inst.get();
        bool follows = g && g->scroll && g->scroll->follow && g->scroll->follow.get() == g->hero.get();
        return std::to_string(before) + " " + std::to_string(after) + " " + std::to_string(ent::l::Fighter::alive) + " " +
               std::to_string(ent::l::Projectile::alive) + (follows ? " camera" : " adrift");
    });
    // The first ally's life figures on the time-bar panel: where they are, and the heart's x.
    s.watch("figures", [] {
        auto* g = Game::inst.get();
        auto ia = g ? g->laboModeIA : nullptr;
        if (!ia || !ia->atb || ia->allies.empty() || ia->atb->trucs.empty() || !ia->allies[0]->texteLife) return std::string("-");
        auto& a = *ia->allies[0];
        double ox = ia->atb->get_x(), oy = ia->atb->get_y();
        char b[160];
        std::snprintf(b, sizeof b, "%d %d %d %d %d %d %d", int(ox + a.texteLife->x), int(oy + a.texteLife->y),
                      int(a.texteLife->get_textWidth()), int(ox + a.texteLifeMax->x), int(a.texteLifeMax->get_textWidth()),
                      int(ox + ia->atb->trucs[0]->x - 14), g->ui->s2d->width);
        return std::string(b);
    });
    // Where the party's figures stand in the battle, in tiles: "x,y" each.
    s.watch("party", [] {
        auto* g = Game::inst.get();
        auto ia = g ? g->laboModeIA : nullptr;
        std::string t;
        if (ia)
            for (auto& a : ia->allies)
                if (a && a->sprite) {
                    char b[40];
                    std::snprintf(b, sizeof b, "%.2f,%.2f ", a->sprite->x, a->sprite->y);
                    t += b;
                }
        return t;
    });
    // The first companion's magic figures: the magic's x, y and width, the "/maximum"'s x.
    s.watch("mp", [] {
        auto* g = Game::inst.get();
        auto ia = g ? g->laboModeIA : nullptr;
        if (!ia || !ia->atb) return std::string("-");
        double ox = ia->atb->get_x(), oy = ia->atb->get_y();
        for (auto& a : ia->allies)
            if (a->kind.tag == ent::EntityKind::ENpc && a->texteMp && a->texteMpMax) {
                char b[96];
                std::snprintf(b, sizeof b, "%d %d %d %d", int(ox + a->texteMp->x), int(oy + a->texteMp->y),
                              int(a->texteMp->get_textWidth()), int(ox + a->texteMpMax->x));
                return std::string(b);
            }
        return std::string("-");
    });
    s.screenshot(250, "menu").screenshot(2150, "bolts").screenshot(2522, "tally");
    auto r = play::play(s);
    ASSERT_EQ(r.watches["party"].size(), size_t(FRAMES)) << "the run ended early";
    // The action menus' pointer shows whole: its arrow's ink never left of the screen's edge.
    {
        int menus = 0, left = 1 << 20;
        for (auto& v : r.watches["pointer"])
            if (v != "-") menus++, left = std::min(left, std::stoi(v));
        EXPECT_GT(menus, 0) << "no action menu settled";
        EXPECT_GE(left, 0) << "the pointer cut by the screen's left edge";
    }
    // The party stands apart: no two of its figures closer than a tile both ways (walked in from
    // the door, the hero stood under Vadid, one figure over the other).
    {
        const std::string& party = r.watches["party"][250];
        std::vector<std::pair<double, double>> at;
        double x = 0, y = 0;
        int n = 0;
        for (const char* p = party.c_str(); std::sscanf(p, "%lf,%lf %n", &x, &y, &n) == 2; p += n) at.push_back({x, y});
        EXPECT_EQ(at.size(), 4u) << party;
        for (size_t i = 0; i < at.size(); i++)
            for (size_t j = i + 1; j < at.size(); j++)
                EXPECT_TRUE(std::abs(at[i].first - at[j].first) >= 1 || std::abs(at[i].second - at[j].second) >= 1) << party;
    }
    // The life figures read on the panel's cream (dark digits, not white ones) and the maximum
    // ends before the heart.
    {
        int lx = 0, ly = 0, lw = 0, mx = 0, mw = 0, heart = 0, hw = 0;
        ASSERT_EQ(std::sscanf(r.watches["figures"][2150].c_str(), "%d %d %d %d %d %d %d", &lx, &ly, &lw, &mx, &mw, &heart, &hw), 7)
            << r.watches["figures"][2150];
        EXPECT_LE(mx + mw, heart) << r.watches["figures"][2150];
        ASSERT_EQ(r.pictures.size(), 3u);
        uint32_t darkest = 0xFF;
        for (int y = ly; y < ly + 8; y++)
            for (int x = lx; x < mx + mw; x++) darkest = std::min(darkest, play::hudPixel(r.pictures[1], hw, x, y) >> 24);
        EXPECT_LT(darkest, 0x80u) << "the life figures' darkest red";
        // The life and its "/maximum" keep a column of the cream between them.
        EXPECT_EQ(lx + lw, mx - 1) << r.watches["figures"][2150];
        uint32_t gap = 0xFF;
        for (int y = ly; y < ly + 8; y++) gap = std::min(gap, play::hudPixel(r.pictures[1], hw, mx - 1, y) >> 24);
        EXPECT_GE(gap, 0x80u) << "ink between the life and its maximum";
        // The magic and its "/maximum" likewise.
        const std::string& m = r.watches["mp"][2150];
        int px = 0, py = 0, pw = 0, sx = 0;
        ASSERT_EQ(std::sscanf(m.c_str(), "%d %d %d %d", &px, &py, &pw, &sx), 4) << m;
        EXPECT_EQ(px + pw, sx - 1) << m;
        uint32_t mpGap = 0xFF, mpInk = 0xFF;
        for (int y = py; y < py + 8; y++) {
            mpGap = std::min(mpGap, play::hudPixel(r.pictures[1], hw, sx - 1, y) >> 24);
            for (int x = px; x < sx - 1; x++) mpInk = std::min(mpInk, play::hudPixel(r.pictures[1], hw, x, y) >> 24);
        }
        EXPECT_LT(mpInk, 0x80u) << "the magic figures' darkest red";
        EXPECT_GE(mpGap, 0x80u) << "ink between the magic and its maximum";
    }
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
    EXPECT_NE(sw.back().find("Vadid 1/"), std::string::npos) << sw.back();
    // What stays alive out of the world is exactly what the level and the script keep until the
    // level's next build: the six top-down robots and Vadid's character (placed by the level with
    // ids, so its tags hold them), and the six laboratory robots the script's handles now name.
    // The hero the battle replaced is not among them: the camera follows the new one.
    size_t b = 0, a = 0, fighters = 0, shots = 0;
    char camera[16] = {};
    const std::string& objects = r.watches["objects"].back();
    ASSERT_EQ(std::sscanf(objects.c_str(), "%zu %zu %zu %zu %15s", &b, &a, &fighters, &shots, camera), 5);
    EXPECT_EQ(b, 0u);
    EXPECT_EQ(a, b + 6 + 1 + 6) << "entities left after the battle";
    EXPECT_STREQ(camera, "camera");
    EXPECT_EQ(fighters, 6u) << "laboratory fighters left after the battle";
    EXPECT_EQ(shots, 0u);
}

// In the dark west end the hall goes dark, the party's blows all miss: the robots win and the
// hero's death starts the game's death sequence. Picture: the battle in the dark.
TEST(PlayTestLabo, InTheDarkThePartyLoses) {
    constexpr int WALK = 40, FRAMES = 1000;
    Scenario s;
    s.screen(480, 270).frames(FRAMES).atChapter(Step::Labo);
    s.call(5, [] {
        auto* g = Game::inst.get();
        for (auto& m : g->state->team) m.life = 1;
        g->hero->life = 2;
        done.clear();
        dark = true;
    });
    // The robots are quick in the dark.
    for (int f = WALK; f < FRAMES; f += 20)
        s.call(f, [] {
            if (auto ia = Game::inst->laboModeIA)
                for (auto& m : ia->monsters) m->stats.speed = 12;
        });
    s.keyDown(WALK, SDLK_LEFT).keyUp(WALK + 130, SDLK_LEFT).keyDown(WALK + 131, SDLK_UP).keyUp(WALK + 160, SDLK_UP);
    for (int f = WALK + 161; f < FRAMES - 1; f++) s.call(f, drive);
    s.watch("battle", battleState);
    s.watch("died", [] {
        auto* g = Game::inst.get();
        return std::string(g && g->logic && g->logic->died ? "died" : "-");
    });
    // The hall without its lights is dark: the script moves the ambient to its dark profile before
    // the battle.
    s.watch("ambient", [] {
        auto* g = Game::inst.get();
        return g && g->env && !g->env->targetName.isNull() ? g->env->targetName.utf8() : std::string("-");
    });
    // The hero's place in the battle, where his blows bring him back.
    s.watch("home", [] {
        auto* h = Game::inst ? dynamic_cast<ent::l::Hero*>(Game::inst->hero.get()) : nullptr;
        char b[40];
        std::snprintf(b, sizeof b, "%.1f %.1f", h ? h->firstPos.x : -1.0, h ? h->firstPos.y : -1.0);
        return std::string(b);
    });
    s.screenshot(400, "dark");
    auto r = play::play(s);
    auto& bw = r.watches["battle"];
    ASSERT_EQ(bw.size(), size_t(FRAMES)) << r.text();
    int on = -1;
    for (int f = 0; f < FRAMES && on < 0; f++)
        if (bw[size_t(f)].rfind("on", 0) == 0) on = f;
    std::printf("dark battle from %d, last %s\n", on, bw.back().c_str());
    ASSERT_GT(on, 0);
    EXPECT_NE(r.watches["ambient"][size_t(on - 30)], "laboDark");
    EXPECT_EQ(r.watches["ambient"][size_t(on)], "laboDark");
    // He fights from the party's row by the carpet, not from the dark end by the wall where he
    // stepped in.
    EXPECT_EQ(r.watches["home"][size_t(on)], "14.5 9.9");
    EXPECT_EQ(r.watches["died"].back(), "died") << bw.back();
}

// The developer's N in the battle: nothing outside developer mode; with the settings' developer
// flag, the laboratory hero's blow on every robot on screen, the party spared.
TEST(PlayTestLabo, DeveloperNStrikesTheRobots) {
    constexpr int WALK = 40, PLAIN = 200, DEV = 220, FRAMES = 240;
    Scenario s;
    s.screen(480, 270).frames(FRAMES).atChapter(Step::Labo);
    s.keyDown(WALK, SDLK_UP).keyUp(WALK + 60, SDLK_UP);
    s.keyDown(PLAIN, SDLK_n).keyUp(PLAIN + 2, SDLK_n);
    s.call(DEV - 5, [] { GameProps::Props->set(rt::String("dev"), true); });
    s.keyDown(DEV, SDLK_n).keyUp(DEV + 2, SDLK_n);
    // "robots <life each, by name> party <life each>": a robot that fell is missing.
    s.watch("lives", [] {
        auto ia = Game::inst ? Game::inst->laboModeIA : nullptr;
        if (!ia) return std::string("-");
        std::string out = "robots";
        for (auto& m : ia->monsters) out += " " + m->kind.name.utf8() + ":" + std::to_string(m->life);
        out += " party";
        for (auto& a : ia->allies) out += " " + std::to_string(a->life);
        return out;
    });
    auto r = play::play(s);
    auto& w = r.watches["lives"];
    ASSERT_EQ(w.size(), size_t(FRAMES)) << r.text();
    ASSERT_NE(w[PLAIN - 1], "-") << "the battle did not start";
    EXPECT_EQ(w[PLAIN + 4], w[PLAIN - 1]) << "N outside developer mode";
    // Each robot has less life than before, or has fallen; the party's lives are as they were.
    auto parse = [](const std::string& t) {
        std::map<std::string, int> robots;
        std::string party = t.substr(t.find(" party"));
        std::istringstream in(t.substr(7, t.find(" party") - 7));
        for (std::string item; in >> item;) robots[item.substr(0, item.find(':'))] += std::stoi(item.substr(item.find(':') + 1));
        return std::make_pair(robots, party);
    };
    auto [before, partyBefore] = parse(w[DEV - 1]);
    auto [after, partyAfter] = parse(w[DEV + 4]);
    ASSERT_FALSE(before.empty()) << w[DEV - 1];
    for (auto& [name, life] : before)
        if (after.count(name)) {
            EXPECT_LT(after[name], life) << name << ": " << w[DEV - 1] << " -> " << w[DEV + 4];
        }
    EXPECT_EQ(partyAfter, partyBefore);
}

}  // namespace labo_play_test

namespace labo_play_test {

namespace {

std::string rulesOut;  // the failed checks of the rules scenario, "ok" when none
bool rulesRan = false;

ent::l::Ally* allyNamed(logic::LaboModeIA& ia, const char* n) {
    for (auto& a : ia.allies)
        if (n ? a->is(n) : a->kind.tag == ent::EntityKind::EHero) return a.get();
    return nullptr;
}

ent::l::Mob* robotNamed(logic::LaboModeIA& ia, const char* n) {
    for (auto& m : ia.monsters)
        if (m->isNamed(ent::EntityKind::EMob, n)) return m.get();
    return nullptr;
}

// The rules checked in the running battle, once, as soon as it runs: first gauges, hit frames,
// frozen bars, one full bar a frame in order, command lists by kind and points, dropped commands,
// the wait's gauge, the robots' candidates, the floor's clock. The robots are held still.
void rules() {
    auto* g = Game::inst.get();
    if (rulesRan || !g || !g->laboModeIA) return;
    rulesRan = true;
    auto& ia = *g->laboModeIA;
    std::string out;
    auto check = [&](bool ok, const std::string& what) {
        if (!ok) out += what + "; ";
    };
    for (auto& m : ia.monsters) {
        m->stats.speed = 0;
        m->timeBattle = 0;
    }
    auto* hero = allyNamed(ia, nullptr);
    auto* deza = allyNamed(ia, "Deza");
    auto* rariza = allyNamed(ia, "Rariza");
    check(hero && deza && rariza && ia.monsters.size() == 6, "fighters");
    if (!hero || !deza || !rariza) {
        rulesOut = out;
        return;
    }
    for (auto& a : ia.allies) check(a->timeBattle >= 500 && a->timeBattle < 560, "first gauge " + std::to_string(a->timeBattle));
    // Hit frames by kind.
    struct {
        ent::l::Fighter* f;
        int want;
    } frames[] = {{hero, 2}, {deza, 4}, {rariza, 3}, {robotNamed(ia, "ZTankBot"), 7}, {robotNamed(ia, "ZTurret"), 4},
                  {robotNamed(ia, "ZSoldierBot"), 3}, {robotNamed(ia, "ZSpiderBot"), 3}, {robotNamed(ia, "ZMotherBrain"), 3}};
    for (auto& c : frames) check(c.f && c.f->getHitFrame() == c.want, "hit frame " + std::to_string(c.want));
    // Frozen: the owner in a sub-menu stops every bar; a fighter without life keeps 0.
    auto owner = ia.laboUI->owner;
    ia.laboUI->owner = rt::Ref<ent::l::Ally>(deza);
    ia.sousMenuOrSelect = true;
    double before = hero->timeBattle;
    check(hero->updateTimeBattle(1) == before, "sub-menu freezes");
    ia.sousMenuOrSelect = false;
    check(hero->updateTimeBattle(1) > before, "main menu lets time flow");
    ia.laboUI->owner = owner;
    int32_t life = rariza->life;
    rariza->life = 0;
    rariza->updateTimeBattle(1);
    check(rariza->timeBattle == 0, "a fighter without life keeps 0");
    rariza->life = life;
    // Full bars served one a frame in order: the hero, then Deza's line before Rariza's.
    ia.waitingAllies.clear();
    ia.laboUI->freeOwner();
    for (auto& a : ia.allies) a->timeBattle = 999.999;
    ia.update(1);
    check(ia.waitingAllies.size() == 1 && ia.waitingAllies[0].get() == hero, "hero first");
    ia.update(1);
    check(ia.waitingAllies.size() == 2 && ia.waitingAllies[1].get() == ia.allies[1].get(), "second ally next frame");
    // Command lists: the hero's three with combo choosable now that two wait; Deza's by points.
    auto he = ia.laboUI->mainEntries(rt::Ref<ent::l::Ally>(hero));
    check(he.size() == 3 && he[1].callb, "hero's list with combo");
    auto& tp = *g->state->teamPersist;
    struct {
        int ap, unlock;
        ui::Icon::Kind first;
        bool power, charge;
    } lists[] = {{0, 0, ui::Icon::Att, true, true},     {1, 0, ui::Icon::Power1, true, false},
                 {2, 0, ui::Icon::Power2, false, false}, {2, 1, ui::Icon::Power2, true, false},
                 {3, 1, ui::Icon::Power3, false, false}, {3, 2, ui::Icon::Power3, true, false},
                 {4, 2, ui::Icon::Att, true, false}};
    int keepAp = deza->ap, keepUnlock = tp[rt::String("Deza")].unlock;
    for (auto& c : lists) {
        deza->ap = c.ap;
        tp[rt::String("Deza")].unlock = c.unlock;
        auto e = ia.laboUI->mainEntries(rt::Ref<ent::l::Ally>(deza));
        std::string tag = "Deza's list ap " + std::to_string(c.ap) + " unlock " + std::to_string(c.unlock);
        check(e.size() == 4 && e[0].ico && e[0].ico->kind == c.first && bool(e[0].callb) == c.power &&
                  bool(e[1].callb) == c.charge,
              tag);
    }
    deza->ap = 1;
    check(ia.laboUI->mainEntries(rt::Ref<ent::l::Ally>(deza))[0].text.utf8().find("[1]") != std::string::npos, "cost shown");
    deza->ap = keepAp;
    tp[rt::String("Deza")].unlock = keepUnlock;
    // Dropped commands: an attack without target, an attack on a dead robot.
    ia.waitingActions.clear();
    ia.waitingActions.push_back({logic::WAIT_ACTION::ATTACK, rt::Ref<ent::l::Ally>(deza), -1, nullptr});
    ia.laboUI->nextAction();
    check(!ia.isActionRunning && ia.waitingActions.empty(), "attack without target dropped");
    auto* spider = robotNamed(ia, "ZSpiderBot");
    int32_t spiderLife = spider->life;
    spider->life = 0;
    ia.waitingActions.push_back({logic::WAIT_ACTION::ATTACK, rt::Ref<ent::l::Ally>(deza), -1, rt::Ref<ent::l::Fighter>(spider)});
    ia.laboUI->nextAction();
    check(!ia.isActionRunning && ia.waitingActions.empty(), "attack on a dead robot dropped");
    spider->life = spiderLife;
    // A wait runs at once and leaves the gauge at 600.
    ia.waitingActions.push_back({logic::WAIT_ACTION::WAIT, rt::Ref<ent::l::Ally>(hero), -1, nullptr});
    ia.laboUI->nextAction();
    check(!ia.isActionRunning && hero->timeBattle == 600 && !ia.isWaiting(hero), "wait leaves 600");
    // Candidates: a confused robot aims at other living robots but the Mother Brain; else the allies.
    auto* tank = robotNamed(ia, "ZTankBot");
    tank->isConfuse = true;
    auto cands = tank->candidates();
    bool ok = cands.size() == 4;
    for (auto& c : cands) ok = ok && c.get() != tank && !c->isNamed(ent::EntityKind::EMob, "ZMotherBrain");
    check(ok, "confused candidates " + std::to_string(cands.size()));
    tank->isConfuse = false;
    cands = tank->candidates();
    check(cands.size() == ia.allies.size() && cands[0].get() == hero, "candidates: the allies in order");
    // The floor's clock: live below 0, off below -60 and back to 180.
    ia.timeElectric = 0.5;
    ia.updateElectric(1);
    check(ia.currentElectric, "floor live");
    ia.updateElectric(61);
    check(!ia.currentElectric && ia.timeElectric == 180, "floor off again");
    // Two blows in a row on one robot: the second replaces the first's animation; both units come back.
    auto* soldier = robotNamed(ia, "ZSoldierBot");
    int lock = ia.lock;
    soldier->tHurt(hero, 0.0001);
    soldier->tHurt(hero, 0.0001);
    check(ia.lock == lock + 2, "two units taken");
    // Timed effects on the hero: the ice armour and the fire aura, counted by the steps below.
    rariza->armor(hero);
    rariza->firePower(hero);
    rulesOut = out.empty() ? "ok" : out;
}

// The effects' countdowns: every frame the timers of the hero; a sub-menu stops the armour's, not
// the aura's; a running action stops both.
std::string timers() {
    auto* g = Game::inst.get();
    if (!g || !g->laboModeIA) return "-";
    auto* hero = allyNamed(*g->laboModeIA, nullptr);
    if (!hero) return "-";
    char b[64];
    std::snprintf(b, sizeof b, "%.0f %.0f", hero->timerIceArmor, hero->timerFirePower);
    return b;
}

}  // namespace

// The rules in the running battle (robots held still, no player): see `rules`; then the lock
// units of two blows on one robot all come back.
TEST(PlayTestLabo, RulesInTheRunningBattle) {
    constexpr int WALK = 40, FRAMES = 400;
    Scenario s;
    s.screen(480, 270).frames(FRAMES).atChapter(Step::Labo);
    s.keyDown(WALK, SDLK_UP).keyUp(WALK + 60, SDLK_UP);
    for (int f = WALK; f < FRAMES; f++) s.call(f, rules);
    s.watch("rules", [] { return rulesOut; });
    s.watch("timers", timers);
    s.call(200, [] { Game::inst->laboModeIA->sousMenuOrSelect = true; });
    s.call(250, [] {
        auto ia = Game::inst->laboModeIA;
        ia->sousMenuOrSelect = false;
        ia->set_isActionRunning(rt::Ref<ent::l::Fighter>(ia->allies[0]));
    });
    s.call(300, [] { Game::inst->laboModeIA->set_isActionRunning(nullptr); });
    s.watch("lock", [] {
        auto* g = Game::inst.get();
        return g && g->laboModeIA ? std::to_string(g->laboModeIA->lock) : std::string("-");
    });
    auto r = play::play(s);
    auto& rw = r.watches["rules"];
    ASSERT_EQ(rw.size(), size_t(FRAMES)) << r.text();
    EXPECT_EQ(rw.back(), "ok");
    EXPECT_EQ(r.watches["lock"].back(), "0");
    // The timers at frames 200 and 249 (sub-menu), 251 and 299 (an action runs), 301 and 350.
    auto& tw = r.watches["timers"];
    auto at = [&](int f) {
        double a = 0, p = 0;
        std::sscanf(tw[size_t(f)].c_str(), "%lf %lf", &a, &p);
        return std::pair<double, double>(a, p);
    };
    std::printf("timers: %s\n", tw[200].c_str());
    EXPECT_GT(at(200).first, 0);
    EXPECT_EQ(at(249).first, at(201).first) << "the armour stands while a sub-menu is open";
    EXPECT_LT(at(249).second, at(201).second) << "the aura runs in a sub-menu";
    EXPECT_EQ(at(299).first, at(252).first) << "an action stops the armour";
    EXPECT_EQ(at(299).second, at(252).second) << "an action stops the aura";
    EXPECT_LT(at(350).first, at(302).first);
    EXPECT_LT(at(350).second, at(302).second);
}

}  // namespace labo_play_test
