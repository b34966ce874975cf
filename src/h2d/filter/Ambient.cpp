/*
 * Runs the input picture through a colour matrix into a new target, passing along the mask's
 * texture and coordinate map when the mask was drawn this frame. The base class tracks the mask
 * and works out that map.
 */
#include "h2d/filter/Ambient.h"

#include "h2d/RenderContext.h"
#include "h2d/Tile.h"
#include "h3d/Matrix.h"
#include "h3d/impl/TextureCache.h"
#include "rt/Reflect.h"

namespace h2d::filter {

void Ambient::construct(const rt::Ref<Sprite>& m, const rt::Ref<h3d::Matrix>& matrix) {
    pass = rt::create<h3d::pass::ColorMatrix>(matrix);
    Super::construct(m);
}

rt::Ref<Tile> Ambient::draw(RenderContext& ctx, const rt::Ref<Tile>& input) {
    rt::Ref<h3d::mat::Texture> src(input->getTexture());
    auto out = ctx.textures->allocTarget(rt::String("ambientTmp"), input->width, input->height, false);
    rt::Ref<h3d::mat::Texture> maskTex(getMaskTexture(*input));
    // getMaskTexture fills maskMatrix as a side effect, so it has to run first; when it returns
    // null the matrix may be out of date and is withheld.
    pass->apply(src, out, maskTex, maskTex ? maskMatrix : nullptr);
    return Tile::fromTexture(out);
}

}  // namespace h2d::filter

QV_REFLECT(h2d::filter::Ambient, "h2d.filter.Ambient") {
    b.constructor<rt::Ref<h2d::Sprite>, rt::Ref<h3d::Matrix>>();
    b.field("pass", &h2d::filter::Ambient::pass);
}
