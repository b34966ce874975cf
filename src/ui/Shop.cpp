/*
 * Drives the merchant's dialogue as a ring of callbacks: each list or question is handed closures
 * that open the next one, so no method waits for an answer. The root list leads to the buy and
 * sell lists, these to a yes/no question, and the answer leads back to a freshly built list.
 * Rebuilding is what keeps prices, gold and held items current, since rows are worked out once,
 * when a list is made. Every closure holds a counted reference to the window, which therefore
 * outlives a pending answer.
 */
#include "ui/Shop.h"

#include <cmath>

#include "game/Data.h"
#include "game/Game.h"
#include "game/State.h"
#include "game/WaitEvent.h"
#include "h2d/HtmlText.h"
#include "h2d/ScaleGrid.h"
#include "logic/Logic.h"
#include "rt/Number.h"
#include "rt/Reflect.h"
#include "ui/MenuKit.h"
#include "ui/SelectMenu.h"
#include "ui/UI.h"

namespace ui {

QV_REFLECT(ui::Shop, "ui.Shop") {
    b.field("list", &Shop::list);
    b.method("choice", &Shop::choice);
    b.method("buy", &Shop::buy);
    b.method("sell", &Shop::sell);
}

namespace shop {
namespace {
// Tests that the field is present, not that it is non-zero: an item whose equip slot is 0 still
// counts as wearable.
bool has(const rt::Value& row, const char* f) { return !kit::member(row, f).isNull(); }
int32_t num(const rt::Value& row, const char* f) { return kit::member(row, f).toInt(); }
// Turns a difference into its label: 2 gives "+2", 0 gives "E", and a negative number goes through
// kit::str with no prefix added.
rt::String bonus(int32_t d) {
    if (d == 0) return rt::String("E");
    return d >= 1 ? rt::String("+") + kit::str(d) : kit::str(d);
}
bool lastPiece(const rt::String& id) {
    for (const char* s : {"LastArmor", "LastBelt", "LastBoots", "LastSword", "Radar"})
        if (id == rt::String(s)) return true;
    return false;
}
}  // namespace
}  // namespace shop

Shop::Shop() = default;
Shop::~Shop() = default;

bool Shop::isUnique(const rt::String& id) { return shop::has(Data::itemRow(id), "equip") || id == rt::String("Radar"); }

int32_t Shop::sellPrice(const rt::Value& row) {
    if (!shop::has(row, "price")) return 0;
    // A price of 12 gives 2.4, paid as 3, so any positive price pays at least 1.
    return rt::clampToInt(std::ceil(shop::num(row, "price") * 0.2));
}

void Shop::construct(std::vector<rt::String> ids, rt::Callback<void()> end) {
    Super::construct();
    items = std::move(ids);
    onEnd = std::move(end);
    game->ui->showGold = true;
    choice();
}

void Shop::remove() {
    Super::remove();
    if (game && game->ui) game->ui->showGold = false;
    // The lists' lines hold this window: drop them.
    if (list) list->remove();
    // The list's callbacks refer to the window and the window refers to the list; clearing this
    // member breaks that ring, without which the counts could not reach zero.
    list = nullptr;
    descBox = nullptr;
    descLine = nullptr;
}

void Shop::choice() {
    rt::Ref<Shop> self(this);
    std::vector<Choice> cs(3);
    cs[0].text = kit::text("shop", "buy");
    cs[0].callb = [self] { self->buy(); };
    cs[1].text = kit::text("shop", "sell");
    cs[1].callb = [self] { self->sell(); };
    cs[2].text = kit::text("shop", "exit");
    cs[2].isCancel = true;
    cs[2].callb = [self] { self->remove(); };
    list = game->logic->select(std::move(cs));
}

bool Shop::canBuy(const rt::String& id) const {
    rt::Value row = Data::itemRow(id);
    if (!shop::has(row, "price")) return false;
    // Exactly the price is enough: 50 gold buys an item at 50.
    if (game->state->gold < shop::num(row, "price")) return false;
    return !(isUnique(id) && game->logic->hasItem(id));
}

bool Shop::canSell(const rt::String& id) const {
    if (shop::lastPiece(id)) return false;
    rt::Value row = Data::itemRow(id);
    // An item that cannot be worn has no slot to check. For the rest only the item now in its own
    // slot blocks the sale, compared by id.
    if (!shop::has(row, "equip")) return true;
    rt::Value worn = game->state->getEquip(shop::num(row, "equip"));
    return worn.isNull() || !(kit::member(worn, "id").toString() == id);
}

void Shop::buy() {
    rt::Ref<Shop> self(this);
    std::vector<Choice> cs;
    // One row per entry of items, in the same order and with none skipped, because refreshDesc
    // uses the selected row's number as an index into items. The back row comes last, so its
    // number is one past the end.
    for (auto& id : items) {
        rt::Value row = Data::itemRow(id);
        Choice c;
        c.text = kit::member(row, "name").toString();
        if (shop::has(row, "price")) c.count = shop::num(row, "price");
        c.ico = Icon::makeItem(id);
        // An item that cannot be bought keeps its row but gets no callback.
        if (canBuy(id)) c.callb = [self, id] { self->doBuy(id); };
        cs.push_back(std::move(c));
    }
    Choice back;
    back.text = kit::text("shop", "back");
    back.isCancel = true;
    back.ico = Icon(Icon::Empty);
    back.callb = [self] { self->choice(); };
    cs.push_back(std::move(back));
    // Every way out of the list takes the description box away first.
    for (auto& c : cs)
        if (c.callb) {
            // Only rows that have a callback are wrapped. Wrapping an empty one would give an
            // unavailable row a callback and then call an empty function.
            auto inner = std::move(c.callb);
            c.callb = [self, inner] {
                if (self->descBox) self->descBox->remove();
                inner();
            };
        }
    list = game->logic->select(std::move(cs));
    list->allowSelectOff = true;
    // Made after the list because it takes the list's width.
    descBox = game->ui->box(list->width, 20, cont);
    // The earlier line belonged to the box of an earlier buy list, so it is forgotten here and not
    // carried into the new box.
    descLine = nullptr;
    list->onChange = [self] { self->refreshDesc(); };
    // Fills the box for the row selected at the start, before any change has been reported.
    refreshDesc();
}

void Shop::refreshDesc() {
    if (!list || !descBox) return;
    descBox->setPos(list->get_x(), list->get_y() + list->height + 5);
    rt::String id;
    // The row number is checked at both ends. On the back row, or with no selection, id stays null
    // and the box is hidden.
    if (list->curChoice >= 0 && size_t(list->curChoice) < items.size()) id = items[size_t(list->curChoice)];
    descBox->visible = !id.isNull();
    if (descLine) descLine->remove();
    descLine = nullptr;
    if (id.isNull()) return;
    rt::Value row = Data::itemRow(id);
    UI& hud = *game->ui;
    rt::Ref<h2d::HtmlText> line;
    if (shop::has(row, "attack")) {
        rt::Value worn = game->state->getEquip(0);
        // Compares with what is worn in slot 0; an empty slot or an item without attack counts as
        // 0. A sword of 5 against a worn 3 shows "+2".
        int32_t d = shop::num(row, "attack") - (shop::has(worn, "attack") ? shop::num(worn, "attack") : 0);
        line = hud.getTextIco(Icon(Icon::Att), kit::textWith("shop", "attack_bonus", {{"v", shop::bonus(d)}}), descBox);
    }
    if (shop::has(row, "defense")) {
        // The tests run in order and each match takes away the line made before it, so one line at
        // most remains and the last match wins: an item with both attack and defense shows its
        // defense.
        if (line) line->remove();
        int32_t slot = shop::has(row, "equip") ? shop::num(row, "equip") : 0;
        rt::Value worn = game->state->getEquip(slot);
        int32_t d = shop::num(row, "defense") - (shop::has(worn, "defense") ? shop::num(worn, "defense") : 0);
        line = hud.getTextIco(Icon(Icon::Def), kit::textWith("shop", "defense_bonus", {{"v", shop::bonus(d)}}), descBox);
    }
    if (id == rt::String("GoldBonus")) {
        if (line) line->remove();
        line = hud.getTextIco(Icon(Icon::Gold), rt::String("x2"), descBox);
    }
    if (id == rt::String("Radar")) {
        if (line) line->remove();
        line = hud.getText(kit::text("shop", "tip_radar"), descBox);
    }
    if (!line) return;
    line->set_y(State::isJA() || State::isCN() ? 0 : 5);
    // Half of the space left over centres the line: a list 100 wide and a text 60 wide give x 20.
    line->set_x((list->width - line->get_textWidth()) >> 1);
    descLine = line;
}

void Shop::doBuy(const rt::String& id) {
    rt::Ref<Shop> self(this);
    rt::Value row = Data::itemRow(id);
    // The price is read once and captured, so the amount in the question is the amount taken.
    int32_t price = shop::has(row, "price") ? shop::num(row, "price") : 0;
    rt::String q = kit::textWith("shop", "buy_confirm", {{"name", kit::member(row, "name").toString()},
                                                                 {"prefix", kit::member(row, "prefix").toString() + rt::String(" ")},
                                                                 {"price", kit::str(price)}});
    Game* g = game;
    game->logic->ask(q, [self, g, id, price](bool yes) {
        if (!yes) {
            self->buy();
            return;
        }
        g->state->gold -= price;
        kit::sound("sfxBank/pick_gold.wav");
        // The buy list comes back only after getItem has reported its end and a wait of 2 has
        // passed. It is built anew, so canBuy sees the lower gold and the new item.
        g->logic->getItem(id, [self, g] { g->event->wait(2, [self] { self->buy(); }); });
    });
}

void Shop::sell() {
    rt::Ref<Shop> self(this);
    std::vector<Choice> cs;
    for (auto& e : game->state->inventory) {
        rt::Value row = Data::itemRow(e.kind);
        // Items without a price are left out of the list altogether, unlike the unsellable ones
        // below, which keep a row.
        if (!shop::has(row, "price")) continue;
        Choice c;
        c.text = kit::member(row, "name").toString();
        c.count = sellPrice(row);
        c.ico = Icon::makeItem(e.kind);
        rt::String id = e.kind;
        // Three outcomes: a piece named in lastPiece shows with no callback and no remark, a worn
        // item gets the remark but no callback, and the rest can be sold.
        if (!shop::lastPiece(id)) {
            if (!canSell(id))
                c.text = c.text + kit::text("shop", "is_equip");
            else
                c.callb = [self, id] { self->doSell(id); };
        }
        cs.push_back(std::move(c));
    }
    Choice back;
    back.text = kit::text("shop", "back");
    back.isCancel = true;
    back.ico = Icon(Icon::Empty);
    back.callb = [self] { self->choice(); };
    cs.push_back(std::move(back));
    list = game->logic->select(std::move(cs));
}

void Shop::doSell(const rt::String& id) {
    rt::Ref<Shop> self(this);
    rt::Value row = Data::itemRow(id);
    int32_t s = sellPrice(row);
    rt::String q = kit::textWith("shop", "sell_confirm", {{"name", kit::member(row, "name").toString()},
                                                                  {"prefix", kit::member(row, "prefix").toString() + rt::String(" ")},
                                                                  {"price", kit::str(s)}});
    Game* g = game;
    game->logic->ask(q, [self, g, id, s](bool yes) {
        // The item must really leave the inventory before gold is paid. A "no" and a failed
        // useItem both fall through to the sell list, while a completed sale returns to the first
        // menu.
        if (yes && g->logic->useItem(id)) {
            g->state->gold += s;
            kit::sound("sfxBank/pick_gold.wav");
            self->choice();
            return;
        }
        self->sell();
    });
}

}  // namespace ui
