// A horizontal slider of the styled widgets: a track with a draggable knob, a value kept inside its
// range, moved by pointer pushes and drags in steps that the style may set.
#pragma once

#include "h2d/comp/Component.h"
#include "rt/Function.h"

namespace h2d {
class Interactive;
}
namespace hxd {
class Event;
}

namespace h2d::comp {

class Button;

class Slider : public Component {
    QV_CLASS(Slider, Component)
public:
    Slider();
    ~Slider() override;
    rt::Ref<Button> cursor;
    rt::Ref<h2d::Interactive> input;
    double minValue = 0, maxValue = 1;
    double value = 0;
    rt::Callback<void(double)> onChange;

    void construct(const rt::Ref<h2d::Sprite>& parent = nullptr);
    // Clamped into the range; reports nothing.
    double set_value(double v);
    // The value under a pointer event on the track.
    double pixelToVal(const hxd::Event& e) const;
    // Moves toward v by the style's increments and reports a change.
    void gotoValue(double v);
    void resize(Context& ctx) override;
};

}  // namespace h2d::comp
