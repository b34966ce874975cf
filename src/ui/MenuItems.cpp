/*
 * Lists the inventory as scrolling rows and acts on the confirmed one: a potion asks before
 * healing, the travel wing calls a script, and other items show their description, with an equip
 * choice where it applies. update turns keys or a tap into a call of onAction with the item's
 * kind, or null for cancel. defaultAction hides the highlight, which stops update, so each path
 * that stays on the page must bring it back through showCursor. The field a holds the open banner
 * or question and sel the equip choice; both also hold the page through their callbacks.
 */
#include "ui/MenuItems.h"

#include <cmath>
#include <memory>
#include <string>

#include "ent/FighterBase.h"
#include "ent/HeroApi.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/Input.h"
#include "game/Keys.h"
#include "game/State.h"
#include "game/WaitEvent.h"
#include "h2d/Bitmap.h"
#include "h2d/HtmlText.h"
#include "h2d/Interactive.h"
#include "h2d/Mask.h"
#include "h2d/Scene.h"
#include "h2d/ScaleGrid.h"
#include "h2d/Tile.h"
#include "h2d/col/Bounds.h"
#include "hxd/Event.h"
#include "logic/Logic.h"
#include "logic/Script.h"
#include "rt/Class.h"
#include "rt/Error.h"
#include "rt/Number.h"
#include "rt/Reflect.h"
#include "ui/Banners.h"
#include "ui/Cursor.h"
#include "ui/Menu.h"
#include "ui/MenuKit.h"
#include "ui/SelectMenu.h"
#include "ui/UI.h"

