// The duel life bars of a tactics exchange (`ui.TacticsLifeBar`): two boxes at the screen's centre,
// the player side's unit on the right and the other on the left, each with its portrait on a
// banner, its name and its life bar. A hurt unit's bar counts down to its new life (0.5 a step)
// with a looping damage sound; the window hides 1.5 s after the last change. The HUD's fame
// display waits for it to hide, so the bars pace the battle.
#pragma once

#include "rt/Function.h"
#include "ui/Window.h"

namespace h2d {
class Bitmap;
class Font;
class ScaleGrid;
class Text;
}  // namespace h2d
namespace hxd::snd {
class Channel;
}
namespace ent::t {
class Fighter;
}

namespace ui {

class Bar;

class TacticsLifeBar : public Window {
    QV_CLASS(TacticsLifeBar, Window)
public:
    // The life bars' row in the boxes, under a name that ends before the bar's number.
    static constexpr int BAR_Y = 15;
    rt::Ref<h2d::ScaleGrid> boxE, boxP;
    rt::Ref<Bar> barP, barE;
    rt::Ref<h2d::Text> nameP, nameE;
    rt::Ref<h2d::Bitmap> portraitP, portraitE;
    rt::Ref<h2d::Bitmap> banP, banE;
    double oldLifeP = 0, oldLifeE = 0;
    bool pEnCours = false, eEnCours = false;
    double waitTime = 0;

    void construct();
    void onResize() override;
    void update(double dt) override;
    void show(const rt::Ref<ent::t::Fighter>& attacker, const rt::Ref<ent::t::Fighter>& target, bool firstBlow);
    void maj(const rt::Ref<ent::t::Fighter>& attacker, const rt::Ref<ent::t::Fighter>& hurt);
    bool isVisible() const;
    // Sets a unit's name on the first row of a box above its life bar: the small face while it
    // ends before `right`, else the mini face cut with an ellipsis. Also the tactics tip's name.
    static void fitName(h2d::Text& t, const rt::String& name, double right);
    // How many rows a life bar must go down so that its number (for the widest count `life` can
    // show) keeps an empty row below the name's letters; 0 when the name ends before the number.
    static int dropBelow(h2d::Text& name, const Bar& bar, int life);
    // The row below the lowest pixel the letters of `text` reach, from the text's top.
    static int inkBottom(const h2d::Font& f, const rt::String& text);
    // The left edge of a life bar's number for the widest count `life` can show.
    static double numberLeft(const Bar& bar, int life);

private:
    void placeBoxes();
    // Starts one side's count-down from `old` toward the unit's life.
    void countDown(const rt::Ref<ent::t::Fighter>& unit, bool playerSide);
};

}  // namespace ui
