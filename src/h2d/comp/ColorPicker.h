// The colour chooser of the styled widgets: a panel with the chosen and previewed colour and its
// hexadecimal value, a hue strip, a square of shades of the chosen hue and four channel gauges;
// and the toolkit's colour conversions between packed 0xAARRGGBB integers, red-green-blue bytes
// and hue-saturation-lightness fractions.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "h2d/comp/Component.h"
#include "h2d/css/Fill.h"
#include "rt/Function.h"

namespace rt {
class MainEvent;
}
namespace h2d {
class Interactive;
}

namespace h2d::comp {

class ColorPicker;
class Input;
class Label;

namespace picker {

enum class ChangeState { SNone, SColor, SPalette, SChart, SRed, SGreen, SBlue, SAlpha };
enum class RGBA { R, G, B, A };
enum class CompStyle { GaugeLabel, GaugeInput, ColorLabel, ColorInput };

// The styles of the picker's own labels and number fields.
rt::Ref<h2d::css::Style> getStyle(CompStyle s);

// A filled triangle marker; rotation 0 points right, pi left, -pi/2 down, pi/2 up.
class Arrow : public h2d::css::Fill {
    QV_CLASS(Arrow, h2d::css::Fill)
public:
    void construct(const rt::Ref<h2d::Sprite>& parent, std::optional<double> rotation, std::optional<uint32_t> color,
                   double x, double y);
};

// A square one-pixel outline.
class Cross : public h2d::css::Fill {
    QV_CLASS(Cross, h2d::css::Fill)
public:
    double size = 0;
    void construct(const rt::Ref<h2d::Sprite>& parent, std::optional<uint32_t> color, double size);
    void setColor(uint32_t c);
};

// The swatch: chosen colour, previewed colour, alpha strip and hexadecimal entry.
class Swatch : public h2d::Sprite {
    QV_CLASS(Swatch, h2d::Sprite)
public:
    ColorPicker* picker = nullptr;
    double width = 0, height = 0;
    uint32_t color = 0xFFFFFFFF, preview = 0xFFFFFFFF;
    double alphaValue = 1;
    rt::Ref<h2d::css::Fill> canvas;
    rt::Ref<Label> label;
    rt::Ref<Input> input;

    void construct(ColorPicker* picker, const rt::Ref<h2d::Sprite>& parent, double x, double y, double w, double h);
    void set_color(uint32_t c);
    void set_preview(uint32_t c);
    void set_alphaValue(double v);
    // Stores the colour and writes the preview's digits into the field.
    void updateColor(uint32_t c);
    void drawAll();
    // The field's edit: upper case, at most six digits, read as hexadecimal.
    void onHexChange();
};

class Palette : public h2d::Sprite {
    QV_CLASS(Palette, h2d::Sprite)
public:
    double width = 0, height = 0;
    uint32_t color = 0;
    ColorPicker* picker = nullptr;
    rt::Ref<h2d::css::Fill> canvas;
    rt::Ref<h2d::Interactive> interact;
    rt::Ref<h2d::Sprite> cursor;

    void construct(ColorPicker* picker, const rt::Ref<h2d::Sprite>& parent, double x, double y, double w, double h);
    uint32_t getColor(double y) const;
    void set_color(uint32_t c);
    void updateCursor();
    void setCursor(double y);
    void setColorFrom(uint32_t c);
    void drawAll();
};

class Chart : public h2d::Sprite {
    QV_CLASS(Chart, h2d::Sprite)
public:
    int width = 0, height = 0;
    uint32_t refColor = 0xFFFFFFFF, color = 0;
    ColorPicker* picker = nullptr;
    double ray = 0;
    rt::Ref<h2d::css::Fill> canvas;
    rt::Ref<h2d::Interactive> interact;
    rt::Ref<h2d::Sprite> cursor;
    double lastX = 0, lastY = 0;  // the normalised position of the last cursor move
    rt::Ref<Cross> cross;

    void construct(ColorPicker* picker, int w, int h, const rt::Ref<h2d::Sprite>& parent, double x, double y, double ray);
    std::array<double, 2> normalizePos(double x, double y) const;
    uint32_t getColor(double px, double py) const;
    void setCursor(double x, double y);
    void set_refColor(uint32_t c);
    void setColorFrom(uint32_t c);
    void drawAll();
};

class ColorGauge : public h2d::Sprite {
    QV_CLASS(ColorGauge, h2d::Sprite)
public:
    int width = 0, height = 0;
    uint32_t color = 0xFFFFFFFF;
    ColorPicker* picker = nullptr;
    rt::Ref<h2d::css::Fill> canvas;
    rt::Ref<h2d::Interactive> interact;
    rt::Ref<h2d::Sprite> cursor;
    RGBA bindTo = RGBA::R;
    rt::Ref<Label> label;
    rt::Ref<Input> input;

    void construct(ColorPicker* picker, int w, int h, RGBA bindTo, const rt::Ref<h2d::Sprite>& parent, double x, double y);
    void drawAll();
    void set_color(uint32_t c);
    void updateCursor();
    void setCursor(double x);
    void setState();
    double get_ratio() const;
};

}  // namespace picker

class ColorPicker : public Component {
    QV_CLASS(ColorPicker, Component)
public:
    ColorPicker();
    static constexpr uint32_t borderColor = 0xFFAAAAAA;

    rt::Ref<picker::Swatch> finalColor;
    rt::Ref<picker::Palette> palette;
    rt::Ref<picker::Chart> chart;
    rt::Ref<picker::ColorGauge> gaugeRed, gaugeGreen, gaugeBlue, gaugeAlpha;
    rt::Ref<rt::MainEvent> timer;
    picker::ChangeState change = picker::ChangeState::SNone;
    rt::Callback<void()> onClose;
    rt::Callback<void(int)> onChange;

    void construct(const rt::Ref<h2d::Sprite>& parent = nullptr);
    ~ColorPicker() override;
    void init();
    // Shows a colour: swatch, alpha, hue strip, shades and gauges.
    void setColor(uint32_t c);
    void onAdd() override;
    void onRemove() override;
    // One step of the 10-millisecond update.
    void doUpdate();

    // [red, green, blue] of a colour; its alpha is ignored.
    static std::array<int, 3> INTtoRGB(uint32_t c);
    // Opaque unless an alpha is given.
    static uint32_t RGBtoINT(int r, int g, int b, std::optional<int> alpha = std::nullopt);
    // Hue, saturation and lightness in 0..1 to bytes, each rounded to the nearest.
    static std::array<int, 3> HSLtoRGB(double h, double s, double l);
    static uint32_t HSLtoINT(double h, double s, double l);
    // Bytes 0..255 to [hue, saturation, lightness] (in that order, whatever the name says).
    static std::array<double, 3> RGBtoHLS(int r, int g, int b);
    static std::array<double, 3> INTtoHSL(uint32_t c);
    // Opaque, each colour byte replaced by 255 minus itself.
    static uint32_t complementaryColor(uint32_t c);

private:
    void reportChange();
};

}  // namespace h2d::comp