namespace ui {

QV_REFLECT(ui::MenuItems, "ui.MenuItems") {
    b.field("canUsePotion", &MenuItems::canUsePotion);
    b.field("curPos", &MenuItems::curPos);
    b.field("yWait", &MenuItems::yWait);
    b.field("itemCount", &MenuItems::itemCount);
    b.field("forceValid", &MenuItems::forceValid);
    b.field("onAction", &MenuItems::onAction);
}

MenuItems::MenuItems() = default;
MenuItems::~MenuItems() = default;

// withCancel adds one row after the inventory; p may be null, for a list outside the pause menu.
// canUsePotion is reset here, so a caller that allows potions has to set it after this call.
void MenuItems::construct(bool withCancel, Menu* p) {
    // The page owns this callback, so it holds a plain pointer; a counted one would keep the page
    // alive. A handler set earlier is kept.
    if (!onAction) {
        MenuItems* self = this;
        onAction = [self](rt::String kind) { self->defaultAction(kind); };
    }
    deltaSwipe = 2;
    yWait = 0;
    curPos = 0;
    canUsePotion = false;
    Super::construct();
    parent = p;
    forceValid = false;
    game->state->menu = 0;
    width = W;
    height = H;
    UI& hud = *game->ui;
    hud.box(W, H, cont);
    auto mask = rt::create<h2d::Mask>(246, VIEW_H, cont);
    mask->set_y(VIEW_Y);
    scroll = rt::create<h2d::Sprite>(mask);
    auto stripes = rt::create<h2d::Sprite>(scroll);
    bool asia = State::isCN() || State::isJA();
    auto& inv = game->state->inventory;
    size_t rows = inv.size() + (withCancel ? 1 : 0);
    for (size_t i = 0; i < rows; i++) {
        auto row = rt::create<h2d::Sprite>(scroll);
        row->setPos(4, ROW * double(i) + (asia ? 0 : 2));
        if (i < inv.size()) {
            rt::Value r = Data::itemRow(inv[i].kind);
            rt::create<h2d::Bitmap>(kit::itemTile(r), row)->setPos(2, -2);
            rt::Value nm = kit::member(r, "name");
            // An item without a name in the data is listed by its raw kind.
            auto name = hud.getText(nm.isNull() ? inv[i].kind : nm.toString(), row);
            name->dropShadow.reset();
            name->setPos(19, asia ? -1.5 : 2);
            // A single item shows no number; larger counts are aligned to the right edge.
            if (inv[i].qty > 1) {
                auto n = hud.getText(kit::str(inv[i].qty), row);
                n->dropShadow.reset();
                n->setPos(W - n->get_textWidth() - 10, name->y);
            }
        } else {
            auto c = hud.getText(kit::text(nullptr, "cancel"), row);
            c->setPos(19, asia ? -2 : 2);
        }
        if (i % 2 == 0) {
            auto s = rt::create<h2d::Bitmap>(h2d::Tile::fromColor(0xFFF1D2, W, ROW, 0.5), stripes);
            s->setPos(row->x, row->y - 2);
        }
    }
    itemCount = int32_t(rows);
    if (Game::TOUCH) {
        auto area = rt::create<h2d::Interactive>(W, H, cont);
        area->propagateEvents = true;
        MenuItems* self = this;
        struct Drag {
            int64_t finger = -1;
            double lastY = -1, startScroll = 0;
        };
        auto d = std::make_shared<Drag>();
        area->onPush = [self, d](rt::Ref<hxd::Event> e) {
            // While a banner or question is open, the list takes no new drag.
            if (!e || e->fingerId == -1 || e->fingerId == d->finger || self->a) return;
            d->finger = e->fingerId;
            d->lastY = e->relY;
            d->startScroll = self->scroll->y;
        };
        area->onMove = [self, d](rt::Ref<hxd::Event> e) {
            if (!e || e->fingerId != d->finger || d->finger == -1 || self->a) return;
            double dy = e->relY - d->lastY;
            // Moves of 2 pixels or less wait and add up, since lastY is updated only after a step:
            // from 10 to 12 nothing moves, at 13 the list moves by 3.
            if (std::abs(dy) > self->deltaSwipe) {
                self->scrolling(dy);
                d->lastY = e->relY;
            }
        };
        area->onRelease = [self, d](rt::Ref<hxd::Event> e) {
            if (!e || e->fingerId != d->finger) return;
            // The finger is let go before the test for an open window, so a drag cannot outlive
            // the touch that began it.
            d->finger = -1;
            if (self->a || self->itemCount <= 0) return;
            if (std::abs(d->startScroll - self->scroll->y) <= 2)
                kit::tapRow(*self->scroll, self->itemCount, d->lastY - VIEW_Y, self->curPos, self->forceValid);
            d->lastY = -1;
            // A drag comes to rest on whole rows.
            self->scroll->set_y(std::round(self->scroll->y / ROW) * ROW);
            self->clamp();
        };
    }
    cursor = rt::create<h2d::Bitmap>(h2d::Tile::fromColor(0xAA805F, W, ROW), stripes);
    cursor->set_x(4);
    cursor2 = rt::create<Cursor>(cont);
    cursor2->set_x(6);
    cursor->visible = cursor2->visible = itemCount > 0;
}

void MenuItems::clamp() {
    double y = scroll->y;
    // The order matters: a list shorter than the window has a positive lower bound, and the second
    // step brings it back to 0, so the rows stay at the top.
    y = std::max(y, double(VIEW_H - ROW * itemCount));
    y = std::min(y, 0.0);
    scroll->set_y(y);
}

void MenuItems::scrolling(double dy) {
    scroll->set_y(scroll->y + dy);
    clamp();
}

void MenuItems::update(double dt) {
    // A hidden highlight makes the page deaf to keys and taps. That is the case while a banner,
    // question or choice is open, and for a list with no rows.
    if (!cursor || !cursor->visible) return;
    Keys* k = game->keys.get();
    if (game->input && game->input->useTouch) {
        // Under touch the selection follows the scroll: it is held between the first and last rows
        // that are wholly visible.
        int32_t first = rt::clampToInt(std::ceil(-scroll->y / ROW));
        int32_t last = rt::clampToInt(std::floor((VIEW_H - scroll->y) / ROW)) - 1;
        curPos = rt::clampToInt(std::round(std::max(std::min(double(curPos), double(last)), double(first))));
        cursor->set_y(ROW * curPos);
    } else {
        kit::stepByAxis(k ? k->down.yAxis : 0, k ? k->pressed.yAxis : 0, dt, yWait, curPos, itemCount);
        cursor->set_y(ROW * curPos);
        // Eases to the offset that centres the row (a whole number of rows), and settles on it.
        double y = scroll->y, kk = std::pow(0.9, dt);
        // The scroll is put at the target for a moment so that clamp can bound it; the old offset
        // is kept in y and blended afterwards. With dt 1, 90% of the old offset remains.
        scroll->set_y(-(cursor->y + ROW / 2 - VIEW_H / 2));
        clamp();
        double target = scroll->y;
        y = kk * y + (1 - kk) * target;
        scroll->set_y(std::abs(y - target) < 0.25 ? target : y);
    }
    // cursor2 is outside the scrolled sprite, so the scroll is added here.
    cursor2->set_y(VIEW_Y + scroll->y + ROW * curPos + 7);
    cursor2->visible = itemCount >= 1 && game->ui->s2d->width > 280;
    auto& inv = game->state->inventory;
    if (k && k->pressed.cancel) {
        onAction(rt::String());
    } else if ((k && k->pressed.confirm) || forceValid) {
        forceValid = false;
        if (k) k->pressed.confirm = false;
        // A position past the inventory is the cancel row, so it yields the same null as the
        // cancel key.
        onAction(curPos >= 0 && size_t(curPos) < inv.size() ? inv[size_t(curPos)].kind : rt::String());
    }
}

void MenuItems::remove() {
    Super::remove();
    // The banner's and the question's callbacks hold this page: dropped with them, or the page
    // and its windows would keep each other alive.
    if (rt::Ref<Window> w = std::move(a)) w->remove();
    if (rt::Ref<Window> w = std::move(sel)) w->remove();
}

void MenuItems::showCursor() {
    if (cursor) cursor->visible = true;
}

// Items without a description give an empty text. For stars, "$X of $T" with 12 owned becomes "12
// of 30".
rt::String MenuItems::describe(const rt::String& kind) const {
    rt::Value d = kit::member(Data::itemRow(kind), "desc");
    rt::String text = d.isNull() ? rt::String("") : d.toString();
    if (kind == rt::String("Star")) {
        int32_t n = game->logic ? game->logic->itemCount(kind) : 0;
        std::string s = text.utf8();
        auto rep = [&](const std::string& from, const std::string& to) {
            // The search goes on after the inserted text, so a replacement is not scanned again
            // and the loop ends.
            for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size())) s.replace(p, from.size(), to);
        };
        rep("$X", std::to_string(n));
        rep("$T", "30");
        text = rt::String(s.c_str());
    }
    return text;
}

