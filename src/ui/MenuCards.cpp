/*
 * Builds a scrolling list from the card sheet, then runs in one of two states told apart by
 * cursor->visible: the list while the highlight shows, the large card view while it is hidden.
 * construct lays out the lines and hooks up dragging; update reads the keys and the flags left by
 * the touch handlers, and hands onAction a confirmed id, or a null one for cancel. defaultAction
 * opens the view on the scene itself, and closeCard takes it down. Keys, touch and drawing share
 * curPos and scroll->y, so code that moves the scroll has to clamp it.
 */
#include "ui/MenuCards.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>

#include "cdb/Parser.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/Input.h"
#include "game/Keys.h"
#include "game/State.h"
#include "h2d/Bitmap.h"
#include "h2d/HtmlText.h"
#include "h2d/Interactive.h"
#include "h2d/Mask.h"
#include "h2d/Scene.h"
#include "h2d/ScaleGrid.h"
#include "h2d/Text.h"
#include "h2d/Tile.h"
#include "h2d/col/Bounds.h"
#include "hxd/Event.h"
#include "hxd/Res.h"
#include "hxd/res/BitmapFont.h"
#include "hxd/res/Loader.h"
#include "logic/Logic.h"
#include "rt/Array.h"
#include "rt/Number.h"
#include "rt/Reflect.h"
#include "ui/Bar.h"
#include "ui/Cursor.h"
#include "ui/MenuKit.h"
#include "ui/UI.h"

