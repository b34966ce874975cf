/*
 * Maps pointer positions to values and back. A push on the track area goes to the value under the
 * pointer and starts a drag whose moves take the same way, through pixelToVal and gotoValue, until
 * the release. The arranging pass sizes that area and turns the value into the knob's offset.
 */
#include "h2d/comp/Slider.h"

#include <algorithm>
#include <cmath>

#include "h2d/Interactive.h"
#include "h2d/comp/Context.h"
#include "h2d/comp/Label.h"
#include "h2d/css/Style.h"
#include "hxd/Event.h"
#include "rt/Reflect.h"

namespace h2d::comp {

Slider::Slider() = default;
Slider::~Slider() = default;

namespace {
double sliderClamp(double v, double lo, double hi) { return v < lo ? lo : v > hi ? hi : v; }
}  // namespace

void Slider::construct(const rt::Ref<h2d::Sprite>& parent) {
    if (!onChange) onChange = [](double) {};
    minValue = 0;
    maxValue = 1;
    Super::construct(rt::String("slider"), parent);
    cursor = rt::create<Button>(rt::String(""), rt::Ref<h2d::Sprite>(this));
    cursor->input->cancelEvents = true;
    cursor->onMouseDown = [] {};
    input = rt::create<h2d::Interactive>(0, 0, rt::Ref<h2d::Sprite>(this));
    Slider* self = this;
    input->onPush = [self](rt::Ref<hxd::Event> e) {
        self->gotoValue(self->pixelToVal(*e));
        self->input->startDrag([self](rt::Ref<hxd::Event> m) {
            if (m->kind == hxd::EventKind::EMove) self->gotoValue(self->pixelToVal(*m));
        });
    };
    input->onRelease = [self](rt::Ref<hxd::Event>) { self->input->stopDrag(); };
    value = sliderClamp(0, minValue, maxValue);
    set_needRebuild(true);
}

double Slider::set_value(double v) {
    value = sliderClamp(v, minValue, maxValue);
    set_needRebuild(true);
    return value;
}

double Slider::pixelToVal(const hxd::Event& e) const {
    double b = borderSize(), cw = cursor->width, iw = input->width;
    // Measured for the knob's centre over its travel: no border, a knob of 10 and an area of 110
    // put relX 55 at 50 / 100, half the range. Near the ends the result can leave the range;
    // gotoValue clamps it.
    return minValue + std::trunc(e.relX - (b + cw * 0.5)) / (iw - (2 * b + cw)) * (maxValue - minValue);
}

void Slider::gotoValue(double v) {
    v = sliderClamp(v, minValue, maxValue);
    if (v == value) return;
    // The step limit takes the place of rounding: from 0.2 toward 0.9 with a limit of 0.1 gives
    // 0.3.
    if (style->maxIncrement && std::abs(value - v) > *style->maxIncrement)
        v = v > value ? value + *style->maxIncrement : value - *style->maxIncrement;
    else if (style->increment)
        v = std::floor(v / *style->increment + 0.5) * *style->increment;
    // Rounding can overshoot: with a maximum of 1, an increment of 0.6 turns 1 into 1.2, brought
    // back to 1.
    value = sliderClamp(v, minValue, maxValue);
    set_needRebuild(true);
    onChange(value);
}

void Slider::resize(Context& ctx) {
    Super::resize(ctx);
    if (ctx.measure) return;
    auto& cs = *cursor->style;
    double cmt = cs.marginTop.value_or(0), cmb = cs.marginBottom.value_or(0), cml = cs.marginLeft.value_or(0);
    // The area is one knob wider than the track and starts half a knob earlier, so the knob's
    // centre can reach both ends.
    input->width = width - marginLeft() - marginRight() + cursor->width;
    input->height = cursor->height - (cmt + cmb);
    input->setPos(cml - borderSize() - cursor->width * 0.5, cmt);
    cs.offsetX = contentWidth * (value - minValue) / (maxValue - minValue) - cursor->width * 0.5;
}

}  // namespace h2d::comp

QV_REFLECT(h2d::comp::Slider, "h2d.comp.Slider") {
    b.constructor<rt::Ref<h2d::Sprite>>();
    b.field("minValue", &h2d::comp::Slider::minValue);
    b.field("maxValue", &h2d::comp::Slider::maxValue);
    b.field("value", &h2d::comp::Slider::value);
}
