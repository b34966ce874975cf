/*
 * Draws the input through a colour matrix pass into a new target and returns that target as the
 * tile to show, leaving the input's texture as it was.
 */
#include "h2d/filter/ColorMatrix.h"

#include "h2d/RenderContext.h"
#include "h2d/Tile.h"
#include "h2d/col/Matrix.h"
#include "h3d/Matrix.h"
#include "h3d/impl/TextureCache.h"
#include "h3d/pass/ColorMatrixShader.h"
#include "rt/Reflect.h"

namespace h2d::filter {

void ColorMatrix::construct(const rt::Ref<h3d::Matrix>& m) {
    Super::construct();
    pass = rt::create<h3d::pass::ColorMatrix>(m);
    // Turns on the shader's alpha variant, so the matrix acts on transparency as well as on the
    // colour channels.
    pass->matrixShader().set_useAlpha(true);
}

rt::Ref<Tile> ColorMatrix::draw(RenderContext& ctx, const rt::Ref<Tile>& input) {
    rt::Ref<h3d::mat::Texture> src(input->getTexture());
    auto out = ctx.textures->allocTarget(rt::String("colorMatrixOut"), input->width, input->height, false);
    pass->apply(src, out);
    return Tile::fromTexture(out);
}

}  // namespace h2d::filter

QV_REFLECT(h2d::filter::ColorMatrix, "h2d.filter.ColorMatrix") {
    b.constructor<rt::Ref<h3d::Matrix>>();
    b.field("pass", &h2d::filter::ColorMatrix::pass);
}
