/*
 * construct builds the panel with the old stat values, and start then runs a chain of timed tasks
 * on game->event: the overlay fades in, the panel rises, up shows each gain in turn, and the
 * window waits to be closed. Each link starts the next from its own callback. The tasks hold a
 * reference to the window and can outlive its removal, so they test isRemoved before touching
 * anything.
 */
#include "ui/LevelUp.h"

#include <cmath>

#include "game/Game.h"
#include "game/Keys.h"
#include "game/State.h"
#include "game/WaitEvent.h"
#include "h2d/Anim.h"
#include "h2d/Bitmap.h"
#include "h2d/Font.h"
#include "h2d/Interactive.h"
#include "h2d/ScaleGrid.h"
#include "h2d/Scene.h"
#include "h2d/Text.h"
#include "h2d/Tile.h"
#include "h3d/Vector.h"
#include "hxd/Res.h"
#include "hxd/res/BitmapFont.h"
#include "hxd/res/Loader.h"
#include "rt/Reflect.h"
#include "ui/Bar.h"
#include "ui/MenuKit.h"
#include "ui/UI.h"

namespace ui {

QV_REFLECT(ui::LevelUp, "ui.LevelUp") {
    b.field("att", &LevelUp::att);
    b.field("def", &LevelUp::def);
    b.field("life", &LevelUp::life);
    b.field("touched", &LevelUp::touched);
}

namespace level_up {
namespace {
rt::Ref<h2d::Font> font(const char* path) {
    return hxd::Res::get_loader()->loadCache<hxd::res::BitmapFont>(rt::String(path))->toFont();
}
}  // namespace
}  // namespace level_up

// Defined here, where the h2d types and BigNumber that the header only forward-declares are
// complete for the Ref members.
LevelUp::LevelUp() = default;
LevelUp::~LevelUp() = default;

// The shift makes room for the number drawn after the title. A title 79 wide gives 30, less 2 at
// level 9 (28) or less 4 at level 10 (26).
int32_t LevelUp::titleX(int32_t w, int32_t level) { return ((139 - w) >> 1) - (level >= 10 ? 4 : 2); }

void LevelUp::construct(int32_t level, int32_t a, int32_t d, int32_t l, rt::Callback<void()> end) {
    Super::construct();
    att = a, def = d, life = l;
    onEnd = std::move(end);
    lockEntities = true;
    mini = level_up::font("extra/font/mini.fnt");
    auto strip = resTile("ui/lvlup.png");
    std::vector<rt::Ref<h2d::Tile>> frames;
    int fw = strip->width / 16;
    // The negative offsets put each frame's origin at its middle, so the animation is centred on
    // its position.
    for (int i = 0; i < 16; i++) frames.push_back(strip->sub(i * fw, 0, fw, strip->height, -fw / 2, -strip->height / 2));
    anim = rt::create<h2d::Anim>(frames, 20.0, cont);
    anim->loop = false;
    width = 139;
    height = 40;
    box = rt::create<h2d::Sprite>(cont);
    // About half of the panel's 139 pixels: onResize puts cont at the middle of the screen, and
    // this centres the panel on it.
    box->set_x(-70);
    auto frame = rt::create<h2d::ScaleGrid>(sheet(0, 408, 121, 40), 16, 2, box);
    frame->set_width(139);
    frame->set_height(40);
    HeroLevel lv = game->state->level.value_or(HeroLevel{});
    // The record already holds the raised values, so the gain is taken off to show the old one:
    // attack 12 with a gain of 2 starts at 10, and up later turns it to 12.
    tatt = rt::create<BigNumber>(lv.attack - att, box);
    tatt->setPos(39, 25);
    tdef = rt::create<BigNumber>(lv.defense - def, box);
    tdef->setPos(74, 25);
    tlife = rt::create<BigNumber>(lv.life - life, box);
    tlife->setPos(109, 25);
    iatt = rt::create<h2d::Bitmap>(sheet(0, 475, 13, 14, -6, -7), box);
    iatt->setPos(tatt->x - 10, tatt->y + 3);
    idef = rt::create<h2d::Bitmap>(sheet(0, 492, 12, 14, -6, -7), box);
    idef->setPos(tdef->x - 10, tdef->y + 3);
    ilife = rt::create<h2d::Bitmap>(sheet(0, 509, 11, 11, -5, -5), box);
    ilife->setPos(tlife->x - 10, tlife->y + 3);
    auto title = rt::create<h2d::Text>(level_up::font("extra/font/small.fnt"), box);
    title->set_textColor(0x4B3129);
    rt::String t = kit::textWith(nullptr, "reached_level", {{"level", rt::String("")}, {"hero", game->state->getName(rt::String("Hero"))}});
    if (t.isNull()) t = rt::String("");
    // The level is passed in empty and the text's last two characters are cut, because the number
    // is a separate text. Twenty characters keep 18; fewer than two leave an empty title.
    int32_t n = t.length() >= 2 ? t.length() - 2 : 0;
    title->set_text(t.substring(0, n));
    title->setPos(titleX(title->get_textWidth(), level), 7);
    // The number in the title's brown, a space after the title and on its baseline: the mini
    // font's white would vanish on the panel's cream.
    levelText = rt::create<h2d::Text>(mini, box);
    levelText->set_text(kit::str(level));
    levelText->set_textColor(0x4B3129);
    levelText->setPos(title->x + title->get_textWidth() + 3, 9);
    // onResize must come first: it puts the panel at its resting height, and start then moves it
    // below the screen for the rise.
    onResize();
    start();
}

void LevelUp::onResize() {
    UI& hud = *game->ui;
    cont->set_x(hud.s2d->width >> 1);
    box->set_y(hud.s2d->height - height - 20);
    anim->set_y(30);
}

void LevelUp::start() {
    UI& hud = *game->ui;
    double W = hud.s2d->width, H = hud.s2d->height;
    overlay = rt::create<h2d::Bitmap>(h2d::Tile::fromColor(0, int(W), int(H), 0.5));
    cont->addChildAt(overlay, 0);
    // cont sits at the middle of the screen, so half the width to the left reaches the edge.
    overlay->set_x(-W * 0.5);
    overlay->alpha = 0;
    auto area = rt::create<h2d::Interactive>(W, H, overlay);
    rt::Ref<LevelUp> self(this);
    LevelUp* raw = this;
    UI::fingerRule(*area, [raw] { raw->touched = true; });
    WaitEvent& ev = *game->event;
    // The tile itself is half transparent, so at alpha 1 the screen is dimmed, not black.
    ev.waitUntil([self](double dt) {
        if (self->isRemoved()) return true;
        auto& o = *self->overlay;
        if (o.alpha >= 1) {
            o.alpha = 1;
            return true;
        }
        o.alpha += dt * 0.1;
        o.set_x(-self->game->ui->s2d->width * 0.5);
        return false;
    });
    box->set_y(H + 20);
    ev.wait(1.5, [self] {
        if (self->isRemoved()) return;
        self->game->event->waitUntil([self](double dt) {
            if (self->isRemoved()) return true;
            // Worked out again on each call, so the rise follows a change of screen height.
            double target = self->game->ui->s2d->height - self->height - 20;
            auto& b = *self->box;
            // Covers a quarter of the remaining way per unit of dt: of the first 80 pixels 20,
            // then 15 of the 60 left. The cap at 1 stops a long frame from overshooting.
            b.set_y(b.y + (target - b.y) * std::min(1.0, dt * 0.25));
            if (std::abs(b.y - target) >= 0.05) return false;
            // The easing only creeps towards the target, so the last 0.05 is closed by hand and
            // the next stage can begin.
            b.set_y(target);
            self->game->event->wait(0.5, [self] {
                if (self->isRemoved()) return;
                auto waitClose = [self] {
                    self->waiting = true;
                    self->game->event->waitUntil([self](double) {
                        if (self->isRemoved()) return true;
                        Keys* k = self->game->keys.get();
                        // touched is cleared only on closing, so a touch made during the show
                        // closes the window as soon as this wait begins; a confirm held down does
                        // the same.
                        if (!((k && k->down.confirm) || self->touched)) return false;
                        // Uses up the press so that code reading the keys later in the frame does
                        // not act on it too.
                        if (k) k->pressed.confirm = false;
                        self->touched = false;
                        self->remove();
                        return true;
                    });
                };
                // The nesting fixes the order attack, defence, life; waitClose is the last link
                // and runs even when all three gains are zero.
                self->up(rt::String("att"), self->att, [self, waitClose] {
                    self->up(rt::String("def"), self->def, [self, waitClose] {
                        self->up(rt::String("life"), self->life, waitClose);
                    });
                });
            });
            return true;
        });
    });
}

void LevelUp::up(const rt::String& kind, int32_t value, rt::Callback<void()> next) {
    if (isRemoved()) return;
    // A stat without a gain is skipped with no delay and is not listed in shown.
    if (value == 0) {
        next();
        return;
    }
    shown.push_back(kind);
    bool isAtt = kind == rt::String("att"), isDef = kind == rt::String("def");
    // Any kind other than att and def is treated as life.
    rt::Ref<h2d::Bitmap> icon = isAtt ? iatt : isDef ? idef : ilife;
    rt::Ref<BigNumber> counter = isAtt ? tatt : isDef ? tdef : tlife;
    auto markTile = sheet(0, 450, 28, 10);
    std::vector<rt::Ref<h2d::Tile>> frames;
    for (int i = 0; i < 4; i++) frames.push_back(markTile->sub(i * 7, 0, 7, 10));
    auto marker = rt::create<h2d::Anim>(frames, 8.0, box);
    marker->loop = true;
    marker->setPos(icon->x - (isDef ? 8 : 9), 17);
    rt::Ref<LevelUp> self(this);
    auto t = rt::create<rt::Cell<double>>();
    t->value = 0;
    game->event->waitUntil([self, icon, t](double dt) {
        if (self->isRemoved()) return true;
        // Half a sine wave swells the icon from 1 to 1.8 and back. With dt = 1 the eighth step
        // brings the angle to 3.2, past pi, and the scale is set to exactly 1.
        if (t->value > M_PI) {
            icon->setScale(1);
            return true;
        }
        icon->setScale(1 + 0.8 * std::sin(t->value));
        t->value += dt * 0.4;
        return false;
    });
    game->event->wait(0.1, [self, marker, counter, value, kind] {
        if (self->isRemoved()) return;
        auto plus = rt::create<h2d::Text>(self->mini, self->box);
        plus->set_text(rt::String("+") + kit::str(value));
        plus->set_colorAdd(rt::create<h3d::Vector>(0, 0.4, 0.1, 0));
        plus->setPos(marker->x + 6, marker->y + 1);
        plus->alpha = 0;
        self->game->event->waitUntil([self, plus, counter, kind](double dt) {
            if (self->isRemoved()) return true;
            plus->alpha += dt * 0.15;
            if (plus->alpha < 1) return false;
            plus->alpha = 1;
            HeroLevel lv = self->game->state->level.value_or(HeroLevel{});
            // Takes the value from the record instead of adding the gain, so the counter ends on
            // the hero's real stat.
            counter->set_value(kind == rt::String("att") ? lv.attack : kind == rt::String("def") ? lv.defense : lv.life);
            return true;
        });
    });
    kit::sound("sfxBank/ui/statUp.wav");
    // The next stat waits on this timer alone, not on the pulse or the fade of the plus text.
    game->event->wait(0.5, [self, next] {
        if (self->isRemoved()) return;
        next();
    });
}

}  // namespace ui
