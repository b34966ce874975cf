// Play-test of the laboratory battle's other inputs in the real program, from the chapter in the
// laboratory: the next-ally key hands the command menu to the second waiting ally and does
// nothing while a target is chosen; fingers choose targets (a first tap on a fighter selects it,
// a second on the same one confirms; a tap on the wrong side's fighter does nothing); and
// Vadid's retaliation, cast on an ally by touch, makes that ally strike back the robot that hits
// it, once, after which the battle goes on.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ent/l/Ally.h"
#include "ent/l/Hero.h"
#include "ent/l/Mob.h"
#include "game/Game.h"
#include "game/State.h"
#include "h2d/Interactive.h"
#include "h2d/Scene.h"
#include "logic/LaboModeIA.h"
#include "logic/LaboUI.h"
#include "play/harness.h"
#include "rt/Object.h"
#include "ui/SelectMenu.h"
#include "ui/UI.h"

namespace labo_input_play_test {

using play::Scenario;

namespace {

std::string nameOf(const ent::Entity* e) {
    if (!e) return "-";
    return e->kind.name.isNull() ? std::string("Hero") : e->kind.name.utf8();
}

// A player with keys and fingers, run at the end of every frame.
struct Player {
    int frame = 0, wait = 0, finger = 10;
    int32_t heldKey = 0;
    int64_t heldFinger = -1;
    float fx = 0, fy = 0;
    // What is done: the switch (0 none, 1 pressed, 2 seen), the robot choice's steps, the ally
    // choice's steps.
    int switchStage = 0, robotStage = 0, allyStage = 0;
    std::string switchFrom, switchTo, log;
    int32_t robotPick = -1, allyPick = -1;

    void note(const std::string& s) { log += std::to_string(frame) + " " + s + "; "; }

    void key(int32_t sym) {
        play::pushKey(true, sym);
        heldKey = sym;
        wait = 8;
    }
    void fingerEvent(uint32_t type) { play::pushFinger(type, fx, fy, heldFinger); }
    // A tap on the middle of the fighter's touch zone, a new finger each time.
    void tap(Game& g, ent::Entity& f) {
        auto& z = *f.touchZone;
        fx = float((z.x + z.width * 0.5) / g.ui->s2d->width);
        fy = float((z.y + z.height * 0.5) / g.ui->s2d->height);
        heldFinger = ++finger;
        fingerEvent(SDL_FINGERDOWN);
        wait = 8;
    }
    void release() {
        if (heldKey) {
            play::pushKey(false, heldKey);
            heldKey = 0;
        }
        if (heldFinger >= 0) {
            fingerEvent(SDL_FINGERUP);
            heldFinger = -1;
        }
    }

    void robotChoice(Game& g, logic::LaboModeIA& ia, logic::LaboUI& ui) {
        auto& m = ia.monsters;
        switch (robotStage) {
            case 0:  // the next-ally key while the robot is chosen: nothing moves
                note("tab in choice of " + nameOf(ui.owner.get()));
                key(SDLK_TAB);
                break;
            case 1:  // a tap on an ally: not the side being chosen
                note(std::string("after tab ") + (ui.choiceMode ? "choosing " : "closed ") + nameOf(ui.owner.get()) +
                     " cur " + std::to_string(ui.getCurrentMonster()));
                robotPick = (ui.getCurrentMonster() + 1) % int32_t(m.size());
                tap(g, *ia.allies.back());
                break;
            case 2:  // a first tap on another robot selects it
                note("after ally tap cur " + std::to_string(ui.getCurrentMonster()));
                tap(g, *m[size_t(robotPick)]);
                break;
            case 3:  // the second tap on it confirms
                note("after first tap cur " + std::to_string(ui.getCurrentMonster()) + " want " + std::to_string(robotPick) + " " +
                     nameOf(m[size_t(robotPick)].get()));
                tap(g, *m[size_t(robotPick)]);
                break;
            default: return;
        }
        robotStage++;
    }

    void allyChoice(Game& g, logic::LaboModeIA& ia, logic::LaboUI& ui) {
        switch (allyStage) {
            case 0:  // a tap on a robot: not the side being chosen
                note("ally choice cur " + std::to_string(ui.getCurrentAlly()));
                tap(g, *ia.monsters.front());
                break;
            case 1:  // a first tap on a companion other than the current one
                note("ally choice cur " + std::to_string(ui.getCurrentAlly()) + " after robot tap");
                allyPick = ui.getCurrentAlly() == 1 ? 2 : 1;
                tap(g, *ia.allies[size_t(allyPick)]);
                break;
            case 2:
                note("after first ally tap cur " + std::to_string(ui.getCurrentAlly()) + " want " + std::to_string(allyPick) + " " +
                     nameOf(ia.allies[size_t(allyPick)].get()));
                tap(g, *ia.allies[size_t(allyPick)]);
                break;
            default: return;
        }
        allyStage++;
    }

