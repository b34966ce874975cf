/*
 * Lays out three message windows and decides when they close. Each construct calls the base first,
 * because the sprites go into its cont, then measures the text, grows the box if needed and calls
 * onResize once the size is final. Announce and AllyJoin close from update on the confirm key,
 * Announce also on touch. Achieve runs on popY and speed alone: update raises the strip, holds it,
 * and lowers it until it removes itself.
 */
#include "ui/Banners.h"

#include <cmath>

#include "ent/FighterBase.h"
#include "ent/z/Hero.h"
#include "game/Game.h"
#include "game/Keys.h"
#include "game/State.h"
#include "game/Texts.h"
#include "game/WaitEvent.h"
#include "h2d/Bitmap.h"
#include "h2d/HtmlText.h"
#include "h2d/Interactive.h"
#include "h2d/ScaleGrid.h"
#include "h2d/Scene.h"
#include "h2d/Text.h"
#include "h2d/Tile.h"
#include "map/Level.h"
#include "rt/Reflect.h"
#include "ui/Bar.h"
#include "ui/UI.h"

namespace ui {

QV_REFLECT(ui::Announce, "ui.Announce") { b.field("canSkip", &Announce::canSkip); }
QV_REFLECT(ui::Achieve, "ui.Achieve") {
    b.field("popY", &Achieve::popY);
    b.field("speed", &Achieve::speed);
    b.method("skip", &Achieve::skip);
}
QV_REFLECT(ui::AllyJoin, "ui.AllyJoin") {}

// ---- announcement

Announce::Announce() = default;
// Defined here, where h2d::Interactive is a complete type; the header only declares it.
Announce::~Announce() = default;

void Announce::construct(const rt::String& text, rt::Callback<void()> end) {
    canSkip = true;
    this->text = text;
    Super::construct();
    onEnd = std::move(end);
    lockEntities = true;
    width = 180;
    height = 50;
    UI* hud = game->ui.get();
    auto box = hud->box(width, height, cont);
    auto t = hud->getText(rt::String(), cont);
    t->set_maxWidth(double(width - 20));
    t->set_textAlign(h2d::Align::Center);
    t->set_text(text);
    t->x = 10;
    int tw = t->get_textWidth();
    // Text that stays too wide after wrapping is shrunk to keep 10 pixels on both sides: a width
    // of 220 gives 180 / 240 = 0.75.
    if (width < tw + 20) t->setScale(double(width) / (tw + 20));
    int th = t->get_textHeight();
    // A text 40 high makes the box 55 instead of 50.
    if (height < th + 15) {
        height = th + 15;
        box->set_height(height);
    }
    t->y = (height - th) >> 1;
    touched = false;
    // Created after the height is final, so that the touch area covers a box that has grown.
    announceTouch = rt::create<h2d::Interactive>(width, height, cont);
    Announce* self = this;  // the area lives in the window's container
    // The callbacks only set a flag; update does the closing, so the area is not removed from
    // inside its own callback.
    UI::fingerRule(*announceTouch, [self] { self->touched = true; }, [self] { self->touched = false; });
    onResize();
    // In the mine the attack button lays bombs on release: the press that closes the box must not.
    if (game->level && game->level->id() == rt::String("Mine"))
        if (auto* hero = dynamic_cast<ent::z::Hero*>(game->hero.get())) hero->initPressTime(100);
}

// Centres the box. The shift halves whole pixels, which keeps the box off half-pixel positions.
void Announce::onResize() {
    UI* hud = game->ui.get();
    cont->setPos((hud->s2d->width - width) >> 1, (hud->height - height) >> 1);
}

// A touch closes the box even when canSkip is false; the confirm key needs canSkip.
void Announce::update(double dt) {
    Super::update(dt);
    bool confirm = game->keys && game->keys->pressed.confirm;
    if ((canSkip && confirm) || touched) close();
}

void Announce::scrollNext() {
    // The isRemoved test keeps a late request from closing the box a second time.
    if (canSkip && !isRemoved()) close();
}

void Announce::close() {
    announceTouch->remove();
    remove();
}

// ---- achievement pop-up

void Achieve::construct(rt::Ref<h2d::Tile> icon, const rt::String& title, const rt::String& text) {
    popY = 0;
    speed = 4;
    Super::construct();
    lockHero = false;
    UI* hud = game->ui.get();
    height = 30;
    width = hud->width;
    hud->s2d->add(cont, 2);
    // Opaque: only the low 24 bits of a colour count.
    rt::create<h2d::Bitmap>(h2d::Tile::fromColor(0x171717, width, height), cont);
    rt::create<h2d::Bitmap>(h2d::Tile::fromColor(0x282828, 30, 30), cont);
    // The icon is optional. It is drawn at one and a half times its size and centred in the
    // 30-pixel square: 16 pixels become 24 and start at 3.
    if (icon) {
        auto b = rt::create<h2d::Bitmap>(icon, cont);
        b->setScale(1.5);
        b->setPos(int(30 - 1.5 * icon->width) >> 1, int(30 - 1.5 * icon->height) >> 1);
    }
    auto titleText = rt::create<h2d::HtmlText>(FontManager::get_AchieveBigFont(), cont);
    titleText->smooth = true;
    titleText->setScale(0.25);
    titleText->set_textColor(0xE2BF96);
    titleText->set_text(title);
    titleText->x = 35;
    // Leaves 35 pixels on the left for the icon and 5 on the right. On a 320-pixel strip room is
    // 280, so a title 1400 wide unscaled would take 350 at 0.25 and is scaled to 0.2.
    double room = width - 40;
    if (titleText->get_textWidth() * 0.25 > room) titleText->setScale(room / titleText->get_textWidth());
    auto line = rt::create<h2d::Text>(FontManager::get_AchieveSmallFont(), cont);
    line->smooth = true;
    line->setScale(0.25);
    line->set_textColor(0x7D6D59);
    line->x = 35;
    // The wrapping width is in unscaled units, hence the division: 280 / 0.25 = 1120.
    line->set_maxWidth(room / 0.25);
    line->set_text(text);
    // Heights are taken as drawn, after scaling, and the two lines are centred as one block: 10
    // and 8 give a top of 6 and a second line at 16.
    int T = int(titleText->get_textHeight() * titleText->scaleY), L = int(line->get_textHeight() * line->scaleY);
    titleText->y = (30 - T - L) >> 1;
    line->y = titleText->y + T;
    onResize();
    // A step of zero places the strip just below the edge at once; popY is 0, so it is not taken
    // as finished.
    update(0);
}

void Achieve::update(double dt) {
    Super::update(dt);
    popY += speed * dt;
    // The comparison is strict, so a strip held at exactly 30 does not start a second wait. The
    // callback holds a counted reference, which keeps the object alive until it has run. A skip
    // during the hold merely sets the same speed earlier.
    if (popY > 30) {
        popY = 30;
        speed = 0;
        rt::Ref<Achieve> self(this);
        game->event->wait(8, [self] { self->speed = -2; });
    }
    if (popY < 0) {
        remove();
        // Leaves before the container of a removed window is moved.
        return;
    }
    cont->set_y(game->ui->height - int(popY));
}

// ---- ally banner

void AllyJoin::construct(const rt::String& ally, const rt::String& text, rt::Callback<void()> end) {
    Super::construct();
    this->text = text;
    onEnd = std::move(end);
    lockEntities = true;
    width = 190;
    // A team of two or more gets the taller box; the text can still raise either height to its own
    // plus 8.
    height = game->state && game->state->team.size() >= 2 ? 36 : 22;
    UI* hud = game->ui.get();
    auto box = hud->box(width, height, cont);
    auto t = hud->getText(rt::String(), cont);
    t->set_maxWidth(double(width - 20));
    t->set_text(text);
    t->setPos(24, 6);
    if (t->get_textHeight() > height - 8) {
        height = t->get_textHeight() + 8;
        box->set_height(height);
    }
    auto frame = rt::create<h2d::Bitmap>(resTile("ui/tacticsUI.png")->sub(10, 12, 10, 29), cont);
    frame->setPos(8, 0);
    // A first value of -1 stands for an ally without a portrait; the frame is then left empty.
    int r[4] = {-1, 0, 0, 0};
    if (ally == "Fairy")
        r[0] = 53, r[1] = 58, r[2] = 13, r[3] = 12;
    else if (ally == "Deza")
        r[0] = 0, r[1] = 59, r[2] = 12, r[3] = 12;
    else if (ally == "Vadid")
        r[0] = 12, r[1] = 58, r[2] = 14, r[3] = 13;
    else if (ally == "Rariza")
        r[0] = 26, r[1] = 59, r[2] = 14, r[3] = 12;
    if (r[0] >= 0) {
        auto p = rt::create<h2d::Bitmap>(resTile("ui/portraits.png")->sub(r[0], r[1], r[2], r[3]), cont);
        // Centres the portrait on x 13, the middle of the 10-pixel frame at x 8: a portrait 12
        // wide starts at 7.
        p->setPos(8 + 10 * 0.5 - r[2] * 0.5, 34 - 29);
    }
    onResize();
}

// Centred, with 5 pixels left under the box. The height must be final before this runs.
void AllyJoin::onResize() {
    UI* hud = game->ui.get();
    cont->setPos((hud->s2d->width - width) >> 1, hud->height - height - 5);
}

void AllyJoin::update(double dt) {
    Super::update(dt);
    if (game->keys && game->keys->pressed.confirm) remove();
}

}  // namespace ui
