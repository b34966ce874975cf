// Play-test of the pirates' hideout as a person plays it: decisions at least 12 frames apart, each
// taken from what the screen shows (the banners' and the tip's words, the ally's face on the HUD and
// the gauge's number, the figures where they are drawn, the hero's height as he jumps), never from
// the game's state. The lesson after the first screen is learned from its words on screen: the
// spinning kick made, Vadid chosen, called by the sword held until the gauge shows 1, carried,
// thrown at the second screen's pirates, and the roll knocks one down.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ent/dd/Hero.h"
#include "ent/dd/Mob.h"
#include "game/Game.h"
#include "game/Sprite.h"
#include "game/State.h"
#include "h2d/Scene.h"
#include "h2d/Tile.h"
#include "h3d/Matrix.h"
#include "play/brawler_pilot.h"
#include "play/harness.h"
#include "play/screen_box.h"
#include "ui/Banners.h"
#include "ui/Bar.h"
#include "ui/UI.h"

namespace brawler_person_play_test {

using play::Scenario;

namespace {

constexpr int GAP = 12;  // frames between two decisions

// The words on screen: the open banners' texts, then the tip's.
std::string wordsOnScreen() {
    Game* g = Game::inst.get();
    if (!g || !g->ui) return "";
    std::string out;
    for (auto& w : g->ui->windows)
        if (auto* a = dynamic_cast<ui::Announce*>(w.get()); a && !a->isRemoved()) out += a->text.utf8() + "|";
    if (g->ui->curTip && g->ui->curTip->parent && g->ui->curTip->visible) out += "tip " + g->ui->curTip->text.utf8();
    return out;
}

// The HUD's ally: its face ("Vadid" when his, from the icon's picture), "grey" when drawn grey,
// and the gauge's number when shown.
struct Gauge {
    bool vadid = false, grey = false;
    int number = 0;
};
Gauge gaugeOnScreen() {
    Gauge r;
    Game* g = Game::inst.get();
    if (!g || !g->ui || !g->ui->energyBar || !g->ui->energyBar->root->visible) return r;
    auto& e = *g->ui->energyBar;
    // Vadid's face is the 14 x 12 picture at row 171 of the HUD's sheet.
    r.vadid = e.ico->tile && e.ico->tile->y == 171 && e.ico->tile->width == 14;
    r.grey = e.ico->get_colorMatrix() != nullptr;
    r.number = e.num->visible ? e.num->value : 0;
    return r;
}

// Where the figures stand on the screen, in the level's tiles (x along the street, y across it).
struct Figure {
    double x = 0, y = 0;
};

// The person at the keyboard.
struct Person {
    int frame = 0, next = 0;
    std::vector<int> decisions;  // the frames of his decisions
    bool knowsSpin = false, knowsCall = false;
    // Held keys and the frame a held key is let go (a tap or a stick held for part of a decision).
    bool attack = false, jump = false, left = false, right = false, up = false, down = false, digit = false;
    int digitKey = 0, releaseJumpAt = -1, releaseStickAt = -1, releaseAttackAt = -1, releaseDigitAt = -1;
    // The spinning kick: a jump, then jump again as the hero's rise slows to the top of the jump.
    bool spinning = false;
    int spinFrom = 0;
    double lastHeight = 0, firstRise = 0;
    int digitTried = 0;

    void tapJump() {
        play::holdKey(jump, true, SDLK_g);
        releaseJumpAt = frame + 2;
    }
    void stick(int dx, int dy, int frames) {
        play::holdKey(left, dx < 0, SDLK_LEFT);
        play::holdKey(right, dx > 0, SDLK_RIGHT);
        play::holdKey(up, dy < 0, SDLK_UP);
        play::holdKey(down, dy > 0, SDLK_DOWN);
        releaseStickAt = frame + frames;
    }
    void decide() {
        decisions.push_back(frame);
        next = frame + GAP;
    }

