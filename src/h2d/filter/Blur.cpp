/*
 * Blurs a picture either in its own texture or in a reduced copy, with a second target of the same
 * size as working space. sync sets the margin before the area is measured, so the blur has room to
 * spread.
 */
#include "h2d/filter/Blur.h"

#include <algorithm>

#include "h2d/RenderContext.h"
#include "h2d/Tile.h"
#include "h3d/impl/TextureCache.h"
#include "h3d/pass/Copy.h"
#include "rt/Reflect.h"

namespace h2d::filter {

void Blur::construct(int quality, int passes, double sigma) {
    Super::construct();
    smooth = true;
    reduceSize = 0;
    pass = rt::create<h3d::pass::Blur>(quality, passes, sigma, 1.0);
}

// Recomputed at each sync, so changes to the pass take effect; quality 2 with 3 passes gives a
// margin of 12.
void Blur::sync(RenderContext&, Sprite&) { boundsExtend = pass->quality * pass->passes * 2; }

rt::Ref<Tile> Blur::draw(RenderContext& ctx, const rt::Ref<Tile>& input) {
    rt::Ref<h3d::mat::Texture> src(input->getTexture());
    if (reduceSize > 0) {
        // Never below one pixel: a shift past the size would make an empty target.
        int w = std::max(1, input->width >> reduceSize), h = std::max(1, input->height >> reduceSize);
        auto small = ctx.textures->allocTarget(rt::String("blurOut"), w, h, false);
        h3d::pass::Copy::run(src, small);
        src = small;
    }
    // Sized from src, which is the reduced copy by now if there is one: an input 100 wide with
    // reduceSize 2 gives 25.
    auto tmp = ctx.textures->allocTarget(rt::String("blurTmp"), src->width, src->height, false);
    tmp->set_filter(smooth ? h3d::mat::Filter::Linear : h3d::mat::Filter::Nearest);
    pass->apply(src, tmp);
    // The blur has ended up in src, which here is the input's own texture, so the input tile
    // already shows it.
    if (reduceSize <= 0) return input;
    auto t = Tile::fromTexture(src);
    t->scaleToSize(input->width, input->height);
    return t;
}

}  // namespace h2d::filter

QV_REFLECT(h2d::filter::Blur, "h2d.filter.Blur") {
    using B = h2d::filter::Blur;
    b.constructor<int, int, double>();
    b.field("reduceSize", &B::reduceSize);
    b.field("pass", &B::pass);
}