void MenuItems::defaultAction(const rt::String& kind) {
    if (kind.isNull()) {
        kit::sound("sfxBank/ui/cancel.wav");
        return;
    }
    kit::sound("sfxBank/ui/confirm.wav");
    cursor->visible = false;
    State& s = *game->state;
    int32_t life = game->heroApi ? game->heroApi->get_life() : s.life;
    int32_t maxLife = s.get_maxLife();
    bool potion = kind == rt::String("GreenPotion") || kind == rt::String("RedPotion");
    // Captured by the callbacks below, it keeps the page alive until the window that holds them is
    // answered or dropped.
    rt::Ref<MenuItems> self(this);
    // A potion that cannot help, at full or zero life or where potions are not allowed, falls
    // through to the description banner.
    if (potion && canUsePotion && life > 0 && life < maxLife) {
        if (parent) {
            // The lock keeps the pause and its page in place while the question stands over the
            // hidden menu.
            parent->lock = true;
            parent->cont->visible = false;
        }
        cont->visible = false;
        // A share of maximum life, in percent.
        int32_t amount = kind == rt::String("RedPotion") ? 100 : 50;
        rt::String q = kit::textWith(nullptr, "use_potion", {{"amount", kit::str(amount)}});
        Game* g = game;
        auto answer = [self, g, kind, amount](bool yes) {
            // The menu is restored for both answers, before anything can return early.
            if (self->parent) {
                self->parent->cont->visible = true;
                self->parent->lock = false;
            }
            self->cont->visible = true;
            self->showCursor();
            self->a = nullptr;
            if (!yes) return;
            // The pause ends first, then the item is used; if useItem fails, neither the flag nor
            // the healing follows.
            if (g->ui && g->ui->isPaused()) g->ui->togglePause();
            if (!g->logic || !g->logic->useItem(kind)) return;
            auto& flags = g->state->heroFlags;
            int bit = int(kind == rt::String("RedPotion") ? EntityFlag::FUseRed : EntityFlag::FUseGreen);
            // Flags not yet set count as 0, and the bit is added to those already there.
            flags = flags.value_or(0) | (1 << bit);
            self->startHealing(amount);
        };
        a = rt::Ref<Window>(dynamic_cast<Window*>(game->logic->ask(q, answer).get()));
        return;
    }
    if (kind == rt::String("WingTravel")) {
        bool onWing = false;
        if (game->mode == Game::WorldMap && game->hero) {
            try {
                // Read by name, because a hero without this field raises an error, taken here as
                // not flying.
                onWing = rt::get(rt::Value(game->hero), rt::String("onWing")).isTrue();
            } catch (const rt::Error&) {
                onWing = false;  // a hero without wings
            }
        }
        if (onWing) {
            game->ui->togglePause();
            if (game->script) game->script->call(rt::String("onTravel"), {rt::Value(true)}, [] {});
        } else {
            // Unusable here: the highlight comes back, so the list stays usable.
            showCursor();
        }
        return;
    }
    rt::Value row = Data::itemRow(kind);
    // Closing the banner gives the list back its highlight and input.
    auto banner = game->logic->announce(describe(kind), [self] {
        self->showCursor();
        self->a = nullptr;
    });
    a = rt::Ref<Window>(dynamic_cast<Window*>(banner.get()));
    rt::Value slotV = kit::member(row, "equip");
    // The banner stands alone for an item that cannot be worn or is already worn, and for slot 0
    // in the level "Jail"; no choice is offered.
    if (slotV.isNull()) return;
    int32_t slot = slotV.toInt();
    rt::Value worn = s.getEquip(slot);
    if (!worn.isNull() && kit::member(worn, "id").toString() == kind) return;
    if (slot == 0 && s.currentLevel == rt::String("Jail")) return;
    if (auto* an = dynamic_cast<Announce*>(a.get())) an->canSkip = false;
    Choice yes, no;
    yes.text = kit::text("hero_menu", "equip");
    no.text = kit::text(nullptr, "no");
    Game* g = game;
    // Shared by both answers: the equipment changes only on yes, while the banner and choice are
    // dropped either way, which also releases their hold on the page.
    auto done = [self](bool equip, const rt::String& id, int32_t slotIndex) {
        if (equip) {
            auto& e = self->game->state->equip;
            // The list may be shorter than the slot: with one entry and slot 3 it grows to four,
            // leaving those between empty.
            if (e.size() <= size_t(slotIndex)) e.resize(size_t(slotIndex) + 1);
            e[size_t(slotIndex)] = id;
        }
        if (self->a) self->a->remove();
        self->sel = nullptr;
        self->a = nullptr;
        self->showCursor();
    };
    rt::String id = kit::member(row, "id").toString();
    yes.callb = [done, id, slot] { done(true, id, slot); };
    no.callb = [done, id, slot] { done(false, id, slot); };
    auto list = g->logic->select({yes, no});
    // Starts on the second entry, "no", so a hasty confirm does not change the equipment.
    list->curChoice = 1;
    if (a) {
        // Hangs the choice under the banner, overlapping it by 2 pixels with the right edges in
        // line.
        list->set_y(a->get_y() + a->height - 2);
        list->set_x(a->get_x() + a->width - list->width);
    }
    sel = list;
}