    std::string step() {
        frame++;
        release();
        auto* g = Game::inst.get();
        auto ia = g ? g->laboModeIA : nullptr;
        if (!ia || !ia->laboUI) return log;
        auto& ui = *ia->laboUI;
        // The commands confirmed this frame, as the next update will start them.
        for (auto& w : ia->waitingActions)
            if (w.target) note("queued " + nameOf(w.from.get()) + " on " + nameOf(w.target.get()));
        if (wait > 0) {
            wait--;
            return log;
        }
        if (ui.choiceMode) {
            if (ui.chosingAllyTarget)
                allyChoice(*g, *ia, ui);
            else
                robotChoice(*g, *ia, ui);
            return log;
        }
        auto menu = ui.selectMenu;
        if (!ui.owner || !menu || menu->isRemoved() || menu->isHidding || menu->get_x() < 4) return log;
        auto& a = *ui.owner;
        if (switchStage == 1) {
            std::string queue;
            for (auto& w : ia->waitingAllies) queue += " " + nameOf(w.get());
            note("menu of " + nameOf(&a) + " after the switch from " + switchFrom + ", queue" + queue);
            switchStage = 2;
        }
        if (switchStage == 0 && ia->waitingAllies.size() >= 2) {
            switchFrom = nameOf(ia->waitingAllies[0].get());
            switchTo = nameOf(ia->waitingAllies[1].get());
            note("switch " + switchFrom + " to " + switchTo);
            switchStage = 1;
            key(SDLK_TAB);
            return log;
        }
        auto& c = menu->choices;
        bool spellList = !c.empty() && c.back().isCancel;
        int want;
        if (spellList)
            want = 1;  // Vadid's second spell: retaliation
        else if (a.kind.tag == ent::EntityKind::EHero)
            want = robotStage == 0 ? 0 : 2;  // attack once, then wait
        else if (a.is("Vadid") && allyStage == 0)
            want = 2;  // the spell list
        else
            want = int(c.size()) - 1;  // wait
        if (menu->curChoice < want)
            key(SDLK_DOWN);
        else if (menu->curChoice > want)
            key(SDLK_UP);
        else
            key(SDLK_RETURN);
        return log;
    }
};

}  // namespace

// With Vadid back in the party, the hero walks into the hall and the battle starts. The player
// switches the menu to the second waiting ally with the next-ally key; the hero's attack takes
// its robot by two taps, Vadid's retaliation its ally by two taps; the robots, quick from then on,
// strike, and the ally under the aura strikes back once and the battle goes on. The robots draw
// their targets at random among the four, so only the robots whose blow can be struck back are
// quick and the aura is kept on until one strikes it; the run ends a few frames after the battle
// settles, the bound being far beyond what a few rounds of blows need.
TEST(PlayTestLaboInput, FingersChooseTargetsTheKeySwitchesAlliesAndTheAuraStrikesBack) {
    constexpr int WALK = 40, FRAMES = 12000, AFTER = 5;
    auto player = std::make_shared<Player>();
    Scenario s;
    s.screen(480, 270).frames(FRAMES).atChapter(Step::Labo);
    s.call(5, [] { Game::inst->state->addTeam("Vadid"); });
    s.keyDown(WALK, SDLK_UP).keyUp(WALK + 60, SDLK_UP);
    s.watch("player", [player] { return player->frame < WALK + 61 ? (player->frame++, std::string()) : player->step(); });
    // The robots hold still until the aura is on, then the ones that walk up and strike (whose
    // blow the aura answers) are quick; the aura lasts until a robot has struck its ally. Once
    // the strike back is over and the battle settles, the run ends.
    struct Progress {
        bool struck = false;
        int settledAt = -1, frame = 0;
    };
    auto progress = std::make_shared<Progress>();
    s.watch("robots", [progress] {
        auto& p = *progress;
        p.frame++;
        auto* g = Game::inst.get();
        auto ia = g ? g->laboModeIA : nullptr;
        if (!ia) return std::string("-");
        bool aura = false;
        for (auto& a : ia->allies) aura = aura || a->timerRetaliate > 0;
        p.struck = p.struck || ia->retaliateEnCours;
        if (!p.struck)
            for (auto& a : ia->allies)
                if (a->timerRetaliate > 0) a->timerRetaliate = 1000;
        std::string out = std::string(aura ? "aura" : "-") + " retaliating " + nameOf(ia->retaliateEnCours.get()) + " lock " +
                          std::to_string(ia->lock) + " running " + nameOf(ia->isActionRunning.get());
        if (p.struck && !ia->retaliateEnCours && p.settledAt < 0 && ia->lock == 0 && !ia->isActionRunning)
            p.settledAt = p.frame;
        if (p.settledAt >= 0 && p.frame == p.settledAt + AFTER) {
            SDL_Event e{};
            e.type = SDL_QUIT;
            SDL_PushEvent(&e);
        }
        for (auto& m : ia->monsters) {
            bool striker = !m->isNamed(ent::EntityKind::EMob, "ZMotherBrain") && !m->isNamed(ent::EntityKind::EMob, "ZTurret");
            m->stats.speed = aura && striker ? 12 : 0;
            out += " " + nameOf(m.get()) + ":" + std::to_string(m->life);
        }
        out += " |";
        for (auto& a : ia->allies) out += " " + nameOf(a.get()) + ":" + std::to_string(a->life) + (a->timerRetaliate > 0 ? "*" : "");
        return out;
    });
    auto r = play::play(s);
    auto& rw = r.watches["robots"];
    ASSERT_LT(rw.size(), size_t(FRAMES)) << "the battle never settled after a strike back\n" << r.text();
    const std::string& log = r.watches["player"].back();
    std::printf("player: %s\n", log.c_str());
    for (size_t f = 0; f < rw.size(); f += 50) std::printf("%zu %s\n", f, rw[f].c_str());
    auto has = [&](const std::string& part) { return log.find(part) != std::string::npos; };

    // The next-ally key: the second waiting ally gets the menu, the first goes behind it.
    auto sw = log.find("switch ");
    ASSERT_NE(sw, std::string::npos) << log;
    std::string from = log.substr(sw + 7, log.find(" to ", sw) - sw - 7);
    std::string to = log.substr(log.find(" to ", sw) + 4, log.find(';', sw) - log.find(" to ", sw) - 4);
    auto after = log.find("menu of " + to + " after the switch from " + from + ", queue " + to + " ");
    ASSERT_NE(after, std::string::npos) << log;
    EXPECT_NE(log.substr(after, log.find(';', after) - after).find(" " + from), std::string::npos) << log;

    // The robot choice: the key does nothing, a tap on an ally does nothing, the first tap on a
    // robot selects it, the second confirms the hero's attack on it.
    auto tab = log.find("after tab ");
    ASSERT_NE(tab, std::string::npos) << log;
    EXPECT_EQ(log.substr(tab, 24), "after tab choosing Hero ") << log;
    std::string cur = log.substr(log.find(" cur ", tab) + 5, 1);
    EXPECT_TRUE(has("after ally tap cur " + cur)) << log;
    auto first = log.find("after first tap cur ");
    ASSERT_NE(first, std::string::npos) << log;
    std::string got = log.substr(first + 20, log.find(' ', first + 20) - first - 20);
    auto want = log.find(" want ", first);
    std::string wanted = log.substr(want + 6, log.find(' ', want + 6) - want - 6);
    EXPECT_EQ(got, wanted) << log;
    std::string robot = log.substr(log.find(' ', want + 6) + 1, log.find(';', want) - log.find(' ', want + 6) - 1);
    EXPECT_TRUE(has("queued Hero on " + robot)) << log;

    // The ally choice: a tap on a robot does nothing, two taps on a companion give it the aura.
    auto choice = log.find("ally choice cur ");
    ASSERT_NE(choice, std::string::npos) << log;
    std::string allyCur = log.substr(choice + 16, log.find(';', choice) - choice - 16);
    EXPECT_TRUE(has("ally choice cur " + allyCur + " after robot tap")) << log;
    auto allyFirst = log.find("after first ally tap cur ");
    ASSERT_NE(allyFirst, std::string::npos) << log;
    std::string gotAlly = log.substr(allyFirst + 25, log.find(' ', allyFirst + 25) - allyFirst - 25);
    auto wantAlly = log.find(" want ", allyFirst);
    std::string wantedAlly = log.substr(wantAlly + 6, log.find(' ', wantAlly + 6) - wantAlly - 6);
    EXPECT_EQ(gotAlly, wantedAlly) << log;
    std::string guarded = log.substr(log.find(' ', wantAlly + 6) + 1, log.find(';', wantAlly) - log.find(' ', wantAlly + 6) - 1);
    EXPECT_TRUE(has("queued Vadid on " + guarded)) << log;

    // The retaliation: the guarded ally is named by a robot's blow, strikes back (a robot loses
    // life while it is named), then the slot clears and the battle's lock comes back to 0.
    int named = -1, cleared = -1;
    for (size_t f = 0; f < rw.size(); f++) {
        bool on = rw[f].find("retaliating " + guarded + " ") != std::string::npos;
        if (named < 0 && on) named = int(f);
        if (named >= 0 && cleared < 0 && !on) cleared = int(f);
    }
    ASSERT_GE(named, 0) << "no robot struck the guarded ally";
    ASSERT_GT(cleared, named) << rw.back();
    auto lives = [&](int f) {
        std::string w = rw[size_t(f)];
        return w.substr(w.find(" running ") + 9);
    };
    EXPECT_NE(lives(named - 1).substr(lives(named - 1).find(' ')), lives(cleared).substr(lives(cleared).find(' ')))
        << "no robot was struck back";
    bool settled = false;
    for (size_t f = size_t(cleared); f < rw.size() && !settled; f++) settled = rw[f].find(" lock 0 running - ") != std::string::npos;
    EXPECT_TRUE(settled) << rw.back();
}

}  // namespace labo_input_play_test
