// Page 2 of the pause menu (`ui.MenuCards`): every card of the card sheet in order, owned ones by
// name with a card icon, the others as "?????" dimmed; confirming an owned card opens a large view
// of it with its attack, life, cost, ability and cost pips. Keys, pad and touch (one finger scrolls
// the list; a tap selects a line, a tap on the selected one opens it).
#pragma once

#include <algorithm>
#include <vector>

#include "rt/Function.h"
#include "ui/Window.h"

namespace h2d {
class Bitmap;
class Interactive;
class Text;
class Tile;
}  // namespace h2d

namespace ui {

class Cursor;

class MenuCards : public Window {
    QV_CLASS(MenuCards, Window)
public:
    static constexpr int W = 250, H = 130, ROW = 16;
    // The list shows whole lines only: a window of seven, centred in the box. Every resting offset
    // is a whole number of lines, so no line stands cut at the window's edges.
    static constexpr int VIEW_Y = 9, VIEW_H = 7 * ROW;
    struct Icons {
        rt::Ref<h2d::Tile> att, cost, gold, heal, life, range, strike, trample;
    };

    rt::Ref<h2d::Bitmap> cursor;
    int32_t curPos = -1;
    rt::Ref<h2d::Sprite> scroll;
    struct Label {
        rt::Ref<h2d::Text> text;
        bool owned = false;
    };
    std::vector<Label> labels;  // each line's label, in sheet order
    double yWait = 0;
    rt::Ref<h2d::Bitmap> showCard;
    int32_t cardCount = 0;
    rt::Ref<Cursor> cursor2;
    Icons tilesIcone;
    bool forceValid = false;
    int32_t deltaSwipe = 0;
    rt::Ref<h2d::Interactive> cardTouch;
    bool touched = false;
    int64_t viewFinger = -1;
    rt::Callback<void(rt::String)> onAction;

    MenuCards();
    ~MenuCards() override;
    void construct();
    void update(double dt) override;
    void scrolling(double d);
    void remove() override;
    // The page's own confirm and cancel: the card view of an owned card, or the cancel sound.
    void defaultAction(const rt::String& id);

    // A line's label number: "01" ... "09", "AA" for the 10th, then the index itself.
    static rt::String label(int32_t i);
    // The cost pips of a card: floor(cost / 3) + 1.
    static int32_t pipCount(int32_t cost) { return cost / 3 >= 0 ? cost / 3 + 1 : 0; }
    // The scroll offset that centres the line curPos (three lines above it), before the clamp to
    // the list's ends; a whole number of lines.
    static double firstScroll(int32_t curPos) { return -(curPos * ROW + ROW / 2 - VIEW_H / 2); }
    // The lowest offset of a list of n lines: its last line at the window's bottom.
    static double lowestScroll(int32_t n) { return std::min(0, VIEW_H - ROW * n); }

private:
    // Keeps an offset within the list's ends.
    double clamped(double y) const;
    void clamp();
    void closeCard();
};

}  // namespace ui
