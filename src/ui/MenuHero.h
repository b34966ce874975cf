// Page 0 of the pause menu (`ui.MenuHero`): the hero's status card on one picture of the HUD
// sheet (name, level and experience, life, attack, defence, stars, cards and minerals, worn
// equipment, travel items, magic keys, gold, play time with a blinking colon, allies and their
// powers). Built once; only the colon changes afterwards.
#pragma once

#include "ui/Window.h"

namespace h2d {
class Bitmap;
class Font;
class Text;
}  // namespace h2d

namespace ui {

class MenuHero : public Window {
    QV_CLASS(MenuHero, Window)
public:
    static rt::String NBSP();  // the no-break space the colon blinks to

    MenuHero();
    ~MenuHero() override;
    rt::Ref<h2d::Text> timeText;
    double time = 0;

    void construct();
    void update(double dt) override;
    // The play time as hours and minutes, each padded to two digits ("01:02").
    static rt::String playTimeText(double seconds);
    // The experience gauge's width for experience xp at a level (48 at the next level's need).
    static int32_t xpWidth(int32_t xp, int32_t level);

private:
    rt::Ref<h2d::Font> mini;
    rt::Ref<h2d::Text> makeText();
    rt::Ref<h2d::Text> makeCount(int32_t value, double x, double y);
    rt::Ref<h2d::Bitmap> makeItem(const rt::String& kind, double x, double y);
    void makeEquip(int32_t slot, double x, double y);
    int32_t getItemCount(const rt::String& kind) const;
};

}  // namespace ui
