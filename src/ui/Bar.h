// The HUD's small widgets: the gauge `ui.Bar` (eight layouts of `ui.BarKind`), its animated icon
// `ui.AnimatedIcon`, the digit counter `ui.BigNumber` and the caption `ui.BigText`, all cut from
// fixed rectangles of "ui/HUDsheet.png".
#pragma once

#include <optional>
#include <vector>

#include "h2d/Sprite.h"
#include "ui/Icon.h"

class Game;
namespace h2d {
class Bitmap;
class Text;
class Tile;
}  // namespace h2d
namespace h3d {
class Vector;
}

namespace ui {

enum class BarKind { Life, LifeT, XP, BossLife, RebossLife, AirMeter, TimeBattle, ShootBar };

// A HUD picture by path, through the loader's cache, as a tile.
rt::Ref<h2d::Tile> resTile(const char* path);
// A rectangle of "ui/HUDsheet.png"; fails naming the file when the rectangle is not inside it.
rt::Ref<h2d::Tile> sheet(int x, int y, int w, int h, int dx = 0, int dy = 0);

class AnimatedIcon : public h2d::Sprite {
    QV_CLASS(AnimatedIcon, h2d::Sprite)
public:
    AnimatedIcon();
    ~AnimatedIcon() override;
    Game* game = nullptr;
    std::vector<rt::Ref<h2d::Tile>> tiles;
    rt::Ref<h2d::Bitmap> bmp;
    double frame = 0;

    void construct(const Icon& icon, const rt::Ref<h2d::Sprite>& parent = nullptr);
    // Runs the frames once at 8 a second (times speed), ending on the first; a new play takes over.
    void play(double speed = 1);
};

class BigNumber : public h2d::Sprite {
    QV_CLASS(BigNumber, h2d::Sprite)
public:
    BigNumber();
    ~BigNumber() override;
    int32_t value = 0;
    std::optional<Icon> icon;
    rt::Ref<h3d::Vector> color;
    rt::String align;
    std::vector<rt::Ref<h2d::Bitmap>> number;
    rt::Ref<AnimatedIcon> iconBmp;

    void construct(int32_t value, const rt::Ref<h2d::Sprite>& parent = nullptr);
    int32_t set_value(int32_t v);
    rt::String set_align(const rt::String& a);
    Icon set_icon(const Icon& i);
    rt::Ref<h3d::Vector> set_color(const rt::Ref<h3d::Vector>& c);
    void playFx(double speed = 1);
};

class BigText : public h2d::Sprite {
    QV_CLASS(BigText, h2d::Sprite)
public:
    BigText();
    ~BigText() override;
    rt::Ref<h2d::Text> tf;

    void construct(const rt::String& text, const rt::Ref<h2d::Sprite>& parent = nullptr);
    rt::String set_text(const rt::String& t);
    int32_t get_width();
};

class Bar : public h2d::Sprite {
    QV_CLASS(Bar, h2d::Sprite)
public:
    Bar();
    ~Bar() override;
    Game* game = nullptr;
    BarKind kind = BarKind::Life;
    rt::Ref<h2d::Bitmap> bg, fg, ufg;
    rt::Ref<AnimatedIcon> iconBmp;
    rt::Ref<h2d::Text> tf;
    rt::Ref<BigText> bigText;
    rt::Ref<BigNumber> bigNum;
    rt::String text;
    std::optional<Icon> icon;
    int32_t width = 0;
    double value = 0;
    // A life bar's number is right-aligned at x 33 of the bar, the top of its digits `numberY`
    // from the bar's (their pictures leave the top row empty, their plate fills the rest): at -5
    // the plate covers the frame's top edge, at -7 it stands whole above the frame.
    double numberY = -5;

    void construct(BarKind kind, const rt::Ref<h2d::Sprite>& parent, bool dualLayer = true);
    double set_value(double v);
    rt::String set_text(const rt::String& t);
    std::optional<Icon> set_icon(const std::optional<Icon>& i);
    int32_t set_width(int32_t w) { return width = w; }
    void playFx(double speed = 1);
};

}  // namespace ui
