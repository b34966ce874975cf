// Play-tests of the fights of three styles won by the keys a player presses, at normal speed, with
// the hero as the story gives him there: the versus match against the prophet, the camp's tactics
// battle and the laboratory's battle, lit and dark. Each case records what the opponent side does
// (its moves) and checks that every move came before its defeat and that the hero was hurt; an idle
// player, or one who only ends his turns, loses.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ent/HeroApi.h"
#include "ent/sf/Effects.h"
#include "ent/sf/Hero.h"
#include "ent/sf/Prophet.h"
#include "ent/t/Hero.h"
#include "ent/t/Mob.h"
#include "ent/z/Hero.h"
#include "game/Game.h"
#include "game/State.h"
#include "ent/l/Ally.h"
#include "ent/l/Mob.h"
#include "logic/LaboModeIA.h"
#include "logic/LaboUI.h"
#include "logic/Logic.h"
#include "logic/StreetFighter.h"
#include "logic/TacticsIA.h"
#include "play/fight_watch.h"
#include "play/harness.h"
#include "play/style_watch.h"
#include "play/tactics_pilot.h"
#include "rt/Enum.h"
#include "ui/Dialog.h"
#include "ui/LaboVictory.h"
#include "ui/SelectMenu.h"
#include "ui/TacticsLifeBar.h"
#include "ui/UI.h"

namespace fights_styles_a_play_test {

using play::Scenario;

namespace {

using fight_watch::firstWith;

std::string joined(const std::set<std::string>& s) {
    std::string t;
    for (auto& m : s) t += (t.empty() ? "" : " ") + m;
    return t;
}

// ---- the versus match

std::string stateName(ent::sf::State s) {
    return rt::EnumLink<ent::sf::State>::info().constant(int(s))->constructorName().utf8();
}

logic::StreetFighter* match() { return style_watch::windowOf<logic::StreetFighter>(); }

// "vs PHASE HWIN MWIN HLIFE MLIFE HSTATE MSTATE [KO]" while the match runs, "topdown" once the
// hero is back on foot, " died" once the rules' death sequence ran.
std::string versus() {
    Game* g = Game::inst.get();
    if (!g) return "-";
    std::string s;
    if (auto* m = match(); m && m->hero && m->mob) {
        char t[200];
        std::snprintf(t, sizeof t, "vs %d %d %d %d %d %s %s%s", m->phase, m->hero->win, m->mob->win, m->hero->life,
                      m->mob->life, stateName(m->hero->state).c_str(), stateName(m->mob->state).c_str(),
                      m->isKO ? " KO" : "");
        s = t;
    } else {
        s = g->hero && dynamic_cast<ent::z::Hero*>(g->hero.get()) ? "topdown" : "other";
    }
    if (g->logic && g->logic->died) s += " died";
    return s;
}

// A player at the keyboard who reads the match's state every frame (the opponent's state, the
// fireballs aimed at the hero): a check that the opponent's policy plays each of its moves over a
// whole match won by keys (a person's pace and view are versus_person_play_test's). He guards
// (holds the arrow away) while the opponent swings, kicks, charges or throws his fireball, jumps
// away from his super move, keeps off while the opponent has his back to a wall (where he throws
// whoever stands before him), and otherwise walks at him: from close by he throws him while he
// stands and punches (F) him while he is busy (he guards only while he stands, walks or crouches).
// With the gauge full, the super move's double quarter motion; from afar, now and then, the
// fireball's quarter motion (down, down-forward, forward, F).
struct VersusPilot {
    play::HeldKeys k;
    bool kick = false;
    int frame = 0, motion = -1, nextBlow = 0, nextFireball = 0;
    bool superMotion = false;

    void letGoButtons() {
        play::holdKey(k.attack, false, SDLK_f);
        play::holdKey(kick, false, SDLK_g);
    }

    static bool swinging(ent::sf::State s) {
        using S = ent::sf::State;
        for (S a : {S::Punch, S::PunchDown, S::Kick, S::KickDown, S::JumpKick, S::JumpPunch, S::Crusher, S::Hadoken, S::Eagle})
            if (s == a) return true;
        return false;
    }

