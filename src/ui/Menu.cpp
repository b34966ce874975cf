/*
 * The menu shows one page window at a time above a bar of tabs. Keys, arrows and swipes are turned
 * into a page change by update, while a tab calls switchTo itself. switchTo keeps the old page in
 * temp, builds the new one off screen in win, and update slides both until the new page is in
 * place. While temp is set, no other change may start.
 */
#include "ui/Menu.h"

#include <cmath>

#include "game/Game.h"
#include "game/Input.h"
#include "game/InputData.h"
#include "game/Keys.h"
#include "game/State.h"
#include "h2d/Bitmap.h"
#include "h2d/Interactive.h"
#include "h2d/Scene.h"
#include "h2d/Tile.h"
#include "hxd/Event.h"
#include "logic/Logic.h"
#include "rt/Class.h"
#include "rt/Error.h"
#include "rt/Reflect.h"
#include "ui/Bar.h"
#include "ui/MenuCards.h"
#include "ui/MenuHero.h"
#include "ui/MenuItems.h"
#include "ui/MenuKit.h"
#include "ui/MenuRadar.h"
#include "ui/MenuSettings.h"
#include "ui/UI.h"

namespace ui {

QV_REFLECT(ui::Menu, "ui.Menu") {
    b.field("lock", &Menu::lock);
    b.field("curWindow", &Menu::curWindow);
    b.field("win", &Menu::win);
    b.field("temp", &Menu::temp);
    b.field("hasCards", &Menu::hasCards);
    b.field("hasRadar", &Menu::hasRadar);
    b.field("hasItems", &Menu::hasItems);
    b.field("deltaSwipe", &Menu::deltaSwipe);
    b.method("initWindow", &Menu::initWindow);
}

namespace pause_menu {
namespace {
bool isStreetFighter(const Window* w) {
    // Walks up the class chain, so subclasses match too; a null window gives false.
    for (auto* c = w ? w->getClass() : nullptr; c; c = rt::getSuperClass(c))
        if (c->name() == rt::String("logic.StreetFighter")) return true;
    return false;
}
}  // namespace
}  // namespace pause_menu

Menu::Menu() = default;
Menu::~Menu() = default;

void Menu::construct() {
    deltaSwipe = SWIPE;
    time = 0;
    Super::construct();
    hud = resTile("ui/HUDsheet.png");
    menu = rt::create<h2d::Bitmap>(hud->sub(292, 140, 116, 25), cont);
    left = rt::create<h2d::Bitmap>(hud->sub(388, 102, 10, 15), cont);
    right = rt::create<h2d::Bitmap>(hud->sub(402, 102, 10, 15), cont);
    winIco = rt::create<h2d::Bitmap>(nullptr, menu);
    State* st = game->state.get();
    hasCards = st && !st->cards.empty();
    hasRadar = game->logic && game->logic->hasItem(rt::String("Radar"));
    hasItems = st && !st->inventory.empty();
    // The picture lies over the tab of the missing page: x 54 falls in tab 2, which spans 48 to
    // 68.
    if (!hasCards) rt::create<h2d::Bitmap>(hud->sub(346, 167, 13, 15), menu)->setPos(54, 5);
    if (!hasRadar) rt::create<h2d::Bitmap>(hud->sub(364, 166, 16, 16), menu)->setPos(72, 4);
    // A stored page outside the menu's five (a damaged save) opens the hero page.
    int32_t first = st && st->menu >= 0 && st->menu <= 4 ? st->menu : 0;
    for (auto& w : game->ui->windows)
        if (pause_menu::isStreetFighter(w.get())) first = 5;
    // The order matters: initTouch needs the has flags set above, and onResize places both the
    // page and the touch areas made here.
    initWindow(first);
    if (Game::TOUCH) initTouch();
    onResize();
}

void Menu::add() {
    Super::add();
    game->ui->s2d->add(cont, 2);
}

void Menu::remove() {
    Super::remove();
    // During a slide two pages are alive, so both have to go.
    if (win) win->remove();
    if (temp) {
        temp->remove();
        temp = nullptr;
    }
}

bool Menu::isAvailable(int32_t p) const {
    switch (p) {
        case 0:
        // Pages 0 and 4 are always available, which guarantees that the loops in nextPage end.
        case 4: return true;
        case 1: return hasItems;
        case 2: return hasCards;
        case 3: return hasRadar;
        default: return false;
    }
}

int32_t Menu::nextPage(int32_t c, int dir) const {
    if (dir > 0) {
        // Wraps past 4 to 0, then skips closed pages: without cards and radar, page 1 leads to 4.
        // From page 5, forward gives 0 and back gives 4.
        int32_t n = c >= 4 ? 0 : c + 1;
        while (!isAvailable(n)) n++;
        return n;
    }
    int32_t n = c <= 0 ? 4 : c - 1;
    if (n > 4) n = 4;
    while (!isAvailable(n)) n--;
    return n;
}

int Menu::swipeTurn(double startX, double endX, int32_t delta) {
    double d = startX - endX;
    // The distance must exceed delta. With delta 30, a finger going from 100 to 60 gives 1, the
    // next page; from 100 to 130 gives 0.
    if (std::abs(d) <= delta) return 0;
    return d > 0 ? 1 : -1;
}

void Menu::initWindow(int32_t t) {
    if (t < 0 || t >= PAGES) t = 0;
    curWindow = t;
    rt::Ref<Window> w;
    switch (t) {
        case 0: w = rt::create<MenuHero>(); break;
        case 1: {
            auto items = rt::create<MenuItems>(false, this);
            items->canUsePotion = true;
            w = items;
            break;
        }
        case 2: w = rt::create<MenuCards>(); break;
        case 3: w = rt::create<MenuRadar>(); break;
        case 4: w = rt::create<MenuSettings>(this); break;
        default: w = rt::create<MenuSF>(this); break;
    }
    // The former page is neither removed nor kept here, and the new one has no position yet:
    // switchTo saves the old page first, and the caller places the new one.
    win = w;
    game->ui->s2d->add(win->cont, 2);
    // Tabs are 20 wide from x 8, the same grid that initTouch uses for its touch areas.
    winIco->setPos(20 * t + 8, 3);
    winIco->tile = hud->sub(300 + 20 * t, 185, 20, 20);
}

double Menu::barX() const { return kit::half(int(game->ui->s2d->width) - 116); }
double Menu::barY() const { return game->ui->height - 25 - 4; }

int32_t Menu::getWinX() const { return kit::half(int(game->ui->s2d->width) - win->width); }

void Menu::setWindowPos() {
    win->set_x(getWinX());
    // Leaves 10 pixels between page and bar: with the bar at 151, a page 120 high starts at 21 and
    // ends at 141.
    win->set_y(barY() - (win->height + 10));
}

void Menu::onResize() {
    menu->setPos(barX(), barY());
    left->setPos(menu->x - 15, menu->y + 5);
    // Mirrors the left arrow: each is 10 wide and stands 5 pixels from the 116-wide bar.
    right->setPos(menu->x + 116 + 15 - 10, menu->y + 5);
    // back and menuSwipe exist only after initTouch, so one test covers both.
    if (back) {
        back->setPos(3, 3);
        menuSwipe->set_y(2 * back->y + 15);
        menuSwipe->width = game->ui->s2d->width;
        // Ends the swipe area 3 pixels above the bar, which keeps it off the tabs.
        menuSwipe->height = menu->y - (menuSwipe->y + 3);
    }
    setWindowPos();
    // setWindowPos has just put the new page at rest, so a slide in progress is cut short by
    // dropping the old page.
    if (temp) {
        temp->remove();
        temp = nullptr;
    }
}

void Menu::switchTo(int32_t n, bool fromLeft) {
    kit::sound("sfxBank/ui/cursor.wav");
    curWindow = n;
    // Must come before initWindow, which overwrites win. temp must be null on entry, or the page
    // it held would be lost without being removed.
    temp = win;
    temp->scrollNext();
    auto& ws = game->ui->windows;
    for (auto it = ws.begin(); it != ws.end(); ++it)
        if (it->get() == temp.get()) {
            // The old page leaves the window list now but stays on screen until its slide ends.
            ws.erase(it);
            break;
        }
    initWindow(n);
    setWindowPos();
    double W = game->ui->s2d->width;
    // One screen width to the side; update reads the direction of the slide from which page is
    // further left.
    win->set_x(win->get_x() + (fromLeft ? -W : W));
}

void Menu::update(double dt) {
    Super::update(dt);
    time += dt / 60;
    // These small steps add up to a sine: time runs at dt / 60, so the arrows swing 0.05 * 60 / 4
    // = 0.75 pixels either way, in opposite directions.
    double b = std::cos(4 * time) * 0.05 * dt;
    left->set_x(left->x + b);
    right->set_x(right->x - b);
    if (temp) {
        double s = 20 * dt;
        bool done;
        if (temp->get_x() < win->get_x()) {
            temp->set_x(temp->get_x() - s);
            win->set_x(win->get_x() - s);
            // The test is strict, so the page may pass its place by part of a step; the snap below
            // corrects it.
            done = win->get_x() < getWinX();
        } else {
            temp->set_x(temp->get_x() + s);
            win->set_x(win->get_x() + s);
            done = win->get_x() > getWinX();
        }
        if (done) {
            win->set_x(getWinX());
            temp->remove();
            temp = nullptr;
        }
        // Input is not read during a slide, but a touch flag set meanwhile stays and turns the
        // page afterwards.
        return;
    }
    if (lock) return;
    Keys* k = game->keys.get();
    bool next = (k && (k->pressed.xAxis > 0 || k->next)) || touchRight;
    bool prev = (k && (k->pressed.xAxis < 0 || k->prev)) || touchLeft;
    if (next) {
        // Cleared before the switch so that one touch turns one page. If both directions are set,
        // next goes first and a left touch waits.
        touchRight = false;
        switchTo(nextPage(curWindow, 1), false);
    } else if (prev) {
        touchLeft = false;
        switchTo(nextPage(curWindow, -1), true);
    }
}

void Menu::initTouch() {
    Menu* self = this;
    back = rt::create<h2d::Bitmap>(hud->sub(388, 102, 10, 15), cont);
    back->setPos(3, 3);
    auto backArea = rt::create<h2d::Interactive>(17, 25, back);
    UI::fingerRule(*backArea, [self] {
        if (self->game && self->game->ui) self->game->ui->togglePause();
    });
    if (game->input) game->input->setInputState(InputState::MENU);
    menuSwipe = rt::create<h2d::Interactive>(game->ui->s2d->width, 10, cont);
    menuSwipe->propagateEvents = true;
    // Shared cells, because the push and release handlers outlive this call and must see the same
    // finger and start; -1 means none.
    auto finger = rt::create<rt::Cell<int64_t>>();
    finger->value = -1;
    auto startX = rt::create<rt::Cell<double>>();
    startX->value = -1;
    menuSwipe->onPush = [finger, startX](rt::Ref<hxd::Event> e) {
        if (!e || e->fingerId == -1 || e->fingerId == finger->value) return;
        finger->value = e->fingerId;
        startX->value = e->relX;
    };
    menuSwipe->onRelease = [self, finger, startX](rt::Ref<hxd::Event> e) {
        // Only the finger that began the swipe can end it.
        if (!e || e->fingerId != finger->value) return;
        finger->value = -1;
        if (startX->value < 0) return;
        int turn = swipeTurn(startX->value, e->relX, self->deltaSwipe);
        // Sets a flag instead of switching, so that update applies its lock and slide checks.
        if (turn > 0) self->touchRight = true;
        if (turn < 0) self->touchLeft = true;
        startX->value = -1;
    };
    auto tabFinger = rt::create<rt::Cell<int64_t>>();
    tabFinger->value = -1;
    for (int32_t i = 0; i < 5; i++) {
        // A closed page gets no touch area, so its tab cannot be pressed.
        if (!isAvailable(i)) continue;
        auto tab = rt::create<h2d::Interactive>(20, 20, menu);
        tab->setPos(8 + 20 * i, 3);
        tab->onPush = [self, tabFinger, i](rt::Ref<hxd::Event> e) {
            if (!e || e->fingerId == -1 || e->fingerId == tabFinger->value) return;
            tabFinger->value = e->fingerId;
            // switchTo is called directly here, so the checks that update makes for the other
            // inputs are repeated.
            if (i == self->curWindow || self->lock || self->temp) return;
            self->switchTo(i, true);
        };
        tab->onRelease = [tabFinger](rt::Ref<hxd::Event> e) {
            if (e && e->fingerId == tabFinger->value) tabFinger->value = -1;
        };
    }
    auto la = rt::create<h2d::Interactive>(10, 15, left);
    la->onPush = [self](rt::Ref<hxd::Event>) { self->touchLeft = true; };
    auto ra = rt::create<h2d::Interactive>(10, 15, right);
    ra->onPush = [self](rt::Ref<hxd::Event>) { self->touchRight = true; };
}

}  // namespace ui
