#include "play/brawler_pilot.h"
#include "play/harness.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "ent/dd/Hero.h"
#include "ent/dd/Mob.h"
#include "ent/dd/PirateBoss.h"
#include "ent/dd/Pirates.h"
#include "game/Game.h"
#include "game/Keys.h"
#include "game/Sprite.h"
#include "game/State.h"
#include "logic/Logic.h"
#include "map/Level.h"
#include "ui/UI.h"

namespace brawler_pilot {

ent::dd::Hero* heroOf() {
    Game* g = Game::inst.get();
    return g ? dynamic_cast<ent::dd::Hero*>(g->hero.get()) : nullptr;
}

bool flag(const char* name) { return Game::inst && Game::inst->logic && Game::inst->logic->hasFlag(rt::String(name)); }

bool inHideout() { return Game::inst && Game::inst->level && Game::inst->level->id() == rt::String("PirateHideout"); }

// The fight: flags learned, pirates and boxes standing, the hero's life and state, the boss's bar.
std::string fight() {
    Game* g = Game::inst.get();
    if (!g || !g->level) return "-";
    if (!inHideout()) return "left " + g->level->id().utf8() + (flag("PirateHideout.bossBeaten") ? " beaten" : "");
    auto* h = heroOf();
    if (!h) return "nohero";
    int pirates = 0, boxes = 0, boss = -1, down = 0;
    // Boxes seen: one whose life ran out has broken (a box the hero walked away from only sleeps).
    static std::vector<rt::Ref<ent::dd::Mob>> seen;
    int broken = 0;
    for (auto& b : seen) broken += b->isRemoved() && b->life == 0;
    for (auto& f : g->fighters) {
        auto* m = dynamic_cast<ent::dd::Mob*>(f.get());
        if (!m || m->isRemoved()) continue;
        if (m->isBox()) {
            boxes++;
            if (std::find(seen.begin(), seen.end(), rt::Ref<ent::dd::Mob>(m)) == seen.end()) seen.push_back(rt::Ref<ent::dd::Mob>(m));
        }
        else
            pirates++;
        if (dynamic_cast<ent::dd::PirateBoss*>(m)) boss = m->life;
        down += m->state == ent::dd::MobState::Fall;
    }
    char s[400];
    std::snprintf(s, sizeof s,
                  "pirates %d down %d boxes %d broken %d life %d state %d x %.1f y %.1f lock %d vadid %d boss %d bar %d s1 %d jump %d s2 %d "
                  "punch %d chest %d cj %d wait %s z %.2f sl %d le %d cc %d cf %d pc %d kick %d",
                  pirates, down, boxes, broken, h->life, int(h->state), h->sprite->x, h->sprite->y, h->lock, h->hasVadid, boss,
                  g->ui && g->ui->hasBossBar() ? 1 : 0, flag("PirateHideout.screen1"), flag("PirateHideout.learnedJump"),
                  flag("PirateHideout.screen2"), flag("PirateHideout.learnedPunch"), flag("PirateHideout.chest"), flag("PirateHideout.comboJump"),
                  h->waitCombo.isNull() ? "-" : h->waitCombo.utf8().c_str(), h->zAcc, h->scriptLock, g->ui && g->ui->lockEntities, h->canCombo, g->keys->down.confirm, g->keys->pressed.confirm,
                  h->state == ent::dd::State::Attack && h->sprite->get_currentAnim() == rt::String("kick") ? 1 : 0);
    return s;
}

struct Pad {
    bool left = false, right = false, up = false, down = false, attack = false, jump = false;
};
Pad pad;
int tick = 0;

void stick(double dx, double dy) {
    play::holdKey(pad.left, dx < 0, SDLK_LEFT);
    play::holdKey(pad.right, dx > 0, SDLK_RIGHT);
    play::holdKey(pad.up, dy < 0, SDLK_UP);
    play::holdKey(pad.down, dy > 0, SDLK_DOWN);
}

void buttons(bool attack, bool jump) {
    play::holdKey(pad.attack, attack, SDLK_f);
    play::holdKey(pad.jump, jump, SDLK_g);
}

void idle() {
    stick(0, 0);
    buttons(false, false);
}

// The nearest standing pirate (or, with none left, box) of the hero's screen.
ent::dd::Mob* target(ent::dd::Hero& h) {
    ent::dd::Mob* best = nullptr;
    bool bestBox = true;
    double bestD = 1e9;
    int screen = int(h.sprite->x) / 24;
    for (auto& f : Game::inst->fighters) {
        auto* m = dynamic_cast<ent::dd::Mob*>(f.get());
        if (!m || m->isRemoved() || m->life <= 0 || int(m->sprite->x) / 24 != screen) continue;
        bool box = m->isBox();
        double d = std::abs(m->sprite->x - h.sprite->x) + std::abs(m->sprite->y - h.sprite->y);
        if ((bestBox && !box) || (box == bestBox && d < bestD)) best = m, bestBox = box, bestD = d;
    }
    return best;
}

// Lined up with the target at punching distance, facing it; otherwise walks there.
void brawl(ent::dd::Hero& h, ent::dd::Mob& m) {
    double side = h.sprite->x < m.sprite->x ? -1 : 1;
    double reach = m.isBox() ? 1.0 : m.mkind == rt::String("BPirateBoss") ? 1.1 : 0.65;
    double wantX = m.sprite->x + side * reach, dx = wantX - h.sprite->x, dy = m.sprite->y - h.sprite->y;
    bool lined = std::abs(dy) < 0.2 && std::abs(dx) < 0.3;
    if (!lined) {
        stick(std::abs(dx) > 0.1 ? dx : 0, std::abs(dy) > 0.1 ? dy : 0);
        buttons(false, false);
        return;
    }
    // Facing it: a tap towards it turns the hero.
    stick(h.facing() == -side ? 0 : -side, 0);
    buttons(tick % 4 < 2, false);
}

// The spinning kick: a jump, both buttons let go, jump again at the top.
void spin(ent::dd::Hero& h) {
    stick(0, 0);
    if (h.state == ent::dd::State::Stand)
        buttons(false, tick % 6 < 2);
    else if (h.state == ent::dd::State::Jump)
        // Pressed where the next step still finds the top of the arc.
        buttons(false, h.canCombo && std::abs(h.zAcc) < 0.025);
    else
        buttons(false, false);
}

// The rising punch: a jump, then jump again in the landing.
void rise(ent::dd::Hero& h) {
    stick(0, 0);
    if (h.state == ent::dd::State::Stand)
        buttons(false, tick % 6 < 2);
    else if (h.state == ent::dd::State::Land)
        buttons(false, h.canCombo);
    else
        buttons(false, false);
}

bool thrown = false;
bool carried = false;
bool digitHeld = false;
int charging = 0;

// Vadid called as a player calls him: chosen on the HUD by his place in the team (digit keys),
// then attack held until the gauge's first level and let go.
void callVadid() {
    State& st = *Game::inst->state;
    int32_t at = -1;
    for (size_t i = 0; i < st.team.size(); i++)
        if (st.team[i].k == rt::String("Vadid")) at = int32_t(i);
    if (at < 0) return idle();
    if (st.currentAlly != at || digitHeld) {
        buttons(false, false);
        play::holdKey(digitHeld, !digitHeld, SDLK_1 + at);
        return;
    }
    // A punch comes first (the press); the gauge fills while the hero stands with attack held.
    charging++;
    if (charging < 100) return buttons(true, false);
    buttons(false, false);
    charging = 0;
}

void steer(bool vadidAnywhere, bool vadidAtTheRow) {
    tick++;
    auto* h = heroOf();
    // A lesson's banner: read, then closed by the jump button (confirm).
    if (h && inHideout() && Game::inst->ui && Game::inst->ui->isLocked()) {
        stick(0, 0);
        return buttons(false, tick % 16 < 2);
    }
    if (!h || !inHideout() || h->isDead() || h->lock) return idle();
    if (flag("PirateHideout.comboJump") && !flag("PirateHideout.learnedJump")) return spin(*h);
    if (flag("PirateHideout.comboPunch") && !flag("PirateHideout.learnedPunch")) return rise(*h);
    // Vadid gone from the hero's arms, thrown or dropped by a blow: he is not called again.
    if (h->hasVadid) carried = true;
    else if (carried) thrown = true;
    // Screen 2: the ally first, then thrown at the row by the attack button.
    if (flag("PirateHideout.comboVadid") && !thrown && (vadidAnywhere || (vadidAtTheRow && h->sprite->x > 25 && h->sprite->x < 48))) {
        auto* m = target(*h);
        if (h->hasVadid && m) {
            double dy = m->sprite->y - h->sprite->y;
            if (std::abs(dy) > 0.1) {
                stick(0, dy);
                return buttons(false, false);
            }
            stick(m->sprite->x > h->sprite->x ? 1 : -1, 0);
            buttons(tick % 4 < 2, false);
            if (tick % 4 == 1) thrown = true;
            return;
        }
        stick(0, 0);
        if (!h->summunVadid) return callVadid();
        buttons(false, false);
        return;
    }
    if (auto* m = target(*h)) return brawl(*h, *m);
    // Only the chest is left in the first screen: its action, then nothing to do.
    if (!flag("PirateHideout.chest") && h->sprite->x < 24) {
        double dx = 19.3 - h->sprite->x, dy = 8.5 - h->sprite->y;
        if (std::abs(dx) > 0.1 || std::abs(dy) > 0.1) {
            stick(std::abs(dx) > 0.1 ? dx : 0, std::abs(dy) > 0.1 ? dy : 0);
            return buttons(false, false);
        }
        stick(1, 0);
        return buttons(false, tick % 8 < 2);
    }
    idle();
}

void brawlNearest() {
    tick++;
    auto* h = heroOf();
    if (!h || h->isDead() || h->lock || !Game::inst) return idle();
    ent::dd::Mob* best = nullptr;
    double bestD = 1e9;
    for (auto& f : Game::inst->fighters) {
        auto* m = dynamic_cast<ent::dd::Mob*>(f.get());
        if (!m || m->isRemoved() || m->life <= 0 || m->isBox()) continue;
        double d = std::abs(m->sprite->x - h->sprite->x) + std::abs(m->sprite->y - h->sprite->y);
        if (d < bestD) best = m, bestD = d;
    }
    if (best) return brawl(*h, *best);
    idle();
}

namespace {

int actions = 0;
int walking = 0;  // frames walked towards the target without lining up
bool bigHopped = false;

// The nearest pirate that a blow can reach now (standing, not lying or hurt), or with none, the
// nearest still alive.
ent::dd::Mob* nearestFoe(ent::dd::Hero& h) {
    ent::dd::Mob* best = nullptr;
    bool bestHittable = false;
    double bestD = 1e9;
    for (auto& f : Game::inst->fighters) {
        auto* m = dynamic_cast<ent::dd::Mob*>(f.get());
        if (!m || m->isRemoved() || m->life <= 0 || m->isBox()) continue;
        bool hittable = m->canBeHit();
        double d = std::abs(m->sprite->x - h.sprite->x) + std::abs(m->sprite->y - h.sprite->y);
        if ((hittable && !bestHittable) || (hittable == bestHittable && d < bestD)) best = m, bestHittable = hittable, bestD = d;
    }
    return best;
}

}  // namespace

void brawlSpinning() {
    tick++;
    auto* h = heroOf();
    if (!h || h->isDead() || h->lock || !Game::inst) return idle();
    for (auto& f : Game::inst->fighters)
        if (auto* b = dynamic_cast<ent::dd::PirateBig*>(f.get()); b && b->state == ent::dd::MobState::Special) bigHopped = true;
    // In the air: both buttons let go, then jump again at the top of the arc.
    if (h->state == ent::dd::State::Jump || h->state == ent::dd::State::ComboJump) {
        stick(0, 0);
        return buttons(false, h->state == ent::dd::State::Jump && h->canCombo && std::abs(h->zAcc) < 0.025);
    }
    // Landed: jump again at once for the rising punch, out of reach of blows until it lands.
    if (h->state == ent::dd::State::Land) {
        stick(0, 0);
        return buttons(false, h->canCombo && h->allowCombo);
    }
    if (h->state != ent::dd::State::Stand) return idle();
    auto* m = nearestFoe(*h);
    if (!m) return idle();
    // The captain winding up a punch at the hero: a spinning kick takes him out of its reach (the
    // others' blows are met by the hero's own).
    for (auto& f : Game::inst->fighters) {
        auto* o = dynamic_cast<ent::dd::PirateBoss*>(f.get());
        if (!o || o->isRemoved() || o->life <= 0 || o->state != ent::dd::MobState::Attack) continue;
        double ox = h->sprite->x - o->sprite->x;
        if (std::abs(o->sprite->y - h->sprite->y) < 0.5 && std::abs(ox) < 2.2 && ox * o->facing() > 0) {
            stick(0, 0);
            return buttons(false, !pad.jump);
        }
    }
    // From the hero's side of it; from the other when two seconds of walking did not line up
    // (a wall or a crate in the way).
    double side = (h->sprite->x < m->sprite->x ? -1 : 1) * (walking > 120 ? -1 : 1);
    double reach = m->mkind == rt::String("BPirateBoss") ? 1.1 : 0.65;
    double dx = m->sprite->x + side * reach - h->sprite->x, dy = m->sprite->y - h->sprite->y;
    // Near enough in front already (against a wall the place on the far side may not exist).
    double ax = std::abs(m->sprite->x - h->sprite->x);
    bool close = ax < reach + 0.2;
    if (std::abs(dy) >= 0.2 || (std::abs(dx) >= 0.3 && !close)) {
        if (++walking > 240) walking = 0;
        stick(std::abs(dx) > 0.1 ? dx : 0, std::abs(dy) > 0.1 ? dy : 0);
        return buttons(false, false);
    }
    walking = 0;
    // Facing it: a tap towards it turns the hero (not when they stand on one spot: the kick reaches
    // both ways, and each tap would only step past it).
    double towards = m->sprite->x < h->sprite->x ? -1 : 1;
    if (h->facing() != towards && ax > 0.2) {
        stick(towards, 0);
        return buttons(false, false);
    }
    stick(0, 0);
    // Buttons up for a frame between two presses.
    if (pad.attack || pad.jump) return buttons(false, false);
    // A plain punch, then a spinning kick; the big pirate is tried with punches until he has hopped
    // back from one, then kicked.
    bool big = m->mkind == rt::String("BPirateBig");
    bool punch = big ? !bigHopped : actions++ % 2 == 0;
    buttons(punch, !punch);
}

}  // namespace brawler_pilot