// Heals in steps over time. The step function captures the game and not the page, so it goes on
// after the menu has closed.
void MenuItems::startHealing(int32_t amount) {
    Game* g = game;
    int32_t maxLife = g->state->get_maxLife();
    struct Heal {
        int32_t left = 0;
        double c = 0;
    };
    auto h = std::make_shared<Heal>();
    // Whole division: half of a maximum of 25 is 12.
    h->left = maxLife * amount / 100;
    g->event->waitUntil([g, h, maxLife](double dt) {
        auto getLife = [g] { return g->heroApi ? g->heroApi->get_life() : g->state->life; };
        auto setLife = [g](int32_t v) {
            if (g->heroApi)
                g->heroApi->set_life(v);
            else
                g->state->life = v;
        };
        int32_t life = getLife();
        // Returning true ends the wait: a dead hero is not revived, and a full one needs no more.
        if (life <= 0 || life == maxLife) return true;
        // The counter gains 0.2 per unit of dt, so a step comes about every five; the excess over
        // 1 is carried on.
        h->c += 0.2 * dt;
        if (h->c <= 1) return false;
        h->c -= 1;
        // Steps of 5 with the remainder last: 12 points come as 5, 5 and 2.
        int32_t step = h->left > 4 ? 5 : h->left;
        h->left -= step;
        life += step;
        // Reaching the maximum drops what is left, so the last line ends the wait in this same
        // call.
        if (life > maxLife) {
            life = maxLife;
            h->left = 0;
        }
        setLife(life);
        kit::sound("sfxBank/pick_heart.wav");
        return h->left == 0;
    });
}

}  // namespace ui
