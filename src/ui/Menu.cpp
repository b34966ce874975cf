#include "ui/Menu.h"

#include "rt/Reflect.h"

namespace ui {

QV_REFLECT(ui::Menu, "ui.Menu") { b.field("lock", &Menu::lock); }

void Menu::construct() {
    Super::construct();
    allowPause = true;
}

}  // namespace ui
