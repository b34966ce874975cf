// A styled widget that takes pointer input: a pointer area over its border box, the pseudo-class
// ":hover" while the pointer is over it, and the widget events (over, out, down, up, click,
// right click). A widget with the class ":disabled" takes no pointer events.
#pragma once

#include "h2d/comp/Component.h"
#include "rt/Function.h"

namespace h2d {
class Interactive;
}

namespace h2d::comp {

class Interactive : public Component {
    QV_CLASS(Interactive, Component)
public:
    Interactive();
    ~Interactive() override;
    rt::Ref<h2d::Interactive> input;
    bool active = false, activeRight = false;
    rt::Callback<void()> onMouseOver, onMouseOut, onMouseDown, onMouseUp, onClick, onRightClick;

    void construct(const rt::String& name, const rt::Ref<h2d::Sprite>& parent = nullptr);
    void resize(Context& ctx) override;
};

}  // namespace h2d::comp
