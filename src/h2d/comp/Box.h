// The container of the styled widgets: places its child components in a row, a column, at their
// own positions, docked to its sides, or inline with line wrapping; sizes itself to its content
// unless its style fixes a size; scrolls its children by an offset; and, when it has a background,
// catches pointer input over its area.
#pragma once

#include <optional>

#include "h2d/comp/Component.h"

namespace h2d {
class Interactive;
namespace css {
enum class Layout;
}
}  // namespace h2d

namespace h2d::comp {

class Box : public Component {
    QV_CLASS(Box, Component)
public:
    Box();
    ~Box() override;
    rt::Ref<h2d::Interactive> input;
    double scrollX = 0, scrollY = 0;

    // The box gets the class ":" + the layout's name in lower case (":inline" without one).
    void construct(std::optional<h2d::css::Layout> layout = std::nullopt, const rt::Ref<h2d::Sprite>& parent = nullptr);
    void resizeRec(Context& ctx) override;
};

}  // namespace h2d::comp
