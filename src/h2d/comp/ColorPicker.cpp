/*
 * Shows a colour panel made of a swatch with a hex field, a hue strip, a shade chart and four
 * channel gauges, and keeps them in step. Pressing a part or typing a hex colour sets the picker's
 * change state, which names the part that leads. doUpdate, run by a timer while the panel is in
 * the tree, carries that part's colour to the others by way of the chart, whose colour is the
 * common result. When the state is SNone, a difference between chart and swatch is settled and
 * reported through onChange. Parts keep a plain pointer to the picker and must not outlive it.
 */
#include "h2d/comp/ColorPicker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "h2d/Interactive.h"
#include "h2d/comp/Context.h"
#include "h2d/comp/Input.h"
#include "h2d/comp/Label.h"
#include "h2d/css/Style.h"
#include "hxd/Event.h"
#include "rt/MainLoop.h"
#include "rt/Number.h"
#include "rt/Reflect.h"

namespace h2d::comp {

ColorPicker::ColorPicker() = default;

namespace {

// Halves go up, also below zero: 127.5 gives 128 and -2.5 gives -2.
int pickerRound(double x) { return int(std::floor(x + 0.5)); }

// One channel's value at hue t: it rises from p to q over the first sixth, holds q until one half,
// falls back to p by two thirds and stays there. A single wrap is enough because callers pass a
// hue from 0 to 1 shifted by a third at most. With p 0 and q 1, t = 1/12 gives 0.5.
double pickerHue(double p, double q, double t) {
    if (t < 0) t += 1;
    if (t > 1) t -= 1;
    if (t < 1.0 / 6) return p + (q - p) * 6 * t;
    if (t < 1.0 / 2) return q;
    if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
}

}  // namespace

// The top byte is dropped, so callers that need alpha must read it themselves.
std::array<int, 3> ColorPicker::INTtoRGB(uint32_t c) { return {int(c >> 16 & 0xFF), int(c >> 8 & 0xFF), int(c & 0xFF)}; }

// Opaque unless an alpha is given. The channels are not masked and must be 0 to 255: a blue of 256
// would set a bit of green.
uint32_t ColorPicker::RGBtoINT(int r, int g, int b, std::optional<int> alpha) {
    uint32_t a = alpha ? uint32_t(*alpha) << 24 : 0xFF000000u;
    return a | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

std::array<int, 3> ColorPicker::HSLtoRGB(double h, double s, double l) {
    double r = l, g = l, b = l;
    if (s != 0) {
        // q is the strongest and p the weakest channel level. Hue 1/3 at saturation 1 and
        // lightness 0.5 gives q 1 and p 0, which comes out as pure green.
        double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
        double p = 2 * l - q;
        r = pickerHue(p, q, h + 1.0 / 3);
        g = pickerHue(p, q, h);
        b = pickerHue(p, q, h - 1.0 / 3);
    }
    return {pickerRound(r * 255), pickerRound(g * 255), pickerRound(b * 255)};
}

uint32_t ColorPicker::HSLtoINT(double h, double s, double l) {
    auto c = HSLtoRGB(h, s, l);
    return RGBtoINT(c[0], c[1], c[2]);
}

// The result is ordered hue, saturation, lightness, each 0 to 1, whatever the name suggests.
std::array<double, 3> ColorPicker::RGBtoHLS(int r8, int g8, int b8) {
    double r = r8 / 255.0, g = g8 / 255.0, b = b8 / 255.0;
    double max = std::max({r, g, b}), min = std::min({r, g, b});
    double h = 0, s = 0, l = (max + min) / 2;
    // A grey has no hue and would divide by zero; it keeps hue 0 and saturation 0.
    if (max != min) {
        double d = max - min;
        s = l > 0.5 ? d / (2 - max - min) : d / (max + min);
        if (max == r)
            h = (g - b) / d + (g < b ? 6 : 0);
        else if (max == g)
            h = (b - r) / d + 2;
        else
            h = (r - g) / d + 4;
        h /= 6;
    }
    return {h, s, l};
}

std::array<double, 3> ColorPicker::INTtoHSL(uint32_t c) {
    auto rgb = INTtoRGB(c);
    return RGBtoHLS(rgb[0], rgb[1], rgb[2]);
}

// Inverts each channel and returns an opaque colour: 0xFF336699 becomes 0xFFCC9966.
uint32_t ColorPicker::complementaryColor(uint32_t c) {
    auto rgb = INTtoRGB(c);
    return RGBtoINT(255 - rgb[0], 255 - rgb[1], 255 - rgb[2]);
}

}  // namespace h2d::comp

namespace h2d::comp {

namespace picker {

namespace {

constexpr double kPickerPi = 3.14159265358979323846;

double pickerClamp(double v, double lo, double hi) { return v < lo ? lo : v > hi ? hi : v; }
int pickerRound2(double x) { return int(std::floor(x + 0.5)); }

void pickerFrame(h2d::css::Fill& canvas, double w, double h) {
    canvas.lineRect(h2d::css::FillStyle::color(ColorPicker::borderColor), 0, 0, w, h, 1);
}

// Push, drag and release on a part's pointer area: f with the event's local position, then the
// picker's change state while the press lasts.
void pickerDrag(h2d::Interactive& area, ColorPicker*& picker, std::function<void(double, double)> f,
                std::function<void()> onPush) {
    h2d::Interactive* a = &area;
    // The address of the part's picker field is kept, so the release handler reads its value at
    // that time. Both pointers go into handlers that outlast this call; the part must live as long
    // as they can run.
    ColorPicker** pp = &picker;
    area.onPush = [a, f, onPush](rt::Ref<hxd::Event> e) {
        // The press itself counts as a first move. It is applied before onPush, so under the
        // change state from before the press.
        f(e->relX, e->relY);
        a->startDrag([f](rt::Ref<hxd::Event> m) {
            if (m->kind == hxd::EventKind::EMove) f(m->relX, m->relY);
        });
        onPush();
    };
    area.onRelease = [a, pp](rt::Ref<hxd::Event>) {
        a->stopDrag();
        // Back to SNone, which lets doUpdate settle the swatch and report.
        if (*pp) (*pp)->change = ChangeState::SNone;
    };
}

}  // namespace

rt::Ref<h2d::css::Style> getStyle(CompStyle c) {
    // A new object per call, so no two parts share a style.
    auto s = rt::create<h2d::css::Style>();
    switch (c) {
        case CompStyle::GaugeLabel: s->fontSize = 11; break;
        case CompStyle::GaugeInput:
            s->width = 24;
            s->height = 10;
            s->fontSize = 11;
            break;
        case CompStyle::ColorLabel: s->fontSize = 14; break;
        case CompStyle::ColorInput:
            s->width = 50;
            s->height = 10;
            s->fontSize = 11;
            break;
    }
    return s;
}

void Arrow::construct(const rt::Ref<h2d::Sprite>& parent, std::optional<double> rotation, std::optional<uint32_t> color,
                      double x, double y) {
    Super::construct(parent);
    uint32_t c = color.value_or(0xFF000000u);
    // A quad whose last two corners coincide, which makes a triangle with its tip at the origin.
    // Turning the arrow therefore leaves the tip in place.
    addPoint(-5, -4, c);
    addPoint(-5, 4, c);
    addPoint(0, 0, c);
    addPoint(0, 0, c);
    set_rotation(-rotation.value_or(0));
    setPos(x, y);
}

void Cross::construct(const rt::Ref<h2d::Sprite>& parent, std::optional<uint32_t> color, double sz) {
    Super::construct(parent);
    size = sz;
    setColor(color.value_or(0xFF000000u));
}

void Cross::setColor(uint32_t c) {
    // The colour is part of the drawn outline, so a new one means drawing again.
    clear();
    lineRect(h2d::css::FillStyle::color(c), 0, 0, size, size, 1);
}

// ---- swatch

void Swatch::construct(ColorPicker* p, const rt::Ref<h2d::Sprite>& parent, double x, double y, double w, double h) {
    Super::construct(parent);
    picker = p;
    width = w;
    height = h;
    // Assigned directly, since the setters draw on a canvas that is not there yet.
    color = preview = 0xFFFFFFFF;
    alphaValue = 1;
    setPos(x, y);
    label = rt::create<Label>(rt::String("#"), rt::Ref<h2d::Sprite>(this));
    label->setStyle(getStyle(CompStyle::ColorLabel));
    input = rt::create<Input>(rt::Ref<h2d::Sprite>(this));
    input->setStyle(getStyle(CompStyle::ColorInput));
    input->set_value(rt::String("FFFFFF"));
    input->setPos(15, 3);
    Swatch* self = this;
    // Attached after the first text is in, so filling the field cannot reach onHexChange during
    // construction.
    input->onChange = [self](rt::String) { self->onHexChange(); };
    canvas = rt::create<h2d::css::Fill>(rt::Ref<h2d::Sprite>(this));
    canvas->set_y(height * 0.5 + 2);
    drawAll();
}

void Swatch::set_color(uint32_t c) {
    // An unchanged colour costs no redraw; doUpdate sets the preview on each run.
    if (c == color) return;
    color = c;
    drawAll();
}

void Swatch::set_preview(uint32_t c) {
    if (c == preview) return;
    preview = c;
    drawAll();
}

void Swatch::set_alphaValue(double v) {
    alphaValue = v;
    drawAll();
}

void Swatch::updateColor(uint32_t c) {
    set_color(c);
    char buf[16];
    // The text is taken from preview, which doUpdate has just set to the same colour as c. An
    // opaque colour prints as eight digits, such as FF336699, and substr drops the two of alpha.
    std::snprintf(buf, sizeof buf, "%06X", preview);
    input->set_value(rt::String(buf).substr(2));
}

void Swatch::drawAll() {
    auto& c = *canvas;
    c.clear();
    double h2 = height / 2;
    // The preview is painted over the full width first and the chosen colour then covers the left
    // half. The strip below shows alpha as white over black: 0.5 fills 87.5 of 175.
    c.fillRect(h2d::css::FillStyle::color(preview), 0, 0, width, h2);
    c.fillRect(h2d::css::FillStyle::color(color), 0, 0, width / 2, h2);
    c.fillRect(h2d::css::FillStyle::color(0xFF000000), 0, h2 - 4, width, 4);
    c.fillRect(h2d::css::FillStyle::color(0xFFFFFFFF), 0, h2 - 4, width * alphaValue, 4);
    pickerFrame(c, width, h2);
}

void Swatch::onHexChange() {
    rt::String v = input->value.toUpperCase();
    input->set_value(v);
    // Longer text is cut to six characters and the colour stays as it is.
    if (v.length() > 6) {
        input->set_value(v.substr(0, 6));
        return;
    }
    uint32_t n = 0;
    for (int i = 0; i < v.length(); i++) {
        int d = rt::hexDigit(v.charCodeAt(i));
        // One character that is not a hex digit leaves the colour unchanged.
        if (d < 0) return;
        n = n << 4 | uint32_t(d);
    }
    // Fewer digits fill from the low end: FF gives 0xFF0000FF, a blue, and an empty field gives
    // black.
    set_color(n | 0xFF000000u);
    picker->change = ChangeState::SColor;
}

// ---- hue strip

void Palette::construct(ColorPicker* p, const rt::Ref<h2d::Sprite>& parent, double x, double y, double w, double h) {
    Super::construct(parent);
    picker = p;
    width = w;
    height = h;
    setPos(x, y);
    canvas = rt::create<h2d::css::Fill>(rt::Ref<h2d::Sprite>(this));
    cursor = rt::create<h2d::Sprite>(rt::Ref<h2d::Sprite>(this));
    // The two arrows face each other across the strip; their parent holds them, so no field is
    // needed.
    rt::create<Arrow>(cursor, 0.0, 0xFFCCCCCCu, 0, 0);
    rt::create<Arrow>(cursor, kPickerPi, 0xFFCCCCCCu, width, 0);
    // Reaches 8 pixels past the strip on both sides, so the arrows can be grabbed as well.
    interact = rt::create<h2d::Interactive>(width + 16, height, rt::Ref<h2d::Sprite>(canvas));
    interact->set_x(-8);
    Palette* self = this;
    pickerDrag(
        *interact, picker, [self](double, double y) { self->setCursor(y); },
        [self] { self->picker->change = ChangeState::SPalette; });
    set_color(getColor(0));
    drawAll();
}

// Hue runs from 1 at the top to 0 at the bottom, which are both red; the middle is cyan.
uint32_t Palette::getColor(double y) const { return ColorPicker::HSLtoINT(1 - y / height, 1, 0.5); }

void Palette::set_color(uint32_t c) {
    color = c;
    // While the strip is dragged its cursor leads. Red converts back to hue 0, so deriving the
    // cursor from the colour would throw it from the top edge to the bottom.
    if (picker->change != ChangeState::SPalette) updateCursor();
    drawAll();
}

void Palette::updateCursor() {
    double hue = ColorPicker::INTtoHSL(color)[0];
    cursor->set_y(pickerRound2(pickerClamp((1 - hue) * height, 0, height)));
}

void Palette::setCursor(double y) {
    cursor->set_y(pickerRound2(pickerClamp(y, 0, height)));
    // Reads the clamped and rounded position, so the colour matches the place where the cursor is
    // shown.
    set_color(getColor(cursor->y));
}

void Palette::setColorFrom(uint32_t c) {
    // Keeps the hue alone at full saturation; greys have hue 0 and end up as red.
    auto rgb = ColorPicker::HSLtoRGB(ColorPicker::INTtoHSL(c)[0], 1, 0.5);
    set_color(ColorPicker::RGBtoINT(rgb[0], rgb[1], rgb[2], 0xFF));
}

void Palette::drawAll() {
    auto& c = *canvas;
    c.clear();
    double bh = height / 6;
    // Within a sixth of the hue circle a single channel changes, and it does so linearly. Six
    // quads with blended corner colours therefore show the whole range; the first goes from red to
    // magenta.
    for (int k = 0; k < 6; k++) {
        uint32_t top = ColorPicker::HSLtoINT(1 - k / 6.0, 1, 0.5), bottom = ColorPicker::HSLtoINT(1 - (k + 1) / 6.0, 1, 0.5);
        c.addQuad({0, k * bh, width, bh, top, top, bottom, bottom});
    }
    pickerFrame(c, width, height);
}

// ---- shades

void Chart::construct(ColorPicker* p, int w, int h, const rt::Ref<h2d::Sprite>& parent, double x, double y, double r) {
    Super::construct(parent);
    picker = p;
    width = w;
    height = h;
    ray = r;
    refColor = 0xFFFFFFFF;
    setPos(x, y);
    canvas = rt::create<h2d::css::Fill>(rt::Ref<h2d::Sprite>(this));
    cursor = rt::create<h2d::Sprite>(rt::Ref<h2d::Sprite>(this));
    cross = rt::create<Cross>(cursor, std::nullopt, 2 * ray);
    // Centres the outline on the cursor's origin.
    cross->setPos(-ray, -ray);
    interact = rt::create<h2d::Interactive>(width, height, rt::Ref<h2d::Sprite>(canvas));
    Chart* self = this;
    pickerDrag(
        *interact, picker, [self](double px, double py) { self->setCursor(px, py); },
        [self] { self->picker->change = ChangeState::SChart; });
    drawAll();
    // Needs cursor and cross in place; it also sets lastX and lastY, which set_refColor reads.
    setCursor(0, 0);
}

// Both values are 1 at the top left and 0 at the right and bottom edges; positions outside are
// clamped.
std::array<double, 2> Chart::normalizePos(double x, double y) const {
    return {1 - pickerClamp(x, 0, width) / width, 1 - pickerClamp(y, 0, height) / height};
}

uint32_t Chart::getColor(double px, double py) const {
    auto rgb = ColorPicker::INTtoRGB(refColor);
    // First darkened by py, then lifted towards the strongest channel by px, so px 1 is a grey and
    // px 0 the full colour. Red at 0.5, 0.5 becomes (128, 0, 0) and then (128, 64, 64).
    int r = pickerRound2(rgb[0] * py), g = pickerRound2(rgb[1] * py), b = pickerRound2(rgb[2] * py);
    int m = std::max({r, g, b});
    return ColorPicker::RGBtoINT(pickerRound2((m - r) * px + r), pickerRound2((m - g) * px + g),
                                 pickerRound2((m - b) * px + b));
}

void Chart::setCursor(double x, double y) {
    // The outline is held inside the chart, at 4.5 to 135.5 for size 140 and ray 3.5. The colour
    // uses the unrestricted position, so the edges with pure colour and black can still be picked.
    cursor->setPos(pickerClamp(x, ray + 1, width - ray - 1), pickerClamp(y, ray + 1, height - ray - 1));
    auto p = normalizePos(x, y);
    lastX = p[0];
    lastY = p[1];
    color = getColor(lastX, lastY);
    cross->setColor(ColorPicker::complementaryColor(color));
}

void Chart::set_refColor(uint32_t c) {
    refColor = c;
    // The picked place stays and takes on the new base colour.
    color = getColor(lastX, lastY);
    cross->setColor(ColorPicker::complementaryColor(color));
    drawAll();
}

// The reverse of getColor. (128, 64, 64) has base red, sx = 1 - 64 / 128 = 0.5 and so x 70 of 140,
// while y is (1 - 128 / 255) * 140, about 69.7.
void Chart::setColorFrom(uint32_t c) {
    auto rgb = ColorPicker::HSLtoRGB(ColorPicker::INTtoHSL(c)[0], 1, 0.5);
    set_refColor(ColorPicker::RGBtoINT(rgb[0], rgb[1], rgb[2], 0xFF));
    auto v = ColorPicker::INTtoRGB(c);
    double mn = std::min({v[0], v[1], v[2]}), mx = std::max({v[0], v[1], v[2]});
    // Black has no shade: its place is the bottom edge, taken at the left (0 / 0 otherwise).
    double sx = mx > 0 ? 1 - mn / mx : 0;
    setCursor(sx * width, (1 - mx / 255) * height);
}

void Chart::drawAll() {
    auto& c = *canvas;
    c.clear();
    if (width > 1) {
        // Painted in blocks of 2 by 2, which makes 4900 rectangles for 140 by 140. Moving the
        // cursor does not come through here; a new base colour does.
        for (int x = 0; x < width; x += 2)
            for (int y = 0; y < height; y += 2) {
                auto p = normalizePos(x, y);
                c.fillRect(h2d::css::FillStyle::color(getColor(p[0], p[1])), x, y, 2, 2);
            }
    }
    pickerFrame(c, width, height);
}

// ---- channel gauge

void ColorGauge::construct(ColorPicker* p, int w, int h, RGBA ch, const rt::Ref<h2d::Sprite>& parent, double x,
                           double y) {
    Super::construct(parent);
    picker = p;
    width = w;
    height = h;
    bindTo = ch;
    color = 0xFFFFFFFF;
    setPos(x, y);
    // Indexed by the channel, so the order must match the RGBA enumerators, as must shifts and
    // states below.
    static const char* const names[] = {"R", "G", "B", "A"};
    label = rt::create<Label>(rt::String(names[int(ch)]), rt::Ref<h2d::Sprite>(this));
    label->setStyle(getStyle(CompStyle::GaugeLabel));
    label->setPos(-45, 2);
    input = rt::create<Input>(rt::Ref<h2d::Sprite>(this));
    input->setStyle(getStyle(CompStyle::GaugeInput));
    input->set_value(rt::String("255"));
    input->setPos(-30, 3);
    ColorGauge* self = this;
    input->onChange = [self](rt::String) { self->setCursor(self->cursor->x); };
    canvas = rt::create<h2d::css::Fill>(rt::Ref<h2d::Sprite>(this));
    cursor = rt::create<h2d::Sprite>(rt::Ref<h2d::Sprite>(this));
    // The right end stands for 255, as the field shows.
    cursor->set_x(width);
    rt::create<Arrow>(cursor, -kPickerPi / 2, 0xFFCCCCCCu, 0, 0);
    rt::create<Arrow>(cursor, kPickerPi / 2, 0xFFCCCCCCu, 0, height);
    // Four pixels taller at the top and bottom than the bar, so that its arrows can be grabbed.
    interact = rt::create<h2d::Interactive>(width, height + 8, rt::Ref<h2d::Sprite>(canvas));
    interact->set_y(-4);
    pickerDrag(
        *interact, picker, [self](double px, double) { self->setCursor(px); }, [self] { self->setState(); });
    drawAll();
}

void ColorGauge::drawAll() {
    auto rgb = ColorPicker::INTtoRGB(color);
    uint32_t left = 0xFF000000, right = 0xFFFFFFFF;
    switch (bindTo) {
        // The ends show the colour with this channel at 0 and at 255 and the other two held, so
        // the bar previews what a drag would give. The alpha bar stays black to white.
        case RGBA::R: left = ColorPicker::RGBtoINT(0, rgb[1], rgb[2]), right = ColorPicker::RGBtoINT(255, rgb[1], rgb[2]); break;
        case RGBA::G: left = ColorPicker::RGBtoINT(rgb[0], 0, rgb[2]), right = ColorPicker::RGBtoINT(rgb[0], 255, rgb[2]); break;
        case RGBA::B: left = ColorPicker::RGBtoINT(rgb[0], rgb[1], 0), right = ColorPicker::RGBtoINT(rgb[0], rgb[1], 255); break;
        case RGBA::A: break;
    }
    auto& c = *canvas;
    c.clear();
    c.addQuad({0, 0, double(width), double(height), left, right, left, right});
    pickerFrame(c, width, height);
}

void ColorGauge::set_color(uint32_t c) {
    color = c;
    // The alpha cursor is not derived from the colour: the chart's colours are opaque and would
    // push it to the right end on each update.
    if (bindTo != RGBA::A) updateCursor();
    drawAll();
}

void ColorGauge::updateCursor() {
    static const int shifts[] = {16, 8, 0, 24};
    int v = int(color >> shifts[int(bindTo)] & 0xFF);
    // The channel is scaled to the bar and rounded to a whole pixel: 128 on a bar of 140 gives 70.
    cursor->set_x(std::floor(width * v / 255.0 + 0.5));
    input->set_value(rt::String(std::to_string(int(std::trunc(cursor->x / width * 255)))));
}

void ColorGauge::setCursor(double x) {
    cursor->set_x(pickerRound2(pickerClamp(x, 0, width)));
    // Taken from the rounded cursor: 70 of 140 gives 127.5 and so 128.
    int v = pickerRound2(cursor->x / width * 255);
    auto rgb = ColorPicker::INTtoRGB(color);
    switch (bindTo) {
        case RGBA::R: set_color(ColorPicker::RGBtoINT(v, rgb[1], rgb[2])); break;
        case RGBA::G: set_color(ColorPicker::RGBtoINT(rgb[0], v, rgb[2])); break;
        case RGBA::B: set_color(ColorPicker::RGBtoINT(rgb[0], rgb[1], v)); break;
        // The colour itself does not change; doUpdate reads the alpha through get_ratio.
        case RGBA::A: set_color(color); break;
    }
    // Must follow set_color, whose updateCursor writes a truncated value of its own: at 70 of 140
    // that is 127, while v is 128.
    input->set_value(rt::String(std::to_string(v)));
}

void ColorGauge::setState() {
    static const ChangeState states[] = {ChangeState::SRed, ChangeState::SGreen, ChangeState::SBlue, ChangeState::SAlpha};
    picker->change = states[int(bindTo)];
}

// Stays within 0 to 1, because setCursor clamps the cursor to the bar.
double ColorGauge::get_ratio() const { return cursor->x / width; }

}  // namespace picker

// ---- the panel

void ColorPicker::construct(const rt::Ref<h2d::Sprite>& parent) {
    // Handlers that are already set are kept. The empty defaults let reportChange and the close
    // button call them without a check.
    if (!onClose) onClose = [] {};
    if (!onChange) onChange = [](int) {};
    Super::construct(rt::String("colorpicker"), parent);
    init();
}

ColorPicker::~ColorPicker() {
    // The timer's callback holds a plain pointer to the picker and must not run after this.
    if (timer) timer->stop();
}

void ColorPicker::init() {
    using namespace picker;
    rt::Ref<h2d::Sprite> self(this);
    finalColor = rt::create<Swatch>(this, self, 15, 8, 175, 45);
    palette = rt::create<Palette>(this, self, 16, 65, 20, 140);
    chart = rt::create<Chart>(this, 140, 140, self, 50, 65, 3.5);
    gaugeRed = rt::create<ColorGauge>(this, 140, 15, RGBA::R, self, 50, 220);
    gaugeGreen = rt::create<ColorGauge>(this, 140, 15, RGBA::G, self, 50, 245);
    gaugeBlue = rt::create<ColorGauge>(this, 140, 15, RGBA::B, self, 50, 270);
    gaugeAlpha = rt::create<ColorGauge>(this, 140, 15, RGBA::A, self, 50, 295);
    auto close = rt::create<Button>(rt::String(""), self);
    close->addClass(rt::String(":close"));
    close->setPos(175, 10);
    ColorPicker* me = this;
    close->onClick = [me] {
        // Holds the picker until the handler returns; the copied callback stays valid even if the
        // handler replaces onClose.
        rt::Ref<ColorPicker> keep(me);
        auto cb = me->onClose;  // the handler may take the picker out of its tree
        cb();
    };
    // Replaces the chart's white base with the strip's red. At the chart's top left corner the
    // picked colour is white either way, equal to the swatch, so the first update reports nothing.
    chart->set_refColor(palette->color);
    change = ChangeState::SNone;
}

void ColorPicker::setColor(uint32_t c) {
    finalColor->set_color(c);
    finalColor->set_alphaValue((c >> 24) / 255.0);
    palette->setColorFrom(c);
    chart->setColorFrom(c);
    gaugeRed->set_color(c);
    gaugeGreen->set_color(c);
    gaugeBlue->set_color(c);
    // Alpha takes its own way, as a position on the bar: a top byte of 0x80 gives 128 / 255 * 140
    // and so pixel 70.
    gaugeAlpha->setCursor(finalColor->alphaValue * gaugeAlpha->width);
}

void ColorPicker::onAdd() {
    Super::onAdd();
    // Adding the panel while a timer exists starts no second one.
    if (!timer) {
        ColorPicker* self = this;
        timer = rt::MainLoop::add([self] {
            // Scheduled again before the update, since a handler called from doUpdate may remove
            // the panel and with it the timer.
            if (self->timer) self->timer->delay(0.01);
            self->doUpdate();
        });
        timer->delay(0.01);
    }
}

void ColorPicker::onRemove() {
    Super::onRemove();
    if (timer) {
        timer->stop();
        // Cleared so that the next onAdd starts a new timer.
        timer = nullptr;
    }
}

void ColorPicker::reportChange() {
    // Alpha is truncated, so 0.5 becomes 127. As an int an opaque colour is negative: opaque white
    // arrives as -1.
    uint32_t a = uint32_t(int(finalColor->alphaValue * 255)) << 24;
    onChange(int(a | (finalColor->color & 0xFFFFFF)));
}

void ColorPicker::doUpdate() {
    using picker::ChangeState;
    // onChange may drop the last outside reference to the picker while this still runs.
    rt::Ref<ColorPicker> keep(this);
    // Runs in each state, so the preview follows a drag at once. It must come before updateColor,
    // which prints the preview.
    finalColor->set_preview(chart->color);
    if (change == ChangeState::SNone) {
        // After updateColor the two are equal, so a settled colour is reported once and not on
        // each tick.
        if (finalColor->color != chart->color) {
            finalColor->updateColor(chart->color);
            reportChange();
        }
        return;
    }
    switch (change) {
        case ChangeState::SColor:
            palette->setColorFrom(finalColor->color);
            chart->setColorFrom(finalColor->color);
            reportChange();
            break;
        // Only the base colour changes; the place picked in the chart stays. The swatch is settled
        // and the change reported after the release.
        case ChangeState::SPalette: chart->set_refColor(palette->color); break;
        case ChangeState::SRed:
        case ChangeState::SGreen:
        case ChangeState::SBlue: {
            auto& g = change == ChangeState::SRed ? gaugeRed : change == ChangeState::SGreen ? gaugeGreen : gaugeBlue;
            // The chart goes first, because it reduces the gauge's colour to the pure hue that the
            // strip then takes from refColor.
            chart->setColorFrom(g->color);
            palette->set_color(chart->refColor);
            break;
        }
        case ChangeState::SAlpha:
            // Colour and alpha are independent, so the chart and the strip are left alone; reports
            // go out during the drag.
            finalColor->set_alphaValue(gaugeAlpha->get_ratio());
            reportChange();
            break;
        default: break;
    }
    // The gauge being dragged is included and falls in line with the chart's rounded result. The
    // alpha gauge is left out, as the chart knows no alpha.
    gaugeRed->set_color(chart->color);
    gaugeGreen->set_color(chart->color);
    gaugeBlue->set_color(chart->color);
}

}  // namespace h2d::comp

// The parts are registered by name alone, without constructors or fields.
QV_REFLECT(h2d::comp::picker::Arrow, "h2d.comp._ColorPicker.Arrow") {}
QV_REFLECT(h2d::comp::picker::Cross, "h2d.comp._ColorPicker.Cross") {}
QV_REFLECT(h2d::comp::picker::Swatch, "h2d.comp._ColorPicker.Color") {}
QV_REFLECT(h2d::comp::picker::Palette, "h2d.comp._ColorPicker.Palette") {}
QV_REFLECT(h2d::comp::picker::Chart, "h2d.comp._ColorPicker.Chart") {}
QV_REFLECT(h2d::comp::picker::ColorGauge, "h2d.comp._ColorPicker.ColorGauge") {}
QV_REFLECT(h2d::comp::ColorPicker, "h2d.comp.ColorPicker") {
    b.constructor<rt::Ref<h2d::Sprite>>();
}
