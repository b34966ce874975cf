// Play-tests of the shoot-em-up in the real program: the chapter "Shoot" loaded from its slot as a
// player continues, flown by keys (the pilot follows the lowest monster, firing) and by touch (a
// finger drags the craft, which fires on its own): the waves come and are shot down, a weapon
// pick-up raises the weapon, an ally's special hits a row, the boss dies and the script leaves the
// level; another run loses all its life and reaches the game over; "Shoot2" brings the boss with
// doubled life, whose death pays its loot; monsters whose attack is the top of the int range take
// the craft's whole life with one blow. Pictures of the level in flight and of a boss's end.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "cdb/Index.h"
#include "cdb/Parser.h"
#include "ent/Drop.h"
#include "ent/s/Hero.h"
#include "ent/s/Mob.h"
#include "ent/s/monsters/Bosses.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/GameProps.h"
#include "game/MonsterRowCheck.h"
#include "game/Scroll.h"
#include "game/State.h"
#include "h3d/Engine.h"
#include "h3d/impl/GlDriver.h"
#include "h3d/scene/Object.h"
#include "h3d/scene/Scene.h"
#include "h3d/Camera.h"
#include "h3d/Matrix.h"
#include "h3d/col/Bounds.h"
#include "game/Sprite3d.h"
#include "logic/Logic.h"
#include "map/ShootLevel3d.h"
#include "play/harness.h"
#include "play/shooter_pilot.h"
#include "rt/Error.h"
#include "sdl/Window.h"
#include "ui/LevelUp.h"
#include "ui/SelectMenu.h"
#include "ui/UI.h"

