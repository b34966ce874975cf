/*
 * Builds the battle panel line by line from the ally list, then redraws its parts on separate
 * calls. construct fixes width, height and column layout before initDesktop places the sprites;
 * initDesktop fills trucs, whose x positions majLife and majMp then read to place their figures,
 * so it calls both after its loop. update feeds the time bars from the fighters' timeBattle. show
 * and hide slide the panel by callbacks handed to the game's event queue, and hide ends in remove.
 */
#include "ui/ATB.h"

#include <algorithm>
#include <cmath>

#include "ent/l/Ally.h"
#include "ent/l/Mob.h"
#include "game/Game.h"
#include "game/WaitEvent.h"
#include "h2d/Bitmap.h"
#include "h2d/Font.h"
#include "h2d/HtmlText.h"
#include "h2d/ScaleGrid.h"
#include "h2d/Scene.h"
#include "h2d/Tile.h"
#include "h3d/Vector.h"
#include "hxd/Res.h"
#include "hxd/res/BitmapFont.h"
#include "logic/LaboModeIA.h"
#include "rt/Number.h"
#include "rt/Reflect.h"
#include "ui/Bar.h"
#include "ui/UI.h"

namespace ui {

QV_REFLECT(ui::ATB, "ui.ATB") {
    b.field("ecart", &ATB::ecart);
    b.field("pulse", &ATB::pulse);
    b.field("pulseFact", &ATB::pulseFact);
    b.method("majLife", &ATB::majLife);
    b.method("majMp", &ATB::majMp);
}

namespace {

// Makes a new text sprite at each call, so callers remove the previous one before they store the
// new one.
rt::Ref<h2d::HtmlText> miniText(const rt::Ref<h2d::Sprite>& parent, int color) {
    auto f = hxd::Res::get_loader()->loadCache<hxd::res::BitmapFont>(rt::String("extra/font/mini.fnt"))->toFont();
    auto t = rt::create<h2d::HtmlText>(f, parent);
    t->set_lineSpacing(-1);
    t->dropShadow = h2d::Text::DropShadow{1, 1, 0xd4b898, 1};
    t->set_textColor(color);
    return t;
}

constexpr int LIFE_FIGURES = 0x4B3129;

// Whole values lose their decimals: 12.0 gives "12", while 12.5 goes through the runtime's own
// number formatting.
rt::String numText(double v) {
    if (v == std::trunc(v)) return rt::String(std::to_string(int64_t(v)).c_str());
    return rt::Value(v).toString();
}

}  // namespace

// The first three figures are shares of the panel's width in percent and add up to 100; the last
// is a distance in pixels. On a wide scene the marks in trucs stand at 50 / 2 + 30 = 55 % of the
// width, on a narrow one at 45 %.
ATB::Layout ATB::layoutFor(int32_t w) { return w >= 300 ? Layout{20, 30, 50, 22} : Layout{30, 20, 50, 11}; }

// The number alone: a leading zero read "01/156", as though a digit were missing.
rt::String ATB::lifeText(int32_t life) { return rt::String(std::to_string(life).c_str()); }

// Gives 0 while there is no game, interface or scene, which selects the narrow layout.
int32_t ATB::sceneWidth() const { return game && game->ui && game->ui->s2d ? game->ui->s2d->width : 0; }

void ATB::construct(int32_t w, double x) {
    Window::construct();
    pulseFact = -1;
    pulse = 1.0;
    ecart = 13;
    // Without a battle ia stays null: initDesktop then stops after the background, and majLife and
    // majMp return at once.
    ia = game ? game->laboModeIA : nullptr;
    set_x(x);
    width = w;
    // Three lines fit the panel's 45 pixels; a fourth ally makes it taller.
    height = std::max(45, ia ? ecart * int32_t(ia->allies.size()) + 8 : 45);
    parts = layoutFor(sceneWidth());
    initDesktop();
}

void ATB::initDesktop() {
    bg = rt::create<h2d::ScaleGrid>(resTile("ui/dialogRound.png"), 5, 5);
    bg->set_width(width);
    bg->set_height(height);
    // Index 0 puts the background behind whatever the container already holds.
    cont->addChildAt(bg, 0);
    if (!ia) return;
    auto icons = resTile("ui/teamIcon.png");
    auto sheet = resTile("ui/HUDsheet.png");
    for (size_t i = 0; i < ia->allies.size(); i++) {
        auto& a = ia->allies[i];
        double y = ecart * int(i);
        // The limit is the same 300 pixels as in layoutFor, so the name and the column layout
        // switch together. The text sprite is made in both cases because the icon hangs on it.
        auto name = game->ui->getText(sceneWidth() > 299 ? a->name : rt::String(""), cont);
        name->set_y(y + 5);
        // The result is the x of a 10-pixel frame in the icon strip. The three names are tested
        // before the hero kind, and -1 leaves the line without an icon.
        int ix = a->is("Deza") ? 0 : a->is("Vadid") ? 10 : a->is("Rariza") ? 20 : a->kind.tag == ent::EntityKind::EHero ? 30 : -1;
        rt::Ref<h2d::Bitmap> icone;
        if (ix >= 0) {
            icone = rt::create<h2d::Bitmap>(icons->sub(ix, 0, 10, 10), name);
            icone->set_x(-12);
        }
        names.push_back({a, icone, name});
        auto bar = rt::create<Bar>(BarKind::TimeBattle, cont);
        bar->setPos(width - 46, y + 5);
        bar->set_value(0);
        timeBars.push_back({a, bar});
        auto truc = rt::create<h2d::Bitmap>(sheet->sub(0, 566, 5, 5), cont);
        // For a panel 200 wide in the wide layout this is (25 + 30) * 200 / 100 = 110.
        truc->setPos((parts.lifeMp * 0.5 + parts.icone) * width / 100, y + 7);
        // Pushed once per ally, so index i in trucs is line i; majLife and majMp rely on that.
        trucs.push_back(truc);
        auto lifeSign = rt::create<h2d::Bitmap>(sheet->sub(0, 509, 11, 11), cont);
        lifeSign->setPos(truc->x - 14, y + 4);
        // The first line gets no magic sign.
        if (i > 0) {
            auto mana = rt::create<h2d::Bitmap>(sheet->sub(0, 556, 7, 7), cont);
            mana->setPos(bar->x - parts.manaIcone, y + 6);
        }
    }
    majLife();
    majMp();
    // Robots follow the allies in the list with no bar, so update has to test timeBar before using
    // it.
    for (auto& m : ia->monsters) timeBars.push_back({m, nullptr});
    // The panel starts with its top on the scene's lower edge, out of sight, and show slides it up
    // from there.
    set_y(game->ui->s2d ? game->ui->s2d->height : game->ui->height);
    show();
}

// Replaces the figures and gauges of the lines that exist: n stops at trucs, so an ally added
// after the panel was built is skipped. The figures are kept on the fighter, the gauges in bgLife
// and fgLife. Life turns red at a quarter of the maximum or less: 10 of 40 is red, 11 is not.
void ATB::majLife() {
    if (!ia) return;
    size_t n = std::min(ia->allies.size(), trucs.size());
    for (size_t i = 0; i < n; i++) {
        auto& a = ia->allies[i];
        if (a->texteLife) a->texteLife->remove();
        if (a->texteLifeMax) a->texteLifeMax->remove();
        // The figures in the HUD's brown (white ones vanish on the panel's cream), red when low.
        a->texteLife = miniText(cont, a->life <= a->stats.life * 0.25 ? 0xff0000 : LIFE_FIGURES);
        a->texteLife->set_text(lifeText(a->life));
        a->texteLifeMax = miniText(cont, LIFE_FIGURES);
        a->texteLifeMax->set_text(rt::String("/") + rt::String(std::to_string(a->stats.life).c_str()));
        // The maximum is placed first, since the current life is set against its left edge.
        double y = ecart * int(i) + 5;
        // A three-digit maximum ends a pixel short of the heart (at trucs x - 14) rather than under it.
        a->texteLifeMax->setPos(std::min(trucs[i]->x - 26 - parts.lifeMp / 10.0, trucs[i]->x - 15 - a->texteLifeMax->get_textWidth()), y);
        // A pixel apart: the mini face's "/" has no room on its left and would touch a wide last digit.
        a->texteLife->setPos(a->texteLifeMax->x - 1 - a->texteLife->get_textWidth(), y);
        if (i < bgLife.size()) {
            bgLife[i]->remove();
            fgLife[i]->remove();
        }
        // The green part is cut down to whole pixels out of 36: 10 of 40 gives 9. A maximum of 0
        // gives 0 rather than a division by zero, and a negative life is raised to 0 below.
        int green = a->stats.life > 0 ? rt::clampToInt(std::trunc(a->life * 36.0 / a->stats.life)) : 0;
        auto bgb = rt::create<h2d::Bitmap>(h2d::Tile::fromColor(0xf41b1b, 36, 1));
        auto fgb = rt::create<h2d::Bitmap>(h2d::Tile::fromColor(0x83ce33, std::max(green, 0), 1));
        bgb->setPos(trucs[i]->x - 40, a->texteLife->y + 9);
        fgb->setPos(trucs[i]->x - 40, a->texteLife->y + 9);
        cont->addChild(bgb);
        // Added after the red strip, so green covers it and the red that shows is the life lost.
        cont->addChild(fgb);
        // The first call appends in line order; later calls replace in place, which keeps index i
        // on ally i.
        if (i < bgLife.size()) {
            bgLife[i] = bgb;
            fgLife[i] = fgb;
        } else {
            bgLife.push_back(bgb);
            fgLife.push_back(fgb);
        }
    }
}

void ATB::majMp() {
    if (!ia || ia->isFightOver()) return;
    size_t n = std::min(ia->allies.size(), trucs.size());
    for (size_t i = 0; i < n; i++) {
        auto& a = ia->allies[i];
        // Fighters of other kinds get no magic figures.
        if (a->kind.tag != ent::EntityKind::ENpc) continue;
        if (a->texteMp) a->texteMp->remove();
        if (a->texteMpMax) a->texteMpMax->remove();
        a->texteMp = miniText(cont, 0x0da2b8);
        a->texteMp->set_text(numText(a->mp));
        a->texteMp->setPos(trucs[i]->x + parts.lifeMp / 10.0 + 5, ecart * int(i) + 5);
        // The "/maximum" a pixel apart, as the life's: the slash would touch a wide last digit.
        a->texteMpMax = miniText(cont, 0x0da2b8);
        a->texteMpMax->set_text(rt::String("/") + numText(a->mpMax));
        a->texteMpMax->setPos(a->texteMp->x + a->texteMp->get_textWidth() + 1, a->texteMp->y);
    }
}

// dt is ignored: pulse moves by 0.01 per call, and pulseFact changes sign once pulse has left the
// range 0.99 to 1.01. The tints use that sign, so a full bar switches between +0.1 and -0.1, and a
// boosted fighter's background between 0.6 and 0.4.
void ATB::update(double) {
    if (pulse > 1.01 || pulse < 0.99) pulseFact = -pulseFact;
    pulse += pulseFact / 100.0;
    for (auto& e : timeBars) {
        if (!e.timeBar) continue;
        e.timeBar->set_value(e.ent->timeBattle / 1000);
        double p = e.ent->timeBattle >= 1000 ? pulseFact / 10.0 : 0;
        if (e.timeBar->fg) e.timeBar->fg->set_colorAdd(rt::create<h3d::Vector>(p, p, p, 0));
        double q = e.ent->boosterTimer() > 0 ? pulseFact / 10.0 + 0.5 : 0;
        if (e.timeBar->bg) e.timeBar->bg->set_colorAdd(rt::create<h3d::Vector>(q, q, q, 0));
    }
}

// The given fighter's name stands 4 pixels left of the others. The icon is a child of the name and
// moves with it, so its own offset stays -12.
void ATB::resetNamesPosition(ent::l::Fighter* f) {
    for (auto& n : names) {
        n.texte->set_x(n.ent.get() == f ? 16 : 20);
        if (n.icone) n.icone->set_x(-12);
    }
}

// Erasing keeps the order of the remaining entries, which the controller depends on. The name
// entry and the bar's sprite are not touched here.
void ATB::removeFrom(ent::l::Fighter* f) {
    timeBars.erase(std::remove_if(timeBars.begin(), timeBars.end(), [f](const TimeBarEntry& e) { return e.ent.get() == f; }),
                   timeBars.end());
}

void ATB::show() {
    if (!game || !game->event) return;
    rt::Ref<ATB> self(this);
    // The speed lives in a shared cell because the callback must carry it from one call to the
    // next.
    auto speed = ent::makeCell<double>(0.2);
    game->event->waitUntil([self, speed](double dt) {
        double H = self->game->ui->s2d ? self->game->ui->s2d->height : self->game->ui->height;
        // With a scene 240 high and a panel of 45 the rest position is 191. The test comes before
        // the move, so a step that goes too far is put right on the next call. The height is read
        // anew each time and follows a resize.
        if (self->get_y() <= H - self->height - 4) {
            self->set_y(H - self->height - 4);
            return true;
        }
        self->set_y(self->get_y() - (speed->value + 1) * dt);
        speed->value += 0.1;
        return false;
    });
}

void ATB::hide() {
    if (!game || !game->event) return;
    rt::Ref<ATB> self(this);
    auto speed = ent::makeCell<double>(0.2);
    game->event->waitUntil([self, speed](double dt) {
        // The panel may have been removed by another path while it was sliding; the wait then just
        // ends.
        if (self->isRemoved()) return true;
        double H = self->game->ui->s2d ? self->game->ui->s2d->height : self->game->ui->height;
        if (self->get_y() > H) {
            self->remove();
            return true;
        }
        self->set_y(self->get_y() + (speed->value + 1) * dt);
        speed->value += 0.1;
        return false;
    });
}

// The lists hold counted references to fighters and bars. Clearing them lets go of these even
// while a sliding callback still holds the panel.
void ATB::remove() {
    Window::remove();
    timeBars.clear();
    names.clear();
}

}  // namespace ui