    void operator()() {
        frame++;
        if (frame == releaseJumpAt) play::holdKey(jump, false, SDLK_g);
        if (frame == releaseStickAt) stick(0, 0, 0);
        if (frame == releaseAttackAt) play::holdKey(attack, false, SDLK_f);
        if (frame == releaseDigitAt) play::holdKey(digit, false, digitKey);
        Game* g = Game::inst.get();
        auto* h = brawler_pilot::heroOf();
        if (!g || !h || !brawler_pilot::inHideout()) return;
        // The spinning kick under way: jump again at the top of the jump, as the hero's drawn rise
        // slows to a fifth of its start (part of the one decision).
        if (spinning) {
            double height = h->sprite->get_z(), rise = height - lastHeight;
            if (firstRise == 0 && rise > 0) firstRise = rise;
            if (firstRise > 0 && rise < firstRise * 0.2) {
                tapJump();
                spinning = false;
            } else if (frame > spinFrom + 40) {
                spinning = false;
            }
            lastHeight = height;
            return;
        }
        if (frame < next) return;
        std::string words = wordsOnScreen();
        // A banner: read, then closed by confirm.
        if (words.find('|') != std::string::npos) {
            if (words.find("jump again at the top") != std::string::npos) knowsSpin = true;
            if (words.find("hold the sword") != std::string::npos) knowsCall = true;
            tapJump();
            return decide();
        }
        // The tip says the spinning kick is awaited: the lesson's move.
        if (knowsSpin && words.find("tip ") != std::string::npos && words.find("again at the top") != std::string::npos) {
            stick(0, 0, 0);
            tapJump();
            spinning = true;
            spinFrom = frame;
            lastHeight = h->sprite->get_z();
            firstRise = 0;
            return decide();
        }
        // The pirates on the hero's screen (drawn within twelve tiles of him).
        std::vector<Figure> pirates;
        for (auto& f : g->fighters) {
            auto* m = dynamic_cast<ent::dd::Mob*>(f.get());
            if (!m || m->isRemoved() || m->isBox() || !m->sprite->get_visible()) continue;
            if (std::abs(m->sprite->x - h->sprite->x) < 12) pirates.push_back({m->sprite->x, m->sprite->y});
        }
        if (!knowsCall || pirates.empty()) return;
        // Vadid in the hero's arms (drawn carried): lined up across the street with the nearest
        // pirate, turned to him, thrown.
        bool carrying = h->sprite->get_currentAnim().utf8().rfind("vadidPower", 0) == 0;
        if (carrying) {
            auto near = *std::min_element(pirates.begin(), pirates.end(), [&](const Figure& a, const Figure& b) {
                return std::abs(a.x - h->sprite->x) < std::abs(b.x - h->sprite->x);
            });
            double dy = near.y - h->sprite->y;
            if (std::abs(dy) > 0.2) {
                // Across the street for as long as the gap takes, at 0.055 tiles a frame.
                stick(0, dy < 0 ? -1 : 1, std::clamp(int(std::abs(dy) / 0.055), 1, GAP - 1));
                return decide();
            }
            int towards = near.x < h->sprite->x ? -1 : 1;
            stick(towards, 0, 2);
            play::holdKey(attack, true, SDLK_f);
            releaseAttackAt = frame + 3;
            return decide();
        }
        Gauge gauge = gaugeOnScreen();
        // Another ally's face: the next digit, until Vadid's shows.
        if (!gauge.vadid) {
            play::holdKey(attack, false, SDLK_f);
            digitKey = SDLK_1 + digitTried++ % 3;
            play::holdKey(digit, true, digitKey);
            releaseDigitAt = frame + 2;
            return decide();
        }
        // The sword held until the gauge shows 1, then let go.
        if (attack && gauge.number >= 1) {
            play::holdKey(attack, false, SDLK_f);
            return decide();
        }
        if (!attack) {
            play::holdKey(attack, true, SDLK_f);
            releaseAttackAt = -1;
            return decide();
        }
    }
};

}  // namespace

// From the first screen's end (its two pirates felled by the developer's blow), the person reads
// the lesson's banner, makes the spinning kick its tip asks for, reads the next banner, and at the
// second screen calls Vadid and rolls him into the pirates. (Nothing on screen told of the
// spinning kick: the person waited at the first screen's end and never called an ally.)
TEST(PlayTestBrawlerPerson, TheLessonOnScreenThenVadidCalledAndThrownByKeys) {
    constexpr int N = 1150, FELLED = 30;
    Scenario s;
    s.screen(800, 600).atChapter(Step::Dd).frames(N).watch("fight", brawler_pilot::fight).watch("words", wordsOnScreen);
    // The tip's line whole inside the HUD and clear of its panels: "clear", "cut" or "-".
    s.watch("tipClear", [] {
        Game* g = Game::inst.get();
        if (!g || !g->ui || !g->ui->curTip || !g->ui->curTip->parent || !g->ui->curTip->visible) return std::string("-");
        auto& ui = *g->ui;
        play::Box tip = play::onScreen(*ui.curTip, 1);
        bool clear = tip.x0 >= 0 && tip.y0 >= 0 && tip.x1 <= ui.s2d->width && tip.y1 <= ui.s2d->height;
        for (h2d::Sprite* panel : {ui.statusBg.get(), ui.menuIcon.get(), ui.energyBar ? ui.energyBar->root.get() : nullptr})
            if (panel && panel->visible && panel->getScene()) clear = clear && !tip.meets(play::onScreen(*panel, 1));
        return std::string(clear ? "clear" : "cut");
    });
    s.watch("gauge", [] {
        Gauge r = gaugeOnScreen();
        return std::string(r.vadid ? "vadid" : "other") + (r.grey ? " grey " : " colour ") + std::to_string(r.number);
    });
    // The hero brought to the first screen's east end, where its pirates come to him; both felled.
    s.call(20, [] {
        auto* h = brawler_pilot::heroOf();
        h->sprite->set_x(21);
        h->sprite->set_y(10);
    });
    s.call(FELLED, [] {
        auto* h = brawler_pilot::heroOf();
        for (auto& f : std::vector<rt::Ref<ent::FighterBase>>(Game::inst->fighters))
            if (auto* m = dynamic_cast<ent::dd::Mob*>(f.get()); m && h && !m->isBox() && m->canBeHit()) m->ddHurt(h, 100);
    });
    auto person = std::make_shared<Person>();
    s.watch("decided", [person] {
        return std::to_string(person->decisions.size()) + (person->knowsSpin ? " spin" : "") + (person->knowsCall ? " call" : "");
    });
    for (int f = 40; f < N; f++) s.call(f, [person] { (*person)(); });
    s.screenshot(240, "lesson");
    auto r = play::play(s);
    auto& fight = r.watches["fight"];
    auto& words = r.watches["words"];
    ASSERT_EQ(fight.size(), size_t(N)) << r.text();
    auto first = [](const std::vector<std::string>& w, const std::string& part, int from = 0) {
        for (size_t f = size_t(std::max(from, 0)); f < w.size(); f++)
            if (w[f].find(part) != std::string::npos) return int(f);
        return -1;
    };
    // The lesson on screen: its banner, then the tip until the spinning kick is made.
    int banner = first(words, "The spinning kick"), tip = first(words, "tip Jump, and again at the top");
    int spun = first(fight, "jump 1"), call = first(words, "Vadid's help");
    EXPECT_GE(banner, 0) << "no banner told of the spinning kick";
    EXPECT_GT(tip, banner) << "no tip while the spinning kick is awaited";
    for (auto& v : r.watches["tipClear"]) ASSERT_NE(v, "cut") << "the tip's line over the HUD's panels or outside it";
    ASSERT_GT(spun, 0) << "the spinning kick never made: " << fight[N - 1];
    EXPECT_EQ(words[size_t(spun) + 1].find("tip "), std::string::npos) << "the tip stays after the kick";
    EXPECT_GT(call, spun) << "no banner told how the ally is called";
    // The ally's face grey until the lesson is learned, in colour at times after it (grey again
    // while the hero cannot call him: struck, knocked down, moved on by the script).
    auto& gauge = r.watches["gauge"];
    for (int f = 0; f < spun; f++) ASSERT_NE(gauge[size_t(f)].find("grey"), std::string::npos) << "frame " << f << ": " << gauge[size_t(f)];
    EXPECT_GT(first(gauge, "colour", spun), spun) << "the ally's face never in colour after the lesson";
    // Vadid carried, then thrown: the roll knocks a pirate of the second screen down.
    int carried = first(fight, "vadid 1", call), thrown = -1, knocked = -1;
    ASSERT_GT(carried, call) << "Vadid never called: " << fight[N - 1];
    for (int f = carried; f < N; f++)
        if (fight[size_t(f)].find("vadid 0") != std::string::npos) {
            thrown = f;
            break;
        }
    ASSERT_GT(thrown, carried) << "Vadid never thrown";
    for (int f = thrown; f < N && knocked < 0; f++)
        if (fight[size_t(f)].find(" down 0 ") == std::string::npos && fight[size_t(f)].find("pirates 0 ") == std::string::npos) knocked = f;
    EXPECT_GT(knocked, thrown) << "the roll knocked nobody down: " << fight[N - 1];
    // At a person's pace: no two decisions less than 12 frames apart.
    auto& decided = r.watches["decided"];
    int last = -100, closest = 1000, count = 0;
    for (int f = 0; f < N; f++) {
        int n = std::atoi(decided[size_t(f)].c_str());
        if (n > count) {
            closest = std::min(closest, f - last);
            last = f, count = n;
        }
    }
    EXPECT_GE(closest, GAP);
    std::printf("lesson banner at %d, tip %d, spun %d, call banner %d, Vadid carried %d, thrown %d, a pirate down %d; %d decisions\n", banner, tip,
                spun, call, carried, thrown, knocked, count);
}

}  // namespace brawler_person_play_test
