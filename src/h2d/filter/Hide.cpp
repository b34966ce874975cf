/*
 * Records the rendered tile and its frame for a mask filter to pick up, and shows nothing unless
 * told to.
 */
#include "h2d/filter/Hide.h"

#include "h2d/RenderContext.h"
#include "rt/Reflect.h"

namespace h2d::filter {

void Hide::construct() {
    Super::construct();
    boundsExtend = 1.0;
}

rt::Ref<Tile> Hide::draw(RenderContext& ctx, const rt::Ref<Tile>& in) {
    // Recorded even when null is returned: AbstractMask::sync compares this frame with the current
    // one to tell whether the mask's picture is ready.
    frame = ctx.frame;
    input = in;
    return maskVisible ? in : nullptr;
}

}  // namespace h2d::filter

QV_REFLECT(h2d::filter::Hide, "h2d.filter.Hide") {
    using H = h2d::filter::Hide;
    b.constructor<>();
    b.field("frame", &H::frame);
    b.field("input", &H::input);
    b.field("maskVisible", &H::maskVisible);
}
