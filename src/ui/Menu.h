// Stand-in for the pause menu (`ui.Menu`) until its pages come: an empty window that runs while
// paused; `lock` keeps the pause from closing.
#pragma once

#include "ui/Window.h"

namespace ui {

class Menu : public Window {
    QV_CLASS(Menu, Window)
public:
    bool lock = false;

    void construct();
};

}  // namespace ui
