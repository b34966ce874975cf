// The gem-matching battle's window (`ui.vq.VikingQuest`): the arena, the board, the two side panels
// with life, mana and powers, the turn switch, the end of the battle, the player's input, the
// resources (collect, damage, meteor, healing), the powers and the computer opponent.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "rt/Function.h"
#include "ui/Window.h"
#include "ui/vq/Cell.h"

class WaitEvent;
namespace h2d {
class Anim;
class Bitmap;
class Sprite;
class SpriteBatch;
}  // namespace h2d
namespace ui {
class Bar;
class BigNumber;
}  // namespace ui

namespace ui::vq {

class Fighter;
class Level;
class Power;
class Scene;

// One side of the battle.
class QuestSide : public rt::Object {
    QV_CLASS(QuestSide, rt::Object)
public:
    int32_t life = 0, maxLife = 0;
    rt::Ref<Bar> lifeBar;
    std::vector<rt::Ref<BigNumber>> gems;  // red, yellow, green, blue
    std::vector<rt::Ref<Power>> powers;
    std::vector<rt::Ref<Fighter>> fighters;
    double dmgCoeff = 1.0;

    int32_t mana(int32_t i) const;
};

class VikingQuest : public Window {
    QV_CLASS(VikingQuest, Window)
public:
    static inline VikingQuest* inst = nullptr;
    static constexpr int32_t OPPONENTS = 10;

    rt::Ref<h2d::Sprite> root;
    rt::Ref<Level> level;
    rt::Ref<Scene> scene;
    rt::Ref<h2d::Bitmap> board;
    rt::Ref<h2d::Bitmap> leftSide, rightSide;
    rt::Ref<h2d::Sprite> over;
    rt::Ref<h2d::Bitmap> back;
    std::vector<rt::Ref<Cell>> cells;
    rt::Ref<h2d::Anim> cursor, select;
    // The exploded gems' flying particles share one batch, and their sparkles one layer over it.
    rt::Ref<h2d::SpriteBatch> particles;
    rt::Ref<h2d::Sprite> sparkleLayer;
    int32_t cursorX = 0, cursorY = 0;
    rt::Ref<Cell> swapCell;
    rt::Ref<WaitEvent> event;
    bool lock = false;
    int32_t modeSelect = 0;
    rt::Ref<QuestSide> currPlayer, hero, mob;
    int32_t powerSelect = -1;
    int32_t powerside = 0;
    bool powerTouchDone = false;
    int32_t id = 0;
    rt::Callback<void(bool)> onGameEnd;
    bool sleep = false;
    bool powerLockMob = false, powerLockHero = false;
    rt::Ref<h2d::Sprite> powerInfos;
    rt::Ref<h2d::Anim> turnArrow;
    int32_t runningAction = 0;
    int64_t backFinger = -1;
    bool closedDown = false;  // `remove` ran

    VikingQuest();
    ~VikingQuest() override;
    // Throws for an opponent id outside 0 to 9. `seed` fixes the board's generator (tests).
    void construct(int32_t id, rt::Callback<void(bool)> onEnd, std::optional<int32_t> seed = std::nullopt);
    void onResize() override;
    void remove() override;
    void nextPlayer(bool extra = false);
    bool isEndGame();
    void endGame();
    void resetAll();
    void update(double dt) override;

    void collect(QuestSide* side, CellType t, int32_t n);
    void doDamage(QuestSide* side, int32_t amount);
    void meteor(QuestSide* target, int32_t damage);
    void healing(QuestSide* side, int32_t amount);
    void iaTurn();

    std::vector<rt::Ref<Power>> activePowers(QuestSide* side);
    void usePower(const rt::Ref<Power>& p, std::optional<std::vector<rt::Ref<Cell>>> area = std::nullopt);
    void useSetPower(const std::vector<rt::Ref<Cell>>& area);
    bool set_powerLockMob(bool v);
    bool set_powerLockHero(bool v);
    void setPowerInfo(const std::vector<rt::String>& texts);
    void unsetPowerInfo();
    void resetSelectedPower();

    // Sets a counter's mana (tests and powers).
    void setMana(QuestSide* side, int32_t colour, int32_t value);
    // The sample's hero life and damage factor are read from the state; tests may replace them.
    static double damageFactor();
    // A floating number in the arena, rising then fading on the window's queue.
    void floatNumber(int32_t amount, double x, double y, double r, double g, double b, rt::Callback<void()> onFaded = nullptr);

    // The opponent table: fighter kind, life, portrait x and power kinds with their costs.
    struct PowerDef {
        const char* kind;
        std::array<int32_t, 4> cost;
    };
    struct Opponent {
        const char* name;
        double life;
        int32_t portraitX;
        std::vector<PowerDef> powers;
    };
    static const Opponent& opponent(int32_t id);
    static const std::vector<PowerDef>& heroPowers();

private:
    bool onlyTouch() const;
    void showCursor();
    void startOpponentTurn();
    void moveCursor(bool clamp);
    void placeCursor();
    void endStep(const rt::Ref<Power>& p, const rt::Ref<QuestSide>& user, bool extra);
    void runPower(const rt::Ref<Power>& p, const rt::Ref<QuestSide>& user, const std::optional<std::vector<rt::Ref<Cell>>>& area);
    void burst(int color, int count, double bx, double by, int kind, const rt::Ref<h2d::Tile>& tile = nullptr, double ground = 0);
    void allyVoice(const char* name, const char* sound);
};

}  // namespace ui::vq