    static bool fireballComing(const ent::sf::Hero& h) {
        for (auto& e : Game::inst->entities)
            if (auto* f = dynamic_cast<ent::sf::Hadoken*>(e.get()); f && !f->isRemoved() && f->target.get() == &h) return true;
        return false;
    }

    void step() {
        frame++;
        auto* m = match();
        if (!m || !m->hero || !m->mob || m->isKO || m->hero->state == ent::sf::State::Sleep || m->hero->life < 1) {
            motion = -1, superMotion = false;
            k.holdDir(play::HeldKeys::NONE);
            return letGoButtons();
        }
        auto& h = *m->hero;
        auto& o = *m->mob;
        double d = o.sprite->x - h.sprite->x, ad = std::abs(d);
        bool right = d > 0;
        auto fwd = right ? play::HeldKeys::RIGHT : play::HeldKeys::LEFT;
        auto back = right ? play::HeldKeys::LEFT : play::HeldKeys::RIGHT;
        if (motion >= 0) {
            // Two frames each: down, down-forward, forward (twice over for the super), then F.
            int st = motion++ / 2, quarters = superMotion ? 2 : 1;
            int q = st % 3;
            bool pressing = st == 3 * quarters;
            if (st < 3 * quarters) {
                k.holdDir(q == 0 ? play::HeldKeys::DOWN : q == 1 ? play::HeldKeys::DOWN : fwd);
                if (q == 1) play::holdKey(right ? k.right : k.left, true, right ? SDLK_RIGHT : SDLK_LEFT);
            } else if (pressing)
                k.holdDir(fwd);
            play::holdKey(k.attack, pressing, SDLK_f);
            if (st > 3 * quarters) {
                motion = -1, superMotion = false;
                k.holdDir(play::HeldKeys::NONE);
                letGoButtons();
            }
            return;
        }
        // A tap is two frames down.
        if (k.attack || kick) return letGoButtons();
        using S = ent::sf::State;
        if (o.state == S::Special) return k.holdDir(play::HeldKeys::UP);
        if ((swinging(o.state) && ad < 3.5) || fireballComing(h)) return k.holdDir(back);
        bool standing = h.state == S::Stand;
        bool cornered = std::min(std::abs(o.sprite->x - 34), std::abs(o.sprite->x - 52)) < 1.3;
        if (cornered) return k.holdDir(ad < 1.7 ? back : play::HeldKeys::NONE);
        if (ad > 3 && standing && frame >= nextFireball) {
            nextFireball = frame + 90;
            motion = 0, superMotion = false;
            return;
        }
        if (ad > 1.1) return k.holdDir(fwd);
        if (!(o.state == S::Stand && standing)) k.holdDir(play::HeldKeys::NONE);
        if (!standing || frame < nextBlow) return;
        // The gauge full: the super move's double quarter motion.
        if (h.power >= 1) {
            motion = 0, superMotion = true;
            return;
        }
        // Standing before the hero, the opponent is thrown (F and G together, the arrow toward him):
        // he takes the throw or slips away backward. Busy, he is punched.
        if (o.state == S::Stand && o.get_isGround()) {
            k.holdDir(fwd);
            play::holdKey(k.attack, true, SDLK_f);
            play::holdKey(kick, true, SDLK_g);
        } else {
            rt::String anim = o.sprite->get_currentAnim();
            if (anim == rt::String("stand") || anim == rt::String("run") || anim == rt::String("kneel")) return;
            play::holdKey(k.attack, true, SDLK_f);
        }
        nextBlow = frame + 8;
    }
};

// The hero walks right to the prophet and talks to him; the match opens the pause menu as it
// starts, which Escape closes.
void talkToProphet(Scenario& s) {
    s.keyDown(20, SDLK_RIGHT).keyUp(50, SDLK_RIGHT);
    for (int f = 60; f < 120; f += 15) s.keyDown(f, SDLK_g).keyUp(f + 3, SDLK_g);
    s.keyDown(170, SDLK_ESCAPE).keyUp(172, SDLK_ESCAPE);
}

struct VersusFight {
    std::set<std::string> moves;  // the opponent's moves started while the rounds ran
    int heroLost = 0;             // the hero's life lost in the rounds
    int won = -1, over = -1;      // the frame of the match's last win, of the hero back on foot
    int roundsWon = 0, roundsLost = 0;
    std::map<std::string, int> hurtBy;  // the hero's life lost, by the opponent's move
};

VersusFight versusOf(const std::vector<std::string>& w) {
    VersusFight f;
    std::string lastMob;
    int lastLife = -1, lastH = 0, lastM = 0, lastPhase = 0;
    for (size_t i = 0; i < w.size(); i++) {
        int phase = 0, hw = 0, mw = 0, hl = 0, ml = 0;
        char hs[32], ms[32];
        if (std::sscanf(w[i].c_str(), "vs %d %d %d %d %d %31s %31s", &phase, &hw, &mw, &hl, &ml, hs, ms) != 7) {
            if (f.won >= 0 && f.over < 0 && w[i].rfind("topdown", 0) == 0) f.over = int(i);
            continue;
        }
        if (phase == lastPhase) {
            f.roundsWon += std::max(0, hw - lastH);
            f.roundsLost += std::max(0, mw - lastM);
        }
        if (phase == 1 && hw == 2 && f.won < 0) f.won = int(i);
        lastH = hw, lastM = mw, lastPhase = phase;
        bool ko = w[i].find(" KO") != std::string::npos;
        static const std::set<std::string> reactions = {"Stand", "Sleep", "Hurt", "Fall", "AirFall", "Parry",
                                                        "Catched", "Dead", "Victory", "RTC"};
        if (!ko && ms != lastMob && std::string(hs) != "Sleep" && !reactions.count(ms)) f.moves.insert(ms);
        lastMob = ms;
        if (!ko && lastLife > hl) f.heroLost += lastLife - hl, f.hurtBy[ms] += lastLife - hl;
        lastLife = hl;
    }
    return f;
}

// ---- the tactics battle

// "TURN hero LIFE" then, while an enemy unit acts, " act KIND X,Y CHARGE" with " duel" while the
// duel bars show; " won" once no enemy is left, "none" outside the battle; " died" once the
// rules' death sequence ran.
std::string tactics() {
    auto* g = Game::inst.get();
    if (!g) return "-";
    std::string s = "none";
    if (auto* ia = g->tacticsIA.get()) {
        s = ia->actifPlayer.isNull() ? "?" : ia->actifPlayer.utf8();
        auto h = ia->getHero();
        s += " hero " + std::to_string(h ? h->life : 0);
        s += " enemies " + std::to_string(ia->monsters.size());
        auto f = ia->currentFighter;
        if (f && !f->pSide && ia->actifPlayer == rt::String("iaTurn")) {
            auto* m = dynamic_cast<ent::t::Mob*>(f.get());
            s += " act " + f->kind.name.utf8() + " " + std::to_string(f->get_px()) + "," + std::to_string(f->get_py()) + " " +
                 std::to_string(m ? m->compteurCharge : 0);
            if (ia->tacticsLifeBar && ia->tacticsLifeBar->isVisible()) s += " duel";
        }
        if (ia->finished) s += " won";
    }
    if (g->logic && g->logic->died) s += " died";
    return s;
}

// The rules' death sequence ran (the watches' " died").
bool diedNow() {
    auto* g = Game::inst.get();
    return g && g->logic && g->logic->died;
}

// The player at the keyboard: each unit of the party in turn is selected (confirm), walks next to
// the nearest enemy it can reach and strikes it from the action menu; Deza mends the hero when he
// is hurt and she can reach him. `idle`: every unit only waits (the menu's "wait"), so that the
// player's phases pass and the enemies come.
struct TacticsPilot : play::KeyTaps {
    bool idle = false;

