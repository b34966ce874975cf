// The army screen: the camp with its figures, the six offers with their prices, the Fame, the back
// plate, keys and touch, and the confirmed purchases.
#include "ui/TacticsStrategy.h"

#include <algorithm>
#include <string>

#include "ent/t/Mob.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/Keys.h"
#include "game/State.h"
#include "game/WaitEvent.h"
#include "h2d/Bitmap.h"
#include "h2d/HtmlText.h"
#include "h2d/Interactive.h"
#include "h2d/ScaleGrid.h"
#include "h2d/Scene.h"
#include "h2d/Tile.h"
#include "h3d/Vector.h"
#include "hxd/Res.h"
#include "hxd/res/BitmapFont.h"
#include "hxd/res/Loader.h"
#include "logic/Logic.h"
#include "logic/TacticsIA.h"
#include "rt/ClassCast.h"
#include "rt/Error.h"
#include "rt/Reflect.h"
#include "ui/Dialog.h"
#include "ui/Icon.h"
#include "ui/MenuKit.h"
#include "ui/UI.h"

QV_REFLECT(ui::TacticsStrategy, "ui.TacticsStrategy") {
    b.field("posCursor", &ui::TacticsStrategy::posCursor);
    b.field("askConfirm", &ui::TacticsStrategy::askConfirm);
    b.field("forceValid", &ui::TacticsStrategy::forceValid);
    b.method("getNbSoldier", &ui::TacticsStrategy::getNbSoldier);
    b.method("getNewRecruitCost", &ui::TacticsStrategy::getNewRecruitCost);
    b.method("mainMenu", &ui::TacticsStrategy::mainMenu);
}

