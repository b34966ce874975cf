// The pause menu (`ui.Menu`): one page at a time above the dimmed game (hero, items, cards, radar,
// settings, and the versus match's move list), a tab bar with the lit icon of the page shown, two
// swaying arrows and, on touch screens, a back button and a swipe area. Pages turn by the axis,
// the page keys, the arrows, a swipe or a tab; the outgoing page slides out as the new one slides
// in. Pages without content (no items, no cards, no radar) are skipped.
#pragma once

#include "ui/Window.h"

namespace h2d {
class Bitmap;
class Interactive;
class Tile;
}  // namespace h2d

namespace ui {

class Menu : public Window {
    QV_CLASS(Menu, Window)
public:
    static constexpr int32_t SWIPE = 35;
    static constexpr int32_t PAGES = 6;

    Menu();
    ~Menu() override;

    rt::Ref<h2d::Tile> hud;
    rt::Ref<h2d::Bitmap> menu, left, right;
    int32_t curWindow = 0;
    rt::Ref<h2d::Bitmap> winIco;
    rt::Ref<Window> win;
    rt::Ref<Window> temp;  // the outgoing page while a slide runs
    bool hasCards = false, hasRadar = false, hasItems = false;
    double time = 0;
    bool lock = false;  // pages do not change and the pause does not close
    rt::Ref<h2d::Bitmap> back;
    rt::Ref<h2d::Interactive> menuSwipe;
    int32_t deltaSwipe = 0;
    bool touchLeft = false, touchRight = false;

    void construct();
    void add() override;
    void remove() override;
    void onResize() override;
    void update(double dt) override;
    void initWindow(int32_t t);
    void initTouch();
    void setWindowPos();
    int32_t getWinX() const;
    bool isAvailable(int32_t page) const;
    // The page that next (+1) or previous (-1) turns to from `from`.
    int32_t nextPage(int32_t from, int dir) const;
    // Turns to page n; `fromLeft` slides it in from the left.
    void switchTo(int32_t n, bool fromLeft);
    // Whether a swipe from `startX` to `endX` turns a page: +1 next, -1 previous, 0 none.
    static int swipeTurn(double startX, double endX, int32_t deltaSwipe = SWIPE);

private:
    double barX() const;
    double barY() const;
};

}  // namespace ui
