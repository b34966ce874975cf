// The inventory list (`ui.MenuItems`): page 1 of the pause menu, where taking an item shows its
// description and offers to equip it, drinks a potion or takes off on the wing; and the script's
// item choice (with a cancel row and its own action). Rows scroll by keys (held keys repeat) or
// by dragging; a tap highlights a row and a second tap takes it.
#pragma once

#include "ui/Window.h"

namespace h2d {
class Bitmap;
class Interactive;
}  // namespace h2d

namespace ui {

class Cursor;
class Menu;

class MenuItems : public Window {
    QV_CLASS(MenuItems, Window)
public:
    static constexpr int32_t W = 250, H = 130, ROW = 16;
    // The list shows whole rows only, as the card page: a window of seven centred in the box, and
    // every resting offset a whole number of rows.
    static constexpr int32_t VIEW_Y = 9, VIEW_H = 7 * ROW;

    MenuItems();
    ~MenuItems() override;

    bool canUsePotion = false;
    rt::Ref<h2d::Bitmap> cursor;  // the highlight bar; hidden while an item is handled
    int32_t curPos = 0;
    rt::Ref<h2d::Sprite> scroll;
    double yWait = 0;
    rt::Ref<Window> a;  // the description banner or the potion question
    int32_t itemCount = 0;
    rt::Ref<Cursor> cursor2;
    Menu* parent = nullptr;
    rt::Ref<Window> sel;  // the equip question's list
    bool forceValid = false;
    int32_t deltaSwipe = 0;
    rt::Callback<void(rt::String)> onAction;  // what taking a row does (null kind: cancel)

    void construct(bool withCancel = false, Menu* parent = nullptr);
    void update(double dt) override;
    void remove() override;
    void scrolling(double dy);
    // The pause menu's action.
    void defaultAction(const rt::String& kind);
    // The healing of a potion: `amount` per cent of the maximum, 5 points every fifth step.
    void startHealing(int32_t amount);
    // The description shown for an item ("$X" and "$T" of the star filled in).
    rt::String describe(const rt::String& kind) const;

private:
    void showCursor();
    void clamp();
};

}  // namespace ui