namespace ui {

QV_REFLECT(ui::MenuCards, "ui.MenuCards") {
    b.field("curPos", &MenuCards::curPos);
    b.field("yWait", &MenuCards::yWait);
    b.field("cardCount", &MenuCards::cardCount);
    b.field("forceValid", &MenuCards::forceValid);
    b.field("onAction", &MenuCards::onAction);
}

namespace menu_cards {
namespace {

// The card sheet's rows in order.
std::vector<rt::Value> rows() {
    std::vector<rt::Value> out;
    // With no card sheet, or a sheet without a row array, the result is empty and the page is
    // built with cardCount 0.
    if (!Data::card) return out;
    if (auto& a = Data::card->all)
        for (auto& r : a->items) out.push_back(r);
    return out;
}

rt::Ref<h2d::Tile> icon(const char* path, bool centred) {
    auto t = resTile(path);
    // Moves the tile's origin by 32 pixels each way, which centres a 64-pixel icon on the position
    // it is given.
    if (centred) t->dx -= 32, t->dy -= 32;
    return t;
}

}  // namespace
}  // namespace menu_cards

MenuCards::MenuCards() = default;
MenuCards::~MenuCards() = default;

rt::String MenuCards::label(int32_t i) {
    if (i <= 8) return rt::String("0") + kit::str(i + 1);
    if (i == 9) return rt::String("AA");
    return kit::str(i);
}

void MenuCards::construct() {
    // A handler set before construct is kept. The default one holds a plain pointer: the page owns
    // the callback, so a counted reference would keep the page alive.
    if (!onAction) {
        MenuCards* self = this;
        onAction = [self](rt::String id) { self->defaultAction(id); };
    }
    deltaSwipe = 10;
    yWait = 0;
    Super::construct();
    game->state->menu = 0;
    width = W;
    height = H;
    UI& hud = *game->ui;
    hud.box(W, H, cont);
    auto mask = rt::create<h2d::Mask>(246, VIEW_H, cont);
    mask->set_y(VIEW_Y);
    scroll = rt::create<h2d::Sprite>(mask);
    // Created before the lines, so the stripes and the highlight put in it are drawn beneath the
    // labels.
    auto back = rt::create<h2d::Sprite>(scroll);
    std::set<rt::String> owned(game->state->cards.begin(), game->state->cards.end());
    bool asia = State::isCN() || State::isJA();
    auto list = menu_cards::rows();
    curPos = -1;
    for (size_t n = 0; n < list.size(); n++) {
        int32_t i = int32_t(n);
        auto line = rt::create<h2d::Sprite>(scroll);
        line->setPos(4, ROW * i + (asia ? 0 : 2));
        rt::String id = cdb::member(list[n], "id").toString();
        bool has = owned.count(id) > 0;
        // The first owned line becomes the selection; with nothing owned, curPos leaves construct
        // as -1.
        if (has && curPos < 0) curPos = i;
        rt::String name = has ? game->logic->format(cdb::member(list[n], "name").toString()) : rt::String("?????");
        auto t = hud.getText(rt::String("C") + label(i) + rt::String(" - ") + name, line);
        t->dropShadow.reset();
        t->setPos(19, asia ? -2 : 2);
        if (!has) t->alpha = 0.5;
        labels.push_back({t, has});
        rt::create<h2d::Bitmap>(resTile("extra/items.png")->sub(has ? 0 : 80, 816, 16, 16), line)->setPos(2, -2);
        if (i % 2 == 0) {
            auto s = rt::create<h2d::Bitmap>(h2d::Tile::fromColor(0xFFF1D2, W, ROW, 0.5), back);
            s->setPos(4, line->y - 2);
        }
    }
    cardCount = int32_t(list.size());
    scroll->set_y(clamped(firstScroll(curPos)));
    auto area = rt::create<h2d::Interactive>(double(W), double(H), cont);
    area->propagateEvents = true;
    MenuCards* self = this;  // the area is the page's and goes with it
    struct Drag {
        int64_t finger = -1;
        double lastY = -1, startScroll = 0;
    };
    // Shared by the three handlers below, so it lives as long as they do.
    auto d = std::make_shared<Drag>();
    area->onPush = [self, d](rt::Ref<hxd::Event> e) {
        // A push by another finger takes the drag over; moves and releases of the earlier one are
        // then ignored.
        if (!e || e->fingerId == -1 || e->fingerId == d->finger) return;
        d->finger = e->fingerId;
        d->lastY = e->relY;
        d->startScroll = self->scroll->y;
    };
    area->onMove = [self, d](rt::Ref<hxd::Event> e) {
        if (!e || e->fingerId == -1 || e->fingerId != d->finger) return;
        double dy = e->relY - d->lastY;
        // lastY moves on only when a step is applied, so small moves add up: from 40 to 48 nothing
        // happens, at 51 the list jumps by 11.
        if (std::abs(dy) > self->deltaSwipe) {
            self->scrolling(dy);
            d->lastY = e->relY;
        }
    };
    area->onRelease = [self, d](rt::Ref<hxd::Event> e) {
        if (!e || e->fingerId == -1 || e->fingerId != d->finger) return;
        d->finger = -1;
        // A list that has moved 10 pixels or less since the push counts as tapped. lastY is
        // relative to the page, so the window's top is taken off first.
        if (std::abs(d->startScroll - self->scroll->y) <= 10)
            kit::tapRow(*self->scroll, self->cardCount, d->lastY - VIEW_Y, self->curPos, self->forceValid);
        d->lastY = -1;
        // A drag comes to rest on whole lines.
        self->scroll->set_y(self->clamped(std::round(self->scroll->y / ROW) * ROW));
    };
    // Added after the stripes, so it covers them while staying under the text.
    cursor = rt::create<h2d::Bitmap>(h2d::Tile::fromColor(0xAA805F, W, ROW), back);
    cursor->set_x(4);
    cursor2 = rt::create<Cursor>(cont);
    cursor2->set_x(6);
}

// With 20 lines the range is -208 to 0; with seven or fewer both ends are 0 and the list does not
// scroll.
double MenuCards::clamped(double y) const { return std::min(std::max(y, lowestScroll(cardCount)), 0.0); }

void MenuCards::clamp() { scroll->set_y(clamped(scroll->y)); }

void MenuCards::scrolling(double d) {
    scroll->set_y(scroll->y + d);
    clamp();
}

void MenuCards::update(double dt) {
    Keys* k = game->keys.get();
    // A hidden highlight means the card view is open, so the list below takes no input. The
    // presses are cleared so that the one closing the card cannot be read again as a confirm or
    // cancel in the list.
    if (!cursor->visible) {
        if ((k && (k->pressed.confirm || k->pressed.cancel)) || touched) {
            touched = false;
            kit::sound("sfxBank/ui/cancel.wav");
            if (k) k->pressed.confirm = k->pressed.cancel = false;
            closeCard();
        }
        return;
    }
    if (game->input && game->input->useTouch) {
        double first = std::ceil(-scroll->y / ROW), last = std::floor((VIEW_H - scroll->y) / ROW) - 1;
        curPos = rt::clampToInt(std::floor(std::max(std::min(double(curPos), last), first) + 0.5));
        cursor->set_y(ROW * curPos);
    } else {
        kit::stepByAxis(k ? k->down.yAxis : 0, k ? k->pressed.yAxis : 0, dt, yWait, curPos, cardCount);
        cursor->set_y(ROW * curPos);
        // Eases to the offset that centres the line, and settles on it exactly.
        double target = clamped(firstScroll(curPos)), kk = std::pow(0.9, dt);
        // With dt 1 the list keeps 90% of its offset and takes 10% of the target's; the power
        // makes the speed independent of the frame rate.
        double y = kk * scroll->y + (1 - kk) * target;
        scroll->set_y(std::abs(y - target) < 0.25 ? target : y);
    }
    cursor2->set_y(VIEW_Y + scroll->y + ROW * curPos + 7);
    // A dimmed label would not read on the highlight bar: the selected one is drawn whole.
    for (size_t i = 0; i < labels.size(); i++) labels[i].text->alpha = labels[i].owned || int32_t(i) == curPos ? 1.0 : 0.5;
    cursor2->visible = cardCount >= 1 && game->ui->s2d->width > 280;
    // Cancel is tested first, so it wins when both come in one update.
    if (k && k->pressed.cancel) {
        onAction(rt::String());
    } else if ((k && k->pressed.confirm) || forceValid) {
        // Cleared before the handler runs, so one tap confirms once.
        forceValid = false;
        if (k) k->pressed.confirm = false;
        auto list = menu_cards::rows();
        // Before a line is chosen (nothing owned) there is no card to open.
        rt::String id;
        if (curPos >= 0 && curPos < int32_t(list.size())) {
            rt::String rowId = cdb::member(list[size_t(curPos)], "id").toString();
            // A card the player lacks leaves the id null, which the default handler answers with
            // the cancel sound.
            if (game->logic->hasCard(rowId)) id = rowId;
        }
        onAction(id);
    }
}

// The id is tested only for null; the card shown is the one at curPos, so a caller must have the
// selection on the same card.
void MenuCards::defaultAction(const rt::String& id) {
    if (id.isNull()) {
        kit::sound("sfxBank/ui/cancel.wav");
        return;
    }
    kit::sound("sfxBank/ui/confirm.wav");
    cursor->visible = false;
    auto& S = *game->ui->s2d;
    auto list = menu_cards::rows();
    rt::Value row = curPos >= 0 && curPos < int32_t(list.size()) ? list[size_t(curPos)] : rt::Value();
    showCard = rt::create<h2d::Bitmap>(h2d::Tile::fromColor(0x000000, int(S.width), int(S.height), 0.5));
    // The view belongs to the scene, not to the page, so removing the page does not take it along.
    S.add(showCard, 10);
    rt::Value pic = cdb::member(row, "picture");
    // A card with no picture, or one whose file does not exist, gets a plain black face of nearly
    // the same size.
    rt::Ref<h2d::Tile> t = !pic.isNull() && !pic.toString().empty() && hxd::Res::get_loader()->exists(pic.toString())
                               ? resTile(pic.toString().utf8().c_str())->sub(51, 12, 155, 233)
                               : h2d::Tile::fromColor(0x000000, 154, 220);
    auto card = rt::create<h2d::Bitmap>(t, showCard);
    card->setScale(0.5);
    card->setPos(double((int(S.width) - 77) >> 1), double((int(S.height) - 140) >> 1));
    auto font = hxd::Res::get_loader()->exists(rt::String("extra/font/viga_regular_32.fnt"))
                    ? hxd::Res::get_loader()->loadCache<hxd::res::BitmapFont>(rt::String("extra/font/viga_regular_32.fnt"))->toFont()
                    : nullptr;
    // Draws an icon with its number. Both are children of the card, so positions are in the
    // picture's own pixels and are halved by the card's scale. A number of 10 or more starts 5
    // pixels further left to stay centred.
    auto stat = [&](const rt::Ref<h2d::Tile>& ic, double x, double y, const char* field, double nx, double ny) {
        auto b = rt::create<h2d::Bitmap>(ic, card);
        b->setPos(x, y);
        int32_t v = cdb::member(row, field).toInt();
        auto n = rt::create<h2d::Text>(font ? font : game->ui->getFont(), card);
        n->set_text(kit::str(v));
        n->setScale(0.5);
        n->setPos(x + nx - (v >= 10 ? 5 : 0), y + ny);
        return b;
    };
    // The stat and ability icons are read when a card is first shown: the list itself needs none.
    if (!tilesIcone.att) {
        // att stands for the whole set in the test above, so the eight icons have to be loaded
        // together.
        tilesIcone.att = menu_cards::icon("ui/iconAtk.png", false);
        tilesIcone.life = menu_cards::icon("ui/iconHealth.png", false);
        tilesIcone.cost = menu_cards::icon("ui/iconMana.png", false);
        tilesIcone.gold = menu_cards::icon("cardgame/iconGems_ui.png", true);
        tilesIcone.strike = menu_cards::icon("cardgame/iconFirstStrike_ui.png", true);
        tilesIcone.trample = menu_cards::icon("cardgame/iconTrample_ui.png", true);
        tilesIcone.range = menu_cards::icon("cardgame/iconRange_ui.png", true);
        tilesIcone.heal = menu_cards::icon("cardgame/iconHeal_ui.png", true);
    }
    auto& I = tilesIcone;
    // Each icon hangs a third of its size over its corner: attack bottom left, life bottom right,
    // cost top left. An attack icon 30 wide starts at x -10.
    stat(I.att, -I.att->width / 3.0, -2.0 * I.att->height / 3 + 233, "attack", 12, 8);
    stat(I.life, -2.0 * I.life->width / 3 + 157, -2.0 * I.life->height / 3 + 233, "life", 14, 4);
    auto costIcon = stat(I.cost, -I.cost->width / 3.0, -I.cost->height / 3.0, "cost", 16, 6);
    rt::Ref<h2d::Tile> ability;
    // Type 0 has no ability icon; a number outside 0 to 5 gets a tile without size.
    switch (cdb::member(row, "type").toInt()) {
    case 0: break;
    case 1: ability = I.range; break;
    case 2: ability = I.heal; break;
    case 3: ability = I.strike; break;
    case 4: ability = I.trample; break;
    case 5: ability = I.gold; break;
    default: ability = h2d::Tile::fromColor(0, 0, 0, 0); break;
    }
    if (ability) {
        auto a = rt::create<h2d::Bitmap>(ability, card);
        a->setPos(152, 5);
        a->setScale(0.5);
    }
    // A cost of 7 gives 7 / 3 + 1 = 3 pips, set 48, 61 and 74 pixels right of the cost icon's left
    // edge.
    int32_t pips = pipCount(cdb::member(row, "cost").toInt());
    for (int32_t k = 0; k < pips; k++) {
        auto p = rt::create<h2d::Bitmap>(I.cost, card);
        p->setScale(0.3);
        p->setPos(costIcon->x + 48 + 13 * k, costIcon->y + 14);
    }
    touched = false;
    cardTouch = rt::create<h2d::Interactive>(double(S.width), double(S.height), showCard);
    MenuCards* self = this;
    cardTouch->onPush = [self](rt::Ref<hxd::Event> e) {
        if (!e || e->fingerId == -1 || e->fingerId == self->viewFinger) return;
        self->viewFinger = e->fingerId;
        // The view is not closed here but in the next update, so the touch area is not dropped
        // while its own callback runs.
        self->touched = true;
    };
    cardTouch->onRelease = [self](rt::Ref<hxd::Event> e) {
        if (!e || e->fingerId != self->viewFinger) return;
        self->viewFinger = -1;
        self->touched = false;
    };
}

// Showing the highlight again is what returns update to the list.
void MenuCards::closeCard() {
    cursor->visible = true;
    if (showCard) showCard->remove();
    showCard = nullptr;
    cardTouch = nullptr;
}

void MenuCards::remove() {
    Super::remove();
    // Without this an open card would stay on the scene after its page is gone.
    if (showCard) closeCard();
}

}  // namespace ui
