// The laboratory battle controller (`logic.LaboModeIA`): one active-time-bar battle of the hero and
// the party's allies against robots. It turns the world's hero, party and the script's monsters
// into laboratory fighters, runs the time flow every frame (gauges served one per frame in the
// panel's order, robots acting at once, allies queued for their command menu), starts the chosen
// commands one at a time, runs the electric floor (`LaboElectric.cpp`), plays the victory with its
// tally and, when disposed, puts the top-down world back and writes the allies to the party.
#pragma once

#include <vector>

#include "rt/ClassDecl.h"
#include "rt/Function.h"
#include "rt/Value.h"

class Game;
namespace ent {
class Entity;
}
namespace ent::l {
class Fighter;
class Ally;
class Mob;
}  // namespace ent::l
namespace h2d {
class Anim;
}
namespace hxd::snd {
class Channel;
}
namespace ui {
class ATB;
class LaboVictory;
}  // namespace ui

namespace logic {

class LaboUI;

enum class WAIT_ACTION { SPELL, ADDPOWER, POWER, ATTACK, WAIT };

// A chosen command waiting for its turn.
struct WaitingAction {
    WAIT_ACTION action = WAIT_ACTION::WAIT;
    rt::Ref<ent::l::Ally> from;
    int32_t level = -1;
    rt::Ref<ent::l::Fighter> target;
};

class LaboModeIA : public rt::Object {
    QV_CLASS(LaboModeIA, rt::Object)
public:
    struct Zone {
        int32_t x = 0, y = 0;
    };
    Game* game = nullptr;
    rt::Callback<void()> onEnd;
    std::vector<rt::Ref<ent::l::Fighter>> fighters;
    std::vector<rt::Ref<ent::l::Ally>> allies;
    std::vector<rt::Ref<ent::l::Mob>> monsters;
    std::vector<rt::Ref<ent::Entity>> Zmonsters;
    rt::Ref<ui::ATB> atb;
    rt::Ref<ent::l::Fighter> isActionRunning;
    std::vector<rt::Ref<ent::l::Ally>> waitingAllies;
    std::vector<WaitingAction> waitingActions;
    rt::Ref<ent::l::Ally> retaliateEnCours;
    rt::Ref<LaboUI> laboUI;
    bool next = false;
    bool noMoreUpdate = false;
    int32_t xp = 0, gold = 0;
    bool noMove = false;
    bool sousMenuOrSelect = false;
    bool isDisposed = false;
    int32_t lock = 0;
    std::vector<rt::String> actionLog;
    double actionTime = 0;
    double timeElectric = 0;
    bool currentElectric = false;
    std::vector<Zone> zones;
    std::vector<rt::Ref<h2d::Anim>> electrics, electricsb, arcElectrics;
    rt::Ref<hxd::snd::Channel> hum;  // the live floor's hum
    rt::Ref<ui::LaboVictory> victory;
    rt::Callback<void(double)> updateCb;  // `update` as registered on the game's queue

    LaboModeIA();
    ~LaboModeIA() override;
    // `enemies`: a list of top-down monsters (entities); `next`: another battle follows.
    void construct(rt::Value enemies, bool next);
    void init();
    void update(double dt);
    void dispose();
    // The battle dropped with its game (back to the title): the controller and its units, bar and
    // menus let go of each other, with none of the battle's ending.
    void release();
    bool isFightOver() const;
    bool noMonsterDying() const;
    void doLock(ent::l::Fighter* f, bool on, const char* pos = nullptr);
    void set_isActionRunning(const rt::Ref<ent::l::Fighter>& f);
    void switchAllies(bool forward);
    void allyTouch(const rt::Ref<ent::Entity>& e);
    void enemyTouch(const rt::Ref<ent::Entity>& e);
    // ---- the electric floor (LaboElectric.cpp)
    void startElectric();
    void updateElectric(double dt);
    // Whether a tile position lies in one of the zones (x <= sx < x + 5, same for y).
    bool inZone(double sx, double sy) const;

    bool isWaiting(const ent::l::Fighter* f) const;
    void removeWaiting(const ent::l::Fighter* f);

private:
    void victoryStart();
    void regenerate(double dt);
    void arcGenerator(const rt::Ref<h2d::Anim>& plate);
};

}  // namespace logic

QV_ENUM(logic::WAIT_ACTION)
