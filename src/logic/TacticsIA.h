// The tactics battle controller (`logic.TacticsIA`): one per battle, kept by the game as
// `Game.tacticsIA`. It turns the level's hero, party members and monsters into grid units, runs
// the player's phase (cursor, orders, menus) and the enemy phase, plays deaths one at a time and
// ends the battle at victory. Its parts: set-up, tear-down and the death queue (TacticsIA.cpp),
// the turn cycle and banner (TacticsTurn.cpp), the grid and move order (TacticsGrid.cpp), attack
// and heal targeting (TacticsTargets.cpp), the enemy phase (TacticsEnemy.cpp), the action menu and
// tip (TacticsMenu.cpp), the power targeting (TacticsPowers.cpp) and the camera and ally
// navigation (TacticsCamera.cpp). The pure rules are in TacticsRules.h and TacticsPowerRules.h.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "logic/TacticsRules.h"
#include "rt/ClassDecl.h"
#include "rt/Function.h"
#include "rt/Value.h"

class Game;
namespace ent {
class Entity;
}
namespace ent::t {
class Fighter;
class Ally;
class Hero;
}  // namespace ent::t
namespace h2d {
class Sprite;
class Bitmap;
class Graphics;
class Interactive;
class Anim;
class Tile;
}  // namespace h2d
namespace ui {
class SelectMenu;
class TacticsLifeBar;
}  // namespace ui

namespace logic {

class TacticsIA : public rt::Object {
    QV_CLASS(TacticsIA, rt::Object)
public:
    using Unit = rt::Ref<ent::t::Fighter>;

    Game* game = nullptr;
    int32_t cx = 0, cy = 0;
    rt::Ref<ent::Entity> cursor;
    rt::Ref<h2d::Sprite> tip;
    Unit target;
    double xWait = 0, yWait = 0;
    rt::Ref<h2d::Graphics> movePreview;
    tactics::PathMap pathFind;
    int32_t width = 0;
    rt::Callback<void(bool)> action;
    rt::Ref<ent::Entity> scroll;
    bool lockCursor = false;
    int32_t tipLife = 0;
    rt::Ref<ui::SelectMenu> sel;
    Unit currentFighter;
    bool isTalking = false;
    rt::Callback<void()> onEnd;
    std::vector<Unit> fighters, allies, monsters;
    bool dalkinProtect = false;
    Unit lastTarget;
    Unit curf, curfheal;
    bool talkDemonFriend = false;
    rt::Ref<ui::TacticsLifeBar> tacticsLifeBar;
    bool transitionEnCours = false;
    std::vector<Unit> tabDeathEnCours;
    bool deathEnCours = false;
    bool isLastBattle = false, noAggro = false, firstFight = false;
    bool touchCancel = false, touchConfirm = false;
    rt::Ref<h2d::Bitmap> cancel;
    rt::Ref<h2d::Interactive> cancelButton;
    rt::Ref<h2d::Interactive> touchScroll;
    rt::Ref<ent::Entity> tsEntity;
    rt::Ref<h2d::Bitmap> grosPortrait;
    std::vector<Unit> hittedMonsters;
    std::vector<rt::Ref<h2d::Anim>> shields;
    Unit lastAlly;
    bool finished = false;
    rt::String actifPlayer;

    // The enemy order of the current enemy phase, taken from its end.
    std::vector<Unit> enemyOrder;
    // The per-frame update as registered on the game's queue (removed by identity at dispose).
    rt::Callback<void(double)> updateCb;
    bool disposed = false;
    double xHeld = 0, yHeld = 0;  // the directions held last frame (hold-to-repeat)

    TacticsIA();
    ~TacticsIA() override;  // out of line: the members' classes are only declared here
    void construct(bool isLastBattle, bool noAggro);
    void init();
    void dispose();

    // ---- queries
    rt::Ref<ent::t::Hero> getHero() const;
    Unit getDalkin() const;
    Unit getDeza() const;
    Unit getMagus() const;
    void magusDeath();
    // Whether the battle this callback belongs to is still the game's.
    static bool running(const TacticsIA* ia);

