/*
 * Builds a list of text lines, moves a highlight over them and runs the callback of the line
 * taken. Keys act inside update, while a touch only sets curChoice or forceValid for the next
 * update to use, so both ways of taking a line pass the same coolDown test. Taking a line closes
 * the list before its callback runs. The restyling methods swap the box behind the lines, and show
 * and hide slide the window through the game's event queue. Once isHidding is set, update and
 * touches do nothing more.
 */
#include "ui/SelectMenu.h"

#include <cmath>

#include "ent/Entity.h"
#include "ent/FighterBase.h"
#include "game/Game.h"
#include "game/Keys.h"
#include "game/Sprite.h"
#include "game/State.h"
#include "game/WaitEvent.h"
#include "h2d/Bitmap.h"
#include "h2d/HtmlText.h"
#include "h2d/Interactive.h"
#include "h2d/ScaleGrid.h"
#include "h2d/Tile.h"
#include "h2d/col/Bounds.h"
#include "h3d/Vector.h"
#include "logic/LaboModeIA.h"
#include "logic/LaboUI.h"
#include "hxd/Event.h"
#include "map/Level.h"
#include "rt/Reflect.h"
#include "ui/Bar.h"
#include "ui/Cursor.h"
#include "ui/MenuKit.h"
#include "ui/UI.h"