namespace ui {

namespace tp = logic::tactics;

namespace {

constexpr int W = 224, H = 166;

rt::Ref<h2d::Tile> campSheet(int x, int y, int w, int h) {
    return logic::TacticsIA::picture("ui/tacticsUI.png", 186, 370, 0x806040)->sub(x, y, w, h);
}

// Returns null when there is no loader or the font file is absent; callers pass that on unchanged.
rt::Ref<h2d::Font> miniFont() {
    auto loader = hxd::Res::get_loader();
    rt::String path("extra/font/mini.fnt");
    if (!loader || !loader->exists(path)) return nullptr;
    return loader->loadCache<hxd::res::BitmapFont>(path)->toFont();
}

rt::String num(int32_t n) { return rt::String(std::to_string(n).c_str()); }

// The position in this table is the kind that mainMenu passes to put. The first six follow the
// same order as NAMES, which getTroupName indexes by TSoldierType, so the tables and the enum must
// be reordered together.
const char* const FIGURES[] = {"TRecruit", "TSoldier", "TArcher", "TPaladin", "TKnight", "TCatapult", "TDemonFriend"};
const char* const NAMES[] = {"recruit", "soldier", "archer", "paladin", "knight", "catapult"};

}  // namespace

TacticsStrategy::TacticsStrategy() = default;
TacticsStrategy::~TacticsStrategy() = default;

std::vector<TacticsStrategy::Place> TacticsStrategy::places() {
    // The index carries the meaning: 0 to 8 are for foot units and knights, 9 for the demon and 10
    // to 12 for catapults. mainMenu relies on these ranges, so a place added in the middle would
    // shift the later ones.
    return {{5, 2.8, 6},  {7, 2.8, 4},  {6, 2, 9},   {8.5, 2.7, 9}, {10, 2.5, 6}, {11.5, 2.2, 4}, {8.7, 3.8, 1},
            {1.5, 3.2, 6}, {3, 3.2, 4}, {13, 3.7, 4}, {1.2, 2, 6},  {2.5, 2, 6},  {3.8, 2, 6}};
}

void TacticsStrategy::construct(rt::Callback<void()> end) {
    options.clear();
    army.clear();
    icons.clear();
    askConfirm = false;
    posCursor = 0;
    Window::construct();
    lockEntities = true;
    width = W;
    height = H;
    game->ui->box(W, H, cont);
    onEnd = std::move(end);
    if (!game->state->tacticsTroups) game->state->tacticsTroups.emplace();
    // Points into the game's own state, created here if absent, so a purchase changes the saved
    // counts directly. The pointer holds only while that optional keeps its value.
    state = &*game->state->tacticsTroups;
    cont->set_visible(false);
    rt::Ref<TacticsStrategy> self(this);
    // The window stays hidden and deaf to keys and touch until the opening speech ends. It may
    // have been removed by then, hence the test before it is shown.
    game->logic->dialog(kit::text("tactics", "tente"), [self] {
        if (self->isRemoved()) return;
        self->cont->set_visible(true);
        self->ready = true;
        self->mainMenu();
    });
    // The back plate with its label.
    auto label = game->ui->getText(kit::text("tactics", "back"), cont);
    label->setPos((W - label->get_textWidth()) / 2, H - 15);
    plate = rt::create<h2d::ScaleGrid>(campSheet(42, 44, 42, 15), 2, 3, cont);
    plate->set_width(int(label->get_textWidth()) + 6);
    plate->set_height(int(label->get_textHeight()) + 2);
    plate->setPos((W - plate->width) / 2, label->y - 3);
    // The plate takes its size from the label and so is created after it. Adding the label again
    // puts it in front of the plate.
    cont->addChild(label);
    auto back = rt::create<h2d::Interactive>(42, 15, cont);
    back->setPos(plate->x, plate->y);
    // The touch areas belong to the window: their handlers hold it by plain pointer.
    TacticsStrategy* me = this;
    UI::fingerRule(*back, [me] {
        auto* self = me;
        if (!self->ready || self->askConfirm || self->isRemoved()) return;
        // The first tap selects the plate and a tap while it is selected leaves the screen, the
        // same two steps as on the offers.
        if (self->posCursor == -1) {
            self->remove();
            return;
        }
        self->posCursor = -1;
    });
    // The offer icons.
    for (int k = 0; k < 6; k++) {
        // The sixth icon exists only if the army already has a catapult, the same condition as in
        // shownOffers.
        if (k == 5 && state->Catapult == 0) break;
        auto b = rt::create<h2d::Bitmap>(campSheet(31 * k, 128, 31, 78), cont);
        // Icons are 31 wide with a gap of 5, hence the step of 36. The sixth starts at 186 and
        // ends at 217, inside the width of 224.
        b->setPos(36 * k + 6, 69);
        auto area = rt::create<h2d::Interactive>(31, 78, cont);
        area->setPos(b->x, b->y);
        UI::fingerRule(
            *area,
            [me, k] {
                auto* self = me;
                if (!self->ready || self->askConfirm || self->isRemoved()) return;
                // A second tap on the selected offer only raises a flag. The purchase itself
                // starts in update, through the same path as the confirm key.
                if (self->posCursor == k)
                    self->forceValid = true;
                else
                    self->posCursor = k;
            },
            [me] { me->forceValid = false; });
        icons.push_back(b);
    }
    cursor = rt::create<h2d::Bitmap>(h2d::Tile::fromColor(0x808080, 31, 78), cont);
    cursor->setPos(icons[0]->x, icons[0]->y);
    cursorBack = rt::create<h2d::Bitmap>(h2d::Tile::fromColor(0x808080, plate->width - 2, plate->height - 2), cont);
    cursorBack->setPos(plate->x + 1, plate->y + 1);
    for (auto& c : {cursor, cursorBack}) {
        c->alpha = 0.15;
        rt::Ref<h2d::Bitmap> bm = c;
        // Each of the two bitmaps gets its own step, so they turn round independently. From 0.15
        // the alpha climbs to about 0.25, where the step changes sign, then falls to about 0 and
        // climbs again.
        auto change = ent::makeCell(0.05);
        // The blink ends with the window.
        game->event->waitUntil([self, bm, change](double) {
            if (self->isRemoved()) return true;
            bm->alpha += change->value;
            if (bm->alpha > 0.24 || bm->alpha < 0.01) change->value = -change->value;
            return false;
        });
    }
    auto camp = rt::create<h2d::Bitmap>(campSheet(0, 64, 212, 59), cont);
    camp->setPos(6, 6);
    placement = places();
    // refreshCursor writes to prices by offer number, so the six empty entries must be there
    // before it is called.
    prices.assign(6, nullptr);
    refreshCursor();
    onResize();
}

void TacticsStrategy::mainMenu() {
    // Figures are rebuilt from the counts each time and not adjusted, so this can be called after
    // a purchase, a refusal or a failed check alike.
    for (auto& m : army) m->remove();
    army.clear();
    size_t unit = 0, catapult = 10;
    auto put = [&](int kind, size_t place) {
        auto m = rt::create<ent::t::Mob>(rt::String(FIGURES[kind]), 0.0, 0.0);
        cont->addChild(m->sprite->anim);
        m->play(rt::String("stand"));
        auto& p = placement[place];
        m->sprite->set_x(p.x);
        m->sprite->set_y(p.y);
        m->setDir(p.look);
        army.push_back(m);
    };
    for (int32_t i = 0; i < state->Demon; i++) put(6, 9);
    // The strongest kinds are placed first and share the nine places. Two knights and a recruit
    // take places 0, 1 and 2; once nine are filled, further units are not drawn.
    const std::pair<int, int32_t> units[] = {{4, state->Knight}, {3, state->Paladin}, {2, state->Archer},
                                             {1, state->Soldier}, {0, state->Recruit}};
    for (auto& [kind, n] : units)
        for (int32_t i = 0; i < n && unit < 9; i++) put(kind, unit++);
    for (int32_t i = 0; i < state->Catapult && catapult < 13; i++) put(5, catapult++);
    refreshCursor();
    onResize();
}

int32_t TacticsStrategy::shownOffers() const { return state->Catapult != 0 ? 6 : 5; }

void TacticsStrategy::refreshCursor() {
    options = tp::offers(*state);
    // Falls back to the back plate. The loop below then picks the first available offer, so the
    // selection is chosen anew after each purchase or refusal.
    posCursor = -1;
    int32_t units = getNbSoldier();
    auto font = miniFont();
    for (int k = 0; k < shownOffers() && size_t(k) < icons.size(); k++) {
        bool ok = options[size_t(k)];
        bool noMore = k == 5 && state->Catapult >= 3, full = k == 0 && units >= 9;
        // The order of the tests matters: an available offer keeps its normal picture, then come
        // the catapult limit of 3 and the full camp of 9 units, and the last picture covers every
        // other refusal, such as too little Fame.
        icons[size_t(k)]->tile = ok ? campSheet(31 * k, 128, 31, 78)
                                 : noMore ? campSheet(155, 292, 31, 78)
                                 : full   ? campSheet(0, 292, 31, 78)
                                          : campSheet(31 * k, 210, 31, 78);
        if (posCursor == -1 && ok) posCursor = k;
        if (prices[size_t(k)]) prices[size_t(k)]->remove();
        prices[size_t(k)] = nullptr;
        // An offer closed by a limit shows no price; its old label has already been taken away
        // above.
        if (full || noMore) continue;
        // Offers 1 to 4 get their label from the numbers written here, while the purchase question
        // uses getUpgradeCost, so a change of cost touches both places.
        int32_t price = k == 0 ? getNewRecruitCost() : k == 5 ? getNewCatapultCost() : k <= 2 ? 300 : 700;
        auto t = game->ui->getText(num(price), cont, font);
        t->setPos(icons[size_t(k)]->x + 12, icons[size_t(k)]->y + 2);
        if (!ok) t->set_colorAdd(rt::create<h3d::Vector>(0.5, 0.5, 0.5, 0.5));
        prices[size_t(k)] = t;
    }
    showFame();
}

int32_t TacticsStrategy::getNbSoldier() const { return tp::units(*state); }
int32_t TacticsStrategy::getNewRecruitCost() const { return tp::recruitCost(*state); }
int32_t TacticsStrategy::getUpgradeCost(TSoldierType kind) const { return tp::upgradeCost(kind); }

rt::String TacticsStrategy::getTroupName(TSoldierType kind) const {
    int k = int(kind);
    // The value is checked before it indexes NAMES; anything outside recruit to catapult throws.
    if (k < 0 || k > int(TSoldierType::Catapult)) rt::throwError(rt::Value(rt::String("Pas de nom pour cette troupe")));
    return kit::text("tactics", NAMES[k]);
}

void TacticsStrategy::ask(const rt::String& text, int32_t offer) {
    // Stops update and the touch areas while the question is open, so a second purchase cannot
    // start behind it.
    askConfirm = true;
    rt::Ref<TacticsStrategy> self(this);
    game->logic->ask(text, [self, offer](bool yes) {
        // Cleared before the removal test, so the flag is reset on every path. A window removed in
        // the meantime buys nothing, even on a yes.
        self->askConfirm = false;
        if (self->isRemoved()) return;
        if (yes) {
            tp::buy(*self->state, offer);
            kit::sound("sfxBank/tactics/upgradeUnit.ogg");
        }
        // Runs after a no as well, which puts the selection back on the first available offer.
        self->mainMenu();
    });
}

void TacticsStrategy::buyNewRecruit() {
    int32_t price = getNewRecruitCost();
    // With too little Fame no question is asked and the menu is simply refreshed. The other two
    // purchases follow the same rule.
    if (state->Fame < price) return mainMenu();
    ask(kit::textWith("tactics", "recruter", {{"type1", getTroupName(TSoldierType::Recruit)}, {"fame", num(price)}}), 0);
}

void TacticsStrategy::upgrade(TSoldierType into) {
    int32_t cost = getUpgradeCost(into);
    if (state->Fame < cost) return mainMenu();
    // Soldiers and archers are trained from recruits, paladins and knights from soldiers. The
    // offer number worked out below matches the cursor position and is what tp::buy receives.
    TSoldierType from = into == TSoldierType::Soldier || into == TSoldierType::Archer ? TSoldierType::Recruit : TSoldierType::Soldier;
    int32_t offer = into == TSoldierType::Soldier ? 1 : into == TSoldierType::Archer ? 2 : into == TSoldierType::Paladin ? 3 : 4;
    ask(kit::textWith("tactics", "entrainer",
                      {{"type1", getTroupName(from)}, {"type2", getTroupName(into)}, {"fame", num(cost)}}),
        offer);
}

void TacticsStrategy::buyNewCatapult() {
    // The third catapult can still be bought, a fourth cannot, and the Fame needed is 1000 or
    // more.
    if (!(state->Catapult <= 2 && state->Fame > 999)) return mainMenu();
    ask(kit::textWith("tactics", "recruter",
                      {{"type1", getTroupName(TSoldierType::Catapult)}, {"fame", num(getNewCatapultCost())}}),
        5);
}

void TacticsStrategy::showFame() {
    // The text is replaced and not edited, because its new width decides where it starts: its
    // right end stays 8 pixels from the window's edge.
    if (textFame) textFame->remove();
    textFame = game->ui->getTextIco(Icon(Icon::Fame), num(state->Fame), cont, miniFont());
    textFame->setPos(W - textFame->get_textWidth() - 8, H - 15);
}

void TacticsStrategy::confirmOffer() {
    // Uses up the tap, so one tap confirms once.
    forceValid = false;
    // Must come before options is read: -1 turned into a size_t would index far past the end.
    if (posCursor == -1) {
        kit::sound("sfxBank/ui/cancel.wav");
        remove();
        return;
    }
    // An unavailable offer can be selected, but confirming it only plays the cancel sound.
    if (!options[size_t(posCursor)]) {
        kit::sound("sfxBank/ui/cancel.wav");
        return;
    }
    kit::sound("sfxBank/ui/confirm.wav");
    switch (posCursor) {
        case 0: buyNewRecruit(); break;
        case 1: upgrade(TSoldierType::Soldier); break;
        case 2: upgrade(TSoldierType::Archer); break;
        case 3: upgrade(TSoldierType::Paladin); break;
        case 4: upgrade(TSoldierType::Knight); break;
        case 5: buyNewCatapult(); break;
    }
}

void TacticsStrategy::update(double) {
    if (isRemoved() || askConfirm || !ready) return;
    auto& p = game->keys->pressed;
    int32_t last = shownOffers() - 1;
    auto move = [&](int32_t to) {
        posCursor = to;
        kit::sound("sfxBank/ui/cursor.wav");
    };
    // One action per step, in a fixed order: sideways, up or down, confirm, cancel. A confirm
    // pressed together with a direction is not acted on in that step.
    if (p.xAxis > 0) {
        if (posCursor == -1)
            move(0);
        else if (posCursor < last)
            move(posCursor + 1);
    } else if (p.xAxis < 0) {
        if (posCursor == -1)
            move(0);
        else if (posCursor > 0)
            move(posCursor - 1);
    } else if (p.yAxis != 0) {
        // Up and down do the same thing: they switch between the back plate and the offers, always
        // returning to the first offer.
        move(posCursor == -1 ? 0 : -1);
    } else if ((p.confirm || forceValid) && cont->visible) {
        confirmOffer();
    } else if (p.cancel) {
        kit::sound("sfxBank/ui/cancel.wav");
        remove();
    }
    // Confirming on the back plate or cancelling has just removed the window, so nothing more is
    // drawn in it.
    if (isRemoved()) return;
    cursorBack->set_visible(posCursor == -1);
    cursor->set_visible(posCursor != -1);
    if (posCursor != -1) cursor->set_x(icons[0]->x + 36 * posCursor);
    showFame();
}

void TacticsStrategy::onResize() {
    auto& hud = *game->ui;
    int32_t w = hud.s2d ? int32_t(hud.s2d->width) : hud.width, h = hud.s2d ? int32_t(hud.s2d->height) : hud.height;
    // Centred, but raised clear of the speech box that asks the purchase questions at the bottom
    // (its margin, height and a gap) where the screen is tall enough for both.
    int32_t centred = (h - H) >> 1, clear = h - (10 + Dialog::HEIGHT + 2) - H;
    // The second term limits how far the window is raised: its top stops at 4, or at the centred
    // position if that is less. At a height of 180, centred is 7 and the window sits at 4; at 170
    // it stays centred at 2.
    cont->setPos((w - W) >> 1, std::max(std::min(centred, clear), std::min(centred, 4)));
}

void TacticsStrategy::remove() {
    // Only the figures' pictures were added to the window's container, so the units themselves are
    // removed here, before the window goes.
    for (auto& m : army) m->remove();
    army.clear();
    Window::remove();
}

}  // namespace ui
