// The duel life bars: layout, show, the count-downs and the hide rule.
#include "ui/TacticsLifeBar.h"

#include <cmath>

#include "ent/t/Fighter.h"
#include "game/Game.h"
#include "game/Sfx.h"
#include "h2d/Bitmap.h"
#include "h2d/Font.h"
#include "h2d/ScaleGrid.h"
#include "h2d/Scene.h"
#include "h2d/Text.h"
#include "h2d/Tile.h"
#include "h3d/Vector.h"
#include "hxd/Res.h"
#include "hxd/res/BitmapFont.h"
#include "hxd/res/Image.h"
#include "hxd/res/Loader.h"
#include "hxd/snd/Channel.h"
#include "logic/TacticsIA.h"
#include "rt/Number.h"
#include "rt/Reflect.h"
#include "ui/Bar.h"
#include "ui/Dialog.h"
#include "ui/UI.h"

QV_REFLECT(ui::TacticsLifeBar, "ui.TacticsLifeBar") {
    b.field("oldLifeP", &ui::TacticsLifeBar::oldLifeP);
    b.field("oldLifeE", &ui::TacticsLifeBar::oldLifeE);
    b.field("pEnCours", &ui::TacticsLifeBar::pEnCours);
    b.field("eEnCours", &ui::TacticsLifeBar::eEnCours);
    b.field("waitTime", &ui::TacticsLifeBar::waitTime);
    b.method("isVisible", &ui::TacticsLifeBar::isVisible);
}

