/*
 * Cuts the HUD's widgets out of picture atlases and redraws them when a value changes. Bar is the
 * gauge: it owns a background, a fill whose tile width shows the value, an optional AnimatedIcon,
 * and a caption that is a BigText, a BigNumber or a plain text depending on its kind. BigNumber
 * builds a number from digit sprites and lines them up again after each change. Icon animation
 * runs as a callback in the game's event queue.
 */
#include "ui/Bar.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "game/Game.h"
#include "game/WaitEvent.h"
#include "h2d/Bitmap.h"
#include "h2d/Font.h"
#include "h2d/HtmlText.h"
#include "h2d/Text.h"
#include "h2d/Tile.h"
#include "h3d/Vector.h"
#include "hxd/Res.h"
#include "hxd/res/BitmapFont.h"
#include "hxd/res/Image.h"
#include "hxd/res/LoadFailure.h"
#include "hxd/res/Loader.h"
#include "map/Level.h"
#include "rt/Error.h"
#include "rt/Number.h"
#include "rt/Reflect.h"
#include "rt/Trace.h"
#include "ui/UI.h"

namespace ui {

QV_REFLECT(ui::AnimatedIcon, "ui.AnimatedIcon") { b.method("play", &AnimatedIcon::play); }
QV_REFLECT(ui::BigNumber, "ui.BigNumber") {
    b.field("value", &BigNumber::value);
    b.method("set_value", &BigNumber::set_value);
    b.method("set_align", &BigNumber::set_align);
}
QV_REFLECT(ui::BigText, "ui.BigText") { b.method("set_text", &BigText::set_text); }
QV_REFLECT(ui::Bar, "ui.Bar") {
    b.field("value", &Bar::value);
    b.field("width", &Bar::width);
    b.method("set_value", &Bar::set_value);
    b.method("set_text", &Bar::set_text);
}

AnimatedIcon::AnimatedIcon() = default;
AnimatedIcon::~AnimatedIcon() = default;
BigNumber::BigNumber() = default;
BigNumber::~BigNumber() = default;
BigText::BigText() = default;
BigText::~BigText() = default;
Bar::Bar() = default;
Bar::~Bar() = default;

// Goes through the loader's cache by path; the HUD code takes its whole pictures from here and
// cuts frames with sub.
rt::Ref<h2d::Tile> resTile(const char* path) {
    return hxd::Res::get_loader()->loadCache<hxd::res::Image>(rt::String(path))->toTile();
}

// Cuts one frame out of the HUD atlas after checking that it lies inside. The sums are made in 64
// bits so that large coordinates cannot overflow. A frame 112 by 5 at (128, 320) needs an atlas of
// at least 240 by 325.
rt::Ref<h2d::Tile> sheet(int x, int y, int w, int h, int dx, int dy) {
    const char* path = "ui/HUDsheet.png";
    auto atlas = resTile(path);
    // A frame past the atlas's edge would draw its edge pixels stretched: an atlas too small for
    // the HUD's frames is damaged, and refused as a damaged picture is.
    if (x < 0 || y < 0 || int64_t(x) + w > atlas->width || int64_t(y) + h > atlas->height)
        hxd::res::failNamingFile(rt::String(path), rt::String(std::to_string(atlas->width) + "x" + std::to_string(atlas->height) +
                                                              " pixels, smaller than the HUD's frame of " + std::to_string(w) +
                                                              "x" + std::to_string(h) + " at (" + std::to_string(x) + ", " +
                                                              std::to_string(y) + ")"));
    return atlas->sub(x, y, w, h, dx, dy);
}

namespace bar_widgets {
namespace {
// A loud square for icon kinds that have no picture.
rt::Ref<h2d::Tile> magenta() { return h2d::Tile::fromColor(0xFF00FF, 8, 8); }
// Takes n frames lying side by side: six of 7 pixels from x 0 start at 0, 7, 14, 21, 28 and 35.
std::vector<rt::Ref<h2d::Tile>> strip(rt::Ref<h2d::Tile> src, int x, int y, int n, int w, int h) {
    std::vector<rt::Ref<h2d::Tile>> out;
    for (int i = 0; i < n; i++) out.push_back(src->sub(x + i * w, y, w, h));
    return out;
}
}  // namespace
}  // namespace bar_widgets

// ---- animated icon

void AnimatedIcon::construct(const Icon& icon, const rt::Ref<h2d::Sprite>& parent) {
    Super::construct(parent);
    game = Game::inst.get();
    using namespace bar_widgets;
    auto one = [&](int x, int y, int w, int h) { tiles = {sheet(x, y, w, h)}; };
    switch (icon.kind) {
    case Icon::Att: one(0, 329, 8, 8); break;
    case Icon::Gold: tiles = strip(resTile("ui/HUDsheet.png"), 0, 199, 6, 7, 7); break;
    case Icon::Life: tiles = strip(resTile("ui/HUDsheet.png"), 0, 213, 4, 7, 7); break;
    case Icon::Level: one(0, 227, 9, 8); break;
    case Icon::Fame: tiles = {resTile("ui/icons.png")->sub(136, 0, 8, 8)}; break;
    case Icon::Shoot1: one(40, 552, 16, 16); break;
    case Icon::Shoot2: one(56, 552, 16, 16); break;
    case Icon::Boss: one(0, 258, 8, 8); break;
    case Icon::Bubble: one(0, 287, 7, 8); break;
    case Icon::RedMana:
    case Icon::YellowMana:
    case Icon::GreenMana:
    case Icon::BlueMana:
        // The row follows from the kind's distance to RedMana, 7 pixels for each step, so the kind
        // one after it reads row 345. Reordering those enumerators would change the pictures.
        tiles = strip(resTile("ui/pquest/VQhud.png"), 0, 338 + 7 * (icon.kind - Icon::RedMana), 5, 7, 7);
        break;
    case Icon::LvlAtt: one(0, 475, 13, 14); break;
    case Icon::LvlDef: one(0, 492, 12, 14); break;
    case Icon::LvlLife: one(0, 509, 11, 11); break;
    default: tiles = {magenta()}; break;
    }
    // Each case above, the default included, leaves at least one tile, so the first exists.
    bmp = rt::create<h2d::Bitmap>(tiles[0], rt::Ref<h2d::Sprite>(this));
}

// Runs through the tiles once and returns to the first. The frame advances by speed * 8 / 60 per
// unit of dt: at speed 1 and dt 1 a tile lasts 7.5 calls, and four tiles take about 30.
void AnimatedIcon::play(double speed) {
    frame = 0;
    auto last = rt::create<rt::Cell<double>>();
    rt::Ref<AnimatedIcon> self(this);
    if (!game || !game->event) return;
    game->event->waitUntil([self, last, speed](double dt) {
        // The frame going backwards means that play was called again and reset it. The older
        // callback then ends, so that two do not advance the same icon.
        if (self->frame < last->value) return true;
        self->frame += speed * 8 / 60 * dt;
        if (self->frame >= double(self->tiles.size())) {
            // Checked before the index below is used, so the frame cannot run past the last tile.
            self->bmp->tile = self->tiles[0];
            return true;
        }
        self->bmp->tile = self->tiles[size_t(self->frame)];
        last->value = self->frame;
        return false;
    });
}

// ---- digit counter

void BigNumber::construct(int32_t v, const rt::Ref<h2d::Sprite>& parent) {
    Super::construct(parent);
    // Must come before set_value, which ends in set_align and would throw on an unknown word.
    align = rt::String("left");
    set_value(v);
    alpha = 1;
}

// Throws the old digits away and builds new ones. The new sprites do not carry the tint from
// set_color, so a caller that wants one sets it afterwards, as Bar::set_text does.
int32_t BigNumber::set_value(int32_t v) {
    for (auto& b : number) b->remove();
    number.clear();
    std::string s = std::to_string(v);
    int x = 0;
    for (char c : s) {
        if (c < '0' || c > '9') continue;  // the minus sign
        int n = c - '0';
        // The 1 is cut narrower than the other digits, 4 pixels instead of 5, so that it leaves no
        // gap.
        auto t = n == 1 ? sheet(7, 4, 4, 7) : sheet(6 * n, 4, 5, 7);
        auto b = rt::create<h2d::Bitmap>(t, rt::Ref<h2d::Sprite>(this));
        b->x = x;
        // Neighbouring digits share one pixel column: 210 puts its digits at 0, 4 and 7.
        x += t->width - 1;
        number.push_back(b);
    }
    set_align(align);
    value = v;
    return v;
}

// Moves the digits around the sprite's own origin: left starts there, right ends there, center
// straddles it. For 210 the sum is 4 + 3 + 4 = 11, so right starts at -11 and center at -5.5. An
// unknown word throws before a digit has moved or align has changed.
rt::String BigNumber::set_align(const rt::String& a) {
    int sum = 0;
    for (auto& b : number) sum += b->tile->width - 1;
    double off;
    if (a == "left")
        off = 0;
    else if (a == "center")
        off = -sum * 0.5;
    else if (a == "right")
        off = -sum;
    else
        rt::throwError(rt::Value(rt::String("assert")));
    double x = off;
    for (auto& b : number) {
        b->set_x(x);
        x += b->tile->width - 1;
    }
    align = a;
    return a;
}

// Swaps the icon and places it by hand-set offsets to the left of the digits. The old icon goes
// first, so a kind without an offset ends with none, though the kind is still recorded.
Icon BigNumber::set_icon(const Icon& i) {
    if (iconBmp) iconBmp->remove();
    iconBmp = nullptr;
    double x = 0, y = 0;
    switch (i.kind) {
    case Icon::Gold: x = -9; break;
    case Icon::Fame: x = -7; break;
    case Icon::RedMana:
    case Icon::YellowMana:
    case Icon::GreenMana:
    case Icon::BlueMana: x = -3, y = -8; break;
    case Icon::LvlAtt: x = -16, y = -4; break;
    case Icon::LvlDef: x = -15, y = -4; break;
    case Icon::LvlLife: x = -14, y = -2; break;
    default:
        rt::trace(rt::Value(rt::String("TODO")));
        icon = i;
        return i;
    }
    iconBmp = rt::create<AnimatedIcon>(i, rt::Ref<h2d::Sprite>(this));
    iconBmp->setPos(x, y);
    icon = i;
    return i;
}

rt::Ref<h3d::Vector> BigNumber::set_color(const rt::Ref<h3d::Vector>& c) {
    // Each digit gets its own copy of the colour, so changing one digit's vector leaves the others
    // alone.
    for (auto& b : number) b->color = rt::create<h3d::Vector>(c->x, c->y, c->z, c->w);
    color = c;
    return c;
}

void BigNumber::playFx(double speed) {
    if (iconBmp) iconBmp->play(speed);
}

// ---- caption

namespace bar_detail {

// The rows of a caption's letters' ink, from the top of its line: [top, bottom).
bool inkRows(BigText& t, int& top, int& bottom) {
    if (!t.tf || !t.tf->font) return false;
    // The start values lie far outside a glyph's range, so the first letter with ink replaces
    // both. If none has ink, bottom stays below top and the result is false. Letters covering rows
    // 2 to 8 and 3 to 10 give 2 and 10.
    top = 1 << 20, bottom = -(1 << 20);
    for (int i = 0; i < t.tf->text.length(); i++) {
        h2d::FontChar* g = t.tf->font->getGlyph(t.tf->text.charCodeAt(i));
        // Characters without a glyph or without height, which have no rows to count, are passed
        // over.
        if (!g || !g->t || g->t->height <= 0) continue;
        top = std::min(top, int(g->t->dy));
        bottom = std::max(bottom, int(g->t->dy + g->t->height));
    }
    return bottom > top;
}

}  // namespace bar_detail

void BigText::construct(const rt::String& text, const rt::Ref<h2d::Sprite>& parent) {
    Super::construct(parent);
    set_text(text);
}

rt::String BigText::set_text(const rt::String& t) {
    // The text sprite is made on the first call, which construct makes; later calls only change
    // its words.
    if (!tf) {
        auto font = hxd::Res::get_loader()->loadCache<hxd::res::BitmapFont>(rt::String("extra/font/small.fnt"))->toFont();
        tf = rt::create<h2d::Text>(font, rt::Ref<h2d::Sprite>(this));
    }
    tf->set_text(t);
    return t;
}

int32_t BigText::get_width() { return tf ? tf->get_textWidth() : 0; }

// ---- gauge

void Bar::construct(BarKind k, const rt::Ref<h2d::Sprite>& parent, bool dualLayer) {
    // Picks the frames for the kind, background first and fill after it so that the fill lies on
    // top. width is the fill's length in pixels at a value of 1, the figure set_value multiplies.
    Super::construct(parent);
    game = Game::inst.get();
    kind = k;
    rt::Ref<h2d::Sprite> self(this);
    auto bmp = [&](rt::Ref<h2d::Tile> t, double x, double y) {
        auto b = rt::create<h2d::Bitmap>(t, self);
        b->setPos(x, y);
        return b;
    };
    std::optional<Icon> ic;
    switch (k) {
    case BarKind::Life:
    case BarKind::LifeT:
        bg = bmp(sheet(0, 95, 37, 5), 0, 0);
        fg = bmp(sheet(0, 112, 35, 3), 1, 1);
        width = k == BarKind::Life ? 35 : 42;
        ic = Icon(Icon::Life);
        break;
    case BarKind::XP:
        bg = bmp(sheet(0, 103, 37, 4), 0, 0);
        fg = bmp(sheet(0, 129, 35, 2), 1, 1);
        width = 35;
        ic = Icon(Icon::Level);
        break;
    case BarKind::BossLife:
    case BarKind::RebossLife: {
        bg = bmp(sheet(0, 236, 126, 11), 0, 0);
        width = 112;
        ic = Icon(Icon::Boss);
        rt::String id = game && game->level ? game->level->id() : rt::String();
        // A ux of -1 means no second layer. RebossLife is tested first and gets one whatever the
        // level, which set_value needs because it uses ufg for that kind without a test.
        int ux = -1, uy = 0, fx = 0, fy = 251;
        if (k == BarKind::RebossLife)
            ux = 0, uy = 251, fx = 128, fy = 304;
        else if (id == "PFinalBoss")
            ux = 128, uy = 320, fx = 128, fy = 312;
        else if (id == "SFinalBoss" && dualLayer)
            ux = 0, uy = 251, fx = 128, fy = 320;
        else if (id == "ZFinalBoss")
            ux = 128, uy = 312, fx = 128, fy = 304;
        // Created before fg, so the second layer shows where the front one has shrunk.
        if (ux >= 0) ufg = bmp(sheet(ux, uy, 112, 5), 7, 3);
        fg = bmp(sheet(fx, fy, 112, 5), 7, 3);
        break;
    }
    case BarKind::AirMeter:
        bg = bmp(sheet(0, 269, 48, 9), 0, 0);
        fg = bmp(sheet(0, 281, 42, 3), 3, 3);
        width = 42;
        ic = Icon(Icon::Bubble);
        break;
    case BarKind::TimeBattle:
        bg = bmp(sheet(0, 546, 37, 5), 0, 2);
        fg = bmp(sheet(0, 539, 35, 3), 1, 3);
        width = 35;
        break;
    case BarKind::ShootBar:
        bg = bmp(sheet(40, 543, 56, 9), 0, 0);
        fg = bmp(sheet(43, 539, 50, 3), 3, 3);
        width = 56;
        ic = Icon(Icon::Shoot1);
        break;
    }
    // Comes after the frames and the width are set, because set_icon places some icons by them.
    if (k != BarKind::TimeBattle) set_icon(ic);
    // A new gauge starts full; this needs fg, which each kind has set above.
    set_value(1);
}

double Bar::set_value(double v) {
    // The gauge draws 0 to full: a life or gold far beyond its maximum (a saved 2^31-1) or NaN
    // must not reach the pixel width.
    double f = v > 0 ? std::min(v, 1.0) : 0.0;
    // This kind has two layers, each worth half the value. At 0.75 the front one is 0.25 * 112 * 2
    // = 56 pixels long; at 0.25 it is empty and the one beneath is 56.
    if (kind == BarKind::RebossLife) {
        if (f < 0.5) {
            fg->tile->setSize(0, fg->tile->height);
            ufg->tile->setSize(rt::clampToInt(std::ceil(width * f * 2)), ufg->tile->height);
        } else {
            fg->tile->setSize(rt::clampToInt(std::ceil((f - 0.5) * width * 2)), fg->tile->height);
        }
    } else {
        // Rounding up keeps at least one pixel for a value just above 0: 0.01 of 35 gives 1.
        fg->tile->setSize(rt::clampToInt(std::ceil(width * f)), fg->tile->height);
    }
    // The value is kept as passed in, not as drawn: 1.5 fills the gauge like 1, yet does not meet
    // the test for exactly 1 in set_text.
    value = v;
    return v;
}

rt::String Bar::set_text(const rt::String& t) {
    // An unchanged text ends here. Null is compared apart from the words because null removes the
    // caption. The Life number's tint is chosen further down, so it changes only with the text,
    // and set_value should come before set_text.
    if (t.isNull() == text.isNull() && (t.isNull() || t == text)) return t;
    rt::Ref<h2d::Sprite> self(this);
    switch (kind) {
    case BarKind::BossLife:
    case BarKind::RebossLife:
        if (bigText) bigText->remove();
        bigText = nullptr;
        if (!t.isNull()) {
            bigText = rt::create<BigText>(t, self);
            // The name's letters stand in the middle of the plate's height: at y 2 the small face's
            // baseline fell on the plate's lower rim and its letters hung below it.
            double y = 2;
            if (int top = 0, bottom = 0; bg && bg->tile && bar_detail::inkRows(*bigText, top, bottom))
                y = std::floor((bg->tile->height - (bottom - top)) * 0.5) - top;
            // Centred over the fill rather than the plate: a name 40 wide starts at 7 + (112 - 40)
            // / 2 = 43.
            bigText->setPos(fg->x + (width - bigText->get_width()) * 0.5, y);
            bigText->alpha = 0.85;
        }
        break;
    case BarKind::Life:
        if (t.isNull()) {
            if (bigNum) bigNum->remove();
            bigNum = nullptr;
        } else {
            int32_t iv = 0;
            try {
                size_t pos = 0;
                std::string s = t.utf8();
                long long parsed = std::stoll(s, &pos, 10);
                // The number counts only if the whole text was read and fits 32 bits. "12a" stops
                // after two characters and gives 0, as does text with no number, which makes stoll
                // throw.
                if (pos == s.size() && parsed >= INT32_MIN && parsed <= INT32_MAX) iv = int32_t(parsed);
            } catch (const std::exception&) {
                iv = 0;
            }
            if (!bigNum) {
                bigNum = rt::create<BigNumber>(iv, self);
                bigNum->setPos(33, numberY);
                // Right alignment pins the number's end at x 33, so longer numbers grow to the
                // left. set_value keeps that alignment on later changes.
                bigNum->set_align(rt::String("right"));
            } else {
                bigNum->set_value(iv);
            }
            // A full gauge has a green number, others white. The tint is set after the digits are
            // rebuilt because it applies to the sprites present at that moment.
            if (value == 1)
                bigNum->set_color(rt::create<h3d::Vector>(131 / 255., 206 / 255., 51 / 255., 1));
            else
                bigNum->set_color(rt::create<h3d::Vector>(1, 1, 1, 1));
        }
        break;
    default:
        if (t.isNull()) {
            if (tf) tf->remove();
            tf = nullptr;
        } else {
            if (!tf) {
                // Without an interface no sprite can be made; tf stays null and the text is still
                // recorded below.
                tf = game && game->ui ? rt::Ref<h2d::Text>(game->ui->getText(rt::String(), self)) : nullptr;
                if (tf) {
                    tf->y = 1;
                    tf->setScale(0.5);
                    tf->set_textColor(0xFFFFFF);
                    tf->dropShadow.reset();
                }
            }
            if (tf) {
                tf->set_text(t);
                // Centred by the drawn width: 40 unscaled is 20 at half size, which on a gauge of
                // 42 starts at 11.
                tf->set_x(double(int(width - tf->get_textWidth() * tf->scaleX) >> 1));
                // Each new text hides the line again, even if it had been made visible.
                tf->visible = false;
            }
        }
        break;
    }
    text = t;
    return t;
}

// The same icon again changes nothing, so a running animation is not cut off. An empty value takes
// the icon away. The position depends on the gauge's kind, not on the icon.
std::optional<Icon> Bar::set_icon(const std::optional<Icon>& i) {
    if (i == icon) return i;
    if (iconBmp) iconBmp->remove();
    iconBmp = nullptr;
    if (i) {
        iconBmp = rt::create<AnimatedIcon>(*i, rt::Ref<h2d::Sprite>(this));
        switch (kind) {
        case BarKind::Life:
        case BarKind::LifeT: iconBmp->setPos(-9, -1); break;
        case BarKind::XP: iconBmp->setPos(-10, -1); break;
        // The skull stands beside the plate's right end, in the middle of its height: at
        // (width - 2, -4) it sat over the plate's corner and the end of the fill.
        case BarKind::BossLife:
        // With the 126-pixel plate the icon lands at x 127; the other figures serve when there is
        // no plate to measure.
        case BarKind::RebossLife: iconBmp->setPos(bg && bg->tile ? bg->tile->width + 1 : width - 2, bg && bg->tile ? 1 : -4); break;
        case BarKind::AirMeter: iconBmp->setPos(width, -3); break;
        case BarKind::ShootBar: iconBmp->setPos(5, -7); break;
        case BarKind::TimeBattle: break;
        }
    }
    icon = i;
    return i;
}

// Does nothing on a gauge without an icon, such as TimeBattle as construct leaves it.
void Bar::playFx(double speed) {
    if (iconBmp) iconBmp->play(speed);
}

}  // namespace ui
