/*
 * Lays out the whole status page in construct from the game state, the item data and crops of the
 * HUD sheet. The small make helpers place texts and icons on the page, and those that draw items
 * first ask the inventory, so missing things leave their place on the background empty. Values are
 * read once, at opening; update then only swaps the colon in timeText. The helpers rely on mini
 * and cont, so the font has to be loaded before the first count is made.
 */
#include "ui/MenuHero.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "ent/FighterBase.h"
#include "game/Data.h"
#include "game/Game.h"
#include "game/State.h"
#include "game/Texts.h"
#include "h2d/Bitmap.h"
#include "h2d/Font.h"
#include "h2d/HtmlText.h"
#include "h2d/ScaleGrid.h"
#include "h2d/Text.h"
#include "h2d/Tile.h"
#include "h3d/Vector.h"
#include "hxd/Res.h"
#include "hxd/res/BitmapFont.h"
#include "hxd/res/Image.h"
#include "hxd/res/Loader.h"
#include "logic/Logic.h"
#include "rt/Number.h"
#include "rt/Reflect.h"
#include "ui/Bar.h"
#include "ui/Dialog.h"
#include "ui/MenuKit.h"
#include "ui/UI.h"

namespace ui {

QV_REFLECT(ui::MenuHero, "ui.MenuHero") {
    b.field("timeText", &MenuHero::timeText);
    b.field("time", &MenuHero::time);
}

rt::String MenuHero::NBSP() { return rt::String::fromUnits(u"\u00A0", 1); }

namespace menu_hero {
namespace {
rt::Ref<h2d::Font> font(const char* path) {
    auto loader = hxd::Res::get_loader();
    return loader->loadCache<hxd::res::BitmapFont>(rt::String(path))->toFont();
}
std::string pad2(int64_t v) {
    // Pads but does not cut: 7 gives "07", and 100 stays "100".
    std::string s = std::to_string(v);
    return s.size() < 2 ? "0" + s : s;
}
}  // namespace
}  // namespace menu_hero

MenuHero::MenuHero() = default;
MenuHero::~MenuHero() = default;

// Seconds are dropped, not rounded: 3725 seconds make 62 minutes, shown as "01:02".
rt::String MenuHero::playTimeText(double seconds) {
    int64_t m = int64_t(seconds / 60);
    return rt::String((menu_hero::pad2(m / 60) + ":" + menu_hero::pad2(m % 60)).c_str());
}

// A level with no positive need gives an empty gauge and avoids a division by zero. Rounding up
// lets small progress show: 1 of 100 is 0.48, drawn as one pixel, and 50 of 100 is 24.
int32_t MenuHero::xpWidth(int32_t xp, int32_t level) {
    int32_t need = logic::Logic::getNextXPLevel(level);
    if (need <= 0) return 0;
    return rt::clampToInt(std::ceil(double(xp * 48) / need));
}

rt::Ref<h2d::Text> MenuHero::makeText() { return rt::create<h2d::Text>(mini, cont); }

// x is the right edge: a text 10 pixels wide placed at 24 starts at 14. The text must be set
// before its width is read.
rt::Ref<h2d::Text> MenuHero::makeCount(int32_t value, double x, double y) {
    auto t = makeText();
    t->set_text(kit::str(value));
    t->setPos(x - t->get_textWidth(), y);
    return t;
}

// Returns null and draws nothing when the item is not in the inventory; callers that use the
// bitmap must test it.
rt::Ref<h2d::Bitmap> MenuHero::makeItem(const rt::String& kind, double x, double y) {
    if (!game->logic || !game->logic->hasItem(kind)) return nullptr;
    auto b = rt::create<h2d::Bitmap>(kit::itemTile(Data::itemRow(kind)), cont);
    b->setPos(x - 2, y - 2);
    return b;
}

void MenuHero::makeEquip(int32_t slot, double x, double y) {
    rt::Value row = game->state->getEquip(slot);
    if (row.isNull()) return;
    auto icon = makeItem(kit::member(row, "id").toString(), x, y);
    // A worn item the inventory lost draws nothing, silhouette included.
    if (!icon) return;
    auto shade = rt::create<h2d::Bitmap>(icon->tile);
    // Taking the icon's own index puts the silhouette directly beneath it.
    cont->addChildAt(shade, cont->getChildIndex(icon.get()));
    shade->setPos(icon->x, icon->y + 1);
    // Multiplying by black removes the icon's colours but keeps its alpha; the added tan then
    // fills the shape. One pixel lower, it shows as an edge under the icon.
    shade->color = rt::create<h3d::Vector>(0, 0, 0, 1);
    shade->set_colorAdd(rt::create<h3d::Vector>(212 / 255.0, 184 / 255.0, 152 / 255.0, 0));
}

int32_t MenuHero::getItemCount(const rt::String& kind) const {
    for (auto& e : game->state->inventory)
        if (e.kind == kind) return e.qty;
    return 0;
}

void MenuHero::construct() {
    time = 0;
    Super::construct();
    State& s = *game->state;
    s.menu = 0;
    // Loaded before any makeText or makeCount call, which create their texts with it.
    mini = menu_hero::font("extra/font/mini.fnt");
    rt::create<h2d::Bitmap>(sheet(131, 4, 251, 127), cont);
    width = 251;
    height = 127;
    bool asia = State::isCN() || State::isJA();
    Speaker sp = Dialog::getNpcInfos(game->hero.get());
    auto name = game->ui->getText(sp.name.isNull() ? rt::String("???") : sp.name, cont);
    name->setPos(8, asia ? 2 : 8);
    // A state without a level record shows the defaults of HeroLevel.
    HeroLevel lv = s.level.value_or(HeroLevel{});
    auto levelText = makeCount(lv.level, 70, 9);
    auto label = rt::create<h2d::Text>(menu_hero::font("extra/font/small.fnt"), cont);
    rt::String lvl = kit::text("hero_menu", "lvl");
    if (!lvl.isNull()) label->set_text(lvl);
    label->set_textColor(0x372823);
    // Placed from the number's left edge, so a wider level pushes the label to the left.
    label->setPos(levelText->x - label->get_textWidth() - 1, levelText->y + 1);
    // The counts' font is white for the dark stat panels; the level stands on the pale header, in
    // the label's ink, its digits' foot on the label's line (they are two pixels shorter).
    levelText->set_textColor(0x372823);
    levelText->set_y(levelText->y + 2);
    int32_t w = xpWidth(lv.xp, lv.level);
    // The two side borders together must not exceed the gauge: a width of 4 has borders of 2, a
    // width of 3 has 1, and a width of 1 has none.
    auto gauge = rt::create<h2d::ScaleGrid>(sheet(0, 117, 35, 3), w > 3 ? 2 : w / 2, 0, cont);
    gauge->setPos(22, 23);
    gauge->set_width(w);
    // Sums what the worn items add; an empty slot or a missing stat adds nothing. A base attack of
    // 5 with a weapon of 3 is shown as 8.
    int32_t att = 0, def = 0;
    for (int32_t slot : {0, 1, 2, 3}) {
        rt::Value row = s.getEquip(slot);
        if (row.isNull()) continue;
        rt::Value a = kit::member(row, "attack"), d = kit::member(row, "defense");
        if (!a.isNull()) att += a.toInt();
        if (!d.isNull()) def += d.toInt();
    }
    makeCount(lv.life, 24, 40);
    makeCount(lv.attack + att, 48, 40);
    makeCount(lv.defense + def, 72, 40);
    makeCount(getItemCount(rt::String("Star")), 24, 110);
    makeCount(int32_t(s.cards.size()), 48, 110);
    makeCount(getItemCount(rt::String("Mineral")), 72, 110);
    makeEquip(0, 12, 56);
    makeEquip(1, 58, 56);
    // The lower row is not in slot order: slot 3 stands left and slot 2 right.
    makeEquip(3, 12, 77);
    makeEquip(2, 58, 77);
    makeItem(rt::String("Boat"), 82, 10);
    makeItem(rt::String("NESPad"), 102, 11);
    makeItem(rt::String("Wing"), 120, 10);
    makeItem(rt::String("WingTravel"), 137, 11);
    // When the bit of value 16 is set in heroFlags, the five keys are drawn whatever the inventory
    // holds.
    bool allKeys = s.heroFlags && (*s.heroFlags & 16);
    auto key = [&](const char* k) { return allKeys || game->logic->hasItem(rt::String(k)); };
    auto pic = [&](int x, int y, int w2, int h2, double px, double py) {
        rt::create<h2d::Bitmap>(sheet(x, y, w2, h2), cont)->setPos(px, py);
    };
    if (key("MagiKey1")) pic(273, 207, 17, 41, 108, 50);
    if (key("MagiKey2")) pic(288, 207, 22, 42, 93, 33);
    if (key("MagiKey3")) pic(310, 207, 20, 42, 115, 33);
    bool key4 = key("MagiKey4");
    if (key4) pic(330, 207, 19, 42, 98, 77);
    // Beside key 4 the crop and its position both start one pixel further left, so the shared part
    // of the picture stays in the same place.
    if (key("MagiKey5")) {
        if (key4)
            pic(350, 207, 18, 42, 114, 77);
        else
            pic(351, 207, 18, 42, 115, 77);
    }
    // Gold is the one count aligned to the left: the x from makeCount is replaced.
    makeCount(s.gold, 0, 115)->set_x(174);
    timeText = makeText();
    timeText->set_text(playTimeText(s.playTime));
    timeText->setPos(237 - timeText->get_textWidth(), 115);
    if (s.hasTeam(rt::String("Deza"))) pic(391, 13, 15, 30, 172, 10);
    if (s.hasTeam(rt::String("Vadid"))) pic(414, 12, 22, 31, 196, 8);
    if (s.hasTeam(rt::String("Rariza"))) pic(442, 13, 16, 30, 224, 9);
    if (s.teamPersist)
        for (auto& [ally, rec] : *s.teamPersist) {
            // The powers are cumulative: 1 draws the first picture, 2 or more draws both. They do
            // not depend on the ally being in the team now.
            if (rec.unlock == 0) continue;
            if (ally == rt::String("Deza")) {
                if (rec.unlock >= 1) pic(410, 78, 21, 23, 180, 81);
                if (rec.unlock >= 2) pic(407, 56, 22, 18, 168, 87);
            } else if (ally == rt::String("Vadid")) {
                if (rec.unlock >= 1) pic(382, 82, 27, 18, 192, 56);
                if (rec.unlock >= 2) pic(382, 57, 27, 23, 192, 42);
            } else if (ally == rt::String("Rariza")) {
                if (rec.unlock >= 1) pic(432, 78, 21, 25, 211, 81);
                if (rec.unlock >= 2) pic(430, 57, 22, 16, 221, 88);
            }
        }
}

void MenuHero::update(double dt) {
    // dt counts frames of a sixtieth of a second, so time is in seconds and the colon changes each
    // half second. Subtracting 0.5 instead of resetting keeps the remainder and the rhythm.
    time += dt / 60;
    if (time <= 0.5) return;
    time -= 0.5;
    std::u16string t(timeText->text.data(), size_t(timeText->text.length()));
    size_t colon = t.find(u':');
    // The text itself tells the phase: a colon after at least one character is blanked, otherwise
    // the no-break space becomes the colon again. Hours and minutes are not recomputed.
    char16_t from = colon != std::u16string::npos && colon >= 1 ? u':' : u'\u00A0';
    char16_t to = from == u':' ? u'\u00A0' : u':';
    std::replace(t.begin(), t.end(), from, to);
    timeText->set_text(rt::String::fromUnits(t.data(), t.size()));
}

}  // namespace ui