    // ---- the turn cycle (TacticsTurn.cpp)
    void update(double dt);
    void transition(const rt::String& name, rt::Callback<void()> onDone);
    void nextTurn();
    void showCancel(bool show = true);
    bool set_lockCursor(bool v) { return lockCursor = v; }
    void removePreview();
    void startVictory();

    // ---- the grid (TacticsGrid.cpp)
    tactics::Board board() const;
    tactics::Mover mover(const ent::t::Fighter& u) const;
    void initPath(ent::t::Fighter& u, bool check = true, bool withRange = true);
    void initMove(ent::t::Fighter& u);
    std::vector<tactics::Cell> getPath(int32_t x, int32_t y) const;
    void actMove(const Unit& u, bool confirm);
    rt::Ref<h2d::Graphics> newPreview();
    bool walkable(int32_t x, int32_t y) const;
    Unit unitAt(const std::vector<Unit>& list, int32_t x, int32_t y, const ent::t::Fighter* except = nullptr) const;

    // ---- targeting (TacticsTargets.cpp)
    bool checkAttack();
    void attack(const Unit& attacker, const Unit& defender, rt::Callback<void()> onDone);
    void heal(const Unit& healer, const Unit& patient, rt::Callback<void()> onDone);
    void initMoveHeal(const Unit& u);
    Unit defaultAttackTarget(const ent::t::Fighter& f) const;
    Unit defaultHealTarget(const ent::t::Fighter& f) const;
    void startAttackTargeting(const Unit& f, int32_t ox, int32_t oy, rt::Callback<void()> endAction);
    void startHealTargeting(const Unit& f, int32_t ox, int32_t oy, rt::Callback<void()> endAction);
    void endOfAction(const Unit& f, bool checkFinished = true);

    // ---- the power targeting (TacticsPowers.cpp)
    // Shows where an ally's power of that level acts and, for the aimed powers, lets the player
    // turn the ally; confirm and cancel call `action`.
    void specialMove(const Unit& ally, int32_t level);

    // ---- the enemy phase (TacticsEnemy.cpp)
    void enemyStep();
    void endEnemyPhase();
    void iaTurn(const Unit& u, rt::Callback<void()> onDone);
    void moveTo(const Unit& u, std::vector<tactics::Cell> path, rt::Callback<void()> onDone, double speed = 1);

    // ---- the menu and tip (TacticsMenu.cpp)
    void initChoose(const Unit& f, int32_t ox, int32_t oy);
    // The action menu below its unit where, over it, it covers more of the other units.
    void placeMenuClearOfUnits(ent::t::Fighter& f);
    rt::String getPowerName(const ent::t::Fighter& f, int32_t level) const;
    void initTip();
    void removeTip();
    static rt::Ref<h2d::Tile> portrait(const ent::Entity& e);
    // A picture of the packs, or a plain tile of that size when the packs lack it.
    static rt::Ref<h2d::Tile> picture(const char* path, int width, int height, int color = 0xFFFFFF);

    // ---- the camera and ally navigation (TacticsCamera.cpp)
    void reinitScroll();
    // Moves the camera target by whole cells toward the point (a unit's or the cursor's sprite).
    void updateScrollPos(double ex, double ey);
    Unit nextAlly(const Unit& from, bool nearest = false) const;
    Unit previousAlly(const Unit& from) const;
    bool scrollToNextAlly(bool nearest = false);
    bool scrollToPreviousAlly();
    void moveScrollTo(double x, double y);

    // ---- developer keys (TacticsDevKeys.cpp)
    // V: every player unit counts as played and the enemy phase follows, whatever the units did.
    // Only from a player's phase at rest (no banner, order, menu, death or talk running): a second
    // enemy phase over a running one would be no test of anything. True when it acted.
    bool devEndPlayerPhase();
    // N: the hero's blow (no coefficient) on every enemy unit whose sprite is on screen, within
    // the screen of width w and height h. Returns how many were hit.
    int devHurtEnemiesOnScreen(int w, int h);

private:
    void jumpSearch(const std::vector<Unit>& list, const std::function<bool(const ent::t::Fighter&)>& accept);
    void stepCursor(double dt);
};

}  // namespace logic
