// Page 2 of the pause menu (`ui.MenuCards`): until the card game lands, a blank page of the card
// collection's size that keeps the menu's page order.
#pragma once

#include "ui/Window.h"

namespace ui {

class MenuCards : public Window {
    QV_CLASS(MenuCards, Window)
public:
    void construct();
};

}  // namespace ui