    static bool heroHurt(logic::TacticsIA& ia) {
        auto h = ia.getHero();
        return h && h->life < h->stats().life * 2 / 3;
    }

    // The cell the unit walks to: beside the nearest enemy it reaches (Deza: beside the hurt hero).
    logic::tactics::Cell goal(logic::TacticsIA& ia, ent::t::Fighter& u) {
        tactics_pilot::Goal g{ia, u};
        if (idle) return g.cell;
        if (u.isNpc("Deza") && heroHurt(ia))
            if (auto h = ia.getHero()) g.beside(*h);
        if (!g.found())
            for (auto& m : ia.monsters) g.beside(*m);
        return g.cell;
    }

    void step() {
        if (!tick()) return;
        auto* g = Game::inst.get();
        if (!g || !g->ui) return;
        for (auto& w : g->ui->windows)
            if (dynamic_cast<ui::Dialog*>(w.get())) return tap(SDLK_SPACE);
        auto* ia = g->tacticsIA.get();
        if (!ia || ia->transitionEnCours || ia->finished || ia->deathEnCours || ia->isTalking) return;
        if (ia->sel && !ia->sel->isRemoved()) {
            auto& menu = *ia->sel;
            if (menu.coolDown > 0) return;
            auto f = ia->currentFighter;
            int want = 1;  // wait
            if (!idle && f->isNpc("Deza") && heroHurt(*ia) && ia->defaultHealTarget(*f)) want = 2;
            else if (!idle && ia->defaultAttackTarget(*f)) want = 0;
            if (menu.curChoice < want) return tap(SDLK_DOWN);
            if (menu.curChoice > want) return tap(SDLK_UP);
            note(want == 0 ? "attack" : want == 2 ? "heal" : "wait");
            return tap(SDLK_SPACE);
        }
        if (g->heroApi && g->heroApi->isLocked()) return;
        if (ia->curf || ia->curfheal) return tap(SDLK_SPACE);
        if (ia->action && ia->lastAlly) {
            auto c = goal(*ia, *ia->lastAlly);
            if (tactics_pilot::cursorTo(*this, *ia, c.x, c.y)) tap(SDLK_SPACE);
            return;
        }
        if (ia->target && ia->target->pSide && !ia->target->played) return tap(SDLK_SPACE);
        // The cursor elsewhere: the cancel key takes it to the next unit that has not acted.
        tap(SDLK_BACKSPACE);
    }
};

// From the Capital through the camp's door and over its watch line: the script starts the battle.
Scenario toTheCamp(int frames, std::shared_ptr<TacticsPilot> pilot) {
    Scenario s;
    s.screen(480, 270).frames(frames).atChapter(Step::Capital).playerKeysOnly().timeout(600);
    s.watch("battle", tactics);
    s.watch("pilot", [pilot] {
        pilot->step();
        return pilot->log;
    });
    s.call(10, [] {
        auto& h = *Game::inst->hero;
        h.sprite->set_x(17.5);
        h.sprite->set_y(5.5);
    });
    s.keyDown(11, SDLK_UP).keyUp(170, SDLK_UP);
    // The run ends half a second after the battle's outcome: no enemy left, or the hero's death.
    fight_watch::endAfter(s, 1, frames, [] {
        auto* g = Game::inst.get();
        return diedNow() || (g && g->tacticsIA && g->tacticsIA->finished);
    });
    return s;
}

struct TacticsFight {
    std::set<std::string> moves;  // "walk", "strike", "shoot", "charge", "throw"
    std::set<std::string> actors;  // the enemy kinds that acted
    int start = -1, won = -1, died = -1, heroLost = 0;
};

TacticsFight tacticsOf(const std::vector<std::string>& w) {
    TacticsFight f;
    std::string actor, cell0, cell;
    int charge0 = 0, charge = 0, lastLife = -1;
    bool duel = false;
    auto close = [&] {
        if (actor.empty()) return;
        f.actors.insert(actor);
        if (cell != cell0) f.moves.insert("walk");
        bool ranged = actor == "TBadArcher" || actor == "TGreatPriest" || actor == "TBadCatapult" || actor == "TMagi";
        if (duel) f.moves.insert(ranged ? "shoot" : "strike");
        if (charge > charge0) f.moves.insert("charge");
        if (charge < charge0) f.moves.insert("throw");
        actor.clear();
    };
    for (size_t i = 0; i < w.size(); i++) {
        const std::string& l = w[i];
        if (f.start < 0 && l.rfind("playerTurn", 0) == 0) f.start = int(i);
        if (f.won < 0 && l.find(" won") != std::string::npos) f.won = int(i);
        if (f.died < 0 && l.find(" died") != std::string::npos) f.died = int(i);
        int life = 0;
        if (std::sscanf(l.c_str(), "%*s hero %d", &life) == 1) {
            if (lastLife > life) f.heroLost += lastLife - life;
            lastLife = life;
        }
        auto a = l.find(" act ");
        if (a == std::string::npos) {
            close();
            continue;
        }
        char k[64], c[32];
        int ch = 0;
        if (std::sscanf(l.c_str() + a, " act %63s %31s %d", k, c, &ch) != 3) continue;
        if (actor != k) {
            close();
            actor = k, cell0 = c, charge0 = ch, duel = false;
        }
        cell = c, charge = ch;
        duel = duel || l.find(" duel") != std::string::npos;
    }
    close();
    return f;
}

// ---- the laboratory battle

// "lab HERO ALLY... robots N" with " act KIND" while a robot's action runs, " won" once the tally
// shows; "off" outside the battle; " died" once the rules' death sequence ran.
std::string labo() {
    auto* g = Game::inst.get();
    if (!g) return "-";
    std::string s = "off";
    if (auto ia = g->laboModeIA) {
        s = "lab";
        for (auto& a : ia->allies) s += " " + std::to_string(a->life);
        s += " robots " + std::to_string(ia->monsters.size());
        if (auto f = ia->isActionRunning; f && dynamic_cast<ent::l::Mob*>(f.get())) s += " act " + f->kind.name.utf8();
    }
    if (g->ui)
        for (auto& w : g->ui->windows)
            if (dynamic_cast<ui::LaboVictory*>(w.get())) s += " won";
    if (g->logic && g->logic->died) s += " died";
    return s;
}

// The player at the keyboard, choosing from the command lists as they open: the hero strikes
// together with a waiting ally (the combo) when one waits, else alone; an ally uses its power
// when its charge allows one, charges while it has none, and otherwise strikes. Every blow goes
// to the Mother Brain, whose death takes the other robots with it. The tally is closed by
// confirm. `dark`: the blows miss in the dark, so the allies only charge and use their powers.
struct LaboPilot : play::KeyTaps {
    bool dark = false;
    void step() {
        if (!tick()) return;
        auto* g = Game::inst.get();
        if (!g || !g->ui) return;
        for (auto& w : g->ui->windows)
            if (auto* v = dynamic_cast<ui::LaboVictory*>(w.get())) {
                if (v->get_y() == ui::LaboVictory::REST_Y && !v->finish) tap(SDLK_RETURN);
                return;
            }
        auto ia = g->laboModeIA;
        if (!ia || !ia->laboUI) return;
        auto& ui = *ia->laboUI;
        if (ui.choiceMode) {
            auto& m = ia->monsters;
            bool onBrain = !ui.chosingAllyTarget && ui.curMonster >= 0 && size_t(ui.curMonster) < m.size() &&
                           m[size_t(ui.curMonster)]->kind.name == rt::String("ZMotherBrain");
            bool brainLeft = false;
            for (auto& r : m) brainLeft = brainLeft || r->kind.name == rt::String("ZMotherBrain");
            return tap(ui.chosingAllyTarget || onBrain || !brainLeft ? SDLK_RETURN : SDLK_RIGHT);
        }
        auto menu = ui.selectMenu;
        if (!ui.owner || !menu || menu->isRemoved() || menu->isHidding || menu->get_x() < 4 || menu->coolDown > 0) return;
        auto& a = *ui.owner;
        auto& c = menu->choices;
        int want = 0;
        std::string what = "attack";
        if (a.kind.tag == ent::EntityKind::EHero) {
            if (c.size() > 1 && c[1].callb) want = 1, what = "combo";
        } else if (a.ap >= 1 && !c.empty() && c[0].callb && a.ap <= 3) {
            what = "power";
        } else if ((a.ap == 0 || dark) && c.size() > 1 && c[1].callb) {
            want = 1, what = "charge";
        }
        if (menu->curChoice < want) return tap(SDLK_DOWN);
        if (menu->curChoice > want) return tap(SDLK_UP);
        note(what);
        tap(SDLK_RETURN);
    }
};

struct LaboFight {
    std::set<std::string> moves;  // the robots that acted
    int start = -1, won = -1, died = -1, partyLost = 0;
};

LaboFight laboOf(const std::vector<std::string>& w) {
    LaboFight f;
    std::vector<int> last;
    for (size_t i = 0; i < w.size(); i++) {
        const std::string& l = w[i];
        if (l.rfind("lab", 0) != 0) continue;
        if (f.start < 0) f.start = int(i);
        if (f.won < 0 && l.find(" won") != std::string::npos) f.won = int(i);
        if (f.died < 0 && l.find(" died") != std::string::npos) f.died = int(i);
        std::vector<int> lives;
        const char* p = l.c_str() + 3;
        for (int v = 0, n = 0; std::sscanf(p, " %d%n", &v, &n) == 1; p += n) lives.push_back(v);
        if (lives.size() == last.size())
            for (size_t k = 0; k < lives.size(); k++) f.partyLost += std::max(0, last[k] - lives[k]);
        last = lives;
        if (auto a = l.find(" act "); a != std::string::npos) {
            char k[64];
            if (std::sscanf(l.c_str() + a, " act %63s", k) == 1) f.moves.insert(k);
        }
    }
    return f;
}

Scenario toTheLab(int frames, bool lit) {
    Scenario s;
    s.screen(480, 270).frames(frames).atChapter(Step::Labo).playerKeysOnly().timeout(600);
    s.watch("battle", labo);
    if (lit)
        s.keyDown(40, SDLK_UP).keyUp(100, SDLK_UP);
    else
        s.keyDown(40, SDLK_LEFT).keyUp(170, SDLK_LEFT).keyDown(171, SDLK_UP).keyUp(200, SDLK_UP);
    // The run ends half a second after the battle's outcome: the tally shown, or the hero's death.
    fight_watch::endAfter(s, 1, frames, [] {
        auto* g = Game::inst.get();
        if (g && g->ui)
            for (auto& w : g->ui->windows)
                if (dynamic_cast<ui::LaboVictory*>(w.get())) return true;
        return diedNow();
    });
    return s;
}

}  // namespace

// The whole match by the keys: the first phase won in two rounds, the prophet's fury and
// transformation, the second phase won in two rounds, the hero on foot again. Before the match
// was lost, the opponent's policy chose its moves: the ground blows (punch, low punch, kick,
// sweep), an air blow, the fireball, the throw, the super move, the steps toward and away (the
// flying charge, which needs him between 3 and 6 tiles off with room behind the hero, mostly
// comes too); and the hero took blows. (A draw of the opponent's choices in which he jumps at the
// hero near enough for an air blow and the second phase is won within the frames: the punch the
// pilot throws with each throw the opponent slips reaches him a few frames into its swing, by
// when his dash back has often carried him out of reach, and on many draws the match outlasts
// the frames.)
TEST(PlayTestFights, Versus) {
    const int N = 11500;
    Scenario s;
    s.screen(480, 270).atChapter(Step::SF).seed(4).frames(N).playerKeysOnly().timeout(600);
    talkToProphet(s);
    s.watch("fight", versus);
    s.watch("transformed", [] {
        Game* g = Game::inst.get();
        return std::string(g && g->state && g->state->getLevel(rt::String("Pyramid"))->flag("transformed") ? "yes" : "no");
    });
    auto pilot = std::make_shared<VersusPilot>();
    for (int f = 200; f < N; f++) s.call(f, [pilot] { pilot->step(); });
    // The run ends a second after the hero is back on foot, the match won.
    auto won = std::make_shared<bool>(false);
    fight_watch::endAfter(
        s, 200, N,
        [won] {
            auto* m = match();
            *won = *won || (m && m->hero && m->phase == 1 && m->hero->win == 2);
            return *won && !m && dynamic_cast<ent::z::Hero*>(Game::inst->hero.get());
        },
        60, 5);
    auto r = play::play(s);
    auto& w = r.watches["fight"];
    ASSERT_FALSE(w.empty()) << r.text();
    auto v = versusOf(w);
    std::printf("Versus: won at frame %d (%.1f s), on foot at %d, rounds %d-%d, moves %s, the hero lost %d life\n", v.won,
                v.won / 60.0, v.over, v.roundsWon, v.roundsLost, joined(v.moves).c_str(), v.heroLost);
    for (auto& [m, n] : v.hurtBy) std::printf("  hurt by %s: %d\n", m.c_str(), n);
    ASSERT_GT(v.won, 0) << w.back();
    EXPECT_GT(v.over, v.won) << w.back();
    EXPECT_EQ(v.roundsWon, 4);
    EXPECT_EQ(r.watches["transformed"].back(), "yes");
    for (const char* m : {"Punch", "PunchDown", "Kick", "KickDown", "Hadoken", "Catch", "Special"})
        EXPECT_TRUE(v.moves.count(m)) << m << " not among " << joined(v.moves);
    auto either = [&](const char* a, const char* b) { return v.moves.count(a) + v.moves.count(b) > 0; };
    EXPECT_TRUE(either("JumpKick", "JumpPunch")) << joined(v.moves);
    EXPECT_TRUE(either("JumpFront", "DashFront")) << joined(v.moves);
    EXPECT_TRUE(either("JumpBack", "DashBack")) << joined(v.moves);
    EXPECT_GT(v.heroLost, 0);
}

// A player who presses nothing once the match runs: the opponent takes both rounds of the first
// phase, and the rules' death sequence follows.
TEST(PlayTestFights, VersusIdle) {
    const int N = 7500;
    Scenario s;
    s.screen(480, 270).atChapter(Step::SF).seed(4).frames(N).playerKeysOnly().timeout(600);
    talkToProphet(s);
    s.watch("fight", versus);
    // The run ends half a second after the death sequence ran.
    fight_watch::endAfter(s, 200, N, [] { return Game::inst->logic && Game::inst->logic->died; }, 30, 5);
    auto r = play::play(s);
    auto& w = r.watches["fight"];
    ASSERT_FALSE(w.empty()) << r.text();
    auto v = versusOf(w);
    int died = firstWith(w, " died");
    std::printf("idle at the versus match: rounds %d-%d, moves %s, the hero lost %d life, dead at %d\n", v.roundsWon,
                v.roundsLost, joined(v.moves).c_str(), v.heroLost, died);
    EXPECT_EQ(v.roundsWon, 0);
    EXPECT_EQ(v.roundsLost, 2);
    EXPECT_GT(died, 0) << w.back();
}

// The camp's battle by the keys: the hero and Deza walk to the enemies and strike from the action
// menu, Deza mends the hero when he is hurt; in the enemy phases the troops walk, strike and
// shoot, and the great priest charges his fireball and throws it, before the last of them falls,
// and the hero is hurt.
TEST(PlayTestFights, Tactics) {
    const int N = 5000;
    auto pilot = std::make_shared<TacticsPilot>();
    auto s = toTheCamp(N, pilot);
    // A draw of the troops' choices in which the great priest is left out of the party's reach
    // long enough to charge and throw (on most draws the party reaches him first).
    s.seed(13);
    auto r = play::play(s);
    auto& w = r.watches["battle"];
    ASSERT_FALSE(w.empty()) << r.text();
    ASSERT_LE(w.size(), size_t(N)) << r.text();
    auto t = tacticsOf(w);
    std::printf("pilot: %s\n", r.watches["pilot"].back().c_str());
    std::printf("Tactics: started at frame %d, won at %d (%.1f s), moves %s, actors %s, the hero lost %d life\n", t.start,
                t.won, (t.won - t.start) / 60.0, joined(t.moves).c_str(), joined(t.actors).c_str(), t.heroLost);
    ASSERT_GE(t.start, 0) << w.back();
    ASSERT_GT(t.won, t.start) << w.back();
    EXPECT_LT(t.died, 0);
    for (const char* m : {"walk", "strike", "shoot", "charge", "throw"})
        EXPECT_TRUE(t.moves.count(m)) << m << " not among " << joined(t.moves);
    EXPECT_GT(t.heroLost, 0);
}

// A player who only ends his turns, every unit waiting by the action menu: the enemies come and
// strike until the hero falls, and the death sequence follows.
TEST(PlayTestFights, TacticsIdle) {
    const int N = 6600;
    auto pilot = std::make_shared<TacticsPilot>();
    pilot->idle = true;
    auto s = toTheCamp(N, pilot);
    auto r = play::play(s);
    auto& w = r.watches["battle"];
    ASSERT_FALSE(w.empty()) << r.text();
    ASSERT_LE(w.size(), size_t(N)) << r.text();
    auto t = tacticsOf(w);
    std::printf("idle at the tactics battle: started at %d, the hero dead at %d, moves %s\n", t.start, t.died,
                joined(t.moves).c_str());
    ASSERT_GE(t.start, 0) << w.back();
    EXPECT_GT(t.died, t.start) << w.back();
    EXPECT_LT(t.won, 0);
    EXPECT_NE(r.watches["pilot"].back().find("wait"), std::string::npos);
    // The great priest, out of reach of the party, charges his fireball and throws it.
    for (const char* m : {"walk", "strike", "shoot", "charge", "throw"})
        EXPECT_TRUE(t.moves.count(m)) << m << " not among " << joined(t.moves);
}

// The laboratory's battle won by the pilot (`dark`: in the dark west end), case `name`: the Mother
// Brain falls, the party still standing; before that every kind of robot acted, and the party was
// hurt. `checkSaid` checks what the pilot did, read from its log.
void laboWon(const char* name, bool dark, int N, const std::function<void(const std::string&)>& checkSaid) {
    auto s = toTheLab(N, !dark);
    auto pilot = std::make_shared<LaboPilot>();
    pilot->dark = dark;
    s.watch("pilot", [pilot] {
        pilot->step();
        return pilot->log;
    });
    auto r = play::play(s);
    auto& w = r.watches["battle"];
    ASSERT_FALSE(w.empty()) << r.text();
    ASSERT_LE(w.size(), size_t(N)) << r.text();
    auto l = laboOf(w);
    std::printf("pilot: %s\n", r.watches["pilot"].back().c_str());
    std::printf("%s: started at frame %d, won at %d (%.1f s), robots that acted %s, the party lost %d life\n", name, l.start,
                l.won, (l.won - l.start) / 60.0, joined(l.moves).c_str(), l.partyLost);
    ASSERT_GE(l.start, 0) << w.back();
    ASSERT_GT(l.won, l.start) << w.back();
    EXPECT_LT(l.died, 0);
    for (const char* m : {"ZSoldierBot", "ZSpiderBot", "ZTankBot", "ZTurret", "ZMotherBrain"})
        EXPECT_TRUE(l.moves.count(m)) << m << " not among " << joined(l.moves);
    EXPECT_GT(l.partyLost, 0);
    checkSaid(r.watches["pilot"].back());
}

// The laboratory's battle in its light, by the keys: attacks with a combo or the allies' powers
// through their charge bring the Mother Brain down, and the other robots with it.
TEST(PlayTestFights, LaboLit) {
    laboWon("LaboLit", false, 4700, [](const std::string& said) {
        EXPECT_NE(said.find("attack"), std::string::npos) << said;
        EXPECT_TRUE(said.find("combo") != std::string::npos || said.find("power") != std::string::npos) << said;
    });
}

// A player who leaves the command lists open and presses nothing, in the light or in the dark:
// the robots' bars run on, they strike the party until the hero falls, and the death sequence
// follows.
void laboIdle(bool lit, int N) {
    auto s = toTheLab(N, lit);
    auto r = play::play(s);
    auto& w = r.watches["battle"];
    ASSERT_FALSE(w.empty()) << r.text();
    ASSERT_LE(w.size(), size_t(N)) << r.text();
    auto l = laboOf(w);
    std::printf("idle in the %s laboratory: started at %d, dead at %d, robots that acted %s\n", lit ? "lit" : "dark", l.start,
                l.died, joined(l.moves).c_str());
    ASSERT_GE(l.start, 0) << w.back();
    EXPECT_GT(l.died, l.start) << w.back();
    EXPECT_LT(l.won, 0);
    for (const char* m : {"ZSoldierBot", "ZSpiderBot", "ZTankBot", "ZTurret", "ZMotherBrain"})
        EXPECT_TRUE(l.moves.count(m)) << m << " not among " << joined(l.moves);
}

TEST(PlayTestFights, LaboLitIdle) { laboIdle(true, 7400); }

TEST(PlayTestFights, LaboDarkIdle) { laboIdle(false, 7400); }

// The laboratory's battle in the dark west end, by the keys: the blows miss in the dark, so the
// allies charge and spend their charge on their powers, which strike all the same, until the
// Mother Brain falls.
TEST(PlayTestFights, LaboDark) {
    laboWon("LaboDark", true, 6000, [](const std::string& said) {
        for (const char* c : {"charge", "power"}) EXPECT_NE(said.find(c), std::string::npos) << c << ": " << said;
    });
}

}  // namespace fights_styles_a_play_test
