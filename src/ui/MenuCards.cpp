#include "ui/MenuCards.h"

#include "game/Game.h"
#include "game/State.h"
#include "rt/Reflect.h"

namespace ui {

QV_REFLECT(ui::MenuCards, "ui.MenuCards") {}

void MenuCards::construct() {
    Super::construct();
    game->state->menu = 0;
    width = 250;
    height = 130;
}

}  // namespace ui
