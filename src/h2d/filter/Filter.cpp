/*
 * Supplies the defaults that other filters build on: automatic bounds with no margin, unsmoothed
 * sampling, and a draw that passes its input through.
 */
#include "h2d/filter/Filter.h"

#include "h2d/Sprite.h"
#include "h2d/Tile.h"
#include "h2d/col/Bounds.h"
#include "rt/Reflect.h"

namespace h2d::filter {

void Filter::construct() {
    autoBounds = true;
    boundsExtend = 0;
    smooth = false;
}

rt::Ref<Tile> Filter::draw(RenderContext&, const rt::Ref<Tile>& input) { return input; }

void Filter::getBounds(Sprite& s, const rt::Ref<col::Bounds>& out) {
    // Measured relative to the sprite itself, then widened: 0 to 10 with boundsExtend 4 becomes -4
    // to 14.
    s.getBounds(&s, out);
    out->xMin -= boundsExtend;
    out->yMin -= boundsExtend;
    out->xMax += boundsExtend;
    out->yMax += boundsExtend;
}

}  // namespace h2d::filter

QV_REFLECT(h2d::filter::Filter, "h2d.filter.Filter") {
    using F = h2d::filter::Filter;
    b.constructor<>();
    b.field("autoBounds", &F::autoBounds);
    b.field("boundsExtend", &F::boundsExtend);
    b.field("smooth", &F::smooth);
}
