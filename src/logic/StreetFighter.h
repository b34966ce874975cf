// The versus match (`logic.StreetFighter`), a window of the HUD that a level script starts: it
// swaps the top-down hero for the versus fighter, runs the camera, the 99.9 s timer, rounds of two
// wins, the opponent's two phases and the two ends (a top-down hero and the script resumed, or the
// rules service's death sequence). Its display (StreetFighterDisplay.cpp): the life and power bars,
// the timer, the announcer (`logic.FontText`), the black fades, the touch timer button, the layout.
#pragma once

#include <vector>

#include "rt/Function.h"
#include "ui/Window.h"

namespace h2d {
class Bitmap;
class Interactive;
class Scene;
class Sprite;
class Text;
class Tile;
}  // namespace h2d
namespace ent {
class Entity;
}
namespace ent::sf {
class Fighter;
class Hero;
class Prophet;
}  // namespace ent::sf

namespace logic {

enum class FontText { FRound1, FRound2, FFinalRound, FFight, FPerfect, FKO_K, FKO_O, FWin, FLose, FTimeOver };

struct FontTextInfo {
    const char* voice;  // null for none
    int x, y, w, h;     // the rectangle in "ui/sf/font.png"
};
const FontTextInfo& fontTextInfo(FontText t);

class StreetFighter : public ui::Window {
    QV_CLASS(StreetFighter, ui::Window)
public:
    StreetFighter();
    ~StreetFighter() override;
    struct Bar {
        rt::Ref<h2d::Sprite> bar;
        rt::Ref<h2d::Bitmap> icon, over, power, round1, round2;
        rt::Ref<h2d::Text> tf;
        rt::Ref<h2d::Bitmap> under;
        int32_t width = 0;
        bool mob = false;  // the opponent's bar
    };
    struct Counter {
        rt::Ref<h2d::Sprite> bar;
        rt::Ref<h2d::Bitmap> bg;
        rt::Ref<h2d::Text> tf;
        double value = 99.9;
    };

    rt::Ref<h2d::Interactive> touchTimerMenu;
    rt::Callback<void()> endGame;
    Bar hBar, mBar;
    Counter counter;
    rt::Ref<h2d::Scene> s2d;
    rt::Ref<ent::sf::Hero> hero;
    rt::Ref<ent::sf::Prophet> mob;
    double oy = 47.25;
    int32_t oz = 12;
    rt::Ref<h2d::Tile> fontTile;
    std::vector<rt::Ref<h2d::Bitmap>> announcer;
    rt::Ref<h2d::Bitmap> blackScreen;
    double heroX = 0, mobX = 0;
    bool isKO = false;
    rt::Ref<ent::Entity> deza, vadid;
    int32_t phase = 0;
    double powCoeff = 0;
    rt::Ref<ent::Entity> camEntity;

    void construct(bool delayed, rt::Callback<void()> endGame);

    void onResize() override;
    void update(double dt) override;
    // Closing the match (won, or lost and the level restarted) drops the fighters' ties to it and
    // to each other, which would otherwise keep both alive.
    void remove() override;

    void initRound();
    void nextRound(int32_t index);
    void KO(ent::sf::Fighter* loser);
    void nextPhase();

    // ---- the display
    void displayAction(FontText t);
    void fontResize(h2d::Bitmap& b, double scale = 1);
    void screenTransition(rt::Callback<void()> onEnd);
    void setSizeBar(Bar& b, int32_t extra);
    void updateBar(Bar& b);
    void hideUI();
    void showUI();

    // Ends the match's ties to the game on a lost match's restart (see the lose path).
    bool ended = false;

private:
    int32_t touchId_ = -1;
    // A callback on the game's queue that ends when `cond` holds and then runs `then`.
    void waitUntil(rt::Callback<bool()> cond, rt::Callback<void()> then);
    void wait(double seconds, rt::Callback<void()> then);
    void start();
    void victoryEnd();
    void buildTouchButton();
    ent::sf::Fighter* fighterOf(const Bar& b) const;
};

}  // namespace logic

QV_ENUM(logic::FontText)
