// Pages 4 and 5 of the pause menu: the settings (`ui.MenuSettings`: game mode, sound-effect and
// music volumes, return to the title, a choice list whose settings are written when the page
// goes) and the versus match's move list (`ui.MenuSF`, one picture).
#pragma once

#include <optional>

#include "ui/Window.h"

namespace ui {

class Menu;
class SelectMenu;

class MenuSettings : public Window {
    QV_CLASS(MenuSettings, Window)
public:
    MenuSettings();
    ~MenuSettings() override;

    // Held by reference: a question the page asks may outlive the page and the menu (dropped when
    // the page goes, which breaks the cycle with the menu's `win`).
    rt::Ref<Menu> menu;
    rt::Ref<SelectMenu> select;

    void construct(Menu* menu);
    void show();
    void remove() override;
    // The next value of a volume: one less, 0 wrapping to 10.
    static int32_t nextVolume(int32_t v);
    // The next game mode among `count` names (an absent mode counts as 0).
    static int32_t nextMode(std::optional<int32_t> mode, int32_t count);
};

class MenuSF : public Window {
    QV_CLASS(MenuSF, Window)
public:
    Menu* menu = nullptr;
    void construct(Menu* menu);
};

}  // namespace ui
