/*
 * The banner starts just above the screen, and show slides it to REST_Y through a task on
 * game->event. update accepts input only at that exact height, so the slide in and the slide out
 * both block it. Each accepted confirm or touch moves on: phase 1 becomes 2, then finish is set.
 * The owner then calls hide, which removes the window and clears isUp.
 */
#include "ui/LaboVictory.h"

#include <string>

#include "ent/Entity.h"
#include "game/Game.h"
#include "game/Keys.h"
#include "game/WaitEvent.h"
#include "h2d/HtmlText.h"
#include "h2d/Interactive.h"
#include "h2d/ScaleGrid.h"
#include "h2d/Scene.h"
#include "hxd/Event.h"
#include "rt/Reflect.h"
#include "ui/Bar.h"
#include "ui/MenuKit.h"
#include "ui/UI.h"

namespace ui {

QV_REFLECT(ui::LaboVictory, "ui.LaboVictory") {
    b.field("isUp", &LaboVictory::isUp);
    b.field("nbXp", &LaboVictory::nbXp);
    b.field("nbGold", &LaboVictory::nbGold);
    b.field("finish", &LaboVictory::finish);
    b.field("phase", &LaboVictory::phase);
    b.field("touched", &LaboVictory::touched);
}

namespace {

std::pair<double, double> sceneSize(Game* g) {
    if (g && g->ui && g->ui->s2d) return {g->ui->s2d->width, g->ui->s2d->height};
    if (g && g->ui) return {g->ui->width, g->ui->height};
    return {320, 180};
}

}  // namespace

void LaboVictory::construct(int32_t xp, int32_t goldFound) {
    phase = 1;
    isUp = true;
    Window::construct();
    auto [W, H] = sceneSize(game);
    // Half of the 10% that the width leaves over: for W = 320 the banner is 288 wide with 16 on
    // either side.
    set_x(W * 0.1 * 0.5);
    set_y(-25);
    nbXp = xp;
    nbGold = goldFound;
    width = int32_t(W * 0.9);
    height = 24;
    initDesktop();
}

rt::String LaboVictory::lineText(int32_t p) const {
    if (p == 1) return kit::textWith(nullptr, "team_got_xp", {{"xp", rt::String(std::to_string(nbXp).c_str())}});
    return kit::textWith(nullptr, "found_gold", {{"g", rt::String(std::to_string(nbGold).c_str())}});
}

void LaboVictory::initDesktop() {
    bg = rt::create<h2d::ScaleGrid>(resTile("ui/dialogRound.png"), 5, 5);
    bg->set_width(width);
    bg->set_height(height);
    cont->addChildAt(bg, 0);
    finger = -1;
    touched = false;
    auto [W, H] = sceneSize(game);
    dialogTouch = rt::create<h2d::Interactive>(W, H, cont);
    // Undoes the window's own x so that the area begins at the scene's left edge.
    dialogTouch->set_x(-get_x());
    dialogTouch->propagateEvents = true;
    LaboVictory* self = this;  // the touch area belongs to the window
    dialogTouch->onPush = [self](rt::Ref<hxd::Event> e) {
        // A finger already held is ignored, so one long touch cannot acknowledge both lines.
        if (e->fingerId == -1 || e->fingerId == hxd::kNoFinger || e->fingerId == self->finger) return;
        self->finger = e->fingerId;
        self->touched = true;
    };
    dialogTouch->onRelease = [self](rt::Ref<hxd::Event> e) {
        if (e->fingerId == -1 || e->fingerId == hxd::kNoFinger || e->fingerId != self->finger) return;
        self->finger = -1;
        // Lifting the finger withdraws the touch: a tap finished during the slide is lost, while a
        // finger still down on arrival counts.
        self->touched = false;
    };
    t = game->ui->getText(lineText(1), cont);
    t->setPos((width - t->get_textWidth()) * 0.5, 8);
    show();
}

void LaboVictory::show() {
    if (!game || !game->event) return;
    rt::Ref<LaboVictory> self(this);
    auto s = ent::makeCell<double>(0.1);
    game->event->waitUntil([self, s](double dt) {
        if (self->get_y() >= REST_Y) {
            // A step may overshoot, and update compares y with REST_Y exactly, so the snap is what
            // opens the banner to input.
            self->set_y(REST_Y);
            return true;
        }
        // The speed grows by 0.1 a call: with dt = 1 the banner moves 1.1, then 1.2, then 1.3
        // pixels.
        self->set_y(self->get_y() + (s->value + 1) * dt);
        s->value += 0.1;
        return false;
    });
}

void LaboVictory::update(double dt) {
    Window::update(dt);
    bool confirm = game && game->keys && game->keys->pressed.confirm;
    if (!confirm && !touched) return;
    if (get_y() != REST_Y) return;
    touched = false;
    kit::sound("sfxBank/ui/confirm.wav");
    if (phase == 1) {
        t->remove();
        t = game->ui->getText(lineText(2), cont);
        // Centred again because the gold line has its own width.
        t->setPos((width - t->get_textWidth()) * 0.5, 8);
        phase = 2;
    } else {
        finish = true;
    }
}

void LaboVictory::hide() {
    if (!game || !game->event) return;
    rt::Ref<LaboVictory> self(this);
    auto s = ent::makeCell<double>(0.1);
    game->event->waitUntil([self, s](double dt) {
        if (self->get_y() < -25) {
            self->remove();
            // Cleared only once the banner is off screen, so isUp stays true during the whole
            // slide out.
            self->isUp = false;
            return true;
        }
        self->set_y(self->get_y() - (s->value + 1) * dt);
        s->value += 0.1;
        return false;
    });
}

}  // namespace ui