namespace ui {

namespace life_bar {
namespace {

rt::Ref<h2d::Font> font(const char* file) {
    auto loader = hxd::Res::get_loader();
    rt::String path(file);
    if (!loader || !loader->exists(path)) return nullptr;
    return loader->loadCache<hxd::res::BitmapFont>(path)->toFont();
}

rt::Ref<h2d::Tile> banner(int x) { return resTile("ui/tacticsUI.png")->sub(x, 12, 10, 29); }

}  // namespace
}  // namespace life_bar

int TacticsLifeBar::inkBottom(const h2d::Font& f, const rt::String& text) {
    int bottom = 0;
    for (int i = 0; i < text.length(); i++)
        if (auto* g = f.getGlyph(text.charCodeAt(i)); g && g->t) bottom = std::max(bottom, g->t->dy + g->t->height);
    return bottom;
}

// A life bar's number is right-aligned at x 33 of the bar; digits are 5 pixels wide and overlap by
// one.
double TacticsLifeBar::numberLeft(const Bar& bar, int life) {
    int digits = int(std::to_string(std::max(life, 0)).size());
    return bar.x + 33 - 4 * digits;
}

// Sets a unit's name on its box in the small face; a name past `right` takes the mini face and
// is cut there with an ellipsis. A pixel face is never scaled: it would drop whole columns of its
// letters.
void TacticsLifeBar::fitName(h2d::Text& t, const rt::String& name, double right) {
    const rt::String ellipsis(u"\u2026");
    rt::String text = name.isNull() ? rt::String("") : name;
    t.setScale(1);
    if (auto small = life_bar::font("extra/font/small.fnt")) t.set_font(small);
    t.set_y(4);
    t.set_text(text);
    if (t.x + t.get_textWidth() <= right) return;
    auto mini = life_bar::font("extra/font/mini.fnt");
    if (!mini) return;
    t.set_font(mini);
    double room = right - t.x;
    rt::String shown = text;
    for (int n = text.length(); n > 0 && t.calcTextWidth(shown) > room;) {
        n--;
        // Never half a surrogate pair, nor a space before the ellipsis.
        while (n > 0 && (text[n - 1] == u' ' || (text[n - 1] >= 0xD800 && text[n - 1] < 0xDC00))) n--;
        shown = text.substr(0, n) + ellipsis;
    }
    t.set_text(shown);
}

// The number's first drawn row is the one below its pictures' empty top row.
int TacticsLifeBar::dropBelow(h2d::Text& t, const Bar& bar, int life) {
    if (!t.font || t.x + t.get_textWidth() <= numberLeft(bar, life) - 1) return 0;
    double need = t.y + inkBottom(*t.font, t.text) + 1 - (bar.y + bar.numberY + 1);
    return std::max(0, rt::clampToInt(std::ceil(need)));
}

void TacticsLifeBar::construct() {
    Super::construct();
    // A display over the board, not a pop-up: it neither locks the hero nor waits for input.
    lockHero = false;
    width = 80;
    height = 25;
    auto* hud = game->ui.get();
    boxP = hud->box(80, 25, cont);
    boxE = hud->box(80, 25, cont);
    placeBoxes();
    barP = rt::create<Bar>(BarKind::Life, boxP);
    barP->setPos(15, BAR_Y);
    barE = rt::create<Bar>(BarKind::Life, boxE);
    barE->setPos(30, BAR_Y);
    // The numbers' plates stand a row above the bars' frames, touching neither.
    barP->numberY = barE->numberY = -8;
    auto font = life_bar::font("extra/font/small.fnt");
    nameP = rt::create<h2d::Text>(font, boxP);
    nameP->setPos(6, 4);
    nameP->set_textColor(0x4B3129);
    nameE = rt::create<h2d::Text>(font, boxE);
    nameE->setPos(21, 4);
    nameE->set_textColor(0x4B3129);
    banP = rt::create<h2d::Bitmap>(life_bar::banner(10), boxP);
    banP->setPos(80 - 6 - banP->tile->width, 0);
    banE = rt::create<h2d::Bitmap>(life_bar::banner(0), boxE);
    banE->setPos(6, 0);
    cont->set_visible(false);
}

void TacticsLifeBar::placeBoxes() {
    double w = game->ui->s2d->width;
    boxP->set_x(w * 0.5 + 3);
    boxE->set_x(w * 0.5 - boxE->width - 3);
    boxP->set_y(0);
    boxE->set_y(0);
}

void TacticsLifeBar::onResize() {
    Super::onResize();
    placeBoxes();
}

bool TacticsLifeBar::isVisible() const { return cont && cont->visible; }

void TacticsLifeBar::update(double dt) {
    Super::update(dt);
    waitTime -= dt / 60;
    if (waitTime <= 0 && !pEnCours && !eEnCours) cont->set_visible(false);
}

void TacticsLifeBar::show(const rt::Ref<ent::t::Fighter>& attacker, const rt::Ref<ent::t::Fighter>& target,
                          bool firstBlow) {
    auto* ia = game->tacticsIA.get();
    rt::Ref<ent::t::Fighter> defender = target;
    if (ia) {
        auto d = ia->getDalkin();
        bool shielded = d && target != d && target->pSide && ia->dalkinProtect && target->getDistTo(d.get()) < 2 &&
                        !attacker->isMob("TMagi") && !attacker->isMob("TGreatPriest");
        if (shielded && firstBlow) defender = d;
    }
    waitTime = 1.5;
    auto P = attacker->pSide ? attacker : defender;
    auto E = attacker->pSide ? defender : attacker;
    // The name of the player side's unit ends before its banner, the other's before the box's border;
    // each box widens to its whole name, up to its half of the screen.
    double half = std::floor(game->ui->s2d->width * 0.5) - 3;
    int banW = banP->tile->width;
    fitName(*nameP, Dialog::getNpcInfos(P.get(), false).name, half - 6 - banW - 2);
    fitName(*nameE, Dialog::getNpcInfos(E.get(), false).name, half - 4);
    // A name over its number's columns takes the bar down below its letters, the box growing with
    // it; both boxes keep one height.
    barP->set_y(BAR_Y);
    barE->set_y(BAR_Y);
    int drop = std::max(dropBelow(*nameP, *barP, std::max(P->life, P->stats().life)),
                        dropBelow(*nameE, *barE, std::max(E->life, E->stats().life)));
    barP->set_y(BAR_Y + drop);
    barE->set_y(BAR_Y + drop);
    height = 25 + drop;
    boxP->set_height(height);
    boxE->set_height(height);
    boxP->set_width(std::max(80, rt::clampToInt(std::ceil(nameP->x + nameP->get_textWidth() + 2 + banW + 6))));
    boxE->set_width(std::max(80, rt::clampToInt(std::ceil(nameE->x + nameE->get_textWidth() + 4))));
    banP->set_x(boxP->width - 6 - banW);
    placeBoxes();
    auto place = [](rt::Ref<h2d::Bitmap>& portrait, const rt::Ref<ent::t::Fighter>& u, const rt::Ref<h2d::ScaleGrid>& box,
                    const rt::Ref<h2d::Bitmap>& ban) {
        if (portrait) portrait->remove();
        auto tile = logic::TacticsIA::portrait(*u);
        portrait = rt::create<h2d::Bitmap>(tile, box);
        int pw = tile ? tile->width : 0;
        portrait->setPos(ban->x + ban->tile->width / 2.0 - pw / 2.0, 35 - ban->tile->height);
    };
    place(portraitP, P, boxP, banP);
    place(portraitE, E, boxE, banE);
    auto pos = P->sprite->getScreenPos();
    set_y(pos->y > game->ui->height * 0.5 ? 10 : game->ui->height - height - 10);
    cont->set_visible(true);
    auto fill = [](const rt::Ref<Bar>& bar, const rt::Ref<ent::t::Fighter>& u, double& old) {
        double max = std::max(1, u->stats().life);
        bar->set_value(u->life / max);
        bar->set_text(rt::String(std::to_string(u->life)));
        old = u->life;
    };
    if (!pEnCours) fill(barP, P, oldLifeP);
    if (!eEnCours) fill(barE, E, oldLifeE);
}

void TacticsLifeBar::maj(const rt::Ref<ent::t::Fighter>& attacker, const rt::Ref<ent::t::Fighter>& hurt) {
    auto P = attacker->pSide ? attacker : hurt;
    auto E = attacker->pSide ? hurt : attacker;
    if (oldLifeP != P->life && !pEnCours) countDown(P, true);
    if (oldLifeE != E->life && !eEnCours) countDown(E, false);
}

void TacticsLifeBar::countDown(const rt::Ref<ent::t::Fighter>& unit, bool playerSide) {
    waitTime = 1.5;
    (playerSide ? pEnCours : eEnCours) = true;
    auto bar = playerSide ? barP : barE;
    double max = std::max(1, unit->stats().life);
    auto shown = ent::makeCell(playerSide ? oldLifeP : oldLifeE);
    bar->set_value(shown->value / max);
    bar->set_text(rt::String(std::to_string(rt::clampToInt(shown->value))));
    auto channel = Sfx::playIfPresent(rt::String("sfxBank/tactics/damages.wav"), nullptr, 1, true);
    rt::Ref<TacticsLifeBar> self(this);
    game->event->waitUntil([self, unit, playerSide, bar, max, shown, channel](double dt) {
        shown->value -= 0.5 * dt;
        if (shown->value <= unit->life) {
            shown->value = unit->life;
            (playerSide ? self->oldLifeP : self->oldLifeE) = unit->life;
            bar->set_value(unit->life / max);
            bar->set_text(rt::String(std::to_string(unit->life)));
            (playerSide ? self->pEnCours : self->eEnCours) = false;
            if (channel) channel->stop();
            return true;
        }
        bar->set_value(shown->value / max);
        bar->set_text(rt::String(std::to_string(rt::clampToInt(shown->value))));
        return false;
    });
}

}  // namespace ui