namespace shooter_play_test {

using play::Scenario;

namespace {

using shooter_pilot::bossOf;
using shooter_pilot::heroOf;
using shooter_pilot::levelOf;

// The flight: part, rows, monsters, hero life and weapon, the boss's life, drops about.
std::string flight() {
    auto* l = levelOf();
    auto* h = heroOf();
    if (!l || !h) return Game::inst && Game::inst->level ? "left " + Game::inst->level->id().utf8() : "-";
    int mobs = 0, drops = 0, ups = 0, gold105 = 0, lives = 0;
    for (auto& e : Game::inst->entities) {
        if (e->isRemoved()) continue;
        if (dynamic_cast<ent::s::Mob*>(e.get())) mobs++;
        if (auto* d = dynamic_cast<ent::Drop*>(e.get())) {
            drops++;
            if (d->dropKind.tag == ent::DropKind::ShootUp) ups++;
            if (d->dropKind.tag == ent::DropKind::Life) lives++;
            if (d->dropKind.tag == ent::DropKind::Gold && d->dropKind.amount == 105) gold105++;
        }
    }
    auto* b = bossOf();
    std::string few;
    if (true) {
        char t[200];
        std::snprintf(t, sizeof t, " hero %.1f,%.1f,%.1f cam %.1f,%.1f shots %d st%d ml%d sl%d ad%.0f k%d t%d", h->sprite->x, h->sprite->y,
                      h->sprite->get_z(), Game::inst->scroll->x, Game::inst->scroll->y, int(h->weapons.size()), int(h->state),
                      h->moveLock, h->scriptLock, h->attackDelay, h->K && h->K->down.attack, h->touchSteering());
        few += t;
    }
    if (mobs <= 3)
        for (auto& e : Game::inst->entities)
            if (auto* m = dynamic_cast<ent::s::Mob*>(e.get()); m && !m->isRemoved()) {
                char t[120];
                std::snprintf(t, sizeof t, " [%s s%d %.1f,%.1f,%.1f l%d]", m->kind.name.utf8().c_str(), int(m->state), m->sprite->x,
                              m->sprite->y, m->sprite->get_z(), m->life);
                few += t;
            }
    char s[200];
    std::snprintf(s, sizeof s, "part %d rows %d mobs %d life %d weapon %d boss %d/%d drops %d up %d lives %d gold105 %d dead %d",
                  l->currentPart, int(l->waves.size()), mobs, h->life, h->weaponLevel, b ? b->life : -1, b ? b->maxLife : -1,
                  drops, ups, lives, gold105, h->isDead() ? 1 : 0);
    return s + few;
}

struct Pilot {
    bool left = false, right = false, fire = false, confirm = false;
};
Pilot pilot;

// One frame of the keys' flight: under the lowest awake monster (the boss first), firing; the
// level-up screen is closed by confirm.
void steer() {
    // The level-up screen a kill may bring waits for confirm.
    bool levelUp = false;
    if (Game::inst && Game::inst->ui)
        for (auto& w : Game::inst->ui->windows)
            if (auto* u = dynamic_cast<ui::LevelUp*>(w.get()); u && u->waiting) levelUp = true;
    play::holdKey(pilot.confirm, levelUp, SDLK_RETURN);
    auto* h = heroOf();
    auto* l = levelOf();
    if (!h || !l || h->isDead()) {
        play::holdKey(pilot.left, false, SDLK_LEFT);
        play::holdKey(pilot.right, false, SDLK_RIGHT);
        play::holdKey(pilot.fire, false, SDLK_f);
        return;
    }
    ent::s::Mob* aim = shooter_pilot::targetOf();
    double dx = aim ? aim->sprite->x - h->sprite->x : 0;
    play::holdKey(pilot.left, dx < -0.3, SDLK_LEFT);
    play::holdKey(pilot.right, dx > 0.3, SDLK_RIGHT);
    play::holdKey(pilot.fire, true, SDLK_f);
}

// The flight hastened: the rows' monsters die as they come, the boss at a blow once it stands.
void hasten() {
    Game* g = Game::inst.get();
    if (!g) return;
    for (auto& f : std::vector<rt::Ref<ent::FighterBase>>(g->fighters)) {
        auto* m = dynamic_cast<ent::s::Mob*>(f.get());
        if (!m || m->isRemoved() || m->state == ent::s::MobState::Dead) continue;
        if (!m->isBoss()) {
            m->set_state(ent::s::MobState::Dead);
        } else if (m->state == ent::s::MobState::Stand && m->life > 0) {
            m->life = 1;
            m->isBlinking = false;
            m->hurt(g->hero.get(), ent::Entity::defaultWeapon(0));
        }
    }
}

int firstWith(const std::vector<std::string>& w, const std::string& part) {
    for (size_t f = 0; f < w.size(); f++)
        if (w[f].find(part) != std::string::npos) return int(f);
    return -1;
}

// The number after `key` in a watch line (-99 when absent).
int numberAfter(const std::string& line, const std::string& key) {
    size_t at = line.find(key + " ");
    return at == std::string::npos ? -99 : std::atoi(line.c_str() + at + key.size() + 1);
}

// The program's GL context is lost: the window makes a new one and the engine and game rebuild.
void dropContext() {
    if (sdl::Window::windows.empty() || !sdl::Window::windows.front()->recreateContext()) rt::throwError(rt::String("No new GL context"));
    auto* gl = dynamic_cast<h3d::impl::GlDriver*>(h3d::Engine::CURRENT->driver.get());
    if (!gl) rt::throwError(rt::String("Not a GL driver"));
    gl->restoreContext();
}

// The parts' scroll: current and next part, each part's offset and its chunks shown.
std::string partsWatch() {
    auto* l = levelOf();
    if (!l) return "-";
    std::string s = std::to_string(l->currentPart) + ">" + std::to_string(l->nextPart);
    for (auto& p : l->parts) {
        int shown = 0;
        for (auto& c : p.chunks) shown += c->root->get_visible() ? 1 : 0;
        char t[64];
        std::snprintf(t, sizeof t, " %.2f/%d/%d@%.2f", p.pos, p.h, shown, p.chunks.empty() ? 0.0 : p.chunks[0]->root->y);
        s += t;
    }
    return s;
}

// The mean difference of two pictures' colour channels, 0 to 255.
double meanDifference(const play::Report::Picture& a, const play::Report::Picture& b) {
    if (a.rgba.size() != b.rgba.size() || a.rgba.empty()) return 255;
    double sum = 0;
    for (size_t i = 0; i < a.rgba.size(); i++)
        if (i % 4 != 3) sum += std::abs(int(a.rgba[i]) - int(b.rgba[i]));
    return sum / double(a.rgba.size() / 4 * 3);
}

// The share of a picture's pixels that are plainly green (a meadow's grass and moss).
double greenShare(const play::Report::Picture& p) {
    size_t green = 0, n = p.rgba.size() / 4;
    for (size_t i = 0; i < n; i++) {
        int r = p.rgba[i * 4], g = p.rgba[i * 4 + 1], b = p.rgba[i * 4 + 2];
        if (g > r + 16 && g > b) green++;
    }
    return n ? double(green) / double(n) : 0;
}

}  // namespace

TEST(PlayTestShooter, KeysFlyTheWavesTheBossAndLeave) {
    Scenario s;
    // The pyramid comes at frame 2,998 in both builds.
    const int N = 3150;
    s.halfScreen().atChapter(Step::Shoot).frames(N).watch("flight", flight);  // the gallery's size
    // The craft keeps its life: this run is about the level's course, the next about dying.
    s.call(5, [] { GameProps::Props->set("godMode", true); });
    // The boss, whose fight is the fights' play-test's, falls at a blow once it stands.
    for (int f = 10; f < N; f++)
        s.call(f, [] {
            steer();
            if (bossOf()) hasten();
        });
    // A weapon pick-up in the craft's way, and Deza's special on the first row.
    s.call(400, [] {
        ent::DropKind k;
        k.tag = ent::DropKind::ShootUp;
        if (auto* h = heroOf()) rt::create<ent::Drop>(k, h->sprite->x, h->sprite->y);
    });
    s.call(420, [] {
        if (auto* h = heroOf()) h->unlockSpecial(rt::String("Deza"), 0);
    });
    s.screenshot(330, "flight");
    auto r = play::play(s);
    auto& w = r.watches["flight"];
    ASSERT_EQ(w.size(), size_t(N)) << r.text();
    int rows = firstWith(w, "rows 1 "), weapon = firstWith(w, "weapon 1"), part = firstWith(w, "part 1 ");
    int boss = -1, left = firstWith(w, "left Pyramid");
    for (int f = 0; f < N; f++)
        if (numberAfter(w[f], "boss") > 0) {
            boss = f;
            break;
        }
    EXPECT_GE(rows, 0) << r.text();
    EXPECT_GE(weapon, 400);
    EXPECT_GT(part, rows);
    EXPECT_GT(boss, part);
    EXPECT_GT(left, boss) << (boss >= 0 ? w[size_t(boss)] : "") << "\n" << w[size_t(N - 1)];
    EXPECT_EQ(r.facts.level, "Pyramid");
    // The rows alone last half a minute and more (the boss's whole cycle comes on top).
    EXPECT_GE(boss, 1800);
    std::printf("the flight: the boss at frame %d, the pyramid at %d\n", boss, left);
    // The first part's meadow is flown over green: a scrolled part keeps the soils of its own
    // rows (grass along the river), not those of the rows its chunks pass over (the plateau's
    // sand and rock ridges).
    ASSERT_EQ(r.pictures.size(), 1u);
    EXPECT_EQ(w[330].rfind("part 0 ", 0), 0u) << w[330];
    EXPECT_GT(greenShare(r.pictures[0]), 0.5);
    // The Vedids of the row coming in wear their own purples, not a bright magenta.
    int magenta = 0;
    for (int y = 0; y < 360; y++)
        for (int x = 0; x < 640; x++) {
            uint32_t c = r.pictures[0].at(x, y);
            int red = int(c >> 24), green = int(c >> 16 & 0xFF), blue = int(c >> 8 & 0xFF);
            magenta += red > 150 && blue > 150 && green < 110;
        }
    EXPECT_EQ(magenta, 0);
}

TEST(PlayTestShooter, TouchDragsTheCraftWhichFiresOnItsOwn) {
    Scenario s;
    const int N = 900;
    s.screen(640, 360).atChapter(Step::Shoot).frames(N).watch("flight", flight);
    s.call(5, [] { GameProps::Props->set("godMode", true); });
    // A finger sweeps the craft from one side of the band to the other.
    s.fingerDown(60, 0.5f, 0.8f);
    for (int f = 61; f < N - 10; f += 4) {
        double t = (f - 61) / 160.0;
        double x = 0.5 + 0.35 * std::sin(t * 6.2831853);
        s.fingerMove(f, float(x), 0.8f);
    }
    auto r = play::play(s);
    auto& w = r.watches["flight"];
    ASSERT_EQ(w.size(), size_t(N)) << r.text();
    // Monsters came in rows and some were shot down without a key pressed.
    int most = 0, last = numberAfter(w[size_t(N - 1)], "mobs");
    for (auto& line : w) most = std::max(most, numberAfter(line, "mobs"));
    EXPECT_GT(most, 0) << r.text();
    EXPECT_TRUE(last < most || firstWith(w, "rows 2") >= 0) << w[size_t(N - 1)];
    EXPECT_GE(firstWith(w, "rows 2"), 0) << w[size_t(N - 1)];
}

TEST(PlayTestShooter, LosingAllLifeEndsInTheGameOver) {
    Scenario s;
    const int N = 900;
    s.screen(640, 360).atChapter(Step::Shoot).frames(N).watch("flight", flight).watch("menu", [] {
        Game* g = Game::inst.get();
        if (!g || !g->ui) return std::string("-");
        for (auto& w : g->ui->windows)
            if (auto* m = dynamic_cast<ui::SelectMenu*>(w.get())) return std::string("menu ") + std::to_string(m->texts.size());
        return std::string("none");
    });
    // A craft at its last point of life is hit by a monster.
    s.call(200, [] {
        auto* h = heroOf();
        h->life = 1;
        auto w = ent::Entity::defaultWeapon(0);
        for (auto& f : Game::inst->fighters)
            if (auto* m = dynamic_cast<ent::s::Mob*>(f.get())) {
                h->hurt(m, w);
                break;
            }
    });
    auto r = play::play(s);
    auto& w = r.watches["flight"];
    ASSERT_EQ(w.size(), size_t(N)) << r.text();
    int dead = firstWith(w, "dead 1");
    EXPECT_GE(dead, 200) << r.text();
    EXPECT_EQ(r.facts.life, 0);
    // The death animation ends in the rules' death: the game-over menu.
    auto& menu = r.watches["menu"];
    int shown = firstWith(menu, "menu ");
    EXPECT_GT(shown, dead) << r.text();
}

// Every monster row's attack is the largest a row may hold (a million): the damage formula's figure
// for it lies far past the int range, and the first blow that reaches the craft, flown by the keys
// under the monsters, takes its whole life (it dealt 1 when the conversion to an int went past the
// range).
TEST(PlayTestShooter, AGiantsBlowTakesTheCraftsWholeLife) {
    Scenario s;
    const int N = 600;
    s.screen(640, 360).atChapter(Step::Shoot).frames(N).watch("craft", [] {
        auto* h = heroOf();
        return h ? std::to_string(h->life) : std::string("-");
    });
    s.call(5, [] {
        for (auto& row : Data::monster->all->items) cdb::setMember(row, rt::String("attack"), rt::Value(int32_t(monster_row::MAX_FIGURE)));
    });
    for (int f = 10; f < N; f++) s.call(f, steer);
    auto r = play::play(s);
    auto& w = r.watches["craft"];
    ASSERT_EQ(w.size(), size_t(N)) << r.text();
    std::vector<std::string> lives;
    for (auto& l : w)
        if (l != "-" && (lives.empty() || lives.back() != l)) lives.push_back(l);
    ASSERT_GE(lives.size(), 2u) << "never hit\n" << r.text();
    EXPECT_GT(std::atoi(lives[0].c_str()), 1);
    EXPECT_EQ(lives[1], "0");
}

TEST(PlayTestShooter, RebossBringsTheBossWithDoubledLifeAndItsLoot) {
    Scenario s;
    const int N = 900;
    // The replay's chapter restarts elsewhere when loaded; the level is entered again with the
    // replay's flag, as the story's second visit does.
    s.screen(640, 360).atChapter(Step::Shoot).frames(N).watch("flight", flight);
    s.call(5, [] {
        GameProps::Props->set("godMode", true);
        Game::inst->logic->setFlag(rt::String("reboss"));
        Game::inst->logic->setLevel(rt::String("Shooter"), rt::String("start"));
    });
    // A key tap turns the touch pad off: the craft then fires only while a key holds it.
    s.keyDown(20, SDLK_LEFT).keyUp(22, SDLK_LEFT);
    // Once the boss stands, a blow far past its life.
    for (int f = 400; f < 700; f += 20)
        s.call(f, [] {
            auto* b = bossOf();
            if (!b || b->state != ent::s::MobState::Stand || b->life <= 0) return;
            auto w = ent::Entity::defaultWeapon(0);
            w->set(rt::String("damageFactor"), rt::Value(1000.0));
            b->isBlinking = false;
            // Brought down into the middle of the view, for the picture of its end.
            b->sprite->set_y(Game::inst->scroll->y - 3);
            b->hurt(Game::inst->hero.get(), w);
        });
    s.screenshot(540, "explosion").screenshot(700, "fragments");
    auto r = play::play(s);
    auto& w = r.watches["flight"];
    ASSERT_EQ(w.size(), size_t(N)) << r.text();
    int boss = -1;
    for (int f = 0; f < N; f++)
        if (numberAfter(w[f], "boss") > 0) {
            boss = f;
            break;
        }
    ASSERT_GE(boss, 0) << w[size_t(N - 1)];
    EXPECT_EQ(numberAfter(w[size_t(boss)], "boss"), 32000) << w[size_t(boss)];  // twice the row's 16000
    int loot = firstWith(w, "gold105 4");
    EXPECT_GT(loot, boss) << w[size_t(N - 1)];
    if (loot >= 0) {
        EXPECT_GE(numberAfter(w[size_t(loot)], "lives"), 4);  // a minion may leave one more
        EXPECT_EQ(numberAfter(w[size_t(loot)], "up"), 2);  // the weapon at level 0
    }
}

// The GL context is lost twice: while part 0 repeats, and while the script waits for the next
// part to scroll in. Each time the level is rebuilt on the new context where its scroll stood
// (offsets, shown chunks, the pending part change), the picture comes back as it was, and the
// flight goes on to the boss and the pyramid (hastened past the first loss: the rows and the boss fall
// at once).
TEST(PlayTestShooter, ALostContextRebuildsTheLevelWhereItsScrollStood) {
    Scenario s;
    const int N = 1900, lost = 150;
    s.screen(640, 360).atChapter(Step::Shoot).frames(N).watch("flight", flight).watch("parts", partsWatch);
    s.call(5, [] { GameProps::Props->set("godMode", true); });
    static int pendingDrop;
    pendingDrop = -1;
    for (int f = 10; f < N; f++)
        s.call(f, [f] {
            steer();
            // Past the first loss the flight is hastened: its rows are taken away as they come,
            // and the boss is felled by a blow once it stands.
            if (f > lost) hasten();
            auto* l = levelOf();
            if (f == lost || (pendingDrop < 0 && l && l->nextPart > l->currentPart)) {
                if (f != lost) pendingDrop = f;
                dropContext();
            }
        });
    s.watch("drop", [] { return std::to_string(pendingDrop); });
    s.screenshot(lost - 4, "before2").screenshot(lost - 1, "before").screenshot(lost, "after");
    auto r = play::play(s);
    auto& w = r.watches["flight"];
    auto& parts = r.watches["parts"];
    ASSERT_EQ(w.size(), size_t(N)) << r.text();
    // The scroll goes on from where it stood: one frame's step past the frame before the loss.
    EXPECT_EQ(parts[lost - 1].substr(0, 4), parts[lost].substr(0, 4)) << parts[lost - 1] << "\n" << parts[lost];
    double before = 0, after = 0;
    int h = 0;
    ASSERT_EQ(std::sscanf(parts[lost - 1].c_str(), "%*s %lf/%d", &before, &h), 2) << parts[lost - 1];
    ASSERT_EQ(std::sscanf(parts[lost].c_str(), "%*s %lf", &after), 1) << parts[lost];
    double step = after - before;
    if (step < 0) step += h;  // the lone part jumped back by its height meanwhile
    EXPECT_NEAR(step, 0.3, 0.011) << parts[lost - 1] << "\n" << parts[lost];
    // The picture after the loss differs from the one before no more than two frames of flight do.
    ASSERT_EQ(r.pictures.size(), 3u) << r.text();
    double flightStep = meanDifference(r.pictures[0], r.pictures[1]), acrossLoss = meanDifference(r.pictures[1], r.pictures[2]);
    EXPECT_LT(acrossLoss, flightStep * 2 + 1) << flightStep << " " << acrossLoss;
    // The second loss came while the part change was pending; the change still came after it.
    int drop = std::atoi(r.watches["drop"][size_t(N - 1)].c_str());
    ASSERT_GT(drop, lost) << w[size_t(N - 1)];
    EXPECT_EQ(parts[size_t(drop - 1)].substr(0, 3), "0>1") << parts[size_t(drop - 1)];
    EXPECT_EQ(parts[size_t(drop)].substr(0, 3), "0>1") << parts[size_t(drop)];
    int part = firstWith(w, "part 1 "), left = firstWith(w, "left Pyramid"), boss = -1;
    for (int f = 0; f < N; f++)
        if (numberAfter(w[f], "boss") > 0) {
            boss = f;
            break;
        }
    EXPECT_GT(part, drop) << w[size_t(N - 1)];
    EXPECT_GT(boss, part);
    EXPECT_GT(left, boss) << w[size_t(N - 1)];
    EXPECT_EQ(r.facts.level, "Pyramid");
}

// One monster of each kind lined up ahead of the craft, awake: seen from above, the Vedid reads at
// about the size of the others (the box its model covers on the screen, against theirs) and shows
// that much of its purples (drawn at the size of its model's parts, 1.6 times smaller, it covered a
// third of their mean box and showed a quarter as many purple pixels). The Vovuz shows its pinks
// (red over blue over green), which neither the grass, the water, the earth nor the other monsters
// have (green, it all but vanished on the meadow).
std::vector<rt::Ref<ent::s::Mob>> lineUp;

std::string lineUpWatch() {
    auto* g = Game::inst.get();
    auto* scene = g ? dynamic_cast<h3d::scene::Scene*>(g->s3d.get()) : nullptr;
    if (!scene || !scene->camera || !scene->camera->m) return "-";
    std::string out;
    for (auto& mob : lineUp) out += shooter_pilot::screenBox(mob, mob->kind.name.utf8(), 480, 270);
    return out;
}

TEST(PlayTestShooter, EachMonsterKindReadsAtTheSizeOfTheOthers) {
    Scenario s;
    s.screen(480, 270).atChapter(Step::Shoot).frames(60).watch("lineUp", lineUpWatch);
    s.call(20, [] { shooter_pilot::lineUpFlock(lineUp, 6); });
    s.screenshot(50, "lineUp");
    s.call(55, [] { lineUp.clear(); });
    auto r = play::play(s);
    ASSERT_EQ(r.pictures.size(), 1u) << r.text();
    EXPECT_TRUE(r.errors.empty()) << r.text();
    const std::string& boxes = r.watches["lineUp"][50];
    std::map<std::string, std::array<int, 4>> box;
    for (size_t at = 0; at < boxes.size();) {
        char name[32];
        std::array<int, 4> b{};
        int used = 0;
        if (std::sscanf(boxes.c_str() + at, "%31s %d %d %d %d;%n", name, &b[0], &b[1], &b[2], &b[3], &used) != 5 || used == 0) break;
        box[name] = b;
        at += size_t(used);
    }
    ASSERT_EQ(box.size(), 4u) << boxes;
    auto area = [&box](const char* k) { return double(box[k][2] - box[k][0]) * (box[k][3] - box[k][1]); };
    double others = (area("SVovuz") + area("SZozodevov") + area("SPumpkin")) / 3;
    EXPECT_GT(area("SVedid"), 0.6 * others) << boxes;
    // The pixels of a kind's box that pass a colour test.
    const auto& p = r.pictures[0];
    auto count = [&p, &box](const char* k, bool (*is)(int red, int green, int blue)) {
        auto& v = box[k];
        int n = 0;
        for (int y = std::max(0, v[1]); y < std::min(p.height, v[3]); y++)
            for (int x = std::max(0, v[0]); x < std::min(p.width, v[2]); x++) {
                uint32_t c = p.at(x, y);
                n += is(int(c >> 24), int(c >> 16 & 0xFF), int(c >> 8 & 0xFF));
            }
        return n;
    };
    // The Vedid's purples (red and blue well over green).
    EXPECT_GT(count("SVedid", [](int red, int green, int blue) { return red > green + 30 && blue > green + 30; }), 0.15 * others) << boxes;
    // The Vovuz's pinks, on a twentieth of its box at least (its spikes spread the box far past its
    // body; it shows a tenth, and green it showed none).
    EXPECT_GT(count("SVovuz", [](int red, int green, int blue) { return red > blue && blue > green + 20 && red > green + 50; }),
              0.05 * area("SVovuz"))
        << boxes;
}

}  // namespace shooter_play_test