namespace ui {

QV_REFLECT(ui::SelectMenu, "ui.SelectMenu") {
    b.field("curChoice", &SelectMenu::curChoice);
    b.field("coolDown", &SelectMenu::coolDown);
    b.field("paddingUp", &SelectMenu::paddingUp);
    b.field("forceValid", &SelectMenu::forceValid);
    b.field("inLaboMode", &SelectMenu::inLaboMode);
    b.field("isHidding", &SelectMenu::isHidding);
    b.field("allowSelectOff", &SelectMenu::allowSelectOff);
    b.field("onChange", &SelectMenu::onChange);
    b.method("show", &SelectMenu::show);
    b.method("hide", &SelectMenu::hide);
}

SelectMenu::SelectMenu() = default;
SelectMenu::~SelectMenu() = default;

void SelectMenu::construct(int32_t, int32_t, std::pair<int32_t, int32_t> touchSize, std::vector<Choice> cs,
                           std::optional<int32_t> padding) {
    Super::construct();
    choices = std::move(cs);
    paddingUp = padding.value_or(2);
    // initTouch, through initChoice, highlights the first line that has a callback. If there is
    // none, this -1 stays and nothing can be taken.
    curChoice = -1;
    inLaboMode = isHidding = false;
    coolDown = 0;
    width = touchSize.first;
    height = touchSize.second;
    initTouch();
    cursor = rt::create<Cursor>(cont);
    cursor->set_x(9);
    // With dt and coolDown both 0 no line can be taken here; the call puts the cursor beside the
    // highlighted line.
    update(0);
}

void SelectMenu::initTouch() {
    bg = game->ui->box(width, height, cont);
    texts.clear();
    bool asia = State::isJA() || State::isCN();
    for (size_t i = 0; i < choices.size(); i++) {
        const Choice& c = choices[i];
        auto t = c.ico ? game->ui->getTextIco(*c.ico, c.text, cont) : game->ui->getText(c.text, cont);
        t->setPos(9 + (c.ico ? 10 : 0), LINE * int(i) + paddingUp + (asia ? 0 : 6));
        initChoice(c, i, *t);
        auto b = t->getBounds(t.get());
        // The touch area is a child of the text and reaches 2 pixels above and below it.
        auto area = rt::create<h2d::Interactive>(width - 18, (b->yMax - b->yMin) + 4, t);
        area->set_y(-2);
        auto finger = rt::create<rt::Cell<int64_t>>();
        finger->value = -1;
        SelectMenu* self = this;
        int32_t idx = int32_t(i);
        area->onPush = [self, finger, idx](rt::Ref<hxd::Event> e) {
            // Each line remembers the finger pressing it, so repeated pushes from that finger
            // count once until it is released.
            if (!e || e->fingerId == -1 || e->fingerId == finger->value) return;
            finger->value = e->fingerId;
            if (self->isHidding || size_t(idx) >= self->choices.size() || !self->choices[size_t(idx)].callb) return;
            // The first touch highlights a line and a second one takes it. Because curChoice
            // changes between updates, a touch does not run onChange.
            if (idx == self->curChoice)
                self->forceValid = true;
            else
                self->curChoice = idx;
        };
        area->onRelease = [finger](rt::Ref<hxd::Event> e) {
            if (e && e->fingerId == finger->value) finger->value = -1;
        };
        if (c.count) {
            auto n = game->ui->getText(kit::str(*c.count), cont);
            n->setPos(width - (n->scaleX * n->get_textWidth() + 14), t->y);
            // The colour is copied after initChoice has run, so a greyed line gets a grey count as
            // well.
            n->set_textColor(t->textColor);
        }
        texts.push_back(t);
    }
}

void SelectMenu::initChoice(const Choice& c, size_t index, h2d::HtmlText& text) {
    if (c.callb) {
        if (curChoice < 0) curChoice = int32_t(index);
    } else {
        text.set_textColor(GREY);
    }
}

// Replaces a line's text, colour and callback in place. The count drawn by initTouch is not kept
// anywhere, so it stays as it was, and the highlight does not move either. An index outside the
// list is ignored.
void SelectMenu::updateChoice(int32_t index, Choice c) {
    if (index < 0 || size_t(index) >= choices.size()) return;
    auto& t = texts[size_t(index)];
    t->set_textColor(c.callb ? TEXT : GREY);
    t->set_text(c.text);
    choices[size_t(index)] = std::move(c);
}

int32_t SelectMenu::step(const std::vector<Choice>& cs, int32_t from, int dir, bool allowSelectOff) {
    int32_t n = int32_t(cs.size());
    if (n == 0) return from;
    auto ok = [&](int32_t c) { return allowSelectOff || bool(cs[size_t(c)].callb); };
    int32_t c = from;
    // At most one turn round the list: without a line to stop on, the highlight stays.
    for (int32_t tries = 0; tries < n; tries++) {
        c = dir > 0 ? (c + 1) % n : (c <= 0 ? n - 1 : c - 1);
        // In C++ the remainder of a negative number is not positive, so a start below -1 needs
        // lifting back into range.
        if (c < 0) c += n;
        if (ok(c)) return c;
    }
    return from;
}

void SelectMenu::update(double dt) {
    if (isHidding) return;
    int32_t p = curChoice;
    // dt counts sixtieths of a second: a coolDown of 0.5 is used up after 30 units, and taking
    // needs it strictly below 0.
    coolDown -= dt / 60;
    Keys* keys = game ? game->keys.get() : nullptr;
    double ay = keys ? keys->pressed.yAxis : 0;
    if (ay > 0 || ay < 0) {
        kit::sound("sfxBank/ui/cursor.wav");
        curChoice = step(choices, curChoice, ay > 0 ? 1 : -1, allowSelectOff);
        if (onChange) onChange();
        cursor->play();
    }
    if (coolDown < 0) {
        bool take = (keys && keys->pressed.confirm) || forceValid;
        if (keys && keys->pressed.cancel) {
            for (size_t i = 0; i < choices.size(); i++)
                if (choices[i].isCancel && choices[i].callb) {
                    curChoice = int32_t(i);
                    // The press is used up here, so code reading the keys later does not act on it
                    // again.
                    keys->pressed.cancel = false;
                    take = true;
                    break;
                }
        }
        if (dt > 0 && take) {
            forceValid = false;
            if (curChoice >= 0 && size_t(curChoice) < choices.size()) {
                Choice& c = choices[size_t(curChoice)];
                if (c.callb) {
                    kit::sound(c.isCancel ? "sfxBank/ui/cancel.wav" : "sfxBank/ui/confirm.wav");
                    if (keys) keys->pressed.confirm = false;
                    // Closing the window may drop the last outside reference to it, while c and
                    // the code below still use its members.
                    rt::Ref<SelectMenu> keep(this);
                    auto* hero = game ? game->hero.get() : nullptr;
                    if (inLaboMode && hero && hero->life >= 1)
                        hide();
                    else
                        remove();
                    // The callback is moved out before it runs, so it may replace its own line
                    // through updateChoice without destroying itself. The empty one left behind
                    // keeps the line from counting as greyed and makes a second run harmless.
                    auto f = std::move(c.callb);
                    c.callb = [] {};
                    f();
                    return;
                }
                kit::sound("sfxBank/ui/cancel.wav");
            }
        }
    }
    if (curChoice != p) kit::sound("sfxBank/ui/cursor.wav");
    cursor->set_y(paddingUp + LINE * curChoice + 11);
}

void SelectMenu::replaceBg() {
    if (bg) bg->remove();
    auto g = rt::create<h2d::ScaleGrid>(resTile("ui/dialogRound.png"), 5, 5);
    g->set_width(width);
    g->set_height(height);
    // Child 0 is drawn first, which keeps the new box behind the lines and the cursor.
    cont->addChildAt(g, 0);
    bg = g;
}

void SelectMenu::setDialogMode(ent::Entity* who, int32_t dx, int32_t dy) {
    replaceBg();
    auto tailTile = resTile("ui/queue.png");
    // The tail hangs on the box, so it has to be made after replaceBg; another replaceBg would
    // take it away with the old box.
    tail = rt::create<h2d::Bitmap>(tailTile, bg);
    tail->setPos(kit::half(width - tailTile->width), height - 3);
    if (!who || !who->sprite || !game || !game->ui) return;
    Game::Era era = Game::eraOf(game->state ? game->state->currentTime : std::nullopt);
    double hOff = 0;
    if (era == Game::Futur) {
        // In this era the caller's dy is dropped and the height offset is used instead. The other
        // branch adds the top of the hit bounds, turned from cells into pixels: a yMin of -1.5
        // with cells of 16 raises the bubble by 24.
        dy = 0;
        hOff = 1.8;
    } else {
        if (era == Game::Present) dy -= 12;
        if (era == Game::Past) dy -= 4;
        int cell = game->level ? game->level->cellSize : 0;
        if (who->hitBounds) dy += int32_t(who->hitBounds->yMin * cell);
    }
    auto p = who->sprite->getScreenPos(dx, dy, hOff);
    double x = int(p->x) - kit::half(width), y = int(p->y) - height - tailTile->height;
    UI& hud = *game->ui;
    // The right and bottom limits come last and win if the box is larger than the HUD. With a HUD
    // 400 wide and a box of 100, x ends between 5 and 295.
    if (x < 5) x = 5;
    if (y < 5) y = 5;
    if (x + width > hud.width - 5) x = hud.width - width - 5;
    if (y + height > hud.height - 5) y = hud.height - height - 5;
    set_x(x);
    set_y(y);
}

void SelectMenu::turnBelow(double y) {
    if (!tail || !tail->tile) return;
    // Flipping a clone leaves the tile unchanged for whatever else may hold it. Without a tail,
    // that is before setDialogMode, the method does nothing.
    auto t = tail->tile->clone();
    t->flipY();
    tail->tile = t;
    tail->set_y(3);  // flipped, the tile is drawn above its place
    set_y(y);
}

// The laboratory's command list: at the bottom, every target marker hidden, no target choice on.
void SelectMenu::setLaboMode(logic::LaboModeIA* ia) {
    inLaboMode = true;
    if (ia && ia->laboUI) {
        ia->laboUI->becomeTarget(std::nullopt, false, true);
        ia->laboUI->becomeAllyTarget(nullptr, false, true);
        ia->laboUI->choiceMode = false;
    }
    replaceBg();
    show();
    if (game && game->ui) set_y(game->ui->height - height - 4);
}

void SelectMenu::show() {
    set_x(-width);
    if (!game || !game->event) return;
    rt::Ref<SelectMenu> self(this);
    // The speed lives in a shared cell because the lambda cannot change a value it captured by
    // copy. At dt = 1 the steps are 3.6, 5.1, 6.6 and so on, until x reaches 4.
    auto s = rt::create<rt::Cell<double>>();
    s->value = 0.2;
    game->event->waitUntil([self, s](double dt) {
        double x = self->get_x() + dt * 3 * (1 + s->value);
        s->value += dt * 0.5;
        if (x >= 4) {
            self->set_x(4);
            return true;
        }
        self->set_x(x);
        return false;
    });
}

void SelectMenu::hide() {
    // Set before the slide starts, so no line can be highlighted or taken while the list is
    // leaving.
    isHidding = true;
    if (!game || !game->event) {
        remove();
        return;
    }
    // The queued callback holds this reference, which keeps the window alive until its right edge
    // has passed x = 0 and it is removed.
    rt::Ref<SelectMenu> self(this);
    auto s = rt::create<rt::Cell<double>>();
    s->value = 0.2;
    game->event->waitUntil([self, s](double dt) {
        double x = self->get_x() - dt * 3 * (1 + s->value);
        s->value += dt * 0.5;
        self->set_x(x);
        if (x + self->width < 0) {
            self->remove();
            return true;
        }
        return false;
    });
}

}  // namespace ui
